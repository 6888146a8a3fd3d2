// Procedural shapes: the nine construction types of C3DObjectPrivate::Construct. Each builds
// the whole geometry through the object's own InitConstruct / Lock / SetVertex / SetSubObject /
// Unlock, so it works for every mesh class.
#include <cmath>
#include <cstring>
#include <new>

#include "engine/C3DMath.h"
#include "engine/gles/C3DIndexBuffer.h"
#include "engine/gles/C3DObject.h"
#include "engine/mesh/C3DObjectRaw.h"
#include "engine/shapes/ShapeWords.h"
#include "core/CWorldContext.h"
#include "core/Random.h"

namespace
{
constexpr float PI = 3.14159265358979f;

struct SBoxCorner
{
    int8_t x, y, z; // signs of the half sizes
    char u, v;      // 's' or 't': which texture value
};
// One side of the box: its normal and four corners in strip order, which draws the triangles 0 1 2
// and 2 1 3.
struct SBoxFace
{
    float n[3];
    SBoxCorner c[4];
};

// Outside (mode 0), outside with the texture turned (mode 1: the same faces, other uv), inside.
const SBoxFace g_aBoxOutside[6] = {
    {{0, 0, 1}, {{-1, 1, 1, 't', 's'}, {-1, -1, 1, 't', 't'}, {1, 1, 1, 's', 's'}, {1, -1, 1, 's', 't'}}},
    {{0, 0, -1}, {{1, 1, -1, 't', 's'}, {1, -1, -1, 't', 't'}, {-1, 1, -1, 's', 's'}, {-1, -1, -1, 's', 't'}}},
    {{1, 0, 0}, {{1, 1, 1, 't', 's'}, {1, -1, 1, 't', 't'}, {1, 1, -1, 's', 's'}, {1, -1, -1, 's', 't'}}},
    {{-1, 0, 0}, {{-1, 1, 1, 's', 's'}, {-1, 1, -1, 't', 's'}, {-1, -1, 1, 's', 't'}, {-1, -1, -1, 't', 't'}}},
    {{0, -1, 0}, {{-1, -1, 1, 's', 't'}, {-1, -1, -1, 's', 's'}, {1, -1, 1, 't', 't'}, {1, -1, -1, 't', 's'}}},
    {{0, 1, 0}, {{-1, 1, 1, 's', 's'}, {1, 1, 1, 't', 's'}, {-1, 1, -1, 's', 't'}, {1, 1, -1, 't', 't'}}},
};
// Indexed by face, then corner, in the order of g_aBoxOutside, and holding the choice for u and v.
// The first corner of the first face changes from (t, s) to (s, t).
const char g_aBoxTurnedUV[6][4][2] = {
    {{'s', 't'}, {'s', 's'}, {'t', 't'}, {'t', 's'}}, {{'t', 's'}, {'t', 't'}, {'s', 's'}, {'s', 't'}},
    {{'s', 's'}, {'t', 's'}, {'s', 't'}, {'t', 't'}}, {{'t', 's'}, {'t', 't'}, {'s', 's'}, {'s', 't'}},
    {{'s', 's'}, {'t', 's'}, {'s', 't'}, {'t', 't'}}, {{'s', 't'}, {'s', 's'}, {'t', 't'}, {'t', 's'}},
};
// The normals point to the middle of the box: the first face lies at +X and has the normal -X.
const SBoxFace g_aBoxInside[6] = {
    {{-1, 0, 0}, {{1, 1, -1, 't', 's'}, {1, -1, -1, 't', 't'}, {1, 1, 1, 's', 's'}, {1, -1, 1, 's', 't'}}},
    {{1, 0, 0}, {{-1, 1, 1, 't', 's'}, {-1, -1, 1, 't', 't'}, {-1, 1, -1, 's', 's'}, {-1, -1, -1, 's', 't'}}},
    {{0, 0, -1}, {{1, 1, 1, 't', 's'}, {1, -1, 1, 't', 't'}, {-1, 1, 1, 's', 's'}, {-1, -1, 1, 's', 't'}}},
    {{0, 0, 1}, {{1, 1, -1, 's', 's'}, {-1, 1, -1, 't', 's'}, {1, -1, -1, 's', 't'}, {-1, -1, -1, 't', 't'}}},
    {{0, 1, 0}, {{1, -1, -1, 's', 's'}, {-1, -1, -1, 't', 's'}, {1, -1, 1, 's', 't'}, {-1, -1, 1, 't', 't'}}},
    {{0, -1, 0}, {{1, 1, -1, 's', 's'}, {1, 1, 1, 't', 's'}, {-1, 1, -1, 's', 't'}, {-1, 1, 1, 't', 't'}}},
};

// Sizes past the mesh bounds (or that overflow) cannot be built.
bool SizeOk(uint64_t nVertices, uint64_t nIndices)
{
    return nVertices <= MESH_MAX_VERTICES && nIndices <= MESH_MAX_INDICES;
}
} // namespace

