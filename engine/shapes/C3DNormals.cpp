// Vertex normals from the triangles (type flags 0x400 and 0x800 at Unlock), the merge of several
// objects into one and the normal-line object.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/C3DEngine.h"
#include "engine/C3DMath.h"
#include "engine/gles/C3DIndexBuffer.h"
#include "engine/gles/C3DObject.h"
#include "engine/mesh/C3DObjectRaw.h"
#include "engine/shapes/TriangleWalk.h"
#include "core/CWorldContext.h"

namespace
{
C3DMath *MathFor(CWorldContext *c, C3DMath *pLocal) { return (c && c->m_pMath) ? c->m_pMath : pLocal; }

// The face normal of the triangle: normalise((p0 - p1) x (p0 - p2)).
void FaceNormal(C3DMath *pMath, const float *p0, const float *p1, const float *p2, float *f)
{
    // For (0,0,0), (1,0,0), (0,1,0) the differences are (-1,0,0) and (0,-1,0) and the normal is
    // (0,0,1): it points to the side from which the corners run counter-clockwise.
    const float a[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
    const float b[3] = {p0[0] - p2[0], p0[1] - p2[1], p0[2] - p2[2]};
    pMath->Vec3Cross(f, a, b);
    pMath->Vec3Normalize(f, f);
}

// Exact position equality as the key of a weld group (-0 and +0 are equal positions).
struct SPositionKey
{
    float x, y, z;
    bool operator==(const SPositionKey &o) const { return x == o.x && y == o.y && z == o.z; }
};
struct SPositionHash
{
    size_t operator()(const SPositionKey &k) const
    {
        uint32_t a[3];
        // Adding +0 turns -0 into +0 before the bits are taken. Without it two keys that compare
        // equal could hash differently, and the map would put them in separate groups.
        const float v[3] = {k.x + 0.0f, k.y + 0.0f, k.z + 0.0f};
        memcpy(a, v, sizeof(a));
        return ((size_t)a[0] * 73856093u) ^ ((size_t)a[1] * 19349663u) ^ ((size_t)a[2] * 83492791u);
    }
};
} // namespace

// Gives each vertex one normal gathered from the triangles of all sub-objects that use it.
// Existing normals are overwritten, also for vertices no triangle names, which get zero. Without
// an index buffer the normals stay untouched.
KRESULT C3DObjectPrivate::ComputeNormals()
{
    if (!m_pIndexBuffer)
        return K_OK;
    C3DMath local;
    C3DMath *pMath = MathFor(m_pContext, &local);
    m_pIndexBuffer->Lock();
    // Positions in, normals out, through local arrays: the same sums in the same order, without
    // going through the vertex accessors for every corner.
    const uint32_t nVertices = m_dwNumVertices;
    std::vector<float> aPos(3 * (size_t)nVertices), aNrm(3 * (size_t)nVertices, 0.0f);
    for (uint32_t v = 0; v < nVertices; ++v)
        GetVertexPosition(&aPos[3 * (size_t)v], v);
    for (uint32_t s = 0; s < m_dwNumSubObj; ++s)
    {
        const SSubObjectRecord *r = m_pIndexBuffer->GetSubObjectRecord(s);
        if (!r)
            continue;
        ForEachTriangle(this, *r, [&](uint32_t i0, uint32_t i1, uint32_t i2) {
            // The indices come from mesh data and address the local arrays directly, so a triangle
            // with one index out of range is dropped whole.
            if (i0 >= nVertices || i1 >= nVertices || i2 >= nVertices)
                return;
            float f[3];
            FaceNormal(pMath, &aPos[3 * (size_t)i0], &aPos[3 * (size_t)i1], &aPos[3 * (size_t)i2], f);
            for (uint32_t v : {i0, i1, i2})
            {
                float *n = &aNrm[3 * (size_t)v];
                n[0] += f[0], n[1] += f[1], n[2] += f[2];
                // Normalised after each triangle, not once at the end, so order matters and later
                // triangles weigh more: (1,0,0), then (0,1,0), then (0,0,1) ends at (0.5, 0.5,
                // 0.707), not at three equal parts.
                pMath->Vec3Normalize(n, n);
            }
        });
    }
    for (uint32_t v = 0; v < nVertices; ++v)
        SetVertexNormal(v, &aNrm[3 * (size_t)v]);
    return K_OK;
}

// Works run by run: count the uses of each vertex, blend the face normals, normalise, then weld
// vertices at the same position. Unlike ComputeNormals it therefore smooths across vertices that
// were split, for example for texture seams, as long as they lie in one run.
KRESULT C3DObjectPrivate::ComputeNormalsAveraged()
{
    if (!m_pIndexBuffer)
        return K_OK;
    C3DMath local;
    C3DMath *pMath = MathFor(m_pContext, &local);
    const float zero[3] = {0, 0, 0};
    const uint32_t nVertices = m_dwNumVertices;
    for (uint32_t v = 0; v < nVertices; ++v)
        SetVertexNormal(v, zero);
    m_pIndexBuffer->Lock();
    std::vector<uint32_t> aUses(nVertices);
    for (uint32_t s = 0; s < m_dwNumSubObj; ++s)
    {
        const SSubObjectRecord *r = m_pIndexBuffer->GetSubObjectRecord(s);
        if (!r)
            continue;
        auto valid = [&](uint32_t a, uint32_t b, uint32_t c) { return a < nVertices && b < nVertices && c < nVertices; };
        // The run's vertices: those a triangle of the run may name.
        const uint64_t qwRunEnd = (uint64_t)r->dwBaseVertex + r->dwNumVertices;
        // The sum is taken in 64 bits and cut to the vertex count, because a 32-bit sum could
        // wrap: a base of 4294967290 plus 10 would become 4. A base past the end leaves the loops
        // below empty.
        const uint32_t dwRunEnd = (uint32_t)(qwRunEnd < nVertices ? qwRunEnd : nVertices);
        // Counts belong to one run, so they start again from zero here.
        std::fill(aUses.begin(), aUses.end(), 0u);
        ForEachTriangle(this, *r, [&](uint32_t i0, uint32_t i1, uint32_t i2) {
            if (valid(i0, i1, i2))
                ++aUses[i0], ++aUses[i1], ++aUses[i2];
        });
        ForEachTriangle(this, *r, [&](uint32_t i0, uint32_t i1, uint32_t i2) {
            if (!valid(i0, i1, i2))
                return;
            float p0[3], p1[3], p2[3], f[3], n[3];
            FaceNormal(pMath, GetVertexPosition(p0, i0), GetVertexPosition(p1, i1), GetVertexPosition(p2, i2), f);
            for (uint32_t v : {i0, i1, i2})
            {
                GetVertexNormal(n, v);
                // Never zero: the first walk counted this vertex under the same validity test. The
                // division happens at each step, so for two triangles the sum before normalising
                // is f1/4 + f2/2.
                const float c = (float)aUses[v];
                n[0] = (n[0] + f[0]) / c, n[1] = (n[1] + f[1]) / c, n[2] = (n[2] + f[2]) / c;
                SetVertexNormal(v, n);
            }
        });
        float n[3];
        // Must precede the welding, which adds these normals as unit vectors, so that each vertex
        // of a group has the same weight however many triangles it has.
        for (uint32_t v = r->dwBaseVertex; v < dwRunEnd; ++v)
            SetVertexNormal(v, pMath->Vec3Normalize(n, GetVertexNormal(n, v)));

        // Welding: vertices of the run at exactly one position share one normal.
        std::unordered_map<SPositionKey, std::vector<uint32_t>, SPositionHash> mapGroups;
        for (uint32_t v = r->dwBaseVertex; v < dwRunEnd; ++v)
        {
            float p[3];
            GetVertexPosition(p, v);
            if (p[0] != p[0] || p[1] != p[1] || p[2] != p[2])
                continue; // NaN equals nothing
            mapGroups[SPositionKey{p[0], p[1], p[2]}].push_back(v);
        }
        for (const auto &group : mapGroups)
        {
            // A lone vertex already has its normal. For a box corner with normals (1,0,0), (0,1,0)
            // and (0,0,1), all three vertices receive (0.577, 0.577, 0.577). Each vertex is in one
            // group, so the map's order does not matter.
            if (group.second.size() < 2)
                continue;
            float sum[3] = {0, 0, 0};
            for (uint32_t v : group.second)
            {
                GetVertexNormal(n, v);
                sum[0] += n[0], sum[1] += n[1], sum[2] += n[2];
            }
            pMath->Vec3Normalize(sum, sum);
            for (uint32_t v : group.second)
                SetVertexNormal(v, sum);
        }
    }
    return K_OK;
}

// Joins the sources into this object, each source's runs, vertices and indices following those of
// the one before. A first pass checks and totals everything, so a bad source or an excessive size
// is refused before the old geometry is unloaded.
KRESULT C3DObjectPrivate::ConstructFromObjects(C3DObject **ppObjects, uint32_t dwCount)
{
    if (!ppObjects && dwCount)
        return K_FAIL;
    // With these flags Unlock computes normals, which would replace the ones copied from the
    // sources.
    m_dwType &= ~(OBJECT_NORMALS | OBJECT_NORMALS_AVERAGED);
    uint64_t nSub = 0, nVertices = 0, nIndices = 0;
    for (uint32_t i = 0; i < dwCount; ++i)
    {
        C3DObject *p = ppObjects[i];
        // This object cannot be its own source, since Unload below drops the geometry it would
        // copy from.
        if (!p || p == this || !p->m_pIndexBuffer)
            return K_FAIL;
        nSub += p->m_dwNumSubObj;
        nVertices += p->m_dwNumVertices;
        nIndices += p->m_pIndexBuffer->m_dwNumIndices;
    }
    if (nSub > MESH_MAX_SUBOBJECTS || nVertices > MESH_MAX_VERTICES || nIndices > MESH_MAX_INDICES)
        return K_FAIL;
    if (KFailed(Unload()) || KFailed(InitConstruct((uint32_t)nSub, (uint32_t)nVertices, (uint32_t)nIndices)))
        return K_FAIL;
    Lock();
    C3DMath local;
    C3DMath *pMath = MathFor(m_pContext, &local);
    uint32_t dwSub = 0, dwVertex = 0, dwIndex = 0;
    for (uint32_t i = 0; i < dwCount; ++i)
    {
        C3DObject *p = ppObjects[i];
        p->Lock();
        const uint32_t nIdx = p->m_pIndexBuffer->m_dwNumIndices;
        for (uint32_t k = 0; k < nIdx; ++k)
            SetIndex(dwIndex + k, p->GetIndex(k));
        const float *pM = p->m_pMatrix ? p->m_pMatrix : p->m_matWorld;
        for (uint32_t v = 0; v < p->m_dwNumVertices; ++v)
        {
            float pos[3], uv[2], n[3];
            uint32_t dwColor, dwSpecular;
            p->GetVertex(v, pos, &dwColor, uv, n, &dwSpecular);
            // Each source may have its own matrix, so positions are moved into world space here
            // and the merged object needs none of those matrices.
            pMath->Vec3TransformCoord(pos, pos, pM);
            SetVertex(dwVertex + v, pos[0], pos[1], pos[2], dwColor, uv[0], uv[1], n[0], n[1], n[2], dwSpecular);
        }
        for (uint32_t s = 0; s < p->m_dwNumSubObj; ++s)
        {
            SSubObjectRecord r{};
            p->GetSubObjectRecord(s, &r);
            uint32_t dwCull = r.dwCullMode;
            // A cull flag on this object overrides the mode of every source run; without one each
            // run keeps its own.
            if (m_dwRenderFlags & (RENDER_CULL_NONE | RENDER_CULL_CW | RENDER_CULL_CCW))
                dwCull = ShapeCullMode();
            // The id keeps naming a record of the same source: it moves with the records.
            SetSubObject(dwSub + s, r.dwBaseVertex + dwVertex, r.dwNumVertices, r.dwStartIndex + dwIndex,
                         r.dwNumIndices, r.dwNumPrimitives, r.dwPrimitiveType, dwCull, r.dwId + dwSub);
            if (p->m_pMaterials && m_pMaterials)
                m_pMaterials[dwSub + s] = p->m_pMaterials[s];
            // The merged object holds its own reference on every texture it copies, so that it
            // and its sources each release what they hold.
            for (uint32_t t = 0; t < OBJECT_TEXTURE_STAGES; ++t)
                if (C3DTexture *pTexture = p->GetOneTexture((int32_t)s, t))
                {
                    TakeTextureReference(pTexture);
                    SetOneTexture(pTexture, (int32_t)(dwSub + s), t);
                }
        }
        p->Unlock(false);
        dwSub += p->m_dwNumSubObj;
        dwVertex += p->m_dwNumVertices;
        dwIndex += nIdx;
    }
    return Unlock(true);
}

// Builds one line per source vertex, from its world position along its normal for fLength. Two
// vertices and two indices go to each line, so a box of 24 vertices gives 48 of both and 24 lines.
KRESULT C3DObjectPrivate::ConstructNormalLines(C3DObject **ppObjects, uint32_t dwCount, float fLength,
                                               uint32_t dwColor)
{
    if (!ppObjects && dwCount)
        return K_FAIL;
    m_dwType &= ~(OBJECT_NORMALS | OBJECT_NORMALS_AVERAGED);
    uint64_t nVertices = 0;
    for (uint32_t i = 0; i < dwCount; ++i)
    {
        // Refuses this object as a source because BeginShape replaces its geometry before the
        // sources are read.
        if (!ppObjects[i] || ppObjects[i] == this)
            return K_FAIL;
        nVertices += ppObjects[i]->m_dwNumVertices;
    }
    // The doubled count is passed in 64 bits so that BeginShape can refuse it; the 32-bit casts
    // below rely on that check.
    if (KFailed(BeginShape(1, 2 * nVertices, 2 * nVertices)))
        return K_FAIL;
    SetDefaultIndices();
    C3DMath local;
    C3DMath *pMath = MathFor(m_pContext, &local);
    uint32_t x = 0;
    for (uint32_t i = 0; i < dwCount; ++i)
    {
        C3DObject *p = ppObjects[i];
        const float *pM = p->m_pMatrix ? p->m_pMatrix : p->m_matWorld;
        for (uint32_t v = 0; v < p->m_dwNumVertices; ++v)
        {
            float pos[3], n[3];
            p->GetVertexPosition(pos, v);
            p->GetVertexNormal(n, v);
            pMath->Vec3TransformCoord(pos, pos, pM);
            SetVertex(x++, pos[0], pos[1], pos[2], dwColor, 0, 0, 0, 0, 0, 0);
            SetVertex(x++, pos[0] + fLength * n[0], pos[1] + fLength * n[1], pos[2] + fLength * n[2], dwColor, 0, 0, 0,
                      0, 0, 0);
        }
    }
    SetSubObject(0, 0, (uint32_t)(2 * nVertices), 0, (uint32_t)(2 * nVertices), (uint32_t)nVertices,
                 PRIMITIVE_LINE_LIST, CULL_NONE, (uint32_t)-1);
    return Unlock(true);
}
