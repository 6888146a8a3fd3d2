#include "engine/C3DView.h"

#include <cstring>

#include "engine/C3DMath.h"
#include "core/CWorldContext.h"

namespace
{
float FloatFromBits(uint32_t dwBits)
{
    float f;
    memcpy(&f, &dwBits, sizeof(f));
    return f;
}

// pi / 180 as the double the field of view is converted with.
constexpr double DEG_TO_RAD = 3.141592654 / 180.0;
} // namespace

C3DView::C3DView() : m_pContext(nullptr), m_nOrientation(1), m_fRotation(0.0f) {}

C3DView::~C3DView() = default;

KRESULT C3DView::Load(CWorldContext *pContext)
{
    m_pContext = pContext;
    return K_OK;
}

KRESULT C3DView::Unload() { return K_OK; }

KRESULT C3DView::UpdateView()
{
    if (!m_pContext || !m_pContext->m_pMath)
        return K_FAIL;
    // The view update runs every frame from the deepest regular call chain, so it is where the
    // world's stack use is sampled.
    volatile char cHere = 0;
    uintptr_t uBase = (uintptr_t)m_pContext->m_pStackBase;
    uintptr_t uHere = (uintptr_t)&cHere;
    if (uBase && uBase > uHere)
    {
        uintptr_t uDepth = uBase - uHere;
        if (uDepth > 0xFFFFFFFFu)
            uDepth = 0xFFFFFFFFu;
        if ((uint32_t)uDepth > m_pContext->m_dwStackDepthMax)
            m_pContext->m_dwStackDepthMax = (uint32_t)uDepth;
    }
    memcpy(m_pContext->m_matView, m_pContext->m_matCamera, sizeof(m_pContext->m_matView));
    m_pContext->m_pMath->MatrixInvert(m_pContext->m_matView);
    return K_OK;
}

KRESULT C3DView::LoadPerspective() { return K_OK; }

KRESULT C3DView::LoadScreenProjection() { return K_OK; }

KRESULT C3DView::ApplyGamma() { return K_OK; }

KRESULT C3DView::ResetView()
{
    if (!m_pContext || !m_pContext->m_pMath)
        return K_FAIL;
    m_pContext->m_pMath->MatrixIdentity(m_pContext->m_matView);
    memcpy(m_pContext->m_matView, m_pContext->m_matCamera, sizeof(m_pContext->m_matView));
    m_pContext->m_pMath->MatrixInvert(m_pContext->m_matView);
    return K_OK;
}

KRESULT C3DView::SetupProjection()
{
    if (!m_pContext || !m_pContext->m_pMath)
        return K_FAIL;
    CWorldContext *c = m_pContext;
    C3DMath *pMath = c->m_pMath;

    // Landscape codes turn the screen a quarter: the projections see it with width and height swapped.
    float fW = (float)c->m_wWidth, fH = (float)c->m_wHeight;
    if (c->m_nOrientation == 3 || c->m_nOrientation == 4)
    {
        float f = fW;
        fW = fH;
        fH = f;
    }
    c->m_fAspect = fW / fH;

    float fFov = (float)((double)c->m_fFieldOfView * DEG_TO_RAD);
    pMath->MatrixIdentity(c->m_matProjection);
    pMath->MatrixPerspectiveLH(c->m_matProjection, fFov, c->m_fAspect, c->m_fViewNear, c->m_fViewFar);
    pMath->MatrixRotateZ(c->m_matProjection, m_fRotation);

    // Pixels (origin top-left, y down) to clip space: centre on the unswapped screen, turn, scale.
    pMath->MatrixIdentity(c->m_matScreen);
    pMath->MatrixOrthoScale(c->m_matScreen, 0.0f, fW, fH, 0.0f, c->m_fScreenNear, c->m_fScreenFar);
    pMath->MatrixRotateZ(c->m_matScreen, m_fRotation);
    pMath->MatrixTranslate(c->m_matScreen, -(float)(c->m_wWidth >> 1), -(float)(c->m_wHeight >> 1), 0.0f);

    LoadPerspective();
    return K_OK;
}

float C3DView::SetOrientation(int32_t nCode)
{
    m_nOrientation = nCode;
    switch (nCode)
    {
    case 1:
        m_fRotation = 0.0f;
        break;
    case 2:
        m_fRotation = FloatFromBits(0x40490FDB);
        break;
    case 3:
        m_fRotation = FloatFromBits(0xBFC90FDB);
        break;
    case 4:
        m_fRotation = FloatFromBits(0x3FC90FDB);
        break;
    default:
        break;
    }
    SetupProjection();
    return m_fRotation;
}
