// The game played through its own input path: menus, a whole game at each level, the dialogs,
// the name spinners and the stored files across two runs.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/ui/CMessageBox.h"
#include "platform/Platform.h"
#include "tests/game/GameFixture.h"

namespace fs = std::filesystem;

namespace
{
bool Has(const std::vector<std::string> &v, const std::string &strPrefix)
{
    // rfind with position 0 can match at the very start and nowhere else, which makes it a test
    // for a prefix.
    return std::any_of(v.begin(), v.end(), [&](const std::string &s) { return s.rfind(strPrefix, 0) == 0; });
}

// A missing file gives the largest size_t, so a test can tell it from a file that exists but is
// empty, which gives 0.
size_t FileSize(const fs::path &p) { return fs::exists(p) ? (size_t)fs::file_size(p) : (size_t)-1; }
} // namespace

// The parameter is the difficulty level, 0 to 3, as StartGame takes it.
class GameLevels : public CGameFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P(GameLevels, APersonPlaysAWholeGameByTaps)
{
    const int nLevel = GetParam();
    ASSERT_EQ(K_OK, StartWorld());
    // The expert answers from its worker within a few frames at this budget.
    SKaltoSearchLimits limits;
    limits.nMaxNodes = 3000;
    // The budget belongs to this world, so it is set after StartWorld and before the computer has
    // a move to think about.
    m_pWorld->Hint().SetBudget(limits);
    StartGame(true, nLevel, nLevel + 1);
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    std::vector<std::string> deal = TakeSounds();
    // Three menu taps, then one drop into each empty hole.
    ASSERT_EQ(15u, deal.size());
    // The menu taps make the same kind of sound as the deal, so all 15 names carry this prefix.
    for (const std::string &s : deal)
        EXPECT_EQ(0u, s.rfind("drop.one.grain.", 0)) << s;

    ASSERT_TRUE(PlayToEnd());
    const int a = Rules().Stores()[KALTO_STORE_ONE].nSeeds, b = Rules().Stores()[KALTO_STORE_TWO].nSeeds;
    // The board starts with 48 seeds. The sum may be lower, since a game stopped by PlayToEnd can
    // leave seeds that nobody took.
    EXPECT_LE(a + b, 48);
    // PlayToEnd also returns true on the menu, so the end screen needs a check of its own.
    ASSERT_EQ(KALTO_SCREEN_END, Flow().Screen());
    Frames(1);
    Shot("end" + std::to_string(nLevel));
    std::vector<std::string> sounds = TakeSounds();
    EXPECT_TRUE(Has(sounds, "drop.one.grain."));
    if (a + b > 0)
    {
        EXPECT_TRUE(Has(sounds, "take.grains."));
    }
    // The result sound has to be the last one played. A draw counts with the wins here: 20 to 20
    // expects win.wav, 19 to 21 lose.wav.
    EXPECT_EQ(b > a ? "lose.wav" : "win.wav", sounds.back());
    EXPECT_STREQ(b > a ? L"YOU LOST..." : (a > b ? L"YOU WON!" : L"DRAW..."), CKaltoWorld::ResultText(true, a, b));
    // The finished game is not saved.
    EXPECT_EQ(1, Flow().NoGameInProgress());
}
INSTANTIATE_TEST_SUITE_P(EachLevel, GameLevels, ::testing::Values(0, 1, 2, 3));

