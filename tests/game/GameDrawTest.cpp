// Drawing only draws: a frame drawn again with no update between changes nothing of the game,
// and the input that waits for the next update is still there for it. What an update changes
// is presented in its own frame.
#include <cstdlib>

#include "engine/ui/CMessageBox.h"
#include "game/KaltoPlaces.h"
#include "game/KaltoRecord.h"
#include "platform/Platform.h"
#include "tests/game/GameFixture.h"
#include "tests/support/HeadlessGL.h"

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
        s.fStylusX = c->m_pInput->fStylusX;
        s.fStylusY = c->m_pInput->fStylusY;
        s.bDown = c->m_pInput->abButtonDown[0];
        s.bPressed = c->m_pInput->abButtonPressed[0];
        s.bReleased = c->m_pInput->abButtonReleased[0];
        s.nScreen = ShownScreen(Rules(), Flow());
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
            s.anSeeds[i] = Rules().Holes()[i].nSeeds;
        s.nSelected = Rules().SelectedHole();
        s.fStepTimer = Rules().StepTimer();
        s.fHighlight = Look().fHighlightAngle;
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
    EXPECT_EQ(KALTO_SCREEN_PLACE, Flow().Screen());
    Message(WM_LBUTTONUP, Taps::TWO_PLAYERS[0], Taps::TWO_PLAYERS[1]);
    Frames(3);

    // A key for the focused button: Escape goes back to the menu.
    KeyMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    ExpectDrawingChangesNothing("key on a screen");
    Frames(1);
    EXPECT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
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
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && Rules().IsPersonTurn(); }));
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

// What the world answers the loop: still until input on a menu left alone and a box that
// stands, now while something moves or input waits, and the time to the next step of the deal,
// the sowing and the computer's pause.
TEST_F(GameDraw, TheWorldSaysWhenItsPictureNextChanges)
{
    ASSERT_EQ(K_OK, StartWorld());
    Frames(3);
    EXPECT_EQ(WORLD_CHANGE_ON_INPUT, m_pWorld->TimeToNextChange()) << "the menu left alone";
    Message(WM_MOUSEMOVE, 10, 10);
    EXPECT_EQ(WORLD_CHANGE_NOW, m_pWorld->NextFrameDue()) << "a message waits for the update";
    Frames(1);
    EXPECT_EQ(WORLD_CHANGE_ON_INPUT, m_pWorld->NextFrameDue());
    Tap(Taps::ONE_PLAYER[0], Taps::ONE_PLAYER[1]);
    EXPECT_EQ(WORLD_CHANGE_NOW, m_pWorld->TimeToNextChange()) << "the touch marker fades";
    ASSERT_TRUE(RunUntil([&] { return m_pWorld->GetTouchAlpha() == 0.0f; }, 200));
    EXPECT_EQ(WORLD_CHANGE_ON_INPUT, m_pWorld->TimeToNextChange());

    // Within a frame (50 ms here) of the step the timer gives: deal, sowing, computer's pause.
    auto expectStep = [&](const char *szCase, double dStepMs) {
        const uint32_t dw = m_pWorld->TimeToNextChange();
        EXPECT_GT(dw, 0u) << szCase;
        EXPECT_LE(dw, (uint32_t)dStepMs + 2) << szCase;
    };
    Tap(Taps::BACK[0], Taps::BACK[1]);
    ASSERT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
    StartGame(true, KALTO_LEVEL_EASY, 0);
    Key(VK_DOWN); // the keys lead: no touch marker on the board
    if (Rules().Phase() == KALTO_PHASE_DEAL)
        expectStep("the deal", 1000.0 / (CKaltoRules::RATE_DEAL * 30 * 0.0006));
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    if (Rules().IsPersonTurn())
    {
        EXPECT_EQ(WORLD_CHANGE_NOW, m_pWorld->TimeToNextChange()) << "the playable holes pulse";
        Key(VK_RETURN);
        ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && !Rules().IsPersonTurn(); }));
    }
    expectStep("the computer's pause", 1000.0 / (CKaltoRules::RATE_THINK * 30 * 0.0006));
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_SOWING; }));
    expectStep("the computer's sowing", 1000.0 / (CKaltoRules::RATE_SOW * 30 * 0.0006));

    // A question: moving while it opens, then still until input.
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && Rules().IsPersonTurn(); }));
    Tap(Taps::BOARD_STOP[0], Taps::BOARD_STOP[1]);
    ASSERT_EQ(KALTO_DIALOG_END_GAME, m_pWorld->GetDialog());
    EXPECT_EQ(WORLD_CHANGE_NOW, m_pWorld->TimeToNextChange()) << "the box opens";
    ASSERT_TRUE(RunUntil([&] { return !m_pWorld->GetMessageBox()->IsAnimating(); }, 400));
    EXPECT_EQ(WORLD_CHANGE_ON_INPUT, m_pWorld->TimeToNextChange()) << "the box stands";
}

namespace
{
// Every frame is kept, so that each presented picture can be read.
class GameFramePictures : public CGameFixture
{
protected:
    GameFramePictures() { m_bKeepFrames = true; }

