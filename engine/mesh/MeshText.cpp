/*
 * Converts text between wide strings, in which one element holds a whole code point, and UTF-16LE
 * or UTF-8 bytes, and drains streams into memory; the functions share no state.
 */
#include "engine/mesh/MeshText.h"

#include <cstring>

// Stops at a zero unit or after nMaxChars characters; szOut needs room for nMaxChars + 1, because
// the terminator comes on top.
void Utf16LeToWide(const uint8_t *p, uint32_t nUnits, wchar_t *szOut, uint32_t nMaxChars)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < nUnits && n < nMaxChars; ++i)
    {
        uint32_t c = (uint32_t)p[2 * i] | ((uint32_t)p[2 * i + 1] << 8);
        if (c == 0)
            break;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < nUnits)
        {
            const uint32_t d = (uint32_t)p[2 * i + 2] | ((uint32_t)p[2 * i + 3] << 8);
            if (d >= 0xDC00 && d < 0xE000)
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                ++i;
            }
        }
        szOut[n++] = (wchar_t)c;
    }
    szOut[n] = 0;
}

// Unused units stay zero, but text that fills all nUnits gets no terminator.
void WideToUtf16Le(const wchar_t *sz, uint8_t *pOut, uint32_t nUnits)
{
    memset(pOut, 0, (size_t)nUnits * 2);
    uint32_t n = 0;
    auto put = [&](uint32_t u) {
        pOut[2 * n] = (uint8_t)u;
        pOut[2 * n + 1] = (uint8_t)(u >> 8);
        ++n;
    };
    for (; sz && *sz; ++sz)
    {
        uint32_t c = (uint32_t)*sz;
        if (c > 0x10FFFF)
            c = 0xFFFD;
        if (c >= 0x10000)
        {
            // A pair that does not fit whole is dropped, never split.
            if (n + 2 > nUnits)
                break;
            // 0x1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        }
        else
        {
            if (n + 1 > nUnits)
                break;
            put(c);
        }
    }
}

// Appends to pBytes; after a read error the bytes already read stay there.
bool ReadRestOfStream(FILE *pStream, std::vector<uint8_t> *pBytes)
{
    uint8_t aby[65536];
    size_t n;
    while ((n = fread(aby, 1, sizeof(aby), pStream)) > 0)
        pBytes->insert(pBytes->end(), aby, aby + n);
    return !ferror(pStream);
}

std::wstring Utf8ToWide(const char *sz)
{
    std::wstring str;
    const unsigned char *p = (const unsigned char *)sz;
    while (p && *p)
    {
        const uint32_t c = *p;
        const int nMore = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        uint32_t dwCode = c & (0x3F >> nMore);
        int i = 1;
        // The string's terminator fails this test, so a truncated sequence is not read past its
        // end.
        for (; i <= nMore && (p[i] & 0xC0) == 0x80; ++i)
            dwCode = dwCode << 6 | (p[i] & 0x3F);
        const bool bDecoded = nMore > 0 && i > nMore;
        // A malformed byte passes through as its own value.
        str.push_back((wchar_t)(bDecoded ? dwCode : c));
        p += bDecoded ? nMore + 1 : 1;
    }
    return str;
}