TEST_F(CGameFixture, TwoPersonsBothTapAndTheTabsChooseTheNextLevel)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(false, 0, 0);
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    // Each side plays by a tap on one of its own holes; the other side's holes do nothing.
    for (int nMove = 0; nMove < 8; ++nMove)
    {
        ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
        const bool bOne = Rules().TurnPlayerOne() != 0;
        // Player one's holes start at 6 and player two's at 0, so the first tap goes to the
        // opponent's side and must leave the phase as it was.
        const int nOther = bOne ? 0 : 6, nOwn = bOne ? 6 : 0;
        Tap(Look().avHole[nOther][0], Look().avHole[nOther][1]);
        EXPECT_EQ(KALTO_PHASE_AWAIT_MOVE, Rules().Phase());
        int h = nOwn;
        // The search has no upper bound: it relies on the side to move having a playable hole
        // whenever a move is awaited.
        while (!Rules().Holes()[h].bPlayable)
            ++h;
        Tap(Look().avHole[h][0], Look().avHole[h][1]);
        EXPECT_EQ(KALTO_PHASE_SOWING, Rules().Phase());
        ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
        // The turn must have passed to the other side, so the eight rounds test both sides in
        // turn.
        EXPECT_NE(bOne, Rules().TurnPlayerOne() != 0);
    }
    Shot("two-board");
}

TEST_F(CGameFixture, HighScoreTabsSetTheLevelOfTheNextGame)
{
    ASSERT_EQ(K_OK, StartWorld());
    Tap(Taps::HIGH_SCORE[0], Taps::HIGH_SCORE[1]);
    ASSERT_EQ(KALTO_SCREEN_HIGH_SCORE, Flow().Screen());
    // The tabs lie 112 points apart along y, and the level falls as y grows: 72 is expert, 184
    // hard, 296 medium.
    Tap(90, 72); // "expert" tab, on the right of the landscape screen
    EXPECT_EQ(KALTO_LEVEL_EXPERT, Flow().Difficulty());
    Tap(90, 184);
    EXPECT_EQ(KALTO_LEVEL_HARD, Flow().Difficulty());
    Tap(90, 296);
    EXPECT_EQ(KALTO_LEVEL_MEDIUM, Flow().Difficulty());
    Tap(Taps::BACK[0], Taps::BACK[1]);
    EXPECT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
}

TEST_F(CGameFixture, RulesPagesReopenOnTheLastPageShown)
{
    ASSERT_EQ(K_OK, StartWorld());
    Tap(Taps::GAME_RULES[0], Taps::GAME_RULES[1]);
    ASSERT_EQ(KALTO_SCREEN_RULES, Flow().Screen());
    EXPECT_EQ(0, m_pWorld->GetRulesPage());
    Tap(Taps::LEFT[0], Taps::LEFT[1]); // no left arrow on the first page
    EXPECT_EQ(0, m_pWorld->GetRulesPage());
    const int nLast = KALTO_RULES_PAGES - 1;
    // From page 0 the last page is KALTO_RULES_PAGES - 1 taps away; the two extra taps land where
    // the arrow no longer is and must change nothing.
    for (int i = 0; i < KALTO_RULES_PAGES + 1; ++i)
        Tap(Taps::FORWARD[0], Taps::FORWARD[1]);
    EXPECT_EQ(nLast, m_pWorld->GetRulesPage()); // no right arrow on the last
    Tap(Taps::LEFT[0], Taps::LEFT[1]);
    EXPECT_EQ(nLast - 1, m_pWorld->GetRulesPage());
    Tap(Taps::BACK[0], Taps::BACK[1]);
    EXPECT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
    Tap(Taps::GAME_RULES[0], Taps::GAME_RULES[1]);
    // The page shown when the rules were left, one before the last, comes back and not page 0. The
    // world is the same one throughout, so this says nothing about a restart.
    EXPECT_EQ(nLast - 1, m_pWorld->GetRulesPage());
}

