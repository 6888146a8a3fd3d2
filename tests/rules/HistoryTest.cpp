// The history of a game: the repetition rule and taking moves back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/KaltoHistory.h"
#include "tests/rules/RulesTestUtil.h"

namespace
{
// The only playable hole of a side that holds one seed.
int OnlyMove(const SKaltoPosition &pos)
{
    for (int i = 0; i < KALTO_HOLES; ++i)
        if (KaltoCanPlay(pos, i))
            return i;
    return -1;
}

bool SameEntry(const SKaltoHistoryEntry &a, const SKaltoHistoryEntry &b)
{
    return memcmp(&a.pos, &b.pos, sizeof(a.pos)) == 0 && a.nOccurrence == b.nOccurrence &&
           a.bRemainingAsked == b.bRemainingAsked;
}

// Two lone seeds chase each other round the board: each move shifts one seed by a hole, so
// every position comes back after twelve moves, and its third time ends the game on the
// captured seeds.
TEST(HistoryTest, CirclingSeedsEndAtTheThirdRepetition)
{
    CKaltoHistory history;
    history.Start(MakePosition({ 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1 }, 24, 22, true));
    const SKaltoHistoryEntry start = history.Last();
    for (int nMove = 1; nMove <= 24; ++nMove)
    {
        ASSERT_FALSE(history.EndsByRepetition()) << "move " << nMove;
        ASSERT_TRUE(history.Play(OnlyMove(history.Last().pos))) << "move " << nMove;
        EXPECT_EQ(history.Last().nOccurrence, nMove < 12 ? 1 : nMove < 24 ? 2 : 3) << "move " << nMove;
    }
    const SKaltoPosition &end = history.Last().pos;
    EXPECT_TRUE(history.EndsByRepetition());
    EXPECT_TRUE(end.bOver);
    EXPECT_EQ(end.aScores[0], 24);
    EXPECT_EQ(end.aScores[1], 22);
    EXPECT_EQ(KaltoSideTotal(end.aSeeds, true) + KaltoSideTotal(end.aSeeds, false), 2);   // left to nobody
    EXPECT_FALSE(history.Play(11));

    // Taken back, the position before has stood twice and the game goes on; the same move
    // ends it again.
    ASSERT_TRUE(history.TakeBack());
    EXPECT_FALSE(history.EndsByRepetition());
    EXPECT_FALSE(history.Last().pos.bOver);
    EXPECT_EQ(history.Last().nOccurrence, 2);
    ASSERT_TRUE(history.Play(OnlyMove(history.Last().pos)));
    EXPECT_TRUE(history.EndsByRepetition());

    // Back to the start and no further.
    while (history.TakeBack())
        ;
    EXPECT_EQ(history.Moves(), 0);
    EXPECT_TRUE(SameEntry(history.Last(), start));
}
} // namespace
