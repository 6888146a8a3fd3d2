#include "engine/gles/C3DObject.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "engine/C3DEngine.h"
#include "engine/C3DMath.h"
#include "engine/C3DView.h"
#include "engine/gles/C3DIndexBuffer.h"
#include "core/CWorldContext.h"

// InitConstruct copies this into every new sub-object's material.
const SMaterial g_DefaultMaterial = {{1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                      0.0f, 1.0f, 20.0f}};

namespace
{
// The math object of the world, or a local one when the context has none (it holds no data).
C3DMath *MathOf(CWorldContext *pContext, C3DMath *pLocal)
{
    return (pContext && pContext->m_pMath) ? pContext->m_pMath : pLocal;
}
} // namespace

C3DObject::C3DObject()
    : m_pContext(nullptr), m_dwNumVertices(0), m_dwNumSubObj(0), m_szName{}, m_dwType(0), m_dwRenderFlags(0),
      m_matWorld{}, m_pMatrix(nullptr), m_pOwnIndexBuffer(nullptr), m_pIndexBuffer(nullptr), m_ppTextures(nullptr),
      m_pMaterials(nullptr), m_dwAlpha(0xFFFFFFFF), m_dwUserData(0), m_pEngine(nullptr)
{
}

C3DObject::~C3DObject()
{
    // m_pIndexBuffer may name the object's own buffer or another one. Only the own buffer is
    // deleted, and the alias is cleared first so that it does not dangle. FreeTables releases the
    // arrays alone; the texture references in them are given back by Unload.
    if (m_pIndexBuffer == m_pOwnIndexBuffer)
        m_pIndexBuffer = nullptr;
    delete m_pOwnIndexBuffer;
    m_pOwnIndexBuffer = nullptr;
    FreeTables();
}

void C3DObject::FreeTables()
{
    free(m_ppTextures);
    m_ppTextures = nullptr;
    free(m_pMaterials);
    m_pMaterials = nullptr;
}

uint32_t C3DObject::ClassBit() const
{
    const uint32_t dwBits = m_dwType & OBJECT_CLASS_MASK;
    // Adding 1 to the complement gives the two's complement negative, and the AND keeps the lowest
    // set bit: binary 1100 gives 0100. No class bits give 0.
    return dwBits & (~dwBits + 1); // lowest bit set
}

KRESULT C3DObject::Load(CWorldContext *pContext)
{
    m_pContext = pContext;
    C3DMath local;
    MathOf(pContext, &local)->MatrixIdentity(m_matWorld);
    // m_pMatrix is the matrix in use and may later point elsewhere; UseOwnMatrix brings it back to
    // m_matWorld.
    m_pMatrix = m_matWorld;
    return K_OK;
}

KRESULT C3DObject::Unload()
{
    // The index buffer goes first: if it refuses to unload, the method stops with the textures and
    // tables untouched, so the call can be repeated.
    if (m_pOwnIndexBuffer)
    {
        if (KFailed(m_pOwnIndexBuffer->Unload()))
            return K_FAIL;
        delete m_pOwnIndexBuffer;
        m_pOwnIndexBuffer = nullptr;
        m_pIndexBuffer = nullptr;
    }
    // Every stage slot holds one reference; the engine refuses the empty ones.
    if (m_pEngine && m_ppTextures)
        for (uint32_t i = 0; i < m_dwNumSubObj * OBJECT_TEXTURE_STAGES; ++i)
        {
            // Runs while m_dwNumSubObj still holds the table's size, which is why the counts are
            // zeroed last. A slot is cleared once its reference is given back.
            m_pEngine->DeleteTexture(m_ppTextures[i]);
            m_ppTextures[i] = nullptr;
        }
    FreeTables();
    m_dwNumSubObj = 0;
    m_dwNumVertices = 0;
    return K_OK;
}

void C3DObject::Reserved0() {}

KRESULT C3DObject::BeginDraw()
{
    // Without an engine or a view there is no projection to load, and that counts as success.
    if (m_pEngine && m_pEngine->m_pView)
        return m_pEngine->m_pView->LoadPerspective();
    return K_OK;
}

