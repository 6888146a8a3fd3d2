// The game in a window. The program itself, over 10 s each: its CPU share and the wake-ups of its
// main thread with the main menu idle (its music playing), the window hidden, an open dialog
// (the quit question), the board during sowings, and the menu muted, whose difference to the
// first is the music's mixing; it runs from a private copy of its folder, and each state is
// checked to have been reached (the log says the music is mixed, the quit question ends the
// program when answered yes, the board's game is saved at the close, a mute is kept in the
// options file). Then the game world in this process, in a window of its
// own, against the computer with a hint asked at every turn of the person: how many frames
// after it happened each seed drop, computer move and hint ring was presented (the frames
// presented are counted at the swap).
#include <EGL/egl.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "game/CKaltoWorld.h"
#include "pack/PackLookup.h"
#include "params/CParameterText.h"
#include "params/EmbeddedTexts.h"
#include "platform/Platform.h"
#include "tests/support/TempFiles.h"

// Every presented frame passes here on its way to EGL.
namespace
{
int64_t g_nSwaps = 0;
}
extern "C" EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface)
{
    using PFN_SWAP = EGLBoolean (*)(EGLDisplay, EGLSurface);
    static PFN_SWAP s_pfnSwap = (PFN_SWAP)dlsym(RTLD_NEXT, "eglSwapBuffers");
    ++g_nSwaps;
    return s_pfnSwap ? s_pfnSwap(display, surface) : EGL_FALSE;
}

namespace fs = std::filesystem;

namespace
{
constexpr double MEASURE_SECONDS = 10.0;

void Sleep(double dSeconds) { std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds)); }

// User and system time of the whole process (all its threads), in seconds.
double CpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string strStat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t n = strStat.rfind(')');
    if (n == std::string::npos)
        return -1.0;
    std::vector<std::string> aFields;
    std::string strField;
    for (size_t i = n + 2; i <= strStat.size(); ++i)
        if (i == strStat.size() || strStat[i] == ' ')
        {
            aFields.push_back(strField);
            strField.clear();
        }
        else
            strField += strStat[i];
    // Fields 14 and 15 of the file (utime, stime); the list starts at field 3.
    if (aFields.size() < 13)
        return -1.0;
    return (std::stod(aFields[11]) + std::stod(aFields[12])) / (double)sysconf(_SC_CLK_TCK);
}

// Voluntary context switches of the main thread: each is one sleep the loop woke from.
double Wakeups(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    std::string strLine;
    while (std::getline(in, strLine))
        if (strLine.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stod(strLine.substr(strLine.find(':') + 1));
    return -1.0;
}

struct SGame
{
    fs::path dir;
    pid_t pid = -1;
    std::string strWindow;
};

bool Start(SGame *p)
{
    p->pid = fork();
    if (p->pid == 0)
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (chdir(p->dir.c_str()) != 0)
            _exit(127);
        execl("./kalto", "kalto", "--size", "720x480", (char *)nullptr);
        _exit(127);
    }
    p->strWindow = CommandOutput("timeout 30 xdotool search --sync --onlyvisible --name '^Kalto' | head -n 1");
    Sleep(3.0); // start-up done, the first screen settled
    return p->pid > 0 && !p->strWindow.empty();
}

int WaitEnd(SGame *p, double dSeconds)
{
    int nStatus = 0;
    for (int i = 0; i < (int)(dSeconds * 20); ++i)
    {
        if (waitpid(p->pid, &nStatus, WNOHANG) == p->pid)
            return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128;
        Sleep(0.05);
    }
    kill(p->pid, SIGKILL);
    waitpid(p->pid, &nStatus, 0);
    return -1;
}

bool Run(const std::string &strCommand) { return system(strCommand.c_str()) == 0; }

// A logical point of the game in the 720 x 480 landscape window.
bool Click(const SGame &g, int x, int y)
{
    return Run("xdotool mousemove --window " + g.strWindow + " " + std::to_string(720 - y * 3 / 2) + " " +
               std::to_string(x * 3 / 2) + " click 1");
}

