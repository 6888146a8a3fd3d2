// Stencil shadows on Mesa with a stencil buffer: the silhouette of a closed mesh, nothing from a
// mesh facing away, the clamping box, and the darkening of the ground at both ends of the
// shadow word's opacity, with and without the volume's construction lines.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "engine/gles/C3DIndexBuffer.h"
#include "engine/gles/C3DObject.h"
#include "engine/shadow/C3DStencilShadow.h"
#include "engine/shapes/ShapeWords.h"
#include "tests/support/HeadlessTest.h"

namespace
{
constexpr int W = 160, H = 120;
// Runs while the file's statics are initialised, which is before any test starts.
const auto *g_pHeadless = AddHeadlessEnvironment(W, H);

// Shape parameters are an array of 32-bit words in which floats, counts and colours are mixed, so
// a float goes in as its bit pattern: F(1) is 0x3F800000. A plain conversion would store the
// integer 1 instead.
uint32_t F(float f)
{
    uint32_t d;
    memcpy(&d, &f, 4);
    return d;
}

// Each test gets a freshly loaded engine with light 0 switched on, and unloads it at the end. The
// helpers make a caster, a ground and a rendered frame; the geometry tests skip the frame and read
// the built points straight from the shadow's entry.
class ShadowTest : public ::testing::Test, public SHeadlessEngine
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Prepare(W, H, ""));
        // Set between Prepare and LoadEngine, so that the engine is loaded with a stencil buffer
        // already asked for.
        engine.m_byStencilSize = 8;
        ASSERT_TRUE(LoadEngine());
        SLight &l = ctx->m_aLights[0];
        l.bEnable = l.bEnabled = 1;
        l.nType = 1;
        SetLight(0.5f, 4.0f, 0.3f);
        l.fDiffuse = 0.8f, l.fAmbient = 0.3f;
        ctx->m_bDepthWrite = 1;
    }
    void TearDown() override { UnloadEngine(); }
    // Moves light 0 only and keeps its other settings. A volume that is already built does not
    // follow the light, so call Build again after this.
    void SetLight(float x, float y, float z)
    {
        ctx->m_aLights[0].fPosX = x, ctx->m_aLights[0].fPosY = y, ctx->m_aLights[0].fPosZ = z;
    }

    // An octahedron of shared vertices (closed: every edge belongs to two triangles), at (0, 0.3, 5).
    C3DObject *Octahedron()
    {
        C3DObject *p = engine.CreateObject(OBJECT_MESH, RENDER_DEPTH_TEST | RENDER_DEPTH_WRITE | RENDER_APPLY_STATES);
        EXPECT_EQ(p->InitConstruct(1, 6, 24), K_OK);
        p->Lock();
        const float v[6][3] = {{0.7f, 0, 0}, {-0.7f, 0, 0}, {0, 0.7f, 0}, {0, -0.7f, 0}, {0, 0, 0.7f}, {0, 0, -0.7f}};
        for (uint32_t i = 0; i < 6; ++i)
            p->SetVertex(i, v[i][0], v[i][1], v[i][2], 0xFFFF8000, 0, 0, 0, 0, 0, 0);
        // The first four triangles surround the +x tip and the last four the -x tip. Triangles
        // that share an edge run along it in opposite directions, for example 2 to 4 in the first
        // triangle and 4 to 2 in the fifth, so the winding is consistent over the whole mesh.
        const uint32_t t[24] = {0, 2, 4, 0, 4, 3, 0, 3, 5, 0, 5, 2, 1, 4, 2, 1, 3, 4, 1, 5, 3, 1, 2, 5};
        for (uint32_t i = 0; i < 24; ++i)
            p->SetIndex(i, t[i]);
        p->SetSubObject(0, 0, 6, 0, 24, 8, PRIMITIVE_TRIANGLE_LIST, CULL_NONE, (uint32_t)-1);
        p->Unlock(false);
        C3DMath().MatrixTranslate(p->m_matWorld, 0, 0.3f, 5);
        return p;
    }

    C3DObject *Ground()
    {
        SConstructParams g{{F(8), F(8), 4, 4, 2, 0xFF808080, 0, F(1), F(1)}};
        C3DObject *p = engine.CreateObject(OBJECT_MESH, RENDER_LIGHTS | RENDER_LIGHTING | RENDER_COLOR_MATERIAL |
                                                            RENDER_APPLY_STATES | RENDER_DEPTH_TEST |
                                                            RENDER_DEPTH_WRITE | RENDER_CULL_NONE);
        EXPECT_EQ(p->Construct(SHAPE_GRID, &g), K_OK);
        // The caster's lowest tip is at 0.3 - 0.7 = -0.4, so the ground at -1 lies clear below it
        // and can receive the shadow.
        C3DMath().MatrixTranslate(p->m_matWorld, 0, -1, 5);
        return p;
    }

    // The frame of the ground and the caster, with the shadow drawn when one is given.
    std::vector<uint8_t> Frame(C3DObject *pGround, C3DObject *pCaster, C3DStencilShadow *pShadow)
    {
        // One channel is at 64, so untouched background counts neither as black (all channels
        // below 3) nor as white (all above 250).
        ctx->m_dwClearColor = 0xFF000040;
        EXPECT_EQ(engine.BeginScene(), K_OK);
        pGround->Draw(-1);
        pCaster->Draw(-1);
        if (pShadow)
        {
            // The shadow comes after both objects because a stencil volume is tested against the
            // depth they have left behind. Drawn earlier, it would have no surface to fall on.
            pShadow->Build(0);
            pShadow->Render(0);
        }
        std::vector<uint8_t> rgb = ReadRGB();
        engine.EndScene();
        return rgb;
    }
};