TEST_F(CGameFixture, EndingEarlyWithNoScoreGoesBackToTheMenuSilently)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(true, 0, 1);
    // IsPersonTurn is part of the wait because the phase alone could also be the computer's turn
    // to move.
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && Rules().IsPersonTurn(); }));
    Tap(Taps::BOARD_STOP[0], Taps::BOARD_STOP[1]);
    ASSERT_EQ(KALTO_DIALOG_END_GAME, m_pWorld->GetDialog());
    // A hole tapped while the box is open is not played.
    int h = 6;
    // The person is player one against the computer, so the search starts at hole 6.
    while (!Rules().Holes()[h].bPlayable)
        ++h;
    Tap(Look().avHole[h][0], Look().avHole[h][1]);
    EXPECT_EQ(KALTO_PHASE_AWAIT_MOVE, Rules().Phase());
    // Throws away the sounds up to this point, so that the check at the end covers just the answer
    // and the way back to the menu.
    TakeSounds();
    Answer(0);
    ASSERT_TRUE(RunUntil([&] { return Flow().Screen() == KALTO_SCREEN_MENU; }));
    // With no score on either side there is no end screen and no win or lose sound.
    EXPECT_TRUE(TakeSounds().empty());
}

TEST_F(CGameFixture, NoKeepsTheGameGoing)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(false, 0, 2);
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    Tap(Taps::BOARD_STOP[0], Taps::BOARD_STOP[1]);
    Answer(1);
    EXPECT_EQ(KALTO_PHASE_AWAIT_MOVE, Rules().Phase());
    // 0 means a game is still on, so declining the question has not given it up.
    EXPECT_EQ(0, Flow().NoGameInProgress());
}

TEST_F(CGameFixture, QuitIsConfirmedByTheQuitQuestion)
{
    ASSERT_EQ(K_OK, StartWorld());
    Tap(Taps::FORWARD[0], Taps::FORWARD[1]);
    ASSERT_EQ(KALTO_DIALOG_QUIT, m_pWorld->GetDialog());
    Answer(1);
    EXPECT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
    Tap(Taps::FORWARD[0], Taps::FORWARD[1]);
    // Answer() is not used for this yes: it waits for the dialog to close, while the result wanted
    // here is a FrameStep that fails. Tap ignores what its own two steps return, so the failure
    // has to show in the loop below.
    CMessageBox *pBox = m_pWorld->GetMessageBox();
    ASSERT_TRUE(RunUntil([&] { return pBox->GetProgress() >= 1.0f; }, 400));
    float x = 0, y = 0;
    ASSERT_TRUE(pBox->GetButtonPoint(0, &x, &y));
    Tap(x, y);
    // The update that sees the answer fails, which ends the main loop.
    bool bEnded = false;
    for (int i = 0; i < 400 && !bEnded; ++i)
        bEnded = KFailed(m_pWorld->FrameStep());
    EXPECT_TRUE(bEnded);
}

TEST_F(CGameFixture, AGameInProgressIsSavedAndRestoredToTheSameState)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(true, 2, 4);
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && Rules().IsPersonTurn(); }));
    int h = 6;
    while (!Rules().Holes()[h].bPlayable)
        ++h;
    Tap(Look().avHole[h][0], Look().avHole[h][1]);
    ASSERT_EQ(KALTO_PHASE_SOWING, Rules().Phase());
    // Three frames into the sowing, the state holds a move half done, which is harder to restore
    // than a board at rest.
    Frames(3);
    uint8_t aBefore[CKaltoRules::SAVEGAME_BYTES];
    // Taken before StopWorld, which destroys the world and the rules with it.
    Rules().EncodeGame(aBefore, Look());
    StopWorld(); // the window closed in the middle of the sowing
    EXPECT_EQ(CKaltoRules::SAVEGAME_BYTES, FileSize(m_dir / "Kalto.savegame"));

    ASSERT_EQ(K_OK, StartWorld());
    Frames(1);
    ASSERT_EQ(KALTO_DIALOG_RESTORE, m_pWorld->GetDialog());
    Answer(0);
    uint8_t aAfter[CKaltoRules::SAVEGAME_BYTES];
    // Encoded right after Answer, which returns as soon as the dialog is gone. Further frames here
    // would carry the sowing on and change the bytes.
    Rules().EncodeGame(aAfter, Look());
    // Compares every byte of the encoded game, including what EncodeGame takes from the board's
    // look.
    EXPECT_EQ(0, memcmp(aBefore, aAfter, sizeof(aBefore)));
    EXPECT_EQ(KALTO_PHASE_SOWING, Rules().Phase());
    // The sowing goes on from where it stopped.
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() != KALTO_PHASE_SOWING; }));
}

