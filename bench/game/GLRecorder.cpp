/*
 * Stands between the program and the GL ES 1 library: the functions defined here carry GL's own
 * names, count the call and pass it on to the library's function. While g_pRecord is set, a draw
 * also reads the GL state back and appends its triangles to the record, joined to the last run if
 * the state is the same. eglSwapBuffers ends the recording and reads the pixels if they were asked
 * for. A finished record can then be measured, drawn again through these same functions, or turned
 * into bytes and back. Recording state lives in plain globals without locks, so GL must be used
 * from one thread at a time.
 */
#include "bench/game/GLRecorder.h"

#include <EGL/egl.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
// Runs on over frames until GLResetCounts. Calls made by ReplayFrame through the wrapped functions
// count here too.
uint32_t g_dwCalls = 0;
uint32_t g_dwDraws = 0;
// Not owned. Set by GLBeginRecording and cleared by the next eglSwapBuffers, so the caller's
// record must live until then. Non-null means that a recording is running.
SFrameRecord *g_pRecord = nullptr;
// Independent of g_pRecord: a frame can be captured without being recorded, as GLCaptureNextFrame
// does. Also not owned, and dropped after one frame.
std::vector<uint8_t> *g_pCapture = nullptr;

void *Real(const char *szLibrary, const char *szName)
{
    // The lookup goes through the library's own handle. A search of the whole program would find
    // the wrapper of the same name first, and the wrapper would then call itself without end. The
    // handle stays open, so the pointers found stay valid.
    void *pLib = dlopen(szLibrary, RTLD_NOW | RTLD_GLOBAL);
    void *p = pLib ? dlsym(pLib, szName) : nullptr;
    if (!p)
    {
        // There is no fallback: a wrapper without its real function could only call a null
        // pointer, so the program stops here with the name.
        fprintf(stderr, "no %s in %s\n", szName, szLibrary);
        abort();
    }
    return p;
}
void *RealGL(const char *szName) { return Real("libGLESv1_CM.so.1", szName); }

// KALTO_BENCH_CALLS prints the calls of each recorded frame by name, and its merged runs.
std::map<std::string, int> g_mapTally;
// Reached only from functions made by WRAP, and only while recording. The clears and draws,
// written by hand below, raise the counters but do not show up in this list.
void Tally(const char *szName)
{
    if (getenv("KALTO_BENCH_CALLS"))
        ++g_mapTally[szName];
}

// The real entry points the recorder itself uses (not counted).
template <class F> F RealFn(F, const char *szName) { return reinterpret_cast<F>(RealGL(szName)); }
// The null pointer only carries the function's type into RealFn, so the r_ pointer gets the exact
// signature declared in gl.h.
#define REAL(name) static auto r_##name = RealFn((decltype(&::name))nullptr, #name)
} // namespace

