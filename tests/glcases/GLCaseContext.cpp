/*
 * Opens an EGL display, surface and context for either GLES 1.1 or ES 2.0, and takes them down
 * again. Create only makes the handles; MakeCurrent has to follow before any GL call, and again at
 * each switch between two contexts, as it also tells the fixed-function layer which path to take.
 * Destroy stops the layer before it gives up the context.
 */
#include "tests/glcases/GLCaseContext.h"

#include <cstdio>
#include <cstdlib>

#include "engine/gles/C3DFixedGLES2.h"
#include "tests/glcases/GLCases.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

bool SGLCaseContext::Create(bool bShaderLayer)
{
    bShaders = bShaderLayer;
#ifndef __EMSCRIPTEN__
    // No window system: Mesa's surfaceless platform.
    setenv("EGL_PLATFORM", "surfaceless", 0);
#else
    emscripten_set_canvas_element_size("#canvas", GL_CASE_SIZE, GL_CASE_SIZE);
#endif
    hDisplay = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (hDisplay == EGL_NO_DISPLAY || !eglInitialize(hDisplay, nullptr, nullptr))
    {
        fprintf(stderr, "no EGL display\n");
        return false;
    }
#ifdef __EMSCRIPTEN__
    const EGLint nSurfaceType = EGL_WINDOW_BIT;
#else
    const EGLint nSurfaceType = EGL_PBUFFER_BIT;
#endif
    const EGLint aConfig[] = {EGL_RED_SIZE,      8, EGL_GREEN_SIZE,   8, EGL_BLUE_SIZE,       8,
                              EGL_ALPHA_SIZE,    8, EGL_DEPTH_SIZE,   16, EGL_STENCIL_SIZE,   8,
                              EGL_SURFACE_TYPE,  nSurfaceType,        EGL_RENDERABLE_TYPE,
                              bShaders ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES_BIT, EGL_NONE};
    EGLConfig hConfig = nullptr;
    EGLint nCount = 0;
    // eglChooseConfig also succeeds when nothing matches, with a count of 0.
    if (!eglChooseConfig(hDisplay, aConfig, &hConfig, 1, &nCount) || nCount != 1)
    {
        fprintf(stderr, "no EGL config with depth and stencil\n");
        return false;
    }
#ifdef __EMSCRIPTEN__
    hSurface = eglCreateWindowSurface(hDisplay, hConfig, 0, nullptr);
#else
    const EGLint aSurface[] = {EGL_WIDTH, GL_CASE_SIZE, EGL_HEIGHT, GL_CASE_SIZE, EGL_NONE};
    hSurface = eglCreatePbufferSurface(hDisplay, hConfig, aSurface);
#endif
    const EGLint aContext[] = {EGL_CONTEXT_CLIENT_VERSION, bShaders ? 2 : 1, EGL_NONE};
    // eglCreateContext makes a context for the API bound at that moment, so the binding comes
    // first.
    eglBindAPI(EGL_OPENGL_ES_API);
    // A failed surface becomes a failed context here, so one check covers both.
    hContext = hSurface == EGL_NO_SURFACE ? EGL_NO_CONTEXT
                                          : eglCreateContext(hDisplay, hConfig, EGL_NO_CONTEXT, aContext);
    if (hContext == EGL_NO_CONTEXT)
    {
        fprintf(stderr, "no EGL surface or context (error 0x%x)\n", (unsigned)eglGetError());
        return false;
    }
    return true;
}

bool SGLCaseContext::MakeCurrent()
{
    if (!eglMakeCurrent(hDisplay, hSurface, hSurface, hContext))
        return false;
    FixedGLES2Select(bShaders);
    return !bShaders || FixedGLES2Start();
}

void SGLCaseContext::Destroy()
{
    if (hDisplay == EGL_NO_DISPLAY)
        return;
    // The layer is stopped with its own context current, while that context still exists.
    if (hContext != EGL_NO_CONTEXT && bShaders && MakeCurrent())
        FixedGLES2Stop();
    // EGL puts off destroying a context or surface that is still current, so both are released
    // first.
    eglMakeCurrent(hDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (hContext != EGL_NO_CONTEXT)
        eglDestroyContext(hDisplay, hContext);
    if (hSurface != EGL_NO_SURFACE)
        eglDestroySurface(hDisplay, hSurface);
    // With these cleared, a second Destroy finds nothing to delete. The display is not terminated,
    // as that would also end another context opened on it.
    hContext = EGL_NO_CONTEXT;
    hSurface = EGL_NO_SURFACE;
}
