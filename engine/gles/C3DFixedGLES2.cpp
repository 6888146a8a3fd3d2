// The fixed-function layer's state and entry points. On the shader path the state is kept here, as
// GLES 1.1 keeps it; each draw picks (or builds) the program for the state's key, gives it the
// uniforms that changed, and streams the client arrays and indices into the layer's own buffer
// objects (WebGL draws from buffers only).
#include "engine/gles/C3DFixedGLES2.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/gles/C3DFixedGLES2Private.h"

#ifdef KALTO_GL_SHADERS_ONLY
// Stands between fixed-function GL calls and the driver: with g_bOn false a call goes straight to
// the ES 1.1 function, otherwise most setters just write to g_S and the work waits for a draw. A
// draw runs Prepare, which turns g_S into a key, the key into a program, and then sends uniforms
// and arrays. FixedGLES2Select comes first, FixedGLES2Start follows with the context current, and
// FixedGLES2Stop runs before that context goes. Between them the layer relies on its two buffers
// staying bound and on its record of the program in use and the enabled attributes, so other code
// must not change those behind it.
#define ES1(call)
#define ES1_RETURN(call)
#else
// Contains a return, so it has to be the first statement of a void entry point: on the ES 1.1 path
// the rest of the body is skipped and g_S stays untouched. In a shaders-only build it expands to
// nothing, and the ES 1.1 functions are then not referenced at all.
#define ES1(call)                                                                                                    \
    if (!g_bOn)                                                                                                      \
    {                                                                                                                \
        call;                                                                                                        \
        return;                                                                                                      \
    }
// The same for entry points that return a value.
#define ES1_RETURN(call)                                                                                             \
    if (!g_bOn)                                                                                                      \
        return call;
#endif

