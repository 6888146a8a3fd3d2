#include "GeometryFixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/C3DView.h"
#include "platform/Platform.h"

namespace
{
class CHeadless : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SPlatformOptions options;
        options.bHeadless = true;
        options.nWidth = SCREEN_W;
        options.nHeight = SCREEN_H;
        std::string strError;
        ASSERT_TRUE(PlatformInit(options, &strError)) << strError;
        ASSERT_TRUE(PlatformRegisterClass(L"GeometryTest", PlatformDefWindowProc));
        s_hWnd = PlatformCreateWindow(L"GeometryTest", L"GeometryTest", WS_VISIBLE, 0, 0, SCREEN_W, SCREEN_H);
        ASSERT_NE(s_hWnd, nullptr);
    }
    void TearDown() override
    {
        PlatformDestroyWindow(s_hWnd);
        PlatformUnregisterClass(L"GeometryTest");
        PlatformShutdown();
    }
    static KWINDOW s_hWnd;
};
KWINDOW CHeadless::s_hWnd = nullptr;
const auto *g_pHeadless = ::testing::AddGlobalTestEnvironment(new CHeadless);

std::string Hex(uint32_t v)
{
    char sz[16];
    snprintf(sz, sizeof(sz), "#%08X", v);
    return sz;
}

::testing::AssertionResult Compare(uint32_t a, uint32_t e, int nTolerance, int nChannels)
{
    for (int i = 0; i < nChannels; ++i)
    {
        int ca = (int)(a >> (8 * i)) & 0xFF, ce = (int)(e >> (8 * i)) & 0xFF;
        if (ca - ce > nTolerance || ce - ca > nTolerance)
            return ::testing::AssertionFailure() << Hex(a) << " instead of " << Hex(e);
    }
    return ::testing::AssertionSuccess();
}
} // namespace

::testing::AssertionResult SameColor(uint32_t a, uint32_t e, int nTolerance) { return Compare(a, e, nTolerance, 4); }
::testing::AssertionResult SameRGB(uint32_t a, uint32_t e, int nTolerance) { return Compare(a, e, nTolerance, 3); }

void GeoFixture::SetUp()
{
    CWorldContext *c = ctx.get();
    memset(c, 0, sizeof(*c));
    c->m_pMath = &math;
    c->m_wWidth = SCREEN_W;
    c->m_wHeight = SCREEN_H;
    c->m_vDisplayScale[0] = c->m_vDisplayScale[1] = c->m_vDisplayScale[2] = 1.0f;
    c->m_byColorDepth = 32;
    c->m_nOrientation = 1;
    c->m_fViewNear = 1.0f;
    c->m_fViewFar = 20000.0f;
    c->m_fScreenNear = -1000.0f;
    c->m_fScreenFar = 1000.0f;
    c->m_fFieldOfView = 45.0f;
    c->m_bAlphaEnable = c->m_bAlphaEnableCfg = 1;
    c->m_bDepthWrite = c->m_bDepthWriteCfg = 1;
    math.MatrixIdentity(c->m_matCamera);
    math.MatrixIdentity(c->m_matView);
    char szPath[] = "/tmp/kalto_geometryXXXXXX";
    int fd = mkstemp(szPath);
    ASSERT_GE(fd, 0);
    close(fd);
    strLog = szPath;
    swprintf(c->m_szLogFile, K_MAX_PATH, L"%s", szPath);

    ASSERT_EQ(engine.Load(c, CHeadless::s_hWnd), K_OK);
    engine.m_pView->SetOrientation(1);
    ASSERT_EQ(engine.m_pView->SetupProjection(), K_OK);
}

void GeoFixture::TearDown()
{
    engine.Unload();
    remove(strLog.c_str());
}

std::string GeoFixture::ReadLog()
{
    std::ifstream f(strLog);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void GeoFixture::BeginFrame(uint32_t dwClear)
{
    ctx->m_dwClearColor = dwClear;
    ASSERT_EQ(engine.BeginScene(), K_OK);
}

uint32_t GeoFixture::Pixel(int x, int y)
{
    uint8_t px[4] = {0, 0, 0, 0};
    glReadPixels(x, SCREEN_H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return ((uint32_t)px[3] << 24) | ((uint32_t)px[0] << 16) | ((uint32_t)px[1] << 8) | px[2];
}

C3DObject *GeoFixture::NewScreenObject(uint32_t dwRenderFlags, uint32_t dwNumSubObj, uint32_t dwNumVertices,
                                       uint32_t dwNumIndices)
{
    C3DObject *p = engine.CreateObject(SCREEN_TYPE, dwRenderFlags);
    EXPECT_NE(p, nullptr);
    if (p)
    {
        EXPECT_EQ(p->InitConstruct(dwNumSubObj, dwNumVertices, dwNumIndices), K_OK);
    }
    return p;
}

void GeoFixture::SetQuad(C3DObject *p, uint32_t q, float x0, float y0, float x1, float y1, uint32_t dwColor,
                         uint32_t dwCull)
{
    const uint32_t b = 4 * q;
    p->SetVertex(b + 0, x0, y0, 0, dwColor, 0, 0, 0, 0, 0, 0);
    p->SetVertex(b + 1, x1, y0, 0, dwColor, 1, 0, 0, 0, 0, 0);
    p->SetVertex(b + 2, x0, y1, 0, dwColor, 0, 1, 0, 0, 0, 0);
    p->SetVertex(b + 3, x1, y1, 0, dwColor, 1, 1, 0, 0, 0, 0);
    p->SetSubObject(q, 0, 4, b, 4, 2, 0, dwCull, (uint32_t)-1);
}

C3DObject *GeoFixture::Quad(uint32_t dwRenderFlags, float x0, float y0, float x1, float y1, uint32_t dwColor)
{
    C3DObject *p = NewScreenObject(dwRenderFlags, 1, 4, 4);
    if (!p)
        return nullptr;
    p->Lock();
    p->SetDefaultIndices();
    SetQuad(p, 0, x0, y0, x1, y1, dwColor);
    p->Unlock(false);
    return p;
}

std::vector<uint8_t> TgaBytes(int nWidth, int nHeight, int nBits, const std::vector<uint32_t> &aPixels)
{
    std::vector<uint8_t> a = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    a.push_back((uint8_t)nWidth);
    a.push_back((uint8_t)(nWidth >> 8));
    a.push_back((uint8_t)nHeight);
    a.push_back((uint8_t)(nHeight >> 8));
    a.push_back((uint8_t)nBits);
    a.push_back(0);
    for (uint32_t c : aPixels)
    {
        a.push_back((uint8_t)c);         // B
        a.push_back((uint8_t)(c >> 8));  // G
        a.push_back((uint8_t)(c >> 16)); // R
        if (nBits == 32)
            a.push_back((uint8_t)(c >> 24));
    }
    return a;
}

void WriteFile(const std::string &strPath, const std::vector<uint8_t> &aBytes)
{
    FILE *f = fopen(strPath.c_str(), "wb");
    ASSERT_NE(f, nullptr) << strPath;
    fwrite(aBytes.data(), 1, aBytes.size(), f);
    fclose(f);
}

std::wstring Wide(const std::string &s) { return std::wstring(s.begin(), s.end()); }