    std::vector<uint8_t> LastFrame()
    {
        const std::string strPath = (m_dir / "frame.png").string();
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        EXPECT_TRUE(PlatformSaveScreenshot(strPath.c_str()));
        EXPECT_TRUE(ReadPngRGB(strPath, &w, &h, &rgb));
        return rgb;
    }
    // Window pixels that differ between two frames within 27 points of the portrait point (x, y).
    int ChangedAround(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, float x, float y) const
    {
        if (a.size() != b.size() || a.size() != (size_t)m_nWidth * m_nHeight * 3u)
            return -1;
        const float fScale = (float)m_nWidth / 480.0f;
        int n = 0;
        for (int py = 0; py < m_nHeight; ++py)
            for (int px = 0; px < m_nWidth; ++px)
            {
                // The landscape window shows the portrait point (x, y) at (480 - y, x).
                const float fAlong = (float)px / fScale, fAcross = (float)py / fScale;
                if (std::abs(fAlong - (480.0f - y)) > 27.0f || std::abs(fAcross - x) > 27.0f)
                    continue;
                const size_t i = ((size_t)py * m_nWidth + px) * 3;
                for (int c = 0; c < 3; ++c)
                    if (std::abs((int)a[i + c] - (int)b[i + c]) > 24)
                    {
                        ++n;
                        break;
                    }
            }
        return n;
    }
    // One frame step: true when it presented a frame.
    bool PresentedStep()
    {
        const int64_t nBefore = PlatformFramesPresented();
        m_pWorld->FrameStep();
        return PlatformFramesPresented() == nBefore + 1;
    }
};
} // namespace

// The frame in which the computer chooses its hole shows it lit, and the frame in which its
// first seed is sown shows that seed in the next hole: both are presented frames.
TEST_F(GameFramePictures, TheComputersChoiceAndFirstSeedAreShownInTheirOwnFrames)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(true, KALTO_LEVEL_EASY, 0);
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    if (Rules().IsPersonTurn())
    {
        ASSERT_TRUE(TapMove());
        ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && !Rules().IsPersonTurn(); }));
    }
    // The computer's pause: each frame until the choice.
    std::vector<uint8_t> before = LastFrame();
    bool bChosen = false;
    for (int i = 0; i < 400 && !bChosen; ++i)
    {
        ASSERT_TRUE(PresentedStep());
        bChosen = Rules().Phase() == KALTO_PHASE_SOWING;
        if (!bChosen)
            before = LastFrame();
    }
    ASSERT_TRUE(bChosen);
    const int nChosen = Rules().SelectedHole();
    ASSERT_GE(nChosen, 0);
    ASSERT_LT(nChosen, 6) << "the computer plays the far side";
    std::vector<uint8_t> chosen = LastFrame();
    EXPECT_GT(ChangedAround(before, chosen, Look().avHole[nChosen][0], Look().avHole[nChosen][1]), 50)
        << "the chosen hole is lit in the frame of the choice";

    // The sowing: each frame until a seed lands in the next hole.
    int anSeeds[KALTO_HOLES];
    for (int h = 0; h < KALTO_HOLES; ++h)
        anSeeds[h] = Rules().Holes()[h].nSeeds;
    before = chosen;
    int nLanded = -1;
    for (int i = 0; i < 400 && nLanded < 0; ++i)
    {
        ASSERT_TRUE(PresentedStep());
        for (int h = 0; h < KALTO_HOLES; ++h)
            if (Rules().Holes()[h].nSeeds > anSeeds[h])
                nLanded = h;
        if (nLanded < 0)
            before = LastFrame();
    }
    ASSERT_EQ((nChosen + 1) % KALTO_HOLES, nLanded);
    EXPECT_GT(ChangedAround(before, LastFrame(), Look().avHole[nLanded][0], Look().avHole[nLanded][1]),
              20)
        << "the seed shows in the frame it was sown";
}

// The replay's pictures: from one move to the next, a hole's or a store's picture changes
// exactly where the record's boards differ, and the board stands still once the move is sown.
TEST_F(GameFramePictures, TheReplayDrawsEachMoveWhereTheRecordsBoardsChange)
{
    ASSERT_EQ(K_OK, StartWorld());
    SKaltoRecord rec;
    std::string strWhy;
    ASSERT_TRUE(KaltoParseRecord("[Player2 \"hard\"]\n[Place \"rock\"]\n"
                                 "[Position \"4-4-4-4-4-1-1-4-4-4-4-4-3-3-S\"]\n\n1. F b 2. A e *\n",
                                 &rec, &strWhy))
        << strWhy;
    ASSERT_TRUE(m_pWorld->OpenRecord(rec));
    const CKaltoReplay &replay = m_pWorld->Replay();
    ASSERT_EQ(4, replay.Moves());
    const SPlacePositions &place = g_aPlaces[replay.Place()];
    Frames(3);
    std::vector<uint8_t> before = LastFrame();
    for (int k = 1; k <= replay.Moves(); ++k)
    {
        SCOPED_TRACE("move " + std::to_string(k));
        // By the arrow: a key would show the focus ring, which moves when the arrow goes.
        Tap(Taps::REPLAY_ON[0], Taps::REPLAY_ON[1]);
        ASSERT_TRUE(RunUntil([&] { return !replay.IsSowing() && !replay.IsGliding(); }));
        Frames(1);
        const std::vector<uint8_t> after = LastFrame();
        const SKaltoPosition &a = replay.Position(k - 1), &b = replay.Position(k);
        for (int h = 0; h < KALTO_HOLES; ++h)
            EXPECT_EQ(a.aSeeds[h] != b.aSeeds[h], ChangedAround(before, after, place.aHoles[h].x, place.aHoles[h].y) > 20)
                << "hole " << h << ": " << (int)a.aSeeds[h] << " to " << (int)b.aSeeds[h];
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(a.aScores[s] != b.aScores[s],
                      ChangedAround(before, after, place.aStores[s].x, place.aStores[s].y) > 20)
                << "store " << s;
        Frames(1);
        EXPECT_EQ(0, ChangedAround(after, LastFrame(), place.aHoles[0].x, place.aHoles[0].y));
        Shot("replay-" + std::to_string(k));
        before = after;
    }
}