struct SShare
{
    double dCpu;     // % of one core
    double dWakeups; // a second
};

// The CPU share of one core and the wake-ups over the measuring time; during runs every
// second meanwhile.
template <typename F> SShare Measure(const SGame &g, F during)
{
    const double dStart = CpuSeconds(g.pid), dWakeStart = Wakeups(g.pid);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < (int)MEASURE_SECONDS; ++i)
    {
        during(i);
        std::this_thread::sleep_until(start + std::chrono::seconds(i + 1));
    }
    const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return SShare{100.0 * (CpuSeconds(g.pid) - dStart) / dWall, (Wakeups(g.pid) - dWakeStart) / dWall};
}

void Report(const char *szState, const SShare &share, double dTarget, double dWakeTarget)
{
    printf("  %-24s %6.1f %% of one core", szState, share.dCpu);
    if (dTarget > 0)
        printf(" (at most %.1f %%: %s)", dTarget, share.dCpu <= dTarget ? "met" : "MISSED");
    printf(", %6.1f wake-ups a second", share.dWakeups);
    if (dWakeTarget > 0)
        printf(" (at most %.0f: %s)", dWakeTarget, share.dWakeups <= dWakeTarget ? "met" : "MISSED");
    printf("\n");
}

// ---- frame lateness, in this process ---------------------------------------------------------

// The loop's question and wait where the world and the platform have them; a world that cannot
// say when it next changes is due every frame.
template <class W> auto FrameDue(W &w, int) -> decltype(w.NextFrameDue()) { return w.NextFrameDue(); }
template <class W> uint32_t FrameDue(W &, long) { return 0; }
template <class U> auto WaitForFrame(U dwStill, int) -> decltype(PlatformWaitForFrame(dwStill))
{
    return PlatformWaitForFrame(dwStill);
}
template <class U> bool WaitForFrame(U, long) { return PlatformWaitForFrame(); }

struct SLateness
{
    explicit SLateness(const char *sz) : szName(sz) {}
    const char *szName;
    int nEvents = 0, nLate = 0, nMaxFrames = 0;
    double dFrames = 0.0, dMs = 0.0, dMaxMs = 0.0;
    // An event waiting for its frame: the frame step it happened in and when.
    int nPending = 0;
    int64_t nSinceStep = 0;
    std::chrono::steady_clock::time_point since;

    void Happened(int64_t nStep)
    {
        if (nPending++ == 0)
        {
            nSinceStep = nStep;
            since = std::chrono::steady_clock::now();
        }
    }
    void Presented(int64_t nStep)
    {
        if (nPending == 0)
            return;
        const int nFrames = (int)(nStep - nSinceStep);
        const double dMsLate =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
        nEvents += nPending;
        nLate += nFrames > 0 ? nPending : 0;
        dFrames += (double)nFrames * nPending;
        dMs += nFrames > 0 ? dMsLate * nPending : 0.0;
        nMaxFrames = nFrames > nMaxFrames ? nFrames : nMaxFrames;
        dMaxMs = nFrames > 0 && dMsLate > dMaxMs ? dMsLate : dMaxMs;
        nPending = 0;
    }
    void Print() const
    {
        printf("  %-16s %4d, %5.1f %% late, %.2f frames late on average (%.0f ms), at worst %d frames (%.0f ms)"
               " (target 0 frames: %s)\n",
               szName, nEvents, nEvents ? 100.0 * nLate / nEvents : 0.0, nEvents ? dFrames / nEvents : 0.0,
               nEvents ? dMs / nEvents : 0.0, nMaxFrames, dMaxMs, nMaxFrames == 0 && nEvents > 0 ? "met" : "MISSED");
    }
};