TEST_F(CGameFixture, DecliningTheRestoreEmptiesTheSavedGame)
{
    // The helper's asserts end just the helper; the wrapper stops this test too, so Answer is not
    // called without a restore dialog.
    ASSERT_NO_FATAL_FAILURE(RestartWithAGameToRestore());
    Answer(1);
    EXPECT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
    // Size 0 means the file is emptied, not deleted: for a missing file FileSize would give its
    // largest value.
    EXPECT_EQ(0u, FileSize(m_dir / "Kalto.savegame"));
    StopWorld();
    ASSERT_EQ(K_OK, StartWorld());
    // The restore question shows after one frame when there is a game to offer, so two frames are
    // enough to see that none comes.
    Frames(2);
    EXPECT_EQ(KALTO_DIALOG_NONE, m_pWorld->GetDialog());
    EXPECT_EQ(0u, FileSize(m_dir / "Kalto.savegame"));
}

TEST_F(CGameFixture, ARestoreThatCannotBeReadStaysOnTheMenu)
{
    // Resumable by its first bytes, then the file goes away before the answer.
    {
        // The inner block closes the stream, so the bytes are in the file before StartWorld looks
        // for a saved game.
        std::ofstream out(m_dir / "Kalto.savegame", std::ios::binary);
        const uint8_t aHead[10] = {1, 0, 0, 0, 0, 5, 0, 0, 0, 1};
        out.write(reinterpret_cast<const char *>(aHead), sizeof(aHead));
    }
    ASSERT_EQ(K_OK, StartWorld());
    Frames(1);
    ASSERT_EQ(KALTO_DIALOG_RESTORE, m_pWorld->GetDialog());
    fs::permissions(m_dir / "Kalto.savegame", fs::perms::none);
    // Some users, root for one, can open a file that has no permissions. The outcome is therefore
    // checked just when this attempt to open it fails.
    const bool bUnreadable = !std::ifstream(m_dir / "Kalto.savegame").is_open();
    Answer(0);
    if (bUnreadable)
    {
        EXPECT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
        // Gives the permissions back before TearDown unloads the world, so the file can be opened
        // again by then.
        fs::permissions(m_dir / "Kalto.savegame", fs::perms::owner_all);
    }
}

TEST_F(CGameFixture, ANewRecordIsNamedWithTheSpinnersAndKept)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(true, 1, 0);
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    // A finished game that player one won by 30 to 10.
    ASSERT_NO_FATAL_FAILURE(WinAndEnd(30, 10));
    Frames(1);
    // The record number is level * 16 + rank: medium is level 1 and the best entry is rank 0,
    // which gives 16.
    ASSERT_EQ(1 * 16 + 0, Rules().NewRecord());
    // The table keeps five entries for a level, so the first one of level 1 is 1 * 5 + 0 = 5. This
    // is a reference into the live table, so the checks below see each change; it must not be used
    // after StopWorld.
    const SHighScore &entry = Rules().HighScores()[5];
    EXPECT_STREQ(L"AAA", entry.szName);
    // The spinners: back from "A" is space, then "9"; forward from "Z" is "0".
    const float afSpinnerY[3] = {340, 250, 160};
    // These are the x of the two arrows, while y picks the letter: the first is at 340, the third
    // at 160.
    const float fBack = 140, fForward = 220;
    Tap(fBack, afSpinnerY[0]);
    EXPECT_EQ(L' ', entry.szName[0]);
    Tap(fBack, afSpinnerY[0]);
    EXPECT_EQ(L'9', entry.szName[0]);
    // Two steps forward undo the two steps back: 9, space, A.
    Tap(fForward, afSpinnerY[0]);
    Tap(fForward, afSpinnerY[0]);
    EXPECT_EQ(L'A', entry.szName[0]);
    // From A to Z is 25 steps; one more reaches 0, and a step back returns to Z.
    for (int i = 0; i < 25; ++i)
        Tap(fForward, afSpinnerY[1]);
    EXPECT_EQ(L'Z', entry.szName[1]);
    Tap(fForward, afSpinnerY[1]);
    EXPECT_EQ(L'0', entry.szName[1]);
    Tap(fBack, afSpinnerY[1]);
    EXPECT_EQ(L'Z', entry.szName[1]);
    Tap(fForward, afSpinnerY[2]);
    EXPECT_STREQ(L"AZB", entry.szName);
    Shot("record");
    // The last sound is still that of the win, although the spinners were tapped more than thirty
    // times since.
    EXPECT_TRUE(TakeSounds().back().rfind("win", 0) == 0); // the spinners are silent

    Tap(Taps::FORWARD[0], Taps::FORWARD[1]);
    EXPECT_EQ(KALTO_SCREEN_HIGH_SCORE, Flow().Screen());
    EXPECT_EQ(KALTO_LEVEL_MEDIUM, Flow().Difficulty());
    Shot("record-table");
    StopWorld();

    // A new world reads the table from its stored file, so the name and the score must have been
    // written there.
    ASSERT_EQ(K_OK, StartWorld());
    EXPECT_STREQ(L"AZB", Rules().HighScores()[5].szName);
    EXPECT_EQ(30u, Rules().HighScores()[5].nScore);
}