// The first flag found in the order none, CCW, CW wins, and no flag means no culling. The axes,
// fan, band and terrain do not ask: they set their mode themselves.
uint32_t C3DObjectPrivate::ShapeCullMode() const
{
    if (m_dwRenderFlags & RENDER_CULL_NONE)
        return CULL_NONE;
    if (m_dwRenderFlags & RENDER_CULL_CCW)
        return CULL_CCW;
    if (m_dwRenderFlags & RENDER_CULL_CW)
        return CULL_CW;
    return CULL_NONE;
}

// Prepares an empty mesh of the given size and leaves the object locked, so a caller that succeeds
// must write its geometry and end with Unlock. The size is checked first, so a shape that is too
// large costs the object neither its textures nor its old geometry.
KRESULT C3DObjectPrivate::BeginShape(uint32_t dwNumSubObj, uint64_t nVertices, uint64_t nIndices)
{
    if (!SizeOk(nVertices, nIndices))
        return K_FAIL;
    // The stage slots of the old geometry hold references: give them back before the tables go.
    if (m_ppTextures)
        for (uint32_t s = 0; s < OBJECT_TEXTURE_STAGES; ++s)
            ReleaseTextures(ALL_SUBOBJECTS, s);
    if (KFailed(InitConstruct(dwNumSubObj, (uint32_t)nVertices, (uint32_t)nIndices)))
        return K_FAIL;
    Lock();
    return K_OK;
}

KRESULT C3DObjectPrivate::Construct(uint32_t dwType, SConstructParams *pParams)
{
    if (dwType < SHAPE_SPHERE || dwType > SHAPE_BAND || !pParams)
        return K_FAIL;
    // The types up to SHAPE_BOX drop the flags that make Unlock compute normals, so the normals
    // their builders write remain.
    if (dwType <= SHAPE_BOX)
        m_dwType &= ~(OBJECT_NORMALS | OBJECT_NORMALS_AVERAGED);
    SShapeWords w(pParams);
    switch (dwType)
    {
    case SHAPE_SPHERE:
    case SHAPE_HALF_SPHERE:
        return ConstructSphere(w, dwType == SHAPE_HALF_SPHERE);
    case SHAPE_CONE:
        return ConstructCone(w);
    case SHAPE_GRID:
        return ConstructGrid(w);
    case SHAPE_BOX:
        return ConstructBox(w);
    case SHAPE_AXES:
        return ConstructAxes(w);
    case SHAPE_FAN:
        return ConstructFan(w);
    case SHAPE_TERRAIN:
        return ConstructTerrain(w);
    default:
        return ConstructBand(w);
    }
}

