// What the two backends share with the common part of the platform layer. Not for other layers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/PlatformPlacement.h"

// One command of an input script, as read from its file.
enum EScriptKind
{
    SCRIPT_WAIT,
    SCRIPT_TAP,
    SCRIPT_DOWN,
    SCRIPT_MOVE,
    SCRIPT_UP,
    SCRIPT_CLICK,
    SCRIPT_SHOT,
    SCRIPT_CLOSE,
    SCRIPT_ROTATE,
    SCRIPT_ANSWER,
    SCRIPT_KEY,
};

struct SScriptCommand
{
    EScriptKind eKind;
    long nValue; // wait: frames; answer: the button; key: the virtual key
    int nX, nY;  // logical points (tap, down, move, up) or window pixels (click); key: the
                 // character typed (0 none) and 1 when shift is held
    std::string strFile;
    int nLine;
};

// Reads a script held in memory; szName names it in errors ("NAME:LINE: ..."). nWidth x nHeight
// is the window, for the range of click.
bool PlatformParseScript(const std::string &strText, const char *szName, int nWidth, int nHeight,
                         std::vector<SScriptCommand> *pCommands, std::string *pError);
bool PlatformReadScript(const std::string &strPath, int nWidth, int nHeight, std::vector<SScriptCommand> *pCommands,
                        std::string *pError);

// A key as a script names it ("return", "shift+tab", "a", "7"): its virtual key, the character
// it types (0 none) and whether shift is held. False for a name that is no key.
bool PlatformKeyFromName(const std::string &strName, uint32_t *pVirtualKey, wchar_t *pChar, bool *pShift,
                         bool *pControl = nullptr);
// The names the script knows, for the usage text.
const char *PlatformKeyNames();

// A window of the layer; KWINDOW points to one. Destroyed windows stay allocated (marked dead)
// until PlatformShutdown, so a stale handle is recognised instead of read after free.
struct SWindowRecord
{
    bool bAlive;
    bool bDestroying;
    PFN_WINDOW_PROC pfnProc;
    uint32_t dwStyle;
    int nX, nY, nWidth, nHeight; // the size it was created with: its picture's
    int nNativeWidth, nNativeHeight; // the size its window (or surface) was made at, bars included
    int nOuterWidth, nOuterHeight; // its normal size (out of full screen, not maximised), in points
    SWindowPlacement placement;
    bool bDamaged; // shown, uncovered or resized since PlatformTakeWindowDamage last looked
    bool bShown;   // PlatformShowWindow has shown it
    std::wstring strTitle;
    std::vector<std::pair<std::wstring, void *>> aProps;
    void *pNative; // SDL_Window in the windowed backend
};

class CPlatformBackend
{
public:
    virtual ~CPlatformBackend() {}
    virtual bool Init(const SPlatformOptions &options, std::string *pError) = 0;
    virtual void Shutdown() = 0;
    virtual bool IsHeadless() const = 0;
    // The size of the desktop's screen, for --fullscreen; false when there is no desktop.
    virtual bool DesktopSize(int *pWidth, int *pHeight) { return false; }

    virtual bool CreateNativeWindow(SWindowRecord *pWindow) { return true; }
    virtual void DestroyNativeWindow(SWindowRecord *pWindow) {}
    virtual void ShowNativeWindow(SWindowRecord *pWindow) {}
    virtual void RaiseNativeWindow(SWindowRecord *pWindow) {}
    virtual void SetCapture(bool bCapture) {}
    virtual void SetWaitCursor(bool bWait) {}
    virtual void ToggleFullScreen(SWindowRecord *pWindow) {}
    virtual void SetNativeSize(SWindowRecord *pWindow, int nWidth, int nHeight) {}
    virtual void MaximiseNativeWindow(SWindowRecord *pWindow) {}
    // Pixels in RGBA order, top row first.
    virtual bool SetNativeIcon(SWindowRecord *pWindow, const uint8_t *pRgba, int nWidth, int nHeight) { return true; }

    // Takes one message of the window system (input, close button); false when there is none.
    virtual bool PollNative(SPlatformMessage *pMsg) { return false; }
    // Shows a box and returns the button; headless answers nAnswer.
    virtual int MessageBox(const std::string &strText, const std::string &strCaption, uint32_t dwFlags,
                           int nAnswer) = 0;

    virtual bool QueryCounter(int64_t *pCount) = 0;
    virtual bool QueryFrequency(int64_t *pFrequency) = 0;
    virtual void FramePresented(int64_t nFrames) {}
    // See PlatformWaitForFrame.
    virtual bool WaitForFrame(uint32_t dwStillMs) { return true; }

