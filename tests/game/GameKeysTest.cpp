// The whole game from the keyboard: focus and shortcuts on the menu screens, the board's keys,
// the dialogs' keys and the name entry, each acting through the same buttons as a tap.
#include <algorithm>

#include "engine/ui/CMessageBox.h"
#include "platform/Platform.h"
#include "tests/game/GameFixture.h"
#include "tests/support/HeadlessGL.h"

namespace
{
// The focused button's anchor, as the screen draws it.
bool FocusIs(const CKaltoWorld &world, float x, float y)
{
    const SFocusItem *p = world.GetFocus().Focused();
    return p && p->fAnchorX == x && p->fAnchorY == y;
}

size_t CountPrefix(const std::vector<std::string> &v, const std::string &strPrefix)
{
    return (size_t)std::count_if(v.begin(), v.end(), [&](const std::string &s) { return s.rfind(strPrefix, 0) == 0; });
}
} // namespace

TEST_F(CGameFixture, AOnePlayerGameIsPlayedWithKeysOnly)
{
    ASSERT_EQ(K_OK, StartWorld());
    Frames(2);
    // Enter on each fresh screen takes its first button: "One player", "easy", "grass".
    // Each with the sound of a tap.
    Key(VK_RETURN);
    ASSERT_EQ(KALTO_SCREEN_DIFFICULTY, Flow().Screen());
    EXPECT_EQ(1, Flow().OnePlayer());
    EXPECT_EQ(1u, CountPrefix(TakeSounds(), "drop.one.grain."));
    Key(VK_RETURN);
    ASSERT_EQ(KALTO_SCREEN_PLACE, Flow().Screen());
    EXPECT_EQ(KALTO_LEVEL_EASY, Flow().Difficulty());
    EXPECT_EQ(1u, CountPrefix(TakeSounds(), "drop.one.grain."));
    Key(VK_RETURN);
    ASSERT_TRUE(Rules().IsPlayPhase());
    EXPECT_EQ(0, Flow().Place());

    ASSERT_TRUE(PlayToEnd(true, 40000, true));
    ASSERT_EQ(KALTO_SCREEN_END, Flow().Screen());
    Frames(1);
    // Enter on the name entry keeps the name and shows the table; on a plain result, the menu.
    const bool bRecord = Rules().NewRecord() != KALTO_NO_RECORD;
    Key(VK_RETURN);
    EXPECT_EQ(bRecord ? KALTO_SCREEN_HIGH_SCORE : KALTO_SCREEN_MENU, Flow().Screen());
}

TEST_F(CGameFixture, TwoPersonsPlayAWholeGameWithKeysOnly)
{
    ASSERT_EQ(K_OK, StartWorld());
    Frames(2);
    Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_EQ(KALTO_SCREEN_PLACE, Flow().Screen());
    EXPECT_EQ(0, Flow().OnePlayer());
    // Down twice from "grass" goes past its photograph to the photograph of "sand".
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_SPACE);
    ASSERT_TRUE(Rules().IsPlayPhase());
    EXPECT_EQ(1, Flow().Place());
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));

    // Keys 1 to 6 are the mover's holes from the mover's left: 6 to 11 for player one, 0 to 5
    // for player two; a key on the other side's hole or on an empty hole does nothing.
    for (int nMove = 0; nMove < 2; ++nMove)
    {
        ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
        const int nFirst = Rules().TurnPlayerOne() ? 6 : 0;
        int k = 1;
        while (!Rules().Holes()[nFirst + k - 1].bPlayable)
            ++k;
        Key('7');
        Key(VK_NUMPAD0);
        EXPECT_EQ(KALTO_PHASE_AWAIT_MOVE, Rules().Phase());
        Key((uint32_t)('0' + k));
        ASSERT_EQ(KALTO_PHASE_SOWING, Rules().Phase());
        EXPECT_EQ(nFirst + k - 1, Rules().SelectedHole());
        ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
        // The sown hole is empty now: its key does nothing.
        if (Rules().TurnPlayerOne() == (nFirst == 6))
        {
            Key((uint32_t)('0' + k));
            EXPECT_EQ(KALTO_PHASE_AWAIT_MOVE, Rules().Phase());
        }
    }
    ASSERT_TRUE(PlayToEnd(true, 40000, true));
    ASSERT_EQ(KALTO_SCREEN_END, Flow().Screen());
    Key(VK_RETURN);
    EXPECT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
}

