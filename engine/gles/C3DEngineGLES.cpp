#include "engine/gles/C3DEngineGLES.h"

#include <cstring>
#include <new>

#include <EGL/egl.h>

#include "engine/C3DMath.h"
#include "engine/gles/C3DStateGLES.h"
#include "engine/gles/C3DTextureGLES.h"
#include "engine/gles/C3DViewGLES.h"
#include "platform/Platform.h"
#include "core/CWorldContext.h"
#include "core/Log.h"
#include "engine/gles/C3DGL.h"

// EGL 1.2 surface attributes (later headers name them EGL_VG_*); accepted as they are.
#ifndef EGL_COLORSPACE
#define EGL_COLORSPACE 0x3087
#endif
#ifndef EGL_COLORSPACE_sRGB
#define EGL_COLORSPACE_sRGB 0x3089
#endif
#ifndef EGL_ALPHA_FORMAT
#define EGL_ALPHA_FORMAT 0x3088
#endif
#ifndef EGL_ALPHA_FORMAT_NONPRE
#define EGL_ALPHA_FORMAT_NONPRE 0x308B
#endif

namespace
{
// Colour channels are scaled by the float nearest 1/255, never divided.
float ChannelScale()
{
    const uint32_t dwBits = 0x3B808081;
    float f;
    memcpy(&f, &dwBits, sizeof(f));
    return f;
}

void ColorToFloats(uint32_t dwColor, float *pRGBA)
{
    const float k = ChannelScale();
    pRGBA[0] = (float)((dwColor >> 16) & 0xFF) * k;
    pRGBA[1] = (float)((dwColor >> 8) & 0xFF) * k;
    pRGBA[2] = (float)(dwColor & 0xFF) * k;
    pRGBA[3] = (float)((dwColor >> 24) & 0xFF) * k;
}

void LightGrey(GLenum eLight, GLenum eName, float v)
{
    const float a[4] = {v, v, v, 1.0f};
    glLightfv(eLight, eName, a);
}

void MaterialGrey(GLenum eName, float v)
{
    const float a[4] = {v, v, v, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, eName, a);
}

// Without a window system the platform stands a pbuffer in for the window, and such configs
// carry no window bit.
EGLint WindowSurfaceType() { return PlatformWantsPbuffer() ? EGL_PBUFFER_BIT : EGL_WINDOW_BIT; }
} // namespace

C3DEngineGLES::C3DEngineGLES() : m_EglHandles{0, EGL_NO_CONTEXT, EGL_NO_SURFACE, EGL_NO_DISPLAY} {}

C3DEngineGLES::~C3DEngineGLES()
{
    delete m_pView;
    m_pView = nullptr;
}

C3DViewGLES *C3DEngineGLES::GetViewGLES() const { return static_cast<C3DViewGLES *>(m_pView); }

