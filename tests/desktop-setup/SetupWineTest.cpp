// desktop-setup.exe for real under Wine: a throw-away 32-bit prefix made once for the whole run, the
// App Paths value set with "wine reg add", and a stand-in Application Manager that records how it
// was started (tests/desktop-setup/stub). Each case runs the launcher, then waits until every
// Wine process of the prefix has ended, so a program started without waiting has had its chance.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace
{
const char g_szAppPathsKey[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAPPMGR.EXE";
const char g_szRecord[] = "C:\\stub-record.txt";

fs::path g_tempDir;
fs::path g_driveC;

// Runs a program with its arguments as given (no shell), its standard output discarded, and its
// error output too when bQuiet.
int Run(const std::vector<std::string> &aszArgs, bool bQuiet = false)
{
    std::vector<char *> argv;
    for (const std::string &s : aszArgs)
        argv.push_back(const_cast<char *>(s.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (bQuiet)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int nError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nError != 0)
        return -1;
    int nStatus = 0;
    if (waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus))
        return -1;
    return WEXITSTATUS(nStatus);
}

int Wine(std::vector<std::string> aszArgs, bool bQuiet = false)
{
    aszArgs.insert(aszArgs.begin(), KALTO_WINE);
    return Run(aszArgs, bQuiet);
}

void WaitForWine() { Run({KALTO_WINESERVER, "-w"}); }

// "C:\a\b" inside the prefix.
fs::path OnDriveC(const std::string &szWindows)
{
    std::string sz = szWindows.substr(3);
    for (char &c : sz)
        if (c == '\\')
            c = '/';
    return g_driveC / sz;
}

// A Windows path of exactly cch characters that ends in szLeaf, through folders of up to 100 characters.
std::string LongPath(size_t cch, const std::string &szLeaf)
{
    std::string sz = "C:";
    while (sz.size() + 1 + szLeaf.size() < cch)
    {
        // Still to add, as backslash-and-folder pieces; a piece takes at least two characters.
        size_t cchRest = cch - sz.size() - 1 - szLeaf.size();
        size_t cchPart = cchRest - 1 < 100 ? cchRest - 1 : 100;
        if (cchRest - 1 - cchPart == 1)
            cchPart--;
        if (cchPart == 0)
            break;
        sz += "\\" + std::string(cchPart, 'L');
    }
    return sz + "\\" + szLeaf;
}

class CWinePrefix : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char *szTmp = getenv("TMPDIR");
        std::string szTemplate = std::string(szTmp && *szTmp ? szTmp : "/tmp") + "/kalto-wine-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate.data()), nullptr);
        g_tempDir = szTemplate;
        fs::path prefix = g_tempDir / "prefix";
        setenv("WINEPREFIX", prefix.c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINELOADER", KALTO_WINE, 1);
        setenv("WINESERVER", KALTO_WINESERVER, 1);
        // A 32-bit Windows, as the launcher's users have: one registry view, one program-files folder.
        setenv("WINEARCH", "win32", 1);
        // No Mono or Gecko installers, and no window system.
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("KALTO_STUB_RECORD", g_szRecord, 1);
        // Its notes on creating the prefix are expected; its exit code tells whether it worked.
        ASSERT_EQ(Wine({"wineboot", "-i"}, true), 0);
        WaitForWine();
        ASSERT_TRUE(fs::is_directory(prefix / "drive_c"));
        // The cases say something about the 32-bit program only in a 32-bit prefix.
        std::ifstream reg(prefix / "system.reg");
        std::string szLine;
        bool bWin32 = false;
        while (!bWin32 && std::getline(reg, szLine))
            bWin32 = szLine == "#arch=win32";
        ASSERT_TRUE(bWin32) << "the prefix is not a 32-bit one";
        g_driveC = prefix / "drive_c";
    }
    void TearDown() override
    {
        if (g_tempDir.empty())
            return;
        Run({KALTO_WINESERVER, "-k"});
        std::error_code ec;
        fs::remove_all(g_tempDir, ec);
    }
};

struct SLaunch
{
    std::string szAppMgr;   // the registry value; empty: no App Paths entry
    std::string szLauncher; // where desktop-setup.exe is copied
    bool bSetupIni = true;
};

struct SRecord
{
    bool bStarted = false;
    std::string szModule, szCmdLine;
    std::vector<std::string> aszArgs;
};

class SetupWineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (g_driveC.empty())
            GTEST_SKIP() << "no Wine prefix";
    }

    void InstallStub(const std::string &szWindows)
    {
        fs::path to = OnDriveC(szWindows);
        fs::create_directories(to.parent_path());
        fs::copy_file(KALTO_SETUP_STUB_EXE, to, fs::copy_options::overwrite_existing);
    }

    // Prepares the prefix, runs the launcher and reads what the stub recorded.
    SRecord Launch(const SLaunch &launch)
    {
        std::error_code ec;
        fs::remove(OnDriveC(g_szRecord), ec);
        if (launch.szAppMgr.empty())
        {
            Wine({"reg", "delete", g_szAppPathsKey, "/f"}, true); // fails when already absent
            EXPECT_NE(Wine({"reg", "query", g_szAppPathsKey, "/ve"}, true), 0);
        }
        else
        {
            InstallStub(launch.szAppMgr);
            EXPECT_EQ(Wine({"reg", "add", g_szAppPathsKey, "/ve", "/t", "REG_SZ", "/d", launch.szAppMgr, "/f"}), 0);
        }
        fs::path launcher = OnDriveC(launch.szLauncher);
        fs::create_directories(launcher.parent_path());
        fs::copy_file(KALTO_SETUP_EXE, launcher, fs::copy_options::overwrite_existing);
        fs::path ini = launcher.parent_path() / "Setup.ini";
        fs::remove(ini, ec);
        if (launch.bSetupIni)
            std::ofstream(ini) << "[CEAppManager]\nVersion = 1.0\nComponent = Kalto\n";

        EXPECT_EQ(Wine({launch.szLauncher}), 0);
        WaitForWine();

        SRecord record;
        std::ifstream in(OnDriveC(g_szRecord), std::ios::binary);
        if (!in)
            return record;
        record.bStarted = true;
        std::getline(in, record.szModule);
        std::getline(in, record.szCmdLine);
        for (std::string sz; std::getline(in, sz);)
            record.aszArgs.push_back(sz);
        return record;
    }
};

