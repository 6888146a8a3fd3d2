// The object side of the mesh files: an object is built from a raw mesh (and its stage-0
// textures from files, memory or the pack) and stored back into one.
#include <cwchar>
#include <new>

#include "engine/C3DEngine.h"
#include "engine/gles/C3DIndexBuffer.h"
#include "engine/gles/C3DObject.h"
#include "engine/gles/C3DTexture.h"
#include "engine/mesh/C3DObjectRaw.h"
#include "core/CWorldContext.h"
#include "core/Log.h"

namespace
{
constexpr uint32_t MESH_TEXTURE_CREATION = 1;
constexpr uint32_t MESH_TEXTURE_FLAGS = 0x52;
constexpr uint32_t ERROR_TEXTURE = 10;

// Does nothing without a context. Each call overwrites the text and code of the one before, so
// after a load with several failed textures the context names the last of them.
void NoteTextureError(CWorldContext *c, const wchar_t *szWhat)
{
    if (!c)
        return;
    // wcsncpy adds no terminator when the source fills the count, so the next line sets the last
    // element itself.
    wcsncpy(c->m_szErrorText, szWhat, K_MAX_PATH - 1);
    c->m_szErrorText[K_MAX_PATH - 1] = 0;
    c->m_dwErrorCode = ERROR_TEXTURE;
}

// Reads with the raw mesh's reader, builds the object from it, and always releases the raw mesh.
template <class TRead>
KRESULT LoadThroughRaw(C3DObject *pObject, TRead read, PFN_ADDRESS_LOOKUP pfnAddress, PFN_PACK_LOOKUP pfnPack,
                       const wchar_t *szTexturePath)
{
    C3DObjectRaw *pRaw = new (std::nothrow) C3DObjectRaw(pObject->m_pContext);
    if (!pRaw)
        return K_FAIL;
    KRESULT r = read(pRaw);
    if (!KFailed(r))
        r = pObject->LoadFromRaw(pRaw, pfnAddress, pfnPack, szTexturePath);
    // Reached whether the reader, LoadFromRaw or neither failed. Release accepts a raw mesh that
    // holds nothing, and it has to come before delete because the destructor frees no arrays.
    pRaw->Release();
    delete pRaw;
    return r;
}
} // namespace

