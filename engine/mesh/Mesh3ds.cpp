// 3DS files through lib3ds: one sub-object (bucket) per material of the file, filled from the
// meshes that the keyframer's top-level object nodes name, or, in a file without a node list
// (many exporters write none), from every mesh in file order. Faces without a known material are
// dropped. A bucket holds at most 65535 vertices (16-bit indices). Points are turned from the
// file's right-handed z-up space into the engine's left-handed y-up one (y and z exchanged).
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/mesh/C3DObjectRaw.h"
#include "engine/mesh/Mesh3dsCheck.h"
#include "engine/mesh/MeshText.h"
#include "platform/PlatformFiles.h"
#include "core/CWorldContext.h"
#include "core/Log.h"

namespace
{
constexpr uint32_t BUCKET_MAX_VERTICES = 0xFFFF;

struct SBucket
{
    std::vector<std::pair<const Lib3dsMesh *, uint32_t>> aVertices; // (mesh, point number)
    std::unordered_map<uint64_t, uint16_t> mapVertices;
    std::vector<uint16_t> aIndices;
};

uint8_t Channel(float f)
{
    // Out-of-range and NaN channels would be undefined as integers.
    if (!(f > 0.0f))
        return 0;
    const float v = f * 255.0f;
    return v >= 255.0f ? 255 : (uint8_t)v;
}

uint32_t PackRgba(const float *c)
{
    return ((uint32_t)Channel(c[3]) << 24) | ((uint32_t)Channel(c[0]) << 16) | ((uint32_t)Channel(c[1]) << 8) |
           Channel(c[2]);
}

class C3dsCollector
{
public:
    explicit C3dsCollector(Lib3dsFile *f) : m_pFile(f)
    {
        for (Lib3dsMaterial *p = f->materials; p; p = p->next)
            m_aMaterials.push_back(p);
        m_aBuckets.resize(m_aMaterials.size());
    }

    int MaterialIndex(const char *szName) const
    {
        if (!szName[0])
            return -1;
        for (size_t i = 0; i < m_aMaterials.size(); ++i)
            if (strncmp(m_aMaterials[i]->name, szName, sizeof(m_aMaterials[i]->name)) == 0)
                return (int)i;
        return -1;
    }

    Lib3dsMesh *MeshByName(const char *szName) const
    {
        for (Lib3dsMesh *p = m_pFile->meshes; p; p = p->next)
            if (strncmp(p->name, szName, sizeof(p->name)) == 0)
                return p;
        return nullptr;
    }

    bool AddMesh(const Lib3dsMesh *pMesh)
    {
        for (uint32_t fi = 0; fi < pMesh->faces; ++fi)
        {
            const Lib3dsFace &face = pMesh->faceL[fi];
            char szMaterial[sizeof(face.material) + 1];
            memcpy(szMaterial, face.material, sizeof(face.material));
            szMaterial[sizeof(face.material)] = 0;
            const int b = MaterialIndex(szMaterial);
            if (b < 0)
                continue;
            // A face must name points that the mesh has.
            for (int k = 0; k < 3; ++k)
                if (face.points[k] >= pMesh->points)
                    return false;
            SBucket &bucket = m_aBuckets[(size_t)b];
            for (int k = 0; k < 3; ++k)
            {
                // Pointers keep their low 48 bits unique; the point number fills the low 16.
                const uint64_t key = ((uint64_t)(uintptr_t)pMesh << 16) | face.points[k];
                auto it = bucket.mapVertices.find(key);
                uint16_t v;
                if (it != bucket.mapVertices.end())
                {
                    v = it->second;
                }
                else
                {
                    if (bucket.aVertices.size() >= BUCKET_MAX_VERTICES)
                        return false;
                    v = (uint16_t)bucket.aVertices.size();
                    bucket.aVertices.emplace_back(pMesh, face.points[k]);
                    bucket.mapVertices.emplace(key, v);
                }
                bucket.aIndices.push_back(v);
            }
        }
        return true;
    }

