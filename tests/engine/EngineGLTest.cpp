// The OpenGL ES engine on Mesa, headless: EGL set-up on the platform's window stand-in, the
// frame's clear colour read back, lights and fog in GL state, teardown and failure paths.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <string>

#include "engine/C3DView.h"
#include "tests/support/HeadlessTest.h"

namespace
{
constexpr int WIDTH = 64, HEIGHT = 48;

const auto *g_pHeadless = AddHeadlessEnvironment(WIDTH, HEIGHT);

struct GLFixture : ::testing::Test, SHeadlessEngine
{
    void SetUp() override
    {
        ASSERT_TRUE(Prepare(WIDTH, HEIGHT, "kalto_engine_gl"));
        CWorldContext *c = ctx.get();
        c->m_dwClearColor = 0x00969696;
        c->m_Fog.dwFogColor = 0xFFD4DDEE;
        c->m_Fog.fFogStart = 1000.0f;
        c->m_Fog.fFogEnd = 2000.0f;
        c->m_Fog.fFogDensity = 1.0f;
    }
    void TearDown() override { UnloadEngine(); }

    // At GL's (x, y), bottom row 0.
    void ExpectPixel(int x, int y, uint32_t dwArgb)
    {
        EXPECT_TRUE(SameColor(ReadPixelARGB(x, y), dwArgb, 1)) << "pixel " << x << "," << y;
    }
};

void ExpectVec4(GLenum eLight, GLenum eName, float a, float b, float c, float d)
{
    float v[4] = {-9, -9, -9, -9};
    glGetLightfv(eLight, eName, v);
    EXPECT_NEAR(v[0], a, 1e-5f);
    EXPECT_NEAR(v[1], b, 1e-5f);
    EXPECT_NEAR(v[2], c, 1e-5f);
    if (eName != GL_SPOT_DIRECTION)
    {
        EXPECT_NEAR(v[3], d, 1e-5f);
    }
}
} // namespace

TEST_F(GLFixture, LoadFramesAndUnload)
{
    ASSERT_EQ(engine.Load(ctx.get(), HeadlessWindow()), K_OK);
    EXPECT_NE(ReadLog().find("# C3DEngineGLES::Load... eglInitialize, versMajor=1, versMinor="), std::string::npos)
        << ReadLog();
    const SEglHandles *h = static_cast<const SEglHandles *>(ctx->m_pEglHandles);
    ASSERT_EQ(h, &engine.m_EglHandles);
    EXPECT_EQ(h->dwReserved, 0u);
    // Current after Load, so the world's fog and lights reach GL.
    EXPECT_EQ(eglGetCurrentContext(), h->hContext);
    EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), h->hSurface);
    EXPECT_EQ(eglGetCurrentDisplay(), h->hDisplay);
    EXPECT_EQ(std::string((const char *)glGetString(GL_VERSION)).rfind("OpenGL ES-CM 1.1", 0), 0u);
    ASSERT_NE(engine.m_pView, nullptr);
    EXPECT_EQ(engine.m_pView->m_pContext, ctx.get());

    engine.m_pView->SetOrientation(1);
    math.MatrixTranslate(ctx->m_matCamera, 0.0f, 0.0f, -50.0f);
    engine.m_pView->UpdateView();
    // A positional light: GL keeps its position in eye space, so it shows whether the lights
    // were sent after the view matrix was loaded.
    ctx->m_aLights[0] = SLight{1, 1, 2, 1.0f, 2.0f, 3.0f, 0, 0, 0, 1.0f, 0.6f, 0.3f, 1.0f, 1.0f, 1.0f};

    const uint32_t aColors[2] = {0xFF336699, 0x80C01020};
    for (uint32_t dwColor : aColors)
    {
        ctx->m_dwClearColor = dwColor;
        ASSERT_EQ(engine.BeginScene(), K_OK);
        ExpectPixel(0, 0, dwColor);
        ExpectPixel(WIDTH - 1, HEIGHT - 1, dwColor);
        ExpectPixel(WIDTH / 2, HEIGHT / 3, dwColor);
        float m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(m[i], ctx->m_matProjection[i]) << i;
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        EXPECT_FLOAT_EQ(m[14], 50.0f);
        GLint nMode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &nMode);
        EXPECT_EQ(nMode, GL_MODELVIEW);
        ExpectVec4(GL_LIGHT0, GL_POSITION, 1.0f, 2.0f, 53.0f, 1.0f);
        float fStart = 0.0f;
        glGetFloatv(GL_FOG_START, &fStart);
        EXPECT_EQ(fStart, 1000.0f);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        ASSERT_EQ(engine.EndScene(), K_OK);
        // Kept current between frames.
        EXPECT_EQ(eglGetCurrentContext(), h->hContext);
        // Another user of the context's thread let it go: the next frame takes it back.
        eglMakeCurrent(h->hDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    // Nothing current to present: the failed swap is reported.
    EXPECT_EQ(engine.EndScene(), K_FAIL);

    EXPECT_EQ(engine.Unload(), K_OK);
    EXPECT_EQ(ctx->m_pEglHandles, nullptr);
    EXPECT_EQ(engine.m_EglHandles.hDisplay, EGL_NO_DISPLAY);
    // Nothing to draw on any more.
    EXPECT_EQ(engine.BeginScene(), K_FAIL);
}

