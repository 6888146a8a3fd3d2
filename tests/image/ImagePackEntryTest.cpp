// Pictures read as pack entries the way the game reads its textures (PackLookup, then
// DecodeImageFromPack): an entry is read only within its own bytes, so an entry cut short fails
// even when the rest of the picture follows it in the pack. And the decoders stay quiet: a damaged
// picture writes one line at most, whatever the libraries find wrong in it.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pack/PackLookup.h"
#include "tests/image/ImageFixtures.h"
#include "tests/pack/PackTestUtil.h"

namespace
{
std::string AsString(const Bytes &v) { return std::string(v.begin(), v.end()); }

// What the game does for a texture: look the name up in the pack, decode the entry it finds.
struct SPackDecode
{
    bool bFound = false;
    SDecoded decoded;
    long nDataStart = -1; // stream position at the entry's first data byte
    long nEnd = -1;       // stream position after the decode
};

SPackDecode DecodeFromPackFile(const std::string &strPack, const wchar_t *szName)
{
    SPackDecode out;
    SPackEntry entry{};
    entry.pStream = StreamOf(strPack);
    if (!entry.pStream)
        return out;
    if (!KFailed(PackLookup(szName, &entry)))
    {
        out.bFound = true;
        out.nDataStart = ftell(entry.pStream);
        SCapture capture;
        out.decoded.nResult = DecodeImageFromPack(&entry, 0, CaptureSink, &capture);
        int nResult = out.decoded.nResult;
        out.decoded = capture.decoded;
        out.decoded.nResult = nResult;
        out.nEnd = ftell(entry.pStream);
    }
    fclose(entry.pStream);
    return out;
}

Bytes SomePng()
{
    SPngSpec spec{24, 20, PNG_COLOR_TYPE_RGB, 8, false, {}, {}};
    return MakePng(spec, Pattern(24, 20, 3, 3));
}

Bytes SomeJpeg() { return MakeJpeg(48, 40, 3, Pattern(48, 40, 3, 4), 92); }

Bytes SomeTga() { return MakeTga(16, 12, 32, Pattern(16, 12, 4, 5)); }

// A pack whose last entry says it holds nCut bytes of the picture; the whole picture's bytes
// follow its header, so the rest of the picture lies right behind the entry's end.
std::string PackWithCutLastEntry(const std::string &strName, const Bytes &vPicture, size_t nCut)
{
    std::string str = Entry("other.tga", AsString(SomeTga()));
    str += RawEntry((uint32_t)nCut, (uint32_t)strName.size(), strName, AsString(vPicture));
    return str;
}

// One chunk with its length, type and a CRC that is right or wrong.
Bytes PngChunk(const char *szType, const Bytes &vData, bool bGoodCrc)
{
    Bytes v;
    uint32_t n = (uint32_t)vData.size();
    for (int i = 3; i >= 0; --i)
        v.push_back((uint8_t)(n >> (8 * i)));
    v.insert(v.end(), szType, szType + 4);
    v.insert(v.end(), vData.begin(), vData.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, v.data() + 4, (uInt)(4 + vData.size()));
    if (!bGoodCrc)
        crc ^= 0x5A5A5A5A;
    for (int i = 3; i >= 0; --i)
        v.push_back((uint8_t)(crc >> (8 * i)));
    return v;
}

// The PNG with nCount damaged ancillary chunks (wrong CRCs, unknown and known types) right
// behind IHDR, each of which libpng would warn about.
Bytes PngWithBadAncillaryChunks(const Bytes &vPng, int nCount)
{
    const size_t nAfterIhdr = 8 + 25;
    Bytes v(vPng.begin(), vPng.begin() + nAfterIhdr);
    Bytes vText = {'k', 'e', 'y', 0, 'v', 'a', 'l', 'u', 'e'};
    for (int i = 0; i < nCount; ++i)
    {
        Bytes c = PngChunk(i % 2 ? "tEXt" : "zzZz", vText, false);
        v.insert(v.end(), c.begin(), c.end());
    }
    v.insert(v.end(), vPng.begin() + nAfterIhdr, vPng.end());
    return v;
}

// Runs the call with the error stream sent to a file and gives back what was written to it.
template <typename F> std::string CaptureStderr(F call)
{
    fflush(stderr);
    std::string strPath = TempDir() + "/stderr.txt";
    FILE *pFile = fopen(strPath.c_str(), "w+");
    if (!pFile)
        return "(cannot capture)";
    int nSaved = dup(2);
    dup2(fileno(pFile), 2);
    call();
    fflush(stderr);
    dup2(nSaved, 2);
    close(nSaved);
    fclose(pFile);
    std::string str = ReadWholeFile(strPath);
    remove(strPath.c_str());
    return str;
}

size_t Lines(const std::string &str)
{
    size_t n = 0;
    for (char c : str)
        n += c == '\n';
    return n + (!str.empty() && str.back() != '\n');
}
} // namespace

