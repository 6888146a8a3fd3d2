// Textures on Mesa: upload formats, texture coordinates and row order as seen on the screen,
// blending by ALPHA_ENABLE, texture environments, sharing and release counts through the
// engine's look-ups and the object's stages, and the framebuffer copy sizes.
#include <sys/stat.h>

#include <cstdio>
#include <cwchar>

#include "GeometryFixture.h"
#include "engine/gles/C3DStateGLES.h"
#include "engine/gles/C3DTextureGLES.h"
#include "core/WorldTypes.h"

namespace
{
constexpr uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, WHITE = 0xFFFFFFFF;

// Counts of a texture's node in the engine's list; 0 when it is not listed.
uint32_t RefCount(C3DEngine &engine, C3DTexture *t)
{
    for (void *p = engine.m_plistTextures.GetFirst(); p; p = engine.m_plistTextures.GetNext())
        if (p == t)
            return engine.m_plistTextures.GetRefCount();
    return 0;
}

uint32_t ListedTextures(C3DEngine &engine)
{
    uint32_t n = 0;
    for (void *p = engine.m_plistTextures.GetFirst(); p; p = engine.m_plistTextures.GetNext())
        ++n;
    return n;
}
} // namespace

struct TexFixture : GeoFixture
{
    // A full-size textured quad with stage 0 in use, texture row from the quad's corners.
    C3DObject *TexturedQuad(uint32_t dwRenderFlags, C3DTexture *pTexture, uint32_t dwColor = WHITE)
    {
        C3DObject *p = Quad(dwRenderFlags, 0, 0, SCREEN_W, SCREEN_H, dwColor);
        if (p)
            p->SetOneTexture(pTexture, 0, 0);
        return p;
    }
    C3DTexture *Pixels(uint32_t dwCreation, uint32_t dwFlags, uint32_t w, uint32_t h, uint32_t bits,
                       const std::vector<uint8_t> &a, const wchar_t *szName = L"mem.tga")
    {
        C3DTexture *t = engine.CreateTexture(dwCreation, dwFlags);
        EXPECT_NE(t, nullptr);
        if (t)
        {
            EXPECT_EQ(t->CreateFromPixels(w, h, bits, a.data(), 0, szName), K_OK);
        }
        return t;
    }
};

TEST_F(TexFixture, PicturesShowUprightAndRowsNeedNoPadding)
{
    // 3 x 2 RGB, bottom row first: 9-byte rows, which GL's default alignment of 4 would skew.
    const std::vector<uint8_t> px = {255, 0, 0, 0, 255, 0, 0, 0, 255,       // bottom: red green blue
                                     255, 255, 255, 0, 0, 0, 255, 255, 0}; // top: white black yellow
    C3DTexture *t = Pixels(0, 0x9, 3, 2, 24, px); // nearest filters
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_wWidth, 3);
    EXPECT_EQ(t->m_wHeight, 2);
    EXPECT_EQ(t->m_wBitsPerPixel, 24);
    C3DObject *p = TexturedQuad(0x800, t);
    ASSERT_NE(p, nullptr);
    BeginFrame(0xFF808080);
    ASSERT_EQ(p->Draw(-1), K_OK);
    const int xs[3] = {SCREEN_W / 6, SCREEN_W / 2, SCREEN_W * 5 / 6};
    const uint32_t top[3] = {WHITE, 0xFF000000, 0xFFFFFF00}, bottom[3] = {RED, GREEN, BLUE};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(SameRGB(PixelARGB(xs[i], SCREEN_H / 4), top[i])) << i;
        EXPECT_TRUE(SameRGB(PixelARGB(xs[i], SCREEN_H * 3 / 4), bottom[i])) << i;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(TexFixture, FormatsByDepthAndEightBitsAsAlphaOrLuminance)
{
    // Without blending the alpha texture leaves the vertex colour (white), the luminance
    // texture darkens it.
    const std::vector<uint8_t> grey(4, 0x40);
    struct Case
    {
        uint32_t dwFlags;
        uint32_t dwShown;
    };
    for (const Case &k : {Case{0x52, WHITE}, Case{0x12, 0xFF404040}})
    {
        SCOPED_TRACE(k.dwFlags);
        C3DTexture *t = Pixels(1, k.dwFlags, 2, 2, 8, grey);
        ASSERT_NE(t, nullptr);
        C3DObject *p = TexturedQuad(0x800, t);
        BeginFrame();
        ASSERT_EQ(p->Draw(-1), K_OK);
        EXPECT_TRUE(SameRGB(PixelARGB(100, 100), k.dwShown));
        engine.DeleteObject(p); // releases the texture too
    }

    // 16 bits are luminance and alpha.
    C3DTexture *la = Pixels(0, 0x52, 1, 1, 16, {0x20, 0xFF});
    C3DObject *p = TexturedQuad(0x800, la);
    BeginFrame();
    ASSERT_EQ(p->Draw(-1), K_OK);
    EXPECT_TRUE(SameRGB(PixelARGB(100, 100), 0xFF202020));

    // Unknown depths change nothing and make no GL texture.
    C3DTextureGLES *t = static_cast<C3DTextureGLES *>(engine.CreateTexture(0, 0));
    ASSERT_NE(t, nullptr);
    const uint8_t b[8] = {};
    EXPECT_EQ(t->CreateFromPixels(1, 1, 12, b, 0, L"x.tga"), K_FAIL);
    EXPECT_EQ(t->m_dwGLName, 0u);
    EXPECT_EQ(t->m_wBitsPerPixel, 0);
    EXPECT_STREQ(t->m_szName, L"");
    // Only the low 8 bits select.
    EXPECT_EQ(t->CreateFromPixels(1, 1, 0x118, b, 0, L"dir\\sub/x.tga"), K_OK);
    EXPECT_NE(t->m_dwGLName, 0u);
    EXPECT_STREQ(t->m_szName, L"sub/x.tga"); // behind the last backslash
}