// The real function is looked up once, at the first call, and kept in the local static. The extern
// "C" name is what makes the engine's calls land here, and returning the call's value also works
// for void functions.
#define WRAP(ret, name, params, args)                                                                                \
    extern "C" ret name params                                                                                       \
    {                                                                                                                \
        static auto pReal = reinterpret_cast<ret(*) params>(RealGL(#name));                                         \
        ++g_dwCalls;                                                                                                 \
        if (g_pRecord)                                                                                               \
            Tally(#name);                                                                                            \
        return pReal args;                                                                                           \
    }

// The parameter types must match gl.h, or the definition clashes with the header's declaration. A
// GL function that is neither in this list nor written out below goes straight to the library and
// is not counted. glClear, the two draw functions and glGetBooleanv are written out because they
// do more than count.
WRAP(void, glActiveTexture, (GLenum a), (a))
WRAP(void, glAlphaFunc, (GLenum a, GLclampf b), (a, b))
WRAP(void, glBindTexture, (GLenum a, GLuint b), (a, b))
WRAP(void, glBlendFunc, (GLenum a, GLenum b), (a, b))
WRAP(void, glClearColor, (GLclampf a, GLclampf b, GLclampf c, GLclampf d), (a, b, c, d))
WRAP(void, glClearDepthf, (GLclampf a), (a))
WRAP(void, glClientActiveTexture, (GLenum a), (a))
WRAP(void, glColor4f, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))
WRAP(void, glColor4ub, (GLubyte a, GLubyte b, GLubyte c, GLubyte d), (a, b, c, d))
WRAP(void, glColorMask, (GLboolean a, GLboolean b, GLboolean c, GLboolean d), (a, b, c, d))
WRAP(void, glColorPointer, (GLint a, GLenum b, GLsizei c, const void *d), (a, b, c, d))
WRAP(void, glCopyTexImage2D, (GLenum a, GLint b, GLenum c, GLint d, GLint e, GLsizei f, GLsizei g, GLint h),
     (a, b, c, d, e, f, g, h))
WRAP(void, glCopyTexSubImage2D, (GLenum a, GLint b, GLint c, GLint d, GLint e, GLint f, GLsizei g, GLsizei h),
     (a, b, c, d, e, f, g, h))
WRAP(void, glCullFace, (GLenum a), (a))
WRAP(void, glDeleteTextures, (GLsizei a, const GLuint *b), (a, b))
WRAP(void, glDepthFunc, (GLenum a), (a))
WRAP(void, glDepthMask, (GLboolean a), (a))
WRAP(void, glDisable, (GLenum a), (a))
WRAP(void, glDisableClientState, (GLenum a), (a))
WRAP(void, glEnable, (GLenum a), (a))
WRAP(void, glEnableClientState, (GLenum a), (a))
WRAP(void, glFinish, (void), ())
WRAP(void, glFlush, (void), ())
WRAP(void, glFogf, (GLenum a, GLfloat b), (a, b))
WRAP(void, glFogfv, (GLenum a, const GLfloat *b), (a, b))
WRAP(void, glFrontFace, (GLenum a), (a))
WRAP(void, glGenTextures, (GLsizei a, GLuint *b), (a, b))
WRAP(GLenum, glGetError, (void), ())
WRAP(void, glGetIntegerv, (GLenum a, GLint *b), (a, b))
WRAP(void, glGetFloatv, (GLenum a, GLfloat *b), (a, b))
WRAP(void, glHint, (GLenum a, GLenum b), (a, b))
WRAP(GLboolean, glIsEnabled, (GLenum a), (a))
WRAP(void, glLightfv, (GLenum a, GLenum b, const GLfloat *c), (a, b, c))
WRAP(void, glLightModelfv, (GLenum a, const GLfloat *b), (a, b))
WRAP(void, glLoadIdentity, (void), ())
WRAP(void, glLoadMatrixf, (const GLfloat *a), (a))
WRAP(void, glMaterialfv, (GLenum a, GLenum b, const GLfloat *c), (a, b, c))
WRAP(void, glMatrixMode, (GLenum a), (a))
WRAP(void, glMultMatrixf, (const GLfloat *a), (a))
WRAP(void, glNormal3f, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))
WRAP(void, glNormalPointer, (GLenum a, GLsizei b, const void *c), (a, b, c))
WRAP(void, glOrthof, (GLfloat a, GLfloat b, GLfloat c, GLfloat d, GLfloat e, GLfloat f), (a, b, c, d, e, f))
WRAP(void, glPixelStorei, (GLenum a, GLint b), (a, b))
WRAP(void, glPopMatrix, (void), ())
WRAP(void, glPushMatrix, (void), ())
WRAP(void, glReadPixels, (GLint a, GLint b, GLsizei c, GLsizei d, GLenum e, GLenum f, void *g), (a, b, c, d, e, f, g))
WRAP(void, glScissor, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))
WRAP(void, glShadeModel, (GLenum a), (a))
WRAP(void, glStencilFunc, (GLenum a, GLint b, GLuint c), (a, b, c))
WRAP(void, glStencilMask, (GLuint a), (a))
WRAP(void, glStencilOp, (GLenum a, GLenum b, GLenum c), (a, b, c))
WRAP(void, glTexCoordPointer, (GLint a, GLenum b, GLsizei c, const void *d), (a, b, c, d))
WRAP(void, glTexEnvi, (GLenum a, GLenum b, GLint c), (a, b, c))
WRAP(void, glTexEnvf, (GLenum a, GLenum b, GLfloat c), (a, b, c))
WRAP(void, glTexImage2D,
     (GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h, const void *i),
     (a, b, c, d, e, f, g, h, i))
WRAP(void, glTexParameterf, (GLenum a, GLenum b, GLfloat c), (a, b, c))
WRAP(void, glTexParameteri, (GLenum a, GLenum b, GLint c), (a, b, c))
WRAP(void, glTexSubImage2D,
     (GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f, GLenum g, GLenum h, const void *i),
     (a, b, c, d, e, f, g, h, i))
WRAP(void, glTranslatef, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))
WRAP(void, glVertexPointer, (GLint a, GLenum b, GLsizei c, const void *d), (a, b, c, d))
WRAP(void, glViewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))