// The base has no geometry, so the drawing calls report success without drawing.
KRESULT C3DObject::Draw(int32_t nCount) { return K_OK; }
KRESULT C3DObject::DrawOne(uint32_t dwIndex) { return K_OK; }
KRESULT C3DObject::DrawGeometry(int32_t nCount) { return K_OK; }
KRESULT C3DObject::DrawOneGeometry(uint32_t dwIndex) { return K_OK; }
void C3DObject::Reserved1() {}
void C3DObject::Reserved2() {}
void C3DObject::Reserved3() {}
void C3DObject::Reserved4() {}
void C3DObject::Reserved5() {}
void C3DObject::Reserved6() {}
void C3DObject::Reserved7() {}
void C3DObject::Reserved8() {}

void *C3DObject::GetIndexData() { return m_pIndexBuffer ? m_pIndexBuffer->GetIndexData() : nullptr; }

void *C3DObject::GetVertexData() { return nullptr; }

float *C3DObject::UseOwnMatrix()
{
    // Only the pointer moves; the values in m_matWorld stay as they were last set.
    m_pMatrix = m_matWorld;
    return m_pMatrix;
}

KRESULT C3DObject::InitConstruct(uint32_t dwNumSubObj, uint32_t dwNumVertices, uint32_t dwNumIndices)
{
    // A 16-bit index cannot address more than 65536 vertices. The switch comes at 65536 itself:
    // 65535 vertices keep the chosen width, one more forces 32-bit. The flag is only ever widened
    // here, and both bits are cleared first so that just one remains set.
    if (dwNumVertices > 0xFFFF)
        m_dwType = (m_dwType & ~(OBJECT_INDEX_16 | OBJECT_INDEX_32)) | OBJECT_INDEX_32;
    m_dwNumVertices = dwNumVertices;
    m_dwNumSubObj = dwNumSubObj;
    FreeTables();
    if (dwNumSubObj)
    {
        // Each sub-object has OBJECT_TEXTURE_STAGES consecutive slots. They must start out null,
        // because Unload walks every slot. The materials need no zeroing, as the loop below fills
        // them all.
        m_ppTextures = static_cast<C3DTexture **>(calloc((size_t)dwNumSubObj * OBJECT_TEXTURE_STAGES, sizeof(C3DTexture *)));
        m_pMaterials = static_cast<SMaterial *>(malloc((size_t)dwNumSubObj * sizeof(SMaterial)));
        if (!m_ppTextures || !m_pMaterials)
        {
            // The tables bound every sub-object access: none may claim more than they hold.
            FreeTables();
            m_dwNumSubObj = 0;
            return K_FAIL;
        }
        for (uint32_t i = 0; i < dwNumSubObj; ++i)
            m_pMaterials[i] = g_DefaultMaterial;
    }
    return K_OK;
}

KRESULT C3DObject::Lock()
{
    // Locking opens the index array for SetIndex and GetIndex. An object without an index buffer
    // can still be locked.
    if (m_pIndexBuffer)
        m_pIndexBuffer->Lock();
    return K_OK;
}

void C3DObject::SetIndex(uint32_t dwIndex, uint32_t dwValue)
{
    if (m_pIndexBuffer)
        m_pIndexBuffer->SetIndex(dwIndex, dwValue);
}

// The value -1 stands for no index buffer; the GLES buffers also return it when unlocked or when
// the index is out of range.
uint32_t C3DObject::GetIndex(uint32_t dwIndex) { return m_pIndexBuffer ? m_pIndexBuffer->GetIndex(dwIndex) : (uint32_t)-1; }

