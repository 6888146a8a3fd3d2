// The frame step allocates nothing on any screen, in any dialog and in any play phase: every
// operator new of this binary is counted, and each state's frames after its first few (in which
// Mesa's llvmpipe compiles the pipelines it meets) must not add to the count.
#include <map>
#include <string>

#include "engine/ui/CMessageBox.h"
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
        return "screen " + std::to_string(r.m_nScreen) + " dialog " + std::to_string(m_pWorld->GetDialog()) +
               (m_pWorld->IsVolumeDialogOpen() ? " volume" : "") + (r.IsPersonTurn() ? "" : " computer");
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
    Tap(180, 240);
    frames(50);
    Tap(130, 280);
    // A whole game: every phase, the computer's turns, the end screen.
    for (int i = 0; i < 60000 && Rules().m_nScreen != KALTO_SCREEN_END && Rules().m_nScreen != KALTO_SCREEN_MENU;
         ++i)
    {
        if (m_pWorld->GetDialog() == KALTO_DIALOG_REMAINING)
        {
            frames(40);
            Answer(0);
            continue;
        }
        if (Rules().m_nScreen == KALTO_SCREEN_AWAIT_MOVE && Rules().IsPersonTurn())
        {
            frames(20);
            for (int h = 6; h < 12; ++h)
                if (Rules().m_aHoles[h].bPlayable)
                {
                    Tap(Rules().m_aHoles[h].vPos[0], Rules().m_aHoles[h].vPos[1]);
                    break;
                }
            continue;
        }
        watch.Frame();
    }
    frames(100);
    EXPECT_GT(watch.m_nCounted, 1000);
    for (const auto &entry : watch.m_failures)
        ADD_FAILURE() << entry.first << ": " << entry.second << " allocations";
}