namespace
{
// These are looked up in static initialisers, not at first use as in WRAP. Calls through them skip
// the counters, so the recorder's own queries do not change the figures it reports.
REAL(glGetIntegerv);
REAL(glGetFloatv);
REAL(glGetPointerv);
REAL(glIsEnabled);
REAL(glGetTexEnviv);
REAL(glActiveTexture);
REAL(glClientActiveTexture);
REAL(glReadPixels);
REAL(glDrawElements);
REAL(glDrawArrays);
REAL(glClear);

// Only for queries that give a single value, since there is room for one GLint. GL leaves the
// output alone on an error, so a failed query gives 0.
GLint Int(GLenum e)
{
    GLint n = 0;
    r_glGetIntegerv(e, &n);
    return n;
}

// One client array as GL holds it at the moment of the draw. The pointer is read as an address in
// the program's own memory and belongs to the caller of the draw.
struct SArray
{
    bool bOn = false;
    GLint nSize = 0, nType = 0, nStride = 0;
    const uint8_t *p = nullptr;
};

// An eSize of 0 stands for an array without a size query, taken as 3 components. The texture
// coordinate queries answer for the client-active unit, so the caller has to select the unit
// first.
SArray ReadArray(GLenum eArray, GLenum eSize, GLenum eType, GLenum eStride, GLenum ePointer)
{
    SArray a;
    a.bOn = r_glIsEnabled(eArray);
    a.nSize = eSize ? Int(eSize) : 3;
    a.nType = Int(eType);
    a.nStride = Int(eStride);
    void *p = nullptr;
    r_glGetPointerv(ePointer, &p);
    a.p = static_cast<const uint8_t *>(p);
    return a;
}

// Used only for tightly packed arrays. RecordDraw accepts floats for positions and texture
// coordinates and unsigned bytes for colours, and marks the record when an enabled array has
// another type.
size_t TypeSize(GLint nType) { return nType == GL_UNSIGNED_BYTE || nType == GL_BYTE ? 1 : 4; }

const uint8_t *Element(const SArray &a, uint32_t i)
{
    // A stride of 0 means tightly packed in GL, so the step is worked out: 3 floats give 12 bytes,
    // and element 5 starts at byte 60.
    const size_t nStride = a.nStride ? (size_t)a.nStride : (size_t)a.nSize * TypeSize(a.nType);
    return a.p + nStride * i;
}

void Unsupported(const char *sz)
{
    // Keeps the first reason only. Recording goes on to the end of the frame, and the caller must
    // check strUnsupported before it relies on the record. Needs a running recording, as g_pRecord
    // is used unchecked.
    if (g_pRecord->strUnsupported.empty())
        g_pRecord->strUnsupported = sz;
}

SReplayState ReadState()
{
    SReplayState s;
    // RecordDraw compares states with memcmp, so each byte must be defined. Settings of a feature
    // that is off stay 0 below: two unblended draws still merge when their leftover blend factors
    // differ.
    memset(&s, 0, sizeof(s));
    // The queries below need the active unit moved, so it is remembered here and put back
    // afterwards; otherwise the engine's next texture call would go to the wrong unit.
    const GLint nActive = Int(GL_ACTIVE_TEXTURE);
    for (int u = 1; u < 4; ++u)
    {
        r_glActiveTexture(GL_TEXTURE0 + u);
        if (r_glIsEnabled(GL_TEXTURE_2D))
            Unsupported("a second texture stage");
    }
    r_glActiveTexture(GL_TEXTURE0);
    // With texturing off dwTexture stays 0, which ReplayFrame takes as untextured.
    if (r_glIsEnabled(GL_TEXTURE_2D))
    {
        s.dwTexture = (uint32_t)Int(GL_TEXTURE_BINDING_2D);
        GLint n = 0;
        r_glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &n);
        s.nEnvMode = n;
        if (n == GL_COMBINE)
            Unsupported("a combined texture environment");
    }
    r_glActiveTexture((GLenum)nActive);
    s.bBlend = r_glIsEnabled(GL_BLEND);
    if (s.bBlend)
    {
        s.nBlendSrc = Int(GL_BLEND_SRC);
        s.nBlendDst = Int(GL_BLEND_DST);
    }
    // The alpha test changes pixels only with a function other than "always".
    if (r_glIsEnabled(GL_ALPHA_TEST) && Int(GL_ALPHA_TEST_FUNC) != GL_ALWAYS)
    {
        s.bAlphaTest = 1;
        s.nAlphaFunc = Int(GL_ALPHA_TEST_FUNC);
        r_glGetFloatv(GL_ALPHA_TEST_REF, &s.fAlphaRef);
    }
    s.bDepthTest = r_glIsEnabled(GL_DEPTH_TEST);
    // The write mask is read only with the test on, because GL writes no depth while the depth
    // test is off.
    if (s.bDepthTest)
    {
        s.nDepthFunc = Int(GL_DEPTH_FUNC);
        GLboolean b = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &b);
        s.bDepthMask = b;
    }
    s.bLighting = r_glIsEnabled(GL_LIGHTING);
    if (s.bLighting)
    {
        s.bColorMaterial = r_glIsEnabled(GL_COLOR_MATERIAL);
        // One normal is kept for the whole draw. A normal array would give each vertex its own,
        // and SReplayVertex has no place for it.
        r_glGetFloatv(GL_CURRENT_NORMAL, s.afNormal);
        if (r_glIsEnabled(GL_NORMAL_ARRAY))
            Unsupported("a lit normal array");
    }
    s.bFog = r_glIsEnabled(GL_FOG);
    s.bCull = r_glIsEnabled(GL_CULL_FACE);
    if (s.bCull)
    {
        s.nFrontFace = Int(GL_FRONT_FACE);
        s.nCullFace = Int(GL_CULL_FACE_MODE);
    }
    if (r_glIsEnabled(GL_STENCIL_TEST) || r_glIsEnabled(GL_SCISSOR_TEST))
        Unsupported("stencil or scissor test");
    GLboolean abMask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, abMask);
    if (!abMask[0] || !abMask[1] || !abMask[2] || !abMask[3])
        Unsupported("a colour mask");
    // The vertices get only the modelview transform, so the projection is part of the state, and a
    // change of projection starts a new run.
    r_glGetFloatv(GL_PROJECTION_MATRIX, s.afProjection);
    return s;
}

