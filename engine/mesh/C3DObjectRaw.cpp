/*
 * Owns the raw mesh's memory and picks a format by the file name. The load methods look for an
 * extension in the name and hand the data to a format reader, which fills arrays obtained through
 * Allocate; saving goes to the 3DX writer. All of them share m_pMesh, which is either null or a
 * mesh whose arrays were all allocated once Allocate has returned. The owner must call Release
 * before the object is destroyed.
 */
#include "engine/mesh/C3DObjectRaw.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "engine/C3DMath.h"
#include "platform/Platform.h"
#include "platform/PlatformFiles.h"
#include "core/CWorldContext.h"
#include "core/Log.h"

const wchar_t *MeshLogPath(const CWorldContext *c) { return (c && c->m_szLogFile[0]) ? c->m_szLogFile : nullptr; }

bool MeshNameHas(const wchar_t *szName, const wchar_t *szPart) { return szName && wcsstr(szName, szPart) != nullptr; }

C3DObjectRaw::C3DObjectRaw(CWorldContext *pContext) : m_pContext(pContext), m_pMesh(nullptr) {}

C3DObjectRaw::~C3DObjectRaw() = default;

KRESULT C3DObjectRaw::Create(uint32_t dwNumSubObj, uint32_t dwNumVertices, uint32_t dwNumIndices)
{
    return Allocate(dwNumSubObj, dwNumVertices, dwNumIndices, true);
}

KRESULT C3DObjectRaw::CreateForReading(uint32_t dwNumSubObj, uint32_t dwNumVertices, uint32_t dwNumIndices)
{
    return Allocate(dwNumSubObj, dwNumVertices, dwNumIndices, false);
}

KRESULT C3DObjectRaw::Allocate(uint32_t dwNumSubObj, uint32_t dwNumVertices, uint32_t dwNumIndices, bool bZero)
{
    // Both count checks come before Release, so a refused request leaves the previous mesh as it
    // was.
    if (!dwNumSubObj || !dwNumVertices || !dwNumIndices)
        return K_FAIL;
    if (dwNumSubObj > MESH_MAX_SUBOBJECTS || dwNumVertices > MESH_MAX_VERTICES || dwNumIndices > MESH_MAX_INDICES)
        return K_FAIL;
    Release();
    // Zeroing the struct makes every array pointer null, so Release can clean up after a partly
    // failed allocation.
    SRawMesh *m = static_cast<SRawMesh *>(calloc(1, sizeof(SRawMesh)));
    if (!m)
        return K_FAIL;
    m_pMesh = m;
    m->dwNbTotalIndex = dwNumIndices;
    m->dwNbTotalVertex = dwNumVertices;
    m->dwNumSubObj = dwNumSubObj;
    C3DMath().MatrixIdentity(m->matTransform);
    // A reader that writes every element itself spares the zeroing of large arrays.
    auto alloc = [bZero](size_t nCount, size_t nSize) { return bZero ? calloc(nCount, nSize) : malloc(nCount * nSize); };
    // The bounds keep these products small: 2^26 indices take 268,435,456 bytes and 2^24 positions
    // 201,326,592, so the multiplication in malloc cannot wrap even with a 32-bit size_t.
    m->pIndices = static_cast<uint32_t *>(alloc(dwNumIndices, sizeof(uint32_t)));
    m->pPositions = static_cast<float *>(alloc((size_t)dwNumVertices * 3, sizeof(float)));
    m->pColors = static_cast<uint32_t *>(alloc(dwNumVertices, sizeof(uint32_t)));
    m->pSpeculars = static_cast<uint32_t *>(alloc(dwNumVertices, sizeof(uint32_t)));
    m->pTexCoords = static_cast<float *>(alloc((size_t)dwNumVertices * 2, sizeof(float)));
    m->pNormals = static_cast<float *>(alloc((size_t)dwNumVertices * 3, sizeof(float)));
    // Records and names are zeroed even when bZero is false, because a reader may leave a name
    // unwritten and it must then read as empty.
    m->pSubObjects = static_cast<SSubObjectRecord *>(calloc(dwNumSubObj, sizeof(SSubObjectRecord)));
    m->pMaterials = static_cast<SMaterial *>(malloc((size_t)dwNumSubObj * sizeof(SMaterial)));
    m->pszTextureNames = static_cast<wchar_t(*)[K_MAX_PATH]>(calloc(dwNumSubObj, sizeof(wchar_t[K_MAX_PATH])));
    if (!m->pIndices || !m->pPositions || !m->pColors || !m->pSpeculars || !m->pTexCoords || !m->pNormals ||
        !m->pSubObjects || !m->pMaterials || !m->pszTextureNames)
    {
        Release();
        return K_FAIL;
    }
    for (uint32_t i = 0; i < dwNumSubObj; ++i)
        m->pMaterials[i] = g_DefaultMaterial;
    return K_OK;
}

