#include "tests/text/GLScene.h"

#include <GLES/gl.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "engine/C3DView.h"
#include "engine/gles/C3DTexture.h"
#include "platform/Platform.h"

namespace
{
KWINDOW g_hWnd = nullptr;
} // namespace

bool SceneStartPlatform(std::string *pError)
{
    SPlatformOptions options;
    options.bHeadless = true;
    options.nWidth = SCENE_WIDTH;
    options.nHeight = SCENE_HEIGHT;
    if (!PlatformInit(options, pError))
        return false;
    if (!PlatformRegisterClass(L"TextTest", PlatformDefWindowProc))
        return false;
    g_hWnd = PlatformCreateWindow(L"TextTest", L"TextTest", WS_VISIBLE, 0, 0, SCENE_WIDTH, SCENE_HEIGHT);
    return g_hWnd != nullptr;
}

void SceneStopPlatform()
{
    if (g_hWnd)
        PlatformDestroyWindow(g_hWnd);
    g_hWnd = nullptr;
    PlatformUnregisterClass(L"TextTest");
    PlatformShutdown();
}

bool SGLScene::Load()
{
    CWorldContext *c = ctx.get();
    memset(c, 0, sizeof(*c));
    c->m_pMath = &math;
    c->m_wWidth = SCENE_WIDTH;
    c->m_wHeight = SCENE_HEIGHT;
    c->m_vDisplayScale[0] = c->m_vDisplayScale[1] = c->m_vDisplayScale[2] = 1.0f;
    c->m_byColorDepth = 32;
    c->m_nOrientation = 1;
    c->m_dwClearColor = 0x00000000;
    c->m_fViewNear = 1.0f;
    c->m_fViewFar = 20000.0f;
    c->m_fScreenNear = -1000.0f;
    c->m_fScreenFar = 1000.0f;
    c->m_fFieldOfView = 45.0f;
    c->m_bAlphaEnable = c->m_bAlphaEnableCfg = 1;
    c->m_bLightingEnable = c->m_bLightingEnableCfg = 1;
    c->m_aDevices[0].dwFlags = 0x01000020; // the OpenGL ES renderer
    SLight &l = c->m_aLights[0];
    l.bEnabled = l.bEnable = 1;
    l.nType = 1;
    l.fPosZ = -5000.0f;
    l.fDiffuse = 2.0f;
    l.fSpecular = 0.7f;
    l.fAmbient = 0.03f;
    l.fMaterialDiffuse = l.fMaterialSpecular = l.fMaterialAmbient = 1.0f;
    math.MatrixIdentity(c->m_matCamera);
    math.MatrixIdentity(c->m_matView);
    math.MatrixIdentity(c->m_matProjection);
    math.MatrixIdentity(c->m_matScreen);
    char szPath[] = "/tmp/kalto_text_testXXXXXX";
    int fd = mkstemp(szPath);
    if (fd < 0)
        return false;
    close(fd);
    strLog = szPath;
    swprintf(c->m_szLogFile, K_MAX_PATH, L"%s", szPath);
    m_bLoaded = engine.Load(c, g_hWnd) >= 0;
    if (!m_bLoaded || !engine.m_pView)
        return false;
    // As the world does after loading the engine: projections for the orientation, lights.
    engine.m_pView->SetOrientation(c->m_nOrientation);
    engine.SetLights(-1);
    return true;
}

void SGLScene::Unload()
{
    if (m_bLoaded)
        engine.Unload();
    m_bLoaded = false;
    if (!strLog.empty())
        remove(strLog.c_str());
    strLog.clear();
}

std::vector<uint8_t> SGLScene::ReadRGB() const
{
    const int w = ctx->m_wWidth, h = ctx->m_wHeight;
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    glFinish();
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                rgb[((size_t)y * w + x) * 3 + k] = rgba[((size_t)(h - 1 - y) * w + x) * 4 + k];
    return rgb;
}

uint32_t SGLScene::Pixel(int x, int y) const
{
    uint8_t px[4] = {0, 0, 0, 0};
    glFinish();
    glReadPixels(x, ctx->m_wHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return ((uint32_t)px[0] << 16) | ((uint32_t)px[1] << 8) | px[2];
}

C3DTexture *SGLScene::MakeTexture(uint32_t dwWidth, uint32_t dwHeight, const uint32_t *pRGBA, uint32_t dwTextureFlags)
{
    C3DTexture *t = engine.CreateTexture(0, dwTextureFlags);
    if (!t)
        return nullptr;
    std::vector<uint8_t> bytes((size_t)dwWidth * dwHeight * 4);
    for (size_t i = 0; i < (size_t)dwWidth * dwHeight; ++i)
    {
        const uint32_t v = pRGBA[i];
        bytes[4 * i] = (uint8_t)(v >> 24);
        bytes[4 * i + 1] = (uint8_t)(v >> 16);
        bytes[4 * i + 2] = (uint8_t)(v >> 8);
        bytes[4 * i + 3] = (uint8_t)v;
    }
    if (t->CreateFromPixels(dwWidth, dwHeight, 32, bytes.data(), 0, nullptr) < 0)
    {
        engine.DeleteTexture(t);
        return nullptr;
    }
    return t;
}

C3DTexture *SGLScene::MakeSolidTexture(uint32_t dwRGBA)
{
    const uint32_t a[4] = {dwRGBA, dwRGBA, dwRGBA, dwRGBA};
    return MakeTexture(2, 2, a);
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
    image.format = PNG_FORMAT_RGB;
    pRGB->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pRGB->data(), 0, nullptr))
        return false;
    *pWidth = (int)image.width;
    *pHeight = (int)image.height;
    return true;
}
