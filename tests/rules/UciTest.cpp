// The engine protocol: its notation against our holes, a script of commands through the real
// kalto-sim uci with the answers expected (malformed ones answered, never a crash), and a match
// of the expert against kalto-sim uci itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/rules/RulesTestUtil.h"
#include "tests/support/TempDirTest.h"
#include "tools/kalto-sim/KaltoUci.h"

namespace
{
TEST(UciTest, MovesAndDiagramsMapOntoOurHoles)
{
    // South is player one (holes 6-11), North player two (0-5); both from their owner's left,
    // so the letters run in the order of sowing.
    const char *const szOrder = "ABCDEFabcdef";
    for (int k = 0; k < KALTO_HOLES; ++k)
    {
        int nHole = (KALTO_SIDE_HOLES + k) % KALTO_HOLES;
        EXPECT_EQ(KaltoHoleLetter(nHole), szOrder[k]);
        EXPECT_EQ(KaltoLetterHole(szOrder[k]), nHole);
    }
    EXPECT_EQ(KaltoLetterHole('G'), -1);
    EXPECT_EQ(KaltoLetterHole('1'), -1);
    EXPECT_EQ(KaltoHoleLetter(12), 0);

    SKaltoPosition pos = MakePosition({ 1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 7 }, 10, 10, false);
    EXPECT_EQ(KaltoDiagram(pos), "0-0-0-0-0-7-1-2-3-4-5-6-10-10-N");
    SKaltoPosition back;
    std::string strWhy;
    ASSERT_TRUE(KaltoParseDiagram(KaltoDiagram(pos), &back, &strWhy, KALTO_RULES_ABAPA)) << strWhy;
    EXPECT_EQ(memcmp(back.aSeeds, pos.aSeeds, KALTO_HOLES), 0);
    EXPECT_EQ(back.bTurnPlayerOne, 0);
    EXPECT_EQ(back.nRules, KALTO_RULES_ABAPA);
    EXPECT_EQ(memcmp(back.aPlayable, pos.aPlayable, KALTO_HOLES), 0);

    for (const char *szBad : { "4-4-4-4-4-4-4-4-4-4-4-4-0-0", "4-4-4-4-4-4-4-4-4-4-4-4-0-1-S",
                               "4-4-4-4-4-4-4-4-4-4-4-4-0-0-X", "4-4-4-4-4-4-4-4-4-4-4-x-4-0-S",
                               "4-4-4-4-4-4-4-4-4-4-4--4-0-S", "99-4-4-4-4-4-4-4-4-4-4-4-0-0-S" })
        EXPECT_FALSE(KaltoParseDiagram(szBad, &back, &strWhy, KALTO_RULES_KALTO)) << szBad;
}

class UciRunTest : public TempDirTest
{
protected:
    // Runs kalto-sim with szArgs, its input the script; what it printed.
    std::string Run(const std::string &strArgs, const std::string &strScript, int *pStatus = nullptr)
    {
        const std::string strIn = m_strDir + "/in.txt";
        EXPECT_TRUE(WriteWholeFile(strIn, strScript));
        std::string strCommand = std::string(KALTO_SIM_PATH) + " " + strArgs + " < " + strIn + " 2>&1";
        FILE *pPipe = popen(strCommand.c_str(), "r");
        std::string strOut;
        char aBuffer[4096];
        size_t n;
        while (pPipe && (n = fread(aBuffer, 1, sizeof(aBuffer), pPipe)) > 0)
            strOut.append(aBuffer, n);
        int nStatus = pPipe ? pclose(pPipe) : -1;
        if (pStatus)
            *pStatus = nStatus;
        return strOut;
    }
};

TEST_F(UciRunTest, ScriptOfCommands)
{
    // The tables folder is the test's own, empty: "Tables <auto>" finds none.
    setenv("XDG_DATA_HOME", m_strDir.c_str(), 1);
    const std::string strOut = Run("uci",
                                   "uci\n"
                                   "isready\n"
                                   "ucinewgame\n"
                                   "position startpos moves A b\n"
                                   "go depth 3\n"
                                   "position fen 0-0-0-0-0-1-1-0-0-0-0-0-20-26-S\n"
                                   "go movetime 20\n"
                                   "setoption name Rules value abapa\n"
                                   "setoption name Hash value 4\n"
                                   "position fen 0-0-0-0-0-1-1-0-0-0-0-0-20-26-S moves F\n"
                                   "go nodes 500\n"
                                   // Malformed: answered, changing nothing.
                                   "position fen 4-4\n"
                                   "position startpos moves G\n"
                                   "position startpos moves A A\n"
                                   "position\n"
                                   "setoption name Rules value chess\n"
                                   "setoption name Nothing value 1\n"
                                   "setoption\n"
                                   "go depth x\n"
                                   "frobnicate\n"
                                   "\n"
                                   "go infinite\n"
                                   "isready\n"
                                   "stop\n"
                                   "quit\n"
                                   "isready\n");
    auto Has = [&strOut](const std::string &str) { return strOut.find(str) != std::string::npos; };
    EXPECT_EQ(strOut.compare(0, 25, "id name Kalto expert\nid a"), 0) << strOut;
    EXPECT_TRUE(Has("option name Rules type combo default kalto var kalto var abapa\n")) << strOut;
    EXPECT_TRUE(Has("option name Threads type spin")) << strOut;
    EXPECT_TRUE(Has("option name Tables type string")) << strOut;
    EXPECT_TRUE(Has("option name Book type check")) << strOut;
    EXPECT_TRUE(Has("uciok\nreadyok\n")) << strOut;
    EXPECT_TRUE(Has("info depth 3 score cp ")) << strOut;
    // South's one move, its last seed to North's f.
    EXPECT_TRUE(Has("pv F\nbestmove F\n")) << strOut;
    // After it the game is over (abapa or not): no move.
    EXPECT_TRUE(Has("bestmove (none)\n")) << strOut;
    EXPECT_TRUE(Has("info string bad position: a diagram has 15 fields")) << strOut;
    EXPECT_TRUE(Has("info string bad position: move G may not be played")) << strOut;
    EXPECT_TRUE(Has("info string bad position: move A may not be played")) << strOut;
    EXPECT_TRUE(Has("info string Rules takes kalto or abapa")) << strOut;
    EXPECT_TRUE(Has("info string no option Nothing")) << strOut;
    EXPECT_TRUE(Has("info string go depth needs a whole number")) << strOut;
    EXPECT_TRUE(Has("info string unknown command: frobnicate")) << strOut;
    // The infinite search answers readyok at once and its move only once stopped; nothing after quit.
    size_t nInfinite = strOut.rfind("readyok");
    ASSERT_NE(nInfinite, std::string::npos);
    EXPECT_NE(strOut.find("bestmove", nInfinite), std::string::npos) << strOut;
    size_t nBest = 0, nCount = 0;
    while ((nBest = strOut.find("bestmove ", nBest)) != std::string::npos)
        ++nCount, ++nBest;
    EXPECT_EQ(nCount, 4u) << strOut;   // depth 3, movetime, nodes, infinite
    EXPECT_EQ(strOut.find("ERROR"), std::string::npos);
}

TEST_F(UciRunTest, MatchAgainstItself)
{
    setenv("XDG_DATA_HOME", m_strDir.c_str(), 1);
    int nStatus;
    const std::string strOut =
        Run(std::string("match --engine \"") + KALTO_SIM_PATH + " uci\" --games 2 --nodes 3000 --rules abapa", "", &nStatus);
    EXPECT_EQ(nStatus, 0) << strOut;
    EXPECT_EQ(strOut.find("game 1: expert south "), 0u) << strOut;
    EXPECT_NE(strOut.find("\ngame 2: expert north "), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("summary: 2 games, seed 1, move limit 1000, rules abapa\n"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("  forfeits:                0"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("  unfinished:              0"), std::string::npos) << strOut;

    // A program that is no engine, and one that is not there.
    EXPECT_NE(Run("match --engine /nonexistent/engine", "", &nStatus).find("cannot run /nonexistent/engine"),
              std::string::npos);
    EXPECT_NE(nStatus, 0);
}
} // namespace
