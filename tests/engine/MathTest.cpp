// The math object: matrix layout and multiplication order, the affine inverse, projections,
// ray tests and the degenerate inputs that must not divide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/C3DMath.h"

namespace
{
constexpr float PI = 3.14159265358979f;

// One object serves the whole file; the tests hand it their own arrays for input and output.
C3DMath g_math;

// An eps of 0 demands exact equality. Some callers pass an element of p itself as the expected
// value, which leaves that component out of the comparison.
void ExpectNear3(const float *p, float x, float y, float z, float eps = 1e-5f)
{
    EXPECT_NEAR(p[0], x, eps);
    EXPECT_NEAR(p[1], y, eps);
    EXPECT_NEAR(p[2], z, eps);
}

void ExpectMatrixNear(const float *a, const float *b, float eps = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], eps) << "element " << i;
}

// A general affine matrix: rotated, scaled and translated.
void MakeAffine(float *m)
{
    g_math.MatrixIdentity(m);
    g_math.MatrixRotateX(m, 0.3f);
    g_math.MatrixRotateY(m, -1.1f);
    g_math.MatrixRotateZ(m, 2.0f);
    // The scales multiply to 2 x 0.5 x 3 = 3 and rotations do not change a determinant, so the
    // result has determinant 3. The scales differ, so a transpose cannot pass for the inverse.
    g_math.MatrixScale(m, 2.0f, 0.5f, 3.0f);
    // Later operations act first on a point, so this offset still passes through the scale and
    // rotations: elements 12 to 14 do not end up as 4, -7, 1.5.
    g_math.MatrixTranslate(m, 4.0f, -7.0f, 1.5f);
}

// Row-vector product written out independently of the object.
void ReferenceMultiply(float *out, const float *a, const float *b)
{
    // Writes out while a and b are still being read, so out must be a separate array here, unlike
    // in the object's own multiply.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = s;
        }
}
} // namespace

TEST(Math, MultiplyMatchesReferenceAndToleratesAliasing)
{
    float a[16], b[16], ref[16], m[16];
    for (int i = 0; i < 16; ++i)
    {
        // Small multiples of 0.5 here and 0.25 below are exact in binary, so the reference product
        // carries no rounding. For i = 5, 15 % 7 = 1 gives -1.5.
        a[i] = (float)(i * 3 % 7) - 2.5f;
        b[i] = (float)(i * 5 % 11) * 0.25f - 1.0f;
    }
    ReferenceMultiply(ref, a, b);
    g_math.MatrixMultiply(m, a, b);
    ExpectMatrixNear(m, ref);

    // The output doubles as the first operand, then below as the second. A multiply that stored
    // elements as it went would read back values it had already replaced.
    memcpy(m, a, sizeof(m));
    g_math.MatrixMultiply(m, m, b);
    ExpectMatrixNear(m, ref);

    memcpy(m, b, sizeof(m));
    g_math.MatrixMultiply(m, a, m);
    ExpectMatrixNear(m, ref);

    // Each row helper on its own, writing over its input.
    memcpy(m, a, sizeof(m));
    g_math.MultiplyRow2(m, m, b);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(m[8 + c], ref[8 + c], 1e-5f);
    // The other rows must be left alone: a[0] is -2.5, while a full product would have put 5.625
    // here.
    EXPECT_EQ(m[0], a[0]);
}

