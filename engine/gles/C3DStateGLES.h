// The GL state the engine's draws set, remembered so that no call repeats what GL already holds.
// Switches, blend, depth, face and shading settings are only noted when asked for and sent by
// GLStateApply just before a draw, so that a switch turned off and on again between two draws
// costs nothing. Texture units, bindings, environments, client arrays and the projection are sent
// at once, when they differ from what GL holds.
// Screen-space runs whose state is the same as the run before are gathered into one draw: their
// vertices are moved by their own matrix here and drawn together, with the modelview left at
// identity, when the state changes, when GL is called for anything else, or at the frame's end.
// One GL context at a time: the engine forgets everything at load and at the start of each
// frame, and code that calls GL by itself inside a frame applies first and forgets after.
#pragma once
#include <GLES/gl.h>

#include <cstdint>

#include "engine/gles/C3DVertexLayouts.h"

class C3DIndexBuffer;

void GLStateForget();
// Draws the gathered runs, sends the noted switches and settings that differ from GL's and
// gives the modelview back: afterwards GL holds what the engine asked for.
void GLStateApply();
// Draws the gathered runs (before anything else reaches GL).
void GLStateFlush();
// As GLStateApply at the frame's end: a depth clear still waiting is dropped.
void GLStateEndFrame();
// Draws the gathered runs and sends the colour clear still waiting (before GL reads the frame).
void GLStateRead();
// The frame's clear, sent before the first draw, without its colour part when that draw is one
// opaque quad over the whole surface (of the size given); its depth part waits for the first
// draw that may test depth, and is dropped at the frame's end when none did.
void GLStateClear(GLbitfield eMask, GLint nSurfaceWidth, GLint nSurfaceHeight);
// Draws the gathered runs and sends the noted switches and settings (before a draw of its own).
void GLStateSend();
// Gathers one run of a screen-space object: dwNumVertices vertices, moved by pMatrix (the
// modelview the object would load), and dwNumIndices indices from dwStartIndex of the buffer, of
// the primitive type (0 strip, 1 list, 2 fan). False when it cannot be gathered (too large, other
// primitives, an index past the vertices): the caller draws it itself.
bool GLStateGather(const SVertexScreen *pVertices, uint32_t dwNumVertices, const float *pMatrix,
                   uint32_t dwPrimitiveType, C3DIndexBuffer *pIndices, uint32_t dwStartIndex, uint32_t dwNumIndices);
// The modelview as BeginScene loaded it: a gathered draw leaves identity behind, and objects
// that multiply onto the camera's matrix call this first.
void GLStateModelviewLoaded(const float *pMatrix);
void GLStateRestoreModelview();

// GL_BLEND, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_CULL_FACE, GL_FOG, GL_LIGHTING, GL_LIGHT0,
// GL_LIGHT1, GL_COLOR_MATERIAL, GL_DITHER, GL_NORMALIZE (others go to GL at once).
void GLStateEnable(GLenum eCap, bool bOn);
void GLStateBlendFunc(GLenum eSource, GLenum eDestination);
void GLStateDepthFunc(GLenum eFunc);
void GLStateDepthMask(bool bOn);
void GLStateFrontFace(GLenum eFace);
void GLStateCullFace(GLenum eFace);
void GLStateShadeModel(GLenum eModel);

void GLStateActiveTexture(uint32_t dwUnit);
void GLStateClientActiveTexture(uint32_t dwUnit);
// GL_TEXTURE_2D of the active unit, or of the unit given (noted, sent with the draw).
void GLStateTexture2D(bool bOn);
void GLStateTexture2DOf(uint32_t dwUnit, bool bOn);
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