TEST(ImagePackEntry, WholeEntriesDecodeLikeTheirBytesInMemory)
{
    const struct
    {
        const char *szName;
        Bytes vPicture;
    } aCases[] = {{"p.png", SomePng()}, {"p.jpg", SomeJpeg()}, {"p.tga", SomeTga()}};
    for (const auto &c : aCases)
    {
        std::wstring strName = Widen(c.szName);
        SPackDecode d = DecodeFromPackFile(PackWithCutLastEntry(c.szName, c.vPicture, c.vPicture.size()),
                                           strName.c_str());
        ASSERT_TRUE(d.bFound) << c.szName;
        EXPECT_EQ(d.decoded.nResult, K_OK) << c.szName;
        EXPECT_EQ(d.decoded.nCalls, 1) << c.szName;
        EXPECT_LE(d.nEnd, d.nDataStart + (long)c.vPicture.size()) << c.szName;
        SDecoded m = Decode(SOURCE_MEMORY, c.vPicture, strName.c_str());
        ASSERT_EQ(m.nResult, K_OK) << c.szName;
        // Only a JPEG from memory comes top row first.
        Bytes vExpected = m.vPixels;
        if (ImageFormatFromName(strName.c_str()) == IMAGE_FORMAT_JPEG)
            vExpected = FlipRows(vExpected, m.dwWidth * m.dwBits / 8);
        EXPECT_EQ(d.decoded.vPixels, vExpected) << c.szName;
    }
}

// The fault this guards against: libpng read the pack's stream directly, so a PNG entry shorter
// than its picture went on into the bytes behind it and decoded "successfully" from them. A cut
// PNG or TGA fails; a cut JPEG decodes what its own bytes hold (or fails when its header is cut),
// exactly as the same bytes do from memory and from a file.
TEST(ImagePackEntry, LastEntryCutShortDecodesOnlyItsOwnBytesThoughTheRestOfThePictureFollows)
{
    const struct
    {
        const char *szName;
        Bytes vPicture;
    } aCases[] = {{"cut.png", SomePng()}, {"cut.jpg", SomeJpeg()}, {"cut.tga", SomeTga()}};
    for (const auto &c : aCases)
    {
        std::wstring strName = Widen(c.szName);
        const bool bJpeg = ImageFormatFromName(strName.c_str()) == IMAGE_FORMAT_JPEG;
        const size_t nSize = c.vPicture.size();
        for (size_t nCut : {nSize - 1, nSize - 2, nSize - 12, nSize / 2, (size_t)40, (size_t)9, (size_t)1})
        {
            SCOPED_TRACE(std::string(c.szName) + " cut to " + std::to_string(nCut));
            SPackDecode d = DecodeFromPackFile(PackWithCutLastEntry(c.szName, c.vPicture, nCut), strName.c_str());
            ASSERT_TRUE(d.bFound);
            // Not one byte behind the entry was taken.
            EXPECT_LE(d.nEnd, d.nDataStart + (long)nCut);
            Bytes vCut(c.vPicture.begin(), c.vPicture.begin() + nCut);
            const SDecoded m = Decode(SOURCE_MEMORY, vCut, strName.c_str());
            const SDecoded f = Decode(SOURCE_FILE, vCut, strName.c_str());
            EXPECT_EQ(d.decoded.nResult, m.nResult);
            EXPECT_EQ(d.decoded.nResult, f.nResult);
            if (!bJpeg)
            {
                EXPECT_EQ(d.decoded.nResult, K_FAIL);
                EXPECT_EQ(d.decoded.nCalls, 0);
            }
            else if (nCut > nSize / 3)
            {
                EXPECT_EQ(d.decoded.nResult, K_OK) << "the header is whole";
            }
            if (d.decoded.nResult == K_OK && m.nResult == K_OK)
            {
                EXPECT_EQ(d.decoded.vPixels, f.vPixels);
                EXPECT_EQ(d.decoded.vPixels, FlipRows(m.vPixels, m.dwWidth * m.dwBits / 8));
            }
        }
    }
}

TEST(ImagePackEntry, EntryCutShortInsideALargerPackStaysWithinItsBytes)
{
    // The cut PNG is followed by its own rest and then by a whole second entry.
    Bytes vPng = SomePng();
    std::string strPack = RawEntry((uint32_t)(vPng.size() - 10), 5, "a.png", AsString(vPng));
    strPack += Entry("b.png", AsString(vPng));
    SPackDecode d = DecodeFromPackFile(strPack, L"a.png");
    ASSERT_TRUE(d.bFound);
    EXPECT_EQ(d.decoded.nResult, K_FAIL);
    EXPECT_LE(d.nEnd, d.nDataStart + (long)vPng.size() - 10);
}

