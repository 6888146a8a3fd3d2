/*
 * Lays strings out as textured quads and draws them through one reused engine object, using the
 * glyph rectangles of a font atlas. Load has to come first, because MakeFontTTFFromAddress puts
 * the atlas texture on the object Load makes. DrawText gets the starting corner and touch result
 * from PlaceText, then alternates LayoutBatch and RenderBatch, with m_pBatchStart and m_pRemaining
 * marking the place in the string. Layout works in text space; landscape becomes screen
 * coordinates only as vertices are written. MeasureText and LayoutBatch use the same advance rule,
 * so a change to one must be made in the other.
 */
#include "engine/text/CFontTTF.h"

#include <cstring>
#include <new>

#include "engine/C3DEngine.h"
#include "engine/C3DMath.h"
#include "engine/gles/C3DObject.h"
#include "engine/gles/C3DTexture.h"
#include "core/CWorldContext.h"

namespace
{
constexpr wchar_t CODE_NEW_LINE = 10;
// Skipped without width or line break, so a return followed by a new line counts as one line end.
constexpr wchar_t CODE_RETURN = 13;
// The atlas texture: shared, linear filtering, 8-bit pixels as alpha.
constexpr uint32_t ATLAS_CREATION_FLAGS = 1;
constexpr uint32_t ATLAS_TEXTURE_FLAGS = 0x52;

const SGlyphRect g_EmptyGlyph = {0.0f, 0.0f, 0.0f, 0.0f};

// All four edges must be zero: a glyph in the atlas's top left corner has zero left and top but
// still counts.
bool IsEmpty(const SGlyphRect &r)
{
    return r.fLeft == 0.0f && r.fTop == 0.0f && r.fRight == 0.0f && r.fBottom == 0.0f;
}

bool IsLandscape(uint8_t byFlags) { return (byFlags & TEXT_LANDSCAPE) != 0; }
} // namespace

CFontTTF::CFontTTF(CWorldContext *pContext, C3DEngine *pEngine)
    : m_pContext(pContext), m_fReferenceWidth(0.0f), m_pBatchStart(nullptr), m_pRemaining(nullptr),
      m_pBatch(nullptr), m_pEngine(pEngine), m_dwAtlasHeight(0)
{
    // Until a font is built every glyph is empty, and empty glyphs are skipped before the division
    // by m_fReferenceWidth, which is still zero then.
    memset(m_aGlyphs, 0, sizeof(m_aGlyphs));
}

CFontTTF::~CFontTTF() = default;

KRESULT CFontTTF::Load()
{
    if (!m_pEngine || m_pBatch)
        return K_FAIL;
    C3DObject *pBatch = m_pEngine->CreateObject(FONT_OBJECT_TYPE, FONT_OBJECT_RENDER);
    if (!pBatch)
        return K_FAIL;
    // Stored before construction is tried, so after a failure Unload can still give the object
    // back; until then another Load fails.
    m_pBatch = pBatch;
    if (KFailed(pBatch->InitConstruct(1, FONT_BATCH_VERTICES, FONT_BATCH_VERTICES)) || KFailed(pBatch->Lock()))
        return K_FAIL;
    pBatch->SetDefaultIndices();
    return pBatch->Unlock(false) < 0 ? K_FAIL : K_OK;
}

KRESULT CFontTTF::Unload()
{
    m_pBatchStart = nullptr;
    m_pRemaining = nullptr;
    if (m_pBatch && m_pEngine)
        m_pEngine->DeleteObject(m_pBatch);
    m_pBatch = nullptr;
    return K_OK;
}

void CFontTTF::Reserved1() {}

void CFontTTF::Reserved2() {}

const SGlyphRect &CFontTTF::GetGlyph(uint32_t dwCode) const
{
    // Codes past the table, including negative characters cast to large unsigned values, get the
    // empty glyph and so are neither measured nor drawn.
    return dwCode < FONT_GLYPH_ENTRIES ? m_aGlyphs[dwCode] : g_EmptyGlyph;
}

uint32_t CFontTTF::HighlightColor(uint32_t dwColor)
{
    // Stops before bit 24 to leave alpha alone: 0x80402000 becomes 0x80FFFF00.
    for (int nShift = 0; nShift < 24; nShift += 8)
        if (dwColor & (0xFFu << nShift))
            dwColor |= 0xFFu << nShift;
    return dwColor;
}

