// Objects without pictures: the engine's class choice and lists, SetAlpha, the bounding box,
// the line intersection, the normal flags at Unlock and the operations that are not there yet.
#include <cfloat>

#include "GeometryFixture.h"
#include "engine/gles/C3DIndexBuffer.h"
#include "engine/gles/C3DObjectGLESMesh.h"
#include "engine/gles/C3DObjectGLESPointSprite.h"
#include "engine/gles/C3DObjectGLESScreen.h"
#include "engine/gles/C3DTexture.h"

TEST_F(GeoFixture, CreateObjectChoosesTheClassByTheFirstTypeBit)
{
    struct Case
    {
        uint32_t dwType;
        int nClass; // 0 none, 1 mesh, 2 mesh2, 3 point sprite, 4 screen
    };
    const Case cases[] = {{0x2, 1}, {0x1E, 1}, {0x4, 2}, {0x1C, 2}, {0x8, 3}, {0x18, 3},
                          {0x10, 4}, {0x1011, 4}, {0x1, 0}, {0x2000, 0}};
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.dwType);
        C3DObject *p = engine.CreateObject(k.dwType, 0xC09);
        if (k.nClass == 0)
        {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(dynamic_cast<C3DObjectGLESMesh *>(p) != nullptr, k.nClass == 1);
        EXPECT_EQ(dynamic_cast<C3DObjectGLESMesh2 *>(p) != nullptr, k.nClass == 2);
        EXPECT_EQ(dynamic_cast<C3DObjectGLESPointSprite *>(p) != nullptr, k.nClass == 3);
        EXPECT_EQ(dynamic_cast<C3DObjectGLESScreen *>(p) != nullptr, k.nClass == 4);
        EXPECT_EQ(p->m_dwType, k.dwType);
        EXPECT_EQ(p->m_dwRenderFlags, 0xC09u);
        EXPECT_EQ(p->m_pContext, ctx.get());
        EXPECT_EQ(p->m_pMatrix, p->m_matWorld);
        EXPECT_TRUE(math.MatrixIsIdentity(p->m_matWorld));
        EXPECT_EQ(p->m_dwAlpha, 0xFFFFFFFFu);
        // Listed with bit 0 of the type flags.
        EXPECT_EQ(engine.m_plistObjects.GetFirst(), p);
        EXPECT_EQ(engine.m_plistObjects.GetFlag(), k.dwType & 1);
        EXPECT_EQ(engine.DeleteObject(p), K_OK);
        EXPECT_EQ(engine.m_plistObjects.GetFirst(), nullptr);
    }
}

