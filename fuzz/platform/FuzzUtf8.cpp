// The conversions every file name goes through: UTF-8 to wide text (PlatformFromUtf8) and back
// (both forms of PlatformToUtf8). The input is a byte string without its zero. Checks:
// - the wide text holds no zero and only Unicode scalar values (bad bytes become U+FFFD);
// - valid UTF-8 comes back byte for byte, and text that comes back equal was valid;
// - whatever the wide text, its UTF-8 is valid and reads back as the same text (U+FFFD for what
//   was not a scalar value);
// - the fixed-buffer form fills at most its buffer, always ends it, and says false exactly when
//   the text does not fit.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/PlatformInternal.h"

namespace
{
// A strict reading of UTF-8 (RFC 3629): shortest forms only, no surrogates, at most U+10FFFF.
bool IsValidUtf8(const uint8_t *p, size_t n)
{
    size_t i = 0;
    while (i < n)
    {
        const uint8_t c = p[i];
        size_t nMore;
        uint32_t dwMin;
        uint32_t dwCode;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        else if (c >= 0xC2 && c <= 0xDF)
            nMore = 1, dwMin = 0x80, dwCode = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            nMore = 2, dwMin = 0x800, dwCode = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            nMore = 3, dwMin = 0x10000, dwCode = c & 0x07;
        else
            return false;
        if (i + nMore >= n)
            return false;
        for (size_t k = 1; k <= nMore; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            dwCode = dwCode << 6 | (p[i + k] & 0x3F);
        }
        if (dwCode < dwMin || dwCode > 0x10FFFF || (dwCode >= 0xD800 && dwCode <= 0xDFFF))
            return false;
        i += nMore + 1;
    }
    return true;
}

bool IsScalar(uint32_t c) { return c != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (memchr(pData, 0, nSize) || nSize > 4096)
        return 0;
    const std::string strIn((const char *)pData, nSize);

    // UTF-8 to wide.
    const std::wstring strWide = PlatformFromUtf8(strIn.c_str());
    for (wchar_t c : strWide)
        FuzzCheck(IsScalar((uint32_t)c), "the wide text holds a zero or a value that is not a character");
    const std::string strBack = PlatformToUtf8(strWide.c_str());
    const bool bValid = IsValidUtf8(pData, nSize);
    FuzzCheck(IsValidUtf8((const uint8_t *)strBack.data(), strBack.size()), "the UTF-8 written is not valid");
    FuzzCheck(bValid == (strBack == strIn), "valid UTF-8 does not come back, or invalid UTF-8 does");
    if (bValid)
        FuzzAccepted();
    FuzzCheck(PlatformFromUtf8(strBack.c_str()) == strWide, "the UTF-8 written reads back otherwise");

    // The bytes as wide text of any value, four bytes a character: to UTF-8 and back.
    std::wstring strAny;
    for (size_t i = 0; i + 4 <= nSize; i += 4)
    {
        uint32_t c;
        memcpy(&c, pData + i, 4);
        strAny.push_back((wchar_t)c);
    }
    const std::string strAnyUtf8 = PlatformToUtf8(strAny.c_str());
    FuzzCheck(IsValidUtf8((const uint8_t *)strAnyUtf8.data(), strAnyUtf8.size()), "the UTF-8 written is not valid");
    const std::wstring strAnyBack = PlatformFromUtf8(strAnyUtf8.c_str());
    std::wstring strExpected;
    for (wchar_t c : strAny)
    {
        if (c == 0)
            break; // the text ends there
        strExpected.push_back(IsScalar((uint32_t)c) ? c : (wchar_t)0xFFFD);
    }
    FuzzCheck(strAnyBack == strExpected, "wide text does not come back through UTF-8");

    // The fixed-buffer form at every size around the text's own.
    const size_t nNeeded = strAnyUtf8.size() + 1;
    for (size_t nOut : {(size_t)1, nNeeded / 2 + 1, nNeeded - 1, nNeeded, nNeeded + 3})
    {
        if (nOut == 0)
            continue;
        std::vector<char> aOut(nOut + 8, (char)0x5A);
        const bool bFits = PlatformToUtf8(strAny.c_str(), aOut.data(), nOut);
        FuzzCheck(bFits == (nOut >= nNeeded), "the fixed-buffer form misjudges what fits");
        const size_t nLen = strnlen(aOut.data(), nOut);
        FuzzCheck(nLen < nOut, "the fixed-buffer form leaves its buffer unterminated");
        for (size_t i = nOut; i < aOut.size(); ++i)
            FuzzCheck(aOut[i] == (char)0x5A, "the fixed-buffer form wrote past its buffer");
        FuzzCheck(strAnyUtf8.compare(0, nLen, aOut.data(), nLen) == 0, "the fixed-buffer form wrote other bytes");
        if (bFits)
            FuzzCheck(nLen == strAnyUtf8.size(), "the fixed-buffer form cut a text that fits");
        else
            FuzzCheck(IsValidUtf8((const uint8_t *)aOut.data(), nLen), "a cut text ends inside a character");
    }
    return 0;
}
