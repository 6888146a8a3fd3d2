// The search against the tables, and the analysis commands of kalto-sim: analyse, review,
// tables and the expert level.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "game/KaltoAnalysis.h"
#include "game/KaltoBoard.h"
#include "game/KaltoHistory.h"
#include "game/KaltoLevels.h"
#include "game/KaltoSearch.h"
#include "game/KaltoTables.h"
#include "tests/rules/SimRun.h"
#include "tests/support/TempFiles.h"

namespace
{
const char *const START = "4 4 4 4 4 4 4 4 4 4 4 4 0 0 1";

CKaltoTables BuildTables(int nSeeds)
{
    CKaltoTables tables;
    std::string strError;
    EXPECT_TRUE(tables.Build(nSeeds, 2, nullptr, strError)) << strError;
    return tables;
}

std::vector<std::string> Lines(const std::string &strText)
{
    std::vector<std::string> lines;
    size_t nStart = 0;
    for (size_t i = 0; i < strText.size(); ++i)
        if (strText[i] == '\n')
        {
            lines.push_back(strText.substr(nStart, i - nStart));
            nStart = i + 1;
        }
    return lines;
}

// Where both apply, the search proves what the tables say: boards of 7 and 8 seeds searched
// over tables of 6, checked against tables of 9, move by move.
TEST(AnalysisTest, SearchAgreesWithTheTables)
{
    CKaltoTables small = BuildTables(6), full = BuildTables(9);
    CKaltoSearch search(&small, 16);
    std::mt19937 random(3);
    int nExact = 0, nBestChecked = 0;
    for (int nSample = 0; nSample < 1000; ++nSample)
    {
        int n = 7 + (int)(random() % 2);
        uint8_t aBoard[KALTO_HOLES];
        KaltoUnrankLayer(n, random() % KaltoLayerSize(n), aBoard);
        SKaltoSearchLimits limits;
        limits.nMaxDepth = 10;
        SKaltoSearchResult result = search.Search(aBoard, limits);
        if (result.bOver)
            continue;
        int nTable = full.Value(aBoard);
        SKaltoLine aLines[KALTO_SIDE_HOLES];
        int nTerminal;
        int nLines = KaltoLines(aBoard, aLines, nTerminal);
        ASSERT_EQ((int)result.moves.size(), nLines);
        for (const SKaltoRootMove &move : result.moves)
        {
            if (!move.bExact)
                continue;
            for (int i = 0; i < nLines; ++i)
            {
                if (aLines[i].nHole == move.nHole)
                {
                    EXPECT_EQ(move.nValue, aLines[i].nGain - (aLines[i].bEnds ? 0 : full.Value(aLines[i].aChild)))
                        << "sample " << nSample << " hole " << move.nHole;
                }
            }
        }
        if (result.bExact)
        {
            EXPECT_EQ(result.nValue, nTable) << "sample " << nSample;
            ++nExact;
        }
        // Looking only for the best move, it finds one the tables rate best when it is sure.
        limits.bAllMoves = false;
        SKaltoSearchResult best = search.Search(aBoard, limits);
        if (best.bExact)
        {
            EXPECT_EQ(best.nValue, nTable) << "sample " << nSample;
            for (int k = 0; k < best.Ties(); ++k)
            {
                for (int i = 0; i < nLines; ++i)
                {
                    if (aLines[i].nHole == best.moves[k].nHole)
                    {
                        EXPECT_EQ(aLines[i].nGain - (aLines[i].bEnds ? 0 : full.Value(aLines[i].aChild)), nTable);
                    }
                }
            }
            ++nBestChecked;
        }
    }
    EXPECT_GT(nExact, 30);
    EXPECT_GT(nBestChecked, 30);
}

// Threads sharing the table prove the same values as one search does.
TEST(AnalysisTest, ThreadsSharingTheTableProveTheTablesValues)
{
    CKaltoTables small = BuildTables(6), full = BuildTables(9);
    CKaltoSearch search(&small, 16);
    std::mt19937 random(8);
    int nExact = 0;
    for (int nSample = 0; nSample < 300; ++nSample)
    {
        int n = 7 + (int)(random() % 3);
        uint8_t aBoard[KALTO_HOLES];
        KaltoUnrankLayer(n, random() % KaltoLayerSize(n), aBoard);
        SKaltoSearchLimits limits;
        limits.nMaxDepth = 24;
        limits.nThreads = 3;
        limits.bAllMoves = false;
        search.Clear();
        SKaltoSearchResult result = search.Search(aBoard, limits);
        if (result.bOver || !result.bExact)
            continue;
        EXPECT_EQ(result.nValue, full.Value(aBoard)) << "sample " << nSample;
        ++nExact;
    }
    EXPECT_GT(nExact, 10);
}

// A search cut short within an iteration still answers for every move: each once, the best
// first, the value the best move's; and the move it plays is one it searched to the end.
TEST(AnalysisTest, SearchCutWithinAnIterationKeepsEveryMove)
{
    CKaltoSearch search(nullptr, 16);
    std::mt19937 random(5);
    for (int nSample = 0; nSample < 40; ++nSample)
    {
        // 30 seeds, beyond the ranking's reach: each put in a random hole.
        uint8_t aBoard[KALTO_HOLES] = {};
        for (int nSeed = 0; nSeed < 30; ++nSeed)
            ++aBoard[random() % KALTO_HOLES];
        SKaltoLine aLines[KALTO_SIDE_HOLES];
        int nTerminal;
        int nLines = KaltoLines(aBoard, aLines, nTerminal);
        if (nLines < 2)
            continue;
        for (uint64_t nNodes : { 700, 5000, 40000 })
        {
            search.Clear();
            SKaltoSearchLimits limits;
            limits.nMaxNodes = nNodes + random() % 500;
            limits.bAllMoves = false;
            SKaltoSearchResult result = search.Search(aBoard, limits);
            ASSERT_EQ((int)result.moves.size(), nLines) << nSample;
            std::set<int> holes;
            for (size_t k = 0; k < result.moves.size(); ++k)
            {
                holes.insert(result.moves[k].nHole);
                if (k > 0)
                {
                    EXPECT_LE(result.moves[k].nScore, result.moves[k - 1].nScore);
                }
            }
            EXPECT_EQ((int)holes.size(), nLines);
            EXPECT_EQ(result.nValue, result.moves[0].nValue) << nSample;
            ASSERT_FALSE(result.pv.empty());
            bool bBest = false;
            for (int k = 0; k < result.Ties(); ++k)
                bBest |= result.pv[0] == result.moves[k].nHole;
            EXPECT_TRUE(bBest) << nSample;
        }
    }
}

class AnalyseCommandTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pDir = new CTempDir("kalto-analyse");
        SRun run = Sim({ "tables", "--seeds", "8", "--out", s_pDir->Path("eight seeds.tbl"), "--threads", "2" });
        ASSERT_EQ(run.nStatus, 0) << run.strErr;
        EXPECT_NE(run.strOut.find("tables seeds 8 positions 125970 bytes 126002"), std::string::npos) << run.strOut;
        EXPECT_NE(run.strErr.find("100%"), std::string::npos) << "no progress bar";
    }
    static void TearDownTestSuite()
    {
        delete s_pDir;
        s_pDir = nullptr;
    }
    static std::string Tables() { return s_pDir->Path("eight seeds.tbl"); }
    static CTempDir *s_pDir;
};
CTempDir *AnalyseCommandTest::s_pDir = nullptr;

