// What bench_game measures the engine's frames against: every GL entry point the engine uses is
// wrapped here (the program's own definitions win over the GL library's), so a frame's calls and
// draws are counted, and one frame's draws can be recorded with their vertices after the
// modelview transform and the state that decides their pixels (texture, texture environment,
// blending, alpha test, depth, lighting, fog, culling, projection). A recording replays with
// the least state for the same pixels: draws that share state merged into one, each state set
// once, a clear only where the first draw does not cover the screen.
#pragma once
#include <GLES/gl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct SReplayVertex
{
    float x, y, z;
    uint8_t abyColor[4];
    float u, v;
};

// State that decides a draw's pixels; draws with equal state (bytewise) merge.
struct SReplayState
{
    uint32_t dwTexture; // GL name, 0: untextured
    int32_t nEnvMode;
    uint8_t bBlend, bAlphaTest, bDepthTest, bDepthMask;
    uint8_t bLighting, bColorMaterial, bFog, bCull;
    int32_t nBlendSrc, nBlendDst;
    int32_t nAlphaFunc;
    float fAlphaRef;
    int32_t nDepthFunc;
    int32_t nFrontFace, nCullFace;
    float afNormal[3];
    float afProjection[16];
};

struct SReplayRun
{
    SReplayState state;
    uint32_t dwFirst, dwCount; // vertices of the pool, as triangles
};

struct SFrameRecord
{
    std::vector<SReplayVertex> aVertices;
    std::vector<SReplayRun> aRuns;
    int32_t anViewport[4] = {0, 0, 0, 0};
    float afClearColor[4] = {0, 0, 0, 0};
    uint32_t dwDraws = 0; // draw calls of the recorded frame
    uint32_t dwCalls = 0; // GL calls of the recorded frame
    std::string strUnsupported; // state the replay cannot reproduce; empty when it can
};

// When the last eglSwapBuffers returned: the moment its frame was presented.
std::chrono::steady_clock::time_point GLLastSwap();

// Counting of GL calls and draws (always on; cheap).
uint32_t GLCalls();
uint32_t GLDraws();
void GLResetCounts();

// Records the draws until the next eglSwapBuffers, which ends the recording and, when pPixels
// is given, reads the frame into it (RGBA, viewport size) before presenting it.
void GLBeginRecording(SFrameRecord *pRecord, std::vector<uint8_t> *pPixels);
// Reads the next presented frame (any frame, the replay's too) into pPixels before it is shown.
void GLCaptureNextFrame(std::vector<uint8_t> *pPixels);

// Screens of fill: the area of the recorded triangles within the viewport, over its area.
double ReplayFill(const SFrameRecord &rec);
// Draws the recording in the current context and presents it on the current surface. Texture
// names are looked up through anTextureMap (recorded name -> name to bind) when it is not empty.
void ReplayFrame(const SFrameRecord &rec, const std::vector<uint32_t> &anTextureMap = {});

// A recording as bytes and back (for the start-up floor measured in a process of its own).
void AppendRecord(std::string *pOut, const SFrameRecord &rec);
bool ReadRecord(const std::string &strIn, size_t *pPos, SFrameRecord *pRec);