namespace
{
#ifdef KALTO_GL_SHADERS_ONLY
// A constant here, so the tests of g_bOn elsewhere compile unchanged.
constexpr bool g_bOn = true;
#else
bool g_bOn = false;
#endif

struct SMatrix
{
    float m[16];
};

// Limits for modelview, projection and texture, in the order of SState::nMatrix. None may exceed
// the 32 matrices that aaStack holds for a stack.
constexpr int STACK_DEPTH[3] = {32, 4, 4};

// One client array as the caller described it. The pointer is kept and the data is not copied
// until a draw, so the caller's memory has to stay valid until then. A stride of 0 means tightly
// packed.
struct SArray
{
    bool bOn;
    GLint nSize;
    GLenum eType;
    GLsizei nStride;
    const void *p;
};

enum
{
    ARRAY_VERTEX,
    ARRAY_COLOR,
    ARRAY_NORMAL,
    ARRAY_TEXCOORD0,
    ARRAY_COUNT = ARRAY_TEXCOORD0 + FIXED_UNITS
};

// One light as set through FixedGLLightfv. Position and spot direction are already in eye
// coordinates; a position with w = 0 is a direction, and a cutoff of 180 means no spot cone.
struct SLight
{
    bool bOn;
    float afAmbient[4], afDiffuse[4], afSpecular[4], afPosition[4], afSpotDirection[3];
    float fSpotExponent, fSpotCutoff;
    float afAttenuation[3];
};

// One texture unit's environment. The modes, sources and operands stay as the GL values the caller
// gave, so queries can return them; MakeKey translates them to small indices.
struct SUnit
{
    bool bTexture2D;
    GLuint nBound;
    GLint nMode, nCombineRGB, nCombineAlpha;
    GLint anSrcRGB[3], anOperandRGB[3], anSrcAlpha[3], anOperandAlpha[3];
    float fScaleRGB, fScaleAlpha;
    float afColor[4];
};

// The emulated context. It must remain plain data, because ResetState clears it with memset.
// anDepth counts the matrices on a stack and is at least 1 once ResetState has run, so the top is
// at anDepth - 1.
struct SState
{
    int nMatrix; // 0 modelview, 1 projection, 2 texture
    SMatrix aaStack[3][32];
    int anDepth[3];
    bool bLighting, bColorMaterial, bNormalize, bRescaleNormal, bFog, bAlphaTest, bPointSmooth, bLineSmooth,
        bMultisample;
    SLight aLight[FIXED_LIGHTS];
    float afSceneAmbient[4];
    float afMatAmbient[4], afMatDiffuse[4], afMatSpecular[4], afMatEmission[4], fShininess;
    GLint nFogMode;
    float fFogStart, fFogEnd, fFogDensity, afFogColor[4];
    GLint nAlphaFunc;
    float fAlphaRef;
    GLint nShadeModel;
    float afColor[4], afNormal[3], fPointSize;
    int nActive, nClientActive;
    SUnit aUnit[FIXED_UNITS];
    SArray aArray[ARRAY_COUNT];
};

SState g_S;
// Base formats of the textures made while the layer ran, by name.
std::unordered_map<GLuint, uint8_t> g_mapFormats;
// By texture name: whether a new level 0 picture is to be followed by building the smaller levels.
std::unordered_map<GLuint, bool> g_mapGenerateMipmap;
// Owns the programs built so far. They are held by pointer, so g_pCurrent stays valid when the
// vector grows.
std::vector<std::unique_ptr<SFixedProgram>> g_apPrograms;
SFixedProgram *g_pCurrent = nullptr;
GLuint g_nVertexBuffer = 0, g_nIndexBuffer = 0;
// Bit n is set while vertex attribute n is enabled, so attribute 3 is bit 0x8. Attrib keeps it in
// step with GL.
unsigned g_dwAttribsOn = 0;
bool g_bIndexUint = false;
// Kept between draws so that its storage is reused.
std::vector<uint16_t> g_awNarrowed;

void Set4(float *p, float a, float b, float c, float d)
{
    p[0] = a;
    p[1] = b;
    p[2] = c;
    p[3] = d;
}

void Identity(float *m)
{
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// r = a * b (column-major, as GL).
void Multiply(const float *a, const float *b, float *r)
{
    // The product is built aside, so r may be the same matrix as a or b; MultTop depends on that.
    float t[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            t[c * 4 + row] = a[row] * b[c * 4] + a[4 + row] * b[c * 4 + 1] + a[8 + row] * b[c * 4 + 2] +
                             a[12 + row] * b[c * 4 + 3];
    memcpy(r, t, sizeof(t));
}

float *Top(int nMatrix) { return g_S.aaStack[nMatrix][g_S.anDepth[nMatrix] - 1].m; }
float *Top() { return Top(g_S.nMatrix); }

// The new matrix goes on the right, as in GL: of several transforms, the one issued last acts on
// the vertices first.
void MultTop(const float *m) { Multiply(Top(), m, Top()); }

// Puts g_S into the state a new GL 1.1 context has. The memset comes first and gives everything
// not named below its zero, such as the switches, the bound names and the fog start.
void ResetState()
{
    SState &s = g_S;
    memset(&s, 0, sizeof(s));
    for (int i = 0; i < 3; ++i)
    {
        s.anDepth[i] = 1;
        Identity(s.aaStack[i][0].m);
    }
    for (int i = 0; i < FIXED_LIGHTS; ++i)
    {
        SLight &l = s.aLight[i];
        // Light 0 starts with white diffuse and specular, the others with black, so enabling
        // another light without setting its colours adds nothing to them.
        const float v = i == 0 ? 1.0f : 0.0f;
        Set4(l.afAmbient, 0, 0, 0, 1);
        Set4(l.afDiffuse, v, v, v, 1);
        Set4(l.afSpecular, v, v, v, 1);
        Set4(l.afPosition, 0, 0, 1, 0);
        l.afSpotDirection[2] = -1.0f;
        l.fSpotCutoff = 180.0f;
        l.afAttenuation[0] = 1.0f;
    }
    Set4(s.afSceneAmbient, 0.2f, 0.2f, 0.2f, 1);
    Set4(s.afMatAmbient, 0.2f, 0.2f, 0.2f, 1);
    Set4(s.afMatDiffuse, 0.8f, 0.8f, 0.8f, 1);
    Set4(s.afMatSpecular, 0, 0, 0, 1);
    Set4(s.afMatEmission, 0, 0, 0, 1);
    s.nFogMode = GL_EXP;
    s.fFogEnd = s.fFogDensity = 1.0f;
    s.nAlphaFunc = GL_ALWAYS;
    s.nShadeModel = GL_SMOOTH;
    s.bMultisample = true;
    Set4(s.afColor, 1, 1, 1, 1);
    s.afNormal[2] = 1.0f;
    s.fPointSize = 1.0f;
    for (SUnit &u : s.aUnit)
    {
        u.nMode = GL_MODULATE;
        u.nCombineRGB = u.nCombineAlpha = GL_MODULATE;
        u.anSrcRGB[0] = u.anSrcAlpha[0] = GL_TEXTURE;
        u.anSrcRGB[1] = u.anSrcAlpha[1] = GL_PREVIOUS;
        u.anSrcRGB[2] = u.anSrcAlpha[2] = GL_CONSTANT;
        u.anOperandRGB[0] = u.anOperandRGB[1] = GL_SRC_COLOR;
        u.anOperandRGB[2] = GL_SRC_ALPHA;
        u.anOperandAlpha[0] = u.anOperandAlpha[1] = u.anOperandAlpha[2] = GL_SRC_ALPHA;
        u.fScaleRGB = u.fScaleAlpha = 1.0f;
    }
    for (SArray &a : s.aArray)
    {
        a.nSize = 4;
        a.eType = GL_FLOAT;
    }
    // Overrides the size of 4 given to the arrays in the loop above, since a normal has three
    // components.
    s.aArray[ARRAY_NORMAL].nSize = 3;
}

// Where a switch of the layer's own is kept; null for GL's.
bool *OwnCap(GLenum e)
{
    SState &s = g_S;
    switch (e)
    {
    // Belongs to the active unit, so the same enum leads to another switch after
    // FixedGLActiveTexture.
    case GL_TEXTURE_2D:
        return &s.aUnit[s.nActive].bTexture2D;
    case GL_LIGHTING:
        return &s.bLighting;
    case GL_COLOR_MATERIAL:
        return &s.bColorMaterial;
    case GL_NORMALIZE:
        return &s.bNormalize;
    case GL_RESCALE_NORMAL:
        return &s.bRescaleNormal;
    case GL_FOG:
        return &s.bFog;
    case GL_ALPHA_TEST:
        return &s.bAlphaTest;
    case GL_POINT_SMOOTH:
        return &s.bPointSmooth;
    case GL_LINE_SMOOTH:
        return &s.bLineSmooth;
    case GL_MULTISAMPLE:
        return &s.bMultisample;
    default:
        break;
    }
    if (e >= GL_LIGHT0 && e < GL_LIGHT0 + FIXED_LIGHTS)
        return &s.aLight[e - GL_LIGHT0].bOn;
    return nullptr;
}

// Switches ES 2.0 does not have and the layer does not draw: kept off, and quietly.
bool Unsupported(GLenum e)
{
    return (e >= GL_LIGHT0 + FIXED_LIGHTS && e <= GL_LIGHT7) || (e >= GL_CLIP_PLANE0 && e <= GL_CLIP_PLANE5) ||
           e == GL_COLOR_LOGIC_OP || e == GL_SAMPLE_ALPHA_TO_ONE || e == GL_POINT_SPRITE_OES;
}

void SetCap(GLenum e, bool bOn)
{
    // The layer's own switches are looked up first, then the ones to be ignored, and what is left
    // goes to the driver. Handing the driver a fixed-function enum would only raise a GL error on
    // ES 2.0.
    if (bool *p = OwnCap(e))
    {
        *p = bOn;
        if (e == GL_COLOR_MATERIAL && bOn)
        {
            // Enabling colour material takes the current colour into the material at once.
            memcpy(g_S.afMatAmbient, g_S.afColor, sizeof(g_S.afColor));
            memcpy(g_S.afMatDiffuse, g_S.afColor, sizeof(g_S.afColor));
        }
        return;
    }
    if (Unsupported(e))
        return;
    if (bOn)
        ::glEnable(e);
    else
        ::glDisable(e);
}

SArray *ArrayOf(GLenum eArray)
{
    switch (eArray)
    {
    case GL_VERTEX_ARRAY:
        return &g_S.aArray[ARRAY_VERTEX];
    case GL_COLOR_ARRAY:
        return &g_S.aArray[ARRAY_COLOR];
    case GL_NORMAL_ARRAY:
        return &g_S.aArray[ARRAY_NORMAL];
    // Follows the client active unit, which is set apart from the active unit used for textures
    // and their environment.
    case GL_TEXTURE_COORD_ARRAY:
        return &g_S.aArray[ARRAY_TEXCOORD0 + g_S.nClientActive];
    default:
        return nullptr;
    }
}

// Null for a light past FIXED_LIGHTS, which keeps aLight from being indexed out of range.
SLight *LightOf(GLenum e) { return e >= GL_LIGHT0 && e < GL_LIGHT0 + FIXED_LIGHTS ? &g_S.aLight[e - GL_LIGHT0] : nullptr; }

// The numbers go into the program key. MakeKey tests for 5, the combine mode, so the two have to
// change together; unknown modes count as modulate, 1.
uint8_t ModeIndex(GLint n)
{
    switch (n)
    {
    case GL_REPLACE:
        return 0;
    case GL_DECAL:
        return 2;
    case GL_BLEND:
        return 3;
    case GL_ADD:
        return 4;
    case GL_COMBINE:
        return 5;
    default:
        return 1;
    }
}

uint8_t CombineIndex(GLint n)
{
    // The position in this table is the value in the key, so entries must not be reordered without
    // the code that builds programs from the key. GL_ADD_SIGNED gives 3; an unknown function gives
    // 1, modulate.
    static const GLint s_an[] = {GL_REPLACE, GL_MODULATE,  GL_ADD,      GL_ADD_SIGNED,
                                 GL_INTERPOLATE, GL_SUBTRACT, GL_DOT3_RGB, GL_DOT3_RGBA};
    for (uint8_t i = 0; i < 8; ++i)
        if (s_an[i] == n)
            return i;
    return 1;
}

uint8_t SourceIndex(GLint n)
{
    // 0 stands for GL_TEXTURE and also takes in unknown sources.
    return n == GL_CONSTANT ? 1 : n == GL_PRIMARY_COLOR ? 2 : n == GL_PREVIOUS ? 3 : 0;
}

uint8_t OperandIndex(GLint n)
{
    return n == GL_ONE_MINUS_SRC_COLOR ? 1 : n == GL_SRC_ALPHA ? 2 : n == GL_ONE_MINUS_SRC_ALPHA ? 3 : 0;
}

uint8_t ScaleOf(float f) { return f >= 3.0f ? 4 : f >= 1.5f ? 2 : 1; }

void MakeKey(SFixedKey *k)
{
    const SState &s = g_S;
    // Keys are compared with memcmp over the whole struct, so padding and unused fields must be
    // zero. Otherwise equal states would look different and build the same program twice.
    memset(k, 0, sizeof(*k));
    k->bLighting = s.bLighting;
    // Fields that cannot matter stay zero: with lighting off, a change of a light or of colour
    // material leaves the key alone and the same program serves.
    if (s.bLighting)
    {
        k->bColorMaterial = s.bColorMaterial;
        // Rescaling is treated as full normalising, so both switches share one program.
        k->bNormalize = s.bNormalize || s.bRescaleNormal;
        for (int i = 0; i < FIXED_LIGHTS; ++i)
        {
            const SLight &l = s.aLight[i];
            if (l.bOn)
                k->abyLight[i] = LIGHT_ON | (l.afPosition[3] != 0.0f ? LIGHT_POSITIONAL : 0) |
                                 (l.fSpotCutoff != 180.0f ? LIGHT_SPOT : 0);
        }
    }
    // 0 is no fog, 1 linear, 2 exponential and 3 squared exponential.
    if (s.bFog)
        k->byFog = s.nFogMode == GL_LINEAR ? 1 : s.nFogMode == GL_EXP2 ? 3 : 2;
    // The comparison enums are consecutive, so GL_NEVER becomes 1 and GL_GREATER 5. 0 means no
    // test, and GL_ALWAYS is put there too because it rejects nothing.
    if (s.bAlphaTest && s.nAlphaFunc != GL_ALWAYS)
        k->byAlphaFunc = (uint8_t)(s.nAlphaFunc - GL_NEVER + 1);
    for (int u = 0; u < FIXED_UNITS; ++u)
    {
        const SUnit &t = s.aUnit[u];
        if (!t.bTexture2D || !t.nBound)
            continue;
        const auto it = g_mapFormats.find(t.nBound);
        if (it == g_mapFormats.end())
            continue; // no picture yet: the unit passes the colour on, as an incomplete texture does
        SFixedUnitKey &o = k->aUnit[u];
        o.byFormat = it->second;
        o.byMode = ModeIndex(t.nMode);
        // The combine fields stay zero in the other modes, so leftover combine settings do not
        // split programs.
        if (o.byMode != 5)
            continue;
        o.byCombineRGB = CombineIndex(t.nCombineRGB);
        o.byCombineAlpha = CombineIndex(t.nCombineAlpha);
        for (int j = 0; j < 3; ++j)
        {
            o.abySrcRGB[j] = SourceIndex(t.anSrcRGB[j]);
            o.abyOperandRGB[j] = OperandIndex(t.anOperandRGB[j]);
            o.abySrcAlpha[j] = SourceIndex(t.anSrcAlpha[j]);
            // An alpha operand is either the alpha or one minus it, so the four operand indices
            // shrink to a flag: 1 for GL_ONE_MINUS_SRC_ALPHA, 0 for the rest.
            o.abyOperandAlpha[j] = OperandIndex(t.anOperandAlpha[j]) == 3 ? 1 : 0;
        }
        o.byScaleRGB = ScaleOf(t.fScaleRGB);
        o.byScaleAlpha = ScaleOf(t.fScaleAlpha);
    }
}

// The inverse transpose of the modelview's upper 3x3, which carries normals to the eye: the
// cofactors over the determinant.
void NormalMatrix(const float *m, float *n)
{
    // The letters name the 3x3 row by row (a b c, d e f, g h i), read from column-major storage,
    // which is why b is m[4].
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    const float aC[3][3] = {{e * i - f * h, -(d * i - f * g), d * h - e * g},
                            {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                            {b * f - c * e, -(a * f - c * d), a * e - b * d}};
    const float det = a * aC[0][0] + b * aC[0][1] + c * aC[0][2];
    const float k = det != 0.0f ? 1.0f / det : 0.0f;
    // A modelview scaling by (2, 1, 1) has cofactors 1, 2, 2 on the diagonal and determinant 2, so
    // the result is 0.5, 1, 1. A determinant of 0 has no inverse, and the identity is used
    // instead.
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            n[col * 3 + r] = det != 0.0f ? aC[r][col] * k : (r == col ? 1.0f : 0.0f);
}

// Writes the present value of uniform u to v, which needs room for 16 floats. Sizes here are in
// bytes: 16 is four floats, 12 is three. The number written has to match FixedUniformSize(u),
// since SendUniforms compares and sends that many.
void UniformValue(int u, float *v)
{
    const SState &s = g_S;
    switch (u)
    {
    case U_MVP:
        // Projection times modelview, so that a vertex meets the modelview first.
        Multiply(g_S.aaStack[1][g_S.anDepth[1] - 1].m, g_S.aaStack[0][g_S.anDepth[0] - 1].m, v);
        return;
    case U_MV:
        memcpy(v, g_S.aaStack[0][g_S.anDepth[0] - 1].m, 16 * sizeof(float));
        return;
    case U_NORMAL_MATRIX:
        NormalMatrix(g_S.aaStack[0][g_S.anDepth[0] - 1].m, v);
        return;
    case U_SCENE_AMBIENT:
        memcpy(v, s.afSceneAmbient, 16);
        return;
    case U_MATERIAL_AMBIENT:
        memcpy(v, s.afMatAmbient, 16);
        return;
    case U_MATERIAL_DIFFUSE:
        memcpy(v, s.afMatDiffuse, 16);
        return;
    case U_MATERIAL_SPECULAR:
        memcpy(v, s.afMatSpecular, 16);
        return;
    case U_MATERIAL_EMISSION:
        memcpy(v, s.afMatEmission, 16);
        return;
    case U_SHININESS:
        v[0] = s.fShininess;
        return;
    case U_FOG_COLOR:
        memcpy(v, s.afFogColor, 16);
        return;
    case U_FOG:
        v[0] = s.fFogStart;
        v[1] = s.fFogEnd;
        v[2] = s.fFogDensity;
        return;
    case U_ALPHA_REF:
        v[0] = s.fAlphaRef;
        return;
    case U_POINT_SIZE:
        v[0] = s.fPointSize;
        return;
    default:
        break;
    }
    if (u < U_UNIT0)
    {
        // The lights' uniforms lie in blocks of LIGHT_UNIFORMS, so U_LIGHT0 + LIGHT_UNIFORMS + 3
        // is the position of light 1. The cases below fix the order within a block.
        const SLight &l = s.aLight[(u - U_LIGHT0) / LIGHT_UNIFORMS];
        switch ((u - U_LIGHT0) % LIGHT_UNIFORMS)
        {
        case 0:
            memcpy(v, l.afAmbient, 16);
            return;
        case 1:
            memcpy(v, l.afDiffuse, 16);
            return;
        case 2:
            memcpy(v, l.afSpecular, 16);
            return;
        case 3:
            memcpy(v, l.afPosition, 16);
            return;
        case 4:
            memcpy(v, l.afSpotDirection, 12);
            return;
        case 5:
            v[0] = l.fSpotExponent;
            // The cosine of the cutoff angle, which is given in degrees: 60 becomes 0.5, and 180,
            // no cone, becomes -1.
            v[1] = cosf(l.fSpotCutoff * 3.14159265358979f / 180.0f);
            return;
        default:
            memcpy(v, l.afAttenuation, 12);
            return;
        }
    }
    // The units' uniforms follow the lights' in the same way: offset 0 in a block is the
    // environment colour, another offset the unit's own number for its sampler.
    const int n = (u - U_UNIT0) / UNIT_UNIFORMS;
    if ((u - U_UNIT0) % UNIT_UNIFORMS)
        v[0] = (float)n;
    else
        memcpy(v, s.aUnit[n].afColor, 16);
}

// Expects p to be the program in use, which ProgramFor sees to, because glUniform calls act on the
// current program. GL keeps uniform values per program, so the values last sent are remembered per
// program as well.
void SendUniforms(SFixedProgram *p)
{
    float v[16];
    for (int u = 0; u < U_COUNT; ++u)
    {
        const GLint nLoc = p->anLocation[u];
        // A location below 0 means that this program has no such uniform, so its value need not be
        // worked out.
        if (nLoc < 0)
            continue;
        const int n = FixedUniformSize(u);
        UniformValue(u, v);
        if (!memcmp(v, p->aafSent[u], n * sizeof(float)))
            continue;
        memcpy(p->aafSent[u], v, n * sizeof(float));
        // Samplers have to be set through glUniform1i; GL refuses the float calls for them.
        if (u >= U_UNIT0 && (u - U_UNIT0) % UNIT_UNIFORMS)
            glUniform1i(nLoc, (GLint)v[0]);
        else if (n == 16)
            glUniformMatrix4fv(nLoc, 1, GL_FALSE, v);
        else if (n == 9)
            glUniformMatrix3fv(nLoc, 1, GL_FALSE, v);
        else if (n == 4)
            glUniform4fv(nLoc, 1, v);
        else if (n == 3)
            glUniform3fv(nLoc, 1, v);
        else if (n == 2)
            glUniform2fv(nLoc, 1, v);
        else
            glUniform1fv(nLoc, 1, v);
    }
}

SFixedProgram *ProgramFor(const SFixedKey &k)
{
    // Runs of draws in the same state end here, without a search or a glUseProgram.
    if (g_pCurrent && !memcmp(&g_pCurrent->key, &k, sizeof(k)))
        return g_pCurrent;
    SFixedProgram *pFound = nullptr;
    for (const auto &p : g_apPrograms)
        if (!memcmp(&p->key, &k, sizeof(k)))
            pFound = p.get();
    if (!pFound)
    {
        // A program that cannot be built is not entered in the list: the draw is dropped, and the
        // next draw with this key tries again. Those that are built stay until FixedGLES2Stop.
        std::unique_ptr<SFixedProgram> p(new (std::nothrow) SFixedProgram());
        if (!p || !FixedBuildProgram(k, p.get()))
            return nullptr;
        pFound = p.get();
        g_apPrograms.push_back(std::move(p));
    }
    glUseProgram(pFound->nProgram);
    g_pCurrent = pFound;
    return pFound;
}

// Serves vertex components and indices alike. The default of 4 covers GL_FLOAT and
// GL_UNSIGNED_INT.
size_t TypeSize(GLenum e)
{
    switch (e)
    {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
        return 2;
    default:
        return 4;
    }
}

void Attrib(int nAttrib, bool bOn)
{
    const unsigned b = 1u << nAttrib;
    if (bOn == ((g_dwAttribsOn & b) != 0))
        return;
    if (bOn)
        glEnableVertexAttribArray((GLuint)nAttrib);
    else
        glDisableVertexAttribArray((GLuint)nAttrib);
    // The early return left only the case where the bit differs, so flipping it is enough.
    g_dwAttribsOn ^= b;
}

// Streams the arrays the program reads for vertices 0..nVertices-1 into the vertex buffer and
// points the attributes at them; constant attributes take the current values.
bool SendArrays(const SFixedKey &k, GLsizei nVertices)
{
    const SState &s = g_S;
    const SArray *apUsed[ARRAY_COUNT] = {};
    apUsed[ARRAY_VERTEX] = s.aArray[ARRAY_VERTEX].bOn ? &s.aArray[ARRAY_VERTEX] : nullptr;
    // Without a vertex array there is nothing to place, and the draw is dropped.
    if (!apUsed[ARRAY_VERTEX] || nVertices <= 0)
        return false;
    apUsed[ARRAY_COLOR] = s.aArray[ARRAY_COLOR].bOn ? &s.aArray[ARRAY_COLOR] : nullptr;
    // Normals, and below them texture coordinates, are streamed only when the key shows that the
    // program has a use for them.
    apUsed[ARRAY_NORMAL] = k.bLighting && s.aArray[ARRAY_NORMAL].bOn ? &s.aArray[ARRAY_NORMAL] : nullptr;
    for (int u = 0; u < FIXED_UNITS; ++u)
        if (k.aUnit[u].byFormat && s.aArray[ARRAY_TEXCOORD0 + u].bOn)
            apUsed[ARRAY_TEXCOORD0 + u] = &s.aArray[ARRAY_TEXCOORD0 + u];

    // One copy when the arrays interleave in one vertex array (same stride, within one vertex);
    // otherwise each array after the other.
    const uint8_t *pLow = nullptr, *pHigh = nullptr;
    size_t nTotal = 0, anOffset[ARRAY_COUNT] = {}, anStride[ARRAY_COUNT] = {}, anBytes[ARRAY_COUNT] = {};
    bool bInterleaved = true;
    size_t nCommonStride = 0;
    for (int i = 0; i < ARRAY_COUNT; ++i)
        if (const SArray *a = apUsed[i])
        {
            const size_t nElement = TypeSize(a->eType) * (size_t)(i == ARRAY_NORMAL ? 3 : a->nSize);
            anStride[i] = a->nStride ? (size_t)a->nStride : nElement;
            // The last vertex counts with its element alone, not a full stride, so reading stops
            // at the end of the caller's data. Three float positions (12 bytes) at a stride of 24
            // take 2 * 24 + 12 = 60 bytes.
            anBytes[i] = (size_t)(nVertices - 1) * anStride[i] + nElement;
            const uint8_t *p = static_cast<const uint8_t *>(a->p);
            // Pointers are client addresses here, not offsets into a buffer, so null cannot be
            // drawn from.
            if (!p)
                return false;
            pLow = !pLow || p < pLow ? p : pLow;
            pHigh = !pHigh || p + anBytes[i] > pHigh ? p + anBytes[i] : pHigh;
            if (!nCommonStride)
                nCommonStride = anStride[i];
            bInterleaved = bInterleaved && anStride[i] == nCommonStride;
            // Rounded up to a multiple of 4 to keep the arrays aligned: after 18 bytes the next
            // one starts at 20. These offsets are used for separate arrays and replaced when the
            // arrays interleave.
            anOffset[i] = (nTotal + 3) & ~(size_t)3;
            nTotal = anOffset[i] + anBytes[i];
        }
    // An equal stride is not enough, as two packed arrays may share one. With a stride of 24,
    // starts at 0, 12 and 16 lie within the first vertex and interleave, while a second array
    // starting at 240 does not.
    for (int i = 0; i < ARRAY_COUNT && bInterleaved; ++i)
        if (apUsed[i])
            bInterleaved = static_cast<const uint8_t *>(apUsed[i]->p) < pLow + nCommonStride;
    if (bInterleaved)
    {
        // Goes to the layer's vertex buffer, which has been bound since FixedGLES2Start and is not
        // bound again per draw. Each draw gives the buffer new contents as a whole, so nothing
        // from an earlier draw can be relied on.
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(pHigh - pLow), pLow, GL_STREAM_DRAW);
        for (int i = 0; i < ARRAY_COUNT; ++i)
            if (apUsed[i])
                anOffset[i] = (size_t)(static_cast<const uint8_t *>(apUsed[i]->p) - pLow);
    }
    else
    {
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)nTotal, nullptr, GL_STREAM_DRAW);
        for (int i = 0; i < ARRAY_COUNT; ++i)
            if (apUsed[i])
                glBufferSubData(GL_ARRAY_BUFFER, (GLintptr)anOffset[i], (GLsizeiptr)anBytes[i], apUsed[i]->p);
    }

    // In the order of the ARRAY_ enum. The table names four coordinate sets, so FIXED_UNITS must
    // stay at 4: a larger value would leave entries at 0 and a smaller one would not compile.
    static const int s_anAttrib[ARRAY_COUNT] = {ATTRIB_POSITION, ATTRIB_COLOR, ATTRIB_NORMAL, ATTRIB_TEXCOORD0,
                                                ATTRIB_TEXCOORD0 + 1, ATTRIB_TEXCOORD0 + 2, ATTRIB_TEXCOORD0 + 3};
    for (int i = 0; i < ARRAY_COUNT; ++i)
    {
        const int nAttrib = s_anAttrib[i];
        if (const SArray *a = apUsed[i])
        {
            // Colours and normals given as integers are fractions; positions and coordinates are not.
            const bool bNormalized = (i == ARRAY_COLOR || i == ARRAY_NORMAL) && a->eType != GL_FLOAT;
            // With a buffer bound, the last argument is an offset into it, not an address. The
            // offsets depend on the arrays of this draw, so the pointers are set anew for each
            // one.
            glVertexAttribPointer((GLuint)nAttrib, i == ARRAY_NORMAL ? 3 : a->nSize, a->eType,
                                  bNormalized ? GL_TRUE : GL_FALSE, (GLsizei)anStride[i],
                                  reinterpret_cast<const void *>(anOffset[i]));
            Attrib(nAttrib, true);
            continue;
        }
        // A disabled attribute takes one constant value for the whole draw: the current colour or
        // normal, or (0, 0, 0, 1) for coordinates.
        Attrib(nAttrib, false);
        if (i == ARRAY_COLOR)
            glVertexAttrib4fv((GLuint)nAttrib, s.afColor);
        else if (i == ARRAY_NORMAL)
            glVertexAttrib3fv((GLuint)nAttrib, s.afNormal);
        else if (i >= ARRAY_TEXCOORD0)
            glVertexAttrib4f((GLuint)nAttrib, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    return true;
}

// Readies GL for a draw that reads vertices 0 to nVertices - 1. The program comes before the
// uniforms, which go to the program in use, and the key decides which arrays are sent. False means
// the caller must not draw.
bool Prepare(GLsizei nVertices)
{
    SFixedKey k;
    MakeKey(&k);
    SFixedProgram *p = ProgramFor(k);
    if (!p)
        return false;
    SendUniforms(p);
    return SendArrays(k, nVertices);
}

// Client arrays carry no length, so the indices have to tell how many vertices to stream: {2, 0,
// 5} gives 5, hence six vertices.
template <class T> uint32_t HighestIndex(const void *p, GLsizei n)
{
    const T *a = static_cast<const T *>(p);
    uint32_t dwMax = 0;
    for (GLsizei i = 0; i < n; ++i)
        dwMax = a[i] > dwMax ? a[i] : dwMax;
    return dwMax;
}

GLenum g_eLastIndexType = 0;
} // namespace

// Has to be settled before the context is made, since the two paths need different GL versions;
// the engine's Load does so. A shaders-only build ignores the argument.
void FixedGLES2Select(bool bOn)
{
#ifndef KALTO_GL_SHADERS_ONLY
    g_bOn = bOn;
#else
    (void)bOn;
#endif
}

bool FixedGLES2Active() { return g_bOn; }

bool FixedGLES2Wanted()
{
#ifdef KALTO_GL_SHADERS_ONLY
    return true;
#else
    // Only the exact value es2 chooses the shaders; with the variable unset or set to something
    // else the ES 1.1 path is used.
    const char *sz = getenv("KALTO_GL");
    return sz && !strcmp(sz, "es2");
#endif
}

// Needs its context current and the shader path selected. It drops what an earlier start left,
// resets the state and makes the two stream buffers; false means that one of them could not be
// made.
bool FixedGLES2Start()
{
    FixedGLES2Stop();
    ResetState();
    glGenBuffers(1, &g_nVertexBuffer);
    glGenBuffers(1, &g_nIndexBuffer);
    // Both stay bound from here on, and the draws fill whatever is bound to these two targets.
    glBindBuffer(GL_ARRAY_BUFFER, g_nVertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g_nIndexBuffer);
    // The context may have been drawn on before: no attribute is left reading an old buffer.
    for (GLuint n = 0; n < (GLuint)(ATTRIB_TEXCOORD0 + FIXED_UNITS); ++n)
        glDisableVertexAttribArray(n);
    g_dwAttribsOn = 0;
    const char *szExtensions = reinterpret_cast<const char *>(::glGetString(GL_EXTENSIONS));
    // ES 2.0 has 32-bit indices only as an extension. Without it FixedGLDrawElements narrows them
    // to 16 bits.
    g_bIndexUint = szExtensions && strstr(szExtensions, "OES_element_index_uint");
    return g_nVertexBuffer && g_nIndexBuffer;
}

// Does nothing on the ES 1.1 path. Otherwise the context must still be current, because programs
// and buffers are deleted through GL. Calling it twice is harmless, as the list is emptied and the
// names are set to 0.
void FixedGLES2Stop()
{
    if (!g_bOn)
        return;
    for (const auto &p : g_apPrograms)
        glDeleteProgram(p->nProgram);
    g_apPrograms.clear();
    g_pCurrent = nullptr;
    if (g_nVertexBuffer)
        glDeleteBuffers(1, &g_nVertexBuffer);
    if (g_nIndexBuffer)
        glDeleteBuffers(1, &g_nIndexBuffer);
    g_nVertexBuffer = g_nIndexBuffer = 0;
    g_dwAttribsOn = 0;
    g_eLastIndexType = 0;
    g_mapFormats.clear();
    g_mapGenerateMipmap.clear();
}

void FixedGLEnable(GLenum eCap)
{
    ES1(::glEnable(eCap));
    SetCap(eCap, true);
}

void FixedGLDisable(GLenum eCap)
{
    ES1(::glDisable(eCap));
    SetCap(eCap, false);
}

GLboolean FixedGLIsEnabled(GLenum eCap)
{
    ES1_RETURN(::glIsEnabled(eCap));
    // The same order as in SetCap, with the client arrays added, so a switch is read back from
    // where it was stored.
    if (const bool *p = OwnCap(eCap))
        return *p ? GL_TRUE : GL_FALSE;
    if (const SArray *a = ArrayOf(eCap))
        return a->bOn ? GL_TRUE : GL_FALSE;
    if (Unsupported(eCap))
        return GL_FALSE;
    return ::glIsEnabled(eCap);
}

void FixedGLMatrixMode(GLenum eMode)
{
    ES1(::glMatrixMode(eMode));
    // An unknown mode keeps the old one, so nMatrix stays a valid index into the stacks.
    if (eMode == GL_MODELVIEW || eMode == GL_PROJECTION || eMode == GL_TEXTURE)
        g_S.nMatrix = eMode == GL_MODELVIEW ? 0 : eMode == GL_PROJECTION ? 1 : 2;
}

void FixedGLLoadIdentity()
{
    ES1(::glLoadIdentity());
    Identity(Top());
}

void FixedGLLoadMatrixf(const GLfloat *m)
{
    ES1(::glLoadMatrixf(m));
    memcpy(Top(), m, 16 * sizeof(float));
}

void FixedGLMultMatrixf(const GLfloat *m)
{
    ES1(::glMultMatrixf(m));
    MultTop(m);
}

// The depth is also the index of the next free slot: at depth 1 slot 0 is copied to slot 1 and the
// depth becomes 2. The copy leaves the top unchanged until the next matrix call.
void FixedGLPushMatrix()
{
    ES1(::glPushMatrix());
    int &n = g_S.anDepth[g_S.nMatrix];
    if (n >= STACK_DEPTH[g_S.nMatrix])
        return; // GL_STACK_OVERFLOW: the stack stays as it is
    g_S.aaStack[g_S.nMatrix][n] = g_S.aaStack[g_S.nMatrix][n - 1];
    ++n;
}

void FixedGLPopMatrix()
{
    ES1(::glPopMatrix());
    int &n = g_S.anDepth[g_S.nMatrix];
    // The bottom matrix cannot be popped, since Top needs a depth of at least 1.
    if (n > 1)
        --n;
}

void FixedGLOrthof(GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f)
{
    ES1(::glOrthof(l, r, b, t, n, f));
    float m[16];
    Identity(m);
    // With l = 0 and r = 800, m[0] is 0.0025 and m[12] is -1, so x = 0 lands on -1 and x = 800 on
    // 1. The two values of a pair must differ, as their difference is the divisor.
    m[0] = 2.0f / (r - l);
    m[5] = 2.0f / (t - b);
    m[10] = -2.0f / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    MultTop(m);
}

void FixedGLFrustumf(GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f)
{
    ES1(::glFrustumf(l, r, b, t, n, f));
    float m[16] = {};
    m[0] = 2.0f * n / (r - l);
    m[5] = 2.0f * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    // Puts -z into w, and the division by it gives the perspective. With n = 1 and f = 3, m[10] is
    // -2 and m[14] is -3: z = -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1.
    m[11] = -1.0f;
    m[14] = -2.0f * f * n / (f - n);
    MultTop(m);
}

void FixedGLTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    ES1(::glTranslatef(x, y, z));
    float m[16];
    Identity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
    MultTop(m);
}

void FixedGLScalef(GLfloat x, GLfloat y, GLfloat z)
{
    ES1(::glScalef(x, y, z));
    float m[16];
    Identity(m);
    m[0] = x;
    m[5] = y;
    m[10] = z;
    MultTop(m);
}

void FixedGLRotatef(GLfloat fAngle, GLfloat x, GLfloat y, GLfloat z)
{
    ES1(::glRotatef(fAngle, x, y, z));
    const float fLength = sqrtf(x * x + y * y + z * z);
    // An axis of length 0 cannot be normalised, so the call leaves the matrix as it is.
    if (fLength == 0.0f)
        return;
    x /= fLength;
    y /= fLength;
    z /= fLength;
    const float a = fAngle * 3.14159265358979f / 180.0f, c = cosf(a), s = sinf(a), t = 1.0f - c;
    // Written column by column. For 90 degrees about z, c is 0 and s is 1, so the first column is
    // (0, 1, 0, 0) and the x axis turns to y.
    const float m[16] = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0, t * x * y - s * z, t * y * y + c,
                         t * y * z + s * x, 0,                 t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0,
                         0,                 0,                 0,                 1};
    MultTop(m);
}

