/*
 * Computes on the CPU the triangle points of one shadow volume per entry and leaves the drawing to
 * a derived class. Load makes the entry table, SetObject binds an object, a matrix and a box to a
 * slot, and Build refills that slot's two point arrays from the object's current vertices and the
 * first light. An entry owns its arrays but only points at its object and matrix, so both must
 * stay alive while Build may use the slot. The two arrays share one capacity, which Reserve alone
 * raises and FreePoints resets.
 */
#include "engine/shadow/C3DStencilShadow.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/C3DMath.h"
#include "engine/gles/C3DIndexBuffer.h"
#include "engine/gles/C3DObject.h"
#include "engine/shapes/TriangleWalk.h"
#include "params/CParameterText.h"
#include "core/CWorldContext.h"

namespace
{
constexpr uint32_t POINTS_PER_VERTEX = 200;
constexpr uint32_t MAX_ENTRIES = 1u << 16;
constexpr float EXTRUSION = 10.0f;

// The silhouette: edges toggled in and out. A second toggle of an edge (either direction)
// removes it, the last edge taking its place, as the list always did; the map only finds it.
class CEdgeList
{
public:
    void Toggle(uint32_t a, uint32_t b)
    {
        // The smaller index goes in the high half, so (1, 2) and (2, 1) give one key while the
        // list keeps the direction of the first toggle. Edges match by vertex index, not by
        // position.
        const uint64_t key = a < b ? ((uint64_t)a << 32 | b) : ((uint64_t)b << 32 | a);
        auto it = m_map.find(key);
        if (it == m_map.end())
        {
            m_map.emplace(key, (uint32_t)m_aEdges.size());
            m_aEdges.push_back({a, b});
            return;
        }
        const uint32_t i = it->second;
        m_map.erase(it);
        // Example: triangles (0, 1, 2) and (2, 1, 3), both lit, toggle (1, 0), (2, 1), (0, 2) and
        // then (1, 2). That last one finds slot 1, (0, 2) moves from slot 2 into it, and its map
        // entry must follow or a later toggle would remove the wrong edge.
        if (i + 1 != m_aEdges.size())
        {
            const auto &last = m_aEdges.back();
            m_aEdges[i] = last;
            const uint32_t la = last.first, lb = last.second;
            m_map[la < lb ? ((uint64_t)la << 32 | lb) : ((uint64_t)lb << 32 | la)] = i;
        }
        m_aEdges.pop_back();
    }
    void Clear()
    {
        m_aEdges.clear();
        m_map.clear();
    }
    std::vector<std::pair<uint32_t, uint32_t>> m_aEdges;

private:
    std::unordered_map<uint64_t, uint32_t> m_map;
};

void Put(float *p, const float *v) { memcpy(p, v, 3 * sizeof(float)); }
} // namespace

C3DStencilShadow::C3DStencilShadow(CWorldContext *pContext)
    : m_pContext(pContext), m_dwShadowWord(0), m_dwShowConstruct(0), m_pEntries(nullptr), m_dwNumEntries(0),
      m_pEngine(nullptr)
{
}

C3DStencilShadow::~C3DStencilShadow()
{
    if (m_pEntries)
        for (uint32_t i = 0; i < m_dwNumEntries; ++i)
            FreePoints(m_pEntries[i]);
    free(m_pEntries);
}

KRESULT C3DStencilShadow::Load(uint32_t dwCount, uint32_t dwShadowWord)
{
    // Refused before Unload, so a count that is too large leaves the present entries as they were.
    if (dwCount > MAX_ENTRIES)
        return K_FAIL;
    Unload();
    free(m_pEntries);
    // Zeroed entries have no object and null arrays, which FreePoints can take at once. A count of
    // 0 still allocates one entry, so a null result can only mean failure.
    m_pEntries = static_cast<SShadowEntry *>(calloc(dwCount ? dwCount : 1, sizeof(SShadowEntry)));
    if (!m_pEntries)
    {
        m_dwNumEntries = 0;
        return K_FAIL;
    }
    m_dwNumEntries = dwCount;
    for (uint32_t i = 0; i < dwCount; ++i)
        for (int k = 0; k < 3; ++k)
        {
            m_pEntries[i].vClampMax[k] = 3.4028235e38f;
            m_pEntries[i].vClampMin[k] = -3.4028235e38f;
        }
    m_dwShadowWord = dwShadowWord;
    m_dwShowConstruct = 0;
    if (m_pContext && m_pContext->m_pWorldParams)
        m_dwShowConstruct = (uint32_t)m_pContext->m_pWorldParams->GetLong(L"STENCIL_SHADOW", L"SHOW_CONSTRUCT", 0);
    return K_OK;
}

