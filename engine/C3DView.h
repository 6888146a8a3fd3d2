// The view: camera to view matrix, the perspective projection for 3D objects and the screen
// projection for screen-space objects, both turned for the display orientation. All matrices live
// in the world context. The renderer-neutral base loads nothing into a graphics library.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"

struct CWorldContext;

class C3DView
{
public:
    C3DView();
    virtual ~C3DView();

    virtual KRESULT Load(CWorldContext *pContext);
    virtual KRESULT Unload();
    // m_matView = inverse of m_matCamera; also records the deepest stack use seen.
    virtual KRESULT UpdateView();
    virtual KRESULT LoadPerspective();
    virtual KRESULT LoadScreenProjection();
    virtual KRESULT ApplyGamma();
    virtual KRESULT ResetView();
    // Rebuilds m_matProjection and m_matScreen from the context, then loads the perspective.
    virtual KRESULT SetupProjection();
    // 1: 0, 2: pi, 3: -pi/2, 4: +pi/2; another code keeps the rotation. Returns the rotation.
    virtual float SetOrientation(int32_t nCode);

    CWorldContext *m_pContext;
    int32_t m_nOrientation;
    float m_fRotation;
};
