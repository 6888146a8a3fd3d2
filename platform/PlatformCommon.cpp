// The backend-neutral half of the platform layer: start-up, window classes and windows, window
// properties, the message queue and dispatch, the input script, frame counting and screenshots,
// clock and sound dispatch, text conversion. The backends supply the window system itself.
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <unistd.h>

#include "platform/PlatformFiles.h"
#include "platform/PlatformInternal.h"

namespace
{
// A message that arrives while this many are waiting is dropped, and PushMessage returns false.
constexpr size_t QUEUE_CAPACITY = 256;
constexpr size_t ANSWER_CAPACITY = 64;
constexpr size_t SOUND_RECORD_CAPACITY = 1024;
constexpr size_t NARROW_PATH_BYTES = 4 * 1024;

// The path is held inline, so once the ring exists a request is recorded without allocating; a
// longer path is cut to fit.
struct SSoundRecord
{
    wchar_t szPath[K_MAX_PATH];
    bool bLoop;
    bool bPlayed;
};

// Everything here is put back by ResetState, which destroys the object and builds it anew. A new
// field therefore needs a default initialiser, and anything it owns through a raw pointer must be
// freed before the reset.
struct SPlatformState
{
    bool bInitialised = false;
    // The caller's options, except that PlatformInit replaces nWidth and nHeight with the size of
    // the fitted picture. The size asked stays in nSurfaceWidth and nSurfaceHeight.
    SPlatformOptions options;
    // Owned, and null until PlatformInit has succeeded. PlatformShutdown deletes it.
    CPlatformBackend *pBackend = nullptr;
    std::vector<std::pair<std::wstring, PFN_WINDOW_PROC>> aClasses;
    std::vector<SWindowRecord *> aWindows; // alive and dead, freed at shutdown

    SPlatformMessage aQueue[QUEUE_CAPACITY];
    // The head is the oldest message's index; the free slot is worked out from head and count, so
    // no tail is stored.
    size_t nQueueHead = 0, nQueueCount = 0;
    // Quitting is a flag and not a queued message, so it cannot be lost to a full queue and comes
    // out after the messages already waiting.
    bool bQuit = false;
    int nQuitCode = 0;

    std::vector<SScriptCommand> aScript;
    bool bHasScript = false;
    size_t nScriptNext = 0;
    int nScriptPhase = 0; // tap, click and key: 0 before the press, 1 before the release
    long nScriptWait = 0; // frames to run before the script goes on
    bool bScriptEnded = false;
    bool bButtonDown = false;
    // Covers the closes asked by the script's end and by the frame limit. The limit's test stays
    // true on each later peek, so without this flag each would post another WM_CLOSE.
    bool bClosePosted = false;

    int aAnswers[ANSWER_CAPACITY];
    size_t nAnswerHead = 0, nAnswerCount = 0;

    int nSurfaceWidth = 0, nSurfaceHeight = 0; // the size asked: the window's, the picture fitted in it

    int64_t nFrames = 0;
    bool bKeepFrames = false;
    // The last frame read back, at four bytes a pixel. It means something only while bHavePixels
    // is set.
    std::vector<uint8_t> aPixels;
    int nPixelsWidth = 0, nPixelsHeight = 0;
    bool bHavePixels = false;
    bool bSaidNoReadBack = false;
    bool bShotFailed = false; // a script shot that was not written

