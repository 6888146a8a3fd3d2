// The 3D engine on OpenGL ES 1.1 (Common profile) through EGL 1.2.
// Implements: EGL set-up and teardown on the application window (the display and the window
// surface come from the platform layer), lights, fog, scene begin/end, the factories' list
// bookkeeping, the picture's viewport in a window of any size. The EGL context is current from
// Load to Unload; BeginScene takes it back only when another context was made current in between.
#pragma once
#include <vector>

#include <EGL/egl.h>

#include "engine/C3DEngine.h"
#include "core/WorldTypes.h"

class C3DViewGLES;

// Published in the world context as m_pEglHandles while the engine is loaded.
struct SEglHandles
{
    uint32_t dwReserved; // always 0
    EGLContext hContext;
    EGLSurface hSurface;
    EGLDisplay hDisplay;
};

class C3DEngineGLES : public C3DEngine
{
public:
    C3DEngineGLES();
    ~C3DEngineGLES() override;

    KRESULT Load(CWorldContext *pContext, KWINDOW hWnd) override;
    KRESULT Unload() override;
    KRESULT SetLight(uint32_t dwIndex) override;
    KRESULT SetFog() override;
    KRESULT BeginScene() override;
    KRESULT EndScene() override;
    C3DObject *CreateObject(uint32_t dwTypeFlags, uint32_t dwRenderFlags) override;
    KRESULT DeleteObject(C3DObject *pObject) override;
    C3DIndexBuffer *CreateIndexBuffer(uint32_t dwFirst, uint32_t dwSecond, uint32_t dwIndexType) override;
    KRESULT DeleteIndexBuffer(C3DIndexBuffer *pBuffer) override;
    C3DTexture *CreateTexture(uint32_t dwCreationFlags, uint32_t dwTextureFlags) override;
    KRESULT DeleteTexture(C3DTexture *pTexture) override;
    KRESULT Reserved1() override;
    KRESULT Reserved2() override;
    C3DStencilShadow *CreateStencilShadow(uint32_t dwCount, uint32_t dwValue) override;
    KRESULT DeleteStencilShadow(C3DStencilShadow *pShadow) override;
    KRESULT Reserved3() override;
    KRESULT EndSceneHidden() override;

    C3DViewGLES *GetViewGLES() const;

    SEglHandles m_EglHandles;
    // Stencil bits to ask EGL for, set before Load; 0 (the game's surface) asks for none. Stencil
    // shadows need them.
    uint8_t m_byStencilSize = 0;
    // The last frame left bars beside the picture (and the scissor test on).
    bool m_bBars = false;
    // The surface's size at the last BeginScene.
    int m_nSurfaceWidth = 0, m_nSurfaceHeight = 0;
    // A frame has been presented since Load (and the work it did not wait for is done).
    bool m_bPresented = false;

protected:
    // What the first picture need not wait for, done once it is shown.
    void AfterFirstFrame();
    // The viewport of the picture in the window's drawable as it is now, the bars beside it cleared.
    void SetPictureViewport();
    void SendMaterial(const SLight &l);

    KRESULT DestroyObjectEntry(C3DObject *pObject) override;
    KRESULT DestroyIndexBufferEntry(C3DIndexBuffer *pBuffer) override;
    KRESULT DestroyTextureEntry(C3DTexture *pTexture) override;
    KRESULT DestroyShadowEntry(C3DStencilShadow *pShadow) override;
};
