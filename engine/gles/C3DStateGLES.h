// The GL state the engine's draws set, remembered so that no call repeats what GL already holds.
// Switches, blend, depth, face and shading settings are only noted when asked for and sent by
// GLStateApply just before a draw, so that a switch turned off and on again between two draws
// costs nothing. Texture units, bindings, environments, client arrays and the projection are sent
// at once, when they differ from what GL holds.
// One GL context at a time: the engine forgets everything at load and at the start of each
// frame, and code that calls GL by itself inside a frame applies first and forgets after.
#pragma once
#include <GLES/gl.h>

#include <cstdint>

void GLStateForget();
// Sends the noted switches and settings that differ from GL's.
void GLStateApply();

// GL_BLEND, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_CULL_FACE, GL_FOG, GL_LIGHTING, GL_LIGHT0,
// GL_LIGHT1, GL_COLOR_MATERIAL, GL_DITHER, GL_NORMALIZE (others go to GL at once).
void GLStateEnable(GLenum eCap, bool bOn);
void GLStateBlendFunc(GLenum eSource, GLenum eDestination);
void GLStateDepthFunc(GLenum eFunc);
void GLStateDepthMask(bool bOn);
void GLStateFrontFace(GLenum eFace);
void GLStateCullFace(GLenum eFace);
void GLStateShadeModel(GLenum eModel);
// True when a draw since the last call tested depth (a depth buffer to clear).
bool GLStateTakeDepthUsed();

void GLStateActiveTexture(uint32_t dwUnit);
void GLStateClientActiveTexture(uint32_t dwUnit);
// GL_TEXTURE_2D of the active unit.
void GLStateTexture2D(bool bOn);
void GLStateBindTexture(GLuint nName);
// A texture name that GL no longer holds (deleted) or that was bound behind the cache's back.
void GLStateForgetTexture();
// GL_TEXTURE_ENV parameters of the active unit.
void GLStateTexEnv(GLenum eName, GLint nValue);

void GLStateClientState(GLenum eArray, bool bOn);
void GLStateVertexPointer(GLint nSize, GLenum eType, GLsizei nStride, const void *p);
void GLStateColorPointer(GLint nSize, GLenum eType, GLsizei nStride, const void *p);
void GLStateTexCoordPointer(GLint nSize, GLenum eType, GLsizei nStride, const void *p);
void GLStateNormalPointer(GLenum eType, GLsizei nStride, const void *p);

void GLStateMatrixMode(GLenum eMode);
// Loads the projection unless GL holds these very values.
void GLStateProjection(const float *pMatrix);
