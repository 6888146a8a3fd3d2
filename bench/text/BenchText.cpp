// Text and dialog cost on Mesa's software renderer, headless:
// - DrawText of one 40-character line (three batches), with and without the shadow, each
//   iteration finished on the GPU side too; items are characters;
// - one message-box frame (begin, update, draw, present);
// Times are wall-clock: llvmpipe rasterises on its own threads.
// - the C++ allocations of a text draw (counter allocs_per_draw; it must stay 0).
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <cstdio>
#include <string>

#include "engine/text/CFontTTF.h"
#include "engine/text/EmbeddedFont.h"
#include "engine/ui/CMessageBox.h"
#include "tests/support/AllocCounter.h"
#include "tests/text/GLScene.h"

namespace
{
struct SBench
{
    SGLScene scene;
    CFontTTF *pFont = nullptr;
    bool Start()
    {
        if (!scene.Load())
            return false;
        pFont = new CFontTTF(scene.ctx.get(), &scene.engine);
        return pFont->Load() >= 0 &&
               pFont->MakeFontTTFFromAddress(L"", g_abEmbeddedFont, g_dwEmbeddedFontSize, 32, 3) >= 0;
    }
    void Stop()
    {
        if (pFont)
        {
            pFont->Unload();
            delete pFont;
        }
        pFont = nullptr;
        scene.Unload();
    }
};

const std::wstring g_strLine = L"Sow the seeds, take twos and threes: 48!";

void DrawLine(benchmark::State &state, uint8_t byFlags)
{
    SBench b;
    if (!b.Start() || !b.scene.Begin())
    {
        state.SkipWithError("no headless GL");
        return;
    }
    const float afPos[3] = {0, 0, 0};
    const float afTouch[2] = {100, 100};
    float afPen[3];
    // The driver compiles its draw variants at the first draws; those allocations are its own.
    for (int i = 0; i < 200; ++i)
    {
        b.pFont->DrawText(afPen, g_strLine.c_str(), afPos, byFlags, 0xBFFFFF00, 15, 15, afTouch, nullptr, 0);
        glFinish();
    }
    size_t nAllocs = 0;
    for (auto _ : state)
    {
        const size_t n = ThreadAllocations();
        b.pFont->DrawText(afPen, g_strLine.c_str(), afPos, byFlags, 0xBFFFFF00, 15, 15, afTouch, nullptr, 0);
        nAllocs += ThreadAllocations() - n;
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)g_strLine.size());
    state.counters["allocs_per_draw"] = benchmark::Counter((double)nAllocs / (double)state.iterations());
    b.scene.End();
    b.Stop();
}

void BM_DrawText40(benchmark::State &state) { DrawLine(state, 0); }
void BM_DrawText40Shadow(benchmark::State &state) { DrawLine(state, 43); }

void BM_MessageBoxFrame(benchmark::State &state)
{
    SBench b;
    if (!b.Start())
    {
        state.SkipWithError("no headless GL");
        return;
    }
    SMessageBoxTextures textures{};
    for (auto &t : textures.apTextures)
        t = b.scene.MakeSolidTexture(0x4060C0E0);
    CMessageBox box(b.scene.ctx.get(), &b.scene.engine);
    box.Load(&textures);
    box.Show(L"End this game?", L"It is not saved.", 1, b.pFont, 8, 0xBFFFFF00, 15, 15, nullptr);
    b.scene.Begin();
    box.Open();
    b.scene.End();
    b.scene.ctx->m_dFrameTime = 0.5 * 0.0006;
    for (auto _ : state)
    {
        b.scene.Begin();
        box.Update();
        box.Draw();
        b.scene.End();
    }
    state.SetItemsProcessed(state.iterations());
    box.Unload();
    b.Stop();
}

BENCHMARK(BM_DrawText40)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DrawText40Shadow)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MessageBoxFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    std::string strError;
    if (!HeadlessStart(SCENE_WIDTH, SCENE_HEIGHT, true, &strError))
    {
        fprintf(stderr, "%s\n", strError.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    HeadlessStop();
    return 0;
}
