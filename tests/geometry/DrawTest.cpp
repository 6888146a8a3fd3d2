// Drawing on Mesa with pixels read back: every primitive type with its index count, the three
// cull modes, the draw order through the records' ids, base vertices, render states, and mesh
// objects under the perspective and the camera.
#include <cmath>

#include "GeometryFixture.h"
#include "engine/C3DView.h"
#include "engine/gles/C3DIndexBuffer.h"
#include "engine/gles/C3DStateGLES.h"
#include "engine/gles/C3DTexture.h"

namespace
{
constexpr uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, BLACK = 0xFF000000, WHITE = 0xFFFFFFFF;

struct SPoint
{
    float x, y;
};
} // namespace

TEST_F(GeoFixture, EachPrimitiveTypeDrawsItsIndexCount)
{
    struct Case
    {
        const char *szName;
        uint32_t dwType, dwPrimitives;
        std::vector<SPoint> aVertices; // the index array is exactly as long as the type needs
        SPoint inLast;                 // a pixel of the last primitive
        SPoint outside;                // a pixel one more primitive would cover
    };
    const Case cases[] = {
        {"strip", PRIMITIVE_TRIANGLE_STRIP, 2, {{10, 10}, {60, 10}, {10, 60}, {60, 60}, {110, 10}},
         {55, 55}, {75, 40}},
        {"list", PRIMITIVE_TRIANGLE_LIST, 2, {{10, 10}, {60, 10}, {10, 60}, {100, 100}, {150, 100}, {100, 150},
                                              {200, 10}, {250, 10}, {200, 60}},
         {105, 105}, {205, 15}},
        {"fan", PRIMITIVE_TRIANGLE_FAN, 3, {{100, 100}, {150, 100}, {100, 150}, {50, 100}, {100, 50}, {150, 100}},
         {85, 85}, {115, 85}},
        {"lines", PRIMITIVE_LINE_LIST, 3, {{10, 20.5f}, {100, 20.5f}, {10, 40.5f}, {100, 40.5f}, {10, 60.5f},
                                           {100, 60.5f}, {10, 80.5f}, {100, 80.5f}},
         {50, 60}, {50, 80}},
        {"line strip", PRIMITIVE_LINE_STRIP, 2, {{10.5f, 10.5f}, {100.5f, 10.5f}, {100.5f, 100.5f},
                                                 {10.5f, 100.5f}},
         {100, 90}, {50, 100}},
        {"points", PRIMITIVE_POINT_LIST, 2, {{10.5f, 10.5f}, {20.5f, 20.5f}, {30.5f, 30.5f}}, {20, 20}, {30, 30}},
    };
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.szName);
        const uint32_t dwIndices = IndexCountForPrimitives(k.dwType, k.dwPrimitives);
        ASSERT_LT(dwIndices, k.aVertices.size());
        C3DObject *p = NewScreenObject(0, 1, (uint32_t)k.aVertices.size(), dwIndices);
        ASSERT_NE(p, nullptr);
        p->Lock();
        p->SetDefaultIndices();
        for (uint32_t i = 0; i < k.aVertices.size(); ++i)
            p->SetVertex(i, k.aVertices[i].x, k.aVertices[i].y, 0, GREEN, 0, 0, 0, 0, 0, 0);
        p->SetSubObject(0, 0, (uint32_t)k.aVertices.size(), 0, dwIndices, k.dwPrimitives, k.dwType, 0,
                        (uint32_t)-1);
        p->Unlock(false);

        BeginFrame();
        ASSERT_EQ(p->Draw(-1), K_OK);
        EXPECT_TRUE(SameRGB(PixelARGB((int)k.inLast.x, (int)k.inLast.y), GREEN));
        EXPECT_TRUE(SameRGB(PixelARGB((int)k.outside.x, (int)k.outside.y), BLACK));
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        EXPECT_EQ(engine.DeleteObject(p), K_OK);
    }
}

