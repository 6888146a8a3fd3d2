#include "engine/gles/C3DTextureGLES.h"

#include <cstdlib>
#include <cwchar>

#include <EGL/egl.h>

#include "engine/gles/C3DEngineGLES.h"
#include "engine/gles/C3DStateGLES.h"
#include "core/CWorldContext.h"
#include "core/Log.h"
#include "engine/gles/C3DGL.h"

C3DTextureGLES::C3DTextureGLES() : m_dwGLName(0) {}

C3DTextureGLES::~C3DTextureGLES()
{
    if (m_dwGLName)
    {
        GLuint n = m_dwGLName;
        GLStateFlush();
        glDeleteTextures(1, &n);
        GLStateForgetTexture();
        m_dwGLName = 0;
    }
}

KRESULT C3DTextureGLES::Load(CWorldContext *pContext) { return C3DTexture::Load(pContext); }

KRESULT C3DTextureGLES::Unload()
{
    if (KFailed(C3DTexture::Unload()))
        return K_FAIL;
    m_dwCopyWidth = m_dwCopyHeight = 0;
    m_bOpaqueCopy = 0;
    m_bCopyTarget = 0;
    m_bPending = 0;
    if (m_dwGLName)
    {
        GLuint n = m_dwGLName;
        GLStateFlush();
        glDeleteTextures(1, &n);
        GLStateForgetTexture();
        m_dwGLName = 0;
    }
    return K_OK;
}

KRESULT C3DTextureGLES::Reserved1() { return K_OK; }

KRESULT C3DTextureGLES::LoadTextureFromPacker(const SPackEntry *pEntry, int32_t nReserved)
{
    // The world's pack stays open while the world lives; another stream may be closed after
    // this call.
    if (!m_bDeferUpload || !pEntry || !pEntry->szName[0] || !m_pContext || !m_pContext->m_pfnPackLookup ||
        !pEntry->pStream || pEntry->pStream != m_pContext->m_PackEntry.pStream)
        return C3DTexture::LoadTextureFromPacker(pEntry, nReserved);
    if (KFailed(Unload()))
        return K_FAIL;
    wcsncpy(m_szPendingEntry, pEntry->szName, K_MAX_PATH - 1);
    m_szPendingEntry[K_MAX_PATH - 1] = 0;
    // Shared look-ups find it by its name already.
    RecordName(m_szPendingEntry);
    m_nPendingReserved = nReserved;
    m_bPending = 1;
    return K_OK;
}

KRESULT C3DTextureGLES::LoadPending()
{
    if (!m_bPending)
        return K_OK;
    m_bPending = 0;
    if (m_bCopyTarget)
    {
        GLStateFlush();
        glBindTexture(GL_TEXTURE_2D, m_dwGLName);
        GLStateForgetTexture();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, (GLsizei)m_wWidth, (GLsizei)m_wHeight, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     nullptr);
        m_dwCopyWidth = m_wWidth;
        m_dwCopyHeight = m_wHeight;
        return K_OK;
    }
    SPackEntry entry = {};
    entry.pStream = m_pContext->m_PackEntry.pStream;
    if (entry.pStream && !KFailed(m_pContext->m_pfnPackLookup(m_szPendingEntry, &entry)) &&
        !KFailed(C3DTexture::LoadTextureFromPacker(&entry, m_nPendingReserved)))
        return K_OK;
    // The picture stays empty; the rest of the screen draws on.
    LogMessage(m_pContext->m_szLogFile, 1, L"# C3DTextureGLES::LoadPending failed! (\"%ls\")\n", m_szPendingEntry);
    return K_FAIL;
}

