/*
 * Pins down how CParameterText finds a key in a text of sections and turns its value into strings,
 * numbers and flags. Most tests build a small text in memory, lay a reader over its bytes and
 * compare the answers, with Ask as the short way for strings. Tables of cases hold the matching
 * and number rules; separate tests cover defaults, prefixes, buffer limits and refused writes. The
 * last test sets the base class CParameters against this, since it leaves output buffers alone
 * where the reader fills them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cwchar>
#include <string>

#include "params/CParameterText.h"

namespace
{

// GetString over a text; "\x01" stands for "not found".
std::wstring Ask(const std::string &strText, const wchar_t *szSection, const wchar_t *szKey)
{
    CParameterText reader(strText.data(), (uint32_t)strText.size());
    wchar_t szOut[K_PARAM_BUFFER];
    // Going by the result code keeps a key with an empty value, which succeeds with "", apart from
    // a key that is not there.
    if (KFailed(reader.GetString(szSection, szKey, L"\x01", szOut)))
        return L"\x01";
    return szOut;
}

const std::wstring kMissing = L"\x01";

// One row of the matching table. The text is a std::string so that a row can hold a zero byte or
// be put together from parts; szWhat names the row when it fails.
struct SMatchCase
{
    const char *szWhat;
    std::string strText;
    const wchar_t *szSection;
    const wchar_t *szKey;
    std::wstring strExpected;
};

// The search starts at the first header with the wanted name and runs on to the end of the text,
// past later headers. Blanks and tabs inside header and key names are dropped before comparing,
// while case and length must agree exactly. In a value only the leading blanks go: trailing blanks
// and comments remain.
TEST(ParameterText, SectionAndKeyMatching)
{
    // Exactly as many characters as are kept of one line, so whatever a row appends to it falls
    // into the part that is thrown away.
    const std::string strLong258(258, 'x');
    const SMatchCase aCases[] = {
        {"plain", "[A]\r\nK = 5\r\n", L"A", L"K", L"5"},
        {"blanks inside the brackets", "  [ A\t]\r\nK=5\r\n", L"A", L"K", L"5"},
        {"blanks inside a longer name", "[FOG _COLOR]\r\nK=5\r\n", L"FOG_COLOR", L"K", L"5"},
        {"text after the bracket ignored", "[A] // note\r\nK=5\r\n", L"A", L"K", L"5"},
        {"header name case matters", "[a]\r\nK=5\r\n", L"A", L"K", kMissing},
        {"header name longer", "[AB]\r\nK=5\r\n", L"A", L"K", kMissing},
        {"header name shorter", "[A]\r\nK=5\r\n", L"AB", L"K", kMissing},
        {"header without closing bracket", "[A\r\nK=5\r\n", L"A", L"K", kMissing},
        {"missing section", "[A]\r\nK=5\r\n", L"B", L"K", kMissing},
        {"blank inside the key name", "[A]\r\nK E\tY = 1\r\n", L"A", L"KEY", L"1"},
        {"key case matters", "[A]\r\nkey = 1\r\n", L"A", L"KEY", kMissing},
        {"longer key does not answer", "[F]\r\nFOG_END2 = 3\r\nFOG_END = 4\r\n", L"F", L"FOG_END", L"4"},
        {"shorter key does not answer", "[F]\r\nFOG_EN = 3\r\n", L"F", L"FOG_END", kMissing},
        {"slash comment", "[A]\r\n//K = 1\r\n", L"A", L"K", kMissing},
        {"semicolon comment", "[A]\r\n;K = 1\r\n", L"A", L"K", kMissing},
        {"slash inside the name", "[A]\r\nK/ = 1\r\n", L"A", L"K", kMissing},
        {"slash after the = is value", "[A]\r\nK = a//b\r\n", L"A", L"K", L"a//b"},
        {"first = separates", "[A]\r\nK = a=b\r\n", L"A", L"K", L"a=b"},
        {"trailing comment kept", "[A]\r\nK = 1 // 0=X, 1=Y\r\n", L"A", L"K", L"1 // 0=X, 1=Y"},
        {"trailing blanks kept", "[A]\r\nK = 1  \r\n", L"A", L"K", L"1  "},
        {"tabs before the value", "[A]\r\nK\t\t=\t x\r\n", L"A", L"K", L"x"},
        {"empty value", "[A]\r\nK =\r\n", L"A", L"K", L""},
        {"first match wins", "[A]\r\nK = 1\r\nK = 2\r\n", L"A", L"K", L"1"},
        {"later section answers", "[A]\r\n[B]\r\nK = 2\r\n", L"A", L"K", L"2"},
        {"earlier section does not", "[B]\r\nK = 2\r\n[A]\r\n", L"A", L"K", kMissing},
        {"key before its header", "K = 1\r\n[A]\r\n", L"A", L"K", kMissing},
        {"header name as a key", "[A]\r\n[K]\r\n", L"A", L"K", kMissing},
        {"lone LF line ends", "[A]\nX = 0\nK = 3\n", L"A", L"K", L"3"},
        {"lone CR line ends", "[A]\rK = 3\r", L"A", L"K", L"3"},
        {"zero byte ends a line", std::string("[A]\0K = 3", 9), L"A", L"K", L"3"},
        {"last line without its end", "[A]\r\nK = 7", L"A", L"K", L"7"},
        {"empty text", "", L"A", L"K", kMissing},
        // The rest of a line past 258 characters must not be taken as a line of its own.
        {"tail of a long line is no key", "[A]\r\n" + strLong258 + "K = 9\r\nK = 1\r\n", L"A", L"K", L"1"},
        {"tail of a long line is no header", strLong258 + "[A]\r\nK = 1\r\n", L"A", L"K", kMissing},
        {"long line keeps its head", "[A]\r\nK = " + std::string(300, 'v') + "\r\n", L"A", L"K",
         std::wstring(K_PARAM_LINE_MAX - 4, L'v')},
    };
    // EXPECT lets the loop go on after a failure, so one run reports all broken rows.
    for (const SMatchCase &c : aCases)
        EXPECT_EQ(Ask(c.strText, c.szSection, c.szKey), c.strExpected) << c.szWhat;
}

// A byte of 0x80 or more is sign-extended to 16 bits: 0xE9 becomes 0xFFE9, not 0x00E9. Header
// names are widened the same way, so a caller has to ask for L"\xFFE9" to find such a section.
TEST(ParameterText, BytesWidenWithSignExtension)
{
    EXPECT_EQ(Ask("[A]\r\nK = \xE9t\xC3\r\n", L"A", L"K"), std::wstring(L"\xFFE9t\xFFC3"));
    EXPECT_EQ(Ask("[\xE9]\r\nK = 1\r\n", L"\xFFE9", L"K"), L"1");
}

// A value's text with its integer and floating results. The float and flag answers are derived
// from these two, so they need no fields.
struct SNumberCase
{
    const char *szValue;
    int32_t nLong;
    double dDouble;
};

// A conversion takes the number at the start of the value and ignores the rest, which lets
// trailing comments stand. The integer one stops at a point or exponent, so "1.5e2" is 1 as a long
// and 150 as a double. Integers out of range stop at the nearest limit instead of wrapping.
TEST(ParameterText, NumberConversions)
{
    const SNumberCase aCases[] = {
        {"12", 12, 12.0},
        {"  -7", -7, -7.0},
        {"+3", 3, 3.0},
        {"1 // 0=DIRECTIONAL, 1=POINT", 1, 1.0},
        {"128 //  [0..255]", 128, 128.0},
        {"-5000.0", -5000, -5000.0},
        {"0.0006", 0, 0.0006},
        {".5", 0, 0.5},
        {"1.5e2", 1, 150.0},
        {"2e", 2, 2.0},
        {"abc", 0, 0.0},
        {"", 0, 0.0},
        {"0x10", 0, 0.0},   // decimal only
        {"inf", 0, 0.0},
        {"1,5", 1, 1.0},
        {"99999999999", INT32_MAX, 99999999999.0},
        {"-99999999999", INT32_MIN, -99999999999.0},
    };
    for (const SNumberCase &c : aCases)
    {
        const std::string strText = std::string("[N]\r\nV = ") + c.szValue + "\r\n";
        CParameterText reader(strText.data(), (uint32_t)strText.size());
        // The default 77 is no row's result, so the 0 for "abc" or an empty value shows that a key
        // which is present but unreadable gives zero and not the default.
        EXPECT_EQ(reader.GetLong(L"N", L"V", 77), c.nLong) << c.szValue;
        EXPECT_EQ(reader.GetDouble(L"N", L"V", 77.0), c.dDouble) << c.szValue;
        EXPECT_EQ(reader.GetFloat(L"N", L"V", 77.0f), (float)c.dDouble) << c.szValue;
        // A flag follows the integer reading: "0.0006" and ".5" both read as 0 and are therefore
        // false.
        EXPECT_EQ(reader.GetBool(L"N", L"V", 7), c.nLong != 0 ? 1 : 0) << c.szValue;
    }
}

// The low bits are kept, with no clamping: 300 - 256 = 44, 70000 - 65536 = 4464, and -1 fills all
// bits, giving 255 and 65535.
TEST(ParameterText, SmallIntegersTruncate)
{
    const std::string strText = "[N]\r\nB = 300\r\nW = 70000\r\nM = -1\r\n";
    CParameterText reader(strText.data(), (uint32_t)strText.size());
    EXPECT_EQ(reader.GetByte(L"N", L"B", 0), 44);
    EXPECT_EQ(reader.GetWord(L"N", L"W", 0), 4464);
    EXPECT_EQ(reader.GetByte(L"N", L"M", 0), 255);
    EXPECT_EQ(reader.GetWord(L"N", L"M", 0), 65535);
}

// 1e300 is far above the largest float, about 3.4e38, but fits a double.
TEST(ParameterText, HugeFloatBecomesInfinity)
{
    const std::string strText = "[N]\r\nV = 1e300\r\n";
    CParameterText reader(strText.data(), (uint32_t)strText.size());
    EXPECT_TRUE(std::isinf(reader.GetFloat(L"N", L"V", 0.0f)));
    EXPECT_EQ(reader.GetDouble(L"N", L"V", 0.0), 1e300);
}

TEST(ParameterText, MissingKeysGiveDefaults)
{
    const std::string strText = "[A]\r\nK = 1\r\n";
    CParameterText reader(strText.data(), (uint32_t)strText.size());
    // The default comes back both for an unknown key in a known section and for a known key under
    // an unknown section.
    EXPECT_EQ(reader.GetBool(L"A", L"X", 1), 1);
    EXPECT_EQ(reader.GetByte(L"B", L"K", 32), 32);
    EXPECT_EQ(reader.GetWord(L"A", L"X", 640), 640);
    EXPECT_EQ(reader.GetLong(L"A", L"X", -3), -3);
    EXPECT_EQ(reader.GetFloat(L"A", L"X", 2.5f), 2.5f);
    EXPECT_EQ(reader.GetDouble(L"A", L"X", 0.25), 0.25);
    // A null section or key counts as not found.
    EXPECT_EQ(reader.GetLong(nullptr, L"K", 9), 9);
    EXPECT_EQ(reader.GetLong(L"A", nullptr, 9), 9);

    wchar_t szOut[K_PARAM_BUFFER] = L"old";
    // On failure the default is still written, so a caller that ignores the result has a usable
    // string. A null default gives an empty one, and a null buffer fails even though the key
    // exists.
    EXPECT_EQ(reader.GetString(L"A", L"X", L"dflt", szOut), K_FAIL);
    EXPECT_STREQ(szOut, L"dflt");
    EXPECT_EQ(reader.GetString(L"A", L"X", nullptr, szOut), K_FAIL);
    EXPECT_STREQ(szOut, L"");
    EXPECT_EQ(reader.GetString(L"A", L"K", L"dflt", nullptr), K_FAIL);

    // With a null text the stated size must not be used for reading; the reader behaves as if the
    // text were empty.
    CParameterText empty(nullptr, 100);
    EXPECT_EQ(empty.GetLong(L"A", L"K", 5), 5);
}

TEST(ParameterText, PrefixedString)
{
    const std::string strText = "[S]\r\nWIN = win.wav\r\n";
    CParameterText reader(strText.data(), (uint32_t)strText.size());
    wchar_t szOut[K_PARAM_BUFFER];
    // The number before the prefix has no effect on the result: 123 here and 0 below give the same
    // kind of answer.
    EXPECT_EQ(reader.GetPrefixedString(L"S", L"WIN", L"x.wav", szOut, 123, L"/opt/Data/"), K_OK);
    EXPECT_STREQ(szOut, L"/opt/Data/win.wav");
    // The default gets the prefix too, yet the result is still K_FAIL, so the caller can tell that
    // the key was missing.
    EXPECT_EQ(reader.GetPrefixedString(L"S", L"LOSE", L"lose.wav", szOut, 0, L"/opt/Data/"), K_FAIL);
    EXPECT_STREQ(szOut, L"/opt/Data/lose.wav");
    EXPECT_EQ(reader.GetPrefixedString(L"S", L"WIN", L"x.wav", szOut, 0, nullptr), K_OK);
    EXPECT_STREQ(szOut, L"win.wav");

    // The out buffer may also be the default or the prefix.
    wcscpy(szOut, L"same.wav");
    // Writing the prefix straight into the buffer would destroy the default before it is read, so
    // the result must be put together elsewhere or in a careful order.
    EXPECT_EQ(reader.GetPrefixedString(L"S", L"LOSE", szOut, szOut, 0, L"p/"), K_FAIL);
    EXPECT_STREQ(szOut, L"p/same.wav");
    wcscpy(szOut, L"dir/");
    EXPECT_EQ(reader.GetPrefixedString(L"S", L"WIN", L"", szOut, 0, szOut), K_OK);
    EXPECT_STREQ(szOut, L"dir/win.wav");
}

TEST(ParameterText, LongResultsAreCutToTheBuffer)
{
    // "K = " and 254 characters make a line of 258, the longest that is kept whole, so any cutting
    // seen below is due to the buffer alone.
    const std::string strText = "[S]\r\nK = " + std::string(254, 'v') + "\r\n";
    CParameterText reader(strText.data(), (uint32_t)strText.size());
    const std::wstring strPrefix(200, L'p');
    const std::wstring strDefault(400, L'd');
    // A guard after the 260 characters catches any write past them.
    wchar_t aszOut[K_PARAM_BUFFER + 8];
    wmemset(aszOut, L'#', K_PARAM_BUFFER + 8);
    EXPECT_EQ(reader.GetPrefixedString(L"S", L"K", L"", aszOut, 0, strPrefix.c_str()), K_OK);
    EXPECT_EQ(wcslen(aszOut), K_PARAM_BUFFER - 1);
    // 259 characters fit before the terminator; the prefix takes 200 of them and leaves 59 of the
    // 254 in the value.
    EXPECT_EQ(std::wstring(aszOut), strPrefix + std::wstring(59, L'v'));
    EXPECT_EQ(reader.GetString(L"S", L"X", strDefault.c_str(), aszOut), K_FAIL);
    EXPECT_EQ(std::wstring(aszOut), std::wstring(K_PARAM_BUFFER - 1, L'd'));
    for (uint32_t i = K_PARAM_BUFFER; i < K_PARAM_BUFFER + 8; ++i)
        EXPECT_EQ(aszOut[i], L'#');
}

TEST(ParameterText, ReadOnly)
{
    const std::string strText = "[WORLD]\r\nWIDTH = 800\r\n";
    CParameterText reader(strText.data(), (uint32_t)strText.size());
    EXPECT_EQ(reader.SetLong(L"WORLD", L"WIDTH", 640), K_FAIL);
    EXPECT_EQ(reader.SetBool(L"WORLD", L"WIDTH", 1), K_FAIL);
    EXPECT_EQ(reader.SetByte(L"WORLD", L"WIDTH", 1), K_FAIL);
    EXPECT_EQ(reader.SetWord(L"WORLD", L"WIDTH", 1), K_FAIL);
    EXPECT_EQ(reader.SetFloat(L"WORLD", L"WIDTH", 1.0f), K_FAIL);
    EXPECT_EQ(reader.SetDouble(L"WORLD", L"WIDTH", 1.0), K_FAIL);
    EXPECT_EQ(reader.SetString(L"WORLD", L"WIDTH", L"640"), K_FAIL);
    // Seven refused writes later the value is unchanged.
    EXPECT_EQ(reader.GetLong(L"WORLD", L"WIDTH", 0), 800);
}

// The base class knows no text: getters hand back the default and setters fail. Unlike the reader,
// it does not write the default string into the buffer.
TEST(Parameters, BaseAnswersDefaultsAndWritesNothing)
{
    CParameters base;
    CParameters *p = &base;
    EXPECT_EQ(p->GetLong(L"WORLD", L"WIDTH", 12), 12);
    EXPECT_EQ(p->GetFloat(L"WORLD", L"WIDTH", 1.5f), 1.5f);
    wchar_t szOut[K_PARAM_BUFFER] = L"untouched";
    EXPECT_EQ(p->GetString(L"WORLD", L"WIDTH", L"d", szOut), K_FAIL);
    EXPECT_EQ(p->GetPrefixedString(L"WORLD", L"WIDTH", L"d", szOut, 0, L"p"), K_FAIL);
    EXPECT_STREQ(szOut, L"untouched");
    EXPECT_EQ(p->SetLong(L"WORLD", L"WIDTH", 1), K_FAIL);
}

} // namespace
