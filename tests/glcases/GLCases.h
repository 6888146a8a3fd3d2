// A table of GL cases written as the engine makes its calls: textures and their environments,
// lights, materials, fog, alpha test, blending, depth, stencil shadows, index sizes, copies and
// readback. Each draws into a small surface and is read back, so the same table can be drawn by
// GLES 1.1, by the engine's shader layer on ES 2.0 and by WebGL in a browser, and compared.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr int GL_CASE_SIZE = 32;

struct SGLCase
{
    const char *szName;
    void (*pDraw)();
};

extern const SGLCase g_aGLCases[];
extern const int g_nGLCases;

// Draws the case on the current context (a surface of at least GL_CASE_SIZE square) from GL's
// initial state, and returns its RGBA pixels, bottom row first.
std::vector<uint8_t> RunGLCase(const SGLCase &c);

// One line a case: its name and its pixels in hexadecimal.
std::string FormatGLCase(const char *szName, const std::vector<uint8_t> &pixels);
std::map<std::string, std::vector<uint8_t>> ParseGLCases(const std::string &strText);

// Two pictures of a case agree when every channel is within a few steps, but for a few pixels
// along edges, where rasterisers may differ by a pixel.
struct SGLCaseDiff
{
    int nOff;  // pixels with a channel further than the tolerance
    int nMost; // the largest difference of any channel
};
SGLCaseDiff CompareGLCase(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b);
bool GLCaseAgrees(const SGLCaseDiff &d);