// With no vertex storage in the base, the vertex setters discard their arguments.
void C3DObject::SetVertex(uint32_t i, float x, float y, float z, uint32_t dwColor, float u, float v, float nx, float ny,
                          float nz, uint32_t dwSpecular)
{
}
void C3DObject::SetVertexPosition(uint32_t i, const float *pPosition) {}
void C3DObject::SetVertexTexCoord(uint32_t i, const float *pUV) {}
void C3DObject::SetVertexTexCoord2(uint32_t i, const float *pUV) {}
void C3DObject::SetVertexNormal(uint32_t i, const float *pNormal) {}
void C3DObject::SetVertexColor(uint32_t i, uint32_t dwColor) {}
void C3DObject::SetVertexColor2(uint32_t i, uint32_t dwColor) {}

// Every output is optional. Those asked for are zeroed, so a caller does not read uninitialised
// values from an object without vertices.
void C3DObject::GetVertex(uint32_t i, float *pPosition, uint32_t *pColor, float *pUV, float *pNormal,
                          uint32_t *pSpecular)
{
    if (pPosition)
        pPosition[0] = pPosition[1] = pPosition[2] = 0.0f;
    if (pColor)
        *pColor = 0;
    if (pUV)
        pUV[0] = pUV[1] = 0.0f;
    if (pNormal)
        pNormal[0] = pNormal[1] = pNormal[2] = 0.0f;
    if (pSpecular)
        *pSpecular = 0;
}

// Returns pOut so that the call can be used directly as an argument, as Intersect does. Unlike the
// outputs of GetVertex, pOut must not be null.
float *C3DObject::GetVertexPosition(float *pOut, uint32_t i)
{
    pOut[0] = pOut[1] = pOut[2] = 0.0f;
    return pOut;
}

float *C3DObject::GetVertexTexCoord(float *pOut, uint32_t i)
{
    pOut[0] = pOut[1] = 0.0f;
    return pOut;
}

float *C3DObject::GetVertexTexCoord2(float *pOut, uint32_t i)
{
    pOut[0] = pOut[1] = 0.0f;
    return pOut;
}

float *C3DObject::GetVertexNormal(float *pOut, uint32_t i)
{
    pOut[0] = pOut[1] = pOut[2] = 0.0f;
    return pOut;
}

uint32_t C3DObject::GetVertexColor(uint32_t i) { return 0; }
uint32_t C3DObject::GetVertexColor2(uint32_t i) { return 0; }

// Goes through GetSubObject instead of copying the buffer's record, so the primitive type and cull
// mode are the object's own values.
KRESULT C3DObject::GetSubObjectRecord(uint32_t dwIndex, SSubObjectRecord *pRecord)
{
    if (!pRecord)
        return K_FAIL;
    return GetSubObject(dwIndex, &pRecord->dwBaseVertex, &pRecord->dwNumVertices, &pRecord->dwStartIndex,
                        &pRecord->dwNumIndices, &pRecord->dwNumPrimitives, &pRecord->dwPrimitiveType,
                        &pRecord->dwCullMode, &pRecord->dwId);
}

KRESULT C3DObject::GetSubObject(uint32_t dwIndex, uint32_t *pBaseVertex, uint32_t *pNumVertices, uint32_t *pStartIndex,
                                uint32_t *pNumIndices, uint32_t *pNumPrimitives, uint32_t *pPrimitiveType,
                                uint32_t *pCullMode, uint32_t *pId)
{
    // Null is passed for the type and cull mode because those are taken from the object's getters
    // below, not from the record. The base getters return -1 for both.
    if (!m_pIndexBuffer || KFailed(m_pIndexBuffer->GetSubObjectInfo(dwIndex, pBaseVertex, pNumVertices, pStartIndex,
                                                                    pNumIndices, pNumPrimitives, nullptr, nullptr, pId)))
        return K_FAIL;
    if (pPrimitiveType)
        *pPrimitiveType = GetOnePrimitiveType(dwIndex);
    if (pCullMode)
        *pCullMode = GetOneCullMode(dwIndex);
    return K_OK;
}

KRESULT C3DObject::Unlock(bool bApply) { return K_OK; }

