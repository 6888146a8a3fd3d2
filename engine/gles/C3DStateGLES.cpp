#include "engine/gles/C3DStateGLES.h"

#include <cstring>

#include "engine/gles/C3DIndexBuffer.h"
#include "engine/gles/C3DGL.h"

namespace
{
// The position in this list is the index into aWant and aHeld. A capability missing here is
// switched directly and is never noted.
constexpr GLenum g_aeCaps[] = {GL_BLEND,    GL_ALPHA_TEST, GL_DEPTH_TEST,     GL_CULL_FACE, GL_FOG,      GL_LIGHTING,
                               GL_LIGHT0,   GL_LIGHT1,     GL_COLOR_MATERIAL, GL_DITHER,    GL_NORMALIZE};
constexpr int CAP_COUNT = sizeof(g_aeCaps) / sizeof(g_aeCaps[0]);
// Texture units 0 to 3 are tracked; calls for a higher or unknown active unit go straight to GL.
constexpr int UNIT_COUNT = 4;
constexpr GLenum g_aeEnv[] = {GL_TEXTURE_ENV_MODE, GL_COMBINE_RGB,   GL_SRC0_RGB,     GL_OPERAND0_RGB,
                              GL_SRC1_RGB,         GL_OPERAND1_RGB, GL_SRC2_RGB,     GL_OPERAND2_RGB};
constexpr int ENV_COUNT = sizeof(g_aeEnv) / sizeof(g_aeEnv[0]);
constexpr GLenum g_aeArrays[] = {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY};
// Differs from the 0 and 1 of a switch, so a comparison with an unknown held value leads to a
// send.
constexpr int UNKNOWN = -1;

// The arguments of the last pointer call for one array. GL reads client arrays when it draws, so
// new contents at the same address need no new call.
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

    // GL keeps the active unit for texture state apart from the one for coordinate arrays, so both
    // are tracked.
    int nActive, nClientActive;
    int aWantTexture2D[UNIT_COUNT], aTexture2D[UNIT_COUNT];
    // Wider than a texture name, so that -1 cannot equal any 32-bit name.
    int64_t anBound[UNIT_COUNT];
    int64_t aanEnv[UNIT_COUNT][ENV_COUNT];
    int aArrays[3];
    int aTexCoordArray[UNIT_COUNT];
    SPointer vertex, color, normal, texcoord[UNIT_COUNT];
    GLenum eMatrixMode;
    bool bProjectionKnown;
    float afProjection[16];
    // The modelview: not known, the matrix afModelview loaded, or identity left by a gathered
    // draw in place of afModelview.
    int nModelview;
    float afModelview[16];
};

enum
{
    MODELVIEW_UNKNOWN,
    MODELVIEW_LOADED,
    MODELVIEW_IDENTITY
};

// Starts as zeros, which would read as known values; GLStateForget turns them into unknown ones.
SState g_State;

// Gathered runs: triangles, vertices moved into screen space.
constexpr uint32_t GATHER_CAPACITY = 6144;
// Room for 2048 triangles. The array never moves, so when one flush follows another the pointer
// calls can be skipped.
SVertexScreen g_aGathered[GATHER_CAPACITY];
uint32_t g_dwGathered = 0;
// GLStateFlush uses setters that call GLStateFlush themselves; this flag makes those inner calls
// return at once.
bool g_bFlushing = false;
// The clear asked for at the frame's start, not yet sent, and the size of the surface it clears.
GLbitfield g_ePendingClear = 0;
GLint g_anSurface[2] = {0, 0};

void Send();

int CapIndex(GLenum e);

// Sends what is pending of the clear: colour and stencil before anything is drawn or read (the
// colour not when the draw covers it), depth only with bDepth, before a draw that may test it,
// so that a frame without depth tests clears no depth at all.
void ClearNow(bool bColorCovered, bool bDepth)
{
    const GLbitfield eColor = GL_COLOR_BUFFER_BIT, eDepth = GL_DEPTH_BUFFER_BIT;
    GLbitfield e = g_ePendingClear & ~(eDepth | (bColorCovered ? eColor : 0));
    if (bDepth)
        e |= g_ePendingClear & eDepth;
    g_ePendingClear &= ~(e | (bColorCovered ? eColor : 0));
    if (!e)
        return;
    // A depth mask left off by an earlier draw would keep depth from being cleared.
    if ((e & eDepth) && g_State.nHeldDepthMask != 1)
    {
        glDepthMask(GL_TRUE);
        g_State.nHeldDepthMask = 1;
    }
    glClear(e);
}

