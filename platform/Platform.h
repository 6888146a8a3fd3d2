// The layer that stands in for the handheld's operating system: window, message queue, message
// boxes, clock, sound player, open verb and the two EGL calls that depend on the window system.
// Two backends: windowed (SDL2) and headless (surfaceless EGL, virtual clock, scripted input).
// Message numbers keep the values the world's input handling is defined on.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <EGL/egl.h>

#include "platform/KTypes.h"

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_SETTINGCHANGE = 0x001A;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102; // wParam: the character the key typed
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;

// wParam of mouse messages: the left button is held.
constexpr uint32_t MK_LBUTTON = 0x0001;

// Virtual keys, the wParam of WM_KEYDOWN and WM_KEYUP; letters and digits are their upper-case
// characters 'A'-'Z' and '0'-'9'.
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_NUMPAD0 = 0x60; // to VK_NUMPAD9 0x69
constexpr uint32_t VK_F11 = 0x7A;
// lParam of key messages: the repeat count in the low 16 bits; bit 30 set when the key was
// already down (an auto-repeated press, and every release); bit 31 set for a release.
constexpr uint32_t KEY_WAS_DOWN = 1u << 30;
constexpr uint32_t KEY_RELEASED = 1u << 31;

// Message box flags and answers (the values of the handheld's API).
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_TYPEMASK = 0xF;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_SETFOREGROUND = 0x10000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Sound player flags.
constexpr uint32_t SND_ASYNC = 0x0001;
constexpr uint32_t SND_NODEFAULT = 0x0002;
constexpr uint32_t SND_LOOP = 0x0008;
constexpr uint32_t SND_FILENAME = 0x00020000;

// Window styles used by the entry.
constexpr uint32_t WS_VISIBLE = 0x10000000;

struct SPlatformMessage
{
    KWINDOW hWnd;
    uint32_t message;
    uint32_t wParam;
    uint32_t lParam; // mouse messages: x in the low, y in the high 16 bits (window pixels)
};

typedef intptr_t (*PFN_WINDOW_PROC)(KWINDOW hWnd, uint32_t message, uint32_t wParam, uint32_t lParam);

struct SPlatformOptions
{
    bool bHeadless = false;
    int nWidth = 720;
    int nHeight = 480;
    bool bSizeGiven = false;  // --size was given: it wins over the size the window had last time
    bool bFullscreen = false; // --fullscreen: the desktop's size, set when the backend starts
    bool bMute = false;       // --mute: the game starts silent
    bool bNoBook = false;     // --no-book: the expert leaves its opening book unread
    long nFrames = -1; // -1: no limit
    double dStepMs = 1000.0 / 60.0;
    std::string strScript;     // --script FILE
    std::string strScreenshot; // --screenshot FILE
    std::string strDemo;       // --demo NAME (test scenes)
    std::string strRules;      // --rules NAME: the rule set of new games (the game checks the name)
    std::string strLang;       // --lang CODE: the language, over the locale's
    long nKeepGames = 200;     // --keep-games N: records of ended games kept, the oldest go first
    std::string strReplay;     // --replay FILE: a game record to look at (the game checks it)
};

// Parses the command line. Returns 0 to run, 1 when --help or --version was printed, 2 on an error (the
// message, one clear sentence, is in *pError). A script is read and checked here, so a bad line
// stops the run before anything starts.
int PlatformParseCommandLine(int argc, char **argv, SPlatformOptions *pOptions, std::string *pError);
const char *PlatformUsage();
// "kalto v1,004 (built YYYY-MM-DD)": the version as the menu shows it, and the build date.
std::string PlatformVersionText();

// Starts the chosen backend; false with *pError when it cannot (for example no display).
bool PlatformInit(const SPlatformOptions &options, std::string *pError);
void PlatformShutdown();
bool PlatformIsHeadless();
const SPlatformOptions &PlatformGetOptions();

// The running executable's path (the "module file name").
bool PlatformGetModulePath(wchar_t *szOut, size_t nChars);

// Wide text to UTF-8, the form every file name is passed to the C library in; false when it does
// not fit nOut bytes (the output is still terminated).
bool PlatformToUtf8(const wchar_t *sz, char *szOut, size_t nOut);
// UTF-8 text (a file name, an environment value) to wide text; what is not strict UTF-8 becomes
// U+FFFD.
std::wstring PlatformFromUtf8(const char *sz);
// fopen for a wide path.
FILE *PlatformFopen(const wchar_t *szPath, const char *szMode);

// System metrics: the screen is the window size chosen by --size (default 720 x 480), or the
// desktop's size with --fullscreen.
int PlatformScreenWidth();
int PlatformScreenHeight();

// Window class and window.
bool PlatformRegisterClass(const wchar_t *szClass, PFN_WINDOW_PROC pfnProc);
bool PlatformUnregisterClass(const wchar_t *szClass);
KWINDOW PlatformCreateWindow(const wchar_t *szClass, const wchar_t *szTitle, uint32_t dwStyle, int x, int y, int w,
                             int h);
