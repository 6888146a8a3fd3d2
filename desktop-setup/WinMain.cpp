// desktop-setup for Windows: the four system calls of the launcher and its entry. Every decision
// is made in SetupLauncher.cpp. The program path goes to process creation apart from the command
// line, so a path with spaces is never split and no shell ever reads the registry's text.
#include <windows.h>

#include <cstdio>

#include "desktop-setup/SetupLauncher.h"

namespace
{
class CWin32SetupSystem : public CSetupSystem
{
public:
    KRESULT ReadAppPathsValue(uint8_t *pbyData, uint32_t cbData, uint32_t *pdwType,
                              uint32_t *pcbRead) override
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, g_szSetupAppPathsKey, 0, KEY_QUERY_VALUE, &hKey) !=
            ERROR_SUCCESS)
            return K_FAIL;
        DWORD dwType = 0;
        DWORD cbValue = cbData;
        LONG lResult = RegQueryValueExA(hKey, nullptr, nullptr, &dwType, pbyData, &cbValue);
        RegCloseKey(hKey);
        if (lResult != ERROR_SUCCESS)
            return K_FAIL;
        *pdwType = dwType;
        *pcbRead = cbValue;
        return K_OK;
    }

    uint32_t GetModulePath(char *szPath, uint32_t cchPath) override
    {
        return GetModuleFileNameA(nullptr, szPath, cchPath);
    }

    bool FileOpensForReading(const char *szPath) override
    {
        FILE *pFile = fopen(szPath, "r");
        if (pFile == nullptr)
            return false;
        fclose(pFile);
        return true;
    }

    void StartProcess(const char *szProgram, char *szCommandLine) override
    {
        STARTUPINFOA si;
        ZeroMemory(&si, sizeof(si));
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi;
        ZeroMemory(&pi, sizeof(pi));
        if (CreateProcessA(szProgram, szCommandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &si, &pi))
        {
            // Not waiting: the handles are only given back.
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
};
} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    CWin32SetupSystem system;
    return RunSetup(&system);
}
