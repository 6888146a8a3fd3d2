// Vector and matrix arithmetic shared by the engine, the game and the text renderer.
// Matrices are 16 floats in memory order with row vectors: p' = p x M, translation in m[12..14],
// rows m[0..2], m[4..6], m[8..10] are the frame's x, y and z axes. This is exactly the array that
// glLoadMatrixf takes. A x B transforms by A first, then by B. The incremental operations (scale,
// translate, rotate) premultiply: M = T x M, so T acts in M's local frame.
// Out arguments may alias the inputs unless stated otherwise; vector results return the out
// pointer. Float comparisons are exact.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"

class C3DMath
{
public:
    C3DMath() = default;
    virtual ~C3DMath();

    virtual float *Vec2Normalize(float *pOut, const float *pV);
    virtual float Vec2Length(const float *pV);
    virtual float *Vec3Cross(float *pOut, const float *pA, const float *pB);
    virtual float Vec3Dot(const float *pA, const float *pB);
    virtual float *Vec3Normalize(float *pOut, const float *pV);
    virtual float Vec3Length(const float *pV);
    // (x', y', z') of the point (x, y, z, 1); no division by w'.
    virtual float *Vec3TransformCoord(float *pOut, const float *pV, const float *pM);
    virtual float Vec3TransformZ(const float *pV, const float *pM);
    virtual float *Vec3CrossCopy(float *pOut, const float *pA, const float *pB);
    // World (null: identity), view and projection, then to window pixels (y down) and depth 0..1.
    virtual float *Vec3Project(float *pOut, uint32_t dwWidth, uint32_t dwHeight, const float *pWorld,
                               const float *pView, const float *pProjection, const float *pV);
    virtual float *Vec3Unproject(float *pOut, uint32_t dwWidth, uint32_t dwHeight, const float *pInverse,
                                 const float *pV);
    // In place: each coordinate raised to pMin, then lowered to pMax.
    virtual float *Vec3Clamp(float *pV, const float *pMax, const float *pMin);
    virtual float *Vec3Clamped(float *pOut, const float *pV, const float *pMax, const float *pMin);
    // Sphere against the frustum of A x B: 1 inside, 0 rejected by a plane, 2 neither.
    virtual int32_t IsSphereVisible(const float *pA, const float *pB, const float *pCentre, float fRadius);
    virtual float *Vec4Transform(float *pOut, const float *pV, const float *pM);

    virtual float *MatrixReset(float *pM);
    virtual float MatrixDeterminant(const float *pM);
    virtual float *MatrixGetTranslation(float *pOut, const float *pM);
    virtual float *MatrixSetTranslation(float *pM, const float *pV);
    virtual float *MatrixSetTranslationXYZ(float *pM, float x, float y, float z);
    virtual float *MatrixIdentity(float *pM);
    virtual int32_t MatrixIsIdentity(const float *pM);
    virtual int32_t MatrixEqual(const float *pA, const float *pB);
    virtual float *MatrixTranspose(float *pOut, const float *pM);
    virtual float *MatrixMultiply(float *pOut, const float *pA, const float *pB);
    // Affine inverse (last column (0, 0, 0, 1)); *pDet receives 1 / determinant.
    virtual float *MatrixInverse(float *pOut, float *pDet, const float *pM);
    virtual float *MatrixInvert(float *pM);
    virtual float *MatrixNormalizeAxes(float *pM);
    virtual float *MatrixGetScale(float *pOut, const float *pM);
    virtual float *MatrixScaleUniform(float *pM, float s);
    virtual float *MatrixScaleVector(float *pM, const float *pV);
    virtual float *MatrixScale(float *pM, float x, float y, float z);
    virtual float *MatrixTranslateX(float *pM, float x);
    virtual float *MatrixTranslateY(float *pM, float y);
    virtual float *MatrixTranslateZ(float *pM, float z);
    virtual float *MatrixTranslateVector(float *pM, const float *pV);
    virtual float *MatrixTranslate(float *pM, float x, float y, float z);
    // M = Rz x Ry x Rx x M.
    virtual float *MatrixRotateAngles(float *pM, const float *pAngles);
    virtual float *MatrixRotateX(float *pM, float a);
    virtual float *MatrixRotateY(float *pM, float a);
    virtual float *MatrixRotateZ(float *pM, float a);
    virtual float *MatrixRotateVector(float *pM, const float *pAngles);
    virtual float *MatrixMulRotationX(float *pM, float a);
    virtual float *MatrixMulRotationY(float *pM, float a);
    virtual float *MatrixMulRotationZ(float *pM, float a);
    // Turns M's z axis towards the target, the world's +y as up; the translation stays.
    virtual float *MatrixFacePoint(float *pM, const float *pTarget);
    virtual float *MatrixFacePointReturn(float *pM, const float *pTarget);
    // M = M x B, keeping M's former translation.
    virtual float *MatrixMultiplyKeepPosition(float *pM, const float *pB);
    // fFov is the vertical field of view in radians. LH looks down +z (the engine's), RH down -z.
    virtual float *MatrixPerspectiveRH(float *pOut, float fFov, float fAspect, float fNear, float fFar);
    virtual float *MatrixPerspectiveLH(float *pOut, float fFov, float fAspect, float fNear, float fFar);
    virtual KRESULT GetScreenTextureMatrices(float *pOut, float *pOut2, uint32_t dwWidth, uint32_t dwHeight);
    virtual float *MatrixOrthoScale(float *pOut, float fLeft, float fRight, float fBottom, float fTop, float fNear,
                                    float fFar);
    virtual float *GetAxisZ(float *pOut, const float *pM);
    virtual float *GetAxisY(float *pOut, const float *pM);
    virtual float *GetAxisX(float *pOut, const float *pM);
    virtual float *SetAxisZ(float *pM, const float *pV);
    virtual float *SetAxisY(float *pM, const float *pV);
    virtual float *SetAxisX(float *pM, const float *pV);
    virtual float *MatrixGetAngles(float *pOut, const float *pM);
    // Returns az.
    virtual float MatrixDecomposeAngles(const float *pM, float *pAx, float *pAy, float *pAz);
    // Mode 0: 0. Mode 2: K_FAIL when the normal's z is positive. Other modes: K_FAIL when it is not.
    virtual KRESULT TriangleFacing(const float *pP0, const float *pP1, const float *pP2, uint32_t dwIgnored,
                                   uint32_t dwMode);
    // Two-sided ray test: the signed distance along the normalised direction, 0 for a miss.
    virtual float IntersectRayTriangle(const float *pOrigin, const float *pDirection, const float *pP0,
                                       const float *pP1, const float *pP2);
    // Row k of A x B into row k of out.
    virtual float *MultiplyRow0(float *pOut, const float *pA, const float *pB);
    virtual float *MultiplyRow1(float *pOut, const float *pA, const float *pB);
    virtual float *MultiplyRow2(float *pOut, const float *pA, const float *pB);
    virtual float *MultiplyRow3(float *pOut, const float *pA, const float *pB);
};
