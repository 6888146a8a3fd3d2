// The view without a graphics library: both projections for every orientation, the view matrix
// and the stack-depth sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/C3DMath.h"
#include "engine/C3DView.h"
#include "tests/support/HeadlessGL.h"
#include "core/CWorldContext.h"

namespace
{
constexpr float PI = 3.14159265358979f;

struct ViewFixture : ::testing::Test
{
    // Members are destroyed in reverse order, so the view goes first, then the context, then the
    // math object; keep this order, since SetUp hands each to the next.
    C3DMath math;
    std::unique_ptr<CWorldContext> ctx{new CWorldContext()};
    C3DView view;

    void SetUp() override
    {
        FillEngineDefaults(ctx.get(), &math, 320, 480);
        ASSERT_EQ(view.Load(ctx.get()), K_OK);
    }

    // A pixel of the logical screen through the screen projection to clip x, y.
    void ScreenToClip(float x, float y, float *pClip)
    {
        const float p[4] = {x, y, 0.0f, 1.0f};
        float c[4];
        math.Vec4Transform(c, p, ctx->m_matScreen);
        // Dividing by w gives the position that the corner values of the tests are written in,
        // whatever w the matrix leaves.
        pClip[0] = c[0] / c[3];
        pClip[1] = c[1] / c[3];
    }
};

uint32_t Bits(float f)
{
    uint32_t u;
    // Copying the bytes reads the float's pattern without breaking the aliasing rules, so an angle
    // can be compared exactly, the sign of a zero included.
    memcpy(&u, &f, sizeof(u));
    return u;
}
} // namespace

TEST_F(ViewFixture, ProjectionsForEachOrientation)
{
    // Unrotated perspective terms for 320 x 480 and the swapped landscape aspect.
    const float f = 1.0f / tanf(45.0f * PI / 360.0f);
    // These are (far + near) / (far - near) and -2 * far * near / (far - near) for near 1 and far
    // 20000. A point at z = 1 gets depth (20001 - 40000) / 19999 = -1, one at z = 20000 gets +1.
    const float p10 = 20001.0f / 19999.0f, p14 = -40000.0f / 19999.0f;
    struct Case
    {
        int32_t code;
        uint32_t rotationBits;
        float aspect;
        // Projection elements [0], [1], [4], [5] after the turn.
        float e0, e1, e4, e5;
        // Clip position of the top-left and bottom-right logical corners.
        float tlx, tly, brx, bry;
    };
    // Landscape divides the long side by the short one: 1.5 instead of 0.667. With f about 2.414,
    // the divided term is about 3.62 in portrait and 1.61 in landscape.
    const float ap = 320.0f / 480.0f, al = 480.0f / 320.0f;
    const Case cases[] = {
        {1, 0x00000000, ap, f / ap, 0, 0, f, -1, 1, 1, -1},
        {2, 0x40490FDB, ap, -f / ap, 0, 0, -f, 1, -1, -1, 1},
        {3, 0xBFC90FDB, al, 0, -f, f / al, 0, -1, -1, 1, 1},
        {4, 0x3FC90FDB, al, 0, f, -f / al, 0, 1, 1, -1, -1},
    };
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.code);
        ctx->m_nOrientation = k.code;
        float fRotation = view.SetOrientation(k.code);
        EXPECT_EQ(Bits(fRotation), k.rotationBits);
        EXPECT_EQ(view.m_nOrientation, k.code);
        EXPECT_FLOAT_EQ(ctx->m_fAspect, k.aspect);

        const float *m = ctx->m_matProjection;
        EXPECT_NEAR(m[0], k.e0, 1e-5f);
        EXPECT_NEAR(m[1], k.e1, 1e-5f);
        EXPECT_NEAR(m[4], k.e4, 1e-5f);
        EXPECT_NEAR(m[5], k.e5, 1e-5f);
        EXPECT_NEAR(m[10], p10, 1e-6f);
        // A 1 here and a 0 in element 15 make clip w equal to the point's z, which is what gives
        // the perspective divide.
        EXPECT_EQ(m[11], 1.0f);
        EXPECT_NEAR(m[14], p14, 1e-5f);
        EXPECT_EQ(m[15], 0.0f);
        // Together with the eight elements checked above, these cover the whole matrix, so a turn
        // cannot leak into the depth or translation terms.
        for (int i : {2, 3, 6, 7, 8, 9, 12, 13})
            EXPECT_NEAR(m[i], 0.0f, 1e-6f) << "element " << i;

        // Two opposite corners fix the turn and the scale; the centre shows that the translation
        // belongs to the same turn.
        float tl[2], br[2], centre[2];
        ScreenToClip(0.0f, 0.0f, tl);
        ScreenToClip(320.0f, 480.0f, br);
        ScreenToClip(160.0f, 240.0f, centre);
        EXPECT_NEAR(tl[0], k.tlx, 1e-5f);
        EXPECT_NEAR(tl[1], k.tly, 1e-5f);
        EXPECT_NEAR(br[0], k.brx, 1e-5f);
        EXPECT_NEAR(br[1], k.bry, 1e-5f);
        EXPECT_NEAR(centre[0], 0.0f, 1e-5f);
        EXPECT_NEAR(centre[1], 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(ctx->m_matScreen[10], 2.0f / 2000.0f);
    }
}

