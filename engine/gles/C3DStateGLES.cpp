#include "engine/gles/C3DStateGLES.h"

#include <cstring>

namespace
{
constexpr GLenum g_aeCaps[] = {GL_BLEND,    GL_ALPHA_TEST, GL_DEPTH_TEST,     GL_CULL_FACE, GL_FOG,      GL_LIGHTING,
                               GL_LIGHT0,   GL_LIGHT1,     GL_COLOR_MATERIAL, GL_DITHER,    GL_NORMALIZE};
constexpr int CAP_COUNT = sizeof(g_aeCaps) / sizeof(g_aeCaps[0]);
constexpr int UNIT_COUNT = 4;
constexpr GLenum g_aeEnv[] = {GL_TEXTURE_ENV_MODE, GL_COMBINE_RGB,   GL_SRC0_RGB,     GL_OPERAND0_RGB,
                              GL_SRC1_RGB,         GL_OPERAND1_RGB, GL_SRC2_RGB,     GL_OPERAND2_RGB};
constexpr int ENV_COUNT = sizeof(g_aeEnv) / sizeof(g_aeEnv[0]);
constexpr GLenum g_aeArrays[] = {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY};
constexpr int UNKNOWN = -1;

struct SPointer
{
    GLint nSize;
    GLenum eType;
    GLsizei nStride;
    const void *p;
    bool bKnown;
};

struct SState
{
    // Noted (wanted) and sent (held by GL, UNKNOWN when not known) values.
    int aWant[CAP_COUNT], aHeld[CAP_COUNT];
    GLenum eWantSrc, eWantDst, eHeldSrc, eHeldDst;
    GLenum eWantDepthFunc, eHeldDepthFunc;
    int nWantDepthMask, nHeldDepthMask;
    GLenum eWantFront, eHeldFront, eWantCull, eHeldCull, eWantShade, eHeldShade;
    bool bDepthUsed;

    int nActive, nClientActive;
    int aTexture2D[UNIT_COUNT];
    int64_t anBound[UNIT_COUNT];
    int64_t aanEnv[UNIT_COUNT][ENV_COUNT];
    int aArrays[3];
    int aTexCoordArray[UNIT_COUNT];
    SPointer vertex, color, normal, texcoord[UNIT_COUNT];
    GLenum eMatrixMode;
    bool bProjectionKnown;
    float afProjection[16];
};

SState g_State;

constexpr GLenum NO_ENUM = 0xFFFFFFFFu;

int CapIndex(GLenum e)
{
    for (int i = 0; i < CAP_COUNT; ++i)
        if (g_aeCaps[i] == e)
            return i;
    return -1;
}

void Switch(GLenum e, bool bOn)
{
    if (bOn)
        glEnable(e);
    else
        glDisable(e);
}

bool SamePointer(SPointer *p, GLint nSize, GLenum eType, GLsizei nStride, const void *pData)
{
    if (p->bKnown && p->nSize == nSize && p->eType == eType && p->nStride == nStride && p->p == pData)
        return true;
    *p = SPointer{nSize, eType, nStride, pData, true};
    return false;
}
} // namespace

void GLStateForget()
{
    SState &s = g_State;
    for (int i = 0; i < CAP_COUNT; ++i)
        s.aWant[i] = s.aHeld[i] = UNKNOWN;
    s.eWantSrc = s.eWantDst = s.eHeldSrc = s.eHeldDst = NO_ENUM;
    s.eWantDepthFunc = s.eHeldDepthFunc = NO_ENUM;
    s.nWantDepthMask = s.nHeldDepthMask = UNKNOWN;
    s.eWantFront = s.eHeldFront = s.eWantCull = s.eHeldCull = s.eWantShade = s.eHeldShade = NO_ENUM;
    s.bDepthUsed = true;
    s.nActive = s.nClientActive = UNKNOWN;
    for (int u = 0; u < UNIT_COUNT; ++u)
    {
        s.aTexture2D[u] = UNKNOWN;
        s.anBound[u] = UNKNOWN;
        for (int k = 0; k < ENV_COUNT; ++k)
            s.aanEnv[u][k] = UNKNOWN;
        s.aTexCoordArray[u] = UNKNOWN;
        s.texcoord[u].bKnown = false;
    }
    for (int &n : s.aArrays)
        n = UNKNOWN;
    s.vertex.bKnown = s.color.bKnown = s.normal.bKnown = false;
    s.eMatrixMode = NO_ENUM;
    s.bProjectionKnown = false;
}