TEST_F(GLFixture, SixteenBitDepthLoads)
{
    ctx->m_byColorDepth = 16;
    ASSERT_EQ(engine.Load(ctx.get(), HeadlessWindow()), K_OK);
    EGLint r = 0, a = 0;
    EGLint nId = 0;
    const SEglHandles &h = engine.m_EglHandles;
    eglQueryContext(h.hDisplay, h.hContext, EGL_CONFIG_ID, &nId);
    EGLint aAttribs[] = {EGL_CONFIG_ID, nId, EGL_NONE};
    EGLConfig cfg;
    EGLint n = 0;
    ASSERT_TRUE(eglChooseConfig(h.hDisplay, aAttribs, &cfg, 1, &n));
    ASSERT_EQ(n, 1);
    eglGetConfigAttrib(h.hDisplay, cfg, EGL_RED_SIZE, &r);
    eglGetConfigAttrib(h.hDisplay, cfg, EGL_ALPHA_SIZE, &a);
    EXPECT_GE(r, 5);
    EXPECT_GE(a, 5);
    ctx->m_dwClearColor = 0xFFFFFFFF;
    ASSERT_EQ(engine.BeginScene(), K_OK);
    ExpectPixel(1, 1, 0xFFFFFFFF);
    EXPECT_EQ(engine.EndScene(), K_OK);
}