TEST_F(AnalyseCommandTest, FixedPositions)
{
    struct SCase
    {
        std::vector<std::string> args;
        std::string strOut;   // without the last line (depth, nodes, speed)
    } aCases[] = {
        // Hole 5 would take both of player one's seeds, so it takes nothing; player one cannot
        // reach player two's empty side, and player two receives the two seeds left.
        { { "analyse", "0 0 0 0 0 1 1 0 0 0 0 0 23 23 2" }, "value 2 exact\nmove 5 2 exact\npv 5\n" },
        // The same seen from player one, through the tables.
        { { "analyse", "1 0 0 0 0 0 0 0 0 0 0 1 23 23 1", "--tables", Tables() }, "value 2 exact\nmove 11 2 exact\npv 11\n" },
        // Hole 11 takes the 3 of hole 1 (hole 0 then holds 1); player two cannot reach player
        // one's empty side, so player one also receives the 3 seeds left.
        { { "analyse", "0 2 2 0 0 0 0 0 0 0 0 2 20 22 1", "--tables", Tables() }, "value 6 exact\nmove 11 6 exact\npv 11\n" },
        // Hole 5 would take all of player one's seeds now; hole 4 first, then hole 5 takes 2
        // and player two receives the last seed: equal moves in hole order, and the line.
        { { "analyse", "0 0 0 0 1 1 1 0 0 0 0 0 22 23 2", "--tables", Tables() },
          "value 3 exact\nmove 4 3 exact\nmove 5 3 exact\npv 4 6 5\n" },
    };
    for (const SCase &c : aCases)
    {
        SRun run = Sim(c.args);
        ASSERT_EQ(run.nStatus, 0) << run.strErr;
        std::vector<std::string> lines = Lines(run.strOut);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().compare(0, 6, "depth "), 0) << lines.back();
        EXPECT_EQ(run.strOut.substr(0, run.strOut.size() - lines.back().size() - 1), c.strOut) << c.args[1];
    }

    // From the start, a short search: one line per legal move, best first, then the line.
    SRun run = Sim({ "analyse", START, "--depth", "6", "--tables", Tables() });
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    std::vector<std::string> lines = Lines(run.strOut);
    ASSERT_EQ(lines.size(), 9u) << run.strOut;
    int nValue = 0, nPrevious = 100, nHole = -1, nDepth = -1;
    char szProof[16];
    ASSERT_EQ(sscanf(lines[0].c_str(), "value %d %15s", &nValue, szProof), 2);
    EXPECT_STREQ(szProof, "estimate");
    for (int i = 1; i <= 6; ++i)
    {
        int v;
        ASSERT_EQ(sscanf(lines[i].c_str(), "move %d %d estimate", &nHole, &v), 2) << lines[i];
        EXPECT_TRUE(nHole >= 6 && nHole <= 11);
        EXPECT_LE(v, nPrevious);
        EXPECT_EQ(i == 1 ? v : nValue, nValue);
        nPrevious = v;
    }
    EXPECT_EQ(lines[7].compare(0, 2, "pv"), 0);
    ASSERT_EQ(sscanf(lines[8].c_str(), "depth %d", &nDepth), 1);
    EXPECT_EQ(nDepth, 6);
}

