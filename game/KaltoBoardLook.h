// How the board is shown, which the rules know nothing of: where each pile and store lies on
// the place, how far each pile's picture is turned, and the pulse of the playable holes. The
// world keeps it; the saved game carries the angles and the pulse beside the board.
#pragma once

#include "game/KaltoTypes.h"

struct SKaltoBoardLook
{
    float avHole[KALTO_HOLES][2];    // screen positions on the place
    float avStore[2][2];             // player one's store, then player two's
    float afHoleAngle[KALTO_HOLES];  // rotation of each pile's picture, radians
    float afStoreAngle[2];
    float fHighlightAngle = 0.0f;    // phase of the playable holes' pulse
};

// What the options file keeps.
struct SKaltoOptions
{
    float fMusicVolume = 0.5f;
    uint8_t bMute = 0;               // the game is silent
};