KRESULT CFontTTF::MakeFontTTFFromAddress(const wchar_t *szName, const void *pData, uint32_t dwSize,
                                         uint8_t byPixelSize, uint8_t byExtraWidth)
{
    SFontAtlas *pAtlas = new (std::nothrow) SFontAtlas;
    if (!pAtlas)
        return K_FAIL;
    KRESULT r = BuildFontAtlas(pData, dwSize, byPixelSize, byExtraWidth, pAtlas);
    if (KFailed(r))
    {
        delete pAtlas;
        return K_FAIL;
    }
    // Copied before the texture is tried, so MeasureText uses the new font's widths even when the
    // texture step returns K_FAIL.
    memcpy(m_aGlyphs, pAtlas->aGlyphs, sizeof(m_aGlyphs));
    m_fReferenceWidth = pAtlas->fReferenceWidth;
    m_dwAtlasHeight = pAtlas->dwHeight;

    C3DTexture *pTexture = m_pEngine ? m_pEngine->CreateTexture(ATLAS_CREATION_FLAGS, ATLAS_TEXTURE_FLAGS) : nullptr;
    if (!pTexture)
        r = K_FAIL;
    else
    {
        r = pTexture->CreateFromPixels(pAtlas->dwWidth, pAtlas->dwHeight, 8, pAtlas->pPixels, 0, nullptr);
        // A texture that is not placed on the batch object would stay listed until the engine
        // unloads; and a second font build replaces the first atlas rather than leaking it.
        if (KFailed(r) || !m_pBatch)
        {
            m_pEngine->DeleteTexture(pTexture);
            r = K_FAIL;
        }
        else
        {
            if (m_pBatch->GetOneTexture(0, 0))
                m_pBatch->ReleaseTextures(ALL_SUBOBJECTS, 0);
            m_pBatch->SetTexture(pTexture, ALL_SUBOBJECTS, 0);
        }
    }
    FreeFontAtlas(pAtlas);
    delete pAtlas;
    return r;
}

float *CFontTTF::MeasureText(float *pOut, const wchar_t *szText, float fSize, float fLineHeight) const
{
    // Height starts at one line, so null or empty text measures 0 wide and one line high, and a
    // trailing new line adds another.
    float fLine = 0.0f, fWidest = 0.0f, fHeight = fLineHeight;
    for (const wchar_t *p = szText; p && *p; ++p)
    {
        const uint32_t dwCode = (uint32_t)*p;
        if (dwCode == (uint32_t)CODE_NEW_LINE)
        {
            fHeight += fLineHeight;
            fLine = 0.0f;
            continue;
        }
        const SGlyphRect &r = GetGlyph(dwCode);
        if (dwCode == (uint32_t)CODE_RETURN || IsEmpty(r))
            continue;
        // A glyph as wide as the reference advances by exactly fSize; one spanning 0.05 of the
        // atlas against a reference of 0.1 advances 12 at size 24.
        fLine += (r.fRight - r.fLeft) / m_fReferenceWidth * fSize;
        if (fLine > fWidest)
            fWidest = fLine;
    }
    pOut[0] = fWidest;
    pOut[1] = fHeight;
    pOut[2] = 0.0f;
    return pOut;
}

bool CFontTTF::PlaceText(const wchar_t *szText, const float *pPosition, uint8_t byFlags, float fSize,
                         float fLineHeight, const float *pTouch, float *pX, float *pY) const
{
    const CWorldContext *c = m_pContext;
    const bool bLandscape = IsLandscape(byFlags);
    float x = pPosition[0], y = pPosition[1];
    bool bHit = false;
    // Without flags or a touch point the position is used as it stands and the string is not
    // measured.
    if (byFlags || pTouch)
    {
        float afSize[3];
        MeasureText(afSize, szText, fSize, fLineHeight);
        const float w = afSize[0], h = afSize[1];
        if (byFlags)
        {
            const float fAlong = bLandscape ? (float)c->m_wHeight : (float)c->m_wWidth;
            const float fAcross = bLandscape ? (float)c->m_wWidth : (float)c->m_wHeight;
            // Centring wins when TEXT_RIGHT is set too. With a 480 wide screen, 100 wide text and
            // x = 10, centring gives 200 and right alignment 390.
            if (byFlags & TEXT_CENTER_H)
                x = (fAlong - w) * 0.5f + x;
            else if (byFlags & TEXT_RIGHT)
                x = fAlong - w + x;
            if (byFlags & TEXT_CENTER_V)
                y = (fAcross - h) * 0.5f + y;
        }
        if (pTouch)
        {
            // The margin extends the box only across the lines, not along them. Growth from
            // TEXT_INFLATE and the turn of TEXT_ROTATE do not enter the box.
            const float m = (byFlags & TEXT_TOUCH_MARGIN) ? 0.75f * h : 0.0f;
            const float px = pTouch[0], py = pTouch[1];
            if (bLandscape)
            {
                // Undoes the landscape mapping of LayoutBatch: on a 320 high screen a touch at y =
                // 300 lies 20 along the text.
                const float fAlong = (float)c->m_wHeight - py;
                bHit = y - m < px && px < y + h + m && x < fAlong && fAlong < x + w;
            }
            else
                bHit = x < px && px < x + w && y - m < py && py < y + h + m;
        }
    }
    *pX = x;
    *pY = y;
    return bHit;
}

