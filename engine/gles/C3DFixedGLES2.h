// The fixed-function OpenGL ES 1.1 calls the engine makes, drawn on OpenGL ES 2.0 (WebGL) by a few
// generated shaders: matrix stacks, client arrays, texture environments (replace, modulate,
// decal, blend, add, combine), lights and materials with colour material, fog, alpha test, as
// GLES 1.1 defines them. Each entry either forwards to the GLES 1.1 library (the desktop's usual
// path) or, once FixedGLES2Select(true) is in force, draws through the shaders.
// Not implemented: texture matrices, user clip planes, flat shading, point sprites, logic ops,
// two-sided lighting, fixed-point entries, GL_TEXTUREn sources in combine.
#pragma once
#include <GLES/gl.h>
#include <GLES/glext.h>

// Whether the shader path draws (always in a build with KALTO_GL_SHADERS_ONLY). Chosen before the
// context is made; the context must then be an ES 2.0 one.
void FixedGLES2Select(bool bOn);
bool FixedGLES2Active();
// KALTO_GL=es2 in the environment chooses the shader path on a desktop build.
bool FixedGLES2Wanted();
// With the ES 2.0 context current: starts from GL's initial state; Stop frees what the layer made
// in that context (before it is destroyed).
bool FixedGLES2Start();
void FixedGLES2Stop();

void FixedGLEnable(GLenum eCap);
void FixedGLDisable(GLenum eCap);
GLboolean FixedGLIsEnabled(GLenum eCap);
void FixedGLMatrixMode(GLenum eMode);
void FixedGLLoadIdentity();
void FixedGLLoadMatrixf(const GLfloat *m);
void FixedGLMultMatrixf(const GLfloat *m);
void FixedGLPushMatrix();
void FixedGLPopMatrix();
void FixedGLOrthof(GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f);
void FixedGLFrustumf(GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f);
void FixedGLTranslatef(GLfloat x, GLfloat y, GLfloat z);
void FixedGLScalef(GLfloat x, GLfloat y, GLfloat z);
void FixedGLRotatef(GLfloat fAngle, GLfloat x, GLfloat y, GLfloat z);
void FixedGLLightfv(GLenum eLight, GLenum eName, const GLfloat *p);
void FixedGLLightf(GLenum eLight, GLenum eName, GLfloat f);
void FixedGLLightModelfv(GLenum eName, const GLfloat *p);
void FixedGLMaterialfv(GLenum eFace, GLenum eName, const GLfloat *p);
void FixedGLMaterialf(GLenum eFace, GLenum eName, GLfloat f);
void FixedGLFogf(GLenum eName, GLfloat f);
void FixedGLFogfv(GLenum eName, const GLfloat *p);
void FixedGLAlphaFunc(GLenum eFunc, GLclampf fRef);
void FixedGLShadeModel(GLenum eModel);
void FixedGLHint(GLenum eTarget, GLenum eMode);
void FixedGLColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void FixedGLColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
void FixedGLNormal3f(GLfloat x, GLfloat y, GLfloat z);
void FixedGLPointSize(GLfloat f);
void FixedGLTexEnvi(GLenum eTarget, GLenum eName, GLint n);
void FixedGLTexEnvf(GLenum eTarget, GLenum eName, GLfloat f);
void FixedGLTexEnvfv(GLenum eTarget, GLenum eName, const GLfloat *p);
void FixedGLGetTexEnviv(GLenum eTarget, GLenum eName, GLint *p);
void FixedGLActiveTexture(GLenum eUnit);
void FixedGLClientActiveTexture(GLenum eUnit);
void FixedGLBindTexture(GLenum eTarget, GLuint nName);
void FixedGLDeleteTextures(GLsizei n, const GLuint *pNames);
void FixedGLTexImage2D(GLenum eTarget, GLint nLevel, GLint nInternal, GLsizei w, GLsizei h, GLint nBorder,
                       GLenum eFormat, GLenum eType, const void *p);
void FixedGLCopyTexImage2D(GLenum eTarget, GLint nLevel, GLenum eInternal, GLint x, GLint y, GLsizei w, GLsizei h,
                           GLint nBorder);
void FixedGLTexParameteri(GLenum eTarget, GLenum eName, GLint n);
void FixedGLTexParameterf(GLenum eTarget, GLenum eName, GLfloat f);
void FixedGLEnableClientState(GLenum eArray);
void FixedGLDisableClientState(GLenum eArray);
void FixedGLVertexPointer(GLint nSize, GLenum eType, GLsizei nStride, const void *p);
void FixedGLColorPointer(GLint nSize, GLenum eType, GLsizei nStride, const void *p);
void FixedGLNormalPointer(GLenum eType, GLsizei nStride, const void *p);
void FixedGLTexCoordPointer(GLint nSize, GLenum eType, GLsizei nStride, const void *p);
void FixedGLDrawArrays(GLenum eMode, GLint nFirst, GLsizei nCount);
void FixedGLDrawElements(GLenum eMode, GLsizei nCount, GLenum eType, const void *pIndices);
void FixedGLGetFloatv(GLenum eName, GLfloat *p);
void FixedGLGetIntegerv(GLenum eName, GLint *p);
void FixedGLGetBooleanv(GLenum eName, GLboolean *p);
void FixedGLGetPointerv(GLenum eName, void **pp);
