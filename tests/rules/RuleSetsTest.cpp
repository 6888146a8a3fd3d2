// Our rules and abapa differ only in how a game ends: hand-worked starvations and cycles under
// both, through the complete move, the history and the phase machine, and a saved abapa game.
#include <gtest/gtest.h>

#include "game/KaltoAnalysis.h"
#include "game/KaltoHistory.h"
#include "tests/rules/RulesTestUtil.h"
#include "tests/support/TempDirTest.h"

namespace
{
struct SStarveCase
{
    const char *szName;
    std::vector<int> counts;
    int nScoreOne, nScoreTwo;
    bool bPlayerOne;
    int nHole;
    int anKalto[2];   // final scores under our rules
    int anAbapa[2];   // under abapa
};

const SStarveCase g_aStarveCases[] = {
    // Player one's last seed makes hole 0 a 2 (its capture would bare player two: void); player
    // one's side is empty and hole 0 cannot reach it.
    { "MoverEmptiesOwnSideAndCannotBeFed", { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 }, 20, 26, true, 11, { 22, 26 },
      { 20, 28 } },
    // The same with the sides exchanged.
    { "PlayerTwoEmptiesOwnSide", { 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0 }, 30, 16, false, 5, { 30, 18 }, { 32, 16 } },
    // Player two takes the 2 of hole 6 and empties its own side; player one's three single
    // seeds cannot reach it: ours gives them to player two, abapa leaves them to player one.
    { "CaptureThenNoFeed", { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0 }, 20, 23, false, 5, { 20, 28 }, { 23, 25 } },
};

class StarveTest : public ::testing::TestWithParam<SStarveCase>
{
};

TEST_P(StarveTest, EndsAsTheRulesSay)
{
    const SStarveCase &c = GetParam();
    for (int nRules : { KALTO_RULES_KALTO, KALTO_RULES_ABAPA })
    {
        const int *anExpected = nRules == KALTO_RULES_ABAPA ? c.anAbapa : c.anKalto;
        SKaltoPosition pos = MakePosition(c.counts, c.nScoreOne, c.nScoreTwo, c.bPlayerOne);
        pos.nRules = (uint8_t)nRules;
        ASSERT_TRUE(KaltoPlayMove(pos, c.nHole)) << KaltoRulesName(nRules);
        EXPECT_TRUE(pos.bOver) << KaltoRulesName(nRules);
        EXPECT_EQ(pos.aScores[0], anExpected[0]) << KaltoRulesName(nRules);
        EXPECT_EQ(pos.aScores[1], anExpected[1]) << KaltoRulesName(nRules);

        // The paced board collects the same seeds into the same stores.
        SRulesFixture f;
        f.SetBoard(c.counts, c.nScoreOne, c.nScoreTwo, c.bPlayerOne);
        f.rules.SetRuleSet((uint8_t)nRules);
        ASSERT_TRUE(f.rules.SelectHole(c.nHole));
        f.FinishMove();
        EXPECT_EQ(f.rules.Phase(), KALTO_PHASE_GAME_OVER) << KaltoRulesName(nRules);
        EXPECT_EQ(f.rules.Stores()[KALTO_STORE_ONE].nSeeds, anExpected[0]) << KaltoRulesName(nRules);
        EXPECT_EQ(f.rules.Stores()[KALTO_STORE_TWO].nSeeds, anExpected[1]) << KaltoRulesName(nRules);
        EXPECT_EQ(f.Total(), KALTO_SEEDS);
    }
}

INSTANTIATE_TEST_SUITE_P(RuleSets, StarveTest, ::testing::ValuesIn(g_aStarveCases),
                         [](const ::testing::TestParamInfo<SStarveCase> &info) { return info.param.szName; });

// The analysis's value of the mover that cannot play, from the mover's view (holes 0-5 its own).
TEST(RuleSetsTest, StarvedMoverValue)
{
    // The mover's side is empty: it cannot play, and the opponent's four seeds are left.
    const uint8_t aBoard[KALTO_HOLES] = { 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0 };
    SKaltoLine aLines[KALTO_SIDE_HOLES];
    int nTerminal;
    EXPECT_EQ(KaltoLines(aBoard, aLines, nTerminal, KALTO_RULES_KALTO), 0);
    EXPECT_EQ(nTerminal, 4);
    EXPECT_EQ(KaltoLines(aBoard, aLines, nTerminal, KALTO_RULES_ABAPA), 0);
    EXPECT_EQ(nTerminal, -4);
}

// Two seeds that chase each other round the board come back to the start after twelve moves.
TEST(RuleSetsTest, CycleEndsAbapaAtOnceAndOursAtTheThirdTime)
{
    const int aCycle[] = { 8, 3, 9, 4, 10, 5, 11, 0, 6, 1, 7, 2 };
    for (int nRules : { KALTO_RULES_KALTO, KALTO_RULES_ABAPA })
    {
        SKaltoPosition start = MakePosition({ 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0 }, 23, 23, true);
        start.nRules = (uint8_t)nRules;
        CKaltoHistory history;
        history.Start(start);
        int nMoves = 0;
        while (!history.Last().pos.bOver && nMoves < 100)
            ASSERT_TRUE(history.Play(aCycle[nMoves++ % 12])) << KaltoRulesName(nRules) << " move " << nMoves;
        const SKaltoPosition &end = history.Last().pos;
        EXPECT_TRUE(history.EndsByRepetition());
        if (nRules == KALTO_RULES_ABAPA)
        {
            EXPECT_EQ(nMoves, 12);
            EXPECT_EQ(end.aScores[0], 24);   // each side's seed to its owner
            EXPECT_EQ(end.aScores[1], 24);
            EXPECT_EQ(KaltoSideTotal(end.aSeeds, true) + KaltoSideTotal(end.aSeeds, false), 0);
        }
        else
        {
            EXPECT_EQ(nMoves, 24);
            EXPECT_EQ(end.aScores[0], 23);   // the two seeds go to nobody
            EXPECT_EQ(end.aScores[1], 23);
        }
    }
    // The phase machine ends the abapa game the same way.
    SRulesFixture f;
    f.SetBoard({ 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0 }, 23, 23, true);
    f.rules.SetRuleSet(KALTO_RULES_ABAPA);
    f.rules.StartHistory(f.rules.Position().Get());
    for (int nMove = 0; nMove < 12; ++nMove)
    {
        ASSERT_EQ(f.rules.Phase(), KALTO_PHASE_AWAIT_MOVE) << "move " << nMove;
        ASSERT_TRUE(f.rules.SelectHole(aCycle[nMove])) << "move " << nMove;
        f.FinishMove();
    }
    EXPECT_EQ(f.rules.Phase(), KALTO_PHASE_GAME_OVER);
    EXPECT_EQ(f.rules.Stores()[KALTO_STORE_ONE].nSeeds, 24);
    EXPECT_EQ(f.rules.Stores()[KALTO_STORE_TWO].nSeeds, 24);
    ASSERT_EQ(f.host.endings.size(), 1u);
}

class RuleSetsFileTest : public TempDirTest
{
protected:
    void TearDown() override { ASSERT_TRUE(RemoveTree(m_strDir)); }
};

// A saved game keeps its rules: ours in the file as it always was, abapa in one byte more.
TEST_F(RuleSetsFileTest, SavedGameKeepsItsRules)
{
    const std::string strPath = m_strDir + "/Kalto.savegame";
    for (int nRules : { KALTO_RULES_KALTO, KALTO_RULES_ABAPA })
    {
        SRulesFixture f;
        f.rules.SetNewGameRules((uint8_t)nRules);
        SetNoGameInProgress(f.flow, 0);
        SetPhase(f.rules, f.flow, KALTO_PHASE_DEAL);
        f.rules.NewGame();
        while (f.rules.Phase() == KALTO_PHASE_DEAL)
            f.rules.StepPhase();
        ASSERT_EQ(f.rules.RuleSet(), nRules);
        ASSERT_TRUE(f.rules.SaveGame(Widen(strPath).c_str(), f.host.look));
        std::vector<uint8_t> data = ReadFileBytes(strPath);
        EXPECT_EQ(data.size(), nRules == KALTO_RULES_ABAPA ? 139u : 138u);

        SRulesFixture g;   // new games under ours; the restored one keeps its rules
        ASSERT_TRUE(g.rules.LoadGame(Widen(strPath).c_str(), g.host.look));
        EXPECT_EQ(g.rules.RuleSet(), nRules);
        EXPECT_EQ(g.rules.Position().Get().nRules, nRules);
        if (nRules == KALTO_RULES_ABAPA)
        {
            data.back() = 2;   // no such rules: not offered
            ASSERT_TRUE(WriteWholeFile(strPath, data));
            EXPECT_FALSE(g.rules.HasResumableGame(Widen(strPath).c_str()));
        }
    }
    EXPECT_EQ(KaltoRulesFromName("abapa"), KALTO_RULES_ABAPA);
    EXPECT_EQ(KaltoRulesFromName("kalto"), KALTO_RULES_KALTO);
    EXPECT_EQ(KaltoRulesFromName("oware"), -1);
    EXPECT_EQ(KaltoRulesFromName(nullptr), -1);
}
} // namespace
