// Procedural shapes on real mesh objects: vertex and index layouts, the segment clamps written
// back, the terrain's seams, both normal methods, and merges that share textures safely.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "engine/C3DView.h"
#include "engine/gles/C3DIndexBuffer.h"
#include "engine/gles/C3DObject.h"
#include "engine/gles/C3DTexture.h"
#include "engine/shapes/ShapeWords.h"
#include "tests/support/HeadlessTest.h"

namespace
{
// Builds procedural shapes through Construct and checks the meshes, mostly by reading vertices and
// sub-object records back and once by drawing. Parameters travel as 32-bit words in
// SConstructParams, and Construct writes clamped values back into them. The fixture loads the
// engine and seeds its random generator for each test; objects made with Shape are deleted by the
// test before the engine is unloaded. Normals are requested through flags on the object that take
// effect at Unlock, and other tests merge objects or derive lines from them.
const auto *g_pHeadless = AddHeadlessEnvironment(64, 64);

// Copies the bits of f into a word, so F(2) is 0x40000000 while a bare 2 stays the integer 2.
// Which one a parameter needs depends on its place in the shape's list.
uint32_t F(float f)
{
    uint32_t d;
    memcpy(&d, &f, 4);
    return d;
}

class ShapeTest : public ::testing::Test, public SHeadlessEngine
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Prepare(64, 64, ""));
        // Depth writes on from the start, so that the first frame's clear reaches the depth buffer.
        ctx->m_bDepthWrite = ctx->m_bDepthWriteCfg = 1;
        ASSERT_TRUE(LoadEngine());
        // Seeding here keeps what is drawn from this generator independent of the tests that ran
        // before.
        SeedRandom(ctx->m_Random, 1234);
    }
    void TearDown() override { UnloadEngine(); }

    // Takes params by reference because callers look at the clamped values afterwards. The object
    // belongs to the caller, who ends with DeleteObject.
    C3DObject *Shape(uint32_t dwType, SConstructParams &params, uint32_t dwTypeFlags = OBJECT_MESH,
                     uint32_t dwRender = 0)
    {
        C3DObject *p = engine.CreateObject(dwTypeFlags, dwRender);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(p->Construct(dwType, &params), K_OK);
        return p;
    }
    SSubObjectRecord Record(C3DObject *p, uint32_t i)
    {
        SSubObjectRecord r{};
        p->GetSubObjectRecord(i, &r);
        return r;
    }
    // Compares positions alone; vertices doubled at a seam may still differ in other data.
    void ExpectSame(C3DObject *p, uint32_t a, uint32_t b)
    {
        float pa[3], pb[3];
        p->GetVertexPosition(pa, a);
        p->GetVertexPosition(pb, b);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pa[k], pb[k], 1e-5f) << a << " and " << b;
    }
};

struct SCountCase
{
    const char *szName;
    uint32_t dwType;
    SConstructParams params;
    uint32_t dwVertices, dwIndices, dwPrimitives, dwPrimitiveType;
};

// The counts follow from the segments. A sphere of s segments has s vertices at each pole and s -
// 1 rings of s + 1, together s x s + 2s - 1, and 2s(s - 1) triangles: 14 and 12 for s = 3, and
// 65534 vertices for s = 255. The 4 x 2 grid has 5 x 3 = 15 vertices and 4 x 2 x 2 = 16 triangles.
// A strip or fan has two triangles fewer than indices.
const SCountCase g_aCounts[] = {
    {"sphere3", SHAPE_SPHERE, {{F(1), 3}}, 14, 36, 12, PRIMITIVE_TRIANGLE_LIST},
    {"sphere2raisedto3", SHAPE_SPHERE, {{F(1), 2}}, 14, 36, 12, PRIMITIVE_TRIANGLE_LIST},
    {"sphere300loweredto255", SHAPE_SPHERE, {{F(1), 300}}, 255 * 255 + 2 * 255 - 1, 6 * 255 * 254, 2 * 255 * 254,
     PRIMITIVE_TRIANGLE_LIST},
    {"halfsphere4", SHAPE_HALF_SPHERE, {{F(1), 4}}, 23, 72, 24, PRIMITIVE_TRIANGLE_LIST},
    {"grid4x2", SHAPE_GRID, {{F(4), F(2), 4, 2, 2, 0, 0, F(1), F(3)}}, 15, 48, 16, PRIMITIVE_TRIANGLE_LIST},
    {"cone8", SHAPE_CONE, {{F(2), 8, F(1), 2}}, 10, 10, 8, PRIMITIVE_TRIANGLE_FAN},
    {"axes", SHAPE_AXES, {{F(1), 0xFFFF0000, 0xFF00FF00, 0xFF0000FF}}, 6, 6, 3, PRIMITIVE_LINE_LIST},
    {"fan6", SHAPE_FAN, {{6, F(1), F(10), F(1), 0, 0}}, 8, 8, 6, PRIMITIVE_TRIANGLE_FAN},
    {"band3", SHAPE_BAND, {{F(1), F(2), F(1), 0, 3}}, 6, 6, 4, PRIMITIVE_TRIANGLE_STRIP},
};

