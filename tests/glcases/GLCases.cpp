/*
 * Draws small GL scenes, reads each back as RGBA bytes, and writes, parses and compares those
 * pictures. RunGLCase puts GL into a known state, calls the scene's function from the table, reads
 * the surface and deletes the textures the scene made. The scenes set only what differs from
 * Reset, so they depend on it having run just before. They share the current context and the list
 * of texture names. FormatGLCase and ParseGLCases are each other's inverse, and CompareGLCase
 * feeds GLCaseAgrees.
 */
#include "tests/glcases/GLCases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/gles/C3DGL.h"

#ifndef GL_UNSIGNED_INT
// GLES 1.1 has 32-bit indices only as an extension, so its header need not define this name.
#define GL_UNSIGNED_INT 0x1405
#endif

namespace
{
constexpr int S = GL_CASE_SIZE;

// The engine's vertex: position, colour bytes R, G, B, A, texture coordinates, normal.
struct SV
{
    float x, y, z;
    // The struct takes 36 bytes and is its own stride: colour at byte 12, texture coordinates at
    // 16, normal at 24.
    uint32_t dwColor;
    float u, v;
    float nx, ny, nz;
};

// Red goes in the lowest byte, so a little-endian machine stores the bytes in the order R, G, B, A
// that glColorPointer reads. RGBA(230, 40, 30, 255) is 0xFF1E28E6.
constexpr uint32_t RGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// Textures made by the running case. NewTexture adds each name, and RunGLCase deletes them and
// empties the list.
std::vector<GLuint> g_anTextures;

// Turns each array explicitly on or off, so nothing stays enabled from an earlier draw. GL keeps
// only the pointers, so p must stay alive until the draw call. The texture coordinates go to the
// client active unit, which is expected to be unit 0.
void Arrays(const SV *p, bool bColor, bool bTexture, bool bNormal)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(SV), &p->x);
    if (bColor)
    {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SV), &p->dwColor);
    }
    else
        glDisableClientState(GL_COLOR_ARRAY);
    if (bTexture)
    {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(SV), &p->u);
    }
    else
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (bNormal)
    {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, sizeof(SV), &p->nx);
    }
    else
        glDisableClientState(GL_NORMAL_ARRAY);
}

// A quad from (x0, y0) to (x1, y1) at depth z, corners coloured counter-clockwise from the lower left.
void Quad(float x0, float y0, float x1, float y1, float z, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3,
          bool bTexture = false, float fTexScale = 1.0f)
{
    // A local array is enough: glDrawElements has read client arrays by the time it returns.
    const SV a[4] = {{x0, y0, z, c0, 0, 0, 0, 0, 1},
                     {x1, y0, z, c1, fTexScale, 0, 0, 0, 1},
                     {x1, y1, z, c2, fTexScale, fTexScale, 0, 0, 1},
                     {x0, y1, z, c3, 0, fTexScale, 0, 0, 1}};
    // Both triangles share the diagonal from corner 0 to corner 2 and run counter-clockwise.
    static const uint16_t s_aw[6] = {0, 1, 2, 0, 2, 3};
    Arrays(a, true, bTexture, false);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, s_aw);
}

void Quad(float x0, float y0, float x1, float y1, float z, uint32_t c, bool bTexture = false)
{
    Quad(x0, y0, x1, y1, z, c, c, c, c, bTexture);
}

// A texture name, bound, with its filter and wrap; deleted after the case.
GLuint NewTexture(GLenum eFilter = GL_NEAREST, GLenum eWrap = GL_CLAMP_TO_EDGE)
{
    GLuint n = 0;
    glGenTextures(1, &n);
    g_anTextures.push_back(n);
    glBindTexture(GL_TEXTURE_2D, n);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLfloat)eWrap);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLfloat)eWrap);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLfloat)eFilter);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLfloat)eFilter);
    return n;
}

GLuint Texture(GLenum eFormat, int w, int h, const uint8_t *p, GLenum eFilter = GL_NEAREST,
               GLenum eWrap = GL_CLAMP_TO_EDGE)
{
    const GLuint n = NewTexture(eFilter, eWrap);
    // The callers pass rows without padding. With the default alignment of 4, a row of five RGB
    // texels would be read as 16 bytes instead of 15.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GLES wants the internal format to equal the format of the data, so eFormat is given twice.
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)eFormat, w, h, 0, eFormat, GL_UNSIGNED_BYTE, p);
    return n;
}

// A 4 x 4 picture in each format, every texel different.
GLuint Pattern(GLenum eFormat, GLenum eFilter = GL_NEAREST, GLenum eWrap = GL_CLAMP_TO_EDGE)
{
    // Bytes per texel; GL_ALPHA and GL_LUMINANCE both have one.
    const int n = eFormat == GL_RGBA ? 4 : eFormat == GL_RGB ? 3 : eFormat == GL_LUMINANCE_ALPHA ? 2 : 1;
    uint8_t ab[4 * 4 * 4];
    for (int i = 0; i < 16; ++i)
    {
        // Texel 6 is x = 2, y = 1, which gives red 160, green 180, blue 220 and alpha 153. Alpha
        // falls by 17 a texel, from 255 to 0 at the last one, so every step stays within a byte.
        const int x = i % 4, y = i / 4;
        const uint8_t aby[4] = {(uint8_t)(40 + 60 * x), (uint8_t)(230 - 50 * y), (uint8_t)((x + y) & 1 ? 220 : 30),
                                (uint8_t)(255 - 17 * i)};
        // A single-byte alpha picture takes the alpha value, a luminance picture the red one.
        if (n == 1)
            ab[i] = eFormat == GL_ALPHA ? aby[3] : aby[0];
        else if (n == 2)
        {
            ab[2 * i] = aby[0];
            ab[2 * i + 1] = aby[3];
        }
        else
            memcpy(&ab[n * i], aby, (size_t)n);
    }
    return Texture(eFormat, 4, 4, ab, eFilter, eWrap);
}

// Applies to the active texture unit only, so a case with two units has to select the unit first.
void Env(GLenum eName, GLint n) { glTexEnvi(GL_TEXTURE_ENV, eName, n); }

void Blend(GLenum eSource, GLenum eDestination)
{
    glEnable(GL_BLEND);
    glBlendFunc(eSource, eDestination);
}

void Perspective()
{
    // glFrustumf multiplies the current matrix, so this counts on the identity from Reset and must
    // be called once a case. At distance 3 the view reaches 1.5 to each side. Modelview is left as
    // the current mode.
    glMatrixMode(GL_PROJECTION);
    glFrustumf(-0.5f, 0.5f, -0.5f, 0.5f, 1.0f, 30.0f);
    glMatrixMode(GL_MODELVIEW);
}