void C3DObject::SetPrimitiveType(uint32_t dwValue, int32_t nCount)
{
    // A count of -1 means all sub-objects; any other count covers the first nCount of them.
    const uint32_t n = (nCount == -1) ? m_dwNumSubObj : (uint32_t)nCount;
    for (uint32_t i = 0; i < n; ++i)
        SetOnePrimitiveType(i, dwValue);
}

void C3DObject::SetOnePrimitiveType(uint32_t dwIndex, uint32_t dwValue) {}
uint32_t C3DObject::GetOnePrimitiveType(uint32_t dwIndex) { return (uint32_t)-1; }
void C3DObject::GetOnePrimitiveType(uint32_t dwIndex, uint32_t *pValue) {}

void C3DObject::SetCullMode(uint32_t dwValue, int32_t nCount)
{
    const uint32_t n = (nCount == -1) ? m_dwNumSubObj : (uint32_t)nCount;
    for (uint32_t i = 0; i < n; ++i)
        SetOneCullMode(i, dwValue);
}

void C3DObject::SetOneCullMode(uint32_t dwIndex, uint32_t dwValue) {}
uint32_t C3DObject::GetOneCullMode(uint32_t dwIndex) { return (uint32_t)-1; }
void C3DObject::GetOneCullMode(uint32_t dwIndex, uint32_t *pValue) {}

KRESULT C3DObject::ComputeNormals() { return K_OK; }

// Repeats the low byte in all four bytes, so 0x80 becomes 0x80808080. Higher bits of the argument
// are dropped.
void C3DObject::SetAlpha(uint32_t dwAlpha) { m_dwAlpha = (dwAlpha & 0xFF) * 0x01010101u; }

void C3DObject::SetUserData(uint32_t dwValue) { m_dwUserData = dwValue; }

// The base cannot create textures, so the making, loading and saving calls fail, while setting and
// releasing below succeed without effect.
KRESULT C3DObject::MakeTextureFromAddress(uint32_t, uint32_t, const void *, uint32_t, int32_t, uint32_t,
                                          const wchar_t *)
{
    return K_FAIL;
}
KRESULT C3DObject::MakeOneTextureFromAddress(uint32_t, uint32_t, const void *, uint32_t, int32_t, uint32_t,
                                             const wchar_t *)
{
    return K_FAIL;
}
KRESULT C3DObject::LoadTextureFromPacker(uint32_t, uint32_t, SPackEntry *, int32_t, uint32_t) { return K_FAIL; }
KRESULT C3DObject::LoadOneTextureFromPacker(uint32_t, uint32_t, SPackEntry *, int32_t, uint32_t) { return K_FAIL; }
KRESULT C3DObject::LoadTextureFromFile(uint32_t, uint32_t, const wchar_t *, int32_t, uint32_t) { return K_FAIL; }
KRESULT C3DObject::LoadOneTextureFromFile(uint32_t, uint32_t, const wchar_t *, int32_t, uint32_t) { return K_FAIL; }
KRESULT C3DObject::SaveTextureToFile(const wchar_t *, int32_t, uint32_t) { return K_FAIL; }
KRESULT C3DObject::SetTexture(C3DTexture *, int32_t, uint32_t) { return K_OK; }
KRESULT C3DObject::SetOneTexture(C3DTexture *, int32_t, uint32_t) { return K_OK; }
C3DTexture *C3DObject::GetOneTexture(int32_t, uint32_t) { return nullptr; }
KRESULT C3DObject::ReleaseTextures(int32_t, uint32_t) { return K_OK; }
KRESULT C3DObject::ReleaseOneTexture(int32_t, uint32_t) { return K_OK; }

// The mesh operations (LoadFromRaw, SaveToRaw, LoadFrom*, SaveToFile) live with the raw mesh in
// engine/mesh/C3DObjectMeshIO.cpp.

KRESULT C3DObject::Construct(uint32_t, SConstructParams *) { return K_FAIL; }
KRESULT C3DObject::ConstructFromObjects(C3DObject **, uint32_t) { return K_FAIL; }
KRESULT C3DObject::ConstructNormalLines(C3DObject **, uint32_t, float, uint32_t) { return K_FAIL; }