intptr_t LatenessProc(KWINDOW hWnd, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    CWorld *pWorld = static_cast<CWorld *>(PlatformGetProp(hWnd, L"pWorld"));
    if (message == WM_DESTROY)
    {
        PlatformPostQuitMessage(0);
        return 0;
    }
    if (pWorld)
    {
        SMessage msg = {hWnd, message, wParam, lParam, {0, 0, 0}};
        pWorld->OnMessage(msg);
    }
    return PlatformDefWindowProc(hWnd, message, wParam, lParam);
}

// Against the computer at the easy level, a hint asked at each of the person's turns and its
// hole played once it rings (or after two seconds), until so many seeds have dropped.
bool MeasureLateness(const fs::path &dir, int nDrops)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SPlatformOptions options;
    options.nWidth = 720;
    options.nHeight = 480;
    std::string strError;
    if (!PlatformInit(options, &strError) || !PlatformRegisterClass(L"KaltoBench", LatenessProc))
    {
        fprintf(stderr, "no window: %s\n", strError.c_str());
        return false;
    }
    KWINDOW hWnd = PlatformCreateWindow(L"KaltoBench", L"Kalto lateness", WS_VISIBLE, 0, 0, 720, 480);
    CParameterText worldText(g_szWorldParams, g_dwWorldParamsSize), gameText(g_szGameParams, g_dwGameParamsSize);
    wchar_t szPack[K_MAX_PATH], szLog[K_MAX_PATH], szStored[K_MAX_PATH];
    swprintf(szPack, K_MAX_PATH, L"%s/Kalto.res.pak", KALTO_DATA);
    swprintf(szLog, K_MAX_PATH, L"%s/Kalto.log", dir.c_str());
    swprintf(szStored, K_MAX_PATH, L"%s/", dir.c_str());
    CKaltoWorld *pWorld = new CKaltoWorld();
    pWorld->SetStoredFilesFolder(szStored);
    bool bOk = hWnd && !KFailed(pWorld->SetParameters(&worldText, &gameText, nullptr, szPack, PackLookup, szLog));
    pWorld->InstallDrivers();
    bOk = bOk && !KFailed(pWorld->Load(hWnd, 480, 720, 32, 0, 4, 0, 0x03010020));
    if (!bOk)
    {
        fprintf(stderr, "the world did not load\n");
        return false;
    }
    pWorld->Update();
    PlatformShowWindow(hWnd);
    PlatformSetProp(hWnd, L"pWorld", pWorld);

    auto post = [&](uint32_t message, uint32_t wParam, float x, float y) {
        int px = 0, py = 0;
        PlatformLogicalToWindow(720, 480, (int)x, (int)y, &px, &py);
        PlatformPostMessage(hWnd, message, wParam, (uint32_t)px | ((uint32_t)py << 16));
    };
    // "One player", "easy", "grass".
    const float afTaps[3][2] = {{85, 240}, {100, 240}, {90, 200}};
    int nTap = 0, nDropsSeen = 0;
    int64_t nStep = 0;
    auto turnStart = std::chrono::steady_clock::now();
    bool bHintAsked = false, bHeld = false;
    SLateness drops("seed drops"), moves("computer moves"), rings("hint rings");
    const auto start = std::chrono::steady_clock::now();
    CKaltoRules &rules = pWorld->Rules();
    CKaltoFlow &flow = pWorld->Flow();
    SPlatformMessage msg;
    while (nDropsSeen < nDrops && std::chrono::steady_clock::now() - start < std::chrono::seconds(240))
    {
        if (PlatformPeekMessage(&msg))
        {
            if (msg.message == WM_QUIT)
                break;
            PlatformTranslateMessage(&msg);
            PlatformDispatchMessage(&msg);
            continue;
        }
        if (!WaitForFrame(FrameDue(*pWorld, 0), 0))
            continue;
        int anBefore[KALTO_HOLES];
        for (int h = 0; h < KALTO_HOLES; ++h)
            anBefore[h] = rules.Holes()[h].nSeeds;
        const int32_t nScreenBefore = rules.Phase();
        const int nHintBefore = pWorld->GetHintHole();
        const int64_t nSwaps = g_nSwaps;
        if (KFailed(pWorld->FrameStep()))
            break;
        ++nStep;
        bool bDrop = false;
        for (int h = 0; h < KALTO_HOLES; ++h)
            bDrop = bDrop || rules.Holes()[h].nSeeds > anBefore[h];
        if (bDrop && (rules.Phase() == KALTO_PHASE_SOWING || nScreenBefore == KALTO_PHASE_SOWING))
        {
            drops.Happened(nStep);
            ++nDropsSeen;
        }
        if (nScreenBefore == KALTO_PHASE_AWAIT_MOVE && rules.Phase() == KALTO_PHASE_SOWING && !rules.IsPersonTurn())
            moves.Happened(nStep);
        if (nHintBefore < 0 && pWorld->GetHintHole() >= 0)
            rings.Happened(nStep);
        if (g_nSwaps != nSwaps)
            for (SLateness *p : {&drops, &moves, &rings})
                p->Presented(nStep);

        // The player: the menus, then the person's moves.
        if (bHeld)
        {
            post(WM_LBUTTONUP, 0, 0, 0);
            bHeld = false;
        }
        else if (nTap < 3 && (int)flow.Screen() == nTap)
        {
            post(WM_LBUTTONDOWN, MK_LBUTTON, afTaps[nTap][0], afTaps[nTap][1]);
            bHeld = true;
            ++nTap;
        }
        else if (rules.Phase() == KALTO_PHASE_AWAIT_MOVE && rules.IsPersonTurn())
        {
            if (!bHintAsked)
            {
                PlatformPostMessage(hWnd, WM_KEYDOWN, 'H', 1);
                PlatformPostMessage(hWnd, WM_KEYUP, 'H', 1 | KEY_WAS_DOWN | KEY_RELEASED);
                bHintAsked = true;
                turnStart = std::chrono::steady_clock::now();
            }
            int h = pWorld->GetHintHole();
            if (h < 0 && std::chrono::steady_clock::now() - turnStart > std::chrono::seconds(2))
                for (int i = KALTO_SIDE_HOLES; i < KALTO_HOLES && h < 0; ++i)
                    h = rules.CanSelectHole(i) ? i : -1;
            if (h >= 0)
            {
                post(WM_LBUTTONDOWN, MK_LBUTTON, pWorld->Look().avHole[h][0], pWorld->Look().avHole[h][1]);
                bHeld = true;
            }
        }
        else
            bHintAsked = false;
    }
    PlatformRemoveProp(hWnd, L"pWorld");
    pWorld->Unload();
    delete pWorld;
    PlatformDestroyWindow(hWnd);
    PlatformUnregisterClass(L"KaltoBench");
    PlatformShutdown();
    printf("Presented how many frames after they happened, in a 720 x 480 window against the computer:\n");
    drops.Print();
    moves.Print();
    rings.Print();
    return nDropsSeen >= nDrops && moves.nEvents > 0 && rings.nEvents > 0;
}
} // namespace

