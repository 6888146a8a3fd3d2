/*
 * A message box whose upper button row is a slider. SetRange and SetValue come before Show, which
 * turns the value into a knob position; from then on the position leads, and each tracked update
 * derives the value from it again. The box counts as one with two buttons: row 0 is the track, row
 * 1 the real button, so a pressed index of 0 means the knob is held. Draw only reads the position
 * and the value.
 */
#include <cmath>
#include <cstring>
#include <cwchar>

#include "engine/C3DEngine.h"
#include "engine/gles/C3DObject.h"
#include "engine/text/CFontTTF.h"
#include "engine/ui/CMessageBox.h"
#include "core/CWorldContext.h"

namespace
{
const wchar_t g_szKnob[] = L"<->";
}

CMessageBoxSlider::CMessageBoxSlider(CWorldContext *pContext, C3DEngine *pEngine)
    : CMessageBox(pContext, pEngine), m_fValue(0.0f), m_fMinimum(0.0f), m_fMaximum(0.0f), m_fStep(0.0f),
      m_pKnob(nullptr), m_fKnobPosition(0.0f)
{
    memset(m_afKnobLabelSize, 0, sizeof(m_afKnobLabelSize));
}

CMessageBoxSlider::~CMessageBoxSlider() = default;

KRESULT CMessageBoxSlider::Load(const SMessageBoxTextures *pTextures)
{
    if (KFailed(CMessageBox::Load(pTextures)))
        return K_FAIL;
    // The knob is a second strip made of the same three button pictures.
    return MakeQuads(&m_pKnob, 3, pTextures, DLG_TEX_BUTTON_LEFT);
}

KRESULT CMessageBoxSlider::Unload()
{
    CMessageBox::Unload();
    if (m_pKnob && m_pEngine)
        m_pEngine->DeleteObject(m_pKnob);
    // Cleared so that a second Unload deletes nothing and Draw returns early.
    m_pKnob = nullptr;
    return K_OK;
}

void CMessageBoxSlider::SetAlphas(uint32_t dwFrameAlpha, uint32_t dwOtherAlpha)
{
    CMessageBox::SetAlphas(dwFrameAlpha, dwOtherAlpha);
    if (m_pKnob)
        m_pKnob->SetAlpha(dwOtherAlpha);
}

float CMessageBoxSlider::TrackDown() const
{
    // Distance between row centres: half of both text heights plus two line heights. With heights
    // of 20 and a line height of 15 the track lies 50 below the second line. Tracking and drawing
    // both use this, so the touched area stays on the picture.
    return SecondLineDown() + 0.5f * (m_afSecondSize[1] + m_afLabelSize[0][1]) + 2.0f * m_fLineHeight;
}

float CMessageBoxSlider::SliderButtonDown() const
{
    return TrackDown() + 0.5f * (m_afLabelSize[1][1] + m_afLabelSize[0][1]) + 2.0f * m_fLineHeight;
}

void CMessageBoxSlider::Update() { CMessageBox::Update(); }

void CMessageBoxSlider::TrackStylus()
{
    if (!m_pFont)
        return;
    // The track: held, the knob follows the stylus across.
    TrackButton(0, TrackDown(), m_afLabelSize[0][1]);
    // While the box closes the knob stays put, so the chosen value no longer changes.
    if (m_byPressed == 0 && !m_bClosing)
    {
        float fAcross, fDown;
        StylusToBox(&fAcross, &fDown);
        m_fKnobPosition = fAcross;
    }
    // Runs even when nothing is held, so a SetValue after Show lasts only until the next update.
    // It also limits the raw stylus position to the travel.
    ValueFromPosition();
    TrackButton(1, SliderButtonDown(), m_afLabelSize[1][1]);
}

void CMessageBoxSlider::SetRange(float fMinimum, float fMaximum, float fStep)
{
    m_fMinimum = fMinimum;
    m_fMaximum = fMaximum;
    m_fStep = fStep;
}

void CMessageBoxSlider::SetValue(float fValue) { m_fValue = fValue; }

float CMessageBoxSlider::GetValue() { return m_fValue; }

// The knob's centre moves between minus and plus this distance.
float CMessageBoxSlider::GetTravel() const { return 0.5f * m_fBoxWidth - m_afKnobLabelSize[0]; }

void CMessageBoxSlider::RoundToStep()
{
    // A zero step would make every value NaN; such a slider keeps its values unrounded.
    if (m_fStep == 0.0f)
        return;
    float q = m_fValue / m_fStep;
    // The value comes back from the knob position with float error: a multiple of the step
    // must stay itself, not be rounded up to the next step (which would creep the value up
    // every time the box is drawn).
    const float fNearest = std::round(q);
    if (std::fabs(q - fNearest) < 1e-3f)
        q = fNearest;
    // Rounds away from zero, in steps counted from zero: with step 5, 12 gives 15 and -12 gives
    // -15.
    m_fValue = (m_fValue > 0.0f ? std::ceil(q) : std::floor(q)) * m_fStep;
}

