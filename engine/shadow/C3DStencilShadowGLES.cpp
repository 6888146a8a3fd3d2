// Drawing a shadow volume on OpenGL ES 1.1: two stencil passes over the volume and its caps (one
// for each winding), then a full-screen quad darkens the pixels whose count is not zero.

#include <cstring>

#include "engine/C3DEngine.h"
#include "engine/C3DView.h"
#include "engine/gles/C3DStateGLES.h"
#include "engine/shadow/C3DStencilShadow.h"
#include "core/CWorldContext.h"
#include "engine/gles/C3DGL.h"

namespace
{
void DrawPoints(const float *p, uint32_t n, GLenum eMode)
{
    // The pointer is client memory read during glDrawArrays, with 12 bytes from point to point, so
    // p must stay valid only until the call returns.
    glVertexPointer(3, GL_FLOAT, 12, p);
    glDrawArrays(eMode, 0, (GLsizei)n);
}
} // namespace

C3DStencilShadowGLES::~C3DStencilShadowGLES() = default;

KRESULT C3DStencilShadowGLES::Load(uint32_t dwCount, uint32_t dwShadowWord)
{
    return KFailed(C3DStencilShadow::Load(dwCount, dwShadowWord)) ? K_FAIL : K_OK;
}

KRESULT C3DStencilShadowGLES::Render(uint32_t dwIndex)
{
    const SShadowEntry *e = GetEntry(dwIndex);
    if (!e || !e->pObject || e->dwNumVolume == 0 || !m_pContext)
        return K_OK;
    C3DView *pView = m_pEngine ? m_pEngine->m_pView : nullptr;
    // The engine's noted state goes to GL first; what this sets by itself is forgotten after.
    GLStateApply();

    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    if (pView)
        pView->LoadPerspective();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    // The points carry positions alone; an array left enabled would make GL read normals, colours
    // or texture coordinates through old pointers.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glCullFace(GL_FRONT);
    glEnable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    // The volume is tested against the scene's depth but must not write it, or the second pass
    // would meet the depths of the first.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_STENCIL_TEST);
    // Cleared for each entry, so every Render counts and darkens by itself, and overlapping
    // shadows of two entries darken twice.
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFF);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 0, 0, 0);

    // Front faces are culled, so this pass draws the clockwise triangles and the next one the
    // others. Increments come first because GL_DECR stops at 0. A pixel where one triangle of each
    // kind passes the depth test returns to 0; where only the incrementing one passes, it keeps 1
    // and is darkened.
    glFrontFace(GL_CCW);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    DrawPoints(e->pVolume, e->dwNumVolume, GL_TRIANGLES);
    if (e->dwNumCaps)
        DrawPoints(e->pCaps, e->dwNumCaps, GL_TRIANGLES);

    glFrontFace(GL_CW);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    DrawPoints(e->pVolume, e->dwNumVolume, GL_TRIANGLES);
    if (e->dwNumCaps)
        DrawPoints(e->pCaps, e->dwNumCaps, GL_TRIANGLES);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glFrontFace(GL_CCW);
    if (pView)
        pView->LoadScreenProjection();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // These are the bits of the float 1/255. A top byte of 0x80 gives an alpha of 1 - 128/255,
    // about 0.5; 0xFF gives 0, no darkening.
    uint32_t dwScale = 0x3B808081;
    float fScale;
    memcpy(&fScale, &dwScale, sizeof(fScale));
    glColor4f(0, 0, 0, 1.0f - (float)(m_dwShadowWord >> 24) * fScale);
    const float W = (float)m_pContext->m_wWidth, H = (float)m_pContext->m_wHeight;
    const float aQuad[18] = {0, 0, 0, W, 0, 0, W, H, 0, W, H, 0, 0, H, 0, 0, 0, 0};
    DrawPoints(aQuad, 6, GL_TRIANGLES);
    glPopMatrix();

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);

    if ((m_dwShowConstruct & 0xFF) == 0)
    {
        if (pView)
            pView->LoadPerspective();
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_LIGHT0);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glColor4f(255, 255, 255, 255);
        DrawPoints(e->pVolume, e->dwNumVolume, GL_LINES);
    }
    // Matches the first glPushMatrix; the quad's own push was popped above, and both need the
    // modelview mode to be current.
    glPopMatrix();
    GLStateForget();
    return K_OK;
}