// A search given only a depth beyond a few seconds' work says how far it has come, depth by depth,
// and answers as the search of that depth does.
TEST_F(AnalyseCommandTest, ADeepSearchShowsEachDepthItFinished)
{
    SRun run = Sim({ "analyse", START, "--depth", "14", "--no-tables" });
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_NE(run.strErr.find("kalto-sim: depth 12 of 14: value "), std::string::npos) << run.strErr;
    EXPECT_NE(run.strErr.find("kalto-sim: depth 13 of 14: value "), std::string::npos) << run.strErr;
    EXPECT_EQ(run.strErr.find("depth 14 of 14"), std::string::npos) << run.strErr;
    EXPECT_NE(run.strOut.find("\ndepth 14 nodes "), std::string::npos) << run.strOut;
}

TEST_F(AnalyseCommandTest, Errors)
{
    std::string strDamaged = s_pDir->Path("damaged.tbl"), strForeign = s_pDir->Path("foreign.tbl");
    std::string strData = ReadWholeFile(Tables());
    strData[1000] ^= 0x40;
    ASSERT_TRUE(WriteWholeFile(strDamaged, strData));
    ASSERT_TRUE(WriteWholeFile(strForeign, std::string("just some text, not tables at all\n")));
    // A FIFO in place of a game record must not hold the review up.
    const std::string strFifo = s_pDir->Path("game.fifo");
    unlink(strFifo.c_str());
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0644), 0);
    struct SCase
    {
        std::vector<std::string> args;
        const char *szMessage;
    } aCases[] = {
        { { "analyse", START, "--tables", strDamaged }, "is damaged" },
        { { "analyse", START, "--tables", strForeign }, "not a tables file written by kalto-sim tables" },
        { { "analyse", START, "--tables", s_pDir->Path("missing.tbl") }, "cannot open" },
        { { "analyse", START, "--depth", "4", "--time-ms", "10" }, "one of --depth" },
        { { "choose", "expert", "1", START, "--nodes", "50", "--time-ms", "10" }, "one of --depth" },
        { { "analyse", START, "--tables", Tables(), "--no-tables" }, "not both" },
        { { "choose", "alphabeta:0", "1", START }, "at least 1" },
        { { "choose", "alphabeta:x", "1", START }, "not a number" },
        { { "choose", "expert:1,2,3", "1", START }, "four weights" },
        { { "analyse", START, "--depth", "0" }, "at least 1" },
        { { "analyse", START, "--depth" }, "needs a value" },
        { { "analyse", START, "--colour", "red" }, "unknown option" },
        { { "analyse", "4 4 4" }, "15 integers" },
        { { "analyse", "1 1 1 0 0 0 0 0 0 0 0 0 20 25 2" }, "over" },
        { { "review", s_pDir->Path("missing.txt") }, "cannot open" },
        { { "review", strFifo }, "is not a regular file" },
        { { "play", "--games", "1", "--seed", "1", "--one", "expert", "--two", "hard", "--tables", strDamaged }, "damaged" },
        { { "tables", "--seeds", "40", "--out", s_pDir->Path("x.tbl") }, "too large" },
        { { "tables", "--seeds", "2", "--out", "" }, "--out needs a file name" },
        // A search of no nodes would never answer, whichever command asks for it.
        { { "choose", "expert", "1", START, "--nodes", "0" }, "the number of nodes must be at least 1" },
        { { "play", "--games", "1", "--seed", "1", "--one", "expert", "--two", "hard", "--nodes", "0" },
          "the number of nodes must be at least 1" },
        { { "analyse", START, "--nodes", "0" }, "the number of nodes must be at least 1" },
        { { "review", s_pDir->Path("missing.txt"), "--nodes", "0" }, "the number of nodes must be at least 1" },
    };
    for (const SCase &c : aCases)
    {
        SRun run = Sim(c.args);
        EXPECT_EQ(run.nStatus, 2) << c.szMessage;
        EXPECT_NE(run.strErr.find(c.szMessage), std::string::npos) << run.strErr;
        EXPECT_TRUE(run.strOut.empty()) << c.szMessage << ": " << run.strOut;
    }
    // An output that cannot be written ends as the other programs' do.
    SRun run = Sim({ "tables", "--seeds", "8", "--out", s_pDir->Path("no/such/folder/x.tbl") });
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.strErr.find("cannot create a file beside"), std::string::npos) << run.strErr;
}

