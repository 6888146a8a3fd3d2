// CFontTTF on Mesa: batches, pen, alignment, landscape mapping, inflation, shadow, touch tests,
// blending by alpha, and the pixels the quads land on.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>
#include <string>

#include "engine/gles/C3DObject.h"
#include "engine/text/CFontTTF.h"
#include "engine/text/EmbeddedFont.h"
#include "tests/support/AllocCounter.h"
#include "tests/support/HeadlessTest.h"
#include "tests/text/GLScene.h"

namespace
{
const auto *g_pEnv = AddHeadlessEnvironment(SCENE_WIDTH, SCENE_HEIGHT);

constexpr float W = (float)SCENE_WIDTH, H = (float)SCENE_HEIGHT;

struct FontTest : ::testing::Test
{
    SGLScene scene;
    std::unique_ptr<CFontTTF> font;

    void SetUp() override
    {
        ASSERT_TRUE(scene.Load());
        font.reset(new CFontTTF(scene.ctx.get(), &scene.engine));
        ASSERT_EQ(K_OK, font->Load());
        ASSERT_EQ(K_OK, font->MakeFontTTFFromAddress(L"", g_abEmbeddedFont, g_dwEmbeddedFontSize, 32, 3));
        ASSERT_TRUE(scene.Begin());
        scene.ctx->m_dwPrimitivesDrawn = 0;
    }
    void TearDown() override
    {
        scene.End();
        if (font)
            font->Unload();
    }

    // Advance of one character at the given size.
    float Advance(wchar_t ch, float fSize) const
    {
        const SGlyphRect &r = font->GetGlyph((uint32_t)ch);
        return (r.fRight - r.fLeft) / font->GetReferenceWidth() * fSize;
    }
    std::array<float, 3> Draw(const wchar_t *szText, float x, float y, uint8_t byFlags, uint32_t dwColor = 0xFFFFFFFF,
                              float fSize = 20, float fLine = 20, const float *pTouch = nullptr,
                              const void *pOffsets = nullptr, uint32_t dwStride = 0)
    {
        const float afPos[3] = {x, y, 0};
        std::array<float, 3> out{};
        font->DrawText(out.data(), szText, afPos, byFlags, dwColor, fSize, fLine, pTouch, pOffsets, dwStride);
        return out;
    }
    std::array<float, 3> Vertex(uint32_t i) const
    {
        std::array<float, 3> p{};
        font->GetBatchObject()->GetVertexPosition(p.data(), i);
        return p;
    }
    uint32_t LastBatchIndices() const
    {
        uint32_t dwIndices = 0;
        font->GetBatchObject()->GetSubObject(0, nullptr, nullptr, nullptr, &dwIndices, nullptr, nullptr, nullptr,
                                             nullptr);
        return dwIndices;
    }
};
} // namespace

TEST_F(FontTest, LoadMakesTheBatchObjectAndUnloadGivesEverythingBack)
{
    C3DObject *pBatch = font->GetBatchObject();
    ASSERT_NE(nullptr, pBatch);
    EXPECT_EQ(0x1010u, pBatch->m_dwType);
    EXPECT_EQ(96u, pBatch->m_dwNumVertices);
    EXPECT_NE(nullptr, pBatch->GetOneTexture(0, 0));
    EXPECT_EQ(512u, font->GetAtlasHeight());
    font->Unload();
    EXPECT_EQ(nullptr, font->GetBatchObject());
    EXPECT_EQ(nullptr, scene.engine.m_plistObjects.GetFirst());
    EXPECT_EQ(nullptr, scene.engine.m_plistTextures.GetFirst()) << "the atlas goes with the batch object";
}