class ShapeCountTest : public ShapeTest, public ::testing::WithParamInterface<SCountCase>
{
};

TEST_P(ShapeCountTest, Layout)
{
    // A copy, since GetParam returns a const reference and Construct needs words it can write to.
    SCountCase c = GetParam();
    C3DObject *p = Shape(c.dwType, c.params);
    EXPECT_EQ(p->m_dwNumVertices, c.dwVertices);
    const SSubObjectRecord r = Record(p, 0);
    EXPECT_EQ(r.dwNumVertices, c.dwVertices);
    EXPECT_EQ(r.dwNumIndices, c.dwIndices);
    EXPECT_EQ(r.dwNumPrimitives, c.dwPrimitives);
    EXPECT_EQ(r.dwPrimitiveType, c.dwPrimitiveType);
    // Every index names a vertex.
    p->Lock();
    for (uint32_t i = 0; i < c.dwIndices; ++i)
        ASSERT_LT(p->GetIndex(i), c.dwVertices) << i;
    p->Unlock(false);
    engine.DeleteObject(p);
}

// The name becomes part of the test's name, so szName has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Shapes, ShapeCountTest, ::testing::ValuesIn(g_aCounts),
                         [](const auto &info) { return std::string(info.param.szName); });

TEST_F(ShapeTest, ClampsAreWrittenBackAndRingsCloseOnThemselves)
{
    SConstructParams sphere{{F(2), 2}};
    C3DObject *p = Shape(SHAPE_SPHERE, sphere);
    EXPECT_EQ(sphere.adwWord[1], 3u);
    // Vertices 0 to 2 lie at the pole, so ring 1 starts at 3 and its four vertices end at 6.
    ExpectSame(p, 3 + 0, 3 + 3); // ring 1 repeats its first vertex
    engine.DeleteObject(p);

    SConstructParams cone{{F(2), 8, F(1), 2}};
    p = Shape(SHAPE_CONE, cone);
    // Vertex 0 is the tip, and 1 to 9 are the rim of eight segments with its first vertex
    // repeated.
    ExpectSame(p, 9, 1);
    engine.DeleteObject(p);

    SConstructParams band{{F(1), F(2), F(1), 7, 2}};
    p = Shape(SHAPE_BAND, band);
    // The segments go from 2 up to 3 and the word before them from 7 down to 1. Vertices come in
    // pairs, and the third pair, 4 and 5, closes on the first.
    EXPECT_EQ(band.adwWord[4], 3u);
    EXPECT_EQ(band.adwWord[3], 1u);
    ExpectSame(p, 4, 0);
    ExpectSame(p, 5, 1);
    engine.DeleteObject(p);

    // The grid's v runs from 0 to the v scale down the rows.
    SConstructParams grid{{F(4), F(2), 4, 2, 2, 0, 0, F(1), F(3)}};
    p = Shape(SHAPE_GRID, grid);
    float uv[2];
    EXPECT_FLOAT_EQ(p->GetVertexTexCoord(uv, 0)[1], 0.0f);
    EXPECT_FLOAT_EQ(p->GetVertexTexCoord(uv, 14)[1], 3.0f);
    engine.DeleteObject(p);
}