// A cap of a sphere of radius 1 around (0, 0, -3) facing the eye, with its normals.
void Sphere(uint32_t dwColor, const uint32_t *pColors = nullptr)
{
    constexpr int N = 14;
    // Static storage, filled again on every call; the draw at the end has read it before the next
    // call can overwrite it.
    static SV s_a[N * N];
    static uint16_t s_aw[(N - 1) * (N - 1) * 6];
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i)
        {
            // Both angles run from -1.4 to 1.4 radians in 13 steps, stopping short of a half
            // sphere. The point on the unit sphere is also its normal; only the position is moved
            // back by 3.
            const float th = -1.4f + 2.8f * i / (N - 1), ph = -1.4f + 2.8f * j / (N - 1);
            const float nx = sinf(th) * cosf(ph), ny = sinf(ph), nz = cosf(th) * cosf(ph);
            s_a[j * N + i] = {nx, ny, nz - 3.0f, pColors ? pColors[(i + j) % 3] : dwColor, 0, 0, nx, ny, nz};
        }
    int k = 0;
    for (int j = 0; j + 1 < N; ++j)
        for (int i = 0; i + 1 < N; ++i)
        {
            // Vertex a and its neighbours to the right, above and diagonally. For a = 0 the two
            // triangles are 0, 1, 15 and 0, 15, 14, counter-clockwise from the eye.
            const uint16_t a = (uint16_t)(j * N + i);
            const uint16_t aw[6] = {a, (uint16_t)(a + 1), (uint16_t)(a + N + 1), a, (uint16_t)(a + N + 1),
                                    (uint16_t)(a + N)};
            memcpy(&s_aw[k], aw, sizeof(aw));
            k += 6;
        }
    Perspective();
    glEnable(GL_DEPTH_TEST);
    Arrays(s_a, true, false, true);
    glDrawElements(GL_TRIANGLES, k, GL_UNSIGNED_SHORT, s_aw);
}

// With w = 0 the position is a direction, with w = 1 a point. GL takes it through the modelview
// matrix of this moment. Ambient and specular stay as Reset left them, which for specular is white
// on light 0 and black on light 1.
void Light(GLenum e, float x, float y, float z, float w, float r, float g, float b)
{
    const float aPos[4] = {x, y, z, w}, aDiff[4] = {r, g, b, 1.0f};
    glLightfv(e, GL_POSITION, aPos);
    glLightfv(e, GL_DIFFUSE, aDiff);
    glEnable(e);
}

const uint32_t RED = RGBA(230, 40, 30, 255), GREEN = RGBA(40, 200, 60, 255), BLUE = RGBA(30, 60, 220, 255);
const uint32_t YELLOW = RGBA(255, 230, 40, 255), WHITE = RGBA(255, 255, 255, 255), GREY = RGBA(128, 128, 128, 255);

// ---- geometry and indices
void VertexColors()
{
    const SV a[3] = {{-0.9f, -0.9f, 0, RED, 0, 0, 0, 0, 1}, {0.9f, -0.7f, 0, GREEN, 0, 0, 0, 0, 1},
                     {0.1f, 0.9f, 0, BLUE, 0, 0, 0, 0, 1}};
    static const uint16_t s_aw[3] = {0, 1, 2};
    Arrays(a, true, false, false);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, s_aw);
}

void Indices8()
{
    const SV a[4] = {{-0.8f, -0.8f, 0, RED, 0, 0, 0, 0, 1}, {0.8f, -0.8f, 0, GREEN, 0, 0, 0, 0, 1},
                     {0.8f, 0.8f, 0, BLUE, 0, 0, 0, 0, 1}, {-0.8f, 0.8f, 0, WHITE, 0, 0, 0, 0, 1}};
    static const uint8_t s_ab[6] = {0, 1, 2, 0, 2, 3};
    Arrays(a, true, false, false);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, s_ab);
}

void Indices32()
{
    // Vertex 0 is not referenced. If the indices were read as 16-bit values, the zero upper halves
    // would pull it in and spoil the picture.
    const SV a[5] = {{0, 0, 0, 0, 0, 0, 0, 0, 1},
                     {-0.8f, -0.8f, 0, RED, 0, 0, 0, 0, 1},
                     {0.8f, -0.8f, 0, GREEN, 0, 0, 0, 0, 1},
                     {0.8f, 0.8f, 0, BLUE, 0, 0, 0, 0, 1},
                     {-0.8f, 0.8f, 0, YELLOW, 0, 0, 0, 0, 1}};
    static const uint32_t s_adw[6] = {1, 2, 3, 1, 3, 4};
    Arrays(a, true, false, false);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, s_adw);
}

void Indices32High()
{
    // Indices past 65535: only the last four vertices of a long array are drawn.
    constexpr uint32_t N = 70000;
    // The filler vertices lie at (5, 5), outside the view. Index N - 4 is 69996; cut to 16 bits it
    // would be 4460, a filler vertex, and nothing would show. The array is static, so its 2.5 MB
    // are built once.
    static std::vector<SV> s_a(N, SV{5, 5, 0, 0, 0, 0, 0, 0, 1});
    s_a[N - 4] = {-0.7f, -0.9f, 0, RED, 0, 0, 0, 0, 1};
    s_a[N - 3] = {0.9f, -0.7f, 0, GREEN, 0, 0, 0, 0, 1};
    s_a[N - 2] = {0.7f, 0.9f, 0, BLUE, 0, 0, 0, 0, 1};
    s_a[N - 1] = {-0.9f, 0.7f, 0, WHITE, 0, 0, 0, 0, 1};
    static const uint32_t s_adw[6] = {N - 4, N - 3, N - 2, N - 4, N - 2, N - 1};
    Arrays(s_a.data(), true, false, false);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, s_adw);
}