KRESULT C3DObject::ApplyRenderStates() { return K_FAIL; }
KRESULT C3DObject::PrepareRenderStates() { return K_OK; }

// Finds the smallest and largest coordinate on each axis by reading vertices through
// GetVertexPosition, so it works for any vertex layout a derived class has.
KRESULT C3DObject::GetBoundingBox(float *pMin, float *pMax, bool bTransformed)
{
    if (!pMin || !pMax)
        return K_FAIL;
    // The limits start inside out, so the first vertex replaces both. An object without vertices
    // leaves them that way, minimum above maximum, before any transform.
    pMin[0] = pMin[1] = pMin[2] = FLT_MAX;
    pMax[0] = pMax[1] = pMax[2] = -FLT_MAX;
    Lock();
    for (uint32_t i = 0; i < m_dwNumVertices; ++i)
    {
        float p[3];
        GetVertexPosition(p, i);
        for (int k = 0; k < 3; ++k)
        {
            if (p[k] < pMin[k])
                pMin[k] = p[k];
            // Tested separately, not as an else: the first vertex has to set the minimum and the
            // maximum alike.
            if (p[k] > pMax[k])
                pMax[k] = p[k];
        }
    }
    if (bTransformed && m_pMatrix)
    {
        C3DMath local;
        C3DMath *pMath = MathOf(m_pContext, &local);
        pMath->Vec3TransformCoord(pMin, pMin, m_pMatrix);
        pMath->Vec3TransformCoord(pMax, pMax, m_pMatrix);
    }
    // The result of releasing the lock is the result of the whole call.
    return Unlock(true);
}

// Finds the record drawn at a position in two steps: the record at that position names another
// through its id. If record 0 has id 2, position 0 draws record 2. Both lookups can give null, so
// callers must check.
const SSubObjectRecord *C3DObject::DrawRecord(uint32_t dwPosition)
{
    if (!m_pIndexBuffer)
        return nullptr;
    const SSubObjectRecord *pPos = m_pIndexBuffer->GetSubObjectRecord(dwPosition);
    if (!pPos)
        return nullptr;
    return m_pIndexBuffer->GetSubObjectRecord(pPos->dwId);
}