TEST_F(CGameFixture, TheBoardRingMovesOverPlayableHolesAndTheComputersTurnIgnoresKeys)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(true, 0, 3);
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && Rules().IsPersonTurn(); }));
    // Only holes 7 and 10 may be played: the ring skips the others, round the end both ways.
    for (int h = 6; h < 12; ++h)
        EditBoard(Rules(), [&](SKaltoStoredBoard &b) { b.abPlayable[h] = h == 7 || h == 10; });
    Key(VK_LEFT);
    EXPECT_TRUE(m_pWorld->IsFocusShown());
    EXPECT_EQ(10, m_pWorld->GetFocusHole());
    Key(VK_RIGHT);
    EXPECT_EQ(7, m_pWorld->GetFocusHole());
    Key(VK_RIGHT);
    EXPECT_EQ(10, m_pWorld->GetFocusHole());
    Key('1'); // hole 6, not playable
    EXPECT_EQ(KALTO_PHASE_AWAIT_MOVE, Rules().Phase());
    Key(VK_RETURN);
    ASSERT_EQ(KALTO_PHASE_SOWING, Rules().Phase());
    EXPECT_EQ(10, Rules().SelectedHole());
    // The computer's turn: no key plays for it, and the ring shows nowhere.
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE || !Rules().IsPlayPhase(); }));
    if (!Rules().IsPersonTurn() && Rules().Phase() == KALTO_PHASE_AWAIT_MOVE)
    {
        EXPECT_EQ(-1, m_pWorld->GetFocusHole());
        const uint8_t bTurn = Rules().TurnPlayerOne();
        SetPhase(m_pWorld->Rules(), m_pWorld->Flow(), KALTO_PHASE_AWAIT_MOVE);
        KeyMessage(WM_KEYDOWN, '1', 1);
        KeyMessage(WM_KEYDOWN, VK_RETURN, 1);
        EXPECT_EQ(KALTO_PHASE_AWAIT_MOVE, Rules().Phase());
        EXPECT_EQ(bTurn, Rules().TurnPlayerOne());
    }
}

TEST_F(CGameFixture, FocusFollowsTheReadingOrderOfTheLandscapeScreen)
{
    ASSERT_EQ(K_OK, StartWorld("", true));
    Frames(2);
    // The menu: its texts top to bottom, then the bottom line from the left: the logo, "Music
    // volume" (on the logo's line), the stop arrow.
    const float aMenu[][2] = {{0, 75}, {0, 125}, {0, 175}, {0, 225}, {280, 440}, {0, 275}, {280, 35}};
    for (const auto &p : aMenu)
    {
        EXPECT_TRUE(FocusIs(*m_pWorld, p[0], p[1])) << p[0] << "," << p[1];
        Key(VK_TAB);
    }
    EXPECT_TRUE(FocusIs(*m_pWorld, 0, 75)) << "round the end";
    ShiftKey(VK_TAB);
    EXPECT_TRUE(FocusIs(*m_pWorld, 280, 35));
    Key(VK_UP);
    EXPECT_TRUE(FocusIs(*m_pWorld, 0, 275));
    // The mouse hides the focus, a key shows it again where it was.
    EXPECT_TRUE(m_pWorld->IsFocusShown());
    Message(WM_MOUSEMOVE, 10, 10);
    EXPECT_FALSE(m_pWorld->IsFocusShown());
    Key(VK_SPACE);
    EXPECT_TRUE(m_pWorld->IsVolumeDialogOpen());

    // The place screen: name and photograph of a line from the left, the return arrow last.
    StopWorld();
    ASSERT_EQ(K_OK, StartWorld());
    Frames(2);
    Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_EQ(KALTO_SCREEN_PLACE, Flow().Screen());
    Frames(1);
    const float aPlace[][2] = {{40, 80}, {90, 70}, {130, 410}, {-40, 120}, {40, 160}, {170, 70},
                               {210, 410}, {-40, 200}, {40, 240}, {250, 70}, {280, 440}};
    for (const auto &p : aPlace)
    {
        EXPECT_TRUE(FocusIs(*m_pWorld, p[0], p[1])) << p[0] << "," << p[1];
        Key(VK_DOWN);
    }

    // The rules: the return arrow, then the page arrows. When the focused right arrow goes away
    // on the last page, the focus passes to the button now in its place, the left arrow.
    Key(VK_ESCAPE);
    ASSERT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
    for (int i = 0; i < 3; ++i)
        Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_EQ(KALTO_SCREEN_RULES, Flow().Screen());
    Frames(1);
    EXPECT_TRUE(FocusIs(*m_pWorld, 280, 440));
    Key(VK_TAB);
    EXPECT_TRUE(FocusIs(*m_pWorld, 280, 35)) << "no left arrow on the first page";
    // A key pressed before the next screen's first frame waits for it.
    KeyMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    Frames(1);
    ASSERT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
    KeyMessage(WM_KEYDOWN, VK_DOWN, 1);
    Frames(2);
    EXPECT_TRUE(FocusIs(*m_pWorld, 0, 125));
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_EQ(KALTO_SCREEN_RULES, Flow().Screen());
    Key(VK_TAB);
    EXPECT_TRUE(FocusIs(*m_pWorld, 280, 35));
    for (int i = 0; i < KALTO_RULES_PAGES - 1; ++i)
        Key(VK_RETURN);
    EXPECT_EQ(KALTO_RULES_PAGES - 1, m_pWorld->GetRulesPage());
    EXPECT_TRUE(FocusIs(*m_pWorld, 280, 240));
    Key(VK_RETURN);
    EXPECT_EQ(KALTO_RULES_PAGES - 2, m_pWorld->GetRulesPage());
}

