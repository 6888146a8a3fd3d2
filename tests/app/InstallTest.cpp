// The game installed with cmake --install into a temporary prefix: its layout, the desktop
// files checked by the desktop's own validators, and runs of the installed program through its
// link that keep the stored files and the log in the user's XDG folders and leave the install
// folder untouched. Also the options of a desktop program: --version, --help and the manual
// page, --size against --fullscreen.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "tests/app/DesktopRun.h"

namespace fs = std::filesystem;

namespace
{
// Every path under the folder with its size and modification time: what a run may not change.
std::set<std::string> Snapshot(const fs::path &dir)
{
    std::set<std::string> a;
    // Folders are listed as well as files, so a file made and deleted again inside one still
    // shows, through the changed time of that folder.
    for (const auto &e : fs::recursive_directory_iterator(dir))
    {
        // With lstat a link is recorded by its own size and time, not by those of the file it
        // points to.
        struct stat st;
        // The nanoseconds catch a file rewritten with the same length within the same second. They
        // are not padded with zeros, which does not matter, as the strings are only compared for
        // equality.
        if (lstat(e.path().c_str(), &st) == 0)
            a.insert(e.path().string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtime) + "." +
                     std::to_string(st.st_mtim.tv_nsec));
    }
    return a;
}

// Takes the write bits from a whole tree or adds them for everyone, so it does not restore the
// former modes: 0755 becomes 0555 and then 0777. That is enough for a tree about to be deleted.
// The folder itself is changed separately, because the iterator yields only what lies below it.
void SetWritable(const fs::path &dir, bool bWritable)
{
    const fs::perms w = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Links are passed over because fs::permissions follows them and would change the target
    // instead. The target of games/kalto lies in the same tree and gets its own turn.
    auto Change = [&](const fs::path &p) {
        if (!fs::is_symlink(p))
            fs::permissions(p, w, bWritable ? fs::perm_options::add : fs::perm_options::remove);
    };
    Change(dir);
    for (const auto &e : fs::recursive_directory_iterator(dir))
        Change(e.path());
}

bool PngSize(const fs::path &path, uint32_t *pWidth, uint32_t *pHeight)
{
    // Starting the read parses the header, which is enough for the size. The pixels are never
    // read, so the reader's state has to be freed by hand. On failure the caller's two values stay
    // as they were.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    *pWidth = image.width;
    *pHeight = image.height;
    png_image_free(&image);
    return true;
}

// The installation is made once and shared by the tests of this class, which works because it is
// read-only while they run. What a test writes goes into a home folder made for it and removed
// after it.
class InstalledGame : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_strPrefix = MakeTempDir("kalto-install-");
        ASSERT_FALSE(s_strPrefix.empty());
        s_strLog = MakeTempDir("kalto-install-log-");
        SProgramRun run = RunProgram({KALTO_CMAKE, "--install", KALTO_BUILD_DIR, "--prefix", s_strPrefix}, {}, "",
                                     s_strLog);
        ASSERT_EQ(0, run.nStatus) << run.strOut << run.strErr;
        // What a system folder is to a user: nothing in it may be written by the game.
        SetWritable(s_strPrefix, false);
    }
    static void TearDownTestSuite()
    {
        if (!s_strPrefix.empty())
        {
            // The write bits must come back first, since an ordinary user cannot delete entries
            // from a folder that is not writable.
            SetWritable(s_strPrefix, true);
            RemoveTree(s_strPrefix);
        }
        RemoveTree(s_strLog);
    }

    void SetUp() override
    {
        // If the shared set-up stopped early the prefix may be empty, and a path such as
        // s_strPrefix + "/games/kalto" would then start at the root of the file system.
        ASSERT_FALSE(s_strPrefix.empty());
        m_strHome = MakeTempDir("kalto-home-");
        ASSERT_FALSE(m_strHome.empty());
    }
    void TearDown() override
    {
        fs::permissions(m_strHome, fs::perms::owner_all, fs::perm_options::add);
        RemoveTree(m_strHome);
    }

    // The installed program through its link, with a home of its own and no XDG settings
    // unless aEnv gives them.
    SProgramRun Run(const std::vector<std::string> &aArgs, std::vector<std::string> aEnv = {})
    {
        // The link lies in games/ but Data lies in lib/kalto, so the program has to find its data
        // from the link's target and not from the path it was called by.
        std::vector<std::string> aArgv = {s_strPrefix + "/games/kalto"};
        aArgv.insert(aArgv.end(), aArgs.begin(), aArgs.end());
        // A name without "=" takes that variable out of the environment, so the settings of
        // whoever runs the tests have no effect. The entries of aEnv follow, so that they can set
        // it again.
        std::vector<std::string> aAll = {"HOME=" + m_strHome, "XDG_DATA_HOME", "XDG_STATE_HOME",
                                         "EGL_PLATFORM=surfaceless"};
        aAll.insert(aAll.end(), aEnv.begin(), aEnv.end());
        return RunProgram(aArgv, aAll, m_strHome, m_strHome);
    }

    // Puts the script into the test's home folder, replacing an earlier one, and returns its full
    // path; TearDown removes it with the folder.
    std::string Script(const std::string &strText)
    {
        std::string strPath = m_strHome + "/script.txt";
        WriteWholeFile(strPath, strText);
        return strPath;
    }

    static std::string s_strPrefix, s_strLog;
    std::string m_strHome;
};
std::string InstalledGame::s_strPrefix, InstalledGame::s_strLog;
} // namespace