int main()
{
    if (!getenv("DISPLAY"))
    {
        fprintf(stderr, "bench_window needs an X server: xvfb-run -a -s \"-screen 0 1280x1024x24\" %s\n",
                "build/bin/bench_window");
        return 2;
    }
    std::string strTemplate = (fs::temp_directory_path() / "kalto-bench-window-XXXXXX").string();
    std::vector<char> buf(strTemplate.begin(), strTemplate.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()))
        return 2;
    SGame game;
    game.dir = buf.data();
    fs::copy_file(KALTO_EXE, game.dir / "kalto");
    fs::copy(KALTO_DATA, game.dir / "Data", fs::copy_options::recursive);
    for (const char *sz : {"Kalto.options", "Kalto.savegame", "Kalto.high.score", "Kalto.window"})
        fs::remove(game.dir / "Data" / sz);

    printf("The game in a 720 x 480 window, CPU share over %.0f s each:\n", MEASURE_SECONDS);
    int nFailed = 0;
    // The menu (a fresh folder has no game to restore), the window hidden, the quit question.
    if (!Start(&game))
    {
        fprintf(stderr, "the window did not appear\n");
        return 1;
    }
    const SShare menu = Measure(game, [](int) {});
    {
        std::ifstream log(game.dir / "Kalto.log");
        const std::string strLog((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        if (strLog.find("# CAudioEngineMix::Load music and effects mixed at ") == std::string::npos)
        {
            fprintf(stderr, "the music is not mixed: the menu was measured without it\n");
            ++nFailed;
        }
    }
    Run("xdotool windowunmap --sync " + game.strWindow);
    Sleep(0.5);
    const SShare hidden = Measure(game, [](int) {});
    Run("xdotool windowmap --sync " + game.strWindow);
    Sleep(0.5);
    Run("xdotool windowfocus --sync " + game.strWindow + " key Escape");
    Sleep(1.0);
    const SShare dialog = Measure(game, [](int) {});
    Run("xdotool windowfocus --sync " + game.strWindow + " key y");
    if (WaitEnd(&game, 10) != 0)
    {
        fprintf(stderr, "the quit question was not open: the program did not end on its yes\n");
        ++nFailed;
    }
    Report("idle main menu", menu, 1.0, 2.0);
    Report("hidden window", hidden, 0.2, 0.0);
    Report("quit question open", dialog, 1.0, 0.0);

    // Two players on the grass; a hole of each side is tapped every second, so sowings follow
    // each other. The close saves the game in progress.
    if (!Start(&game))
        return 1;
    Click(game, 135, 240);
    Sleep(0.5);
    Click(game, 90, 200);
    Sleep(2.0);
    static const int s_aHoles[12][2] = {{42, 121},  {234, 374}, {66, 175},  {203, 317}, {91, 229},  {177, 257},
                                        {118, 290}, {150, 200}, {144, 350}, {122, 142}, {173, 410}, {97, 86}};
    const SShare board = Measure(game, [&](int i) {
        Click(game, s_aHoles[(2 * i) % 12][0], s_aHoles[(2 * i) % 12][1]);
        Click(game, s_aHoles[(2 * i + 1) % 12][0], s_aHoles[(2 * i + 1) % 12][1]);
    });
    Run("xdotool windowclose " + game.strWindow);
    WaitEnd(&game, 10);
    std::ifstream in(game.dir / "Data" / "Kalto.savegame", std::ios::binary);
    std::string strGame((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (strGame.size() != 138 || strGame[4] != 0 || strGame[5] < 5 || strGame[5] > 8)
    {
        fprintf(stderr, "the board was not reached: no game in progress was saved\n");
        ++nFailed;
    }
    Report("board during sowings", board, 0.0, 0.0);

    // The menu again, muted by its key: the music no longer mixed.
    fs::remove(game.dir / "Data" / "Kalto.savegame");
    if (!Start(&game))
        return 1;
    Run("xdotool windowfocus --sync " + game.strWindow + " key m");
    Sleep(1.0);
    const SShare muted = Measure(game, [](int) {});
    Run("xdotool windowclose " + game.strWindow);
    WaitEnd(&game, 10);
    if (!fs::exists(game.dir / "Data" / "Kalto.options") || fs::file_size(game.dir / "Data" / "Kalto.options") != 6)
    {
        fprintf(stderr, "the game was not muted: its options file keeps no mute\n");
        ++nFailed;
    }
    Report("idle main menu, muted", muted, 0.0, 0.0);
    printf("  %-24s %6.1f %% of one core\n", "mixing the music", menu.dCpu - muted.dCpu);

    if (!MeasureLateness(game.dir, 150))
    {
        fprintf(stderr, "the game against the computer did not reach its seed drops, moves and hints\n");
        ++nFailed;
    }
    std::error_code ec;
    fs::remove_all(game.dir, ec);
    return nFailed ? 1 : 0;
}
