// Prints, in one run: the median frame cost of the main menu, of the board during a sowing and of
// an open message box, each against the same scene drawn with plain OpenGL ES 1.1 calls in the
// same context (the full-screen pictures with the same textures and blending, and as many small
// textured quads as the engine drew triangles for sprites and text); the time from loading the
// world to its first presented frame against decoding the same pictures with the image loaders
// alone; and the peak resident memory. The scenes are held still (no pacing) while measured.
#include <GLES/gl.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(x)
#endif
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/C3DEngine.h"
#include "engine/gles/C3DTexture.h"
#include "engine/image/ImageDecoder.h"
#include "engine/ui/CMessageBox.h"
#include "game/CKaltoWorld.h"
#include "pack/PackLookup.h"
#include "params/CParameterText.h"
#include "params/EmbeddedTexts.h"
#include "platform/Platform.h"
#include "world/Helpers.h"

namespace
{
using Clock = std::chrono::steady_clock;

class CBenchWorld : public CKaltoWorld
{
public:
    void Hold() { m_fSpeedFactor = 0.0f; }
    void Run() { m_fSpeedFactor = 1.0f; }
    C3DTexture *MenuBackground() const { return m_pMenuBackground; }
    C3DTexture *GameBackground() const { return m_pGameBackground; }
    C3DTexture *Seeds() const { return m_apSeeds[3]; }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Tap(CKaltoWorld &w, KWINDOW hWnd, int x, int y)
{
    int px = 0, py = 0;
    PlatformLogicalToWindow(720, 480, x, y, &px, &py);
    SMessage down = {hWnd, WM_LBUTTONDOWN, 0, (uint32_t)px | ((uint32_t)py << 16), {0, 0, 0}};
    SMessage up = {hWnd, WM_LBUTTONUP, 0, (uint32_t)px | ((uint32_t)py << 16), {0, 0, 0}};
    w.OnMessage(down);
    w.FrameStep();
    w.OnMessage(up);
    w.FrameStep();
}

// The engine's frame: update, scene, draw, present.
__attribute__((noinline)) double EngineFrame(CKaltoWorld &w)
{
    Clock::time_point t0 = Clock::now();
    w.FrameStep();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

void Quad(float x0, float y0, float x1, float y1)
{
    const GLfloat v[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    const GLfloat t[8] = {1, 0, 1, 1, 0, 0, 0, 1};
    glVertexPointer(2, GL_FLOAT, 0, v);
    glTexCoordPointer(2, GL_FLOAT, 0, t);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// The same scene by hand, in the engine's context (its clear and present included).
double HandFrameImpl(CBenchWorld &w, C3DTexture *pBackground, int nFullScreen, uint32_t dwSmallQuads)
{
    C3DEngine *e = w.Get3DEngine();
    Clock::time_point t0 = Clock::now();
    e->BeginScene();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, 320, 480, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    pBackground->Bind();
    for (int i = 0; i < nFullScreen; ++i)
        Quad(0, 0, 320, 480);
    w.Seeds()->Bind();
    for (uint32_t i = 0; i < dwSmallQuads; ++i)
    {
        const float x = (float)(i * 37 % 280), y = (float)(i * 53 % 440);
        Quad(x, y, x + 24, y + 24);
    }
    // Presented as the engine presents its frames: the swap is the only wait.
    e->EndScene();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// KALTO_BENCH_FRAMES sets the frames measured per scene (a few for a run under callgrind).
int MeasuredFrames()
{
    const char *sz = getenv("KALTO_BENCH_FRAMES");
    return sz && atoi(sz) > 0 ? atoi(sz) : 300;
}

// The measured frames go through these two, so that callgrind can count them alone
// (--toggle-collect on EngineFrame and HandFrame).
__attribute__((noinline)) double HandFrame(CBenchWorld &w, C3DTexture *pBackground, int nFullScreen,
                                           uint32_t dwSmallQuads)
{
    return HandFrameImpl(w, pBackground, nFullScreen, dwSmallQuads);
}

void Compare(const char *szName, CBenchWorld &w, C3DTexture *pBackground, int nFullScreen)
{
    const int nFrames = MeasuredFrames();
    for (int i = 0; i < 10; ++i)
        w.FrameStep();
    const CWorldContext *c = w.GetContext();
    std::vector<double> engine, hand;
    uint32_t dwPrimitives = 0;
    for (int i = 0; i < nFrames; ++i)
    {
        engine.push_back(EngineFrame(w));
        dwPrimitives = c->m_dwPrimitivesDrawn;
    }
    const uint32_t dwSmall = dwPrimitives > 2u * nFullScreen ? (dwPrimitives - 2u * nFullScreen) / 2 : 0;
    for (int i = 0; i < 10; ++i)
        HandFrameImpl(w, pBackground, nFullScreen, dwSmall);
    for (int i = 0; i < nFrames; ++i)
        hand.push_back(HandFrame(w, pBackground, nFullScreen, dwSmall));
    // Under callgrind, one more frame of each is counted on its own (a dump per frame).
    CALLGRIND_ZERO_STATS;
    EngineFrame(w);
    CALLGRIND_DUMP_STATS_AT(szName);
    HandFrame(w, pBackground, nFullScreen, dwSmall);
    CALLGRIND_DUMP_STATS_AT("hand-written");
    const double e = Median(engine), h = Median(hand);
    fflush(stdout);
    printf("%-22s engine %8.1f us   hand-written %8.1f us   ratio %.2f   (%u triangles)\n", szName, e, h, e / h,
           dwPrimitives);
    fflush(stdout);
}

struct SDecodeCount
{
    int nPictures = 0;
};
KRESULT CountSink(void *pUser, const SPixelImage *, int32_t, const wchar_t *)
{
    ++static_cast<SDecodeCount *>(pUser)->nPictures;
    return K_OK;
}
} // namespace

int main()
{
    Clock::time_point tStart = Clock::now();
    SPlatformOptions options;
    options.bHeadless = true;
    std::string strError;
    if (!PlatformInit(options, &strError))
    {
        fprintf(stderr, "%s\n", strError.c_str());
        return 1;
    }
    PlatformRegisterClass(L"KaltoBench", PlatformDefWindowProc);
    KWINDOW hWnd = PlatformCreateWindow(L"KaltoBench", L"Kalto", WS_VISIBLE, 0, 0, 720, 480);
    CParameterText worldText(g_szWorldParams, g_dwWorldParamsSize);
    CParameterText gameText(g_szGameParams, g_dwGameParamsSize);
    wchar_t szFolder[K_MAX_PATH], szPack[K_MAX_PATH], szStored[] = L"/tmp/";
    GetProgramFolder(szFolder, K_MAX_PATH);
    swprintf(szPack, K_MAX_PATH, L"%ls/Data/Kalto.res.pak", szFolder);

    CBenchWorld w;
    w.SetStoredFilesFolder(szStored);
    w.SetParameters(&worldText, &gameText, nullptr, szPack, PackLookup, nullptr);
    w.InstallDrivers();
    Clock::time_point tLoad = Clock::now();
    if (KFailed(w.Load(hWnd, 480, 720, 32, 1, 4, 0, 0x03010020)))
    {
        fprintf(stderr, "the world did not load\n");
        return 1;
    }
    Clock::time_point tFirst = Clock::now();
    w.Update();
    w.FrameStep();
    const double dStartMs = std::chrono::duration<double, std::milli>(Clock::now() - tStart).count();

    // The same pictures through the loaders alone: every picture entry of the game text.
    Clock::time_point tDecode = Clock::now();
    SDecodeCount count;
    const char *aszSections[] = {"GENERAL", "MESSAGE_BOX"};
    std::string strText(g_szGameParams, g_dwGameParamsSize);
    size_t pos = 0;
    while ((pos = strText.find("TEXTURE_FILE_NAME", pos)) != std::string::npos)
    {
        size_t eq = strText.find('=', pos), end = strText.find('\n', pos);
        pos = end;
        if (eq == std::string::npos || eq > end)
            continue;
        std::string strName = strText.substr(eq + 1, end - eq - 1);
        strName.erase(0, strName.find_first_not_of(" \t"));
        strName.erase(strName.find_last_not_of(" \t\r") + 1);
        wchar_t szName[K_MAX_PATH];
        swprintf(szName, K_MAX_PATH, L"%s", strName.c_str());
        SPackEntry entry = {};
        entry.pStream = w.GetContext()->m_PackEntry.pStream;
        if (!KFailed(PackLookup(szName, &entry)))
            DecodeImageFromPack(&entry, 0, CountSink, &count);
    }
    (void)aszSections;
    const double dDecodeMs = std::chrono::duration<double, std::milli>(Clock::now() - tDecode).count();

    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    printf("  of which: platform %.1f ms, world load %.1f ms, first frame %.1f ms\n", ms(tStart, tLoad),
           ms(tLoad, tFirst), ms(tFirst, Clock::now()) - dDecodeMs);
    printf("start to first frame   %8.1f ms   decoding the %d pictures alone %8.1f ms   ratio %.2f\n", dStartMs,
           count.nPictures, dDecodeMs, dStartMs / dDecodeMs);

    w.Hold();
    Compare("main menu", w, w.MenuBackground(), 1);
    w.Run();
    Tap(w, hWnd, 135, 240); // two players
    Tap(w, hWnd, 90, 200);  // grass
    for (int i = 0; i < 400 && w.Flow().m_nScreen != KALTO_SCREEN_AWAIT_MOVE; ++i)
        w.FrameStep();
    int h = w.Rules().m_bTurnPlayerOne ? 6 : 0;
    Tap(w, hWnd, (int)w.Rules().m_aHoles[h].vPos[0], (int)w.Rules().m_aHoles[h].vPos[1]);
    w.Hold();
    Compare("board during sowing", w, w.GameBackground(), 1);
    w.Run();
    for (int i = 0; i < 400 && w.Flow().m_nScreen != KALTO_SCREEN_AWAIT_MOVE; ++i)
        w.FrameStep();
    Tap(w, hWnd, 290, 450);
    for (int i = 0; i < 100; ++i)
        w.FrameStep();
    w.Hold();
    Compare("open message box", w, w.GameBackground(), 2);

    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    printf("peak resident memory   %.1f MB\n", usage.ru_maxrss / 1024.0);
    w.Unload();
    PlatformDestroyWindow(hWnd);
    PlatformShutdown();
    return 0;
}