void GLStateApply()
{
    SState &s = g_State;
    for (int i = 0; i < CAP_COUNT; ++i)
        if (s.aWant[i] != UNKNOWN && s.aWant[i] != s.aHeld[i])
        {
            Switch(g_aeCaps[i], s.aWant[i] != 0);
            s.aHeld[i] = s.aWant[i];
        }
    if (s.aHeld[CapIndex(GL_DEPTH_TEST)] != 0)
        s.bDepthUsed = true;
    if (s.eWantSrc != NO_ENUM && (s.eWantSrc != s.eHeldSrc || s.eWantDst != s.eHeldDst))
    {
        glBlendFunc(s.eWantSrc, s.eWantDst);
        s.eHeldSrc = s.eWantSrc;
        s.eHeldDst = s.eWantDst;
    }
    if (s.eWantDepthFunc != NO_ENUM && s.eWantDepthFunc != s.eHeldDepthFunc)
        glDepthFunc(s.eHeldDepthFunc = s.eWantDepthFunc);
    if (s.nWantDepthMask != UNKNOWN && s.nWantDepthMask != s.nHeldDepthMask)
        glDepthMask((s.nHeldDepthMask = s.nWantDepthMask) ? GL_TRUE : GL_FALSE);
    if (s.eWantFront != NO_ENUM && s.eWantFront != s.eHeldFront)
        glFrontFace(s.eHeldFront = s.eWantFront);
    if (s.eWantCull != NO_ENUM && s.eWantCull != s.eHeldCull)
        glCullFace(s.eHeldCull = s.eWantCull);
    if (s.eWantShade != NO_ENUM && s.eWantShade != s.eHeldShade)
        glShadeModel(s.eHeldShade = s.eWantShade);
}

void GLStateEnable(GLenum eCap, bool bOn)
{
    const int i = CapIndex(eCap);
    if (i < 0)
        Switch(eCap, bOn);
    else
        g_State.aWant[i] = bOn ? 1 : 0;
}

void GLStateBlendFunc(GLenum eSource, GLenum eDestination)
{
    g_State.eWantSrc = eSource;
    g_State.eWantDst = eDestination;
}

void GLStateDepthFunc(GLenum eFunc) { g_State.eWantDepthFunc = eFunc; }
void GLStateDepthMask(bool bOn) { g_State.nWantDepthMask = bOn ? 1 : 0; }
void GLStateFrontFace(GLenum eFace) { g_State.eWantFront = eFace; }
void GLStateCullFace(GLenum eFace) { g_State.eWantCull = eFace; }
void GLStateShadeModel(GLenum eModel) { g_State.eWantShade = eModel; }

bool GLStateTakeDepthUsed()
{
    const bool b = g_State.bDepthUsed || g_State.aHeld[CapIndex(GL_DEPTH_TEST)] != 0;
    g_State.bDepthUsed = false;
    return b;
}

void GLStateActiveTexture(uint32_t dwUnit)
{
    if (g_State.nActive != (int)dwUnit)
        glActiveTexture(GL_TEXTURE0 + (g_State.nActive = (int)dwUnit));
}

void GLStateClientActiveTexture(uint32_t dwUnit)
{
    if (g_State.nClientActive != (int)dwUnit)
        glClientActiveTexture(GL_TEXTURE0 + (g_State.nClientActive = (int)dwUnit));
}

