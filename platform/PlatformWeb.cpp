// Web backend (the browser build), in the windowed backend's place.
// Implements: the page's canvas as the window (its drawing buffer follows the page's size and
//   device pixel ratio; the picture keeps the window's size and is fitted into it with bars, the
//   mouse mapped back into the picture's pixels, a press on a bar reaching nothing); mouse and
//   one-finger touch as WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP (a tap is a press and a
//   release); keys as WM_KEYDOWN and WM_KEYUP with the handheld's virtual keys and typed
//   characters as WM_CHAR; full screen through the page (F11 or the page's button); frames on the
//   browser's animation frames (none while the page is hidden), the loop sleeping in between
//   (PlatformWebWaitForFrame); the page's leaving as the window's close, so the game is saved;
//   the page's clock (performance.now, run faster at a test's pace); sound through WebAudio
//   (the program's mixer from the first gesture on, silent without audio; the music shipped as
//   Opus beside the page and decoded by it); the open verb as a new tab; message boxes as the page's
//   notice (the default answer). The JavaScript half lives in web/kalto-page.js.
// Does not implement: other mouse buttons, a second finger, mouse capture outside the page, a
//   window icon (the page's manifest has it), the wait cursor.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <emscripten.h>

#include "platform/PlatformInternal.h"

// Sleeps until the animation frame after nStillMs (-1: none until input) or (unless bFrameOnly)
// input: 1 when a frame is due, 0 for input.
EM_JS(int, kalto_web_wait, (int bFrameOnly, int nStillMs), {
    return Asyncify.handleSleep(function(wakeUp) { Module.kaltoWeb.wait(wakeUp, bFrameOnly != 0, nStillMs); });
});
// The next input event, packed into aOut (kind, x, y, key, char, repeat); 0 when none.
EM_JS(int, kalto_web_next_event, (int *aOut), {
    var e = Module.kaltoWeb.nextEvent();
    if (!e)
        return 0;
    for (var i = 0; i < 6; ++i)
        HEAP32[(aOut >> 2) + i] = e[i];
    return e[0];
});
EM_JS(void, kalto_web_drawable_size, (int *pWidth, int *pHeight), {
    var size = Module.kaltoWeb.drawableSize();
    HEAP32[pWidth >> 2] = size[0];
    HEAP32[pHeight >> 2] = size[1];
});
EM_JS(double, kalto_web_now_us, (), { return Math.round(Module.kaltoWeb.now() * 1000); });
EM_JS(void, kalto_web_toggle_full_screen, (), { Module.kaltoWeb.toggleFullScreen(); });
EM_JS(int, kalto_web_play, (const char *szPath, int bLoop), {
    return Module.kaltoWeb.play(UTF8ToString(szPath), bLoop != 0);
});
EM_JS(void, kalto_web_stop, (), { Module.kaltoWeb.stop(); });
EM_JS(int, kalto_web_open, (const char *szAddress), { return Module.kaltoWeb.open(UTF8ToString(szAddress)); });
EM_JS(void, kalto_web_notice, (const char *szCaption, const char *szText, int bError), {
    Module.kaltoWeb.notice(UTF8ToString(szCaption), UTF8ToString(szText), bError != 0);
});
EM_JS(void, kalto_web_ended, (), { Module.kaltoWeb.ended(); });
// A compressed sound beside the page (the music as Opus) decoded by the browser's audio, at the
// rate it was made at up to nMaxRate: sleeps until it is done, then gives its stereo frames'
// count (0: none) and rate.
EM_JS(int, kalto_web_decode, (const char *szName, int nMaxRate, int *pnRate), {
    return Asyncify.handleSleep(function(wakeUp) {
        Module.kaltoWeb.decode(UTF8ToString(szName), nMaxRate).then(function(rate) {
            HEAP32[pnRate >> 2] = rate;
            wakeUp(rate ? Module.kaltoWeb.decodedFrames() : 0);
        });
    });
});
// The decoded frames into aOut (nFrames stereo frames of 16 bits); the page forgets them.
EM_JS(void, kalto_web_take_decoded, (int16_t *aOut, int nFrames), {
    var buffer = Module.kaltoWeb.takeDecoded();
    var left = buffer.getChannelData(0);
    var right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
    var at = aOut >> 1;
    for (var i = 0; i < nFrames; ++i) {
        HEAP16[at + 2 * i] = Math.max(-32768, Math.min(32767, Math.round(left[i] * 32767)));
        HEAP16[at + 2 * i + 1] = Math.max(-32768, Math.min(32767, Math.round(right[i] * 32767)));
    }
});
// The mixing device: the page's audio takes its frames from kalto_web_mix.
EM_JS(void, kalto_web_audio_open, (int nRate), {
    Module.kaltoWeb.openMixer(nRate, function(left, right) {
        var n = left.length;
        var p = _kalto_web_mix(n) >> 1;
        for (var i = 0; i < n; ++i) {
            left[i] = HEAP16[p + 2 * i] / 32768;
            right[i] = HEAP16[p + 2 * i + 1] / 32768;
        }
    });
});

