/*
 * Starts the program registered under the App Paths key and passes it the Setup.ini that lies
 * beside the running module. RunSetup asks the CSetupSystem for the raw registry value and module
 * path, and the helpers turn them step by step into a folder, a settings path and a command line.
 * Each helper empties its output before checking its input, so a failure leaves an empty string.
 * The first failure ends the run before any process is started, and the result is 0 either way.
 */
#include "desktop-setup/SetupLauncher.h"

#include <cstring>

const char g_szSetupAppPathsKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAPPMGR.EXE";
// The leading backslash is needed because SetupFolderFromModule cuts the folder off before its
// last one.
const char g_szSetupFileName[] = "\\Setup.ini";

namespace
{
// Length of szText, but never reading past cchMax characters.
size_t BoundedLength(const char *szText, size_t cchMax)
{
    // A result equal to cchMax means no zero was found, which callers use to detect text that is
    // too long.
    const void *pZero = memchr(szText, 0, cchMax);
    return pZero ? (size_t)((const char *)pZero - szText) : cchMax;
}
} // namespace

KRESULT SetupAppPathFromValue(const uint8_t *pbyData, uint32_t cbRead, uint32_t dwType,
                              char (&szAppPath)[SETUP_PATH_SIZE])
{
    szAppPath[0] = 0;
    if (dwType != SETUP_REG_SZ || pbyData == nullptr || cbRead > SETUP_PATH_SIZE)
        return K_FAIL;
    // The value may come with or without its closing zero: three bytes "ab" plus zero and two
    // bytes "ab" both give a length of 2.
    size_t cch = BoundedLength((const char *)pbyData, cbRead);
    // An empty value names no program; 260 bytes without a zero are one character too many.
    if (cch == 0 || cch >= SETUP_PATH_SIZE)
        return K_FAIL;
    memcpy(szAppPath, pbyData, cch);
    szAppPath[cch] = 0;
    return K_OK;
}

KRESULT SetupFolderFromModule(const char *szModule, uint32_t dwLength,
                              char (&szFolder)[SETUP_PATH_SIZE])
{
    szFolder[0] = 0;
    // A length that fills the buffer means the name was cut (and may lack its zero).
    if (szModule == nullptr || dwLength == 0 || dwLength >= SETUP_PATH_SIZE)
        return K_FAIL;
    size_t cch = BoundedLength(szModule, dwLength);
    const char *pSlash = nullptr;
    // Keeps the last backslash: for C:\Kit\Setup.exe that is index 6, so the folder becomes
    // C:\Kit.
    for (size_t i = 0; i < cch; i++)
        if (szModule[i] == '\\')
            pSlash = szModule + i;
    if (pSlash == nullptr)
        return K_FAIL;
    size_t cchFolder = (size_t)(pSlash - szModule);
    memcpy(szFolder, szModule, cchFolder);
    szFolder[cchFolder] = 0;
    return K_OK;
}

KRESULT SetupSettingsPath(const char *szFolder, char (&szSettings)[SETUP_PATH_SIZE])
{
    szSettings[0] = 0;
    if (szFolder == nullptr)
        return K_FAIL;
    size_t cchFolder = BoundedLength(szFolder, SETUP_PATH_SIZE);
    // Without its zero the name has 10 characters, so with a 260-byte buffer the folder may have
    // at most 249, leaving one byte for the zero.
    size_t cchName = sizeof(g_szSetupFileName) - 1;
    if (cchFolder + cchName >= SETUP_PATH_SIZE)
        return K_FAIL;
    memcpy(szSettings, szFolder, cchFolder);
    memcpy(szSettings + cchFolder, g_szSetupFileName, cchName + 1);
    return K_OK;
}

KRESULT SetupCommandLine(const char *szAppPath, const char *szSettings,
                         char (&szCmdLine)[SETUP_CMDLINE_SIZE])
{
    szCmdLine[0] = 0;
    if (szAppPath == nullptr || szSettings == nullptr)
        return K_FAIL;
    size_t cchApp = BoundedLength(szAppPath, SETUP_CMDLINE_SIZE);
    // A text with no zero within the limit counts as SETUP_CMDLINE_SIZE long, so the sum below is
    // certain to be refused.
    size_t cchSettings = BoundedLength(szSettings, SETUP_CMDLINE_SIZE);
    // The program, a space, and the settings path between two double quotes.
    if (cchApp + 3 + cchSettings >= SETUP_CMDLINE_SIZE)
        return K_FAIL;
    char *p = szCmdLine;
    memcpy(p, szAppPath, cchApp);
    p += cchApp;
    *p++ = ' ';
    *p++ = '"';
    memcpy(p, szSettings, cchSettings);
    p += cchSettings;
    *p++ = '"';
    *p = 0;
    return K_OK;
}

int RunSetup(CSetupSystem *pSystem)
{
    if (pSystem == nullptr)
        return 0;

    uint8_t abyValue[SETUP_PATH_SIZE] = {};
    uint32_t dwType = 0, cbRead = 0;
    if (KFailed(pSystem->ReadAppPathsValue(abyValue, sizeof(abyValue), &dwType, &cbRead)))
        return 0;
    char szAppPath[SETUP_PATH_SIZE];
    if (KFailed(SetupAppPathFromValue(abyValue, cbRead, dwType, szAppPath)))
        return 0;

    char szModule[SETUP_PATH_SIZE] = {};
    // The returned length is passed on unchanged, since SetupFolderFromModule needs it to
    // recognise a cut name.
    uint32_t dwLength = pSystem->GetModulePath(szModule, SETUP_PATH_SIZE);
    char szFolder[SETUP_PATH_SIZE];
    if (KFailed(SetupFolderFromModule(szModule, dwLength, szFolder)))
        return 0;
    char szSettings[SETUP_PATH_SIZE];
    if (KFailed(SetupSettingsPath(szFolder, szSettings)))
        return 0;

    // Only proves that the file is there; the Application Manager reads it.
    if (!pSystem->FileOpensForReading(szSettings))
        return 0;

    char szCmdLine[SETUP_CMDLINE_SIZE];
    if (KFailed(SetupCommandLine(szAppPath, szSettings, szCmdLine)))
        return 0;
    pSystem->StartProcess(szAppPath, szCmdLine);
    return 0;
}