void CMessageBoxSlider::ValueFromPosition()
{
    const float F2 = GetTravel();
    if (m_fKnobPosition > F2)
        m_fKnobPosition = F2;
    if (m_fKnobPosition < -F2)
        m_fKnobPosition = -F2;
    // The exact comparison works because the limit above assigned this very number. Skipping the
    // rounding lets a maximum that is no multiple of the step be reached.
    if (m_fKnobPosition == F2)
    {
        m_fValue = m_fMaximum;
        return;
    }
    // With travel 100, range 0 to 10 and the knob at 50 this gives 10 * 150 / 200 = 7.5, which
    // step 1 rounds to 8.
    m_fValue = F2 != 0.0f ? m_fMinimum + (m_fMaximum - m_fMinimum) * (m_fKnobPosition + F2) / (2.0f * F2) : m_fMinimum;
    RoundToStep();
}

void CMessageBoxSlider::Show(const wchar_t *szFirst, const wchar_t *szSecond, uint8_t byKind, CFontTTF *pFont,
                             uint32_t dwFlags, uint32_t dwColor, float fSize, float fLineHeight,
                             const wchar_t *const *ppLabels)
{
    LayoutBox(szFirst, szSecond, 1, pFont, dwFlags, dwColor, fSize, fLineHeight, ppLabels);
    if (!pFont)
        return;
    pFont->MeasureText(m_afKnobLabelSize, g_szKnob, fSize, fLineHeight);
    LayoutStrip(m_pKnob, m_fCorner + m_afKnobLabelSize[0] + fSize, 2.0f * fLineHeight + m_afKnobLabelSize[1],
                dwColor | 0x00FFFFFF);
    if (m_pKnob)
        m_pKnob->SetAlpha(0);

    const float F2 = GetTravel();
    const float fRange = m_fMaximum - m_fMinimum;
    const float q = fRange != 0.0f ? (m_fValue - m_fMinimum) / fRange : 0.0f;
    // The inverse of ValueFromPosition: a quarter of the range with travel 100 puts the knob at
    // -50.
    m_fKnobPosition = 2.0f * F2 * q - F2;
    if (m_fKnobPosition == F2)
        m_fValue = m_fMaximum;
    else
        RoundToStep();
}

// Guards the swprintf in Draw, which passes a single double: "%d", "%s", "%*f" or a second
// conversion would read an argument of another type or none. "100%%" passes with no conversion.
bool CMessageBoxSlider::IsValueFormat(const wchar_t *szFormat)
{
    if (!szFormat)
        return false;
    int nConversions = 0;
    for (const wchar_t *p = szFormat; *p; ++p)
    {
        if (*p != L'%')
            continue;
        ++p;
        if (*p == L'%')
            continue;
        while (*p && wcschr(L"-+ #0", *p))
            ++p;
        while (*p >= L'0' && *p <= L'9')
            ++p;
        if (*p == L'.')
        {
            ++p;
            while (*p >= L'0' && *p <= L'9')
                ++p;
        }
        if (*p == L'l')
            ++p;
        // The end of the text is tested first, since wcschr also finds the terminating zero and
        // the loop would then step past it.
        if (!*p || !wcschr(L"fFeEgGaA", *p) || ++nConversions > 1)
            return false;
    }
    return true;
}

void CMessageBoxSlider::Draw()
{
    if (!m_pFrame || !m_pButtons || !m_pBackground || !m_pBackdrop || !m_pKnob)
        return;
    uint32_t dwColor;
    uint8_t byFlags;
    DrawBody(&dwColor, &byFlags);
    if (!m_pFont)
        return;

    DrawLabel(m_szFirst, 0.0f, FirstLineDown(), dwColor, byFlags);

    const float yk = TrackDown();
    DrawButton(0, yk);
    // Drawn after the track so that it lies on top.
    SetStripTranslation(m_pKnob, m_fKnobPosition, yk);
    m_pKnob->m_dwRenderFlags |= RENDER_LIGHTING;
    m_pKnob->Draw(-1);
    m_pKnob->m_dwRenderFlags &= ~RENDER_LIGHTING;
    DrawLabel(g_szKnob, m_fKnobPosition, yk, dwColor, byFlags);

    const float yb = SliderButtonDown();
    DrawButton(1, yb);
    DrawLabel(m_ppLabels[0], 0.0f, yb, dwColor, byFlags);

    // The value line: the second text is its format; a text that is not one is shown as it is.
    wchar_t *szLine = m_pContext->m_szText;
    if (IsValueFormat(m_szSecond))
    {
        // A line longer than the buffer fails and is left without its terminator: keep what fits.
        if (swprintf(szLine, K_MAX_PATH, m_szSecond, (double)m_fValue) < 0)
            szLine[K_MAX_PATH - 1] = 0;
    }
    else if (m_szSecond)
    {
        wcsncpy(szLine, m_szSecond, K_MAX_PATH - 1);
        // wcsncpy writes no terminator when the text fills the count.
        szLine[K_MAX_PATH - 1] = 0;
    }
    else
        szLine[0] = 0;
    DrawLabel(szLine, 0.0f, SecondLineDown(), dwColor, byFlags);
}
