/*
 * Does vector, matrix, projection, sphere culling and ray test arithmetic on float arrays that the
 * caller owns. The class has no data members, so results depend on the arguments alone and the
 * calls need no set order. Larger operations are built from smaller ones through virtual calls: a
 * matrix product runs the four row methods, and the sphere test multiplies, transposes and then
 * reads planes from the result. In-place use works because inputs are copied to locals before the
 * first write, or because each write leaves the values still to be read untouched.
 */
#include "engine/C3DMath.h"

#include <cmath>
#include <cstring>

#include "core/Helpers.h"

namespace
{
constexpr float PI_F = 3.14159265358979f;

// Copies the bit pattern instead of casting the pointer, which would break the aliasing rules. It
// lets a constant be given exactly, with no decimal rounding.
float FloatFromBits(uint32_t dwBits)
{
    float f;
    memcpy(&f, &dwBits, sizeof(f));
    return f;
}

// Row k of A x B; formed aside so that out may be A or B.
void RowProduct(float *pOut, const float *pA, const float *pB, int k)
{
    const float *pRow = pA + k * 4;
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = pRow[0] * pB[c] + pRow[1] * pB[4 + c] + pRow[2] * pB[8 + c] + pRow[3] * pB[12 + c];
    memcpy(pOut + k * 4, r, sizeof(r));
}

// Rows r0 and r1 of M become (a r0 + b r1) and (c r0 + d r1): the two rows a rotation changes.
void MixRows(float *pM, int r0, int r1, float a, float b, float c, float d)
{
    for (int i = 0; i < 4; ++i)
    {
        // Both old values are read before either row is written, since the second result still
        // needs the old first one.
        float x = pM[r0 * 4 + i], y = pM[r1 * 4 + i];
        pM[r0 * 4 + i] = a * x + b * y;
        pM[r1 * 4 + i] = c * x + d * y;
    }
}
} // namespace

C3DMath::~C3DMath() = default;

// Divides by the length, so (3, 4) has length 5 and becomes (0.6, 0.8). A length of exactly 0
// returns the input unchanged instead of dividing by zero; this includes vectors so short that
// their squares underflow to 0.
float *C3DMath::Vec2Normalize(float *pOut, const float *pV)
{
    float x = pV[0], y = pV[1];
    float fLen = Vec2Length(pV);
    if (fLen == 0.0f)
    {
        pOut[0] = x;
        pOut[1] = y;
        return pOut;
    }
    pOut[0] = x / fLen;
    pOut[1] = y / fLen;
    return pOut;
}

float C3DMath::Vec2Length(const float *pV) { return sqrtf(pV[0] * pV[0] + pV[1] * pV[1]); }

float *C3DMath::Vec3Cross(float *pOut, const float *pA, const float *pB)
{
    // All three components are formed before any is stored, so pOut may be pA or pB. The order of
    // the operands sets the sign: x cross y gives +z, y cross x gives -z.
    float x = pA[1] * pB[2] - pA[2] * pB[1];
    float y = pA[2] * pB[0] - pA[0] * pB[2];
    float z = pA[0] * pB[1] - pA[1] * pB[0];
    pOut[0] = x;
    pOut[1] = y;
    pOut[2] = z;
    return pOut;
}

float C3DMath::Vec3Dot(const float *pA, const float *pB) { return pA[2] * pB[2] + pA[1] * pB[1] + pA[0] * pB[0]; }

float *C3DMath::Vec3Normalize(float *pOut, const float *pV)
{
    float x = pV[0], y = pV[1], z = pV[2];
    float fLen = Vec3Length(pV);
    if (fLen == 0.0f)
    {
        pOut[0] = x;
        pOut[1] = y;
        pOut[2] = z;
        return pOut;
    }
    float k = 1.0f / fLen;
    pOut[0] = x * k;
    pOut[1] = y * k;
    pOut[2] = z * k;
    return pOut;
}

float C3DMath::Vec3Length(const float *pV) { return sqrtf(pV[0] * pV[0] + pV[1] * pV[1] + pV[2] * pV[2]); }

