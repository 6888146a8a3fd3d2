// The engine's own mesh format, 3DX: read in versions 2 and 3 (from a file or pack stream, or a
// memory block), written in version 3 with every content flag. Little-endian throughout.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "engine/mesh/C3DObjectRaw.h"
#include "engine/mesh/MeshText.h"
#include "platform/Platform.h"
#include "platform/PlatformFiles.h"
#include "core/CWorldContext.h"
#include "core/Log.h"

namespace
{
// Five 32-bit values: sub-object, vertex and index counts, version, content flags.
constexpr uint32_t HEADER_BYTES = 20;
constexpr uint32_t V3_NAME_UNITS = 128;
// In UTF-16 units, so a version-2 name takes 1024 bytes; the offsets from 1024 on in ReadBlock
// start right after it.
constexpr uint32_t V2_NAME_UNITS = 512;
// 1024 bytes of name, 96 that hold the material values, and four 32-bit values at 1120 to 1135.
constexpr uint32_t V2_FIXED_BYTES = 1136;
constexpr uint32_t V2_VERTEX_BYTES = 72;
constexpr uint32_t MATERIAL_FLOATS = 17;
// The five vertex part flags together, positions to texture coordinates; with all of them set a
// vertex takes 40 bytes.
constexpr uint32_t VERTEX_PARTS = 0x001F0000;
// Vertices are decoded a batch at a time through one buffer.
constexpr size_t BATCH_BYTES = 1 << 17;

// Assembled byte by byte, so neither the alignment of p nor the machine's byte order matters: 01
// 02 00 00 gives 513.
inline uint32_t U32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
inline float F32(const uint8_t *p)
{
    const uint32_t d = U32(p);
    float f;
    // Copying the bits keeps the float exact and avoids reading an integer through a float
    // pointer.
    memcpy(&f, &d, sizeof(f));
    return f;
}
inline void PutU32(uint8_t *p, uint32_t d)
{
    p[0] = (uint8_t)d;
    p[1] = (uint8_t)(d >> 8);
    p[2] = (uint8_t)(d >> 16);
    p[3] = (uint8_t)(d >> 24);
}
inline void PutF32(uint8_t *p, float f)
{
    uint32_t d;
    memcpy(&d, &f, sizeof(d));
    PutU32(p, d);
}

// Where the bytes come from: a memory block or a stream, never more than the limit.
class CSource
{
public:
    virtual ~CSource() = default;
    // True only when all n bytes were delivered. After false the caller must give up, since a
    // stream may already have moved.
    virtual bool Read(void *p, size_t n) = 0;
    // Lowered by each successful Read. The header and block checks compare announced sizes with it
    // before anything is read into the mesh.
    uint64_t m_nLeft = 0;
    bool m_bNames = false; // texture names are kept from files and streams only
};

class CMemorySource : public CSource
{
public:
    CMemorySource(const uint8_t *p, size_t n) : m_p(p) { m_nLeft = n; }
    bool Read(void *p, size_t n) override
    {
        if (n > m_nLeft)
            return false;
        memcpy(p, m_p, n);
        m_p += n;
        m_nLeft -= n;
        return true;
    }

private:
    const uint8_t *m_p;
};

class CStreamSource : public CSource
{
public:
    CStreamSource(FILE *f, uint64_t nLimit) : m_f(f)
    {
        m_nLeft = nLimit;
        m_bNames = true;
    }
    bool Read(void *p, size_t n) override
    {
        // The limit is tested before fread, so reading a pack entry cannot run into the data that
        // follows it in the same stream.
        if (n > m_nLeft || fread(p, 1, n, m_f) != n)
            return false;
        m_nLeft -= n;
        return true;
    }

private:
    FILE *m_f;
};

// Bytes one vertex takes in a version-3 block.
uint32_t V3VertexBytes(uint32_t dwFlags)
{
    // All five parts give 12 + 12 + 4 + 4 + 8 = 40. With no part the result is 0, which callers
    // must handle before dividing by it.
    uint32_t n = 0;
    if (dwFlags & MESH_3DX_POSITIONS)
        n += 12;
    if (dwFlags & MESH_3DX_NORMALS)
        n += 12;
    if (dwFlags & MESH_3DX_COLORS)
        n += 4;
    if (dwFlags & MESH_3DX_SPECULARS)
        n += 4;
    if (dwFlags & MESH_3DX_TEXCOORDS)
        n += 8;
    return n;
}

uint32_t V3FixedBytes(uint32_t dwFlags)
{
    // The 16 bytes are cull mode, primitive type, vertex count and index count. With names and
    // materials a block starts with 16 + 256 + 68 = 340 bytes.
    return 16 + ((dwFlags & MESH_3DX_NAMES) ? V3_NAME_UNITS * 2 : 0) +
           ((dwFlags & MESH_3DX_MATERIALS) ? MATERIAL_FLOATS * 4 : 0);
}

// Decodes the blocks of one file into a mesh from CreateForReading. Blocks must be read in order
// from 0, because each starts where the previous one ended in the shared arrays. ZeroTails follows
// the last one. The reader keeps a reference to the source and does not own the mesh.
class C3DXReader
{
public:
    C3DXReader(SRawMesh *m, CSource &src, uint32_t dwVersion, uint32_t dwFlags)
        : m(m), src(src), m_dwVersion(dwVersion), m_dwFlags(dwFlags), m_buffer(BATCH_BYTES)
    {
    }