TEST_F(AnalyseCommandTest, ReviewOfAShortGame)
{
    std::string strGame = s_pDir->Path("game.txt");
    ASSERT_TRUE(WriteWholeFile(strGame, std::string("# a short game\n8\n3   # player two answers\n\n10\n1\n11")));
    SRun run = Sim({ "review", strGame, "--depth", "6", "--tables", Tables() });
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    std::vector<std::string> lines = Lines(run.strOut);
    ASSERT_EQ(lines.size(), 6u) << run.strOut;
    const char *aszMovers[5] = { "one", "two", "one", "two", "one" };
    const int anHoles[5] = { 8, 3, 10, 1, 11 };
    SKaltoPosition pos = {};
    for (int i = 0; i < KALTO_HOLES; ++i)
        pos.aSeeds[i] = 4;
    pos.bTurnPlayerOne = 1;
    KaltoPreparePosition(pos);
    for (int k = 0; k < 5; ++k)
    {
        int nMove, nHole, nBefore, nAfter;
        char szMover[8], szBefore[16], szAfter[16];
        ASSERT_EQ(sscanf(lines[k].c_str(), "%d %7s %d before %d %15s after %d %15s", &nMove, szMover, &nHole, &nBefore,
                         szBefore, &nAfter, szAfter),
                  7)
            << lines[k];
        EXPECT_EQ(nMove, k + 1);
        EXPECT_STREQ(szMover, aszMovers[k]);
        EXPECT_EQ(nHole, anHoles[k]);
        // The values are those of analyse on the same position with the same budget.
        std::string strPos;
        for (int i = 0; i < KALTO_HOLES; ++i)
            strPos += std::to_string(pos.aSeeds[i]) + " ";
        strPos += std::to_string(pos.aScores[0]) + " " + std::to_string(pos.aScores[1]) + (pos.bTurnPlayerOne ? " 1" : " 2");
        std::vector<std::string> analysis = Lines(Sim({ "analyse", strPos, "--depth", "6", "--tables", Tables() }).strOut);
        ASSERT_GE(analysis.size(), 3u);
        EXPECT_EQ(analysis[0], "value " + std::to_string(nBefore) + " " + szBefore);
        EXPECT_NE(std::find(analysis.begin(), analysis.end(),
                            "move " + std::to_string(nHole) + " " + std::to_string(nAfter) + " " + szAfter),
                  analysis.end())
            << lines[k];
        bool bBetter = nAfter < nBefore;
        EXPECT_EQ(lines[k].find(" best ") != std::string::npos, bBetter) << lines[k];
        if (bBetter)
        {
            EXPECT_NE(lines[k].find(" best " + analysis[1].substr(5, analysis[1].find(' ', 5) - 5)), std::string::npos)
                << lines[k];
        }
        EXPECT_EQ(lines[k].find(" mistake") != std::string::npos, nBefore - nAfter >= 4) << lines[k];
        KaltoPlayMove(pos, nHole);
    }
    EXPECT_EQ(lines[5].rfind("end one 0 two 0 going on", 0), 0u) << lines[5];

    // A bad record is refused before anything is printed, naming its line.
    struct SCase
    {
        const char *szRecord;
        const char *szMessage;
    } aCases[] = {
        { "8\n9\n", "line 2: hole 9 may not be played by player two" },
        { "8\n3 4\n", "line 2: one hole a line" },
        { "8\nx\n", "line 2: the hole is not a number" },
        { "# nothing\n", "holds no moves" },
        { "12\n", "line 1: the hole is too large" },
    };
    for (const SCase &c : aCases)
    {
        ASSERT_TRUE(WriteWholeFile(strGame, std::string(c.szRecord)));
        SRun bad = Sim({ "review", strGame, "--depth", "2" });
        EXPECT_EQ(bad.nStatus, 2) << c.szMessage;
        EXPECT_NE(bad.strErr.find(c.szMessage), std::string::npos) << bad.strErr;
        EXPECT_TRUE(bad.strOut.empty()) << bad.strOut;
    }
}