TEST_F(ViewFixture, LandscapeTranslationUsesUnswappedHalves)
{
    // Odd sizes show the unsigned halving: 321 >> 1 = 160, 481 >> 1 = 240.
    ctx->m_wWidth = 321;
    ctx->m_wHeight = 481;
    ctx->m_nOrientation = 4;
    view.SetOrientation(4);
    float c[2];
    // With halves of 160.5 and 240.5 this point would miss the centre by half a point, about 0.002
    // to 0.003 in clip units, far above the tolerance. Halves swapped between the axes would miss
    // by much more.
    ScreenToClip(160.0f, 240.0f, c);
    EXPECT_NEAR(c[0], 0.0f, 1e-6f);
    EXPECT_NEAR(c[1], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(ctx->m_fAspect, 481.0f / 321.0f);
}

TEST_F(ViewFixture, UnknownCodeKeepsRotationButRebuilds)
{
    ctx->m_nOrientation = 4;
    float fTurn = view.SetOrientation(4);
    ctx->m_wWidth = 640;
    ctx->m_wHeight = 960;
    ctx->m_fFieldOfView = 60.0f;
    // Code 7 has no turn of its own, so the quarter turn of code 4 stays, while the new size and
    // field of view must still reach both matrices.
    EXPECT_EQ(view.SetOrientation(7), fTurn);
    EXPECT_EQ(view.m_nOrientation, 7);
    EXPECT_FLOAT_EQ(ctx->m_fAspect, 960.0f / 640.0f);
    // In the turn of code 4, element 1 holds the undivided term: 1 / tan(30 degrees), about 1.732,
    // for the new 60 degree field.
    EXPECT_NEAR(ctx->m_matProjection[1], 1.0f / tanf(30.0f * PI / 180.0f), 1e-5f);
    float tl[2];
    ScreenToClip(0.0f, 0.0f, tl);
    EXPECT_NEAR(tl[0], 1.0f, 1e-5f);
    EXPECT_NEAR(tl[1], 1.0f, 1e-5f);
}

TEST_F(ViewFixture, ViewIsInverseCameraAndStackDepthIsSampled)
{
    math.MatrixRotateY(ctx->m_matCamera, 0.4f);
    math.MatrixTranslate(ctx->m_matCamera, 10.0f, 20.0f, 30.0f);
    EXPECT_EQ(view.UpdateView(), K_OK);
    EXPECT_EQ(ctx->m_dwStackDepthMax, 0u); // no stack base: nothing measured
    float prod[16];
    math.MatrixMultiply(prod, ctx->m_matCamera, ctx->m_matView);
    // Indices 0, 5, 10 and 15 are the diagonal, so camera times view must be the identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(prod[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f);

    volatile char cBase = 0;
    // A local of this test serves as the base, so the depth measured is only that of the calls
    // made from here, hence the small upper bound.
    ctx->m_pStackBase = (void *)&cBase;
    view.UpdateView();
    uint32_t dwFirst = ctx->m_dwStackDepthMax;
    EXPECT_GT(dwFirst, 0u);
    EXPECT_LT(dwFirst, 64u * 1024u);
    // A shallower call later keeps the maximum.
    ctx->m_dwStackDepthMax = dwFirst + 1000;
    view.UpdateView();
    EXPECT_EQ(ctx->m_dwStackDepthMax, dwFirst + 1000);

    // Clearing the matrix first proves that ResetView writes it: a view left at zero would give 0
    // in the first element of the product.
    memset(ctx->m_matView, 0, sizeof(ctx->m_matView));
    EXPECT_EQ(view.ResetView(), K_OK);
    math.MatrixMultiply(prod, ctx->m_matCamera, ctx->m_matView);
    EXPECT_NEAR(prod[0], 1.0f, 1e-5f);
    EXPECT_NEAR(prod[14], 0.0f, 1e-4f);
}

TEST(View, WithoutContextFailsSafely)
{
    C3DView view;
    // No Load has run, so there is no context to work on. The calls that need one report failure,
    // ApplyGamma still succeeds, and the fields hold their constructed values.
    EXPECT_EQ(view.UpdateView(), K_FAIL);
    EXPECT_EQ(view.SetupProjection(), K_FAIL);
    EXPECT_EQ(view.ApplyGamma(), K_OK);
    EXPECT_EQ(view.m_nOrientation, 1);
    EXPECT_EQ(view.m_fRotation, 0.0f);
}
