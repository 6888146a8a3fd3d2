// Factories of the OpenGL ES engine and their list bookkeeping. The object, index buffer,
// texture and stencil-shadow classes are not part of the engine yet: until they are, every
// factory returns none and the delete operations only see what is listed.
#include "engine/gles/C3DEngineGLES.h"

namespace
{
constexpr uint32_t OBJECT_CLASS_BITS = 0x2 | 0x4 | 0x8 | 0x10;
}

C3DObject *C3DEngineGLES::CreateObject(uint32_t dwTypeFlags, uint32_t dwRenderFlags)
{
    if (!(dwTypeFlags & OBJECT_CLASS_BITS))
        return nullptr;
    return nullptr;
}

KRESULT C3DEngineGLES::DeleteObject(C3DObject *pObject)
{
    if (!pObject)
        return K_FAIL;
    // Still referenced elsewhere, or not made here.
    if (!m_plistObjects.Release(pObject, false))
        return K_FAIL;
    return DestroyObjectEntry(pObject);
}

C3DIndexBuffer *C3DEngineGLES::CreateIndexBuffer(uint32_t dwFirst, uint32_t dwSecond, uint32_t dwIndexType)
{
    if (dwIndexType != INDEX_BUFFER_16 && dwIndexType != INDEX_BUFFER_32)
        return nullptr;
    return nullptr;
}

KRESULT C3DEngineGLES::DeleteIndexBuffer(C3DIndexBuffer *pBuffer)
{
    if (!pBuffer)
        return K_FAIL;
    if (!m_plistObjectsIndex.Remove(pBuffer))
        return K_OK;
    return DestroyIndexBufferEntry(pBuffer);
}

C3DTexture *C3DEngineGLES::CreateTexture(uint32_t dwCreationFlags, uint32_t dwTextureFlags) { return nullptr; }

KRESULT C3DEngineGLES::DeleteTexture(C3DTexture *pTexture)
{
    if (!pTexture)
        return K_FAIL;
    // Shared: it lives on for its other users.
    if (!m_plistTextures.Release(pTexture, false))
        return K_OK;
    return DestroyTextureEntry(pTexture);
}

KRESULT C3DEngineGLES::Reserved1() { return K_OK; }

KRESULT C3DEngineGLES::Reserved2() { return K_FAIL; }

C3DStencilShadow *C3DEngineGLES::CreateStencilShadow(uint32_t dwCount, uint32_t dwValue) { return nullptr; }

KRESULT C3DEngineGLES::DeleteStencilShadow(C3DStencilShadow *pShadow)
{
    if (!pShadow)
        return K_FAIL;
    if (!m_plistShaders.Release(pShadow, false))
        return K_OK;
    return DestroyShadowEntry(pShadow);
}

KRESULT C3DEngineGLES::Reserved3() { return K_FAIL; }

KRESULT C3DEngineGLES::DestroyObjectEntry(C3DObject *pObject) { return K_OK; }

KRESULT C3DEngineGLES::DestroyIndexBufferEntry(C3DIndexBuffer *pBuffer) { return K_OK; }

KRESULT C3DEngineGLES::DestroyTextureEntry(C3DTexture *pTexture) { return K_OK; }

KRESULT C3DEngineGLES::DestroyShadowEntry(C3DStencilShadow *pShadow) { return K_OK; }
