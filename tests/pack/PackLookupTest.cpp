/*
 * Checks PackLookup on small packs built in the test: which entry a name finds, where the stream
 * then stands, and how damaged packs end. An entry is 8 header bytes, the name, then the data,
 * with the next entry right behind. The caller puts an open stream into SPackEntry and closes it
 * afterwards. On success the lookup leaves the stream at the first data byte and sets the size, so
 * the tests read on without seeking.
 */
#include <gtest/gtest.h>

#include <cwchar>

#include "pack/PackLookup.h"
#include "tests/pack/PackTestUtil.h"

namespace
{

struct SLookupCase
{
    const char *szWhat;
    std::vector<std::string> aNames; // entry i holds the data "data<i>"
    const wchar_t *szRequest;
    int nExpected; // index of the entry found, -1 for none
};

TEST(PackLookup, FindsTheFirstEntryThatBeginsWithTheName)
{
    // A stored name may be longer than the request but not shorter. '@' (0x40) and '`' (0x60)
    // differ only in the bit that separates capitals from small letters, so folding by that bit
    // alone would wrongly match them.
    const SLookupCase aCases[] = {
        {"exact", {"touch.png"}, L"touch.png", 0},
        {"stored in capitals", {"TOUCH.PNG"}, L"touch.png", 0},
        {"asked in capitals", {"touch.png"}, L"Touch.PNG", 0},
        {"longer stored name first", {"touch.png.old", "touch.png"}, L"touch.png", 0},
        {"after other entries", {"a.png", "bb.jpg", "touch.png"}, L"touch.png", 2},
        {"stored name one shorter", {"touch.pn"}, L"touch.png", -1},
        {"not there", {"a.png", "b.png"}, L"touch.png", -1},
        {"only letters fold", {"@"}, L"`", -1},
        {"punctuation must match", {"touch_png"}, L"touch.png", -1},
        {"empty name finds nothing", {"a.png"}, L"", -1},
        {"no entries", {}, L"touch.png", -1},
    };
    for (const SLookupCase &c : aCases)
    {
        std::string strPack;
        // The data carries the entry's index, so reading it back shows which entry was found.
        for (size_t i = 0; i < c.aNames.size(); ++i)
            strPack += Entry(c.aNames[i], "data" + std::to_string(i));
        SPackEntry entry = {};
        entry.pStream = StreamOf(strPack);
        ASSERT_NE(entry.pStream, nullptr);
        // A marker value, to tell an untouched size from one that was set to 0.
        entry.dwSize = 12345;
        const KRESULT hr = PackLookup(c.szRequest, &entry);
        if (c.nExpected < 0)
        {
            EXPECT_EQ(hr, K_FAIL) << c.szWhat;
            EXPECT_EQ(entry.dwSize, 12345u) << c.szWhat; // untouched on failure
        }
        else
        {
            ASSERT_EQ(hr, K_OK) << c.szWhat;
            const std::string strData = "data" + std::to_string(c.nExpected);
            EXPECT_EQ(entry.dwSize, strData.size()) << c.szWhat;
            // The name comes back as it was requested, not as stored: for TOUCH.PNG in the pack it
            // is still touch.png.
            EXPECT_STREQ(entry.szName, c.szRequest) << c.szWhat;
            std::string strRead(entry.dwSize, '\0');
            EXPECT_EQ(fread(&strRead[0], 1, entry.dwSize, entry.pStream), entry.dwSize) << c.szWhat;
            EXPECT_EQ(strRead, strData) << c.szWhat;
        }
        fclose(entry.pStream);
    }
}

TEST(PackLookup, ReadsExactlyTheEntryAndRepeatsAtTheSameOffset)
{
    const std::string strPack = Entry("first.png", "ABCDEFG") + Entry("second.png", "xyz");
    SPackEntry entry = {};
    entry.pStream = StreamOf(strPack);
    ASSERT_EQ(PackLookup(L"first.png", &entry), K_OK);
    const long nOffset = ftell(entry.pStream);
    // 8 header bytes and the 9 characters of "first.png".
    EXPECT_EQ(nOffset, 8 + 9);
    char abyData[7 + 8];
    // Nothing stops a read at the end of the entry; the reader has to keep to dwSize itself.
    ASSERT_EQ(fread(abyData, 1, sizeof(abyData), entry.pStream), sizeof(abyData));
    EXPECT_EQ(std::string(abyData, 7), "ABCDEFG");
    // Reading on runs into the next entry's header.
    EXPECT_EQ(std::string(abyData + 7, 8), strPack.substr(8 + 9 + 7, 8));

    // The stream now stands at 17 + 15 = 32, inside the second entry. Getting offset 17 again
    // shows that a lookup starts from the beginning of the pack, wherever the stream was left.
    ASSERT_EQ(PackLookup(L"first.png", &entry), K_OK);
    EXPECT_EQ(ftell(entry.pStream), nOffset);
    ASSERT_EQ(PackLookup(L"second.png", &entry), K_OK);
    EXPECT_EQ(entry.dwSize, 3u);
    fclose(entry.pStream);
}

TEST(PackLookup, EmptyEntryIsFoundAndYieldsNoData)
{
    SPackEntry entry = {};
    entry.pStream = StreamOf(Entry("empty.bin", "") + Entry("next.bin", "n"));
    ASSERT_EQ(PackLookup(L"empty.bin", &entry), K_OK);
    // Size 0 with K_OK is a valid result, so callers must tell failure by the return value and not
    // by the size.
    EXPECT_EQ(entry.dwSize, 0u);
    ASSERT_EQ(PackLookup(L"next.bin", &entry), K_OK);
    EXPECT_EQ(fgetc(entry.pStream), 'n');
    fclose(entry.pStream);
}

// The request names something in or behind the damage, so a lookup that carried on regardless
// could find it.
struct SDamageCase
{
    const char *szWhat;
    std::string strPack;
    const wchar_t *szRequest;
};

TEST(PackLookup, DamagedPacksFailWithoutReadingPastThem)
{
    const std::string strGood = Entry("good.png", "gg");
    const std::string strName264(264, 'n');
    // The limits are tested from just outside: a name of 265 where 264 fits, and 3 data bytes
    // claimed where 2 exist. 0xFFFFFFFF would be -1 as a signed 32-bit offset, so a skip using it
    // could move backwards instead of past the end.
    const SDamageCase aCases[] = {
        {"empty file", "", L"a"},
        {"header cut short", strGood + std::string("\x01\x00\x00\x00\x05", 5), L"b"},
        {"name cut short", strGood + RawEntry(0, 10, "shor", ""), L"short"},
        {"name too long", RawEntry(1, 265, std::string(265, 'b'), "x"), L"b"},
        {"name length huge", RawEntry(1, 0xFFFFFFFFu, "b", "x"), L"b"},
        {"data size runs past the end", RawEntry(0xFFFFFFFFu, 1, "a", "") + strGood, L"good.png"},
        {"data size one past the end", RawEntry(3, 1, "a", "xy"), L"b"},
    };
    for (const SDamageCase &c : aCases)
    {
        SPackEntry entry = {};
        entry.pStream = StreamOf(c.strPack);
        EXPECT_EQ(PackLookup(c.szRequest, &entry), K_FAIL) << c.szWhat;
        fclose(entry.pStream);
    }

    // The longest name that fits the buffer still works.
    SPackEntry entry = {};
    // A request of four letters is enough, since it only has to match the beginning of the stored
    // name.
    entry.pStream = StreamOf(Entry(strName264, "d"));
    EXPECT_EQ(PackLookup(L"nnnn", &entry), K_OK);
    fclose(entry.pStream);
}

TEST(PackLookup, MemoryStreamWithLyingSizeEnds)
{
    // Memory streams refuse seeks past their end, files allow them: both must end, and an entry
    // whose data would run past the end is not found.
    std::string strPack = RawEntry(0x7FFFFFF0u, 1, "a", "") + Entry("b", "b");
    // The stream reads straight from strPack's buffer, so the string must stay unchanged and alive
    // until fclose. The claimed size is still positive as a signed 32-bit number, which makes this
    // a far forward skip, unlike 0xFFFFFFFF.
    FILE *pStream = fmemopen(&strPack[0], strPack.size(), "rb");
    ASSERT_NE(pStream, nullptr);
    SPackEntry entry = {};
    entry.pStream = pStream;
    EXPECT_EQ(PackLookup(L"b", &entry), K_FAIL);
    EXPECT_EQ(PackLookup(L"a", &entry), K_FAIL);
    fclose(pStream);
}

TEST(PackLookup, BadArguments)
{
    // The zeroed entry has a null stream, which must give K_FAIL just as a null name or null entry
    // does.
    SPackEntry entry = {};
    EXPECT_EQ(PackLookup(L"a", &entry), K_FAIL); // no stream
    entry.pStream = StreamOf(Entry("a", "1"));
    EXPECT_EQ(PackLookup(nullptr, &entry), K_FAIL);
    EXPECT_EQ(PackLookup(L"a", nullptr), K_FAIL);
    fclose(entry.pStream);
}

TEST(PackLookup, NarrowsWideNamesToTheirLowByte)
{
    SPackEntry entry = {};
    entry.pStream = StreamOf(Entry("caf\xE9.png", "1"));
    EXPECT_EQ(PackLookup(L"caf\x00E9.png", &entry), K_OK);
    // 0x01E9 loses its high byte and becomes 0xE9, so it finds the same entry. Names that differ
    // only above the low byte can't be told apart.
    EXPECT_EQ(PackLookup(L"caf\x01E9.png", &entry), K_OK);
    fclose(entry.pStream);
}

} // namespace