void C3DStencilShadow::FreePoints(SShadowEntry &e)
{
    free(e.pVolume);
    free(e.pCaps);
    e.pVolume = e.pCaps = nullptr;
    e.dwCapacity = e.dwNumVolume = e.dwNumCaps = 0;
}

KRESULT C3DStencilShadow::Unload()
{
    // Only the points go: object, matrix and box stay in the entry, and a later Build reserves its
    // arrays again from zero.
    for (uint32_t i = 0; m_pEntries && i < m_dwNumEntries; ++i)
        FreePoints(m_pEntries[i]);
    return K_OK;
}

KRESULT C3DStencilShadow::SetObject(uint32_t dwIndex, C3DObject *pObject, float *pMatrix, const float *pClampMax,
                                    const float *pClampMin)
{
    if (dwIndex >= m_dwNumEntries)
        return K_FAIL;
    SShadowEntry &e = m_pEntries[dwIndex];
    FreePoints(e);
    e.pObject = pObject;
    // The pointer is kept, not the sixteen floats, so Build follows a matrix that changes in
    // place. If both pointers are null, Build falls back to m_matWorld.
    e.pMatrix = pMatrix ? pMatrix : (pObject ? pObject->m_pMatrix : nullptr);
    for (int k = 0; k < 3; ++k)
    {
        e.vClampMax[k] = pClampMax ? pClampMax[k] : 3.4028235e38f;
        e.vClampMin[k] = pClampMin ? pClampMin[k] : -3.4028235e38f;
    }
    if (!pObject)
        return K_OK;
    const uint64_t nPoints = (uint64_t)POINTS_PER_VERTEX * pObject->m_dwNumVertices;
    return Reserve(e, nPoints) ? K_OK : K_FAIL;
}

bool C3DStencilShadow::Reserve(SShadowEntry &e, uint64_t nMore)
{
    // The larger count decides because both arrays grow together. With room for 4800 points, a
    // need of 5000 gives 9600, and a need of 12000 gives 12000.
    const uint64_t nNeeded = (uint64_t)(e.dwNumVolume > e.dwNumCaps ? e.dwNumVolume : e.dwNumCaps) + nMore;
    if (nNeeded <= e.dwCapacity)
        return true;
    // The first size is the one asked for; a volume that outgrows it doubles it.
    uint64_t nCapacity = e.dwCapacity ? 2 * (uint64_t)e.dwCapacity : nNeeded;
    if (nCapacity < nNeeded)
        nCapacity = nNeeded;
    if (nCapacity > 0xFFFFFFFFull / 12)
        return false;
    float *pVolume = static_cast<float *>(realloc(e.pVolume, (size_t)nCapacity * 12));
    if (!pVolume)
        return false;
    // Stored before the second realloc: the old block is already gone, and if the caps then fail,
    // the entry still holds valid pointers and its old, smaller capacity.
    e.pVolume = pVolume;
    float *pCaps = static_cast<float *>(realloc(e.pCaps, (size_t)nCapacity * 12));
    if (!pCaps)
        return false;
    e.pCaps = pCaps;
    e.dwCapacity = (uint32_t)nCapacity;
    return true;
}