// Whether the next draw may test depth: it asks for the test, or GL may still hold it on.
bool DepthMayTest()
{
    const int i = CapIndex(GL_DEPTH_TEST);
    const int n = g_State.aWant[i] != UNKNOWN ? g_State.aWant[i] : g_State.aHeld[i];
    return n != 0;
}

// Zero would not do as the mark, because GL_ZERO is a valid blend factor with the value 0.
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

// Whether GL already holds this pointer; if not, what is gathered is drawn first (its own
// pointers go through here too) and only then is the new one noted, so the note is what GL holds.
bool SamePointer(SPointer *p, GLint nSize, GLenum eType, GLsizei nStride, const void *pData)
{
    // All the arguments must match, since the same address with another stride or type describes
    // different data.
    if (p->bKnown && p->nSize == nSize && p->eType == eType && p->nStride == nStride && p->p == pData)
        return true;
    GLStateFlush();
    *p = SPointer{nSize, eType, nStride, pData, true};
    return false;
}
} // namespace

void GLStateForget()
{
    GLStateFlush();
    ClearNow(false, true);
    SState &s = g_State;
    for (int i = 0; i < CAP_COUNT; ++i)
        s.aWant[i] = s.aHeld[i] = UNKNOWN;
    s.eWantSrc = s.eWantDst = s.eHeldSrc = s.eHeldDst = NO_ENUM;
    s.eWantDepthFunc = s.eHeldDepthFunc = NO_ENUM;
    s.nWantDepthMask = s.nHeldDepthMask = UNKNOWN;
    s.eWantFront = s.eHeldFront = s.eWantCull = s.eHeldCull = s.eWantShade = s.eHeldShade = NO_ENUM;
    s.nActive = s.nClientActive = UNKNOWN;
    for (int u = 0; u < UNIT_COUNT; ++u)
    {
        s.aTexture2D[u] = s.aWantTexture2D[u] = UNKNOWN;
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
    s.nModelview = MODELVIEW_UNKNOWN;
}

namespace
{
// These tests must match the ones in Send. A state handled there but forgotten here would let runs
// with different settings be gathered into one draw.
bool Dirty()
{
    const SState &s = g_State;
    for (int i = 0; i < CAP_COUNT; ++i)
        if (s.aWant[i] != UNKNOWN && s.aWant[i] != s.aHeld[i])
            return true;
    for (int u = 0; u < UNIT_COUNT; ++u)
        if (s.aWantTexture2D[u] != UNKNOWN && s.aWantTexture2D[u] != s.aTexture2D[u])
            return true;
    // Testing the source alone for unknown is enough, as GLStateBlendFunc notes both factors
    // together.
    return (s.eWantSrc != NO_ENUM && (s.eWantSrc != s.eHeldSrc || s.eWantDst != s.eHeldDst)) ||
           (s.eWantDepthFunc != NO_ENUM && s.eWantDepthFunc != s.eHeldDepthFunc) ||
           (s.nWantDepthMask != UNKNOWN && s.nWantDepthMask != s.nHeldDepthMask) ||
           (s.eWantFront != NO_ENUM && s.eWantFront != s.eHeldFront) ||
           (s.eWantCull != NO_ENUM && s.eWantCull != s.eHeldCull) ||
           (s.eWantShade != NO_ENUM && s.eWantShade != s.eHeldShade);
}
} // namespace

void GLStateFlush()
{
    if (!g_dwGathered || g_bFlushing)
        return;
    g_bFlushing = true;
    SState &s = g_State;
    const SVertexScreen *v = g_aGathered;
    // These setters skip what GL already holds. Wanted switches are not sent here: the triangles
    // are drawn with the held ones, under which they were gathered.
    GLStateClientState(GL_VERTEX_ARRAY, true);
    GLStateVertexPointer(3, GL_FLOAT, sizeof(SVertexScreen), &v->x);
    GLStateClientState(GL_COLOR_ARRAY, true);
    GLStateColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SVertexScreen), &v->dwColor);
    // Gathered vertices have no normals, and an array left on could point into memory already
    // freed.
    GLStateClientState(GL_NORMAL_ARRAY, false);
    // The coordinates belong to unit 0, which stays the active client unit afterwards.
    GLStateClientActiveTexture(0);
    GLStateClientState(GL_TEXTURE_COORD_ARRAY, true);
    GLStateTexCoordPointer(2, GL_FLOAT, sizeof(SVertexScreen), &v->u);
    GLStateMatrixMode(GL_MODELVIEW);
    // The vertices were already multiplied by their matrix, so they are drawn with identity. An
    // unknown modelview is pushed and popped around the draw; a known one is simply replaced, and
    // GLStateRestoreModelview loads it again from the copy.
    const bool bKeep = s.nModelview == MODELVIEW_UNKNOWN;
    if (bKeep)
        glPushMatrix();
    if (s.nModelview != MODELVIEW_IDENTITY)
        glLoadIdentity();
    if (s.nModelview == MODELVIEW_LOADED)
        s.nModelview = MODELVIEW_IDENTITY;
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)g_dwGathered);
    if (bKeep)
        glPopMatrix();
    g_dwGathered = 0;
    g_bFlushing = false;
}

