/*
 * Writes formatted messages to the error stream and to a log file, and turns byte counts into
 * short text. LogCreate prepares the file once and closes it; LogMessage opens it again by path
 * for each message and closes it after writing, so no handle is shared between calls. A file that
 * cannot be opened costs only the file copy of a message.
 */
#include "core/Log.h"

#include "platform/Platform.h"
#include "platform/PlatformFiles.h"
#include "core/Helpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace
{
// Writes wide text as UTF-8, independent of the stream's orientation and the locale.
void WriteUtf8(FILE *f, const wchar_t *sz)
{
    // Holds the 1023 characters LogMessage can produce at four bytes each, plus the terminator.
    char buf[1024 * 4];
    PlatformToUtf8(sz, buf, sizeof(buf));
    fputs(buf, f);
}
} // namespace

void LogCreate(const wchar_t *szPath)
{
    if (!szPath)
        return;
    std::string strWhy;
    FILE *f = PlatformOpenAppend(szPath, true, &strWhy);
    if (f)
    {
        fclose(f);
        return;
    }
    char szNarrow[1024];
    PlatformToUtf8(szPath, szNarrow, sizeof(szNarrow));
    fprintf(stderr, "# LogCreate \"%s\" %s: the log goes to the error stream only\n", szNarrow, strWhy.c_str());
    fflush(stderr);
}

void LogMessage(const wchar_t *szPath, uint8_t byLevel, const wchar_t *szFormat, ...)
{
    // The level is tested only against 0; other values neither filter nor mark the message.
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
    FILE *f = PlatformOpenAppend(szPath, false, nullptr);
    if (f)
    {
        WriteUtf8(f, szText);
        fflush(f);
        fclose(f);
    }
}

void FormatSize(uint64_t qwCount, wchar_t *szOut, size_t nOutChars, double dDivisor)
{
    static const wchar_t *s_aInt[] = {L"%u o", L"%u Ko", L"%u Mo", L"%u Go", L"%u To"};
    static const wchar_t *s_aDec[] = {L"%.01f o", L"%.01f Ko", L"%.01f Mo", L"%.01f Go", L"%.01f To"};
    double v = (double)qwCount;
    int k = 0;
    // Only a value above the divisor moves up a unit. With 1024, a count of 1024 stays "1024 o",
    // while 1536 becomes 1.5 with k = 1. The divisor must be greater than 1, or the loop would not
    // end.
    if (v > dDivisor)
    {
        do
        {
            v = v * (1.0 / dDivisor);
            ++k;
        } while (v > dDivisor);
    }
    // The tables end at index 4, so a larger k falls back to the plain byte count.
    if (k > 4)
    {
        swprintf(szOut, nOutChars, L"%llu o", (unsigned long long)qwCount);
        return;
    }
    unsigned n = (unsigned)v;
    // From 100 up the fraction is cut, not rounded: 150.9 prints as 150.
    if (v >= 100.0)
        swprintf(szOut, nOutChars, s_aInt[k], n);
    else
        swprintf(szOut, nOutChars, s_aDec[k], v);
}