bool CFontTTF::TouchesText(const wchar_t *szText, const float *pPosition, uint8_t byFlags, float fSize,
                           float fLineHeight, const float *pTouch) const
{
    float x, y;
    return pTouch && PlaceText(szText, pPosition, byFlags, fSize, fLineHeight, pTouch, &x, &y);
}

float *CFontTTF::DrawText(float *pOut, const wchar_t *szText, const float *pPosition, uint8_t byFlags,
                          uint32_t dwColor, float fSize, float fLineHeight, const float *pTouch, const void *pOffsets,
                          uint32_t dwOffsetStride)
{
    float x, y;
    float fHit = 0.0f;
    if (PlaceText(szText, pPosition, byFlags, fSize, fLineHeight, pTouch, &x, &y))
    {
        dwColor = HighlightColor(dwColor);
        fHit = 1.0f;
    }

    float afPen[2] = {x, y};
    if (szText && m_pBatch)
    {
        m_pRemaining = szText;
        // Each pass moves m_pRemaining on or clears it: 34 characters go as 16, 16 and 2. An empty
        // string still makes one pass without quads, which moves the pen down a line.
        while (m_pRemaining)
        {
            LayoutBatch(afPen, x, byFlags, dwColor, fSize, fLineHeight, pOffsets, dwOffsetStride);
            RenderBatch(byFlags, pOffsets);
        }
    }
    pOut[0] = afPen[0];
    pOut[1] = afPen[1];
    pOut[2] = fHit;
    return pOut;
}

