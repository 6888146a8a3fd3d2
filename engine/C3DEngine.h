// The renderer-neutral 3D engine: it creates and deletes objects, index buffers, textures and
// stencil-shadow renderers, keeps each kind in a list so that whatever is alive at Unload is
// released (and reported as a leak), sends lights and fog, and frames every picture.
// Results: K_OK (or a stated value) for success, K_FAIL for failure; callers test for negative.
#pragma once
#include <cstdint>

#include "engine/C3DList.h"
#include "platform/KTypes.h"
#include "core/WorldTypes.h"

struct CWorldContext;
class C3DView;
class C3DObject;
class C3DTexture;
class C3DIndexBuffer;
class C3DStencilShadow;

// Index buffer types of CreateIndexBuffer.
constexpr uint32_t INDEX_BUFFER_16 = 1;
constexpr uint32_t INDEX_BUFFER_32 = 2;

class C3DEngine
{
public:
    C3DEngine();
    virtual ~C3DEngine();

    virtual KRESULT Load(CWorldContext *pContext, KWINDOW hWnd);
    // Releases every listed entry: objects first (they release their textures), then index
    // buffers, textures, shadow renderers and the stencil-shadow list.
    virtual KRESULT Unload();
    virtual KRESULT SetLight(uint32_t dwIndex) = 0;
    // SetLight(i) for i = 0 .. nCount - 1; -1 means both lights.
    virtual KRESULT SetLights(int32_t nCount);
    virtual KRESULT SetFog() = 0;
    virtual KRESULT BeginScene();
    virtual KRESULT EndScene();
    virtual C3DObject *CreateObject(uint32_t dwTypeFlags, uint32_t dwRenderFlags) = 0;
    virtual KRESULT DeleteObject(C3DObject *pObject) = 0;
    virtual C3DIndexBuffer *CreateIndexBuffer(uint32_t dwFirst, uint32_t dwSecond, uint32_t dwIndexType) = 0;
    virtual KRESULT DeleteIndexBuffer(C3DIndexBuffer *pBuffer) = 0;
    virtual C3DTexture *CreateTexture(uint32_t dwCreationFlags, uint32_t dwTextureFlags) = 0;
    virtual KRESULT DeleteTexture(C3DTexture *pTexture) = 0;
    virtual KRESULT Reserved1() = 0;
    virtual KRESULT Reserved2() = 0;
    virtual C3DStencilShadow *CreateStencilShadow(uint32_t dwCount, uint32_t dwValue) = 0;
    virtual KRESULT DeleteStencilShadow(C3DStencilShadow *pShadow) = 0;
    virtual KRESULT Reserved3() = 0;
    // Ends a scene drawn only so that GL prepares what drawing it needs: everything drawn and
    // finished, nothing presented. 0 in the base.
    virtual KRESULT EndSceneHidden();

    // Shared textures: with creation bit 0 set an equal listed texture (same flags, same name) is
    // referenced once more and returned; otherwise a new one is created and loaded. Null on failure.
    C3DTexture *GetTextureFromAddress(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const void *pData,
                                      uint32_t dwSize, const wchar_t *szName);
    C3DTexture *GetTextureFromPacker(uint32_t dwCreationFlags, uint32_t dwTextureFlags, SPackEntry *pEntry);
    C3DTexture *GetTextureFromFile(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const wchar_t *szPath);
    // One more reference on a listed texture for a further holder, which gives it back through
    // DeleteTexture; K_FAIL when the texture is not listed.
    KRESULT AddTextureReference(C3DTexture *pTexture);

    CWorldContext *m_pContext;
    C3DView *m_pView; // the renderer's view object; none in the base class
    C3DRefList m_plistObjects;
    C3DRefList m_plistTextures;
    C3DRefList m_plistShaders;
    C3DRefList m_listStencilShadow;
    C3DList m_plistObjectsIndex;

    C3DEngine(const C3DEngine &) = delete;
    C3DEngine &operator=(const C3DEngine &) = delete;

protected:
    // Unload and delete one listed entry; the result is the entry's Unload result. The entry
    // classes belong to the renderer, so the renderer supplies these.
    virtual KRESULT DestroyObjectEntry(C3DObject *pObject);
    virtual KRESULT DestroyIndexBufferEntry(C3DIndexBuffer *pBuffer);
    virtual KRESULT DestroyTextureEntry(C3DTexture *pTexture);
    virtual KRESULT DestroyShadowEntry(C3DStencilShadow *pShadow);
};
