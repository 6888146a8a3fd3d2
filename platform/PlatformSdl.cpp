// Windowed backend (the default), on SDL2.
// Implements: a real window, resizable down to a usable size (the picture is fitted into it by
//   the renderer; mouse positions are mapped back into the picture's pixels, and a press on a
//   bar beside the picture reaches nothing), high-DPI drawables (the mouse is scaled from the
//   window's points to the drawable's pixels); no SDL GL context: the renderer creates EGL on
//   SDL's native X11 or Wayland window; mouse motion and left button as WM_MOUSEMOVE,
//   WM_LBUTTONDOWN and WM_LBUTTONUP (clamped to the picture while captured); the window's close
//   button, SDL_QUIT and an X window destroyed from outside as WM_CLOSE; full screen on the
//   desktop (--fullscreen; the desktop's mode is never changed), also switched on and off (F11),
//   after which the window is back at its normal size and maximised again if it was (the normal
//   size and the maximised state kept apart, PlatformPlacement.h);
//   frames paced by the display's refresh while the picture changes, asleep on the X connection
//   (or SDL's wait) until the next event or the time the picture next changes, none while the
//   window is hidden or minimised (the clock stands still meanwhile), the window's damage
//   (shown, uncovered, resized); the window icon; mouse capture; the wait cursor; SDL message
//   boxes; the real monotonic clock; SDL2 audio (PlatformSdlAudio.cpp); the open verb through
//   xdg-open, started with posix_spawnp and the address as its own argument; keys as WM_KEYDOWN
//   and WM_KEYUP with the handheld's virtual keys (auto-repeat marked in lParam) and typed text
//   as WM_CHAR.
// Does not implement: other mouse buttons, keys the game does not use (they are not delivered),
//   video drivers other than x11 and wayland, a window covered by others (it still draws).
//   Signals are the platform's (PlatformSignals.cpp), not SDL's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/PlatformInternal.h"

extern char **environ;

namespace
{
const char g_szWindowKey[] = "kalto.window";
constexpr int MIN_LONG_SIDE = 320;
constexpr int MIN_SHORT_SIDE = 213;
constexpr int64_t NS_PER_SECOND = 1000000000;
// A hidden window looks for messages this often (and a signal is taken at the latest then).
constexpr int HIDDEN_WAIT_MS = 100;
// The longest sleep of a still picture: the loop looks again at least this often.
constexpr int STILL_WAIT_MS = 1000;

int64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * NS_PER_SECOND + ts.tv_nsec;
}