namespace
{
const int WEB_AUDIO_RATE = 44100;
PFN_AUDIO_MIX g_pfnMix = nullptr;
void *g_pMixUser = nullptr;
int16_t g_aMixFrames[2 * 4096];

enum EWebEvent
{
    WEB_NONE = 0,
    WEB_DOWN = 1,
    WEB_MOVE = 2,
    WEB_UP = 3,
    WEB_KEY_DOWN = 4,
    WEB_KEY_UP = 5,
    WEB_RESIZE = 6,
    WEB_LEAVE = 7,
};

class CWebBackend;
CWebBackend *g_pWeb = nullptr;

class CWebBackend : public CPlatformBackend
{
public:
    bool Init(const SPlatformOptions &options, std::string *pError) override
    {
        g_pWeb = this;
        return true;
    }
    void Shutdown() override
    {
        g_pWeb = nullptr;
        kalto_web_ended();
    }
    bool IsHeadless() const override { return false; }

    bool CreateNativeWindow(SWindowRecord *pWindow) override
    {
        m_pWindow = pWindow;
        return true;
    }
    void DestroyNativeWindow(SWindowRecord *pWindow) override
    {
        if (m_pWindow == pWindow)
            m_pWindow = nullptr;
    }
    void ToggleFullScreen(SWindowRecord *pWindow) override { kalto_web_toggle_full_screen(); }

    bool PollNative(SPlatformMessage *pMsg) override
    {
        // A release that came in the frame of its press waits for the next frame, so the world
        // sees the press held for a frame as from a stylus (a quick click, a tap on a phone, a
        // key struck at once).
        if (m_bReleaseHeld)
        {
            if (m_bPressInFrame)
                return false;
            m_bReleaseHeld = false;
            return Translate(m_aHeldRelease[0], m_aHeldRelease, pMsg);
        }
        int a[6];
        while (int nKind = kalto_web_next_event(a))
        {
            if ((nKind == WEB_UP || nKind == WEB_KEY_UP) && m_bPressInFrame)
            {
                memcpy(m_aHeldRelease, a, sizeof(a));
                m_bReleaseHeld = true;
                return false;
            }
            if (Translate(nKind, a, pMsg))
            {
                if (nKind == WEB_DOWN || nKind == WEB_KEY_DOWN)
                    m_bPressInFrame = true;
                return true;
            }
        }
        return false;
    }
    void FrameDue() { m_bPressInFrame = false; }
    bool HoldsRelease() const { return m_bReleaseHeld; }

    int MessageBox(const std::string &strText, const std::string &strCaption, uint32_t dwFlags,
                   int nAnswer) override
    {
        kalto_web_notice(strCaption.c_str(), strText.c_str(), (dwFlags & 0xF0) == MB_ICONERROR);
        return nAnswer;
    }

    bool QueryCounter(int64_t *pCount) override
    {
        *pCount = (int64_t)kalto_web_now_us();
        return true;
    }
    bool QueryFrequency(int64_t *pFrequency) override
    {
        *pFrequency = 1000000;
        return true;
    }

    int PlaySound(const wchar_t *szPath, const char *szNarrowPath, uint32_t dwFlags) override
    {
        if (!szNarrowPath)
        {
            kalto_web_stop();
            return 1;
        }
        if (!PlatformFileReadable(szNarrowPath))
            return 0;
        kalto_web_play(szNarrowPath, (dwFlags & SND_LOOP) != 0);
        return 1; // without audio nothing is heard, and nothing fails
    }
    bool ShellOpen(const char *szAddress) override { return kalto_web_open(szAddress) != 0; }

    // The mixing device: the page's WebAudio, from the first gesture on, asks kalto_web_mix for
    // its frames; one thread, so the lock has nothing to keep apart.
    bool OpenAudioDevice(int *pnRate) override
    {
        if (!m_bAudioOpen)
            kalto_web_audio_open(WEB_AUDIO_RATE);
        m_bAudioOpen = true;
        *pnRate = WEB_AUDIO_RATE;
        return true;
    }
    void SetAudioMix(PFN_AUDIO_MIX pfnMix, void *pUser) override
    {
        g_pfnMix = pfnMix;
        g_pMixUser = pUser;
    }