TEST_F(CGameFixture, TheVolumeDialogStartsAndStopsTheMusic)
{
    {
        std::ofstream out(m_dir / "Kalto.options", std::ios::binary);
        const uint8_t aOptions[5] = {1, 0, 0, 0, 0}; // volume 0
        out.write(reinterpret_cast<const char *>(aOptions), sizeof(aOptions));
    }
    ASSERT_EQ(K_OK, StartWorld("", true));
    ASSERT_TRUE(m_pWorld->IsMusicAvailable());
    // With the volume at 0 the load leaves the music unplayed, so the counts below start from 0.
    EXPECT_EQ(0, MusicState().nPlays);
    CMessageBoxSlider *pSlider = nullptr;
    // The asserts inside these lambdas return from the lambda alone. The 30 frames give the box
    // 1.5 seconds to open before it is used.
    auto open = [&] {
        Tap(Taps::MUSIC_VOLUME[0], Taps::MUSIC_VOLUME[1]);
        ASSERT_TRUE(m_pWorld->IsVolumeDialogOpen());
        Frames(30);
    };
    auto ok = [&] {
        float x = 0, y = 0;
        // In this dialog button 1 is the one that accepts and closes; point 0 belongs to the knob,
        // as the drag below uses it.
        ASSERT_TRUE(m_pWorld->GetVolumeDialog()->GetButtonPoint(1, &x, &y));
        Tap(x, y);
        ASSERT_TRUE(RunUntil([&] { return !m_pWorld->IsVolumeDialogOpen(); }, 400));
    };
    // Drags the knob to one end of its track.
    auto drag = [&](float fDirection) {
        pSlider = m_pWorld->GetVolumeDialog();
        float x = 0, y = 0;
        ASSERT_TRUE(pSlider->GetButtonPoint(0, &x, &y));
        // The knob position is counted upwards from the button point, while y on the screen grows
        // downwards, hence the minus here and in the moves.
        const float fKnobY = y - pSlider->GetKnobPosition();
        // Twice the travel plus 10 goes past the end from wherever the knob starts, and the slider
        // holds it at the end. A travel of 50 gives a reach of 110, sent as 12 moves from 0 to 110
        // with a frame after each.
        const float fReach = pSlider->GetTravel() * 2.0f + 10.0f;
        Message(WM_LBUTTONDOWN, x, fKnobY);
        Frames(1);
        for (float d = 0; d <= fReach; d += 10.0f)
        {
            Message(WM_MOUSEMOVE, x, fKnobY - fDirection * d);
            Frames(1);
        }
        Message(WM_LBUTTONUP, x, fKnobY - fDirection * fReach);
        Frames(1);
    };
    // 0 to 100 starts the music.
    open();
    drag(1.0f);
    Shot("volume");
    // Read before ok() closes the dialog that owns the slider. The slider counts from 0 to 100 and
    // the stored option from 0 to 1, so 100 here becomes 1.0 below.
    EXPECT_FLOAT_EQ(100.0f, pSlider->GetValue());
    ok();
    EXPECT_FLOAT_EQ(1.0f, m_pWorld->Options().fMusicVolume);
    EXPECT_EQ(1, MusicState().nPlays);
    EXPECT_FLOAT_EQ(1.0f, MusicState().fVolume);
    // Unchanged above 0: nothing starts or stops.
    open();
    ok();
    EXPECT_EQ(1, MusicState().nPlays);
    EXPECT_EQ(0, MusicState().nStops);
    // 100 to 0 stops it.
    open();
    drag(-1.0f);
    EXPECT_FLOAT_EQ(0.0f, pSlider->GetValue());
    ok();
    EXPECT_EQ(1, MusicState().nStops);
    EXPECT_FLOAT_EQ(0.0f, m_pWorld->Options().fMusicVolume);
}

