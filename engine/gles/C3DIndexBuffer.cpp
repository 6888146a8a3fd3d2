/*
 * Keeps the table of sub-object records and the index count, while its index and draw methods do
 * nothing until a derived class overrides them. InitConstruct sizes the table, SetSubObjectRecord
 * fills it, and readers go through GetSubObjectRecord, whose bounds check guards the other
 * accessors too. The table belongs to the buffer and is freed on Unload, on destruction and before
 * each new InitConstruct.
 */
#include "engine/gles/C3DIndexBuffer.h"

#include <cstdlib>

C3DIndexBuffer::C3DIndexBuffer()
    : m_pContext(nullptr), m_dwType(0), m_pSubObjects(nullptr), m_dwNumSubObj(0), m_dwNumIndices(0)
{
}

C3DIndexBuffer::~C3DIndexBuffer() { FreeSubObjects(); }

void C3DIndexBuffer::FreeSubObjects()
{
    free(m_pSubObjects);
    m_pSubObjects = nullptr;
    // The count is cleared with the pointer so that no index passes the bounds check afterwards.
    m_dwNumSubObj = 0;
}

KRESULT C3DIndexBuffer::Load(CWorldContext *pContext)
{
    m_pContext = pContext;
    return K_OK;
}

KRESULT C3DIndexBuffer::Unload()
{
    FreeSubObjects();
    return K_OK;
}

void *C3DIndexBuffer::GetIndexData() { return nullptr; }

KRESULT C3DIndexBuffer::Draw(const SSubObjectRecord *pRecord) { return K_OK; }

KRESULT C3DIndexBuffer::InitConstruct(uint32_t dwNumSubObj, uint32_t dwNumIndices)
{
    FreeSubObjects();
    m_dwNumIndices = dwNumIndices;
    if (dwNumSubObj)
    {
        m_pSubObjects = static_cast<SSubObjectRecord *>(calloc(dwNumSubObj, sizeof(SSubObjectRecord)));
        if (!m_pSubObjects)
            return K_FAIL;
    }
    // Set only after the allocation succeeded. On failure the count stays at the zero left by
    // FreeSubObjects, matching the null table.
    m_dwNumSubObj = dwNumSubObj;
    return K_OK;
}

void C3DIndexBuffer::Lock() {}

void C3DIndexBuffer::SetIndex(uint32_t dwIndex, uint32_t dwValue) {}

uint32_t C3DIndexBuffer::GetIndex(uint32_t dwIndex) { return (uint32_t)-1; }

void C3DIndexBuffer::Unlock() {}

// The pointer goes into the table itself, so it is valid only until the next InitConstruct or
// Unload.
SSubObjectRecord *C3DIndexBuffer::GetSubObjectRecord(uint32_t dwIndex)
{
    if (!m_pSubObjects || dwIndex >= m_dwNumSubObj)
        return nullptr;
    return &m_pSubObjects[dwIndex];
}

KRESULT C3DIndexBuffer::GetSubObjectInfo(uint32_t dwIndex, uint32_t *pBaseVertex, uint32_t *pNumVertices,
                                         uint32_t *pStartIndex, uint32_t *pNumIndices, uint32_t *pNumPrimitives,
                                         uint32_t *pPrimitiveType, uint32_t *pCullMode, uint32_t *pId)
{
    const SSubObjectRecord *r = GetSubObjectRecord(dwIndex);
    if (!r)
        return K_FAIL;
    // Each output is optional, and none is written when the record does not exist.
    if (pBaseVertex)
        *pBaseVertex = r->dwBaseVertex;
    if (pNumVertices)
        *pNumVertices = r->dwNumVertices;
    if (pStartIndex)
        *pStartIndex = r->dwStartIndex;
    if (pNumIndices)
        *pNumIndices = r->dwNumIndices;
    if (pNumPrimitives)
        *pNumPrimitives = r->dwNumPrimitives;
    if (pPrimitiveType)
        *pPrimitiveType = r->dwPrimitiveType;
    if (pCullMode)
        *pCullMode = r->dwCullMode;
    if (pId)
        *pId = r->dwId;
    return K_OK;
}

KRESULT C3DIndexBuffer::SetSubObjectRecord(uint32_t dwIndex, uint32_t dwBaseVertex, uint32_t dwNumVertices,
                                           uint32_t dwStartIndex, uint32_t dwNumIndices, uint32_t dwNumPrimitives,
                                           uint32_t dwPrimitiveType, uint32_t dwCullMode, uint32_t dwId)
{
    SSubObjectRecord *r = GetSubObjectRecord(dwIndex);
    if (!r)
        return K_FAIL;
    // With the default id a record names itself, so record 3 is drawn at position 3.
    r->dwId = (dwId == (uint32_t)-1) ? dwIndex : dwId;
    r->dwBaseVertex = dwBaseVertex;
    r->dwNumVertices = dwNumVertices;
    r->dwStartIndex = dwStartIndex;
    r->dwNumIndices = dwNumIndices;
    r->dwNumPrimitives = dwNumPrimitives;
    r->dwPrimitiveType = dwPrimitiveType;
    r->dwCullMode = dwCullMode;
    return K_OK;
}

void C3DIndexBuffer::SetDefaultIndices()
{
    // The buffer must be locked first, as the GLES classes drop writes made without a lock. In a
    // 16-bit buffer index 65536 would be stored as 0.
    for (uint32_t i = 0; i < m_dwNumIndices; ++i)
        SetIndex(i, i);
}

// Strips and fans share vertices between neighbours: 4 triangles take 4 + 2 = 6 indices as a strip
// but 4 * 3 = 12 as a list. Likewise 4 lines take 5 indices as a strip and 8 as a list.
uint32_t IndexCountForPrimitives(uint32_t dwPrimitiveType, uint32_t dwNumPrimitives)
{
    switch (dwPrimitiveType)
    {
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN:
        return dwNumPrimitives + 2;
    case PRIMITIVE_TRIANGLE_LIST:
        return dwNumPrimitives * 3;
    case PRIMITIVE_LINE_LIST:
        return dwNumPrimitives * 2;
    case PRIMITIVE_LINE_STRIP:
        return dwNumPrimitives + 1;
    case PRIMITIVE_POINT_LIST:
        return dwNumPrimitives;
    default:
        return 0;
    }
}