TEST(Math, IncrementalOperationsPremultiply)
{
    // Translate then rotate: the rotation acts first on the point.
    float m[16], p[3];
    const float x[3] = {1.0f, 0.0f, 0.0f};
    g_math.MatrixIdentity(m);
    g_math.MatrixTranslate(m, 1.0f, 2.0f, 3.0f);
    g_math.MatrixRotateZ(m, PI / 2.0f);
    // The quarter turn takes (1, 0, 0) to (0, 1, 0), then the offset gives (1, 3, 3). In the
    // opposite order the result would be (-2, 2, 3).
    ExpectNear3(g_math.Vec3TransformCoord(p, x, m), 1.0f, 3.0f, 3.0f);

    // Scale after translate scales the point, not the offset.
    g_math.MatrixIdentity(m);
    g_math.MatrixTranslate(m, 1.0f, 2.0f, 3.0f);
    g_math.MatrixScaleUniform(m, 10.0f);
    // 10 x (1, 0, 0) plus (1, 2, 3). Had the scale acted on the offset too, this would be (20, 20,
    // 30).
    ExpectNear3(g_math.Vec3TransformCoord(p, x, m), 11.0f, 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(g_math.Vec3TransformZ(x, m), 3.0f);
}

TEST(Math, RotationFormsAgree)
{
    // The incremental rotations, the full-product ones and the explicit matrices of each axis.
    struct Case
    {
        float *(C3DMath::*pfnRotate)(float *, float);
        float *(C3DMath::*pfnMul)(float *, float);
        int i0, i1, i2, i3; // positions of c, s, -s, c
    };
    // For y the sine sits in element 8 and its negative in 2, the reverse of the pattern for x and
    // z, so a positive y angle turns +z towards +x.
    const Case cases[] = {
        {&C3DMath::MatrixRotateX, &C3DMath::MatrixMulRotationX, 5, 6, 9, 10},
        {&C3DMath::MatrixRotateY, &C3DMath::MatrixMulRotationY, 0, 8, 2, 10},
        {&C3DMath::MatrixRotateZ, &C3DMath::MatrixMulRotationZ, 0, 1, 4, 5},
    };
    const float a = 0.7f;
    for (const Case &k : cases)
    {
        float r[16], base[16], expect[16], m1[16], m2[16];
        g_math.MatrixIdentity(r);
        r[k.i0] = cosf(a), r[k.i1] = sinf(a), r[k.i2] = -sinf(a), r[k.i3] = cosf(a);
        MakeAffine(base);
        // The rotation is the left factor, as premultiplying requires. The base is a general
        // matrix, so the result also depends on the order of the factors.
        ReferenceMultiply(expect, r, base);
        memcpy(m1, base, sizeof(m1));
        memcpy(m2, base, sizeof(m2));
        (g_math.*k.pfnRotate)(m1, a);
        (g_math.*k.pfnMul)(m2, a);
        ExpectMatrixNear(m1, expect);
        ExpectMatrixNear(m2, expect);
    }

    // Angle triples: x first, then y, then z, by both routes.
    const float angles[3] = {0.4f, -0.9f, 1.3f};
    float m1[16], m2[16], m3[16];
    MakeAffine(m1);
    memcpy(m2, m1, sizeof(m2));
    memcpy(m3, m1, sizeof(m3));
    g_math.MatrixRotateAngles(m1, angles);
    g_math.MatrixRotateVector(m2, angles);
    // The order x, y, z is that of the calls. As they premultiply, the z rotation is the one that
    // acts first on a point.
    g_math.MatrixRotateX(m3, angles[0]);
    g_math.MatrixRotateY(m3, angles[1]);
    g_math.MatrixRotateZ(m3, angles[2]);
    ExpectMatrixNear(m1, m3);
    ExpectMatrixNear(m2, m3);
}

TEST(Math, AffineInverse)
{
    float m[16], inv[16], prod[16], id[16], p[3];
    g_math.MatrixIdentity(id);

    g_math.MatrixIdentity(m);
    g_math.MatrixTranslate(m, 5.0f, 0.0f, 0.0f);
    g_math.MatrixInvert(m);
    ExpectNear3(g_math.MatrixGetTranslation(p, m), -5.0f, 0.0f, 0.0f);
    // With the offset cleared, the rest must still be the identity, so the inverse may change
    // nothing but the translation.
    m[12] = 0.0f;
    EXPECT_EQ(g_math.MatrixIsIdentity(m), 1);

    MakeAffine(m);
    float det = 0.0f;
    g_math.MatrixInverse(inv, &det, m);
    // The value handed back through the pointer is the reciprocal of the determinant, 1/3, whereas
    // MatrixDeterminant below returns 3 for the same matrix.
    EXPECT_NEAR(det, 1.0f / 3.0f, 1e-5f); // scales 2 x 0.5 x 3
    EXPECT_NEAR(g_math.MatrixDeterminant(m), 3.0f, 1e-4f);
    g_math.MatrixMultiply(prod, m, inv);
    ExpectMatrixNear(prod, id, 1e-5f);
    g_math.MatrixInvert(m);
    ExpectMatrixNear(m, inv);
}

TEST(Math, DeterminantOfFullMatrix)
{
    // Not affine: the full 4 x 4 expansion is needed.
    const float m[16] = {2, 0, 0, 1, 0, 3, 0, 0, 0, 0, 4, 0, 1, 0, 0, 5};
    // 3 x 4 x (10 - 1) = 108. The upper 3 x 3 block alone would give 24, because it misses the two
    // corner ones.
    EXPECT_FLOAT_EQ(g_math.MatrixDeterminant(m), 3.0f * 4.0f * (2.0f * 5.0f - 1.0f));
}

TEST(Math, ZeroLengthVectorsStayUnchanged)
{
    const float z3[3] = {0.0f, 0.0f, 0.0f};
    // Filled with 9 so that a function which returns without writing its output is noticed: a zero
    // vector must come out as zeros.
    float out3[3] = {9.0f, 9.0f, 9.0f};
    ExpectNear3(g_math.Vec3Normalize(out3, z3), 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(std::isnan(out3[0]));

    const float z2[2] = {0.0f, 0.0f};
    float out2[2] = {9.0f, 9.0f};
    g_math.Vec2Normalize(out2, z2);
    EXPECT_EQ(out2[0], 0.0f);
    EXPECT_EQ(out2[1], 0.0f);

    const float v[3] = {3.0f, 0.0f, 4.0f};
    ExpectNear3(g_math.Vec3Normalize(out3, v), 0.6f, 0.0f, 0.8f);
    const float v2[2] = {0.0f, -2.0f};
    g_math.Vec2Normalize(out2, v2);
    EXPECT_FLOAT_EQ(out2[1], -1.0f);

    // Axes that cannot be normalised are reset; the translation stays.
    float m[16];
    MakeAffine(m);
    m[4] = m[5] = m[6] = 0.0f;
    // Saved before the call, to compare with the translation afterwards.
    const float t[3] = {m[12], m[13], m[14]};
    g_math.MatrixNormalizeAxes(m);
    // A single zero axis resets all three, the two usable ones included. The fourth-column entries
    // are read from m after the call, so the loop makes no demand on them.
    const float expect[12] = {1, 0, 0, m[3], 0, 1, 0, m[7], 0, 0, 1, m[11]};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m[i], expect[i]);
    ExpectNear3(m + 12, t[0], t[1], t[2], 0.0f);
}

TEST(Math, PerspectiveDepthRange)
{
    struct Case
    {
        bool bLeftHanded;
        float zNear, zFar; // eye-space z of the near and far planes
    };
    // Both builders receive the positive distances 1 and 20000; the sign of eye-space z is what
    // tells the two conventions apart.
    const Case cases[] = {{true, 1.0f, 20000.0f}, {false, -1.0f, -20000.0f}};
    for (const Case &k : cases)
    {
        float m[16];
        if (k.bLeftHanded)
            g_math.MatrixPerspectiveLH(m, PI / 4.0f, 1.5f, 1.0f, 20000.0f);
        else
            g_math.MatrixPerspectiveRH(m, PI / 4.0f, 1.5f, 1.0f, 20000.0f);
        const float pn[4] = {0.0f, 0.0f, k.zNear, 1.0f}, pf[4] = {0.0f, 0.0f, k.zFar, 1.0f};
        float cn[4], cf[4];
        g_math.Vec4Transform(cn, pn, m);
        g_math.Vec4Transform(cf, pf, m);
        // After the divide by w, depth runs from -1 at the near plane to 1 at the far plane, the
        // OpenGL range, for either handedness.
        EXPECT_NEAR(cn[2] / cn[3], -1.0f, 1e-5f);
        EXPECT_NEAR(cf[2] / cf[3], 1.0f, 1e-4f);
        EXPECT_EQ(m[15], 0.0f);
        // The angle is the full vertical one, so its half enters the tangent: 1 / tan(PI / 8) is
        // about 2.414. The aspect is width over height, which makes m[0] about 1.609.
        EXPECT_NEAR(m[5], 1.0f / tanf(PI / 8.0f), 1e-5f);
        EXPECT_NEAR(m[0], m[5] / 1.5f, 1e-5f);
    }
}

TEST(Math, ProjectToWindowAndBack)
{
    float proj[16], view[16], out[3];
    g_math.MatrixPerspectiveLH(proj, PI / 2.0f, 1.0f, 1.0f, 100.0f);
    g_math.MatrixIdentity(view);
    // Straight ahead lands in the centre (halves by shift: 101 -> 50).
    const float ahead[3] = {0.0f, 0.0f, 10.0f};
    g_math.Vec3Project(out, 101, 200, nullptr, view, proj, ahead);
    ExpectNear3(out, 50.0f, 100.0f, out[2]);
    // Window depth is the -1 to 1 depth moved to 0 to 1. At z = 10 the divided depth is 810 / 990
    // = 0.818, which gives 0.909.
    EXPECT_NEAR(out[2], (1.0f + (101.0f * 10.0f - 200.0f) / 99.0f / 10.0f) * 0.5f, 1e-5f);
    // Up and right at 45 degrees: top-right corner, y counted downwards.
    const float corner[3] = {10.0f, 10.0f, 10.0f};
    g_math.Vec3Project(out, 100, 200, nullptr, view, proj, corner);
    ExpectNear3(out, 100.0f, 0.0f, out[2]);
    // A world matrix moves the point first.
    float world[16];
    g_math.MatrixIdentity(world);
    g_math.MatrixTranslate(world, -10.0f, -10.0f, 0.0f);
    // The world matrix brings the corner point back to (0, 0, 10), hence the centre again. The
    // null used in the other calls means no world transform.
    g_math.Vec3Project(out, 100, 200, world, view, proj, corner);
    ExpectNear3(out, 50.0f, 100.0f, out[2]);
    // At the eye plane w is 0.
    const float eye[3] = {1.0f, 1.0f, 0.0f};
    // Dividing by this w would give infinity. The exact result (0, 0, -1) is expected instead,
    // with a z outside the 0 to 1 depth range.
    ExpectNear3(g_math.Vec3Project(out, 100, 200, nullptr, view, proj, eye), 0.0f, 0.0f, -1.0f, 0.0f);

    // Unproject through the inverse of the projection keeps y unflipped.
    float inv[16];
    const float ortho[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    g_math.MatrixIdentity(inv);
    inv[0] = 1.0f / ortho[0];
    inv[5] = 1.0f / ortho[5];
    const float win[3] = {75.0f, 150.0f, 0.5f};
    // x: 75 of 100 becomes 0.5, times 2 is 1. y: 150 of 200 becomes 0.5, times 4 is 2. Depth 0.5
    // becomes 0.
    ExpectNear3(g_math.Vec3Unproject(out, 100, 200, inv, win), 1.0f, 2.0f, 0.0f);
    // An all-zero matrix makes w zero, and the answer must then be the zero vector rather than a
    // quotient.
    float zero[16] = {};
    ExpectNear3(g_math.Vec3Unproject(out, 100, 200, zero, win), 0.0f, 0.0f, 0.0f, 0.0f);
}

TEST(Math, RayTriangle)
{
    const float p0[3] = {0, 0, 5}, p1[3] = {1, 0, 5}, p2[3] = {0, 1, 5};
    struct Case
    {
        const char *name;
        float origin[3], dir[3];
        float expect;
    };
    // The result is a distance in units of length, not a multiple of dir: (0, 0, 3) still gives 5,
    // not 5/3. It is negative for a triangle behind the origin, 5 - 8 = -3, and 0 reports a miss,
    // a parallel ray or a zero direction.
    const Case cases[] = {
        {"hit in front", {0.2f, 0.2f, 0.0f}, {0, 0, 1}, 5.0f},
        {"direction not normalised", {0.2f, 0.2f, 0.0f}, {0, 0, 3}, 5.0f},
        {"from the other side", {0.2f, 0.2f, 9.0f}, {0, 0, -1}, 4.0f},
        {"triangle behind the origin", {0.2f, 0.2f, 8.0f}, {0, 0, 1}, -3.0f},
        {"outside the edges", {0.9f, 0.9f, 0.0f}, {0, 0, 1}, 0.0f},
        {"parallel", {0.2f, 0.2f, 0.0f}, {1, 0, 0}, 0.0f},
        {"zero direction", {0.2f, 0.2f, 0.0f}, {0, 0, 0}, 0.0f},
    };
    for (const Case &k : cases)
        EXPECT_NEAR(g_math.IntersectRayTriangle(k.origin, k.dir, p0, p1, p2), k.expect, 1e-5f) << k.name;
}

TEST(Math, TriangleFacingModes)
{
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    // (a - b) x (a - c) has z = +1 for a, b, c; swapping two vertices turns it.
    struct Case
    {
        const float *p1, *p2;
        uint32_t mode;
        KRESULT expect;
    };
    // Mode 0 accepts both windings, mode 1 wants a positive z and mode 2 accepts the rest.
    const Case cases[] = {{b, c, 0, K_OK}, {c, b, 0, K_OK},   {b, c, 2, K_FAIL},
                          {c, b, 2, K_OK}, {b, c, 1, K_OK}, {c, b, 1, K_FAIL}};
    for (const Case &k : cases)
        EXPECT_EQ(g_math.TriangleFacing(a, k.p1, k.p2, 0, k.mode), k.expect) << "mode " << k.mode;
    // Degenerate triangle: z = 0 counts as not facing.
    EXPECT_EQ(g_math.TriangleFacing(a, a, a, 0, 2), K_OK);
    EXPECT_EQ(g_math.TriangleFacing(a, a, a, 0, 1), K_FAIL);
}

TEST(Math, ClampRaisesThenLowers)
{
    const float vmax[3] = {1, 1, 1}, vmin[3] = {-1, -1, 2};
    float v[3] = {5.0f, -5.0f, 0.0f};
    float out[3];
    // The z component shows the order: 0 is raised to the minimum 2, then lowered to the maximum
    // 1.
    ExpectNear3(g_math.Vec3Clamped(out, v, vmax, vmin), 1.0f, -1.0f, 1.0f, 0.0f); // min above max: max wins
    // Vec3Clamped leaves its input alone; Vec3Clamp below changes the vector in place.
    ExpectNear3(v, 5.0f, -5.0f, 0.0f, 0.0f);
    g_math.Vec3Clamp(v, vmax, vmin);
    ExpectNear3(v, 1.0f, -1.0f, 1.0f, 0.0f);
}

TEST(Math, FacePointAndAngles)
{
    float m[16], axis[3];
    g_math.MatrixIdentity(m);
    g_math.MatrixSetTranslationXYZ(m, 1.0f, 2.0f, 3.0f);
    const float target[3] = {4.0f, 2.0f, 7.0f};
    g_math.MatrixFacePointReturn(m, target);
    // Target minus position is (3, 0, 4) with length 5, so the z axis becomes (0.6, 0, 0.8). The x
    // axis below is y cross z, and the position stays where it was.
    ExpectNear3(g_math.GetAxisZ(axis, m), 0.6f, 0.0f, 0.8f);
    ExpectNear3(g_math.GetAxisY(axis, m), 0.0f, 1.0f, 0.0f);
    ExpectNear3(g_math.GetAxisX(axis, m), 0.8f, 0.0f, -0.6f);
    ExpectNear3(m + 12, 1.0f, 2.0f, 3.0f, 0.0f);
    float scale[3];
    ExpectNear3(g_math.MatrixGetScale(scale, m), 1.0f, 1.0f, 1.0f);

    // A turn about y alone comes back as that angle, the others zero.
    float ax, ay, az;
    g_math.MatrixIdentity(m);
    g_math.MatrixRotateY(m, 0.5f);
    // The offset is there to show that it has no influence on the angles read back.
    g_math.MatrixTranslate(m, 9.0f, 9.0f, 9.0f);
    g_math.MatrixDecomposeAngles(m, &ax, &ay, &az);
    EXPECT_NEAR(ax, 0.0f, 1e-5f);
    EXPECT_NEAR(ay, 0.5f, 1e-5f);
    EXPECT_NEAR(az, 0.0f, 1e-5f);
    // Facing backwards takes the branch that adds pi.
    g_math.MatrixIdentity(m);
    g_math.MatrixRotateY(m, 2.5f);
    float angles[3];
    g_math.MatrixGetAngles(angles, m);
    // The cosine of 2.5 is negative, so an arctangent of the plain ratio would give about -0.64;
    // adding pi restores 2.5.
    EXPECT_NEAR(angles[1], 2.5f, 1e-5f);
}

TEST(Math, KeepPositionAndTranslationAccess)
{
    float m[16], b[16], p[3];
    g_math.MatrixIdentity(m);
    const float t[3] = {1.0f, 2.0f, 3.0f};
    g_math.MatrixSetTranslation(m, t);
    g_math.MatrixIdentity(b);
    g_math.MatrixRotateZ(b, PI / 2.0f);
    g_math.MatrixMultiplyKeepPosition(m, b);
    // A plain product would have turned the position to (-2, 1, 3). The check on m[1] below proves
    // that the rotation itself was applied.
    ExpectNear3(g_math.MatrixGetTranslation(p, m), 1.0f, 2.0f, 3.0f, 0.0f);
    EXPECT_NEAR(m[1], 1.0f, 1e-6f);
}

TEST(Math, FixedMatrices)
{
    float a[16], b[16];
    EXPECT_EQ(g_math.GetScreenTextureMatrices(a, b, 320, 480), K_OK);
    const uint32_t bits[6] = {0x3EFCD6E9, 0x3EDACDAD, 0x3F000000, 0xBC21D12F, 0x3F725325, 0x3F000000};
    const int idx[6] = {0, 5, 10, 12, 13, 14};
    for (int i = 0; i < 6; ++i)
    {
        uint32_t got;
        // Copying the bytes compares the exact bit pattern, with no float tolerance, and avoids
        // reading a float through an integer pointer.
        memcpy(&got, &a[idx[i]], 4);
        EXPECT_EQ(got, bits[i]) << "element " << idx[i];
    }
    EXPECT_EQ(a[15], 1.0f);
    EXPECT_EQ(b[0], 320.0f);
    // Negative scale plus an offset of the height turns y over: 0 maps to 480, 1 to 0 and 0.25 to
    // 360.
    EXPECT_EQ(b[5], -480.0f);
    EXPECT_EQ(b[13], 480.0f);
    EXPECT_EQ(b[12], 0.0f);

    g_math.MatrixOrthoScale(a, 0.0f, 320.0f, 480.0f, 0.0f, -1000.0f, 1000.0f);
    // Scale only: 2 / width, a negative 2 / height and 2 / 2000 for depth. Elements 12 to 14 stay
    // 0, so the origin is not moved to a corner as a full orthographic projection would do.
    const float expect[16] = {2.0f / 320.0f, 0, 0, 0, 0, -2.0f / 480.0f, 0, 0, 0, 0, 0.001f, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(a[i], expect[i]);
}

TEST(Math, SphereAgainstFrustum)
{
    float view[16], proj[16];
    g_math.MatrixIdentity(view);
    g_math.MatrixPerspectiveLH(proj, PI / 2.0f, 1.0f, 1.0f, 100.0f);
    struct Case
    {
        float centre[3];
        float radius;
        int32_t expect;
    };
    // The result is 0 for outside, 1 for wholly inside and 2 for crossing a plane. With a 90
    // degree view and aspect 1 the side planes are x = z and x = -z, so the centre (50, 0, 50)
    // lies right on one.
    const Case cases[] = {
        {{0, 0, 50}, 1.0f, 1},    // well inside
        {{0, 0, -50}, 1.0f, 0},   // behind the eye
        {{0, 0, 500}, 1.0f, 0},   // beyond the far plane
        {{50, 0, 50}, 5.0f, 2},   // across the right plane
        {{0, 0, 100}, 10.0f, 2},  // across the far plane
    };
    for (const Case &k : cases)
        EXPECT_EQ(g_math.IsSphereVisible(view, proj, k.centre, k.radius), k.expect)
            << k.centre[0] << "," << k.centre[1] << "," << k.centre[2];
}

TEST(Math, VectorBasics)
{
    const float a[3] = {1, 2, 3}, b[3] = {-4, 5, 0.5f};
    float c[3];
    ExpectNear3(g_math.Vec3Cross(c, a, b), 2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4);
    float cc[3] = {1, 2, 3};
    // Here the output is also the first operand, and the result must match the product written to
    // a separate array.
    ExpectNear3(g_math.Vec3CrossCopy(cc, cc, b), c[0], c[1], c[2]);
    EXPECT_FLOAT_EQ(g_math.Vec3Dot(a, b), -4 + 10 + 1.5f);
    const float v3[3] = {2, 3, 6}, v2[2] = {3, 4};
    EXPECT_FLOAT_EQ(g_math.Vec3Length(v3), 7.0f);
    EXPECT_FLOAT_EQ(g_math.Vec2Length(v2), 5.0f);

    float m[16], t[16];
    MakeAffine(m);
    g_math.MatrixTranspose(t, m);
    EXPECT_EQ(t[1], m[4]);
    EXPECT_EQ(t[12], m[3]);
    // Transposing in place a second time must restore the original exactly, since elements are
    // only moved.
    g_math.MatrixTranspose(t, t);
    EXPECT_EQ(g_math.MatrixEqual(t, m), 1);
    // A difference in a single element, here in the fourth column, is enough to make the matrices
    // unequal.
    t[7] += 1.0f;
    EXPECT_EQ(g_math.MatrixEqual(t, m), 0);
    g_math.MatrixReset(t);
    EXPECT_EQ(g_math.MatrixIsIdentity(t), 1);
}