    bool ReadBlock(uint32_t i)
    {
        uint32_t dwCull, dwType, V, I;
        SMaterial &mat = m->pMaterials[i];
        // Set first because a file without materials stores none, and version 2 stores only some
        // of the values.
        mat = g_DefaultMaterial;
        uint8_t aby[V2_FIXED_BYTES];
        if (m_dwVersion == 3)
        {
            if (m_dwFlags & MESH_3DX_NAMES)
            {
                // The name's bytes are read even when they are not kept, so that the next read
                // starts at the cull mode.
                if (!src.Read(aby, V3_NAME_UNITS * 2))
                    return false;
                if (src.m_bNames)
                    Utf16LeToWide(aby, V3_NAME_UNITS, m->pszTextureNames[i], V3_NAME_UNITS);
            }
            if (!src.Read(aby, 16))
                return false;
            dwCull = U32(aby);
            dwType = U32(aby + 4);
            V = U32(aby + 8);
            I = U32(aby + 12);
            if (m_dwFlags & MESH_3DX_MATERIALS)
            {
                if (!src.Read(aby, MATERIAL_FLOATS * 4))
                    return false;
                for (uint32_t k = 0; k < MATERIAL_FLOATS; ++k)
                    mat.afValue[k] = F32(aby + 4 * k);
            }
        }
        else
        {
            if (!src.Read(aby, V2_FIXED_BYTES))
                return false;
            if (src.m_bNames)
                Utf16LeToWide(aby, V2_NAME_UNITS, m->pszTextureNames[i], K_MAX_PATH - 1);
            // Fills values 0 to 2, 4 to 6 and 8 to 10; the others keep their defaults. For g = 1
            // and k = 2, value 6 comes from byte 1024 + 24 + 12 + 8 = 1068.
            for (uint32_t g = 0; g < 3; ++g)
                for (uint32_t k = 0; k < 3; ++k)
                    mat.afValue[4 * g + k] = F32(aby + 1024 + 24 * g + 12 + 4 * k);
            dwCull = U32(aby + 1120);
            dwType = U32(aby + 1124);
            V = U32(aby + 1128);
            I = U32(aby + 1132);
        }

        // The block must stay inside the header's totals and inside the bytes that are left.
        const uint32_t dwVertexBytes = m_dwVersion == 3 ? V3VertexBytes(m_dwFlags) : V2_VERTEX_BYTES;
        // Added in 64 bits because a 32-bit sum could wrap: a base of 10 with 0xFFFFFFF8 vertices
        // would come out as 2 and pass.
        if ((uint64_t)m_dwBase + V > m->dwNbTotalVertex || (uint64_t)m_dwStart + I > m->dwNbTotalIndex)
            return false;
        if ((uint64_t)V * dwVertexBytes + (uint64_t)I * 4 > src.m_nLeft)
            return false;
        // An index may reach past its own block (objects drawn from a shared vertex run are saved
        // so), but never past the mesh's vertices.
        if (!ReadVertices(V, dwVertexBytes) || !ReadIndices(m->dwNbTotalVertex - m_dwBase, I))
            return false;

        SSubObjectRecord &r = m->pSubObjects[i];
        r.dwId = i;
        r.dwBaseVertex = m_dwBase;
        r.dwNumVertices = V;
        r.dwStartIndex = m_dwStart;
        r.dwNumIndices = I;
        // Counted as a triangle list whatever dwType says: 36 indices give 12, and a remainder is
        // dropped.
        r.dwNumPrimitives = I / 3;
        r.dwPrimitiveType = dwType;
        r.dwCullMode = dwCull;
        // Moved on only after the whole block was read. After blocks of 100 and 50 vertices the
        // next base is 150.
        m_dwBase += V;
        m_dwStart += I;
        return true;
    }

