// Stencil shadows: each entry is one object that casts. Build finds the object's silhouette as
// seen from the world's first light (edges of lit triangles toggled, so shared ones cancel),
// extrudes it away from the light into a volume with a cap at each end, clamped into the entry's
// box; Render (the OpenGL ES class) counts the volume in the stencil buffer and darkens what lies
// inside with one full-screen quad. The surface needs stencil bits: the game's has none, the
// viewer and the tests ask EGL for them.
// The point arrays start at 200 points per vertex of the object and grow when a volume needs more.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"

struct CWorldContext;
class C3DObject;
class C3DEngine;

struct SShadowEntry
{
    C3DObject *pObject; // none: the entry is skipped
    float *pMatrix;     // the object's world matrix, used instead of its own
    float vClampMax[3];
    float vClampMin[3];
    float *pVolume;     // three floats a point
    uint32_t dwCapacity; // points each array can hold
    uint32_t dwNumVolume;
    float *pCaps;
    uint32_t dwNumCaps;
};

class C3DStencilShadow
{
public:
    explicit C3DStencilShadow(CWorldContext *pContext);
    virtual ~C3DStencilShadow();

    // dwCount entries, all empty; the top byte of the shadow word sets the opacity 1 - a / 255.
    // Reads SHOW_CONSTRUCT of the section STENCIL_SHADOW. K_FAIL when memory runs out.
    virtual KRESULT Load(uint32_t dwCount, uint32_t dwShadowWord);
    virtual KRESULT Unload();
    // Fills an entry (a null matrix: the object's own; null boxes: no clamping).
    virtual KRESULT SetObject(uint32_t dwIndex, C3DObject *pObject, float *pMatrix, const float *pClampMax,
                              const float *pClampMin);
    virtual KRESULT Build(uint32_t dwIndex);
    virtual KRESULT Render(uint32_t dwIndex);

    void SetEngine(C3DEngine *pEngine) { m_pEngine = pEngine; }
    const SShadowEntry *GetEntry(uint32_t dwIndex) const { return dwIndex < m_dwNumEntries ? &m_pEntries[dwIndex] : nullptr; }

    CWorldContext *m_pContext;
    uint32_t m_dwShadowWord;
    uint32_t m_dwShowConstruct;
    SShadowEntry *m_pEntries;
    uint32_t m_dwNumEntries;

    C3DStencilShadow(const C3DStencilShadow &) = delete;
    C3DStencilShadow &operator=(const C3DStencilShadow &) = delete;

protected:
    void FreePoints(SShadowEntry &e);
    // Room for nMore points in both arrays; false when memory runs out (the volume is then cut).
    bool Reserve(SShadowEntry &e, uint64_t nMore);
    C3DEngine *m_pEngine;
};

class C3DStencilShadowGLES : public C3DStencilShadow
{
public:
    explicit C3DStencilShadowGLES(CWorldContext *pContext) : C3DStencilShadow(pContext) {}
    ~C3DStencilShadowGLES() override;
    KRESULT Load(uint32_t dwCount, uint32_t dwShadowWord) override;
    KRESULT Render(uint32_t dwIndex) override;
};
