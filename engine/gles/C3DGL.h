// The GL the engine calls: the OpenGL ES 1.1 names, routed through the fixed-function layer so
// that the same calls draw on ES 1.1 (the desktop) or on ES 2.0 / WebGL (the browser). Calls
// whose meaning is the same in both (blending, depth, stencil, clears, reads) go to GL directly.
#pragma once
#include "engine/gles/C3DFixedGLES2.h"

#define glEnable FixedGLEnable
#define glDisable FixedGLDisable
#define glIsEnabled FixedGLIsEnabled
#define glMatrixMode FixedGLMatrixMode
#define glLoadIdentity FixedGLLoadIdentity
#define glLoadMatrixf FixedGLLoadMatrixf
#define glMultMatrixf FixedGLMultMatrixf
#define glPushMatrix FixedGLPushMatrix
#define glPopMatrix FixedGLPopMatrix
#define glOrthof FixedGLOrthof
#define glFrustumf FixedGLFrustumf
#define glTranslatef FixedGLTranslatef
#define glScalef FixedGLScalef
#define glRotatef FixedGLRotatef
#define glLightfv FixedGLLightfv
#define glLightf FixedGLLightf
#define glLightModelfv FixedGLLightModelfv
#define glMaterialfv FixedGLMaterialfv
#define glMaterialf FixedGLMaterialf
#define glFogf FixedGLFogf
#define glFogfv FixedGLFogfv
#define glAlphaFunc FixedGLAlphaFunc
#define glShadeModel FixedGLShadeModel
#define glHint FixedGLHint
#define glColor4f FixedGLColor4f
#define glColor4ub FixedGLColor4ub
#define glNormal3f FixedGLNormal3f
#define glPointSize FixedGLPointSize
#define glTexEnvi FixedGLTexEnvi
#define glTexEnvf FixedGLTexEnvf
#define glTexEnvfv FixedGLTexEnvfv
#define glGetTexEnviv FixedGLGetTexEnviv
#define glActiveTexture FixedGLActiveTexture
#define glClientActiveTexture FixedGLClientActiveTexture
#define glBindTexture FixedGLBindTexture
#define glDeleteTextures FixedGLDeleteTextures
#define glTexImage2D FixedGLTexImage2D
#define glCopyTexImage2D FixedGLCopyTexImage2D
#define glTexParameteri FixedGLTexParameteri
#define glTexParameterf FixedGLTexParameterf
#define glEnableClientState FixedGLEnableClientState
#define glDisableClientState FixedGLDisableClientState
#define glVertexPointer FixedGLVertexPointer
#define glColorPointer FixedGLColorPointer
#define glNormalPointer FixedGLNormalPointer
#define glTexCoordPointer FixedGLTexCoordPointer
#define glDrawArrays FixedGLDrawArrays
#define glDrawElements FixedGLDrawElements
#define glGetFloatv FixedGLGetFloatv
#define glGetIntegerv FixedGLGetIntegerv
#define glGetBooleanv FixedGLGetBooleanv
#define glGetPointerv FixedGLGetPointerv
