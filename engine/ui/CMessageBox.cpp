/*
 * Draws a modal box with two lines of text and up to four buttons over a frozen picture of the
 * screen, and reports which button the stylus pressed. Load makes the quads and copy textures
 * once, and Show measures the text and places the vertices. Open restarts the progress value,
 * TakeBackdrop copies the screen behind, and Update and Draw then run per frame until Close has
 * brought the progress back to 0; Unload gives everything back. Layout and hit tests work in box
 * axes, across and down from the screen centre, which BoxOffset and StylusToBox turn for
 * landscape.
 */
#include "engine/ui/CMessageBox.h"

#include <cstring>

#include "engine/C3DEngine.h"
#include "engine/C3DMath.h"
#include "engine/gles/C3DObject.h"
#include "engine/gles/C3DTexture.h"
#include "engine/gles/C3DTextureGLES.h"
#include "engine/text/CFontTTF.h"
#include "core/CWorldContext.h"

namespace
{
// The world's input record; a context without a world has no stylus down anywhere.
const SWorldInput &InputOf(const CWorldContext *pContext)
{
    // Static, so the returned reference outlives the call; all zero means stylus at (0, 0) with
    // its buttons up.
    static const SWorldInput s_none = {};
    return pContext->m_pInput ? *pContext->m_pInput : s_none;
}
} // namespace

namespace
{
// Default captions by button index. A box of kind n shows captions 0 to n, so kind 0 has one
// button and kind 3 has four.
const wchar_t *const g_aszLabels[MSGBOX_MAX_BUTTONS] = {L"OK", L"YES", L"NO", L"CANCEL"};

constexpr uint32_t PRIMITIVE_STRIP = 0;
constexpr uint32_t CULL_CW = 1;
// Device kind bits of the OpenGL ES renderer, whose screen copy has power-of-two sizes.
constexpr uint32_t RENDERER_GLES_BITS = 0x20 | 0x1000000;

// Copies the bits, so that the limits in Bounce are exact float values and not rounded decimals.
float FloatBits(uint32_t dwBits)
{
    float f;
    memcpy(&f, &dwBits, sizeof(f));
    return f;
}

// The smallest power of two greater than n, at least 2: the size of the screen copy.
uint32_t PowerOfTwoAbove(uint32_t n)
{
    // Strictly greater: 1000 gives 1024, but 1024 gives 2048. The loop stops at 0x80000000,
    // because one more shift would make p 0 and it would never end.
    uint32_t p = 2;
    while (p <= n && p < 0x80000000u)
        p <<= 1;
    return p;
}

float Larger(float a, float b) { return a > b ? a : b; }

// Progress 0 to 1 as an alpha, cut off at dwLimit. With a limit of 128, progress 0.25 gives 63,
// and everything from about 0.502 upwards gives 128.
uint32_t AlphaOf(float fProgress, uint32_t dwLimit)
{
    const uint32_t dwAlpha = (uint32_t)(int32_t)(fProgress * 255.0f);
    return dwAlpha < dwLimit ? dwAlpha : dwLimit;
}
} // namespace

// Creates no objects or textures; Load does that, and the destructor does not release them, so
// Unload has to run first.
CMessageBox::CMessageBox(CWorldContext *pContext, C3DEngine *pEngine)
    : m_pContext(pContext), m_pFrame(nullptr), m_pButtons(nullptr), m_pBackground(nullptr), m_pBackdrop(nullptr),
      m_pCopyTexture(nullptr), m_byPressed(MSGBOX_NONE_PRESSED), m_byKind(0), m_pFont(nullptr), m_dwFlags(0),
      m_dwColor(0xFFD8D800), m_fSize(20.0f), m_fLineHeight(20.0f), m_szFirst(nullptr), m_szSecond(nullptr),
      m_ppLabels(g_aszLabels), m_fBoxWidth(0.0f), m_fBoxHeight(0.0f), m_fCorner(0.0f), m_fProgress(0.0f),
      m_bClosing(0), m_bAnimating(0), m_pEngine(pEngine)
{
    // LayoutBox takes the tallest of all four label slots, also those it has not measured, so they
    // must start at zero.
    memset(m_afLabelSize, 0, sizeof(m_afLabelSize));
    memset(m_afFirstSize, 0, sizeof(m_afFirstSize));
    memset(m_afSecondSize, 0, sizeof(m_afSecondSize));
}

CMessageBox::~CMessageBox() = default;