void GLStateClear(GLbitfield eMask, GLint nSurfaceWidth, GLint nSurfaceHeight)
{
    GLStateFlush();
    ClearNow(false, true);
    g_ePendingClear = eMask;
    g_anSurface[0] = nSurfaceWidth;
    g_anSurface[1] = nSurfaceHeight;
}

namespace
{
// The frame's first run hides whatever a colour clear would leave: one opaque quad (two
// triangles) that covers the whole surface, the viewport being the whole surface too.
bool CoversSurface(const SVertexScreen *pVertices, const float *m, uint32_t dwPrimitiveType, C3DIndexBuffer *pIndices,
                   uint32_t dwStartIndex, uint32_t dwNumIndices)
{
    const SState &s = g_State;
    const int nBlend = s.aWant[CapIndex(GL_BLEND)], nAlpha = s.aWant[CapIndex(GL_ALPHA_TEST)];
    const int nDepth = s.aWant[CapIndex(GL_DEPTH_TEST)];
    if (!(g_ePendingClear & GL_COLOR_BUFFER_BIT) || nBlend != 0 || nAlpha != 0 || nDepth != 0 ||
        !s.bProjectionKnown || dwNumIndices != (dwPrimitiveType == 1 ? 6u : 4u))
        return false;
    GLint anViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, anViewport);
    if (anViewport[0] || anViewport[1] || anViewport[2] != g_anSurface[0] || anViewport[3] != g_anSurface[1] ||
        !g_anSurface[0] || !g_anSurface[1])
        return false;
    // Window positions of the two triangles' corners; they cover the surface when every corner is
    // a corner of the surface (or beyond it) and the two leave out opposite corners.
    const float *p = s.afProjection;
    const uint32_t aStrip[6] = {0, 1, 2, 1, 3, 2}, aFan[6] = {0, 1, 2, 0, 2, 3}, aList[6] = {0, 1, 2, 3, 4, 5};
    const uint32_t *pOrder = dwPrimitiveType == 0 ? aStrip : dwPrimitiveType == 2 ? aFan : aList;
    const double W = anViewport[2], H = anViewport[3];
    unsigned anCorners[2] = {0, 0};
    for (uint32_t k = 0; k < 6; ++k)
    {
        const SVertexScreen &a = pVertices[pIndices->GetIndex(dwStartIndex + pOrder[k])];
        const double ex = m[0] * a.x + m[4] * a.y + m[8] * a.z + m[12];
        const double ey = m[1] * a.x + m[5] * a.y + m[9] * a.z + m[13];
        const double ez = m[2] * a.x + m[6] * a.y + m[10] * a.z + m[14];
        const double cx = p[0] * ex + p[4] * ey + p[8] * ez + p[12];
        const double cy = p[1] * ex + p[5] * ey + p[9] * ez + p[13];
        const double cw = p[3] * ex + p[7] * ey + p[11] * ez + p[15];
        if (cw <= 0.0)
            return false;
        const double x = (cx / cw + 1.0) * 0.5 * W, y = (cy / cw + 1.0) * 0.5 * H;
        // Within a fraction of a pixel: the landscape projection's float rounding puts the far
        // corners just short of the surface's edges (719.99998), still past every pixel's centre.
        constexpr double NEAR = 1.0 / 64;
        const int nX = x <= NEAR ? 0 : x >= W - NEAR ? 1 : -1, nY = y <= NEAR ? 0 : y >= H - NEAR ? 1 : -1;
        if (nX < 0 || nY < 0)
            return false;
        anCorners[k / 3] |= 1u << (nX + 2 * nY);
    }
    // Each triangle has three different corners; the corners they leave out are opposite
    // (0 and 3, or 1 and 2), so they share a diagonal and fill the rectangle.
    const unsigned l0 = 0xFu & ~anCorners[0], l1 = 0xFu & ~anCorners[1];
    const bool bThree = (l0 == 1 || l0 == 2 || l0 == 4 || l0 == 8) && (l1 == 1 || l1 == 2 || l1 == 4 || l1 == 8);
    return bThree && (l0 | l1) != 0 && ((l0 | l1) == 0x9 || (l0 | l1) == 0x6);
}
} // namespace

