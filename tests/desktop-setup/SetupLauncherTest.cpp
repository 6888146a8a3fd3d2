// The launcher's logic without Windows: the string limits, and the seven steps over a fake system.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desktop-setup/SetupLauncher.h"

namespace
{
// Registry value types other than the plain string type, with the numbers Windows gives them; the
// cases below use them for values that must be refused.
const uint32_t REG_EXPAND_SZ_TYPE = 2;
const uint32_t REG_BINARY_TYPE = 3;

// Builds a path of exactly cch characters by padding with 'd' between the drive and szEnd.
// Path(259, "\\a.exe") is 3 + 250 + 6 characters. The drive and szEnd are kept whole, so a cch
// below their combined length gives a longer string.
std::string Path(size_t cch, const std::string &szEnd = "")
{
    std::string s = "C:\\";
    while (s.size() + szEnd.size() < cch)
        s += 'd';
    return s + szEnd;
}

// One registry value and the outcome expected for it; szExpected is empty for each refused value.
struct SValueCase
{
    const char *szName;
    std::string bytes; // as the registry returned them, zero included when there is one
    uint32_t dwType;
    bool bOk;
    std::string szExpected;
};

TEST(SetupAppPathFromValue, AcceptsOnlyBoundedStrings)
{
    // The two sides of the limit: 259 characters still leave room for the ending zero, 260 do not.
    const std::string sz259 = Path(259);
    const std::string sz260 = Path(260);
    // Strings with a zero inside need an explicit length, or std::string would stop at that zero.
    // The first has 20 characters plus the zero, hence 21; the "junk" case has 8 + 1 + 4 = 13.
    const SValueCase aCases[] = {
        {"plain", std::string("C:\\Sync\\CEAPPMGR.EXE\0", 21), SETUP_REG_SZ, true, "C:\\Sync\\CEAPPMGR.EXE"},
        {"spaces", std::string("C:\\Program Files\\A M\\CEAPPMGR.EXE\0", 34), SETUP_REG_SZ, true,
         "C:\\Program Files\\A M\\CEAPPMGR.EXE"},
        {"no terminating zero", "C:\\A.EXE", SETUP_REG_SZ, true, "C:\\A.EXE"},
        {"stops at the first zero", std::string("C:\\A.EXE\0junk", 13), SETUP_REG_SZ, true, "C:\\A.EXE"},
        {"259 characters", sz259 + std::string(1, '\0'), SETUP_REG_SZ, true, sz259},
        {"260 characters without zero", sz260, SETUP_REG_SZ, false, ""},
        {"more bytes than the buffer", sz260 + std::string(1, '\0'), SETUP_REG_SZ, false, ""},
        {"empty", std::string(1, '\0'), SETUP_REG_SZ, false, ""},
        {"no bytes", "", SETUP_REG_SZ, false, ""},
        {"expandable string", std::string("C:\\A.EXE\0", 9), REG_EXPAND_SZ_TYPE, false, ""},
        {"binary", std::string("C:\\A.EXE\0", 9), REG_BINARY_TYPE, false, ""},
    };
    for (const SValueCase &c : aCases)
    {
        SCOPED_TRACE(c.szName);
        char szOut[SETUP_PATH_SIZE];
        // Filled with a non-zero byte so that the comparison below shows whether a refusal really
        // wrote an empty string, instead of finding a zero that was there by chance.
        memset(szOut, 'x', sizeof(szOut));
        KRESULT r = SetupAppPathFromValue((const uint8_t *)c.bytes.data(), (uint32_t)c.bytes.size(),
                                          c.dwType, szOut);
        EXPECT_EQ(r, c.bOk ? K_OK : K_FAIL);
        EXPECT_EQ(std::string(szOut), c.szExpected);
    }
}

// The backslash itself is dropped, so a launcher in the root gives "C:", and SetupSettingsPath can
// append "\Setup.ini" the same way for every folder.
TEST(SetupFolderFromModule, CutsBeforeTheLastBackslash)
{
    struct
    {
        std::string szModule;
        // Stands for the length reported by the module-name call, so a case can report 0 or a full
        // buffer whatever the string holds.
        int nLength; // -1: the string's own length
        bool bOk;
        std::string szFolder;
    } aCases[] = {
        {"C:\\Kalto\\desktop-setup.exe", -1, true, "C:\\Kalto"},
        {"C:\\desktop-setup.exe", -1, true, "C:"},
        {"C:\\My Setup\\Kalto 1.4\\desktop-setup.exe", -1, true, "C:\\My Setup\\Kalto 1.4"},
        {"desktop-setup.exe", -1, false, ""},
        {"C:\\Kalto\\desktop-setup.exe", 0, false, ""},
        {Path(259, "\\a.exe"), -1, true, Path(259 - 6)},
        // The module-name call returns the buffer size when it had to cut the name.
        {Path(259, "\\a.exe"), 260, false, ""},
    };
    for (const auto &c : aCases)
    {
        SCOPED_TRACE(c.szModule);
        char szFolder[SETUP_PATH_SIZE];
        uint32_t dwLength = c.nLength < 0 ? (uint32_t)c.szModule.size() : (uint32_t)c.nLength;
        EXPECT_EQ(SetupFolderFromModule(c.szModule.c_str(), dwLength, szFolder), c.bOk ? K_OK : K_FAIL);
        EXPECT_EQ(std::string(szFolder), c.szFolder);
    }
}

TEST(SetupSettingsPath, AppendsTheFileNameWithinTheLimit)
{
    char szSettings[SETUP_PATH_SIZE];
    ASSERT_EQ(SetupSettingsPath("C:\\My Setup", szSettings), K_OK);
    EXPECT_STREQ(szSettings, "C:\\My Setup\\Setup.ini");

    // The folder has 249 characters and the appended part 10. One more 'd' makes 260, which must
    // fail and leave the output empty.
    const std::string szLongest = Path(259 - 10); // with "\Setup.ini": 259 characters
    ASSERT_EQ(SetupSettingsPath(szLongest.c_str(), szSettings), K_OK);
    EXPECT_EQ(std::string(szSettings), szLongest + "\\Setup.ini");
    EXPECT_EQ(SetupSettingsPath((szLongest + "d").c_str(), szSettings), K_FAIL);
    EXPECT_STREQ(szSettings, "");
}

// The program path stays unquoted even with spaces in it; RunSetup also hands that path to
// StartProcess as a separate argument.
TEST(SetupCommandLine, QuotesTheSettingsPathOnly)
{
    char szCmd[SETUP_CMDLINE_SIZE];
    ASSERT_EQ(SetupCommandLine("C:\\Program Files\\Sync\\CEAPPMGR.EXE", "C:\\My Setup\\Setup.ini", szCmd), K_OK);
    EXPECT_STREQ(szCmd, "C:\\Program Files\\Sync\\CEAPPMGR.EXE \"C:\\My Setup\\Setup.ini\"");
}

TEST(SetupCommandLine, RefusesMoreThan519Characters)
{
    const std::string szApp = Path(259);
    char szCmd[SETUP_CMDLINE_SIZE];
    // The 3 stands for the space and the two quotes around the settings path.
    const std::string szFits = Path(257, "\\Setup.ini"); // 259 + 3 + 257 = 519
    ASSERT_EQ(SetupCommandLine(szApp.c_str(), szFits.c_str(), szCmd), K_OK);
    EXPECT_EQ(strlen(szCmd), 519u);
    EXPECT_EQ(std::string(szCmd), szApp + " \"" + szFits + "\"");

    // One character more makes 259 + 3 + 258 = 520, so the whole line is refused and the buffer
    // emptied, not cut.
    const std::string szTooLong = Path(258, "\\Setup.ini");
    EXPECT_EQ(SetupCommandLine(szApp.c_str(), szTooLong.c_str(), szCmd), K_FAIL);
    EXPECT_STREQ(szCmd, "");
}

// A system whose registry, module name and files are what a case says, and which records what
// the launcher asks of it.
class CFakeSetupSystem : public CSetupSystem
{
public:
    // Together with the string type below, this default describes a good registration, so a case
    // changes only what it is about.
    bool m_bRegistered = true;
    uint32_t m_dwType = SETUP_REG_SZ;
    std::string m_value;
    std::string m_szModule;
    // The only path that opens; when empty, no real path matches and Setup.ini counts as missing.
    std::string m_szExistingFile;