KRESULT C3DEngineGLES::Load(CWorldContext *pContext, KWINDOW hWnd)
{
    if (!pContext)
        return K_FAIL;
    m_pContext = pContext;
    pContext->m_pEglHandles = &m_EglHandles;

    EGLDisplay hDisplay = eglGetDisplay(PlatformEglNativeDisplay());
    m_EglHandles.hDisplay = hDisplay;
    EGLint nMajor = 0, nMinor = 0;
    if (!eglInitialize(hDisplay, &nMajor, &nMinor))
        return K_FAIL;
    LogMessage(pContext->m_szLogFile, 1, L"# C3DEngineGLES::Load... eglInitialize, versMajor=%d, versMinor=%d\n",
               (int)nMajor, (int)nMinor);

    EGLint nCount = 0;
    if (!eglGetConfigs(hDisplay, nullptr, 0, &nCount))
        return K_FAIL;

    const EGLint c = (pContext->m_byColorDepth == 32) ? 8 : 5;
    EGLint aConfigAttribs[] = {EGL_ALPHA_SIZE,  c,  EGL_RED_SIZE,     c,
                               EGL_GREEN_SIZE,  c,  EGL_BLUE_SIZE,    c,
                               EGL_BUFFER_SIZE, 16, EGL_DEPTH_SIZE,   16,
                               EGL_SURFACE_TYPE, WindowSurfaceType(), EGL_NONE, EGL_NONE, EGL_NONE,
                               EGL_NONE, EGL_NONE};
    int nExtra = 14;
    if (m_byStencilSize)
    {
        // Appended after the usual list, which stays as it is for the game.
        aConfigAttribs[nExtra++] = EGL_STENCIL_SIZE;
        aConfigAttribs[nExtra++] = m_byStencilSize;
    }
    // The browser (and KALTO_GL=es2 on a desktop) draws through the shader layer on ES 2.0.
    const bool bShaders = FixedGLES2Wanted();
    FixedGLES2Select(bShaders);
    if (bShaders)
    {
        aConfigAttribs[nExtra++] = EGL_RENDERABLE_TYPE;
        aConfigAttribs[nExtra++] = EGL_OPENGL_ES2_BIT;
    }
    EGLConfig hConfig = nullptr;
    nCount = 0;
    if (!eglChooseConfig(hDisplay, aConfigAttribs, &hConfig, 1, &nCount) || nCount != 1)
        return K_FAIL;

    EGLint nConfigId = 0;
    if (!eglGetConfigAttrib(hDisplay, hConfig, EGL_CONFIG_ID, &nConfigId))
        return K_FAIL;
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return K_FAIL;

    const EGLint aContextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext hContext = eglCreateContext(hDisplay, hConfig, EGL_NO_CONTEXT, bShaders ? aContextAttribs : nullptr);
    if (hContext == EGL_NO_CONTEXT)
        return K_FAIL;
    m_EglHandles.hContext = hContext;

    const EGLint aSurfaceAttribs[] = {EGL_COLORSPACE, EGL_COLORSPACE_sRGB, EGL_ALPHA_FORMAT, EGL_ALPHA_FORMAT_NONPRE,
                                      EGL_NONE};
    EGLSurface hSurface = PlatformEglCreateWindowSurface(hDisplay, hConfig, hWnd, aSurfaceAttribs);
    if (hSurface == EGL_NO_SURFACE)
        return K_FAIL;
    m_EglHandles.hSurface = hSurface;

    if (!eglWaitGL())
        return K_FAIL;
    // Stays current: the world's SetFog and SetLights follow before the first frame.
    if (!eglMakeCurrent(hDisplay, hSurface, hSurface, hContext))
        return K_FAIL;
    if (bShaders && !FixedGLES2Start())
        return K_FAIL;
    if (bShaders)
        LogMessage(pContext->m_szLogFile, 1, L"# C3DEngineGLES::Load... OpenGL ES 2.0, fixed functions by shaders\n");
    // Presents wait for the display's refresh where the display can say when that is.
    eglSwapInterval(hDisplay, 1);
    GLStateForget();

    C3DViewGLES *pView = new (std::nothrow) C3DViewGLES();
    if (!pView)
        return K_FAIL;
    delete m_pView;
    m_pView = pView;
    KRESULT r = pView->Load(pContext);
    if (KFailed(r))
        return r;

    C3DEngine::Load(pContext, hWnd);
    return K_OK;
}