TEST_F(GeoFixture, CullModesKeepTheFacesTheySay)
{
    // Quad 0 is wound clockwise as seen on the screen, quad 1 counter-clockwise.
    struct Case
    {
        uint32_t dwCull;
        bool bClockwiseShown, bCounterShown;
    };
    const Case cases[] = {{CULL_NONE, true, true}, {CULL_CW, true, false}, {CULL_CCW, false, true}};
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.dwCull);
        C3DObject *p = NewScreenObject(0, 2, 8, 8);
        ASSERT_NE(p, nullptr);
        p->Lock();
        p->SetDefaultIndices();
        SetQuad(p, 0, 10, 10, 60, 60, RED, k.dwCull);
        SetQuad(p, 1, 160, 10, 110, 60, BLUE, k.dwCull); // x mirrored: the other winding
        p->Unlock(false);

        BeginFrame();
        ASSERT_EQ(p->Draw(-1), K_OK);
        EXPECT_TRUE(SameRGB(PixelARGB(35, 35), k.bClockwiseShown ? RED : BLACK));
        EXPECT_TRUE(SameRGB(PixelARGB(135, 35), k.bCounterShown ? BLUE : BLACK));
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), k.dwCull != CULL_NONE);
        GLint nFront = 0;
        glGetIntegerv(GL_FRONT_FACE, &nFront);
        EXPECT_EQ(nFront, k.dwCull == CULL_CCW ? GL_CCW : GL_CW);
        EXPECT_EQ(engine.DeleteObject(p), K_OK);
    }
}

TEST_F(GeoFixture, DrawOrderFollowsRecordIdsAndRunsStartAtTheirBaseVertex)
{
    // Two overlapping quads; sub-object 1 keeps its vertices from vertex 4 on and its indices
    // count from there.
    C3DObject *p = NewScreenObject(0, 2, 8, 8);
    ASSERT_NE(p, nullptr);
    p->Lock();
    for (uint32_t i = 0; i < 8; ++i)
        p->SetIndex(i, i & 3);
    SetQuad(p, 0, 10, 10, 100, 100, RED);
    SetQuad(p, 1, 50, 50, 150, 150, BLUE);
    p->SetSubObject(1, 4, 4, 4, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, (uint32_t)-1);
    p->Unlock(false);

    BeginFrame();
    ctx->m_dwVerticesDrawn = ctx->m_dwIndicesDrawn = ctx->m_dwPrimitivesDrawn = 0;
    ASSERT_EQ(p->Draw(-1), K_OK);
    EXPECT_TRUE(SameRGB(PixelARGB(75, 75), BLUE)); // drawn last
    EXPECT_TRUE(SameRGB(PixelARGB(140, 140), BLUE));
    EXPECT_TRUE(SameRGB(PixelARGB(20, 20), RED));
    EXPECT_EQ(ctx->m_dwVerticesDrawn, 8u);
    EXPECT_EQ(ctx->m_dwIndicesDrawn, 8u);
    EXPECT_EQ(ctx->m_dwPrimitivesDrawn, 4u);

    // Draw position 0 now names record 1 and position 1 record 0: the red quad ends on top.
    p->m_pIndexBuffer->GetSubObjectRecord(0)->dwId = 1;
    p->m_pIndexBuffer->GetSubObjectRecord(1)->dwId = 0;
    BeginFrame();
    ASSERT_EQ(p->Draw(-1), K_OK);
    EXPECT_TRUE(SameRGB(PixelARGB(75, 75), RED));

    BeginFrame();
    ASSERT_EQ(p->DrawOne(1), K_OK); // position 1: record 0 alone
    EXPECT_TRUE(SameRGB(PixelARGB(20, 20), RED));
    EXPECT_TRUE(SameRGB(PixelARGB(140, 140), BLACK));

    // A record naming a missing record, or a base vertex past the array, draws nothing.
    p->m_pIndexBuffer->GetSubObjectRecord(0)->dwId = 0;
    p->m_pIndexBuffer->GetSubObjectRecord(0)->dwBaseVertex = 8;
    p->m_pIndexBuffer->GetSubObjectRecord(1)->dwId = 7;
    BeginFrame();
    ASSERT_EQ(p->Draw(-1), K_OK);
    EXPECT_TRUE(SameRGB(PixelARGB(75, 75), BLACK));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GeoFixture, EachDrawTakesTheTextureRowOfTheRecordItDraws)
{
    // Two white quads side by side, sub-object 0 textured white and sub-object 1 green. With the
    // ids swapped the records are drawn in the other order and each keeps its own texture.
    C3DObject *p = NewScreenObject(0x800, 2, 8, 8);
    ASSERT_NE(p, nullptr);
    p->Lock();
    p->SetDefaultIndices();
    SetQuad(p, 0, 10, 10, 60, 60, WHITE);
    SetQuad(p, 1, 110, 10, 160, 60, WHITE);
    p->Unlock(false);
    const uint8_t aPixels[2][4] = {{255, 255, 255, 255}, {0, 255, 0, 255}};
    for (uint32_t i = 0; i < 2; ++i)
    {
        C3DTexture *t = engine.CreateTexture(0, 0);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->CreateFromPixels(1, 1, 32, aPixels[i], 0, i ? L"green.tga" : L"white.tga"), K_OK);
        p->SetOneTexture(t, (int32_t)i, 0);
    }
    p->m_pIndexBuffer->GetSubObjectRecord(0)->dwId = 1;
    p->m_pIndexBuffer->GetSubObjectRecord(1)->dwId = 0;

    BeginFrame();
    ASSERT_EQ(p->Draw(-1), K_OK);
    EXPECT_TRUE(SameRGB(PixelARGB(35, 35), WHITE));
    EXPECT_TRUE(SameRGB(PixelARGB(135, 35), GREEN));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GeoFixture, RenderStatesAreAppliedAsTheFlagsSay)
{
    struct Case
    {
        uint32_t dwFlags;
        uint8_t bFog, bDepthWrite, bLight2;
        bool bFogOn, bAlpha, bColorMaterial, bLight0, bLight1, bLighting, bDepthTest;
        GLint nDepthFunc;
        GLboolean bMask;
    };
    const Case cases[] = {
        {0x0, 1, 1, 1, false, false, false, false, false, false, false, GL_NEVER, GL_TRUE},
        {0x4, 1, 1, 0, true, false, false, false, false, false, false, GL_NEVER, GL_TRUE},
        {0x4, 0, 1, 0, false, false, false, false, false, false, false, GL_NEVER, GL_TRUE},
        {0x2B, 1, 1, 1, false, true, true, true, true, true, false, GL_NEVER, GL_TRUE},
        {0x1, 1, 1, 0, false, false, false, true, false, false, false, GL_NEVER, GL_TRUE},
        {0x8000, 1, 1, 0, false, false, false, false, false, false, true, GL_LESS, GL_FALSE},
        {0x18000, 1, 1, 0, false, false, false, false, false, false, true, GL_LESS, GL_TRUE},
        {0x18000, 1, 0, 0, false, false, false, false, false, false, true, GL_LESS, GL_FALSE},
        {0x10000, 1, 1, 0, false, false, false, false, false, false, true, GL_ALWAYS, GL_TRUE},
        {0x10000, 1, 0, 0, false, false, false, false, false, false, false, GL_NEVER, GL_TRUE},
    };
    for (const Case &k : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << k.dwFlags << " fog " << (int)k.bFog << " depth write "
                                        << (int)k.bDepthWrite);
        ctx->m_Fog.bFogEnable = k.bFog;
        ctx->m_bDepthWrite = k.bDepthWrite;
        ctx->m_aLights[1].bEnabled = k.bLight2;
        C3DObject *p = engine.CreateObject(0x2, k.dwFlags);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->ApplyRenderStates(), K_OK);
        EXPECT_EQ(glIsEnabled(GL_FOG), k.bFogOn);
        EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST), k.bAlpha);
        EXPECT_EQ(glIsEnabled(GL_BLEND), k.bAlpha);
        EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL), k.bColorMaterial);
        EXPECT_EQ(glIsEnabled(GL_LIGHT0), k.bLight0);
        EXPECT_EQ(glIsEnabled(GL_LIGHT1), k.bLight1);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), k.bLighting);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), k.bDepthTest);
        GLint nFunc = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &nFunc);
        EXPECT_EQ(nFunc, k.nDepthFunc);
        GLboolean bMask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &bMask);
        EXPECT_EQ(bMask, k.bMask);
        EXPECT_TRUE(glIsEnabled(GL_DITHER));
        EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
        EXPECT_EQ(engine.DeleteObject(p), K_OK);
    }
}

