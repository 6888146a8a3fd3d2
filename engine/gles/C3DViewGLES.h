// The view on OpenGL ES: loads the projections into GL_PROJECTION.
#pragma once
#include "engine/C3DView.h"

class C3DViewGLES : public C3DView
{
public:
    KRESULT LoadPerspective() override;
    KRESULT LoadScreenProjection() override;
};
