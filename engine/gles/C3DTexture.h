// A texture: the image's recorded name, size and depth, identified in the engine's texture list
// by its two flag words. The renderer-neutral base only records; the OpenGL ES class uploads.
// The three loaders decode an image (engine/image) and end in CreateFromPixels; each first
// unloads what the texture held, so loading again replaces the image.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"
#include "core/WorldTypes.h"

struct CWorldContext;

// Creation flags (first word of CreateTexture).
constexpr uint32_t TEXTURE_CREATE_SHARED = 0x1; // the look-ups may hand it out again
constexpr uint32_t TEXTURE_CREATE_REPEAT = 0x2; // GL_REPEAT on both axes, else GL_CLAMP_TO_EDGE

// Texture flags (second word of CreateTexture).
constexpr uint32_t TEXTURE_MIN_NEAREST = 0x1;
constexpr uint32_t TEXTURE_MAG_NEAREST = 0x8;
constexpr uint32_t TEXTURE_ALPHA = 0x40;    // 8-bit images as GL_ALPHA; takes part in blending
constexpr uint32_t TEXTURE_ADDITIVE = 0x80; // destination factor GL_ONE
constexpr uint32_t TEXTURE_REPLACE = 0x100; // environment GL_REPLACE
constexpr uint32_t TEXTURE_COMBINE = 0x200; // environment GL_COMBINE interpolating by the vertex colour

class C3DTexture
{
public:
    C3DTexture();
    virtual ~C3DTexture();

    virtual KRESULT Load(CWorldContext *pContext);
    // Forgets the recorded name.
    virtual KRESULT Unload();
    virtual KRESULT Reserved1();
    virtual KRESULT SetStage(uint32_t dwRenderFlags, uint32_t dwStage);
    virtual KRESULT Bind();
    virtual KRESULT CopyFromFramebuffer(uint32_t dwStage); // K_FAIL in the base
    // Records depth, size and the name's last component; the base uploads nothing.
    virtual KRESULT CreateFromPixels(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBitsPerPixel, const void *pPixels,
                                     int32_t nReserved, const wchar_t *szName);
    // The name (or the entry's name, or the path) selects the format.
    virtual KRESULT MakeTextureFromAddress(const void *pData, uint32_t dwSize, int32_t nReserved,
                                           const wchar_t *szName);
    virtual KRESULT LoadTextureFromPacker(const SPackEntry *pEntry, int32_t nReserved);
    virtual KRESULT LoadTextureFromFile(const wchar_t *szPath, int32_t nReserved);
    virtual KRESULT Reserved2(); // K_FAIL

    // False only for pictures whose every texel is opaque: RGB, luminance without the alpha
    // flag, and framebuffer copies (RGB whatever the recorded depth says).
    bool HasAlphaChannel() const
    {
        const uint32_t dwBits = m_wBitsPerPixel & 0xFF;
        return !m_bOpaqueCopy && !(dwBits == 24 || (dwBits == 8 && !(m_dwTextureFlags & TEXTURE_ALPHA)));
    }
    uint8_t m_bOpaqueCopy = 0; // GL holds a framebuffer copy

    // The part of a name behind its last '\', else behind its last '/', else the whole name.
    static const wchar_t *NamePart(const wchar_t *szName);

    CWorldContext *m_pContext;
    uint32_t m_dwCreationFlags;
    uint32_t m_dwTextureFlags;
    wchar_t m_szName[K_MAX_PATH];
    uint16_t m_wBitsPerPixel;
    uint16_t m_wWidth;
    uint16_t m_wHeight;

    C3DTexture(const C3DTexture &) = delete;
    C3DTexture &operator=(const C3DTexture &) = delete;

protected:
    void RecordName(const wchar_t *szName);
};
