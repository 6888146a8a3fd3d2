/*
 * Supplies the renderer-neutral part of the engine: the release of all listed entries, the light
 * loop, and base versions of the scene calls that just succeed. Unload walks the lists and passes
 * each entry to a virtual destroy function, which a renderer overrides because it knows the
 * concrete classes.
 */
#include "engine/C3DEngine.h"

#include "core/CWorldContext.h"
#include "core/Log.h"

namespace
{
// The context has two light records.
constexpr int32_t MAX_LIGHTS = 2;
} // namespace

C3DEngine::C3DEngine() : m_pContext(nullptr), m_pView(nullptr) {}

// Releases no listed entries. At this point the derived part is already gone and virtual calls
// would reach the empty base versions, so Unload has to run before destruction.
C3DEngine::~C3DEngine() = default;

// Stores neither argument, so m_pContext stays null with this version alone.
KRESULT C3DEngine::Load(CWorldContext *pContext, KWINDOW hWnd) { return K_OK; }

KRESULT C3DEngine::Unload()
{
    // Without a context the path is null and LogMessage does nothing, so Unload also works on an
    // engine that was never loaded.
    const wchar_t *szLog = m_pContext ? m_pContext->m_szLogFile : nullptr;

    // Objects first: unloading an object releases its textures through DeleteTexture.
    for (void *p = m_plistObjects.GetFirst(); p; p = m_plistObjects.ReleaseCurrent(true))
        DestroyObjectEntry(static_cast<C3DObject *>(p));
    if (m_plistObjects.GetFirst())
        LogMessage(szLog, 1, L"# C3DEngine::m_plistObjects detected memory leaks !\n");

    // This list is a plain C3DList without references, so entries are removed rather than
    // released.
    for (void *p = m_plistObjectsIndex.GetFirst(); p; p = m_plistObjectsIndex.RemoveCurrent())
        DestroyIndexBufferEntry(static_cast<C3DIndexBuffer *>(p));
    if (m_plistObjectsIndex.GetFirst())
        LogMessage(szLog, 1, L"# C3DEngine::m_plistObjectsIndex detected memory leaks !\n");

    // Runs after the objects, so it meets just the textures that their unloading did not already
    // take off the list.
    for (void *p = m_plistTextures.GetFirst(); p; p = m_plistTextures.ReleaseCurrent(true))
        DestroyTextureEntry(static_cast<C3DTexture *>(p));
    if (m_plistTextures.GetFirst())
        LogMessage(szLog, 1, L"# C3DEngine::m_plistTextures detected memory leaks !\n");

    // Entries of this list are destroyed as stencil shadows, through the same function as those of
    // m_listStencilShadow.
    for (void *p = m_plistShaders.GetFirst(); p; p = m_plistShaders.ReleaseCurrent(true))
        DestroyShadowEntry(static_cast<C3DStencilShadow *>(p));
    if (m_plistShaders.GetFirst())
        LogMessage(szLog, 1, L"# C3DEngine::m_plistShaders detected memory leaks !\n");

    for (void *p = m_listStencilShadow.GetFirst(); p; p = m_listStencilShadow.ReleaseCurrent(true))
        DestroyShadowEntry(static_cast<C3DStencilShadow *>(p));
    if (m_listStencilShadow.GetFirst())
        LogMessage(szLog, 1, L"# C3DEngine::m_listStencilShadow detected memory leaks !\n");

    return K_OK;
}

KRESULT C3DEngine::SetLights(int32_t nCount)
{
    // Both -1 and 5 become 2, so SetLight never gets an index past the two light records. Zero and
    // other negative counts send nothing.
    if (nCount == -1 || nCount > MAX_LIGHTS)
        nCount = MAX_LIGHTS;
    for (int32_t i = 0; i < nCount; ++i)
        SetLight((uint32_t)i);
    return K_OK;
}

KRESULT C3DEngine::BeginScene() { return K_OK; }

KRESULT C3DEngine::EndScene() { return K_OK; }

// The four destroy functions do nothing here: Unload ignores their results, and an entry's memory
// is freed only if the renderer's override does it.
KRESULT C3DEngine::DestroyObjectEntry(C3DObject *pObject) { return K_OK; }
KRESULT C3DEngine::DestroyIndexBufferEntry(C3DIndexBuffer *pBuffer) { return K_OK; }
KRESULT C3DEngine::DestroyTextureEntry(C3DTexture *pTexture) { return K_OK; }
KRESULT C3DEngine::DestroyShadowEntry(C3DStencilShadow *pShadow) { return K_OK; }

KRESULT C3DEngine::EndSceneHidden() { return K_OK; }
