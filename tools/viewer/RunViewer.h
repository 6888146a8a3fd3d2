// The viewer's run: platform, window, world, the message and frame loop, the exit screenshot.
#pragma once
#include "tools/viewer/ViewerOptions.h"

// The process exit status: 0, or 1 when something could not start or the screenshot failed.
int RunViewer(const SViewerOptions &options);