void StripAndFan()
{
    const SV a[9] = {{-0.9f, -0.9f, 0, RED, 0, 0, 0, 0, 1},  {-0.1f, -0.9f, 0, GREEN, 0, 0, 0, 0, 1},
                     {-0.9f, 0.0f, 0, BLUE, 0, 0, 0, 0, 1},  {-0.1f, 0.2f, 0, WHITE, 0, 0, 0, 0, 1},
                     {-0.6f, 0.9f, 0, YELLOW, 0, 0, 0, 0, 1}, {0.5f, 0.0f, 0, WHITE, 0, 0, 0, 0, 1},
                     {0.9f, -0.5f, 0, RED, 0, 0, 0, 0, 1},   {0.9f, 0.6f, 0, GREEN, 0, 0, 0, 0, 1},
                     {0.1f, 0.8f, 0, BLUE, 0, 0, 0, 0, 1}};
    Arrays(a, true, false, false);
    // Five strip vertices make three triangles. The fan starts at vertex 5, not 0, so the
    // first-vertex argument matters too; its four vertices make two triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 5);
    glDrawArrays(GL_TRIANGLE_FAN, 5, 4);
}

void Points()
{
    SV a[8];
    // Point i sits on the centre of pixel (3 + 3i, 4 + 2i), from (3, 4) to (24, 18). The added 1.0
    // is the half pixel that keeps rounding from choosing a neighbour.
    for (int i = 0; i < 8; ++i)
        a[i] = {(2.0f * (3 + 3 * i) + 1.0f) / S - 1.0f, (2.0f * (4 + 2 * i) + 1.0f) / S - 1.0f, 0,
                i & 1 ? YELLOW : WHITE, 0, 0, 0, 0, 1};
    Arrays(a, true, false, false);
    glDrawArrays(GL_POINTS, 0, 8);
}

void CurrentColor()
{
    // No colour array: the current colour for every vertex.
    glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
    // The vertices carry colour 0, so reading the disabled colour array would turn the triangle
    // black instead of orange.
    const SV a[3] = {{-0.9f, -0.9f, 0, 0, 0, 0, 0, 0, 1}, {0.9f, -0.9f, 0, 0, 0, 0, 0, 0, 1},
                     {0.0f, 0.9f, 0, 0, 0, 0, 0, 0, 1}};
    Arrays(a, false, false, false);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void ArraysLeftEnabled()
{
    // Coordinates and normals left enabled from an earlier draw, at a lower address, with
    // texturing and lighting off: they change nothing.
    static const SV s_aOld[4] = {};
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(SV), &s_aOld[0].u);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, sizeof(SV), &s_aOld[0].nx);
    const SV a[4] = {{-0.8f, -0.8f, 0, RED, 0, 0, 0, 0, 1}, {0.8f, -0.8f, 0, GREEN, 0, 0, 0, 0, 1},
                     {0.8f, 0.8f, 0, BLUE, 0, 0, 0, 0, 1}, {-0.8f, 0.8f, 0, YELLOW, 0, 0, 0, 0, 1}};
    // The pointers are set by hand because Arrays() would switch off the two arrays that have to
    // stay enabled.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(SV), &a[0].x);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SV), &a[0].dwColor);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

void MatrixStack()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The last call acts on the vertex first: scale, then turn, then move. Corner (1, 1) becomes
    // (0.5, 0.3), then about (0.28, 0.51), and ends near (-0.12, 0.81).
    glTranslatef(-0.4f, 0.3f, 0.0f);
    glRotatef(30.0f, 0.0f, 0.0f, 1.0f);
    glScalef(0.5f, 0.3f, 1.0f);
    Quad(-1, -1, 1, 1, 0, RED, GREEN, BLUE, WHITE);
    glPopMatrix();
    // Column by column, with the translation in the last four values. Corner (1, 1) lands on (0.4
    // - 0.1 + 0.4, 0.1 + 0.4 - 0.4) = (0.7, 0.1).
    const float m[16] = {0.4f, 0.1f, 0, 0, -0.1f, 0.4f, 0, 0, 0, 0, 1, 0, 0.4f, -0.4f, 0, 1};
    glPushMatrix();
    glMultMatrixf(m);
    Quad(-1, -1, 1, 1, 0, YELLOW);
    glPopMatrix();
    // The identity has to replace the loaded matrix entirely, or the white square would leave the
    // centre.
    glLoadMatrixf(m);
    glLoadIdentity();
    Quad(-0.1f, -0.1f, 0.1f, 0.1f, 0, WHITE);
}

void ScissorBars()
{
    // The picture's viewport inside the surface, the bars cleared black, the scissor on the picture.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear obeys the scissor but not the viewport. The black clear therefore comes before the
    // test is enabled, and the brown one after it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(5, 0, 22, S);
    glViewport(5, 0, 22, S);
    glClearColor(0.5f, 0.2f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The quad is wider than the view, so it is cut at the picture's edges and the bars stay
    // black.
    Quad(-1.2f, -0.5f, 1.2f, 0.5f, 0, RED, GREEN, BLUE, WHITE);
}

// ---- textures and environments
void TextureQuad(GLenum eFormat, GLint nMode, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, bool bBlend)
{
    // The texture runs once over the quad. With bBlend the resulting alpha also shows in the
    // colours, as it mixes the quad with the clear colour.
    glEnable(GL_TEXTURE_2D);
    Pattern(eFormat);
    Env(GL_TEXTURE_ENV_MODE, nMode);
    if (bBlend)
        Blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Quad(-0.9f, -0.9f, 0.9f, 0.9f, 0, c0, c1, c2, c3, true);
}

void TexRGBAModulate() { TextureQuad(GL_RGBA, GL_MODULATE, WHITE, YELLOW, GREY, RGBA(255, 255, 255, 128), true); }
// An RGB texture has no alpha, so replacing keeps the vertex alpha, which drops to 100 at the
// upper left.
void TexRGBReplace() { TextureQuad(GL_RGB, GL_REPLACE, RED, GREEN, BLUE, RGBA(0, 0, 0, 100), true); }
void TexAlphaModulate() { TextureQuad(GL_ALPHA, GL_MODULATE, YELLOW, YELLOW, YELLOW, YELLOW, true); }
// An alpha texture has no colour, so even replacing keeps the vertex colours and takes only the
// alpha.
void TexAlphaReplace() { TextureQuad(GL_ALPHA, GL_REPLACE, RED, GREEN, BLUE, YELLOW, true); }
void TexLuminanceModulate() { TextureQuad(GL_LUMINANCE, GL_MODULATE, RED, GREEN, BLUE, YELLOW, false); }
void TexLuminanceAlphaReplace() { TextureQuad(GL_LUMINANCE_ALPHA, GL_REPLACE, RED, GREEN, BLUE, YELLOW, true); }
// Decal mixes vertex colour and texel by the texel's alpha and keeps the vertex alpha.
void TexDecal() { TextureQuad(GL_RGBA, GL_DECAL, RED, GREEN, BLUE, YELLOW, false); }
// Sums are cut at full intensity: a texel red of 220 on GREY's 128 gives 255, not 348.
void TexAdd() { TextureQuad(GL_RGB, GL_ADD, RGBA(100, 0, 0, 255), GREY, RGBA(0, 0, 100, 255), GREY, false); }

void TexBlendColor()
{
    // GL_BLEND as an environment mode is not framebuffer blending: in each channel the texel mixes
    // from the vertex colour towards this constant.
    const float aColor[4] = {0.1f, 0.9f, 0.3f, 1.0f};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, aColor);
    TextureQuad(GL_RGBA, GL_BLEND, RED, GREY, BLUE, WHITE, true);
}

