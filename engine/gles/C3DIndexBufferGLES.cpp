/*
 * Keeps an object's indices in client memory as 16-bit or 32-bit values and draws runs of them.
 * One template holds the logic for both widths, and the two small classes at the end only record
 * which width they are. InitConstruct allocates the array, Lock opens it for SetIndex and
 * GetIndex, and Draw passes GL a pointer into it. The index count is kept in step with the array,
 * because the bounds checks depend on it.
 */
#include "engine/gles/C3DIndexBufferGLES.h"

#include <cstdlib>


#include "engine/C3DEngine.h"
#include "engine/gles/C3DStateGLES.h"
#include "engine/gles/C3DGL.h"

#ifndef GL_UNSIGNED_INT
#define GL_UNSIGNED_INT 0x1405
#endif

namespace
{
template <class TIndex> constexpr GLenum IndexType();
template <> constexpr GLenum IndexType<uint16_t>() { return GL_UNSIGNED_SHORT; }
template <> constexpr GLenum IndexType<uint32_t>() { return GL_UNSIGNED_INT; }

// The table follows the PRIMITIVE_* order and is not range-checked here; Draw rejects larger types
// before calling.
GLenum GLMode(uint32_t dwPrimitiveType)
{
    static const GLenum s_aModes[] = {GL_TRIANGLE_STRIP, GL_TRIANGLES, GL_TRIANGLE_FAN,
                                      GL_LINES,          GL_LINE_STRIP, GL_POINTS};
    return s_aModes[dwPrimitiveType];
}
} // namespace

template <class TIndex>
C3DIndexBufferGLESArray<TIndex>::C3DIndexBufferGLESArray() : m_pIndices(nullptr), m_pCursor(nullptr)
{
}

template <class TIndex> C3DIndexBufferGLESArray<TIndex>::~C3DIndexBufferGLESArray() { free(m_pIndices); }

template <class TIndex> KRESULT C3DIndexBufferGLESArray<TIndex>::Unload()
{
    C3DIndexBuffer::Unload();
    free(m_pIndices);
    m_pIndices = nullptr;
    m_pCursor = nullptr;
    m_dwNumIndices = 0;
    return K_OK;
}

template <class TIndex> void *C3DIndexBufferGLESArray<TIndex>::GetIndexData() { return m_pIndices; }

template <class TIndex> KRESULT C3DIndexBufferGLESArray<TIndex>::Draw(const SSubObjectRecord *pRecord)
{
    // With nothing drawable the call still succeeds; failure is kept for a run that does not fit
    // the array.
    if (!pRecord || pRecord->dwPrimitiveType > PRIMITIVE_POINT_LIST || !m_pIndices)
        return K_OK;
    // The count follows from the primitives, not from the record's dwNumIndices. The check below
    // adds in 64 bits, as a 32-bit sum could wrap to a small number and pass.
    const uint32_t dwCount = IndexCountForPrimitives(pRecord->dwPrimitiveType, pRecord->dwNumPrimitives);
    // A record from a file may claim more indices than the array holds: GL would read past it.
    if ((uint64_t)pRecord->dwStartIndex + dwCount > m_dwNumIndices)
        return K_FAIL;
    GLStateSend();
    glDrawElements(GLMode(pRecord->dwPrimitiveType), (GLsizei)dwCount, IndexType<TIndex>(),
                   m_pIndices + pRecord->dwStartIndex);
    return K_OK;
}

template <class TIndex>
KRESULT C3DIndexBufferGLESArray<TIndex>::InitConstruct(uint32_t dwNumSubObj, uint32_t dwNumIndices)
{
    free(m_pIndices);
    m_pIndices = nullptr;
    m_pCursor = nullptr;
    if (KFailed(C3DIndexBuffer::InitConstruct(dwNumSubObj, dwNumIndices)))
    {
        // The old array is already gone, so the count must drop to 0 or later bounds checks would
        // pass against nothing.
        m_dwNumIndices = 0;
        return K_FAIL;
    }
    if (dwNumIndices)
    {
        m_pIndices = static_cast<TIndex *>(calloc(dwNumIndices, sizeof(TIndex)));
        if (!m_pIndices)
        {
            m_dwNumIndices = 0;
            return K_FAIL;
        }
    }
    return K_OK;
}

// The cursor doubles as the lock flag: while it is null, SetIndex does nothing and GetIndex
// returns -1.
template <class TIndex> void C3DIndexBufferGLESArray<TIndex>::Lock() { m_pCursor = m_pIndices; }

template <class TIndex> void C3DIndexBufferGLESArray<TIndex>::SetIndex(uint32_t dwIndex, uint32_t dwValue)
{
    if (m_pCursor && dwIndex < m_dwNumIndices)
        m_pCursor[dwIndex] = (TIndex)dwValue;
}

template <class TIndex> uint32_t C3DIndexBufferGLESArray<TIndex>::GetIndex(uint32_t dwIndex)
{
    if (!m_pCursor || dwIndex >= m_dwNumIndices)
        return (uint32_t)-1;
    return m_pCursor[dwIndex];
}

template <class TIndex> void C3DIndexBufferGLESArray<TIndex>::Unlock() { m_pCursor = nullptr; }

// The header declares these instantiations extern, so the template's member bodies are compiled
// here for both widths.
template class C3DIndexBufferGLESArray<uint16_t>;
template class C3DIndexBufferGLESArray<uint32_t>;

C3DIndexBufferGLES16::C3DIndexBufferGLES16() { m_dwType = INDEX_BUFFER_16; }

C3DIndexBufferGLES32::C3DIndexBufferGLES32() { m_dwType = INDEX_BUFFER_32; }
