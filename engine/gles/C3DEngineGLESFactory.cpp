// Factories of the OpenGL ES engine and their list bookkeeping.
#include "engine/gles/C3DEngineGLES.h"

#include <new>

#include "engine/gles/C3DIndexBufferGLES.h"
#include "engine/gles/C3DObjectGLESMesh.h"
#include "engine/gles/C3DObjectGLESPointSprite.h"
#include "engine/gles/C3DObjectGLESScreen.h"
#include "engine/gles/C3DTextureGLES.h"
#include "engine/shadow/C3DStencilShadow.h"

namespace
{
// Makes and destroys the engine's objects, index buffers, textures and stencil shadows. A Create
// function allocates without throwing, fills in type and flags where the class has them, calls
// Load, and enters the result in its list last, so a failure on the way ends in a delete and a
// null return. A Delete function asks the list first, and goes on to the matching Destroy
// function, which unloads and frees, if the list lets the entry go. Objects, textures and shadows
// are counted by reference in their lists; index buffers are simply removed.
constexpr uint32_t OBJECT_CLASS_BITS = 0x2 | 0x4 | 0x8 | 0x10;
}

C3DObject *C3DEngineGLES::CreateObject(uint32_t dwTypeFlags, uint32_t dwRenderFlags)
{
    if (!(dwTypeFlags & OBJECT_CLASS_BITS))
        return nullptr;
    // The first class bit present chooses.
    C3DObject *pObject;
    // The tests run from the lowest bit up, so 0x6 gives a C3DObjectGLESMesh and 0x18 a
    // C3DObjectGLESPointSprite.
    if (dwTypeFlags & 0x2)
        pObject = new (std::nothrow) C3DObjectGLESMesh();
    else if (dwTypeFlags & 0x4)
        pObject = new (std::nothrow) C3DObjectGLESMesh2();
    else if (dwTypeFlags & 0x8)
        pObject = new (std::nothrow) C3DObjectGLESPointSprite();
    else
        pObject = new (std::nothrow) C3DObjectGLESScreen();
    if (!pObject)
        return nullptr;
    // Type, flags and engine are set before Load, which can therefore rely on them.
    pObject->m_dwType = dwTypeFlags;
    pObject->m_dwRenderFlags = dwRenderFlags;
    pObject->SetEngine(this);
    if (KFailed(pObject->Load(m_pContext)))
    {
        delete pObject;
        return nullptr;
    }
    // Bit 0 is no class bit; it goes to the list as its own argument. A type of 0x3 makes a mesh
    // and passes 1, while 0x1 alone was refused at the top.
    if (!m_plistObjects.AddTailRef(pObject, dwTypeFlags & 1))
    {
        // Load has succeeded by now, so it is undone before the delete.
        pObject->Unload();
        delete pObject;
        return nullptr;
    }
    return pObject;
}

// Answers K_FAIL when the list keeps the object, where the other Delete functions answer K_OK in
// that case.
KRESULT C3DEngineGLES::DeleteObject(C3DObject *pObject)
{
    if (!pObject || !(pObject->m_dwType & (0x2 | 0x4 | 0x8 | 0x10)))
        return K_FAIL;
    // Still referenced elsewhere, or not made here.
    if (!m_plistObjects.Release(pObject, false))
        return K_FAIL;
    return DestroyObjectEntry(pObject);
}

C3DIndexBuffer *C3DEngineGLES::CreateIndexBuffer(uint32_t dwFirst, uint32_t dwSecond, uint32_t dwIndexType)
{
    C3DIndexBuffer *pBuffer;
    if (dwIndexType == INDEX_BUFFER_16)
        pBuffer = new (std::nothrow) C3DIndexBufferGLES16();
    else if (dwIndexType == INDEX_BUFFER_32)
        pBuffer = new (std::nothrow) C3DIndexBufferGLES32();
    else
        return nullptr;
    if (!pBuffer)
        return nullptr;
    pBuffer->m_dwType = dwIndexType;
    // The order of the two tests matters: a buffer whose Load failed does not reach the list.
    if (KFailed(pBuffer->Load(m_pContext)) || !m_plistObjectsIndex.AddTail(pBuffer))
    {
        delete pBuffer;
        return nullptr;
    }
    return pBuffer;
}

KRESULT C3DEngineGLES::DeleteIndexBuffer(C3DIndexBuffer *pBuffer)
{
    if (!pBuffer || (pBuffer->m_dwType != INDEX_BUFFER_16 && pBuffer->m_dwType != INDEX_BUFFER_32))
        return K_FAIL;
    if (!m_plistObjectsIndex.Remove(pBuffer))
        return K_OK;
    return DestroyIndexBufferEntry(pBuffer);
}

C3DTexture *C3DEngineGLES::CreateTexture(uint32_t dwCreationFlags, uint32_t dwTextureFlags)
{
    C3DTextureGLES *pTexture = new (std::nothrow) C3DTextureGLES();
    if (!pTexture)
        return nullptr;
    pTexture->m_dwCreationFlags = dwCreationFlags;
    pTexture->m_dwTextureFlags = dwTextureFlags;
    // Until the first frame has been presented the upload may wait; AfterFirstFrame clears this
    // flag and loads what is pending.
    pTexture->m_bDeferUpload = !m_bPresented;
    if (KFailed(pTexture->Load(m_pContext)) || !m_plistTextures.AddTailRef(pTexture, dwCreationFlags & 1))
    {
        delete pTexture;
        return nullptr;
    }
    return pTexture;
}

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

// Shadows are kept in m_plistShaders, and the list's last argument is fixed at 0 because no
// creation flags come in here.
C3DStencilShadow *C3DEngineGLES::CreateStencilShadow(uint32_t dwCount, uint32_t dwValue)
{
    C3DStencilShadowGLES *pShadow = new (std::nothrow) C3DStencilShadowGLES(m_pContext);
    if (!pShadow)
        return nullptr;
    pShadow->SetEngine(this);
    if (KFailed(pShadow->Load(dwCount, dwValue)) || !m_plistShaders.AddTailRef(pShadow, 0))
    {
        delete pShadow;
        return nullptr;
    }
    return pShadow;
}

KRESULT C3DEngineGLES::DeleteStencilShadow(C3DStencilShadow *pShadow)
{
    if (!pShadow)
        return K_FAIL;
    if (!m_plistShaders.Release(pShadow, false))
        return K_OK;
    return DestroyShadowEntry(pShadow);
}

KRESULT C3DEngineGLES::Reserved3() { return K_FAIL; }

KRESULT C3DEngineGLES::DestroyObjectEntry(C3DObject *pObject)
{
    // The result is taken before the delete, so a failed Unload is reported although the object is
    // gone either way.
    KRESULT r = pObject->Unload();
    delete pObject;
    return r;
}

KRESULT C3DEngineGLES::DestroyIndexBufferEntry(C3DIndexBuffer *pBuffer)
{
    KRESULT r = pBuffer->Unload();
    delete pBuffer;
    return r;
}

KRESULT C3DEngineGLES::DestroyTextureEntry(C3DTexture *pTexture)
{
    KRESULT r = pTexture->Unload();
    delete pTexture;
    return r;
}

KRESULT C3DEngineGLES::DestroyShadowEntry(C3DStencilShadow *pShadow)
{
    KRESULT r = pShadow->Unload();
    delete pShadow;
    return r;
}
