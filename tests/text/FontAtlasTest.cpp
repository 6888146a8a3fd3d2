// The glyph atlas built from the font held in the program: its size, where the glyphs landed,
// and the fonts it refuses. No GL is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/text/EmbeddedFont.h"
#include "engine/text/FontAtlas.h"

namespace
{
struct SAtlas
{
    SFontAtlas atlas;
    KRESULT r;
    SAtlas(uint8_t byPixels, uint8_t byExtra, const void *pData = g_abEmbeddedFont,
           uint32_t dwSize = g_dwEmbeddedFontSize)
    {
        r = BuildFontAtlas(pData, dwSize, byPixels, byExtra, &atlas);
    }
    ~SAtlas() { FreeFontAtlas(&atlas); }
    uint8_t At(uint32_t x, uint32_t y) const { return atlas.pPixels[(size_t)y * atlas.dwWidth + x]; }
};

bool IsPowerOfTwo(uint32_t n) { return n && !(n & (n - 1)); }
} // namespace

TEST(FontAtlas, EmbeddedFontIsATrueTypeFile)
{
    ASSERT_GT(g_dwEmbeddedFontSize, 1000u);
    const uint8_t abTrueType[4] = {0x00, 0x01, 0x00, 0x00};
    EXPECT_EQ(0, memcmp(g_abEmbeddedFont, abTrueType, 4));
}

// The game's size: the 256 cells need several 1014-pixel rows, and the height is the next power
// of two of rows x h + 10.
TEST(FontAtlas, GameSizeHeightIsSmallestPowerOfTwoOfTheRows)
{
    SAtlas a(32, 3);
    ASSERT_EQ(K_OK, a.r);
    const SFontAtlas &f = a.atlas;
    EXPECT_EQ(1024u, f.dwWidth);
    EXPECT_GT(f.dwRows, 1u);
    EXPECT_EQ(f.dwMaxAscent + f.dwMaxDescent + 10, f.dwRowHeight);
    const uint32_t dwNeeded = f.dwRows * f.dwRowHeight + 10;
    EXPECT_TRUE(IsPowerOfTwo(f.dwHeight));
    EXPECT_GE(f.dwHeight, dwNeeded);
    EXPECT_LT(f.dwHeight / 2, dwNeeded);
    EXPECT_EQ(512u, f.dwHeight) << "DejaVu Sans Bold at 32 pixels: " << f.dwRows << " rows of " << f.dwRowHeight;
}

// A one-pixel font: 256 cells of at least 10 pixels still fill three rows of at least 10, so the
// height is 64, the smallest power of two (never below 16) that holds them.
TEST(FontAtlas, TinyFontGetsTheSmallestFittingHeight)
{
    SAtlas a(1, 0);
    ASSERT_EQ(K_OK, a.r);
    EXPECT_EQ(3u, a.atlas.dwRows);
    EXPECT_LE(a.atlas.dwRows * a.atlas.dwRowHeight + 10, 64u);
    EXPECT_GT(a.atlas.dwRows * a.atlas.dwRowHeight + 10, 32u);
    EXPECT_EQ(64u, a.atlas.dwHeight);
}

