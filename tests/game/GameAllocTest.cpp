// The frame step allocates nothing on any screen, in any dialog and in any play phase: every
// operator new of this binary is counted, and each state's frames after its first few (in which
// Mesa's llvmpipe compiles the pipelines it meets) must not add to the count.
#include <map>
#include <string>

#include "engine/ui/CMessageBox.h"
#include "platform/Platform.h"
#include "tests/game/GameFixture.h"
#include "tests/support/AllocCounter.h"

namespace
{
class CAllocWatch
{
public:
    explicit CAllocWatch(CKaltoWorld *pWorld) : m_pWorld(pWorld) {}
    // One frame, counted when its state has been drawn often enough before.
    void Frame()
    {
        const std::string strKey = Key();
        int &nSeen = m_seen[strKey];
        const long nBefore = ProcessAllocations();
        m_pWorld->FrameStep();
        const long nDuring = ProcessAllocations() - nBefore;
        if (nSeen >= WARM_FRAMES)
        {
            m_nCounted += 1;
            if (nDuring)
                m_failures[strKey] += nDuring;
        }
        ++nSeen;
    }
    std::string Key() const
    {
        const CKaltoRules &r = m_pWorld->Rules();
        return "screen " + std::to_string(ShownScreen(r, m_pWorld->Flow())) + " dialog " +
               std::to_string(m_pWorld->GetDialog()) +
               (m_pWorld->IsVolumeDialogOpen() ? " volume" : "") + (r.IsPersonTurn() ? "" : " computer") +
               (m_pWorld->IsFocusShown() ? " focus" : "") + ReplayKey();
    }
    std::string ReplayKey() const
    {
        const CKaltoReplay &replay = m_pWorld->Replay();
        if (!m_pWorld->IsReplaying())
            return "";
        return replay.IsSowing() ? " replay sowing" : replay.IsGliding() ? " replay gliding" : " replay";
    }
    // A key pressed, one frame, released, one frame: the messages counted with the frames once
    // the same key has led from the same state to the same state often enough.
    void Press(KWINDOW hWnd, uint32_t dwKey, wchar_t chTyped = 0)
    {
        const std::string strFrom = Key();
        const long nBefore = ProcessAllocations();
        const SMessage down = {hWnd, WM_KEYDOWN, dwKey, 1, {0, 0, 0}};
        m_pWorld->OnMessage(down);
        if (chTyped)
            m_pWorld->OnMessage(SMessage{hWnd, WM_CHAR, (uint32_t)chTyped, 1, {0, 0, 0}});
        m_pWorld->FrameStep();
        m_pWorld->OnMessage(SMessage{hWnd, WM_KEYUP, dwKey, 1 | KEY_WAS_DOWN | KEY_RELEASED, {0, 0, 0}});
        m_pWorld->FrameStep();
        const long nDuring = ProcessAllocations() - nBefore;
        const std::string strKey = strFrom + " key " + std::to_string(dwKey) + " to " + Key();
        int &nSeen = m_seen[strKey];
        if (nSeen >= WARM_FRAMES)
        {
            m_nCounted += 2;
            if (nDuring)
                m_failures[strKey] += nDuring;
        }
        ++nSeen;
    }
    std::map<std::string, int> m_seen;
    std::map<std::string, long> m_failures;
    long m_nCounted = 0;
    static constexpr int WARM_FRAMES = 3;

private:
    CKaltoWorld *m_pWorld;
};
} // namespace

TEST_F(CGameFixture, NoScreenDialogOrPhaseAllocatesAfterItsFirstFrames)
{
    ASSERT_EQ(K_OK, StartWorld("", true));
    CAllocWatch watch(m_pWorld.get());
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            watch.Frame();
    };
    frames(50);
    // Each menu screen, and back.
    const float *apScreens[] = {Taps::HIGH_SCORE, Taps::GAME_RULES};
    for (const float *p : apScreens)
    {
        Tap(p[0], p[1]);
        frames(50);
        Tap(Taps::BACK[0], Taps::BACK[1]);
        frames(10);
    }
    Tap(Taps::MUSIC_VOLUME[0], Taps::MUSIC_VOLUME[1]);
    frames(60);
    float x = 0, y = 0;
    ASSERT_TRUE(m_pWorld->GetVolumeDialog()->GetButtonPoint(1, &x, &y));
    Tap(x, y);
    frames(60);
    Tap(Taps::FORWARD[0], Taps::FORWARD[1]); // the quit question
    frames(60);
    Answer(1);
    Tap(Taps::ONE_PLAYER[0], Taps::ONE_PLAYER[1]);
    frames(50);
    Tap(150, 240);
    frames(50);
    Tap(130, 280);
    // A whole game: every phase, the computer's turns, the end screen.
    for (int i = 0; i < 60000 && Flow().Screen() != KALTO_SCREEN_END && Flow().Screen() != KALTO_SCREEN_MENU;
         ++i)
    {
        if (m_pWorld->GetDialog() == KALTO_DIALOG_REMAINING)
        {
            frames(40);
            Answer(0);
            continue;
        }
        if (Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && Rules().IsPersonTurn())
        {
            frames(20);
            for (int h = 6; h < 12; ++h)
                if (Rules().Holes()[h].bPlayable)
                {
                    Tap(Look().avHole[h][0], Look().avHole[h][1]);
                    break;
                }
            continue;
        }
        watch.Frame();
    }
    frames(100);
    // The game looked at again: its sowings and captures, stepping back, leaving.
    if (Flow().Screen() == KALTO_SCREEN_END)
    {
        const bool bNamed = Rules().NewRecord() != KALTO_NO_RECORD;
        Tap(bNamed ? Taps::REPLAY_NAMED[0] : Taps::REPLAY[0], Taps::REPLAY[1]);
        EXPECT_TRUE(m_pWorld->IsReplaying());
        frames(10);
        for (int k = 0; k < 12; ++k)
        {
            watch.Press(m_hWnd, VK_RIGHT);
            frames(150);
        }
        for (int k = 0; k < 4; ++k)
            watch.Press(m_hWnd, VK_LEFT);
        watch.Press(m_hWnd, VK_RIGHT);
        watch.Press(m_hWnd, VK_RIGHT);
        frames(20);
        watch.Press(m_hWnd, VK_ESCAPE);
        EXPECT_FALSE(m_pWorld->IsReplaying());
        frames(10);
    }
    EXPECT_GT(watch.m_nCounted, 1000);
    for (const auto &entry : watch.m_failures)
        ADD_FAILURE() << entry.first << ": " << entry.second << " allocations";
}