void FixedGLLightfv(GLenum eLight, GLenum eName, const GLfloat *p)
{
    ES1(::glLightfv(eLight, eName, p));
    SLight *l = LightOf(eLight);
    if (!l)
        return;
    // The modelview is named outright, so lights come out the same whatever the matrix mode. The
    // view has to be loaded before a light is placed, and later modelview changes do not move it.
    // Under a translation of (0, 0, -10), position (1, 2, 3, 1) is stored as (1, 2, -7, 1), but
    // with w = 0 it stays (1, 2, 3, 0).
    const float *m = Top(0);
    switch (eName)
    {
    case GL_AMBIENT:
        memcpy(l->afAmbient, p, 16);
        break;
    case GL_DIFFUSE:
        memcpy(l->afDiffuse, p, 16);
        break;
    case GL_SPECULAR:
        memcpy(l->afSpecular, p, 16);
        break;
    case GL_POSITION:
        // Kept in eye coordinates, through the modelview of the moment.
        for (int r = 0; r < 4; ++r)
            l->afPosition[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * p[3];
        break;
    case GL_SPOT_DIRECTION:
        // The translation column is left out, because a direction only turns and scales.
        for (int r = 0; r < 3; ++r)
            l->afSpotDirection[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2];
        break;
    case GL_SPOT_EXPONENT:
        l->fSpotExponent = p[0];
        break;
    case GL_SPOT_CUTOFF:
        l->fSpotCutoff = p[0];
        break;
    case GL_CONSTANT_ATTENUATION:
        l->afAttenuation[0] = p[0];
        break;
    case GL_LINEAR_ATTENUATION:
        l->afAttenuation[1] = p[0];
        break;
    case GL_QUADRATIC_ATTENUATION:
        l->afAttenuation[2] = p[0];
        break;
    default:
        break;
    }
}

void FixedGLLightf(GLenum eLight, GLenum eName, GLfloat f)
{
    ES1(::glLightf(eLight, eName, f));
    // Padded to four floats, so the vector form can copy 16 bytes whatever the name is.
    const float a[4] = {f, 0.0f, 0.0f, 0.0f};
    FixedGLLightfv(eLight, eName, a);
}

void FixedGLLightModelfv(GLenum eName, const GLfloat *p)
{
    ES1(::glLightModelfv(eName, p));
    // The ambient light of the scene is the one light model setting the layer keeps; other names
    // are ignored.
    if (eName == GL_LIGHT_MODEL_AMBIENT)
        memcpy(g_S.afSceneAmbient, p, 16);
}

// The face is not looked at: there is one material for both sides. The enum picks the field, and
// unknown names change nothing.
void FixedGLMaterialfv(GLenum eFace, GLenum eName, const GLfloat *p)
{
    ES1(::glMaterialfv(eFace, eName, p));
    SState &s = g_S;
    switch (eName)
    {
    case GL_AMBIENT:
        memcpy(s.afMatAmbient, p, 16);
        break;
    case GL_DIFFUSE:
        memcpy(s.afMatDiffuse, p, 16);
        break;
    case GL_AMBIENT_AND_DIFFUSE:
        memcpy(s.afMatAmbient, p, 16);
        memcpy(s.afMatDiffuse, p, 16);
        break;
    case GL_SPECULAR:
        memcpy(s.afMatSpecular, p, 16);
        break;
    case GL_EMISSION:
        memcpy(s.afMatEmission, p, 16);
        break;
    case GL_SHININESS:
        s.fShininess = p[0];
        break;
    default:
        break;
    }
}

void FixedGLMaterialf(GLenum eFace, GLenum eName, GLfloat f)
{
    ES1(::glMaterialf(eFace, eName, f));
    const float a[4] = {f, 0.0f, 0.0f, 0.0f};
    FixedGLMaterialfv(eFace, eName, a);
}

void FixedGLFogf(GLenum eName, GLfloat f)
{
    ES1(::glFogf(eName, f));
    const float a[4] = {f, 0.0f, 0.0f, 0.0f};
    FixedGLFogfv(eName, a);
}

void FixedGLFogfv(GLenum eName, const GLfloat *p)
{
    ES1(::glFogfv(eName, p));
    SState &s = g_S;
    switch (eName)
    {
    case GL_FOG_MODE:
        // The mode arrives as a float; GL's enums are small enough for a float to hold exactly, so
        // the cast gives back the same value.
        s.nFogMode = (GLint)p[0];
        break;
    case GL_FOG_START:
        s.fFogStart = p[0];
        break;
    case GL_FOG_END:
        s.fFogEnd = p[0];
        break;
    case GL_FOG_DENSITY:
        s.fFogDensity = p[0];
        break;
    case GL_FOG_COLOR:
        for (int i = 0; i < 4; ++i)
            s.afFogColor[i] = p[i] < 0.0f ? 0.0f : p[i] > 1.0f ? 1.0f : p[i];
        break;
    default:
        break;
    }
}

void FixedGLAlphaFunc(GLenum eFunc, GLclampf fRef)
{
    ES1(::glAlphaFunc(eFunc, fRef));
    // A function out of range would give MakeKey a wrong index, so the call is dropped together
    // with its reference value.
    if (eFunc < GL_NEVER || eFunc > GL_ALWAYS)
        return;
    g_S.nAlphaFunc = (GLint)eFunc;
    g_S.fAlphaRef = fRef < 0.0f ? 0.0f : fRef > 1.0f ? 1.0f : fRef;
}

void FixedGLShadeModel(GLenum eModel)
{
    ES1(::glShadeModel(eModel));
    g_S.nShadeModel = (GLint)eModel;
}

void FixedGLHint(GLenum eTarget, GLenum eMode)
{
    ES1(::glHint(eTarget, eMode));
    // The one fixed-function hint that ES 2.0 still knows. The others would be errors there.
    if (eTarget == GL_GENERATE_MIPMAP_HINT)
        ::glHint(eTarget, eMode);
}

void FixedGLColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    ES1(::glColor4f(r, g, b, a));
    Set4(g_S.afColor, r, g, b, a);
    // With colour material on, the current colour is the ambient and diffuse material too, so both
    // are kept equal to it here, as SetCap does at the moment of enabling.
    if (g_S.bColorMaterial)
    {
        memcpy(g_S.afMatAmbient, g_S.afColor, 16);
        memcpy(g_S.afMatDiffuse, g_S.afColor, 16);
    }
}

void FixedGLColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    ES1(::glColor4ub(r, g, b, a));
    FixedGLColor4f(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void FixedGLNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    ES1(::glNormal3f(x, y, z));
    g_S.afNormal[0] = x;
    g_S.afNormal[1] = y;
    g_S.afNormal[2] = z;
}

void FixedGLPointSize(GLfloat f)
{
    ES1(::glPointSize(f));
    // GL rejects sizes of 0 and below, and the old size stays in force.
    if (f > 0.0f)
        g_S.fPointSize = f;
}

void FixedGLTexEnvi(GLenum eTarget, GLenum eName, GLint n)
{
    ES1(::glTexEnvi(eTarget, eName, n));
    if (eTarget != GL_TEXTURE_ENV)
        return;
    SUnit &u = g_S.aUnit[g_S.nActive];
    switch (eName)
    {
    case GL_TEXTURE_ENV_MODE:
        u.nMode = n;
        break;
    case GL_COMBINE_RGB:
        u.nCombineRGB = n;
        break;
    case GL_COMBINE_ALPHA:
        u.nCombineAlpha = n;
        break;
    case GL_SRC0_RGB:
    case GL_SRC1_RGB:
    case GL_SRC2_RGB:
        // The three source enums are consecutive, so the difference is the argument's index:
        // GL_SRC2_RGB gives 2. The same holds for the alpha sources and the operands below.
        u.anSrcRGB[eName - GL_SRC0_RGB] = n;
        break;
    case GL_SRC0_ALPHA:
    case GL_SRC1_ALPHA:
    case GL_SRC2_ALPHA:
        u.anSrcAlpha[eName - GL_SRC0_ALPHA] = n;
        break;
    case GL_OPERAND0_RGB:
    case GL_OPERAND1_RGB:
    case GL_OPERAND2_RGB:
        u.anOperandRGB[eName - GL_OPERAND0_RGB] = n;
        break;
    case GL_OPERAND0_ALPHA:
    case GL_OPERAND1_ALPHA:
    case GL_OPERAND2_ALPHA:
        u.anOperandAlpha[eName - GL_OPERAND0_ALPHA] = n;
        break;
    case GL_RGB_SCALE:
        u.fScaleRGB = (float)n;
        break;
    case GL_ALPHA_SCALE:
        u.fScaleAlpha = (float)n;
        break;
    default:
        break;
    }
}

