/*
 * Fills in the driver's description and creates and destroys engines, handed out as untyped
 * pointers.
 */
#include "engine/gles/C3DEngineGLESDriver.h"

#include <cwchar>
#include <new>

#include "engine/gles/C3DEngineGLES.h"

#define ENGINE_WIDEN2(x) L##x
#define ENGINE_WIDEN(x) ENGINE_WIDEN2(x)

KRESULT EngineGLESDescribe(SDeviceInfo *pInfo)
{
    if (!pInfo)
        return K_FAIL;
    swprintf(pInfo->szBuild, 32, L"%ls %ls", ENGINE_WIDEN(__DATE__), ENGINE_WIDEN(__TIME__));
    swprintf(pInfo->szName, 32, L"%ls", L"OpenGLES 1.1");
    pInfo->hModule = nullptr;
    pInfo->dwFlags = ENGINE_GLES_DRIVER_FLAGS;
    return K_OK;
}

void *EngineGLESCreate()
{
    // Converted to C3DEngine before it becomes void, because EngineGLESDestroy casts back to
    // exactly that type.
    C3DEngine *pEngine = new (std::nothrow) C3DEngineGLES();
    return pEngine;
}

void EngineGLESDestroy(void *pEngine) { delete static_cast<C3DEngine *>(pEngine); }
