/*
 * Folds window reports into a placement value and derives the full screen steps from it, without
 * side effects.
 */
#include "platform/PlatformPlacement.h"

SWindowPlacement PlacementReported(SWindowPlacement s, int nWidth, int nHeight, bool bMaximised, bool bFullScreen)
{
    s.bFullScreen = bFullScreen;
    if (bFullScreen)
        return s;
    // 800x600, then 1920x1080 unmaximised, then 1920x1080 maximised: the normal size returns to
    // 800x600.
    if (bMaximised && !s.bMaximised && nWidth == s.nNormalWidth && nHeight == s.nNormalHeight &&
        s.nPreviousWidth > 0)
    {
        s.nNormalWidth = s.nPreviousWidth;
        s.nNormalHeight = s.nPreviousHeight;
    }
    s.bMaximised = bMaximised;
    // A repeated size is skipped, since taking it again would overwrite the previous size with the
    // same one.
    if (!bMaximised && nWidth > 0 && nHeight > 0 && (nWidth != s.nNormalWidth || nHeight != s.nNormalHeight))
    {
        s.nPreviousWidth = s.nNormalWidth;
        s.nPreviousHeight = s.nNormalHeight;
        s.nNormalWidth = nWidth;
        s.nNormalHeight = nHeight;
    }
    return s;
}

SPlacementSteps PlacementToggleFullScreen(const SWindowPlacement &s)
{
    if (!s.bFullScreen)
        return SPlacementSteps{true, 0, 0, false};
    return SPlacementSteps{false, s.nNormalWidth, s.nNormalHeight, s.bMaximised};
}
