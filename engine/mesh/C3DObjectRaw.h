// The in-memory mesh between the mesh files and the objects: counts, the vertex arrays, the
// indices (each relative to its sub-object's base vertex), one record, material and texture name
// per sub-object. Read from 3DX (file, pack entry, memory block), OBJ and 3DS; written as 3DX.
// Every count, index, name length and block total a file gives is checked before it is used:
// a file that does not hold what it announces fails with K_FAIL.
#pragma once
#include <cstdint>
#include <cstdio>

#include "engine/gles/C3DIndexBuffer.h"
#include "engine/gles/C3DObject.h"
#include "platform/KTypes.h"
#include "core/WorldTypes.h"

struct CWorldContext;
struct Lib3dsFile;

// 3DX content flags.
constexpr uint32_t MESH_3DX_POSITIONS = 0x00010000;
constexpr uint32_t MESH_3DX_NORMALS = 0x00020000;
constexpr uint32_t MESH_3DX_COLORS = 0x00040000;
constexpr uint32_t MESH_3DX_SPECULARS = 0x00080000;
constexpr uint32_t MESH_3DX_TEXCOORDS = 0x00100000;
constexpr uint32_t MESH_3DX_MATERIALS = 0x00400000;
constexpr uint32_t MESH_3DX_NAMES = 0x00800000;
constexpr uint32_t MESH_3DX_WRITTEN = 0x00DF0000;
constexpr uint32_t MESH_3DX_VERSION2_NEEDS = 0x001F0000;

// Upper bounds that no real mesh reaches; they keep a lying header from asking for gigabytes.
constexpr uint32_t MESH_MAX_SUBOBJECTS = 1u << 16;
constexpr uint32_t MESH_MAX_VERTICES = 1u << 24;
constexpr uint32_t MESH_MAX_INDICES = 1u << 26;

struct SRawMesh
{
    uint32_t dwNbTotalIndex;
    uint32_t dwNbTotalVertex;
    uint32_t dwNumSubObj;
    float matTransform[16];
    uint8_t byReserved;
    uint16_t wReserved;
    wchar_t szReserved[K_MAX_PATH];
    uint32_t *pIndices;       // dwNbTotalIndex
    float *pPositions;        // 3 per vertex
    uint32_t *pColors;        // 0xAARRGGBB
    uint32_t *pSpeculars;     // 0xAARRGGBB
    float *pTexCoords;        // u, v per vertex
    float *pNormals;          // 3 per vertex
    SSubObjectRecord *pSubObjects;
    SMaterial *pMaterials;
    wchar_t (*pszTextureNames)[K_MAX_PATH];
};

class C3DObjectRaw
{
public:
    explicit C3DObjectRaw(CWorldContext *pContext = nullptr);
    // Does not free the mesh: owners call Release first.
    virtual ~C3DObjectRaw();

    // Fails when any count is 0 or past the bounds above, or when memory runs out.
    virtual KRESULT Create(uint32_t dwNumSubObj, uint32_t dwNumVertices, uint32_t dwNumIndices);
    virtual KRESULT Release();
    // As Create, but the index and vertex arrays are not zeroed: the caller writes (or zeroes)
    // every element before anyone reads the mesh, and releases it on failure.
    KRESULT CreateForReading(uint32_t dwNumSubObj, uint32_t dwNumVertices, uint32_t dwNumIndices);
    // 3DX only (name with ".3dx" or ".3DX"); texture names are not read from memory.
    virtual KRESULT LoadFromAddress(const void *pData, uint32_t dwSize, const wchar_t *szName);
    // 3DX only (".3dx", ".3DX", ".3dX", ".3Dx"), from the entry's stream, at most its size.
    virtual KRESULT LoadFromPacker(SPackEntry *pEntry);
    // ".3ds"/".3DS", ".3dx"/".3DX", ".obj"/".OBJ", tried in that order.
    virtual KRESULT LoadFromFile(const wchar_t *szPath);
    // ".3dx"/".3DX" only; there is no 3DS or OBJ writer.
    virtual KRESULT SaveToFile(const wchar_t *szPath);
    // Version 3 with every content flag.
    virtual KRESULT SaveTo3DXFile(const wchar_t *szFileName);

    // The format readers, also used by the fuzz harnesses and benchmarks.
    KRESULT Read3DXMemory(const void *pData, size_t nSize);
    // Reads at most nLimit bytes from the stream's current position.
    KRESULT Read3DXStream(FILE *pStream, uint64_t nLimit);
    KRESULT ReadOBJStream(FILE *pStream);
    KRESULT ReadOBJMemory(const void *pData, size_t nSize);
    KRESULT Read3DS(Lib3dsFile *pFile);
    KRESULT Read3DSPath(const char *szPath);
    KRESULT Read3DSMemory(const void *pData, size_t nSize);

    SRawMesh *GetMesh() const { return m_pMesh; }
    CWorldContext *m_pContext;

    C3DObjectRaw(const C3DObjectRaw &) = delete;
    C3DObjectRaw &operator=(const C3DObjectRaw &) = delete;

protected:
    KRESULT Allocate(uint32_t dwNumSubObj, uint32_t dwNumVertices, uint32_t dwNumIndices, bool bZero);
    SRawMesh *m_pMesh;
};

// The log of the context, or none when it names no file (tools run without a log: their error
// stream is for their own messages).
const wchar_t *MeshLogPath(const CWorldContext *pContext);

// Case-sensitive substring test of the extension rules.
bool MeshNameHas(const wchar_t *szName, const wchar_t *szPart);