// One indexed or plain draw, as triangles with positions in eye space.
void RecordDraw(GLenum eMode, uint32_t dwCount, const uint32_t *pIndices)
{
    SFrameRecord &rec = *g_pRecord;
    const SReplayState s = ReadState();
    float m[16];
    r_glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const SArray pos = ReadArray(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
                                 GL_VERTEX_ARRAY_POINTER);
    const SArray col = ReadArray(GL_COLOR_ARRAY, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE,
                                 GL_COLOR_ARRAY_POINTER);
    // Texture coordinates are taken from unit 0, the one unit the replay draws with. The engine's
    // client unit is restored after the reading.
    const GLint nClient = Int(GL_CLIENT_ACTIVE_TEXTURE);
    r_glClientActiveTexture(GL_TEXTURE0);
    const SArray tex = ReadArray(GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
                                 GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_POINTER);
    r_glClientActiveTexture((GLenum)nClient);
    if (!pos.bOn || pos.nType != GL_FLOAT || (col.bOn && col.nType != GL_UNSIGNED_BYTE) ||
        (tex.bOn && tex.nType != GL_FLOAT))
        Unsupported("a vertex array type");
    float afColor[4];
    r_glGetFloatv(GL_CURRENT_COLOR, afColor);

    auto Vertex = [&](uint32_t i) {
        SReplayVertex v;
        const float *p = reinterpret_cast<const float *>(Element(pos, i));
        // Two-component positions lie in the plane z = 0, as in GL.
        const float x = p[0], y = p[1], z = pos.nSize > 2 ? p[2] : 0.0f;
        // Applying the modelview matrix here lets draws with different matrices share one run and
        // replay under the identity. GL stores matrices by column, so m[12] to m[14] hold the
        // translation: with m[12] = 10 and otherwise the identity, (1, 2, 0) becomes (11, 2, 0).
        // The fourth row is not used, which holds for matrices without perspective.
        v.x = m[0] * x + m[4] * y + m[8] * z + m[12];
        v.y = m[1] * x + m[5] * y + m[9] * z + m[13];
        v.z = m[2] * x + m[6] * y + m[10] * z + m[14];
        // The replay draws with a colour array throughout, so a constant colour is written into
        // each vertex, rounded to a byte: 0.5 gives 127.5 and is stored as 128.
        if (col.bOn)
            memcpy(v.abyColor, Element(col, i), 4);
        else
            for (int k = 0; k < 4; ++k)
                v.abyColor[k] = (uint8_t)lrintf(afColor[k] * 255.0f);
        v.u = v.v = 0.0f;
        if (tex.bOn)
        {
            const float *t = reinterpret_cast<const float *>(Element(tex, i));
            v.u = t[0];
            v.v = t[1];
        }
        return v;
    };
    auto Index = [&](uint32_t k) { return pIndices ? pIndices[k] : k; };
    std::vector<uint32_t> tri;
    // Strips and fans become separate triangles so that draws of different modes can merge.
    // Vertices left over are dropped, as GL does: 7 vertices in GL_TRIANGLES give 2 triangles. A
    // strip of 5 gives (0,1,2), (2,1,3), (2,3,4); a fan of 4 gives (0,1,2), (0,2,3). Adding to k
    // instead of subtracting from dwCount keeps counts below 3 from wrapping round.
    if (eMode == GL_TRIANGLES)
        for (uint32_t k = 0; k + 2 < dwCount; k += 3)
            tri.insert(tri.end(), {Index(k), Index(k + 1), Index(k + 2)});
    else if (eMode == GL_TRIANGLE_STRIP)
        for (uint32_t k = 0; k + 2 < dwCount; ++k)
        {
            // Every second triangle of a strip is wound the other way round.
            if (k & 1)
                tri.insert(tri.end(), {Index(k + 1), Index(k), Index(k + 2)});
            else
                tri.insert(tri.end(), {Index(k), Index(k + 1), Index(k + 2)});
        }
    else if (eMode == GL_TRIANGLE_FAN)
        for (uint32_t k = 1; k + 1 < dwCount; ++k)
            tri.insert(tri.end(), {Index(0), Index(k), Index(k + 1)});
    else if (dwCount)
        Unsupported("lines or points");

    const uint32_t dwFirst = (uint32_t)rec.aVertices.size();
    for (uint32_t i : tri)
        rec.aVertices.push_back(Vertex(i));
    const uint32_t dwAdded = (uint32_t)tri.size();
    // Nothing to draw leaves no empty run behind.
    if (!dwAdded)
        return;
    // Only the last run is a candidate, since joining an earlier one would change the drawing
    // order. The new vertices lie directly behind that run's, so a larger count is enough: a run
    // of 6 plus 6 more becomes 12 from the same dwFirst.
    if (!rec.aRuns.empty() && !memcmp(&rec.aRuns.back().state, &s, sizeof(s)))
        rec.aRuns.back().dwCount += dwAdded;
    else
        rec.aRuns.push_back({s, dwFirst, dwAdded});
}
} // namespace