TEST_F(GeoFixture, PointSpritesHaveNoGeometry)
{
    C3DObject *p = engine.CreateObject(0x8, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->InitConstruct(1, 4, 4), K_OK);
    EXPECT_NE(ReadLog().find("# C3DObjectGLESPointSprite::InitConstruct not implemented !\n"), std::string::npos);
    EXPECT_EQ(p->m_pIndexBuffer, nullptr);
    p->SetVertex(0, 1, 2, 3, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(p->GetVertexColor(0), 0u);
    p->SetAlpha(0x1280);
    EXPECT_EQ(p->m_dwAlpha, 0x80808080u);
    BeginFrame();
    EXPECT_EQ(p->Draw(-1), K_OK);
}

TEST_F(GeoFixture, SetAlphaWritesVertexAlphaOnlyWithItsRenderFlag)
{
    for (uint32_t dwRender : {0x20C09u, 0xC09u})
    {
        SCOPED_TRACE(dwRender);
        for (uint32_t dwType : {0x1010u, 0x2u})
        {
            C3DObject *p = engine.CreateObject(dwType, dwRender);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(p->InitConstruct(1, 3, 3), K_OK);
            p->SetVertexColor(0, 0xFF112233);
            p->SetVertexColor(1, 0x00FFFFFF);
            p->SetVertexColor(2, 0x40ABCDEF);
            p->SetAlpha(0x80);
            EXPECT_EQ(p->m_dwAlpha, 0x80808080u);
            const bool bVertices = (dwRender & RENDER_VERTEX_ALPHA) != 0;
            EXPECT_EQ(p->GetVertexColor(0), bVertices ? 0x80112233u : 0xFF112233u);
            EXPECT_EQ(p->GetVertexColor(1), bVertices ? 0x80FFFFFFu : 0x00FFFFFFu);
            EXPECT_EQ(p->GetVertexColor(2), bVertices ? 0x80ABCDEFu : 0x40ABCDEFu);
            EXPECT_EQ(engine.DeleteObject(p), K_OK);
        }
    }

    // GL sees it: a white textured quad at alpha 0x80 blended over blue, as the touch marker is.
    C3DObject *p = Quad(0x20C09, 10, 10, 50, 50, 0xFFFFFFFF);
    ASSERT_NE(p, nullptr);
    C3DTexture *t = engine.CreateTexture(1, 0x52);
    ASSERT_NE(t, nullptr);
    const uint8_t white[4] = {255, 255, 255, 255};
    ASSERT_EQ(t->CreateFromPixels(1, 1, 32, white, 0, L"white.tga"), K_OK);
    p->SetOneTexture(t, 0, 0);
    p->SetAlpha(0x80);
    BeginFrame(0xFF0000FF);
    ASSERT_EQ(p->Draw(-1), K_OK);
    EXPECT_TRUE(SameRGB(PixelARGB(30, 30), 0x8080FF));
}

TEST_F(GeoFixture, BoundingBoxOfVerticesAndItsTransformedCorners)
{
    C3DObject *p = engine.CreateObject(0x2, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->InitConstruct(1, 3, 3), K_OK);
    const float v[3][3] = {{-5, -1, -7}, {-2, -9, -3}, {-4, -4, -0.5f}};
    for (uint32_t i = 0; i < 3; ++i)
        p->SetVertexPosition(i, v[i]);
    float mn[3], mx[3];
    ASSERT_EQ(p->GetBoundingBox(mn, mx, false), K_OK);
    EXPECT_EQ(mn[0], -5.0f);
    EXPECT_EQ(mn[1], -9.0f);
    EXPECT_EQ(mn[2], -7.0f);
    // All vertices lie at negative coordinates: so does the maximum.
    EXPECT_EQ(mx[0], -2.0f);
    EXPECT_EQ(mx[1], -1.0f);
    EXPECT_EQ(mx[2], -0.5f);

    math.MatrixTranslate(p->m_pMatrix, 10, 20, 30);
    ASSERT_EQ(p->GetBoundingBox(mn, mx, true), K_OK);
    EXPECT_EQ(mn[0], 5.0f);
    EXPECT_EQ(mx[1], 19.0f);
    EXPECT_EQ(mx[2], 29.5f);

    C3DObject *pEmpty = engine.CreateObject(0x2, 0);
    ASSERT_NE(pEmpty, nullptr);
    ASSERT_EQ(pEmpty->GetBoundingBox(mn, mx, false), K_OK);
    EXPECT_EQ(mn[0], FLT_MAX);
    EXPECT_EQ(mx[0], -FLT_MAX);
}

TEST_F(GeoFixture, IntersectFindsTrianglesOfTriangleListsOnly)
{
    // Two sub-objects: a strip covering the origin first, then a list of two triangles at
    // z = 0 (the first far to the side, the second around the origin).
    C3DObject *p = engine.CreateObject(0x2, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->InitConstruct(2, 10, 10), K_OK);
    p->Lock();
    p->SetDefaultIndices();
    const float v[10][3] = {{-1, -1, 5}, {1, -1, 5}, {-1, 1, 5}, {1, 1, 5},                  // strip at z = 5
                            {100, 100, 0}, {101, 100, 0}, {100, 101, 0},                      // list, aside
                            {-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};                              // list, centre
    for (uint32_t i = 0; i < 10; ++i)
        p->SetVertexPosition(i, v[i]);
    p->SetSubObject(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, (uint32_t)-1);
    p->SetSubObject(1, 4, 6, 4, 6, 2, PRIMITIVE_TRIANGLE_LIST, 0, (uint32_t)-1);
    p->Lock();
    for (uint32_t i = 4; i < 10; ++i)
        p->SetIndex(i, i - 4); // relative to the base vertex
    p->Unlock(false);

    // The segment from z = 10 to z = -4 crosses the centre triangle 4 units before its end.
    const float from[3] = {0, 0, 10}, to[3] = {0, 0, -4};
    int32_t hit[3] = {-1, -1, -1};
    EXPECT_FLOAT_EQ(p->Intersect(from, to, hit), -4.0f);
    EXPECT_EQ(hit[0], 7);
    EXPECT_EQ(hit[1], 8);
    EXPECT_EQ(hit[2], 9);
    // Cached: found again at once.
    EXPECT_FLOAT_EQ(p->Intersect(from, to, hit), -4.0f);

    // Moved away by the object's matrix: the cache misses and is cleared, nothing else is hit.
    math.MatrixTranslate(p->m_pMatrix, 0, 50, 0);
    EXPECT_EQ(p->Intersect(from, to, hit), 0.0f);
    EXPECT_EQ(hit[0], -1);
    math.MatrixIdentity(p->m_pMatrix);

    // A segment that stops short of the triangle: the distance lies ahead, so it is positive.
    const float to2[3] = {0, 0, 3};
    EXPECT_FLOAT_EQ(p->Intersect(from, to2, nullptr), 3.0f);

    // Strips, fans and lines are never tested, even when they are crossed.
    p->SetOnePrimitiveType(1, PRIMITIVE_TRIANGLE_FAN);
    EXPECT_EQ(p->Intersect(from, to, nullptr), 0.0f);
}

TEST_F(GeoFixture, SubObjectAccessorsAndUnlockNormalFlags)
{
    C3DObject *p = engine.CreateObject(0xC02, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->InitConstruct(3, 4, 4), K_OK);
    EXPECT_EQ(p->SetSubObject(2, 1, 2, 3, 4, 5, PRIMITIVE_LINE_STRIP, CULL_CCW, 0), K_OK);
    SSubObjectRecord r{};
    ASSERT_EQ(p->GetSubObjectRecord(2, &r), K_OK);
    EXPECT_EQ(r.dwId, 0u);
    EXPECT_EQ(r.dwBaseVertex, 1u);
    EXPECT_EQ(r.dwNumPrimitives, 5u);
    EXPECT_EQ(r.dwPrimitiveType, PRIMITIVE_LINE_STRIP);
    EXPECT_EQ(r.dwCullMode, CULL_CCW);
    EXPECT_EQ(p->GetSubObjectRecord(3, &r), K_FAIL);
    p->SetPrimitiveType(PRIMITIVE_POINT_LIST, -1);
    p->SetCullMode(CULL_CW, 2);
    EXPECT_EQ(p->GetOnePrimitiveType(0), PRIMITIVE_POINT_LIST);
    EXPECT_EQ(p->GetOnePrimitiveType(2), PRIMITIVE_POINT_LIST);
    EXPECT_EQ(p->GetOneCullMode(1), CULL_CW);
    EXPECT_EQ(p->GetOneCullMode(2), CULL_CCW);
    EXPECT_EQ(p->GetOneCullMode(9), (uint32_t)-1);

    // Normal requests are taken (and cleared) at Unlock by mesh classes only.
    p->Lock();
    EXPECT_EQ(p->Unlock(true), K_OK);
    EXPECT_EQ(p->m_dwType, 0x2u);
    C3DObject *s = engine.CreateObject(0xC10, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->InitConstruct(1, 4, 4), K_OK);
    s->Lock();
    EXPECT_EQ(s->Unlock(false), K_OK);
    EXPECT_EQ(s->m_dwType, 0xC10u);
}

TEST_F(GeoFixture, MeshesThatCannotBeReadLeaveTheObjectAsItWas)
{
    C3DObject *p = Quad(0, 10, 10, 20, 20, 0xFFFFFFFF);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->LoadFromFile(L"/nonexistent/mesh.3dx", L""), K_FAIL);
    EXPECT_EQ(p->LoadFromAddress("abc", 3, L"mesh.3dx"), K_FAIL);
    EXPECT_EQ(p->LoadFromRaw(nullptr, nullptr, nullptr, nullptr), K_FAIL);
    SConstructParams params{};
    EXPECT_EQ(p->Construct(10, &params), K_FAIL);
    // The object keeps what it had.
    EXPECT_EQ(p->m_dwNumVertices, 4u);
    EXPECT_EQ(p->GetVertexColor(0), 0xFFFFFFFFu);
}

TEST_F(GeoFixture, EngineUnloadReleasesObjectsAndTheirTexturesWithoutLeaks)
{
    C3DObject *p = Quad(0xC09, 10, 10, 20, 20, 0xFFFFFFFF);
    ASSERT_NE(p, nullptr);
    C3DTexture *t = engine.CreateTexture(1, 0x52);
    ASSERT_NE(t, nullptr);
    p->SetOneTexture(t, 0, 0); // the object's Unload gives this reference back
    C3DObject *q = Quad(0xC09, 10, 10, 20, 20, 0xFFFFFFFF);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(engine.Unload(), K_OK);
    EXPECT_EQ(engine.m_plistObjects.GetFirst(), nullptr);
    EXPECT_EQ(engine.m_plistTextures.GetFirst(), nullptr);
    EXPECT_EQ(ReadLog().find("detected memory leaks"), std::string::npos) << ReadLog();
}
