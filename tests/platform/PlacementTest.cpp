// The window's placement: the normal size and the maximised state kept apart through
// maximising, full screen (F11) and back, as the window system reports them.
#include <gtest/gtest.h>

#include "platform/PlatformPlacement.h"

namespace
{
SWindowPlacement Normal(int w, int h)
{
    SWindowPlacement s;
    s.nNormalWidth = w;
    s.nNormalHeight = h;
    return s;
}
} // namespace

TEST(Placement, MaximisedAndFullScreenLeaveTheNormalSize)
{
    // Resized by the player, then maximised: the maximised size is not the normal one, in
    // either order the window system reports size and state.
    for (bool bSizeFirst : {false, true})
    {
        SCOPED_TRACE(bSizeFirst ? "size reported first" : "state reported with the size");
        SWindowPlacement s = PlacementReported(Normal(720, 480), 1000, 700, false, false);
        if (bSizeFirst)
            s = PlacementReported(s, 1600, 1160, false, false);
        s = PlacementReported(s, 1600, 1160, true, false);
        EXPECT_TRUE(s.bMaximised);
        EXPECT_EQ(1000, s.nNormalWidth);
        EXPECT_EQ(700, s.nNormalHeight);

        // F11 from maximised: full screen, the maximised state kept under it.
        SPlacementSteps on = PlacementToggleFullScreen(s);
        EXPECT_TRUE(on.bFullScreen);
        s.bFullScreen = true;
        s = PlacementReported(s, 1600, 1200, false, true);
        EXPECT_TRUE(s.bMaximised);
        EXPECT_EQ(1000, s.nNormalWidth);

        // F11 again: out of full screen at the normal size, and maximised again.
        SPlacementSteps off = PlacementToggleFullScreen(s);
        EXPECT_FALSE(off.bFullScreen);
        EXPECT_EQ(1000, off.nWidth);
        EXPECT_EQ(700, off.nHeight);
        EXPECT_TRUE(off.bMaximise);
    }
}

TEST(Placement, RestoredAndPlainWindowsFollowTheirSize)
{
    // Un-maximised: not maximised any more, the size it comes back at is normal.
    SWindowPlacement s = PlacementReported(Normal(1000, 700), 1600, 1160, true, false);
    s = PlacementReported(s, 1000, 700, false, false);
    EXPECT_FALSE(s.bMaximised);
    s = PlacementReported(s, 900, 600, false, false);
    EXPECT_EQ(900, s.nNormalWidth);
    EXPECT_EQ(600, s.nNormalHeight);

    // F11 from a plain window and back: no maximise; a nonsense size report changes nothing.
    s = PlacementReported(s, 0, 0, false, false);
    EXPECT_EQ(900, s.nNormalWidth);
    s.bFullScreen = true;
    const SPlacementSteps off = PlacementToggleFullScreen(s);
    EXPECT_FALSE(off.bMaximise);
    EXPECT_EQ(900, off.nWidth);
}
