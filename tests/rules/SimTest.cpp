// kalto-sim's commands run in-process: outputs, the mirrored levels and the input errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/KaltoLevels.h"
#include "tests/rules/RulesTestUtil.h"
#include "tests/rules/SimRun.h"
#include "tools/kalto-sim/KaltoSim.h"

namespace
{
const char *const START = "4 4 4 4 4 4 4 4 4 4 4 4 0 0 1";

TEST(SimTest, PerftFromTheStart)
{
    // Counted independently by a direct transcription of the rules.
    SRun run = Sim({ "perft", "7" });
    EXPECT_EQ(run.nStatus, 0);
    EXPECT_EQ(run.strOut, "depth 1: 6\ndepth 2: 36\ndepth 3: 190\ndepth 4: 1014\ndepth 5: 5219\n"
                          "depth 6: 27332\ndepth 7: 139157\n");
}

TEST(SimTest, MovesAndMove)
{
    struct SCase
    {
        std::vector<std::string> args;
        std::string strOut;
    } aCases[] = {
        { { "moves", START }, "6 7 8 9 10 11\n" },
        // Position given as fifteen arguments.
        { { "moves", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "0", "0", "2" }, "0 1 2 3 4 5\n" },
        // Player one to move: 8, 10 and 11 would take both of player two's seeds.
        { { "moves", "1 1 0 0 0 0 5 5 5 5 3 2 11 10 1" }, "6 7 8* 9 10* 11*\n" },
        // Player one's side is empty and player two must feed: only holes that reach.
        { { "moves", "1 5 3 1 2 1 0 0 0 0 0 0 15 20 2" }, "1 4 5\n" },
        // Player two cannot feed: the game is over.
        { { "moves", "1 1 1 0 0 0 0 0 0 0 0 0 20 25 2" }, "-\n" },
        { { "move", START, "11" }, "5 5 5 5 4 4 4 4 4 4 4 0 0 0 2\n" },
        { { "move", "1 2 4 4 4 4 4 4 4 4 3 1 5 4 1", "10" }, "0 0 4 4 4 4 4 4 4 4 0 2 10 4 2\n" },
        // The void capture starves player one's side; the seeds left go to player one.
        { { "move", "1 0 0 0 0 0 0 0 0 0 0 1 23 23 1", "11" }, "0 0 0 0 0 0 0 0 0 0 0 0 25 23 0\n" },
    };
    for (const SCase &c : aCases)
    {
        SRun run = Sim(c.args);
        EXPECT_EQ(run.nStatus, 0) << c.args[0] << " " << c.args[1] << ": " << run.strErr;
        EXPECT_EQ(run.strOut, c.strOut) << c.args[0] << " " << c.args[1];
    }
}

TEST(SimTest, MalformedInputIsAnError)
{
    struct SCase
    {
        std::vector<std::string> args;
        const char *szMessage;
    } aCases[] = {
        { { "moves", "4 4 4" }, "15 integers" },
        { { "moves", "4 4 4 4 4 4 4 4 4 4 4 4 0 0 1 1" }, "15 integers" },
        { { "moves", "4 4 4 4 4 4 4 4 4 4 4 -4 8 0 1" }, "negative" },
        { { "moves", "4 4 4 4 4 4 4 4 4 4 4 49 0 0 1" }, "too large" },
        { { "moves", "4 4 4 4 4 4 4 4 4 4 4 4 99999999999999999999 0 1" }, "too large" },
        { { "moves", "4 4 4 4 4 4 4 4 4 4 4 x 0 0 1" }, "not a number" },
        { { "moves", "4 4 4 4 4 4 4 4 4 4 4 4 1 0 1" }, "49 seeds" },
        { { "moves", "4 4 4 4 4 4 4 4 4 4 4 4 0 0 3" }, "player to move" },
        { { "moves", "4 4 4 4 4 4 4 4 4 4 4 4 0 0 0" }, "player to move" },
        { { "move", START, "3" }, "may not be played" },
        { { "move", START, "12" }, "too large" },
        { { "move", START }, "a hole" },
        { { "move", "1 1 1 0 0 0 0 0 0 0 0 0 20 25 2", "0" }, "over" },
        { { "choose", "grandmaster", "1", START }, "unknown level" },
        { { "choose", "hard", "-1", START }, "negative" },
        { { "perft", "ten" }, "not a number" },
        { { "play", "--games", "3", "--one", "easy" }, "needs" },
        { { "play", "--games", "3", "--seed", "1", "--one", "easy", "--two", "best" }, "unknown level" },
        { { "play", "--games", "1", "--seed", "1", "--one", "easy", "--two", "easy", "--from", "4 4 4" }, "15 integers" },
        { { "play", "--games", "1", "--seed", "1", "--one", "easy", "--two", "easy", "--from", "1 1 1 0 0 0 0 0 0 0 0 0 20 25 2" },
          "over" },
        { { "fly" }, "unknown command" },
    };
    for (const SCase &c : aCases)
    {
        SRun run = Sim(c.args);
        EXPECT_EQ(run.nStatus, 2) << c.szMessage;
        EXPECT_NE(run.strErr.find(c.szMessage), std::string::npos) << run.strErr;
        EXPECT_TRUE(run.strOut.empty()) << c.szMessage;
    }
}

// Either side is played by the same levels: player one's choice is player two's on the mirror.
TEST(SimTest, ChooseMirrorsPlayerOne)
{
    const char *szTwo = "3 5 2 0 3 4 1 1 4 4 4 1 9 7 2";   // hard: 1, medium: 4
    const char *szOne = "1 1 4 4 4 1 3 5 2 0 3 4 7 9 1";   // the same, sides exchanged
    struct SCase
    {
        const char *szLevel;
        const char *szPos;
        const char *szOut;
    } aCases[] = {
        { "hard", szTwo, "1\n" }, { "hard", szOne, "7\n" }, { "medium", szTwo, "4\n" }, { "medium", szOne, "10\n" },
    };
    for (const SCase &c : aCases)
        for (const char *szSeed : { "1", "2", "3" })
            EXPECT_EQ(Sim({ "choose", c.szLevel, szSeed, c.szPos }).strOut, c.szOut) << c.szLevel << " " << c.szPos;

    // Easy draws exactly as the level does from SeedRandom(SEED).
    for (uint32_t dwSeed = 1; dwSeed <= 10; ++dwSeed)
    {
        SRulesFixture f;
        f.SetBoard({ 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 }, 0, 0, false);
        SeedRandom(f.random, dwSeed);
        int nHole = ChooseMoveEasy(f.rules.Holes(), f.random);
        EXPECT_EQ(Sim({ "choose", "easy", std::to_string(dwSeed), "4 4 4 4 4 4 4 4 4 4 4 4 0 0 2" }).strOut,
                  std::to_string(nHole) + "\n");
    }
}

TEST(SimTest, PlayIsReproducibleAndCountsUnfinishedGames)
{
    std::vector<std::string> args = { "play", "--games", "40", "--seed", "5", "--one", "medium", "--two", "hard" };
    SRun a = Sim(args), b = Sim(args);
    ASSERT_EQ(a.nStatus, 0) << a.strErr;
    EXPECT_EQ(a.strOut, b.strOut);
    EXPECT_NE(a.strOut.find("game 40: "), std::string::npos);
    // The summary adds up to the number of games.
    long nOne = -1, nTwo = -1, nDraws = -1, nUnfinished = -1;
    const char *p = strstr(a.strOut.c_str(), "wins:");
    ASSERT_NE(p, nullptr);
    sscanf(p, "wins: %ld", &nOne);
    p = strstr(p + 1, "wins:");
    ASSERT_NE(p, nullptr);
    sscanf(p, "wins: %ld", &nTwo);
    sscanf(strstr(a.strOut.c_str(), "draws:"), "draws: %ld", &nDraws);
    sscanf(strstr(a.strOut.c_str(), "unfinished:"), "unfinished: %ld", &nUnfinished);
    EXPECT_EQ(nOne + nTwo + nDraws + nUnfinished, 40);

    SRun limited = Sim({ "play", "--games", "3", "--seed", "5", "--one", "easy", "--two", "easy", "--max-moves", "4" });
    EXPECT_NE(limited.strOut.find("game 3: one 0 two 0 moves 4 unfinished"), std::string::npos) << limited.strOut;
    EXPECT_NE(limited.strOut.find("unfinished:              3"), std::string::npos) << limited.strOut;
}

// Two lone seeds circle until a position stands for the third time; the captured seeds decide.
TEST(SimTest, PlayEndsCirclingGamesByRepetition)
{
    SRun run = Sim({ "play", "--games", "2", "--seed", "1", "--one", "hard", "--two", "medium", "--from",
                     "0 0 0 0 0 1 0 0 0 0 0 1 22 24 1" });
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_NE(run.strOut.find("game 2: one 22 two 24 moves 24 two wins (repetition)\n"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("  unfinished:              0    0.0%\n  repetitions:             2  100.0%\n"),
              std::string::npos)
        << run.strOut;
}

// The fit is judged on games it never saw, and the same games give the same figures.
TEST(SimTest, TuneFitsOnHeldOutGames)
{
    const std::vector<std::string> args = { "tune", "--games", "10", "--nodes", "300", "--threads", "2", "--seed", "4" };
    SRun run = Sim(args);
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    size_t nFit = 0, nHeld = 0;
    const char *p = strstr(run.strOut.c_str(), "positions to fit");
    ASSERT_NE(p, nullptr) << run.strOut;
    ASSERT_EQ(sscanf(run.strOut.c_str(), "tune games 10 seed 4 nodes 300: %zu positions to fit, %zu held out", &nFit, &nHeld), 2)
        << run.strOut;
    EXPECT_GT(nHeld, 0u);
    EXPECT_GT(nFit, 2 * nHeld);   // four games in five
    EXPECT_NE(run.strOut.find("held out, weights 0,5,13,15: log-loss 0."), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("held out, fitted in eighths "), std::string::npos) << run.strOut;
    EXPECT_EQ(Sim(args).strOut, run.strOut);
    EXPECT_EQ(Sim({ "tune", "--games", "4" }).nStatus, 2);
}
} // namespace