TEST_F(CGameFixture, EscapeIsTheReturnArrowAndLeftRightTurnTheRulesPagesAndTabs)
{
    ASSERT_EQ(K_OK, StartWorld());
    Frames(2);
    // Rules: Left on the first page does nothing; Right stops at the last page.
    for (int i = 0; i < 3; ++i)
        Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_EQ(KALTO_SCREEN_RULES, Flow().Screen());
    TakeSounds();
    Key(VK_LEFT);
    EXPECT_EQ(0, m_pWorld->GetRulesPage());
    for (int i = 0; i < KALTO_RULES_PAGES + 1; ++i)
        Key(VK_RIGHT);
    EXPECT_EQ(KALTO_RULES_PAGES - 1, m_pWorld->GetRulesPage());
    Key(VK_LEFT);
    EXPECT_EQ(KALTO_RULES_PAGES - 2, m_pWorld->GetRulesPage());
    EXPECT_EQ((size_t)KALTO_RULES_PAGES, CountPrefix(TakeSounds(), "drop.one.grain.")) << "a page turned sounds as a tap";
    Key(VK_ESCAPE);
    EXPECT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
    EXPECT_EQ(1u, TakeSounds().size());

    // High scores: Left and Right choose the tab beside the level shown, up to the ends.
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_EQ(KALTO_SCREEN_HIGH_SCORE, Flow().Screen());
    Key(VK_LEFT);
    EXPECT_EQ(KALTO_LEVEL_EASY, Flow().Difficulty());
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    EXPECT_EQ(KALTO_LEVEL_EXPERT, Flow().Difficulty());
    Key(VK_ESCAPE);
    EXPECT_EQ(KALTO_SCREEN_MENU, Flow().Screen());

    // Difficulty and place go back as their arrows do.
    Key(VK_RETURN);
    ASSERT_EQ(KALTO_SCREEN_DIFFICULTY, Flow().Screen());
    Key(VK_RETURN);
    ASSERT_EQ(KALTO_SCREEN_PLACE, Flow().Screen());
    Key(VK_ESCAPE);
    EXPECT_EQ(KALTO_SCREEN_DIFFICULTY, Flow().Screen());
    Key(VK_ESCAPE);
    EXPECT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
}