TEST_F(GeoFixture, DrawAppliesStatesOnlyWhenAskedAndRestoresDepth)
{
    // Depth test without writes: after the draw the depth state is back to test, less, write.
    C3DObject *p = Quad(0x8400, 10, 10, 50, 50, GREEN);
    ASSERT_NE(p, nullptr);
    BeginFrame();
    glEnable(GL_BLEND);
    GLStateForget(); // GL called directly: the engine no longer knows what it holds
    ASSERT_EQ(p->Draw(-1), K_OK);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)); // applied at draw time
    GLStateApply();                      // the depth state restored for the next draw
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint nFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &nFunc);
    EXPECT_EQ(nFunc, GL_LESS);
    GLboolean bMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &bMask);
    EXPECT_TRUE(bMask);

    // Geometry only: the states set outside stay.
    C3DObject *q = Quad(0x8400, 100, 10, 150, 50, GREEN);
    ASSERT_NE(q, nullptr);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    GLStateForget();
    ASSERT_EQ(q->DrawGeometry(-1), K_OK);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(SameRGB(PixelARGB(120, 30), GREEN));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GeoFixture, EveryFrameThatTestsDepthFindsItCleared)
{
    // The depth buffer is cleared only after frames that tested it: a quad that writes its
    // depth must show again in the next frame, and after a frame without depth.
    ctx->m_bDepthWrite = 1;
    C3DObject *pDepth = Quad(0x18400, 10, 10, 60, 60, GREEN);
    C3DObject *pPlain = Quad(0x400, 10, 10, 60, 60, BLUE);
    ASSERT_NE(pDepth, nullptr);
    ASSERT_NE(pPlain, nullptr);
    int nFrame = 0;
    for (C3DObject *p : {pDepth, pDepth, pPlain, pDepth})
    {
        SCOPED_TRACE(nFrame++);
        BeginFrame();
        ASSERT_EQ(p->Draw(-1), K_OK);
        EXPECT_TRUE(SameRGB(PixelARGB(35, 35), p == pDepth ? GREEN : BLUE));
        ASSERT_EQ(engine.EndScene(), K_OK);
    }
}

