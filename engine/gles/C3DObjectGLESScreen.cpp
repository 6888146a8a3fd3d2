/*
 * Draws pixel-space objects in one of two ways: BeginDraw and EndDraw bracket direct draws with a
 * pushed modelview matrix, while BeginGather and Gather hand transformed runs to the shared batch
 * and leave the matrix stack alone.
 */
#include "engine/gles/C3DObjectGLESScreen.h"

#include "engine/C3DEngine.h"
#include "engine/C3DView.h"
#include "engine/gles/C3DIndexBuffer.h"
#include "engine/gles/C3DStateGLES.h"
#include "engine/gles/C3DGL.h"

C3DObjectGLESScreen::~C3DObjectGLESScreen() = default;

KRESULT C3DObjectGLESScreen::BeginDraw()
{
    GLStateFlush();
    if (m_pEngine && m_pEngine->m_pView)
        m_pEngine->m_pView->LoadScreenProjection();
    GLStateMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(m_pMatrix ? m_pMatrix : m_matWorld);
    return K_OK;
}

bool C3DObjectGLESScreen::BeginGather()
{
    if (!m_pVertices || !m_pIndexBuffer)
        return false;
    if (m_pEngine && m_pEngine->m_pView)
        m_pEngine->m_pView->LoadScreenProjection();
    return true;
}

bool C3DObjectGLESScreen::Gather(const SSubObjectRecord *r)
{
    // Indices count from the base vertex, so the limit is what remains after it: 100 vertices with
    // base 40 allow indices 0 to 59.
    return GLStateGather(&m_pVertices[r->dwBaseVertex], m_dwNumVertices - r->dwBaseVertex,
                         m_pMatrix ? m_pMatrix : m_matWorld, r->dwPrimitiveType, m_pIndexBuffer, r->dwStartIndex,
                         IndexCountForPrimitives(r->dwPrimitiveType, r->dwNumPrimitives));
}

KRESULT C3DObjectGLESScreen::EndDraw()
{
    GLStateMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return K_OK;
}