    std::vector<std::string> m_aszOpened;
    int m_nStarts = 0;
    std::string m_szProgram, m_szCmdLine;

    KRESULT ReadAppPathsValue(uint8_t *pbyData, uint32_t cbData, uint32_t *pdwType, uint32_t *pcbRead) override
    {
        // A value larger than the caller's buffer fails as a whole, before any output is written.
        if (!m_bRegistered || m_value.size() > cbData)
            return K_FAIL;
        // Copies the bytes as they are and adds no zero, so the launcher has to bound the string
        // by the returned size.
        memcpy(pbyData, m_value.data(), m_value.size());
        *pdwType = m_dwType;
        *pcbRead = (uint32_t)m_value.size();
        return K_OK;
    }
    uint32_t GetModulePath(char *szPath, uint32_t cchPath) override
    {
        // As the Windows call: cut to the buffer, without a zero when cut.
        size_t cch = m_szModule.size() < cchPath ? m_szModule.size() : cchPath;
        // With a 260-byte buffer, a 300-character name copies 260 characters and returns 260, the
        // length SetupFolderFromModule must refuse.
        memcpy(szPath, m_szModule.data(), cch);
        if (cch < cchPath)
            szPath[cch] = 0;
        return (uint32_t)cch;
    }
    bool FileOpensForReading(const char *szPath) override
    {
        // Recorded whether or not the file exists, so a test can tell if the launcher got as far
        // as this check.
        m_aszOpened.push_back(szPath);
        return m_szExistingFile == szPath;
    }
    void StartProcess(const char *szProgram, char *szCommandLine) override
    {
        // Keeps copies of both strings, so the checks made after RunSetup returns do not depend on
        // the caller's buffers.
        m_nStarts++;
        m_szProgram = szProgram;
        m_szCmdLine = szCommandLine;
    }
};

// Text as a string value is normally stored in the registry, with its ending zero counted in the
// size.
std::string RegString(const std::string &s) { return s + std::string(1, '\0'); }

TEST(RunSetup, StartsTheApplicationManagerWithTheQuotedSettingsPath)
{
    CFakeSetupSystem sys;
    sys.m_value = RegString("C:\\Program Files\\Sync\\CEAPPMGR.EXE");
    sys.m_szModule = "C:\\My Setup\\desktop-setup.exe";
    sys.m_szExistingFile = "C:\\My Setup\\Setup.ini";
    // The result is 0 here and in the failure cases alike, so only the recorded calls show what
    // happened.
    EXPECT_EQ(RunSetup(&sys), 0);
    EXPECT_EQ(sys.m_aszOpened, std::vector<std::string>{"C:\\My Setup\\Setup.ini"});
    ASSERT_EQ(sys.m_nStarts, 1);
    EXPECT_EQ(sys.m_szProgram, "C:\\Program Files\\Sync\\CEAPPMGR.EXE");
    EXPECT_EQ(sys.m_szCmdLine, "C:\\Program Files\\Sync\\CEAPPMGR.EXE \"C:\\My Setup\\Setup.ini\"");
}

// Each case breaks one thing in a system that otherwise works. In the "settings path too long"
// case the module name has 256 characters and fits, but the folder of 250 plus "\Setup.ini" makes
// 260.
TEST(RunSetup, EveryFailureStartsNothingAndEndsWithZero)
{
    struct SCase
    {
        const char *szName;
        // A plain function pointer is enough because the lambdas capture nothing and get the
        // system as an argument.
        void (*pfnBreak)(CFakeSetupSystem &);
        // True for failures that come after the launcher has looked for Setup.ini.
        bool bFileChecked;
    } aCases[] = {
        {"not registered", [](CFakeSetupSystem &s) { s.m_bRegistered = false; }, false},
        {"value of another type", [](CFakeSetupSystem &s) { s.m_dwType = REG_EXPAND_SZ_TYPE; }, false},
        {"empty value", [](CFakeSetupSystem &s) { s.m_value = RegString(""); }, false},
        {"value too long", [](CFakeSetupSystem &s) { s.m_value = Path(300); }, false},
        {"module name cut", [](CFakeSetupSystem &s) { s.m_szModule = Path(300, "\\desktop-setup.exe"); }, false},
        {"module name without folder", [](CFakeSetupSystem &s) { s.m_szModule = "desktop-setup.exe"; }, false},
        {"settings path too long",
         [](CFakeSetupSystem &s) { s.m_szModule = Path(250) + "\\a.exe"; }, false},
        {"no Setup.ini", [](CFakeSetupSystem &s) { s.m_szExistingFile.clear(); }, true},
        {"command line too long",
         [](CFakeSetupSystem &s) {
             // Every single path fits: 259 for the program, 254 for the module, 258 for the
             // settings file, which exists. Only the joined line, 259 + 3 + 258 = 520, is one
             // character over the limit.
             s.m_value = RegString(Path(259));
             s.m_szModule = Path(248) + "\\a.exe";
             s.m_szExistingFile = Path(248) + "\\Setup.ini";
         },
         true},
    };
    for (const SCase &c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CFakeSetupSystem sys;
        // The working values are set before pfnBreak runs; set afterwards, they would undo the
        // break.
        sys.m_value = RegString("C:\\Sync\\CEAPPMGR.EXE");
        sys.m_szModule = "C:\\Setup\\desktop-setup.exe";
        sys.m_szExistingFile = "C:\\Setup\\Setup.ini";
        c.pfnBreak(sys);
        EXPECT_EQ(RunSetup(&sys), 0);
        EXPECT_EQ(sys.m_nStarts, 0);
        // Pins the order of the steps: the registry value and both paths are settled before the
        // file is opened, and the command line is built after it.
        EXPECT_EQ(sys.m_aszOpened.size(), c.bFileChecked ? 1u : 0u);
    }
}
} // namespace