// Builds rings between two poles. There are n top vertices, n - 1 rings of n + 1 and n bottom
// vertices, together n * n + 2n - 1; for n = 3 that is 3 + 8 + 3 = 14 vertices and 12 triangles.
// The half sphere runs from pole to pole too, but each ring covers only half a turn.
KRESULT C3DObjectPrivate::ConstructSphere(SShapeWords &w, bool bHalf)
{
    const float r = w.Float(1);
    const uint32_t n = w.Clamp(2, 3, 255);
    const uint32_t dwColor = w.Word(3), dwSpecular = w.Word(4);
    if (KFailed(BeginShape(1, (uint64_t)n * n + 2 * n - 1, 6ull * n * (n - 1))))
        return K_FAIL;
    // The half sphere spreads its n steps over PI and reverses the sign of x and z, which puts it
    // on the side where z is not negative.
    const float fStep = (bHalf ? PI : 2.0f * PI) / (float)n;
    const float fSide = bHalf ? -1.0f : 1.0f;
    uint32_t v = 0;
    // The pole is repeated once per slice so that each triangle touching it has a u of its own.
    for (uint32_t i = 0; i < n; ++i)
        SetVertex(v++, 0.0f, r, 0.0f, dwColor, (float)i / (float)n, 0.0f, 0.0f, 1.0f, 0.0f, dwSpecular);
    for (uint32_t k = 1; k < n; ++k)
    {
        // Starting at PI / 2 makes st fall from the top: for n = 4, ring 1 lies at 0.707 r, ring 2
        // at 0 and ring 3 at -0.707 r. ct is negative throughout, which only turns the rings by
        // half a turn.
        const float fTheta = PI / 2.0f + (float)k * PI / (float)n;
        const float ct = cosf(fTheta), st = sinf(fTheta);
        for (uint32_t j = 0; j <= n; ++j)
        {
            // The last vertex of a ring repeats the first, for the texture seam.
            const float fPhi = (float)(j % n == 0 && !bHalf ? 0 : j) * fStep;
            // The position on the unit sphere is also the normal, so the point is just r times it.
            // In a full ring the angle of vertex n is set to exactly 0, so both ends of the seam
            // agree bit for bit.
            const float nx = fSide * cosf(fPhi) * ct, ny = st, nz = fSide * sinf(fPhi) * ct;
            SetVertex(v++, r * nx, r * ny, r * nz, dwColor, (float)j / (float)n, (float)k / (float)n, nx, ny, nz,
                      dwSpecular);
        }
    }
    for (uint32_t i = 0; i < n; ++i)
        SetVertex(v++, 0.0f, -r, 0.0f, dwColor, (float)i / (float)n, 1.0f, 0.0f, -1.0f, 0.0f, dwSpecular);

    // R(k) is the first vertex of ring k, counted from 1, and B is the first bottom vertex. For n
    // = 3, R(1) = 3, R(2) = 7 and B = 11.
    auto R = [n](uint32_t k) { return n + (k - 1) * (n + 1); };
    const uint32_t B = n + (n - 1) * (n + 1);
    uint32_t x = 0;
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        SetIndex(x++, a);
        SetIndex(x++, b);
        SetIndex(x++, c);
    };
    for (uint32_t c = 0; c < n; ++c)
        tri(c, R(1) + c + 1, R(1) + c);
    // Each gap between two rings has n quads of two triangles. The c + 1 needs no wrapping, since
    // a ring has n + 1 vertices.
    for (uint32_t k = 2; k < n; ++k)
        for (uint32_t c = 0; c < n; ++c)
        {
            tri(R(k - 1) + c, R(k) + c + 1, R(k) + c);
            tri(R(k - 1) + c, R(k - 1) + c + 1, R(k) + c + 1);
        }
    for (uint32_t c = 0; c < n; ++c)
        tri(R(n - 1) + c, R(n - 1) + c + 1, B + c);
    SetSubObject(0, 0, n * n + 2 * n - 1, 0, 6 * n * (n - 1), 2 * n * (n - 1), PRIMITIVE_TRIANGLE_LIST,
                 ShapeCullMode(), (uint32_t)-1);
    return Unlock(true);
}

