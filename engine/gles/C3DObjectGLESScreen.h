// A screen-space object: positions in screen pixels, drawn with the screen projection and its
// own matrix alone (the camera does not apply). Layout: position, colour, one coordinate pair.
#pragma once
#include "engine/gles/C3DObjectGLESVertices.h"

class C3DObjectGLESScreen : public C3DObjectGLESVertexArray<SVertexScreen>
{
public:
    ~C3DObjectGLESScreen() override;
    KRESULT BeginDraw() override;
    KRESULT EndDraw() override;

protected:
    bool BeginGather() override;
    bool Gather(const SSubObjectRecord *r) override;
};
