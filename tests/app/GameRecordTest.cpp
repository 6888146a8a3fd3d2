// The records of ended games: a game played by script leaves one in games/ that kalto-sim
// review replays to the same end, and only the newest records are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "tests/app/DesktopRun.h"

namespace fs = std::filesystem;

namespace
{
// One player against the easy level, a few moves of hole 1, then the game ended by its question.
const char *const PLAY_AND_END = "wait 3\nkey return\nkey return\nkey return\nwait 40\n"
                                 "key 1\nwait 200\nkey 2\nwait 200\nkey 3\nwait 200\nkey 4\nwait 200\n"
                                 "key escape\nwait 30\nkey y\nwait 300\nclose\n";

// The names are sorted because a directory iterator yields them in no set order and the tests
// index into the result. Digits sort before letters, so dated records come first by age and
// notes.txt last. The error code makes a missing folder give an empty list, which the callers'
// size checks then report, instead of an exception.
std::vector<std::string> Records(const std::string &strFolder)
{
    std::vector<std::string> aNames;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(strFolder, ec))
        aNames.push_back(e.path().filename().string());
    std::sort(aNames.begin(), aNames.end());
    return aNames;
}
} // namespace

TEST(GameRecord, AnEndedGameIsKeptAndReviewedToTheSameEnd)
{
    const std::string strDir = MakeBuildCopy("kalto-record-");
    ASSERT_FALSE(strDir.empty());
    const std::string strGames = strDir + "/Data/games";
    // Records of earlier games, and a file of the player's own that is no record.
    fs::create_directories(strGames);
    // With a limit of 2, these three records and the new one make four, so both of 2020 have to go
    // and three entries remain, notes.txt among them. The two of 2020 differ only in their "-2"
    // and go together, so the outcome does not depend on which of them counts as older.
    for (const char *sz : {"20200101-000000.txt", "20200101-000000-2.txt", "20210101-000000.txt", "notes.txt"})
        ASSERT_TRUE(WriteWholeFile(strGames + "/" + sz, std::string("[Event \"Kalto\"]\n\n*\n")));
    ASSERT_TRUE(WriteWholeFile(strDir + "/script.txt", std::string(PLAY_AND_END)));
    const std::string strOut = MakeTempDir("kalto-record-out-");
    SProgramRun run = RunProgram({"./kalto", "--headless", "--script", "script.txt", "--keep-games", "2"},
                                 {"EGL_PLATFORM=surfaceless"}, strDir, strOut);
    ASSERT_EQ(0, run.nStatus) << run.strErr;

    // The newest earlier record and the new one are kept; the player's file is left alone.
    std::vector<std::string> aNames = Records(strGames);
    ASSERT_EQ(3u, aNames.size());
    EXPECT_EQ("20210101-000000.txt", aNames[0]);
    // The new record is named after the time of the run, so only its pattern can be checked. It
    // sorts after the one of 2021 and before notes.txt, and it has no "-2" ending, as no other
    // record shares its second.
    EXPECT_TRUE(std::regex_match(aNames[1], std::regex("[0-9]{8}-[0-9]{6}\\.txt"))) << aNames[1];
    EXPECT_EQ("notes.txt", aNames[2]);

    const std::string strRecord = ReadWholeFile(strGames + "/" + aNames[1]);
    for (const char *sz : {"[Event \"Kalto\"]\n", "[Player1 \"person\"]\n", "[Player2 \"easy\"]\n",
                           "[Rules \"kalto\"]\n", "[Ending \"ended by a player\"]\n", "\n1. "})
        EXPECT_NE(std::string::npos, strRecord.find(sz)) << sz << " in\n" << strRecord;
    // This game was started from the menu, so its record must not carry a Position tag like the
    // one in the hand-written record of the replay test below.
    EXPECT_EQ(std::string::npos, strRecord.find("[Position ")) << strRecord;
    // The match keeps iterators into strRecord rather than copies, so the string has to stay
    // unchanged until both numbers are used for the review. The pattern wants digits, so the "*"
    // of an unfinished game fails here.
    std::smatch result;
    ASSERT_TRUE(std::regex_search(strRecord, result, std::regex("\\[Result \"([0-9]+)-([0-9]+)\"\\]"))) << strRecord;

    SProgramRun review = RunProgram({KALTO_SIM, "review", strGames + "/" + aNames[1], "--depth", "2", "--no-tables"},
                                    {}, "", strOut);
    ASSERT_EQ(0, review.nStatus) << review.strErr;
    // The game was ended by its question and not on the board, so the replayed position still goes
    // on. A Result of "12-9", for example, has to come back as "end one 12 two 9 going on".
    EXPECT_NE(std::string::npos,
              review.strOut.find("end one " + result[1].str() + " two " + result[2].str() + " going on"))
        << review.strOut;
    RemoveTree(strOut);
    RemoveTree(strDir);
}

