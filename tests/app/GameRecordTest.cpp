// The records of ended games: a game played by script leaves one in games/ that kalto-sim
// review replays to the same end, and only the newest records are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/app/DesktopRun.h"

namespace fs = std::filesystem;

namespace
{
// One player against the easy level, a few moves of hole 1, then the game ended by its question.
const char *const PLAY_AND_END = "wait 3\nkey return\nkey return\nkey return\nwait 40\n"
                                 "key 1\nwait 200\nkey 2\nwait 200\nkey 3\nwait 200\nkey 4\nwait 200\n"
                                 "key escape\nwait 30\nkey y\nwait 300\nclose\n";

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
    EXPECT_TRUE(std::regex_match(aNames[1], std::regex("[0-9]{8}-[0-9]{6}\\.txt"))) << aNames[1];
    EXPECT_EQ("notes.txt", aNames[2]);

    const std::string strRecord = ReadWholeFile(strGames + "/" + aNames[1]);
    for (const char *sz : {"[Event \"Kalto\"]\n", "[Player1 \"person\"]\n", "[Player2 \"easy\"]\n",
                           "[Rules \"kalto\"]\n", "[Ending \"ended by a player\"]\n", "\n1. "})
        EXPECT_NE(std::string::npos, strRecord.find(sz)) << sz << " in\n" << strRecord;
    EXPECT_EQ(std::string::npos, strRecord.find("[Position ")) << strRecord;
    std::smatch result;
    ASSERT_TRUE(std::regex_search(strRecord, result, std::regex("\\[Result \"([0-9]+)-([0-9]+)\"\\]"))) << strRecord;

    SProgramRun review = RunProgram({KALTO_SIM, "review", strGames + "/" + aNames[1], "--depth", "2", "--no-tables"},
                                    {}, "", strOut);
    ASSERT_EQ(0, review.nStatus) << review.strErr;
    EXPECT_NE(std::string::npos,
              review.strOut.find("end one " + result[1].str() + " two " + result[2].str() + " going on"))
        << review.strOut;
    RemoveTree(strOut);
    RemoveTree(strDir);
}