TEST_F(TexFixture, WrapAndFiltersByFlag)
{
    const std::vector<uint8_t> px(4 * 4, 0xFF);
    struct Case
    {
        uint32_t dwCreation, dwFlags;
        GLint nWrap, nMin, nMag;
    };
    const Case cases[] = {{0, 0, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR},
                          {2, 0x1, GL_REPEAT, GL_NEAREST, GL_LINEAR},
                          {3, 0x8, GL_REPEAT, GL_LINEAR, GL_NEAREST},
                          {1, 0x36, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR}};
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.dwFlags);
        C3DTexture *t = Pixels(k.dwCreation, k.dwFlags, 2, 2, 32, px);
        ASSERT_NE(t, nullptr);
        t->Bind();
        GLint n = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &n);
        EXPECT_EQ(n, k.nWrap);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &n);
        EXPECT_EQ(n, k.nWrap);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &n);
        EXPECT_EQ(n, k.nMin); // never a mipmap filter
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &n);
        EXPECT_EQ(n, k.nMag);
        EXPECT_EQ(engine.DeleteTexture(t), K_OK);
    }
}

TEST_F(TexFixture, BlendingFollowsAlphaEnableAndTheTextureFlags)
{
    // A red texture at alpha 0x80 over a green frame.
    const std::vector<uint8_t> px = {255, 0, 0, 0x80};
    struct Case
    {
        uint8_t bAlphaEnable;
        uint32_t dwRender, dwFlags;
        uint32_t dwShown;
        bool bBlend;
        GLint nDst;
    };
    const Case cases[] = {
        {1, 0xC09, 0x52, 0xFF807F00, true, GL_ONE_MINUS_SRC_ALPHA},
        {0, 0xC09, 0x52, RED, false, GL_ONE_MINUS_SRC_ALPHA},
        {1, 0xC01, 0x52, RED, false, GL_ONE_MINUS_SRC_ALPHA}, // no alpha render flag
        {1, 0xC09, 0x12, RED, false, GL_ONE_MINUS_SRC_ALPHA}, // the texture takes no part
        {1, 0xC09, 0xD2, 0xFF80FF00, true, GL_ONE},           // additive
    };
    for (const Case &k : cases)
    {
        SCOPED_TRACE(testing::Message() << (int)k.bAlphaEnable << " " << std::hex << k.dwRender << " " << k.dwFlags);
        ctx->m_bAlphaEnable = k.bAlphaEnable;
        C3DTexture *t = Pixels(0, k.dwFlags, 1, 1, 32, px);
        ASSERT_NE(t, nullptr);
        C3DObject *p = TexturedQuad(k.dwRender, t);
        BeginFrame(GREEN);
        ASSERT_EQ(p->Draw(-1), K_OK);
        EXPECT_TRUE(SameRGB(PixelARGB(100, 100), k.dwShown));
        EXPECT_EQ(glIsEnabled(GL_BLEND), k.bBlend);
        EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST), k.bBlend);
        GLint n = 0;
        glGetIntegerv(GL_BLEND_SRC, &n);
        EXPECT_EQ(n, GL_SRC_ALPHA);
        glGetIntegerv(GL_BLEND_DST, &n);
        EXPECT_EQ(n, k.nDst);
        engine.DeleteObject(p);
    }
}

