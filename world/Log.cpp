#include "world/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace
{
// Narrow a wide path for fopen: plain ASCII/Latin-1 by low byte would break UTF-8 paths, so go
// through the C library's multibyte conversion, falling back to the low bytes.
std::string PathToNarrow(const wchar_t *szPath)
{
    std::string out;
    mbstate_t st{};
    const wchar_t *src = szPath;
    size_t n = wcsrtombs(nullptr, &src, 0, &st);
    if (n != (size_t)-1)
    {
        out.resize(n);
        src = szPath;
        st = mbstate_t{};
        wcsrtombs(&out[0], &src, n, &st);
        return out;
    }
    for (const wchar_t *p = szPath; *p; ++p)
        out.push_back((char)(*p & 0xFF));
    return out;
}

// Writes wide text as UTF-8, independent of the stream's orientation and the locale.
void WriteUtf8(FILE *f, const wchar_t *sz)
{
    char buf[4096 * 4];
    size_t n = 0;
    for (const wchar_t *p = sz; *p && n + 4 < sizeof(buf); ++p)
    {
        uint32_t c = (uint32_t)*p;
        if (c < 0x80)
            buf[n++] = (char)c;
        else if (c < 0x800)
        {
            buf[n++] = (char)(0xC0 | (c >> 6));
            buf[n++] = (char)(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            buf[n++] = (char)(0xE0 | (c >> 12));
            buf[n++] = (char)(0x80 | ((c >> 6) & 0x3F));
            buf[n++] = (char)(0x80 | (c & 0x3F));
        }
        else
        {
            buf[n++] = (char)(0xF0 | (c >> 18));
            buf[n++] = (char)(0x80 | ((c >> 12) & 0x3F));
            buf[n++] = (char)(0x80 | ((c >> 6) & 0x3F));
            buf[n++] = (char)(0x80 | (c & 0x3F));
        }
    }
    fwrite(buf, 1, n, f);
}
} // namespace

void LogCreate(const wchar_t *szPath)
{
    if (!szPath)
        return;
    FILE *f = fopen(PathToNarrow(szPath).c_str(), "w");
    if (f)
        fclose(f);
}

void LogMessage(const wchar_t *szPath, uint8_t byLevel, const wchar_t *szFormat, ...)
{
    if (!szPath || byLevel == 0 || !szFormat)
        return;
    wchar_t szText[1024];
    va_list args;
    va_start(args, szFormat);
    int n = vswprintf(szText, 1024, szFormat, args);
    va_end(args);
    if (n < 0)
        szText[1023] = 0; // cut, as the buffer allows
    // On Linux the debugger output and the error stream are the same place: write once.
    WriteUtf8(stderr, szText);
    fflush(stderr);
    FILE *f = fopen(PathToNarrow(szPath).c_str(), "a");
    if (f)
    {
        WriteUtf8(f, szText);
        fflush(f);
        fclose(f);
    }
}

// The divisor must be above 1 or the loop does not end. With 1024, 1536 gives "1.5 Ko", but
// exactly 1024 stays "1024 o" because only larger values are divided.
void FormatSize(uint64_t qwCount, wchar_t *szOut, size_t nOutChars, double dDivisor)
{
    static const wchar_t *s_aInt[] = {L"%u o", L"%u Ko", L"%u Mo", L"%u Go", L"%u To"};
    static const wchar_t *s_aDec[] = {L"%.01f o", L"%.01f Ko", L"%.01f Mo", L"%.01f Go", L"%.01f To"};
    double v = (double)qwCount;
    int k = 0;
    if (v > dDivisor)
    {
        do
        {
            v = v * (1.0 / dDivisor);
            ++k;
        } while (v > dDivisor);
    }
    // The tables end at index 4, so larger values are printed as the undivided count.
    if (k > 4)
    {
        swprintf(szOut, nOutChars, L"%llu o", (unsigned long long)qwCount);
        return;
    }
    unsigned n = (unsigned)v;
    if (v >= 100.0)
        swprintf(szOut, nOutChars, s_aInt[k], n);
    else
        swprintf(szOut, nOutChars, s_aDec[k], v);
}