    // What no block wrote (the header may announce more than the blocks hold) reads as zero.
    void ZeroTails()
    {
        // Cannot go below zero, since ReadBlock refuses a block that would pass the totals.
        const size_t nV = m->dwNbTotalVertex - m_dwBase;
        memset(m->pPositions + 3 * (size_t)m_dwBase, 0, nV * 12);
        memset(m->pNormals + 3 * (size_t)m_dwBase, 0, nV * 12);
        memset(m->pColors + m_dwBase, 0, nV * 4);
        memset(m->pSpeculars + m_dwBase, 0, nV * 4);
        memset(m->pTexCoords + 2 * (size_t)m_dwBase, 0, nV * 8);
        memset(m->pIndices + m_dwStart, 0, (size_t)(m->dwNbTotalIndex - m_dwStart) * 4);
    }

private:
    bool ReadVertices(uint32_t V, uint32_t dwVertexBytes)
    {
        if (!V)
            return true;
        // A version-3 file may store no vertex parts. Nothing is read then, and the null pointer
        // is not dereferenced because no part flag is set; DecodeVertex just writes zeros. Leaving
        // here also avoids a division by zero below.
        if (!dwVertexBytes)
        {
            for (uint32_t k = 0; k < V; ++k)
                DecodeVertex(m_dwBase + k, nullptr);
            return true;
        }
        // Whole vertices only: 131072 / 40 gives 3276 per batch, and 1820 for the 72 bytes of
        // version 2.
        const uint32_t dwPerBatch = (uint32_t)(BATCH_BYTES / dwVertexBytes);
        for (uint32_t dwDone = 0; dwDone < V;)
        {
            const uint32_t n = (V - dwDone < dwPerBatch) ? V - dwDone : dwPerBatch;
            if (!src.Read(m_buffer.data(), (size_t)n * dwVertexBytes))
                return false;
            const uint8_t *p = m_buffer.data();
            const size_t v0 = (size_t)m_dwBase + dwDone;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // Gives the same result as DecodeVertex with all five flags; the offsets 0, 12, 24, 28
            // and 32 must stay in step with it and with the writer. __restrict holds because each
            // array is a separate allocation.
            if (m_dwVersion == 3 && (m_dwFlags & VERTEX_PARTS) == VERTEX_PARTS)
            {
                // The writer's layout in the machine's order: one pass of plain copies.
                float *__restrict pos = m->pPositions + 3 * v0, *__restrict nrm = m->pNormals + 3 * v0;
                float *__restrict uv = m->pTexCoords + 2 * v0;
                uint32_t *__restrict col = m->pColors + v0, *__restrict spe = m->pSpeculars + v0;
                for (uint32_t k = 0; k < n; ++k, p += 40)
                {
                    memcpy(pos + 3 * k, p, 12);
                    memcpy(nrm + 3 * k, p + 12, 12);
                    memcpy(col + k, p + 24, 4);
                    memcpy(spe + k, p + 28, 4);
                    memcpy(uv + 2 * k, p + 32, 8);
                }
                dwDone += n;
                // Skips the general loop below, which would decode the same batch again.
                continue;
            }
#endif
            for (uint32_t k = 0; k < n; ++k, p += dwVertexBytes)
                DecodeVertex((uint32_t)(v0 + k), p);
            dwDone += n;
        }
        return true;
    }