TEST_F(TexFixture, EnvironmentsModulateReplaceAndCombine)
{
    const std::vector<uint8_t> px = {255, 255, 255, 255};
    struct Case
    {
        uint32_t dwFlags;
        GLint nMode;
        // A white texture on a quad whose vertex colour is 0x404040. Combine mixes the previous
        // stage (here the vertex colour) and the texture by the vertex colour:
        // 0.25 * 0.25 + 1 * (1 - 0.25).
        uint32_t dwShown;
    };
    const Case cases[] = {{0x12, GL_MODULATE, 0xFF404040}, {0x112, GL_REPLACE, WHITE}, {0x312, GL_REPLACE, WHITE},
                          {0x212, GL_COMBINE, 0xFFCFCFCF}};
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.dwFlags);
        C3DTexture *t = Pixels(0, k.dwFlags, 1, 1, 32, px);
        ASSERT_NE(t, nullptr);
        C3DObject *p = TexturedQuad(0x800, t, 0xFF404040);
        BeginFrame();
        ASSERT_EQ(p->Draw(-1), K_OK);
        GLint n = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &n);
        EXPECT_EQ(n, k.nMode);
        if (k.nMode == GL_COMBINE)
        {
            glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &n);
            EXPECT_EQ(n, GL_INTERPOLATE);
            glGetTexEnviv(GL_TEXTURE_ENV, GL_SRC2_RGB, &n);
            EXPECT_EQ(n, GL_PRIMARY_COLOR);
        }
        EXPECT_TRUE(SameRGB(PixelARGB(100, 100), k.dwShown, 3));
        engine.DeleteObject(p);
    }
}

TEST_F(TexFixture, StagesAreUsedAsTheRenderFlagsSay)
{
    const std::vector<uint8_t> red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    struct Case
    {
        uint32_t dwRender;
        uint32_t dwShown;
    };
    // Stage 0 red, stage 1 blue (modulated: black); without texturing the vertex colour shows.
    const Case cases[] = {{0x800, RED}, {0x1000, 0xFF000000}, {0x1800, 0xFF000000}, {0x4800, WHITE}, {0x0, WHITE}};
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.dwRender);
        C3DObject *p = TexturedQuad(k.dwRender, Pixels(0, 0, 1, 1, 32, red));
        ASSERT_NE(p, nullptr);
        p->SetOneTexture(Pixels(0, 0, 1, 1, 32, blue), 0, 1);
        BeginFrame(GREEN);
        ASSERT_EQ(p->Draw(-1), K_OK);
        EXPECT_TRUE(SameRGB(PixelARGB(100, 100), k.dwShown));
        engine.DeleteObject(p);
        EXPECT_EQ(ListedTextures(engine), 0u);
    }
}

