// A GL context for the case table: on the desktop a surfaceless pbuffer with GLES 1.1 or ES 2.0
// (the engine's shader layer); in the browser the page's canvas (WebGL).
#pragma once
#include <EGL/egl.h>

struct SGLCaseContext
{
    EGLDisplay hDisplay = EGL_NO_DISPLAY;
    EGLSurface hSurface = EGL_NO_SURFACE;
    EGLContext hContext = EGL_NO_CONTEXT;
    bool bShaders = false;

    // The reason on failure goes to stderr.
    bool Create(bool bShaderLayer);
    // Makes it current and points the fixed-function layer at it.
    bool MakeCurrent();
    void Destroy();
};
