// Thousands of seeded games through the phase machine, checked after every step: 48 seeds,
// only playable holes chosen, each move equal to the rules' complete move, and no play after
// the end.
#include <gtest/gtest.h>

#include <random>

#include "game/KaltoLevels.h"
#include "tests/rules/RulesTestUtil.h"

namespace
{
// Keeps a game that never ends from hanging the test: at the limit the loop stops with bFinished
// still false, and the finished counts below then fall short.
const int MOVE_LIMIT = 1000;

// Lets a computer level play for player one. ChooseMove picks among holes 0 to 5, so it gets a
// mirrored copy of the position, and adding 6 turns its choice back: 2 becomes hole 8.
int LevelFor(const CKaltoRules &rules, int nLevel, SRandomState &random)
{
    SKaltoPosition pos = rules.Position().Get();
    KaltoMirror(pos);
    SHole aHoles[KALTO_HOLES] = {};
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        aHoles[i].nSeeds = pos.aSeeds[i];
        aHoles[i].bPlayable = pos.aPlayable[i];
        aHoles[i].bCapturesNothing = pos.aCapturesNothing[i];
    }
    return ChooseMove(nLevel, aHoles, random) + KALTO_SIDE_HOLES;
}

// A failed check returns early, so bFinished may be false and holes may stop short of the whole
// game.
struct SGameResult
{
    bool bFinished;
    bool bAsked;   // the remaining-seeds question came up
    int nMoves;
    std::vector<int> holes;
};

// Plays one game; bPaced drives the phases by frame times instead of single steps.
SGameResult PlayCheckedGame(uint32_t dwSeed, bool bOnePlayer, int nLevelOne, int nLevelTwo, bool bPaced,
                            int nRules = KALTO_RULES_KALTO)
{
    SRulesFixture f(dwSeed);
    // Separate from f.random, which the level playing for player one draws from. In a one-player
    // game only the frame times come from here, so pacing does not shift that level's draws.
    std::mt19937 person(dwSeed);
    std::uniform_real_distribution<float> frame(0.0f, 0.03f);
    CKaltoRules &rules = f.rules;
    CKaltoFlow &flow = f.flow;
    SetOnePlayer(flow, bOnePlayer);
    SetDifficulty(flow, nLevelTwo);
    SetPlace(flow, (int)(dwSeed % 5));
    SetNoGameInProgress(flow, 0);
    SetPhase(rules, flow, KALTO_PHASE_DEAL);
    // Has to come before NewGame, which starts the game under the rules set here.
    rules.SetNewGameRules((uint8_t)nRules);
    rules.NewGame();

    auto Advance = [&]() {
        if (bPaced)
            rules.UpdatePhase(frame(person));
        else
            rules.StepPhase();
    };
    SGameResult result = { false, false, 0, {} };
    while (rules.Phase() == KALTO_PHASE_DEAL)
    {
        Advance();
        // Asked again because Advance may just have ended the deal. While it lasts the total is 4
        // seeds for each count of the offset: 12 at offset 3.
        if (rules.Phase() == KALTO_PHASE_DEAL)
        {
            EXPECT_EQ(f.Total(), 4 * rules.SowOffset());
        }
    }
    EXPECT_EQ(f.Total(), KALTO_SEEDS);

    // The same game move by move on the rules core's complete moves.
    CKaltoHistory record;
    record.Start(rules.Position().Get());
    while (rules.Phase() == KALTO_PHASE_AWAIT_MOVE && result.nMoves < MOVE_LIMIT)
    {
        // Copied before the choice, since the hole chosen is checked further down against the
        // board as it stood here.
        SKaltoPosition before = rules.Position().Get();
        SKaltoPosition fresh = before;
        // Works the flags out anew on a copy, so flags left stale by the last move show up as a
        // difference.
        KaltoPreparePosition(fresh);
        EXPECT_EQ(memcmp(fresh.aPlayable, before.aPlayable, KALTO_HOLES), 0) << "seed " << dwSeed;
        EXPECT_EQ(memcmp(fresh.aCapturesNothing, before.aCapturesNothing, KALTO_HOLES), 0) << "seed " << dwSeed;

        if (rules.IsPersonTurn())
        {
            int nHole;
            if (bOnePlayer)
                nHole = LevelFor(rules, nLevelOne, f.random);
            else
            {
                std::vector<int> choices;
                for (int h = 0; h < KALTO_HOLES; ++h)
                    if (rules.CanSelectHole(h))
                        choices.push_back(h);
                if (choices.empty())
                {
                    // The ASSERT macros need a function returning void, so this one records the
                    // failure and returns by hand. Going on would take a remainder by zero.
                    ADD_FAILURE() << "no hole to choose, seed " << dwSeed;
                    return result;
                }
                nHole = choices[person() % choices.size()];
            }
            if (!rules.SelectHole(nHole))
            {
                ADD_FAILURE() << "hole " << nHole << " refused, seed " << dwSeed;
                return result;
            }
        }
        else
        {
            // The computer chooses by itself; the phase is driven on until it has.
            while (rules.Phase() == KALTO_PHASE_AWAIT_MOVE)
                Advance();
        }
        if (rules.Phase() != KALTO_PHASE_SOWING)
        {
            ADD_FAILURE() << "no sowing after a choice, seed " << dwSeed;
            return result;
        }
        int nHole = rules.SelectedHole();
        EXPECT_TRUE(KaltoCanPlay(before, nHole)) << "hole " << nHole << " was not playable, seed " << dwSeed;
        result.holes.push_back(nHole);
        ++result.nMoves;

        // The total must hold after each step, not just once the move is complete.
        while (rules.Phase() == KALTO_PHASE_SOWING || rules.Phase() == KALTO_PHASE_COLLECT)
        {
            Advance();
            EXPECT_EQ(f.Total(), KALTO_SEEDS) << "seed " << dwSeed;
        }
        // The same move is now played whole on the record, and the board, scores, repetition and
        // end reached step by step must agree with it.
        EXPECT_TRUE(record.Play(nHole)) << "seed " << dwSeed;
        const SKaltoPosition &expected = record.Last().pos;
        EXPECT_EQ(rules.RepetitionEnd(), record.EndsByRepetition()) << "seed " << dwSeed;
        SKaltoPosition after = rules.Position().Get();
        EXPECT_EQ(memcmp(expected.aSeeds, after.aSeeds, KALTO_HOLES), 0) << "seed " << dwSeed;
        EXPECT_EQ(expected.aScores[0], after.aScores[0]) << "seed " << dwSeed;
        EXPECT_EQ(expected.aScores[1], after.aScores[1]) << "seed " << dwSeed;
        EXPECT_EQ(rules.Phase() == KALTO_PHASE_GAME_OVER, expected.bOver != 0) << "seed " << dwSeed;
        // The side to move is compared only while the game goes on.
        if (rules.Phase() == KALTO_PHASE_AWAIT_MOVE)
        {
            EXPECT_EQ(expected.bTurnPlayerOne, after.bTurnPlayerOne) << "seed " << dwSeed;
        }
        // Stops at the first bad move, so that one fault is not reported again for each later
        // move.
        if (::testing::Test::HasFailure())
            return result;
    }
    EXPECT_LE(f.host.messages.size(), 1u);
    result.bAsked = !f.host.messages.empty();

    if (rules.Phase() == KALTO_PHASE_GAME_OVER)
    {
        result.bFinished = true;
        EXPECT_EQ(flow.NoGameInProgress(), 1);
        while (rules.Phase() == KALTO_PHASE_GAME_OVER)
            Advance();
        EXPECT_TRUE(flow.Screen() == KALTO_SCREEN_END || flow.Screen() == KALTO_SCREEN_MENU);
        // Nothing moves any more.
        uint8_t aBefore[CKaltoRules::SAVEGAME_BYTES], aAfter[CKaltoRules::SAVEGAME_BYTES];
        // The encoded game serves as a snapshot: refused choices, a step and one long frame must
        // leave its bytes the same.
        rules.EncodeGame(aBefore, f.host.look);
        for (int h = 0; h < KALTO_HOLES; ++h)
            EXPECT_FALSE(rules.SelectHole(h));
        rules.StepPhase();
        rules.UpdatePhase(10.0f);
        rules.EncodeGame(aAfter, f.host.look);
        EXPECT_EQ(memcmp(aBefore, aAfter, sizeof(aBefore)), 0);
    }
    return result;
}