TEST_F(TexFixture, LookUpsShareByNameAndReleaseByCount)
{
    CTempDir dir("kalto_tex");
    mkdir((dir.Path() + "/a").c_str(), 0700);
    mkdir((dir.Path() + "/b").c_str(), 0700);
    const std::vector<uint8_t> tga = TgaBytes(2, 1, 24, {RED, BLUE});
    ASSERT_TRUE(WriteWholeFile(dir.Path() + "/a/pic.tga", tga));
    ASSERT_TRUE(WriteWholeFile(dir.Path() + "/b/pic.tga", tga));
    const std::wstring a = Widen(dir.Path() + "/a/pic.tga"), b = Widen(dir.Path() + "/b/pic.tga");

    // The same file name through two folders, same flags: one texture, two references.
    C3DTexture *t1 = engine.GetTextureFromFile(1, 0x52, a.c_str());
    ASSERT_NE(t1, nullptr);
    EXPECT_STREQ(t1->m_szName, L"pic.tga");
    C3DTexture *t2 = engine.GetTextureFromFile(1, 0x52, b.c_str());
    EXPECT_EQ(t2, t1);
    EXPECT_EQ(RefCount(engine, t1), 2u);
    // The same name from memory shares too; other flags or creation flags 0 do not.
    EXPECT_EQ(engine.GetTextureFromAddress(1, 0x52, tga.data(), (uint32_t)tga.size(), L"x\\pic.tga"), t1);
    EXPECT_EQ(RefCount(engine, t1), 3u);
    C3DTexture *t3 = engine.GetTextureFromFile(1, 0x12, a.c_str());
    C3DTexture *t4 = engine.GetTextureFromFile(0, 0x52, a.c_str());
    C3DTexture *t5 = engine.GetTextureFromFile(0, 0x52, a.c_str());
    ASSERT_NE(t3, nullptr);
    ASSERT_NE(t4, nullptr);
    EXPECT_NE(t3, t1);
    EXPECT_NE(t4, t1);
    EXPECT_NE(t5, t4);
    EXPECT_EQ(ListedTextures(engine), 4u);

    // Released as often as obtained; the GL texture goes with the last release.
    const GLuint nName = static_cast<C3DTextureGLES *>(t1)->m_dwGLName;
    EXPECT_EQ(engine.DeleteTexture(t1), K_OK);
    EXPECT_EQ(engine.DeleteTexture(t1), K_OK);
    EXPECT_TRUE(glIsTexture(nName));
    EXPECT_EQ(RefCount(engine, t1), 1u);
    EXPECT_EQ(engine.DeleteTexture(t1), K_OK);
    EXPECT_FALSE(glIsTexture(nName));
    EXPECT_EQ(ListedTextures(engine), 3u);

    // A load that fails leaves nothing listed.
    EXPECT_EQ(engine.GetTextureFromFile(1, 0x52, L"/nonexistent/pic.tga"), nullptr);
    EXPECT_EQ(engine.GetTextureFromAddress(1, 0x52, "junk", 4, L"junk.png"), nullptr);
    EXPECT_EQ(ListedTextures(engine), 3u);
}

