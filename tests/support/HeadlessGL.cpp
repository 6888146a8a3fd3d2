/*
 * Brings up the headless platform, loads engines on its one shared window, and reads drawn pixels
 * back to compare with expected colours or PNG pictures. HeadlessStart has to come first, since
 * LoadEngine takes the window from g_hWnd; Prepare then fills the context that LoadEngine hands to
 * the engine. Readback applies the gathered GL state and waits for drawing to finish before it
 * copies pixels, then turns GL's bottom-up rows into top-down ones where the caller wants them.
 */
#include "tests/support/HeadlessGL.h"

#include <GLES/gl.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "engine/C3DView.h"
#include "engine/gles/C3DStateGLES.h"
#include "engine/gles/C3DTexture.h"
#include "tests/support/TempFiles.h"

namespace
{
const wchar_t *const WINDOW_CLASS = L"KaltoTest";
bool g_bStarted = false;
KWINDOW g_hWnd = nullptr;
} // namespace

bool HeadlessStart(int nWidth, int nHeight, bool bWindow, std::string *pError)
{
    if (g_bStarted)
        return true;
    SPlatformOptions options;
    options.bHeadless = true;
    options.nWidth = nWidth;
    options.nHeight = nHeight;
    if (!PlatformInit(options, pError))
        return false;
    // Set before the window is tried, so that HeadlessStop still shuts the platform down when the
    // window fails.
    g_bStarted = true;
    if (!bWindow)
        return true;
    if (PlatformRegisterClass(WINDOW_CLASS, PlatformDefWindowProc))
        g_hWnd = PlatformCreateWindow(WINDOW_CLASS, WINDOW_CLASS, WS_VISIBLE, 0, 0, nWidth, nHeight);
    if (!g_hWnd && pError)
        *pError = "the headless window could not be made";
    return g_hWnd != nullptr;
}

void HeadlessStop()
{
    if (!g_bStarted)
        return;
    if (g_hWnd)
    {
        // The window goes before its class, and both before the platform they were made on.
        PlatformDestroyWindow(g_hWnd);
        PlatformUnregisterClass(WINDOW_CLASS);
    }
    g_hWnd = nullptr;
    PlatformShutdown();
    g_bStarted = false;
}

KWINDOW HeadlessWindow() { return g_hWnd; }

void FillEngineDefaults(CWorldContext *c, C3DMath *pMath, int nWidth, int nHeight)
{
    // This wipes earlier settings, the log path included, so SetLogFile has to come after it, as
    // in Prepare.
    memset(c, 0, sizeof(*c));
    c->m_pMath = pMath;
    c->m_wWidth = (uint16_t)nWidth;
    c->m_wHeight = (uint16_t)nHeight;
    c->m_vDisplayScale[0] = c->m_vDisplayScale[1] = c->m_vDisplayScale[2] = 1.0f;
    c->m_byColorDepth = 32;
    c->m_nOrientation = 1;
    c->m_fViewNear = 1.0f;
    c->m_fViewFar = 20000.0f;
    c->m_fScreenNear = -1000.0f;
    c->m_fScreenFar = 1000.0f;
    c->m_fFieldOfView = 45.0f;
    pMath->MatrixIdentity(c->m_matCamera);
    pMath->MatrixIdentity(c->m_matView);
    pMath->MatrixIdentity(c->m_matProjection);
    pMath->MatrixIdentity(c->m_matScreen);
}

void SetLogFile(CWorldContext *c, const std::string &strPath)
{
    swprintf(c->m_szLogFile, K_MAX_PATH, L"%s", strPath.c_str());
}

bool SHeadlessEngine::Prepare(int nWidth, int nHeight, const std::string &strLogPrefix)
{
    FillEngineDefaults(ctx.get(), &math, nWidth, nHeight);
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    if (strLogPrefix.empty())
        return true;
    strLog = MakeTempFile(strLogPrefix);
    if (strLog.empty())
        return false;
    SetLogFile(ctx.get(), strLog);
    return true;
}

bool SHeadlessEngine::LoadEngine()
{
    if (KFailed(engine.Load(ctx.get(), HeadlessWindow())) || !engine.m_pView)
        return false;
    engine.m_pView->SetOrientation(ctx->m_nOrientation);
    return true;
}

void SHeadlessEngine::UnloadEngine()
{
    engine.Unload();
    // The name is empty when Prepare got no prefix or an earlier call already removed the file,
    // which lets the destructor call this again.
    if (!strLog.empty())
        remove(strLog.c_str());
    strLog.clear();
}

std::string SHeadlessEngine::ReadLog() const { return ReadWholeFile(strLog); }