// A fan around the apex: vertex 0 and n + 1 rim vertices, with no triangles for the base. The apex
// and rim lie h / 2 to either side of the centre, and a height of 0 makes a flat disc.
KRESULT C3DObjectPrivate::ConstructCone(SShapeWords &w)
{
    const float d = w.Float(1);
    const uint32_t n = w.Clamp(2, 3, UINT32_MAX);
    const float h = w.Float(3);
    const uint32_t dwAxis = w.Word(4), dwMode = w.Word(5), dwColor = w.Word(6), dwSpecular = w.Word(7);
    const float us = w.Float(8), vs = w.Float(9);
    if (KFailed(BeginShape(1, (uint64_t)n + 2, (uint64_t)n + 2)))
        return K_FAIL;
    SetDefaultIndices();
    static const float s_aNormals[4][3] = {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    const float *nrm = s_aNormals[dwAxis < 3 ? dwAxis : 3];
    const float h2 = h / 2.0f, r = d / 2.0f;
    const float apex[3][3] = {{0, 0, h2}, {h2, 0, 0}, {0, h2, 0}};
    const float *a0 = apex[dwAxis < 3 ? dwAxis : 2];
    SetVertex(0, a0[0], a0[1], a0[2], dwColor, 0.5f, 0.5f, nrm[0], nrm[1], nrm[2], dwSpecular);
    for (uint32_t i = 1; i <= n + 1; ++i)
    {
        // Vertex n + 1 closes the fan on vertex 1.
        const float a = (float)(i == n + 1 ? 1 : i) * 2.0f * PI / (float)n;
        // The closing vertex uses the same angle as vertex 1: for n = 4 the rim goes 90, 180, 270,
        // 360 and again 90 degrees.
        const float s = sinf(a), c = cosf(a);
        float p[3] = {0, 0, 0};
        if (dwAxis == 0)
            p[0] = r * s, p[1] = r * c, p[2] = -h2;
        else if (dwAxis == 1)
            p[0] = -h2, p[1] = r * c, p[2] = r * s;
        else if (dwAxis == 2)
            p[0] = r * s, p[1] = -h2, p[2] = r * c;
        float u = 0.0f, v = 0.0f;
        // Modes 0 and 1 lay the texture on as a disc seen along the axis: with us = vs = 1 the rim
        // is a circle of radius 0.5 around the apex's (0.5, 0.5). In other modes the rim's u and v
        // stay 0.
        if (dwMode <= 1)
        {
            u = cosf(a - PI / 2.0f) * 0.5f * us + 0.5f;
            v = sinf(a - PI / 2.0f) * 0.5f * vs + 0.5f;
        }
        // The side's normal: out along the radius, tilted towards the apex; a disc's is its axis.
        float q[3];
        for (int k = 0; k < 3; ++k)
            q[k] = (r > 0.0f ? (p[k] + h2 * nrm[k]) / r * h : 0.0f) + r * nrm[k];
        // On axis 1 with d = 6 and h = 4, r is 3 and q is 4 outwards and 3 along the axis; its
        // length of 5 gives 0.8 and 0.6. If both r and h are 0, q is zero and the axis normal
        // takes its place.
        const float fLen = sqrtf(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        for (int k = 0; k < 3; ++k)
            q[k] = fLen > 0.0f ? q[k] / fLen : nrm[k];
        SetVertex(i, p[0], p[1], p[2], dwColor, u, v, q[0], q[1], q[2], dwSpecular);
    }
    SetSubObject(0, 0, n + 2, 0, n + 2, n, PRIMITIVE_TRIANGLE_FAN, ShapeCullMode(), (uint32_t)-1);
    return Unlock(true);
}

KRESULT C3DObjectPrivate::ConstructGrid(SShapeWords &w)
{
    const float W = w.Float(1), D = w.Float(2);
    const uint32_t cx = w.Word(3), cy = w.Word(4), dwOrient = w.Word(5), dwColor = w.Word(6), dwSpecular = w.Word(7);
    const float us = w.Float(8), vs = w.Float(9);
    const uint64_t nVertices = ((uint64_t)cx + 1) * ((uint64_t)cy + 1), nIndices = 6ull * cx * cy;
    if (KFailed(BeginShape(1, nVertices, nIndices)))
        return K_FAIL;
    const float sx = W / (float)cx, sy = D / (float)cy;
    for (uint32_t i = 0; i <= cy; ++i)
        for (uint32_t j = 0; j <= cx; ++j)
        {
            // Columns run from -W/2 upwards and rows from D/2 downwards: with W = D = 2 and 2 by 2
            // cells, vertex 0 lies at (-1, 1) and vertex 8 at (1, -1).
            const float a = (float)j * sx - W / 2.0f, b = -((float)i * sy - D / 2.0f);
            float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
            if (dwOrient == 0)
                p[0] = a, p[1] = b, n[2] = -1.0f;
            else if (dwOrient == 1)
                p[1] = b, p[2] = a, n[0] = 1.0f;
            else if (dwOrient == 2)
                p[0] = a, p[2] = b, n[1] = 1.0f;
            SetVertex(i * (cx + 1) + j, p[0], p[1], p[2], dwColor, (float)j / (float)cx * us,
                      (float)i / (float)cy * vs, n[0], n[1], n[2], dwSpecular);
        }
    uint32_t x = 0;
    for (uint32_t j = 0; j < cx; ++j)
        for (uint32_t i = 0; i < cy; ++i)
        {
            // t is the cell's corner in row i and l the one below it in row i + 1. With cx = 2 the
            // first cell gives (3, 0, 1) and (3, 1, 4). Cells are visited by column although the
            // vertices lie in rows, so l must add a whole row of cx + 1.
            const uint32_t t = i * (cx + 1) + j, l = t + cx + 1;
            const uint32_t a[6] = {l, t, t + 1, l, t + 1, l + 1};
            for (uint32_t k : a)
                SetIndex(x++, k);
        }
    SetSubObject(0, 0, (uint32_t)nVertices, 0, (uint32_t)nIndices, 2 * cx * cy, PRIMITIVE_TRIANGLE_LIST,
                 ShapeCullMode(), (uint32_t)-1);
    return Unlock(true);
}

KRESULT C3DObjectPrivate::ConstructBox(SShapeWords &w)
{
    const float X = w.Float(1), Y = w.Float(2), Z = w.Float(3);
    const uint32_t dwMode = w.Word(4), dwColor = w.Word(5), dwSpecular = w.Word(6);
    const float s = w.Float(7), t = w.Float(8);
    if (KFailed(BeginShape(6, 24, 24)))
        return K_FAIL;
    // Indices count from the face's base vertex 4 * f, so each face uses 0 to 3.
    for (uint32_t i = 0; i < 24; ++i)
        SetIndex(i, i & 3);
    if (dwMode <= 2)
    {
        const SBoxFace *pFaces = dwMode == 2 ? g_aBoxInside : g_aBoxOutside;
        // s and t act as the two ends of the texture range, and a corner takes either one for u
        // and for v: with s = 0 and t = 1 each face shows the whole texture.
        auto pick = [s, t](char c) { return c == 's' ? s : t; };
        for (uint32_t f = 0; f < 6; ++f)
            for (uint32_t k = 0; k < 4; ++k)
            {
                const SBoxCorner &c = pFaces[f].c[k];
                const char u = dwMode == 1 ? g_aBoxTurnedUV[f][k][0] : c.u;
                const char v = dwMode == 1 ? g_aBoxTurnedUV[f][k][1] : c.v;
                const float *n = pFaces[f].n;
                // The corner signs multiply X, Y and Z directly, so these are half sizes: X = 2
                // makes a box 4 wide.
                SetVertex(4 * f + k, c.x * X, c.y * Y, c.z * Z, dwColor, pick(u), pick(v), n[0], n[1], n[2],
                          dwSpecular);
            }
    }
    for (uint32_t f = 0; f < 6; ++f)
        SetSubObject(f, 4 * f, 4, 4 * f, 4, 2, PRIMITIVE_TRIANGLE_STRIP, ShapeCullMode(), (uint32_t)-1);
    return Unlock(true);
}

KRESULT C3DObjectPrivate::ConstructAxes(SShapeWords &w)
{
    const float L = w.Float(1);
    const uint32_t aColor[3] = {w.Word(2), w.Word(3), w.Word(4)};
    if (KFailed(BeginShape(1, 6, 6)))
        return K_FAIL;
    SetDefaultIndices();
    for (uint32_t a = 0; a < 3; ++a)
    {
        float p[3] = {0, 0, 0};
        p[a] = L;
        // Each axis has its own copy of the origin, so both ends of its line carry the same colour
        // and none blends into another.
        SetVertex(2 * a, 0, 0, 0, aColor[a], 0, 0, 0, 0, 0, 0);
        SetVertex(2 * a + 1, p[0], p[1], p[2], aColor[a], 0, 0, 0, 0, 0, 0);
    }
    SetSubObject(0, 0, 6, 0, 6, 3, PRIMITIVE_LINE_LIST, CULL_NONE, (uint32_t)-1);
    return Unlock(true);
}

// An open cone along z: the apex at -a, the rim at L - a with radius k * L / 2. For a = 1, L = 10
// and k = 0.5 the apex is at z = -1 and the rim at z = 9 with radius 2.5. The apex and rim colours
// blend along the sides.
KRESULT C3DObjectPrivate::ConstructFan(SShapeWords &w)
{
    const uint32_t s = w.Word(1);
    const float a = w.Float(2), L = w.Float(3), k = w.Float(4);
    const uint32_t dwApex = w.Word(5), dwRim = w.Word(6);
    if (KFailed(BeginShape(1, (uint64_t)s + 2, (uint64_t)s + 2)))
        return K_FAIL;
    SetDefaultIndices();
    SetVertex(0, 0, 0, -a, dwApex, 0, 0, 0, 0, 0, 0);
    for (uint32_t i = 1; i <= s + 1; ++i)
    {
        const float g = (float)(i == s + 1 ? 1 : i) * 2.0f * PI / (float)s + PI / 2.0f;
        SetVertex(i, cosf(g) * k * L / 2.0f, sinf(g) * k * L / 2.0f, L - a, dwRim, 0, 0, 0, 0, 0, 0);
    }
    SetSubObject(0, 0, s + 2, 0, s + 2, s, PRIMITIVE_TRIANGLE_FAN, CULL_NONE, (uint32_t)-1);
    return Unlock(true);
}

// Builds the ground in a temporary raw mesh and loads this object from it. Heights are drawn at
// random, smoothed, scaled to H1 and H2 and, unless the border is kept, set to 0 along the edges.
// After loading, the normals of opposite edges are joined.
KRESULT C3DObjectPrivate::ConstructTerrain(SShapeWords &w)
{
    const float S = w.Float(1);
    const uint32_t n = w.Word(2);
    const float H1 = w.Float(3), H2 = w.Float(4);
    const bool bKeepBorder = (w.Word(5) & 0xFF) != 0;
    const float us = w.Float(8), vs = w.Float(9);
    const uint64_t N = (uint64_t)n + 1;
    if (!m_pContext || !SizeOk(N * N, 6 * (uint64_t)n * n))
        return K_FAIL;

    C3DObjectRaw *pRaw = new (std::nothrow) C3DObjectRaw(m_pContext);
    if (!pRaw)
        return K_FAIL;
    if (KFailed(pRaw->Create(1, (uint32_t)(N * N), (uint32_t)(6 * (uint64_t)n * n))))
    {
        pRaw->Release();
        delete pRaw;
        return K_FAIL;
    }
    SRawMesh *m = pRaw->GetMesh();
    // The height of grid point (x, z); x runs fastest, so a step in z is N vertices. It returns a
    // reference, so the passes below change the mesh in place.
    auto H = [&](uint64_t x, uint64_t z) -> float & { return m->pPositions[3 * (x + N * z) + 1]; };
    for (uint64_t z = 0; z < N; ++z)
        for (uint64_t x = 0; x < N; ++x)
        {
            const size_t v = x + N * z;
            float *p = m->pPositions + 3 * v;
            p[0] = (float)x * S / (float)n - S / 2.0f;
            // The grid is centred on the origin and reaches from -S / 2 to S / 2 both ways.
            p[2] = (float)z * S / (float)n - S / 2.0f;
            m->pTexCoords[2 * v] = (float)x / (float)n * us;
            m->pTexCoords[2 * v + 1] = (1.0f - (float)z / (float)n) * vs;
            m->pColors[v] = m->pSpeculars[v] = 0xFFFFFFFF;
        }
    // Random heights in the world's generator order: x + N z.
    for (uint64_t v = 0; v < N * N; ++v)
        m->pPositions[3 * v + 1] = ((double)Random(m_pContext->m_Random) * (1.0 / 4294967296.0) < 0.55) ? 0.0f : 100.0f;

    // Smoothing over the wrapped grid; the last row and column are copied onto the first, so
    // terrains side by side join.
    for (int nPass = 0; nPass < 2; ++nPass)
        for (uint64_t x = 0; x < N; ++x)
            for (uint64_t z = 0; z < N; ++z)
            {
                // Adding N before dx keeps the index from going below zero: for N = 5, x = 0 looks
                // back to (0 + 5 - 1) % 5 = 4. Results are written at once, so later points
                // already see smoothed neighbours. Nine values times 0.1 shrink the heights: from
                // at most 100 to at most 90 after the first pass and 81 after the second.
                float fSum = 0.0f;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dz = -1; dz <= 1; ++dz)
                        fSum += H((x + N + dx) % N, (z + N + dz) % N);
                const float h = 0.1f * fSum;
                H(x, z) = h;
                if (z == n && x == n)
                    H(0, 0) = H(n, 0) = H(0, n) = h;
                else if (z == n)
                    H(x, 0) = h;
                else if (x == n)
                    H(0, z) = h;
            }
    // Dense clusters rise from the low height towards the high one.
    for (uint64_t v = 0; v < N * N; ++v)
    {
        float &h = m->pPositions[3 * v + 1];
        // A smoothed height of 0 becomes H1 and one of 50 becomes H2. Higher ones go past it: with
        // H1 = 0 and H2 = 10, a height of 81 gives 16.2.
        h = H1 + 0.02f * h * (H2 - H1);
    }
    // Wound so that the computed normals point up and culling keeps the top.
    uint32_t x0 = 0;
    for (uint64_t x = 0; x < n; ++x)
        for (uint64_t z = 0; z < n; ++z)
        {
            // For n = 4 (N = 5), cell (1, 2) has a = 11, b = 12, c = 16 and d = 17, which gives
            // the triangles (12, 11, 16) and (16, 17, 12).
            const uint32_t a = (uint32_t)(x + N * z), b = a + 1, c = a + (uint32_t)N, d = c + 1;
            const uint32_t t[6] = {b, a, c, c, d, b};
            for (uint32_t k : t)
                m->pIndices[x0++] = k;
        }
    // Done after the scaling, so the border lies at exactly 0 whatever H1 is, and opposite edges
    // still match.
    if (!bKeepBorder)
        for (uint64_t i = 0; i < N; ++i)
            H(i, 0) = H(i, n) = H(0, i) = H(n, i) = 0.0f;
    m->pSubObjects[0] = {0, 0, (uint32_t)(N * N), 0, (uint32_t)(6 * (uint64_t)n * n), (uint32_t)(2 * (uint64_t)n * n),
                         PRIMITIVE_TRIANGLE_LIST, CULL_CW};

    // The terrain does not pass through BeginShape, so it gives back the old texture references
    // itself before the tables are replaced.
    if (m_ppTextures)
        for (uint32_t s = 0; s < OBJECT_TEXTURE_STAGES; ++s)
            ReleaseTextures(ALL_SUBOBJECTS, s);
    KRESULT r = LoadFromRaw(pRaw, nullptr, nullptr, nullptr);
    // The raw mesh belongs to this method and goes before the result is tested, so a failed load
    // leaves nothing behind.
    pRaw->Release();
    delete pRaw;
    if (KFailed(r))
        return r;

    // Seams: both sides of an edge, and the four corners, share one normal.
    C3DMath local;
    C3DMath *pMath = m_pContext->m_pMath ? m_pContext->m_pMath : &local;
    Lock();
    // Adds the normals of the listed vertices, normalises the sum and gives it to all of them.
    auto share = [&](const uint32_t *av, int nCount) {
        float s[3] = {0, 0, 0}, q[3];
        for (int i = 0; i < nCount; ++i)
        {
            GetVertexNormal(q, av[i]);
            s[0] += q[0], s[1] += q[1], s[2] += q[2];
        }
        pMath->Vec3Normalize(s, s);
        for (int i = 0; i < nCount; ++i)
            SetVertexNormal(av[i], s);
    };
    for (uint64_t i = 0; i < N; ++i)
    {
        // Pairs the edge z = 0 with z = n, and aCol below pairs x = 0 with x = n, so tiles laid
        // side by side are lit without a break.
        const uint32_t aRow[2] = {(uint32_t)i, (uint32_t)(i + N * n)};
        share(aRow, 2);
        const uint32_t aCol[2] = {(uint32_t)(N * i), (uint32_t)(n + N * i)};
        share(aCol, 2);
    }
    // Corners come last because each belongs to a row and a column, and the pairwise passes leave
    // the four unequal. For n = 4 they are vertices 0, 4, 20 and 24.
    const uint32_t aCorners[4] = {0, n, (uint32_t)(N * n), (uint32_t)(n + N * n)};
    share(aCorners, 4);
    return Unlock(false);
}

// The side of a cylinder or cut cone without lids, D1 being the diameter at the top and D2 at the
// bottom. It has s pairs of vertices and so s - 1 flat sides.
KRESULT C3DObjectPrivate::ConstructBand(SShapeWords &w)
{
    const float D1 = w.Float(1), D2 = w.Float(2), h = w.Float(3);
    w.Set(4, 1);
    // At least 3 keeps s - 1 from being 0 in the divisions below; the upper bound keeps 2 * s
    // within 32 bits.
    const uint32_t s = w.Clamp(5, 3, UINT32_MAX / 2);
    const uint32_t dwOrient = w.Word(6), dwColor = w.Word(7), dwSpecular = w.Word(8);
    const float us = w.Float(9), fV = w.Float(10);
    if (KFailed(BeginShape(1, 2ull * s, 2ull * s)))
        return K_FAIL;
    SetDefaultIndices();
    // The side's outward normal: out along the radius, tilted towards the narrower circle.
    const float fLen = sqrtf(h * h + (D2 - D1) * (D2 - D1) / 4.0f);
    // For D1 = 2, D2 = 8 and h = 4 the slope is 3 out over 4 down, its length is 5, and the normal
    // is 0.8 out and 0.6 up. When all sizes are 0 it points straight out.
    const float fOut = fLen > 0.0f ? h / fLen : 1.0f, fUp = fLen > 0.0f ? (D2 - D1) / 2.0f / fLen : 0.0f;
    for (uint32_t i = 0; i < s; ++i)
    {
        // The last pair repeats the first, which closes the band.
        const float a = (float)(i == s - 1 ? 0 : i) * 2.0f * PI / (float)(s - 1);
        // u falls from us to 0 around the band. With s = 5 the angles are 0, 90, 180, 270 and 0
        // degrees; the last pair repeats the first position but has u = 0, so the texture goes
        // round without running back across the final side.
        const float sa = sinf(a), ca = cosf(a), u = (1.0f - (float)i / (float)(s - 1)) * us;
        // The top circle first in each pair, so that the strip's faces look out.
        // Orientations past 2 have no axis of their own: they take the default one.
        if (dwOrient == 2)
        {
            SetVertex(2 * i, D1 / 2 * ca, D1 / 2 * sa, h / 2, dwColor, u, 0, fOut * ca, fOut * sa, fUp, dwSpecular);
            SetVertex(2 * i + 1, D2 / 2 * ca, D2 / 2 * sa, -h / 2, dwColor, u, fV, fOut * ca, fOut * sa, fUp,
                      dwSpecular);
        }
        else
        {
            SetVertex(2 * i, D1 / 2 * sa, h / 2, D1 / 2 * ca, dwColor, u, 0, fOut * sa, fUp, fOut * ca, dwSpecular);
            SetVertex(2 * i + 1, D2 / 2 * sa, -h / 2, D2 / 2 * ca, dwColor, u, fV, fOut * sa, fUp, fOut * ca,
                      dwSpecular);
        }
    }
    // A strip of 2 * s vertices has two triangles fewer: s = 5 gives 10 vertices and 8 triangles,
    // two for each of the 4 sides.
    SetSubObject(0, 0, 2 * s, 0, 2 * s, 2 * s - 2, PRIMITIVE_TRIANGLE_STRIP, CULL_NONE, (uint32_t)-1);
    return Unlock(true);
}
