/*
 * Keeps the renderer-neutral part of a texture, its context and name, and answers the stage and
 * bind calls without touching GL. Each loader empties the texture through Unload, then hands the
 * decoder PixelsToTexture with itself as the user pointer, and the decoded image comes back
 * through CreateFromPixels. Both calls are virtual, so a derived class releases and uploads its
 * own storage on the same path.
 */
#include "engine/gles/C3DTexture.h"

#include <cwchar>

#include "engine/image/ImageDecoder.h"

namespace
{
// The decoders hand their image to the texture being loaded.
KRESULT PixelsToTexture(void *pUser, const SPixelImage *pImage, int32_t nReserved, const wchar_t *szName)
{
    // The loaders pass a C3DTexture pointer as void, so the cast back must name that same type,
    // not a derived one.
    C3DTexture *pTexture = static_cast<C3DTexture *>(pUser);
    return pTexture->CreateFromPixels(pImage->wWidth, pImage->wHeight, pImage->dwBitsPerPixel, pImage->pPixels,
                                      nReserved, szName);
}
} // namespace

C3DTexture::C3DTexture()
    : m_pContext(nullptr), m_dwCreationFlags(0), m_dwTextureFlags(0), m_szName{}, m_wBitsPerPixel(0), m_wWidth(0),
      m_wHeight(0)
{
}

C3DTexture::~C3DTexture() = default;

KRESULT C3DTexture::Load(CWorldContext *pContext)
{
    m_pContext = pContext;
    return K_OK;
}

KRESULT C3DTexture::Unload()
{
    m_szName[0] = 0;
    return K_OK;
}

KRESULT C3DTexture::Reserved1() { return K_OK; }

KRESULT C3DTexture::SetStage(uint32_t dwRenderFlags, uint32_t dwStage) { return K_OK; }

KRESULT C3DTexture::Bind() { return K_OK; }

KRESULT C3DTexture::CopyFromFramebuffer(uint32_t dwStage) { return K_FAIL; }

KRESULT C3DTexture::CreateFromPixels(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBitsPerPixel, const void *pPixels,
                                     int32_t nReserved, const wchar_t *szName)
{
    RecordName(szName);
    return K_OK;
}

KRESULT C3DTexture::MakeTextureFromAddress(const void *pData, uint32_t dwSize, int32_t nReserved,
                                           const wchar_t *szName)
{
    // The old image goes before decoding starts, so a decode that fails before delivering pixels
    // leaves the name empty.
    if (KFailed(Unload()))
        return K_FAIL;
    return DecodeImageFromMemory(pData, dwSize, nReserved, szName, PixelsToTexture, this);
}

KRESULT C3DTexture::LoadTextureFromPacker(const SPackEntry *pEntry, int32_t nReserved)
{
    if (KFailed(Unload()))
        return K_FAIL;
    return DecodeImageFromPack(pEntry, nReserved, PixelsToTexture, this);
}

KRESULT C3DTexture::LoadTextureFromFile(const wchar_t *szPath, int32_t nReserved)
{
    if (KFailed(Unload()))
        return K_FAIL;
    return DecodeImageFromFile(szPath, nReserved, PixelsToTexture, this);
}

KRESULT C3DTexture::Reserved2() { return K_FAIL; }

const wchar_t *C3DTexture::NamePart(const wchar_t *szName)
{
    if (!szName)
        return L"";
    // A backslash wins even when a slash follows it: a\b/c gives b/c.
    const wchar_t *p = wcsrchr(szName, L'\\');
    if (!p)
        p = wcsrchr(szName, L'/');
    return p ? p + 1 : szName;
}

void C3DTexture::RecordName(const wchar_t *szName)
{
    const wchar_t *p = NamePart(szName);
    size_t n = wcslen(p);
    // Longer names are cut to leave room for the terminator.
    if (n > K_MAX_PATH - 1)
        n = K_MAX_PATH - 1;
    wmemcpy(m_szName, p, n);
    m_szName[n] = 0;
}