TEST_F(InstalledGame, LaysOutTheProgramItsDataTheToolsAndTheDesktopFiles)
{
    const fs::path p = s_strPrefix;
    ASSERT_TRUE(fs::is_symlink(p / "games/kalto"));
    // The link's text is compared, not the file it leads to. It has to be relative so that it
    // still holds when the tree is moved or was installed under a staging prefix.
    EXPECT_EQ(fs::path("../lib/kalto/kalto"), fs::read_symlink(p / "games/kalto"));
    for (const char *sz : {"lib/kalto/kalto", "lib/kalto/kalto.installed", "lib/kalto/Data/Kalto.res.pak",
                           "lib/kalto/Data/win.wav", "lib/kalto/Data/kalto.book", "lib/kalto/Data/kalto.png",
                           "games/kaltotool", "games/kalto-sim",
                           "share/applications/kalto.desktop", "share/metainfo/org.example.kalto.metainfo.xml",
                           "share/man/man6/kalto.6.gz"})
        EXPECT_TRUE(fs::is_regular_file(p / sz)) << sz;
    // Stored files of the build's own runs are not installed.
    for (const char *sz : {"Kalto.options", "Kalto.savegame", "Kalto.high.score"})
        EXPECT_FALSE(fs::exists(p / "lib/kalto/Data" / sz)) << sz;
    for (uint32_t n : {16u, 32u, 48u, 64u, 128u, 256u})
    {
        // For 48 this is share/icons/hicolor/48x48/apps/kalto.png, and the picture must really
        // have the size its folder promises.
        const fs::path icon = p / ("share/icons/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/kalto.png");
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(PngSize(icon, &w, &h)) << icon;
        EXPECT_EQ(n, w) << icon;
        EXPECT_EQ(n, h) << icon;
    }
}

TEST_F(InstalledGame, DesktopFilesPassTheDesktopsValidators)
{
    const std::string strDesktop = s_strPrefix + "/share/applications/kalto.desktop";
    SProgramRun desktop = RunProgram({"desktop-file-validate", strDesktop}, {}, "", m_strHome);
    EXPECT_EQ(0, desktop.nStatus) << desktop.strOut << desktop.strErr;
    // The validator may print hints or warnings and still exit with 0, so its output has to be
    // empty as well.
    EXPECT_EQ("", desktop.strOut + desktop.strErr);
    const std::string strText = ReadWholeFile(strDesktop);
    // The line breaks on both sides tie the match to a whole line, so a longer value or a key that
    // merely ends in the same word does not pass.
    EXPECT_NE(std::string::npos, strText.find("\nCategories=Game;BoardGame;\n")) << strText;
    EXPECT_NE(std::string::npos, strText.find("\nIcon=kalto\n")) << strText;
    EXPECT_NE(std::string::npos, strText.find("\nComment=")) << strText;

    // Without --no-net the validator would try to reach the web addresses in the file, and the
    // result would depend on the network.
    SProgramRun meta = RunProgram(
        {"appstreamcli", "validate", "--no-net", s_strPrefix + "/share/metainfo/org.example.kalto.metainfo.xml"}, {},
        "", m_strHome);
    EXPECT_EQ(0, meta.nStatus) << meta.strOut << meta.strErr;
}