TEST_F(GLFixture, LightsAndFogReachGL)
{
    ASSERT_EQ(engine.Load(ctx.get(), HeadlessWindow()), K_OK);
    SLight &l0 = ctx->m_aLights[0];
    l0 = SLight{1, 1, 1, 3.0f, 0.0f, 4.0f, 0, 0, 0, 0.9f, 0.6f, 0.3f, 0.5f, 0.25f, 0.125f};
    SLight &l1 = ctx->m_aLights[1];
    l1 = SLight{0, 0, 0, 1.0f, 2.0f, 3.0f, 7, 7, 7, 1.0f, 1.0f, 1.0f, 0.75f, 0.7f, 0.65f};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ASSERT_EQ(engine.SetLights(-1), K_OK);

    // Type 1: at infinity, with its spot direction towards the origin.
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    ExpectVec4(GL_LIGHT0, GL_POSITION, 3.0f, 0.0f, 4.0f, 0.0f);
    ExpectVec4(GL_LIGHT0, GL_SPOT_DIRECTION, -0.6f, 0.0f, -0.8f, 0.0f);
    ExpectVec4(GL_LIGHT0, GL_DIFFUSE, 0.9f, 0.9f, 0.9f, 1.0f);
    ExpectVec4(GL_LIGHT0, GL_SPECULAR, 0.6f, 0.6f, 0.6f, 1.0f);
    ExpectVec4(GL_LIGHT0, GL_AMBIENT, 0.3f, 0.3f, 0.3f, 1.0f);
    EXPECT_NEAR(l0.fDirX, -0.6f, 1e-6f);
    EXPECT_NEAR(l0.fDirZ, -0.8f, 1e-6f);

    // Type 0: positional, no spot direction sent (GL keeps its default), direction stored as zero.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    ExpectVec4(GL_LIGHT1, GL_POSITION, 1.0f, 2.0f, 3.0f, 1.0f);
    ExpectVec4(GL_LIGHT1, GL_SPOT_DIRECTION, 0.0f, 0.0f, -1.0f, 0.0f);
    EXPECT_EQ(l1.fDirX, 0.0f);
    EXPECT_EQ(l1.fDirY, 0.0f);
    EXPECT_EQ(l1.fDirZ, 0.0f);

    // The material is shared: the second light's values are in force.
    float v[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v);
    EXPECT_NEAR(v[0], 0.75f, 1e-6f);
    glGetMaterialfv(GL_BACK, GL_SPECULAR, v);
    EXPECT_NEAR(v[1], 0.7f, 1e-6f);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, v);
    EXPECT_NEAR(v[2], 0.65f, 1e-6f);
    EXPECT_NEAR(v[3], 1.0f, 1e-6f);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
    EXPECT_EQ(v[0], 25.0f);

    // One light only: GL_LIGHT1 keeps its state. Any other type is positional and still sends
    // its spot direction.
    l0.bEnable = 0;
    l0.nType = 2;
    l0.fPosX = 0.0f, l0.fPosY = 4.0f, l0.fPosZ = -3.0f;
    l1.bEnable = 1;
    ASSERT_EQ(engine.SetLights(1), K_OK);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    ExpectVec4(GL_LIGHT0, GL_POSITION, 0.0f, 4.0f, -3.0f, 1.0f);
    ExpectVec4(GL_LIGHT0, GL_SPOT_DIRECTION, 0.0f, -0.8f, 0.6f, 0.0f);
    EXPECT_NEAR(l0.fDirY, -0.8f, 1e-6f);

    ctx->m_Fog = SFogBlock{1, 1, 0x80FF0000, 10.0f, 300.0f, 0.5f, 1, 0, 1};
    ASSERT_EQ(engine.SetFog(), K_OK);
    float c[4];
    glGetFloatv(GL_FOG_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    EXPECT_NEAR(c[3], 128.0f / 255.0f, 1e-6f);
    float f = 0;
    glGetFloatv(GL_FOG_START, &f);
    EXPECT_EQ(f, 10.0f);
    glGetFloatv(GL_FOG_END, &f);
    EXPECT_EQ(f, 300.0f);
    glGetFloatv(GL_FOG_DENSITY, &f);
    EXPECT_EQ(f, 0.5f);
    GLint mode = 0;
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_LINEAR);
    EXPECT_FALSE(glIsEnabled(GL_FOG)); // each object turns fog on or off itself
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GLFixture, LoadFailsWithoutWindowAndUnloadCleansUp)
{
    int notAWindow = 0;
    EXPECT_EQ(engine.Load(ctx.get(), &notAWindow), K_FAIL);
    EXPECT_EQ(ctx->m_pEglHandles, &engine.m_EglHandles); // the steps done are left for Unload
    EXPECT_EQ(engine.m_pView, nullptr);
    EXPECT_EQ(engine.Unload(), K_OK);
    EXPECT_EQ(ctx->m_pEglHandles, nullptr);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    // A later Load on the real window still works.
    EXPECT_EQ(engine.Load(ctx.get(), HeadlessWindow()), K_OK);
}