uint32_t CFontTTF::LayoutBatch(float *pPen, float fStartX, uint8_t byFlags, uint32_t dwColor, float fSize,
                               float fLineHeight, const void *pOffsets, uint32_t dwOffsetStride)
{
    C3DObject *pBatch = m_pBatch;
    const bool bLandscape = IsLandscape(byFlags);
    const float H = (float)m_pContext->m_wHeight;
    const float c = fLineHeight;
    const uint8_t *pTable = (byFlags & TEXT_INFLATE) ? static_cast<const uint8_t *>(pOffsets) : nullptr;

    m_pBatchStart = m_pRemaining;
    uint32_t dwCount = 0;
    while (dwCount < FONT_BATCH_CHARS && m_pBatchStart[dwCount])
        ++dwCount;

    // The flag persists on the shared object, so it is set or cleared for each batch from the
    // colour's alpha byte.
    if (dwColor >> 24)
        pBatch->m_dwRenderFlags |= RENDER_ALPHA;
    else
        pBatch->m_dwRenderFlags &= ~RENDER_ALPHA;
    pBatch->Lock();

    float x = pPen[0], y = pPen[1];
    uint32_t q = 0;
    for (uint32_t i = 0; i < dwCount; ++i)
    {
        const uint32_t dwCode = (uint32_t)m_pBatchStart[i];
        if (dwCode == (uint32_t)CODE_NEW_LINE)
        {
            // Returns to the block's left edge, not the batch's, since a line may have begun in an
            // earlier batch.
            x = fStartX;
            y += c;
            continue;
        }
        const SGlyphRect &r = GetGlyph(dwCode);
        if (dwCode == (uint32_t)CODE_RETURN || IsEmpty(r))
            continue;
        const float w = (r.fRight - r.fLeft) / m_fReferenceWidth * fSize;

        // Edges along the text (left, right) and across it (top, bottom), in text space.
        float fLeft = x, fRight = x + w, fTop = y, fBottom = y + c;
        if (pTable)
        {
            float afGrow[2];
            // Indexed by character code, so code 65 with a stride of 8 reads at byte 520; the
            // table must reach the highest code drawn.
            memcpy(afGrow, pTable + (size_t)dwOffsetStride * dwCode, sizeof(afGrow));
            // dx widens along the screen's x axis, dy along its y axis; in landscape the text's
            // axes are the screen's turned a quarter.
            const float fAlongGrow = bLandscape ? afGrow[1] : afGrow[0];
            const float fAcrossGrow = bLandscape ? afGrow[0] : afGrow[1];
            fLeft -= fAlongGrow;
            fRight += fAlongGrow;
            fTop -= fAcrossGrow;
            fBottom += fAcrossGrow;
        }
        // Two triangles with the same winding; the shared diagonal's corners are written twice.
        const float afCorner[6][4] = {
            {fLeft, fTop, r.fLeft, r.fTop},         {fRight, fTop, r.fRight, r.fTop},
            {fLeft, fBottom, r.fLeft, r.fBottom},   {fLeft, fBottom, r.fLeft, r.fBottom},
            {fRight, fTop, r.fRight, r.fTop},       {fRight, fBottom, r.fRight, r.fBottom},
        };
        const uint32_t dwBase = 6 * q;
        for (uint32_t k = 0; k < 6; ++k)
        {
            const float *v = afCorner[k];
            // In landscape, text point (20, 5) on a 320 high screen lands at (5, 300).
            const float sx = bLandscape ? v[1] : v[0];
            const float sy = bLandscape ? H - v[0] : v[1];
            pBatch->SetVertex(dwBase + k, sx, sy, 1.0f, dwColor, v[2], v[3], 0.0f, 0.0f, 0.0f, 0);
        }
        ++q;
        // The pen advances by the uninflated width, so TEXT_INFLATE leaves the spacing and the
        // measured size unchanged.
        x += w;
    }

    // Sized by quads written, not characters read: A, new line, B gives 2 quads, 12 vertices and 4
    // triangles. Vertices left from a longer batch stay outside the run.
    pBatch->SetSubObject(0, 0, 6 * q, 0, 6 * q, 2 * q, 1, 1, (uint32_t)-1);
    pBatch->Unlock(true);

    const wchar_t *pNext = m_pBatchStart + dwCount;
    // Looking at the next character ends a string of exactly 16 here, without an extra empty
    // batch. Only the last batch moves the pen below the text.
    m_pRemaining = *pNext ? pNext : nullptr;
    if (!m_pRemaining)
        y += c;
    pPen[0] = x;
    pPen[1] = y;
    return q;
}

void CFontTTF::RenderBatch(uint8_t byFlags, const void *pOffsets)
{
    C3DObject *pBatch = m_pBatch;
    C3DMath *pMath = m_pContext->m_pMath;
    float fAngle = 0.0f;
    // TEXT_INFLATE reads the same pointer as its table, so with both flags the table's first float
    // is also the angle.
    const bool bRotate = (byFlags & TEXT_ROTATE) && pOffsets;
    if (bRotate)
        memcpy(&fAngle, pOffsets, sizeof(fAngle));

    // The shadow is drawn before the text so that the text lands on top of it.
    if (byFlags & TEXT_SHADOW)
    {
        // The same quads with lighting on: their normals are zero, so only the ambient terms
        // colour them, which darkens the text's colour.
        pBatch->m_dwRenderFlags |= RENDER_LIGHTING;
        pBatch->ApplyRenderStates();
        pMath->MatrixIdentity(pBatch->m_pMatrix);
        if (bRotate)
            pMath->MatrixRotateZ(pBatch->m_pMatrix, fAngle);
        // Landscape text runs towards smaller screen y, so the negative offset still puts the
        // shadow 2 further along the line and 2 below it.
        pMath->MatrixTranslate(pBatch->m_pMatrix, 2.0f, IsLandscape(byFlags) ? -2.0f : 2.0f, 0.0f);
        pBatch->Draw(-1);
        // Lighting has to be off and the states applied again before the main pass, or the text
        // would be darkened like its shadow.
        pBatch->m_dwRenderFlags &= ~RENDER_LIGHTING;
        pBatch->ApplyRenderStates();
    }
    // Starts from identity again, because the shadow pass leaves its offset in the matrix.
    pMath->MatrixIdentity(pBatch->m_pMatrix);
    if (bRotate)
        pMath->MatrixRotateZ(pBatch->m_pMatrix, fAngle);
    pBatch->Draw(-1);
    m_pBatchStart = nullptr;
}