TEST_F(ShapeTest, BoxNormalsPointOutOrInByMode)
{
    // Every face's normal is along its plane's axis, away from the centre outside (modes 0, 1) and
    // towards it inside (mode 2), so that an inside box is lit on its inner faces.
    for (uint32_t dwMode : {0u, 1u, 2u})
    {
        SConstructParams box{{F(1), F(2), F(3), dwMode, 0xFFFFFFFF, 0, F(0), F(1)}};
        C3DObject *p = Shape(SHAPE_BOX, box);
        std::set<std::vector<float>> planes;
        for (uint32_t v = 0; v < 24; ++v)
        {
            float pos[3], n[3];
            p->GetVertexPosition(pos, v);
            p->GetVertexNormal(n, v);
            // For a normal along an axis the dot product is the face's distance from the centre,
            // positive when the normal points out: 1, 2 or 3 for the x, y and z faces.
            const float fDot = pos[0] * n[0] + pos[1] * n[1] + pos[2] * n[2];
            const float fHalf = std::fabs(n[0]) * 1 + std::fabs(n[1]) * 2 + std::fabs(n[2]) * 3;
            EXPECT_FLOAT_EQ(fDot, dwMode == 2 ? -fHalf : fHalf) << "mode " << dwMode << " vertex " << v;
            planes.insert({n[0], n[1], n[2]});
        }
        // Six distinct normals over 24 vertices: no two directions may be mixed up or missing.
        EXPECT_EQ(planes.size(), 6u);
        engine.DeleteObject(p);
    }
}

TEST_F(ShapeTest, TerrainSeamsMatch)
{
    for (uint32_t dwKeep : {0u, 1u})
    {
        SConstructParams t{{F(100), 6, F(0), F(40), dwKeep, 0, 0, F(1), F(1)}};
        C3DObject *p = Shape(SHAPE_TERRAIN, t, OBJECT_MESH | OBJECT_NORMALS);
        const uint32_t n = 6, N = 7;
        ASSERT_EQ(p->m_dwNumVertices, N * N);
        p->Lock();
        bool bHilly = false;
        for (uint32_t i = 0; i < N; ++i)
        {
            float a[3], b[3], na[3], nb[3];
            // Seven vertices make a row, so i + 42 in the last row lies opposite i in the first,
            // and 7i + 6 at a row's end opposite 7i at its start.
            for (auto pr : {std::make_pair(i, i + N * n), std::make_pair(N * i, n + N * i)})
            {
                p->GetVertexPosition(a, pr.first);
                p->GetVertexPosition(b, pr.second);
                // Exact equality is needed, because tiles laid side by side would show a crack at
                // the slightest difference.
                EXPECT_EQ(a[1], b[1]) << "heights across the seam at " << i;
                p->GetVertexNormal(na, pr.first);
                p->GetVertexNormal(nb, pr.second);
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(na[k], nb[k]);
                EXPECT_NEAR(std::sqrt(na[0] * na[0] + na[1] * na[1] + na[2] * na[2]), 1.0f, 1e-4f);
            }
            float m[3];
            // Looks along row 3 for a height other than 0, since a flat terrain would pass the
            // seam checks too.
            p->GetVertexPosition(m, N * 3 + i);
            bHilly = bHilly || m[1] != 0.0f;
        }
        EXPECT_TRUE(bHilly);
        p->Unlock(false);
        engine.DeleteObject(p);
    }
}

TEST_F(ShapeTest, TerrainRisesAndIsLitSeenFromAbove)
{
    // Heights rise from the low one; the computed normals point up.
    SConstructParams t{{F(4), 12, F(0.2f), F(0.6f), 1, 0, 0, F(1), F(1)}};
    C3DObject *p = Shape(SHAPE_TERRAIN, t, OBJECT_MESH | OBJECT_NORMALS,
                         RENDER_LIGHTS | RENDER_LIGHTING | RENDER_COLOR_MATERIAL | RENDER_APPLY_STATES |
                             RENDER_DEPTH_TEST | RENDER_DEPTH_WRITE);
    p->Lock();
    for (uint32_t v = 0; v < p->m_dwNumVertices; ++v)
    {
        float q[3], n[3];
        p->GetVertexPosition(q, v);
        p->GetVertexNormal(n, v);
        EXPECT_GE(q[1], 0.2f) << v;
        EXPECT_GT(n[1], 0.0f) << v;
    }
    p->Unlock(false);

    // From above, lit from above: the top is drawn, not culled, and lit, not only by ambient light.
    SLight &l = ctx->m_aLights[0];
    l.bEnable = l.bEnabled = 1;
    l.nType = 1;
    l.fPosX = 0, l.fPosY = 1, l.fPosZ = 0;
    l.fDiffuse = 0.7f, l.fAmbient = 0.2f;
    // The camera goes up to y = 6 and turns a quarter circle about x to look down. The matrix is
    // written directly, so UpdateView follows before the scene is drawn.
    math.MatrixIdentity(ctx->m_matCamera);
    math.MatrixTranslate(ctx->m_matCamera, 0, 6, 0);
    math.MatrixRotateX(ctx->m_matCamera, 1.5707963f);
    engine.m_pView->UpdateView();
    ctx->m_dwClearColor = 0xFF0000FF;
    ASSERT_EQ(engine.BeginScene(), K_OK);
    p->Draw(-1);
    const std::vector<uint8_t> rgb = ReadRGB();
    engine.EndScene();
    int nLit = 0;
    // The clear colour has a red of 0, which keeps the background out of the count. Ambient light
    // alone gives at most 0.2 x 255 = 51, well under 140, so a counted pixel has diffuse light
    // too.
    for (size_t i = 0; i < rgb.size(); i += 3)
        nLit += rgb[i] > 140 && rgb[i + 2] > 140;
    // Three tenths of 64 x 64 pixels, so more than 1228 have to be lit.
    EXPECT_GT(nLit, (int)(rgb.size() / 3) * 3 / 10) << "terrain pixels lit from above";
    if (::testing::Test::HasFailure())
        WritePngRGB("terrain_actual.png", m_nWidth, m_nHeight, rgb);
    engine.DeleteObject(p);
}