TEST_F(InstalledGame, ManualPageAndHelpListTheSameOptions)
{
    SProgramRun help = Run({"--help"});
    ASSERT_EQ(0, help.nStatus) << help.strErr;
    // The -c sends the text to standard output and leaves the compressed page in place, as the
    // installed tree is read-only.
    SProgramRun man = RunProgram({"gzip", "-dc", s_strPrefix + "/share/man/man6/kalto.6.gz"}, {}, "", m_strHome);
    ASSERT_EQ(0, man.nStatus) << man.strErr;
    std::set<std::string> aHelp, aMan;
    std::smatch m;
    // An option counts only at the start of a line, after exactly two spaces. The group ends at
    // the first character that is neither a small letter nor a hyphen, so "  --size WxH" gives
    // "--size".
    std::regex option("^  (--[a-z-]+)");
    std::istringstream lines(help.strOut);
    for (std::string strLine; std::getline(lines, strLine);)
        if (std::regex_search(strLine, m, option))
            aHelp.insert(m[1]);
    // The manual's source writes each hyphen as a backslash and a hyphen, after a .B or .BI macro.
    // A line starting with ".BI \-\-keep\-games" is therefore first caught with its backslashes
    // and then turned into "--keep-games" for the comparison.
    std::regex manOption(R"(^\.BI? (\\-\\-[a-z\\-]+))");
    std::istringstream manLines(man.strOut);
    for (std::string strLine; std::getline(manLines, strLine);)
        if (std::regex_search(strLine, m, manOption))
            aMan.insert(std::regex_replace(m[1].str(), std::regex(R"(\\-)"), "-"));
    // Two options known to exist are asked for first, since two empty sets would also be equal if
    // neither pattern matched anything.
    EXPECT_TRUE(aHelp.count("--fullscreen") && aHelp.count("--version")) << help.strOut;
    EXPECT_EQ(aHelp, aMan) << man.strOut;
}

TEST_F(InstalledGame, KeepsTheStoredFilesAndTheLogInTheUsersFolders)
{
    const std::string strScript = Script(std::string(INTO_A_SOWING) + "close\n");
    const std::set<std::string> aBefore = Snapshot(s_strPrefix);
    // Where each setting puts the files; a relative XDG value is no setting at all.
    struct
    {
        const char *szCase;
        std::vector<std::string> aEnv;
        std::string strData, strState; // under the home folder
    } aCases[] = {
        {"XDG folders given", {"XDG_DATA_HOME=@/data", "XDG_STATE_HOME=@/state"}, "data/kalto", "state/kalto"},
        {"the defaults", {}, ".local/share/kalto", ".local/state/kalto"},
        {"relative values", {"XDG_DATA_HOME=data", "XDG_STATE_HOME=state"}, ".local/share/kalto", ".local/state/kalto"},
    };
    for (auto &c : aCases)
    {
        // The home folder is made anew for each test, so the table can only hold "@" in its place.
        // The entries are changed in place, which is why the loop takes them by non-const
        // reference.
        for (std::string &e : c.aEnv)
            e = std::regex_replace(e, std::regex("@"), m_strHome);
        SProgramRun run = Run({"--headless", "--script", strScript}, c.aEnv);
        ASSERT_EQ(0, run.nStatus) << c.szCase << "\n" << run.strErr;
        // The permissions checked next must be exactly 0700. The mask leaves out the set-id and
        // sticky bits, since a folder can inherit the set-group bit from its parent.
        const fs::path data = fs::path(m_strHome) / c.strData, state = fs::path(m_strHome) / c.strState;
        // Made for the user alone.
        EXPECT_EQ(fs::perms::owner_all, fs::status(data).permissions() & fs::perms::all) << c.szCase;
        // These are the full sizes of the two files, the same 5 and 241 bytes that the
        // failed-start test at the end writes by hand.
        EXPECT_EQ(5u, fs::file_size(data / "Kalto.options")) << c.szCase;
        EXPECT_EQ(241u, fs::file_size(data / "Kalto.high.score")) << c.szCase;
        std::string strGame = ReadWholeFile((data / "Kalto.savegame").string());
        ASSERT_EQ(SAVEGAME_BYTES, strGame.size()) << c.szCase;
        EXPECT_EQ(SCREEN_SOWING, strGame[SAVEGAME_SCREEN]) << c.szCase;
        const std::string strLog = ReadWholeFile((state / "Kalto.log").string());
        // Position 0 means that the log begins with this line, not merely that it contains it.
        EXPECT_EQ(0u, strLog.find("# STARTED...\n")) << c.szCase << "\n" << strLog;
        EXPECT_EQ(1u, CountOf(strLog, "# RunApplication stored files in \"" + data.string() + "/\"\n"))
            << c.szCase << "\n" << strLog;
        EXPECT_TRUE(EndsWith(strLog, "# ENDED.\n")) << c.szCase << "\n" << strLog;
        EXPECT_EQ(std::string::npos, strLog.find("failed")) << c.szCase << "\n" << strLog;
        // The last two cases expect the same folders, so files left by one could make the next
        // pass without having written anything. Removing a folder that was not made is no error.
        fs::remove_all(m_strHome + "/data");
        fs::remove_all(m_strHome + "/state");
        fs::remove_all(m_strHome + "/.local");
    }
    // Root can write into a read-only folder: what counts is that nothing there changed.
    EXPECT_EQ(aBefore, Snapshot(s_strPrefix));
}

