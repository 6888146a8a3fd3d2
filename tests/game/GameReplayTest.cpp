// A game looked at again: the paced board sows each move of a record to the board the record
// gives and steps back at once; the end screen opens the game just ended, its arrows and keys
// step through it, Escape and the return arrow go back, and nothing stored changes meanwhile.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "game/KaltoRecord.h"
#include "platform/Platform.h"
#include "tests/game/GameFixture.h"

namespace
{
// Player one's single seed takes two at once; then a sowing of player two and one of player one.
const char *const CAPTURE_FIRST = "[Player1 \"person\"]\n[Player2 \"person\"]\n[Place \"sand\"]\n"
                                  "[Position \"4-4-4-4-4-1-1-4-4-4-4-4-3-3-S\"]\n\n1. F b 2. A *\n";
// Player one's last seed goes to a; player two cannot feed player one's bare side: the game ends,
// and the seed left on the board goes to a store.
const char *const STARVED = "[Position \"0-0-0-0-0-1-0-0-0-0-0-0-24-23-S\"]\n\n1. F *\n";

// A 60 Hz frame of the game's pace.
const float FRAME_TIME = 0.5f * 0.0006f;

SKaltoRecord Parse(const char *szText)
{
    SKaltoRecord rec;
    std::string strWhy;
    EXPECT_TRUE(KaltoParseRecord(szText, &rec, &strWhy)) << strWhy;
    return rec;
}

bool Open(CKaltoReplay &replay, const char *szText)
{
    const SKaltoRecord rec = Parse(szText);
    return replay.Open(rec.start, rec.aMoves.data(), rec.aMoves.size(), 1, -1);
}

// The board shown is the record's after nMoves moves.
::testing::AssertionResult Shows(const CKaltoReplay &replay, int nMoves)
{
    const SKaltoPosition &pos = replay.Position(nMoves);
    for (int h = 0; h < KALTO_HOLES; ++h)
        if (replay.Seeds(h) != pos.aSeeds[h])
            return ::testing::AssertionFailure() << "hole " << h << " holds " << replay.Seeds(h) << ", not "
                                                 << (int)pos.aSeeds[h] << " of move " << nMoves;
    for (int s = 0; s < 2; ++s)
        if (replay.Score(s) != pos.aScores[s])
            return ::testing::AssertionFailure() << "store " << s << " holds " << replay.Score(s) << " after move "
                                                 << nMoves;
    return ::testing::AssertionSuccess();
}

// Frames until the move sown is at rest; what the frames asked to be heard.
uint32_t SowToRest(CKaltoReplay &replay, std::map<int, int> *pGlides = nullptr)
{
    uint32_t dwHeard = 0;
    for (int i = 0; i < 100000 && (replay.IsSowing() || replay.IsGliding()); ++i)
    {
        if (pGlides && replay.IsGliding())
            for (int h = 0; h < KALTO_HOLES; ++h)
                if (replay.GlideStore(h) >= 0)
                    (*pGlides)[h] = replay.GlideStore(h);
        dwHeard |= replay.Update(FRAME_TIME);
    }
    return dwHeard;
}

std::map<std::string, std::string> StoredFiles(const std::filesystem::path &dir)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().filename() != "Kalto.log")
        {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            files[std::filesystem::relative(e.path(), dir).string()] = ss.str();
        }
    return files;
}
} // namespace

TEST(KaltoReplay, EachMoveIsSownToTheRecordsBoardAndStepsBackAtOnce)
{
    CKaltoReplay replay;
    ASSERT_TRUE(Open(replay, CAPTURE_FIRST));
    ASSERT_EQ(3, replay.Moves());
    EXPECT_TRUE(Shows(replay, 0));

    // The first move: one seed sown from F (hole 11) into a (hole 0), whose two seeds glide to
    // player one's store.
    replay.Forward();
    EXPECT_TRUE(replay.IsSowing());
    EXPECT_EQ(1, replay.Shown());
    EXPECT_EQ(11, replay.SownHole());
    std::map<int, int> glides;
    const uint32_t dwHeard = SowToRest(replay, &glides);
    EXPECT_EQ((std::map<int, int>{{0, KALTO_STORE_ONE}}), glides);
    EXPECT_TRUE(dwHeard & KALTO_REPLAY_TAKE);
    EXPECT_TRUE(Shows(replay, 1));
    EXPECT_EQ(5, replay.Score(KALTO_STORE_ONE));

    // Right during a sowing ends it at once and sows the next move from its board.
    replay.Forward();
    replay.Update(FRAME_TIME * 40);
    ASSERT_TRUE(replay.IsSowing());
    EXPECT_FALSE(Shows(replay, 1)) << "a seed is sown";
    replay.Forward();
    EXPECT_EQ(3, replay.Shown());
    EXPECT_TRUE(Shows(replay, 2));
    SowToRest(replay);
    EXPECT_TRUE(Shows(replay, 3));
    replay.Forward();
    EXPECT_FALSE(replay.IsSowing()) << "nothing after the last move";
    EXPECT_EQ(3, replay.Shown());

    // Left takes a move being sown back, and otherwise shows the board before, down to the start.
    replay.Back();
    replay.Forward();
    replay.Update(FRAME_TIME * 40);
    replay.Back();
    EXPECT_FALSE(replay.IsSowing());
    EXPECT_TRUE(Shows(replay, 2));
    for (int k = 1; k >= -1; --k)
    {
        replay.Back();
        EXPECT_TRUE(Shows(replay, k < 0 ? 0 : k));
    }

    // A record whose first move cannot be played has nothing to show.
    const uint8_t aTwice[] = {6, 6};
    const SKaltoPosition start = replay.Position(0);
    EXPECT_TRUE(replay.Open(start, aTwice, 2, 0, -1)) << "A, then A again: the second is not played";
    EXPECT_EQ(1, replay.Moves());
    const SKaltoPosition after = replay.Position(1);
    EXPECT_FALSE(replay.Open(after, aTwice, 1, 0, -1)) << "player two cannot play A";
}

