// Where the board lies on each place's background: the twelve holes, the two
// stores and the shadow the seed piles cast. The rules set hole and store
// positions from this table and the asset generator draws the cups on it, so
// the pictures and the game cannot drift apart.
#pragma once

#include <cstdint>

enum
{
    KALTO_PLACE_COUNT = 5,
    KALTO_PLACE_HOLES = 12,
    KALTO_PLACE_STORES = 2
};

// A point of the logical portrait screen (320 x 480, x right, y down).
struct SPlacePoint
{
    float x, y;
};

struct SPlacePositions
{
    const char* szName;                        // "grass", "sand", ...
    SPlacePoint aHoles[KALTO_PLACE_HOLES];
    SPlacePoint aStores[KALTO_PLACE_STORES];   // 0: player one's store, 1: player two's
    SPlacePoint shadow;                        // added to a pile's position
    uint8_t byShadowAlpha;                     // 0-255
};

extern const SPlacePositions g_aPlaces[KALTO_PLACE_COUNT];
