// A loaded OpenGL ES engine on Mesa's headless EGL, on a 320 x 240 stand-in window, with the
// screen projection of orientation 1: screen objects are drawn in window pixels, y down.
#pragma once
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/C3DMath.h"
#include "engine/gles/C3DEngineGLES.h"
#include "engine/gles/C3DObject.h"
#include "world/CWorldContext.h"

constexpr int SCREEN_W = 320, SCREEN_H = 240;

// Game-style screen object flags: type 0x1010, render flags with textures on stage 0.
constexpr uint32_t SCREEN_TYPE = 0x1010;

struct GeoFixture : ::testing::Test
{
    C3DMath math;
    std::unique_ptr<CWorldContext> ctx{new CWorldContext()};
    C3DEngineGLES engine;
    std::string strLog;

    void SetUp() override;
    void TearDown() override;

    std::string ReadLog();
    // Clears the frame to the colour (0xAARRGGBB) with the context current.
    void BeginFrame(uint32_t dwClear = 0xFF000000);
    // 0xAARRGGBB of the pixel at (x, y) counted from the top-left corner.
    uint32_t Pixel(int x, int y);

    C3DObject *NewScreenObject(uint32_t dwRenderFlags, uint32_t dwNumSubObj, uint32_t dwNumVertices,
                               uint32_t dwNumIndices);
    // One quad of quad number q (4 vertices from 4q, indices 4q..4q+3) as a two-triangle strip.
    void SetQuad(C3DObject *pObject, uint32_t q, float x0, float y0, float x1, float y1, uint32_t dwColor,
                 uint32_t dwCull = 0);
    // A ready screen object of one quad.
    C3DObject *Quad(uint32_t dwRenderFlags, float x0, float y0, float x1, float y1, uint32_t dwColor);
};

// Colour channels within a tolerance of one step, as "#AARRGGBB" on failure.
::testing::AssertionResult SameColor(uint32_t dwActual, uint32_t dwExpected, int nTolerance = 2);
::testing::AssertionResult SameRGB(uint32_t dwActual, uint32_t dwExpected, int nTolerance = 2);

// A TGA file of 24 or 32 bits (pixels as 0xAARRGGBB, bottom row first); returns its bytes too.
std::vector<uint8_t> TgaBytes(int nWidth, int nHeight, int nBits, const std::vector<uint32_t> &aPixels);
void WriteFile(const std::string &strPath, const std::vector<uint8_t> &aBytes);
std::wstring Wide(const std::string &s);
