/*
 * Brings up the engine for each geometry test and builds the screen objects and TGA bytes the
 * tests feed it. SetUp prepares the context, sets its alpha and depth switches, then loads the
 * engine and projection. Quad chains NewScreenObject and SetQuad between Lock and Unlock.
 */
#include "GeometryFixture.h"

#include "engine/C3DView.h"

namespace
{
const auto *g_pHeadless = AddHeadlessEnvironment(SCREEN_W, SCREEN_H);
} // namespace

void GeoFixture::SetUp()
{
    ASSERT_TRUE(Prepare(SCREEN_W, SCREEN_H, "kalto_geometry"));
    CWorldContext *c = ctx.get();
    c->m_bAlphaEnable = c->m_bAlphaEnableCfg = 1;
    c->m_bDepthWrite = c->m_bDepthWriteCfg = 1;
    ASSERT_TRUE(LoadEngine());
    ASSERT_EQ(engine.m_pView->SetupProjection(), K_OK);
}

void GeoFixture::BeginFrame(uint32_t dwClear)
{
    // A failed assertion here leaves only this helper; the test body runs on.
    ctx->m_dwClearColor = dwClear;
    ASSERT_EQ(engine.BeginScene(), K_OK);
}

C3DObject *GeoFixture::NewScreenObject(uint32_t dwRenderFlags, uint32_t dwNumSubObj, uint32_t dwNumVertices,
                                       uint32_t dwNumIndices)
{
    // EXPECT, because ASSERT cannot return from a non-void function; a failed InitConstruct still
    // hands back the object.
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
    // The base vertex stays 0, so indices must be absolute: quad 1 reads indices 4..7, which must
    // hold 4..7.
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
    // Type 2 is uncompressed true colour.
    std::vector<uint8_t> a = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    a.push_back((uint8_t)nWidth);
    // Sizes go low byte first: 320 becomes 0x40, 0x01.
    a.push_back((uint8_t)(nWidth >> 8));
    a.push_back((uint8_t)nHeight);
    a.push_back((uint8_t)(nHeight >> 8));
    a.push_back((uint8_t)nBits);
    // Descriptor 0 means a bottom-left origin, hence bottom row first.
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