// Each dialog answered with each of its keys.
TEST_F(CGameFixture, DialogsAnswerToYNEnterAndEscape)
{
    struct SCase
    {
        uint32_t dwKey;
        bool bYes;
    };
    const SCase aCases[] = {{'Y', true}, {VK_RETURN, true}, {'N', false}, {VK_ESCAPE, false}};
    ASSERT_EQ(K_OK, StartWorld());
    Frames(2);
    // The quit question, opened by Escape; only a yes ends the program.
    for (const SCase &c : aCases)
    {
        SCOPED_TRACE(c.dwKey);
        ASSERT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
        Key(VK_ESCAPE);
        ASSERT_EQ(KALTO_DIALOG_QUIT, m_pWorld->GetDialog());
        Frames(2);
        Key(c.dwKey);
        bool bEnded = false;
        for (int i = 0; i < 400 && !bEnded && m_pWorld->GetDialog() != KALTO_DIALOG_NONE; ++i)
            bEnded = KFailed(m_pWorld->FrameStep());
        EXPECT_EQ(c.bYes, bEnded);
        if (bEnded)
        {
            StopWorld();
            ASSERT_EQ(K_OK, StartWorld());
            Frames(2);
        }
    }
    // The end-game question on the board, opened by Escape.
    StartGame(false, 0, 2);
    for (const SCase &c : aCases)
    {
        SCOPED_TRACE(c.dwKey);
        ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
        Key(VK_ESCAPE);
        ASSERT_EQ(KALTO_DIALOG_END_GAME, m_pWorld->GetDialog());
        AnswerByKey(c.dwKey);
        ASSERT_TRUE(RunUntil([&] { return !Rules().IsPlayPhase() || Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
        EXPECT_EQ(c.bYes, !Rules().IsPlayPhase());
        if (c.bYes)
        {
            ASSERT_EQ(KALTO_SCREEN_MENU, Flow().Screen()); // no seeds won: straight back
            Key(VK_DOWN);
            Key(VK_RETURN);
            Key(VK_RETURN);
            ASSERT_TRUE(Rules().IsPlayPhase());
        }
    }
    // A key held down repeats, but never answers: the box stays until a fresh press.
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    Key(VK_ESCAPE);
    ASSERT_EQ(KALTO_DIALOG_END_GAME, m_pWorld->GetDialog());
    Frames(2);
    KeyMessage(WM_KEYDOWN, 'Y', 1 | KEY_WAS_DOWN);
    Frames(60);
    EXPECT_EQ(KALTO_DIALOG_END_GAME, m_pWorld->GetDialog());
}

// The rules page's right arrow, moved in its screen's table: the tap, the focus and its key
// all follow it, and nothing is left at its old place.
TEST_F(CGameFixture, AButtonMovedInItsTableTakesItsTapFocusAndKeyAlong)
{
    SKaltoScreenItem *pArrow = KaltoScreenButton(KALTO_LAYOUT_RULES, 2);
    ASSERT_NE(nullptr, pArrow);
    ASSERT_EQ(KALTO_ACT_PAGE_ON, pArrow->byAction);
    struct SRestore
    {
        SKaltoScreenItem *p;
        SKaltoScreenItem old;
        ~SRestore() { *p = old; }
    } restore{pArrow, *pArrow};
    pArrow->x = 160.0f;
    pArrow->y = 120.0f;

    ASSERT_EQ(K_OK, StartWorld());
    Frames(2);
    Tap(Taps::GAME_RULES[0], Taps::GAME_RULES[1]);
    ASSERT_EQ(KALTO_SCREEN_RULES, Flow().Screen());
    Tap(Taps::FORWARD[0], Taps::FORWARD[1]);
    EXPECT_EQ(0, m_pWorld->GetRulesPage()) << "nothing where the arrow was";
    Tap(160.0f, 120.0f);
    EXPECT_EQ(1, m_pWorld->GetRulesPage());
    // Highest on the landscape screen now, it is first in the reading order.
    Key(VK_ESCAPE);
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_EQ(KALTO_SCREEN_RULES, Flow().Screen());
    EXPECT_TRUE(FocusIs(*m_pWorld, 160.0f, 120.0f));
    Key(VK_RETURN);
    EXPECT_EQ(2, m_pWorld->GetRulesPage());
    EXPECT_TRUE(FocusIs(*m_pWorld, 160.0f, 120.0f));
    Key(VK_RIGHT);
    EXPECT_EQ(3, m_pWorld->GetRulesPage());
}

TEST_F(CGameFixture, TheRestoreQuestionAnswersToKeys)
{
    for (const uint32_t dwKey : {(uint32_t)'N', (uint32_t)VK_RETURN})
    {
        ASSERT_NO_FATAL_FAILURE(RestartWithAGameToRestore());
        AnswerByKey(dwKey);
        EXPECT_EQ(dwKey == VK_RETURN, Rules().IsPlayPhase());
        StopWorld();
    }
}

TEST_F(CGameFixture, TheVolumeSliderStepsWithLeftAndRight)
{
    ASSERT_EQ(K_OK, StartWorld("", true));
    Frames(2);
    // Up from the first button, round the end: the stop arrow, then "Music volume".
    Key(VK_UP);
    Key(VK_UP);
    Key(VK_RETURN);
    ASSERT_TRUE(m_pWorld->IsVolumeDialogOpen());
    Frames(10);
    EXPECT_FLOAT_EQ(50.0f, m_pWorld->GetVolumeDialog()->GetValue());
    Key(VK_RIGHT);
    EXPECT_FLOAT_EQ(60.0f, m_pWorld->GetVolumeDialog()->GetValue());
    for (int i = 0; i < 6; ++i)
        Key(VK_RIGHT);
    EXPECT_FLOAT_EQ(100.0f, m_pWorld->GetVolumeDialog()->GetValue());
    Key(VK_LEFT);
    Frames(3);
    EXPECT_FLOAT_EQ(90.0f, m_pWorld->GetVolumeDialog()->GetValue());
    Key(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return !m_pWorld->IsVolumeDialogOpen(); }, 400));
    EXPECT_FLOAT_EQ(0.9f, m_pWorld->Options().fMusicVolume);
    EXPECT_FLOAT_EQ(0.9f, MusicState().fVolume);
    // Down to 0 and past it: the music stops.
    Key(VK_RETURN);
    ASSERT_TRUE(m_pWorld->IsVolumeDialogOpen());
    Frames(10);
    for (int i = 0; i < 11; ++i)
        Key(VK_LEFT);
    EXPECT_FLOAT_EQ(0.0f, m_pWorld->GetVolumeDialog()->GetValue());
    Key(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return !m_pWorld->IsVolumeDialogOpen(); }, 400));
    EXPECT_FLOAT_EQ(0.0f, m_pWorld->Options().fMusicVolume);
    EXPECT_EQ(1, MusicState().nStops);
}

