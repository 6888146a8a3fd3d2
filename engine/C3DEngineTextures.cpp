// The engine's shared-texture look-ups. The texture classes are not part of the engine yet, so
// every look-up fails until they are.
#include "engine/C3DEngine.h"

C3DTexture *C3DEngine::GetTextureFromAddress(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const void *pData,
                                             uint32_t dwSize, const wchar_t *szName)
{
    return nullptr;
}

C3DTexture *C3DEngine::GetTextureFromPacker(uint32_t dwCreationFlags, uint32_t dwTextureFlags, SPackEntry *pEntry)
{
    return nullptr;
}

C3DTexture *C3DEngine::GetTextureFromFile(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const wchar_t *szPath)
{
    return nullptr;
}
