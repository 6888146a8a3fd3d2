// Median cost of one headless frame of the spine (the world's FrameStep with the OpenGL ES
// engine, 720 x 480) against a bare EGL loop that only clears and swaps a pbuffer of the same
// size, and their ratio. Both present through the platform (its frame counter and virtual clock),
// and both make the clear reach the pixels (the spine by releasing its context, the bare loop by
// a flush), so the ratio shows what the world and the engine add to a frame.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <cstdio>
#include <map>
#include <string>

#include "engine/gles/C3DEngineGLES.h"
#include "game/CKaltoWorld.h"
#include "pack/PackLookup.h"
#include "params/CParameterText.h"
#include "params/EmbeddedTexts.h"
#include "platform/Platform.h"
#include "world/Helpers.h"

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

void BareClearSwap(benchmark::State &state)
{
    if (!eglMakeCurrent(g_bare.hDisplay, g_bare.hSurface, g_bare.hSurface, g_bare.hContext))
    {
        state.SkipWithError("eglMakeCurrent failed");
        return;
    }
    for (auto _ : state)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glFlush();
        eglSwapBuffers(g_bare.hDisplay, g_bare.hSurface);
        PlatformFramePresented();
    }
    // Drain the queued frames so that the next benchmark starts from an idle renderer.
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
    const SEglHandles *pEgl = static_cast<const SEglHandles *>(g_pWorld->GetContext()->m_pEglHandles);
    eglMakeCurrent(pEgl->hDisplay, pEgl->hSurface, pEgl->hSurface, pEgl->hContext);
    glFinish();
    eglMakeCurrent(pEgl->hDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Keeps the median of each benchmark for the ratio.
class CMedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> m_medians;
};
} // namespace

BENCHMARK(BareClearSwap)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SpineFrameStep)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond)->UseRealTime();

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

    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    DestroyBare();
    g_pWorld->Unload();
    delete g_pWorld;
    PlatformDestroyWindow(hWnd);
    PlatformShutdown();

    auto bare = reporter.m_medians.find("BareClearSwap");
    auto spine = reporter.m_medians.find("SpineFrameStep");
    if (bare == reporter.m_medians.end() || spine == reporter.m_medians.end() || bare->second <= 0.0)
        return 0; // filtered run: nothing to compare
    printf("median frame, %dx%d: spine %.2f us, bare clear-and-swap %.2f us, ratio %.3f (target below 1.1)\n", WIDTH,
           HEIGHT, spine->second, bare->second, spine->second / bare->second);
    return 0;
}
