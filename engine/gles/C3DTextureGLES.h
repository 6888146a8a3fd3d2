// A texture on OpenGL ES: one GL texture object, uploaded whole from decoded pixels (no mipmaps,
// no size rounding), set up per texture stage for the object draw, or filled from the
// framebuffer. The GL context must be current (while the world loads or inside a frame).
#pragma once
#include "engine/gles/C3DTexture.h"

class C3DTextureGLES : public C3DTexture
{
public:
    C3DTextureGLES();
    ~C3DTextureGLES() override;

    KRESULT Load(CWorldContext *pContext) override;
    // Forgets the name and deletes the GL texture.
    KRESULT Unload() override;
    KRESULT Reserved1() override;
    // Blending, blend function, binding on the stage's unit and the texture environment.
    KRESULT SetStage(uint32_t dwRenderFlags, uint32_t dwStage) override;
    KRESULT Bind() override;
    // Copies the picture the frame drew (its viewport) into the lower-left corner of this
    // texture, whose storage has the power-of-two size that covers the screen (turned for
    // landscape orientations); storage of another size is replaced first. Needs a GL texture
    // made earlier.
    KRESULT CopyFromFramebuffer(uint32_t dwStage) override;
    // A picture of the world's own pack, made before the engine's first frame was shown, is
    // only looked up: decoded and uploaded when first drawn, or once that frame is shown
    // (LoadPending). Any other is loaded at once.
    KRESULT LoadTextureFromPacker(const SPackEntry *pEntry, int32_t nReserved) override;
    // Decodes and uploads a picture whose load was put off, or makes the storage for copies put
    // off; K_OK when nothing was.
    KRESULT LoadPending();
    // 8 bits: GL_ALPHA with TEXTURE_ALPHA, else GL_LUMINANCE; 16: GL_LUMINANCE_ALPHA; 24: GL_RGB;
    // 32: GL_RGBA. The first row of pixels becomes texture row t = 0.
    KRESULT CreateFromPixels(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBitsPerPixel, const void *pPixels,
                             int32_t nReserved, const wchar_t *szName) override;

    // The smallest power of two greater than n, at least 2.
    static uint32_t PowerOfTwoAbove(uint32_t n);
    // Width and height CopyFromFramebuffer copies for the context's screen and orientation.
    static void FramebufferCopySize(const CWorldContext *pContext, uint32_t *pWidth, uint32_t *pHeight);

    uint32_t m_dwGLName; // 0 when there is none
    // Size of the RGB storage the last framebuffer copy left (0 when another image replaced it):
    // a copy of the same size goes into it without new storage.
    uint32_t m_dwCopyWidth = 0, m_dwCopyHeight = 0;
    // Set by the engine for textures made before its first frame was shown.
    uint8_t m_bDeferUpload = 0;
    // A load from the pack put off: the entry's name and the decoder's argument.
    uint8_t m_bPending = 0;
    int32_t m_nPendingReserved = 0;
    wchar_t m_szPendingEntry[K_MAX_PATH] = {};
    // Made as storage only (no pixels), for framebuffer copies: what it holds may be replaced.
    uint8_t m_bCopyTarget = 0;
};