float *C3DMath::Vec3TransformCoord(float *pOut, const float *pV, const float *pM)
{
    float x = pV[0], y = pV[1], z = pV[2];
    pOut[0] = x * pM[0] + y * pM[4] + z * pM[8] + pM[12];
    pOut[1] = x * pM[1] + y * pM[5] + z * pM[9] + pM[13];
    pOut[2] = x * pM[2] + y * pM[6] + z * pM[10] + pM[14];
    return pOut;
}

// The third component of Vec3TransformCoord alone, for callers that need just the transformed z;
// the two formulas must stay in step.
float C3DMath::Vec3TransformZ(const float *pV, const float *pM)
{
    return pV[2] * pM[10] + pV[1] * pM[6] + pV[0] * pM[2] + pM[14];
}

float *C3DMath::Vec3CrossCopy(float *pOut, const float *pA, const float *pB) { return Vec3Cross(pOut, pA, pB); }

float *C3DMath::Vec3Project(float *pOut, uint32_t dwWidth, uint32_t dwHeight, const float *pWorld,
                            const float *pView, const float *pProjection, const float *pV)
{
    float p[4] = {pV[0], pV[1], pV[2], 1.0f};
    if (pWorld)
        Vec3TransformCoord(p, p, pWorld);
    p[3] = 1.0f;
    Vec4Transform(p, p, pView);
    Vec4Transform(p, p, pProjection);
    // With w' = 0 there is no projected point, and (0, 0, -1) is returned to avoid the division. A
    // negative w' is not filtered, so a point behind the viewer still yields pixel coordinates.
    if (p[3] == 0.0f)
    {
        pOut[0] = 0.0f;
        pOut[1] = 0.0f;
        pOut[2] = -1.0f;
        return pOut;
    }
    // The halves are integer shifts, so an odd width of 801 gives 400. On an 800 x 600 window the
    // clip centre (0, 0, 0) becomes (400, 300, 0.5), and clip y = 1 becomes pixel row 600 - 2 *
    // 300 = 0, the top.
    float fHalfW = (float)(dwWidth >> 1), fHalfH = (float)(dwHeight >> 1);
    pOut[0] = (p[0] / p[3] + 1.0f) * fHalfW;
    pOut[1] = (float)dwHeight - (p[1] / p[3] + 1.0f) * fHalfH;
    pOut[2] = (p[2] / p[3] + 1.0f) * 0.5f;
    return pOut;
}

// Scales the window position and the 0..1 depth to -1..1, then applies pInverse, which has to be
// the inverse of the whole combined transform, and divides by w. With a width of 800, pixel x =
// 400 becomes 0. Width and height must not be 0. A resulting w of 0 gives the origin, which can't
// be told from a real hit there.
float *C3DMath::Vec3Unproject(float *pOut, uint32_t dwWidth, uint32_t dwHeight, const float *pInverse,
                              const float *pV)
{
    float p[4] = {2.0f * pV[0] / (float)dwWidth - 1.0f, 2.0f * pV[1] / (float)dwHeight - 1.0f, 2.0f * pV[2] - 1.0f,
                  1.0f};
    Vec4Transform(p, p, pInverse);
    if (p[3] == 0.0f)
    {
        pOut[0] = pOut[1] = pOut[2] = 0.0f;
        return pOut;
    }
    pOut[0] = p[0] / p[3];
    pOut[1] = p[1] / p[3];
    pOut[2] = p[2] / p[3];
    return pOut;
}

// The upper bound is applied last, so it wins on an axis where pMin exceeds pMax.
float *C3DMath::Vec3Clamp(float *pV, const float *pMax, const float *pMin)
{
    for (int i = 0; i < 3; ++i)
    {
        if (pV[i] < pMin[i])
            pV[i] = pMin[i];
        if (pV[i] > pMax[i])
            pV[i] = pMax[i];
    }
    return pV;
}

// The copy comes first, so pOut may be pV, but a bound passed as pOut would be overwritten before
// it is read.
float *C3DMath::Vec3Clamped(float *pOut, const float *pV, const float *pMax, const float *pMin)
{
    pOut[0] = pV[0];
    pOut[1] = pV[1];
    pOut[2] = pV[2];
    return Vec3Clamp(pOut, pMax, pMin);
}

