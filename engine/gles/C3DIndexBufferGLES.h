// The OpenGL ES index buffers: a 16-bit (type 1) or 32-bit (type 2) index array drawn with
// glDrawElements from client memory. Indices are relative to the record's base vertex: the
// caller binds the vertex arrays from that vertex on. 32-bit indices rely on
// GL_OES_element_index_uint, which Mesa provides.
#pragma once
#include "engine/gles/C3DIndexBuffer.h"

template <class TIndex> class C3DIndexBufferGLESArray : public C3DIndexBufferGLES
{
public:
    C3DIndexBufferGLESArray();
    ~C3DIndexBufferGLESArray() override;

    KRESULT Unload() override;
    void *GetIndexData() override;
    // Draws nothing (and fails) when the run would read past the index array.
    KRESULT Draw(const SSubObjectRecord *pRecord) override;
    KRESULT InitConstruct(uint32_t dwNumSubObj, uint32_t dwNumIndices) override;
    void Lock() override;
    void SetIndex(uint32_t dwIndex, uint32_t dwValue) override; // 16-bit: the low 16 bits are kept
    uint32_t GetIndex(uint32_t dwIndex) override;
    void Unlock() override;

    TIndex *m_pIndices;
    TIndex *m_pCursor; // the array while locked, null otherwise
};

class C3DIndexBufferGLES16 : public C3DIndexBufferGLESArray<uint16_t>
{
public:
    C3DIndexBufferGLES16();
};

class C3DIndexBufferGLES32 : public C3DIndexBufferGLESArray<uint32_t>
{
public:
    C3DIndexBufferGLES32();
};

extern template class C3DIndexBufferGLESArray<uint16_t>;
extern template class C3DIndexBufferGLESArray<uint32_t>;
