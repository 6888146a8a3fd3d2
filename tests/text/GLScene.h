// Headless Mesa frames for the text and dialog tests: one platform window (a pbuffer) for the
// whole test program, and per test an OpenGL ES engine on it with its world context, drawing
// between Begin and End and reading pixels back before the frame is presented.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/C3DMath.h"
#include "engine/gles/C3DEngineGLES.h"
#include "world/CWorldContext.h"

constexpr int SCENE_WIDTH = 240, SCENE_HEIGHT = 320;

// Starts the headless platform and its window; call once from main or an environment.
bool SceneStartPlatform(std::string *pError);
void SceneStopPlatform();

struct SGLScene
{
    C3DMath math;
    std::unique_ptr<CWorldContext> ctx{new CWorldContext()};
    C3DEngineGLES engine;
    std::string strLog;

    // A context of the window's size in orientation 1, scale 1, with the engine loaded on it.
    // Lights as the game's world text sets them (light 0 with a faint ambient term).
    bool Load();
    void Unload();
    ~SGLScene() { Unload(); }

    bool Begin() { return engine.BeginScene() >= 0; }
    bool End() { return engine.EndScene() >= 0; }
    // The frame as RGB bytes, top row first (glReadPixels of the current frame).
    std::vector<uint8_t> ReadRGB() const;
    // One pixel as 0xRRGGBB, (x, y) with y down.
    uint32_t Pixel(int x, int y) const;
    // A texture of the given RGBA pixels (rows top first), listed by the engine.
    C3DTexture *MakeTexture(uint32_t dwWidth, uint32_t dwHeight, const uint32_t *pRGBA, uint32_t dwTextureFlags = 0x52);
    C3DTexture *MakeSolidTexture(uint32_t dwRGBA);

    bool m_bLoaded = false;
};

bool WritePngRGB(const std::string &strPath, int nWidth, int nHeight, const std::vector<uint8_t> &rgb);
bool ReadPngRGB(const std::string &strPath, int *pWidth, int *pHeight, std::vector<uint8_t> *pRGB);