namespace
{
// Every file under a folder with its bytes, but the lock file, which each run takes anew.
std::map<std::string, std::string> FilesUnder(const std::string &strDir)
{
    // Paths are kept relative to strDir and mapped to whole contents. Two maps of one folder are
    // therefore equal only if no file was added, removed or changed in its bytes; times and empty
    // folders do not count.
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto &e : fs::recursive_directory_iterator(strDir, ec))
        if (e.is_regular_file() && e.path().filename() != "Kalto.lock")
            files[fs::relative(e.path(), strDir).string()] = ReadWholeFile(e.path().string());
    return files;
}
} // namespace

TEST(GameRecord, AReplayOfAFileThatIsNoGameSaysWhyAndWritesNothing)
{
    const std::string strDir = MakeBuildCopy("kalto-replay-bad-");
    ASSERT_FALSE(strDir.empty());
    // The records to replay go into a folder of their own, since a file written below strDir would
    // itself show up as a change.
    const std::string strOut = MakeTempDir("kalto-replay-bad-out-");
    const auto before = FilesUnder(strDir);
    struct SCase
    {
        const char *szName;
        const char *szText; // null: no file at all
        const char *szWhy;
    };
    const SCase aCases[] = {
        {"missing", nullptr, "there is no such file"},
        {"bad move", "[Event \"Kalto\"]\n\n1. A A *\n", "move 2 (A)"},
        {"no move", "[Event \"Kalto\"]\n\n*\n", "it holds no move"},
        {"no record", "[Event \"Kalto\"\n", "line 1"},
    };
    for (const SCase &c : aCases)
    {
        SCOPED_TRACE(c.szName);
        const std::string strFile = strOut + "/game.txt";
        // This clears the record of the case before. Removing a file that does not exist is no
        // error, so the missing case may come first.
        fs::remove(strFile);
        if (c.szText)
        {
            ASSERT_TRUE(WriteWholeFile(strFile, std::string(c.szText)));
        }
        SProgramRun run = RunProgram({"./kalto", "--headless", "--replay", strFile}, {"EGL_PLATFORM=surfaceless"},
                                     strDir, strOut);
        EXPECT_NE(0, run.nStatus);
        EXPECT_NE(std::string::npos, run.strErr.find("kalto: the game record " + strFile + " cannot be replayed: "))
            << run.strErr;
        EXPECT_NE(std::string::npos, run.strErr.find(c.szWhy)) << run.strErr;
        EXPECT_NE(std::string::npos, run.strErr.find("[Kalto] This game record cannot be replayed:")) << run.strErr;
        // Each case is compared with the one state taken before the loop, so a file left by one
        // case would also fail those after it.
        EXPECT_TRUE(before == FilesUnder(strDir)) << "nothing written, not even the log";
    }
    RemoveTree(strOut);
    RemoveTree(strDir);
}