KRESULT C3DEngineGLES::Unload()
{
    EGLDisplay hDisplay = m_EglHandles.hDisplay;
    if (hDisplay != EGL_NO_DISPLAY)
    {
        // The layer's programs and buffers go with their context.
        if (FixedGLES2Active() && m_EglHandles.hContext != EGL_NO_CONTEXT &&
            (eglGetCurrentContext() == m_EglHandles.hContext ||
             eglMakeCurrent(hDisplay, m_EglHandles.hSurface, m_EglHandles.hSurface, m_EglHandles.hContext)))
            FixedGLES2Stop();
        eglMakeCurrent(hDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(hDisplay, m_EglHandles.hContext);
        eglDestroySurface(hDisplay, m_EglHandles.hSurface);
        eglTerminate(hDisplay);
    }
    m_EglHandles = SEglHandles{0, EGL_NO_CONTEXT, EGL_NO_SURFACE, EGL_NO_DISPLAY};
    m_bPresented = false;
    if (m_pContext)
        m_pContext->m_pEglHandles = nullptr;

    if (KFailed(C3DEngine::Unload()))
        return K_FAIL;
    return K_OK;
}

KRESULT C3DEngineGLES::SetLight(uint32_t dwIndex)
{
    // Two light records exist; any other index would read past them.
    if (!m_pContext || dwIndex > 1)
        return K_FAIL;
    SLight &l = m_pContext->m_aLights[dwIndex];
    const GLenum eLight = GL_LIGHT0 + dwIndex;
    GLStateFlush();

    LightGrey(eLight, GL_AMBIENT, l.fAmbient);
    LightGrey(eLight, GL_DIFFUSE, l.fDiffuse);
    LightGrey(eLight, GL_SPECULAR, l.fSpecular);

    // The material is global state: after both lights the second light's values are in force.
    SendMaterial(l);

    const float aPosition[4] = {l.fPosX, l.fPosY, l.fPosZ, (l.nType == 1) ? 0.0f : 1.0f};
    glLightfv(eLight, GL_POSITION, aPosition);

    if (l.nType != 0)
    {
        float d[3] = {-l.fPosX, -l.fPosY, -l.fPosZ};
        if (m_pContext->m_pMath)
            m_pContext->m_pMath->Vec3Normalize(d, d);
        else
            C3DMath().Vec3Normalize(d, d);
        l.fDirX = d[0];
        l.fDirY = d[1];
        l.fDirZ = d[2];
        glLightfv(eLight, GL_SPOT_DIRECTION, d);
    }
    else
    {
        l.fDirX = l.fDirY = l.fDirZ = 0.0f;
    }

    GLStateEnable(eLight, l.bEnable != 0);
    GLStateShadeModel(GL_SMOOTH);
    GLStateSend();
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    return K_OK;
}

void C3DEngineGLES::SendMaterial(const SLight &l)
{
    const float fShininess = 25.0f;
    glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &fShininess);
    MaterialGrey(GL_AMBIENT, l.fMaterialAmbient);
    MaterialGrey(GL_DIFFUSE, l.fMaterialDiffuse);
    MaterialGrey(GL_SPECULAR, l.fMaterialSpecular);
}

KRESULT C3DEngineGLES::SetFog()
{
    if (!m_pContext)
        return K_FAIL;
    const SFogBlock &fog = m_pContext->m_Fog;
    GLStateFlush();
    float aColor[4];
    ColorToFloats(fog.dwFogColor, aColor);
    glFogfv(GL_FOG_COLOR, aColor);
    glFogf(GL_FOG_MODE, (GLfloat)GL_LINEAR);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogf(GL_FOG_START, fog.fFogStart);
    glFogf(GL_FOG_END, fog.fFogEnd);
    glFogf(GL_FOG_DENSITY, fog.fFogDensity);
    return K_OK;
}

