// The game's world: installs its engines and, on top of the world's own sequence, works in the
// 320 x 480 logical screen on any device.
#pragma once
#include <cstdint>

#include "world/CWorld.h"

// Logical screen of the game, in points (portrait, short side first).
constexpr float KALTO_LOGICAL_WIDTH = 320.0f;
constexpr float KALTO_LOGICAL_HEIGHT = 480.0f;

class CKaltoWorld : public CWorld
{
public:
    CKaltoWorld();
    ~CKaltoWorld() override;

    // The OpenGL ES engine under bit 0x20 and "Default OS Audio" under bit 0x10000.
    void InstallDrivers();

    KRESULT Load(KWINDOW hWnd, uint32_t dwWidth, uint32_t dwHeight, uint8_t byColorDepth, uint8_t bFullscreen,
                 int32_t nOrientation, uint8_t bDesktop, uint32_t dwDriverFlags) override;
    KRESULT Unload() override;
    KRESULT OnMessage(const SMessage &msg) override;
    KRESULT Update() override;
    KRESULT Draw() override;
};