KRESULT C3DTextureGLES::SetStage(uint32_t dwRenderFlags, uint32_t dwStage)
{
    if (m_bPending)
        LoadPending();
    const bool bBlend = m_pContext && m_pContext->m_bAlphaEnable && (dwRenderFlags & 0x8) &&
                        (m_dwTextureFlags & TEXTURE_ALPHA);
    GLStateEnable(GL_BLEND, bBlend);
    GLStateEnable(GL_ALPHA_TEST, bBlend);
    GLStateBlendFunc(GL_SRC_ALPHA, (m_dwTextureFlags & TEXTURE_ADDITIVE) ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);

    GLStateActiveTexture(dwStage);
    GLStateTexture2D(true);
    GLStateBindTexture(m_dwGLName);

    if (m_dwTextureFlags & TEXTURE_REPLACE)
    {
        GLStateTexEnv(GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    else if (m_dwTextureFlags & TEXTURE_COMBINE)
    {
        // The previous stage and this texture, mixed by the vertex colour.
        GLStateTexEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE);
        GLStateTexEnv(GL_COMBINE_RGB, GL_INTERPOLATE);
        GLStateTexEnv(GL_SRC0_RGB, GL_PREVIOUS);
        GLStateTexEnv(GL_OPERAND0_RGB, GL_SRC_COLOR);
        GLStateTexEnv(GL_SRC1_RGB, GL_TEXTURE);
        GLStateTexEnv(GL_OPERAND1_RGB, GL_SRC_COLOR);
        GLStateTexEnv(GL_SRC2_RGB, GL_PRIMARY_COLOR);
        GLStateTexEnv(GL_OPERAND2_RGB, GL_SRC_COLOR);
    }
    else
    {
        GLStateTexEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE);
        GLStateTexEnv(GL_COMBINE_RGB, GL_MODULATE);
        GLStateTexEnv(GL_SRC0_RGB, GL_TEXTURE);
        GLStateTexEnv(GL_OPERAND0_RGB, GL_SRC_COLOR);
    }
    return K_OK;
}

KRESULT C3DTextureGLES::Bind()
{
    if (m_bPending)
        LoadPending();
    GLStateBindTexture(m_dwGLName);
    return K_OK;
}

uint32_t C3DTextureGLES::PowerOfTwoAbove(uint32_t n)
{
    uint32_t p = 2;
    while (p <= n && p < 0x80000000u)
        p <<= 1;
    return p;
}

void C3DTextureGLES::FramebufferCopySize(const CWorldContext *pContext, uint32_t *pWidth, uint32_t *pHeight)
{
    const float fW = (float)pContext->m_wWidth * pContext->m_vDisplayScale[0];
    const float fH = (float)pContext->m_wHeight * pContext->m_vDisplayScale[1];
    const uint32_t dwW = PowerOfTwoAbove(fW > 0.0f ? (uint32_t)fW : 0);
    const uint32_t dwH = PowerOfTwoAbove(fH > 0.0f ? (uint32_t)fH : 0);
    const bool bLandscape = pContext->m_nOrientation == 3 || pContext->m_nOrientation == 4;
    *pWidth = bLandscape ? dwH : dwW;
    *pHeight = bLandscape ? dwW : dwH;
}

KRESULT C3DTextureGLES::CopyFromFramebuffer(uint32_t dwStage)
{
    // Without the engine's handles there is no frame to copy; without an own GL texture the copy
    // would land in GL's default texture.
    if (!m_pContext || !m_pContext->m_pEglHandles || !m_dwGLName)
        return K_FAIL;
    // Only within a drawn frame: outside one there is nothing to copy (what the last swap left
    // is undefined).
    const SEglHandles *h = static_cast<const SEglHandles *>(m_pContext->m_pEglHandles);
    if (eglGetCurrentContext() != h->hContext)
        return K_FAIL;
    // The frame so far, gathered runs included.
    GLStateRead();

    GLStateActiveTexture(dwStage);
    GLStateTexture2D(true);
    GLStateBindTexture(m_dwGLName);
    // The storage put off is made here if need be.
    m_bPending = 0;

    // The picture as the last frame drew it (its viewport), not the bars beside it in a window
    // of another shape. Its size is recorded as this texture's. Drawn at the screen's own size,
    // the picture is copied as the screen's size and display scale give it, up to rounding.
    GLint anViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, anViewport);
    if (anViewport[2] <= 0 || anViewport[3] <= 0 || anViewport[2] > 0xFFFF || anViewport[3] > 0xFFFF)
        return K_FAIL;
    const bool bLandscape = m_pContext->m_nOrientation == 3 || m_pContext->m_nOrientation == 4;
    const float fAcross = (float)m_pContext->m_wWidth * m_pContext->m_vDisplayScale[0];
    const float fDown = (float)m_pContext->m_wHeight * m_pContext->m_vDisplayScale[1];
    const int nScreenWidth = (int)(bLandscape ? fDown : fAcross), nScreenHeight = (int)(bLandscape ? fAcross : fDown);
    uint32_t dwWidth = 0, dwHeight = 0;
    if (std::abs(anViewport[2] - nScreenWidth) <= 1 && std::abs(anViewport[3] - nScreenHeight) <= 1)
    {
        FramebufferCopySize(m_pContext, &dwWidth, &dwHeight);
        m_wWidth = (uint16_t)nScreenWidth;
        m_wHeight = (uint16_t)nScreenHeight;
    }
    else
    {
        dwWidth = PowerOfTwoAbove((uint32_t)anViewport[2]);
        dwHeight = PowerOfTwoAbove((uint32_t)anViewport[3]);
        m_wWidth = (uint16_t)anViewport[2];
        m_wHeight = (uint16_t)anViewport[3];
    }
    // Storage of that size is made once (at load, or after the window changed size); a copy then
    // fills only the picture's own rectangle of it, in its lower-left corner.
    if (dwWidth != m_dwCopyWidth || dwHeight != m_dwCopyHeight)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, (GLsizei)dwWidth, (GLsizei)dwHeight, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     nullptr);
    const GLsizei nCopyWidth = (GLsizei)(m_wWidth < dwWidth ? m_wWidth : dwWidth);
    const GLsizei nCopyHeight = (GLsizei)(m_wHeight < dwHeight ? m_wHeight : dwHeight);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, anViewport[0], anViewport[1], nCopyWidth, nCopyHeight);
    m_dwCopyWidth = dwWidth;
    m_dwCopyHeight = dwHeight;
    m_bOpaqueCopy = 1;
    return K_OK;
}