// Four parabolas that meet at their ends: the scale rises to 1, falls back to 0.75, 0.9375 and
// 0.984375 in turn, and ends at exactly full size. For p = 0.5 the second applies: 0.5 - 0.54545 =
// -0.04545, squared and times 7.5625 is 0.015625, plus 0.75 gives 0.765625.
float CMessageBox::Bounce(float p)
{
    // 2.75 squared, so the first parabola reaches 1 just at p = 1 / 2.75.
    const float k = 7.5625f;
    if (p < FloatBits(0x3EBA2E8C)) // 1 / 2.75
        return k * p * p;
    if (p < FloatBits(0x3F3A2E8C)) // 2 / 2.75
    {
        p -= FloatBits(0x3F0BA2E9); // 1.5 / 2.75
        return k * p * p + 0.75f;
    }
    if (p < FloatBits(0x3F68BA2F)) // 2.5 / 2.75
    {
        p -= FloatBits(0x3F51745D); // 2.25 / 2.75
        return k * p * p + 0.9375f;
    }
    p -= FloatBits(0x3F745D17); // 2.625 / 2.75
    return k * p * p + 0.984375f;
}

void CMessageBox::BackdropTexCoords(const CWorldContext *c, float *uv)
{
    // The other overload takes the size as the viewer sees it and swaps it back for landscape, so
    // the sides are swapped here first. A 320 x 480 screen in landscape is passed as 480 x 320.
    const bool bLandscape = c->m_nOrientation == 3 || c->m_nOrientation == 4;
    const uint32_t P = (uint32_t)((float)c->m_wWidth * c->m_vDisplayScale[0]);
    const uint32_t Q = (uint32_t)((float)c->m_wHeight * c->m_vDisplayScale[1]);
    BackdropTexCoords(c, bLandscape ? Q : P, bLandscape ? P : Q, uv);
}