TEST_F(ShadowTest, ClosedMeshGivesOneSilhouetteLoop)
{
    C3DObject *p = Octahedron();
    C3DStencilShadow *s = engine.CreateStencilShadow(1, 0x80000000);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->SetObject(0, p, p->m_matWorld, nullptr, nullptr), K_OK);
    // The arrays start at 200 points per vertex of the object, here 1200, and have this size
    // before the first Build.
    EXPECT_EQ(s->GetEntry(0)->dwCapacity, 200u * 6u);
    // With x dominant, the four faces towards +x are lit (1 - 0.3 - 0.2 is still positive) and the
    // four towards -x are not. The silhouette is therefore the square where the two halves meet.
    SetLight(1.0f, 0.3f, 0.2f);
    ASSERT_EQ(s->Build(0), K_OK);
    const SShadowEntry *e = s->GetEntry(0);
    // The four edges around x = 0 remain; the edges to the lit tip cancel.
    ASSERT_EQ(e->dwNumVolume, 4u * 6u);
    // Each silhouette edge gives six wall points, a quad of two triangles, and six cap points, one
    // triangle at the near end and one at the far end.
    ASSERT_EQ(e->dwNumCaps, 4u * 6u);
    std::map<std::vector<float>, int> degree;
    // Of an edge's six points the first two are its near ends, and the third is the first one
    // moved to the far end.
    for (uint32_t i = 0; i < e->dwNumVolume; i += 6)
        for (int k = 0; k < 2; ++k)
        {
            const float *q = e->pVolume + 3 * (i + k);
            EXPECT_NEAR(q[0], 0.0f, 1e-6f) << "only edges between the y and z tips";
            // Exact floats can serve as the key because both edges at a corner take it from the
            // same shared vertex.
            ++degree[{q[0], q[1], q[2]}];
        }
    EXPECT_EQ(degree.size(), 4u);
    for (const auto &d : degree)
        EXPECT_EQ(d.second, 2) << "every corner of the loop joins two edges";
    // The far end lies ten light vectors away, and the far cap's centre is the loop's centre there.
    const float *A = e->pVolume, *A2 = e->pVolume + 6;
    // The light's x is 1, so ten light vectors move the point by 10 in x.
    EXPECT_NEAR(A[0] - A2[0], 10.0f, 1e-4f);
    // Float 10 is the y of the fourth cap point, where the far triangle begins. The loop's centre
    // is at world height 0.3 and the light's y is 0.3, which gives 0.3 - 10 * 0.3 = -2.7.
    EXPECT_NEAR(e->pCaps[9 + 1], 0.3f - 3.0f, 1e-4f);
    // The shadow is deleted before the object it was given, here and in the other tests.
    engine.DeleteStencilShadow(s);
    engine.DeleteObject(p);
}