TEST_F(FontTest, BadFontFailsAndLeavesNoTexture)
{
    CFontTTF other(scene.ctx.get(), &scene.engine);
    ASSERT_EQ(K_OK, other.Load());
    const uint8_t abJunk[256] = {1, 2, 3};
    EXPECT_EQ(K_FAIL, other.MakeFontTTFFromAddress(L"", abJunk, sizeof(abJunk), 32, 3));
    EXPECT_EQ(nullptr, other.GetBatchObject()->GetOneTexture(0, 0));
    other.Unload();

    // Without its batch object the atlas has nowhere to go.
    CFontTTF unloaded(scene.ctx.get(), &scene.engine);
    EXPECT_EQ(K_FAIL, unloaded.MakeFontTTFFromAddress(L"", g_abEmbeddedFont, g_dwEmbeddedFontSize, 32, 3));
    size_t nTextures = 0;
    for (void *p = scene.engine.m_plistTextures.GetFirst(); p; p = scene.engine.m_plistTextures.GetNext())
        ++nTextures;
    EXPECT_EQ(1u, nTextures) << "only the fixture font's atlas";
}

TEST_F(FontTest, MeasureOneAndTwoLines)
{
    float afSize[3];
    font->MeasureText(afSize, L"A", 20, 24);
    EXPECT_FLOAT_EQ(Advance(L'A', 20), afSize[0]);
    EXPECT_FLOAT_EQ(24, afSize[1]);
    EXPECT_EQ(0, afSize[2]);
    font->MeasureText(afSize, L"A\nBC", 20, 24);
    EXPECT_FLOAT_EQ(Advance(L'B', 20) + Advance(L'C', 20), afSize[0]);
    EXPECT_FLOAT_EQ(48, afSize[1]);
    // The widest glyph's advance is 1 / 0.7 of the size.
    float fWidest = 0;
    for (uint32_t code = 32; code < 256; ++code)
        fWidest = std::max(fWidest, Advance((wchar_t)code, 20));
    EXPECT_NEAR(20 / 0.7f, fWidest, 1e-3f);
}

// 40 characters: batches of 16, 16 and 8 quads on one line; the pen goes down once, at the end.
TEST_F(FontTest, FortyCharactersDrawInThreeBatches)
{
    const std::wstring str(40, L'A');
    const float w = Advance(L'A', 10);
    auto out = Draw(str.c_str(), 10, 20, 0, 0xFFFFFFFF, 10, 12);
    EXPECT_NEAR(10 + 40 * w, out[0], 1e-3f);
    EXPECT_FLOAT_EQ(32, out[1]);
    EXPECT_EQ(0, out[2]);
    EXPECT_EQ(80u, scene.ctx->m_dwPrimitivesDrawn);
    EXPECT_EQ(48u, LastBatchIndices()) << "the last batch holds 8 characters";
    auto v = Vertex(0);
    EXPECT_NEAR(10 + 32 * w, v[0], 1e-3f) << "the last batch starts at character 32";
    EXPECT_FLOAT_EQ(20, v[1]) << "still on the first line";
    EXPECT_FLOAT_EQ(1.0f, v[2]);

    // With a shadow each batch is drawn twice.
    scene.ctx->m_dwPrimitivesDrawn = 0;
    Draw(str.c_str(), 10, 20, TEXT_SHADOW, 0xFFFFFFFF, 10, 12);
    EXPECT_EQ(160u, scene.ctx->m_dwPrimitivesDrawn);
}

TEST_F(FontTest, ControlAndUnknownCodesDrawNothing)
{
    const wchar_t *aszCases[] = {L"", L"\r", L"\x01\x1F\x09", L"\x100\x4E2D\xFFFF", L"\r\x100\x05"};
    for (const wchar_t *sz : aszCases)
    {
        scene.ctx->m_dwPrimitivesDrawn = 0;
        auto out = Draw(sz, 30, 40, 0);
        EXPECT_EQ(0u, scene.ctx->m_dwPrimitivesDrawn) << (sz - aszCases[0]);
        EXPECT_FLOAT_EQ(30, out[0]);
        EXPECT_FLOAT_EQ(60, out[1]) << "the pen still moves down one line";
        float afSize[3];
        font->MeasureText(afSize, sz, 20, 20);
        EXPECT_EQ(0, afSize[0]);
    }
    // Among other characters they take no room either.
    auto out = Draw(L"A\r\x100\x01" L"B", 0, 0, 0);
    EXPECT_NEAR(Advance(L'A', 20) + Advance(L'B', 20), out[0], 1e-3f);
    EXPECT_EQ(12u, LastBatchIndices());

    // A missing string draws nothing and leaves the pen where it was.
    out = Draw(nullptr, 30, 40, 0);
    EXPECT_FLOAT_EQ(30, out[0]);
    EXPECT_FLOAT_EQ(40, out[1]);
}