TEST_F(CGameFixture, ANewRecordIsNamedByTyping)
{
    ASSERT_EQ(K_OK, StartWorld());
    Frames(2);
    Key(VK_RETURN);
    Key(VK_DOWN);
    Key(VK_RETURN); // medium
    Key(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    ASSERT_NO_FATAL_FAILURE(WinAndEnd(30, 10));
    Frames(2);
    ASSERT_EQ(1 * 16 + 0, Rules().NewRecord());
    const SHighScore &entry = Rules().HighScores()[5];
    ASSERT_STREQ(L"AAA", entry.szName);
    // Typed characters fill the name from the first and move on; lower case is written upper.
    Key('K', L'k');
    Key('7', L'7');
    EXPECT_STREQ(L"K7A", entry.szName);
    // Left and Right move between the characters, Up and Down step the one shown.
    Key(VK_LEFT);
    Key(VK_DOWN);
    EXPECT_EQ(L'8', entry.szName[1]);
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(L'6', entry.szName[1]);
    Key(VK_RIGHT);
    Key(VK_SPACE, L' ');
    EXPECT_STREQ(L"K6 ", entry.szName);
    // Past the last character the forward arrow holds the focus: more typing changes nothing.
    EXPECT_TRUE(FocusIs(*m_pWorld, 280, 35));
    Key('Q', L'q');
    EXPECT_STREQ(L"K6 ", entry.szName);
    Key(VK_BACK);
    Key(VK_UP); // back from space is "9"
    EXPECT_STREQ(L"K69", entry.szName);
    EXPECT_TRUE(TakeSounds().back().rfind("win", 0) == 0) << "the spinners are silent";
    Key(VK_RETURN);
    EXPECT_EQ(KALTO_SCREEN_HIGH_SCORE, Flow().Screen());
    StopWorld();
    ASSERT_EQ(K_OK, StartWorld());
    EXPECT_STREQ(L"K69", Rules().HighScores()[5].szName);
}

namespace
{
// Every frame is kept, so that the picture of the last one can be read.
class GameFocusPictures : public CGameFixture
{
protected:
    GameFocusPictures() { m_bKeepFrames = true; }

    std::vector<uint8_t> LastFrame()
    {
        const std::string strPath = (m_dir / "frame.png").string();
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        EXPECT_TRUE(PlatformSaveScreenshot(strPath.c_str()));
        EXPECT_TRUE(ReadPngRGB(strPath, &w, &h, &rgb));
        EXPECT_EQ(m_nWidth, w);
        EXPECT_EQ(m_nHeight, h);
        return rgb;
    }

    // The window pixels (top row first) where two frames differ, in a box and outside it; the
    // box is given on the landscape screen around the portrait point (x, y).
    struct SDiff
    {
        int nInside = 0, nOutside = 0;
    };
    SDiff Compare(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, float fLeft, float fTop, float fRight,
                  float fBottom) const
    {
        SDiff d;
        const int w = m_nWidth, h = m_nHeight;
        if (a.size() != b.size() || a.size() != (size_t)w * h * 3u)
            return d;
        // The landscape window: so many pixels a logical point.
        const float fScale = (float)w / 480.0f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const size_t i = ((size_t)y * w + x) * 3;
                int nMax = 0;
                for (int c = 0; c < 3; ++c)
                    nMax = std::max(nMax, std::abs((int)a[i + c] - (int)b[i + c]));
                if (nMax <= 24)
                    continue;
                const float lx = (float)x / fScale, ly = (float)y / fScale;
                (lx >= fLeft && lx < fRight && ly >= fTop && ly < fBottom ? d.nInside : d.nOutside) += 1;
            }
        return d;
    }
    SDiff CompareAround(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, float x, float y) const
    {
        // The ring is 60 points wide.
        return Compare(a, b, 480.0f - y - 32.0f, x - 32.0f, 480.0f - y + 32.0f, x + 32.0f);
    }
};
} // namespace