    EGLNativeDisplayType EglNativeDisplay() override { return EGL_DEFAULT_DISPLAY; }
    EGLSurface EglCreateWindowSurface(EGLDisplay display, EGLConfig config, SWindowRecord *pWindow,
                                      const EGLint *pAttribs) override
    {
        // The canvas is the only window; the engine's surface attributes change nothing here.
        return eglCreateWindowSurface(display, config, 0, nullptr);
    }

private:
    bool Translate(int nKind, const int *a, SPlatformMessage *pMsg)
    {
        SWindowRecord *p = m_pWindow;
        if (!p)
            return false;
        switch (nKind)
        {
        case WEB_DOWN:
            return Mouse(p, WM_LBUTTONDOWN, MK_LBUTTON, a[1], a[2], pMsg);
        case WEB_MOVE:
            return Mouse(p, WM_MOUSEMOVE, m_bDown ? MK_LBUTTON : 0, a[1], a[2], pMsg);
        case WEB_UP:
            return Mouse(p, WM_LBUTTONUP, 0, a[1], a[2], pMsg);
        case WEB_KEY_DOWN:
            if (a[3] == 0)
            {
                // A key that only types (no virtual key the game uses).
                if (a[4] == 0)
                    return false;
                *pMsg = SPlatformMessage{p, WM_CHAR, (uint32_t)a[4], 1};
                return true;
            }
            *pMsg = SPlatformMessage{p, WM_KEYDOWN, (uint32_t)a[3], 1u | (a[5] ? KEY_WAS_DOWN : 0u)};
            // The character comes after the key, as TranslateMessage makes it.
            if (a[4] != 0)
                PlatformPostMessage(p, WM_CHAR, (uint32_t)a[4], 1);
            return true;
        case WEB_KEY_UP:
            if (a[3] == 0)
                return false;
            *pMsg = SPlatformMessage{p, WM_KEYUP, (uint32_t)a[3], 1u | KEY_WAS_DOWN | KEY_RELEASED};
            return true;
        case WEB_RESIZE:
            p->bDamaged = true;
            return false;
        case WEB_LEAVE:
            *pMsg = SPlatformMessage{p, WM_CLOSE, 0, 0};
            return true;
        default:
            return false;
        }
    }

    // x, y in drawable pixels. As the desktop window: a press on a bar reaches nothing, and while
    // a press that began on the picture lasts, a position outside is pinned to its edge.
    bool Mouse(SWindowRecord *p, uint32_t message, uint32_t wParam, int x, int y, SPlatformMessage *pMsg)
    {
        int nDrawableWidth = 0, nDrawableHeight = 0;
        kalto_web_drawable_size(&nDrawableWidth, &nDrawableHeight);
        if (nDrawableWidth < 1 || nDrawableHeight < 1)
            return false;
        const double dX = x + 0.5, dY = y + 0.5;
        const SPlatformRect r = PlatformPictureRect(p, nDrawableWidth, nDrawableHeight);
        const bool bOnPicture = dX >= r.nX && dX < r.nX + r.nWidth && dY >= r.nY && dY < r.nY + r.nHeight;
        if (message == WM_LBUTTONDOWN)
        {
            m_bPressOnPicture = bOnPicture;
            m_bDown = bOnPicture;
        }
        const bool bPressed = m_bPressOnPicture;
        if (message == WM_LBUTTONUP)
        {
            m_bPressOnPicture = false;
            m_bDown = false;
        }
        if (!bPressed && (!bOnPicture || message != WM_MOUSEMOVE || (wParam & MK_LBUTTON)))
            return false;
        int nX = (int)std::floor((dX - r.nX) * p->nWidth / r.nWidth);
        int nY = (int)std::floor((dY - r.nY) * p->nHeight / r.nHeight);
        nX = nX < 0 ? 0 : nX >= p->nWidth ? p->nWidth - 1 : nX;
        nY = nY < 0 ? 0 : nY >= p->nHeight ? p->nHeight - 1 : nY;
        *pMsg = SPlatformMessage{p, message, wParam, ((uint32_t)nX & 0xFFFF) | ((uint32_t)nY & 0xFFFF) << 16};
        return true;
    }

    SWindowRecord *m_pWindow = nullptr;
    bool m_bAudioOpen = false;
    bool m_bPressInFrame = false;
    bool m_bReleaseHeld = false;
    int m_aHeldRelease[6] = {};
    bool m_bPressOnPicture = false;
    bool m_bDown = false;
};
} // namespace

CPlatformBackend *PlatformCreateWindowedBackend() { return new (std::nothrow) CWebBackend(); }

bool PlatformWebWaitForFrame(uint32_t dwStillMs)
{
    if (!g_pWeb)
        return true;
    // A held release needs the next frame whatever the picture does.
    const bool bHeld = g_pWeb->HoldsRelease();
    const int nStillMs = bHeld ? 0 : dwStillMs == PLATFORM_STILL_UNTIL_INPUT ? -1 : dwStillMs > 0x7FFFFFFF ? 0x7FFFFFFF : (int)dwStillMs;
    if (!kalto_web_wait(bHeld, nStillMs))
        return false;
    g_pWeb->FrameDue();
    return true;
}

