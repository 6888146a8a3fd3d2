// Index buffers: the indices of an object and its sub-object records. The renderer-neutral base
// keeps the records and counts only; the OpenGL ES classes add a 16-bit or 32-bit index array
// and the indexed draw call.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"

struct CWorldContext;

// One run of indices drawn with one primitive type and cull mode.
struct SSubObjectRecord
{
    uint32_t dwId;            // draw order: draw position i uses the record named by record i's id
    uint32_t dwBaseVertex;    // the vertex arrays are bound from this vertex on
    uint32_t dwNumVertices;   // vertices used (statistics)
    uint32_t dwStartIndex;
    uint32_t dwNumIndices;
    uint32_t dwNumPrimitives;
    uint32_t dwPrimitiveType; // PRIMITIVE_*
    uint32_t dwCullMode;      // CULL_*
};
static_assert(sizeof(SSubObjectRecord) == 32, "eight 32-bit values");

enum : uint32_t
{
    PRIMITIVE_TRIANGLE_STRIP = 0,
    PRIMITIVE_TRIANGLE_LIST = 1,
    PRIMITIVE_TRIANGLE_FAN = 2,
    PRIMITIVE_LINE_LIST = 3,
    PRIMITIVE_LINE_STRIP = 4,
    PRIMITIVE_POINT_LIST = 5,
};

enum : uint32_t
{
    CULL_NONE = 0,
    CULL_CW = 1,  // clockwise front faces, back faces culled
    CULL_CCW = 2, // counter-clockwise front faces, back faces culled
};

class C3DIndexBuffer
{
public:
    C3DIndexBuffer();
    virtual ~C3DIndexBuffer();

    virtual KRESULT Load(CWorldContext *pContext);
    virtual KRESULT Unload();
    virtual void *GetIndexData();
    virtual KRESULT Draw(const SSubObjectRecord *pRecord);
    // Sizes the record table (zeroed); the GLES classes also replace the index array.
    virtual KRESULT InitConstruct(uint32_t dwNumSubObj, uint32_t dwNumIndices);
    // Index access is valid between Lock and Unlock only; indices outside the array are ignored.
    virtual void Lock();
    virtual void SetIndex(uint32_t dwIndex, uint32_t dwValue);
    virtual uint32_t GetIndex(uint32_t dwIndex); // (uint32_t)-1 without an index array
    virtual void Unlock();
    virtual SSubObjectRecord *GetSubObjectRecord(uint32_t dwIndex); // null outside the table
    virtual KRESULT GetSubObjectInfo(uint32_t dwIndex, uint32_t *pBaseVertex, uint32_t *pNumVertices,
                                     uint32_t *pStartIndex, uint32_t *pNumIndices, uint32_t *pNumPrimitives,
                                     uint32_t *pPrimitiveType, uint32_t *pCullMode, uint32_t *pId);

    // Writes record i; an id of (uint32_t)-1 stores i itself.
    KRESULT SetSubObjectRecord(uint32_t dwIndex, uint32_t dwBaseVertex, uint32_t dwNumVertices, uint32_t dwStartIndex,
                               uint32_t dwNumIndices, uint32_t dwNumPrimitives, uint32_t dwPrimitiveType,
                               uint32_t dwCullMode, uint32_t dwId);
    // Index i = i for every index.
    void SetDefaultIndices();

    CWorldContext *m_pContext;
    uint32_t m_dwType; // INDEX_BUFFER_16 or INDEX_BUFFER_32 (engine/C3DEngine.h)
    SSubObjectRecord *m_pSubObjects;
    uint32_t m_dwNumSubObj;
    uint32_t m_dwNumIndices;

    C3DIndexBuffer(const C3DIndexBuffer &) = delete;
    C3DIndexBuffer &operator=(const C3DIndexBuffer &) = delete;

protected:
    void FreeSubObjects();
};

// The common layer of the two OpenGL ES index buffers.
class C3DIndexBufferGLES : public C3DIndexBuffer
{
};

// Number of indices the indexed draw takes for a primitive type and count; 0 for an unknown type.
uint32_t IndexCountForPrimitives(uint32_t dwPrimitiveType, uint32_t dwNumPrimitives);