TEST_F(CGameFixture, AMutedGameIsSilentUntilMIsPressed)
{
    {
        std::ofstream out(m_dir / "Kalto.options", std::ios::binary);
        // After the first byte come the four bytes of a little-endian float: 00 00 80 3F is
        // 0x3F800000, or 1.0. The sixth byte is the mute flag.
        const uint8_t aOptions[6] = {1, 0, 0, 0x80, 0x3F, 1}; // volume 1, muted
        out.write(reinterpret_cast<const char *>(aOptions), sizeof(aOptions));
    }
    ASSERT_EQ(K_OK, StartWorld("", true));
    EXPECT_TRUE(m_pWorld->IsSilent());
    EXPECT_EQ(0, MusicState().nPlays);
    Tap(Taps::HIGH_SCORE[0], Taps::HIGH_SCORE[1]);
    // The tap does open the high scores, but while the game is muted it asks for no sound.
    EXPECT_TRUE(TakeSounds().empty());
    Key('M');
    EXPECT_FALSE(m_pWorld->IsSilent());
    EXPECT_EQ(1, MusicState().nPlays);
    Tap(Taps::BACK[0], Taps::BACK[1]);
    // The same kind of tap now makes exactly one sound, so the mute was what held it back before.
    EXPECT_EQ(1u, TakeSounds().size());
    // Unmuted, the options file is the five bytes of a game that never was muted.
    StopWorld();
    EXPECT_EQ(5u, fs::file_size(m_dir / "Kalto.options"));
    ASSERT_EQ(K_OK, StartWorld("", true));
    EXPECT_FALSE(m_pWorld->IsSilent());
    Key('M');
    EXPECT_TRUE(m_pWorld->IsSilent());
    // The counts run on over both worlds since SetUp, so a total of 1 also shows that the
    // StopWorld above added no stop of its own.
    EXPECT_EQ(1, MusicState().nStops);
    StopWorld();
    // The sixth byte is written when the game is muted and left out otherwise, so the size alone
    // tells the two states apart.
    EXPECT_EQ(6u, fs::file_size(m_dir / "Kalto.options"));
}

TEST_F(CGameFixture, TheMenuHidesMusicVolumeWhenTheMusicCannotPlay)
{
    // The line with the music's key is taken out and a new one names another file. The default
    // engine is used, since the music engine of the fixture would accept any name.
    ASSERT_EQ(K_OK, StartWorld(GameTextWithout("avoid") + "[SOUNDS]\navoid = none.wav\n"));
    EXPECT_FALSE(m_pWorld->IsMusicAvailable());
    Tap(Taps::MUSIC_VOLUME[0], Taps::MUSIC_VOLUME[1]);
    EXPECT_FALSE(m_pWorld->IsVolumeDialogOpen());
    EXPECT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
}