void TexCombineInterpolate()
{
    // The engine's fade: previous and texture mixed by the vertex colour.
    glEnable(GL_TEXTURE_2D);
    Pattern(GL_RGB);
    Env(GL_TEXTURE_ENV_MODE, GL_COMBINE);
    Env(GL_COMBINE_RGB, GL_INTERPOLATE);
    // Interpolation gives source 0 times source 2 plus source 1 times (1 - source 2). On unit 0
    // the previous colour is the vertex colour c, so a channel becomes c * c + t * (1 - c): the
    // texel t where c is 0, and white where c is 1.
    Env(GL_SRC0_RGB, GL_PREVIOUS);
    Env(GL_OPERAND0_RGB, GL_SRC_COLOR);
    Env(GL_SRC1_RGB, GL_TEXTURE);
    Env(GL_OPERAND1_RGB, GL_SRC_COLOR);
    Env(GL_SRC2_RGB, GL_PRIMARY_COLOR);
    // This one has to be set, as the third colour operand starts as GL_SRC_ALPHA.
    Env(GL_OPERAND2_RGB, GL_SRC_COLOR);
    Quad(-0.9f, -0.9f, 0.9f, 0.9f, 0, RGBA(0, 0, 0, 255), RGBA(255, 128, 0, 255), WHITE, RGBA(60, 200, 255, 255), true);
}

void TexCombineModulateScaled()
{
    glEnable(GL_TEXTURE_2D);
    Pattern(GL_RGBA);
    Env(GL_TEXTURE_ENV_MODE, GL_COMBINE);
    Env(GL_COMBINE_RGB, GL_MODULATE);
    Env(GL_SRC0_RGB, GL_TEXTURE);
    Env(GL_OPERAND0_RGB, GL_SRC_COLOR);
    Env(GL_SRC1_RGB, GL_PRIMARY_COLOR);
    // The colour is 2 * texel * (1 - vertex colour), cut at 1. At the GREY corner the factor is 2
    // * 0.498, so the texel hardly changes; at the WHITE corner the result is black.
    Env(GL_OPERAND1_RGB, GL_ONE_MINUS_SRC_COLOR);
    Env(GL_COMBINE_ALPHA, GL_REPLACE);
    Env(GL_SRC0_ALPHA, GL_TEXTURE);
    // Alpha becomes one minus the texel's alpha, so the blending below hides the opaque texels and
    // shows the transparent ones.
    Env(GL_OPERAND0_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
    Blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Quad(-0.9f, -0.9f, 0.9f, 0.9f, 0, GREY, RGBA(200, 100, 0, 255), RGBA(0, 60, 200, 255), WHITE, true);
}

void TexTwoUnits()
{
    // Unit 0 adds a signed constant to the picture, unit 1 takes a second picture off it.
    const float aConstant[4] = {0.7f, 0.4f, 0.5f, 1.0f};
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    Pattern(GL_RGB);
    Env(GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // Signed addition is texel + constant - 0.5. With this constant red rises by 0.2, green falls
    // by 0.1 and blue stays.
    Env(GL_COMBINE_RGB, GL_ADD_SIGNED);
    Env(GL_SRC0_RGB, GL_TEXTURE);
    Env(GL_SRC1_RGB, GL_CONSTANT);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, aConstant);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    Pattern(GL_LUMINANCE, GL_NEAREST, GL_REPEAT);
    Env(GL_TEXTURE_ENV_MODE, GL_COMBINE);
    Env(GL_COMBINE_RGB, GL_SUBTRACT);
    Env(GL_SRC0_RGB, GL_PREVIOUS);
    Env(GL_SRC1_RGB, GL_TEXTURE);
    Env(GL_OPERAND1_RGB, GL_SRC_ALPHA);
    // Alpha passes through unit 1 unchanged.
    Env(GL_SRC0_ALPHA, GL_PREVIOUS);
    Env(GL_COMBINE_ALPHA, GL_REPLACE);
    const SV a[4] = {{-0.9f, -0.9f, 0, WHITE, 0, 0, 0, 0, 1}, {0.9f, -0.9f, 0, WHITE, 1, 0, 0, 0, 1},
                     {0.9f, 0.9f, 0, WHITE, 1, 1, 0, 0, 1}, {-0.9f, 0.9f, 0, WHITE, 0, 1, 0, 0, 1}};
    // Unit 1 has coordinates of its own, in a tightly packed array (stride 0), running to 2 where
    // those of unit 0 end at 1.
    const float aUnit1[8] = {0, 0, 2, 0, 2, 2, 0, 2};
    Arrays(a, true, true, false);
    // Coordinate arrays belong to the client active unit, which glActiveTexture does not change.
    // Unit 0 is selected again afterwards because Arrays() expects it.
    glClientActiveTexture(GL_TEXTURE1);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, aUnit1);
    glClientActiveTexture(GL_TEXTURE0);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

void TexLinearRepeat()
{
    glEnable(GL_TEXTURE_2D);
    Pattern(GL_RGBA, GL_LINEAR, GL_REPEAT);
    // Each draw adds its colour times alpha to what is there, so the second quad builds on the
    // first.
    Blend(GL_SRC_ALPHA, GL_ONE);
    Quad(-0.9f, -0.9f, 0.9f, 0.9f, 0, WHITE, WHITE, WHITE, WHITE, true);
    // Coordinates from -0.3 to 1.7 wrap below 0 as well as above 1, and at each seam the linear
    // filter mixes texels from opposite edges.
    const SV a[4] = {{-0.9f, -0.9f, 0, WHITE, -0.3f, -0.3f, 0, 0, 1}, {0.9f, -0.9f, 0, WHITE, 1.7f, -0.3f, 0, 0, 1},
                     {0.9f, 0.9f, 0, WHITE, 1.7f, 1.7f, 0, 0, 1}, {-0.9f, 0.9f, 0, WHITE, -0.3f, 1.7f, 0, 0, 1}};
    Arrays(a, true, true, false);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

void TexOddSize()
{
    // 5 x 3 RGB rows of 15 bytes, no padding.
    uint8_t ab[5 * 3 * 3];
    // 37 is odd, so the 45 bytes all differ modulo 256; i = 7 gives 259 - 256 = 3. A row read at a
    // wrong offset changes the picture.
    for (int i = 0; i < 45; ++i)
        ab[i] = (uint8_t)(i * 37 % 256);
    glEnable(GL_TEXTURE_2D);
    Texture(GL_RGB, 5, 3, ab);
    Env(GL_TEXTURE_ENV_MODE, GL_REPLACE);
    Quad(-0.9f, -0.9f, 0.9f, 0.9f, 0, WHITE, true);
}

void TexDeleted()
{
    // A deleted texture leaves the unit with the default (empty) texture: texturing does nothing.
    glEnable(GL_TEXTURE_2D);
    const GLuint n = Pattern(GL_RGB);
    glDeleteTextures(1, &n);
    // Pattern added this name last. Taking it off the list keeps RunGLCase from deleting it a
    // second time.
    g_anTextures.pop_back();
    Quad(-0.9f, -0.9f, 0.9f, 0.9f, 0, RED, GREEN, BLUE, YELLOW, true);
}

// ---- lights and materials
void LightDirectional()
{
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    Light(GL_LIGHT0, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    // The white vertex colour has no effect in a lit case unless GL_COLOR_MATERIAL is on; the
    // surface takes its colour from the material set in Reset.
    Sphere(WHITE);
}

void LightPositional()
{
    glEnable(GL_LIGHTING);
    Light(GL_LIGHT0, 0.8f, 0.6f, -1.2f, 1.0f, 1.0f, 0.9f, 0.7f);
    // Reset leaves the constant term at 1, so at distance 1.5 the light is scaled by 1 / (1 + 0.4
    // * 1.5) = 0.625.
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.4f);
    Sphere(WHITE);
}

void LightSpot()
{
    glEnable(GL_LIGHTING);
    Light(GL_LIGHT0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    const float aDirection[3] = {0.15f, 0.1f, -1.0f};
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, aDirection);
    // The light sits at the eye, and the cutoff is the angle from the axis to the edge of the
    // cone. At distance 2, where the sphere is nearest, the cone is about 0.43 in radius, so its
    // edge falls on the mesh.
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 12.0f);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 3.0f);
    Sphere(WHITE);
}

