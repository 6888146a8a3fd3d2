// Headless Mesa frames for the text and dialog tests: per test an OpenGL ES engine on the
// program's headless window (see HeadlessStart) with its world context set up as for the game's
// texts, drawing between Begin and End and reading pixels back before the frame is presented.
#pragma once
#include <cstdint>

#include "tests/support/HeadlessGL.h"

constexpr int SCENE_WIDTH = 240, SCENE_HEIGHT = 320;

struct SGLScene : SHeadlessEngine
{
    // A context of the window's size in orientation 1, scale 1, with the engine loaded on it.
    // Lights as the game's world text sets them (light 0 with a faint ambient term).
    bool Load();
    void Unload() { UnloadEngine(); }

    bool Begin() { return engine.BeginScene() >= 0; }
    bool End() { return engine.EndScene() >= 0; }
    // One pixel as 0xRRGGBB, (x, y) with y down.
    uint32_t Pixel(int x, int y) const { return PixelARGB(x, y) & 0xFFFFFF; }
};
