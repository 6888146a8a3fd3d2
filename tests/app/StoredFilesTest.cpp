// The real program and tools among files that cannot be read, are damaged or are not files at
// all: nothing of the player's is replaced where it could not be read, every file not written says
// so, no start waits for ever, and an output path is written as its kind asks (a link followed, a
// FIFO or a device in place, anything else that is not a regular file refused).
//
// Permissions only stop an ordinary user, and the tests may run as root: the program then runs
// as "nobody" through setpriv, in a copy of its folder that belongs to that user.
#include <gtest/gtest.h>

#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/app/DesktopRun.h"

namespace fs = std::filesystem;

namespace
{
// The limit in seconds for one run of the game or of a tool. A start that blocks on a FIFO or
// reads an endless device is then reported through the hung flag and fails its test instead of
// holding up the suite.
constexpr int RUN_SECONDS = 60;

// What a path holds, to tell that a run left it alone.
struct SState
{
    bool bExists = false;
    // The whole st_mode, file type bits included, so a FIFO or folder replaced by a regular file
    // of the same permissions still compares as different.
    mode_t nMode = 0;
    // Filled for regular files only. Two folders, links or FIFOs of equal mode therefore compare
    // equal whatever they hold or point to.
    std::string strBytes;
    bool operator==(const SState &o) const { return bExists == o.bExists && nMode == o.nMode && strBytes == o.strBytes; }
};

// Uses lstat, so a link is described itself and not its target. A path that is missing gives the
// default state with bExists false, which equals another missing path.
SState StateOf(const std::string &strPath)
{
    SState s;
    struct stat st;
    if (lstat(strPath.c_str(), &st) != 0)
        return s;
    s.bExists = true;
    s.nMode = st.st_mode;
    // Read as the owner would, whatever the mode.
    if (S_ISREG(st.st_mode))
        s.strBytes = ReadWholeFile(strPath);
    return s;
}

// The effective user decides, since that is what permission checks go by. It selects both the
// change of owner in GiveAway and the setpriv prefix in Game.
bool IsRoot() { return geteuid() == 0; }

// A valid high-score table: every entry 40 "BOB".
std::string Table(uint8_t byVersion = 3)
{
    // One version byte, then 20 entries of 12 bytes: 1 + 20 * 12 = 241 bytes in all. An entry is a
    // 4-byte little-endian score (0x28 is 40) and four 2-byte characters, the last one zero. The
    // length 12 must be passed because the literal holds zero bytes and would otherwise end at the
    // first.
    std::string s(1, (char)byVersion);
    for (int i = 0; i < 20; ++i)
        s += std::string("\x28\0\0\0B\0O\0B\0\0\0", 12);
    return s;
}

class StoredFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but TearDown still runs, with m_strDir
        // empty.
        if (IsRoot() && (system("command -v setpriv >/dev/null 2>&1") != 0 || !getpwnam("nobody")))
            GTEST_SKIP() << "running as root without setpriv or a user \"nobody\" to run the game as";
        m_strDir = MakeBuildCopy("kalto-stored-");
        ASSERT_FALSE(m_strDir.empty());
        // Ends in a slash, so file names are appended to it directly.
        m_strData = m_strDir + "/Data/";
    }
    void TearDown() override
    {
        // Empty when SetUp skipped or the copy could not be made; there is nothing to remove then.
        if (!m_strDir.empty())
        {
            // An ordinary user cannot delete entries from a folder of mode 0555, which one test
            // sets, so write access comes back before the tree is removed.
            chmod(m_strData.c_str(), 0755);
            RemoveTree(m_strDir);
        }
    }

    // The folder and everything in it given to the user the game runs as.
    void GiveAway()
    {
        // An ordinary user already owns the copy it made, and the game runs as that same user.
        if (!IsRoot())
            return;
        const passwd *pUser = getpwnam("nobody");
        ASSERT_NE(pUser, nullptr);
        // The iterator below yields what is inside the folder but not the folder itself, so that
        // needs a call of its own. Without it the game could not create its files there.
        lchown(m_strDir.c_str(), pUser->pw_uid, pUser->pw_gid);
        // lchown and not chown: the pack test puts a link to /dev/zero in this tree, and chown
        // would follow it and give the machine's own device away.
        for (const auto &e : fs::recursive_directory_iterator(m_strDir))
            lchown(e.path().c_str(), pUser->pw_uid, pUser->pw_gid);
    }

    // Runs the game once in the copy with the given script, as "nobody" when the test is root.
    // Callers look at *pbHung before they trust the status or the log, since a hung run has not
    // ended by itself. aMore is put after the script's arguments.
    SProgramRun Game(const std::string &strScript, bool *pbHung, std::vector<std::string> aMore = {})
    {
        WriteWholeFile(m_strDir + "/script.txt", strScript);
        // Repeated for each run, after the script is written, because whatever the test created
        // since the last call belongs to root. Modes such as 0444 on plain files stay as the test
        // set them.
        GiveAway();
        std::vector<std::string> aArgs = {"./kalto", "--headless", "--script", "script.txt"};
        aArgs.insert(aArgs.end(), aMore.begin(), aMore.end());
        // setpriv goes in front of the command and runs the rest of the line under the other user.
        // The "--" ends its own options, so "--headless" and the like reach the game.
        if (IsRoot())
            aArgs.insert(aArgs.begin(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
        // Made after GiveAway and outside the copy, so the captured output stays with the test's
        // user and is not touched by the modes a test sets on the game's folder.
        const std::string strOut = MakeTempDir("kalto-stored-out-");
        SStarted started =
            StartProgram(aArgs, {"EGL_PLATFORM=surfaceless", "MESA_SHADER_CACHE_DISABLE=true"}, m_strDir, strOut);
        // The output is in the result's own strings by the time this returns, so the folder behind
        // it can be removed right after.
        SProgramRun run = WaitProgramWithin(started, RUN_SECONDS, pbHung);
        RemoveTree(strOut);
        return run;
    }

    std::string Log() const { return ReadWholeFile(m_strDir + "/Kalto.log"); }

    std::string m_strDir, m_strData;
};

// A game in progress at the close, so that every one of the three files would be written.
const std::string PLAY_AND_CLOSE = std::string(INTO_A_SOWING) + "close\n";

// Each case puts one bad file in place, plays a game up to the close, and expects the file
// unchanged, one line about it from loading, and no second complaint from saving. The status stays
// 0: a stored file that cannot be read does not end the game.
TEST_F(StoredFiles, OneThatCannotBeReadIsLeftAsItIsAndSaidOnce)
{
    struct SCase
    {
        const char *szWhat;
        const char *szFile;
        // Creates the bad file at the path it is given and returns whether that worked, so that a
        // failed setup is not taken for a result of the game.
        std::function<bool(const std::string &)> make;
        // The start of the reason expected inside the parentheses of the log line.
        const char *szWhy;
    } aCases[] = {
        {"options of mode 000", "Kalto.options",
         [](const std::string &p) { return WriteWholeFile(p, std::string("\x01\xcd\xcc\x4c\x3e", 5)) && chmod(p.c_str(), 0) == 0; },
         "Permission denied"},
        {"high scores of mode 000", "Kalto.high.score",
         [](const std::string &p) { return WriteWholeFile(p, Table()) && chmod(p.c_str(), 0) == 0; }, "Permission denied"},
        {"saved game of mode 000", "Kalto.savegame",
         [](const std::string &p) { return WriteWholeFile(p, std::string(SAVEGAME_BYTES, '\x01')) && chmod(p.c_str(), 0) == 0; },
         "Permission denied"},
        {"options as a FIFO", "Kalto.options", [](const std::string &p) { return mkfifo(p.c_str(), 0644) == 0; },
         "not a regular file"},
        {"high scores as a FIFO", "Kalto.high.score", [](const std::string &p) { return mkfifo(p.c_str(), 0644) == 0; },
         "not a regular file"},
        {"saved game as a FIFO", "Kalto.savegame", [](const std::string &p) { return mkfifo(p.c_str(), 0644) == 0; },
         "not a regular file"},
        {"high scores as a folder", "Kalto.high.score", [](const std::string &p) { return mkdir(p.c_str(), 0755) == 0; },
         "not a regular file"},
        {"damaged high scores whose copy cannot be kept", "Kalto.high.score",
         [](const std::string &p) { return WriteWholeFile(p, std::string("\x02")) && mkdir((p + ".damaged").c_str(), 0755) == 0; },
         "damaged (too short or of another version), and no copy of it can be kept"},
        {"high scores far larger than a table", "Kalto.high.score",
         [](const std::string &p) { return WriteWholeFile(p, std::string(10000, '\x07')); },
         "far larger than a high-score table: left as it is"},
    };
    // The cases share one copy of the folder, so each must first clear what the case before it and
    // its run left there.
    for (const SCase &c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        // The ".damaged" name is in the list because one case makes a folder of that name to block
        // the copy. RemoveTree is used since some of these are folders.
        for (const char *sz : {"Kalto.options", "Kalto.savegame", "Kalto.high.score", "Kalto.high.score.damaged"})
            RemoveTree(m_strData + sz);
        const std::string strPath = m_strData + c.szFile;
        ASSERT_TRUE(c.make(strPath));
        GiveAway();
        const SState before = StateOf(strPath);

        bool bHung = false;
        SProgramRun run = Game(PLAY_AND_CLOSE, &bHung);
        ASSERT_FALSE(bHung) << "the start waited on " << strPath;
        EXPECT_EQ(0, run.nStatus) << run.strErr;
        EXPECT_TRUE(StateOf(strPath) == before) << strPath << " was changed";
        // Stops at the open parenthesis so the count below catches the line whatever reason
        // follows; the reason itself is checked separately.
        const std::string strLine = "# CKaltoWorld::LoadStoredFiles \"" + strPath + "\" cannot be read (";
        const std::string strLog = Log();
        // Several cases use the same file, so a count of one also depends on each start beginning
        // a new log.
        EXPECT_EQ(1u, CountOf(strLog, strLine)) << strLog;
        // Only "not a regular file" begins with 'n', and the log puts "is " before it: "(is not a
        // regular file" as against "(Permission denied".
        EXPECT_NE(std::string::npos, strLog.find(strLine + (c.szWhy[0] == 'n' ? "is " : "") + c.szWhy)) << strLog;
        EXPECT_EQ(1u, CountOf(run.strErr, strLine)) << run.strErr;
        // The other two files are kept as usual.
        EXPECT_EQ(0u, CountOf(strLog, "not saved!")) << strLog;
    }
}

// A log that is no file (a FIFO with or without a reader, a folder) neither holds the start up
// nor is written: the log goes to the error stream, and one line there says why.
TEST_F(StoredFiles, ALogThatIsNoFileLeavesTheLogOnTheErrorStream)
{
    const std::string strLog = m_strDir + "/Kalto.log";
    struct SCase
    {
        const char *szWhat;
        // bFifo false means a folder. bReader tells whether the test holds the read end open
        // during the run. With a reader, opening the FIFO for writing would succeed, so the game
        // has to refuse it for its kind and not because the open failed.
        bool bFifo, bReader;
    } aCases[] = {{"a FIFO", true, false}, {"a FIFO with a reader", true, true}, {"a folder", false, false}};
    for (const SCase &c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        RemoveTree(strLog);
        ASSERT_EQ(0, c.bFifo ? mkfifo(strLog.c_str(), 0644) : mkdir(strLog.c_str(), 0755));
        GiveAway();
        // O_NONBLOCK lets the read end open at once; a plain open would wait for a writer that
        // should never come.
        const int fdReader = c.bReader ? open(strLog.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        bool bHung = false;
        SProgramRun run = Game("wait 5\nclose\n", &bHung);
        // The descriptor is checked and closed before the assertions below, which can leave the
        // function early.
        if (fdReader >= 0)
        {
            char buf[256];
            // 0 means no writer is there and -1 that nothing is waiting; a positive count means
            // log bytes went into the FIFO.
            EXPECT_LE(read(fdReader, buf, sizeof(buf)), 0) << "the log was written into the FIFO";
            close(fdReader);
        }
        ASSERT_FALSE(bHung) << "the start waited on the log";
        EXPECT_EQ(0, run.nStatus) << run.strErr;
        EXPECT_EQ(1u, CountOf(run.strErr, "# LogCreate \"" + strLog +
                                              "\" is not a regular file (a FIFO, a device or a folder): the log goes "
                                              "to the error stream only\n"))
            << run.strErr;
        // The log's last line has to arrive on the error stream too, which shows the log went on
        // there to the end and not just for the warning.
        EXPECT_TRUE(EndsWith(run.strErr, "# ENDED.\n")) << run.strErr;
    }
}

// The temporary files that a copy killed while saving (or writing the tables it built) left
// beside the stored ones are removed at the next start once they are older than a minute;
// nothing else is touched: a fresh one (a save in progress), other names, a link or a folder of
// the same pattern.
TEST_F(StoredFiles, LeftoversOfAKilledSaveAreRemovedAtStart)
{
    // A name goes when a known file name is followed by a dot and six letters or digits. "Ab12C"
    // has five, "Ab-2Cd" holds a dash, and "Kalto.notes" and "endgame-15.tbl" are not among the
    // known names. The fresh file, the link and the folder fail on age or kind instead.
    struct SCase
    {
        const char *szName;
        char cKind; // f file, l link, d folder
        bool bOld, bRemoved;
    } aCases[] = {
        {"Kalto.savegame.Ab12Cd", 'f', true, true},     {"Kalto.high.score.x9Y8z7", 'f', true, true},
        {"Kalto.options.QQ11rr", 'f', false, false},    {"Kalto.savegame.Ab12C", 'f', true, false},
        {"Kalto.notes.Ab12Cd", 'f', true, false},       {"Kalto.savegame.Ab-2Cd", 'f', true, false},
        {"Kalto.window.Lk12Lk", 'l', true, false},      {"Kalto.options.Dd12Dd", 'd', true, false},
        {"endgame-16.tbl.Zz09aa", 'f', true, true},     {"endgame-15.tbl.Zz09aa", 'f', true, false},
    };
    // All the entries are made first and a single run then sees them together, so the count in the
    // log can be checked as well.
    for (const SCase &c : aCases)
    {
        const std::string strPath = m_strData + c.szName;
        // The link points at the first entry, which the run removes. The link has to survive even
        // though it dangles afterwards.
        if (c.cKind == 'f')
            ASSERT_TRUE(WriteWholeFile(strPath, "left"));
        else if (c.cKind == 'l')
            ASSERT_EQ(0, symlink("Kalto.savegame.Ab12Cd", strPath.c_str()));
        else
            ASSERT_EQ(0, mkdir(strPath.c_str(), 0755));
        if (c.bOld)
        {
            // Two minutes back, well past the limit of one. AT_SYMLINK_NOFOLLOW ages the link
            // itself and not the file it points to. The change of owner in Game alters only the
            // change time, so these times survive it.
            const timespec aTimes[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
            ASSERT_EQ(0, utimensat(AT_FDCWD, strPath.c_str(), aTimes, AT_SYMLINK_NOFOLLOW));
        }
    }
    bool bHung = false;
    SProgramRun run = Game("wait 5\nclose\n", &bHung);
    ASSERT_FALSE(bHung);
    EXPECT_EQ(0, run.nStatus) << run.strErr;
    for (const SCase &c : aCases)
    {
        struct stat st;
        // lstat fails for an entry that is gone but still finds a dangling link, which stat would
        // report as missing.
        EXPECT_EQ(lstat((m_strData + c.szName).c_str(), &st) != 0, c.bRemoved) << c.szName;
    }
    // Three is the number of entries marked bRemoved in the table above: the old savegame,
    // high-score and endgame-16 files. A case added there with that mark changes this text.
    EXPECT_EQ(1u, CountOf(Log(), "# RunApplication removed 3 temporary file(s) an earlier run left in \"" +
                                     m_strData + "\"\n"))
        << Log();
}

// The folder stays writable, so a new file could be renamed over these despite their mode 0444.
// The test therefore needs the game to heed the file's own mode and not wait for the system to
// refuse.
TEST_F(StoredFiles, ReadOnlyFilesAreReadAndLeftAsTheyAre)
{
    const std::string strOptions = m_strData + "Kalto.options";
    const std::string strScores = m_strData + "Kalto.high.score";
    ASSERT_TRUE(WriteWholeFile(strOptions, std::string("\x01\x00\x00\x00\x00", 5)));
    ASSERT_TRUE(WriteWholeFile(strScores, Table()));
    GiveAway();
    // The mode is set after the bytes are written, since an ordinary user could not open the file
    // for writing afterwards.
    ASSERT_EQ(0, chmod(strOptions.c_str(), 0444));
    ASSERT_EQ(0, chmod(strScores.c_str(), 0444));
    const SState options = StateOf(strOptions), scores = StateOf(strScores);

    bool bHung = false;
    SProgramRun run = Game(PLAY_AND_CLOSE, &bHung);
    ASSERT_FALSE(bHung);
    EXPECT_EQ(0, run.nStatus) << run.strErr;
    EXPECT_TRUE(StateOf(strOptions) == options);
    EXPECT_TRUE(StateOf(strScores) == scores);
    const std::string strLog = Log();
    for (const std::string &strPath : {strOptions, strScores})
    {
        // The path appears twice in such a line, here and again in the reason. This part serves
        // for the count, and the reason is looked for on its own.
        const std::string strLine = "# CKaltoWorld::SaveStoredFiles \"" + strPath + "\" not saved! (";
        EXPECT_EQ(1u, CountOf(strLog, strLine)) << strLog;
        EXPECT_NE(std::string::npos, strLog.find("\"" + strPath + "\" is read-only: it was left as it is)")) << strLog;
        EXPECT_EQ(1u, CountOf(run.strErr, strLine)) << run.strErr;
    }
    // The saved game is not read-only, and refusing the other two must not keep it from being
    // written.
    EXPECT_EQ(SAVEGAME_BYTES, fs::file_size(m_strData + "Kalto.savegame"));
}

// Mode 0555 lets files be looked up and read but not created, so the start goes through and the
// three saves fail, each with its own line.
TEST_F(StoredFiles, AFolderThatTakesNothingSaysWhatWasNotSaved)
{
    GiveAway();
    // The stored files' folder belongs to the player but takes no new file.
    ASSERT_EQ(0, chmod(m_strData.c_str(), 0555));
    bool bHung = false;
    SProgramRun run = Game(PLAY_AND_CLOSE, &bHung);
    chmod(m_strData.c_str(), 0755);
    ASSERT_FALSE(bHung);
    EXPECT_EQ(0, run.nStatus) << run.strErr;
    const std::string strLog = Log();
    for (const char *sz : {"Kalto.options", "Kalto.high.score", "Kalto.savegame"})
    {
        // The reason speaks of a file beside the target because a save first creates a new file in
        // the same folder, and that is the step this mode stops.
        const std::string strLine = "# CKaltoWorld::SaveStoredFiles \"" + m_strData + sz + "\" not saved! (cannot create a file beside";
        EXPECT_EQ(1u, CountOf(strLog, strLine)) << strLog;
        EXPECT_EQ(1u, CountOf(run.strErr, strLine)) << run.strErr;
        EXPECT_FALSE(fs::exists(m_strData + sz));
    }
}

TEST_F(StoredFiles, ADamagedHighScoreTableIsKeptAsideBeforeItIsReset)
{
    const std::string strScores = m_strData + "Kalto.high.score";
    const std::string strKept = strScores + ".damaged";
    struct SCase
    {
        const char *szWhat;
        // What the table file holds before the run, and so exactly what the kept copy must hold
        // after it. 240 is one less than the full 241 bytes; Table(2) has the right length and
        // only its version byte differs.
        std::string strBytes;
    } aCases[] = {
        {"one byte short", Table().substr(0, 240)},
        {"another version", Table(2)},
        {"empty", ""},
    };
    for (const SCase &c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        // An older copy is replaced by the latest damage.
        ASSERT_TRUE(WriteWholeFile(strKept, std::string("older")));
        ASSERT_TRUE(WriteWholeFile(strScores, c.strBytes));
        bool bHung = false;
        SProgramRun run = Game("wait 2\n", &bHung);
        ASSERT_FALSE(bHung);
        EXPECT_EQ(0, run.nStatus) << run.strErr;
        EXPECT_EQ(c.strBytes, ReadWholeFile(strKept));
        const std::string strReset = ReadWholeFile(strScores);
        // Checked with ASSERT because substr below throws when it starts past the end of a shorter
        // string.
        ASSERT_EQ(241u, strReset.size());
        // The first entry of a reset table, after the version byte: score 0 and the name "AAA".
        EXPECT_EQ(std::string("\0\0\0\0A\0A\0A\0\0\0", 12), strReset.substr(1, 12));
        const std::string strLog = Log();
        EXPECT_EQ(1u, CountOf(strLog, "# CKaltoWorld::LoadStoredFiles \"" + strScores +
                                          "\" damaged (too short or of another version): reset, a copy is kept in \"" +
                                          strKept + "\"\n"))
            << strLog;
    }
}

TEST_F(StoredFiles, ScoresAndNamesAreHeldToWhatAGameMakes)
{
    // Scores of 2^31 and more, and names holding CR, LF and a character beyond ASCII.
    std::string strTable(1, '\x03');
    // Each score is 0x80000000 in little-endian order, which is 2^31, and each name is 'A', CR,
    // LF. The literal is split in two because 'A' is a hex digit and would otherwise be read as
    // part of the \x80 escape.
    for (int i = 0; i < 20; ++i)
        strTable += std::string("\x00\x00\x00\x80" "A\0\r\0\n\0\0\0", 12);
    // Offset 17 skips the version byte, the first entry and the second entry's score, so the first
    // character of the second name becomes 0x00E9.
    strTable.replace(1 + 12 + 4, 2, std::string("\xe9\x00", 2));
    const std::string strScores = m_strData + "Kalto.high.score";
    ASSERT_TRUE(WriteWholeFile(strScores, strTable));
    bool bHung = false;
    SProgramRun run = Game("wait 2\n", &bHung);
    ASSERT_FALSE(bHung);
    EXPECT_EQ(0, run.nStatus) << run.strErr;
    const std::string strBack = ReadWholeFile(strScores);
    ASSERT_EQ(241u, strBack.size());
    EXPECT_EQ(std::string("\x30\0\0\0A\0?\0?\0\0\0", 12), strBack.substr(1, 12));
    EXPECT_EQ(std::string("\x30\0\0\0?\0?\0?\0\0\0", 12), strBack.substr(13, 12));
}

// Unlike a stored file, the pack is needed to run: one that cannot be used ends the start with
// status 1 and a log line that names it.
TEST_F(StoredFiles, APackThatIsNoFileOrIsDamagedEndsTheStartNamingIt)
{
    const std::string strPack = m_strData + "Kalto.res.pak";
    // Kept in memory so that the pack can be put back whole after each case.
    const std::string strWhole = ReadWholeFile(strPack);
    // Guards against a pack that was not read, which would make the half-size case and the
    // restoring meaningless.
    ASSERT_GT(strWhole.size(), 1000u);
    struct SCase
    {
        const char *szWhat;
        std::function<bool()> make;
        // Text to find in the log. The last case begins in the middle of a line, after a quoted
        // name that the test leaves open.
        std::string strSays;
    } aCases[] = {
        {"an endless device", [&] { return fs::remove(strPack) && symlink("/dev/zero", strPack.c_str()) == 0; },
         "# CWorld::SetParameters the pack \"" + strPack + "\" cannot be read: is not a regular file"},
        {"a FIFO", [&] { return fs::remove(strPack) && mkfifo(strPack.c_str(), 0644) == 0; },
         "# CWorld::SetParameters the pack \"" + strPack + "\" cannot be read: is not a regular file"},
        {"cut in half", [&] { return WriteWholeFile(strPack, strWhole.substr(0, strWhole.size() / 2)); },
         "\" of the pack \"" + strPack + "\" is missing or damaged!\n"},
    };
    for (const SCase &c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        ASSERT_TRUE(c.make());
        bool bHung = false;
        SProgramRun run = Game("wait 2\n", &bHung);
        ASSERT_FALSE(bHung);
        EXPECT_EQ(1, run.nStatus) << run.strErr;
        EXPECT_NE(std::string::npos, Log().find(c.strSays)) << Log();
        // The path must be removed before it is written again: writing through the link would go
        // into /dev/zero, and opening the FIFO for writing would wait for a reader.
        fs::remove(strPack);
        ASSERT_TRUE(WriteWholeFile(strPack, strWhole));
    }
}

// A stored file that is not saved leaves the status at 0, as the tests above show. A picture that
// was asked for and not written makes it 1, so a calling script can tell.
TEST_F(StoredFiles, AScreenshotThatIsNotWrittenEndsWithStatusOne)
{
    ASSERT_EQ(0, mkdir((m_strDir + "/folder.png").c_str(), 0755));
    struct SCase
    {
        const char *szWhat;
        std::string strScript;
        // Further command-line arguments, passed to Game as aMore; empty when the script itself
        // takes the shot.
        std::vector<std::string> aArgs;
    } aCases[] = {
        {"script shot into a folder", "wait 2\nshot folder.png\n", {}},
        {"script shot into a missing folder", "wait 2\nshot no/such/shot.png\n", {}},
        {"exit screenshot into a folder", "wait 2\n", {"--screenshot", "folder.png"}},
    };
    for (const SCase &c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        bool bHung = false;
        SProgramRun run = Game(c.strScript, &bHung, c.aArgs);
        ASSERT_FALSE(bHung);
        EXPECT_EQ(1, run.nStatus) << run.strErr;
        EXPECT_NE(std::string::npos, run.strErr.find("not written")) << run.strErr;
        EXPECT_TRUE(fs::is_directory(m_strDir + "/folder.png"));
    }
}

// ---- the tools' outputs ------------------------------------------------------------------------

class ToolOutputs : public ::testing::Test
{
protected:
    // The input pack is made with the tool under test, so if "pack" fails, the tests of this
    // fixture stop here without running their bodies.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Made());
        // A small pack to extract from and files to pack.
        ASSERT_TRUE(WriteWholeFile(m_dir.Path("touch.png"), std::string("not really a picture")));
        SProgramRun run = Tool({KALTO_TOOL, "pack", m_dir.Path("in.pak"), m_dir.Path("touch.png")});
        ASSERT_EQ(0, run.nStatus) << run.strErr;
    }

    // Runs a command as the test's own user, root included, unlike Game. A caller that passes no
    // pbHung sees a hang only through what the run returns.
    SProgramRun Tool(const std::vector<std::string> &aArgs, bool *pbHung = nullptr)
    {
        bool bHung = false;
        SProgramRun run = WaitProgramWithin(StartProgram(aArgs, {}, "", m_dir.Path()), RUN_SECONDS, &bHung);
        if (pbHung)
            *pbHung = bHung;
        return run;
    }

    // Names of files an output left beside its target.
    std::string TemporaryFiles() const
    {
        // The output is called "out" and a link's target "target", so a name that continues with a
        // dot is neither of them but something left over. The names are returned, not a count, so
        // that a failed comparison shows them.
        std::string s;
        for (const auto &e : fs::directory_iterator(m_dir.Path()))
        {
            const std::string strName = e.path().filename().string();
            if (strName.rfind("out.", 0) == 0 || strName.rfind("target.", 0) == 0)
                s += strName + " ";
        }
        return s;
    }

    CTempDir m_dir{"kalto-outputs-"};
};

// For each command, a run to a plain file gives the reference bytes, and the link and FIFO runs
// are compared with them. That works only while a command writes the same bytes each time it gets
// the same arguments.
TEST_F(ToolOutputs, EachKindOfOutputPathIsWrittenAsItsKindAsks)
{
    // The commands, each with the bytes it writes to a plain file.
    struct SCommand
    {
        const char *szWhat;
        // Builds the command line for an output path, since each command takes it in a different
        // place: extract last, pack before its inputs, tables after "--out".
        std::function<std::vector<std::string>(const std::string &)> args;
    } aCommands[] = {
        {"kaltotool extract",
         [&](const std::string &o) { return std::vector<std::string>{KALTO_TOOL, "extract", m_dir.Path("in.pak"), "touch.png", o}; }},
        {"kaltotool pack", [&](const std::string &o) { return std::vector<std::string>{KALTO_TOOL, "pack", o, m_dir.Path("touch.png")}; }},
        {"kalto-sim tables",
         [&](const std::string &o) { return std::vector<std::string>{KALTO_SIM, "tables", "--seeds", "3", "--out", o}; }},
    };
    const std::string strOut = m_dir.Path("out");
    const std::string strTarget = m_dir.Path("target");
    for (const SCommand &command : aCommands)
    {
        SCOPED_TRACE(command.szWhat);
        RemoveTree(strOut);
        SProgramRun plain = Tool(command.args(strOut));
        ASSERT_EQ(0, plain.nStatus) << plain.strErr;
        const std::string strBytes = ReadWholeFile(strOut);
        // An empty reference would also match a FIFO into which nothing was written.
        ASSERT_FALSE(strBytes.empty());

        // A link is followed: its target holds the output, the link stays.
        for (bool bDangling : {false, true})
        {
            RemoveTree(strOut);
            RemoveTree(strTarget);
            // With a target, its old content must be replaced; without one, the target must be
            // created through the link.
            if (!bDangling)
            {
                ASSERT_TRUE(WriteWholeFile(strTarget, std::string("old")));
            }
            // A relative target counts from the link's folder and not from the working directory,
            // so the tool has to resolve it that way to reach the file checked below.
            ASSERT_EQ(0, symlink("target", strOut.c_str()));
            SProgramRun run = Tool(command.args(strOut));
            EXPECT_EQ(0, run.nStatus) << run.strErr;
            EXPECT_TRUE(fs::is_symlink(strOut));
            EXPECT_EQ(strBytes, ReadWholeFile(strTarget));
        }

        // Refused, nothing changed, exit 1 with the reason.
        struct SRefused
        {
            const char *szWhat;
            std::function<bool()> make;
            const char *szSays;
        } aRefused[] = {
            {"a folder", [&] { return mkdir(strOut.c_str(), 0755) == 0; }, "refused, nothing was written"},
            {"a read-only file", [&] { return WriteWholeFile(strOut, std::string("keep")) && chmod(strOut.c_str(), 0444) == 0; },
             "is read-only: it was left as it is"},
            {"a link to a folder", [&] { return mkdir(strTarget.c_str(), 0755) == 0 && symlink("target", strOut.c_str()) == 0; },
             "refused, nothing was written"},
        };
        // Root is not stopped by mode 0444, so when the tests run as root the read-only case
        // passes only if the tool looks at the mode itself.
        for (const SRefused &r : aRefused)
        {
            SCOPED_TRACE(r.szWhat);
            RemoveTree(strOut);
            RemoveTree(strTarget);
            ASSERT_TRUE(r.make());
            // Taken with lstat, so in the last case this is the state of the link and not of the
            // folder behind it.
            const SState before = StateOf(strOut);
            SProgramRun run = Tool(command.args(strOut));
            EXPECT_EQ(1, run.nStatus) << run.strErr;
            EXPECT_NE(std::string::npos, run.strErr.find(r.szSays)) << run.strErr;
            EXPECT_TRUE(StateOf(strOut) == before);
            EXPECT_EQ("", TemporaryFiles());
        }

        // Written in place: a FIFO (read as it comes) and a character device, which stay what they are.
        RemoveTree(strOut);
        // Opening a FIFO waits until the other end is open too, so the reading is done in a thread
        // of its own that starts before the tool. It reads until the writer closes.
        ASSERT_EQ(0, mkfifo(strOut.c_str(), 0644));
        std::string strRead;
        std::thread reader([&] {
            FILE *pFifo = fopen(strOut.c_str(), "rb");
            char ab[4096];
            size_t n;
            while (pFifo && (n = fread(ab, 1, sizeof(ab), pFifo)) > 0)
                strRead.append(ab, n);
            if (pFifo)
                fclose(pFifo);
        });
        bool bHung = false;
        SProgramRun run = Tool(command.args(strOut), &bHung);
        // A tool that never opened the FIFO leaves the reader waiting in fopen. Opening the write
        // end for a moment releases it, and closing gives it the end of the file. O_NONBLOCK makes
        // this open fail at once if no reader is there.
        if (bHung)
        {
            // Let the reader go.
            int fd = open(strOut.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
        }
        // Must come before the assertion: returning while the thread can still be joined would end
        // the whole test program. strRead may also be looked at only once the thread is done.
        reader.join();
        ASSERT_FALSE(bHung);
        EXPECT_EQ(0, run.nStatus) << run.strErr;
        EXPECT_EQ(strBytes, strRead);
        EXPECT_TRUE(fs::is_fifo(strOut));

        RemoveTree(strOut);
        // A device of its own, like /dev/null: a test that broke must not replace the machine's.
        // (Only root makes one, and only where the file system lets devices be opened.)
        int fdDevice = -1;
        // Device 1, 3 is the null device on Linux. If it cannot be made or opened, this part is
        // passed over without a failure.
        if (mknod(strOut.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
            (fdDevice = open(strOut.c_str(), O_WRONLY)) >= 0)
        {
            // The open was only a trial to see whether devices work on this file system; the tool
            // opens the path itself.
            close(fdDevice);
            run = Tool(command.args(strOut));
            EXPECT_EQ(0, run.nStatus) << run.strErr;
            // Had the tool renamed a finished file over the path, a regular file would stand here
            // now.
            EXPECT_TRUE(fs::is_character_file(strOut));
        }
    }
}

TEST_F(ToolOutputs, InputsThatAreNoFilesAreRefusedAtOnce)
{
    // Nobody writes to this FIFO, so a tool that simply opened it for reading would wait for ever;
    // the link to /dev/zero stands for an input that never ends.
    ASSERT_EQ(0, mkfifo(m_dir.Path("fifo.pak").c_str(), 0644));
    ASSERT_EQ(0, symlink("/dev/zero", m_dir.Path("zero.pak").c_str()));
    // Two inputs by four commands make eight runs. In the "pack" runs the bad path is a file to be
    // packed, in the others it is the pack being read.
    for (const char *szPak : {"fifo.pak", "zero.pak"})
        for (const std::vector<std::string> &aArgs : std::vector<std::vector<std::string>>{
                 {KALTO_TOOL, "extract", m_dir.Path(szPak), "touch.png", m_dir.Path("x")},
                 {KALTO_TOOL, "list", m_dir.Path(szPak)},
                 {KALTO_TOOL, "image", m_dir.Path(szPak), "touch.png"},
                 {KALTO_TOOL, "pack", m_dir.Path("p.pak"), m_dir.Path(szPak)}})
        {
            // aArgs[1] is the subcommand, so a failure is labelled for example "list zero.pak".
            SCOPED_TRACE(aArgs[1] + " " + szPak);
            bool bHung = false;
            SProgramRun run = Tool(aArgs, &bHung);
            ASSERT_FALSE(bHung);
            EXPECT_EQ(1, run.nStatus) << run.strErr;
            EXPECT_NE(std::string::npos, run.strErr.find("is not a regular file")) << run.strErr;
        }
}
} // namespace