    void DecodeVertex(uint32_t v, const uint8_t *p)
    {
        float *pos = m->pPositions + 3 * (size_t)v;
        float *nrm = m->pNormals + 3 * (size_t)v;
        float *uv = m->pTexCoords + 2 * (size_t)v;
        // Version 2 has a fixed layout regardless of the flags. Bytes 0 to 11, 24 to 35 and 56 to
        // 63 of each vertex are passed over.
        if (m_dwVersion == 2)
        {
            pos[0] = F32(p + 12), pos[1] = F32(p + 16), pos[2] = F32(p + 20);
            nrm[0] = F32(p + 36), nrm[1] = F32(p + 40), nrm[2] = F32(p + 44);
            m->pColors[v] = U32(p + 48);
            m->pSpeculars[v] = U32(p + 52);
            uv[0] = F32(p + 64), uv[1] = F32(p + 68);
            return;
        }
        // The parts the block does not hold are zero.
        pos[0] = pos[1] = pos[2] = nrm[0] = nrm[1] = nrm[2] = uv[0] = uv[1] = 0.0f;
        m->pColors[v] = m->pSpeculars[v] = 0;
        // p advances only over parts that are present. With just normals and texture coordinates,
        // the normal is at 0 and the coordinates at 12, in a vertex of 20 bytes. The order must
        // match SaveTo3DXFile and the sizes V3VertexBytes.
        if (m_dwFlags & MESH_3DX_POSITIONS)
        {
            pos[0] = F32(p), pos[1] = F32(p + 4), pos[2] = F32(p + 8);
            p += 12;
        }
        if (m_dwFlags & MESH_3DX_NORMALS)
        {
            nrm[0] = F32(p), nrm[1] = F32(p + 4), nrm[2] = F32(p + 8);
            p += 12;
        }
        if (m_dwFlags & MESH_3DX_COLORS)
        {
            m->pColors[v] = U32(p);
            p += 4;
        }
        if (m_dwFlags & MESH_3DX_SPECULARS)
        {
            m->pSpeculars[v] = U32(p);
            p += 4;
        }
        if (m_dwFlags & MESH_3DX_TEXCOORDS)
            uv[0] = F32(p), uv[1] = F32(p + 4);
    }