std::string Folder(const std::string &szPath) { return szPath.substr(0, szPath.rfind('\\')); }

TEST_F(SetupWineTest, NothingStartsWithoutTheAppPathsEntry)
{
    InstallStub("C:\\Sync\\CEAPPMGR.EXE");
    EXPECT_FALSE(Launch({"", "C:\\Kalto\\desktop-setup.exe"}).bStarted);
}

TEST_F(SetupWineTest, NothingStartsWithoutSetupIni)
{
    EXPECT_FALSE(Launch({"C:\\Sync\\CEAPPMGR.EXE", "C:\\Kalto\\desktop-setup.exe", false}).bStarted);
}

TEST_F(SetupWineTest, StartsWithTheQuotedSettingsPathAsTheOnlyArgument)
{
    for (const char *szLauncher : {"C:\\Kalto\\desktop-setup.exe", "C:\\My Downloads\\Kalto 1.4\\desktop-setup.exe"})
    {
        SCOPED_TRACE(szLauncher);
        const std::string szIni = Folder(szLauncher) + "\\Setup.ini";
        SRecord record = Launch({"C:\\Sync\\CEAPPMGR.EXE", szLauncher});
        ASSERT_TRUE(record.bStarted);
        EXPECT_EQ(record.szModule, "C:\\Sync\\CEAPPMGR.EXE");
        EXPECT_EQ(record.szCmdLine, "C:\\Sync\\CEAPPMGR.EXE \"" + szIni + "\"");
        EXPECT_EQ(record.aszArgs, std::vector<std::string>{szIni});
    }
}

TEST_F(SetupWineTest, AnApplicationManagerPathWithSpacesIsNotSplit)
{
    // What a split path would start instead.
    InstallStub("C:\\Program.exe");
    const std::string szAppMgr = "C:\\Program Files\\Windows CE Services\\CEAPPMGR.EXE";
    SRecord record = Launch({szAppMgr, "C:\\Kalto\\desktop-setup.exe"});
    ASSERT_TRUE(record.bStarted);
    EXPECT_EQ(record.szModule, szAppMgr);
    EXPECT_EQ(record.szCmdLine, szAppMgr + " \"C:\\Kalto\\Setup.ini\"");
    ASSERT_FALSE(record.aszArgs.empty());
    EXPECT_EQ(record.aszArgs.back(), "C:\\Kalto\\Setup.ini");
}

TEST_F(SetupWineTest, CommandLineOfMoreThan519CharactersStartsNothing)
{
    // 259 + " \"" + settings path + "\"": 519 characters with a settings path of 257, 520 with 258.
    // The launcher gets a short name so that its own path stays within 259 characters.
    const std::string szAppMgr = LongPath(259, "CEAPPMGR.EXE");
    ASSERT_EQ(szAppMgr.size(), 259u);
    const std::string szFits = LongPath(257, "Setup.ini");
    const std::string szTooLong = LongPath(258, "Setup.ini");

    SRecord record = Launch({szAppMgr, Folder(szFits) + "\\ds.exe"});
    ASSERT_TRUE(record.bStarted);
    EXPECT_EQ(record.szCmdLine.size(), 519u);
    EXPECT_EQ(record.szCmdLine, szAppMgr + " \"" + szFits + "\"");

    EXPECT_FALSE(Launch({szAppMgr, Folder(szTooLong) + "\\ds.exe"}).bStarted);
}
} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CWinePrefix);
    return RUN_ALL_TESTS();
}
