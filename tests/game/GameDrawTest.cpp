// Drawing only draws: a frame drawn again with no update between changes nothing of the game,
// and the input that waits for the next update is still there for it.
#include "engine/ui/CMessageBox.h"
#include "platform/Platform.h"
#include "tests/game/GameFixture.h"

namespace
{
// What a frame's drawing could spend or move: the stylus and its flags, the screen, the focus,
// the dialogs, the board and the sounds.
struct SGameState
{
    float fStylusX, fStylusY;
    uint8_t bDown, bPressed, bReleased;
    int32_t nScreen, nDialog;
    bool bVolume;
    int nFocused;
    uint8_t byRulesPage;
    float fTouchAlpha;
    uint8_t byBoxPressed;
    float fBoxProgress;
    float fVolume;
    int anSeeds[KALTO_HOLES];
    int nSelected;
    float fStepTimer, fHighlight;
    size_t nSounds;
    bool operator==(const SGameState &o) const
    {
        return fStylusX == o.fStylusX && fStylusY == o.fStylusY && bDown == o.bDown && bPressed == o.bPressed &&
               bReleased == o.bReleased && nScreen == o.nScreen && nDialog == o.nDialog && bVolume == o.bVolume &&
               nFocused == o.nFocused && byRulesPage == o.byRulesPage && fTouchAlpha == o.fTouchAlpha &&
               byBoxPressed == o.byBoxPressed && fBoxProgress == o.fBoxProgress && fVolume == o.fVolume &&
               std::equal(anSeeds, anSeeds + KALTO_HOLES, o.anSeeds) && nSelected == o.nSelected &&
               fStepTimer == o.fStepTimer && fHighlight == o.fHighlight && nSounds == o.nSounds;
    }
};

class GameDraw : public CGameFixture
{
protected:
    SGameState State()
    {
        const CWorldContext *c = m_pWorld->GetContext();
        SGameState s{};
        s.fStylusX = c->m_fStylusX;
        s.fStylusY = c->m_fStylusY;
        s.bDown = c->m_abButtonDown[0];
        s.bPressed = c->m_abButtonPressed[0];
        s.bReleased = c->m_abButtonReleased[0];
        s.nScreen = Flow().m_nScreen;
        s.nDialog = m_pWorld->GetDialog();
        s.bVolume = m_pWorld->IsVolumeDialogOpen();
        const SFocusItem *pFocused = m_pWorld->GetFocus().Focused();
        s.nFocused = pFocused ? pFocused->byId : -1;
        s.byRulesPage = m_pWorld->GetRulesPage();
        s.fTouchAlpha = m_pWorld->GetTouchAlpha();
        CMessageBox *pBox = s.bVolume ? m_pWorld->GetVolumeDialog() : m_pWorld->GetMessageBox();
        s.byBoxPressed = pBox ? pBox->GetPressed() : 0;
        s.fBoxProgress = pBox ? pBox->GetProgress() : 0.0f;
        s.fVolume = s.bVolume ? m_pWorld->GetVolumeDialog()->GetValue() : 0.0f;
        for (int i = 0; i < KALTO_HOLES; ++i)
            s.anSeeds[i] = Rules().m_aHoles[i].nSeeds;
        s.nSelected = Rules().m_nSelectedHole;
        s.fStepTimer = Rules().m_fStepTimer;
        s.fHighlight = Rules().m_fHighlightAngle;
        s.nSounds = PlatformSoundRequests().size();
        return s;
    }
    // The frame drawn twice over (as at start-up), then the state is compared with before.
    void ExpectDrawingChangesNothing(const char *szCase)
    {
        SCOPED_TRACE(szCase);
        const SGameState before = State();
        ASSERT_EQ(K_OK, m_pWorld->PrepareFrames());
        EXPECT_TRUE(before == State());
    }
    void Down(const float *pPoint) { Message(WM_LBUTTONDOWN, pPoint[0], pPoint[1]); }
};
} // namespace

TEST_F(GameDraw, DrawingTwiceLeavesTapsKeysScreensAndDialogsAsTheyWere)
{
    ASSERT_EQ(K_OK, StartWorld("", true));
    Frames(3);

    // A tap on a menu button waits for the update, which then acts on it once.
    Down(Taps::TWO_PLAYERS);
    ExpectDrawingChangesNothing("tap on the menu");
    Frames(1);
    EXPECT_EQ(KALTO_SCREEN_PLACE, Flow().m_nScreen);
    Message(WM_LBUTTONUP, Taps::TWO_PLAYERS[0], Taps::TWO_PLAYERS[1]);
    Frames(3);

    // A key for the focused button: Escape goes back to the menu.
    KeyMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    ExpectDrawingChangesNothing("key on a screen");
    Frames(1);
    EXPECT_EQ(KALTO_SCREEN_MENU, Flow().m_nScreen);
    KeyMessage(WM_KEYUP, VK_ESCAPE, 1 | KEY_WAS_DOWN | KEY_RELEASED);
    Frames(3);

    // The volume dialog with the stylus held on its track.
    Tap(Taps::MUSIC_VOLUME[0], Taps::MUSIC_VOLUME[1]);
    ASSERT_TRUE(m_pWorld->IsVolumeDialogOpen());
    ExpectDrawingChangesNothing("volume dialog opening");
    Frames(30);
    float x = 0, y = 0;
    ASSERT_TRUE(m_pWorld->GetVolumeDialog()->GetButtonPoint(0, &x, &y));
    const float afTrack[2] = {x, y - m_pWorld->GetVolumeDialog()->GetTravel()};
    Down(afTrack);
    ExpectDrawingChangesNothing("stylus on the track");
    Frames(1);
    EXPECT_EQ(0, m_pWorld->GetVolumeDialog()->GetPressed());
    Message(WM_LBUTTONUP, afTrack[0], afTrack[1]);
    ASSERT_TRUE(m_pWorld->GetVolumeDialog()->GetButtonPoint(1, &x, &y));
    Tap(x, y);
    ASSERT_TRUE(RunUntil([&] { return !m_pWorld->IsVolumeDialogOpen(); }, 400));

    // The board against the computer, a hole held, then the stop arrow's question with YES held.
    StartGame(true, KALTO_LEVEL_EASY, 0);
    ASSERT_TRUE(RunUntil([&] { return Flow().m_nScreen == KALTO_SCREEN_AWAIT_MOVE && Rules().IsPersonTurn(); }));
    ExpectDrawingChangesNothing("the person's turn");
    Tap(Taps::BOARD_STOP[0], Taps::BOARD_STOP[1]);
    ASSERT_EQ(KALTO_DIALOG_END_GAME, m_pWorld->GetDialog());
    ExpectDrawingChangesNothing("question opening");
    CMessageBox *pBox = m_pWorld->GetMessageBox();
    ASSERT_TRUE(RunUntil([&] { return pBox->GetProgress() >= 1.0f; }, 400));
    ASSERT_TRUE(pBox->GetButtonPoint(0, &x, &y));
    const float afYes[2] = {x, y};
    Down(afYes);
    ExpectDrawingChangesNothing("stylus on YES");
    Frames(1);
    EXPECT_EQ(0, pBox->GetPressed());
}