void LightSpecular()
{
    glEnable(GL_LIGHTING);
    Light(GL_LIGHT0, -1.0f, 1.0f, 2.0f, 0.0f, 0.6f, 0.6f, 0.9f);
    const float aSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Reset leaves the material's specular colour black, so without this line there would be no
    // highlight. The light's own specular colour is still white.
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, aSpecular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 25.0f);
    Sphere(WHITE);
}

void LightsTwo()
{
    glEnable(GL_LIGHTING);
    Light(GL_LIGHT0, -1.0f, 0.2f, 0.5f, 0.0f, 0.9f, 0.2f, 0.1f);
    Light(GL_LIGHT1, 1.0f, -0.3f, 0.5f, 0.0f, 0.1f, 0.3f, 0.9f);
    const float aAmbient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    // Light() does not set an ambient colour. Times the material's 0.2 this adds 0.02 to each
    // channel.
    glLightfv(GL_LIGHT1, GL_AMBIENT, aAmbient);
    Sphere(WHITE);
}

void LightMovedByModelview()
{
    // A light's position is taken through the modelview of the moment it is given.
    glEnable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Direction (0, 0, 1) turns into about (0.94, 0, 0.34). The matrix is popped before the mesh
    // is drawn, so only the light moves.
    glRotatef(70.0f, 0.0f, 1.0f, 0.0f);
    Light(GL_LIGHT0, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    glPopMatrix();
    Sphere(WHITE);
}

void ColorMaterial()
{
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    Light(GL_LIGHT0, 0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    const uint32_t a[3] = {RED, GREEN, YELLOW};
    // With a list of colours the first argument goes unused. Vertex (i, j) takes colour (i + j) %
    // 3, and colour material makes it the ambient and diffuse colour there.
    Sphere(WHITE, a);
}

void MaterialAmbientEmission()
{
    glEnable(GL_LIGHTING);
    const float aModel[4] = {0.3f, 0.1f, 0.1f, 1.0f}, aEmission[4] = {0.0f, 0.15f, 0.3f, 1.0f};
    const float aAmbient[4] = {0.9f, 0.9f, 0.2f, 1.0f}, aDiffuse[4] = {0.4f, 0.7f, 0.3f, 0.6f};
    // Where the light does not reach, the colour is model ambient times material ambient plus
    // emission: (0.27, 0.09, 0.02) + (0, 0.15, 0.3) = (0.27, 0.24, 0.32).
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, aModel);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, aEmission);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, aAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, aDiffuse);
    Light(GL_LIGHT0, 0.0f, -1.0f, 0.3f, 0.0f, 0.8f, 0.8f, 0.8f);
    // The lit colour takes its alpha from the material's diffuse colour, here 0.6, so the clear
    // colour shows through the sphere.
    Blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Sphere(WHITE);
}

// ---- fog
void FogFloor(GLint nMode)
{
    Perspective();
    glEnable(GL_FOG);
    const float aColor[4] = {0.8f, 0.7f, 0.6f, 1.0f};
    glFogfv(GL_FOG_COLOR, aColor);
    glFogf(GL_FOG_MODE, (GLfloat)nMode);
    // Linear fog uses start and end, the other two modes only the density. At depth 4, where the
    // yellow quad lies, the share of its own colour is (12 - 4) / 10 = 0.8 for linear, about 0.55
    // for GL_EXP and about 0.70 for GL_EXP2.
    glFogf(GL_FOG_START, 2.0f);
    glFogf(GL_FOG_END, 12.0f);
    glFogf(GL_FOG_DENSITY, 0.15f);
    const SV a[4] = {{-2, -1, -1.2f, RED, 0, 0, 0, 0, 1}, {2, -1, -1.2f, GREEN, 0, 0, 0, 0, 1},
                     {2, -1, -25, BLUE, 0, 0, 0, 0, 1}, {-2, -1, -25, WHITE, 0, 0, 0, 0, 1}};
    Arrays(a, true, false, false);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    Quad(-0.3f, -0.2f, 0.3f, 0.4f, -4.0f, YELLOW);
}

