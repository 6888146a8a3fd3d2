/*
 * Float wrappers over the double C math functions, plus wide-string and path helpers; number
 * parsing runs through the narrowing helper, and file opening goes straight to the platform layer.
 */
#include "world/Helpers.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "platform/KTypes.h"
#include "platform/Platform.h"

float SinF(float f) { return (float)std::sin((double)f); }
float CosF(float f) { return (float)std::cos((double)f); }
float TanF(float f) { return (float)std::tan((double)f); }
float AtanF(float f) { return (float)std::atan((double)f); }

void NarrowString(const wchar_t *sz, char *szOut, size_t nOutChars)
{
    if (!szOut || nOutChars == 0)
        return;
    size_t i = 0;
    // The bound keeps one place for the terminator: with nOutChars 4, "abcdef" becomes "abc". A
    // null sz gives an empty string.
    if (sz)
        for (; sz[i] && i + 1 < nOutChars; ++i)
            szOut[i] = (char)(sz[i] & 0xFF);
    szOut[i] = 0;
}

double WideToDouble(const wchar_t *sz)
{
    char szNarrow[K_MAX_PATH];
    NarrowString(sz, szNarrow, sizeof(szNarrow));
    // Null or text without a leading number gives 0; trailing text is ignored.
    return strtod(szNarrow, nullptr);
}

const wchar_t *FileNamePart(const wchar_t *szPath)
{
    if (!szPath)
        return szPath;
    // A backslash wins even over a later slash: "a\b/c" gives "b/c".
    const wchar_t *p = wcsrchr(szPath, L'\\');
    if (!p)
        p = wcsrchr(szPath, L'/');
    return p ? p + 1 : szPath;
}

bool GetProgramFolder(wchar_t *szOut, size_t nOutChars)
{
    if (!szOut || nOutChars == 0)
        return false;
    wchar_t szModule[K_MAX_PATH];
    if (!PlatformGetModulePath(szModule, K_MAX_PATH))
        return false;
    szModule[K_MAX_PATH - 1] = 0;
    wchar_t *p = wcsrchr(szModule, L'/');
    if (!p)
        return false;
    *p = 0;
    // The terminator counts: a 10-character folder needs nOutChars 11. On failure szOut stays
    // untouched.
    if (wcslen(szModule) + 1 > nOutChars)
        return false;
    wcscpy(szOut, szModule);
    return true;
}

FILE *WideFopen(const wchar_t *szPath, const char *szMode)
{
    return PlatformFopen(szPath, szMode);
}
