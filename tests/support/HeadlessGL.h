// Mesa's headless OpenGL ES for the GL tests and benchmarks: the platform with one window for the
// whole program, a world context with the engine's usual settings, an engine loaded on it, and
// the frame read back before it is presented.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/C3DMath.h"
#include "engine/gles/C3DEngineGLES.h"
#include "platform/Platform.h"
#include "core/CWorldContext.h"

class C3DTexture;

// Starts the headless platform for a screen of nWidth x nHeight and, with bWindow, one visible
// window of that size. Once per process: later calls only report whether it is running.
bool HeadlessStart(int nWidth, int nHeight, bool bWindow, std::string *pError);
void HeadlessStop();
// The window of HeadlessStart, or null.
KWINDOW HeadlessWindow();

// A zeroed context as the world fills it before the engine loads: the size, 32-bit colour,
// orientation 1, display scale 1, the usual near and far planes and field of view, identity
// matrices. Tests set what differs afterwards.
void FillEngineDefaults(CWorldContext *pContext, C3DMath *pMath, int nWidth, int nHeight);
void SetLogFile(CWorldContext *pContext, const std::string &strPath);

// An OpenGL ES engine with its own context and log file, on the headless window.
struct SHeadlessEngine
{
    C3DMath math;
    std::unique_ptr<CWorldContext> ctx{new CWorldContext()};
    C3DEngineGLES engine;
    std::string strLog;

    // The engine defaults for nWidth x nHeight and a fresh log file named after the prefix (no
    // log with an empty prefix).
    bool Prepare(int nWidth, int nHeight, const std::string &strLogPrefix);
    // Loads the engine on the headless window and builds the projections of the context's
    // orientation, as the world does after loading it.
    bool LoadEngine();
    // Unloads the engine (again is harmless) and removes the log.
    void UnloadEngine();
    ~SHeadlessEngine() { UnloadEngine(); }

    std::string ReadLog() const;
    // 0xAARRGGBB of the pixel at (x, y) counted from the top-left corner.
    uint32_t PixelARGB(int x, int y) const;
    // The frame as RGB bytes, top row first.
    std::vector<uint8_t> ReadRGB() const;
    // A texture of the given RGBA pixels (0xRRGGBBAA, rows top first), listed by the engine.
    C3DTexture *MakeTexture(uint32_t dwWidth, uint32_t dwHeight, const uint32_t *pRGBA,
                            uint32_t dwTextureFlags = 0x52);
    C3DTexture *MakeSolidTexture(uint32_t dwRGBA);

    int m_nWidth = 0, m_nHeight = 0;
};

// The current frame: one pixel as 0xAARRGGBB at GL's (x, y), bottom row 0; all of it as RGB
// bytes, top row first.
uint32_t ReadPixelARGB(int x, int y);
std::vector<uint8_t> ReadFrameRGB(int nWidth, int nHeight);

// Whether the low nChannels bytes (B, G, R, A) differ by at most nTolerance each.
bool ColorsMatch(uint32_t dwActual, uint32_t dwExpected, int nTolerance, int nChannels);
// "#AARRGGBB".
std::string ColorHex(uint32_t dwColor);

// RGB pictures in PNG files, rows top first: the frame drawn, and the reference it is held to.
bool WritePngRGB(const std::string &strPath, int nWidth, int nHeight, const std::vector<uint8_t> &rgb);
bool ReadPngRGB(const std::string &strPath, int *pWidth, int *pHeight, std::vector<uint8_t> *pRGB);