TEST_F(TexFixture, PackEntriesShareOnlyByTheirWholeName)
{
    CTempDir dir("kalto_tex");
    const std::string strFile = dir.Path() + "/pack.bin";
    std::vector<uint8_t> bytes = TgaBytes(1, 1, 32, {GREEN});
    ASSERT_TRUE(WriteWholeFile(strFile, bytes));
    FILE *f = fopen(strFile.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    SPackEntry e{};
    e.dwSize = (uint32_t)bytes.size();
    e.pStream = f;
    struct Case
    {
        const wchar_t *szName;
        bool bShared;
    };
    for (const Case &k : {Case{L"grain.tga", true}, Case{L"pics/grain.tga", false}, Case{L"pics\\grain.tga", false}})
    {
        SCOPED_TRACE(testing::Message() << (k.bShared ? "shared" : "not shared"));
        wcscpy(e.szName, k.szName);
        fseek(f, 0, SEEK_SET);
        C3DTexture *t1 = engine.GetTextureFromPacker(1, 0x52, &e);
        ASSERT_NE(t1, nullptr);
        EXPECT_STREQ(t1->m_szName, L"grain.tga");
        fseek(f, 0, SEEK_SET);
        C3DTexture *t2 = engine.GetTextureFromPacker(1, 0x52, &e);
        ASSERT_NE(t2, nullptr);
        EXPECT_EQ(t1 == t2, k.bShared);
        engine.DeleteTexture(t1);
        engine.DeleteTexture(t2);
        EXPECT_EQ(ListedTextures(engine), 0u);
    }
    fclose(f);
}

TEST_F(TexFixture, ObjectStagesHoldOneReferenceEach)
{
    CTempDir dir("kalto_tex");
    const std::string strPath = dir.Path() + "/seed.tga";
    ASSERT_TRUE(WriteWholeFile(strPath, TgaBytes(1, 1, 24, {RED})));
    const std::wstring path = Widen(strPath);

    // A sprite of three quads takes the texture for all of them; a second object shares it.
    C3DObject *pSprite = NewScreenObject(0xC09, 3, 12, 12);
    C3DObject *pOther = Quad(0xC09, 0, 0, 50, 50, WHITE);
    ASSERT_NE(pSprite, nullptr);
    ASSERT_NE(pOther, nullptr);
    ASSERT_EQ(pSprite->LoadOneTextureFromFile(1, 0x52, path.c_str(), -1, 0), K_OK);
    ASSERT_EQ(pOther->LoadOneTextureFromFile(1, 0x52, path.c_str(), 0, 0), K_OK);
    C3DTexture *t = pOther->GetOneTexture(0, 0);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pSprite->GetOneTexture(i, 0), t) << i;
    EXPECT_EQ(RefCount(engine, t), 4u);

    // The sprite gives back its three; the other object still draws with the texture.
    ASSERT_EQ(engine.DeleteObject(pSprite), K_OK);
    EXPECT_EQ(RefCount(engine, t), 1u);
    BeginFrame();
    ASSERT_EQ(pOther->Draw(-1), K_OK);
    EXPECT_TRUE(SameRGB(PixelARGB(25, 25), RED));

    // Releasing a stage clears it; null data and empty paths clear a stage without a texture.
    EXPECT_EQ(pOther->ReleaseOneTexture(0, 0), K_OK);
    EXPECT_EQ(pOther->GetOneTexture(0, 0), nullptr);
    EXPECT_EQ(ListedTextures(engine), 0u);
    pOther->SetOneTexture(reinterpret_cast<C3DTexture *>(&dir), 0, 1); // overwritten, not released
    EXPECT_EQ(pOther->LoadOneTextureFromFile(1, 0x52, L"", 0, 1), K_OK);
    EXPECT_EQ(pOther->GetOneTexture(0, 1), nullptr);
    pOther->SetOneTexture(reinterpret_cast<C3DTexture *>(&dir), 0, 2);
    EXPECT_EQ(pOther->MakeOneTextureFromAddress(1, 0x52, nullptr, 10, 0, 2, L"x.tga"), K_OK);
    EXPECT_EQ(pOther->GetOneTexture(0, 2), nullptr);

    // Failures: a missing file, a stage or sub-object out of range.
    EXPECT_EQ(pOther->LoadOneTextureFromFile(1, 0x52, L"/nonexistent/x.tga", 0, 0), K_FAIL);
    EXPECT_EQ(pOther->LoadOneTextureFromFile(1, 0x52, path.c_str(), 1, 0), K_FAIL);
    EXPECT_EQ(pOther->LoadOneTextureFromFile(1, 0x52, path.c_str(), 0, 4), K_FAIL);
    EXPECT_EQ(ListedTextures(engine), 0u);
    EXPECT_EQ(pOther->SaveTextureToFile(L"/tmp/x.tga", 0, 0), K_FAIL);
    EXPECT_NE(ReadLog().find("# C3DObjectPrivate::SaveTextureToFile not implemented !\n"), std::string::npos);

    // From memory and from a pack entry, placed in the first two sub-objects by a count.
    C3DObject *pTwo = NewScreenObject(0xC09, 3, 12, 12);
    const std::vector<uint8_t> tga = TgaBytes(1, 1, 24, {BLUE});
    ASSERT_EQ(pTwo->MakeTextureFromAddress(1, 0x52, tga.data(), (uint32_t)tga.size(), 2, 1, L"blue.tga"), K_OK);
    EXPECT_NE(pTwo->GetOneTexture(1, 1), nullptr);
    EXPECT_EQ(pTwo->GetOneTexture(2, 1), nullptr);
    EXPECT_EQ(RefCount(engine, pTwo->GetOneTexture(0, 1)), 2u);
    EXPECT_EQ(pTwo->ReleaseTextures(-1, 1), K_OK);
    EXPECT_EQ(ListedTextures(engine), 0u);
    // Only -1 means every sub-object; a lower count names none, so the texture goes back at once.
    ASSERT_EQ(pTwo->MakeTextureFromAddress(1, 0x52, tga.data(), (uint32_t)tga.size(), -2, 1, L"blue.tga"), K_OK);
    EXPECT_EQ(pTwo->GetOneTexture(0, 1), nullptr);
    EXPECT_EQ(ListedTextures(engine), 0u);
}

