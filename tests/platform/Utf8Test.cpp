// The UTF-8 and wide-text conversions every file name goes through (fuzz_utf8 checks the same
// promises over arbitrary bytes): strict UTF-8 in, U+FFFD for what is not a character.
#include <gtest/gtest.h>

#include "platform/PlatformInternal.h"

TEST(Utf8, ValidTextComesBackByteForByte)
{
    for (const char *sz : {"", "Data/Kalto.res.pak", "gr\xC3\xBCn \xE2\x82\xAC", "\xF0\x9F\x98\x80.tga",
                           "\xEF\xBF\xBD", "\xF4\x8F\xBF\xBF"})
        EXPECT_EQ(PlatformToUtf8(PlatformFromUtf8(sz).c_str()), sz) << sz;
    EXPECT_EQ(PlatformFromUtf8("\xE2\x82\xAC"), std::wstring(1, (wchar_t)0x20AC));
    EXPECT_EQ(PlatformFromUtf8("\xF4\x8F\xBF\xBF"), std::wstring(1, (wchar_t)0x10FFFF));
}

TEST(Utf8, WhatIsNotACharacterBecomesTheReplacementCharacter)
{
    const wchar_t R = (wchar_t)0xFFFD;
    const struct
    {
        const char *szIn;
        std::wstring strOut;
    } aCases[] = {
        {"\xC0\x80", {R, R}},              // an overlong zero: no zero inside a name
        {"\xC0\xAF", {R, R}},              // an overlong '/'
        {"\xE0\x80\xAF", {R}},             // overlong in three bytes
        {"\xED\xA0\x80", {R}},             // a surrogate
        {"\xF4\x90\x80\x80", {R}},         // past U+10FFFF
        {"\xF5\x80\x80\x80", {R, R, R, R}}, // a byte no character starts with, then strays
        {"\xFE\xFF", {R, R}},
        {"\x80x", {R, L'x'}},              // a stray continuation byte
        {"\xE2\x82", {R}},                 // cut short at the end
        {"\xE2\x82x", {R, L'x'}},          // cut short before another character
    };
    for (const auto &c : aCases)
        EXPECT_EQ(PlatformFromUtf8(c.szIn), c.strOut) << c.szIn;
}