// A record of random moves up to the third standing of a position: review ends there, and a
// move after it is refused.
TEST_F(AnalyseCommandTest, ReviewEndsAtARepetition)
{
    SRandomState random;
    CKaltoHistory history;
    std::string strRecord;
    for (uint32_t dwSeed = 1; !history.EndsByRepetition(); ++dwSeed)
    {
        ASSERT_LT(dwSeed, 100u);
        SeedRandom(random, dwSeed);
        SKaltoPosition start = {};
        for (int i = 0; i < KALTO_HOLES; ++i)
            start.aSeeds[i] = 4;
        start.bTurnPlayerOne = 1;
        KaltoPreparePosition(start);
        history.Start(start);
        strRecord.clear();
        while (!history.Last().pos.bOver && history.Moves() < 1000)
        {
            std::vector<int> holes;
            for (int i = 0; i < KALTO_HOLES; ++i)
                if (KaltoCanPlay(history.Last().pos, i))
                    holes.push_back(i);
            int nHole = holes[RandomIndex(random, (int)holes.size())];
            strRecord += std::to_string(nHole) + "\n";
            history.Play(nHole);
        }
        ASSERT_TRUE(WriteWholeFile(s_pDir->Path("circling.txt"), strRecord));
    }
    SRun run = Sim({ "review", s_pDir->Path("circling.txt"), "--depth", "1", "--tables", Tables() });
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    const SKaltoPosition &end = history.Last().pos;
    std::string strEnd = "end one " + std::to_string(end.aScores[0]) + " two " + std::to_string(end.aScores[1]) +
                         " over by repetition";
    EXPECT_EQ(Lines(run.strOut).back().rfind(strEnd, 0), 0u) << Lines(run.strOut).back();

    // The side to move could still play, but the game is over.
    SKaltoPosition next = end;
    next.bOver = 0;
    int nHole = 0;
    while (!KaltoCanPlay(next, nHole))
        ++nHole;
    ASSERT_TRUE(WriteWholeFile(s_pDir->Path("circling.txt"), strRecord + std::to_string(nHole) + "\n"));
    run = Sim({ "review", s_pDir->Path("circling.txt"), "--depth", "1", "--tables", Tables() });
    EXPECT_EQ(run.nStatus, 2);
    EXPECT_NE(run.strErr.find("line " + std::to_string(history.Moves() + 1) + ": the game has ended by repetition"),
              std::string::npos)
        << run.strErr;
}