void PlatformDestroyWindow(KWINDOW hWnd); // sends WM_DESTROY to the window procedure
// The window's normal size in the window system's points, as the player left it neither
// maximised nor full screen (the size it was created with until then), also once it is
// destroyed; headless windows keep their size.
bool PlatformGetWindowSize(KWINDOW hWnd, int *pWidth, int *pHeight);
void PlatformSetWindowSize(KWINDOW hWnd, int nWidth, int nHeight);
// Whether the window is maximised (kept while full screen covers it), also once it is
// destroyed; maximising a window not yet shown opens it maximised, its normal size behind.
bool PlatformIsWindowMaximised(KWINDOW hWnd);
void PlatformMaximiseWindow(KWINDOW hWnd);
void PlatformShowWindow(KWINDOW hWnd);
void PlatformSetForegroundWindow(KWINDOW hWnd);
void PlatformSetFullScreen(KWINDOW hWnd, bool bHideShell); // the task bar stand-in; may do nothing
// Switches the window between full screen (on the desktop's own mode) and its window; headless
// does nothing.
void PlatformToggleFullScreen(KWINDOW hWnd);
bool PlatformSetProp(KWINDOW hWnd, const wchar_t *szName, void *pValue);
void *PlatformGetProp(KWINDOW hWnd, const wchar_t *szName);
void *PlatformRemoveProp(KWINDOW hWnd, const wchar_t *szName);

// The picture of a window that may be resized: a window keeps the size it was created with as
// its picture's size (the pixels its mouse messages are given in, whatever its size on the
// screen), and the picture is drawn at the largest scale that fits the window's drawable,
// centred, with black bars on the sides left over. Rectangles in pixels from the top-left corner.
struct SPlatformRect
{
    int nX, nY, nWidth, nHeight;
};
// The largest nShapeWidth x nShapeHeight rectangle that fits nAreaWidth x nAreaHeight, centred.
SPlatformRect PlatformFitPicture(int nShapeWidth, int nShapeHeight, int nAreaWidth, int nAreaHeight);
// Where the window's picture lies in its drawable of nDrawableWidth x nDrawableHeight pixels.
SPlatformRect PlatformPictureRect(KWINDOW hWnd, int nDrawableWidth, int nDrawableHeight);

// True once after the window was shown, uncovered or resized since the last call: what it
// showed is gone and must be drawn again. Headless windows are never damaged.
bool PlatformTakeWindowDamage(KWINDOW hWnd);

// Message queue. PeekMessage takes at most one message, never waits.
bool PlatformPeekMessage(SPlatformMessage *pMsg);
void PlatformTranslateMessage(const SPlatformMessage *pMsg);
intptr_t PlatformDispatchMessage(const SPlatformMessage *pMsg);
void PlatformPostQuitMessage(int nExitCode);
// Called by the main loop when the queue is empty, with how long the picture stays as the last
// presented frame shows it, in milliseconds from that frame (0: it changes now;
// PLATFORM_STILL_UNTIL_INPUT: only input changes it): true when a frame is due now. The windowed
// backend paces frames that change by the display's refresh (its mode's rate, 60 Hz when
// unknown) and otherwise sleeps until the time given, in both cases returning false as soon as
// a window message arrives, so messages are handled at once. While a script runs, and in a run
// of --frames, every frame is due at the refresh. A hidden or minimised window is due no frame;
// its clock stands still until it is shown again. Headless never waits: every frame is due, on
// the virtual clock.
constexpr uint32_t PLATFORM_STILL_UNTIL_INPUT = 0xFFFFFFFF;
bool PlatformWaitForFrame(uint32_t dwStillMs = 0);
void PlatformPostMessage(KWINDOW hWnd, uint32_t message, uint32_t wParam, uint32_t lParam);
intptr_t PlatformDefWindowProc(KWINDOW hWnd, uint32_t message, uint32_t wParam, uint32_t lParam);
void PlatformSetCapture(KWINDOW hWnd);
void PlatformReleaseCapture();

// Modal message box: windowed an SDL message box; headless prints text and caption to stderr and
// returns the scripted answer (IDOK, or IDYES for a yes/no box, when none is scripted).
int PlatformMessageBox(KWINDOW hOwner, const wchar_t *szText, const wchar_t *szCaption, uint32_t dwFlags);

// SIGTERM, SIGINT and SIGHUP, while caught (from PlatformInit to PlatformShutdown), close the
// main window as the window manager's close button does (the normal shutdown); a second one
// ends the program at once. Catching stops with false, which puts back what was there before.
void PlatformCatchEndSignals(bool bCatch);
// The last such signal received since catching began, 0 for none.
int PlatformEndSignalReceived();

