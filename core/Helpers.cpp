/*
 * Provides float trigonometry, narrowing of wide text, and the path work of finding the program's
 * folder, choosing a user's folder and creating it. Paths are handled as wide strings and turned
 * into UTF-8 just before a system call needs them. The path functions report failure through their
 * result, and a caller should not use the output buffer after false.
 */
#include "core/Helpers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
    // Stops one short of the buffer so the terminator fits; a null input gives an empty string.
    if (sz)
        for (; sz[i] && i + 1 < nOutChars; ++i)
            szOut[i] = (char)(sz[i] & 0xFF);
    szOut[i] = 0;
}

double WideToDouble(const wchar_t *sz)
{
    char szNarrow[K_MAX_PATH];
    NarrowString(sz, szNarrow, sizeof(szNarrow));
    // Parsing stops at the first character that does not belong to a number: "1.5x" gives 1.5, and
    // text without a leading number gives 0.
    return strtod(szNarrow, nullptr);
}

const wchar_t *FileNamePart(const wchar_t *szPath)
{
    if (!szPath)
        return szPath;
    // A backslash wins even when a slash comes later: "a\b/c" gives "b/c", not "c".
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
    // Guarantees an end for the search and the length count below, even if the path filled the
    // whole buffer.
    szModule[K_MAX_PATH - 1] = 0;
    wchar_t *p = wcsrchr(szModule, L'/');
    if (!p)
        return false;
    *p = 0;
    // The added 1 is the terminator: a folder of 10 characters needs room for 11.
    if (wcslen(szModule) + 1 > nOutChars)
        return false;
    wcscpy(szOut, szModule);
    return true;
}

FILE *WideFopen(const wchar_t *szPath, const char *szMode)
{
    return PlatformFopen(szPath, szMode);
}

bool IsInstalledCopy()
{
    wchar_t szFolder[K_MAX_PATH], szMarker[K_MAX_PATH];
    // UTF-8 takes at most four bytes per character, hence four times the wide size.
    char szNarrow[K_MAX_PATH * 4];
    if (!GetProgramFolder(szFolder, K_MAX_PATH))
        return false;
    int n = swprintf(szMarker, K_MAX_PATH, L"%ls/kalto.installed", szFolder);
    if (n < 0 || n >= K_MAX_PATH || !PlatformToUtf8(szMarker, szNarrow, sizeof(szNarrow)))
        return false;
    struct stat st;
    // A folder or device with the marker's name does not count.
    return stat(szNarrow, &st) == 0 && S_ISREG(st.st_mode);
}

bool GetUserFolder(const char *szVariable, const char *szHomeRelative, const wchar_t *szApp, wchar_t *szOut,
                   size_t nOutChars)
{
    if (!szOut || nOutChars == 0)
        return false;
    // Cleared first, so the later failures leave an empty string rather than old text.
    szOut[0] = 0;
    std::string strBase;
    const char *szValue = szVariable ? getenv(szVariable) : nullptr;
    // A relative value is not a valid setting and is ignored, as the XDG rules say.
    if (szValue && szValue[0] == '/')
        strBase = szValue;
    else
    {
        const char *szHome = getenv("HOME");
        if (!szHome || szHome[0] != '/')
        {
            // The account database is the fallback when HOME is unset or relative; its entry must
            // be absolute too.
            const passwd *pw = getpwuid(getuid());
            szHome = pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : nullptr;
        }
        if (!szHome)
            return false;
        strBase = std::string(szHome) + "/" + szHomeRelative;
    }
    // Avoids doubled separators: "/home/u//" becomes "/home/u" before "/", szApp and "/" are
    // added. A lone "/" is kept.
    while (strBase.size() > 1 && strBase.back() == '/')
        strBase.pop_back();
    std::wstring strWide = PlatformFromUtf8(strBase.c_str()) + L"/" + szApp + L"/";
    if (strWide.size() + 1 > nOutChars)
        return false;
    wcscpy(szOut, strWide.c_str());
    return true;
}

bool MakeWritableFolder(const wchar_t *szFolder, wchar_t *szReason, size_t nReasonChars)
{
    // Stores the reason if the caller gave a buffer and returns false, so each failing step can
    // leave with one return statement.
    auto Fail = [&](const char *szWhy) {
        if (szReason && nReasonChars > 0)
            swprintf(szReason, nReasonChars, L"%ls", PlatformFromUtf8(szWhy).c_str());
        return false;
    };
    char szNarrow[K_MAX_PATH * 4];
    if (!szFolder || !PlatformToUtf8(szFolder, szNarrow, sizeof(szNarrow)))
        return Fail("the path is too long");
    std::string strPath = szNarrow;
    if (strPath.empty() || strPath[0] != '/')
        return Fail("not an absolute path");
    // Every missing part from the top down; one that exists must be a folder.
    for (size_t i = 1; i <= strPath.size(); ++i)
    {
        // Acts only at a separator or at the end: "/a/b" is handled as "/a" at i = 2, then "/a/b"
        // at i = 4.
        if (i < strPath.size() && strPath[i] != '/')
            continue;
        std::string strPart = strPath.substr(0, i);
        // EEXIST is accepted because existing parents are normal, but it also arises for a plain
        // file, so the type is checked below. stat follows links, so a link to a folder passes.
        if (mkdir(strPart.c_str(), 0700) != 0 && errno != EEXIST)
            return Fail(strerror(errno));
        struct stat st;
        if (stat(strPart.c_str(), &st) != 0)
            return Fail(strerror(errno));
        if (!S_ISDIR(st.st_mode))
            return Fail(strerror(ENOTDIR));
    }
    // Making a file in a folder takes both write and search permission, and a folder that already
    // existed may lack either.
    if (access(strPath.c_str(), W_OK | X_OK) != 0)
        return Fail(strerror(errno));
    return true;
}
