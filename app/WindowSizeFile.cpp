/*
 * Keeps a window size as a short text and takes it back only when the whole file has the strict
 * form that the writer produces, so a damaged file cannot yield a half-read size.
 */
#include "app/WindowSizeFile.h"

#include <cstdio>
#include <string>

#include "platform/Platform.h"
#include "platform/PlatformFiles.h"

bool ReadWindowSizeFile(const wchar_t *szPath, int *pWidth, int *pHeight, bool *pDamaged)
{
    *pDamaged = false;
    FILE *pFile = nullptr;
    std::string strWhy;
    const EPlatformOpen eOpen = PlatformOpenRegular(szPath, &pFile, nullptr, &strWhy);
    if (eOpen != PLATFORM_OPENED)
    {
        *pDamaged = eOpen != PLATFORM_MISSING;
        return false;
    }
    char szText[32] = {};
    const size_t nRead = fread(szText, 1, sizeof(szText) - 1, pFile);
    // The end of file is seen only if fewer than 31 bytes were there, so a longer file is refused.
    const bool bWhole = feof(pFile) && !ferror(pFile);
    fclose(pFile);
    // "1280x720\n" gives nUsed 8 and nRead 9, which passes as one trailing line feed.
    int nWidth = 0, nHeight = 0, nUsed = 0;
    // Digits only, one 'x' between, at most a line feed after.
    bool bOk = bWhole && nRead > 0 && szText[0] >= '0' && szText[0] <= '9' &&
               sscanf(szText, "%5dx%5d%n", &nWidth, &nHeight, &nUsed) == 2 &&
               (nUsed == (int)nRead || (nUsed + 1 == (int)nRead && szText[nUsed] == '\n'));
    // sscanf would also accept a blank or sign after the 'x', as in "640x+480"; this loop refuses
    // those.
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
    return true;
}

bool WriteWindowSizeFile(const wchar_t *szPath, int nWidth, int nHeight)
{
    char szNarrow[K_MAX_PATH * 4], szText[32];
    const int n = snprintf(szText, sizeof(szText), "%dx%d\n", nWidth, nHeight);
    std::string strWhy;
    return n > 0 && PlatformToUtf8(szPath, szNarrow, sizeof(szNarrow)) &&
           PlatformWriteFile(szNarrow, szText, (size_t)n, &strWhy);
}