extern "C" void glGetBooleanv(GLenum a, GLboolean *b)
{
    static auto pReal = reinterpret_cast<void (*)(GLenum, GLboolean *)>(RealGL("glGetBooleanv"));
    // ReadState calls this wrapper for the write masks, so calls are left out of the count while a
    // recording runs.
    if (!g_pRecord)
        ++g_dwCalls;
    pReal(a, b);
}

extern "C" void glClear(GLbitfield mask)
{
    ++g_dwCalls;
    // The clear is not stored as a run. The record keeps the colour of the frame's last colour
    // clear, and ReplayFrame clears before its first run.
    if (g_pRecord && (mask & GL_COLOR_BUFFER_BIT))
        r_glGetFloatv(GL_COLOR_CLEAR_VALUE, g_pRecord->afClearColor);
    r_glClear(mask);
}

extern "C" void glDrawElements(GLenum eMode, GLsizei nCount, GLenum eType, const void *pIndices)
{
    ++g_dwCalls;
    ++g_dwDraws;
    if (g_pRecord)
    {
        // Indices of any width are widened to 32 bits, so RecordDraw deals with one type. They are
        // read from client memory.
        std::vector<uint32_t> a((size_t)nCount);
        for (GLsizei i = 0; i < nCount; ++i)
            a[(size_t)i] = eType == GL_UNSIGNED_SHORT ? static_cast<const uint16_t *>(pIndices)[i]
                           : eType == GL_UNSIGNED_BYTE ? static_cast<const uint8_t *>(pIndices)[i]
                                                       : static_cast<const uint32_t *>(pIndices)[i];
        RecordDraw(eMode, (uint32_t)nCount, a.data());
    }
    // The draw still reaches GL while recording, so the engine's frame is complete and its pixels
    // can be compared with the replay's.
    r_glDrawElements(eMode, nCount, eType, pIndices);
}

extern "C" void glDrawArrays(GLenum eMode, GLint nFirst, GLsizei nCount)
{
    ++g_dwCalls;
    ++g_dwDraws;
    if (g_pRecord)
    {
        // The range is written out as indices: nFirst 4 and nCount 3 give 4, 5, 6.
        std::vector<uint32_t> a((size_t)nCount);
        for (GLsizei i = 0; i < nCount; ++i)
            a[(size_t)i] = (uint32_t)(nFirst + i);
        RecordDraw(eMode, (uint32_t)nCount, a.data());
    }
    r_glDrawArrays(eMode, nFirst, nCount);
}

// Stays at the clock's epoch until the first swap returns.
static std::chrono::steady_clock::time_point g_tLastSwap;

std::chrono::steady_clock::time_point GLLastSwap() { return g_tLastSwap; }