bool GLStateGather(const SVertexScreen *pVertices, uint32_t dwNumVertices, const float *pMatrix,
                   uint32_t dwPrimitiveType, C3DIndexBuffer *pIndices, uint32_t dwStartIndex, uint32_t dwNumIndices)
{
    if (dwPrimitiveType > 2 || dwNumIndices < 3 || !pIndices)
        return false;
    const uint32_t dwTriangles = dwPrimitiveType == 1 ? dwNumIndices / 3 : dwNumIndices - 2;
    if (3 * dwTriangles > GATHER_CAPACITY)
        return false;
    for (uint32_t k = 0; k < dwNumIndices; ++k)
        if (pIndices->GetIndex(dwStartIndex + k) >= dwNumVertices)
            return false;
    if (g_dwGathered + 3 * dwTriangles > GATHER_CAPACITY)
        GLStateFlush();
    if (g_ePendingClear)
        ClearNow(CoversSurface(pVertices, pMatrix, dwPrimitiveType, pIndices, dwStartIndex, dwNumIndices),
                 DepthMayTest());
    if (Dirty())
    {
        GLStateFlush();
        Send();
    }
    const float *m = pMatrix;
    SVertexScreen *pOut = &g_aGathered[g_dwGathered];
    auto Put = [&](uint32_t k) {
        const SVertexScreen &a = pVertices[pIndices->GetIndex(dwStartIndex + k)];
        pOut->x = m[0] * a.x + m[4] * a.y + m[8] * a.z + m[12];
        pOut->y = m[1] * a.x + m[5] * a.y + m[9] * a.z + m[13];
        pOut->z = m[2] * a.x + m[6] * a.y + m[10] * a.z + m[14];
        pOut->dwColor = a.dwColor;
        pOut->u = a.u;
        pOut->v = a.v;
        ++pOut;
    };
    for (uint32_t t = 0; t < dwTriangles; ++t)
    {
        if (dwPrimitiveType == 1)
        {
            Put(3 * t);
            Put(3 * t + 1);
            Put(3 * t + 2);
        }
        else if (dwPrimitiveType == 2)
        {
            Put(0);
            Put(t + 1);
            Put(t + 2);
        }
        else if (t & 1)
        {
            // Every second triangle of a strip is wound the other way round.
            Put(t + 1);
            Put(t);
            Put(t + 2);
        }
        else
        {
            Put(t);
            Put(t + 1);
            Put(t + 2);
        }
    }
    g_dwGathered += 3 * dwTriangles;
    return true;
}

void GLStateModelviewLoaded(const float *pMatrix)
{
    // Makes no GL call: the caller must have loaded this same matrix. It is copied so that it can
    // be loaded again after a gathered draw.
    memcpy(g_State.afModelview, pMatrix, sizeof(g_State.afModelview));
    g_State.nModelview = MODELVIEW_LOADED;
}