TEST(ImageQuiet, DamagedAncillaryChunksPrintNothingAndTheImageStillDecodes)
{
    Bytes vPng = SomePng();
    Bytes vDamaged = PngWithBadAncillaryChunks(vPng, 300);
    SDecoded dGood = Decode(SOURCE_MEMORY, vPng, L"good.png");
    ASSERT_EQ(dGood.nResult, K_OK);
    for (ESource e : {SOURCE_MEMORY, SOURCE_PACK, SOURCE_FILE})
    {
        SDecoded d;
        std::string strErr = CaptureStderr([&] { d = Decode(e, vDamaged, L"noisy.png"); });
        EXPECT_EQ(d.nResult, K_OK) << SourceName(e);
        EXPECT_EQ(d.vPixels, dGood.vPixels) << SourceName(e);
        EXPECT_LE(Lines(strErr), 1u) << SourceName(e) << ": " << strErr.substr(0, 400);
    }
}

TEST(ImageQuiet, APictureWritesOneLineToTheLogAtMost)
{
    CTempDir dir("kalto-image-log-");
    ASSERT_TRUE(dir.Made());
    const std::string strLog = dir.Path("image.log");
    std::wstring strLogWide = Widen(strLog);
    SetImageLogFile(strLogWide.c_str());

    Bytes vPng = SomePng();
    // Hundreds of warnings, then the data ends inside IDAT.
    Bytes vDamaged = PngWithBadAncillaryChunks(vPng, 300);
    vDamaged.resize(vDamaged.size() - 30);
    Bytes vJpeg = SomeJpeg();
    // Junk between the segments: the library warns about extraneous bytes before each marker.
    Bytes vNoisyJpeg(vJpeg.begin(), vJpeg.begin() + 2);
    for (size_t i = 2; i < vJpeg.size(); ++i)
    {
        if (vJpeg[i] == 0xFF && i + 1 < vJpeg.size() && vJpeg[i + 1] != 0 && vJpeg[i + 1] != 0xFF &&
            (vJpeg[i + 1] < 0xD0 || vJpeg[i + 1] > 0xD7))
            vNoisyJpeg.insert(vNoisyJpeg.end(), {0x11, 0x22, 0x33});
        vNoisyJpeg.push_back(vJpeg[i]);
    }
    Bytes vNoisyCut(vNoisyJpeg.begin(), vNoisyJpeg.end() - 100); // cut short in its scan
    Bytes vNoisyHeader(vNoisyJpeg.begin(), vNoisyJpeg.begin() + 60); // cut in its header

    const struct
    {
        const wchar_t *szName;
        const Bytes *pData;
        KRESULT nResult;
        const char *szLine;
    } aCases[] = {{L"damaged.png", &vDamaged, K_FAIL, "not decoded"},
                  {L"damaged.jpg", &vNoisyHeader, K_FAIL, "not decoded"},
                  {L"cut.jpg", &vNoisyCut, K_OK, "decoded, but the data ends before its end marker"}};
    for (const auto &c : aCases)
        for (ESource e : {SOURCE_MEMORY, SOURCE_PACK, SOURCE_FILE})
        {
            remove(strLog.c_str());
            SDecoded d;
            std::string strErr = CaptureStderr([&] { d = Decode(e, *c.pData, c.szName); });
            EXPECT_EQ(d.nResult, c.nResult) << SourceName(e);
            std::string strLogText = ReadWholeFile(strLog);
            EXPECT_EQ(Lines(strLogText), 1u) << SourceName(e) << ": " << strLogText;
            EXPECT_NE(strLogText.find(c.szLine), std::string::npos) << strLogText;
            // The log's copy on the error stream is the only line there.
            EXPECT_EQ(strErr, strLogText) << SourceName(e);
        }

    // A picture that decodes writes nothing, however many warnings it raised.
    remove(strLog.c_str());
    std::string strErr = CaptureStderr([&] {
        EXPECT_EQ(Decode(SOURCE_PACK, PngWithBadAncillaryChunks(vPng, 50), L"fine.png").nResult, K_OK);
    });
    EXPECT_EQ(strErr, "");
    EXPECT_EQ(ReadWholeFile(strLog), "");

    // A sink that refuses the picture is the caller's business: the decoders say nothing.
    SCapture capture;
    capture.nSinkResult = K_FAIL;
    strErr = CaptureStderr([&] {
        EXPECT_EQ(DecodeImageFromMemory(vPng.data(), (uint32_t)vPng.size(), 0, L"refused.png", CaptureSink, &capture),
                  K_FAIL);
    });
    EXPECT_EQ(strErr, "");

    // Without a log file nothing is written at all.
    SetImageLogFile(nullptr);
    strErr = CaptureStderr([&] { EXPECT_EQ(Decode(SOURCE_MEMORY, vDamaged, L"quiet.png").nResult, K_FAIL); });
    EXPECT_EQ(strErr, "");
}