// Sizes the object with InitConstruct, then copies indices, vertices, records and materials under
// one lock, resolving a texture for each named sub-object. A texture failure does not stop the
// loop: the geometry and the other sub-objects are still set, and only the result turns to K_FAIL.
KRESULT C3DObject::LoadFromRaw(C3DObjectRaw *pRaw, PFN_ADDRESS_LOOKUP pfnAddressLookup, PFN_PACK_LOOKUP pfnPackLookup,
                               const wchar_t *szTexturePath)
{
    const SRawMesh *m = pRaw ? pRaw->GetMesh() : nullptr;
    if (!m)
        return K_FAIL;
    if (KFailed(InitConstruct(m->dwNumSubObj, m->dwNbTotalVertex, m->dwNbTotalIndex)))
        return K_FAIL;
    const wchar_t *szLog = MeshLogPath(m_pContext);
    LogMessage(szLog, 1, L"# C3DObject::LoadFromRaw dwNumSubObj=%d, dwNbTotalVertex=%d, dwNbTotalIndex=%d\n",
               (int)m->dwNumSubObj, (int)m->dwNbTotalVertex, (int)m->dwNbTotalIndex);

    Lock();
    // Indices are copied unchanged. They stay relative to the base vertex that SetSubObject
    // receives below.
    for (uint32_t i = 0; i < m->dwNbTotalIndex; ++i)
        SetIndex(i, m->pIndices[i]);
    for (uint32_t i = 0; i < m->dwNbTotalVertex; ++i)
    {
        // The arrays are packed by vertex: vertex 5 has its position and normal at floats 15 to 17
        // and its texture coordinates at 10 and 11.
        const float *p = m->pPositions + 3 * (size_t)i, *n = m->pNormals + 3 * (size_t)i;
        const float *t = m->pTexCoords + 2 * (size_t)i;
        SetVertex(i, p[0], p[1], p[2], m->pColors[i], t[0], t[1], n[0], n[1], n[2], m->pSpeculars[i]);
    }
    if (m->dwNumSubObj == 0)
        return Unlock(true);

    KRESULT nResult = K_OK;
    for (uint32_t i = 0; i < m->dwNumSubObj; ++i)
    {
        const SSubObjectRecord &r = m->pSubObjects[i];
        // The object's own render flags override the cull mode in the record. If several are set,
        // NONE wins over CW and CW over CCW; with none set, the record's value stays.
        uint32_t dwCull = r.dwCullMode;
        if (m_dwRenderFlags & RENDER_CULL_NONE)
            dwCull = CULL_NONE;
        else if (m_dwRenderFlags & RENDER_CULL_CW)
            dwCull = CULL_CW;
        else if (m_dwRenderFlags & RENDER_CULL_CCW)
            dwCull = CULL_CCW;
        SetSubObject(i, r.dwBaseVertex, r.dwNumVertices, r.dwStartIndex, r.dwNumIndices, r.dwNumPrimitives,
                     r.dwPrimitiveType, dwCull, (uint32_t)-1);
        if (m_pMaterials)
            m_pMaterials[i] = m->pMaterials[i];

        // An empty name means the sub-object has no texture, which is not an error. Otherwise
        // exactly one source is tried: the texture path if given, else the address lookup, else
        // the pack lookup.
        const wchar_t *szName = m->pszTextureNames[i];
        if (!szName[0])
            continue;
        if (szTexturePath)
        {
            wchar_t szPath[K_MAX_PATH];
            // The two parts are joined without a separator, so the path must end in one: "tex/"
            // and "a.png" give "tex/a.png". A negative result means the text did not fit, and the
            // test below then skips the loader.
            const int n = swprintf(szPath, K_MAX_PATH, L"%ls%ls", szTexturePath, szName);
            if (n < 0 || KFailed(LoadOneTextureFromFile(MESH_TEXTURE_CREATION, MESH_TEXTURE_FLAGS, szPath, (int32_t)i, 0)))
            {
                // A path too long for its buffer is named as far as it goes.
                if (n < 0)
                    swprintf(szPath, K_MAX_PATH, L"%.*ls", K_MAX_PATH - 1, szTexturePath);
                LogMessage(szLog, 1, L"# C3DObject::LoadFromRaw LoadOneTextureFromFile failed! \"%ls\"\n", szPath);
                NoteTextureError(m_pContext, szPath);
                nResult = K_FAIL;
            }
        }
        else if (pfnAddressLookup)
        {
            // The lookup fills the context's single entry, which the next named sub-object
            // overwrites, so the texture is made from it at once. Without a context there is
            // nowhere to put the result, and the texture counts as failed.
            SAddressEntry *pEntry = m_pContext ? &m_pContext->m_AddressEntry : nullptr;
            if (!pEntry || KFailed(pfnAddressLookup(szName, pEntry)) ||
                KFailed(MakeOneTextureFromAddress(MESH_TEXTURE_CREATION, MESH_TEXTURE_FLAGS, pEntry->pData,
                                                  pEntry->dwSize, (int32_t)i, 0, szName)))
            {
                LogMessage(szLog, 1, L"# C3DObject::LoadFromRaw MakeOneTextureFromAddress failed! \"%ls\"\n", szName);
                NoteTextureError(m_pContext, szName);
                nResult = K_FAIL;
            }
        }
        else if (pfnPackLookup)
        {
            SPackEntry *pEntry = m_pContext ? &m_pContext->m_PackEntry : nullptr;
            if (!pEntry || KFailed(pfnPackLookup(szName, pEntry)) ||
                KFailed(LoadOneTextureFromPacker(MESH_TEXTURE_CREATION, MESH_TEXTURE_FLAGS, pEntry, (int32_t)i, 0)))
            {
                LogMessage(szLog, 1, L"# C3DObject::LoadFromRaw LoadOneTextureFromPacker failed! \"%ls\"\n", szName);
                NoteTextureError(m_pContext, szName);
                nResult = K_FAIL;
            }
        }
        else
        {
            // A name with no source to load it from fails the result without a log line or an
            // error text.
            nResult = K_FAIL;
        }
    }
    Unlock(true);
    return nResult;
}