TEST_F(AnalyseCommandTest, ExpertPlaysAReproducibleMatch)
{
    std::vector<std::string> args = { "play", "--games", "4", "--seed", "3", "--one", "expert", "--two", "hard",
                                      "--nodes", "3000", "--tables", Tables() };
    SRun a = Sim(args), b = Sim(args);
    ASSERT_EQ(a.nStatus, 0) << a.strErr;
    EXPECT_EQ(a.strOut, b.strOut);
    long nHardWins = -1;
    size_t nAt = a.strOut.find("two (hard) wins:");
    ASSERT_NE(nAt, std::string::npos) << a.strOut;
    sscanf(a.strOut.c_str() + nAt, "two (hard) wins: %ld", &nHardWins);
    EXPECT_EQ(nHardWins, 0) << a.strOut;

    // Player two's side through the same search; the draw picks among equal best moves. Both
    // holes win all three seeds (hole 5's capture would be void now, but comes back later).
    std::set<std::string> picks;
    for (int nSeed = 1; nSeed <= 12; ++nSeed)
    {
        SRun run = Sim({ "choose", "expert", std::to_string(nSeed), "0 0 0 0 1 1 1 0 0 0 0 0 22 23 2", "--tables", Tables() });
        ASSERT_EQ(run.nStatus, 0) << run.strErr;
        picks.insert(run.strOut);
    }
    EXPECT_EQ(picks, (std::set<std::string>{ "4\n", "5\n" }));
}