TEST_F(FontTest, CentredLinesShareTheBlocksStart)
{
    const float wBC = Advance(L'B', 20) + Advance(L'C', 20);
    auto out = Draw(L"A\nBC", 0, 0, TEXT_CENTER_H);
    const float x = (W - wBC) / 2;
    EXPECT_NEAR(x, Vertex(0)[0], 1e-3f);  // A
    EXPECT_NEAR(x, Vertex(6)[0], 1e-3f);  // B
    EXPECT_FLOAT_EQ(20, Vertex(6)[1]);
    EXPECT_NEAR(x + wBC, out[0], 1e-3f);
    EXPECT_FLOAT_EQ(40, out[1]);
}

TEST_F(FontTest, AlignmentAcrossAndDown)
{
    const float w = Advance(L'H', 20) + Advance(L'I', 20);
    struct
    {
        uint8_t byFlags;
        float x0, y0, fStartX, fStartY;
    } aCases[] = {
        {0, 5, 7, 5, 7},
        {TEXT_CENTER_H, 5, 7, (W - w) / 2 + 5, 7},
        {TEXT_RIGHT, -5, 7, W - w - 5, 7},
        {TEXT_RIGHT | TEXT_CENTER_H, 5, 7, (W - w) / 2 + 5, 7}, // centring wins
        {TEXT_CENTER_V, 5, 7, 5, (H - 20) / 2 + 7},
        {TEXT_CENTER_H | TEXT_LANDSCAPE, 5, 7, (H - w) / 2 + 5, 7}, // the extent along is the height
        {TEXT_CENTER_V | TEXT_LANDSCAPE, 5, 7, 5, (W - 20) / 2 + 7},
    };
    for (const auto &c : aCases)
    {
        auto out = Draw(L"HI", c.x0, c.y0, c.byFlags);
        EXPECT_NEAR(c.fStartX + w, out[0], 1e-3f) << (int)c.byFlags;
        EXPECT_NEAR(c.fStartY + 20, out[1], 1e-3f) << (int)c.byFlags;
    }
}

// Alpha 0 switches blending off: the whole quad is filled, not only the glyph's ink.
TEST_F(FontTest, AlphaZeroDrawsWithoutBlending)
{
    struct
    {
        uint32_t dwColor;
        bool bBlend;
        uint32_t dwCorner;
    } aCases[] = {{0x00FF0000, false, 0xFF0000}, {0xFFFF0000, true, 0x000000}};
    for (const auto &c : aCases)
    {
        scene.engine.BeginScene();
        Draw(L"H", 20, 20, 0, c.dwColor, 60, 60);
        EXPECT_EQ(c.bBlend, (font->GetBatchObject()->m_dwRenderFlags & 0x8) != 0);
        // The quad's top-left corner lies above the letter's ink.
        EXPECT_EQ(c.dwCorner, scene.Pixel(22, 22)) << std::hex << c.dwColor;
        EXPECT_EQ(0u, scene.Pixel(17, 17)) << "outside the quad";
    }
}