TEST_F(CGameFixture, KeyboardFramesAllocateNothingEither)
{
    ASSERT_EQ(K_OK, StartWorld("", true));
    CAllocWatch watch(m_pWorld.get());
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            watch.Frame();
    };
    auto press = [&](uint32_t dwKey, int nTimes = 1) {
        for (int i = 0; i < nTimes; ++i)
            watch.Press(m_hWnd, dwKey);
    };
    frames(10);
    // Round the menu with the focus shown, the rules pages and the high-score tabs.
    press(VK_TAB, 16);
    press(VK_UP, 16);
    press(VK_DOWN, 3);
    press(VK_RETURN);
    press(VK_RIGHT, 8);
    press(VK_LEFT, 8);
    press(VK_ESCAPE);
    press(VK_DOWN, 2);
    press(VK_RETURN);
    press(VK_RIGHT, 6);
    press(VK_LEFT, 6);
    press(VK_ESCAPE);
    // The volume slider, the quit question declined by N and by Escape.
    press(VK_UP, 2);
    press(VK_RETURN);
    frames(30);
    press(VK_RIGHT, 6);
    press(VK_LEFT, 6);
    press(VK_RETURN);
    frames(40);
    for (uint32_t dwKey : {(uint32_t)'N', (uint32_t)VK_ESCAPE, (uint32_t)'N', (uint32_t)VK_ESCAPE})
    {
        press(VK_ESCAPE);
        frames(30);
        press(dwKey);
        frames(30);
    }
    // A game by keys: the ring, the end-game question declined, moves by the ring and by
    // number keys, then a won game's name typed.
    ASSERT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
    Tap(Taps::ONE_PLAYER[0], Taps::ONE_PLAYER[1]);
    press(VK_RETURN, 2);
    int nMoves = 0;
    for (int i = 0; i < 20000 && Flow().Screen() != KALTO_SCREEN_END && nMoves < 12; ++i)
    {
        if (m_pWorld->GetDialog() == KALTO_DIALOG_REMAINING)
        {
            frames(30);
            press('Y');
            continue;
        }
        if (Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && Rules().IsPersonTurn())
        {
            if (nMoves == 0)
            {
                press(VK_RIGHT, 8);
                press(VK_LEFT, 8);
                press(VK_ESCAPE);
                frames(30);
                press('N');
                frames(30);
            }
            ++nMoves;
            press(VK_RIGHT, nMoves % 3);
            press(VK_RETURN);
            for (uint32_t k = '1'; k <= '6' && Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; ++k)
                press(k);
            continue;
        }
        watch.Frame();
    }
    if (Rules().IsPlayPhase())
    {
        ASSERT_NO_FATAL_FAILURE(WinAndEnd(40, 0));
    }
    ASSERT_EQ(KALTO_SCREEN_END, Flow().Screen());
    frames(10);
    for (int i = 0; i < 4; ++i)
    {
        watch.Press(m_hWnd, 'B', L'b');
        press(VK_LEFT, 3);
        press(VK_UP, 2);
        press(VK_DOWN, 2);
        press(VK_RIGHT, 3);
    }
    frames(20);
    EXPECT_GT(watch.m_nCounted, 300);
    for (const auto &entry : watch.m_failures)
        ADD_FAILURE() << entry.first << ": " << entry.second << " allocations";
}

// The frame that first opens a box copies the screen behind it. The driver builds its copy path
// on first use (tens of thousands of allocations, tens of milliseconds): the engine has it built
// once the first frame is shown, so that the opening frame only copies.
TEST_F(CGameFixture, FirstBoxOpensWithoutBuildingTheCopyPath)
{
    ASSERT_EQ(K_OK, StartWorld("", true));
    Frames(10);
    long nOpening = -1;
    for (uint32_t dwMessage : {WM_LBUTTONDOWN, WM_LBUTTONUP})
    {
        Message(dwMessage, Taps::FORWARD[0], Taps::FORWARD[1]); // the quit question
        const long nBefore = ProcessAllocations();
        m_pWorld->FrameStep();
        if (m_pWorld->GetDialog() != KALTO_DIALOG_NONE)
        {
            nOpening = ProcessAllocations() - nBefore;
            break;
        }
    }
    ASSERT_GE(nOpening, 0) << "the quit question did not open";
    EXPECT_LT(nOpening, 200);
}