    // Every index must name a vertex of the mesh: below dwRoom, the vertices from the block's base.
    bool ReadIndices(uint32_t dwRoom, uint32_t I)
    {
        // Indices are stored before they are checked. That is acceptable because Read3DX releases
        // the mesh when this returns false.
        uint32_t *pOut = m->pIndices + m_dwStart;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // The file's order is the machine's: the indices go straight into place, a batch at a
        // time, each checked while it is still in the cache.
        uint32_t a[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        const uint32_t dwPerBatch = (uint32_t)(BATCH_BYTES / 4);
        for (uint32_t dwDone = 0; dwDone < I;)
        {
            const uint32_t n = (I - dwDone < dwPerBatch) ? I - dwDone : dwPerBatch;
            const uint32_t *q = pOut + dwDone;
            if (!src.Read(pOut + dwDone, (size_t)n * 4))
                return false;
            uint32_t k = 0;
            // Keeps eight independent maxima instead of testing each index, which lets the
            // compiler use vector instructions. Of 10 indices this loop takes the first 8, and the
            // next one folds the last 2 into a[0].
            for (; k + 8 <= n; k += 8)
                for (int j = 0; j < 8; ++j)
                    a[j] = q[k + j] > a[j] ? q[k + j] : a[j];
            for (; k < n; ++k)
                a[0] = q[k] > a[0] ? q[k] : a[0];
            dwDone += n;
        }
        uint32_t dwMax = 0;
        for (uint32_t x : a)
            dwMax = x > dwMax ? x : dwMax;
        // With 100 vertices and a base of 60 the room is 40: index 39 reaches vertex 99 and
        // passes, 40 fails. The test for I == 0 is needed because an empty block at the end of the
        // mesh has a room of 0.
        return I == 0 || dwMax < dwRoom;
#else
        // On other byte orders each index goes through the buffer and U32, with the same range
        // check afterwards.
        const uint32_t dwPerBatch = (uint32_t)(BATCH_BYTES / 4);
        for (uint32_t dwDone = 0; dwDone < I;)
        {
            const uint32_t n = (I - dwDone < dwPerBatch) ? I - dwDone : dwPerBatch;
            if (!src.Read(m_buffer.data(), (size_t)n * 4))
                return false;
            for (uint32_t k = 0; k < n; ++k)
                pOut[dwDone + k] = U32(m_buffer.data() + 4 * (size_t)k);
            dwDone += n;
        }
        uint32_t dwMax = 0;
        for (uint32_t k = 0; k < I; ++k)
            dwMax = pOut[k] > dwMax ? pOut[k] : dwMax;
        return I == 0 || dwMax < dwRoom;
#endif
    }

    SRawMesh *m;
    CSource &src;
    uint32_t m_dwVersion, m_dwFlags;
    // Vertices and indices taken by the blocks read so far, so also where the next block goes in
    // the arrays.
    uint32_t m_dwBase = 0, m_dwStart = 0;
    std::vector<uint8_t> m_buffer;
};

// Checks the header against the bytes left, allocates the mesh, then reads block after block. A
// header refused before the Release below leaves the raw mesh's old content; from there on a
// failure leaves it empty.
KRESULT Read3DX(C3DObjectRaw *pRaw, CSource &src)
{
    uint8_t aby[HEADER_BYTES];
    if (!src.Read(aby, HEADER_BYTES))
        return K_FAIL;
    const uint32_t dwNumSubObj = U32(aby), dwVertices = U32(aby + 4), dwIndices = U32(aby + 8);
    const uint32_t dwVersion = U32(aby + 12), dwFlags = U32(aby + 16);
    if (dwVersion != 2 && dwVersion != 3)
        return K_FAIL;
    // Version-2 vertices are always decoded with all five parts, so a header that does not flag
    // them all is refused.
    if (dwVersion == 2 && (dwFlags & MESH_3DX_VERSION2_NEEDS) != MESH_3DX_VERSION2_NEEDS)
        return K_FAIL;

    // A header may not announce more than the rest of the data can hold, so a lying one never
    // makes the mesh allocate more than the file's own size (and the fixed bounds) allows.
    const uint64_t nFixed = dwVersion == 3 ? V3FixedBytes(dwFlags) : V2_FIXED_BYTES;
    // Vertices without any part stored still count one byte each here, so that a header cannot
    // announce millions of them in a few bytes.
    const uint64_t nVertex = dwVersion == 3 ? (V3VertexBytes(dwFlags) ? V3VertexBytes(dwFlags) : 1) : V2_VERTEX_BYTES;
    // m_nLeft no longer includes the header here. With every content flag, 1 sub-object, 24
    // vertices and 36 indices need 340 + 960 + 144 = 1444 bytes. The 64-bit sum cannot overflow
    // for any 32-bit counts.
    if ((uint64_t)dwNumSubObj * nFixed + (uint64_t)dwVertices * nVertex + (uint64_t)dwIndices * 4 > src.m_nLeft)
        return K_FAIL;

    // Needed because Allocate keeps the old mesh when it refuses the counts, and a failed read
    // could then pass for the previous mesh.
    pRaw->Release();
    if (KFailed(pRaw->CreateForReading(dwNumSubObj, dwVertices, dwIndices)))
        return K_FAIL;
    C3DXReader reader(pRaw->GetMesh(), src, dwVersion, dwFlags);
    for (uint32_t i = 0; i < dwNumSubObj; ++i)
        if (!reader.ReadBlock(i))
        {
            // The arrays hold unwritten memory: nothing of a failed read is kept.
            pRaw->Release();
            return K_FAIL;
        }
    // Only correct after the last block, when the running positions mark the end of what was
    // written.
    reader.ZeroTails();
    return K_OK;
}
} // namespace

KRESULT C3DObjectRaw::Read3DXMemory(const void *pData, size_t nSize)
{
    if (!pData)
        return K_FAIL;
    CMemorySource src(static_cast<const uint8_t *>(pData), nSize);
    return Read3DX(this, src);
}

KRESULT C3DObjectRaw::Read3DXStream(FILE *pStream, uint64_t nLimit)
{
    if (!pStream)
        return K_FAIL;
    // The limit counts from the stream's current position, so a pack stream must already stand at
    // the start of its entry.
    CStreamSource src(pStream, nLimit);
    return Read3DX(this, src);
}

// Checks all records before opening the output, then writes the header and, per sub-object, its
// fixed part, vertices and indices. Base vertex and start index are not stored: the reader
// rebuilds them as running sums of the block counts.
KRESULT C3DObjectRaw::SaveTo3DXFile(const wchar_t *szFileName)
{
    const SRawMesh *m = m_pMesh;
    if (!m)
        return K_FAIL;
    // A record that reaches past the arrays cannot be written from them.
    for (uint32_t i = 0; i < m->dwNumSubObj; ++i)
    {
        const SSubObjectRecord &r = m->pSubObjects[i];
        if ((uint64_t)r.dwBaseVertex + r.dwNumVertices > m->dwNbTotalVertex ||
            (uint64_t)r.dwStartIndex + r.dwNumIndices > m->dwNbTotalIndex)
            return K_FAIL;
    }
    // Written as every output is: beside the target, then renamed over it (PlatformFiles.h).
    char szNarrow[K_MAX_PATH * 4];
    CPlatformOutput output;
    std::string strWhy;
    // The tests run left to right, so strWhy is still empty in the log when the name is null or
    // cannot be converted.
    if (!szFileName || !PlatformToUtf8(szFileName, szNarrow, sizeof(szNarrow)) || !output.Begin(szNarrow, &strWhy, true))
    {
        LogMessage(MeshLogPath(m_pContext), 1, L"# C3DObjectRaw::SaveTo3DXFile failed! (%hs)\n", strWhy.c_str());
        return K_FAIL;
    }
    FILE *f = output.File();
    LogMessage(MeshLogPath(m_pContext), 1,
               L"# C3DObjectRaw::SaveTo3DXFile szFileName=\"%ls\"\n", szFileName);

    bool bOk = true;
    // 256 + 16 + 68 = 340 bytes, the fixed part of a block with every flag. The 20-byte header is
    // built in the same buffer first.
    uint8_t aby[V3_NAME_UNITS * 2 + 16 + MATERIAL_FLOATS * 4];
    PutU32(aby, m->dwNumSubObj);
    PutU32(aby + 4, m->dwNbTotalVertex);
    PutU32(aby + 8, m->dwNbTotalIndex);
    PutU32(aby + 12, 3);
    // Includes all five vertex parts, names and materials, so the layout below must always write
    // each of them.
    PutU32(aby + 16, MESH_3DX_WRITTEN);
    bOk = fwrite(aby, 1, HEADER_BYTES, f) == HEADER_BYTES;

    std::vector<uint8_t> buffer(BATCH_BYTES);
    constexpr uint32_t VERTEX_BYTES = 40;
    for (uint32_t i = 0; bOk && i < m->dwNumSubObj; ++i)
    {
        const SSubObjectRecord &r = m->pSubObjects[i];
        WideToUtf16Le(m->pszTextureNames[i], aby, V3_NAME_UNITS);
        uint8_t *p = aby + V3_NAME_UNITS * 2;
        PutU32(p, r.dwCullMode);
        PutU32(p + 4, r.dwPrimitiveType);
        PutU32(p + 8, r.dwNumVertices);
        PutU32(p + 12, r.dwNumIndices);
        for (uint32_t k = 0; k < MATERIAL_FLOATS; ++k)
            PutF32(p + 16 + 4 * k, m->pMaterials[i].afValue[k]);
        // The whole buffer goes out at once, in the order ReadBlock expects: name, four values,
        // material. A short write clears bOk, which ends this and the following loops.
        bOk = fwrite(aby, 1, sizeof(aby), f) == sizeof(aby);

        const uint32_t dwPerBatch = (uint32_t)(BATCH_BYTES / VERTEX_BYTES);
        for (uint32_t dwDone = 0; bOk && dwDone < r.dwNumVertices;)
        {
            const uint32_t n = (r.dwNumVertices - dwDone < dwPerBatch) ? r.dwNumVertices - dwDone : dwPerBatch;
            uint8_t *q = buffer.data();
            for (uint32_t k = 0; k < n; ++k, q += VERTEX_BYTES)
            {
                // Position in the mesh's arrays: base 100 with 3276 vertices done and k = 2 gives
                // vertex 3378.
                const size_t v = (size_t)r.dwBaseVertex + dwDone + k;
                for (int c = 0; c < 3; ++c)
                {
                    PutF32(q + 4 * c, m->pPositions[3 * v + c]);
                    PutF32(q + 12 + 4 * c, m->pNormals[3 * v + c]);
                }
                PutU32(q + 24, m->pColors[v]);
                PutU32(q + 28, m->pSpeculars[v]);
                PutF32(q + 32, m->pTexCoords[2 * v]);
                PutF32(q + 36, m->pTexCoords[2 * v + 1]);
            }
            bOk = fwrite(buffer.data(), VERTEX_BYTES, n, f) == n;
            dwDone += n;
        }
        const uint32_t dwPerIndexBatch = (uint32_t)(BATCH_BYTES / 4);
        for (uint32_t dwDone = 0; bOk && dwDone < r.dwNumIndices;)
        {
            const uint32_t n =
                (r.dwNumIndices - dwDone < dwPerIndexBatch) ? r.dwNumIndices - dwDone : dwPerIndexBatch;
            // Written as held in memory, relative to the block's base vertex, which is how
            // ReadIndices checks them.
            for (uint32_t k = 0; k < n; ++k)
                PutU32(buffer.data() + 4 * k, m->pIndices[r.dwStartIndex + dwDone + k]);
            bOk = fwrite(buffer.data(), 4, n, f) == n;
            dwDone += n;
        }
    }
    // A full disk must not pass for a written mesh.
    if (!bOk || !output.Commit(&strWhy))
    {
        // Commit runs only if every write succeeded, so strWhy carries its reason only in that
        // case; otherwise the fixed text is logged.
        LogMessage(MeshLogPath(m_pContext), 1, L"# C3DObjectRaw::SaveTo3DXFile failed! (%hs)\n",
                   bOk ? strWhy.c_str() : "a write failed");
        return K_FAIL;
    }
    return K_OK;
}