    bool Collect()
    {
        if (!m_pFile->nodes)
        {
            for (const Lib3dsMesh *p = m_pFile->meshes; p; p = p->next)
                if (!AddMesh(p))
                    return false;
            return true;
        }
        for (const Lib3dsNode *n = m_pFile->nodes; n; n = n->next)
        {
            if (n->type != LIB3DS_OBJECT_NODE)
                continue;
            char szMorph[sizeof(n->data.object.morph) + 1], szName[sizeof(n->name) + 1];
            memcpy(szMorph, n->data.object.morph, sizeof(n->data.object.morph));
            szMorph[sizeof(szMorph) - 1] = 0;
            memcpy(szName, n->name, sizeof(n->name));
            szName[sizeof(szName) - 1] = 0;
            const Lib3dsMesh *pMesh = MeshByName(szMorph);
            if (!pMesh && strcmp(szName, "$$$DUMMY") != 0)
                pMesh = MeshByName(szName);
            if (pMesh && !AddMesh(pMesh))
                return false;
        }
        return true;
    }

    Lib3dsFile *m_pFile;
    std::vector<Lib3dsMaterial *> m_aMaterials;
    std::vector<SBucket> m_aBuckets;
};

// lib3ds reads through these from a memory block. It asks for the error state after reading a
// chunk header: a short read is reported there (the missing bytes read as zeros).
struct SMemoryIo
{
    const uint8_t *p;
    long n, pos;
    bool bShort;
};
Lib3dsBool IoError(void *self) { return static_cast<SMemoryIo *>(self)->bShort ? LIB3DS_TRUE : LIB3DS_FALSE; }
long IoSeek(void *self, long offset, Lib3dsIoSeek origin)
{
    SMemoryIo *m = static_cast<SMemoryIo *>(self);
    long base = origin == LIB3DS_SEEK_SET ? 0 : origin == LIB3DS_SEEK_CUR ? m->pos : m->n;
    if (offset > 0 ? base > m->n - offset : base + offset < 0)
        return -1;
    m->pos = base + offset;
    return 0;
}
long IoTell(void *self) { return static_cast<SMemoryIo *>(self)->pos; }
size_t IoRead(void *self, void *buffer, size_t size)
{
    SMemoryIo *m = static_cast<SMemoryIo *>(self);
    const size_t nLeft = m->pos < m->n ? (size_t)(m->n - m->pos) : 0;
    const size_t n = size < nLeft ? size : nLeft;
    memcpy(buffer, m->p + m->pos, n);
    memset(static_cast<uint8_t *>(buffer) + n, 0, size - n);
    m->pos += (long)n;
    m->bShort = n < size;
    return n;
}
size_t IoWrite(void *, const void *, size_t) { return 0; }
} // namespace

