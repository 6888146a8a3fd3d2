// Median cost of one headless frame of the spine (the world's FrameStep with the OpenGL ES
// engine, 720 x 480) against a bare EGL loop that only clears and swaps a pbuffer of the same
// size, and their ratio. Both present through the platform (its frame counter and virtual clock),
// and both make the clear reach the pixels (the spine by releasing its context, the bare loop by
// a flush), so the ratio shows what the world and the engine add to a frame.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/gles/C3DEngineGLES.h"
#include "game/CKaltoWorld.h"
#include "pack/PackLookup.h"
#include "params/CParameterText.h"
#include "params/EmbeddedTexts.h"
#include "platform/Platform.h"
#include "core/Helpers.h"

namespace
{
const int WIDTH = 720, HEIGHT = 480;

CKaltoWorld *g_pWorld = nullptr;

struct SBare
{
    EGLDisplay hDisplay = EGL_NO_DISPLAY;
    EGLContext hContext = EGL_NO_CONTEXT;
    EGLSurface hSurface = EGL_NO_SURFACE;
} g_bare;

bool CreateBare()
{
    g_bare.hDisplay = eglGetDisplay(PlatformEglNativeDisplay());
    EGLint nMajor, nMinor;
    if (g_bare.hDisplay == EGL_NO_DISPLAY || !eglInitialize(g_bare.hDisplay, &nMajor, &nMinor))
        return false;
    const EGLint aConfig[] = {EGL_RED_SIZE,   8,  EGL_GREEN_SIZE,      8,
                              EGL_BLUE_SIZE,  8,  EGL_ALPHA_SIZE,      8,
                              EGL_DEPTH_SIZE, 16, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                              EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config;
    EGLint nCount = 0;
    if (!eglChooseConfig(g_bare.hDisplay, aConfig, &config, 1, &nCount) || nCount != 1)
        return false;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint aSurface[] = {EGL_WIDTH, WIDTH, EGL_HEIGHT, HEIGHT, EGL_NONE};
    g_bare.hSurface = eglCreatePbufferSurface(g_bare.hDisplay, config, aSurface);
    g_bare.hContext = eglCreateContext(g_bare.hDisplay, config, EGL_NO_CONTEXT, nullptr);
    return g_bare.hSurface != EGL_NO_SURFACE && g_bare.hContext != EGL_NO_CONTEXT;
}

void DestroyBare()
{
    eglMakeCurrent(g_bare.hDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(g_bare.hDisplay, g_bare.hSurface);
    eglDestroyContext(g_bare.hDisplay, g_bare.hContext);
}

bool MakeBareCurrent()
{
    return eglMakeCurrent(g_bare.hDisplay, g_bare.hSurface, g_bare.hSurface, g_bare.hContext) == EGL_TRUE;
}

// One bare frame: clear, flush (so the clear reaches the pixels, as the spine's release of its
// context does), swap, and the platform's frame count and virtual clock.
void BareFrame()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glFlush();
    eglSwapBuffers(g_bare.hDisplay, g_bare.hSurface);
    PlatformFramePresented();
}

// Lets the renderer finish what the spine queued, so that the next batch starts idle.
void DrainSpine()
{
    const SEglHandles *pEgl = static_cast<const SEglHandles *>(g_pWorld->GetContext()->m_pEglHandles);
    eglMakeCurrent(pEgl->hDisplay, pEgl->hSurface, pEgl->hSurface, pEgl->hContext);
    glFinish();
    eglMakeCurrent(pEgl->hDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void BareClearSwap(benchmark::State &state)
{
    if (!MakeBareCurrent())
    {
        state.SkipWithError("eglMakeCurrent failed");
        return;
    }
    for (auto _ : state)
        BareFrame();
    glFinish();
    eglMakeCurrent(g_bare.hDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void SpineFrameStep(benchmark::State &state)
{
    for (auto _ : state)
        if (KFailed(g_pWorld->FrameStep()))
        {
            state.SkipWithError("FrameStep failed");
            break;
        }
    DrainSpine();
}

double Median(std::vector<double> &a)
{
    if (a.empty())
        return 0.0;
    std::nth_element(a.begin(), a.begin() + (long)(a.size() / 2), a.end());
    return a[a.size() / 2];
}

// The shared machine's load drifts; batches of both loops, taken in turn, see the same drift.
// Every frame is timed on its own; the counters are the medians over all frames of each loop.
void SpineAgainstBare(benchmark::State &state)
{
    const int BATCH = 25;
    std::vector<double> aBare, aSpine;
    aBare.reserve(1 << 16);
    aSpine.reserve(1 << 16);
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        if (!MakeBareCurrent())
        {
            state.SkipWithError("eglMakeCurrent failed");
            return;
        }
        for (int i = 0; i < BATCH; ++i)
        {
            auto t0 = Clock::now();
            BareFrame();
            aBare.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        glFinish();
        eglMakeCurrent(g_bare.hDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        for (int i = 0; i < BATCH; ++i)
        {
            auto t0 = Clock::now();
            if (KFailed(g_pWorld->FrameStep()))
            {
                state.SkipWithError("FrameStep failed");
                return;
            }
            aSpine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        DrainSpine();
    }
    double dBare = Median(aBare), dSpine = Median(aSpine);
    state.counters["bare_us"] = dBare;
    state.counters["spine_us"] = dSpine;
    state.counters["ratio"] = dBare > 0.0 ? dSpine / dBare : 0.0;
}

// Keeps the counters of the interleaved run for the summary line.
class CSummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_name.function_name == "SpineAgainstBare" && run.run_type == Run::RT_Iteration)
            {
                m_dBare = run.counters.at("bare_us");
                m_dSpine = run.counters.at("spine_us");
                m_bHave = true;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    bool m_bHave = false;
    double m_dBare = 0.0, m_dSpine = 0.0;
};
} // namespace

BENCHMARK(BareClearSwap)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SpineFrameStep)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SpineAgainstBare)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    SPlatformOptions options;
    options.bHeadless = true;
    options.nWidth = WIDTH;
    options.nHeight = HEIGHT;
    std::string strError;
    if (!PlatformInit(options, &strError))
    {
        fprintf(stderr, "bench_spine: %s\n", strError.c_str());
        return 1;
    }
    wchar_t szFolder[K_MAX_PATH], szPack[K_MAX_PATH];
    if (!GetProgramFolder(szFolder, K_MAX_PATH))
        return 1;
    swprintf(szPack, K_MAX_PATH, L"%ls/Data/Kalto.res.pak", szFolder);

    CParameterText worldText(g_szWorldParams, g_dwWorldParamsSize);
    CParameterText gameText(g_szGameParams, g_dwGameParamsSize);
    g_pWorld = new CKaltoWorld();
    PlatformRegisterClass(L"Kalto", PlatformDefWindowProc);
    KWINDOW hWnd = PlatformCreateWindow(L"Kalto", L"Kalto", WS_VISIBLE, 0, 0, WIDTH, HEIGHT);
    if (KFailed(g_pWorld->SetParameters(&worldText, &gameText, nullptr, szPack, PackLookup, nullptr)))
        return 1;
    g_pWorld->InstallDrivers();
    if (!hWnd || KFailed(g_pWorld->Load(hWnd, HEIGHT, WIDTH, 32, 1, 4, 0, 0x03010020)) ||
        KFailed(g_pWorld->Update()) || KFailed(g_pWorld->FrameStep()))
    {
        fprintf(stderr, "bench_spine: the world did not load\n");
        return 1;
    }
    if (!CreateBare())
    {
        fprintf(stderr, "bench_spine: the bare EGL loop could not be set up\n");
        return 1;
    }

    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    DestroyBare();
    g_pWorld->Unload();
    delete g_pWorld;
    PlatformDestroyWindow(hWnd);
    PlatformShutdown();

    if (!reporter.m_bHave || reporter.m_dBare <= 0.0)
        return 0; // filtered run: nothing to compare
    printf("median headless frame at %dx%d: spine (FrameStep) %.1f us, bare EGL clear-and-swap %.1f us, "
           "ratio %.3f (target below 1.1)\n",
           WIDTH, HEIGHT, reporter.m_dSpine, reporter.m_dBare, reporter.m_dSpine / reporter.m_dBare);
    return 0;
}
