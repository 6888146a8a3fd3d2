// Prints one line per scene (the main menu, the board during a sowing, the board with the
// end-of-game question open): the engine's median frame over the median frame of its own
// recording replayed with the least state (GLRecorder.h), checked pixel for pixel first; the
// screens of fill, the draws and the GL calls of the engine's frame. Then the resident memory
// (its size at that moment, not a peak) after the first 500 and after 5000 frames of the main
// menu, and the start-up from the program's start to its first presented frame against its
// floor: EGL set-up, the decodes and uploads of the pictures the first frame draws and that
// frame through the replay, done by plain code (the time the engine spends after that frame is
// shown, on the rest, is printed beside). Memory and
// start-up run in fresh processes of their own (start-up and floor five times in turns, the
// medians count). The frame that opens the end-of-game question against a normal frame of the
// board, five fresh processes, the medians: the first opening of a run and a later one, with
// the process's allocations (the GL driver's included) in that frame. Stored files go to a
// fresh private folder per run. A scene that is not reached, or a replay that differs, fails
// the run.
#include <EGL/egl.h>
#include <GLES/gl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/game/GLRecorder.h"
#include "engine/C3DEngine.h"
#include "engine/gles/C3DEngineGLES.h"
#include "engine/gles/C3DTextureGLES.h"
#include "engine/image/ImageDecoder.h"
#include "engine/text/EmbeddedFont.h"
#include "engine/text/FontAtlas.h"
#include "engine/ui/CMessageBox.h"
#include "game/CKaltoWorld.h"
#include "pack/PackLookup.h"
#include "params/CParameterText.h"
#include "params/EmbeddedTexts.h"
#include "platform/Platform.h"
#include "tests/support/TempFiles.h"
#include "core/Helpers.h"