// The quads land where the layout puts them: filled quads (alpha 0) checked pixel by pixel at
// their edges, in both layouts.
TEST_F(FontTest, QuadsLandWhereTheMappingPutsThem)
{
    const float w = Advance(L'M', 30);
    struct
    {
        uint8_t byFlags;
        float fLeft, fTop, fRight, fBottom; // expected screen rectangle
    } aCases[] = {
        {0, 100, 50, 100 + w, 80},
        {TEXT_LANDSCAPE, 50, H - 100 - w, 80, H - 100}, // (x, y) -> (y, H - x)
    };
    for (const auto &c : aCases)
    {
        scene.engine.BeginScene();
        Draw(L"M", 100, 50, c.byFlags, 0x0000FF00, 30, 30);
        const int cx = (int)((c.fLeft + c.fRight) / 2), cy = (int)((c.fTop + c.fBottom) / 2);
        EXPECT_EQ(0x00FF00u, scene.Pixel((int)c.fLeft + 2, (int)c.fTop + 2)) << (int)c.byFlags;
        EXPECT_EQ(0x00FF00u, scene.Pixel((int)c.fRight - 2, (int)c.fBottom - 2)) << (int)c.byFlags;
        EXPECT_EQ(0u, scene.Pixel((int)c.fLeft - 2, cy)) << (int)c.byFlags;
        EXPECT_EQ(0u, scene.Pixel((int)c.fRight + 2, cy)) << (int)c.byFlags;
        EXPECT_EQ(0u, scene.Pixel(cx, (int)c.fTop - 2)) << (int)c.byFlags;
        EXPECT_EQ(0u, scene.Pixel(cx, (int)c.fBottom + 2)) << (int)c.byFlags;
    }
}

TEST_F(FontTest, InflateGrowsEachQuadByItsOffsets)
{
    struct SGrow
    {
        float dx, dy;
    };
    std::vector<SGrow> table(256, SGrow{0, 0});
    table['M'] = {4, 2};
    const float w = Advance(L'M', 30);
    // Normal: x - dx .. x + w + dx, y - dy .. y + c + dy.
    Draw(L"M", 100, 50, TEXT_INFLATE, 0xFFFFFFFF, 30, 30, nullptr, table.data(), sizeof(SGrow));
    EXPECT_NEAR(96, Vertex(0)[0], 1e-3f);
    EXPECT_NEAR(48, Vertex(0)[1], 1e-3f);
    EXPECT_NEAR(104 + w, Vertex(5)[0], 1e-3f);
    EXPECT_NEAR(82, Vertex(5)[1], 1e-3f);
    // Landscape: screen x from y - dx to y + c + dx, screen y from H - (x - dy) to H - (x + w + dy).
    Draw(L"M", 100, 50, TEXT_INFLATE | TEXT_LANDSCAPE, 0xFFFFFFFF, 30, 30, nullptr, table.data(), sizeof(SGrow));
    EXPECT_NEAR(46, Vertex(0)[0], 1e-3f);
    EXPECT_NEAR(H - 98, Vertex(0)[1], 1e-3f);
    EXPECT_NEAR(84, Vertex(5)[0], 1e-3f);
    EXPECT_NEAR(H - (102 + w), Vertex(5)[1], 1e-3f);
    // The game's inflating flags come without a table: nothing grows.
    Draw(L"M", 100, 50, 57, 0xFFFFFFFF, 30, 30);
    EXPECT_NEAR(50, Vertex(0)[0], 1e-3f);
    EXPECT_NEAR(H - ((H - w) / 2 + 100), Vertex(0)[1], 1e-3f);
}

// The shadow is the same quads moved by (2, 2), drawn lit: only the ambient terms colour them.
TEST_F(FontTest, ShadowIsADarkerCopyMovedByTwo)
{
    Draw(L"M", 100, 50, TEXT_SHADOW, 0x00FFFFFF, 30, 30);
    const float w = Advance(L'M', 30);
    const uint32_t dwShadow = scene.Pixel((int)(100 + w) + 1, 81);
    EXPECT_EQ(0xFFFFFFu, scene.Pixel((int)(100 + w) - 2, 78));
    const uint32_t g = dwShadow & 0xFF;
    EXPECT_GT(g, 0u) << std::hex << dwShadow;
    EXPECT_LT(g, 128u) << std::hex << dwShadow;
    EXPECT_EQ(0u, scene.Pixel((int)(100 + w) + 4, 83));
    EXPECT_EQ(0u, font->GetBatchObject()->m_dwRenderFlags & 0x2) << "lighting is off again";
}