void FixedGLTexEnvf(GLenum eTarget, GLenum eName, GLfloat f)
{
    ES1(::glTexEnvf(eTarget, eName, f));
    // The scales are stored as floats without the detour through an integer. The other names carry
    // enums, which survive the cast.
    if (eName == GL_RGB_SCALE || eName == GL_ALPHA_SCALE)
    {
        SUnit &u = g_S.aUnit[g_S.nActive];
        (eName == GL_RGB_SCALE ? u.fScaleRGB : u.fScaleAlpha) = f;
        return;
    }
    FixedGLTexEnvi(eTarget, eName, (GLint)f);
}

void FixedGLTexEnvfv(GLenum eTarget, GLenum eName, const GLfloat *p)
{
    ES1(::glTexEnvfv(eTarget, eName, p));
    // The colour is the one setting with four values; for the rest the first float is enough.
    if (eTarget == GL_TEXTURE_ENV && eName == GL_TEXTURE_ENV_COLOR)
        memcpy(g_S.aUnit[g_S.nActive].afColor, p, 16);
    else
        FixedGLTexEnvf(eTarget, eName, p[0]);
}

// Reads the active unit. A name not listed leaves *p as it was.
void FixedGLGetTexEnviv(GLenum eTarget, GLenum eName, GLint *p)
{
    ES1(::glGetTexEnviv(eTarget, eName, p));
    const SUnit &u = g_S.aUnit[g_S.nActive];
    switch (eName)
    {
    case GL_TEXTURE_ENV_MODE:
        *p = u.nMode;
        break;
    case GL_COMBINE_RGB:
        *p = u.nCombineRGB;
        break;
    case GL_COMBINE_ALPHA:
        *p = u.nCombineAlpha;
        break;
    case GL_SRC0_RGB:
    case GL_SRC1_RGB:
    case GL_SRC2_RGB:
        *p = u.anSrcRGB[eName - GL_SRC0_RGB];
        break;
    case GL_OPERAND0_RGB:
    case GL_OPERAND1_RGB:
    case GL_OPERAND2_RGB:
        *p = u.anOperandRGB[eName - GL_OPERAND0_RGB];
        break;
    default:
        break;
    }
}