// The handheld's virtual key of an SDL key, 0 for a key the game does not use. Digits by their
// place on the keyboard, as the virtual keys are; letters by what they are labelled.
uint32_t VirtualKey(const SDL_Keysym &key)
{
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return '1' + (uint32_t)(key.scancode - SDL_SCANCODE_1);
    if (key.scancode == SDL_SCANCODE_0)
        return '0';
    if (key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD0 + 1 + (uint32_t)(key.scancode - SDL_SCANCODE_KP_1);
    if (key.scancode == SDL_SCANCODE_KP_0)
        return VK_NUMPAD0;
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return 'A' + (uint32_t)(key.sym - SDLK_a);
    switch (key.sym)
    {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_F11:
        return VK_F11;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    default:
        return 0;
    }
}

class CSdlBackend : public CPlatformBackend
{
public:
    bool Init(const SPlatformOptions &options, std::string *pError) override
    {
        // Only drivers that can show a window: without a display SDL would otherwise fall back to
        // its offscreen driver and the player would not be told that there is no display. An
        // SDL_VIDEODRIVER set by the user still wins. Wayland needs its socket's folder or an
        // address; without either the probe only adds a line of noise to the sentence.
        SDL_SetHint(SDL_HINT_VIDEODRIVER,
                    getenv("WAYLAND_DISPLAY") || getenv("XDG_RUNTIME_DIR") ? "x11,wayland" : "x11");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        m_bFullscreen = options.bFullscreen;
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
        {
            *pError = std::string("No display could be opened (") + SDL_GetError() +
                      "); to play without a screen, run it headless: kalto --headless --frames N.";
            return false;
        }
        m_bVideo = true;
        const char *szDriver = SDL_GetCurrentVideoDriver();
        m_bWayland = szDriver && strcmp(szDriver, "wayland") == 0;
        if (!szDriver || (!m_bWayland && strcmp(szDriver, "x11") != 0))
        {
            *pError = std::string("The video driver ") + (szDriver ? szDriver : "(none)") +
                      " is not supported (x11 or wayland are); run it headless: kalto --headless --frames N.";
            Shutdown();
            return false;
        }
        // Mesa picks its window system from EGL_PLATFORM first; surfaceless cannot show a window.
        const char *szPlatform = getenv("EGL_PLATFORM");
        if (!szPlatform || strcmp(szPlatform, "surfaceless") == 0)
            setenv("EGL_PLATFORM", m_bWayland ? "wayland" : "x11", 1);
        m_pSound = PlatformCreateSdlSoundPlayer();
        if (!m_bWayland)
        {
            PlatformX11CatchErrors();
            SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        }
        return true;
    }

    bool DesktopSize(int *pWidth, int *pHeight) override
    {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return false;
        *pWidth = mode.w;
        *pHeight = mode.h;
        return true;
    }

    bool SetNativeIcon(SWindowRecord *pWindow, const uint8_t *pRgba, int nWidth, int nHeight) override
    {
        SDL_Surface *pIcon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t *>(pRgba), nWidth, nHeight, 32,
                                                                nWidth * 4, SDL_PIXELFORMAT_RGBA32);
        if (!pIcon || !pWindow->pNative)
        {
            SDL_FreeSurface(pIcon);
            return false;
        }
        SDL_SetWindowIcon((SDL_Window *)pWindow->pNative, pIcon);
        SDL_FreeSurface(pIcon);
        return true;
    }

    void Shutdown() override
    {
        PlatformDestroySdlSoundPlayer(m_pSound);
        m_pSound = nullptr;
        PlatformSdlCloseMixDevice();
        if (m_pWaitCursor)
            SDL_FreeCursor(m_pWaitCursor);
        m_pWaitCursor = nullptr;
        ReapChildren();
        // Errors still on their way about a window destroyed from outside arrive here, while
        // they are still only noted.
        if (m_pDisplay)
            XSync((Display *)m_pDisplay, False);
        m_pDisplay = nullptr;
        PlatformX11ReleaseErrors();
        if (m_bVideo)
            SDL_Quit();
        m_bVideo = false;
    }

    bool IsHeadless() const override { return false; }

    bool CreateNativeWindow(SWindowRecord *pWindow) override
    {
        Uint32 dwFlags = (pWindow->dwStyle & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        dwFlags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (m_bWayland)
            dwFlags |= SDL_WINDOW_OPENGL; // SDL makes the wl_egl_window only for such windows
        if (m_bFullscreen)
            dwFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Full screen covers the desktop also where no window manager makes it: the picture is
        // fitted into it.
        int nWidth = pWindow->nNativeWidth, nHeight = pWindow->nNativeHeight;
        if (m_bFullscreen && !DesktopSize(&nWidth, &nHeight))
            nWidth = pWindow->nNativeWidth, nHeight = pWindow->nNativeHeight;
        SDL_Window *pNative = SDL_CreateWindow(PlatformToUtf8(pWindow->strTitle.c_str()).c_str(),
                                               SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, nWidth, nHeight, dwFlags);
        if (!pNative)
        {
            fprintf(stderr, "kalto: the window could not be created (%s).\n", SDL_GetError());
            return false;
        }
        SDL_SetWindowData(pNative, g_szWindowKey, pWindow);
        // Smaller than this the picture is no longer usable; a window asked smaller keeps its size.
        const bool bPortrait = pWindow->nWidth < pWindow->nHeight;
        const int nMinWidth = bPortrait ? MIN_SHORT_SIDE : MIN_LONG_SIDE;
        const int nMinHeight = bPortrait ? MIN_LONG_SIDE : MIN_SHORT_SIDE;
        SDL_SetWindowMinimumSize(pNative, pWindow->nWidth < nMinWidth ? pWindow->nWidth : nMinWidth,
                                 pWindow->nHeight < nMinHeight ? pWindow->nHeight : nMinHeight);
        pWindow->pNative = pNative;
        m_aWindows.push_back(pWindow);
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        if (WindowInfo(pWindow, &info) && info.subsystem == SDL_SYSWM_X11)
        {
            m_pDisplay = info.info.x11.display;
            m_aXWindows.push_back(SXWindow{pWindow, (unsigned long)info.info.x11.window, false});
        }
#endif
        return true;
    }

    void DestroyNativeWindow(SWindowRecord *pWindow) override
    {
        for (size_t i = 0; i < m_aWindows.size(); ++i)
            if (m_aWindows[i] == pWindow)
                m_aWindows.erase(m_aWindows.begin() + (long)i);
        for (size_t i = 0; i < m_aXWindows.size(); ++i)
            if (m_aXWindows[i].pWindow == pWindow)
                m_aXWindows.erase(m_aXWindows.begin() + (long)i);
        if (pWindow->pNative)
            SDL_DestroyWindow((SDL_Window *)pWindow->pNative);
        pWindow->pNative = nullptr;
    }

    void ShowNativeWindow(SWindowRecord *pWindow) override { SDL_ShowWindow((SDL_Window *)pWindow->pNative); }
    void SetNativeSize(SWindowRecord *pWindow, int nWidth, int nHeight) override
    {
        SDL_Window *pNative = (SDL_Window *)pWindow->pNative;
        if (!pNative)
            return;
        // A size larger than the usable desktop (a kept size from a larger screen) is brought
        // within it, its proportions kept; a window the program has not shown yet is centred at
        // its new size.
        const int nDisplay = SDL_GetWindowDisplayIndex(pNative) < 0 ? 0 : SDL_GetWindowDisplayIndex(pNative);
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(nDisplay, &usable) == 0)
        {
            int nTop = 0, nLeft = 0, nBottom = 0, nRight = 0;
            SDL_GetWindowBordersSize(pNative, &nTop, &nLeft, &nBottom, &nRight);
            const int nFreeWidth = usable.w - nLeft - nRight, nFreeHeight = usable.h - nTop - nBottom;
            if (nFreeWidth > 0 && nFreeHeight > 0 && (nWidth > nFreeWidth || nHeight > nFreeHeight))
            {
                const double dScale = std::min((double)nFreeWidth / nWidth, (double)nFreeHeight / nHeight);
                nWidth = std::max(1, (int)(nWidth * dScale));
                nHeight = std::max(1, (int)(nHeight * dScale));
            }
        }
        SDL_SetWindowSize(pNative, nWidth, nHeight);
        if (!pWindow->bShown)
            SDL_SetWindowPosition(pNative, SDL_WINDOWPOS_CENTERED_DISPLAY(nDisplay), SDL_WINDOWPOS_CENTERED_DISPLAY(nDisplay));
        NoteSize(pWindow);
    }
    void RaiseNativeWindow(SWindowRecord *pWindow) override { SDL_RaiseWindow((SDL_Window *)pWindow->pNative); }
    void SetCapture(bool bCapture) override { SDL_CaptureMouse(bCapture ? SDL_TRUE : SDL_FALSE); }

    void SetWaitCursor(bool bWait) override
    {
        if (bWait && !m_pWaitCursor)
            m_pWaitCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
        if (bWait && m_pWaitCursor)
            SDL_SetCursor(m_pWaitCursor);
        else if (!bWait)
            SDL_SetCursor(SDL_GetDefaultCursor());
    }

    void ToggleFullScreen(SWindowRecord *pWindow) override
    {
        SDL_Window *pNative = (SDL_Window *)pWindow->pNative;
        if (!pNative)
            return;
        // Out of full screen the window comes back at its normal size, maximised again if it
        // was: the window system may have forgotten either.
        pWindow->placement.bFullScreen = (SDL_GetWindowFlags(pNative) & SDL_WINDOW_FULLSCREEN) != 0;
        const SPlacementSteps steps = PlacementToggleFullScreen(pWindow->placement);
        if (SDL_SetWindowFullscreen(pNative, steps.bFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        {
            fprintf(stderr, "kalto: full screen could not be switched (%s).\n", SDL_GetError());
            return;
        }
        pWindow->placement.bFullScreen = steps.bFullScreen;
        if (!steps.bFullScreen && steps.nWidth > 0 && steps.nHeight > 0)
            SDL_SetWindowSize(pNative, steps.nWidth, steps.nHeight);
        if (steps.bMaximise)
            SDL_MaximizeWindow(pNative);
        NoteSize(pWindow);
    }
    void MaximiseNativeWindow(SWindowRecord *pWindow) override
    {
        if (SDL_Window *pNative = (SDL_Window *)pWindow->pNative)
            SDL_MaximizeWindow(pNative);
        // Taken as maximised at once: a window system without a manager never maximises, and
        // the normal size stays the one set.
        pWindow->placement.bMaximised = true;
    }

    bool PollNative(SPlatformMessage *pMsg) override
    {
        if (CloseGoneWindow(pMsg))
            return true;
        // Typed text may hold several characters: one WM_CHAR each, in order.
        if (m_nTypedNext < m_strTyped.size())
        {
            *pMsg = SPlatformMessage{m_pTypedWindow, WM_CHAR, (uint32_t)m_strTyped[m_nTypedNext++], 1};
            return true;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e))
        {
            switch (e.type)
            {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            {
                SWindowRecord *p = WindowFromId(e.key.windowID);
                const uint32_t dwKey = VirtualKey(e.key.keysym);
                if (!p || !dwKey)
                    break;
                const bool bDown = e.type == SDL_KEYDOWN;
                uint32_t lParam = 1;
                if (!bDown)
                    lParam |= KEY_WAS_DOWN | KEY_RELEASED;
                else if (e.key.repeat)
                    lParam |= KEY_WAS_DOWN;
                *pMsg = SPlatformMessage{p, bDown ? WM_KEYDOWN : WM_KEYUP, dwKey, lParam};
                return true;
            }
            case SDL_TEXTINPUT:
                if (SWindowRecord *p = WindowFromId(e.text.windowID))
                {
                    m_strTyped = PlatformFromUtf8(e.text.text);
                    m_nTypedNext = 0;
                    m_pTypedWindow = p;
                    if (m_nTypedNext < m_strTyped.size())
                    {
                        *pMsg = SPlatformMessage{p, WM_CHAR, (uint32_t)m_strTyped[m_nTypedNext++], 1};
                        return true;
                    }
                }
                break;
            case SDL_SYSWMEVENT:
                PlatformX11NoteGone(PlatformX11DestroyedWindow(e.syswm.msg));
                if (CloseGoneWindow(pMsg))
                    return true;
                break;
            case SDL_MOUSEMOTION:
                if (Mouse(e.motion.windowID, WM_MOUSEMOVE, (e.motion.state & SDL_BUTTON_LMASK) ? MK_LBUTTON : 0,
                          e.motion.x, e.motion.y, pMsg))
                    return true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT)
                    break;
                if (Mouse(e.button.windowID, e.type == SDL_MOUSEBUTTONDOWN ? WM_LBUTTONDOWN : WM_LBUTTONUP,
                          e.type == SDL_MOUSEBUTTONDOWN ? MK_LBUTTON : 0, e.button.x, e.button.y, pMsg))
                    return true;
                break;
            case SDL_WINDOWEVENT:
                // A shift held while the window loses the keyboard is released elsewhere.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    if (SWindowRecord *p = WindowFromId(e.window.windowID))
                    {
                        *pMsg = SPlatformMessage{p, WM_KEYUP, VK_SHIFT, 1 | KEY_WAS_DOWN | KEY_RELEASED};
                        return true;
                    }
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED)
                    if (SWindowRecord *p = WindowFromId(e.window.windowID))
                        NoteSize(p);
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
                    if (SWindowRecord *p = WindowFromId(e.window.windowID))
                        p->bDamaged = true;
                if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                    if (SWindowRecord *p = WindowFromId(e.window.windowID))
                    {
                        *pMsg = SPlatformMessage{p, WM_CLOSE, 0, 0};
                        return true;
                    }
                break;
            case SDL_QUIT:
                if (!m_aWindows.empty())
                {
                    *pMsg = SPlatformMessage{m_aWindows.back(), WM_CLOSE, 0, 0};
                    return true;
                }
                break;
            default:
                break;
            }
        }
        return false;
    }

    int MessageBox(const std::string &strText, const std::string &strCaption, uint32_t dwFlags,
                   int nAnswer) override
    {
        struct SButtonSet
        {
            int nCount;
            int aIds[3];
            const char *aszLabels[3];
        };
        static const SButtonSet s_aSets[] = {
            {1, {IDOK}, {"OK"}},
            {2, {IDOK, IDCANCEL}, {"OK", "Cancel"}},
            {3, {IDABORT, IDRETRY, IDIGNORE}, {"Abort", "Retry", "Ignore"}},
            {3, {IDYES, IDNO, IDCANCEL}, {"Yes", "No", "Cancel"}},
            {2, {IDYES, IDNO}, {"Yes", "No"}},
            {2, {IDRETRY, IDCANCEL}, {"Retry", "Cancel"}},
        };
        uint32_t dwType = dwFlags & MB_TYPEMASK;
        const SButtonSet &set = s_aSets[dwType < 6 ? dwType : 0];
        SDL_MessageBoxButtonData aButtons[3];
        for (int i = 0; i < set.nCount; ++i)
        {
            aButtons[i].flags = 0;
            if (i == 0)
                aButtons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (i == set.nCount - 1)
                aButtons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            aButtons[i].buttonid = set.aIds[i];
            aButtons[i].text = set.aszLabels[i];
        }
        uint32_t dwIcon = dwFlags & 0xF0;
        SDL_MessageBoxData data;
        SDL_zero(data);
        data.flags = dwIcon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                     : dwIcon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                : SDL_MESSAGEBOX_INFORMATION;
        data.window = m_aWindows.empty() ? nullptr : (SDL_Window *)m_aWindows.back()->pNative;
        data.title = strCaption.c_str();
        data.message = strText.c_str();
        data.numbuttons = set.nCount;
        data.buttons = aButtons;
        int nPressed = -1;
        if (SDL_ShowMessageBox(&data, &nPressed) != 0)
        {
            // No box could be shown: say it where it can be read and take the default answer.
            fprintf(stderr, "[%s] %s\n", strCaption.c_str(), strText.c_str());
            return nAnswer;
        }
        // Closed without a button: as the escape key, the last button.
        return nPressed < 0 ? set.aIds[set.nCount - 1] : nPressed;
    }

    // The monotonic clock without the time the window spent hidden, so that animations go on
    // where they were when it comes back.
    bool QueryCounter(int64_t *pCount) override
    {
        const int64_t nNow = MonotonicNs();
        *pCount = nNow - m_nHiddenTotal - (m_bHidden ? nNow - m_nHiddenSince : 0);
        return true;
    }

    bool WaitForFrame(uint32_t dwStillMs) override
    {
        SDL_Window *pNative = m_aWindows.empty() ? nullptr : (SDL_Window *)m_aWindows.back()->pNative;
        int64_t nNow = MonotonicNs();
        const bool bHidden = pNative && (SDL_GetWindowFlags(pNative) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
        if (bHidden != m_bHidden)
        {
            if (bHidden)
                m_nHiddenSince = nNow;
            else
                m_nHiddenTotal += nNow - m_nHiddenSince;
            m_bHidden = bHidden;
            // The music waits with the picture.
            PlatformSdlPauseMixDevice(bHidden);
        }
        // A window destroyed from outside has nothing left to draw into until it is closed.
        bool bGone = false;
        for (const SXWindow &x : m_aXWindows)
            bGone = bGone || PlatformX11WindowGone(x.nWindow);
        if (bHidden || bGone)
        {
            WaitForEvents(HIDDEN_WAIT_MS);
            return false;
        }
        // A still picture: asleep until it changes or an event comes. The time counts from the
        // last frame presented, so waking for an event that brings no message moves nothing.
        if (dwStillMs != 0)
        {
            const int64_t nDue = dwStillMs == PLATFORM_STILL_UNTIL_INPUT
                                     ? INT64_MAX
                                     : m_nLastPresented + (int64_t)dwStillMs * 1000000;
            if (nNow < nDue)
            {
                const int64_t nMs = (nDue - nNow + 999999) / 1000000;
                WaitForEvents(nMs < STILL_WAIT_MS ? (int)nMs : STILL_WAIT_MS);
                return false;
            }
        }
        if (nNow < m_nNextFrame)
        {
            // Until the deadline or the next event, whichever comes first; the loop then asks again.
            WaitForEvents((int)((m_nNextFrame - nNow + 999999) / 1000000));
            return false;
        }
        // On the grid of refreshes while frames keep up; a late frame starts the grid again.
        const int64_t nPeriod = RefreshPeriod(pNative);
        m_nNextFrame = m_nNextFrame + nPeriod > nNow ? m_nNextFrame + nPeriod : nNow + nPeriod;
        return true;
    }
    void FramePresented(int64_t) override { m_nLastPresented = MonotonicNs(); }
    bool QueryFrequency(int64_t *pFrequency) override
    {
        *pFrequency = 1000000000;
        return true;
    }

    int PlaySound(const wchar_t *szPath, const char *szNarrowPath, uint32_t dwFlags) override
    {
        return PlatformSdlPlaySound(m_pSound, szPath, szNarrowPath, dwFlags);
    }
    bool OpenAudioDevice(int *pnRate) override { return PlatformSdlOpenMixDevice(pnRate); }
    void SetAudioMix(PFN_AUDIO_MIX pfnMix, void *pUser) override { PlatformSdlSetMix(pfnMix, pUser); }
    void LockAudioDevice() override { PlatformSdlLockMixDevice(true); }
    void UnlockAudioDevice() override { PlatformSdlLockMixDevice(false); }

    bool ShellOpen(const char *szAddress) override
    {
        ReapChildren();
        char szProgram[] = "xdg-open";
        std::string strAddress = szAddress;
        char *aArgs[] = {szProgram, &strAddress[0], nullptr};
        pid_t pid = 0;
        int nError = posix_spawnp(&pid, szProgram, nullptr, nullptr, aArgs, environ);
        if (nError != 0)
        {
            fprintf(stderr, "kalto: xdg-open could not be started (%s).\n", strerror(nError));
            return false;
        }
        m_aChildren.push_back(pid);
        return true;
    }

    EGLNativeDisplayType EglNativeDisplay() override
    {
        SDL_SysWMinfo info;
        if (m_aWindows.empty() || !WindowInfo(m_aWindows.front(), &info))
            return EGL_DEFAULT_DISPLAY;
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
        if (info.subsystem == SDL_SYSWM_WAYLAND)
            return (EGLNativeDisplayType)info.info.wl.display;
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
        if (info.subsystem == SDL_SYSWM_X11)
            return (EGLNativeDisplayType)info.info.x11.display;
#endif
        return EGL_DEFAULT_DISPLAY;
    }

    EGLSurface EglCreateWindowSurface(EGLDisplay display, EGLConfig config, SWindowRecord *pWindow,
                                      const EGLint *pAttribs) override
    {
        SDL_SysWMinfo info;
        if (!WindowInfo(pWindow, &info))
            return EGL_NO_SURFACE;
        EGLNativeWindowType native = 0;
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
        if (info.subsystem == SDL_SYSWM_WAYLAND)
            native = (EGLNativeWindowType)info.info.wl.egl_window;
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
        if (info.subsystem == SDL_SYSWM_X11)
            native = (EGLNativeWindowType)info.info.x11.window;
#endif
        if (!native)
            return EGL_NO_SURFACE;
        return eglCreateWindowSurface(display, config, native, pAttribs);
    }

private:
    static bool WindowInfo(SWindowRecord *pWindow, SDL_SysWMinfo *pInfo)
    {
        if (!pWindow || !pWindow->pNative)
            return false;
        SDL_VERSION(&pInfo->version);
        return SDL_GetWindowWMInfo((SDL_Window *)pWindow->pNative, pInfo) == SDL_TRUE;
    }

    SWindowRecord *WindowFromId(Uint32 nId)
    {
        SDL_Window *pNative = SDL_GetWindowFromID(nId);
        return pNative ? (SWindowRecord *)SDL_GetWindowData(pNative, g_szWindowKey) : nullptr;
    }

    // A window destroyed from outside is closed once, as by its close button, so the game ends
    // through its normal shutdown.
    bool CloseGoneWindow(SPlatformMessage *pMsg)
    {
        for (SXWindow &x : m_aXWindows)
            if (!x.bClosed && PlatformX11WindowGone(x.nWindow))
            {
                x.bClosed = true;
                *pMsg = SPlatformMessage{x.pWindow, WM_CLOSE, 0, 0};
                return true;
            }
        return false;
    }

    // Until an event comes or nMs have passed. On X11 the wait is on the display's connection:
    // SDL's own wait would wake itself by sending an event to the window from its other
    // connection, which may arrive after the window is gone (an error that ends the process).
    void WaitForEvents(int nMs)
    {
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
            return;
        if (!m_pDisplay)
        {
            SDL_WaitEventTimeout(nullptr, nMs);
            return;
        }
        pollfd fd = {ConnectionNumber((Display *)m_pDisplay), POLLIN, 0};
        poll(&fd, 1, nMs);
    }

    // The display mode's refresh, 60 Hz when it is not known.
    static int64_t RefreshPeriod(SDL_Window *pNative)
    {
        SDL_DisplayMode mode;
        const int nDisplay = pNative ? SDL_GetWindowDisplayIndex(pNative) : 0;
        if (SDL_GetCurrentDisplayMode(nDisplay < 0 ? 0 : nDisplay, &mode) == 0 && mode.refresh_rate > 0)
            return NS_PER_SECOND / mode.refresh_rate;
        return NS_PER_SECOND / 60;
    }

    static void NoteSize(SWindowRecord *p)
    {
        SDL_Window *pNative = (SDL_Window *)p->pNative;
        const Uint32 dwFlags = SDL_GetWindowFlags(pNative);
        int nWidth = 0, nHeight = 0;
        SDL_GetWindowSize(pNative, &nWidth, &nHeight);
        p->placement = PlacementReported(p->placement, nWidth, nHeight, (dwFlags & SDL_WINDOW_MAXIMIZED) != 0,
                                         (dwFlags & SDL_WINDOW_FULLSCREEN) != 0);
        p->nOuterWidth = p->placement.nNormalWidth;
        p->nOuterHeight = p->placement.nNormalHeight;
    }

    // A position is given in the picture's own pixels (the window's size at its creation),
    // wherever and however large the picture is drawn in the window now. A press on a bar beside
    // it reaches nothing, nor does what follows it until the release; while a press that began
    // on the picture lasts, a position outside is pinned to the picture's edge (the world reads
    // the coordinates unsigned).
    bool Mouse(Uint32 nWindowId, uint32_t message, uint32_t wParam, int x, int y, SPlatformMessage *pMsg)
    {
        SWindowRecord *p = WindowFromId(nWindowId);
        if (!p)
            return false;
        SDL_Window *pNative = (SDL_Window *)p->pNative;
        int nPointsWidth = 0, nPointsHeight = 0, nPixelsWidth = 0, nPixelsHeight = 0;
        SDL_GetWindowSize(pNative, &nPointsWidth, &nPointsHeight);
        SDL_GetWindowSizeInPixels(pNative, &nPixelsWidth, &nPixelsHeight);
        if (nPointsWidth < 1 || nPointsHeight < 1 || nPixelsWidth < 1 || nPixelsHeight < 1)
            return false;
        const double dX = ((double)x + 0.5) * nPixelsWidth / nPointsWidth;
        const double dY = ((double)y + 0.5) * nPixelsHeight / nPointsHeight;
        const SPlatformRect r = PlatformPictureRect(p, nPixelsWidth, nPixelsHeight);
        const bool bOnPicture = dX >= r.nX && dX < r.nX + r.nWidth && dY >= r.nY && dY < r.nY + r.nHeight;
        if (message == WM_LBUTTONDOWN)
            m_bPressOnPicture = bOnPicture;
        const bool bPressed = m_bPressOnPicture;
        if (message == WM_LBUTTONUP)
            m_bPressOnPicture = false;
        if (!bPressed && (!bOnPicture || message != WM_MOUSEMOVE || (wParam & MK_LBUTTON)))
            return false;
        int nX = (int)std::floor((dX - r.nX) * p->nWidth / r.nWidth);
        int nY = (int)std::floor((dY - r.nY) * p->nHeight / r.nHeight);
        nX = nX < 0 ? 0 : nX >= p->nWidth ? p->nWidth - 1 : nX;
        nY = nY < 0 ? 0 : nY >= p->nHeight ? p->nHeight - 1 : nY;
        *pMsg = SPlatformMessage{p, message, wParam, ((uint32_t)nX & 0xFFFF) | ((uint32_t)nY & 0xFFFF) << 16};
        return true;
    }

    void ReapChildren()
    {
        for (size_t i = 0; i < m_aChildren.size();)
        {
            int nStatus;
            if (waitpid(m_aChildren[i], &nStatus, WNOHANG) != 0)
                m_aChildren.erase(m_aChildren.begin() + (long)i);
            else
                ++i;
        }
    }

    struct SXWindow
    {
        SWindowRecord *pWindow;
        unsigned long nWindow;
        bool bClosed;
    };

    bool m_bPressOnPicture = false;
    bool m_bHidden = false;
    int64_t m_nHiddenSince = 0, m_nHiddenTotal = 0;
    int64_t m_nNextFrame = 0;
    int64_t m_nLastPresented = 0;
    bool m_bVideo = false;
    bool m_bWayland = false;
    bool m_bFullscreen = false;
    void *m_pDisplay = nullptr; // the X display of the windows, while one was made
    std::vector<SXWindow> m_aXWindows;
    std::vector<SWindowRecord *> m_aWindows;
    CSdlSoundPlayer *m_pSound = nullptr;
    SDL_Cursor *m_pWaitCursor = nullptr;
    std::vector<pid_t> m_aChildren;
    std::wstring m_strTyped;
    size_t m_nTypedNext = 0;
    SWindowRecord *m_pTypedWindow = nullptr;
};
} // namespace

CPlatformBackend *PlatformCreateWindowedBackend() { return new (std::nothrow) CSdlBackend(); }