TEST_F(GeoFixture, ScreenObjectsIgnoreTheCameraAndMeshesFollowIt)
{
    // A mesh quad 100 units ahead of the camera fills the middle of the picture.
    C3DObject *pMesh = engine.CreateObject(0x2, 0);
    ASSERT_NE(pMesh, nullptr);
    ASSERT_EQ(pMesh->InitConstruct(1, 4, 4), K_OK);
    pMesh->Lock();
    pMesh->SetDefaultIndices();
    const float c[4][2] = {{-10, 10}, {10, 10}, {-10, -10}, {10, -10}};
    for (uint32_t i = 0; i < 4; ++i)
        pMesh->SetVertex(i, c[i][0], c[i][1], 0, BLUE, 0, 0, 0, 0, -1, 0);
    pMesh->SetSubObject(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, (uint32_t)-1);
    pMesh->Unlock(false);
    math.MatrixTranslate(pMesh->m_pMatrix, 0, 0, 100);

    C3DObject *pScreen = Quad(0, 0, 0, 40, 40, RED);
    ASSERT_NE(pScreen, nullptr);

    BeginFrame();
    ASSERT_EQ(pMesh->Draw(-1), K_OK);
    ASSERT_EQ(pScreen->Draw(-1), K_OK);
    EXPECT_TRUE(SameRGB(PixelARGB(SCREEN_W / 2, SCREEN_H / 2), BLUE));
    EXPECT_TRUE(SameRGB(PixelARGB(SCREEN_W / 2 + 40, SCREEN_H / 2), BLACK));
    EXPECT_TRUE(SameRGB(PixelARGB(20, 20), RED));

    // The camera moves 50 units to the right: the mesh leaves the middle, the screen quad stays.
    math.MatrixTranslate(ctx->m_matCamera, 50, 0, 0);
    engine.m_pView->UpdateView();
    BeginFrame();
    ASSERT_EQ(pMesh->Draw(-1), K_OK);
    ASSERT_EQ(pScreen->Draw(-1), K_OK);
    EXPECT_TRUE(SameRGB(PixelARGB(SCREEN_W / 2, SCREEN_H / 2), BLACK));
    EXPECT_TRUE(SameRGB(PixelARGB(20, 20), RED));
    // Both draws give the modelview back as they found it.
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], -50.0f);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GeoFixture, ScreenDrawAfterAMeshReadsNoStaleNormals)
{
    // A mesh leaves its normal array enabled; once it is gone a lit screen object must not make
    // GL read that array.
    C3DObject *pMesh = engine.CreateObject(0x2, 0);
    ASSERT_NE(pMesh, nullptr);
    ASSERT_EQ(pMesh->InitConstruct(1, 3, 3), K_OK);
    pMesh->Lock();
    pMesh->SetDefaultIndices();
    pMesh->SetSubObject(0, 0, 3, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST, 0, (uint32_t)-1);
    pMesh->Unlock(false);
    BeginFrame();
    ASSERT_EQ(pMesh->Draw(-1), K_OK);
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    ASSERT_EQ(engine.DeleteObject(pMesh), K_OK);

    C3DObject *pScreen = Quad(0x403, 10, 10, 60, 60, GREEN); // lights and lighting at draw time
    ASSERT_NE(pScreen, nullptr);
    ASSERT_EQ(pScreen->Draw(-1), K_OK);
    GLStateApply(); // a gathered run reaches GL here
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