TEST(GameRecord, AReplayFromTheCommandLineShowsTheRecordAndKeepsTheStoredFiles)
{
    const std::string strDir = MakeBuildCopy("kalto-replay-");
    ASSERT_FALSE(strDir.empty());
    const std::string strOut = MakeTempDir("kalto-replay-out-");
    // A game left in progress: its saved board, its moves, the options and the high scores.
    ASSERT_TRUE(WriteWholeFile(strDir + "/script.txt", std::string("wait 3\nkey return\nkey return\nkey return\n"
                                                                   "wait 40\nkey 1\nwait 200\nkey 2\nwait 200\n"
                                                                   "close\n")));
    SProgramRun first = RunProgram({"./kalto", "--headless", "--script", "script.txt"}, {"EGL_PLATFORM=surfaceless"},
                                   strDir, strOut);
    ASSERT_EQ(0, first.nStatus) << first.strErr;
    // Only Data is compared: the second run writes its log beside the program, and replay.txt is
    // put there too. The two counts below make sure that there is a game in progress to be
    // protected.
    const auto before = FilesUnder(strDir + "/Data");
    ASSERT_EQ(1u, before.count("Kalto.moves"));
    ASSERT_EQ(1u, before.count("Kalto.savegame"));

    ASSERT_TRUE(WriteWholeFile(strOut + "/game.txt",
                               std::string("[Player2 \"person\"]\n[Place \"bench\"]\n"
                                           "[Position \"4-4-4-4-4-1-1-4-4-4-4-4-3-3-S\"]\n\n1. F b 2. A *\n")));
    // The shots are given full paths into strOut, which keeps them out of the compared folder.
    // They are taken before the first move, after the right arrow key has played it, and after
    // Escape has left the replay.
    ASSERT_TRUE(WriteWholeFile(strDir + "/replay.txt", std::string("wait 3\nshot " + strOut + "/start.png\n"
                                                                   "key right\nwait 200\nshot " + strOut +
                                                                   "/one.png\nkey escape\nwait 30\nshot " + strOut +
                                                                   "/left.png\nclose\n")));
    SProgramRun run = RunProgram({"./kalto", "--headless", "--replay", strOut + "/game.txt", "--script", "replay.txt"},
                                 {"EGL_PLATFORM=surfaceless"}, strDir, strOut);
    ASSERT_EQ(0, run.nStatus) << run.strErr;
    // The first move sown (its drops heard) changed the picture; leaving it shows the menu.
    EXPECT_NE(std::string::npos, run.strErr.find("[sound] take.grains")) << run.strErr;
    // The pictures are compared as file bytes without decoding, since only a difference is asked
    // for. An empty start picture would differ from a real one and pass for a change, hence the
    // check for it.
    const std::string strStart = ReadWholeFile(strOut + "/start.png"), strOne = ReadWholeFile(strOut + "/one.png");
    EXPECT_FALSE(strStart.empty());
    EXPECT_NE(strStart, strOne);
    EXPECT_NE(strOne, ReadWholeFile(strOut + "/left.png"));
    // The saved game is offered only after the replay, and nothing stored has changed.
    EXPECT_TRUE(before == FilesUnder(strDir + "/Data"));
    RemoveTree(strOut);
    RemoveTree(strDir);
}

TEST(GameRecord, AGameKeptByCtrlSIsReviewedAsGoingOnEvenWithNoneKept)
{
    const std::string strDir = MakeBuildCopy("kalto-record-going-");
    ASSERT_FALSE(strDir.empty());
    const std::string strOut = MakeTempDir("kalto-record-going-out-");
    ASSERT_TRUE(WriteWholeFile(strDir + "/script.txt", std::string("wait 3\nkey return\nkey return\nkey return\n"
                                                                   "wait 40\nkey 1\nwait 200\nkey 2\nwait 200\n"
                                                                   "key ctrl+s\nwait 5\nclose\n")));
    SProgramRun run = RunProgram({"./kalto", "--headless", "--script", "script.txt", "--keep-games", "0"},
                                 {"EGL_PLATFORM=surfaceless"}, strDir, strOut);
    ASSERT_EQ(0, run.nStatus) << run.strErr;
    const std::vector<std::string> aNames = Records(strDir + "/Data/games");
    ASSERT_EQ(1u, aNames.size()) << "asked for, it is kept";
    const std::string strPath = strDir + "/Data/games/" + aNames[0];
    const std::string strRecord = ReadWholeFile(strPath);
    // A Result of "*" without an Ending tag is what marks a game in progress, in contrast to the
    // two numbers and the Ending of the first test.
    EXPECT_NE(std::string::npos, strRecord.find("[Result \"*\"]\n")) << strRecord;
    EXPECT_EQ(std::string::npos, strRecord.find("[Ending ")) << strRecord;
    SProgramRun review = RunProgram({KALTO_SIM, "review", strPath, "--depth", "2", "--no-tables"}, {}, "", strOut);
    ASSERT_EQ(0, review.nStatus) << review.strErr;
    // There are no numbers in the Result to compare with, so only the closing words of the review
    // are looked for.
    EXPECT_NE(std::string::npos, review.strOut.find(" going on")) << review.strOut;
    RemoveTree(strOut);
    RemoveTree(strDir);
}