// The mixing audio driver's WAV reader (SDL's on a desktop): RIFF files of PCM, 8 or 16 bits,
// mono or stereo, as stereo 16-bit frames; a rate above nMaxRate is brought down to it.
// The browser's build has the music as Opus, a file beside the page (the same name, .opus, in
// place of a WAV its data lacks): that is decoded by the page's audio.
bool PlatformDecodeWav(const wchar_t *szPath, int nMaxRate, std::vector<int16_t> *pFrames, int *pnRate)
{
    char szNarrow[4096];
    if (!szPath || !pFrames || nMaxRate <= 0 || !PlatformToUtf8(szPath, szNarrow, sizeof(szNarrow)))
        return false;
    if (!PlatformFileReadable(szNarrow))
    {
        std::string strName = szNarrow;
        strName = strName.substr(strName.find_last_of('/') + 1);
        if (strName.size() < 5 || strName.compare(strName.size() - 4, 4, ".wav") != 0)
            return false;
        strName.replace(strName.size() - 4, 4, ".opus");
        int nRate = 0;
        const int nFrames = kalto_web_decode(strName.c_str(), nMaxRate, &nRate);
        if (nFrames <= 0 || nRate <= 0)
            return false;
        pFrames->resize((size_t)nFrames * 2);
        kalto_web_take_decoded(pFrames->data(), nFrames);
        if (pnRate)
            *pnRate = nRate;
        return true;
    }
    FILE *pFile = fopen(szNarrow, "rb");
    if (!pFile)
        return false;
    std::vector<uint8_t> a;
    uint8_t aBuffer[65536];
    size_t n;
    while ((n = fread(aBuffer, 1, sizeof(aBuffer), pFile)) > 0 && a.size() < (64u << 20))
        a.insert(a.end(), aBuffer, aBuffer + n);
    fclose(pFile);
    auto U16 = [&](size_t at) { return (uint32_t)a[at] | (uint32_t)a[at + 1] << 8; };
    auto U32 = [&](size_t at) { return U16(at) | U16(at + 2) << 16; };
    if (a.size() < 12 || memcmp(&a[0], "RIFF", 4) != 0 || memcmp(&a[8], "WAVE", 4) != 0)
        return false;
    uint32_t nChannels = 0, nRate = 0, nBits = 0;
    size_t nData = 0, nDataSize = 0;
    for (size_t at = 12; at + 8 <= a.size();)
    {
        const uint32_t nSize = U32(at + 4);
        const size_t nBody = at + 8;
        if (nSize > a.size() - nBody)
            break;
        if (memcmp(&a[at], "fmt ", 4) == 0 && nSize >= 16)
        {
            if (U16(nBody) != 1) // PCM only
                return false;
            nChannels = U16(nBody + 2);
            nRate = U32(nBody + 4);
            nBits = U16(nBody + 14);
        }
        else if (memcmp(&a[at], "data", 4) == 0)
        {
            nData = nBody;
            nDataSize = nSize;
        }
        at = nBody + nSize + (nSize & 1);
    }
    if ((nChannels != 1 && nChannels != 2) || (nBits != 8 && nBits != 16) || nRate == 0 || nData == 0)
        return false;
    const size_t nFrameBytes = nChannels * nBits / 8;
    const size_t nFrames = nDataSize / nFrameBytes;
    auto Sample = [&](size_t nFrame, uint32_t nChannel) -> int16_t {
        const size_t at = nData + nFrame * nFrameBytes + nChannel * (nBits / 8);
        return nBits == 8 ? (int16_t)(((int)a[at] - 128) << 8) : (int16_t)U16(at);
    };
    const uint32_t nOutRate = nRate > (uint32_t)nMaxRate ? (uint32_t)nMaxRate : nRate;
    const size_t nOut = (size_t)((uint64_t)nFrames * nOutRate / nRate);
    pFrames->resize(nOut * 2);
    for (size_t i = 0; i < nOut; ++i)
    {
        const size_t nFrom = (size_t)((uint64_t)i * nRate / nOutRate);
        (*pFrames)[2 * i] = Sample(nFrom, 0);
        (*pFrames)[2 * i + 1] = Sample(nFrom, nChannels - 1);
    }
    if (pnRate)
        *pnRate = (int)nOutRate;
    return true;
}


// The page's audio asks for nFrames frames (at most 4096) and reads them from the address given.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t *kalto_web_mix(int nFrames)
{
    if (nFrames < 0)
        nFrames = 0;
    if (nFrames > 4096)
        nFrames = 4096;
    if (g_pfnMix)
        g_pfnMix(g_pMixUser, g_aMixFrames, nFrames);
    else
        memset(g_aMixFrames, 0, sizeof(int16_t) * 2 * (size_t)nFrames);
    return g_aMixFrames;
}
