#include "engine/text/FontAtlas.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace
{
// What FreeType holds for one build; released on every path.
struct SFreeType
{
    FT_Library hLibrary = nullptr;
    FT_Face hFace = nullptr;
    ~SFreeType()
    {
        if (hFace)
            FT_Done_Face(hFace);
        if (hLibrary)
            FT_Done_FreeType(hLibrary);
    }
};

// Cell width of the glyph in the slot: its advance plus the margin, kept as one byte.
uint8_t CellWidth(const FT_GlyphSlot pSlot)
{
    return (uint8_t)((pSlot->advance.x >> 6) + (FT_Pos)FONT_ATLAS_MARGIN);
}

// Loads and renders the glyph, unless it reaches further than four times the pixel size (plus 16
// pixels) across, above or below the baseline: only a damaged or hostile font has such a glyph,
// whose bitmap, and the atlas rows made tall enough for it, would cost seconds and gigabytes.
bool RenderGlyphWithinBounds(FT_Face hFace, FT_UInt uGlyph, uint8_t byPixelSize)
{
    if (FT_Load_Glyph(hFace, uGlyph, FT_LOAD_DEFAULT))
        return false;
    const FT_GlyphSlot pSlot = hFace->glyph;
    const FT_Pos nLimit = (FT_Pos)byPixelSize * 4 + 16; // pixels
    if (pSlot->format == FT_GLYPH_FORMAT_OUTLINE)
    {
        FT_BBox box;
        FT_Outline_Get_CBox(&pSlot->outline, &box);
        if (box.xMax - box.xMin > nLimit * 64 || box.yMax > nLimit * 64 || box.yMin < -nLimit * 64)
            return false;
    }
    else if (pSlot->format == FT_GLYPH_FORMAT_BITMAP)
    {
        if ((FT_Pos)pSlot->bitmap.width > nLimit || (FT_Pos)pSlot->bitmap.rows > nLimit ||
            pSlot->bitmap_top > nLimit || (FT_Pos)pSlot->bitmap.rows - pSlot->bitmap_top > nLimit)
            return false;
    }
    return !FT_Render_Glyph(pSlot, FT_RENDER_MODE_NORMAL);
}

uint32_t AtlasHeight(uint32_t dwNeeded)
{
    uint32_t dwHeight = 16;
    while (dwHeight < dwNeeded && dwHeight < 0x80000000u)
        dwHeight <<= 1;
    return dwHeight;
}

// Copies the rendered bitmap with its origin at (x, baseline); whatever a glyph reaches outside
// the atlas is dropped, so a font with odd metrics cannot write past the pixels.
void CopyBitmap(const FT_GlyphSlot pSlot, SFontAtlas *pAtlas, int32_t x, int32_t nBaseline)
{
    const FT_Bitmap &bitmap = pSlot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer)
        return;
    const int32_t nPitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
    for (uint32_t j = 0; j < bitmap.rows; ++j)
    {
        const int64_t nRow = (int64_t)nBaseline - pSlot->bitmap_top + (int64_t)j;
        if (nRow < 0 || nRow >= (int64_t)pAtlas->dwHeight)
            continue;
        // An upward flow keeps the bottom row first in memory.
        const uint32_t dwSource = bitmap.pitch < 0 ? bitmap.rows - 1 - j : j;
        const uint8_t *pSource = bitmap.buffer + (size_t)dwSource * (size_t)nPitch;
        uint8_t *pTarget = pAtlas->pPixels + (size_t)nRow * pAtlas->dwWidth;
        // The columns that land inside the atlas, copied at once.
        const int64_t nFirstColumn = (int64_t)x + pSlot->bitmap_left;
        const int64_t nFrom = nFirstColumn < 0 ? -nFirstColumn : 0;
        const int64_t nTo = std::min<int64_t>((int64_t)bitmap.width, (int64_t)pAtlas->dwWidth - nFirstColumn);
        if (nFrom < nTo)
            memcpy(pTarget + nFirstColumn + nFrom, pSource + nFrom, (size_t)(nTo - nFrom));
    }
}
} // namespace

void FreeFontAtlas(SFontAtlas *pAtlas)
{
    if (!pAtlas)
        return;
    delete[] pAtlas->pPixels;
    pAtlas->pPixels = nullptr;
}

