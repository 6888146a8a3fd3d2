// The engine's shared-texture look-ups: with creation bit 0 set, a listed texture with the same
// two flag words and the same recorded name is referenced once more; otherwise a new texture is
// created and loaded, and deleted again when the load fails.
#include "engine/C3DEngine.h"

#include <cwchar>

#include "engine/gles/C3DTexture.h"

namespace
{
// The first listed, shareable texture matching the key, with one more reference; or none.
C3DTexture *FindShared(C3DRefList &list, uint32_t dwCreationFlags, uint32_t dwTextureFlags, const wchar_t *szKey)
{
    if (!(dwCreationFlags & TEXTURE_CREATE_SHARED))
        return nullptr;
    for (void *p = list.GetFirst(); p; p = list.GetNext())
    {
        C3DTexture *t = static_cast<C3DTexture *>(p);
        if (list.GetFlag() && t->m_dwTextureFlags == dwTextureFlags && t->m_dwCreationFlags == dwCreationFlags &&
            wcscmp(t->m_szName, szKey) == 0)
        {
            list.AddRefCurrent();
            return t;
        }
    }
    return nullptr;
}
} // namespace

C3DTexture *C3DEngine::GetTextureFromAddress(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const void *pData,
                                             uint32_t dwSize, const wchar_t *szName)
{
    if (C3DTexture *t = FindShared(m_plistTextures, dwCreationFlags, dwTextureFlags, C3DTexture::NamePart(szName)))
        return t;
    C3DTexture *t = CreateTexture(dwCreationFlags, dwTextureFlags);
    if (!t)
        return nullptr;
    if (KFailed(t->MakeTextureFromAddress(pData, dwSize, 0, szName)))
    {
        DeleteTexture(t);
        return nullptr;
    }
    return t;
}

C3DTexture *C3DEngine::GetTextureFromPacker(uint32_t dwCreationFlags, uint32_t dwTextureFlags, SPackEntry *pEntry)
{
    if (!pEntry)
        return nullptr;
    // The whole entry name is the key: an entry name with a folder never matches a recorded name.
    if (C3DTexture *t = FindShared(m_plistTextures, dwCreationFlags, dwTextureFlags, pEntry->szName))
        return t;
    C3DTexture *t = CreateTexture(dwCreationFlags, dwTextureFlags);
    if (!t)
        return nullptr;
    if (KFailed(t->LoadTextureFromPacker(pEntry, 0)))
    {
        DeleteTexture(t);
        return nullptr;
    }
    return t;
}

C3DTexture *C3DEngine::GetTextureFromFile(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const wchar_t *szPath)
{
    if (C3DTexture *t = FindShared(m_plistTextures, dwCreationFlags, dwTextureFlags, C3DTexture::NamePart(szPath)))
        return t;
    C3DTexture *t = CreateTexture(dwCreationFlags, dwTextureFlags);
    if (!t)
        return nullptr;
    if (KFailed(t->LoadTextureFromFile(szPath, 0)))
    {
        DeleteTexture(t);
        return nullptr;
    }
    return t;
}

KRESULT C3DEngine::AddTextureReference(C3DTexture *pTexture)
{
    if (!pTexture)
        return K_FAIL;
    for (void *p = m_plistTextures.GetFirst(); p; p = m_plistTextures.GetNext())
        if (p == pTexture)
        {
            m_plistTextures.AddRefCurrent();
            return K_OK;
        }
    return K_FAIL;
}