TEST_F(ShapeTest, NormalMethodsAtUnlock)
{
    // A flat grid on the ground: computed normals all point along y.
    SConstructParams grid{{F(4), F(4), 2, 2, 2}};
    C3DObject *p = Shape(SHAPE_GRID, grid);
    // Sets the flag on a finished mesh; a Lock and Unlock with no edits between them then
    // recomputes the normals and clears it.
    p->m_dwType |= OBJECT_NORMALS;
    p->Lock();
    p->Unlock(false);
    EXPECT_EQ(p->m_dwType & OBJECT_NORMALS, 0u) << "the flag is spent";
    float n[3];
    for (uint32_t v = 0; v < 9; ++v)
    {
        p->GetVertexNormal(n, v);
        EXPECT_NEAR(std::fabs(n[1]), 1.0f, 1e-5f) << v;
    }
    engine.DeleteObject(p);

    // The box's corners are three vertices each; welding gives them one normal, the diagonal.
    SConstructParams box{{F(1), F(1), F(1), 0}};
    p = Shape(SHAPE_BOX, box);
    p->m_dwType |= OBJECT_NORMALS_AVERAGED | OBJECT_NORMALS;
    p->Lock();
    p->Unlock(false);
    // Each face is its own sub-object, so welding stays inside the face: the face normal.
    p->GetVertexNormal(n, 0);
    // A normal averaged over the corner's three faces would have about 0.577 on each axis, so a
    // full 1 along z can come from one face alone.
    EXPECT_NEAR(std::fabs(n[2]), 1.0f, 1e-5f);
    engine.DeleteObject(p);
}

TEST_F(ShapeTest, WeldingJoinsEqualPositionsOfARun)
{
    // Two triangles of one run that meet at a fold, with the fold's vertices doubled.
    C3DObject *p = engine.CreateObject(OBJECT_MESH | OBJECT_NORMALS_AVERAGED, 0);
    ASSERT_EQ(p->InitConstruct(1, 6, 6), K_OK);
    p->Lock();
    p->SetDefaultIndices();
    // Vertices 0 and 3 share the origin, 2 and 4 share (0, 0, 1). The first triangle lies in the
    // plane y = 0 and the second in x = 0, so their own normals run along y and x.
    const float v[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    for (uint32_t i = 0; i < 6; ++i)
        p->SetVertex(i, v[i][0], v[i][1], v[i][2], 0, 0, 0, 0, 0, 0, 0);
    p->SetSubObject(0, 0, 6, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST, 0, (uint32_t)-1);
    p->Unlock(false);
    float a[3], b[3], c[3];
    p->GetVertexNormal(a, 0);
    p->GetVertexNormal(b, 3);
    p->GetVertexNormal(c, 1);
    // Unwelded, vertex 0 would point along y and vertex 3 along x, so equal normals show the
    // joining. Their average has about 0.707 on both axes.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(a[k], b[k]);
    EXPECT_NEAR(std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), 1.0f, 1e-5f);
    EXPECT_GT(std::fabs(a[0]) + std::fabs(a[1]), 0.5f) << "between the two faces";
    EXPECT_NEAR(std::fabs(c[1]), 1.0f, 1e-5f) << "an unwelded vertex keeps its face's normal";
    engine.DeleteObject(p);
}

