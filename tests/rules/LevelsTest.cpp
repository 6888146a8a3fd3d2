// The computer's levels on positions built for each of their rules. Flags come from the
// evaluation after player one's move, as in the game.
#include <gtest/gtest.h>

#include "game/KaltoLevels.h"
#include "tests/rules/RulesTestUtil.h"

namespace
{
struct SBoard
{
    SHole aHoles[KALTO_HOLES];
};

SBoard Board(const std::vector<int> &counts)
{
    SBoard board = {};
    uint8_t aSeeds[KALTO_HOLES];
    for (int i = 0; i < KALTO_HOLES; ++i)
        aSeeds[i] = (uint8_t)counts[i];
    SKaltoEval eval;
    KaltoEvaluate(aSeeds, true, eval, true);
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        board.aHoles[i].nSeeds = aSeeds[i];
        board.aHoles[i].bPlayable = eval.aPlayable[i];
        board.aHoles[i].bCapturesNothing = eval.aCapturesNothing[i];
    }
    return board;
}

int Choose(int nLevel, const SBoard &board, uint32_t dwSeed)
{
    SRandomState random;
    SeedRandom(random, dwSeed);
    SBoard copy = board;
    int nHole = ChooseMove(nLevel, copy.aHoles, random);
    EXPECT_EQ(memcmp(&copy, &board, sizeof(board)), 0) << "a level changed the board";
    return nHole;
}

// The hole the random draw of the fallback lands on (before the hole 5 step).
int DrawnCandidate(const SBoard &board, uint32_t dwSeed)
{
    std::vector<int> list;
    for (int i = 0; i < KALTO_SIDE_HOLES; ++i)
        if (board.aHoles[i].bPlayable)
            list.push_back(i);
    SRandomState random;
    SeedRandom(random, dwSeed);
    return list[RandomIndex(random, (int)list.size())];
}

TEST(LevelsTest, SinglePlayableHoleIsAlwaysChosen)
{
    for (int nHole : { 0, 3, 5 })
    {
        std::vector<int> counts = { 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4 };
        counts[nHole] = 2;
        SBoard board = Board(counts);
        for (int nLevel = KALTO_LEVEL_EASY; nLevel <= KALTO_LEVEL_HARD; ++nLevel)
            for (uint32_t dwSeed = 1; dwSeed <= 20; ++dwSeed)
                EXPECT_EQ(Choose(nLevel, board, dwSeed), nHole) << "level " << nLevel;
    }
}

TEST(LevelsTest, EasyDrawsUniformlyAmongPlayableHoles)
{
    SBoard board = Board({ 1, 0, 2, 0, 3, 4, 4, 4, 4, 4, 4, 4 });
    int anCount[KALTO_SIDE_HOLES] = {};
    for (uint32_t dwSeed = 1; dwSeed <= 4000; ++dwSeed)
    {
        int nHole = Choose(KALTO_LEVEL_EASY, board, dwSeed);
        ASSERT_TRUE(nHole == 0 || nHole == 2 || nHole == 4 || nHole == 5);
        ++anCount[nHole];
    }
    for (int nHole : { 0, 2, 4, 5 })
        EXPECT_GT(anCount[nHole], 800) << nHole;
}

TEST(LevelsTest, FallbackTakesFewestSeedsAndAvoidsHoleFive)
{
    // No move captures; holes 1 and 3 hold the fewest. Hole 5 holds fewer still.
    SBoard board = Board({ 3, 1, 4, 1, 2, 0, 6, 6, 6, 6, 6, 7 });
    bool abSeen[2] = {};
    for (uint32_t dwSeed = 1; dwSeed <= 200; ++dwSeed)
    {
        int nExpected = DrawnCandidate(board, dwSeed) == 3 ? 3 : 1;
        abSeen[nExpected == 3] = true;
        EXPECT_EQ(Choose(KALTO_LEVEL_MEDIUM, board, dwSeed), nExpected);
    }
    EXPECT_TRUE(abSeen[0] && abSeen[1]);

    // Hole 5 with a single seed is still never the fallback while others are playable.
    SBoard lightFive = Board({ 3, 2, 4, 2, 2, 1, 6, 6, 6, 6, 6, 4 });
    for (uint32_t dwSeed = 1; dwSeed <= 200; ++dwSeed)
        EXPECT_NE(Choose(KALTO_LEVEL_MEDIUM, lightFive, dwSeed), 5);
}