extern "C" EGLBoolean eglSwapBuffers(EGLDisplay hDisplay, EGLSurface hSurface)
{
    static auto pReal = reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLSurface)>(Real("libEGL.so.1", "eglSwapBuffers"));
    if (g_pRecord)
    {
        // One viewport stands for the whole frame, the one in force at the swap. Window and
        // ReplayFrame both use it.
        r_glGetIntegerv(GL_VIEWPORT, g_pRecord->anViewport);
        g_pRecord->dwDraws = g_dwDraws;
        g_pRecord->dwCalls = g_dwCalls;
        SFrameRecord *pDone = g_pRecord;
        // Cleared before anything else happens, so later GL calls are no longer recorded; pDone
        // serves the printing below.
        g_pRecord = nullptr;
        for (const auto &k : g_mapTally)
            fprintf(stderr, "  %s %d\n", k.first.c_str(), k.second);
        if (getenv("KALTO_BENCH_CALLS"))
            for (const SReplayRun &r : pDone->aRuns)
                fprintf(stderr, "  run tex %u env %x blend %d lit %d depth %d cull %d: %u vertices\n", r.state.dwTexture,
                        r.state.nEnvMode, r.state.bBlend, r.state.bLighting, r.state.bDepthTest, r.state.bCull,
                        r.dwCount);
        g_mapTally.clear();
    }
    // Must come before the real swap, after which the back buffer's content is undefined. The rows
    // come bottom first, and 720 x 480 pixels take 1382400 bytes. RGBA rows are multiples of 4
    // bytes, so GL's default pack alignment adds no padding.
    if (g_pCapture)
    {
        GLint v[4];
        r_glGetIntegerv(GL_VIEWPORT, v);
        g_pCapture->assign((size_t)v[2] * (size_t)v[3] * 4, 0);
        r_glReadPixels(v[0], v[1], v[2], v[3], GL_RGBA, GL_UNSIGNED_BYTE, g_pCapture->data());
        g_pCapture = nullptr;
    }
    const EGLBoolean bSwapped = pReal(hDisplay, hSurface);
    // Taken after the real swap has returned, so the time includes any recording and pixel reading
    // done above.
    g_tLastSwap = std::chrono::steady_clock::now();
    return bSwapped;
}

uint32_t GLCalls() { return g_dwCalls; }
uint32_t GLDraws() { return g_dwDraws; }
void GLResetCounts() { g_dwCalls = g_dwDraws = 0; }

void GLBeginRecording(SFrameRecord *pRecord, std::vector<uint8_t> *pPixels)
{
    *pRecord = SFrameRecord();
    // Resetting here makes the dwCalls and dwDraws stored at the swap cover just the recorded
    // frame. A null pPixels means no capture, and also drops one still waiting.
    GLResetCounts();
    g_pRecord = pRecord;
    g_pCapture = pPixels;
}

void GLCaptureNextFrame(std::vector<uint8_t> *pPixels) { g_pCapture = pPixels; }

