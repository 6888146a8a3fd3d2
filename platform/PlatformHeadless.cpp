// Headless backend (--headless), and the idle backend used before PlatformInit.
// Implements: surfaceless EGL (EGL_PLATFORM=surfaceless unless already set) with a pbuffer of the
//   window's size for the window surface; a virtual clock (1 MHz, advanced by --step-ms at every
//   presented frame); message boxes printed to stderr as "[Caption] text" and answered as
//   scripted; a sound player that prints "[sound] FILE" (" loop" for a looping one), checks the
//   file and plays nothing (the common part records the requests); an open verb that prints "[open] address" and starts nothing.
// Does not implement: any window system, input of its own (input comes from the script),
//   mouse capture, cursors. The idle backend is the same but runs on the real monotonic clock.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PlatformInternal.h"

namespace
{
class CHeadlessBackend : public CPlatformBackend
{
public:
    explicit CHeadlessBackend(bool bVirtualClock) : m_bVirtualClock(bVirtualClock) {}

    bool Init(const SPlatformOptions &options, std::string *pError) override
    {
        // Before any EGL call: without it Mesa tries X11 and eglInitialize fails.
        setenv("EGL_PLATFORM", "surfaceless", 0);
        m_dStepMs = options.dStepMs;
        m_nCount = 0;
        return true;
    }
    void Shutdown() override {}
    bool IsHeadless() const override { return true; }

    int MessageBox(const std::string &strText, const std::string &strCaption, uint32_t dwFlags,
                   int nAnswer) override
    {
        fprintf(stderr, "[%s] %s\n", strCaption.c_str(), strText.c_str());
        return nAnswer;
    }

    bool QueryCounter(int64_t *pCount) override
    {
        if (m_bVirtualClock)
        {
            *pCount = m_nCount;
            return true;
        }
        timespec ts;
        if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
            return false;
        *pCount = (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
        return true;
    }
    bool QueryFrequency(int64_t *pFrequency) override
    {
        *pFrequency = 1000000;
        return true;
    }
    void FramePresented(int64_t nFrames) override
    {
        // From the frame count, so that the step's fraction never accumulates an error.
        if (m_bVirtualClock)
            m_nCount = (int64_t)std::llround((double)nFrames * m_dStepMs * 1000.0);
    }

    int PlaySound(const wchar_t *szPath, const char *szNarrowPath, uint32_t dwFlags) override
    {
        if (!szNarrowPath)
            return 1; // stop
        // What a player would have heard: the file's name, without its folder.
        const char *szName = strrchr(szNarrowPath, '/');
        fprintf(stderr, "[sound] %s%s\n", szName ? szName + 1 : szNarrowPath, (dwFlags & SND_LOOP) ? " loop" : "");
        return PlatformFileReadable(szNarrowPath) ? 1 : 0;
    }

    bool ShellOpen(const char *szAddress) override
    {
        fprintf(stderr, "[open] %s\n", szAddress);
        return true;
    }

    EGLNativeDisplayType EglNativeDisplay() override
    {
        setenv("EGL_PLATFORM", "surfaceless", 0);
        return EGL_DEFAULT_DISPLAY;
    }

    EGLSurface EglCreateWindowSurface(EGLDisplay display, EGLConfig config, SWindowRecord *pWindow,
                                      const EGLint *pAttribs) override
    {
#ifdef __EMSCRIPTEN__
        // The browser's EGL has no pbuffers: there the page's canvas is the only surface.
        return EGL_NO_SURFACE;
#endif
        // Keep the renderer's attributes that a pbuffer takes; the size is the window's.
        EGLint aAttribs[32];
        int n = 0;
        aAttribs[n++] = EGL_WIDTH;
        aAttribs[n++] = pWindow->nNativeWidth;
        aAttribs[n++] = EGL_HEIGHT;
        aAttribs[n++] = pWindow->nNativeHeight;
        for (const EGLint *p = pAttribs; p && *p != EGL_NONE && n + 3 < 32; p += 2)
            if (p[0] != EGL_RENDER_BUFFER && p[0] != EGL_WIDTH && p[0] != EGL_HEIGHT)
            {
                aAttribs[n++] = p[0];
                aAttribs[n++] = p[1];
            }
        aAttribs[n] = EGL_NONE;
        EGLSurface surface = eglCreatePbufferSurface(display, config, aAttribs);
        if (surface == EGL_NO_SURFACE && eglGetError() == EGL_BAD_ATTRIBUTE)
        {
            aAttribs[4] = EGL_NONE;
            surface = eglCreatePbufferSurface(display, config, aAttribs);
        }
        return surface;
    }

private:
    bool m_bVirtualClock;
    double m_dStepMs = 1000.0 / 60.0;
    int64_t m_nCount = 0;
};
} // namespace

CPlatformBackend *PlatformCreateHeadlessBackend() { return new (std::nothrow) CHeadlessBackend(true); }

CPlatformBackend *PlatformIdleBackend()
{
    static CHeadlessBackend s_idle(false);
    return &s_idle;
}