KRESULT C3DObjectRaw::Read3DS(Lib3dsFile *pFile)
{
    if (!pFile)
        return K_FAIL;
    C3dsCollector collector(pFile);
    if (!collector.Collect())
    {
        LogMessage(MeshLogPath(m_pContext), 1,
                   L"# C3DObjectRaw::Read3DS a face names a missing point, or a material holds more than 65535 "
                   L"vertices\n");
        return K_FAIL;
    }
    uint64_t nVertices = 0, nIndices = 0;
    for (const SBucket &b : collector.m_aBuckets)
    {
        nVertices += b.aVertices.size();
        nIndices += b.aIndices.size();
    }
    const uint32_t dwBuckets = (uint32_t)collector.m_aBuckets.size();
    Release();
    if (nVertices > MESH_MAX_VERTICES || nIndices > MESH_MAX_INDICES ||
        KFailed(Create(dwBuckets, (uint32_t)nVertices, (uint32_t)nIndices)))
        return K_FAIL;

    SRawMesh *m = m_pMesh;
    uint32_t dwBase = 0, dwStart = 0;
    for (uint32_t b = 0; b < dwBuckets; ++b)
    {
        const SBucket &bucket = collector.m_aBuckets[b];
        const Lib3dsMaterial *pMaterial = collector.m_aMaterials[b];
        const uint32_t dwColor = PackRgba(pMaterial->diffuse), dwSpecular = PackRgba(pMaterial->specular);
        const char *szTexture = pMaterial->texture1_map.name;
        const size_t nTexture = strnlen(szTexture, sizeof(pMaterial->texture1_map.name));
        for (size_t i = 0; i < nTexture && i < K_MAX_PATH - 1; ++i)
            m->pszTextureNames[b][i] = (wchar_t)(unsigned char)szTexture[i];
        for (size_t i = 0; i < bucket.aVertices.size(); ++i)
        {
            const size_t v = dwBase + i;
            const Lib3dsMesh *pMesh = bucket.aVertices[i].first;
            const uint32_t dwPoint = bucket.aVertices[i].second;
            // 3DS scenes are right-handed with z up; the engine is left-handed with y up.
            // Exchanging y and z turns one into the other, so the model stands as it stood for
            // its author and its pictures read as they did, the front view looking along +z.
            const float *p = pMesh->pointL[dwPoint].pos;
            float *q = m->pPositions + 3 * v;
            q[0] = p[0], q[1] = p[2], q[2] = p[1];
            m->pColors[v] = dwColor;
            m->pSpeculars[v] = dwSpecular;
            if (pMesh->texelL && dwPoint < pMesh->texels)
            {
                m->pTexCoords[2 * v] = pMesh->texelL[dwPoint][0];
                m->pTexCoords[2 * v + 1] = 1.0f - pMesh->texelL[dwPoint][1];
            }
        }
        // The exchange mirrors the winding: each face's last two corners change places, so that
        // normals computed from the triangles still point out of the model.
        for (size_t i = 0; i + 2 < bucket.aIndices.size(); i += 3)
        {
            m->pIndices[dwStart + i] = bucket.aIndices[i];
            m->pIndices[dwStart + i + 1] = bucket.aIndices[i + 2];
            m->pIndices[dwStart + i + 2] = bucket.aIndices[i + 1];
        }
        const uint32_t V = (uint32_t)bucket.aVertices.size(), I = (uint32_t)bucket.aIndices.size();
        m->pSubObjects[b] = {b, dwBase, V, dwStart, I, I / 3, PRIMITIVE_TRIANGLE_LIST, CULL_NONE};
        dwBase += V;
        dwStart += I;
    }
    return K_OK;
}

KRESULT C3DObjectRaw::Read3DSPath(const char *szPath)
{
    // Read once, through the regular-file open: lib3ds only reads the checked copy.
    FILE *f = nullptr;
    if (PlatformOpenRegular(szPath, &f, nullptr, nullptr) != PLATFORM_OPENED)
        return K_FAIL;
    std::vector<uint8_t> bytes;
    const bool bRead = ReadRestOfStream(f, &bytes);
    fclose(f);
    return bRead ? Read3DSMemory(bytes.data(), bytes.size()) : K_FAIL;
}

KRESULT C3DObjectRaw::Read3DSMemory(const void *pData, size_t nSize)
{
    std::vector<uint8_t> copy;
    if (!pData || nSize > 0x7FFFFFFF || !Check3dsFile(pData, nSize, &copy))
        return K_FAIL;
    SMemoryIo mem = {copy.data(), (long)copy.size(), 0, false};
    Lib3dsIo *io = lib3ds_io_new(&mem, IoError, IoSeek, IoTell, IoRead, IoWrite);
    if (!io)
        return K_FAIL;
    Lib3dsFile *pFile = lib3ds_file_new();
    KRESULT r = K_FAIL;
    if (pFile && lib3ds_file_read(pFile, io))
        r = Read3DS(pFile);
    if (pFile)
        lib3ds_file_free(pFile);
    lib3ds_io_free(io);
    return r;
}
