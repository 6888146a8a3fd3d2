// Per-call cost of what every frame does many times: matrix products and inverses, point
// transforms, projection rebuilds, reference-list look-ups; and one empty engine frame on Mesa.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/C3DMath.h"
#include "engine/C3DView.h"
#include "tests/support/HeadlessGL.h"

namespace
{
C3DMath g_math;

// The scale factors 2, 0.5 and 3 are all non-zero, so the matrix has an inverse, which
// BM_MatrixInvert needs.
void MakeAffine(float *m)
{
    g_math.MatrixIdentity(m);
    g_math.MatrixRotateX(m, 0.3f);
    g_math.MatrixRotateZ(m, 2.0f);
    g_math.MatrixScale(m, 2.0f, 0.5f, 3.0f);
    g_math.MatrixTranslate(m, 4.0f, -7.0f, 1.5f);
}

void BM_MatrixMultiply(benchmark::State &state)
{
    float a[16], b[16], out[16];
    MakeAffine(a);
    MakeAffine(b);
    for (auto _ : state)
    {
        g_math.MatrixMultiply(out, a, b);
        // These two calls make the compiler treat the product as read and memory as changed, so it
        // can neither drop the multiplication nor move it out of the loop.
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixInvert(benchmark::State &state)
{
    float a[16], m[16];
    MakeAffine(a);
    for (auto _ : state)
    {
        // The inversion works in place, so each pass starts again from the same matrix; the copy
        // of 64 bytes is part of the time measured.
        memcpy(m, a, sizeof(m));
        g_math.MatrixInvert(m);
        benchmark::DoNotOptimize(m);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixInvert);

// A text quad batch: many vertices through one object matrix.
void BM_TransformCoord(benchmark::State &state)
{
    const int n = (int)state.range(0);
    std::vector<float> in(3 * n), out(3 * n);
    // The remainder keeps the coordinates between 0 and 48 whatever n is.
    for (int i = 0; i < 3 * n; ++i)
        in[i] = (float)(i % 97) * 0.5f;
    float m[16];
    MakeAffine(m);
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
            g_math.Vec3TransformCoord(&out[3 * i], &in[3 * i], m);
        benchmark::DoNotOptimize(out.data());
    }
    // Reports vertices per second: with the argument 1024, each iteration counts as 1024 items.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TransformCoord)->Arg(1024);

void BM_SetOrientation(benchmark::State &state)
{
    std::unique_ptr<CWorldContext> ctx(new CWorldContext());
    FillEngineDefaults(ctx.get(), &g_math, 320, 480);
    ctx->m_nOrientation = 4;
    C3DView view;
    view.Load(ctx.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(view.SetOrientation(4));
}
BENCHMARK(BM_SetOrientation);

// Shared texture look-up: a release walks to the node; n entries listed.
void BM_RefListReleaseLast(benchmark::State &state)
{
    const intptr_t n = state.range(0);
    C3DRefList list;
    // The entries are the numbers 1 to n cast to pointers and are not dereferenced here. Counting
    // from 1 keeps null out of the list.
    for (intptr_t i = 1; i <= n; ++i)
        list.AddTailRef(reinterpret_cast<void *>(i), 1);
    void *pLast = reinterpret_cast<void *>(n);
    for (auto _ : state)
    {
        // The walk compares from the second entry on, since GetFirst already consumes the first.
        // The list therefore needs at least two entries, which 16 and 256 satisfy.
        list.GetFirst();
        while (list.GetNext() != pLast)
        {
        }
        // The extra reference is the one Release takes away again, so the last node is still
        // listed for the next iteration.
        list.AddRefCurrent();
        benchmark::DoNotOptimize(list.Release(pLast, false));
    }
}
BENCHMARK(BM_RefListReleaseLast)->Arg(16)->Arg(256);

// One empty frame at the default window size: make current, clear, matrices, fog and lights,
// flush, present, release.
void BM_EmptyFrame(benchmark::State &state)
{
    std::string strError;
    if (!HeadlessStart(720, 480, true, &strError))
    {
        state.SkipWithError(strError.c_str());
        return;
    }
    {
        // The inner block ends the scene's life before HeadlessStop, so the engine is destroyed
        // while the platform is still up.
        SHeadlessEngine scene;
        scene.Prepare(720, 480, "");
        CWorldContext *c = scene.ctx.get();
        c->m_dwClearColor = 0xFF969696;
        c->m_aLights[0] = SLight{1, 1, 1, -5000.0f, 0.0f, -2000.0f, 0, 0, 0, 1.0f, 0.6f, 0.3f, 1.0f, 1.0f, 1.0f};
        c->m_aLights[1] = SLight{1, 1, 1, -10000.0f, 8000.0f, -10000.0f, 0, 0, 0, 1.0f, 0.6f, 0.3f, 1.0f, 1.0f, 1.0f};
        if (!scene.LoadEngine())
            state.SkipWithError("engine Load failed");
        else
            for (auto _ : state)
            {
                scene.engine.BeginScene();
                scene.engine.EndScene();
            }
    }
    HeadlessStop();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
