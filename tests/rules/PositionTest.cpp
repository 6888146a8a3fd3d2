// The position type: its two verbs undo each other exactly, its text is the protocol's diagram,
// and its move tree counts as the rules' does.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "game/KaltoPosition.h"
#include "game/KaltoRecord.h"
#include "tests/rules/RulesTestUtil.h"

namespace
{
bool Same(const SKaltoPosition &a, const SKaltoPosition &b)
{
    return memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(PositionTest, TakingBackRestoresEveryPositionOfAGame)
{
    // Random games to their end under both rule sets, then every move taken back.
    for (int nRules : { KALTO_RULES_KALTO, KALTO_RULES_ABAPA })
        for (uint32_t dwSeed = 1; dwSeed <= 40; ++dwSeed)
        {
            std::mt19937 random(dwSeed);
            CKaltoPosition position(nRules);
            std::vector<SKaltoPosition> seen = { position.Get() };
            while (!position.IsOver() && position.Moves() < 300)
            {
                std::vector<int> holes;
                for (int h = 0; h < KALTO_HOLES; ++h)
                    if (position.CanPlay(h))
                        holes.push_back(h);
                ASSERT_FALSE(holes.empty());
                const int nHole = holes[random() % holes.size()];
                SKaltoPosition expected = position.Get();
                ASSERT_TRUE(KaltoPlayMove(expected, nHole));
                ASSERT_TRUE(position.Play(nHole));
                ASSERT_TRUE(Same(position.Get(), expected)) << "seed " << dwSeed << " move " << position.Moves();
                seen.push_back(position.Get());
            }
            while (position.Moves() > 0)
            {
                ASSERT_TRUE(position.TakeBack());
                seen.pop_back();
                ASSERT_TRUE(Same(position.Get(), seen.back())) << "seed " << dwSeed;
            }
            EXPECT_FALSE(position.TakeBack());
            EXPECT_TRUE(Same(position.Get(), CKaltoPosition(nRules).Get()));
        }
}

TEST(PositionTest, AMoveThatMayNotBePlayedChangesNothing)
{
    CKaltoPosition position;
    const SKaltoPosition before = position.Get();
    for (int nHole : { -1, 0, 5, 12 })   // off the board, or player two's at the start
        EXPECT_FALSE(position.Play(nHole)) << nHole;
    EXPECT_EQ(position.Moves(), 0);
    EXPECT_TRUE(Same(position.Get(), before));
}

TEST(PositionTest, TextIsTheDiagram)
{
    CKaltoPosition start;
    EXPECT_EQ(start.Text(), "4-4-4-4-4-4-4-4-4-4-4-4-0-0-S");
    ASSERT_TRUE(start.Play(KaltoLetterHole('A')));
    CKaltoPosition read;
    ASSERT_TRUE(CKaltoPosition::FromText(start.Text(), &read));
    EXPECT_TRUE(Same(read.Get(), start.Get())) << start.Text();
    EXPECT_EQ(read.Moves(), 0);

    std::string strWhy;
    EXPECT_FALSE(CKaltoPosition::FromText("4-4-4-4-4-4-4-4-4-4-4-4-0-S", &read, &strWhy));
    EXPECT_FALSE(strWhy.empty());
    EXPECT_FALSE(CKaltoPosition::FromText("5-4-4-4-4-4-4-4-4-4-4-4-0-0-S", &read, &strWhy)) << "49 seeds";
}

TEST(PositionTest, PerftCountsTheMoveTreeAndLeavesThePosition)
{
    CKaltoPosition position;
    const SKaltoPosition before = position.Get();
    const uint64_t anExpected[] = { 1, 6, 36, 190, 1014, 5219 };
    for (int d = 0; d < 6; ++d)
        EXPECT_EQ(position.Perft(d), anExpected[d]) << "depth " << d;
    EXPECT_TRUE(Same(position.Get(), before));
    EXPECT_EQ(position.Moves(), 0);
}

// The rules' position takes each move the paced board sows by its verb, a move restored in its
// sowing too: a board gone astray from the one move would leave it a bare copy of the holes.
TEST(PositionTest, TheRulesPlayEachMoveOnTheirPosition)
{
    SRulesFixture f;
    SetOnePlayer(f.flow, false);
    f.SetBoard({ 5, 1, 3, 0, 6, 2, 4, 3, 7, 1, 2, 4 }, 6, 4, true);
    CKaltoPosition expected(f.rules.Position().Get());
    for (int nMove = 1; nMove <= 8; ++nMove)
    {
        int nHole = -1;
        for (int h = 0; h < KALTO_HOLES; ++h)
            if (f.rules.CanSelectHole(h) && (nHole < 0 || f.rules.Holes()[h].nSeeds > f.rules.Holes()[nHole].nSeeds))
                nHole = h;
        ASSERT_GE(nHole, 0) << "move " << nMove;
        ASSERT_TRUE(expected.Play(nHole, true));
        ASSERT_TRUE(f.rules.SelectHole(nHole));
        if (f.rules.Holes()[nHole].nSeeds > 2)
        {
            // Saved two seeds into the sowing, the game restored goes on from the chosen board.
            f.rules.StepPhase();
            f.rules.StepPhase();
            SRulesFixture g;
            SetOnePlayer(g.flow, false);
            g.rules.SetRuleSet(f.rules.RuleSet());
            SetPhase(g.rules, g.flow, KALTO_PHASE_NONE);
            g.rules.RestoreBoard(f.rules.StoredBoard());
            EXPECT_TRUE(Same(g.rules.Position().Get(), f.rules.Position().Get())) << "move " << nMove;
            g.FinishMove();
            EXPECT_EQ(g.rules.Position().Moves(), 1) << "move " << nMove;
            EXPECT_TRUE(Same(g.rules.Position().Get(), expected.Get())) << "move " << nMove;
        }
        f.FinishMove();
        EXPECT_EQ(f.rules.Position().Moves(), nMove);
        EXPECT_TRUE(Same(f.rules.Position().Get(), expected.Get())) << "move " << nMove;
        if (expected.IsOver())
            break;
    }
}
} // namespace