KRESULT BuildFontAtlas(const void *pData, uint32_t dwSize, uint8_t byPixelSize, uint8_t byExtraWidth,
                       SFontAtlas *pAtlas)
{
    if (!pAtlas)
        return K_FAIL;
    memset(pAtlas, 0, sizeof(*pAtlas));
    pAtlas->dwWidth = FONT_ATLAS_WIDTH;
    if (!pData)
        return K_FAIL;

    SFreeType ft;
    if (FT_Init_FreeType(&ft.hLibrary))
    {
        ft.hLibrary = nullptr;
        return K_FAIL;
    }
    if (FT_New_Memory_Face(ft.hLibrary, static_cast<const FT_Byte *>(pData), (FT_Long)dwSize, 0, &ft.hFace))
    {
        ft.hFace = nullptr;
        return K_FAIL;
    }
    FT_Face hFace = ft.hFace;
    if (!FT_IS_SCALABLE(hFace) || !FT_HAS_HORIZONTAL(hFace))
        return K_FAIL;
    if (FT_Set_Pixel_Sizes(hFace, byPixelSize, byPixelSize))
        return K_FAIL;

    // First pass: the cell widths, the tallest ascent and descent, and how many rows they fill.
    // A glyph that does not load, or is out of all proportion, takes an empty cell in both passes.
    uint8_t abCell[FONT_CODE_COUNT];
    uint32_t dwMaxAscent = 0, dwMaxDescent = 0, dwRows = 1;
    uint32_t dwLeft = FONT_ATLAS_WIDTH - FONT_ATLAS_MARGIN;
    for (uint32_t i = 0; i < FONT_CODE_COUNT; ++i)
    {
        const FT_UInt uGlyph = FT_Get_Char_Index(hFace, FONT_FIRST_CODE + i);
        uint8_t byCell = (uint8_t)FONT_ATLAS_MARGIN;
        if (RenderGlyphWithinBounds(hFace, uGlyph, byPixelSize))
        {
            const FT_GlyphSlot pSlot = hFace->glyph;
            byCell = CellWidth(pSlot);
            const int32_t nTop = pSlot->bitmap_top;
            const int32_t nDescent = (int32_t)pSlot->bitmap.rows - nTop;
            if (nTop > (int32_t)dwMaxAscent)
                dwMaxAscent = (uint32_t)nTop;
            if (nDescent > (int32_t)dwMaxDescent)
                dwMaxDescent = (uint32_t)nDescent;
        }
        abCell[i] = byCell;
        if (byCell > dwLeft)
        {
            ++dwRows;
            dwLeft = FONT_ATLAS_WIDTH - FONT_ATLAS_MARGIN;
        }
        dwLeft -= byCell;
    }

    const uint32_t dwRowHeight = dwMaxAscent + dwMaxDescent + FONT_ATLAS_MARGIN;
    const uint32_t dwHeight = AtlasHeight(dwRows * dwRowHeight + FONT_ATLAS_MARGIN);
    uint8_t *pPixels = new (std::nothrow) uint8_t[(size_t)FONT_ATLAS_WIDTH * dwHeight];
    if (!pPixels)
        return K_FAIL;
    memset(pPixels, 0, (size_t)FONT_ATLAS_WIDTH * dwHeight);
    pAtlas->dwHeight = dwHeight;
    pAtlas->pPixels = pPixels;
    pAtlas->dwRows = dwRows;
    pAtlas->dwRowHeight = dwRowHeight;
    pAtlas->dwMaxAscent = dwMaxAscent;
    pAtlas->dwMaxDescent = dwMaxDescent;

    // Second pass: place the cells and copy the glyphs.
    const float fWidth = (float)FONT_ATLAS_WIDTH, fHeight = (float)dwHeight;
    uint32_t x = FONT_ATLAS_MARGIN, dwRowTop = FONT_ATLAS_MARGIN, dwBaseline = dwMaxAscent + FONT_ATLAS_MARGIN;
    float fReference = 0.0f;
    for (uint32_t i = 0; i < FONT_CODE_COUNT; ++i)
    {
        const uint32_t dwCode = FONT_FIRST_CODE + i;
        const FT_UInt uGlyph = FT_Get_Char_Index(hFace, dwCode);
        const bool bRendered = RenderGlyphWithinBounds(hFace, uGlyph, byPixelSize);
        const uint32_t dwCell = abCell[i];
        if (dwCell > FONT_ATLAS_WIDTH - x)
        {
            x = FONT_ATLAS_MARGIN;
            dwRowTop += dwRowHeight;
            dwBaseline += dwRowHeight;
        }
        if (dwCode < FONT_GLYPH_ENTRIES)
        {
            SGlyphRect &r = pAtlas->aGlyphs[dwCode];
            r.fLeft = (float)x / fWidth;
            r.fTop = 1.0f - (float)dwRowTop / fHeight;
            r.fRight = (float)(x + dwCell - FONT_ATLAS_MARGIN + byExtraWidth) / fWidth;
            r.fBottom = 1.0f - (float)(dwRowTop + dwMaxAscent + dwMaxDescent) / fHeight;
            if (r.fRight - r.fLeft > fReference)
                fReference = r.fRight - r.fLeft;
        }
        if (bRendered)
            CopyBitmap(hFace->glyph, pAtlas, (int32_t)x, (int32_t)dwBaseline);
        x += dwCell;
    }
    pAtlas->fReferenceWidth = fReference * 0.7f;
    return K_OK;
}