// The reference level looks exactly D moves ahead and counts only captures.
TEST(AnalysisTest, PlainAlphaBetaSeesItsDepth)
{
    // Player two: only hole 4 takes something now (the 2 of hole 6), but then player one's
    // hole 11 takes 8 back; after hole 3 nothing is taken either way.
    const char *szPos = "1 1 1 1 2 0 1 0 0 0 0 4 18 19 2";
    struct SCase
    {
        const char *szLevel;
        const char *szHole;
    } aCases[] = { { "alphabeta:1", "4\n" }, { "alphabeta:2", "3\n" } };
    for (const SCase &c : aCases)
        for (const char *szSeed : { "1", "2", "3" })
        {
            SRun run = Sim({ "choose", c.szLevel, szSeed, szPos });
            ASSERT_EQ(run.nStatus, 0) << run.strErr;
            EXPECT_EQ(run.strOut, c.szHole) << c.szLevel;
        }
}

// Another thread ends a search that has no limit of its own; one cancelled before it began
// still names a hole that may be played.
TEST(AnalysisTest, SearchEndsWhenCancelled)
{
    SKaltoPosition pos = {};
    for (int i = 0; i < KALTO_HOLES; ++i)
        pos.aSeeds[i] = 4;
    pos.bTurnPlayerOne = 1;
    KaltoPreparePosition(pos);
    CKaltoSearch search(nullptr, 16);
    std::atomic<bool> bCancel(false);
    SKaltoSearchLimits limits;
    limits.pCancel = &bCancel;
    std::thread canceller([&bCancel]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bCancel = true;
    });
    int nHole = search.ChooseMove(pos, limits);
    canceller.join();
    EXPECT_TRUE(KaltoCanPlay(pos, nHole)) << nHole;
    nHole = search.ChooseMove(pos, limits);
    EXPECT_TRUE(KaltoCanPlay(pos, nHole)) << nHole;

    pos.bOver = 1;
    EXPECT_EQ(search.ChooseMove(pos, limits), (int)KALTO_NO_HOLE);
}

// Without flags the tables are written to, and read from, the user's data folder: the whole
// file of the most seeds there, whatever else the folder holds.
TEST(AnalysisTest, TablesInTheUserDataFolder)
{
    CTempDir dir("kalto-data");
    ASSERT_EQ(setenv("XDG_DATA_HOME", dir.Path().c_str(), 1), 0);
    for (const char *szSeeds : { "8", "6" })
    {
        SRun run = Sim({ "tables", "--seeds", szSeeds, "--threads", "2" });
        ASSERT_EQ(run.nStatus, 0) << run.strErr;
    }
    EXPECT_NE(ReadWholeFile(dir.Path("kalto/endgame-8.tbl")), "");
    ASSERT_TRUE(WriteWholeFile(dir.Path("kalto/notes.txt"), std::string("KALTOTBL but not tables")));
    // A build of 12 seeds stopped while writing: a whole header, values cut short.
    std::string strCut = ReadWholeFile(dir.Path("kalto/endgame-8.tbl")).substr(0, 4096);
    const uint64_t nTwelve = KaltoBoardCount(12);
    for (int i = 0; i < 4; ++i)
        strCut[12 + i] = (char)(12 >> (8 * i));
    for (int i = 0; i < 8; ++i)
        strCut[16 + i] = (char)(nTwelve >> (8 * i));
    ASSERT_TRUE(WriteWholeFile(dir.Path("kalto/endgame-12.tbl.aB3xYz"), strCut));
    // Eight seeds: the tables answer at once (depth 0), unless they are turned off.
    const char *szEight = "1 1 1 1 0 0 0 0 1 1 1 1 20 20 1";
    struct SCase
    {
        std::vector<std::string> extra;
        bool bFromTables;
    } aCases[] = { { {}, true }, { { "--no-tables" }, false }, { { "--tables", dir.Path("kalto/endgame-6.tbl") }, false } };
    for (const SCase &c : aCases)
    {
        std::vector<std::string> args = { "analyse", szEight, "--depth", "3" };
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        SRun run = Sim(args);
        ASSERT_EQ(run.nStatus, 0) << run.strErr;
        EXPECT_EQ(run.strOut.find("depth 0 ") != std::string::npos, c.bFromTables) << run.strOut;
    }
    // A whole file of ten seeds whose values do not match its checksum is passed over, with one
    // line, for the sound one of eight; named itself it is an error.
    std::string strDamaged = ReadWholeFile(dir.Path("kalto/endgame-8.tbl")).substr(0, 32);
    const uint64_t nTen = KaltoBoardCount(10);
    for (int i = 0; i < 4; ++i)
        strDamaged[12 + i] = (char)(10 >> (8 * i));
    for (int i = 0; i < 8; ++i)
        strDamaged[16 + i] = (char)(nTen >> (8 * i));
    strDamaged += std::string(nTen, '\0');
    ASSERT_TRUE(WriteWholeFile(dir.Path("kalto/endgame-10.tbl"), strDamaged));
    SRun run = Sim({ "analyse", szEight, "--depth", "3" });
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_NE(run.strOut.find("depth 0 "), std::string::npos) << run.strOut;
    const std::string strLine = "kalto-sim: " + dir.Path("kalto/endgame-10.tbl") +
                                " is damaged: its checksum does not match its contents: passed over\n";
    EXPECT_EQ(run.strErr, strLine);
    run = Sim({ "analyse", szEight, "--depth", "3", "--tables", dir.Path("kalto/endgame-10.tbl") });
    EXPECT_EQ(run.nStatus, 2);
    EXPECT_NE(run.strErr.find("is damaged: its checksum does not match"), std::string::npos) << run.strErr;
    unsetenv("XDG_DATA_HOME");
}