void GLStateTexture2D(bool bOn)
{
    const int u = g_State.nActive;
    if (u < 0 || u >= UNIT_COUNT)
    {
        Switch(GL_TEXTURE_2D, bOn);
        return;
    }
    if (g_State.aTexture2D[u] != (bOn ? 1 : 0))
        Switch(GL_TEXTURE_2D, (g_State.aTexture2D[u] = bOn ? 1 : 0) != 0);
}

void GLStateBindTexture(GLuint nName)
{
    const int u = g_State.nActive;
    if (u >= 0 && u < UNIT_COUNT && g_State.anBound[u] == (int64_t)nName)
        return;
    glBindTexture(GL_TEXTURE_2D, nName);
    if (u >= 0 && u < UNIT_COUNT)
        g_State.anBound[u] = nName;
}

void GLStateForgetTexture()
{
    for (int64_t &n : g_State.anBound)
        n = UNKNOWN;
}

void GLStateTexEnv(GLenum eName, GLint nValue)
{
    const int u = g_State.nActive;
    int k = 0;
    while (k < ENV_COUNT && g_aeEnv[k] != eName)
        ++k;
    if (u < 0 || u >= UNIT_COUNT || k == ENV_COUNT)
    {
        glTexEnvi(GL_TEXTURE_ENV, eName, nValue);
        return;
    }
    if (g_State.aanEnv[u][k] != nValue)
    {
        glTexEnvi(GL_TEXTURE_ENV, eName, nValue);
        g_State.aanEnv[u][k] = nValue;
    }
}

void GLStateClientState(GLenum eArray, bool bOn)
{
    int *pHeld = nullptr;
    if (eArray == GL_TEXTURE_COORD_ARRAY)
    {
        const int u = g_State.nClientActive;
        pHeld = (u >= 0 && u < UNIT_COUNT) ? &g_State.aTexCoordArray[u] : nullptr;
    }
    else
        for (int i = 0; i < 3; ++i)
            if (g_aeArrays[i] == eArray)
                pHeld = &g_State.aArrays[i];
    if (pHeld && *pHeld == (bOn ? 1 : 0))
        return;
    if (bOn)
        glEnableClientState(eArray);
    else
        glDisableClientState(eArray);
    if (pHeld)
        *pHeld = bOn ? 1 : 0;
}

void GLStateVertexPointer(GLint nSize, GLenum eType, GLsizei nStride, const void *p)
{
    if (!SamePointer(&g_State.vertex, nSize, eType, nStride, p))
        glVertexPointer(nSize, eType, nStride, p);
}

void GLStateColorPointer(GLint nSize, GLenum eType, GLsizei nStride, const void *p)
{
    if (!SamePointer(&g_State.color, nSize, eType, nStride, p))
        glColorPointer(nSize, eType, nStride, p);
}

void GLStateTexCoordPointer(GLint nSize, GLenum eType, GLsizei nStride, const void *p)
{
    const int u = g_State.nClientActive;
    if (u < 0 || u >= UNIT_COUNT || !SamePointer(&g_State.texcoord[u], nSize, eType, nStride, p))
        glTexCoordPointer(nSize, eType, nStride, p);
}

void GLStateNormalPointer(GLenum eType, GLsizei nStride, const void *p)
{
    if (!SamePointer(&g_State.normal, 3, eType, nStride, p))
        glNormalPointer(eType, nStride, p);
}

void GLStateMatrixMode(GLenum eMode)
{
    if (g_State.eMatrixMode != eMode)
        glMatrixMode(g_State.eMatrixMode = eMode);
}

void GLStateProjection(const float *pMatrix)
{
    if (g_State.bProjectionKnown && !memcmp(g_State.afProjection, pMatrix, sizeof(g_State.afProjection)))
        return;
    // The mode is named even when noted: code that sets it by itself may have changed it.
    glMatrixMode(GL_PROJECTION);
    g_State.eMatrixMode = GL_PROJECTION;
    glLoadMatrixf(pMatrix);
    memcpy(g_State.afProjection, pMatrix, sizeof(g_State.afProjection));
    g_State.bProjectionKnown = true;
}