// The window's icon, from a PNG file (RGBA); false when it cannot be read or shown. Headless
// windows have no icon and accept any.
bool PlatformSetWindowIcon(KWINDOW hWnd, const wchar_t *szPngPath);

// Busy cursor during start-up; may do nothing.
void PlatformBeginWaitCursor();
void PlatformEndWaitCursor();

// Clock. Headless: virtual, advanced by the step at every presented frame.
bool PlatformQueryPerformanceCounter(int64_t *pCount);
bool PlatformQueryPerformanceFrequency(int64_t *pFrequency);
uint32_t PlatformGetTickCount();

// System sound player: one sound at a time, asynchronous; a new sound replaces the playing one.
// szPath null stops. Non-zero for success, 0 when the file is missing or unreadable.
int PlatformPlaySound(const wchar_t *szPath, uint32_t dwFlags);
// What the headless player was asked to do, for tests.
// Every request is kept (the last 1024 of them), also those that failed.
struct SSoundRequest
{
    std::wstring strPath; // empty for a stop
    bool bLoop;
    bool bPlayed = true; // false when the player returned 0 (missing or unreadable file)
};
const std::vector<SSoundRequest> &PlatformSoundRequests();
void PlatformClearSoundRequests();

// Mixing sound device, for an audio engine that mixes its sounds itself: the layer asks the mix
// function for nFrames frames of interleaved stereo 16-bit samples at the device's rate.
// Windowed: SDL2 audio, the mix function runs on SDL's audio thread under the device's lock;
// the device is paused while the window is hidden or minimised. Headless: a device that asks
// for nothing (tests call the mixer themselves), at 44100 frames a second.
typedef void (*PFN_AUDIO_MIX)(void *pUser, int16_t *pFrames, int nFrames);
// Opens the device at the first call and gives the same answer afterwards until
// PlatformShutdown, which closes it; false when there is no sound device (said once on stderr).
bool PlatformOpenAudioDevice(int *pnRate);
// The mix function the device asks, under the lock: once this returns, the one before is no
// longer called. Null plays silence.
void PlatformSetAudioMix(PFN_AUDIO_MIX pfnMix, void *pUser);
// The device's lock, for changes that the mix function must see whole.
void PlatformLockAudioDevice();
void PlatformUnlockAudioDevice();
// Reads a WAV file (any format SDL2 reads) as interleaved stereo 16-bit frames at its own rate,
// or at nMaxRate when its own is higher; *pnRate is the rate of the frames. False when it cannot
// be read. Allocates the frames.
bool PlatformDecodeWav(const wchar_t *szPath, int nMaxRate, std::vector<int16_t> *pFrames, int *pnRate);
// What a mixing engine was asked to play, for the headless record: the same "[sound] FILE"
// line and request as PlatformPlaySound gives (szPath null for a stop). Windowed: nothing.
void PlatformNoteSound(const wchar_t *szPath, bool bLoop, bool bPlayed);

// The shell's open verb: xdg-open with the address as its own argument, never through a shell.
// Headless starts nothing: it prints "[open] address" to stderr and records the address.
// An empty address, or one that starts with '-' (xdg-open would take it for an option), fails.
bool PlatformShellOpen(const wchar_t *szAddress);
const std::vector<std::wstring> &PlatformOpenRequests();

// EGL: which display, and which surface stands for the window.
EGLNativeDisplayType PlatformEglNativeDisplay();
// Headless: a pbuffer of the window's size stands for the window, so the renderer must choose its
// config with EGL_SURFACE_TYPE including EGL_PBUFFER_BIT when this is true (EGL_WINDOW_BIT otherwise).
bool PlatformWantsPbuffer();
// Headless ignores EGL_RENDER_BUFFER (meaningless for a pbuffer) and sets the size itself.
EGLSurface PlatformEglCreateWindowSurface(EGLDisplay display, EGLConfig config, KWINDOW hWnd, const EGLint *pAttribs);
// Called by the renderer right after eglSwapBuffers, while its context is still current (the
// frame is read back from the current surface when a screenshot may be asked for): screenshots,
// virtual clock, script, --frames.
void PlatformFramePresented();
// Frames presented since PlatformInit.
int64_t PlatformFramesPresented();
// Writes the last presented frame as a PNG (RGB, top row first); false on failure or when no
// frame was kept (frames are kept only with --screenshot or a pending script shot).
bool PlatformSaveScreenshot(const char *szPath);
// Whether a script's shot could not be written (the run then ends with status 1).
bool PlatformScriptShotFailed();

// The window pixel that the world's stylus mapping takes to the logical portrait point (nX, nY)
// of the 320 x 480 screen, for a window of nWidth x nHeight (landscape unless nWidth < nHeight).
// False when no pixel maps there exactly (a window smaller than the logical screen); the nearest
// pixel is given then.
bool PlatformLogicalToWindow(int nWidth, int nHeight, int nX, int nY, int *pPixelX, int *pPixelY);