// Rectangles: codes below 32 empty, the rest left to right in rows, each as wide as its advance
// plus the extra width, all inside the texture, and the glyph's ink inside its cell.
TEST(FontAtlas, RectanglesFollowTheCells)
{
    SAtlas a(32, 3);
    ASSERT_EQ(K_OK, a.r);
    const SFontAtlas &f = a.atlas;
    for (uint32_t code = 0; code < 32; ++code)
    {
        const SGlyphRect &r = f.aGlyphs[code];
        EXPECT_TRUE(r.fLeft == 0 && r.fTop == 0 && r.fRight == 0 && r.fBottom == 0) << code;
    }
    float fWidest = 0;
    const float fRowV = (float)(f.dwMaxAscent + f.dwMaxDescent) / (float)f.dwHeight;
    for (uint32_t code = 32; code < 256; ++code)
    {
        const SGlyphRect &r = f.aGlyphs[code];
        EXPECT_GE(r.fLeft, 10.0f / 1024.0f) << code;
        EXPECT_LE(r.fRight, 1.0f) << code;
        EXPECT_GT(r.fRight, r.fLeft) << code;
        EXPECT_LE(r.fTop, 1.0f - 10.0f / (float)f.dwHeight) << code;
        EXPECT_NEAR(r.fTop - r.fBottom, fRowV, 1e-6f) << code;
        if (code > 32)
        {
            const SGlyphRect &p = f.aGlyphs[code - 1];
            // Same row further right, or a new row lower down starting at the margin.
            if (r.fTop == p.fTop)
                EXPECT_GT(r.fLeft, p.fLeft) << code;
            else
            {
                EXPECT_LT(r.fTop, p.fTop) << code;
                EXPECT_FLOAT_EQ(10.0f / 1024.0f, r.fLeft) << code;
            }
        }
        fWidest = std::max(fWidest, r.fRight - r.fLeft);
    }
    EXPECT_FLOAT_EQ(0.7f * fWidest, f.fReferenceWidth);

    // 'H' has ink in the middle of its cell and none in the cell's top margin row.
    const SGlyphRect &h = f.aGlyphs['H'];
    const uint32_t x0 = (uint32_t)(h.fLeft * 1024.0f + 0.5f), x1 = (uint32_t)(h.fRight * 1024.0f + 0.5f);
    const uint32_t y0 = (uint32_t)((1.0f - h.fTop) * (float)f.dwHeight + 0.5f);
    const uint32_t y1 = (uint32_t)((1.0f - h.fBottom) * (float)f.dwHeight + 0.5f);
    uint32_t dwInk = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            dwInk += a.At(x, y) > 128;
    EXPECT_GT(dwInk, 50u);
    for (uint32_t x = 0; x < 1024; ++x)
        EXPECT_EQ(0, a.At(x, 0)) << x;
}

// The extra width widens every rectangle by that many pixels and moves nothing else.
TEST(FontAtlas, ExtraWidthWidensEachRectangle)
{
    SAtlas plain(32, 0), wide(32, 3);
    ASSERT_EQ(K_OK, plain.r);
    ASSERT_EQ(K_OK, wide.r);
    for (uint32_t code : {32u, (uint32_t)'A', (uint32_t)'m', 0xE9u, 0xFFu})
    {
        EXPECT_FLOAT_EQ(plain.atlas.aGlyphs[code].fLeft, wide.atlas.aGlyphs[code].fLeft) << code;
        EXPECT_NEAR(plain.atlas.aGlyphs[code].fRight + 3.0f / 1024.0f, wide.atlas.aGlyphs[code].fRight, 1e-6f) << code;
    }
}

// At the largest size a cell width no longer fits its byte, so glyphs overlap their neighbours
// and reach past the atlas's right edge: they must be cut there, not written beyond the pixels.
TEST(FontAtlas, LargestSizeStaysInsideThePixels)
{
    SAtlas a(255, 255);
    ASSERT_EQ(K_OK, a.r);
    EXPECT_TRUE(IsPowerOfTwo(a.atlas.dwHeight));
    EXPECT_GE(a.atlas.dwHeight, a.atlas.dwRows * a.atlas.dwRowHeight + 10);
}

TEST(FontAtlas, RefusesWhatIsNotAFont)
{
    std::vector<uint8_t> junk(4096, 0x5A);
    struct
    {
        const void *pData;
        uint32_t dwSize;
    } aCases[] = {{nullptr, 100}, {junk.data(), (uint32_t)junk.size()}, {g_abEmbeddedFont, 64}};
    for (const auto &c : aCases)
    {
        SAtlas a(32, 3, c.pData, c.dwSize);
        EXPECT_EQ(K_FAIL, a.r);
        EXPECT_EQ(nullptr, a.atlas.pPixels);
    }
}

// A damaged font (found by fuzz_font, kept as its seed) whose glyphs reach far outside their em
// square: each took a bitmap and atlas rows as large, 36 s and 1.5 GB for one atlas. Such glyphs
// take empty cells, and the atlas stays the size of the rest.
TEST(FontAtlas, GlyphsOutOfAllProportionTakeEmptyCells)
{
    std::ifstream in(KALTO_FUZZ_SEEDS "/font/huge-glyphs", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::vector<uint8_t> aSeed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(aSeed.size(), 2u); // [pixel size][extra width][font]
    SAtlas a(aSeed[0], aSeed[1], aSeed.data() + 2, (uint32_t)aSeed.size() - 2);
    ASSERT_EQ(K_OK, a.r);
    EXPECT_LE(a.atlas.dwHeight, 1024u);
    EXPECT_LE(a.atlas.dwMaxAscent + a.atlas.dwMaxDescent, 4u * aSeed[0] + 16u);
}
