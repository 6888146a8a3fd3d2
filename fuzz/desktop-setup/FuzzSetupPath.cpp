// The launcher's registry value to path step, and the whole launcher over a stand-in system.
// Input: [type][file opens][module length M][M bytes of module path][registry value bytes].
// Checks the step alone (with the value in a block of its exact size and in a longer one: the same
// answer, so nothing past cbRead is read) and the launcher against a plain statement of what it
// must start: the program named by the value, with the quoted "Setup.ini" beside the launcher.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "desktop-setup/SetupLauncher.h"
#include "fuzz/FuzzSupport.h"

namespace
{
class CFuzzSystem : public CSetupSystem
{
public:
    std::vector<uint8_t> aValue;
    uint32_t dwType = 0;
    std::string strModule;
    bool bFileOpens = false;
    bool bStarted = false;
    std::string strProgram, strCommandLine, strAskedFile;

    // As the registry does: the value's bytes when they fit, else a failure.
    KRESULT ReadAppPathsValue(uint8_t *pbyData, uint32_t cbData, uint32_t *pdwType, uint32_t *pcbRead) override
    {
        if (aValue.size() > cbData)
            return K_FAIL;
        if (!aValue.empty())
            memcpy(pbyData, aValue.data(), aValue.size());
        *pdwType = dwType;
        *pcbRead = (uint32_t)aValue.size();
        return K_OK;
    }
    // As GetModuleFileNameA does: cut to the buffer (then without a zero, returning its size).
    uint32_t GetModulePath(char *szPath, uint32_t cchPath) override
    {
        if (strModule.size() < cchPath)
        {
            memcpy(szPath, strModule.data(), strModule.size());
            szPath[strModule.size()] = 0;
            return (uint32_t)strModule.size();
        }
        memcpy(szPath, strModule.data(), cchPath);
        return cchPath;
    }
    bool FileOpensForReading(const char *szPath) override
    {
        strAskedFile = szPath;
        return bFileOpens;
    }
    void StartProcess(const char *szProgram, char *szCommandLine) override
    {
        FuzzCheck(!bStarted, "the launcher started twice");
        bStarted = true;
        strProgram = szProgram;
        strCommandLine = szCommandLine;
    }
};

// The program's path the value names, or empty when it names none.
std::string ExpectedAppPath(const std::vector<uint8_t> &aValue, uint32_t dwType)
{
    if (dwType != SETUP_REG_SZ || aValue.size() > SETUP_PATH_SIZE)
        return "";
    std::string str;
    for (uint8_t c : aValue)
    {
        if (c == 0)
            break;
        str.push_back((char)c);
    }
    return str.size() < SETUP_PATH_SIZE ? str : "";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 3)
        return 0;
    const uint32_t dwType = (pData[0] & 1) ? SETUP_REG_SZ : pData[0] >> 1;
    const bool bFileOpens = (pData[1] & 1) != 0;
    const size_t nModule = pData[2] < nSize - 3 ? pData[2] : nSize - 3;
    // Module lengths past one byte: the last bit of the file byte doubles the text.
    std::string strModule((const char *)pData + 3, nModule);
    if (pData[1] & 2)
        strModule += strModule;
    const std::vector<uint8_t> aValue(pData + 3 + nModule, pData + nSize);
    const std::string strExpected = ExpectedAppPath(aValue, dwType);

    // The step alone, from a block of the value's exact size.
    {
        uint8_t *pExact = new uint8_t[aValue.size() ? aValue.size() : 1];
        if (!aValue.empty())
            memcpy(pExact, aValue.data(), aValue.size());
        char szPath[SETUP_PATH_SIZE];
        memset(szPath, 0x5A, sizeof(szPath));
        const KRESULT r = SetupAppPathFromValue(pExact, (uint32_t)aValue.size(), dwType, szPath);
        FuzzCheck(KFailed(r) == strExpected.empty(), "the value is taken or refused against its statement");
        if (!KFailed(r))
            FuzzAccepted();
        FuzzCheck(memchr(szPath, 0, sizeof(szPath)) != nullptr, "the path is not terminated");
        FuzzCheck(KFailed(r) ? szPath[0] == 0 : strExpected == szPath, "the path is not the value's text");
        // The same bytes followed by more: the answer must not change.
        std::vector<uint8_t> aLonger(aValue);
        aLonger.insert(aLonger.end(), 300, (uint8_t)'Q');
        char szLonger[SETUP_PATH_SIZE];
        const KRESULT r2 = SetupAppPathFromValue(aLonger.data(), (uint32_t)aValue.size(), dwType, szLonger);
        FuzzCheck(r2 == r && strcmp(szLonger, szPath) == 0, "the step read past cbRead");
        delete[] pExact;
    }

    // The whole launcher.
    CFuzzSystem system;
    system.aValue = aValue;
    system.dwType = dwType;
    system.strModule = strModule;
    system.bFileOpens = bFileOpens;
    FuzzCheck(RunSetup(&system) == 0, "the launcher's exit code is not 0");

    // What it must do: the module's text up to its zero, shorter than the buffer, with a backslash.
    std::string strModuleText = strModule.substr(0, strModule.find('\0'));
    bool bModule = strModule.size() >= 1 && strModule.size() < SETUP_PATH_SIZE && !strModuleText.empty();
    size_t nSlash = bModule ? strModuleText.rfind('\\') : std::string::npos;
    bModule = bModule && nSlash != std::string::npos;
    const std::string strSettings = bModule ? strModuleText.substr(0, nSlash) + "\\Setup.ini" : "";
    const bool bSettings = bModule && strSettings.size() < SETUP_PATH_SIZE;
    const bool bValue = !strExpected.empty() && aValue.size() <= SETUP_PATH_SIZE;
    const std::string strCommand = strExpected + " \"" + strSettings + "\"";
    const bool bStart = bValue && bSettings && bFileOpens && strCommand.size() < SETUP_CMDLINE_SIZE;
    if (bValue && bSettings)
        FuzzCheck(system.strAskedFile == strSettings, "the launcher looked for another settings file");
    FuzzCheck(system.bStarted == bStart, "the launcher started when it must not, or did not when it must");
    if (bStart)
        FuzzCheck(system.strProgram == strExpected && system.strCommandLine == strCommand,
                  "the launcher started another program or command line");
    return 0;
}