KRESULT C3DTextureGLES::CreateFromPixels(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBitsPerPixel,
                                         const void *pPixels, int32_t nReserved, const wchar_t *szName)
{
    GLenum eFormat;
    switch (dwBitsPerPixel & 0xFF)
    {
    case 8:
        eFormat = (m_dwTextureFlags & TEXTURE_ALPHA) ? GL_ALPHA : GL_LUMINANCE;
        break;
    case 16:
        eFormat = GL_LUMINANCE_ALPHA;
        break;
    case 24:
        eFormat = GL_RGB;
        break;
    case 32:
        eFormat = GL_RGBA;
        break;
    default:
        return K_FAIL;
    }
    m_wBitsPerPixel = (uint16_t)dwBitsPerPixel;
    // An RGB image of the copy's size is storage a copy can go into as it is.
    const bool bCopyStorage = eFormat == GL_RGB;
    m_bOpaqueCopy = 0;
    m_bCopyTarget = bCopyStorage && !pPixels;
    // Storage for copies asked for before the engine's first frame is shown is made once it is
    // (LoadPending), or by the first copy.
    const bool bStorageLater = m_bCopyTarget && m_bDeferUpload;
    m_bPending = bStorageLater;
    m_dwCopyWidth = bCopyStorage && !bStorageLater ? dwWidth : 0;
    m_dwCopyHeight = bCopyStorage && !bStorageLater ? dwHeight : 0;
    m_wWidth = (uint16_t)dwWidth;
    m_wHeight = (uint16_t)dwHeight;

    // Creating again without an Unload must not strand the earlier GL texture.
    if (m_dwGLName)
    {
        GLuint nOld = m_dwGLName;
        GLStateFlush();
        glDeleteTextures(1, &nOld);
        GLStateForgetTexture();
        m_dwGLName = 0;
    }
    GLuint n = 0;
    GLStateFlush();
    glGenTextures(1, &n);
    if (!n)
        return K_FAIL;
    m_dwGLName = n;
    glBindTexture(GL_TEXTURE_2D, n);

    const GLfloat fWrap = (m_dwCreationFlags & TEXTURE_CREATE_REPEAT) ? (GLfloat)GL_REPEAT : (GLfloat)GL_CLAMP_TO_EDGE;
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, fWrap);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, fWrap);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    (m_dwTextureFlags & TEXTURE_MIN_NEAREST) ? (GLfloat)GL_NEAREST : (GLfloat)GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    (m_dwTextureFlags & TEXTURE_MAG_NEAREST) ? (GLfloat)GL_NEAREST : (GLfloat)GL_LINEAR);

    // The decoders' rows have no padding; GL's default row alignment of 4 would read past the
    // pixels of an RGB image whose width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLStateForgetTexture();
    if (!bStorageLater)
        glTexImage2D(GL_TEXTURE_2D, 0, (GLint)eFormat, (GLsizei)dwWidth, (GLsizei)dwHeight, 0, eFormat,
                     GL_UNSIGNED_BYTE, pPixels);
    return C3DTexture::CreateFromPixels(dwWidth, dwHeight, dwBitsPerPixel, pPixels, nReserved, szName);
}