TEST_F(FontTest, RotateTurnsTheBatchAboutTheOrigin)
{
    const float fAngle = 0.5f;
    Draw(L"M", 100, 50, TEXT_ROTATE, 0xFFFFFFFF, 30, 30, nullptr, &fAngle, 0);
    float m[16];
    scene.math.MatrixIdentity(m);
    scene.math.MatrixRotateZ(m, fAngle);
    const float *p = font->GetBatchObject()->m_pMatrix;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[i], p[i]) << i;
}

// Hit tests are strict: the box's edge is outside; the margin reaches 0.75 x h.
TEST_F(FontTest, TouchHitsOnlyInsideTheBox)
{
    const float w = Advance(L'H', 20) * 2;
    const float x = 50, y = 100, h = 20, mid = x + w / 2;
    struct
    {
        uint8_t byFlags;
        float px, py;
        bool bHit;
    } aCases[] = {
        {0, mid, y + 10, true},
        {0, x, y + 10, false},          // left edge
        {0, x + w, y + 10, false},      // right edge
        {0, mid, y, false},             // top edge
        {0, mid, y + h, false},         // bottom edge
        {0, mid, y - 0.7f * h, false},  // above, no margin
        {TEXT_TOUCH_MARGIN, mid, y - 0.7f * h, true},
        {TEXT_TOUCH_MARGIN, mid, y + h + 0.7f * h, true},
        {TEXT_TOUCH_MARGIN, mid, y - 0.8f * h, false},
        // Landscape: px runs across the text (its y), H - py along it (its x).
        {TEXT_LANDSCAPE, y + 10, H - mid, true},
        {TEXT_LANDSCAPE, y, H - mid, false},
        {TEXT_LANDSCAPE, y + 10, H - x, false},
        {TEXT_LANDSCAPE, y - 0.7f * h, H - mid, false},
        {TEXT_LANDSCAPE | TEXT_TOUCH_MARGIN, y - 0.7f * h, H - mid, true},
    };
    for (const auto &c : aCases)
    {
        const float afTouch[2] = {c.px, c.py};
        auto out = Draw(L"HH", x, y, c.byFlags, 0xFFD8D800, 20, 20, afTouch);
        EXPECT_EQ(c.bHit ? 1.0f : 0.0f, out[2]) << (int)c.byFlags << " at " << c.px << "," << c.py;
        EXPECT_EQ(c.bHit ? 0xFFFFFF00u : 0xFFD8D800u, font->GetBatchObject()->GetVertexColor(0));
    }
}

TEST_F(FontTest, HighlightColour)
{
    EXPECT_EQ(0xFFFFFF00u, CFontTTF::HighlightColor(0xFFD8D800));
    EXPECT_EQ(0x80FF00FFu, CFontTTF::HighlightColor(0x80010002));
    EXPECT_EQ(0x00000000u, CFontTTF::HighlightColor(0x00000000));
}

TEST_F(FontTest, DrawingAllocatesNothing)
{
    const std::wstring str(40, L'K');
    const float afTouch[2] = {100, 100};
    Draw(str.c_str(), 0, 0, 121, 0xBFFFFF00, 15, 15, afTouch); // warm the driver up
    const size_t nBefore = ThreadAllocations();
    for (int i = 0; i < 50; ++i)
        Draw(str.c_str(), 0, 0, (uint8_t)(i & 1 ? 121 : 43), 0xBFFFFF00, 15, 15, afTouch);
    EXPECT_EQ(nBefore, ThreadAllocations());
}