void FixedGLActiveTexture(GLenum eUnit)
{
    ES1(::glActiveTexture(eUnit));
    // A unit past the layer's own is refused before GL hears of it, so nActive stays a valid index
    // and both sides agree on the unit that the next bind goes to.
    if (eUnit < GL_TEXTURE0 || eUnit >= GL_TEXTURE0 + FIXED_UNITS)
        return;
    g_S.nActive = (int)(eUnit - GL_TEXTURE0);
    ::glActiveTexture(eUnit);
}

void FixedGLClientActiveTexture(GLenum eUnit)
{
    ES1(::glClientActiveTexture(eUnit));
    // Kept in the layer alone, since ES 2.0 has no client units.
    if (eUnit >= GL_TEXTURE0 && eUnit < GL_TEXTURE0 + FIXED_UNITS)
        g_S.nClientActive = (int)(eUnit - GL_TEXTURE0);
}

void FixedGLBindTexture(GLenum eTarget, GLuint nName)
{
    ES1(::glBindTexture(eTarget, nName));
    ::glBindTexture(eTarget, nName);
    // The name is noted beside GL's own binding because MakeKey needs it to find the format.
    // Textures therefore have to be bound through this function, or the key describes the wrong
    // picture.
    if (eTarget == GL_TEXTURE_2D)
        g_S.aUnit[g_S.nActive].nBound = nName;
}