void GLStateRestoreModelview()
{
    // The flush comes before the test because it may itself replace the loaded matrix with
    // identity.
    GLStateFlush();
    if (g_State.nModelview != MODELVIEW_IDENTITY)
        return;
    GLStateMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(g_State.afModelview);
    g_State.nModelview = MODELVIEW_LOADED;
}

void GLStateApply()
{
    GLStateFlush();
    // The caller goes on with GL by itself and may test depth.
    ClearNow(false, true);
    Send();
    GLStateRestoreModelview();
}

void GLStateEndFrame()
{
    GLStateFlush();
    // No draw of this frame tested depth: its clear is not needed (the next frame asks again).
    ClearNow(false, false);
    g_ePendingClear = 0;
    Send();
    GLStateRestoreModelview();
}

void GLStateRead()
{
    GLStateFlush();
    ClearNow(false, false);
}

// Unlike GLStateApply, this may leave the identity modelview of a gathered draw in place.
void GLStateSend()
{
    GLStateFlush();
    Send();
}

namespace
{
void Send()
{
    // The clear goes first: the depth mask sent here would change what it clears.
    ClearNow(false, DepthMayTest());
    SState &s = g_State;
    const int nActive = s.nActive;
    for (int u = 0; u < UNIT_COUNT; ++u)
        if (s.aWantTexture2D[u] != UNKNOWN && s.aWantTexture2D[u] != s.aTexture2D[u])
        {
            GLStateActiveTexture((uint32_t)u);
            Switch(GL_TEXTURE_2D, (s.aTexture2D[u] = s.aWantTexture2D[u]) != 0);
        }
    if (nActive != UNKNOWN)
        GLStateActiveTexture((uint32_t)nActive);
    for (int i = 0; i < CAP_COUNT; ++i)
        if (s.aWant[i] != UNKNOWN && s.aWant[i] != s.aHeld[i])
        {
            Switch(g_aeCaps[i], s.aWant[i] != 0);
            s.aHeld[i] = s.aWant[i];
        }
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
} // namespace

void GLStateEnable(GLenum eCap, bool bOn)
{
    const int i = CapIndex(eCap);
    // A capability outside the list takes effect at once, so the waiting triangles must be drawn
    // before it.
    if (i < 0)
    {
        GLStateFlush();
        Switch(eCap, bOn);
    }
    else
        g_State.aWant[i] = bOn ? 1 : 0;
}

void GLStateBlendFunc(GLenum eSource, GLenum eDestination)
{
    g_State.eWantSrc = eSource;
    g_State.eWantDst = eDestination;
}

// This and the next four setters just note a value. Setting one and setting it back before the
// next draw costs no GL call and does not split the batch.
void GLStateDepthFunc(GLenum eFunc) { g_State.eWantDepthFunc = eFunc; }
void GLStateDepthMask(bool bOn) { g_State.nWantDepthMask = bOn ? 1 : 0; }
void GLStateFrontFace(GLenum eFace) { g_State.eWantFront = eFace; }
void GLStateCullFace(GLenum eFace) { g_State.eWantCull = eFace; }
void GLStateShadeModel(GLenum eModel) { g_State.eWantShade = eModel; }

void GLStateActiveTexture(uint32_t dwUnit)
{
    // The comma expression flushes just when the unit really changes, and before GL is told.
    if (g_State.nActive != (int)dwUnit && (GLStateFlush(), true))
        glActiveTexture(GL_TEXTURE0 + (g_State.nActive = (int)dwUnit));
}

void GLStateClientActiveTexture(uint32_t dwUnit)
{
    if (g_State.nClientActive != (int)dwUnit && (GLStateFlush(), true))
        glClientActiveTexture(GL_TEXTURE0 + (g_State.nClientActive = (int)dwUnit));
}

void GLStateTexture2D(bool bOn)
{
    const int u = g_State.nActive;
    // Without a tracked unit there is nowhere to note the wish, so it goes to GL directly.
    if (u < 0 || u >= UNIT_COUNT)
    {
        GLStateFlush();
        Switch(GL_TEXTURE_2D, bOn);
        return;
    }
    g_State.aWantTexture2D[u] = bOn ? 1 : 0;
}

void GLStateTexture2DOf(uint32_t dwUnit, bool bOn)
{
    // The active unit is left alone, as Send does the switching; a unit out of range is ignored.
    if (dwUnit < (uint32_t)UNIT_COUNT)
        g_State.aWantTexture2D[dwUnit] = bOn ? 1 : 0;
}

void GLStateBindTexture(GLuint nName)
{
    const int u = g_State.nActive;
    // Rebinding the same name returns without a flush, which lets runs with one texture stay in
    // one batch.
    if (u >= 0 && u < UNIT_COUNT && g_State.anBound[u] == (int64_t)nName)
        return;
    GLStateFlush();
    glBindTexture(GL_TEXTURE_2D, nName);
    if (u >= 0 && u < UNIT_COUNT)
        g_State.anBound[u] = nName;
}

void GLStateForgetTexture()
{
    // GL may hand out a deleted texture's name again, and deleting a bound texture unbinds it.
    // Forgetting the names makes the next bind reach GL.
    for (int64_t &n : g_State.anBound)
        n = UNKNOWN;
}

void GLStateTexEnv(GLenum eName, GLint nValue)
{
    const int u = g_State.nActive;
    int k = 0;
    while (k < ENV_COUNT && g_aeEnv[k] != eName)
        ++k;
    // An untracked parameter or unit is sent each time, after drawing what waits.
    if (u < 0 || u >= UNIT_COUNT || k == ENV_COUNT)
    {
        GLStateFlush();
        glTexEnvi(GL_TEXTURE_ENV, eName, nValue);
        return;
    }
    if (g_State.aanEnv[u][k] != nValue)
    {
        GLStateFlush();
        glTexEnvi(GL_TEXTURE_ENV, eName, nValue);
        g_State.aanEnv[u][k] = nValue;
    }
}

void GLStateClientState(GLenum eArray, bool bOn)
{
    int *pHeld = nullptr;
    if (eArray == GL_TEXTURE_COORD_ARRAY)
    {
        // GL keeps this switch per client unit, unlike the other three arrays.
        const int u = g_State.nClientActive;
        pHeld = (u >= 0 && u < UNIT_COUNT) ? &g_State.aTexCoordArray[u] : nullptr;
    }
    else
        for (int i = 0; i < 3; ++i)
            if (g_aeArrays[i] == eArray)
                pHeld = &g_State.aArrays[i];
    // A null pHeld means the state is not tracked, so the call below is always made.
    if (pHeld && *pHeld == (bOn ? 1 : 0))
        return;
    GLStateFlush();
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
    // SamePointer is passed over for an untracked unit, and with it the flush it would do, so the
    // flush is made here.
    if (u < 0 || u >= UNIT_COUNT)
        GLStateFlush();
    if (u < 0 || u >= UNIT_COUNT || !SamePointer(&g_State.texcoord[u], nSize, eType, nStride, p))
        glTexCoordPointer(nSize, eType, nStride, p);
}

void GLStateNormalPointer(GLenum eType, GLsizei nStride, const void *p)
{
    // The size is noted as 3 because normals have three components and glNormalPointer takes no
    // size.
    if (!SamePointer(&g_State.normal, 3, eType, nStride, p))
        glNormalPointer(eType, nStride, p);
}

void GLStateMatrixMode(GLenum eMode)
{
    if (g_State.eMatrixMode != eMode && (GLStateFlush(), true))
        glMatrixMode(g_State.eMatrixMode = eMode);
}

void GLStateProjection(const float *pMatrix)
{
    // An equal matrix, compared byte by byte, neither reaches GL nor breaks up the batch.
    if (g_State.bProjectionKnown && !memcmp(g_State.afProjection, pMatrix, sizeof(g_State.afProjection)))
        return;
    // The waiting triangles need the old projection.
    GLStateFlush();
    // The mode is named even when noted: code that sets it by itself may have changed it.
    glMatrixMode(GL_PROJECTION);
    g_State.eMatrixMode = GL_PROJECTION;
    glLoadMatrixf(pMatrix);
    // The copy serves the comparison above and lets CoversSurface work out window positions
    // without asking GL.
    memcpy(g_State.afProjection, pMatrix, sizeof(g_State.afProjection));
    g_State.bProjectionKnown = true;
}