// May be called repeatedly: the pointer is cleared, so a second call frees nothing. Pointers from
// GetMesh are invalid afterwards.
KRESULT C3DObjectRaw::Release()
{
    if (SRawMesh *m = m_pMesh)
    {
        free(m->pIndices);
        free(m->pPositions);
        free(m->pColors);
        free(m->pSpeculars);
        free(m->pTexCoords);
        free(m->pNormals);
        free(m->pSubObjects);
        free(m->pMaterials);
        free(m->pszTextureNames);
        free(m);
    }
    m_pMesh = nullptr;
    return K_OK;
}

KRESULT C3DObjectRaw::LoadFromAddress(const void *pData, uint32_t dwSize, const wchar_t *szName)
{
    // The extension may stand anywhere in the name, so "a.3dx.tmp" matches too. A null name
    // matches nothing and fails.
    if (MeshNameHas(szName, L".3dx") || MeshNameHas(szName, L".3DX"))
        return Read3DXMemory(pData, dwSize);
    return K_FAIL;
}

KRESULT C3DObjectRaw::LoadFromPacker(SPackEntry *pEntry)
{
    if (!pEntry || !pEntry->pStream)
        return K_FAIL;
    const wchar_t *sz = pEntry->szName;
    if (MeshNameHas(sz, L".3dx") || MeshNameHas(sz, L".3DX") || MeshNameHas(sz, L".3dX") || MeshNameHas(sz, L".3Dx"))
        return Read3DXStream(pEntry->pStream, pEntry->dwSize);
    return K_FAIL;
}

KRESULT C3DObjectRaw::LoadFromFile(const wchar_t *szPath)
{
    // The first match decides: a name holding both ".3ds" and ".3dx" is read as 3DS.
    if (MeshNameHas(szPath, L".3ds") || MeshNameHas(szPath, L".3DS"))
    {
        // lib3ds takes an 8-bit path: the platform's UTF-8 form, as every other file open.
        char szNarrow[K_MAX_PATH * 4];
        if (!PlatformToUtf8(szPath, szNarrow, sizeof(szNarrow)))
            return K_FAIL;
        return Read3DSPath(szNarrow);
    }
    const bool b3dx = MeshNameHas(szPath, L".3dx") || MeshNameHas(szPath, L".3DX");
    const bool bObj = !b3dx && (MeshNameHas(szPath, L".obj") || MeshNameHas(szPath, L".OBJ"));
    if (!b3dx && !bObj)
        return K_FAIL;
    FILE *f = nullptr;
    if (PlatformOpenRegular(szPath, &f, nullptr, nullptr) != PLATFORM_OPENED)
        return K_FAIL;
    KRESULT r;
    if (b3dx)
    {
        // The file's size bounds what its header may announce.
        uint64_t nSize = 0;
        // If the seek or ftell fails, the size stays 0 and the reader then fails on its first
        // read, the header.
        if (fseek(f, 0, SEEK_END) == 0)
        {
            const long n = ftell(f);
            nSize = n > 0 ? (uint64_t)n : 0;
        }
        // The reader starts at the current position, so the stream must go back to the start after
        // measuring.
        r = fseek(f, 0, SEEK_SET) == 0 ? Read3DXStream(f, nSize) : K_FAIL;
    }
    else
    {
        r = ReadOBJStream(f);
    }
    fclose(f);
    return r;
}

KRESULT C3DObjectRaw::SaveToFile(const wchar_t *szPath)
{
    // Tested first so that a name holding both extensions is refused here, just as loading would
    // take it for 3DS.
    if (MeshNameHas(szPath, L".3ds") || MeshNameHas(szPath, L".3DS"))
        return K_FAIL;
    if (MeshNameHas(szPath, L".3dx") || MeshNameHas(szPath, L".3DX"))
        return SaveTo3DXFile(szPath);
    return K_FAIL;
}
