// The desktop launcher's logic: where "Setup.ini" lies, what the device Application Manager is
// started with, and the limits that keep every string inside its buffer. The four system calls
// it needs sit behind CSetupSystem, so the same steps run on Windows and in the native tests.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"

constexpr uint32_t SETUP_PATH_SIZE = 260;     // a path of at most 259 characters and its zero
constexpr uint32_t SETUP_CMDLINE_SIZE = 520;  // a command line of at most 519 characters and its zero
constexpr uint32_t SETUP_REG_SZ = 1;          // registry type of a plain string (REG_SZ)

// Under HKEY_LOCAL_MACHINE; its default value is the Application Manager's full path.
extern const char g_szSetupAppPathsKey[];
// Appended to the launcher's folder.
extern const char g_szSetupFileName[];

class CSetupSystem
{
public:
    virtual ~CSetupSystem() {}
    // Reads the default value of the App Paths key into pbyData (cbData bytes at most) and gives
    // its registry type and the number of bytes stored. K_FAIL when the key is missing or the
    // value cannot be read or does not fit.
    virtual KRESULT ReadAppPathsValue(uint8_t *pbyData, uint32_t cbData, uint32_t *pdwType,
                                      uint32_t *pcbRead) = 0;
    // The launcher's own file name, as the module-name call gives it: the number of characters
    // written, 0 on failure, cchPath (or more) when it did not fit.
    virtual uint32_t GetModulePath(char *szPath, uint32_t cchPath) = 0;
    // Whether the file opens for reading.
    virtual bool FileOpensForReading(const char *szPath) = 0;
    // Starts szProgram as a new process with szCommandLine (which begins with szProgram),
    // without inherited handles and without waiting. Whether it started does not matter.
    virtual void StartProcess(const char *szProgram, char *szCommandLine) = 0;
};

// The Application Manager's path from the registry's bytes: a string value of 1 to 259
// characters. The registry does not promise a terminating zero, so the length is bounded by cbRead.
KRESULT SetupAppPathFromValue(const uint8_t *pbyData, uint32_t cbRead, uint32_t dwType,
                              char (&szAppPath)[SETUP_PATH_SIZE]);
// The launcher's folder: its module path (dwLength characters) cut before the last backslash.
// A zero or truncated length fails.
KRESULT SetupFolderFromModule(const char *szModule, uint32_t dwLength,
                              char (&szFolder)[SETUP_PATH_SIZE]);
// szFolder followed by "\Setup.ini"; fails when that passes 259 characters.
KRESULT SetupSettingsPath(const char *szFolder, char (&szSettings)[SETUP_PATH_SIZE]);
// szAppPath, a space and the quoted settings path; fails when that passes 519 characters.
KRESULT SetupCommandLine(const char *szAppPath, const char *szSettings,
                         char (&szCmdLine)[SETUP_CMDLINE_SIZE]);

// The whole launcher: starts the Application Manager with the "Setup.ini" beside the launcher,
// or nothing when any step fails. Always returns 0, the program's exit code.
int RunSetup(CSetupSystem *pSystem);