int32_t C3DMath::IsSphereVisible(const float *pA, const float *pB, const float *pCentre, float fRadius)
{
    float m[16], p[16];
    MatrixMultiply(m, pA, pB);
    MatrixTranspose(p, m);
    // Row vectors: clip = v x M, so the planes come from M's columns, the rows of P.
    const float *r0 = p, *r1 = p + 4, *r2 = p + 8, *r3 = p + 12;
    float aPlanes[6][4];
    for (int i = 0; i < 4; ++i)
    {
        // A point is inside when -w <= x <= w, and likewise for y and z, so each pair of planes is
        // the w column plus and minus one other column. With an identity product the first two are
        // x + 1 >= 0 and 1 - x >= 0. The normals point inwards.
        aPlanes[0][i] = r3[i] + r0[i];
        aPlanes[1][i] = r3[i] - r0[i];
        aPlanes[2][i] = r3[i] + r1[i];
        aPlanes[3][i] = r3[i] - r1[i];
        aPlanes[4][i] = r3[i] + r2[i];
        aPlanes[5][i] = r3[i] - r2[i];
    }
    bool bInside = true;
    for (auto &plane : aPlanes)
    {
        // The planes are not unit length, so the distance must be divided by the normal's length
        // before it is compared with the radius. A plane without a normal has no direction to test
        // and is skipped.
        float fLen = sqrtf(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (fLen == 0.0f)
            continue;
        float fDist =
            (plane[0] * pCentre[0] + plane[1] * pCentre[1] + plane[2] * pCentre[2] + plane[3]) / fLen;
        // One plane with the whole sphere behind it settles the result, while "inside" needs all
        // planes to agree. With the identity product and radius 0.5, centre x = 0 gives 1, x = 1
        // lies on a plane and gives 2, and x = 2 has distance -1 and gives 0.
        if (fDist < -fRadius)
            return 0;
        if (fDist < fRadius)
            bInside = false;
    }
    return bInside ? 1 : 2;
}

float *C3DMath::Vec4Transform(float *pOut, const float *pV, const float *pM)
{
    float x = pV[0], y = pV[1], z = pV[2], w = pV[3];
    pOut[0] = x * pM[0] + y * pM[4] + z * pM[8] + w * pM[12];
    pOut[1] = x * pM[1] + y * pM[5] + z * pM[9] + w * pM[13];
    pOut[2] = x * pM[2] + y * pM[6] + z * pM[10] + w * pM[14];
    pOut[3] = x * pM[3] + y * pM[7] + z * pM[11] + w * pM[15];
    return pOut;
}

float *C3DMath::MatrixReset(float *pM) { return MatrixIdentity(pM); }

// Expands by 2 x 2 minors: the s terms come from the first two rows, the c terms from the last
// two, each paired with the minor of the other two columns. It holds for any 4 x 4 matrix, not
// just affine ones. For the identity only s0 * c5 = 1 remains.
float C3DMath::MatrixDeterminant(const float *m)
{
    float s0 = m[0] * m[5] - m[4] * m[1];
    float s1 = m[0] * m[6] - m[4] * m[2];
    float s2 = m[0] * m[7] - m[4] * m[3];
    float s3 = m[1] * m[6] - m[5] * m[2];
    float s4 = m[1] * m[7] - m[5] * m[3];
    float s5 = m[2] * m[7] - m[6] * m[3];
    float c5 = m[10] * m[15] - m[14] * m[11];
    float c4 = m[9] * m[15] - m[13] * m[11];
    float c3 = m[9] * m[14] - m[13] * m[10];
    float c2 = m[8] * m[15] - m[12] * m[11];
    float c1 = m[8] * m[14] - m[12] * m[10];
    float c0 = m[8] * m[13] - m[12] * m[9];
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

float *C3DMath::MatrixGetTranslation(float *pOut, const float *pM)
{
    pOut[0] = pM[12];
    pOut[1] = pM[13];
    pOut[2] = pM[14];
    return pOut;
}

float *C3DMath::MatrixSetTranslation(float *pM, const float *pV)
{
    return MatrixSetTranslationXYZ(pM, pV[0], pV[1], pV[2]);
}

float *C3DMath::MatrixSetTranslationXYZ(float *pM, float x, float y, float z)
{
    pM[12] = x;
    pM[13] = y;
    pM[14] = z;
    return pM;
}

float *C3DMath::MatrixIdentity(float *pM)
{
    // The diagonal sits at indices 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        pM[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return pM;
}

// No tolerance is applied, so a matrix rotated forth and back may fail through rounding. Negative
// zero passes as 0, and a NaN fails.
int32_t C3DMath::MatrixIsIdentity(const float *pM)
{
    for (int i = 0; i < 16; ++i)
        if (pM[i] != ((i % 5 == 0) ? 1.0f : 0.0f))
            return 0;
    return 1;
}

int32_t C3DMath::MatrixEqual(const float *pA, const float *pB)
{
    for (int i = 0; i < 16; ++i)
        if (pA[i] != pB[i])
            return 0;
    return 1;
}

float *C3DMath::MatrixTranspose(float *pOut, const float *pM)
{
    float m[16];
    memcpy(m, pM, sizeof(m));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            pOut[r * 4 + c] = m[c * 4 + r];
    return pOut;
}

float *C3DMath::MatrixMultiply(float *pOut, const float *pA, const float *pB)
{
    float a[16], b[16];
    // Row 0 of the result would overwrite the row of B that rows 1 to 3 still read, so an input
    // that is also the output is copied first. Only equal pointers are detected; arrays that
    // partly overlap are not supported.
    if (pOut == pA)
    {
        memcpy(a, pA, sizeof(a));
        pA = a;
    }
    if (pOut == pB)
    {
        memcpy(b, pB, sizeof(b));
        pB = b;
    }
    MultiplyRow0(pOut, pA, pB);
    MultiplyRow1(pOut, pA, pB);
    MultiplyRow2(pOut, pA, pB);
    MultiplyRow3(pOut, pA, pB);
    return pOut;
}

// Inverts the upper 3 x 3 by cofactors over the determinant, then carries the translation through
// that inverse with its sign turned. A scale of 2 with translation (4, 0, 0) has determinant 8, so
// k = 0.125, the diagonal becomes 4 * 0.125 = 0.5 and the new x offset is -(4 * 0.5) = -2. The
// determinant must not be 0, as it is divided by without a test.
float *C3DMath::MatrixInverse(float *pOut, float *pDet, const float *pM)
{
    float m[16];
    memcpy(m, pM, sizeof(m));
    float k = 1.0f / MatrixDeterminant(m);
    pOut[0] = (m[5] * m[10] - m[6] * m[9]) * k;
    pOut[1] = (m[2] * m[9] - m[1] * m[10]) * k;
    pOut[2] = (m[1] * m[6] - m[2] * m[5]) * k;
    pOut[4] = (m[8] * m[6] - m[4] * m[10]) * k;
    pOut[5] = (m[0] * m[10] - m[8] * m[2]) * k;
    pOut[6] = (m[4] * m[2] - m[0] * m[6]) * k;
    pOut[8] = (m[4] * m[9] - m[8] * m[5]) * k;
    pOut[9] = (m[8] * m[1] - m[0] * m[9]) * k;
    pOut[10] = (m[0] * m[5] - m[4] * m[1]) * k;
    // Reads the nine inverted entries back from pOut, so it must follow them; the old translation
    // comes from the copy m.
    for (int j = 0; j < 3; ++j)
        pOut[12 + j] = -(m[12] * pOut[j] + m[13] * pOut[4 + j] + m[14] * pOut[8 + j]);
    pOut[3] = m[3];
    pOut[7] = m[7];
    pOut[11] = m[11];
    pOut[15] = m[15];
    if (pDet)
        *pDet = k;
    return pOut;
}

float *C3DMath::MatrixInvert(float *pM)
{
    float fDet;
    return MatrixInverse(pM, &fDet, pM);
}

// Gives each axis unit length but does not make them perpendicular. A single axis of zero length
// resets all three to the identity's axes, dropping the orientation of the other two. Translation
// and last column stay.
float *C3DMath::MatrixNormalizeAxes(float *pM)
{
    float z[3], y[3], x[3];
    GetAxisZ(z, pM);
    GetAxisY(y, pM);
    GetAxisX(x, pM);
    if (Vec3Length(z) == 0.0f || Vec3Length(y) == 0.0f || Vec3Length(x) == 0.0f)
    {
        z[0] = 0.0f, z[1] = 0.0f, z[2] = 1.0f;
        y[0] = 0.0f, y[1] = 1.0f, y[2] = 0.0f;
        x[0] = 1.0f, x[1] = 0.0f, x[2] = 0.0f;
    }
    else
    {
        Vec3Normalize(z, z);
        Vec3Normalize(y, y);
        Vec3Normalize(x, x);
    }
    SetAxisZ(pM, z);
    SetAxisY(pM, y);
    SetAxisX(pM, x);
    return pM;
}

// The scale is the length of each axis row, so a mirrored axis scaled by -2 reads as 2.
float *C3DMath::MatrixGetScale(float *pOut, const float *pM)
{
    float x = Vec3Length(pM), y = Vec3Length(pM + 4), z = Vec3Length(pM + 8);
    pOut[0] = x;
    pOut[1] = y;
    pOut[2] = z;
    return pOut;
}

float *C3DMath::MatrixScaleUniform(float *pM, float s) { return MatrixScale(pM, s, s, s); }

float *C3DMath::MatrixScaleVector(float *pM, const float *pV) { return MatrixScale(pM, pV[0], pV[1], pV[2]); }

// The translation row is left alone, so the object grows about its own origin and does not move.
float *C3DMath::MatrixScale(float *pM, float x, float y, float z)
{
    // S x M scales M's axis rows.
    for (int i = 0; i < 4; ++i)
    {
        pM[i] *= x;
        pM[4 + i] *= y;
        pM[8 + i] *= z;
    }
    return pM;
}

float *C3DMath::MatrixTranslateX(float *pM, float x) { return MatrixTranslate(pM, x, 0.0f, 0.0f); }
float *C3DMath::MatrixTranslateY(float *pM, float y) { return MatrixTranslate(pM, 0.0f, y, 0.0f); }
float *C3DMath::MatrixTranslateZ(float *pM, float z) { return MatrixTranslate(pM, 0.0f, 0.0f, z); }

float *C3DMath::MatrixTranslateVector(float *pM, const float *pV) { return MatrixTranslate(pM, pV[0], pV[1], pV[2]); }

float *C3DMath::MatrixTranslate(float *pM, float x, float y, float z)
{
    // T x M: only the last row changes, by the axes weighted with the offset.
    for (int i = 0; i < 4; ++i)
        pM[12 + i] += x * pM[i] + y * pM[4 + i] + z * pM[8 + i];
    return pM;
}

// Each call premultiplies, so the last one acts first on a point: it is turned about z, then y,
// then x. Changing the call order changes the result.
float *C3DMath::MatrixRotateAngles(float *pM, const float *pAngles)
{
    MatrixRotateX(pM, pAngles[0]);
    MatrixRotateY(pM, pAngles[1]);
    MatrixRotateZ(pM, pAngles[2]);
    return pM;
}

float *C3DMath::MatrixRotateX(float *pM, float a)
{
    float c = CosF(a), s = SinF(a);
    // Equals R x M with just the two affected rows computed. A positive angle turns the y axis
    // towards z; the signs must match MatrixMulRotationX.
    MixRows(pM, 1, 2, c, s, -s, c);
    return pM;
}

float *C3DMath::MatrixRotateY(float *pM, float a)
{
    float c = CosF(a), s = SinF(a);
    MixRows(pM, 0, 2, c, -s, s, c);
    return pM;
}

float *C3DMath::MatrixRotateZ(float *pM, float a)
{
    float c = CosF(a), s = SinF(a);
    // At a quarter turn c = 0 and s = 1, so the x row takes the old y row and the y row takes the
    // negated old x row.
    MixRows(pM, 0, 1, c, s, -s, c);
    return pM;
}

// Applies the same rotations in the same order as MatrixRotateAngles, but through full matrix
// products.
float *C3DMath::MatrixRotateVector(float *pM, const float *pAngles)
{
    MatrixMulRotationX(pM, pAngles[0]);
    MatrixMulRotationY(pM, pAngles[1]);
    MatrixMulRotationZ(pM, pAngles[2]);
    return pM;
}

float *C3DMath::MatrixMulRotationX(float *pM, float a)
{
    float r[16];
    float c = CosF(a), s = SinF(a);
    MatrixIdentity(r);
    r[5] = c, r[6] = s, r[9] = -s, r[10] = c;
    return MatrixMultiply(pM, r, pM);
}

float *C3DMath::MatrixMulRotationY(float *pM, float a)
{
    float r[16];
    float c = CosF(a), s = SinF(a);
    MatrixIdentity(r);
    r[0] = c, r[2] = -s, r[8] = s, r[10] = c;
    return MatrixMultiply(pM, r, pM);
}

float *C3DMath::MatrixMulRotationZ(float *pM, float a)
{
    float r[16];
    float c = CosF(a), s = SinF(a);
    MatrixIdentity(r);
    r[0] = c, r[1] = s, r[4] = -s, r[5] = c;
    return MatrixMultiply(pM, r, pM);
}

float *C3DMath::MatrixFacePoint(float *pM, const float *pTarget)
{
    const float up[3] = {0.0f, 1.0f, 0.0f};
    float d[3] = {pTarget[0] - pM[12], pTarget[1] - pM[13], pTarget[2] - pM[14]};
    float r[3], u[3];
    // The cross order keeps the axes consistent: for d = (0, 0, 5), r = (5, 0, 0) and u = (0, 25,
    // 0), which normalise to the identity's axes. The target must not lie straight above or below
    // the position, nor on it, because r and u are then zero and stay so. Any scale in M's axes is
    // lost.
    Vec3Cross(r, up, d);
    Vec3Cross(u, d, r);
    Vec3Normalize(r, r);
    Vec3Normalize(u, u);
    Vec3Normalize(d, d);
    SetAxisX(pM, r);
    SetAxisY(pM, u);
    SetAxisZ(pM, d);
    return pM;
}

float *C3DMath::MatrixFacePointReturn(float *pM, const float *pTarget) { return MatrixFacePoint(pM, pTarget); }

float *C3DMath::MatrixMultiplyKeepPosition(float *pM, const float *pB)
{
    float t[3];
    // The product would also carry the translation through B, so it is saved and put back; only
    // the axes are affected.
    MatrixGetTranslation(t, pM);
    MatrixMultiply(pM, pM, pB);
    return MatrixSetTranslation(pM, t);
}

float *C3DMath::MatrixPerspectiveRH(float *pOut, float fFov, float fAspect, float fNear, float fFar)
{
    // Negating the z terms that feed z' and w' makes -z play the part of +z; entry 14 is the same
    // for both.
    MatrixPerspectiveLH(pOut, fFov, fAspect, fNear, fFar);
    pOut[10] = -pOut[10];
    pOut[11] = -1.0f;
    return pOut;
}

// Maps z = fNear to depth -1 and z = fFar to +1 after division by w' = z. For near 1 and far 3,
// entry 10 is 2 and entry 14 is -3: z = 1 gives -1 / 1 and z = 3 gives 3 / 3. fNear and fAspect
// must not be 0, and fFar must differ from fNear.
float *C3DMath::MatrixPerspectiveLH(float *pOut, float fFov, float fAspect, float fNear, float fFar)
{
    float e = TanF(fFov / 2.0f) * fNear;
    float fRight = e * fAspect, fLeft = -fRight, fTop = e, fBottom = -e;
    MatrixIdentity(pOut);
    pOut[0] = 2.0f * fNear / (fRight - fLeft);
    pOut[5] = 2.0f * fNear / (fTop - fBottom);
    pOut[8] = (fRight + fLeft) / (fRight - fLeft);
    pOut[9] = (fTop + fBottom) / (fTop - fBottom);
    pOut[10] = (fNear + fFar) / (fFar - fNear);
    pOut[11] = 1.0f;
    pOut[14] = -2.0f * fNear * fFar / (fFar - fNear);
    pOut[15] = 0.0f;
    return pOut;
}

KRESULT C3DMath::GetScreenTextureMatrices(float *pOut, float *pOut2, uint32_t dwWidth, uint32_t dwHeight)
{
    MatrixIdentity(pOut);
    pOut[0] = FloatFromBits(0x3EFCD6E9);
    pOut[5] = FloatFromBits(0x3EDACDAD);
    pOut[10] = FloatFromBits(0x3F000000);
    pOut[12] = FloatFromBits(0xBC21D12F);
    pOut[13] = FloatFromBits(0x3F725325);
    pOut[14] = FloatFromBits(0x3F000000);
    // The second matrix takes the unit square to pixels with y turned over: (0, 0) goes to (0,
    // height) and (1, 1) to (width, 0).
    MatrixIdentity(pOut2);
    pOut2[0] = (float)dwWidth;
    pOut2[5] = -(float)dwHeight;
    pOut2[12] = 0.0f;
    pOut2[13] = (float)dwHeight;
    return K_OK;
}

// Only scales by the extents and does not centre, so the caller adds the offset, as
// C3DView::SetupProjection does with MatrixTranslate. Passing the height as fBottom and 0 as fTop
// makes entry 5 negative, which turns y over. Opposite bounds must differ.
float *C3DMath::MatrixOrthoScale(float *pOut, float fLeft, float fRight, float fBottom, float fTop, float fNear,
                                 float fFar)
{
    memset(pOut, 0, 16 * sizeof(float));
    pOut[0] = 2.0f / (fRight - fLeft);
    pOut[5] = 2.0f / (fTop - fBottom);
    pOut[10] = 2.0f / (fFar - fNear);
    pOut[15] = 1.0f;
    return pOut;
}

namespace
{
float *CopyRow(float *pOut, const float *pRow)
{
    pOut[0] = pRow[0];
    pOut[1] = pRow[1];
    pOut[2] = pRow[2];
    return pOut;
}
} // namespace

float *C3DMath::GetAxisZ(float *pOut, const float *pM) { return CopyRow(pOut, pM + 8); }
float *C3DMath::GetAxisY(float *pOut, const float *pM) { return CopyRow(pOut, pM + 4); }
float *C3DMath::GetAxisX(float *pOut, const float *pM) { return CopyRow(pOut, pM); }

float *C3DMath::SetAxisZ(float *pM, const float *pV)
{
    pM[8] = pV[0], pM[9] = pV[1], pM[10] = pV[2];
    return pM;
}

float *C3DMath::SetAxisY(float *pM, const float *pV)
{
    pM[4] = pV[0], pM[5] = pV[1], pM[6] = pV[2];
    return pM;
}

float *C3DMath::SetAxisX(float *pM, const float *pV)
{
    pM[0] = pV[0], pM[1] = pV[1], pM[2] = pV[2];
    return pM;
}

float *C3DMath::MatrixGetAngles(float *pOut, const float *pM)
{
    float ax, ay, az;
    MatrixDecomposeAngles(pM, &ax, &ay, &az);
    pOut[0] = ax;
    pOut[1] = ay;
    pOut[2] = az;
    return pOut;
}

float C3DMath::MatrixDecomposeAngles(const float *pM, float *pAx, float *pAy, float *pAz)
{
    float m[16];
    memcpy(m, pM, sizeof(m));
    m[12] = m[13] = m[14] = 0.0f;

    float z[3];
    Vec3Normalize(z, GetAxisZ(z, m));
    float ay = AtanF(z[0] / z[2]);
    // The ratio loses the signs, so a z axis pointing backwards needs half a turn added. For z in
    // the direction (1, 0, -1) the arctangent is -pi/4 and ay becomes 3pi/4; for (0, 0, -1) it
    // becomes -pi.
    if (z[2] < 0.0f)
        ay += (z[0] > 0.0f) ? PI_F : -PI_F;

    // Turning by -ay takes the yaw out of the y and x axes, so the remaining angles are read from
    // the unturned frame.
    float r[16];
    MatrixRotateY(MatrixIdentity(r), -ay);

    float y[3];
    Vec3Normalize(y, GetAxisY(y, m));
    Vec3TransformCoord(y, y, r);
    float ax = AtanF(y[2] / y[1]);

    float x[3];
    Vec3Normalize(x, GetAxisX(x, m));
    Vec3TransformCoord(x, x, r);
    float v = AtanF(x[0] / x[1]);
    if (x[1] < 0.0f)
        v += PI_F;
    // v is measured from the y axis, while az is measured from the x axis, hence the complement.
    // An x axis halfway between the two gives v = pi/4 and az = pi/4.
    float az = PI_F / 2.0f - v;

    if (pAx)
        *pAx = ax;
    if (pAy)
        *pAy = ay;
    if (pAz)
        *pAz = az;
    return az;
}

KRESULT C3DMath::TriangleFacing(const float *pP0, const float *pP1, const float *pP2, uint32_t dwIgnored,
                                uint32_t dwMode)
{
    if (dwMode == 0)
        return K_OK;
    float a[3] = {pP0[0] - pP1[0], pP0[1] - pP1[1], pP0[2] - pP1[2]};
    float b[3] = {pP0[0] - pP2[0], pP0[1] - pP2[1], pP0[2] - pP2[2]};
    float n[3];
    Vec3Cross(n, a, b);
    // The points (0,0), (1,0), (0,1) give n.z = 1, so mode 2 returns K_FAIL and mode 1 K_OK. A
    // triangle without area in x and y has n.z = 0 and counts as not positive.
    bool bPositive = n[2] > 0.0f;
    if (dwMode == 2)
        return bPositive ? K_FAIL : K_OK;
    return bPositive ? K_OK : K_FAIL;
}

// Solves for the barycentric u and v and the distance, keeping them multiplied by fDet until the
// end, so misses cost no division. For the triangle (0,0,5), (1,0,5), (0,1,5) and a ray from
// (0.25, 0.25, 0) along +z, u = v = 0.25 and the result is 5. A hit at distance 0 looks like a
// miss, and a triangle behind the origin gives a negative value.
float C3DMath::IntersectRayTriangle(const float *pOrigin, const float *pDirection, const float *pP0,
                                    const float *pP1, const float *pP2)
{
    float d[3], e1[3], e2[3], p[3], t0[3], q[3];
    Vec3Normalize(d, pDirection);
    for (int i = 0; i < 3; ++i)
    {
        e1[i] = pP1[i] - pP0[i];
        e2[i] = pP2[i] - pP0[i];
    }
    Vec3Cross(p, d, e2);
    float fDet = Vec3Dot(e1, p);
    if (fDet > 0.0f)
    {
        for (int i = 0; i < 3; ++i)
            t0[i] = pOrigin[i] - pP0[i];
    }
    else
    {
        // Turning t0 round together with the sign of fDet lets both facings share the range tests
        // below.
        for (int i = 0; i < 3; ++i)
            t0[i] = pP0[i] - pOrigin[i];
        fDet = -fDet;
    }
    // Rejects rays parallel to the triangle, triangles without area and a zero direction before
    // the division. fDet grows with the edge lengths, so very small triangles are dropped too.
    if (fDet < FloatFromBits(0x38D1B717))
        return 0.0f;
    float u = Vec3Dot(t0, p);
    if (u < 0.0f || u > fDet)
        return 0.0f;
    Vec3Cross(q, t0, e1);
    float v = Vec3Dot(d, q);
    if (v < 0.0f || u + v > fDet)
        return 0.0f;
    return Vec3Dot(e2, q) / fDet;
}

// Row k needs row k of A but all of B, so when the rows are called singly, pOut must not be B if
// further rows are to follow.
float *C3DMath::MultiplyRow0(float *pOut, const float *pA, const float *pB)
{
    RowProduct(pOut, pA, pB, 0);
    return pOut;
}

float *C3DMath::MultiplyRow1(float *pOut, const float *pA, const float *pB)
{
    RowProduct(pOut, pA, pB, 1);
    return pOut;
}

float *C3DMath::MultiplyRow2(float *pOut, const float *pA, const float *pB)
{
    RowProduct(pOut, pA, pB, 2);
    return pOut;
}

float *C3DMath::MultiplyRow3(float *pOut, const float *pA, const float *pB)
{
    RowProduct(pOut, pA, pB, 3);
    return pOut;
}
