/*
 * Keeps a window size and its maximised state in a text file of one or two lines. The reader takes
 * the whole file into a small buffer, parses it and then checks it strictly, so a file is accepted
 * complete or reported as damaged. The writer produces the same form, sharing the maximised line
 * with the reader.
 */
#include "app/WindowSizeFile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Platform.h"
#include "platform/PlatformFiles.h"

namespace
{
const char MAXIMISED_LINE[] = "maximised\n";
} // namespace

// Both flags are set on every path, but the width and height only on success, so a caller's own
// values survive a failed read.
bool ReadWindowSizeFile(const wchar_t *szPath, int *pWidth, int *pHeight, bool *pMaximised, bool *pDamaged)
{
    *pDamaged = false;
    *pMaximised = false;
    FILE *pFile = nullptr;
    std::string strWhy;
    const EPlatformOpen eOpen = PlatformOpenRegular(szPath, &pFile, nullptr, &strWhy);
    if (eOpen != PLATFORM_OPENED)
    {
        *pDamaged = eOpen != PLATFORM_MISSING;
        return false;
    }
    char szText[32] = {};
    // Asks for 31 bytes, leaving a terminating zero for sscanf. A file of 31 bytes or more fills
    // the request before the end is seen, so bWhole is false and it counts as damaged.
    const size_t nRead = fread(szText, 1, sizeof(szText) - 1, pFile);
    const bool bWhole = feof(pFile) && !ferror(pFile);
    fclose(pFile);
    int nWidth = 0, nHeight = 0, nUsed = 0;
    // Digits only, one 'x' between, at most a line feed after, or one and the maximised line.
    const size_t nMaximised = sizeof(MAXIMISED_LINE) - 1;
    const bool bSized = bWhole && nRead > 0 && szText[0] >= '0' && szText[0] <= '9' &&
                        sscanf(szText, "%5dx%5d%n", &nWidth, &nHeight, &nUsed) == 2;
    const bool bMaximised = bSized && nUsed + 1 + nMaximised == nRead && szText[nUsed] == '\n' &&
                            memcmp(szText + nUsed + 1, MAXIMISED_LINE, nMaximised) == 0;
    bool bOk = bSized && (nUsed == (int)nRead || (nUsed + 1 == (int)nRead && szText[nUsed] == '\n') || bMaximised);
    // sscanf also takes blanks or a sign before the second number, as in "800x +600"; this loop
    // refuses them.
    for (int i = 0; bOk && i < nUsed; ++i)
        bOk = (szText[i] >= '0' && szText[i] <= '9') || szText[i] == 'x';
    bOk = bOk && nWidth >= MIN_KEPT_SIDE && nHeight >= MIN_KEPT_SIDE && nWidth <= MAX_KEPT_SIDE &&
          nHeight <= MAX_KEPT_SIDE;
    if (!bOk)
    {
        *pDamaged = true;
        return false;
    }
    *pWidth = nWidth;
    *pHeight = nHeight;
    *pMaximised = bMaximised;
    return true;
}

bool WriteWindowSizeFile(const wchar_t *szPath, int nWidth, int nHeight, bool bMaximised)
{
    char szNarrow[K_MAX_PATH * 4], szText[32];
    const int n = snprintf(szText, sizeof(szText), "%dx%d\n%s", nWidth, nHeight, bMaximised ? MAXIMISED_LINE : "");
    std::string strWhy;
    return n > 0 && PlatformToUtf8(szPath, szNarrow, sizeof(szNarrow)) &&
           PlatformWriteFile(szNarrow, szText, (size_t)n, &strWhy);
}