void FixedGLDeleteTextures(GLsizei n, const GLuint *pNames)
{
    ES1(::glDeleteTextures(n, pNames));
    ::glDeleteTextures(n, pNames);
    for (GLsizei i = 0; i < n; ++i)
    {
        // GL may hand out a deleted name again, and a format left behind would make the new
        // texture look as if it already had a picture. The units are unbound as well, as GL does
        // itself.
        g_mapFormats.erase(pNames[i]);
        g_mapGenerateMipmap.erase(pNames[i]);
        for (SUnit &u : g_S.aUnit)
            if (u.nBound == pNames[i])
                u.nBound = 0;
    }
}

namespace
{
// Called after level 0 of the texture bound to the active unit has got its picture. The format
// decides how the program combines the texture, and formats not listed count as RGBA.
void NoteFormat(GLenum eFormat)
{
    const GLuint n = g_S.aUnit[g_S.nActive].nBound;
    uint8_t by = FORMAT_RGBA;
    switch (eFormat)
    {
    case GL_ALPHA:
        by = FORMAT_ALPHA;
        break;
    case GL_LUMINANCE:
        by = FORMAT_LUMINANCE;
        break;
    case GL_LUMINANCE_ALPHA:
        by = FORMAT_LUMINANCE_ALPHA;
        break;
    case GL_RGB:
        by = FORMAT_RGB;
        break;
    default:
        break;
    }
    // Name 0 gets no entry, and MakeKey passes over units with name 0 anyway.
    if (n)
        g_mapFormats[n] = by;
    // Stands in for GL_GENERATE_MIPMAP, which ES 2.0 lacks: the levels are rebuilt from the new
    // level 0. The parameter has to be set before the picture arrives to take effect on it.
    const auto it = g_mapGenerateMipmap.find(n);
    if (it != g_mapGenerateMipmap.end() && it->second)
        glGenerateMipmap(GL_TEXTURE_2D);
}
} // namespace

void FixedGLTexImage2D(GLenum eTarget, GLint nLevel, GLint nInternal, GLsizei w, GLsizei h, GLint nBorder,
                       GLenum eFormat, GLenum eType, const void *p)
{
    ES1(::glTexImage2D(eTarget, nLevel, nInternal, w, h, nBorder, eFormat, eType, p));
    ::glTexImage2D(eTarget, nLevel, nInternal, w, h, nBorder, eFormat, eType, p);
    // The smaller levels share the format of level 0, so they are not noted; rebuilding the chain
    // after each of them would also overwrite it.
    if (eTarget == GL_TEXTURE_2D && nLevel == 0)
        NoteFormat((GLenum)nInternal);
}

void FixedGLCopyTexImage2D(GLenum eTarget, GLint nLevel, GLenum eInternal, GLint x, GLint y, GLsizei w, GLsizei h,
                           GLint nBorder)
{
    ES1(::glCopyTexImage2D(eTarget, nLevel, eInternal, x, y, w, h, nBorder));
    ::glCopyTexImage2D(eTarget, nLevel, eInternal, x, y, w, h, nBorder);
    if (eTarget == GL_TEXTURE_2D && nLevel == 0)
        NoteFormat(eInternal);
}

void FixedGLTexParameteri(GLenum eTarget, GLenum eName, GLint n)
{
    ES1(::glTexParameteri(eTarget, eName, n));
    // Remembered under the bound name for NoteFormat and kept from GL, which has no such parameter
    // in ES 2.0.
    if (eName == GL_GENERATE_MIPMAP)
        g_mapGenerateMipmap[g_S.aUnit[g_S.nActive].nBound] = n != 0;
    else
        ::glTexParameteri(eTarget, eName, n);
}

void FixedGLTexParameterf(GLenum eTarget, GLenum eName, GLfloat f)
{
    ES1(::glTexParameterf(eTarget, eName, f));
    FixedGLTexParameteri(eTarget, eName, (GLint)f);
}

void FixedGLEnableClientState(GLenum eArray)
{
    ES1(::glEnableClientState(eArray));
    if (SArray *a = ArrayOf(eArray))
        a->bOn = true;
}