namespace
{
struct SPoint
{
    double x, y;
};

// Window position of a vertex through the run's projection and the viewport.
SPoint Window(const SFrameRecord &rec, const float *p, const SReplayVertex &v)
{
    // Depth is not worked out, as only the place on the screen matters. After the division -1 to 1
    // spans the viewport: with an x origin of 0 and a width of 720, cx / w = 0 lands at 360.
    const double cx = p[0] * v.x + p[4] * v.y + p[8] * v.z + p[12];
    const double cy = p[1] * v.x + p[5] * v.y + p[9] * v.z + p[13];
    const double cw = p[3] * v.x + p[7] * v.y + p[11] * v.z + p[15];
    // Avoids a division by zero for a point whose w is 0.
    const double w = cw != 0.0 ? cw : 1.0;
    return {rec.anViewport[0] + (cx / w + 1.0) * 0.5 * rec.anViewport[2],
            rec.anViewport[1] + (cy / w + 1.0) * 0.5 * rec.anViewport[3]};
}

// Area of the polygon within [x0, x1] x [y0, y1] (clipped edge by edge).
double ClippedArea(std::vector<SPoint> poly, double x0, double y0, double x1, double y1)
{
    // Cuts the polygon against left, right, bottom and top in turn, each pass working on the last
    // one's result. It ends early once nothing is left, and the area is then 0.
    for (int e = 0; e < 4 && !poly.empty(); ++e)
    {
        auto Inside = [&](const SPoint &q) {
            return e == 0 ? q.x >= x0 : e == 1 ? q.x <= x1 : e == 2 ? q.y >= y0 : q.y <= y1;
        };
        auto Cross = [&](const SPoint &a, const SPoint &b) {
            // Called only when a and b lie on different sides of the edge, so the divisor cannot
            // be 0. From a.x = -10 to b.x = 30 with x0 = 0, t is 0.25.
            const double t = e == 0 ? (x0 - a.x) / (b.x - a.x)
                             : e == 1 ? (x1 - a.x) / (b.x - a.x)
                             : e == 2 ? (y0 - a.y) / (b.y - a.y)
                                      : (y1 - a.y) / (b.y - a.y);
            return SPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        };
        std::vector<SPoint> out;
        for (size_t i = 0; i < poly.size(); ++i)
        {
            const SPoint &a = poly[i], &b = poly[(i + 1) % poly.size()];
            if (Inside(a))
            {
                out.push_back(a);
                if (!Inside(b))
                    out.push_back(Cross(a, b));
            }
            else if (Inside(b))
                out.push_back(Cross(a, b));
        }
        poly.swap(out);
    }
    // The shoelace sum gives twice the area, with a sign that depends on the winding, hence fabs
    // and the half: (0,0), (4,0), (0,3) sum to 12 and give 6.
    double a = 0.0;
    for (size_t i = 0; i < poly.size(); ++i)
    {
        const SPoint &p = poly[i], &q = poly[(i + 1) % poly.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a) * 0.5;
}

double RunArea(const SFrameRecord &rec, const SReplayRun &run)
{
    const double x0 = rec.anViewport[0], y0 = rec.anViewport[1];
    const double x1 = x0 + rec.anViewport[2], y1 = y0 + rec.anViewport[3];
    double a = 0.0;
    // Each triangle counts in full: overlaps count again, and culling and the depth test are not
    // considered.
    for (uint32_t i = 0; i + 2 < run.dwCount; i += 3)
    {
        std::vector<SPoint> tri;
        for (uint32_t k = 0; k < 3; ++k)
            tri.push_back(Window(rec, run.state.afProjection, rec.aVertices[run.dwFirst + i + k]));
        a += ClippedArea(tri, x0, y0, x1, y1);
    }
    return a;
}

// The first run hides whatever the clear would have left: opaque and covering the viewport.
bool FirstRunCovers(const SFrameRecord &rec)
{
    if (rec.aRuns.empty())
        return false;
    // Takes 6 vertices whose area matches the viewport to within half a pixel as the full-screen
    // rectangle. A larger run that also covers the screen fails the test, which costs the replay a
    // colour clear but leaves the picture right.
    const SReplayRun &r = rec.aRuns[0];
    if (r.state.bBlend || r.state.bAlphaTest || r.state.bDepthTest || r.dwCount != 6)
        return false;
    const double dScreen = (double)rec.anViewport[2] * rec.anViewport[3];
    return std::fabs(RunArea(rec, r) - dScreen) < 0.5;
}

void Toggle(GLenum e, bool bOn)
{
    // Looked up apart from the wrappers, so the replay's switches are not counted as GL calls.
    static auto pEnable = reinterpret_cast<void (*)(GLenum)>(RealGL("glEnable"));
    static auto pDisable = reinterpret_cast<void (*)(GLenum)>(RealGL("glDisable"));
    (bOn ? pEnable : pDisable)(e);
}
} // namespace

double ReplayFill(const SFrameRecord &rec)
{
    // Overdraw takes the result above 1: a full-screen background with a panel over half of it
    // gives 1.5. An empty viewport gives 0 rather than a division by zero.
    double a = 0.0;
    for (const SReplayRun &r : rec.aRuns)
        a += RunArea(rec, r);
    const double dScreen = (double)rec.anViewport[2] * rec.anViewport[3];
    return dScreen > 0.0 ? a / dScreen : 0.0;
}

void ReplayFrame(const SFrameRecord &rec, const std::vector<uint32_t> &anTextureMap)
{
    // The context is the engine's; state left by its frames is set again where a run needs it.
    glViewport(rec.anViewport[0], rec.anViewport[1], rec.anViewport[2], rec.anViewport[3]);
    bool bDepth = false;
    for (const SReplayRun &r : rec.aRuns)
        bDepth = bDepth || r.state.bDepthTest;
    // Depth is cleared only if some run tests it, and colour only if the first run does not cover
    // the screen.
    const GLbitfield eClear = (FirstRunCovers(rec) ? 0 : GL_COLOR_BUFFER_BIT) | (bDepth ? GL_DEPTH_BUFFER_BIT : 0);
    if (eClear & GL_COLOR_BUFFER_BIT)
        glClearColor(rec.afClearColor[0], rec.afClearColor[1], rec.afClearColor[2], rec.afClearColor[3]);
    if (eClear)
        glClear(eClear);

    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    // The recorded positions are already in eye space, so the modelview matrix must be the
    // identity; any other would move them a second time.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    if (!rec.aVertices.empty())
    {
        // GL keeps these pointers and reads the vertices at each draw, so rec must not change
        // until the last run is drawn.
        const SReplayVertex *v = rec.aVertices.data();
        glVertexPointer(3, GL_FLOAT, sizeof(SReplayVertex), &v->x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SReplayVertex), v->abyColor);
        glTexCoordPointer(2, GL_FLOAT, sizeof(SReplayVertex), &v->u);
    }
    // Stays selected through the loop, where glLoadMatrixf must reach the projection and not the
    // modelview matrix.
    glMatrixMode(GL_PROJECTION);

