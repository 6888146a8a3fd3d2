#include "engine/gles/C3DViewGLES.h"

#include <GLES/gl.h>

#include "world/CWorldContext.h"

KRESULT C3DViewGLES::LoadPerspective()
{
    if (!m_pContext)
        return K_FAIL;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m_pContext->m_matProjection);
    return K_OK;
}

KRESULT C3DViewGLES::LoadScreenProjection()
{
    if (!m_pContext)
        return K_FAIL;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m_pContext->m_matScreen);
    return K_OK;
}
