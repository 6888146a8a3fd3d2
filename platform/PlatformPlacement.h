// A window's placement as desktop programs keep it: its normal (restored) size and whether it
// is maximised, kept apart, with full screen over both for a while. The window system's
// reports go in, the steps to take come out; no window is touched here.
#pragma once

struct SWindowPlacement
{
    int nNormalWidth = 0, nNormalHeight = 0; // in the window system's points
    bool bMaximised = false;                 // also while full screen covers it
    bool bFullScreen = false;
    // The normal size before the last one taken: a window system may report the new size of a
    // maximise before the maximised state.
    int nPreviousWidth = 0, nPreviousHeight = 0;
};

// The window's size or state changed: its size and flags as the window system reports them.
// Only a window neither maximised nor full screen gives its normal size (a window reported
// maximised at the size just taken as normal had it from the maximise: the one before is
// normal); full screen leaves the maximised state as it was before.
SWindowPlacement PlacementReported(SWindowPlacement s, int nWidth, int nHeight, bool bMaximised, bool bFullScreen);

// What switching full screen on or off (F11) does: on, or off and back at the normal size and
// then maximised again when the window was maximised before.
struct SPlacementSteps
{
    bool bFullScreen;      // full screen on (else off)
    int nWidth, nHeight;   // out of full screen: the normal size to set (0: none known)
    bool bMaximise;        // then maximised
};
SPlacementSteps PlacementToggleFullScreen(const SWindowPlacement &s);