TEST_F(TexFixture, LoadingAgainReplacesTheImage)
{
    CTempDir dir("kalto_tex");
    ASSERT_TRUE(WriteWholeFile(dir.Path() + "/one.tga", TgaBytes(2, 2, 24, {RED, RED, RED, RED})));
    ASSERT_TRUE(WriteWholeFile(dir.Path() + "/two.tga", TgaBytes(4, 1, 32, {BLUE, BLUE, BLUE, BLUE})));
    C3DTextureGLES *t = static_cast<C3DTextureGLES *>(engine.CreateTexture(0, 0));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->LoadTextureFromFile(Widen(dir.Path() + "/one.tga").c_str(), 0), K_OK);
    const GLuint nFirst = t->m_dwGLName;
    ASSERT_EQ(t->LoadTextureFromFile(Widen(dir.Path() + "/two.tga").c_str(), 0), K_OK);
    EXPECT_EQ(t->m_wWidth, 4);
    EXPECT_EQ(t->m_wBitsPerPixel, 32);
    EXPECT_STREQ(t->m_szName, L"two.tga");
    if (t->m_dwGLName != nFirst)
    {
        EXPECT_FALSE(glIsTexture(nFirst));
    }
    // A failed load leaves the texture empty.
    EXPECT_EQ(t->LoadTextureFromFile(L"/nonexistent/three.tga", 0), K_FAIL);
    EXPECT_EQ(t->m_dwGLName, 0u);
    EXPECT_STREQ(t->m_szName, L"");
}

TEST_F(TexFixture, FramebufferCopySizes)
{
    struct Case
    {
        uint16_t w, h;
        float sx, sy;
        int32_t nOrientation;
        uint32_t dwW, dwH;
    };
    const Case cases[] = {
        {320, 240, 1, 1, 1, 512, 256}, {320, 240, 1, 1, 3, 256, 512}, {320, 240, 1, 1, 4, 256, 512},
        {256, 240, 1, 1, 2, 512, 256}, {320, 480, 1.5f, 1, 1, 512, 512}, {0, 1, 1, 1, 1, 2, 2},
    };
    for (const Case &k : cases)
    {
        CWorldContext c{};
        c.m_wWidth = k.w;
        c.m_wHeight = k.h;
        c.m_vDisplayScale[0] = k.sx;
        c.m_vDisplayScale[1] = k.sy;
        c.m_nOrientation = k.nOrientation;
        uint32_t w = 0, h = 0;
        C3DTextureGLES::FramebufferCopySize(&c, &w, &h);
        EXPECT_EQ(w, k.dwW) << k.w << "x" << k.h << " orientation " << k.nOrientation;
        EXPECT_EQ(h, k.dwH) << k.w << "x" << k.h << " orientation " << k.nOrientation;
    }
}