TEST_F(ShadowTest, FacingAwayGivesNothingAndTheBoxClamps)
{
    C3DObject *p = engine.CreateObject(OBJECT_MESH, 0);
    ASSERT_EQ(p->InitConstruct(1, 3, 3), K_OK);
    p->Lock();
    p->SetDefaultIndices();
    p->SetVertex(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    p->SetVertex(1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    p->SetVertex(2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    p->SetSubObject(0, 0, 3, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST, 0, (uint32_t)-1);
    p->Unlock(false);
    C3DStencilShadow *s = engine.CreateStencilShadow(1, 0);
    // Only z is tight: the far end would lie at -10 or 10 and has to stop at -2 or 2. The
    // triangle's x and y stay between 0 and 1, well inside the box.
    const float vMax[3] = {10, 10, 2}, vMin[3] = {-10, -10, -2};
    ASSERT_EQ(s->SetObject(0, p, nullptr, vMax, vMin), K_OK);
    SetLight(0, 0, 1);
    s->Build(0);
    const uint32_t nOneSide = s->GetEntry(0)->dwNumVolume;
    SetLight(0, 0, -1);
    s->Build(0);
    const uint32_t nOtherSide = s->GetEntry(0)->dwNumVolume;
    // Three edges of six points make 18. Testing the sum leaves open which side of the triangle
    // counts as its front.
    EXPECT_EQ(nOneSide + nOtherSide, 18u) << "lit from one side only: its three edges";
    // The entry holds the latest build only. If that was the unlit side it is empty and the loop
    // below would check nothing, so the lit side is built again.
    if (nOtherSide == 0)
        SetLight(0, 0, 1), s->Build(0);
    const SShadowEntry *e = s->GetEntry(0);
    for (uint32_t i = 0; i < e->dwNumVolume; ++i)
    {
        EXPECT_LE(e->pVolume[3 * i + 2], 2.0f);
        EXPECT_GE(e->pVolume[3 * i + 2], -2.0f);
    }
    engine.DeleteStencilShadow(s);
    engine.DeleteObject(p);
}

TEST_F(ShadowTest, VolumeLargerThanItsFirstArraysGrowsThem)
{
    // One triangle drawn by 300 sub-objects: each has its own silhouette, 5400 points in all,
    // while the arrays start at 200 points per vertex (600).
    C3DObject *p = engine.CreateObject(OBJECT_MESH, 0);
    ASSERT_EQ(p->InitConstruct(300, 3, 3), K_OK);
    p->Lock();
    p->SetDefaultIndices();
    p->SetVertex(1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    p->SetVertex(2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    for (uint32_t i = 0; i < 300; ++i)
        p->SetSubObject(i, 0, 3, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST, 0, (uint32_t)-1);
    p->Unlock(false);
    C3DStencilShadow *s = engine.CreateStencilShadow(1, 0);
    ASSERT_EQ(s->SetObject(0, p, nullptr, nullptr, nullptr), K_OK);
    // The triangle casts from one side only, so both are tried. Leaving the loop at the first
    // volume also keeps the light where it was for that build, which the last check relies on.
    for (float z : {1.0f, -1.0f})
    {
        SetLight(0, 0, z);
        s->Build(0);
        if (s->GetEntry(0)->dwNumVolume)
            break;
    }
    const SShadowEntry *e = s->GetEntry(0);
    // 300 sub-objects with three edges of six points each. Edges cancel only within a sub-object,
    // otherwise the identical triangles would affect each other.
    EXPECT_EQ(e->dwNumVolume, 5400u);
    EXPECT_EQ(e->dwNumCaps, 5400u);
    EXPECT_GE(e->dwCapacity, 5400u);
    // The very last point must be a proper far end, ten light vectors from the triangle's plane,
    // so points written beyond the first 600 are checked for content as well as for number.
    EXPECT_EQ(e->pVolume[3 * 5399 + 2], e->pVolume[2] - 10.0f * ctx->m_aLights[0].fPosZ);
    engine.DeleteStencilShadow(s);
    engine.DeleteObject(p);
}

// The same positions and triangles as one triangle list per sub-object: strip triangle p is
// p, p + 1, p + 2 (the first two swapped when p is odd), a fan's all share its first index.
C3DObject *AsTriangleList(C3DEngine &engine, C3DObject *pSource)
{
    std::vector<std::vector<uint32_t>> aRuns;
    uint32_t nIndices = 0;
    pSource->Lock();
    for (uint32_t c = 0; c < pSource->m_dwNumSubObj; ++c)
    {
        // Taken by value, and the indices are read relative to the record's start index.
        const SSubObjectRecord r = *pSource->m_pIndexBuffer->GetSubObjectRecord(c);
        std::vector<uint32_t> run;
        auto at = [&](uint32_t i) { return pSource->GetIndex(r.dwStartIndex + i); };
        // For strip triangle 1 the expressions give indices 2, 1, 3, and the swap keeps it facing
        // the same way as triangle 0 with 0, 1, 2. A fan of five indices gives 0 1 2, 0 2 3 and 0
        // 3 4.
        if (r.dwPrimitiveType == PRIMITIVE_TRIANGLE_STRIP)
            for (uint32_t q = 0; q < r.dwNumPrimitives; ++q)
                run.insert(run.end(), {at(q + (q & 1)), at(q + 1 - (q & 1)), at(q + 2)});
        else if (r.dwPrimitiveType == PRIMITIVE_TRIANGLE_FAN)
            for (uint32_t j = 1; j + 1 < r.dwNumIndices; ++j)
                run.insert(run.end(), {at(0), at(j), at(j + 1)});
        else
            for (uint32_t i = 0; i < r.dwNumIndices; ++i)
                run.push_back(at(i));
        // InitConstruct needs the total number of indices, so all runs are collected before the
        // new object is made.
        nIndices += (uint32_t)run.size();
        aRuns.push_back(run);
    }
    pSource->Unlock(false);
    C3DObject *p = engine.CreateObject(OBJECT_MESH, 0);
    EXPECT_EQ(p->InitConstruct(pSource->m_dwNumSubObj, pSource->m_dwNumVertices, nIndices), K_OK);
    p->Lock();
    for (uint32_t v = 0; v < pSource->m_dwNumVertices; ++v)
    {
        float q[3];
        pSource->GetVertexPosition(q, v);
        // Only positions are carried over and the other vertex values are zero. Equal volumes thus
        // also show that the shadow depends on positions and indices alone.
        p->SetVertex(v, q[0], q[1], q[2], 0, 0, 0, 0, 0, 0, 0);
    }
    uint32_t nStart = 0;
    for (uint32_t c = 0; c < aRuns.size(); ++c)
    {
        const SSubObjectRecord r = *pSource->m_pIndexBuffer->GetSubObjectRecord(c);
        for (uint32_t i = 0; i < aRuns[c].size(); ++i)
            p->SetIndex(nStart + i, aRuns[c][i]);
        // The index values are copied unchanged, so the base vertex and vertex count must stay
        // those of the source. Only the start, the lengths and the primitive type differ.
        p->SetSubObject(c, r.dwBaseVertex, r.dwNumVertices, nStart, (uint32_t)aRuns[c].size(),
                        (uint32_t)aRuns[c].size() / 3, PRIMITIVE_TRIANGLE_LIST, 0, r.dwId);
        nStart += (uint32_t)aRuns[c].size();
    }
    p->Unlock(false);
    memcpy(p->m_matWorld, pSource->m_matWorld, sizeof(p->m_matWorld));
    return p;
}

TEST_F(ShadowTest, StripsAndFansCastAsTheirTriangleLists)
{
    struct SCase
    {
        const char *szName;
        uint32_t dwType;
        SConstructParams params;
        float vLight[3];
    };
    // The band's strip faces outwards: its near wall faces a light from the side.
    const SCase aCases[] = {
        {"box of six strips", SHAPE_BOX, {{F(0.5f), F(0.4f), F(0.3f), 0, 0xFFFF0000, 0, 0, F(1)}}, {0.5f, 4, 0.3f}},
        {"band, one strip", SHAPE_BAND, {{F(1.2f), F(2), F(1), 1, 16, 0, 0xFFFF0000, 0, F(1), F(1)}}, {3, 2, 0.5f}},
        {"standing cone, a fan", SHAPE_CONE, {{F(1.5f), 12, F(2), 2, 0, 0xFFFF0000, 0, F(1), F(1)}}, {0.5f, 4, 0.3f}},
    };
    for (const SCase &c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SetLight(c.vLight[0], c.vLight[1], c.vLight[2]);
        C3DObject *pShape = engine.CreateObject(OBJECT_MESH, 0);
        SConstructParams params = c.params;
        ASSERT_EQ(pShape->Construct(c.dwType, &params), K_OK);
        C3DMath().MatrixTranslate(pShape->m_matWorld, 0.2f, 0.3f, 5);
        C3DObject *pList = AsTriangleList(engine, pShape);
        // Both objects are entries of one shadow and are built under the same light, so only the
        // form of their indices differs.
        C3DStencilShadow *s = engine.CreateStencilShadow(2, 0);
        ASSERT_EQ(s->SetObject(0, pShape, nullptr, nullptr, nullptr), K_OK);
        ASSERT_EQ(s->SetObject(1, pList, nullptr, nullptr, nullptr), K_OK);
        s->Build(0), s->Build(1);
        const SShadowEntry *a = s->GetEntry(0), *b = s->GetEntry(1);
        // Without this, two empty volumes would pass as equal.
        EXPECT_GT(a->dwNumVolume, 0u);
        ASSERT_EQ(a->dwNumVolume, b->dwNumVolume);
        ASSERT_EQ(a->dwNumCaps, b->dwNumCaps);
        // A point is three floats, 12 bytes. Comparing bytes also demands the same order of edges,
        // so AsTriangleList must keep the order of the triangles and of their corners.
        EXPECT_EQ(memcmp(a->pVolume, b->pVolume, 12 * (size_t)a->dwNumVolume), 0);
        EXPECT_EQ(memcmp(a->pCaps, b->pCaps, 12 * (size_t)a->dwNumCaps), 0);
        engine.DeleteStencilShadow(s);
        engine.DeleteObject(pList);
        engine.DeleteObject(pShape);
    }
}

TEST_F(ShadowTest, OpenSurfaceCastsFromTheSideItFaces)
{
    // A grid plane standing across z (its normals point to -z), 3 x 2 cells: facing the light,
    // the border of ten edges remains; turned away, nothing.
    SConstructParams g{{F(2), F(1), 3, 2, 0, 0xFFFFFFFF, 0, F(1), F(1)}};
    C3DObject *p = engine.CreateObject(OBJECT_MESH, 0);
    ASSERT_EQ(p->Construct(SHAPE_GRID, &g), K_OK);
    C3DStencilShadow *s = engine.CreateStencilShadow(1, 0);
    ASSERT_EQ(s->SetObject(0, p, nullptr, nullptr, nullptr), K_OK);
    SetLight(0.5f, 2.0f, -4.0f);
    s->Build(0);
    // Twelve triangles have 36 sides. The 13 inner edges are each shared by two lit triangles and
    // cancel, which takes away 26 and leaves the 10 of the border.
    EXPECT_EQ(s->GetEntry(0)->dwNumVolume, 10u * 6u);
    SetLight(0.5f, 2.0f, 4.0f);
    s->Build(0);
    EXPECT_EQ(s->GetEntry(0)->dwNumVolume, 0u);
    engine.DeleteStencilShadow(s);
    engine.DeleteObject(p);
}

TEST_F(ShadowTest, DarkensTheGroundByTheShadowWord)
{
    C3DObject *pGround = Ground(), *pCaster = Octahedron();
    // The same scene without a shadow is the reference; a pixel that differs from it was changed
    // by the shadow or its lines.
    const std::vector<uint8_t> plain = Frame(pGround, pCaster, nullptr);
    struct SCase
    {
        uint32_t dwWord;
        bool bLines;
    };
    // The word's top byte works in reverse: 0 darkens fully and 0xFF not at all. The third case
    // repeats full darkening with the construction lines on.
    for (SCase c : {SCase{0x00000000, false}, SCase{0xFF000000, false}, SCase{0x00000000, true}})
    {
        C3DStencilShadow *s = engine.CreateStencilShadow(1, c.dwWord);
        ASSERT_EQ(s->SetObject(0, pCaster, pCaster->m_matWorld, nullptr, nullptr), K_OK);
        // The flag is reversed too: 0 shows the construction lines and 1 hides them.
        s->m_dwShowConstruct = c.bLines ? 0 : 1;
        const std::vector<uint8_t> shot = Frame(pGround, pCaster, s);
        int nChanged = 0, nBlack = 0, nWhite = 0;
        for (size_t i = 0; i < shot.size(); i += 3)
        {
            const bool bBlack = shot[i] < 3 && shot[i + 1] < 3 && shot[i + 2] < 3;
            // White is counted over the whole picture, not just among changed pixels, since
            // nothing in the plain scene comes near it.
            nWhite += shot[i] > 250 && shot[i + 1] > 250 && shot[i + 2] > 250;
            if (shot[i] != plain[i] || shot[i + 1] != plain[i + 1] || shot[i + 2] != plain[i + 2])
                ++nChanged, nBlack += bBlack;
        }
        // The volume is still built and rendered here, so this also checks that the stencil passes
        // leave no trace in the colours.
        if (c.dwWord >> 24 == 0xFF)
            EXPECT_EQ(nChanged, 0) << "an opacity of zero leaves the picture";
        else if (!c.bLines)
        {
            EXPECT_GT(nChanged, 100) << "a shadow on the ground";
            EXPECT_EQ(nBlack, nChanged) << "top byte 0 darkens fully";
        }
        // With lines on, changed pixels may be white as well as black, so that case is judged by
        // its white pixels alone.
        if (c.bLines)
            EXPECT_GT(nWhite, 20) << "the volume's edges";
        else
            EXPECT_EQ(nWhite, 0);
        // HasFailure covers everything checked in this test so far, not just the current case.
        if (::testing::Test::HasFailure())
            WritePngRGB("shadow_actual.png", W, H, shot);
        engine.DeleteStencilShadow(s);
    }
    engine.DeleteObject(pCaster);
    engine.DeleteObject(pGround);
}
} // namespace
