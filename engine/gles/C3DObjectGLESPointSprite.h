// Point sprites have no geometry on this renderer: InitConstruct only says so in the log, the
// vertex operations and bindings do nothing, and a draw draws nothing.
#pragma once
#include "engine/gles/C3DObjectGLES.h"

class C3DObjectGLESPointSprite : public C3DObjectGLES
{
public:
    ~C3DObjectGLESPointSprite() override;
    KRESULT InitConstruct(uint32_t dwNumSubObj, uint32_t dwNumVertices, uint32_t dwNumIndices) override;
    KRESULT Lock() override;
    void SetAlpha(uint32_t dwAlpha) override; // the object alpha only
};