TEST_F(TexFixture, FramebufferCopyTakesThePictureAtThePowerOfTwoSize)
{
    // The frame: left half red, right half green, the upper half of both blue-tinted. Drawn
    // again through the copy stretched over the whole frame, the texture's size shows in
    // where the halves land. The copy takes the picture as the viewport drew it: the whole
    // frame, or the middle of a window with bars beside the picture.
    struct SPicture
    {
        int x, y, w, h;
    };
    for (const SPicture &v : {SPicture{0, 0, SCREEN_W, SCREEN_H}, SPicture{80, 60, 160, 120}})
    {
        SCOPED_TRACE(v.w);
        C3DTextureGLES *t = static_cast<C3DTextureGLES *>(engine.CreateTexture(0, 0x9));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->CopyFromFramebuffer(0), K_FAIL); // no GL texture of its own yet
        const uint8_t b[3] = {};
        ASSERT_EQ(t->CreateFromPixels(1, 1, 24, b, 0, L"copy.raw"), K_OK);

        BeginFrame(0xFF000000);
        GLStateApply(); // GL is called directly from here: the frame's clear goes first
        glEnable(GL_SCISSOR_TEST);
        const struct
        {
            int x, y;
            float r, g, bl;
        } quarters[4] = {{0, 0, 1, 0, 0}, {160, 0, 0, 1, 0}, {0, 120, 1, 0, 1}, {160, 120, 0, 1, 1}};
        for (const auto &q : quarters)
        {
            glScissor(q.x, q.y, 160, 120);
            glClearColor(q.r, q.g, q.bl, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);

        glViewport(v.x, v.y, v.w, v.h);
        ASSERT_EQ(t->CopyFromFramebuffer(0), K_OK);
        glViewport(0, 0, SCREEN_W, SCREEN_H);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        EXPECT_EQ(t->m_wWidth, v.w);
        EXPECT_EQ(t->m_wHeight, v.h);

        C3DObject *p = TexturedQuad(0x800, t);
        ASSERT_NE(p, nullptr);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_EQ(p->Draw(-1), K_OK);
        // Screen pixel x samples texel x * texture width / 320, screen row y (from the bottom)
        // texel y * texture height / 240.
        auto shown = [&](int x, int yFromBottom) { return PixelARGB(x, SCREEN_H - 1 - yFromBottom) & 0xFFFFFF; };
        if (v.w == SCREEN_W) // 512 x 256
        {
            EXPECT_TRUE(SameRGB(shown(90, 100), 0xFF0000));  // texel (144, 106)
            EXPECT_TRUE(SameRGB(shown(110, 100), 0x00FF00)); // texel (176, 106)
            EXPECT_TRUE(SameRGB(shown(90, 120), 0xFF00FF));  // texel (144, 128)
        }
        else // 256 x 128 from (80, 60)
        {
            EXPECT_TRUE(SameRGB(shown(90, 50), 0xFF0000));   // texel (72, 26)
            EXPECT_TRUE(SameRGB(shown(110, 50), 0x00FF00));  // texel (88, 26)
            EXPECT_TRUE(SameRGB(shown(90, 150), 0xFF00FF));  // texel (72, 80)
        }
        engine.DeleteObject(p);
    }
}

TEST_F(TexFixture, ASecondCopyOfTheSameSizeReplacesTheFirst)
{
    // The second copy goes into the storage of the first: it must show the second frame.
    C3DTextureGLES *t = static_cast<C3DTextureGLES *>(engine.CreateTexture(0, 0x9));
    ASSERT_NE(t, nullptr);
    const uint8_t b[3] = {};
    ASSERT_EQ(t->CreateFromPixels(1, 1, 24, b, 0, L"copy.raw"), K_OK);
    C3DObject *p = TexturedQuad(0x800, t);
    ASSERT_NE(p, nullptr);
    for (uint32_t dwColor : {0xFFFF0000u, 0xFF0000FFu})
    {
        BeginFrame(dwColor);
        ASSERT_EQ(t->CopyFromFramebuffer(0), K_OK);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_EQ(p->Draw(-1), K_OK);
        EXPECT_TRUE(SameRGB(PixelARGB(100, 100) & 0xFFFFFF, dwColor & 0xFFFFFF)) << std::hex << dwColor;
    }
    engine.DeleteObject(p);
}

TEST_F(TexFixture, AFullScreenPictureThatBlendsStillFindsTheFrameCleared)
{
    // The clear is left out only under an opaque picture over the whole screen; one that blends
    // must fall on this frame's clear colour, not on what the frame before left.
    ctx->m_bAlphaEnable = 1;
    struct Case
    {
        uint32_t dwBits;
        std::vector<uint8_t> aPixel;
        uint32_t dwShown;
    };
    const Case cases[] = {{24, {0, 0, 255}, 0xFF0000FF}, {32, {255, 255, 255, 128}, 0xFF80FF80}};
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.dwBits);
        C3DObject *p = TexturedQuad(0xC08, Pixels(0, 0x40, 1, 1, k.dwBits, k.aPixel));
        ASSERT_NE(p, nullptr);
        BeginFrame(RED);
        ASSERT_EQ(engine.EndScene(), K_OK);
        BeginFrame(GREEN);
        ASSERT_EQ(p->Draw(-1), K_OK);
        EXPECT_TRUE(SameRGB(PixelARGB(100, 100), k.dwShown)) << std::hex << PixelARGB(100, 100);
        ASSERT_EQ(engine.EndScene(), K_OK);
        engine.DeleteObject(p);
    }
}
