/*
 * Hands the context's perspective or screen matrix to GLStateProjection; without a context both
 * loads return K_FAIL and set nothing.
 */
#include "engine/gles/C3DViewGLES.h"

#include <GLES/gl.h>

#include "engine/gles/C3DStateGLES.h"
#include "core/CWorldContext.h"

KRESULT C3DViewGLES::LoadPerspective()
{
    if (!m_pContext)
        return K_FAIL;
    GLStateProjection(m_pContext->m_matProjection);
    return K_OK;
}

KRESULT C3DViewGLES::LoadScreenProjection()
{
    if (!m_pContext)
        return K_FAIL;
    GLStateProjection(m_pContext->m_matScreen);
    return K_OK;
}