// Reverses LoadFromRaw: Create sizes the raw mesh, then the object's data is read back under the
// lock. The index buffer is required because both the index count and the sub-object records come
// from it.
KRESULT C3DObject::SaveToRaw(C3DObjectRaw *pRaw)
{
    if (!pRaw || !m_pIndexBuffer)
        return K_FAIL;
    Lock();
    // Create refuses a count of 0, so an object without sub-objects, vertices or indices cannot be
    // stored. This exit has to unlock as well.
    if (KFailed(pRaw->Create(m_dwNumSubObj, m_dwNumVertices, m_pIndexBuffer->m_dwNumIndices)))
    {
        Unlock(false);
        return K_FAIL;
    }
    SRawMesh *m = pRaw->GetMesh();
    for (uint32_t i = 0; i < m->dwNbTotalIndex; ++i)
        m->pIndices[i] = GetIndex(i);
    for (uint32_t i = 0; i < m->dwNbTotalVertex; ++i)
        GetVertex(i, m->pPositions + 3 * (size_t)i, m->pColors + i, m->pTexCoords + 2 * (size_t)i,
                  m->pNormals + 3 * (size_t)i, m->pSpeculars + i);
    for (uint32_t i = 0; i < m->dwNumSubObj; ++i)
    {
        // Create has zeroed the records and names and set default materials, so whatever the
        // object lacks keeps those values.
        if (const SSubObjectRecord *r = m_pIndexBuffer->GetSubObjectRecord(i))
            m->pSubObjects[i] = *r;
        if (m_pMaterials)
            m->pMaterials[i] = m_pMaterials[i];
        // The texture array is flat, OBJECT_TEXTURE_STAGES entries per sub-object, so this index
        // picks stage 0.
        if (C3DTexture *t = m_ppTextures ? m_ppTextures[i * OBJECT_TEXTURE_STAGES] : nullptr)
        {
            wcsncpy(m->pszTextureNames[i], t->m_szName, K_MAX_PATH - 1);
            m->pszTextureNames[i][K_MAX_PATH - 1] = 0;
        }
    }
    return Unlock(true);
}

KRESULT C3DObject::LoadFromAddress(const void *pData, uint32_t dwSize, const wchar_t *szName)
{
    return LoadThroughRaw(
        this, [&](C3DObjectRaw *p) { return p->LoadFromAddress(pData, dwSize, szName); },
        m_pContext ? m_pContext->m_pfnAddressLookup : nullptr, nullptr, nullptr);
}

KRESULT C3DObject::LoadFromPacker(SPackEntry *pEntry)
{
    return LoadThroughRaw(
        this, [&](C3DObjectRaw *p) { return p->LoadFromPacker(pEntry); }, nullptr,
        m_pContext ? m_pContext->m_pfnPackLookup : nullptr, nullptr);
}

// With no lookups to fall back on, a null szTexturePath makes the result K_FAIL for a mesh that
// names a texture, though its geometry is loaded.
KRESULT C3DObject::LoadFromFile(const wchar_t *szPath, const wchar_t *szTexturePath)
{
    return LoadThroughRaw(
        this, [&](C3DObjectRaw *p) { return p->LoadFromFile(szPath); }, nullptr, nullptr, szTexturePath);
}

// The lookups matter only when szTexturePath is null, because LoadFromRaw prefers the path.
KRESULT C3DObject::LoadFromFile(const wchar_t *szPath, const wchar_t *szTexturePath,
                                PFN_ADDRESS_LOOKUP pfnAddressLookup, PFN_PACK_LOOKUP pfnPackLookup)
{
    return LoadThroughRaw(
        this, [&](C3DObjectRaw *p) { return p->LoadFromFile(szPath); }, pfnAddressLookup, pfnPackLookup,
        szTexturePath);
}

KRESULT C3DObject::SaveToFile(const wchar_t *szPath)
{
    if (!m_pIndexBuffer)
        return K_FAIL;
    C3DObjectRaw *pRaw = new (std::nothrow) C3DObjectRaw(m_pContext);
    if (!pRaw)
        return K_FAIL;
    KRESULT r = SaveToRaw(pRaw);
    if (!KFailed(r))
        r = pRaw->SaveToFile(szPath);
    pRaw->Release();
    delete pRaw;
    return r;
}