KRESULT C3DStencilShadow::Build(uint32_t dwIndex)
{
    if (dwIndex >= m_dwNumEntries || !m_pContext)
        return K_OK;
    SShadowEntry &e = m_pEntries[dwIndex];
    C3DObject *pObject = e.pObject;
    if (!pObject || !pObject->m_pIndexBuffer)
        return K_OK;
    e.dwNumVolume = e.dwNumCaps = 0;
    C3DMath local;
    C3DMath *pMath = m_pContext->m_pMath ? m_pContext->m_pMath : &local;
    float M[16];
    memcpy(M, e.pMatrix ? e.pMatrix : pObject->m_matWorld, sizeof(M));
    const SLight &light = m_pContext->m_aLights[0];
    const float L[3] = {light.fPosX, light.fPosY, light.fPosZ};
    if (e.pMatrix)
        pObject->m_pMatrix = e.pMatrix;
    pObject->Lock();

    const uint32_t nVertices = pObject->m_dwNumVertices;
    auto world = [&](uint32_t v, float *p) { pMath->Vec3TransformCoord(p, pObject->GetVertexPosition(p, v), M); };
    // The front side is the one the computed normals point to; edge-on triangles face nowhere.
    auto facing = [&](const float *p0, const float *p1, const float *p2) {
        // For (0,0,0), (1,0,0), (0,1,0) this n is (0,0,-1), the reverse of the face normal, hence
        // the negative test: with L = (0,0,1) the dot is -1 and the triangle is lit.
        const float a[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
        const float b[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        float n[3];
        pMath->Vec3Cross(n, a, b);
        return pMath->Vec3Dot(n, L) < 0.0f;
    };
    CEdgeList edges;
    for (uint32_t c = 0; c < pObject->m_dwNumSubObj; ++c)
    {
        // The record at position c only supplies an id; the triangles come from the record that id
        // names. A gap at either step skips the run.
        const SSubObjectRecord *pos = pObject->m_pIndexBuffer->GetSubObjectRecord(c);
        const SSubObjectRecord *r = pos ? pObject->m_pIndexBuffer->GetSubObjectRecord(pos->dwId) : nullptr;
        if (!r)
            continue;
        // Each run gets its own silhouette, walls and caps; edges shared by two runs do not
        // cancel.
        edges.Clear();
        // Every triangle of the run, walked as the normals are. A triangle whose front faces the
        // light gives its edges turned round: shared edges cancel, and the border of the lit part
        // remains, running the way the unlit side of a closed mesh runs it, so an open surface
        // casts as a closed one does.
        ForEachTriangle(pObject, *r, [&](uint32_t v0, uint32_t v1, uint32_t v2) {
            if (v0 >= nVertices || v1 >= nVertices || v2 >= nVertices)
                return;
            float p0[3], p1[3], p2[3];
            world(v0, p0), world(v1, p1), world(v2, p2);
            if (facing(p0, p1, p2))
            {
                edges.Toggle(v1, v0);
                edges.Toggle(v2, v1);
                edges.Toggle(v0, v2);
            }
        });
        const size_t E = edges.m_aEdges.size();
        // No edges means nothing to cast, and the test also keeps E out of the division below as
        // zero. Six points per edge go into each array: a lit quad of two triangles leaves 4
        // edges, so 24 points.
        if (!E || !Reserve(e, 6 * (uint64_t)E))
            continue;
        float C[3] = {0, 0, 0}, C2[3] = {0, 0, 0};
        auto ends = [&](const std::pair<uint32_t, uint32_t> &edge, float *A, float *B, float *A2, float *B2) {
            world(edge.first, A);
            world(edge.second, B);
            for (int k = 0; k < 3; ++k)
            {
                // L serves as one direction for all vertices and is not normalised here, so its
                // length scales the depth: with L = (0,2,0) a point at y = 5 goes to y = -15, and
                // the box may then pull it back.
                A2[k] = A[k] - EXTRUSION * L[k];
                B2[k] = B[k] - EXTRUSION * L[k];
            }
            for (float *p : {A, B, A2, B2})
                pMath->Vec3Clamp(p, e.vClampMax, e.vClampMin);
        };
        // Each edge adds two ends, so 1 / 2E makes C and C2 the means of the near and far ends.
        const float fShare = 1.0f / (2.0f * (float)E);
        for (const auto &edge : edges.m_aEdges)
        {
            float A[3], B[3], A2[3], B2[3];
            ends(edge, A, B, A2, B2);
            for (int k = 0; k < 3; ++k)
            {
                C[k] += (A[k] + B[k]) * fShare;
                C2[k] += (A2[k] + B2[k]) * fShare;
            }
            float *p = e.pVolume + 3 * (size_t)e.dwNumVolume;
            // Two triangles, A B A2 and B B2 A2, both following the loop A, B, B2, A2, so the
            // halves of a wall face the same way.
            Put(p, A), Put(p + 3, B), Put(p + 6, A2), Put(p + 9, B), Put(p + 12, B2), Put(p + 15, A2);
            e.dwNumVolume += 6;
        }
        // A second pass is needed because C and C2 are complete only after every edge has been
        // added. Each edge then gives one triangle of the near fan and one of the far fan.
        for (const auto &edge : edges.m_aEdges)
        {
            float A[3], B[3], A2[3], B2[3];
            ends(edge, A, B, A2, B2);
            float *p = e.pCaps + 3 * (size_t)e.dwNumCaps;
            Put(p, C), Put(p + 3, A), Put(p + 6, B), Put(p + 9, C2), Put(p + 12, A2), Put(p + 15, B2);
            e.dwNumCaps += 6;
        }
    }
    pObject->Unlock(false);
    return K_OK;
}

KRESULT C3DStencilShadow::Render(uint32_t) { return K_OK; }