// GL counts rows from the bottom: in a frame 240 high, y = 0 becomes GL row 239.
uint32_t SHeadlessEngine::PixelARGB(int x, int y) const { return ReadPixelARGB(x, m_nHeight - 1 - y); }

std::vector<uint8_t> SHeadlessEngine::ReadRGB() const { return ReadFrameRGB(m_nWidth, m_nHeight); }

C3DTexture *SHeadlessEngine::MakeTexture(uint32_t dwWidth, uint32_t dwHeight, const uint32_t *pRGBA,
                                         uint32_t dwTextureFlags)
{
    C3DTexture *t = engine.CreateTexture(0, dwTextureFlags);
    if (!t)
        return nullptr;
    std::vector<uint8_t> bytes((size_t)dwWidth * dwHeight * 4);
    for (size_t i = 0; i < (size_t)dwWidth * dwHeight; ++i)
    {
        const uint32_t v = pRGBA[i];
        // Shifts put the bytes in R, G, B, A order whatever the machine's endianness: 0x11223344
        // becomes 11 22 33 44.
        bytes[4 * i] = (uint8_t)(v >> 24);
        bytes[4 * i + 1] = (uint8_t)(v >> 16);
        bytes[4 * i + 2] = (uint8_t)(v >> 8);
        bytes[4 * i + 3] = (uint8_t)v;
    }
    if (t->CreateFromPixels(dwWidth, dwHeight, 32, bytes.data(), 0, nullptr) < 0)
    {
        // The engine made the texture, so it is also the engine that disposes of it when the
        // pixels are refused.
        engine.DeleteTexture(t);
        return nullptr;
    }
    return t;
}

C3DTexture *SHeadlessEngine::MakeSolidTexture(uint32_t dwRGBA)
{
    const uint32_t a[4] = {dwRGBA, dwRGBA, dwRGBA, dwRGBA};
    return MakeTexture(2, 2, a);
}

uint32_t ReadPixelARGB(int x, int y)
{
    uint8_t px[4] = {0, 0, 0, 0};
    // Runs the engine has gathered are drawn first.
    GLStateApply();
    glFinish();
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // GL delivers R, G, B, A, and alpha moves to the top byte: 11 22 33 FF gives 0xFF112233.
    return ((uint32_t)px[3] << 24) | ((uint32_t)px[0] << 16) | ((uint32_t)px[1] << 8) | px[2];
}

std::vector<uint8_t> ReadFrameRGB(int w, int h)
{
    // Four bytes a pixel keep each row a multiple of GL's default pack alignment of 4, so rows
    // arrive without padding. Read as RGB, a row 3 pixels wide would take 9 bytes and be padded to
    // 12.
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    GLStateApply();
    glFinish();
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                rgb[((size_t)y * w + x) * 3 + k] = rgba[((size_t)(h - 1 - y) * w + x) * 4 + k];
    return rgb;
}

bool ColorsMatch(uint32_t a, uint32_t e, int nTolerance, int nChannels)
{
    for (int i = 0; i < nChannels; ++i)
    {
        // Channel 0 is the low byte, so a count of three leaves alpha out: 0xFF102030 and
        // 0x00122030 match at tolerance 2 with three channels, but not with four.
        const int ca = (int)(a >> (8 * i)) & 0xFF, ce = (int)(e >> (8 * i)) & 0xFF;
        if (ca - ce > nTolerance || ce - ca > nTolerance)
            return false;
    }
    return true;
}

std::string ColorHex(uint32_t v)
{
    char sz[16];
    snprintf(sz, sizeof(sz), "#%08X", v);
    return sz;
}

bool WritePngRGB(const std::string &strPath, int nWidth, int nHeight, const std::vector<uint8_t> &rgb)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)nWidth;
    image.height = (png_uint_32)nHeight;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, strPath.c_str(), 0, rgb.data(), nWidth * 3, nullptr) != 0;
}

bool ReadPngRGB(const std::string &strPath, int *pWidth, int *pHeight, std::vector<uint8_t> *pRGB)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, strPath.c_str()))
        return false;
    // The read call above stored the file's own format here. Overwriting it makes libpng convert
    // to 8-bit RGB, and must precede PNG_IMAGE_SIZE, which computes the size from it.
    image.format = PNG_FORMAT_RGB;
    pRGB->resize(PNG_IMAGE_SIZE(image));
    // On failure here the vector is already resized, while the caller's width and height are
    // untouched.
    if (!png_image_finish_read(&image, nullptr, pRGB->data(), 0, nullptr))
        return false;
    *pWidth = (int)image.width;
    *pHeight = (int)image.height;
    return true;
}