TEST(LevelsTest, MediumTakesTheLargestCapture)
{
    struct SCase
    {
        const char *szWhat;
        std::vector<int> counts;
        int nExpected;
    } aCases[] = {
        // Holes 4 and 5 both take 4 (a 2 and a 2): the higher hole wins the tie.
        { "equal gains", { 2, 1, 3, 1, 3, 2, 1, 1, 1, 0, 0, 1 }, 5 },
        // Hole 2 takes a 3 and a 2 (5), hole 4 takes 4.
        { "chain of 3 and 2", { 5, 1, 6, 1, 7, 4, 4, 2, 1, 4, 1, 1 }, 2 },
        // Hole 3 would take every seed of player one: void, so nothing captures and the
        // fallback (hole 2, the only one with a single seed) is played.
        { "void capture", { 3, 4, 1, 4, 4, 3, 1, 1, 0, 0, 0, 0 }, 2 },
    };
    for (const SCase &c : aCases)
    {
        SBoard board = Board(c.counts);
        for (uint32_t dwSeed = 1; dwSeed <= 30; ++dwSeed)
            EXPECT_EQ(Choose(KALTO_LEVEL_MEDIUM, board, dwSeed), c.nExpected) << c.szWhat;
    }
    EXPECT_TRUE(Board({ 3, 4, 1, 4, 4, 3, 1, 1, 0, 0, 0, 0 }).aHoles[3].bCapturesNothing);
}

TEST(LevelsTest, HardWeighsCaptureAgainstTheBestReply)
{
    struct SCase
    {
        const char *szWhat;
        std::vector<int> counts;
        int nHard;
        int nMedium;   // -1: not checked
    } aCases[] = {
        // Hole 1 takes 2 and leaves no capturing reply (score 2); hole 4 takes 4 but allows a
        // reply of 3 (score 1); hole 5 scores -3.
        { "safe capture", { 3, 5, 2, 0, 3, 4, 1, 1, 4, 4, 4, 1 }, 1, 4 },
        // Every move loses seeds (-11, -4, -6, -3, -2): the least bad one.
        { "least bad", { 1, 0, 1, 2, 1, 1, 3, 2, 4, 4, 3, 6 }, 5, -1 },
        // Hole 5 takes 2; the only replies that capture afterwards would take all of the
        // computer's seeds, which is void. Counted as threats they would make hole 5 score
        // -2, below hole 1's 0.
        { "void reply is no threat", { 1, 1, 0, 0, 0, 1, 1, 2, 3, 0, 3, 2 }, 5, -1 },
        // Holes 0, 2, 4 and 5 score 0, hole 1 scores -3: hole 5 would win the tie, but it holds
        // fewer than 7 seeds, so the lightest hole scoring at least 0 (hole 0, 2 seeds; hole 4
        // also holds 2 and comes later) is played.
        { "hole 5 guard", { 2, 4, 4, 0, 2, 1, 2, 4, 3, 1, 2, 4 }, 0, -1 },
    };
    for (const SCase &c : aCases)
    {
        SBoard board = Board(c.counts);
        for (uint32_t dwSeed = 1; dwSeed <= 30; ++dwSeed)
        {
            EXPECT_EQ(Choose(KALTO_LEVEL_HARD, board, dwSeed), c.nHard) << c.szWhat;
            if (c.nMedium >= 0)
            {
                EXPECT_EQ(Choose(KALTO_LEVEL_MEDIUM, board, dwSeed), c.nMedium) << c.szWhat;
            }
        }
    }
}

TEST(LevelsTest, HardWithAllScoresZeroPlaysTheFallback)
{
    // Nothing is captured either way; holes 1, 2 and 5 hold 2 seeds, 5 is never the fallback.
    SBoard board = Board({ 4, 2, 2, 4, 3, 2, 5, 3, 3, 1, 1, 4 });
    bool abSeen[2] = {};
    for (uint32_t dwSeed = 1; dwSeed <= 100; ++dwSeed)
    {
        int nExpected = DrawnCandidate(board, dwSeed) == 2 ? 2 : 1;
        abSeen[nExpected == 2] = true;
        EXPECT_EQ(Choose(KALTO_LEVEL_HARD, board, dwSeed), nExpected);
    }
    EXPECT_TRUE(abSeen[0] && abSeen[1]);
}

TEST(LevelsTest, UnknownLevelGivesHoleZero)
{
    SBoard board = Board({ 0, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4 });
    EXPECT_EQ(Choose(3, board, 1), 0);
    EXPECT_EQ(Choose(-1, board, 1), 0);
}
} // namespace