void FogLinear() { FogFloor(GL_LINEAR); }
void FogExp() { FogFloor(GL_EXP); }
void FogExp2() { FogFloor(GL_EXP2); }

// ---- alpha test, blending, depth, culling
void AlphaTestGreater()
{
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    // Alpha rises from 0 at the left edge to 1 at the right, so the left half is rejected and
    // keeps the clear colour.
    Quad(-0.9f, -0.9f, 0.9f, 0.9f, 0, RGBA(255, 0, 0, 0), RGBA(0, 255, 0, 255), RGBA(0, 0, 255, 255),
         RGBA(255, 255, 0, 0));
}

void AlphaTestDefault()
{
    // The engine enables the test without a function: the default lets every fragment pass.
    glEnable(GL_ALPHA_TEST);
    Blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    // The last texel has alpha 0; its fragments still pass the test and are then blended to no
    // effect.
    Pattern(GL_ALPHA);
    Quad(-0.9f, -0.9f, 0.9f, 0.9f, 0, RGBA(255, 255, 0, 40), RED, GREEN, WHITE, true);
}

void BlendAdditive()
{
    Blend(GL_SRC_ALPHA, GL_ONE);
    // The red channel becomes 200 * 180 / 255 = 141 on top of the clear colour's 51, about 192.
    // Where the two quads overlap, the sums are cut at 255.
    Quad(-0.9f, -0.9f, 0.4f, 0.4f, 0, RGBA(200, 30, 30, 180));
    Quad(-0.4f, -0.4f, 0.9f, 0.9f, 0, RGBA(30, 200, 30, 120), RGBA(30, 30, 200, 250), RGBA(30, 200, 30, 60),
         RGBA(200, 200, 30, 200));
}

void BlendMix()
{
    Blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Quad(-0.9f, -0.9f, 0.4f, 0.4f, 0, RGBA(250, 250, 250, 200));
    Quad(-0.4f, -0.4f, 0.9f, 0.9f, 0, RGBA(0, 0, 0, 128), RGBA(255, 0, 0, 64), RGBA(0, 255, 0, 192), RGBA(0, 0, 255, 255));
    // The source is now added unscaled, as for colours already multiplied by alpha, and only the
    // destination is reduced, to 155/255 of its value.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Quad(-0.2f, -0.8f, 0.2f, 0.8f, 0, RGBA(40, 40, 0, 100));
}

void DepthTest()
{
    Perspective();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // This plane goes from near on the left to far on the right, and the second one the other way.
    // They cross at x = 0, z = -4, so the left half shows the first plane and the right half the
    // second.
    const SV a[4] = {{-2, -1, -2, RED, 0, 0, 0, 0, 1}, {2, -1, -6, RED, 0, 0, 0, 0, 1},
                     {2, 1, -6, YELLOW, 0, 0, 0, 0, 1}, {-2, 1, -2, YELLOW, 0, 0, 0, 0, 1}};
    Arrays(a, true, false, false);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    const SV b[4] = {{-2, -1, -6, BLUE, 0, 0, 0, 0, 1}, {2, -1, -2, BLUE, 0, 0, 0, 0, 1},
                     {2, 1, -2, GREEN, 0, 0, 0, 0, 1}, {-2, 1, -6, GREEN, 0, 0, 0, 0, 1}};
    Arrays(b, true, false, false);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    // Drawn without writing depth, then hidden again where a later draw is nearer.
    glDepthMask(GL_FALSE);
    // Between x = -0.3 and 0.3 the planes come no nearer than z = -3.7, so the whole quad at -3
    // passes the test but leaves the stored depth alone.
    Quad(-0.3f, -0.6f, 0.3f, 0.6f, -3.0f, WHITE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_ALWAYS);
    Quad(-0.1f, -0.1f, 0.1f, 0.1f, -10.0f, GREY);
}

void CullFaces()
{
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    // With clockwise as the front, the red triangle runs counter-clockwise and is culled, while
    // the green one is kept.
    const SV a[6] = {{-0.9f, -0.9f, 0, RED, 0, 0, 0, 0, 1},  {-0.1f, -0.9f, 0, RED, 0, 0, 0, 0, 1},
                     {-0.5f, 0.9f, 0, RED, 0, 0, 0, 0, 1},   {0.1f, -0.9f, 0, GREEN, 0, 0, 0, 0, 1},
                     {0.5f, 0.9f, 0, GREEN, 0, 0, 0, 0, 1},  {0.9f, -0.9f, 0, GREEN, 0, 0, 0, 0, 1}};
    Arrays(a, true, false, false);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // Both settings are reversed: the counter-clockwise quad is now a front face, and front faces
    // are culled, so no blue appears.
    glCullFace(GL_FRONT);
    glFrontFace(GL_CCW);
    Quad(-0.2f, -0.2f, 0.2f, 0.2f, 0, BLUE);
}

// ---- stencil shadows, as the engine draws them
void StencilShadow()
{
    Perspective();
    glEnable(GL_DEPTH_TEST);
    // The floor, then a box standing in for a shadow volume that pierces it.
    const SV aFloor[4] = {{-3, -1, -2, GREY, 0, 0, 0, 1, 0}, {3, -1, -2, GREY, 0, 0, 0, 1, 0},
                          {3, -1, -12, WHITE, 0, 0, 0, 1, 0}, {-3, -1, -12, WHITE, 0, 0, 0, 1, 0}};
    Arrays(aFloor, true, false, false);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);

    const float x0 = -0.6f, x1 = 0.5f, y0 = -1.6f, y1 = -0.4f, z0 = -5.0f, z1 = -3.5f;
    const float c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    // Twelve triangles, two a side, each counter-clockwise seen from outside the box. The two
    // stencil passes tell near sides from far ones by this winding.
    static const int s_an[36] = {4, 5, 6, 4, 6, 7, 1, 0, 3, 1, 3, 2, 0, 4, 7, 0, 7, 3,
                                 5, 1, 2, 5, 2, 6, 7, 6, 2, 7, 2, 3, 0, 1, 5, 0, 5, 4};
    float aVolume[36 * 3];
    for (int i = 0; i < 36; ++i)
        memcpy(&aVolume[3 * i], c[s_an[i]], sizeof(c[0]));
    // The colour array still points at the floor's four vertices; left enabled, the 36-vertex
    // draws would read past its end.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 12, aVolume);
    glEnable(GL_CULL_FACE);
    // The volume must not write depth, because both passes have to be tested against the floor
    // alone.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_STENCIL_TEST);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFF);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    // The first pass adds 1 where a side facing the eye is in front of the floor. The second takes
    // 1 off for sides facing away. Where the floor lies inside the box, the far side is hidden
    // behind it, so the count stays 1; where the whole box is in front, it returns to 0. Adding
    // comes first because GL_DECR stops at 0.
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glDrawArrays(GL_TRIANGLES, 0, 36);
    // Back faces are still the ones culled; calling clockwise the front swaps which sides of the
    // box are drawn.
    glFrontFace(GL_CW);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    glDrawArrays(GL_TRIANGLES, 0, 36);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    Blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Only pixels with a count other than 0 are darkened, and the count itself is kept.
    glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // Without the perspective, the quad at depth 0 covers the whole surface. Black at alpha 128
    // about halves the colour below it.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    Quad(-1, -1, 1, 1, 0, RGBA(0, 0, 0, 128));
}

