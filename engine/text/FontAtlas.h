// The glyph atlas of a TrueType font, built once on the CPU with FreeType: one byte of coverage
// per pixel, 1024 pixels wide, the smallest fitting power-of-two height (at least 16), and a
// rectangle of texture coordinates for each character code below 256. The renderer only uploads
// the pixels (CFontTTF::MakeFontTTFFromAddress).
#pragma once
#include <cstdint>

#include "platform/KTypes.h"

constexpr uint32_t FONT_ATLAS_WIDTH = 1024;
constexpr uint32_t FONT_ATLAS_MARGIN = 10; // left and top border, and spacing inside each cell
constexpr uint32_t FONT_FIRST_CODE = 32;
constexpr uint32_t FONT_CODE_COUNT = 256; // codes 32 to 287 are drawn into the atlas
constexpr uint32_t FONT_GLYPH_ENTRIES = 256;

// Texture coordinates of one glyph: u of the left and right edges, v of the top and bottom
// edges as the vertex setters take them. All four 0: the glyph is empty.
struct SGlyphRect
{
    float fLeft, fTop, fRight, fBottom;
};

struct SFontAtlas
{
    uint32_t dwWidth;  // FONT_ATLAS_WIDTH
    uint32_t dwHeight; // power of two, at least 16
    uint8_t *pPixels;  // dwWidth x dwHeight, the first row first; owned, FreeFontAtlas frees it
    uint32_t dwRows;       // rows of cells
    uint32_t dwRowHeight;  // maxAscent + maxDescent + 10
    uint32_t dwMaxAscent;  // largest bitmap top
    uint32_t dwMaxDescent; // largest bitmap rows - bitmap top
    float fReferenceWidth; // 0.7 x the widest rectangle
    SGlyphRect aGlyphs[FONT_GLYPH_ENTRIES];
};

// Rasterises face 0 of the TrueType file in memory at byPixelSize pixels, every rectangle
// byExtraWidth pixels wider than its glyph's advance. A glyph that does not load, or that reaches
// further than 4 x byPixelSize + 16 pixels across, above or below the baseline (only a damaged or
// hostile font has one), takes an empty cell. K_FAIL when FreeType cannot start, the face
// cannot be opened or is not a scalable face with horizontal metrics, or memory runs out; the
// atlas is then left empty (no pixels).
KRESULT BuildFontAtlas(const void *pData, uint32_t dwSize, uint8_t byPixelSize, uint8_t byExtraWidth,
                       SFontAtlas *pAtlas);
void FreeFontAtlas(SFontAtlas *pAtlas);