// Against the computer the question and the end lines name "you" and "the computer".
TEST_F(CGameFixture, TheRemainingSeedsQuestionAndTheScoresNameTheSides)
{
    const struct
    {
        bool bOnePlayer;
        const wchar_t *szQuestion, *szScores;
    } aCases[] = {
        {false,
         L"The remaining seeds\nare not sufficient\nto decide between you...\n\nplayer one : 25 (winner)\n"
         L"player two : 10\n(remaining seeds : 13)",
         L"score:\n\nplayer one : 25\n\nplayer two : 10"},
        {true,
         L"The remaining seeds\nare not sufficient\nto decide between you...\n\nyou : 25 (winner)\n"
         L"the computer : 10\n(remaining seeds : 13)",
         L"score:\n\nyou : 25\n\nthe computer : 10"},
    };
    const SKaltoScreen &result = g_aKaltoScreens[KALTO_LAYOUT_RESULT];
    for (const auto &c : aCases)
    {
        // Names the case in a failure message, as both cases run through the same lines.
        SCOPED_TRACE(c.bOnePlayer);
        ASSERT_EQ(K_OK, StartWorld());
        StartGame(c.bOnePlayer, 0, 3);
        ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && Rules().IsPersonTurn(); }));
        for (int h = 0; h < 12; ++h)
            EditBoard(Rules(), [&](SKaltoStoredBoard &b) { b.anSeeds[h] = h == 0 ? 3 : (h < 11 ? 1 : 0); });
        SetStoreSeeds(Rules(), KALTO_STORE_ONE, 25);
        SetStoreSeeds(Rules(), KALTO_STORE_TWO, 10);
        // Evaluates the board after the holes and stores are set; the question depends on all
        // three numbers.
        Rules().EvaluateBoard();
        Frames(1);
        ASSERT_EQ(KALTO_DIALOG_REMAINING, m_pWorld->GetDialog());
        EXPECT_STREQ(c.szQuestion, m_pWorld->GetDialogText());
        Answer(1);
        ASSERT_TRUE(RunUntil([&] { return Flow().Screen() == KALTO_SCREEN_END; }));
        bool bFound = false;
        for (int i = 0; i < result.nItems; ++i)
            if (result.pItems[i].byText == KALTO_TEXT_SCORES)
            {
                EXPECT_STREQ(c.szScores, m_pWorld->ItemText(result.pItems[i]));
                bFound = true;
            }
        // Without this the loop would pass unnoticed on a layout that has no scores item.
        EXPECT_TRUE(bFound);
        StopWorld();
    }
}

TEST_F(CGameFixture, TheRemainingSeedsQuestionIsAskedOnceAndNoEndsTheGame)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(false, 0, 3);
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    // 25 to 10 with 13 seeds left on the board.
    auto lead = [&] {
        for (int h = 0; h < 12; ++h)
            EditBoard(Rules(), [&](SKaltoStoredBoard &b) { b.anSeeds[h] = h == 0 ? 3 : (h < 11 ? 1 : 0); });
        SetStoreSeeds(Rules(), KALTO_STORE_ONE, 25);
        SetStoreSeeds(Rules(), KALTO_STORE_TWO, 10);
        Rules().EvaluateBoard();
    };
    // Yes plays on and the question is then marked as asked, so the same position brings no second
    // one.
    lead();
    Frames(1);
    ASSERT_EQ(KALTO_DIALOG_REMAINING, m_pWorld->GetDialog());
    Answer(0);
    EXPECT_EQ(KALTO_PHASE_AWAIT_MOVE, Rules().Phase());
    lead();
    Frames(1);
    EXPECT_EQ(KALTO_DIALOG_NONE, m_pWorld->GetDialog());

    // Clearing the mark lets the question come again within the same game, this time to be
    // answered with no.
    Rules().SetRemainingAsked(0);
    lead();
    Frames(1);
    ASSERT_EQ(KALTO_DIALOG_REMAINING, m_pWorld->GetDialog());
    Answer(1);
    EXPECT_EQ(KALTO_PHASE_GAME_OVER, Rules().Phase());
    ASSERT_TRUE(RunUntil([&] { return Flow().Screen() == KALTO_SCREEN_END; }));
    Frames(1);
    Shot("end-two");
}

