// The rules of a move and the play phases, run through the phase machine as the game runs them.
#include <gtest/gtest.h>

#include "game/KaltoLevels.h"
#include "tests/rules/RulesTestUtil.h"

namespace
{
struct SMoveCase
{
    const char *szName;
    std::vector<int> counts;
    int nScoreOne, nScoreTwo;
    bool bPlayerOne;
    int nHole;
    std::vector<int> expected;
    int nExpectedOne, nExpectedTwo;
    int nExpectedScreen;
};

class MoveTest : public ::testing::TestWithParam<SMoveCase>
{
};

TEST_P(MoveTest, PlaysThroughThePhases)
{
    const SMoveCase &c = GetParam();
    SRulesFixture f;
    f.SetBoard(c.counts, c.nScoreOne, c.nScoreTwo, c.bPlayerOne);
    ASSERT_EQ(f.Total(), KALTO_SEEDS);
    ASSERT_TRUE(f.rules.SelectHole(c.nHole));
    f.FinishMove();
    EXPECT_EQ(f.Counts(), c.expected);
    EXPECT_EQ(f.rules.Stores()[KALTO_STORE_ONE].nSeeds, c.nExpectedOne);
    EXPECT_EQ(f.rules.Stores()[KALTO_STORE_TWO].nSeeds, c.nExpectedTwo);
    EXPECT_EQ(f.rules.Phase(), c.nExpectedScreen);
    EXPECT_EQ(f.rules.SowOffset(), 0);
    if (c.nExpectedScreen == KALTO_PHASE_AWAIT_MOVE)
    {
        EXPECT_EQ(f.rules.TurnPlayerOne(), !c.bPlayerOne);
    }
    EXPECT_EQ(f.Total(), KALTO_SEEDS);
}

const SMoveCase g_aMoveCases[] = {
    { "ElevenSeedsSowEveryOtherHoleOnce", { 4, 4, 4, 4, 4, 4, 11, 1, 1, 1, 1, 1 }, 8, 0, true, 6,
      { 5, 5, 5, 5, 5, 5, 0, 2, 2, 2, 2, 2 }, 8, 0, KALTO_PHASE_AWAIT_MOVE },
    // The twelfth seed skips the emptied hole and lands after it: 3 on the own side, no capture.
    { "TwelveSeedsSkipTheStartHole", { 4, 4, 4, 4, 4, 4, 12, 1, 1, 1, 1, 1 }, 7, 0, true, 6,
      { 5, 5, 5, 5, 5, 5, 0, 3, 2, 2, 2, 2 }, 7, 0, KALTO_PHASE_AWAIT_MOVE },
    { "OwnSideTwoCapturesNothing", { 1, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 }, 3, 3, false, 0,
      { 0, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 }, 3, 3, KALTO_PHASE_AWAIT_MOVE },
    { "ChainStopsAtFirstHoleNotTwoOrThree", { 1, 4, 2, 4, 4, 4, 4, 4, 4, 4, 4, 3 }, 3, 3, true, 11,
      { 2, 5, 0, 4, 4, 4, 4, 4, 4, 4, 4, 0 }, 6, 3, KALTO_PHASE_AWAIT_MOVE },
    // Hole 11 ends with 2 but is player one's own: the chain ends after hole 0.
    { "ChainStopsAtEdgeForPlayerOne", { 1, 2, 4, 4, 4, 4, 4, 4, 4, 4, 3, 1 }, 5, 4, true, 10,
      { 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 0, 2 }, 10, 4, KALTO_PHASE_AWAIT_MOVE },
    { "ChainStopsAtEdgeForPlayerTwo", { 4, 4, 4, 4, 4, 1, 1, 2, 1, 4, 4, 4 }, 6, 5, false, 4,
      { 4, 4, 4, 4, 0, 2, 0, 0, 0, 4, 4, 4 }, 6, 12, KALTO_PHASE_AWAIT_MOVE },
    // Taking holes 0 and 1 would leave player two nothing: sown, not taken.
    { "VoidCaptureSowsAndTakesNothing", { 1, 1, 0, 0, 0, 0, 5, 5, 5, 5, 3, 2 }, 11, 10, true, 10,
      { 2, 2, 0, 0, 0, 0, 5, 5, 5, 5, 0, 3 }, 11, 10, KALTO_PHASE_AWAIT_MOVE },
    // Player one's last seed makes a void capture and empties the own side; player two
    // cannot reach it, so the two seeds left go to player one and the game ends.
    { "StarvationAfterMoveEndsGame", { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 }, 23, 23, true, 11,
      { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 25, 23, KALTO_PHASE_GAME_OVER },
};

INSTANTIATE_TEST_SUITE_P(Rules, MoveTest, ::testing::ValuesIn(g_aMoveCases),
                         [](const ::testing::TestParamInfo<SMoveCase> &info) { return std::string(info.param.szName); });

TEST(RulesTest, VoidFlagIsComputedForTheCaptureThatWouldStarve)
{
    SRulesFixture f;
    f.SetBoard({ 1, 1, 0, 0, 0, 0, 5, 5, 5, 5, 3, 2 }, 11, 10, false);
    f.rules.EndTurn();   // player two has just moved: flags for player one
    // Holes 8, 10 and 11 end on hole 1 or 2 and would take 2 + 2: all of player two's seeds.
    for (int i = KALTO_SIDE_HOLES; i < KALTO_HOLES; ++i)
        EXPECT_EQ(f.rules.Holes()[i].bCapturesNothing, i == 8 || i == 10 || i == 11) << "hole " << i;
    EXPECT_TRUE(f.rules.CanSelectHole(10));   // void moves stay selectable
}

// With the opponent's side empty, hole j must hold 6 - j (player two) or 12 - j (player one).
TEST(RulesTest, FeedingRuleKeepsOnlyHolesThatReach)
{
    struct SCase
    {
        std::vector<int> counts;
        bool bMoverOne;
        std::vector<int> playable;
    } aCases[] = {
        { { 0, 0, 0, 0, 0, 0, 5, 6, 3, 1, 2, 1 }, false, { 7, 10, 11 } },
        { { 1, 5, 3, 1, 2, 1, 0, 0, 0, 0, 0, 0 }, true, { 1, 4, 5 } },
    };
    for (const SCase &c : aCases)
    {
        SRulesFixture f;
        f.SetBoard(c.counts, 15, 15, c.bMoverOne);
        f.rules.SetTurn(c.bMoverOne);
        f.rules.EndTurn();
        EXPECT_EQ(f.rules.Phase(), KALTO_PHASE_AWAIT_MOVE);
        std::vector<int> playable;
        for (int i = 0; i < KALTO_HOLES; ++i)
            if (f.rules.CanSelectHole(i))
                playable.push_back(i);
        EXPECT_EQ(playable, c.playable);
    }
}

// Whoever's side is empty receives every seed left when the other cannot (or need not) feed.
TEST(RulesTest, StarvationCreditsThePlayerWhoseSideIsEmpty)
{
    struct SCase
    {
        std::vector<int> counts;
        bool bMoverOne;
        int nStore;
    } aCases[] = {
        { { 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0 }, false, KALTO_STORE_TWO },  // one cannot reach two
        { { 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, true, KALTO_STORE_ONE },   // two cannot reach one
        { { 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, false, KALTO_STORE_ONE },  // one has nothing to play
        { { 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1 }, true, KALTO_STORE_TWO },
    };
    for (const SCase &c : aCases)
    {
        SRulesFixture f;
        f.SetBoard(c.counts, 20, 25, true);
        f.rules.SetTurn(c.bMoverOne);
        f.rules.EndTurn();
        ASSERT_EQ(f.rules.Phase(), KALTO_PHASE_COLLECT);
        EXPECT_EQ(f.host.Count(KALTO_SOUND_TAKE), 3);
        f.rules.StepPhase();
        EXPECT_EQ(f.rules.Phase(), KALTO_PHASE_GAME_OVER);
        EXPECT_EQ(f.rules.Stores()[c.nStore].nSeeds, (c.nStore == KALTO_STORE_ONE ? 20 : 25) + 3);
        EXPECT_EQ(f.rules.Stores()[1 - c.nStore].nSeeds, c.nStore == KALTO_STORE_ONE ? 25 : 20);
        EXPECT_EQ(f.flow.NoGameInProgress(), 1);
        EXPECT_FALSE(f.rules.SelectHole(0));
        EXPECT_TRUE(f.host.messages.empty());
    }
}

TEST(RulesTest, RemainingSeedsQuestionOnlyWhenLeadExceedsSeedsLeft)
{
    {
        SRulesFixture f;   // 23 left, lead 15
        f.SetBoard({ 4, 4, 4, 0, 0, 0, 4, 4, 3, 0, 0, 0 }, 20, 5, true);
        f.rules.EndTurn();
        EXPECT_TRUE(f.host.messages.empty());
    }
    {
        SRulesFixture f;   // 13 left, lead 15: asked once, and "YES" lets the game go on
        f.SetBoard({ 3, 2, 2, 0, 0, 0, 2, 2, 2, 0, 0, 0 }, 25, 10, true);
        f.rules.EndTurn();
        ASSERT_EQ(f.host.messages.size(), 1u);
        EXPECT_EQ(f.host.messages[0].nScoreOne, 25);
        EXPECT_EQ(f.host.messages[0].nScoreTwo, 10);
        EXPECT_EQ(f.host.messages[0].nRemaining, 13);
        EXPECT_EQ(f.rules.Phase(), KALTO_PHASE_AWAIT_MOVE);
        EXPECT_FALSE(f.rules.TurnPlayerOne());
        f.rules.EndTurn();
        EXPECT_EQ(f.host.messages.size(), 1u);
    }
    {
        SRulesFixture f;
        f.SetBoard({ 3, 2, 2, 0, 0, 0, 2, 2, 2, 0, 0, 0 }, 10, 25, false);
        f.rules.EndTurn();
        ASSERT_EQ(f.host.messages.size(), 1u);
        EXPECT_EQ(f.host.messages[0].nScoreTwo, 25);
        f.rules.FinishGame();   // "NO"
        EXPECT_EQ(f.rules.Phase(), KALTO_PHASE_GAME_OVER);
        EXPECT_EQ(f.Counts()[0], 3);   // seeds left on the board count for nobody
    }
}

TEST(RulesTest, GameOverSoundScreenAndHighScore)
{
    struct SCase
    {
        bool bOnePlayer;
        int nOne, nTwo;
        int nSound;   // -1: none
        int nScreen;
        bool bRecord;
    } aCases[] = {
        { false, 0, 0, -1, KALTO_SCREEN_MENU, false },   // ended at once by the end-game button
        { true, 0, 0, -1, KALTO_SCREEN_MENU, false },
        { true, 24, 24, KALTO_SOUND_WIN, KALTO_SCREEN_END, false },
        { true, 10, 30, KALTO_SOUND_LOSE, KALTO_SCREEN_END, false },
        { false, 10, 30, KALTO_SOUND_WIN, KALTO_SCREEN_END, false },
        { true, 30, 18, KALTO_SOUND_WIN, KALTO_SCREEN_END, true },
    };
    for (const SCase &c : aCases)
    {
        SRulesFixture f;
        f.SetBoard({ 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 }, 0, 0, true);
        SetOnePlayer(f.flow, c.bOnePlayer);
        SetDifficulty(f.flow, KALTO_LEVEL_HARD);
        SetStoreSeeds(f.rules, KALTO_STORE_ONE, (uint8_t)c.nOne);
        SetStoreSeeds(f.rules, KALTO_STORE_TWO, (uint8_t)c.nTwo);
        EditBoard(f.rules, [&](SKaltoStoredBoard &b) { b.nSelectedHole = 7; });
        f.rules.FinishGame();
        EXPECT_EQ(f.rules.Phase(), KALTO_PHASE_GAME_OVER);
        EXPECT_EQ(f.rules.SelectedHole(), KALTO_NO_HOLE);
        EXPECT_EQ(f.flow.NoGameInProgress(), 1);
        EXPECT_EQ(f.rules.NewRecord(), c.bRecord ? 2 * 16 + 0 : KALTO_NO_RECORD);
        EXPECT_EQ(f.rules.HighScores()[2 * KALTO_HIGH_SCORE_ENTRIES].nScore, c.bRecord ? (uint32_t)c.nOne : 0u);
        f.rules.StepPhase();
        EXPECT_EQ(ShownScreen(f.rules, f.flow), c.nScreen);
        if (c.nSound < 0)
        {
            EXPECT_TRUE(f.host.sounds.empty());
        }
        else
        {
            ASSERT_EQ(f.host.sounds.size(), 1u);
            EXPECT_EQ(f.host.sounds[0].nGroup, c.nSound);
        }
    }
}

TEST(RulesTest, NewGameAndDeal)
{
    SRulesFixture f;
    SetPlace(f.flow, 3);
    SetStoreSeeds(f.rules, KALTO_STORE_ONE, 30);
    f.rules.AddHighScore();   // a record that the new game forgets
    ASSERT_NE(f.rules.NewRecord(), KALTO_NO_RECORD);
    f.rules.SetRemainingAsked(1);
    f.rules.NewGame();
    SetPhase(f.rules, f.flow, KALTO_PHASE_DEAL);
    EXPECT_EQ(f.host.nPositionsPlace, 3);
    EXPECT_EQ(f.host.nBackgroundPlace, 3);
    EXPECT_EQ(f.rules.NewRecord(), KALTO_NO_RECORD);
    EXPECT_EQ(f.rules.RemainingAsked(), 0);
    EXPECT_EQ(f.rules.SelectedHole(), KALTO_NO_HOLE);
    for (const SHole &hole : f.rules.Holes())
    {
        EXPECT_EQ(hole.nSeeds, 0);
        EXPECT_TRUE(hole.bPlayable);
    }
    for (float fAngle : f.host.look.afHoleAngle)
    {
        EXPECT_GE(fAngle, 0.0f);
        EXPECT_LE(fAngle, 6.2831855f);
    }
    for (int step = 1; step <= KALTO_HOLES; ++step)
    {
        ASSERT_EQ(f.rules.Phase(), KALTO_PHASE_DEAL);
        f.rules.StepPhase();
        EXPECT_EQ(f.Total(), 4 * step);
    }
    EXPECT_EQ(f.rules.Phase(), KALTO_PHASE_AWAIT_MOVE);
    EXPECT_EQ(f.rules.SowOffset(), 0);
    EXPECT_EQ(f.host.Count(KALTO_SOUND_DROP_ONE), KALTO_HOLES);
    for (const SHole &hole : f.rules.Holes())
        EXPECT_EQ(hole.nSeeds, 4);
}

// One generator, one draw per random choice, in a fixed order: pile angles, the coin toss, a
// sound per seed moved, a take sound per capture (per hole when starving), the store's sound.
// The end sound draws nothing. A seeded game replays only if this order holds.
TEST(RulesTest, RandomDrawsFollowTheGameOrder)
{
    SRulesFixture f(4321);
    SRandomState mirror = f.random;
    size_t nSound = 0;
    auto ExpectSounds = [&](const std::vector<int> &groups) {
        ASSERT_EQ(f.host.sounds.size(), nSound + groups.size());
        for (int nGroup : groups)
        {
            const int nSize = nGroup == KALTO_SOUND_TAKE ? 3 : 6;
            EXPECT_EQ(f.host.sounds[nSound].nGroup, nGroup) << "sound " << nSound;
            EXPECT_EQ(f.host.sounds[nSound].nIndex, RandomIndex(mirror, nSize)) << "sound " << nSound;
            ++nSound;
        }
    };

    SetPhase(f.rules, f.flow, KALTO_PHASE_DEAL);
    f.rules.NewGame();
    for (float fAngle : f.host.look.afHoleAngle)
        EXPECT_FLOAT_EQ(fAngle, (float)(Random(mirror) * 6.283185307179586 / 4294967296.0));
    for (float fAngle : f.host.look.afStoreAngle)
        EXPECT_FLOAT_EQ(fAngle, (float)(Random(mirror) * 6.283185307179586 / 4294967296.0));
    EXPECT_EQ(f.rules.TurnPlayerOne(), Random(mirror) > 0x80000000u);
    while (f.rules.Phase() == KALTO_PHASE_DEAL)
        f.rules.StepPhase();
    ExpectSounds(std::vector<int>(KALTO_HOLES, KALTO_SOUND_DROP_ONE));

    // Three seeds into filled holes, a capture of 3, collected.
    f.SetBoard({ 1, 4, 2, 4, 4, 4, 4, 4, 4, 4, 4, 3 }, 3, 3, true);
    ASSERT_TRUE(f.rules.SelectHole(11));
    f.FinishMove();
    ExpectSounds({ KALTO_SOUND_DROP_MANY, KALTO_SOUND_DROP_MANY, KALTO_SOUND_DROP_MANY, KALTO_SOUND_TAKE,
                   KALTO_SOUND_DROP_MANY });

    // A seed into an empty hole that cannot reach player one's emptied side: one take sound for
    // the one hole left, then the store's sound; the win sound at the end draws nothing.
    f.SetBoard({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 }, 24, 23, true);
    ASSERT_TRUE(f.rules.SelectHole(11));
    f.FinishMove();
    ASSERT_EQ(f.rules.Phase(), KALTO_PHASE_GAME_OVER);
    ExpectSounds({ KALTO_SOUND_DROP_ONE, KALTO_SOUND_TAKE, KALTO_SOUND_DROP_MANY });
    f.rules.StepPhase();
    EXPECT_EQ(f.host.sounds.back().nGroup, KALTO_SOUND_WIN);
    EXPECT_EQ(Random(f.random), Random(mirror));
}

// A phase steps once its timer runs over 1 at the phase's rate, and not before.
TEST(RulesTest, PacingRates)
{
    struct SCase
    {
        int nScreen;
        bool bOnePlayer;
        float fRate;
    } aCases[] = {
        { KALTO_PHASE_DEAL, false, CKaltoRules::RATE_DEAL },
        { KALTO_PHASE_AWAIT_MOVE, true, CKaltoRules::RATE_THINK },
        { KALTO_PHASE_SOWING, false, CKaltoRules::RATE_SOW },
        { KALTO_PHASE_COLLECT, false, CKaltoRules::RATE_COLLECT },
        { KALTO_PHASE_GAME_OVER, false, CKaltoRules::RATE_GAME_OVER },
    };
    EXPECT_EQ(CKaltoRules::RATE_DEAL, 2000.0f);
    EXPECT_EQ(CKaltoRules::RATE_THINK, 100.0f);
    EXPECT_EQ(CKaltoRules::RATE_SOW, 300.0f);
    EXPECT_EQ(CKaltoRules::RATE_COLLECT, 50.0f);
    EXPECT_EQ(CKaltoRules::RATE_GAME_OVER, 50.0f);
    for (const SCase &c : aCases)
    {
        SRulesFixture f;
        f.SetBoard({ 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 }, 0, 0, false);
        SetOnePlayer(f.flow, c.bOnePlayer);
        SetPhase(f.rules, f.flow, c.nScreen);
        EditBoard(f.rules, [&](SKaltoStoredBoard &b) { b.nSelectedHole = 2; });
        if (c.nScreen == KALTO_PHASE_DEAL)
            EditBoard(f.rules, [](SKaltoStoredBoard &b) {
                for (uint8_t &nSeeds : b.anSeeds)
                    nSeeds = 0;
            });
        uint8_t aStart[CKaltoRules::SAVEGAME_BYTES], aWaited[CKaltoRules::SAVEGAME_BYTES],
            aStepped[CKaltoRules::SAVEGAME_BYTES];
        f.rules.SetStepTimer(0.0f);
        f.rules.EncodeGame(aStart, f.host.look);
        f.rules.UpdatePhase(0.6f / c.fRate);
        EXPECT_NEAR(f.rules.StepTimer(), 0.6f, 1e-5f);
        float fTimer = f.rules.StepTimer();
        f.rules.SetStepTimer(0.0f);
        f.rules.EncodeGame(aWaited, f.host.look);
        f.rules.SetStepTimer(fTimer);
        EXPECT_EQ(memcmp(aStart, aWaited, sizeof(aStart)), 0) << "screen " << c.nScreen;
        f.rules.UpdatePhase(0.6f / c.fRate);
        f.rules.EncodeGame(aStepped, f.host.look);
        EXPECT_NE(memcmp(aStart, aStepped, sizeof(aStart)), 0) << "screen " << c.nScreen;
        EXPECT_EQ(f.rules.StepTimer(), 0.0f);
    }
    // A person to move: nothing runs, the timer stays.
    SRulesFixture f;
    f.SetBoard({ 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 }, 0, 0, true);
    SetOnePlayer(f.flow, 1);
    f.rules.UpdatePhase(1.0f);
    EXPECT_EQ(f.rules.StepTimer(), 0.0f);
    EXPECT_EQ(f.rules.Phase(), KALTO_PHASE_AWAIT_MOVE);
}

TEST(RulesTest, PersonSelectsOnlyOwnPlayableHolesInTurn)
{
    SRulesFixture f;
    f.SetBoard({ 4, 4, 4, 4, 4, 4, 0, 6, 6, 6, 6, 4 }, 0, 0, true);
    EXPECT_FALSE(f.rules.CanSelectHole(3));    // player two's
    EXPECT_FALSE(f.rules.CanSelectHole(6));    // empty
    EXPECT_FALSE(f.rules.CanSelectHole(12));
    EXPECT_FALSE(f.rules.CanSelectHole(-1));
    EXPECT_TRUE(f.rules.CanSelectHole(7));
    SetOnePlayer(f.flow, 1);
    f.rules.SetTurn(0);              // the computer's turn
    EXPECT_FALSE(f.rules.SelectHole(3));
    f.rules.SetTurn(1);
    SetPhase(f.rules, f.flow, KALTO_PHASE_SOWING);
    EXPECT_FALSE(f.rules.SelectHole(7));
    SetPhase(f.rules, f.flow, KALTO_PHASE_AWAIT_MOVE);
    EXPECT_TRUE(f.rules.SelectHole(7));
    EXPECT_EQ(f.rules.SelectedHole(), 7);
    EXPECT_EQ(f.rules.Phase(), KALTO_PHASE_SOWING);
}

TEST(RulesTest, ComputerPlaysItsLevelAfterOneStep)
{
    for (int nLevel = KALTO_LEVEL_EASY; nLevel <= KALTO_LEVEL_HARD; ++nLevel)
    {
        SRulesFixture f(77 + nLevel);
        f.SetBoard({ 3, 5, 2, 0, 3, 4, 1, 1, 4, 4, 4, 1 }, 10, 6, false);
        SetOnePlayer(f.flow, 1);
        SetDifficulty(f.flow, nLevel);
        SRandomState copy = f.random;
        int nExpected = ChooseMove(nLevel, f.rules.Holes(), copy);
        f.rules.StepPhase();
        EXPECT_EQ(f.rules.Phase(), KALTO_PHASE_SOWING);
        EXPECT_EQ(f.rules.SelectedHole(), nExpected);
    }
}
} // namespace

namespace
{
// The one move's steps: seeds in order (the start hole skipped on each lap), the chain taken
// from the last seed backwards, then the end.
TEST(MoveStepsTest, ListsSeedsCapturesAndTheEnd)
{
    struct SCase
    {
        const char *szName;
        std::vector<int> counts;
        bool bPlayerOne;
        int nHole;
        std::vector<int> sown;     // holes of the seeds, in order
        std::vector<int> taken;    // holes of the chain, in order
        bool bVoid;
    } aCases[] = {
        { "TwelveSeedsSkipTheStart", { 4, 4, 4, 4, 4, 4, 12, 1, 1, 1, 1, 1 }, true, 6,
          { 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 7 }, {}, false },
        { "ChainBackwardsToTheFirstMiss", { 1, 4, 2, 4, 4, 4, 4, 4, 4, 4, 4, 3 }, true, 11, { 0, 1, 2 }, { 2 }, false },
        { "ChainOfTwo", { 1, 2, 4, 4, 4, 4, 4, 4, 4, 4, 3, 1 }, true, 10, { 11, 0, 1 }, { 1, 0 }, false },
        // Taking holes 6 and 7 would bare player one's side: sown, nothing taken.
        { "VoidCapture", { 4, 4, 4, 4, 3, 2, 1, 1, 0, 0, 0, 0 }, false, 5, { 6, 7 }, {}, true },
    };
    for (const SCase &c : aCases)
    {
        uint8_t aSeeds[KALTO_HOLES];
        for (int i = 0; i < KALTO_HOLES; ++i)
            aSeeds[i] = (uint8_t)c.counts[i];
        SKaltoMove move;
        ASSERT_TRUE(KaltoMoveSteps(aSeeds, c.nHole, c.bPlayerOne, move)) << c.szName;
        std::vector<int> sown, taken;
        for (int k = 0; k < move.nSteps; ++k)
        {
            const SKaltoStep &step = move.aSteps[k];
            if (step.nKind == KALTO_STEP_SOW)
            {
                EXPECT_EQ(KaltoSeedsSown(step.nOffset), k + 1) << c.szName;
                sown.push_back(step.nHole);
            }
            else if (step.nKind == KALTO_STEP_TAKE)
                taken.push_back(step.nHole);
            else
                EXPECT_EQ(k, move.nSteps - 1) << c.szName << ": the end comes last";
        }
        EXPECT_EQ(sown, c.sown) << c.szName;
        EXPECT_EQ(taken, c.taken) << c.szName;
        EXPECT_EQ(move.bVoid, c.bVoid) << c.szName;
        EXPECT_EQ(move.nSown, (int)c.sown.size()) << c.szName;
        // The same move as the complete one.
        uint8_t aAfter[KALTO_HOLES];
        memcpy(aAfter, aSeeds, sizeof(aAfter));
        bool bVoid;
        EXPECT_EQ(KaltoSowAndTake(aAfter, c.nHole, !c.bPlayerOne, bVoid), move.nTaken) << c.szName;
        EXPECT_EQ(memcmp(aAfter, move.aAfter, sizeof(aAfter)), 0) << c.szName;
    }
    SKaltoMove move;
    uint8_t aEmpty[KALTO_HOLES] = { 0, 4 };
    EXPECT_FALSE(KaltoMoveSteps(aEmpty, 0, false, move));
}

// A sowing stopped after any seed gives back the board it started on; boards and offsets that
// no sowing leaves are refused.
TEST(MoveStepsTest, BoardBeforeASowingInProgress)
{
    const uint8_t aStart[KALTO_HOLES] = { 0, 3, 25, 1, 0, 2, 4, 4, 2, 3, 2, 2 };
    SKaltoMove move;
    ASSERT_TRUE(KaltoMoveSteps(aStart, 2, false, move));
    uint8_t aBoard[KALTO_HOLES];
    memcpy(aBoard, aStart, sizeof(aBoard));
    for (int k = 0; k < move.nSown; ++k)
    {
        --aBoard[2];
        ++aBoard[move.aSteps[k].nHole];
        uint8_t aBefore[KALTO_HOLES];
        ASSERT_TRUE(KaltoBoardBeforeSowing(aBoard, 2, move.aSteps[k].nOffset, aBefore)) << "seed " << k + 1;
        EXPECT_EQ(memcmp(aBefore, aStart, sizeof(aBefore)), 0) << "seed " << k + 1;
    }
    uint8_t aBefore[KALTO_HOLES];
    const uint8_t aSown[KALTO_HOLES] = { 0, 3, 24, 2, 0, 2, 4, 4, 2, 3, 2, 2 };
    EXPECT_TRUE(KaltoBoardBeforeSowing(aSown, 2, 1, aBefore));
    EXPECT_FALSE(KaltoBoardBeforeSowing(aSown, 2, 2, aBefore));     // hole 4 holds no sown seed
    EXPECT_FALSE(KaltoBoardBeforeSowing(aSown, 2, 12, aBefore));    // no seed stops on the start hole
    EXPECT_FALSE(KaltoBoardBeforeSowing(aSown, 2, 60, aBefore));    // more seeds than a board has
}
} // namespace