TEST(PropertyTest, SeededGamesKeepTheRules)
{
    int nFinished = 0, nGames = 0, nAsked = 0;
    for (uint32_t dwSeed = 1; dwSeed <= 3000 && !::testing::Test::HasFailure(); ++dwSeed)
    {
        // The seed spreads the settings: every third game has two players, every fifth is paced,
        // and 27 seeds in a row cover all nine pairs of levels. Seed 10 gives one player, levels 0
        // and 1, paced.
        bool bOnePlayer = dwSeed % 3 != 0;
        SGameResult result =
            PlayCheckedGame(dwSeed, bOnePlayer, (int)(dwSeed / 3) % 3, (int)(dwSeed / 9) % 3, dwSeed % 5 == 0);
        nFinished += result.bFinished;
        nAsked += result.bAsked;
        ++nGames;
    }
    // Without a game that raises the question, the run would not exercise it at all.
    EXPECT_GT(nAsked, 0);
    // Seeds that circle end the game by repetition: every game ends.
    EXPECT_EQ(nFinished, nGames);
}

TEST(PropertyTest, SeededAbapaGamesKeepTheRules)
{
    int nFinished = 0, nGames = 0;
    for (uint32_t dwSeed = 1; dwSeed <= 600 && !::testing::Test::HasFailure(); ++dwSeed)
    {
        // Same spread of settings as above, with the rule set passed explicitly in place of the
        // default.
        SGameResult result = PlayCheckedGame(dwSeed, dwSeed % 3 != 0, (int)(dwSeed / 3) % 3, (int)(dwSeed / 9) % 3,
                                             dwSeed % 5 == 0, KALTO_RULES_ABAPA);
        nFinished += result.bFinished;
        ++nGames;
    }
    EXPECT_EQ(nFinished, nGames);
}

TEST(PropertyTest, SameSeedReplaysMoveForMove)
{
    for (uint32_t dwSeed : { 7u, 8u, 9u })
    {
        // The two runs differ only in the last argument, single steps against frame times.
        SGameResult a = PlayCheckedGame(dwSeed, true, KALTO_LEVEL_MEDIUM, KALTO_LEVEL_HARD, false);
        SGameResult b = PlayCheckedGame(dwSeed, true, KALTO_LEVEL_MEDIUM, KALTO_LEVEL_HARD, true);
        EXPECT_EQ(a.holes, b.holes) << "pacing must not change the draws";
    }
    // Two other seeds must give different games; otherwise the equality above would also hold if
    // the seed were ignored.
    SGameResult a = PlayCheckedGame(11, true, KALTO_LEVEL_EASY, KALTO_LEVEL_EASY, false);
    SGameResult b = PlayCheckedGame(12, true, KALTO_LEVEL_EASY, KALTO_LEVEL_EASY, false);
    EXPECT_NE(a.holes, b.holes);
}
} // namespace
