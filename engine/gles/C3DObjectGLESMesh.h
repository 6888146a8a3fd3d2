// Lit mesh objects, drawn with the perspective projection and view x object matrix.
// C3DObjectGLESMesh: position, normal, colour, specular colour, one coordinate pair (40 bytes).
// C3DObjectGLESMesh2: the same with a second coordinate pair (48 bytes), stored but never sent
// to GL, like the specular colour.
#pragma once
#include "engine/gles/C3DObjectGLESVertices.h"

class C3DObjectGLESMesh : public C3DObjectGLESVertexArray<SVertexMesh>
{
public:
    ~C3DObjectGLESMesh() override;
};

class C3DObjectGLESMesh2 : public C3DObjectGLESVertexArray<SVertexMesh2>
{
public:
    ~C3DObjectGLESMesh2() override;
};