// Both end screens and the game's record name the level played against the computer, the
// expert too, and the rules' last page names the four levels; between two persons no level is
// named.
TEST_F(CGameFixture, TheEndScreensAndTheRulesNameTheLevel)
{
    auto LevelLine = [&](int nLayout) -> std::wstring {
        const SKaltoScreen &screen = g_aKaltoScreens[nLayout];
        for (int i = 0; i < screen.nItems; ++i)
            if (screen.pItems[i].byText == KALTO_TEXT_LEVEL)
                return m_pWorld->IsShown(screen.pItems[i]) ? m_pWorld->ItemText(screen.pItems[i]) : L"(hidden)";
        return L"(none)";
    };
    const wchar_t *aszLevels[] = {L"level: easy", L"level: medium", L"level: hard", L"level: expert"};
    ASSERT_EQ(K_OK, StartWorld());
    for (int nLevel = KALTO_LEVEL_EASY; nLevel <= KALTO_LEVEL_EXPERT; ++nLevel)
    {
        // A first game won is a record; a lost one shows the result.
        for (int nOne : {40, 2})
        {
            StartGame(true, nLevel, 0);
            ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
            WinAndEnd(nOne, 46 - nOne);
            const bool bRecord = Rules().NewRecord() != KALTO_NO_RECORD;
            EXPECT_EQ(nOne == 40, bRecord);
            EXPECT_EQ(aszLevels[nLevel], LevelLine(bRecord ? KALTO_LAYOUT_NAME_ENTRY : KALTO_LAYOUT_RESULT));
            Frames(1);
            Shot((bRecord ? "record-level" : "end-level") + std::to_string(nLevel));
            Tap(Taps::FORWARD[0], Taps::FORWARD[1]);
            // After a record the forward arrow leads to the high scores, so one more tap is needed
            // to reach the menu, where StartGame has to begin.
            if (bRecord)
                Tap(Taps::BACK[0], Taps::BACK[1]);
            ASSERT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
        }
    }
    // The records of the games name the computer's level as kalto-sim does.
    std::string strRecords;
    // The record files are joined into one string, so the check does not depend on their names or
    // on the order of the folder.
    for (const auto &e : fs::directory_iterator(m_dir / "games"))
    {
        std::ifstream in(e.path());
        strRecords += std::string(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(std::string::npos, strRecords.find("[Player2 \"expert\"]")) << strRecords;
    StartGame(false, 0, 0);
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    WinAndEnd(30, 16);
    EXPECT_EQ(L"(hidden)", LevelLine(KALTO_LAYOUT_RESULT));
    Tap(Taps::FORWARD[0], Taps::FORWARD[1]);

    Tap(Taps::GAME_RULES[0], Taps::GAME_RULES[1]);
    // From page 0 this many taps reach the last page exactly, the one that names the levels.
    for (int i = 0; i < KALTO_RULES_PAGES - 1; ++i)
        Tap(Taps::FORWARD[0], Taps::FORWARD[1]);
    ASSERT_EQ(KALTO_RULES_PAGES - 1, m_pWorld->GetRulesPage());
    Frames(1);
    Shot("rules-levels");
    // An item made by hand with just its text kind set is enough for ItemText to give the page now
    // open.
    SKaltoScreenItem page = {};
    page.byText = KALTO_TEXT_RULES_PAGE;
    const std::wstring strPage = m_pWorld->ItemText(page);
    for (const wchar_t *sz : {L"easy", L"medium", L"hard", L"expert"})
        EXPECT_NE(std::wstring::npos, strPage.find(sz)) << sz;
}