// Tests the line from pFrom to pTo against the object's triangles, with vertices moved by the
// current matrix. A negative result means a hit. The search stops at the first triangle hit in
// draw order, which need not be the nearest. If pHit is given it must hold three values, the first
// being -1 or the start of an earlier hit.
float C3DObject::Intersect(const float *pFrom, const float *pTo, int32_t *pHit)
{
    if (!pFrom || !pTo)
        return 0.0f;
    C3DMath local;
    C3DMath *pMath = MathOf(m_pContext, &local);
    // Before Load has set m_pMatrix, the object's own matrix is used.
    const float *pM = m_pMatrix ? m_pMatrix : m_matWorld;

    Lock();
    float d[3] = {pTo[0] - pFrom[0], pTo[1] - pFrom[1], pTo[2] - pFrom[2]};
    pMath->Vec3Normalize(d, d);

    // The three vertices, transformed, tested from pTo along d.
    auto test = [&](uint32_t a, uint32_t b, uint32_t c) {
        float p0[3], p1[3], p2[3];
        // The local position is read into p0 and then overwritten there by the transformed one, so
        // no second buffer is needed.
        pMath->Vec3TransformCoord(p0, GetVertexPosition(p0, a), pM);
        pMath->Vec3TransformCoord(p1, GetVertexPosition(p1, b), pM);
        pMath->Vec3TransformCoord(p2, GetVertexPosition(p2, c), pM);
        return pMath->IntersectRayTriangle(pTo, d, p0, p1, p2);
    };
    auto valid = [&](uint32_t v) { return v < m_dwNumVertices; };

    // An earlier hit is tried first, since repeated picks often strike the same triangle and this
    // saves the full scan.
    if (pHit && pHit[0] != -1)
    {
        const uint32_t a = (uint32_t)pHit[0], b = (uint32_t)pHit[1], c = (uint32_t)pHit[2];
        // The object may have been rebuilt with fewer vertices since those numbers were stored, so
        // they are checked again.
        if (valid(a) && valid(b) && valid(c))
        {
            const float f = test(a, b, c);
            if (f < 0.0f)
            {
                Unlock(false);
                return f;
            }
        }
        // The remembered triangle no longer counts, and clearing it means a failed scan leaves -1
        // in pHit.
        pHit[0] = pHit[1] = pHit[2] = -1;
    }

    float fResult = 0.0f;
    for (uint32_t c = 0; c < m_dwNumSubObj; ++c)
    {
        // Strips, fans, lines and points are skipped. The base getter returns -1, so an object
        // that does not override it has no triangles tested.
        if (GetOnePrimitiveType(c) != PRIMITIVE_TRIANGLE_LIST)
            continue;
        const SSubObjectRecord *r = DrawRecord(c);
        if (!r)
            continue;
        // The sum is 64-bit, since start and count together can exceed 32 bits. The loop takes
        // whole triangles only: 7 indices from 0 give the triangles at 0 and 3, and the leftover
        // index is ignored.
        const uint64_t qwEnd = (uint64_t)r->dwStartIndex + r->dwNumIndices;
        for (uint64_t i = r->dwStartIndex; i + 2 < qwEnd; i += 3)
        {
            // Indices are relative to the record's base vertex: index 2 with base 100 is vertex
            // 102.
            const uint32_t a = GetIndex((uint32_t)i) + r->dwBaseVertex;
            const uint32_t b = GetIndex((uint32_t)i + 1) + r->dwBaseVertex;
            const uint32_t v = GetIndex((uint32_t)i + 2) + r->dwBaseVertex;
            // Indices from a file may name vertices that do not exist.
            if (!valid(a) || !valid(b) || !valid(v))
                continue;
            fResult = test(a, b, v);
            if (fResult < 0.0f)
            {
                if (pHit)
                {
                    // Stored with the base vertex already added, so the next call can test the
                    // triangle without finding its record.
                    pHit[0] = (int32_t)a;
                    pHit[1] = (int32_t)b;
                    pHit[2] = (int32_t)v;
                }
                Unlock(false);
                return fResult;
            }
        }
    }
    Unlock(false);
    // With no hit this is the value of the last triangle tested, or 0 if none was, so callers
    // should look at the sign and not compare with 0.
    return fResult;
}

KRESULT C3DObject::SetSubObject(uint32_t dwIndex, uint32_t dwBaseVertex, uint32_t dwNumVertices, uint32_t dwStartIndex,
                                uint32_t dwNumIndices, uint32_t dwNumPrimitives, uint32_t dwPrimitiveType,
                                uint32_t dwCullMode, uint32_t dwId)
{
    if (!m_pIndexBuffer)
        return K_FAIL;
    // The record is written first, and a refusal leaves the object's own type and cull mode
    // unchanged.
    KRESULT r = m_pIndexBuffer->SetSubObjectRecord(dwIndex, dwBaseVertex, dwNumVertices, dwStartIndex, dwNumIndices,
                                                   dwNumPrimitives, dwPrimitiveType, dwCullMode, dwId);
    if (KFailed(r))
        return r;
    // The object's values are set as well because GetSubObject and Intersect read the type from
    // the object and not from the record.
    SetOnePrimitiveType(dwIndex, dwPrimitiveType);
    SetOneCullMode(dwIndex, dwCullMode);
    return K_OK;
}

void C3DObject::SetDefaultIndices()
{
    if (!m_pIndexBuffer)
        return;
    // The count comes from the index buffer, not from the vertices. The GLES buffers ignore writes
    // while unlocked, so the caller must hold the lock. In a 16-bit buffer index 65536 would be
    // stored as 0.
    const uint32_t n = m_pIndexBuffer->m_dwNumIndices;
    for (uint32_t i = 0; i < n; ++i)
        SetIndex(i, i);
}
