#include "engine/ui/TextDemoScene.h"

#include <cwchar>

#include "engine/text/CFontTTF.h"
#include "engine/ui/CMessageBox.h"
#include "core/CWorldContext.h"

namespace
{
// Each text in the table starts with its byFlags value in decimal, so a line in the picture can be
// traced to its row; change both together.
struct SDemoLine
{
    uint8_t byFlags;
    float x, y; // landscape position
    const wchar_t *szText;
};

// Landscape positions on the logical screen (480 along, 320 across).
const SDemoLine g_aLines[] = {
    {12, -12, 8, L"12 right"},
    {40, 12, 8, L"40 shadow"},
    {41, 0, 44, L"41 centred, shadow"},
    {57, 0, 80, L"57 centred, inflate (no table)"},
    {105, 0, 116, L"105 touch margin (touched)"},
    {121, 0, 152, L"121 touch, inflate"},
    {43, 0, 40, L"43 centred both ways"},
    {59, 0, 76, L"59 centred both, inflate"},
    {122, 12, 112, L"122 centred down,\nleft, two lines"},
};

const wchar_t *const g_aszLabels[] = {L"OK", L"YES", L"NO", L"CANCEL"};
} // namespace

void TextDemoFrame(CWorldContext *c, CFontTTF *pFont, CMessageBox *pBox, uint32_t dwFrame)
{
    if (!c || !pFont)
        return;
    const float fSize = 20.0f;
    float afPen[3];
    for (const SDemoLine &line : g_aLines)
    {
        const float afPos[3] = {line.x, line.y, 0.0f};
        // The touched line gets a touch point inside its box: its margin reaches 0.75 of its
        // height above it, where the point is.
        float afTouch[2];
        const float *pTouch = nullptr;
        if (line.byFlags == 105)
        {
            afTouch[0] = line.y - 0.5f * fSize;
            afTouch[1] = 0.5f * (float)c->m_wHeight;
            pTouch = afTouch;
        }
        pFont->DrawText(afPen, line.szText, afPos, line.byFlags, 0xFFD8D800, fSize, fSize, pTouch, nullptr, 0);
    }
    // A small line as the board's counts use, and one turned line.
    const float afSmall[3] = {-12, 300, 0};
    pFont->DrawText(afPen, L"12 small: 15 points", afSmall, 12, 0xFFFFFFFF, 15, 15, nullptr, nullptr, 0);
    const float fAngle = 0.05f;
    const float afTurned[3] = {190, 22, 0};
    pFont->DrawText(afPen, L"rotate 0.05", afTurned, TEXT_LANDSCAPE | TEXT_ROTATE, 0xFF80FF80, 15, 15, nullptr,
                    &fAngle, 0);

    if (!pBox)
        return;
    if (dwFrame == TEXT_DEMO_OPEN_FRAME)
    {
        pBox->Show(L"Do you want to end", L"the game in progress?", 1, pFont, 8, 0xBFFFFF00, 15, 15, &g_aszLabels[1]);
        pBox->Open();
        // Over the lines drawn so far in this frame.
        pBox->TakeBackdrop();
    }
    if (dwFrame >= TEXT_DEMO_OPEN_FRAME)
    {
        pBox->Update();
        pBox->Draw();
    }
}

void TextDemoNextFrame(CWorldContext *pContext, CFontTTF *pFont, CMessageBox *pBox)
{
    // One count shared by all callers. It advances even when TextDemoFrame returns early, so the
    // font and box must be there at count 10 for the box to open.
    static uint32_t s_dwFrame = 0;
    TextDemoFrame(pContext, pFont, pBox, s_dwFrame++);
}