TEST(KaltoReplay, TheSeedsLeftWhenTheGameEndsGlideToTheStoreThatGetsThem)
{
    CKaltoReplay replay;
    ASSERT_TRUE(Open(replay, STARVED));
    ASSERT_EQ(1, replay.Moves());
    const SKaltoPosition &end = replay.Position(1);
    ASSERT_TRUE(end.bOver);
    replay.Forward();
    std::map<int, int> glides;
    SowToRest(replay, &glides);
    EXPECT_TRUE(Shows(replay, 1));
    // The seed sown into a glides to the store that the rules give it to.
    ASSERT_EQ(1u, glides.size());
    EXPECT_EQ(0, glides.begin()->first);
    const int nGainer = end.aScores[0] > replay.Position(0).aScores[0] ? KALTO_STORE_ONE : KALTO_STORE_TWO;
    EXPECT_EQ(nGainer, glides.begin()->second);
}

TEST_F(CGameFixture, TheEndScreenShowsTheGameAgainAndLeavesItAsItWas)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(false, 0, 2);
    for (int k = 0; k < 3; ++k)
    {
        ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
        ASSERT_TRUE(TapMove());
    }
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    ASSERT_NO_FATAL_FAILURE(WinAndEnd(30, 10));
    Frames(3);
    const auto before = StoredFiles(m_dir);
    ASSERT_FALSE(before.empty());

    Tap(Taps::REPLAY[0], Taps::REPLAY[1]);
    ASSERT_TRUE(m_pWorld->IsReplaying());
    const CKaltoReplay &replay = m_pWorld->Replay();
    EXPECT_EQ(3, replay.Moves());
    EXPECT_EQ(0, replay.Shown());
    EXPECT_EQ(2, replay.Place());
    EXPECT_EQ(KALTO_SCREEN_END, Flow().Screen()) << "the end screen stays under the replay";

    // Right and the right arrow step on, sowing at the pace of play; Left and the left arrow back.
    Key(VK_RIGHT);
    EXPECT_EQ(1, replay.Shown());
    EXPECT_TRUE(replay.IsSowing());
    const uint32_t dwDelay = m_pWorld->TimeToNextChange();
    EXPECT_GT(dwDelay, 0u);
    EXPECT_LE(dwDelay, (uint32_t)(1000.0 / (CKaltoRules::RATE_SOW * 30 * 0.0006)) + 2);
    ASSERT_TRUE(RunUntil([&] { return !replay.IsSowing() && !replay.IsGliding(); }));
    EXPECT_TRUE(Shows(replay, 1));
    EXPECT_EQ(WORLD_CHANGE_ON_INPUT, m_pWorld->TimeToNextChange()) << "a board at rest waits for input";
    Tap(Taps::REPLAY_ON[0], Taps::REPLAY_ON[1]);
    EXPECT_EQ(2, replay.Shown());
    Tap(Taps::REPLAY_BACK[0], Taps::REPLAY_BACK[1]);
    EXPECT_TRUE(Shows(replay, 1));
    Key(VK_LEFT);
    EXPECT_TRUE(Shows(replay, 0));

    // Escape and the return arrow go back to the end screen, whose button is a Tab away from
    // its arrow.
    Key(VK_ESCAPE);
    EXPECT_FALSE(m_pWorld->IsReplaying());
    EXPECT_EQ(KALTO_SCREEN_END, Flow().Screen());
    Frames(1);
    ASSERT_TRUE(m_pWorld->GetFocus().IsFocused(KALTO_ID_ARROW)) << "Enter goes on, as it always has";
    Key(VK_TAB);
    Key(VK_RETURN);
    ASSERT_TRUE(m_pWorld->IsReplaying());
    EXPECT_EQ(0, replay.Shown()) << "from the start again";
    // Enter sows the next move: the focus starts on the right arrow.
    Key(VK_RETURN);
    EXPECT_EQ(1, replay.Shown());
    Tap(Taps::REPLAY_LEAVE[0], Taps::REPLAY_LEAVE[1]);
    EXPECT_FALSE(m_pWorld->IsReplaying());
    EXPECT_EQ(KALTO_SCREEN_END, Flow().Screen());
    Frames(3);
    EXPECT_TRUE(before == StoredFiles(m_dir)) << "the replay wrote nothing";
}

// kalto --replay FILE at a start that has a game to restore: the question waits until the
// replay is left.
TEST_F(CGameFixture, ARecordOpenedAtTheStartComesBeforeTheSavedGame)
{
    ASSERT_NO_FATAL_FAILURE(RestartWithAGameToRestore());
    StopWorld();
    const SKaltoRecord rec = Parse(CAPTURE_FIRST);
    m_fnAfterLoad = [&] { EXPECT_TRUE(m_pWorld->OpenRecord(rec)); };
    ASSERT_EQ(K_OK, StartWorld());
    ASSERT_TRUE(m_pWorld->IsReplaying());
    Frames(3);
    EXPECT_EQ(KALTO_DIALOG_NONE, m_pWorld->GetDialog());
    EXPECT_EQ(WORLD_CHANGE_ON_INPUT, m_pWorld->TimeToNextChange()) << "the waiting question spins no frames";
    Key(VK_ESCAPE);
    EXPECT_FALSE(m_pWorld->IsReplaying());
    EXPECT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
    Frames(1);
    EXPECT_EQ(KALTO_DIALOG_RESTORE, m_pWorld->GetDialog());
}
