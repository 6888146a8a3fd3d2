// A loaded OpenGL ES engine on Mesa's headless EGL, on a 320 x 240 stand-in window, with the
// screen projection of orientation 1: screen objects are drawn in window pixels, y down.
#pragma once
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gles/C3DObject.h"
#include "tests/support/HeadlessTest.h"
#include "tests/support/TempFiles.h"

constexpr int SCREEN_W = 320, SCREEN_H = 240;

// Game-style screen object flags: type 0x1010, render flags with textures on stage 0.
constexpr uint32_t SCREEN_TYPE = 0x1010;

struct GeoFixture : ::testing::Test, SHeadlessEngine
{
    void SetUp() override;
    void TearDown() override { UnloadEngine(); }

    // Clears the frame to the colour (0xAARRGGBB) with the context current.
    void BeginFrame(uint32_t dwClear = 0xFF000000);

    C3DObject *NewScreenObject(uint32_t dwRenderFlags, uint32_t dwNumSubObj, uint32_t dwNumVertices,
                               uint32_t dwNumIndices);
    // One quad of quad number q (4 vertices from 4q, indices 4q..4q+3) as a two-triangle strip.
    void SetQuad(C3DObject *pObject, uint32_t q, float x0, float y0, float x1, float y1, uint32_t dwColor,
                 uint32_t dwCull = 0);
    // A ready screen object of one quad.
    C3DObject *Quad(uint32_t dwRenderFlags, float x0, float y0, float x1, float y1, uint32_t dwColor);
};

// A TGA file of 24 or 32 bits (pixels as 0xAARRGGBB, bottom row first); returns its bytes too.
std::vector<uint8_t> TgaBytes(int nWidth, int nHeight, int nBits, const std::vector<uint32_t> &aPixels);