    virtual int PlaySound(const wchar_t *szPath, const char *szNarrowPath, uint32_t dwFlags) = 0;
    // The mixing device (PlatformOpenAudioDevice); the base is a device without output.
    virtual bool OpenAudioDevice(int *pnRate)
    {
        *pnRate = 44100;
        return true;
    }
    virtual void SetAudioMix(PFN_AUDIO_MIX pfnMix, void *pUser) {}
    virtual void LockAudioDevice() {}
    virtual void UnlockAudioDevice() {}
    virtual bool ShellOpen(const char *szAddress) = 0;

    virtual EGLNativeDisplayType EglNativeDisplay() = 0;
    virtual EGLSurface EglCreateWindowSurface(EGLDisplay display, EGLConfig config, SWindowRecord *pWindow,
                                              const EGLint *pAttribs) = 0;
};

CPlatformBackend *PlatformCreateHeadlessBackend();
// The windowed backend: SDL2 on a desktop, the page in the browser build.
CPlatformBackend *PlatformCreateWindowedBackend();
// The browser build's frame wait (PlatformWeb.cpp), as PlatformWaitForFrame: sleeps until the
// next animation frame once the picture changes (dwStillMs from now), or until input.
bool PlatformWebWaitForFrame(uint32_t dwStillMs);
// The backend in use before PlatformInit and after PlatformShutdown: headless behaviour on the
// real clock, so a layer above can be used without starting anything.
CPlatformBackend *PlatformIdleBackend();

// Wide text (UTF-32 wchar_t) to UTF-8 and back. The fixed-buffer form allocates nothing and
// returns false when the text does not fit. Either way, what is not a character (bytes that are
// not strict UTF-8, values that are not Unicode scalar values) becomes U+FFFD.
std::string PlatformToUtf8(const wchar_t *sz);
std::wstring PlatformFromUtf8(const char *sz);

// A regular file that can be opened for reading; allocates nothing.
bool PlatformFileReadable(const char *szPath);

// The windowed sound player (SDL2 audio). Opens the device at the first sound.
class CSdlSoundPlayer;
CSdlSoundPlayer *PlatformCreateSdlSoundPlayer();
void PlatformDestroySdlSoundPlayer(CSdlSoundPlayer *pPlayer);
int PlatformSdlPlaySound(CSdlSoundPlayer *pPlayer, const wchar_t *szPath, const char *szNarrowPath, uint32_t dwFlags);
// The windowed mixing device (SDL2 audio): opened once, closed at PlatformSdlCloseMixDevice;
// paused while the window is hidden.
bool PlatformSdlOpenMixDevice(int *pnRate);
void PlatformSdlCloseMixDevice();
void PlatformSdlSetMix(PFN_AUDIO_MIX pfnMix, void *pUser);
void PlatformSdlLockMixDevice(bool bLock);
void PlatformSdlPauseMixDevice(bool bHidden);

// The world's stylus mapping, for one window size: window pixel to logical point.
void PlatformWindowToLogical(int nWidth, int nHeight, int nPixelX, int nPixelY, float *pX, float *pY);

// A caught end signal not yet turned into a close; taking it clears it. The first call marks
// the start as over: until then an end signal ends the program at once.
bool PlatformTakeEndSignal();

// The X library's error handling for the windowed backend (PlatformX11.cpp): errors about a
// window that someone else destroyed are noted instead of ending the process.
void PlatformX11CatchErrors();
void PlatformX11ReleaseErrors();
// Whether the X window nWindow was destroyed by someone else (seen through an error or its
// DestroyNotify event).
bool PlatformX11WindowGone(unsigned long nWindow);
void PlatformX11NoteGone(unsigned long nWindow);
// The DestroyNotify window of an X event of SDL (SDL_SysWMmsg), 0 for any other event.
unsigned long PlatformX11DestroyedWindow(const void *pSysWmMsg);

// PNG reading (RGBA, top row first) and the frame read-back.
bool PlatformReadPng(const char *szPath, std::vector<uint8_t> *pRgba, int *pWidth, int *pHeight);

// Frame read-back and PNG writing.
bool PlatformReadBackFrame(std::vector<uint8_t> *pPixels, int *pWidth, int *pHeight);
bool PlatformWritePng(const char *szPath, const uint8_t *pRgba, int nWidth, int nHeight, std::string *pError);