    std::vector<SSoundRecord> aSoundRing; // allocated once, at the first request
    // Running counts and not ring indices: a request's slot is its number modulo
    // SOUND_RECORD_CAPACITY, and the requests held are those from nSoundFirst up to nSoundTotal.
    size_t nSoundTotal = 0, nSoundFirst = 0;
    std::vector<SSoundRequest> aSoundView;
    std::vector<std::wstring> aOpenRequests;
};

SPlatformState g_platform;

// Stands in the idle backend before start-up and after shutdown, so the public functions call
// through it without testing for null.
CPlatformBackend *Backend() { return g_platform.pBackend ? g_platform.pBackend : PlatformIdleBackend(); }

// Compares the handle with the known records and never reads through it, so a stale handle does no
// harm here. Dead records stay allocated until the reset, so a new window cannot take over an old
// one's address meanwhile.
SWindowRecord *FindWindow(KWINDOW hWnd)
{
    if (!hWnd)
        return nullptr;
    for (SWindowRecord *p : g_platform.aWindows)
        if (p == hWnd)
            return p;
    return nullptr;
}

SWindowRecord *FindLiveWindow(KWINDOW hWnd)
{
    SWindowRecord *p = FindWindow(hWnd);
    return p && p->bAlive ? p : nullptr;
}

// The newest window still alive, found by searching backwards. Scripted input and close requests
// go to it; with no window left the result is null.
SWindowRecord *MainWindow()
{
    for (size_t i = g_platform.aWindows.size(); i-- > 0;)
        if (g_platform.aWindows[i]->bAlive)
            return g_platform.aWindows[i];
    return nullptr;
}

bool PushMessage(KWINDOW hWnd, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    SPlatformState &g = g_platform;
    if (g.nQueueCount == QUEUE_CAPACITY)
        return false; // as a full queue does: the message is lost
    // The slot wraps round the ring: with the head at 250 and 10 messages waiting, the next goes
    // into (250 + 10) % 256 = 4.
    g.aQueue[(g.nQueueHead + g.nQueueCount) % QUEUE_CAPACITY] = SPlatformMessage{hWnd, message, wParam, lParam};
    ++g.nQueueCount;
    return true;
}

bool PopMessage(SPlatformMessage *pMsg)
{
    SPlatformState &g = g_platform;
    if (g.nQueueCount == 0)
        return false;
    *pMsg = g.aQueue[g.nQueueHead];
    g.nQueueHead = (g.nQueueHead + 1) % QUEUE_CAPACITY;
    --g.nQueueCount;
    return true;
}

// The window manager's close button: WM_CLOSE to the window, or the quit message without one.
void PostClose()
{
    if (SWindowRecord *pMain = MainWindow())
        PushMessage(pMain, WM_CLOSE, 0, 0);
    else
        PlatformPostQuitMessage(0);
}

void PostCloseOnce()
{
    // Only callers of this function are held to one close. A close command in the script or an end
    // signal calls PostClose directly and still gets through.
    if (g_platform.bClosePosted)
        return;
    g_platform.bClosePosted = true;
    PostClose();
}

void PostMouse(uint32_t message, int x, int y)
{
    SPlatformState &g = g_platform;
    // The button state is updated before wParam is made, so a press and the moves after it carry
    // MK_LBUTTON while the release does not.
    if (message == WM_LBUTTONDOWN)
        g.bButtonDown = true;
    else if (message == WM_LBUTTONUP)
        g.bButtonDown = false;
    uint32_t wParam = g.bButtonDown ? MK_LBUTTON : 0;
    // x goes in the low 16 bits and y in the high 16: (10, 20) becomes 0x0014000A. A negative x is
    // masked to 16 bits so that it cannot spill into y; -1 becomes 0xFFFF.
    PushMessage(MainWindow(), message, wParam, ((uint32_t)x & 0xFFFF) | ((uint32_t)y & 0xFFFF) << 16);
}

// A scripted key: shift (when held) and the key go down, with the character typed after them as
// TranslateMessage would make it; at the release they come up in the reverse order.
void PostKey(const SScriptCommand &cmd, bool bPress)
{
    KWINDOW hWnd = MainWindow();
    const uint32_t dwKey = (uint32_t)cmd.nValue;
    if (bPress)
    {
        // For a key command nY holds modifier bits, 2 for control and 1 for shift, and nX holds
        // the character to type, or 0 for none.
        if (cmd.nY & 2)
            PushMessage(hWnd, WM_KEYDOWN, VK_CONTROL, 1);
        if (cmd.nY & 1)
            PushMessage(hWnd, WM_KEYDOWN, VK_SHIFT, 1);
        PushMessage(hWnd, WM_KEYDOWN, dwKey, 1);
        if (cmd.nX)
            PushMessage(hWnd, WM_CHAR, (uint32_t)cmd.nX, 1);
        return;
    }
    PushMessage(hWnd, WM_KEYUP, dwKey, 1 | KEY_WAS_DOWN | KEY_RELEASED);
    if (cmd.nY & 1)
        PushMessage(hWnd, WM_KEYUP, VK_SHIFT, 1 | KEY_WAS_DOWN | KEY_RELEASED);
    if (cmd.nY & 2)
        PushMessage(hWnd, WM_KEYUP, VK_CONTROL, 1 | KEY_WAS_DOWN | KEY_RELEASED);
}

// Defined near the end, in the second unnamed namespace; PlatformFramePresented calls it before
// that point.
void CountFrame();

// Writes the frame last kept by CountFrame. A failure does not stop the script: it is printed with
// the command's line and remembered for PlatformScriptShotFailed.
void SaveScriptShot(const SScriptCommand &cmd)
{
    std::string strError;
    if (!g_platform.bHavePixels)
        fprintf(stderr, "%s:%d: shot %s: no frame has been presented yet.\n", g_platform.options.strScript.c_str(),
                cmd.nLine, cmd.strFile.c_str());
    else if (!PlatformWritePng(cmd.strFile.c_str(), g_platform.aPixels.data(), g_platform.nPixelsWidth,
                               g_platform.nPixelsHeight, &strError))
        fprintf(stderr, "%s:%d: %s\n", g_platform.options.strScript.c_str(), cmd.nLine, strError.c_str());
    else
        return;
    g_platform.bShotFailed = true;
}

// Plays the script up to its next message or frame; true when it queued a message.
bool ScriptStep()
{
    // Called by PlatformPeekMessage once the queue is empty and no quit is pending, so the program
    // has taken one command's messages before the next command plays.
    SPlatformState &g = g_platform;
    if (!g.bHasScript)
        return false;
    // Goes round again after commands that need no frame, such as a shot, an answer or a wait of
    // 0. It ends when a command queues something or sets a wait, which CountFrame then counts
    // down.
    while (g.nScriptWait == 0)
    {
        if (g.nScriptNext >= g.aScript.size())
        {
            // The end is acted on once. With a frame limit set, the run goes on to that limit and
            // PlatformPeekMessage posts the close; otherwise the script's end closes the program.
            if (g.bScriptEnded)
                return false;
            g.bScriptEnded = true;
            if (g.options.nFrames >= 0)
                return false;
            PostCloseOnce();
            return true;
        }
        const SScriptCommand &cmd = g.aScript[g.nScriptNext];
        switch (cmd.eKind)
        {
        case SCRIPT_WAIT:
            // A wait of 3 leaves the loop and holds the script until three more frames have been
            // presented.
            g.nScriptWait = cmd.nValue;
            ++g.nScriptNext;
            break;
        case SCRIPT_TAP:
        case SCRIPT_CLICK:
        case SCRIPT_KEY:
            if (cmd.eKind == SCRIPT_KEY)
                PostKey(cmd, g.nScriptPhase == 0);
            else
                PostMouse(g.nScriptPhase == 0 ? WM_LBUTTONDOWN : WM_LBUTTONUP, cmd.nX, cmd.nY);
            // The command stays current after the press and is passed only after the release. Each
            // half is followed by one frame, so a tap takes two frames and the program can draw
            // the pressed state.
            if (g.nScriptPhase == 0)
                g.nScriptPhase = 1;
            else
            {
                g.nScriptPhase = 0;
                ++g.nScriptNext;
            }
            g.nScriptWait = 1;
            return true;
        case SCRIPT_DOWN:
        case SCRIPT_MOVE:
        case SCRIPT_UP:
            PostMouse(cmd.eKind == SCRIPT_DOWN ? WM_LBUTTONDOWN : cmd.eKind == SCRIPT_MOVE ? WM_MOUSEMOVE : WM_LBUTTONUP,
                      cmd.nX, cmd.nY);
            ++g.nScriptNext;
            // One frame per step, so a drag written as down, moves and up is seen as separate
            // positions.
            g.nScriptWait = 1;
            return true;
        case SCRIPT_SHOT:
            SaveScriptShot(cmd);
            ++g.nScriptNext;
            break;
        case SCRIPT_CLOSE:
            ++g.nScriptNext;
            PostClose();
            return true;
        case SCRIPT_ROTATE:
            ++g.nScriptNext;
            PushMessage(MainWindow(), WM_SETTINGCHANGE, 0, 0);
            return true;
        case SCRIPT_ANSWER:
            // The write position follows from head and count, as in the message queue. With the
            // ring full the answer is passed over, but the script still moves on.
            if (g.nAnswerCount < ANSWER_CAPACITY)
                g.aAnswers[(g.nAnswerHead + g.nAnswerCount++) % ANSWER_CAPACITY] = (int)cmd.nValue;
            ++g.nScriptNext;
            break;
        }
    }
    return false;
}

// Whether the script takes a shot before its next frame: then this frame must be kept. Answers,
// empty waits, close and rotate run no frame, so a shot after them still shows this one.
bool ScriptShotAhead()
{
    SPlatformState &g = g_platform;
    // While a wait or the second half of a press is outstanding, another frame comes before any
    // shot, so this one need not be read back.
    if (!g.bHasScript || g.nScriptWait != 0 || g.nScriptPhase != 0)
        return false;
    for (size_t i = g.nScriptNext; i < g.aScript.size(); ++i)
    {
        const SScriptCommand &cmd = g.aScript[i];
        if (cmd.eKind == SCRIPT_SHOT)
            return true;
        if (cmd.eKind != SCRIPT_ANSWER && cmd.eKind != SCRIPT_CLOSE && cmd.eKind != SCRIPT_ROTATE &&
            !(cmd.eKind == SCRIPT_WAIT && cmd.nValue == 0))
            return false;
    }
    return false;
}

// The answer given to the backend when no scripted one replaces it. The mask strips the icon and
// default-button bits, leaving the set of buttons.
int DefaultAnswer(uint32_t dwFlags)
{
    switch (dwFlags & MB_TYPEMASK)
    {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

// The next scripted answer: one queued already, or an answer command the script is about to
// play (a box shown during start-up comes before the first message is taken).
bool TakeAnswer(int *pAnswer)
{
    SPlatformState &g = g_platform;
    // Queued answers stand earlier in the script, so the script itself is looked at only when none
    // is left, and only if the very next command is an answer. Taking it moves nScriptNext on, so
    // ScriptStep will not queue it again.
    if (g.nAnswerCount == 0 && g.bHasScript && g.nScriptWait == 0 && g.nScriptPhase == 0 &&
        g.nScriptNext < g.aScript.size() && g.aScript[g.nScriptNext].eKind == SCRIPT_ANSWER)
    {
        *pAnswer = (int)g.aScript[g.nScriptNext++].nValue;
        return true;
    }
    // *pAnswer is left untouched, so the caller's default stands.
    if (g.nAnswerCount == 0)
        return false;
    *pAnswer = g.aAnswers[g.nAnswerHead];
    g.nAnswerHead = (g.nAnswerHead + 1) % ANSWER_CAPACITY;
    --g.nAnswerCount;
    return true;
}

// Frees the window records and rebuilds the state in place, so references to g_platform stay
// usable. The backend is not deleted here: callers must have shut it down and deleted it first, or
// it leaks.
void ResetState()
{
    for (SWindowRecord *p : g_platform.aWindows)
        delete p;
    g_platform.~SPlatformState();
    new (&g_platform) SPlatformState();
}

void RecordSound(const wchar_t *szPath, bool bLoop, bool bPlayed)
{
    SPlatformState &g = g_platform;
    if (g.aSoundRing.empty())
        g.aSoundRing.resize(SOUND_RECORD_CAPACITY);
    // When the ring is full the oldest request is given up. With nSoundFirst 476 and nSoundTotal
    // 1500, 1024 are held; nSoundFirst moves to 477 and the new request takes slot 1500 % 1024 =
    // 476, the one just released.
    size_t nCount = g.nSoundTotal - g.nSoundFirst;
    if (nCount == SOUND_RECORD_CAPACITY)
        ++g.nSoundFirst;
    SSoundRecord &r = g.aSoundRing[g.nSoundTotal % SOUND_RECORD_CAPACITY];
    ++g.nSoundTotal;
    size_t n = 0;
    // Stops one short of K_MAX_PATH to leave room for the terminator. A null path, which means a
    // stop, is stored as an empty string.
    if (szPath)
        for (; szPath[n] && n + 1 < K_MAX_PATH; ++n)
            r.szPath[n] = szPath[n];
    r.szPath[n] = 0;
    r.bLoop = bLoop;
    r.bPlayed = bPlayed;
}
} // namespace

// ---- text -----------------------------------------------------------------------------------

bool PlatformToUtf8(const wchar_t *sz, char *szOut, size_t nOut)
{
    // Without a buffer nothing can be written, not even a terminator. In all other cases szOut
    // ends up terminated, and a null sz gives an empty string and true.
    if (!szOut || nOut == 0)
        return false;
    size_t n = 0;
    for (; sz && *sz; ++sz)
    {
        uint32_t c = (uint32_t)*sz;
        // Surrogates and values past U+10FFFF have no UTF-8 form and become U+FFFD. A negative
        // wchar_t lands here too, as the cast makes it very large.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        char a[4];
        size_t k;
        // The lead byte tells the length and each later byte carries six bits. U+20AC takes three
        // bytes: 0xE0 | 2 = E2, 0x80 | 0x02 = 82, 0x80 | 0x2C = AC.
        if (c < 0x80)
            a[0] = (char)c, k = 1;
        else if (c < 0x800)
            a[0] = (char)(0xC0 | c >> 6), a[1] = (char)(0x80 | (c & 0x3F)), k = 2;
        else if (c < 0x10000)
            a[0] = (char)(0xE0 | c >> 12), a[1] = (char)(0x80 | ((c >> 6) & 0x3F)), a[2] = (char)(0x80 | (c & 0x3F)),
            k = 3;
        else
            a[0] = (char)(0xF0 | c >> 18), a[1] = (char)(0x80 | ((c >> 12) & 0x3F)),
            a[2] = (char)(0x80 | ((c >> 6) & 0x3F)), a[3] = (char)(0x80 | (c & 0x3F)), k = 4;
        // A character is written whole or not at all, with a byte kept for the terminator. In a
        // 4-byte buffer, 'a' followed by U+20AC would need 1 + 3 + 1 = 5, so the text is cut to
        // "a" and the result is false.
        if (n + k + 1 > nOut)
        {
            szOut[n] = 0;
            return false;
        }
        memcpy(szOut + n, a, k);
        n += k;
    }
    szOut[n] = 0;
    return true;
}

FILE *PlatformFopen(const wchar_t *szPath, const char *szMode)
{
    // Four bytes is the longest UTF-8 character, so any path shorter than K_MAX_PATH fits with its
    // terminator; one too long makes the conversion fail and is never opened in cut form.
    char szNarrow[K_MAX_PATH * 4];
    if (!szPath || !szMode || !PlatformToUtf8(szPath, szNarrow, sizeof(szNarrow)))
        return nullptr;
    return fopen(szNarrow, szMode);
}

EPlatformOpen PlatformOpenRegular(const wchar_t *szPath, FILE **ppFile, uint64_t *pnSize, std::string *pstrWhy)
{
    char szNarrow[K_MAX_PATH * 4];
    if (!szPath || !PlatformToUtf8(szPath, szNarrow, sizeof(szNarrow)))
    {
        *ppFile = nullptr;
        if (pstrWhy)
            *pstrWhy = "the path cannot be written as a file name";
        return PLATFORM_UNREADABLE;
    }
    // The narrow path selects the other overload, which does the opening.
    return PlatformOpenRegular(szNarrow, ppFile, pnSize, pstrWhy);
}

// Converts the path and hands over to the narrow overload. A path that cannot be converted gives
// null, with the reason in pstrWhy when the caller asked for it.
FILE *PlatformOpenAppend(const wchar_t *szPath, bool bEmpty, std::string *pstrWhy)
{
    char szNarrow[K_MAX_PATH * 4];
    if (!szPath || !PlatformToUtf8(szPath, szNarrow, sizeof(szNarrow)))
    {
        if (pstrWhy)
            *pstrWhy = "the path cannot be written as a file name";
        return nullptr;
    }
    return PlatformOpenAppend(szNarrow, bEmpty, pstrWhy);
}

std::string PlatformToUtf8(const wchar_t *sz)
{
    size_t nLen = sz ? wcslen(sz) : 0;
    // Sized for the worst case, so the conversion cannot run out of room and its result needs no
    // check. The spare bytes are trimmed off afterwards.
    std::string str(nLen * 4 + 1, '\0');
    PlatformToUtf8(sz, &str[0], str.size());
    str.resize(strlen(str.c_str()));
    return str;
}

std::wstring PlatformFromUtf8(const char *sz)
{
    // Strict UTF-8 (RFC 3629): only the shortest form of a Unicode scalar value is a character.
    // Anything else becomes U+FFFD: a stray continuation byte or a byte no character starts with
    // on its own, and a sequence cut short, overlong, a surrogate or past U+10FFFF as one.
    std::wstring str;
    const unsigned char *p = (const unsigned char *)(sz ? sz : "");
    while (*p)
    {
        uint32_t c = *p++;
        // ASCII stands for itself. From here on, c is a lead byte or an error.
        if (c < 0x80)
        {
            str += (wchar_t)c;
            continue;
        }
        int nMore;
        // The smallest value that needs this many bytes; anything below it was written overlong.
        // E0 80 80 decodes to 0, under 0x800, and so becomes U+FFFD.
        uint32_t dwMin;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII, and F5
        // upwards because they would pass U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF)
            nMore = 1, dwMin = 0x80, c &= 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            nMore = 2, dwMin = 0x800, c &= 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            nMore = 3, dwMin = 0x10000, c &= 0x07;
        else
        {
            str += (wchar_t)0xFFFD;
            continue;
        }
        bool bOk = true;
        for (int i = 0; i < nMore; ++i, ++p)
        {
            // The terminating zero is no continuation byte, so the text's end is never passed.
            if ((*p & 0xC0) != 0x80)
            {
                // p stays on the byte that broke the sequence, so that byte is read afresh: E2 82
                // 41 gives one U+FFFD and then 'A'.
                bOk = false;
                break;
            }
            c = c << 6 | (*p & 0x3F);
        }
        // Catches what the lead byte alone cannot rule out: ED A0 80 is the surrogate D800, and F4
        // 90 80 80 is 0x110000.
        if (c < dwMin || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            bOk = false;
        str += bOk ? (wchar_t)c : (wchar_t)0xFFFD;
    }
    return str;
}

// ---- start-up -------------------------------------------------------------------------------

bool PlatformInit(const SPlatformOptions &options, std::string *pError)
{
    std::string strError;
    // Starting again ends the earlier run first. Its windows and backend go, and handles from it
    // must not be used any more.
    if (g_platform.bInitialised)
        PlatformShutdown();
    // This also forgets window classes registered earlier, so PlatformRegisterClass has to be
    // called after PlatformInit.
    ResetState();
    SPlatformState &g = g_platform;
    if (options.nWidth < 1 || options.nHeight < 1 || options.nWidth > 16384 || options.nHeight > 16384)
    {
        if (pError)
            *pError = "The screen size " + std::to_string(options.nWidth) + "x" + std::to_string(options.nHeight) +
                      " is out of range.";
        return false;
    }
    // The backend stays in this local until nothing more can fail. ResetState does not know of it,
    // so each failure path below has to delete it.
    CPlatformBackend *pBackend = options.bHeadless ? PlatformCreateHeadlessBackend() : PlatformCreateWindowedBackend();
    if (!pBackend || !pBackend->Init(options, &strError))
    {
        // Shutdown is not called for a backend whose Init failed; the script failure further down
        // does call it, because by then Init has succeeded.
        delete pBackend;
        ResetState();
        if (pError)
            *pError = strError.empty() ? "The platform could not be started." : strError;
        return false;
    }
    g.options = options;
    g.nSurfaceWidth = options.nWidth;
    g.nSurfaceHeight = options.nHeight;
    // Full screen: the screen is the largest picture of the game's proportions on the desktop,
    // so the orientation follows the desktop's and the bars left over are the window's.
    // Without a desktop (headless) the screen keeps its size.
    int nDesktopWidth = 0, nDesktopHeight = 0;
    // On a 1920x1080 desktop the height is the limit, so the 480 by 320 shape gives 1620x1080.
    // Only the options change; the surface size stays as asked.
    if (options.bFullscreen && pBackend->DesktopSize(&nDesktopWidth, &nDesktopHeight) && nDesktopWidth > 0 &&
        nDesktopHeight > 0 && nDesktopWidth <= 16384 && nDesktopHeight <= 16384)
    {
        const bool bPortrait = nDesktopWidth < nDesktopHeight;
        SPlatformRect r = PlatformFitPicture(bPortrait ? 320 : 480, bPortrait ? 480 : 320, nDesktopWidth, nDesktopHeight);
        g.options.nWidth = r.nWidth;
        g.options.nHeight = r.nHeight;
    }
    // At any size the screen is the largest picture of the game's proportions that fits (landscape
    // unless the size is taller than wide); the window, or the headless surface, keeps the size
    // asked, with bars beside the picture, as after a resize.
    {
        // Asked for 800x600, the screen becomes 800x533 while the surface keeps 800x600. A size
        // already fitted to the desktop has the right proportions and comes through unchanged.
        const bool bPortrait = g.options.nWidth < g.options.nHeight;
        const SPlatformRect r =
            PlatformFitPicture(bPortrait ? 320 : 480, bPortrait ? 480 : 320, g.options.nWidth, g.options.nHeight);
        g.options.nWidth = r.nWidth;
        g.options.nHeight = r.nHeight;
    }
    const int nWidth = g.options.nWidth, nHeight = g.options.nHeight;
    if (!options.strScript.empty())
    {
        // Read only now because the reader is given the final picture size, which the fitting
        // above settles.
        if (!PlatformReadScript(options.strScript, nWidth, nHeight, &g.aScript, &strError))
        {
            pBackend->Shutdown();
            delete pBackend;
            ResetState();
            if (pError)
                *pError = strError;
            return false;
        }
        // Clicks name surface pixels: the picture's own lie within the bars.
        const SPlatformRect rPicture = PlatformFitPicture(nWidth, nHeight, g.nSurfaceWidth, g.nSurfaceHeight);
        // Afterwards all mouse commands hold coordinates within the picture, so PostMouse treats
        // them alike. For an 800x533 picture on an 800x600 surface the top bar is 33 high, and a
        // click at y 100 becomes 67.
        for (SScriptCommand &cmd : g.aScript)
            if (cmd.eKind == SCRIPT_TAP || cmd.eKind == SCRIPT_DOWN || cmd.eKind == SCRIPT_MOVE || cmd.eKind == SCRIPT_UP)
                PlatformLogicalToWindow(nWidth, nHeight, cmd.nX, cmd.nY, &cmd.nX, &cmd.nY);
            else if (cmd.eKind == SCRIPT_CLICK)
                cmd.nX -= rPicture.nX, cmd.nY -= rPicture.nY;
    }
    // Without a script a headless run plays an empty one: it ends at once unless --frames is given.
    g.bHasScript = !options.strScript.empty() || options.bHeadless;
    g.bKeepFrames = !options.strScreenshot.empty();
    for (const SScriptCommand &cmd : g.aScript)
        if (cmd.eKind == SCRIPT_SHOT)
            g.bKeepFrames = true;
    // Room for a whole frame is taken at the start, so a read-back of this size need not grow the
    // buffer.
    if (g.bKeepFrames)
        g.aPixels.reserve((size_t)nWidth * nHeight * 4);
    // Until this line Backend() still returns the idle backend. The state is published only when
    // start-up can no longer fail.
    g.pBackend = pBackend;
    g.bInitialised = true;
    // From here on the program can end in order, so a signal asks for that.
    PlatformCatchEndSignals(true);
    return true;
}

void PlatformShutdown()
{
    PlatformCatchEndSignals(false);
    SPlatformState &g = g_platform;
    // Native windows go before the backend that made them. Their window procedures are not called,
    // so no WM_DESTROY is sent here; a program that needs it must destroy its windows itself
    // first.
    for (SWindowRecord *p : g.aWindows)
        if (p->bAlive)
        {
            Backend()->DestroyNativeWindow(p);
            p->bAlive = false;
        }
    if (g.pBackend)
    {
        g.pBackend->Shutdown();
        delete g.pBackend;
        g.pBackend = nullptr;
    }
    ResetState();
}

bool PlatformIsHeadless() { return Backend()->IsHeadless(); }
const SPlatformOptions &PlatformGetOptions() { return g_platform.options; }

bool PlatformGetModulePath(wchar_t *szOut, size_t nChars)
{
    if (!szOut || nChars == 0)
        return false;
#ifdef __EMSCRIPTEN__
    // The page's files are laid out under this folder, as an installed copy's.
    char szPath[] = "/kalto/kalto";
    ssize_t n = (ssize_t)strlen(szPath);
#else
    char szPath[PATH_MAX + 1];
    // readlink does not terminate its result and may fill all PATH_MAX bytes; the buffer's extra
    // byte leaves room for the zero written below.
    ssize_t n = readlink("/proc/self/exe", szPath, PATH_MAX);
#endif
    if (n <= 0)
        return false;
    szPath[n] = 0;
    // The first call only measures, and returns (size_t)-1 if the bytes are not valid in the
    // current locale.
    size_t nWide = mbstowcs(nullptr, szPath, 0);
    std::wstring strWide;
    if (nWide != (size_t)-1)
    {
        // One more character for the terminator mbstowcs writes, taken off again after the
        // conversion.
        strWide.resize(nWide + 1);
        mbstowcs(&strWide[0], szPath, nWide + 1);
        strWide.resize(nWide);
    }
    else
        strWide = PlatformFromUtf8(szPath); // the C locale knows no bytes above 127
    // A path that does not fit is refused and not cut, and szOut is left as it was.
    if (strWide.size() + 1 > nChars)
        return false;
    wcscpy(szOut, strWide.c_str());
    return true;
}

// The fitted picture's size, in which the program draws. The window may be larger, with bars round
// the picture.
int PlatformScreenWidth() { return g_platform.options.nWidth; }
int PlatformScreenHeight() { return g_platform.options.nHeight; }

// ---- classes and windows --------------------------------------------------------------------

bool PlatformRegisterClass(const wchar_t *szClass, PFN_WINDOW_PROC pfnProc)
{
    if (!szClass || !pfnProc)
        return false;
    // A name can be registered once; a second attempt leaves the first procedure in place.
    for (auto &c : g_platform.aClasses)
        if (c.first == szClass)
            return false;
    g_platform.aClasses.emplace_back(szClass, pfnProc);
    return true;
}

// Windows already made from the class keep working, since each record holds its own copy of the
// procedure pointer.
bool PlatformUnregisterClass(const wchar_t *szClass)
{
    if (!szClass)
        return false;
    auto &a = g_platform.aClasses;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].first == szClass)
        {
            a.erase(a.begin() + (long)i);
            return true;
        }
    return false;
}

KWINDOW PlatformCreateWindow(const wchar_t *szClass, const wchar_t *szTitle, uint32_t dwStyle, int x, int y, int w,
                             int h)
{
    PFN_WINDOW_PROC pfnProc = nullptr;
    for (auto &c : g_platform.aClasses)
        if (szClass && c.first == szClass)
            pfnProc = c.second;
    if (!pfnProc)
        return nullptr;
    SWindowRecord *p = new (std::nothrow) SWindowRecord();
    if (!p)
        return nullptr;
    p->bAlive = true;
    p->bDestroying = false;
    p->pfnProc = pfnProc;
    p->dwStyle = dwStyle;
    p->nX = x;
    p->nY = y;
    // A width or height of zero or less means the screen's.
    p->nWidth = w > 0 ? w : PlatformScreenWidth();
    p->nHeight = h > 0 ? h : PlatformScreenHeight();
    // A window of the screen's size is made at the size asked, the picture fitted between bars.
    const bool bScreen = p->nWidth == PlatformScreenWidth() && p->nHeight == PlatformScreenHeight();
    // nWidth and nHeight remain the logical size and later give PlatformPictureRect its shape;
    // only the native size takes in the bars. With an 800x533 screen asked for as 800x600, the
    // native window is 800x600.
    p->nNativeWidth = bScreen && g_platform.nSurfaceWidth > 0 ? g_platform.nSurfaceWidth : p->nWidth;
    p->nNativeHeight = bScreen && g_platform.nSurfaceHeight > 0 ? g_platform.nSurfaceHeight : p->nHeight;
    p->nOuterWidth = p->nNativeWidth;
    p->nOuterHeight = p->nNativeHeight;
    p->placement = SWindowPlacement{};
    p->placement.nNormalWidth = p->nNativeWidth;
    p->placement.nNormalHeight = p->nNativeHeight;
    p->bDamaged = false;
    p->bShown = false;
    p->strTitle = szTitle ? szTitle : L"";
    p->pNative = nullptr;
    // The record is filled in before the backend sees it and joins the list only on success. Until
    // then lookups by handle do not find the window, and its procedure is sent no message by this
    // function.
    if (!Backend()->CreateNativeWindow(p))
    {
        delete p;
        return nullptr;
    }
    g_platform.aWindows.push_back(p);
    return p;
}

void PlatformDestroyWindow(KWINDOW hWnd)
{
    SWindowRecord *p = FindLiveWindow(hWnd);
    if (!p || p->bDestroying)
        return;
    // Set before the procedure runs, so that a second destroy call made while handling WM_DESTROY
    // returns at once.
    p->bDestroying = true;
    // The window still counts as alive here, so the procedure can read and remove its properties.
    // They are cleared only afterwards.
    p->pfnProc(p, WM_DESTROY, 0, 0);
    Backend()->DestroyNativeWindow(p);
    // Drops the pointers without freeing what they point to; that is up to whoever set them. The
    // record itself stays, and messages still queued for it are discarded at dispatch.
    p->aProps.clear();
    p->bAlive = false;
}

bool PlatformGetWindowSize(KWINDOW hWnd, int *pWidth, int *pHeight)
{
    // Also the size a window had when it was closed.
    SWindowRecord *p = FindWindow(hWnd);
    if (!p || !pWidth || !pHeight)
        return false;
    *pWidth = p->nOuterWidth;
    *pHeight = p->nOuterHeight;
    return true;
}

void PlatformSetWindowSize(KWINDOW hWnd, int nWidth, int nHeight)
{
    // Sizes of zero or less are ignored. The record is not touched here: the new size is the
    // backend's to report.
    if (SWindowRecord *p = FindLiveWindow(hWnd))
        if (nWidth > 0 && nHeight > 0)
            Backend()->SetNativeSize(p, nWidth, nHeight);
}

bool PlatformIsWindowMaximised(KWINDOW hWnd)
{
    // Looks among closed windows too, so the last state can still be read after the window has
    // gone.
    SWindowRecord *p = FindWindow(hWnd);
    return p && p->placement.bMaximised;
}

void PlatformMaximiseWindow(KWINDOW hWnd)
{
    if (SWindowRecord *p = FindLiveWindow(hWnd))
        Backend()->MaximiseNativeWindow(p);
}

// Reads and clears the flag, so a caller that gets true must repaint: the next call returns false
// until new damage is marked.
bool PlatformTakeWindowDamage(KWINDOW hWnd)
{
    SWindowRecord *p = FindLiveWindow(hWnd);
    if (!p || !p->bDamaged)
        return false;
    p->bDamaged = false;
    return true;
}

SPlatformRect PlatformFitPicture(int nShapeWidth, int nShapeHeight, int nAreaWidth, int nAreaHeight)
{
    // With no usable shape the picture is the whole area, and negative sizes count as 0.
    if (nShapeWidth < 1 || nShapeHeight < 1 || nAreaWidth < 1 || nAreaHeight < 1)
        return SPlatformRect{0, 0, nAreaWidth > 0 ? nAreaWidth : 0, nAreaHeight > 0 ? nAreaHeight : 0};
    // In whole numbers, so that an area of the shape's own proportions is covered exactly.
    const int64_t nW = nShapeWidth, nH = nShapeHeight, nAW = nAreaWidth, nAH = nAreaHeight;
    int64_t nFitW = nAW, nFitH = nAH;
    // Compares the proportions by cross-multiplying, without fractions. For 480x320 in 800x600,
    // 800 * 320 = 256000 is at most 600 * 480 = 288000, so the width is the limit and the height
    // is (256000 + 240) / 480 = 533, rounded to nearest.
    if (nAW * nH <= nAH * nW)
        nFitH = (nAW * nH + nW / 2) / nW;
    else
        nFitW = (nAH * nW + nH / 2) / nH;
    // Rounding can reach 0 for an extreme shape: 1000x1 in 100x100 gives a height of 600 / 1000 =
    // 0, which is raised to 1.
    nFitW = nFitW < 1 ? 1 : nFitW > nAW ? nAW : nFitW;
    nFitH = nFitH < 1 ? 1 : nFitH > nAH ? nAH : nFitH;
    // An odd remainder puts the smaller bar at the left or top: 600 - 533 = 67 gives 33 above and
    // 34 below.
    return SPlatformRect{(int)((nAW - nFitW) / 2), (int)((nAH - nFitH) / 2), (int)nFitW, (int)nFitH};
}

SPlatformRect PlatformPictureRect(KWINDOW hWnd, int nDrawableWidth, int nDrawableHeight)
{
    SWindowRecord *p = FindLiveWindow(hWnd);
    if (!p)
        return SPlatformRect{0, 0, nDrawableWidth, nDrawableHeight};
    // The shape is the window's logical size, so the proportions hold whatever size the drawable
    // has after a resize.
    return PlatformFitPicture(p->nWidth, p->nHeight, nDrawableWidth, nDrawableHeight);
}

void PlatformShowWindow(KWINDOW hWnd)
{
    if (SWindowRecord *p = FindLiveWindow(hWnd))
    {
        Backend()->ShowNativeWindow(p);
        p->bShown = true;
    }
}

void PlatformSetForegroundWindow(KWINDOW hWnd)
{
    if (SWindowRecord *p = FindLiveWindow(hWnd))
        Backend()->RaiseNativeWindow(p);
}

void PlatformSetFullScreen(KWINDOW hWnd, bool bHideShell) {}

void PlatformToggleFullScreen(KWINDOW hWnd)
{
    if (SWindowRecord *p = FindLiveWindow(hWnd))
        Backend()->ToggleFullScreen(p);
}

bool PlatformSetWindowIcon(KWINDOW hWnd, const wchar_t *szPngPath)
{
    SWindowRecord *p = FindLiveWindow(hWnd);
    if (!p)
        return false;
    // No icon is shown without a window system, so this reports success without looking at the
    // path or the file.
    if (Backend()->IsHeadless())
        return true;
    char szNarrow[NARROW_PATH_BYTES];
    std::vector<uint8_t> aRgba;
    int nWidth = 0, nHeight = 0;
    // The order matters: each step uses what the one before produced, and the first failure ends
    // the chain with false.
    return szPngPath && PlatformToUtf8(szPngPath, szNarrow, sizeof(szNarrow)) &&
           PlatformReadPng(szNarrow, &aRgba, &nWidth, &nHeight) &&
           Backend()->SetNativeIcon(p, aRgba.data(), nWidth, nHeight);
}

// Setting an existing name replaces its pointer without freeing the old value. The window stores
// the pointer only and does not own what it points to.
bool PlatformSetProp(KWINDOW hWnd, const wchar_t *szName, void *pValue)
{
    SWindowRecord *p = FindLiveWindow(hWnd);
    if (!p || !szName)
        return false;
    for (auto &prop : p->aProps)
        if (prop.first == szName)
        {
            prop.second = pValue;
            return true;
        }
    p->aProps.emplace_back(szName, pValue);
    return true;
}

// Null can mean an unknown name, a dead window or a stored null; the caller cannot tell them
// apart.
void *PlatformGetProp(KWINDOW hWnd, const wchar_t *szName)
{
    SWindowRecord *p = FindLiveWindow(hWnd);
    if (!p || !szName)
        return nullptr;
    for (auto &prop : p->aProps)
        if (wcscmp(prop.first.c_str(), szName) == 0)
            return prop.second;
    return nullptr;
}

// Hands back the stored pointer, so the caller can release what it refers to.
void *PlatformRemoveProp(KWINDOW hWnd, const wchar_t *szName)
{
    SWindowRecord *p = FindLiveWindow(hWnd);
    if (!p || !szName)
        return nullptr;
    for (size_t i = 0; i < p->aProps.size(); ++i)
        if (p->aProps[i].first == szName)
        {
            void *pValue = p->aProps[i].second;
            p->aProps.erase(p->aProps.begin() + (long)i);
            return pValue;
        }
    return nullptr;
}

// ---- messages -------------------------------------------------------------------------------

bool PlatformPeekMessage(SPlatformMessage *pMsg)
{
    SPlatformState &g = g_platform;
    if (!pMsg)
        return false;
    // A negative nFrames means no limit. Reaching the limit only asks the window to close; the
    // loop goes on until the quit message comes out.
    if (g.options.nFrames >= 0 && g.nFrames >= g.options.nFrames)
        PostCloseOnce();
    // Asked to end by a signal: as the close button, so the game is saved.
    if (PlatformTakeEndSignal())
        PostClose();
    // Order of sources: the queue, then a pending quit, then the script, then the window system.
    // Messages already queued are thus handled before the program is told to quit.
    if (PopMessage(pMsg))
        return true;
    if (g.bQuit)
    {
        // Cleared first, so each request to quit yields one WM_QUIT.
        g.bQuit = false;
        *pMsg = SPlatformMessage{nullptr, WM_QUIT, (uint32_t)g.nQuitCode, 0};
        return true;
    }
    // ScriptStep can return true with nothing queued: closing without a window sets bQuit instead.
    // PopMessage then fails, the backend is polled, and the next peek can deliver the quit.
    if (ScriptStep() && PopMessage(pMsg))
        return true;
    return Backend()->PollNative(pMsg);
}

void PlatformTranslateMessage(const SPlatformMessage *pMsg) {}

bool PlatformWaitForFrame(uint32_t dwStillMs)
{
    SPlatformState &g = g_platform;
    // What is queued already comes first.
    if (g.nQueueCount || g.bQuit)
        return false;
    // A script counts its waits in frames, and --frames its run.
    if ((g.bHasScript && (g.nScriptNext < g.aScript.size() || g.nScriptWait > 0)) || g.options.nFrames >= 0)
        dwStillMs = 0;
#ifdef __EMSCRIPTEN__
    // A direct call: the page's loop sleeps here, and only direct calls may lead to the sleep.
    if (!Backend()->IsHeadless())
        return PlatformWebWaitForFrame(dwStillMs);
#endif
    return Backend()->WaitForFrame(dwStillMs);
}

intptr_t PlatformDispatchMessage(const SPlatformMessage *pMsg)
{
    if (!pMsg || pMsg->message == WM_QUIT)
        return 0;
    // The window may have been destroyed while its message was waiting; such messages are dropped,
    // as are those addressed to no window.
    SWindowRecord *p = FindLiveWindow(pMsg->hWnd);
    if (!p)
        return 0;
    return p->pfnProc(p, pMsg->message, pMsg->wParam, pMsg->lParam);
}

// A second request before the first is delivered overwrites the exit code, and only one WM_QUIT
// comes out.
void PlatformPostQuitMessage(int nExitCode)
{
    g_platform.bQuit = true;
    g_platform.nQuitCode = nExitCode;
}

void PlatformPostMessage(KWINDOW hWnd, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    // WM_QUIT becomes the quit flag, so it keeps its place behind all queued messages.
    if (message == WM_QUIT)
        PlatformPostQuitMessage((int)wParam);
    else
        PushMessage(hWnd, message, wParam, lParam);
}

intptr_t PlatformDefWindowProc(KWINDOW hWnd, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    // Closing destroys the window by default. A window procedure that wants to ask first, or to
    // stay open, must handle WM_CLOSE without passing it on.
    if (message == WM_CLOSE)
        PlatformDestroyWindow(hWnd);
    return 0;
}

void PlatformSetCapture(KWINDOW hWnd)
{
    if (FindLiveWindow(hWnd))
        Backend()->SetCapture(true);
}

void PlatformReleaseCapture() { Backend()->SetCapture(false); }

int PlatformMessageBox(KWINDOW hOwner, const wchar_t *szText, const wchar_t *szCaption, uint32_t dwFlags)
{
    int nAnswer = DefaultAnswer(dwFlags);
    // Only a headless run uses up scripted answers. If there is none, nAnswer keeps the default
    // for the box's buttons.
    if (Backend()->IsHeadless())
        TakeAnswer(&nAnswer);
    return Backend()->MessageBox(PlatformToUtf8(szText), PlatformToUtf8(szCaption), dwFlags, nAnswer);
}

void PlatformBeginWaitCursor() { Backend()->SetWaitCursor(true); }
void PlatformEndWaitCursor() { Backend()->SetWaitCursor(false); }

// ---- clock ----------------------------------------------------------------------------------

bool PlatformQueryPerformanceCounter(int64_t *pCount) { return pCount && Backend()->QueryCounter(pCount); }
bool PlatformQueryPerformanceFrequency(int64_t *pFrequency)
{
    return pFrequency && Backend()->QueryFrequency(pFrequency);
}

uint32_t PlatformGetTickCount()
{
    int64_t nCount = 0, nFrequency = 1;
    if (!Backend()->QueryCounter(&nCount) || !Backend()->QueryFrequency(&nFrequency) || nFrequency <= 0)
        return 0;
    // Whole seconds and the remainder are converted apart, so that the full count is never
    // multiplied by 1000 and cannot overflow that way. At 1000000000 ticks a second, 2500000000
    // gives 2000 + 500 = 2500. The result wraps after about 49.7 days, so intervals should be
    // taken by unsigned subtraction.
    return (uint32_t)((nCount / nFrequency) * 1000 + (nCount % nFrequency) * 1000 / nFrequency);
}

// ---- sound and open verb --------------------------------------------------------------------

int PlatformPlaySound(const wchar_t *szPath, uint32_t dwFlags)
{
    char szNarrow[NARROW_PATH_BYTES];
    // A null or empty path asks for the current sound to stop.
    bool bStop = !szPath || !*szPath;
    int nResult = 0;
    if (bStop)
        nResult = Backend()->PlaySound(nullptr, nullptr, dwFlags);
    else if (PlatformToUtf8(szPath, szNarrow, sizeof(szNarrow)))
        nResult = Backend()->PlaySound(szPath, szNarrow, dwFlags);
    // Stops and failed requests are recorded as well; a stop has an empty path and never counts as
    // looping. A path that could not be converted leaves nResult at 0 and is recorded as not
    // played.
    if (Backend()->IsHeadless())
        RecordSound(bStop ? nullptr : szPath, !bStop && (dwFlags & SND_LOOP) != 0, nResult != 0);
    return nResult;
}

bool PlatformOpenAudioDevice(int *pnRate)
{
    int nRate = 0;
    // *pnRate is written only on success, and a backend that reports no positive rate counts as
    // failed.
    if (!Backend()->OpenAudioDevice(&nRate) || nRate <= 0)
        return false;
    if (pnRate)
        *pnRate = nRate;
    return true;
}

void PlatformSetAudioMix(PFN_AUDIO_MIX pfnMix, void *pUser) { Backend()->SetAudioMix(pfnMix, pUser); }
void PlatformLockAudioDevice() { Backend()->LockAudioDevice(); }
void PlatformUnlockAudioDevice() { Backend()->UnlockAudioDevice(); }

// Adds to the same record as PlatformPlaySound but plays nothing itself. Outside a headless run it
// does nothing.
void PlatformNoteSound(const wchar_t *szPath, bool bLoop, bool bPlayed)
{
    if (!Backend()->IsHeadless())
        return;
    char szNarrow[NARROW_PATH_BYTES];
    if (szPath && *szPath && PlatformToUtf8(szPath, szNarrow, sizeof(szNarrow)))
    {
        // Only the file name is printed, so the log does not depend on where the files lie.
        const char *szName = strrchr(szNarrow, '/');
        fprintf(stderr, "[sound] %s%s\n", szName ? szName + 1 : szNarrow, bLoop ? " loop" : "");
    }
    RecordSound(szPath && *szPath ? szPath : nullptr, bLoop, bPlayed);
}

// Rebuilds the view from oldest to newest and returns a reference to it. The contents change at
// the next call and at PlatformClearSoundRequests, so a caller that needs them longer must copy
// them.
const std::vector<SSoundRequest> &PlatformSoundRequests()
{
    SPlatformState &g = g_platform;
    g.aSoundView.clear();
    for (size_t i = g.nSoundFirst; i < g.nSoundTotal; ++i)
    {
        const SSoundRecord &r = g.aSoundRing[i % SOUND_RECORD_CAPACITY];
        g.aSoundView.push_back(SSoundRequest{r.szPath, r.bLoop, r.bPlayed});
    }
    return g.aSoundView;
}

void PlatformClearSoundRequests()
{
    // Moving the start up to the total empties the record while the ring stays allocated and the
    // numbering runs on.
    g_platform.nSoundFirst = g_platform.nSoundTotal;
    g_platform.aSoundView.clear();
}

bool PlatformShellOpen(const wchar_t *szAddress)
{
    // A leading '-' is refused because command-line programs read such an argument as an option.
    if (!szAddress || !*szAddress || szAddress[0] == L'-')
        return false;
    std::string strAddress = PlatformToUtf8(szAddress);
    // Noted before the backend is called, so the request is listed whatever ShellOpen returns.
    if (Backend()->IsHeadless())
        g_platform.aOpenRequests.push_back(szAddress);
    return Backend()->ShellOpen(strAddress.c_str());
}

const std::vector<std::wstring> &PlatformOpenRequests() { return g_platform.aOpenRequests; }

// ---- EGL, frames and screenshots ------------------------------------------------------------

EGLNativeDisplayType PlatformEglNativeDisplay() { return Backend()->EglNativeDisplay(); }

bool PlatformWantsPbuffer() { return Backend()->IsHeadless(); }

EGLSurface PlatformEglCreateWindowSurface(EGLDisplay display, EGLConfig config, KWINDOW hWnd, const EGLint *pAttribs)
{
    // A closed or unknown window gives EGL_NO_SURFACE, and the backend is not asked.
    SWindowRecord *p = FindLiveWindow(hWnd);
    if (!p)
        return EGL_NO_SURFACE;
    return Backend()->EglCreateWindowSurface(display, config, p, pAttribs);
}

void PlatformFramePresented() { CountFrame(); }

namespace
{
void CountFrame()
{
    SPlatformState &g = g_platform;
    // Counted before the backend is told, so the first presented frame is number 1.
    ++g.nFrames;
    Backend()->FramePresented(g.nFrames);
    // Also a frame presented while the script stands between commands (outside the loop) may be
    // the one its next shot shows.
    if (g.nScriptWait > 0)
        --g.nScriptWait;
    // The wait has already been counted down, so the last frame of a wait can be the one kept. For
    // a wait of 3 and then a shot, the count goes 2, 1, 0 and the third frame is read back.
    if (!g.options.strScreenshot.empty() || ScriptShotAhead())
    {
        // A failed read clears bHavePixels, so an older frame is not saved as if it were this one.
        g.bHavePixels = PlatformReadBackFrame(&g.aPixels, &g.nPixelsWidth, &g.nPixelsHeight);
        if (!g.bHavePixels && !g.bSaidNoReadBack)
        {
            // Said once per run, as the same failure could otherwise repeat on each frame.
            g.bSaidNoReadBack = true;
            fputs("kalto: the presented frame could not be read back (no current EGL context).\n", stderr);
        }
    }
}
} // namespace

int64_t PlatformFramesPresented() { return g_platform.nFrames; }

bool PlatformScriptShotFailed() { return g_platform.bShotFailed; }

bool PlatformSaveScreenshot(const char *szPath)
{
    // There is a picture only if CountFrame kept one: either a screenshot path was given in the
    // options, or a script shot was due after that frame.
    if (!szPath || !*szPath || !g_platform.bHavePixels)
        return false;
    std::string strError;
    if (!PlatformWritePng(szPath, g_platform.aPixels.data(), g_platform.nPixelsWidth, g_platform.nPixelsHeight,
                          &strError))
    {
        fprintf(stderr, "kalto: %s\n", strError.c_str());
        return false;
    }
    return true;
}
