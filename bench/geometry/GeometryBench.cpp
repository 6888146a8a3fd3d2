// Drawing a textured screen object of 16 quads (64 vertices, 16 sub-objects) on Mesa, headless:
// with glFinish after every draw (the whole cost, GL's rasterising included) and with a finish
// only every 64 draws (mostly the engine's and GL's submission work). Reported as vertices per
// second.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <cstdio>
#include <string>

#include "engine/C3DView.h"
#include "engine/gles/C3DObject.h"
#include "engine/gles/C3DTexture.h"
#include "tests/support/HeadlessGL.h"

namespace
{
constexpr int WIDTH = 320, HEIGHT = 240;
constexpr uint32_t QUADS = 16, VERTICES = 4 * QUADS;

// The engine comes from the base and the object from the engine. Init leaves the scene begun, so a
// benchmark can call Draw at once with no set-up inside its timed loop.
struct SScene : SHeadlessEngine
{
    C3DObject *pObject = nullptr;

    bool Init()
    {
        std::string strError;
        if (!HeadlessStart(WIDTH, HEIGHT, true, &strError) || !Prepare(WIDTH, HEIGHT, ""))
            return false;
        ctx->m_bAlphaEnable = 1;
        ctx->m_bDepthWrite = 1;
        if (!LoadEngine())
            return false;
        engine.m_pView->SetupProjection();

        // The game's sprite flags: screen class, 16-bit indices, states at draw time, stage 0,
        // blending, vertex alpha.
        pObject = engine.CreateObject(0x1010, 0x20C09);
        // One index for each vertex is enough, since a quad makes its two triangles from four
        // indices.
        if (!pObject || KFailed(pObject->InitConstruct(QUADS, VERTICES, VERTICES)))
            return false;
        pObject->Lock();
        pObject->SetDefaultIndices();
        for (uint32_t q = 0; q < QUADS; ++q)
        {
            // q % 4 is the column and q / 4 the row. Quad 15 starts at x = 10 + 75 * 3 = 235 and y
            // = 10 + 55 * 3 = 175 and ends at 289, 229, so the whole grid stays inside the 320 x
            // 240 view and no quad overlaps another.
            const float x = 10.0f + 75.0f * (float)(q % 4), y = 10.0f + 55.0f * (float)(q / 4);
            const uint32_t b = 4 * q;
            pObject->SetVertex(b + 0, x, y, 0, 0xFFFFFFFF, 1, 0, 0, 0, 0, 0);
            pObject->SetVertex(b + 1, x + 54, y, 0, 0xFFFFFFFF, 1, 1, 0, 0, 0, 0);
            pObject->SetVertex(b + 2, x, y + 54, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
            pObject->SetVertex(b + 3, x + 54, y + 54, 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
            pObject->SetSubObject(q, 0, 4, b, 4, 2, 0, 0, (uint32_t)-1);
        }
        pObject->Unlock(true);

        // A 64 x 64 picture with alpha, like a seed pile.
        static uint8_t s_aPixels[64 * 64 * 4];
        // The casts keep the low byte, so i = 37 gives 37 * 7 = 259, stored as 3. Alpha is 128 at
        // even i and 255 at odd i; as the width is even, this makes columns of half and full
        // opacity.
        for (int i = 0; i < 64 * 64; ++i)
        {
            s_aPixels[4 * i + 0] = (uint8_t)(i * 7);
            s_aPixels[4 * i + 1] = (uint8_t)(i * 3);
            s_aPixels[4 * i + 2] = (uint8_t)i;
            s_aPixels[4 * i + 3] = (uint8_t)((i & 1) ? 255 : 128);
        }
        C3DTexture *t = engine.CreateTexture(1, 0x52);
        if (!t || KFailed(t->CreateFromPixels(64, 64, 32, s_aPixels, 0, L"pile.png")))
            return false;
        pObject->SetTexture(t, -1, 0);
        return engine.BeginScene() == K_OK;
    }
};

SScene *Scene()
{
    // A null scene can mean not made yet or failed, so s_bTried tells the two apart. After a
    // failure later calls return null at once instead of starting GL again.
    static SScene *s_pScene = nullptr;
    static bool s_bTried = false;
    if (!s_bTried)
    {
        s_bTried = true;
        s_pScene = new SScene();
        if (!s_pScene->Init())
        {
            fprintf(stderr, "headless GL scene could not be made\n");
            s_pScene = nullptr;
        }
    }
    return s_pScene;
}

void BM_DrawScreenObject16(benchmark::State &state)
{
    SScene *s = Scene();
    if (!s)
    {
        state.SkipWithError("no GL");
        return;
    }
    for (auto _ : state)
    {
        s->pObject->Draw(-1);
        // The wait stands inside the timed loop, so each iteration pays for its own drawing.
        glFinish();
    }
    // kIsRate divides the total by the measured time: 1,000 draws in half a second are 64,000
    // vertices, shown as 128,000 per second.
    state.counters["vertices/s"] = benchmark::Counter((double)VERTICES * (double)state.iterations(),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawScreenObject16);

void BM_DrawScreenObject16Submit(benchmark::State &state)
{
    SScene *s = Scene();
    if (!s)
    {
        state.SkipWithError("no GL");
        return;
    }
    int64_t n = 0;
    for (auto _ : state)
    {
        s->pObject->Draw(-1);
        // The low six bits of the count are zero at 64, 128 and so on, which also keeps the queue
        // of pending draws bounded.
        if ((++n & 63) == 0)
            glFinish();
    }
    // Waits for the draws left after the last full group, the final 36 of 100 for instance. The
    // timer has stopped by now, so they add nothing to this rate, and they can't run on into the
    // next measurement.
    glFinish();
    state.counters["vertices/s"] = benchmark::Counter((double)VERTICES * (double)state.iterations(),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawScreenObject16Submit);
} // namespace

BENCHMARK_MAIN();