TEST_F(InstalledGame, RunsWhenItsFoldersCannotBeMade)
{
    // A file where a folder should be cannot be made into one, not even by root.
    ASSERT_TRUE(WriteWholeFile(m_strHome + "/blocked", std::string("x")));
    const std::string strBlocked = m_strHome + "/blocked";

    // The two runs block one folder each and leave the other usable, which shows that losing the
    // stored files does not cost the log, nor the other way round.
    SProgramRun noData = Run({"--headless", "--frames", "5"},
                             {"XDG_DATA_HOME=" + strBlocked, "XDG_STATE_HOME=" + m_strHome + "/state"});
    EXPECT_EQ(0, noData.nStatus) << noData.strErr;
    const std::string strLog = ReadWholeFile(m_strHome + "/state/kalto/Kalto.log");
    EXPECT_EQ(1u, CountOf(strLog, "# RunApplication the stored files cannot be kept in \"" + strBlocked +
                                      "/kalto/\" (Not a directory)"))
        << strLog;
    EXPECT_TRUE(EndsWith(strLog, "# ENDED.\n")) << strLog;

    SProgramRun noState = Run({"--headless", "--frames", "5"},
                              {"XDG_DATA_HOME=" + m_strHome + "/data", "XDG_STATE_HOME=" + strBlocked});
    EXPECT_EQ(0, noState.nStatus) << noState.strErr;
    // With its folder blocked the log has no file, so the notice and the log's last line are
    // looked for on the error stream.
    EXPECT_NE(std::string::npos, noState.strErr.find("kalto: the log folder " + strBlocked +
                                                     "/kalto/ cannot be made (Not a directory); the log goes to the "
                                                     "error stream only.\n"))
        << noState.strErr;
    // The log is still told on the error stream, and the stored files are kept.
    EXPECT_TRUE(EndsWith(noState.strErr, "# ENDED.\n")) << noState.strErr;
    EXPECT_EQ(241u, fs::file_size(m_strHome + "/data/kalto/Kalto.high.score"));
}

TEST_F(InstalledGame, VersionAndOptionsThatCannotGoTogether)
{
    SProgramRun version = Run({"--version"});
    EXPECT_EQ(0, version.nStatus);
    // The whole output has to match, with nothing before or after the line. The build date
    // changes, so only its form is checked.
    EXPECT_TRUE(std::regex_match(version.strOut, std::regex("kalto v1,004 \\(built 20[0-9]{2}-[01][0-9]-[0-3][0-9]\\)\n")))
        << version.strOut;

    // Both orders of the options and both ways of writing the size are tried, as neither may get
    // past the check.
    for (const auto &aArgs : {std::vector<std::string>{"--size", "960x640", "--fullscreen"},
                              std::vector<std::string>{"--fullscreen", "--size=960x640"}})
    {
        SProgramRun both = Run(aArgs);
        EXPECT_EQ(2, both.nStatus);
        EXPECT_EQ("kalto: The options --size and --fullscreen cannot be used together: full screen takes the desktop's "
                  "size.\n",
                  both.strErr);
        // Without XDG settings a run would make its folders under .local, so their absence shows
        // that the program stopped before that. The headless run below does start, so this check
        // has to come before it.
        EXPECT_FALSE(fs::exists(m_strHome + "/.local")) << "nothing runs";
    }
    // Headless there is no desktop: the screen keeps its size.
    SProgramRun headless = Run({"--headless", "--fullscreen", "--frames", "2", "--screenshot", m_strHome + "/f.png"});
    EXPECT_EQ(0, headless.nStatus) << headless.strErr;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(PngSize(m_strHome + "/f.png", &w, &h));
    EXPECT_EQ(720u, w);
    EXPECT_EQ(480u, h);
}