    // The state of the run drawn before. It is null for the first run, which therefore sets its
    // state in full, as nothing is known of what the engine left behind.
    const SReplayState *p = nullptr;
    for (const SReplayRun &r : rec.aRuns)
    {
        const SReplayState &s = r.state;
        const bool bAll = !p;
        if (bAll || s.dwTexture != p->dwTexture || s.nEnvMode != p->nEnvMode)
        {
            // Compares only whether there is a texture: going from name 5 to 7 switches nothing,
            // going from 5 to 0 turns texturing off.
            if (bAll || !s.dwTexture != !p->dwTexture)
                Toggle(GL_TEXTURE_2D, s.dwTexture != 0);
            if (s.dwTexture)
            {
                // A name beyond the end of the map is bound as recorded, which also covers the
                // empty map. With 8 entries, name 5 is looked up and name 12 stays 12.
                const uint32_t n = s.dwTexture < anTextureMap.size() ? anTextureMap[s.dwTexture] : s.dwTexture;
                glBindTexture(GL_TEXTURE_2D, n);
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s.nEnvMode);
            }
        }
        if (bAll || s.bBlend != p->bBlend)
            Toggle(GL_BLEND, s.bBlend);
        // The factors of an unblended run are recorded as 0, so they say nothing about what GL
        // holds; after such a run the factors are always set again.
        if (s.bBlend && (bAll || !p->bBlend || s.nBlendSrc != p->nBlendSrc || s.nBlendDst != p->nBlendDst))
            glBlendFunc((GLenum)s.nBlendSrc, (GLenum)s.nBlendDst);
        if (bAll || s.bAlphaTest != p->bAlphaTest)
            Toggle(GL_ALPHA_TEST, s.bAlphaTest);
        if (s.bAlphaTest)
            glAlphaFunc((GLenum)s.nAlphaFunc, s.fAlphaRef);
        if (bAll || s.bDepthTest != p->bDepthTest)
            Toggle(GL_DEPTH_TEST, s.bDepthTest);
        if (s.bDepthTest)
        {
            glDepthFunc((GLenum)s.nDepthFunc);
            glDepthMask(s.bDepthMask);
        }
        if (bAll || s.bLighting != p->bLighting)
            Toggle(GL_LIGHTING, s.bLighting);
        if (s.bLighting)
        {
            Toggle(GL_COLOR_MATERIAL, s.bColorMaterial);
            glNormal3f(s.afNormal[0], s.afNormal[1], s.afNormal[2]);
        }
        if (bAll || s.bFog != p->bFog)
            Toggle(GL_FOG, s.bFog);
        if (bAll || s.bCull != p->bCull)
            Toggle(GL_CULL_FACE, s.bCull);
        if (s.bCull)
        {
            glFrontFace((GLenum)s.nFrontFace);
            glCullFace((GLenum)s.nCullFace);
        }
        if (bAll || memcmp(s.afProjection, p->afProjection, sizeof(s.afProjection)))
            glLoadMatrixf(s.afProjection);
        glDrawArrays(GL_TRIANGLES, (GLint)r.dwFirst, (GLsizei)r.dwCount);
        p = &s;
    }
    // Goes through the wrapper above, so a waiting capture is filled from the replayed frame and
    // GLLastSwap moves on.
    eglSwapBuffers(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW));
}

void AppendRecord(std::string *pOut, const SFrameRecord &rec)
{
    auto Put = [&](const void *p, size_t n) { pOut->append(static_cast<const char *>(p), n); };
    // Both counts come first so that ReadRecord can size its vectors before it copies into them.
    // The structures are written as they lie in memory, so the reader must share their layout, as
    // a process of the same program does. dwDraws, dwCalls and strUnsupported are not written.
    const uint32_t an[2] = {(uint32_t)rec.aVertices.size(), (uint32_t)rec.aRuns.size()};
    Put(an, sizeof(an));
    Put(rec.anViewport, sizeof(rec.anViewport));
    Put(rec.afClearColor, sizeof(rec.afClearColor));
    Put(rec.aVertices.data(), rec.aVertices.size() * sizeof(SReplayVertex));
    Put(rec.aRuns.data(), rec.aRuns.size() * sizeof(SReplayRun));
}

bool ReadRecord(const std::string &strIn, size_t *pPos, SFrameRecord *pRec)
{
    // Copies and moves *pPos on only if all n bytes are there. If a later piece is missing,
    // ReadRecord returns false with pRec partly filled and *pPos behind the last piece read, so
    // neither should be used after a failure.
    auto Get = [&](void *p, size_t n) {
        if (*pPos + n > strIn.size())
            return false;
        memcpy(p, strIn.data() + *pPos, n);
        *pPos += n;
        return true;
    };
    uint32_t an[2];
    if (!Get(an, sizeof(an)) || !Get(pRec->anViewport, sizeof(pRec->anViewport)) ||
        !Get(pRec->afClearColor, sizeof(pRec->afClearColor)))
        return false;
    pRec->aVertices.resize(an[0]);
    pRec->aRuns.resize(an[1]);
    return Get(pRec->aVertices.data(), an[0] * sizeof(SReplayVertex)) &&
           Get(pRec->aRuns.data(), an[1] * sizeof(SReplayRun));
}
