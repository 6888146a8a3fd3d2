// Text drawn with one TrueType font: the font is rasterised once into an alpha atlas, then each
// string is drawn as textured quads, two triangles a character, through one screen-space object
// of 96 vertices (16 characters); longer strings are drawn in batches of 16. A call can centre or
// right-align the block on the screen, lay it out along the screen's height (landscape), cast a
// drop shadow, turn it, enlarge every quad, and test a touch point against the text's box (a
// touched text is drawn in its highlight colour). Drawing allocates nothing.
#pragma once
#include <cstdint>

#include "engine/text/FontAtlas.h"
#include "platform/KTypes.h"

struct CWorldContext;
class C3DEngine;
class C3DObject;

// Layout flags of DrawText (an 8-bit set).
constexpr uint8_t TEXT_CENTER_H = 0x01;     // centre the block across the screen, offset by x
constexpr uint8_t TEXT_CENTER_V = 0x02;     // centre the block down the screen, offset by y
constexpr uint8_t TEXT_RIGHT = 0x04;        // (not centred across) right edge at the screen's, offset by x
constexpr uint8_t TEXT_LANDSCAPE = 0x08;    // landscape position: the text runs along the screen's height
constexpr uint8_t TEXT_INFLATE = 0x10;      // grow each quad by the per-character offsets table
constexpr uint8_t TEXT_SHADOW = 0x20;       // a drop shadow first
constexpr uint8_t TEXT_TOUCH_MARGIN = 0x40; // touch box 0.75 x the height taller above and below
constexpr uint8_t TEXT_ROTATE = 0x80;       // turn about the screen's z axis by the angle in the offsets

// The batch object: a screen object, alpha blending, colour material, light 0, states applied
// at draw time, texture stage 0.
constexpr uint32_t FONT_OBJECT_TYPE = 0x1010;
constexpr uint32_t FONT_OBJECT_RENDER = 0xC29;
constexpr uint32_t FONT_BATCH_CHARS = 16;
constexpr uint32_t FONT_BATCH_VERTICES = 6 * FONT_BATCH_CHARS;

class CFontTTF
{
public:
    // The engine makes the batch object and the atlas texture.
    CFontTTF(CWorldContext *pContext, C3DEngine *pEngine);
    virtual ~CFontTTF();

    // Makes the batch object; K_FAIL when the engine gives none or it cannot be built.
    virtual KRESULT Load();
    // Gives the batch object (and with it the atlas texture) back to the engine.
    virtual KRESULT Unload();
    // Draws the string and returns the pen after it in pOut: (x after the last character, y one
    // line below the last line, hit), hit 1.0 when pTouch (two floats, screen pixels; may be null)
    // lies in the text's box. pOffsets is the TEXT_INFLATE table (two floats dx, dy per character
    // code, dwOffsetStride bytes apart) or, with TEXT_ROTATE, points to the angle in radians.
    virtual float *DrawText(float *pOut, const wchar_t *szText, const float *pPosition, uint8_t byFlags,
                            uint32_t dwColor, float fSize, float fLineHeight, const float *pTouch,
                            const void *pOffsets, uint32_t dwOffsetStride);
    virtual void Reserved1();
    virtual void Reserved2();

    // Builds the atlas and glyph table from a TrueType file in memory (szName is not used) and
    // puts the atlas texture on the batch object (which Load must have made).
    KRESULT MakeFontTTFFromAddress(const wchar_t *szName, const void *pData, uint32_t dwSize, uint8_t byPixelSize,
                                   uint8_t byExtraWidth);
    // Whether pTouch lies in the box DrawText gives the string (the hit it would report),
    // without drawing.
    bool TouchesText(const wchar_t *szText, const float *pPosition, uint8_t byFlags, float fSize, float fLineHeight,
                     const float *pTouch) const;
    // (width of the widest line, lineHeight x number of lines, 0).
    float *MeasureText(float *pOut, const wchar_t *szText, float fSize, float fLineHeight) const;

    // Each non-zero red, green or blue byte becomes 255; alpha and zero bytes stay.
    static uint32_t HighlightColor(uint32_t dwColor);

    const SGlyphRect &GetGlyph(uint32_t dwCode) const;
    float GetReferenceWidth() const { return m_fReferenceWidth; }
    C3DObject *GetBatchObject() const { return m_pBatch; }
    uint32_t GetAtlasHeight() const { return m_dwAtlasHeight; }

    CFontTTF(const CFontTTF &) = delete;
    CFontTTF &operator=(const CFontTTF &) = delete;

protected:
    // Where DrawText starts the string's block, and whether pTouch (may be null) lies in its box.
    bool PlaceText(const wchar_t *szText, const float *pPosition, uint8_t byFlags, float fSize, float fLineHeight,
                   const float *pTouch, float *pX, float *pY) const;
    // Lays the next batch out from the pen; returns the number of quads written.
    uint32_t LayoutBatch(float *pPen, float fStartX, uint8_t byFlags, uint32_t dwColor, float fSize,
                         float fLineHeight, const void *pOffsets, uint32_t dwOffsetStride);
    void RenderBatch(uint8_t byFlags, const void *pOffsets);

    CWorldContext *m_pContext;
    SGlyphRect m_aGlyphs[FONT_GLYPH_ENTRIES];
    float m_fReferenceWidth;
    const wchar_t *m_pBatchStart; // the batch being drawn; none between calls
    const wchar_t *m_pRemaining;  // where the next batch starts; none when the string is done
    C3DObject *m_pBatch;
    C3DEngine *m_pEngine;
    uint32_t m_dwAtlasHeight;
};