TEST_F(ShapeTest, MergedObjectsHoldTheirOwnTextureReferences)
{
    SConstructParams box{{F(1), F(1), F(1), 0, 0xFFFFFFFF}};
    SConstructParams cone{{F(2), 5, F(1), 2}};
    C3DObject *a = Shape(SHAPE_BOX, box);
    C3DObject *b = Shape(SHAPE_CONE, cone);
    C3DMath().MatrixTranslate(b->m_matWorld, 10, 0, 0);
    C3DTexture *t = MakeSolidTexture(0xFF0000FF);
    ASSERT_NE(t, nullptr);
    a->SetTexture(t, ALL_SUBOBJECTS, 0); // six slots, one reference: as the font's atlas does
    // Five more references make one for each of the box's six slots, which is what deleting the
    // box releases. AddRefCurrent works on the entry that GetFirst has just made current, so the
    // two calls belong together.
    for (int i = 0; i < 5; ++i)
        engine.m_plistTextures.GetFirst(), engine.m_plistTextures.AddRefCurrent();

    C3DObject *m = engine.CreateObject(OBJECT_MESH, RENDER_CULL_CCW);
    C3DObject *aSources[2] = {a, b};
    ASSERT_EQ(m->ConstructFromObjects(aSources, 2), K_OK);
    EXPECT_EQ(m->m_dwNumSubObj, 7u);
    EXPECT_EQ(m->m_dwNumVertices, 24u + 7u);
    // Record 6 is the cone, after the box's six faces. Those use 24 vertices and 24 indices, six
    // strips of four, so both offsets are 24. The cull mode comes from the merge's own render
    // flags.
    const SSubObjectRecord r = Record(m, 6);
    EXPECT_EQ(r.dwBaseVertex, 24u);
    EXPECT_EQ(r.dwStartIndex, 24u);
    EXPECT_EQ(r.dwCullMode, (uint32_t)CULL_CCW);
    EXPECT_EQ(r.dwId, 6u);
    float pos[3];
    // Vertex 24 is the cone's tip, at x = 0 in its own space. The merge writes moved positions, so
    // the source's matrix has to be set before it.
    EXPECT_FLOAT_EQ(m->GetVertexPosition(pos, 24)[0], 10.0f) << "moved by the source's matrix";
    EXPECT_EQ(m->GetOneTexture(3, 0), t);

    // Deleting the sources first, then the merge, releases the texture exactly once per slot.
    engine.DeleteObject(a);
    engine.DeleteObject(b);
    // Had the merge copied the pointers without references of its own, deleting the box would have
    // emptied the list here.
    ASSERT_EQ(engine.m_plistTextures.GetFirst(), t) << "the merge still holds it";
    engine.DeleteObject(m);
    EXPECT_EQ(engine.m_plistTextures.GetFirst(), nullptr);
}

TEST_F(ShapeTest, NormalLinesFollowTheNormals)
{
    SConstructParams grid{{F(2), F(2), 1, 1, 2}};
    C3DObject *g = Shape(SHAPE_GRID, grid);
    C3DObject *l = engine.CreateObject(OBJECT_MESH, 0);
    ASSERT_EQ(l->ConstructNormalLines(&g, 1, 0.5f, 0xFFFFFF00), K_OK);
    // Four grid vertices give four lines of two vertices, the start and then the end.
    EXPECT_EQ(l->m_dwNumVertices, 8u);
    EXPECT_EQ(Record(l, 0).dwPrimitiveType, (uint32_t)PRIMITIVE_LINE_LIST);
    float a[3], b[3];
    l->GetVertexPosition(a, 0);
    l->GetVertexPosition(b, 1);
    // The sign counts here: the flat grid's normal points up, so the end lies above the start by
    // the line's length.
    EXPECT_FLOAT_EQ(b[1] - a[1], 0.5f);
    EXPECT_EQ(l->GetVertexColor(1), 0xFFFFFF00u);
    engine.DeleteObject(l);
    engine.DeleteObject(g);
}

TEST_F(ShapeTest, UnknownTypesAndOversizedShapesFail)
{
    C3DObject *p = engine.CreateObject(OBJECT_MESH, 0);
    SConstructParams params{};
    EXPECT_EQ(p->Construct(0, &params), K_FAIL);
    EXPECT_EQ(p->Construct(10, &params), K_FAIL);
    // In 32 bits 0xFFFFFFFF + 1 wraps to 0, so a vertex count of (columns + 1) x (rows + 1) would
    // come to 0 and look small; the shape has to be refused all the same.
    SConstructParams huge{{F(1), F(1), 0xFFFFFFFF, 0xFFFFFFFF}};
    EXPECT_EQ(p->Construct(SHAPE_GRID, &huge), K_FAIL);
    engine.DeleteObject(p);
}
} // namespace