// ---- copies and readback
void CopyTexImage()
{
    // The lower-left quarter copied into a texture (as the message box keeps the screen behind
    // it), then drawn over the whole surface.
    Quad(-1, -1, 0, 0, 0, RED, GREEN, BLUE, YELLOW);
    glEnable(GL_TEXTURE_2D);
    NewTexture();
    // This call also gives the texture its size, so no glTexImage2D is needed. It has to come
    // before the clear, which wipes the pixels it copies.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, S / 2, S / 2, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    Env(GL_TEXTURE_ENV_MODE, GL_MODULATE);
    Quad(-1, -1, 1, 1, 0, WHITE, WHITE, GREY, GREY, true);
}

void CopyTexSubImage()
{
    Quad(-1, -1, 1, 1, 0, RED, GREEN, BLUE, YELLOW);
    glEnable(GL_TEXTURE_2D);
    std::vector<uint8_t> ab(16 * 16 * 4, 200);
    Texture(GL_RGBA, 16, 16, ab.data());
    // Surface pixels from (10, 12), 8 wide and 9 high, replace texels 4 to 11 across and 2 to 10
    // up. The texels around them keep their 200.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 4, 2, 10, 12, 8, 9);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Env(GL_TEXTURE_ENV_MODE, GL_REPLACE);
    Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, WHITE, true);
}

void ReadbackRoundTrip()
{
    Quad(-1, -1, 1, 1, 0, RED, GREEN, BLUE, WHITE);
    std::vector<uint8_t> ab(7 * 5 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // glReadPixels delivers the bottom row first and glTexImage2D takes it first, so the block
    // goes back in without being flipped.
    glReadPixels(3, 2, 7, 5, GL_RGBA, GL_UNSIGNED_BYTE, ab.data());
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    Texture(GL_RGBA, 7, 5, ab.data());
    Env(GL_TEXTURE_ENV_MODE, GL_REPLACE);
    Quad(-0.9f, -0.6f, 0.9f, 0.6f, 0, WHITE, true);
}

// GL's initial state for everything the cases change.
void Reset()
{
    // RunGLCase calls this before each case. A case that changes a state not listed here would
    // leak it into the following ones, so that state has to be added.
    glViewport(0, 0, S, S);
    // GL_DITHER is on in a new context, unlike the others; it is turned off so that it cannot
    // alter the colours.
    for (GLenum e : {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_FOG,
                     GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_COLOR_MATERIAL, GL_NORMALIZE, GL_DITHER})
        glDisable(e);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glAlphaFunc(GL_ALWAYS, 0.0f);
    const float aZero[4] = {0, 0, 0, 0};
    // Counts down so that unit 0 ends up active on both the server and the client side, which the
    // cases take for granted.
    for (int u = 1; u >= 0; --u)
    {
        glActiveTexture(GL_TEXTURE0 + u);
        glClientActiveTexture(GL_TEXTURE0 + u);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        Env(GL_TEXTURE_ENV_MODE, GL_MODULATE);
        Env(GL_COMBINE_RGB, GL_MODULATE);
        Env(GL_COMBINE_ALPHA, GL_MODULATE);
        Env(GL_SRC0_RGB, GL_TEXTURE);
        Env(GL_SRC1_RGB, GL_PREVIOUS);
        Env(GL_SRC2_RGB, GL_CONSTANT);
        Env(GL_SRC0_ALPHA, GL_TEXTURE);
        Env(GL_SRC1_ALPHA, GL_PREVIOUS);
        Env(GL_SRC2_ALPHA, GL_CONSTANT);
        Env(GL_OPERAND0_RGB, GL_SRC_COLOR);
        Env(GL_OPERAND1_RGB, GL_SRC_COLOR);
        Env(GL_OPERAND2_RGB, GL_SRC_ALPHA);
        Env(GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        Env(GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
        Env(GL_OPERAND2_ALPHA, GL_SRC_ALPHA);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
        glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, aZero);
    }
    // Modelview comes last and stays the current mode. It has to be the identity before the light
    // positions and spot directions below, as GL transforms those on entry.
    for (GLenum e : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW})
    {
        glMatrixMode(e);
        glLoadIdentity();
    }
    const float aBlack[4] = {0, 0, 0, 1}, aWhite[4] = {1, 1, 1, 1}, aPos[4] = {0, 0, 1, 0}, aDir[3] = {0, 0, -1};
    for (GLenum e : {GL_LIGHT0, GL_LIGHT1})
    {
        glLightfv(e, GL_AMBIENT, aBlack);
        // In GL, light 0 starts with white diffuse and specular colours and the other lights with
        // black.
        glLightfv(e, GL_DIFFUSE, e == GL_LIGHT0 ? aWhite : aBlack);
        glLightfv(e, GL_SPECULAR, e == GL_LIGHT0 ? aWhite : aBlack);
        glLightfv(e, GL_POSITION, aPos);
        glLightfv(e, GL_SPOT_DIRECTION, aDir);
        glLightf(e, GL_SPOT_EXPONENT, 0.0f);
        // 180 stands for a light that shines in all directions, not for a cone.
        glLightf(e, GL_SPOT_CUTOFF, 180.0f);
        glLightf(e, GL_CONSTANT_ATTENUATION, 1.0f);
        glLightf(e, GL_LINEAR_ATTENUATION, 0.0f);
        glLightf(e, GL_QUADRATIC_ATTENUATION, 0.0f);
    }
    const float aModel[4] = {0.2f, 0.2f, 0.2f, 1}, aDiffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, aModel);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, aModel);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, aDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, aBlack);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, aBlack);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    glFogf(GL_FOG_MODE, (GLfloat)GL_EXP);
    glFogf(GL_FOG_DENSITY, 1.0f);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1.0f);
    glFogfv(GL_FOG_COLOR, aZero);
    for (GLenum e : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY})
        glDisableClientState(e);
    glColor4f(1, 1, 1, 1);
    glNormal3f(0, 0, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Not GL's initial black: against this colour, black drawing shows as well.
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClearStencil(0);
    // Clearing obeys the scissor test and the colour and depth masks, so it comes after those are
    // reset.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Draws nothing, so its picture is the bare clear colour from Reset.
void Clear() {}
} // namespace