void CMessageBox::BackdropTexCoords(const CWorldContext *c, uint32_t dwWidth, uint32_t dwHeight, float *uv)
{
    const bool bLandscape = c->m_nOrientation == 3 || c->m_nOrientation == 4;
    const uint32_t dwKind = c->m_aDevices[0].dwFlags;
    // Both bits must be set; one alone takes the full 0 to 1 coordinates below.
    if ((dwKind & RENDERER_GLES_BITS) == RENDERER_GLES_BITS)
    {
        // P across the portrait screen, Q down it.
        const uint32_t P = bLandscape ? dwHeight : dwWidth;
        const uint32_t Q = bLandscape ? dwWidth : dwHeight;
        // The picture fills only part of its power-of-two texture. For P = 320 and Q = 480, both
        // in 512, fP is 0.625 and fQ is 0.9375, so in portrait v runs from 0.0625 at the top to 1
        // at the bottom.
        const float fP = (float)P / (float)PowerOfTwoAbove(P);
        const float fQ = (float)Q / (float)PowerOfTwoAbove(Q);
        // Pairs of u and v in the vertex order of MakeScreenQuad: upper left, upper right, lower
        // left, lower right. In landscape v changes across the screen and u down it.
        const float aPortrait[8] = {0.0f, 1.0f - fQ, fP, 1.0f - fQ, 0.0f, 1.0f, fP, 1.0f};
        const float aLandscape[8] = {fQ, 1.0f - fP, fQ, 1.0f, 0.0f, 1.0f - fP, 0.0f, 1.0f};
        memcpy(uv, bLandscape ? aLandscape : aPortrait, sizeof(aPortrait));
        return;
    }
    const float aPortrait[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    const float aLandscape[8] = {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    memcpy(uv, bLandscape ? aLandscape : aPortrait, sizeof(aPortrait));
}

void CMessageBox::BoxOffset(float fAcross, float fDown, float *pX, float *pY) const
{
    // StylusToBox is the inverse and must change together with this. In landscape, 10 across and
    // 20 down become x = 20, y = -10, which StylusToBox turns back into 10 and 20.
    if (IsLandscape())
    {
        *pX = fDown;
        *pY = -fAcross;
    }
    else
    {
        *pX = fAcross;
        *pY = fDown;
    }
}

void CMessageBox::StylusToBox(float *pAcross, float *pDown) const
{
    // Measured from the screen centre, where the box has its origin.
    const float x = InputOf(m_pContext).fStylusX - 0.5f * (float)m_pContext->m_wWidth;
    const float y = InputOf(m_pContext).fStylusY - 0.5f * (float)m_pContext->m_wHeight;
    if (IsLandscape())
    {
        *pAcross = -y;
        *pDown = x;
    }
    else
    {
        *pAcross = x;
        *pDown = y;
    }
}

// One sub-object per quad, so that each piece has its own picture. The vertices get their places
// later, in LayoutBox. The object is stored in *ppObject before anything can fail, so Unload also
// releases a half-made one.
KRESULT CMessageBox::MakeQuads(C3DObject **ppObject, uint32_t dwQuads, const SMessageBoxTextures *pTextures,
                               uint32_t dwFirstTexture)
{
    C3DObject *pObject = m_pEngine->CreateObject(MSGBOX_OBJECT_TYPE, MSGBOX_OBJECT_RENDER);
    *ppObject = pObject;
    if (!pObject || KFailed(pObject->InitConstruct(dwQuads, 4 * dwQuads, 4 * dwQuads)) || KFailed(pObject->Lock()))
        return K_FAIL;
    pObject->SetDefaultIndices();
    // Quad i owns the four vertices from 4 * i; a strip makes two triangles of them, so they go
    // left to right in the upper row, then in the lower.
    for (uint32_t i = 0; i < dwQuads; ++i)
        pObject->SetSubObject(i, 0, 4, 4 * i, 4, 2, PRIMITIVE_STRIP, CULL_CW, (uint32_t)-1);
    if (KFailed(pObject->Unlock(false)))
        return K_FAIL;
    // Each stage slot holds a reference of its own: the box gives them back with its objects,
    // whoever else shares the pictures.
    for (uint32_t i = 0; i < dwQuads; ++i)
    {
        pObject->SetOneTexture(pTextures->apTextures[dwFirstTexture + i], (int32_t)i, 0);
        m_pEngine->AddTextureReference(pTextures->apTextures[dwFirstTexture + i]);
    }
    return K_OK;
}

KRESULT CMessageBox::MakeScreenQuad(C3DObject **ppObject, const float *uv, C3DTexture *pTexture)
{
    C3DObject *pObject = m_pEngine->CreateObject(MSGBOX_OBJECT_TYPE, MSGBOX_OBJECT_RENDER);
    *ppObject = pObject;
    if (!pObject || KFailed(pObject->InitConstruct(1, 4, 4)) || KFailed(pObject->Lock()))
        return K_FAIL;
    pObject->SetDefaultIndices();
    const float W = (float)m_pContext->m_wWidth, H = (float)m_pContext->m_wHeight;
    // Same corner order as the pairs in uv. The positions keep the screen size of this moment;
    // FitToCopy later changes only the texture coordinates.
    const float afCorner[4][2] = {{0.0f, 0.0f}, {W, 0.0f}, {0.0f, H}, {W, H}};
    for (uint32_t i = 0; i < 4; ++i)
        pObject->SetVertex(i, afCorner[i][0], afCorner[i][1], 0.0f, 0xFFFFFFFF, uv[2 * i], uv[2 * i + 1], 0.0f, 0.0f,
                           0.0f, 0);
    pObject->SetSubObject(0, 0, 4, 0, 4, 2, PRIMITIVE_STRIP, CULL_CW, (uint32_t)-1);
    if (KFailed(pObject->Unlock(true)))
        return K_FAIL;
    pObject->SetTexture(pTexture, ALL_SUBOBJECTS, 0);
    // The quad's own reference, apart from the one the box holds in m_pCopyTexture or
    // m_pBakedTexture and gives back in Unload.
    m_pEngine->AddTextureReference(pTexture);
    return K_OK;
}

C3DTexture *CMessageBox::MakeCopyTexture()
{
    uint32_t dwWidth = 0, dwHeight = 0;
    C3DTextureGLES::FramebufferCopySize(m_pContext, &dwWidth, &dwHeight);
    C3DTexture *pTexture = m_pEngine->CreateTexture(0, 0);
    // No pixels are passed: only the storage is made, and CopyFromFramebuffer fills it later. A
    // texture without storage is deleted, so callers get a usable one or nullptr.
    if (pTexture && KFailed(pTexture->CreateFromPixels(dwWidth, dwHeight, 24, nullptr, 0, nullptr)))
    {
        m_pEngine->DeleteTexture(pTexture);
        pTexture = nullptr;
    }
    return pTexture;
}

KRESULT CMessageBox::Load(const SMessageBoxTextures *pTextures)
{
    if (!pTextures || !m_pEngine || !m_pContext)
        return K_FAIL;
    // Quad i takes picture dwFirstTexture + i, so the nine frame pictures must follow each other
    // row by row and the three button pictures from left to right. One button strip serves all
    // buttons.
    if (KFailed(MakeQuads(&m_pFrame, 9, pTextures, DLG_TEX_UPPER_LEFT)) ||
        KFailed(MakeQuads(&m_pButtons, 3, pTextures, DLG_TEX_BUTTON_LEFT)))
        return K_FAIL;
    // Turned a quarter in both orientations: u is 1 along the top of the screen and 0 along the
    // bottom, v runs from left to right.
    const float afBackground[8] = {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    if (KFailed(MakeScreenQuad(&m_pBackground, afBackground, pTextures->apTextures[DLG_TEX_BACKGROUND])))
        return K_FAIL;
    float afBackdrop[8];
    BackdropTexCoords(m_pContext, afBackdrop);
    // The screen behind goes into a texture of its own whose storage is made here, so that the
    // frame that opens the box only copies the picture; without one, into the shared blank.
    m_pCopyTexture = MakeCopyTexture();
    if (!m_pCopyTexture)
    {
        m_pCopyTexture = pTextures->apTextures[DLG_TEX_BLANK];
        // Unload deletes m_pCopyTexture whether it is the box's own or the shared blank, so the
        // blank needs a reference for it.
        m_pEngine->AddTextureReference(m_pCopyTexture);
    }
    if (KFailed(MakeScreenQuad(&m_pBackdrop, afBackdrop, m_pCopyTexture)))
        return K_FAIL;
    // The baked copy too, so that baking allocates nothing.
    m_pBakedTexture = MakeCopyTexture();
    if (m_pBakedTexture && !KFailed(MakeScreenQuad(&m_pBaked, afBackdrop, m_pBakedTexture)))
        return K_OK;
    // Without its baked copy the box still draws, layer by layer.
    if (m_pBaked)
        m_pEngine->DeleteObject(m_pBaked);
    if (m_pBakedTexture)
        m_pEngine->DeleteTexture(m_pBakedTexture);
    // DrawBody bakes only when both pointers are set, so clearing them turns baking off.
    m_pBaked = nullptr;
    m_pBakedTexture = nullptr;
    return K_OK;
}

KRESULT CMessageBox::Unload()
{
    // Each pointer is cleared after its release, so Unload can follow a failed Load or be called
    // twice.
    C3DObject **appObjects[5] = {&m_pFrame, &m_pButtons, &m_pBackground, &m_pBackdrop, &m_pBaked};
    for (C3DObject **ppObject : appObjects)
    {
        if (*ppObject && m_pEngine)
            m_pEngine->DeleteObject(*ppObject);
        *ppObject = nullptr;
    }
    C3DTexture **appTextures[2] = {&m_pCopyTexture, &m_pBakedTexture};
    for (C3DTexture **ppTexture : appTextures)
    {
        if (*ppTexture && m_pEngine)
            m_pEngine->DeleteTexture(*ppTexture);
        *ppTexture = nullptr;
    }
    // DrawBody draws m_pBaked without a further test while this is set.
    m_bBaked = 0;
    return K_OK;
}

// The backdrop is left out: it keeps its opaque white vertices, so the copied screen never fades.
void CMessageBox::SetAlphas(uint32_t dwFrameAlpha, uint32_t dwOtherAlpha)
{
    if (m_pFrame)
        m_pFrame->SetAlpha(dwFrameAlpha);
    if (m_pButtons)
        m_pButtons->SetAlpha(dwOtherAlpha);
    if (m_pBackground)
        m_pBackground->SetAlpha(dwOtherAlpha);
}

void CMessageBox::TrackStylus()
{
    // Kind n has n + 1 buttons. Kinds above 3 are kept out, since the label arrays have four
    // slots.
    if (m_pFont && m_byKind < MSGBOX_MAX_BUTTONS)
        for (uint8_t i = 0; i <= m_byKind; ++i)
            TrackButton(i, ButtonDown(i), m_afLabelSize[i][1]);
}

void CMessageBox::Update()
{
    // Comes before the animation test, because a box at rest must still react to the stylus.
    TrackStylus();
    if (!m_bAnimating)
        return;
    // A frame time of 0.002 moves the progress by 0.2, a fifth of the whole way.
    const float t = (float)(m_pContext->m_dFrameTime * 100.0);
    const uint32_t dwAlpha = m_dwColor >> 24;
    if (!m_bClosing)
    {
        m_fProgress += t;
        if (m_fProgress > 1.0f)
        {
            m_fProgress = 1.0f;
            m_bAnimating = 0;
        }
        // While opening, the frame has its full alpha at once and grows in DrawBody; only the
        // buttons and the background fade in.
        SetAlphas(dwAlpha, AlphaOf(m_fProgress, dwAlpha));
    }
    else
    {
        m_fProgress -= t;
        if (m_fProgress < 0.0f)
        {
            // Set to exactly 0, which IsFinished compares against.
            m_fProgress = 0.0f;
            m_bAnimating = 0;
        }
        const uint32_t dwFade = AlphaOf(m_fProgress, dwAlpha);
        SetAlphas(dwFade, dwFade);
    }
}

void CMessageBox::LayoutStrip(C3DObject *pStrip, float fWidth, float fHeight, uint32_t dwColor)
{
    if (!pStrip)
        return;
    // The outer pieces keep the corner width and the middle one stretches: width 200 and corner 20
    // give edges at -100, -80, 80 and 100.
    const float k = m_fCorner;
    const float L = -0.5f * fWidth, R = 0.5f * fWidth, T = -0.5f * fHeight, B = 0.5f * fHeight;
    const float afAcross[4] = {L, L + k, R - k, R};
    const float fCentreX = 0.5f * (float)m_pContext->m_wWidth, fCentreY = 0.5f * (float)m_pContext->m_wHeight;
    pStrip->Lock();
    for (uint32_t q = 0; q < 3; ++q)
    {
        const float afCorner[4][4] = {{afAcross[q], T, 0.0f, 0.0f},
                                      {afAcross[q + 1], T, 1.0f, 0.0f},
                                      {afAcross[q], B, 0.0f, 1.0f},
                                      {afAcross[q + 1], B, 1.0f, 1.0f}};
        for (uint32_t v = 0; v < 4; ++v)
        {
            float x, y;
            BoxOffset(afCorner[v][0], afCorner[v][1], &x, &y);
            // Placed around the screen centre, so SetStripTranslation adds only a button's offset.
            // The frame is laid around the origin instead, because DrawBody scales it.
            pStrip->SetVertex(4 * q + v, fCentreX + x, fCentreY + y, 0.0f, dwColor, afCorner[v][2], afCorner[v][3],
                              0.0f, 0.0f, 0.0f, 0);
        }
    }
    pStrip->Unlock(false);
}

void CMessageBox::LayoutBox(const wchar_t *szFirst, const wchar_t *szSecond, uint8_t byKind, CFontTTF *pFont,
                            uint32_t dwFlags, uint32_t dwColor, float fSize, float fLineHeight,
                            const wchar_t *const *ppLabels)
{
    // The baked picture shows the old layout.
    m_bBaked = 0;
    // The texts are measured here but drawn later from these members, so the caller's strings and
    // label array must stay valid as long as the box is drawn.
    m_szFirst = szFirst;
    m_szSecond = szSecond;
    m_byKind = byKind;
    m_pFont = pFont;
    m_dwFlags = dwFlags;
    m_dwColor = dwColor;
    m_fSize = fSize;
    m_fLineHeight = fLineHeight;
    m_ppLabels = ppLabels ? ppLabels : g_aszLabels;
    // Without a font the sizes and vertices of the previous layout stay, and Draw shows no text or
    // buttons.
    if (!pFont)
        return;

    const float s = fSize, c = fLineHeight;
    pFont->MeasureText(m_afFirstSize, szFirst, s, c);
    // One text size of room on either side; element 0 is the width, element 1 the height.
    m_afFirstSize[0] += 2.0f * s;
    pFont->MeasureText(m_afSecondSize, szSecond, s, c);
    m_afSecondSize[0] += 2.0f * s;

    // A kind above 3 keeps the size of the previous layout (and measures no labels: there are
    // only four slots); its corner still follows this text size.
    m_fCorner = Larger(s, c);
    if (byKind < MSGBOX_MAX_BUTTONS)
    {
        float fWidest = Larger(m_afFirstSize[0], m_afSecondSize[0]);
        float fLabels = 0.0f;
        for (uint32_t i = 0; i <= byKind; ++i)
        {
            pFont->MeasureText(m_afLabelSize[i], m_ppLabels[i], s, c);
            fWidest = Larger(fWidest, m_afLabelSize[i][0]);
            fLabels += m_afLabelSize[i][1];
        }
        m_fBoxWidth = 2.0f * s + fWidest;
        // Must agree with FirstLineDown, SecondLineDown and ButtonDown, which spend one corner and
        // 4 + 2 * kind line heights on gaps; the rest stays free below the last label. With kind 1
        // and s, c and each text height 20: 9 * 20 + 20 + 20 + 40 = 260.
        m_fBoxHeight = (7.0f + 2.0f * (float)byKind) * c + m_afFirstSize[1] + m_afSecondSize[1] + fLabels;
    }

    // The pictures take only the alpha of dwColor; its red, green and blue colour the text in
    // DrawBody.
    const uint32_t dwFrameColor = dwColor | 0x00FFFFFF;
    const float k = m_fCorner;
    const float L = -0.5f * m_fBoxWidth, R = 0.5f * m_fBoxWidth, T = -0.5f * m_fBoxHeight, B = 0.5f * m_fBoxHeight;
    const float afAcross[4] = {L, L + k, R - k, R};
    const float afDown[4] = {T, T + k, B - k, B};
    if (m_pFrame)
    {
        m_pFrame->Lock();
        for (uint32_t row = 0; row < 3; ++row)
            for (uint32_t col = 0; col < 3; ++col)
            {
                // Row by row, the order in which MakeQuads gave out the pictures.
                const uint32_t i = 3 * row + col;
                const float afCorner[4][4] = {{afAcross[col], afDown[row], 0.0f, 0.0f},
                                              {afAcross[col + 1], afDown[row], 1.0f, 0.0f},
                                              {afAcross[col], afDown[row + 1], 0.0f, 1.0f},
                                              {afAcross[col + 1], afDown[row + 1], 1.0f, 1.0f}};
                for (uint32_t v = 0; v < 4; ++v)
                {
                    float x, y;
                    BoxOffset(afCorner[v][0], afCorner[v][1], &x, &y);
                    m_pFrame->SetVertex(4 * i + v, x, y, 0.0f, dwFrameColor, afCorner[v][2], afCorner[v][3], 0.0f,
                                        0.0f, 0.0f, 0);
                }
            }
        m_pFrame->Unlock(false);
    }

    float fLabelHeight = 0.0f;
    for (uint32_t i = 0; i < MSGBOX_MAX_BUTTONS; ++i)
        fLabelHeight = Larger(fLabelHeight, m_afLabelSize[i][1]);
    // One line height above and below the tallest label, and half a corner in from each side of
    // the box, the same width that TrackButton tests.
    LayoutStrip(m_pButtons, m_fBoxWidth - k, 2.0f * c + fLabelHeight, dwFrameColor);
    // Everything but the backdrop starts invisible; the next Update with the animation running
    // raises the alphas, so a new layout goes together with Open.
    if (m_pBackground)
        m_pBackground->SetAlpha(0);
    if (m_pFrame)
        m_pFrame->SetAlpha(0);
    if (m_pButtons)
        m_pButtons->SetAlpha(0);
}

void CMessageBox::Show(const wchar_t *szFirst, const wchar_t *szSecond, uint8_t byKind, CFontTTF *pFont,
                       uint32_t dwFlags, uint32_t dwColor, float fSize, float fLineHeight,
                       const wchar_t *const *ppLabels)
{
    LayoutBox(szFirst, szSecond, byKind, pFont, dwFlags, dwColor, fSize, fLineHeight, ppLabels);
}

void CMessageBox::FitToCopy(C3DObject *pQuad, const C3DTexture *pCopy)
{
    // The window may have changed size since the box was made: the quad shows the copy at the
    // size the picture had when it was taken.
    if (!pQuad || !pCopy->m_wWidth || !pCopy->m_wHeight)
        return;
    float uv[8];
    BackdropTexCoords(m_pContext, pCopy->m_wWidth, pCopy->m_wHeight, uv);
    pQuad->Lock();
    for (uint32_t i = 0; i < 4; ++i)
        pQuad->SetVertexTexCoord(i, uv + 2 * i);
    pQuad->Unlock(false);
}

KRESULT CMessageBox::Open()
{
    // Only resets the state; the copying is left to TakeBackdrop. The animation starts even when
    // K_FAIL reports that there is no copy texture.
    m_fProgress = 0.0f;
    m_bClosing = 0;
    m_byPressed = MSGBOX_NONE_PRESSED;
    m_bAnimating = 1;
    m_bBaked = 0;
    m_bBackdropPending = 1;
    return m_pCopyTexture ? K_OK : K_FAIL;
}

KRESULT CMessageBox::TakeBackdrop()
{
    m_bBackdropPending = 0;
    if (!m_pCopyTexture)
        return K_FAIL;
    // Has to run while the framebuffer shows the screen behind and before Draw paints the box, or
    // the box would be in its own backdrop.
    const KRESULT r = m_pCopyTexture->CopyFromFramebuffer(0);
    if (!KFailed(r))
        FitToCopy(m_pBackdrop, m_pCopyTexture);
    return r;
}

void CMessageBox::Close()
{
    // The fade out starts from 1 even if the box was still opening. The baked layer is dropped
    // because background and frame must fade over the backdrop.
    m_bClosing = 1;
    m_fProgress = 1.0f;
    m_bAnimating = 1;
    m_bBaked = 0;
}

// The closing test is needed because Open also starts from progress 0.
int32_t CMessageBox::IsFinished() { return m_bClosing && m_fProgress == 0.0f ? 1 : 0; }

uint8_t CMessageBox::GetKind() { return m_byKind; }

// The index stays after the stylus lifts and throughout closing, so it can be read once the box
// has finished; Open resets it.
uint8_t CMessageBox::GetPressed() { return m_byPressed; }

float CMessageBox::TextAlpha() const
{
    // Follows the progress alone, not the alpha of m_dwColor, and is at least 1: progress 0 gives
    // 1, 0.5 gives 127.
    uint32_t dwAlpha = (uint32_t)(int32_t)(m_fProgress * 255.0f) & 0xFF;
    return (float)(dwAlpha ? dwAlpha : 1);
}

void CMessageBox::SetStripTranslation(C3DObject *pObject, float fAcross, float fDown)
{
    float x, y;
    BoxOffset(fAcross, fDown, &x, &y);
    m_pContext->m_pMath->MatrixSetTranslationXYZ(pObject->m_pMatrix, x, y, 0.0f);
}

void CMessageBox::DrawBody(uint32_t *pTextColor, uint8_t *pTextFlags)
{
    *pTextColor = (m_dwColor & 0x00FFFFFF) | ((uint32_t)TextAlpha() << 24);
    *pTextFlags = (uint8_t)(TEXT_CENTER_H | TEXT_CENTER_V | (IsLandscape() ? TEXT_LANDSCAPE : 0));
    // The baked picture holds backdrop, background and frame in one. The text colour and flags
    // above are set first, since Draw needs them on this path too.
    if (m_bBaked)
    {
        m_pBaked->Draw(-1);
        return;
    }
    C3DMath *pMath = m_pContext->m_pMath;
    m_pBackdrop->Draw(-1);
    m_pBackground->Draw(-1);
    float *pMatrix = m_pFrame->m_pMatrix;
    // Clears the scale of the previous frame. The vertices lie around the origin, so the frame
    // grows from the screen centre; when closing it keeps its full size and only fades.
    pMath->MatrixIdentity(pMatrix);
    pMath->MatrixSetTranslationXYZ(pMatrix, 0.5f * (float)m_pContext->m_wWidth, 0.5f * (float)m_pContext->m_wHeight,
                                   0.0f);
    if (!m_bClosing)
        pMath->MatrixScaleUniform(pMatrix, Bounce(m_fProgress));
    m_pFrame->Draw(-1);
    // Still, the copy, the background and the frame stay as they are until the box moves again:
    // they are copied once, and then drawn as one opaque layer.
    if (!m_bAnimating && !m_bClosing && m_pBaked && m_pBakedTexture &&
        !KFailed(m_pBakedTexture->CopyFromFramebuffer(0)))
    {
        // At this point Draw has not yet added buttons and labels, so the copy is free of them and
        // a button can still change its look. If the copying fails, m_bBaked stays 0 and the next
        // Draw tries again.
        FitToCopy(m_pBaked, m_pBakedTexture);
        m_bBaked = 1;
    }
}

bool CMessageBox::TrackButton(uint8_t byIndex, float fDown, float fLabelHeight)
{
    float fAcross, fStylusDown;
    StylusToBox(&fAcross, &fStylusDown);
    // fDown is the centre of the button. With label height and line height 20 the stylus counts
    // from 30 above to 30 below it; a box 200 wide with corner 20 gives 90 to either side.
    const float c = m_fLineHeight, fHalfWidth = 0.5f * m_fBoxWidth - 0.5f * m_fCorner;
    const bool bInside = fDown - fLabelHeight - 0.5f * c < fStylusDown && fStylusDown < fDown + fLabelHeight + 0.5f * c &&
                         -fHalfWidth < fAcross && fAcross < fHalfWidth;
    // Lifting the stylus inside keeps the press, sliding off takes it back, and sliding on with
    // the stylus down sets it. Nothing changes while closing.
    if (bInside)
    {
        if (InputOf(m_pContext).abButtonDown[0] && !m_bClosing)
            m_byPressed = byIndex;
    }
    else if (m_byPressed == byIndex && !m_bClosing)
        m_byPressed = MSGBOX_NONE_PRESSED;
    return bInside;
}

void CMessageBox::DrawButton(uint8_t byIndex, float fDown)
{
    // All buttons share one strip object, so its place and lighting flag are set anew before each
    // draw; otherwise a button would inherit the pressed look of the one before.
    SetStripTranslation(m_pButtons, 0.0f, fDown);
    if (m_byPressed == byIndex)
        m_pButtons->m_dwRenderFlags |= RENDER_LIGHTING;
    else
        m_pButtons->m_dwRenderFlags &= ~RENDER_LIGHTING;
    m_pButtons->Draw(-1);
}

void CMessageBox::DrawLabel(const wchar_t *szText, float fAcross, float fDown, uint32_t dwColor, uint8_t byFlags)
{
    // Stays in box axes, unlike the strips; byFlags carries TEXT_LANDSCAPE to the font.
    const float afPosition[3] = {fAcross, fDown, 0.0f};
    float afPen[3];
    m_pFont->DrawText(afPen, szText, afPosition, byFlags, dwColor, m_fSize, m_fLineHeight, nullptr, nullptr, 0);
}

void CMessageBox::Draw()
{
    if (!m_pFrame || !m_pButtons || !m_pBackground || !m_pBackdrop)
        return;
    uint32_t dwColor;
    uint8_t byFlags;
    DrawBody(&dwColor, &byFlags);
    // A kind above 3 shows only the body, without texts or buttons.
    if (!m_pFont || m_byKind >= MSGBOX_MAX_BUTTONS)
        return;

    DrawLabel(m_szFirst, 0.0f, FirstLineDown(), dwColor, byFlags);
    DrawLabel(m_szSecond, 0.0f, SecondLineDown(), dwColor, byFlags);
    for (uint8_t i = 0; i <= m_byKind; ++i)
    {
        // The strip goes first, so that its label lies on top.
        const float y = ButtonDown(i);
        DrawButton(i, y);
        DrawLabel(m_ppLabels[i], 0.0f, y, dwColor, byFlags);
    }
}

float CMessageBox::FirstLineDown() const
{
    // Centre of the first text: top edge, corner, one line height, half the text. In the example
    // of LayoutBox: -130 + 20 + 20 + 10 = -80.
    return 0.5f * m_afFirstSize[1] - 0.5f * m_fBoxHeight + m_fLineHeight + m_fCorner;
}

float CMessageBox::SecondLineDown() const
{
    return FirstLineDown() + 0.5f * (m_afFirstSize[1] + m_afSecondSize[1]) + m_fLineHeight;
}

float CMessageBox::ButtonDown(uint8_t byIndex) const
{
    const float c = m_fLineHeight;
    // Centres lie half of both neighbouring heights plus the gap apart. Continuing the example,
    // the second text is at -40, button 0 at -40 + 20 + 40 = 20 and button 1 at 80. The loop bound
    // keeps the index within the four slots.
    float y = SecondLineDown() + 0.5f * (m_afSecondSize[1] + m_afLabelSize[0][1]) + 2.0f * c;
    for (uint8_t i = 1; i <= byIndex && i < MSGBOX_MAX_BUTTONS; ++i)
        y += 0.5f * (m_afLabelSize[i - 1][1] + m_afLabelSize[i][1]) + 2.0f * c;
    return y;
}

bool CMessageBox::GetButtonPoint(uint8_t byIndex, float *pX, float *pY) const
{
    // Gives the screen pixel at a button's centre, and false for a button the kind does not have.
    // On a 320 x 480 screen a button 20 down is at (160, 260) in portrait and (180, 240) in
    // landscape.
    if (byIndex > m_byKind || !m_pContext)
        return false;
    float x, y;
    BoxOffset(0.0f, ButtonDown(byIndex), &x, &y);
    *pX = 0.5f * (float)m_pContext->m_wWidth + x;
    *pY = 0.5f * (float)m_pContext->m_wHeight + y;
    return true;
}