TEST_F(GameFocusPictures, TheFocusShowsOnTheMenuAndTheBoardUntilTheMouseMoves)
{
    ASSERT_EQ(K_OK, StartWorld());
    Frames(3);
    // "Two players" in its brighter colour: only its own text changes.
    Key(VK_DOWN);
    const std::vector<uint8_t> shown = LastFrame();
    Message(WM_MOUSEMOVE, 10, 10);
    Frames(1);
    SDiff d = Compare(shown, LastFrame(), 60, 115, 420, 150);
    EXPECT_GT(d.nInside, 400);
    EXPECT_EQ(0, d.nOutside);

    // The ring on the stop arrow, round the end from the first button.
    Key(VK_UP);
    Key(VK_UP);
    const std::vector<uint8_t> ring = LastFrame();
    Frames(20);
    EXPECT_EQ(0, Compare(ring, LastFrame(), 0, 0, 0, 0).nOutside) << "the ring stays at full opacity";
    Message(WM_MOUSEMOVE, 10, 10);
    Frames(1);
    d = CompareAround(ring, LastFrame(), 280, 35);
    EXPECT_GT(d.nInside, 400);
    EXPECT_EQ(0, d.nOutside);

    // The board: the ring on the hole the focus is on; the pulse is held still to compare.
    StartGame(true, 0, 0);
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && Rules().IsPersonTurn(); }));
    auto still = [&] {
        Look().fHighlightAngle = 1.0f;
        m_pWorld->FrameStep();
    };
    KeyMessage(WM_KEYDOWN, VK_RIGHT, 1);
    KeyMessage(WM_KEYUP, VK_RIGHT, 1 | KEY_WAS_DOWN | KEY_RELEASED);
    still();
    const int nHole = m_pWorld->GetFocusHole();
    ASSERT_GE(nHole, 7);
    const std::vector<uint8_t> board = LastFrame();
    Message(WM_MOUSEMOVE, 10, 10);
    still();
    d = CompareAround(board, LastFrame(), Look().avHole[nHole][0], Look().avHole[nHole][1]);
    EXPECT_GT(d.nInside, 400);
    EXPECT_EQ(0, d.nOutside);
}