// The name is the key of a case in the text form, so it must be unique and hold no space. It also
// becomes a test name, which allows only letters, digits and underscores. The empty case has to
// stay first: GLCaseTableTest compares the others with entry 0 to see that they draw something.
const SGLCase g_aGLCases[] = {
    {"clear", Clear},
    {"vertex_colors", VertexColors},
    {"indices_8bit", Indices8},
    {"indices_32bit", Indices32},
    {"indices_32bit_past_65535", Indices32High},
    {"strip_and_fan", StripAndFan},
    {"points", Points},
    {"current_color", CurrentColor},
    {"arrays_left_enabled", ArraysLeftEnabled},
    {"matrix_stack", MatrixStack},
    {"scissor_bars", ScissorBars},
    {"texture_rgba_modulate", TexRGBAModulate},
    {"texture_rgb_replace", TexRGBReplace},
    {"texture_alpha_modulate", TexAlphaModulate},
    {"texture_alpha_replace", TexAlphaReplace},
    {"texture_luminance_modulate", TexLuminanceModulate},
    {"texture_luminance_alpha_replace", TexLuminanceAlphaReplace},
    {"texture_decal", TexDecal},
    {"texture_add", TexAdd},
    {"texture_blend_color", TexBlendColor},
    {"combine_interpolate", TexCombineInterpolate},
    {"combine_modulate_scaled", TexCombineModulateScaled},
    {"combine_two_units", TexTwoUnits},
    {"texture_linear_repeat", TexLinearRepeat},
    {"texture_odd_size", TexOddSize},
    {"texture_deleted", TexDeleted},
    {"light_directional", LightDirectional},
    {"light_positional", LightPositional},
    {"light_spot", LightSpot},
    {"light_specular", LightSpecular},
    {"lights_two", LightsTwo},
    {"light_moved_by_modelview", LightMovedByModelview},
    {"color_material", ColorMaterial},
    {"material_ambient_emission", MaterialAmbientEmission},
    {"fog_linear", FogLinear},
    {"fog_exp", FogExp},
    {"fog_exp2", FogExp2},
    {"alpha_test_greater", AlphaTestGreater},
    {"alpha_test_default", AlphaTestDefault},
    {"blend_additive", BlendAdditive},
    {"blend_mix", BlendMix},
    {"depth_test", DepthTest},
    {"cull_faces", CullFaces},
    {"stencil_shadow", StencilShadow},
    {"copy_tex_image", CopyTexImage},
    {"copy_tex_sub_image", CopyTexSubImage},
    {"readback_round_trip", ReadbackRoundTrip},
};
const int g_nGLCases = sizeof(g_aGLCases) / sizeof(g_aGLCases[0]);

// Needs a current context. The picture comes back bottom row first, four bytes a pixel.
std::vector<uint8_t> RunGLCase(const SGLCase &c)
{
    Reset();
    c.pDraw();
    std::vector<uint8_t> pixels((size_t)S * S * 4);
    // A case may have left another alignment behind, as ReadbackRoundTrip does.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, S, S, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Texture names belong to the context, so they are deleted here, before a caller can switch to
    // another one.
    if (!g_anTextures.empty())
        glDeleteTextures((GLsizei)g_anTextures.size(), g_anTextures.data());
    g_anTextures.clear();
    glFinish();
    return pixels;
}

// Two hex digits a byte, high half first, so 230 becomes "e6". The line break is left to the
// caller.
std::string FormatGLCase(const char *szName, const std::vector<uint8_t> &pixels)
{
    static const char s_sz[] = "0123456789abcdef";
    std::string s = std::string(szName) + " ";
    for (uint8_t b : pixels)
    {
        s += s_sz[b >> 4];
        s += s_sz[b & 15];
    }
    return s;
}

std::map<std::string, std::vector<uint8_t>> ParseGLCases(const std::string &strText)
{
    std::map<std::string, std::vector<uint8_t>> map;
    size_t n = 0;
    while (n < strText.size())
    {
        size_t nEnd = strText.find('\n', n);
        // The last line may lack its line break.
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        const std::string strLine = strText.substr(n, nEnd - n);
        n = nEnd + 1;
        const size_t nSpace = strLine.find(' ');
        // Skips lines without a space or with an odd number of digits. The closing "glcases done
        // 47" of the main program goes this way, since "done 47" has 7 characters.
        if (nSpace == std::string::npos || (strLine.size() - nSpace - 1) % 2)
            continue;
        std::vector<uint8_t> pixels;
        // std::stoi throws on a pair that does not start with a hex digit, so a damaged line of
        // even length can end the parse with an exception.
        for (size_t i = nSpace + 1; i + 1 < strLine.size(); i += 2)
            pixels.push_back((uint8_t)std::stoi(strLine.substr(i, 2), nullptr, 16));
        // When a name occurs twice, the later line wins.
        map[strLine.substr(0, nSpace)] = pixels;
    }
    return map;
}

SGLCaseDiff CompareGLCase(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    SGLCaseDiff d{0, 0};
    // Pictures of different sizes count as wholly different, which GLCaseAgrees cannot accept.
    if (a.size() != b.size())
        return SGLCaseDiff{S * S, 255};
    for (size_t i = 0; i + 3 < a.size(); i += 4)
    {
        // A pixel is judged by its worst channel, alpha included. (10, 20, 30, 255) against (12,
        // 26, 30, 255) gives 6 and counts as off; a difference of 4 does not, though it still goes
        // into nMost.
        int nPixel = 0;
        for (int k = 0; k < 4; ++k)
            nPixel = std::max(nPixel, std::abs((int)a[i + k] - (int)b[i + k]));
        d.nMost = std::max(d.nMost, nPixel);
        d.nOff += nPixel > 4;
    }
    return d;
}

// One pixel in 64 may be off, which leaves room for edges rasterised a little differently. The
// largest difference is not considered, so a few pixels may be off by any amount.
bool GLCaseAgrees(const SGLCaseDiff &d) { return d.nOff <= S * S / 64; }