KRESULT C3DEngineGLES::BeginScene()
{
    if (!m_pContext || m_EglHandles.hContext == EGL_NO_CONTEXT)
        return K_FAIL;
    eglWaitNative(EGL_CORE_NATIVE_ENGINE);
    // The context stays current between frames; it is made current again only when something
    // else took its place (releasing and taking it every frame grows the driver's heap).
    if (eglGetCurrentContext() != m_EglHandles.hContext &&
        !eglMakeCurrent(m_EglHandles.hDisplay, m_EglHandles.hSurface, m_EglHandles.hSurface, m_EglHandles.hContext))
        return K_FAIL;
    // Depth is cleared before the frame's first draw that tests it (a swap leaves it undefined),
    // stencil only on surfaces that have one, colour not when the first draw covers the surface
    // opaquely. What GL holds is forgotten: code outside the engine may have called GL since the last frame.
    GLStateForget();

    SetPictureViewport();
    float aClear[4];
    ColorToFloats(m_pContext->m_dwClearColor, aClear);
    glClearColor(aClear[0], aClear[1], aClear[2], aClear[3]);

    if (m_pView)
        m_pView->LoadPerspective();
    GLStateMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m_pContext->m_matView);
    GLStateModelviewLoaded(m_pContext->m_matView);

    // Fog and lights go to GL every frame: a frame that kept them from the last one would leave
    // GL in another state at its first draws than the first frame did, and those draws would
    // build their pipelines again (some 45 ms without a shader cache) in the second frame.
    // Before the clear is asked for: they flush what is pending, which would send it now.
    SetFog();
    SetLights(-1);
    GLStateClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | (m_byStencilSize ? GL_STENCIL_BUFFER_BIT : 0),
                 m_nSurfaceWidth, m_nSurfaceHeight);
    return K_OK;
}

KRESULT C3DEngineGLES::EndSceneHidden()
{
    // Sent, not waited for: the pipelines are compiled as the draws are sent.
    GLStateEndFrame();
    glFlush();
    return K_OK;
}

void C3DEngineGLES::SetPictureViewport()
{
    // The window may have been resized since the last frame: the picture keeps its proportions
    // at the largest scale that fits, and the bars beside it are black. The scissor keeps what
    // is drawn (wide points too) off the bars.
    EGLint nWidth = 0, nHeight = 0;
    eglQuerySurface(m_EglHandles.hDisplay, m_EglHandles.hSurface, EGL_WIDTH, &nWidth);
    eglQuerySurface(m_EglHandles.hDisplay, m_EglHandles.hSurface, EGL_HEIGHT, &nHeight);
    m_nSurfaceWidth = nWidth;
    m_nSurfaceHeight = nHeight;
    const SPlatformRect r = PlatformPictureRect(m_pContext->m_hWnd, nWidth, nHeight);
    const GLint nBottom = nHeight - r.nY - r.nHeight;
    const bool bBars = r.nWidth != nWidth || r.nHeight != nHeight;
    if (bBars)
    {
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, nWidth, nHeight);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.nX, nBottom, r.nWidth, r.nHeight);
    }
    else if (m_bBars)
        glDisable(GL_SCISSOR_TEST);
    m_bBars = bBars;
    glViewport(r.nX, nBottom, r.nWidth, r.nHeight);
}

KRESULT C3DEngineGLES::EndScene()
{
    GLStateEndFrame();
    glFlush();
    if (!eglSwapBuffers(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW)))
        return K_FAIL;
    // Screenshots and the headless clock take the frame while it is still current.
    PlatformFramePresented();
    eglWaitGL();
    if (!m_bPresented)
    {
        m_bPresented = true;
        AfterFirstFrame();
    }
    return K_OK;
}

void C3DEngineGLES::AfterFirstFrame()
{
    // The pictures the first frame did not draw are decoded and uploaded now; those loaded from
    // here on are at once.
    for (void *p = m_plistTextures.GetFirst(); p; p = m_plistTextures.GetNext())
    {
        C3DTextureGLES *pTexture = static_cast<C3DTextureGLES *>(p);
        pTexture->m_bDeferUpload = 0;
        pTexture->LoadPending();
    }
    // The driver builds its path for a copy of the screen on first use (tens of milliseconds):
    // one copy into storage made for copies, so that the frame that first opens a box over the
    // screen only copies.
    for (void *p = m_plistTextures.GetFirst(); p; p = m_plistTextures.GetNext())
    {
        C3DTextureGLES *pTexture = static_cast<C3DTextureGLES *>(p);
        if (pTexture->m_bCopyTarget)
        {
            pTexture->CopyFromFramebuffer(0);
            break;
        }
    }
}