// A position the game has already stood in counts as a return: the move that goes back to it
// is worth nothing more, and the expert takes the next best instead.
TEST(AnalysisTest, GameLineCountsAsReturns)
{
    std::mt19937 random(11);
    CKaltoSearch search(nullptr, 16);
    SKaltoSearchLimits limits;
    limits.nMaxDepth = 4;
    int nChecked = 0;
    for (int nSample = 0; nSample < 2000 && nChecked < 5; ++nSample)
    {
        SKaltoPosition pos = {};
        int nLeft = 30;
        for (int i = 0; i < KALTO_HOLES; ++i)
        {
            pos.aSeeds[i] = (uint8_t)std::min<int>(nLeft, (int)(random() % 6));
            nLeft -= pos.aSeeds[i];
        }
        pos.aScores[0] = (uint8_t)(KALTO_SEEDS - 30 + nLeft);
        pos.bTurnPlayerOne = random() % 2;
        KaltoPreparePosition(pos);
        if (pos.bOver)
            continue;
        uint8_t aView[KALTO_HOLES];
        KaltoViewOf(pos, aView);
        SKaltoSearchResult all = search.Search(aView, limits);
        // A best move that takes nothing, clearly above the second, which is above nothing.
        if (all.moves.size() < 2 || all.moves[1].nScore <= 0 || all.moves[0].nScore <= all.moves[1].nScore + 8)
            continue;
        int nBest = KaltoGameHole(pos, all.moves[0].nHole);
        SKaltoPosition after = pos;
        ASSERT_TRUE(KaltoPlayMove(after, nBest));
        if (KaltoBoardSeeds(aView) != KaltoSideTotal(after.aSeeds, true) + KaltoSideTotal(after.aSeeds, false) ||
            after.bOver)
            continue;
        EXPECT_EQ(search.ChooseMove(pos, limits), nBest) << nSample;
        std::vector<SKaltoPosition> line = { after };
        EXPECT_EQ(search.ChooseMove(pos, limits, nullptr, &line), KaltoGameHole(pos, all.moves[1].nHole)) << nSample;
        ++nChecked;
    }
    EXPECT_EQ(nChecked, 5);
}
} // namespace
