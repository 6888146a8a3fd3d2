/*
 * Defines the two mesh classes' destructors, which add no work.
 */
#include "engine/gles/C3DObjectGLESMesh.h"

C3DObjectGLESMesh::~C3DObjectGLESMesh() = default;

C3DObjectGLESMesh2::~C3DObjectGLESMesh2() = default;

