#include "engine/gles/C3DObjectGLESScreen.h"

#include "engine/C3DEngine.h"
#include "engine/C3DView.h"
#include "engine/gles/C3DStateGLES.h"

C3DObjectGLESScreen::~C3DObjectGLESScreen() = default;

KRESULT C3DObjectGLESScreen::BeginDraw()
{
    if (m_pEngine && m_pEngine->m_pView)
        m_pEngine->m_pView->LoadScreenProjection();
    GLStateMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(m_pMatrix ? m_pMatrix : m_matWorld);
    return K_OK;
}

KRESULT C3DObjectGLESScreen::EndDraw()
{
    GLStateMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return K_OK;
}