// Every allocation of the process, the GL driver's and its threads' included: the C allocator's
// entry points, passed on to glibc's own.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void *__libc_memalign(size_t, size_t);
static std::atomic<long> g_nMallocs{0};
extern "C" void *malloc(size_t n)
{
    g_nMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t nSize)
{
    g_nMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, nSize);
}
extern "C" void *realloc(void *p, size_t n)
{
    g_nMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
extern "C" int posix_memalign(void **pp, size_t nAlign, size_t n)
{
    g_nMallocs.fetch_add(1, std::memory_order_relaxed);
    *pp = __libc_memalign(nAlign, n);
    return *pp || !n ? 0 : ENOMEM;
}

namespace
{
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

class CBenchWorld : public CKaltoWorld
{
public:
    void Hold() { m_fSpeedFactor = 0.0f; }
    void Run() { m_fSpeedFactor = 1.0f; }
};

uint32_t g_dwFrames = 0;
double g_dRssFirst = 0.0;

// The resident size now (a peak could only grow, and would hide a fall): the second figure of
// /proc/self/statm, in pages.
double RssMB()
{
    FILE *pStatm = fopen("/proc/self/statm", "r");
    unsigned long nSize = 0, nResident = 0;
    const bool bRead = pStatm && fscanf(pStatm, "%lu %lu", &nSize, &nResident) == 2;
    if (pStatm)
        fclose(pStatm);
    return bRead ? (double)nResident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0) : -1.0;
}

void Step(CKaltoWorld &w)
{
    w.FrameStep();
    if (++g_dwFrames == 500)
        g_dRssFirst = RssMB();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The scene a row names must be on the screen: the screen, and which dialog is open.
bool Reached(const char *szName, const CBenchWorld &w, int32_t nScreen, int32_t nDialog)
{
    // On the board, the phase stands for the screen.
    const int32_t nShown = w.Flow().IsOnBoard() ? w.Rules().Phase() : w.Flow().Screen();
    if (nShown == nScreen && w.GetDialog() == nDialog && !w.IsVolumeDialogOpen())
        return true;
    fprintf(stderr, "%s: not reached (screen %d, dialog %d)\n", szName, (int)nShown,
            (int)w.GetDialog());
    return false;
}

void Tap(CKaltoWorld &w, KWINDOW hWnd, int x, int y)
{
    int px = 0, py = 0;
    PlatformLogicalToWindow(720, 480, x, y, &px, &py);
    SMessage down = {hWnd, WM_LBUTTONDOWN, 0, (uint32_t)px | ((uint32_t)py << 16), {0, 0, 0}};
    SMessage up = {hWnd, WM_LBUTTONUP, 0, (uint32_t)px | ((uint32_t)py << 16), {0, 0, 0}};
    w.OnMessage(down);
    Step(w);
    w.OnMessage(up);
    Step(w);
}

// The replay draws in the engine's context; an engine that lets it go between frames leaves the
// replay to take it again.
void MakeCurrent(const CBenchWorld &w)
{
    const SEglHandles *h = static_cast<const SEglHandles *>(w.GetContext()->m_pEglHandles);
    if (eglGetCurrentContext() != h->hContext)
        eglMakeCurrent(h->hDisplay, h->hSurface, h->hSurface, h->hContext);
}

// KALTO_BENCH_FRAMES sets the frames measured per scene.
int MeasuredFrames()
{
    const char *sz = getenv("KALTO_BENCH_FRAMES");
    return sz && atoi(sz) > 0 ? atoi(sz) : 300;
}

// A timed frame ends when its pixels are done: the rasteriser works on after the swap returns.
__attribute__((noinline)) double EngineFrame(CBenchWorld &w)
{
    Clock::time_point t0 = Clock::now();
    Step(w);
    MakeCurrent(w);
    glFinish();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

__attribute__((noinline)) double ReplayFrameTimed(const CBenchWorld &w, const SFrameRecord &rec)
{
    Clock::time_point t0 = Clock::now();
    MakeCurrent(w);
    ReplayFrame(rec);
    glFinish();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

bool Measure(const char *szName, CBenchWorld &w)
{
    for (int i = 0; i < 10; ++i)
        Step(w);
    SFrameRecord rec;
    std::vector<uint8_t> abyEngine, abyReplay;
    GLBeginRecording(&rec, &abyEngine);
    Step(w);
    if (!rec.strUnsupported.empty())
    {
        fprintf(stderr, "%s: the replay cannot reproduce %s\n", szName, rec.strUnsupported.c_str());
        return false;
    }
    MakeCurrent(w);
    GLCaptureNextFrame(&abyReplay);
    ReplayFrame(rec);
    size_t nDiffer = 0;
    for (size_t i = 0; i + 3 < abyEngine.size() && abyEngine.size() == abyReplay.size(); i += 4)
        if (memcmp(&abyEngine[i], &abyReplay[i], 3) != 0)
        {
            // KALTO_BENCH_DIFF lists the first pixels that differ.
            if (getenv("KALTO_BENCH_DIFF") && nDiffer < 40)
                fprintf(stderr, "  pixel %zu,%zu engine %d %d %d replay %d %d %d\n", (i / 4) % 720, (i / 4) / 720,
                        abyEngine[i], abyEngine[i + 1], abyEngine[i + 2], abyReplay[i], abyReplay[i + 1],
                        abyReplay[i + 2]);
            ++nDiffer;
        }
    // A replay that differs still gets timed, but fails the run.
    const bool bSame = !abyEngine.empty() && abyEngine.size() == abyReplay.size() && !nDiffer;
    if (!bSame)
        fprintf(stderr, "%s: the replay differs in %zu of %zu pixels\n", szName, nDiffer, abyEngine.size() / 4);

    const int nFrames = MeasuredFrames();
    std::vector<double> engine, replay;
    for (int i = 0; i < nFrames; ++i)
    {
        engine.push_back(EngineFrame(w));
        replay.push_back(ReplayFrameTimed(w, rec));
    }
    printf("scene %s ratio %.2f fill %.2f draws %u calls %u\n", szName, Median(engine) / Median(replay),
           ReplayFill(rec), rec.dwDraws, rec.dwCalls);
    fflush(stdout);
    return bSame;
}

// What the start-up floor needs from the program's own start-up: the textures its first frame
// draws (by pack name; the font atlas by its size) and that frame.
struct STextureNote
{
    uint32_t dwGLName, dwCreationFlags, dwTextureFlags;
    wchar_t szName[K_MAX_PATH];
};

std::string FloorInput(CBenchWorld &w, const SFrameRecord &first)
{
    std::string s;
    std::vector<STextureNote> aNotes;
    C3DRefList &list = w.Get3DEngine()->m_plistTextures;
    for (void *p = list.GetFirst(); p; p = list.GetNext())
    {
        const C3DTextureGLES *t = static_cast<const C3DTextureGLES *>(p);
        // Only what the first frame draws.
        if (!t->m_dwGLName || std::none_of(first.aRuns.begin(), first.aRuns.end(), [&](const SReplayRun &r) {
                return r.state.dwTexture == t->m_dwGLName;
            }))
            continue;
        STextureNote n = {};
        n.dwGLName = t->m_dwGLName;
        n.dwCreationFlags = t->m_dwCreationFlags;
        n.dwTextureFlags = t->m_dwTextureFlags;
        wcsncpy(n.szName, t->m_szName, K_MAX_PATH - 1);
        aNotes.push_back(n);
    }
    const uint32_t dwCount = (uint32_t)aNotes.size();
    s.append(reinterpret_cast<const char *>(&dwCount), sizeof(dwCount));
    s.append(reinterpret_cast<const char *>(aNotes.data()), aNotes.size() * sizeof(STextureNote));
    AppendRecord(&s, first);
    return s;
}

GLuint Upload(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBits, const void *pPixels, const STextureNote &n)
{
    const GLenum e = dwBits == 8 ? ((n.dwTextureFlags & TEXTURE_ALPHA) ? GL_ALPHA : GL_LUMINANCE)
                     : dwBits == 16 ? GL_LUMINANCE_ALPHA
                     : dwBits == 24 ? GL_RGB
                                    : GL_RGBA;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    const GLint nWrap = (n.dwCreationFlags & TEXTURE_CREATE_REPEAT) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, nWrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, nWrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (n.dwTextureFlags & TEXTURE_MIN_NEAREST) ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (n.dwTextureFlags & TEXTURE_MAG_NEAREST) ? GL_NEAREST : GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)e, (GLsizei)dwWidth, (GLsizei)dwHeight, 0, e, GL_UNSIGNED_BYTE, pPixels);
    return t;
}

struct SUploadSink
{
    const STextureNote *pNote;
    GLuint nName;
};
KRESULT UploadSink(void *pUser, const SPixelImage *pImage, int32_t, const wchar_t *)
{
    SUploadSink *s = static_cast<SUploadSink *>(pUser);
    s->nName = Upload(pImage->wWidth, pImage->wHeight, pImage->dwBitsPerPixel, pImage->pPixels, *s->pNote);
    return K_OK;
}

// The start-up floor, in a process of its own (as cold as the program's start): prints
// "floor-ms L".
int FloorMain(const char *szInput)
{
    Clock::time_point tStart = Clock::now();
    const std::string strIn = ReadWholeFile(szInput);
    SPlatformOptions options;
    options.bHeadless = true;
    std::string strError;
    if (strIn.size() < 4 || !PlatformInit(options, &strError))
        return 1;
    PlatformRegisterClass(L"KaltoFloor", PlatformDefWindowProc);
    KWINDOW hWnd = PlatformCreateWindow(L"KaltoFloor", L"Kalto", WS_VISIBLE, 0, 0, 720, 480);

    EGLDisplay hDisplay = eglGetDisplay(PlatformEglNativeDisplay());
    EGLint nMajor = 0, nMinor = 0, nCount = 0;
    eglInitialize(hDisplay, &nMajor, &nMinor);
    const EGLint aConfig[] = {EGL_ALPHA_SIZE, 8, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                              EGL_BUFFER_SIZE, 16, EGL_DEPTH_SIZE, 16, EGL_SURFACE_TYPE,
                              PlatformWantsPbuffer() ? EGL_PBUFFER_BIT : EGL_WINDOW_BIT, EGL_NONE};
    EGLConfig hConfig = nullptr;
    eglChooseConfig(hDisplay, aConfig, &hConfig, 1, &nCount);
    eglBindAPI(EGL_OPENGL_ES_API);
    EGLContext hContext = eglCreateContext(hDisplay, hConfig, EGL_NO_CONTEXT, nullptr);
    EGLSurface hSurface = PlatformEglCreateWindowSurface(hDisplay, hConfig, hWnd, nullptr);
    if (nCount != 1 || hContext == EGL_NO_CONTEXT || hSurface == EGL_NO_SURFACE ||
        !eglMakeCurrent(hDisplay, hSurface, hSurface, hContext))
        return 1;

    size_t pos = 0;
    uint32_t dwCount = 0;
    memcpy(&dwCount, strIn.data(), sizeof(dwCount));
    pos += sizeof(dwCount);
    if (pos + (size_t)dwCount * sizeof(STextureNote) > strIn.size())
        return 1;
    std::vector<STextureNote> aNotes(dwCount);
    memcpy(aNotes.data(), strIn.data() + pos, dwCount * sizeof(STextureNote));
    pos += dwCount * sizeof(STextureNote);
    SFrameRecord first;
    if (!ReadRecord(strIn, &pos, &first))
        return 1;

    wchar_t szFolder[K_MAX_PATH], szPack[K_MAX_PATH];
    GetProgramFolder(szFolder, K_MAX_PATH);
    swprintf(szPack, K_MAX_PATH, L"%ls/Data/Kalto.res.pak", szFolder);
    FILE *pPack = WideFopen(szPack, "rb");
    if (!pPack)
        return 1;
    std::vector<uint32_t> anMap;
    for (const STextureNote &n : aNotes)
    {
        SUploadSink sink = {&n, 0};
        if (n.szName[0])
        {
            SPackEntry entry = {};
            entry.pStream = pPack;
            if (!KFailed(PackLookup(n.szName, &entry)))
                DecodeImageFromPack(&entry, 0, UploadSink, &sink);
        }
        else if (n.dwTextureFlags & TEXTURE_ALPHA)
        {
            // The font atlas: built from the font as the text renderer builds it.
            SFontAtlas atlas = {};
            if (!KFailed(BuildFontAtlas(g_abEmbeddedFont, g_dwEmbeddedFontSize, 32, 3, &atlas)))
                sink.nName = Upload(atlas.dwWidth, atlas.dwHeight, 8, atlas.pPixels, n);
            FreeFontAtlas(&atlas);
        }
        if (n.dwGLName >= anMap.size())
            anMap.resize(n.dwGLName + 1, 0);
        anMap[n.dwGLName] = sink.nName;
    }
    fclose(pPack);
    ReplayFrame(first, anMap);
    printf("floor-ms %.1f\n", MsSince(tStart));

    eglMakeCurrent(hDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(hDisplay, hContext);
    eglDestroySurface(hDisplay, hSurface);
    eglTerminate(hDisplay);
    PlatformDestroyWindow(hWnd);
    PlatformShutdown();
    return 0;
}


// The game as the program starts it, headless, with its stored files in the folder given.
struct SGame
{
    CParameterText worldText{g_szWorldParams, g_dwWorldParamsSize};
    CParameterText gameText{g_szGameParams, g_dwGameParamsSize};
    CBenchWorld w;
    KWINDOW hWnd = nullptr;

    bool Start(const std::string &strStored)
    {
        SPlatformOptions options;
        options.bHeadless = true;
        std::string strError;
        if (!PlatformInit(options, &strError))
        {
            fprintf(stderr, "%s\n", strError.c_str());
            return false;
        }
        PlatformRegisterClass(L"KaltoBench", PlatformDefWindowProc);
        hWnd = PlatformCreateWindow(L"KaltoBench", L"Kalto", WS_VISIBLE, 0, 0, 720, 480);
        wchar_t szFolder[K_MAX_PATH], szPack[K_MAX_PATH];
        GetProgramFolder(szFolder, K_MAX_PATH);
        swprintf(szPack, K_MAX_PATH, L"%ls/Data/Kalto.res.pak", szFolder);
        const std::wstring strFolder = Widen(strStored + "/");
        w.SetStoredFilesFolder(strFolder.c_str());
        w.SetParameters(&worldText, &gameText, nullptr, szPack, PackLookup, nullptr);
        w.InstallDrivers();
        if (KFailed(w.Load(hWnd, 480, 720, 32, 1, 4, 0, 0x03010020)))
        {
            fprintf(stderr, "the world did not load\n");
            return false;
        }
        return true;
    }
    void Stop()
    {
        w.Unload();
        PlatformDestroyWindow(hWnd);
        PlatformShutdown();
    }
};

// The program's start-up, in a process of its own: prints "startup-ms T" and writes what the
// floor needs into the file given.
int StartupMain(const char *szOutput)
{
    Clock::time_point tStart = Clock::now();
    // A folder of its own per run: stored files left by an earlier run (a saved game) would
    // open other screens than the ones measured.
    CTempDir stored("bench_game");
    SGame game;
    if (!stored.Made() || !game.Start(stored.Path()))
        return 1;
    const double dLoadMs = MsSince(tStart);
    game.w.Update();
    game.w.PrepareFrames();
    Step(game.w);
    // Start-up ends when the first frame is presented; what the engine does after it (the work
    // that frame did not wait for) is timed apart.
    const double dStartMs = std::chrono::duration<double, std::milli>(GLLastSwap() - tStart).count();
    const double dAfterMs = MsSince(tStart) - dStartMs;
    if (getenv("KALTO_BENCH_DIFF"))
    {
        Clock::time_point t = Clock::now();
        Step(game.w);
        fprintf(stderr, "load %.1f ms, first frame %.1f ms, after it %.1f ms, second frame %.1f ms\n", dLoadMs,
                dStartMs - dLoadMs, dAfterMs, MsSince(t));
    }
    // The first frame again, for the floor (recording slows the frame it records).
    SFrameRecord first;
    GLBeginRecording(&first, nullptr);
    Step(game.w);
    if (!first.strUnsupported.empty() || !WriteWholeFile(szOutput, FloorInput(game.w, first)))
        return 1;
    printf("startup-ms %.1f after-first-ms %.1f\n", dStartMs, dAfterMs);
    // KALTO_BENCH_DIFF: the next frames' times, which show pipelines compiled after start-up.
    for (int i = 0; getenv("KALTO_BENCH_DIFF") && i < 6; ++i)
    {
        Clock::time_point t = Clock::now();
        Step(game.w);
        fprintf(stderr, "frame %d %.1f ms\n", i + 3, MsSince(t));
    }
    game.Stop();
    return 0;
}

// Memory over many frames of the main menu, in a process of its own from its start: prints the
// memory line.
int MemoryMain()
{
    CTempDir stored("bench_game");
    SGame game;
    if (!stored.Made() || !game.Start(stored.Path()))
        return 1;
    CBenchWorld &w = game.w;
    w.Update();
    w.PrepareFrames();
    const uint32_t dwLast = 5000;
    while (g_dwFrames < dwLast)
        Step(w);
    const double dRssLast = RssMB();
    if (g_dRssFirst < 0.0 || dRssLast < 0.0)
    {
        fprintf(stderr, "the resident size cannot be read\n");
        return 1;
    }
    printf("memory rss-first %.1f rss-last %.1f change %+.1f frames %u\n", g_dRssFirst, dRssLast,
           dRssLast - g_dRssFirst, g_dwFrames);
    game.Stop();
    return 0;
}

// One frame timed to its last pixel, with the process's allocations in it.
double TimedFrame(CBenchWorld &w, long *pAllocations)
{
    const long nBefore = g_nMallocs.load();
    const double dMs = EngineFrame(w) / 1000.0;
    *pAllocations = g_nMallocs.load() - nBefore;
    return dMs;
}

// Plays from the menu to the board waiting for a move (two players, the grass).
bool ToBoard(CBenchWorld &w, KWINDOW hWnd)
{
    Tap(w, hWnd, 135, 240); // two players
    Tap(w, hWnd, 90, 200);  // grass
    for (int i = 0; i < 400 && w.Rules().Phase() != KALTO_PHASE_AWAIT_MOVE; ++i)
        Step(w);
    return Reached("board", w, KALTO_PHASE_AWAIT_MOVE, KALTO_DIALOG_NONE);
}

// The end-of-game question opened over the board three times, in a process of its own from its
// start: prints "dialog-open first-ms F again-ms A normal-ms N next-ms X allocations-first AF
// allocations-again AA", the opening frames (the first of the run and the last), the board's
// median frame before it, the frame after the first opening, and the allocations of each
// opening frame.
int DialogOpenMain()
{
    CTempDir stored("bench_game");
    SGame game;
    if (!stored.Made() || !game.Start(stored.Path()))
        return 1;
    CBenchWorld &w = game.w;
    w.Update();
    w.PrepareFrames();
    Step(w);
    if (!ToBoard(w, game.hWnd))
        return 1;
    std::vector<double> aNormal;
    double adOpen[3] = {}, dNext = 0.0;
    long anOpenAllocations[3] = {};
    for (int nOpening = 0; nOpening < 3; ++nOpening)
    {
        long nAllocations = 0;
        for (int i = 0; i < 60; ++i)
            aNormal.push_back(TimedFrame(w, &nAllocations));
        // The stop arrow, pressed and released: the frame after which the question is open
        // opened it.
        int px = 0, py = 0;
        PlatformLogicalToWindow(720, 480, 290, 450, &px, &py);
        const uint32_t dwPoint = (uint32_t)px | ((uint32_t)py << 16);
        const uint32_t adwMessages[2] = {WM_LBUTTONDOWN, WM_LBUTTONUP};
        for (uint32_t dwMessage : adwMessages)
        {
            w.OnMessage(SMessage{game.hWnd, dwMessage, 0, dwPoint, {0, 0, 0}});
            if (w.GetDialog() != KALTO_DIALOG_NONE)
                break;
            adOpen[nOpening] = TimedFrame(w, &anOpenAllocations[nOpening]);
            if (w.GetDialog() != KALTO_DIALOG_NONE)
                break;
        }
        if (!Reached("dialog opening", w, KALTO_PHASE_AWAIT_MOVE, KALTO_DIALOG_END_GAME))
            return 1;
        const double dAfter = TimedFrame(w, &nAllocations);
        if (!nOpening)
            dNext = dAfter;
        // Open fully, then "NO" closes it and the board waits again.
        CMessageBox *pBox = w.GetMessageBox();
        for (int i = 0; i < 400 && pBox->GetProgress() < 1.0f; ++i)
            Step(w);
        float x = 0.0f, y = 0.0f;
        if (!pBox->GetButtonPoint(1, &x, &y))
            return 1;
        Tap(w, game.hWnd, (int)x, (int)y);
        for (int i = 0; i < 400 && w.GetDialog() != KALTO_DIALOG_NONE; ++i)
            Step(w);
        for (int i = 0; i < 30; ++i)
            Step(w);
        if (!Reached("board again", w, KALTO_PHASE_AWAIT_MOVE, KALTO_DIALOG_NONE))
            return 1;
    }
    printf("dialog-open first-ms %.2f again-ms %.2f normal-ms %.2f next-ms %.2f allocations-first %ld "
           "allocations-again %ld\n",
           adOpen[0], adOpen[2], Median(aNormal), dNext, anOpenAllocations[0], anOpenAllocations[2]);
    game.Stop();
    return 0;
}

// Runs this program with the arguments and gives the line of its output that starts with szKey
// (empty when it fails or prints none).
std::string RunChildLine(const std::string &strArguments, const char *szKey)
{
    char szSelf[4096] = {};
    if (readlink("/proc/self/exe", szSelf, sizeof(szSelf) - 1) <= 0)
        return std::string();
    FILE *p = popen((std::string("'") + szSelf + "' " + strArguments + " 2>/dev/null").c_str(), "r");
    if (!p)
        return std::string();
    std::string strFound;
    char szLine[512];
    while (fgets(szLine, sizeof(szLine), p))
        if (!strncmp(szLine, szKey, strlen(szKey)))
            strFound = szLine;
    return pclose(p) == 0 ? strFound : std::string();
}

// Runs this program with the arguments and reads the figure after szKey; negative on failure.
double RunChild(const std::string &strArguments, const char *szKey, bool bEcho = false)
{
    const std::string strLine = RunChildLine(strArguments, szKey);
    double d = -1.0;
    const std::string strFormat = std::string(szKey) + " %lf";
    if (sscanf(strLine.c_str(), strFormat.c_str(), &d) == 1 && bEcho)
        fputs(strLine.c_str(), stdout);
    return strLine.empty() ? -1.0 : d;
}

// The dialog-open runs, five fresh processes: the medians of each figure.
bool DialogOpenFigures()
{
    std::vector<double> aFirst, aAgain, aNormal, aNext, aAllocFirst, aAllocAgain;
    for (int i = 0; i < 5; ++i)
    {
        const std::string strLine = RunChildLine("--dialog-open", "dialog-open");
        double d[4];
        long n[2];
        if (sscanf(strLine.c_str(),
                   "dialog-open first-ms %lf again-ms %lf normal-ms %lf next-ms %lf allocations-first %ld "
                   "allocations-again %ld",
                   &d[0], &d[1], &d[2], &d[3], &n[0], &n[1]) != 6)
            return false;
        aFirst.push_back(d[0]);
        aAgain.push_back(d[1]);
        aNormal.push_back(d[2]);
        aNext.push_back(d[3]);
        aAllocFirst.push_back((double)n[0]);
        aAllocAgain.push_back((double)n[1]);
    }
    const double dNormal = Median(aNormal);
    printf("dialog-open ratio %.2f again-ratio %.2f first-ms %.1f again-ms %.1f normal-ms %.1f next-ms %.1f "
           "allocations-first %.0f allocations-again %.0f\n",
           Median(aFirst) / dNormal, Median(aAgain) / dNormal, Median(aFirst), Median(aAgain), dNormal,
           Median(aNext), Median(aAllocFirst), Median(aAllocAgain));
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && !strcmp(argv[1], "--floor"))
        return FloorMain(argv[2]);
    if (argc == 3 && !strcmp(argv[1], "--startup"))
        return StartupMain(argv[2]);
    if (argc == 2 && !strcmp(argv[1], "--memory"))
        return MemoryMain();
    if (argc == 2 && !strcmp(argv[1], "--dialog-open"))
        return DialogOpenMain();

    CTempDir stored("bench_game");
    if (!stored.Made())
    {
        fprintf(stderr, "no private folder for the stored files\n");
        return 1;
    }
    // Start-up and its floor, each in fresh processes, taken in turns; the medians count.
    const std::string strFloorInput = stored.Path("floor.input");
    std::vector<double> aStart, aFloor, aAfterFirst;
    for (int i = 0; i < 5; ++i)
    {
        double dStart = -1.0, dAfter = -1.0;
        sscanf(RunChildLine("--startup '" + strFloorInput + "'", "startup-ms").c_str(),
               "startup-ms %lf after-first-ms %lf", &dStart, &dAfter);
        aStart.push_back(dStart);
        aAfterFirst.push_back(dAfter);
        aFloor.push_back(RunChild("--floor '" + strFloorInput + "'", "floor-ms"));
        if (aStart.back() <= 0.0 || aFloor.back() <= 0.0)
        {
            fprintf(stderr, "the start-up or its floor did not run\n");
            return 1;
        }
    }
    const double dStartMs = Median(aStart), dFloorMs = Median(aFloor), dAfterFirstMs = Median(aAfterFirst);

    SGame game;
    if (!game.Start(stored.Path()))
        return 1;
    CBenchWorld &w = game.w;
    const KWINDOW hWnd = game.hWnd;
    w.Update();
    w.PrepareFrames();
    Step(w);

    bool bOk = Reached("menu", w, KALTO_SCREEN_MENU, KALTO_DIALOG_NONE);
    w.Hold();
    bOk = Measure("menu", w) && bOk;

    w.Run();
    Tap(w, hWnd, 135, 240); // two players
    Tap(w, hWnd, 90, 200);  // grass
    for (int i = 0; i < 400 && w.Rules().Phase() != KALTO_PHASE_AWAIT_MOVE; ++i)
        Step(w);
    const int h = w.Rules().TurnPlayerOne() ? 6 : 0;
    Tap(w, hWnd, (int)w.Look().avHole[h][0], (int)w.Look().avHole[h][1]);
    bOk = bOk && Reached("board", w, KALTO_PHASE_SOWING, KALTO_DIALOG_NONE);
    w.Hold();
    bOk = Measure("board", w) && bOk && Reached("board", w, KALTO_PHASE_SOWING, KALTO_DIALOG_NONE);

    w.Run();
    for (int i = 0; i < 400 && w.Rules().Phase() != KALTO_PHASE_AWAIT_MOVE; ++i)
        Step(w);
    Tap(w, hWnd, 290, 450); // the stop arrow asks whether to end the game
    for (int i = 0; i < 100; ++i)
        Step(w);
    bOk = bOk && Reached("dialog", w, KALTO_PHASE_AWAIT_MOVE, KALTO_DIALOG_END_GAME);
    w.Hold();
    bOk = Measure("dialog", w) && bOk && Reached("dialog", w, KALTO_PHASE_AWAIT_MOVE, KALTO_DIALOG_END_GAME);

    fflush(stdout);
    if (RunChild("--memory", "memory rss-first", true) < 0.0)
    {
        fprintf(stderr, "the memory run failed\n");
        bOk = false;
    }
    if (!DialogOpenFigures())
    {
        fprintf(stderr, "the dialog-open run failed\n");
        bOk = false;
    }
    printf("startup ms %.0f floor-ms %.0f ratio %.2f after-first-ms %.0f\n", dStartMs, dFloorMs, dStartMs / dFloorMs,
           dAfterFirstMs);
    game.Stop();
    return bOk ? 0 : 1;
}