void FixedGLDisableClientState(GLenum eArray)
{
    ES1(::glDisableClientState(eArray));
    if (SArray *a = ArrayOf(eArray))
        a->bOn = false;
}

namespace
{
// Only records the description; SendArrays reads the memory when a draw comes.
void Pointer(int nArray, GLint nSize, GLenum eType, GLsizei nStride, const void *p)
{
    SArray &a = g_S.aArray[nArray];
    a.nSize = nSize;
    a.eType = eType;
    a.nStride = nStride;
    a.p = p;
}
} // namespace

void FixedGLVertexPointer(GLint nSize, GLenum eType, GLsizei nStride, const void *p)
{
    ES1(::glVertexPointer(nSize, eType, nStride, p));
    Pointer(ARRAY_VERTEX, nSize, eType, nStride, p);
}

void FixedGLColorPointer(GLint nSize, GLenum eType, GLsizei nStride, const void *p)
{
    ES1(::glColorPointer(nSize, eType, nStride, p));
    Pointer(ARRAY_COLOR, nSize, eType, nStride, p);
}

void FixedGLNormalPointer(GLenum eType, GLsizei nStride, const void *p)
{
    ES1(::glNormalPointer(eType, nStride, p));
    Pointer(ARRAY_NORMAL, 3, eType, nStride, p);
}

void FixedGLTexCoordPointer(GLint nSize, GLenum eType, GLsizei nStride, const void *p)
{
    ES1(::glTexCoordPointer(nSize, eType, nStride, p));
    Pointer(ARRAY_TEXCOORD0 + g_S.nClientActive, nSize, eType, nStride, p);
}

void FixedGLDrawArrays(GLenum eMode, GLint nFirst, GLsizei nCount)
{
    ES1(::glDrawArrays(eMode, nFirst, nCount));
    // Streaming starts at vertex 0 even when nFirst is larger, so nFirst can go to GL unchanged:
    // first 4 and count 6 stream ten vertices and draw the last six.
    if (nCount <= 0 || nFirst < 0 || !Prepare(nFirst + nCount))
        return;
    ::glDrawArrays(eMode, nFirst, nCount);
}

void FixedGLDrawElements(GLenum eMode, GLsizei nCount, GLenum eType, const void *pIndices)
{
    ES1(::glDrawElements(eMode, nCount, eType, pIndices));
    // Indices are read from client memory, so null is not taken as offset 0 into a buffer.
    if (nCount <= 0 || !pIndices)
        return;
    const uint32_t dwHighest = eType == GL_UNSIGNED_BYTE    ? HighestIndex<uint8_t>(pIndices, nCount)
                               : eType == GL_UNSIGNED_SHORT ? HighestIndex<uint16_t>(pIndices, nCount)
                                                            : HighestIndex<uint32_t>(pIndices, nCount);
    // The highest index plus one is the number of vertices: indices up to 5 need six.
    if (!Prepare((GLsizei)dwHighest + 1))
        return;
    const size_t nSize = TypeSize(eType);
    if (eType == GL_UNSIGNED_INT && !g_bIndexUint)
    {
        // Without 32-bit indices: narrowed when every index fits in 16 bits.
        if (dwHighest > 0xFFFF)
        {
            // Reported once per run, as such a draw may come back every frame. 65535 itself still
            // fits and is drawn.
            static bool s_bSaid = false;
            if (!s_bSaid)
                fprintf(stderr, "fixed-function layer: 32-bit indices past 65535 cannot be drawn here\n");
            s_bSaid = true;
            return;
        }
        g_awNarrowed.resize((size_t)nCount);
        for (GLsizei i = 0; i < nCount; ++i)
            g_awNarrowed[(size_t)i] = (uint16_t) static_cast<const uint32_t *>(pIndices)[i];
        // Two bytes per index now. The null pointer in the draw below is offset 0 in this buffer.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)nCount * 2, g_awNarrowed.data(), GL_STREAM_DRAW);
        ::glDrawElements(eMode, nCount, GL_UNSIGNED_SHORT, nullptr);
        return;
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(nSize * (size_t)nCount), pIndices, GL_STREAM_DRAW);
    ::glDrawElements(eMode, nCount, eType, nullptr);
}

void FixedGLGetFloatv(GLenum eName, GLfloat *p)
{
    ES1(::glGetFloatv(eName, p));
    const SState &s = g_S;
    switch (eName)
    {
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX:
    case GL_TEXTURE_MATRIX:
        // 64 bytes are the 16 floats of the top matrix, whichever matrix mode is set.
        memcpy(p, Top(eName == GL_MODELVIEW_MATRIX ? 0 : eName == GL_PROJECTION_MATRIX ? 1 : 2), 64);
        return;
    case GL_FOG_COLOR:
        memcpy(p, s.afFogColor, 16);
        return;
    case GL_FOG_START:
        *p = s.fFogStart;
        return;
    case GL_FOG_END:
        *p = s.fFogEnd;
        return;
    case GL_FOG_DENSITY:
        *p = s.fFogDensity;
        return;
    case GL_CURRENT_COLOR:
        memcpy(p, s.afColor, 16);
        return;
    case GL_ALPHA_TEST_REF:
        *p = s.fAlphaRef;
        return;
    case GL_POINT_SIZE:
        *p = s.fPointSize;
        return;
    case GL_LIGHT_MODEL_AMBIENT:
        memcpy(p, s.afSceneAmbient, 16);
        return;
    // What the layer does not keep is GL's to answer.
    default:
        ::glGetFloatv(eName, p);
    }
}

void FixedGLGetIntegerv(GLenum eName, GLint *p)
{
    ES1(::glGetIntegerv(eName, p));
    const SState &s = g_S;
    static const GLint s_anModes[] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
    switch (eName)
    {
    case GL_MATRIX_MODE:
        *p = s_anModes[s.nMatrix];
        return;
    case GL_MODELVIEW_STACK_DEPTH:
        *p = s.anDepth[0];
        return;
    case GL_PROJECTION_STACK_DEPTH:
        *p = s.anDepth[1];
        return;
    case GL_CLIENT_ACTIVE_TEXTURE:
        *p = GL_TEXTURE0 + s.nClientActive;
        return;
    case GL_MAX_LIGHTS:
        *p = FIXED_LIGHTS;
        return;
    case GL_MAX_TEXTURE_UNITS:
        *p = FIXED_UNITS;
        return;
    case GL_SHADE_MODEL:
        *p = s.nShadeModel;
        return;
    case GL_FOG_MODE:
        *p = s.nFogMode;
        return;
    case GL_ALPHA_TEST_FUNC:
        *p = s.nAlphaFunc;
        return;
    case GL_ARRAY_BUFFER_BINDING:
    case GL_ELEMENT_ARRAY_BUFFER_BINDING:
        *p = 0; // the layer's own buffers are not the caller's
        return;
    default:
        ::glGetIntegerv(eName, p);
    }
}

void FixedGLGetBooleanv(GLenum eName, GLboolean *p)
{
    ES1(::glGetBooleanv(eName, p));
    // Switches and client arrays held by the layer are answered by FixedGLIsEnabled, so both
    // queries agree.
    if (OwnCap(eName) || ArrayOf(eName))
        *p = FixedGLIsEnabled(eName);
    else
        ::glGetBooleanv(eName, p);
}

void FixedGLGetPointerv(GLenum eName, void **pp)
{
    ES1(::glGetPointerv(eName, pp));
    const SState &s = g_S;
    switch (eName)
    {
    case GL_VERTEX_ARRAY_POINTER:
        *pp = const_cast<void *>(s.aArray[ARRAY_VERTEX].p);
        break;
    case GL_COLOR_ARRAY_POINTER:
        *pp = const_cast<void *>(s.aArray[ARRAY_COLOR].p);
        break;
    case GL_NORMAL_ARRAY_POINTER:
        *pp = const_cast<void *>(s.aArray[ARRAY_NORMAL].p);
        break;
    // Belongs to the client active unit, as FixedGLTexCoordPointer stored it.
    case GL_TEXTURE_COORD_ARRAY_POINTER:
        *pp = const_cast<void *>(s.aArray[ARRAY_TEXCOORD0 + s.nClientActive].p);
        break;
    default:
        *pp = nullptr;
    }
}
