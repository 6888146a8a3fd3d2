// The font atlas builder over arbitrary font bytes (FreeType opens them from memory).
// Input: [pixel size][extra width][font bytes]. Checks what the atlas promises in FontAtlas.h: on
// success a 1024-pixel-wide atlas of a power-of-two height of at least 16 whose every pixel is
// there, rows of cells that fit it, and each glyph's rectangle inside the atlas; on failure no
// pixels. The font bytes lie in a block of their exact size, so a read past them is caught.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/text/FontAtlas.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *pArgc, char ***pArgv)
{
    // Fonts are larger than libFuzzer's default input limit of 4096 bytes.
    FuzzDefaultFlags(pArgc, pArgv, {"-max_len=65536"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 2 || nSize > 65536)
        return 0;
    // Up to 96 pixels: larger sizes only make each run slower, not different.
    const uint8_t byPixelSize = (uint8_t)(pData[0] % 97);
    const uint8_t byExtraWidth = pData[1];
    std::vector<uint8_t> aFont(pData + 2, pData + nSize);

    SFontAtlas atlas;
    memset(&atlas, 0x5A, sizeof(atlas));
    const KRESULT r = BuildFontAtlas(aFont.empty() ? nullptr : aFont.data(), (uint32_t)aFont.size(), byPixelSize,
                                     byExtraWidth, &atlas);
    if (KFailed(r))
    {
        FuzzCheck(atlas.pPixels == nullptr, "a failed build left pixels");
        FreeFontAtlas(&atlas);
        return 0;
    }
    FuzzCheck(atlas.pPixels != nullptr, "a built atlas has no pixels");
    FuzzAccepted();
    FuzzCheck(atlas.dwWidth == FONT_ATLAS_WIDTH, "the atlas is not 1024 pixels wide");
    FuzzCheck(atlas.dwHeight >= 16 && (atlas.dwHeight & (atlas.dwHeight - 1)) == 0,
              "the atlas height is not a power of two of at least 16");
    FuzzCheck(atlas.dwRowHeight == atlas.dwMaxAscent + atlas.dwMaxDescent + FONT_ATLAS_MARGIN,
              "the row height is not ascent + descent + margin");
    FuzzCheck((uint64_t)atlas.dwRows * atlas.dwRowHeight + FONT_ATLAS_MARGIN <= atlas.dwHeight,
              "the rows of cells do not fit the atlas");
    // Every pixel is read (the sanitizer checks each copy).
    static std::vector<uint8_t> s_aRow(FONT_ATLAS_WIDTH);
    uint32_t dwSum = 0;
    for (uint32_t y = 0; y < atlas.dwHeight; ++y)
    {
        memcpy(s_aRow.data(), atlas.pPixels + (size_t)y * atlas.dwWidth, atlas.dwWidth);
        dwSum += s_aRow[y % atlas.dwWidth];
    }
    (void)dwSum;
    const float fMaxRight = (float)(FONT_ATLAS_WIDTH + byExtraWidth) / (float)FONT_ATLAS_WIDTH;
    for (uint32_t i = 0; i < FONT_GLYPH_ENTRIES; ++i)
    {
        const SGlyphRect &g = atlas.aGlyphs[i];
        if (i < FONT_FIRST_CODE)
        {
            FuzzCheck(g.fLeft == 0 && g.fTop == 0 && g.fRight == 0 && g.fBottom == 0,
                      "a code below 32 has a rectangle");
            continue;
        }
        FuzzCheck(std::isfinite(g.fLeft) && std::isfinite(g.fTop) && std::isfinite(g.fRight) &&
                      std::isfinite(g.fBottom),
                  "a rectangle is not finite");
        // A cell's width is kept in one byte (as FontAtlasTest's LargestSize case says): past 245
        // pixels of advance it wraps, so a rectangle may be narrower than its margin, never less.
        FuzzCheck(g.fLeft >= 0.0f && g.fLeft < 1.0f && g.fRight <= fMaxRight &&
                      g.fRight >= g.fLeft - (float)FONT_ATLAS_MARGIN / (float)FONT_ATLAS_WIDTH - 1e-6f,
                  "a rectangle leaves the atlas sideways");
        FuzzCheck(g.fTop <= 1.0f && g.fBottom >= 0.0f && g.fBottom <= g.fTop, "a rectangle leaves the atlas");
    }
    FuzzCheck(std::isfinite(atlas.fReferenceWidth) && atlas.fReferenceWidth >= 0.0f, "the reference width");
    FreeFontAtlas(&atlas);
    FuzzCheck(atlas.pPixels == nullptr, "freeing leaves the pixels");
    return 0;
}