TEST(BuildCopy, KeepsEverythingBesideTheProgramWhateverTheXdgFolders)
{
    const std::string strDir = MakeBuildCopy("kalto-build-copy-");
    ASSERT_FALSE(strDir.empty());
    SProgramRun run = RunProgram({"./kalto", "--headless", "--frames", "3"},
                                 {"XDG_DATA_HOME=" + strDir + "/data", "XDG_STATE_HOME=" + strDir + "/state",
                                  "EGL_PLATFORM=surfaceless"},
                                 strDir, strDir);
    EXPECT_EQ(0, run.nStatus) << run.strErr;
    // Not even empty folders may be made there, although both variables are set to full paths that
    // an installed program would use.
    EXPECT_FALSE(fs::exists(strDir + "/data"));
    EXPECT_FALSE(fs::exists(strDir + "/state"));
    EXPECT_EQ(241u, fs::file_size(strDir + "/Data/Kalto.high.score"));
    const std::string strLog = ReadWholeFile(strDir + "/Kalto.log");
    EXPECT_EQ(1u, CountOf(strLog, "# RunApplication stored files in \"" + strDir + "/Data/\"\n")) << strLog;
    RemoveTree(strDir);
}

TEST(BuildCopy, AStartThatFailsLeavesTheStoredFilesAsTheyWere)
{
    const std::string strDir = MakeBuildCopy("kalto-failed-start-");
    ASSERT_FALSE(strDir.empty());
    // The player's files from earlier games: a record of 77 and a music volume of 0.9.
    std::string strScores(241, '\0');
    strScores[0] = 3;
    strScores[1] = 77;
    // The length is given so that the string holds exactly 5 bytes, whatever their values.
    const std::string strOptions("\x01\x66\x66\x66\x3f", 5);
    ASSERT_TRUE(WriteWholeFile(strDir + "/Data/Kalto.high.score", strScores));
    ASSERT_TRUE(WriteWholeFile(strDir + "/Data/Kalto.options", strOptions));
    // A pack that lacks one picture: the installation is incorrect and the world's load fails.
    std::vector<std::string> aPack = {KALTO_TOOL, "pack", strDir + "/Data/Kalto.res.pak"};
    // The pack is built anew over the copy's own, from the .png and .jpg files of the folder, with
    // one name left out.
    for (const auto &e : fs::directory_iterator(KALTO_PICTURES))
    {
        const std::string strName = e.path().filename().string();
        if (strName != "grainset.h12.png" && (EndsWith(strName, ".png") || EndsWith(strName, ".jpg")))
            aPack.push_back(e.path().string());
    }
    ASSERT_EQ(0, RunProgram(aPack, {}, "", strDir).nStatus);

    SProgramRun run = RunProgram({"./kalto", "--headless", "--frames", "3"}, {"EGL_PLATFORM=surfaceless"}, strDir, strDir);
    EXPECT_EQ(1, run.nStatus) << run.strErr;
    // The missing picture has to be named, which shows that the start failed for this reason and
    // not for another that also exits with 1.
    EXPECT_NE(std::string::npos, run.strErr.find("(\"grainset.h12.png\")")) << run.strErr;
    // Whole contents are compared, since files overwritten with default values could still have
    // the right sizes.
    EXPECT_EQ(strScores, ReadWholeFile(strDir + "/Data/Kalto.high.score"));
    EXPECT_EQ(strOptions, ReadWholeFile(strDir + "/Data/Kalto.options"));
    RemoveTree(strDir);
}
