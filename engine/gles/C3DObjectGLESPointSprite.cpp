#include "engine/gles/C3DObjectGLESPointSprite.h"

#include "core/CWorldContext.h"
#include "core/Log.h"

C3DObjectGLESPointSprite::~C3DObjectGLESPointSprite() = default;

KRESULT C3DObjectGLESPointSprite::InitConstruct(uint32_t, uint32_t, uint32_t)
{
    LogMessage(m_pContext ? m_pContext->m_szLogFile : nullptr, 1,
               L"# C3DObjectGLESPointSprite::InitConstruct not implemented !\n");
    return K_OK;
}

KRESULT C3DObjectGLESPointSprite::Lock() { return K_OK; }

// Skips the C3DObjectGLES override, going straight to the C3DObject one.
void C3DObjectGLESPointSprite::SetAlpha(uint32_t dwAlpha) { C3DObject::SetAlpha(dwAlpha); }
