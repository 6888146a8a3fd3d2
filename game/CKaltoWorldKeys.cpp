// Play from the keyboard. A key never decides anything of its own: on the menu screens it moves
// the focus or makes a button act through the same call a tap goes through (HitTextButton,
// HitSpriteButton), on the board it chooses a hole through the rules' own selection, and in a
// dialog it presses the box's button by holding the stylus on it for a frame, as a tap does.
#include <cstring>
#include <cwchar>

#include "engine/C3DMath.h"
#include "engine/gles/C3DObject.h"
#include "engine/text/CFontTTF.h"
#include "engine/ui/CMessageBox.h"
#include "game/CKaltoWorld.h"

#include "game/KaltoSearch.h"
#include "game/KaltoTables.h"
#include "game/KaltoBoard.h"
#include "platform/Platform.h"
#include "core/Log.h"

namespace
{
const float VOLUME_STEP = 10.0f;
const float VOLUME_MAXIMUM = 100.0f;

bool IsDigitKey(uint32_t dwKey, int *pDigit)
{
    if (dwKey >= '0' && dwKey <= '9')
        *pDigit = (int)(dwKey - '0');
    else if (dwKey >= VK_NUMPAD0 && dwKey <= VK_NUMPAD0 + 9)
        *pDigit = (int)(dwKey - VK_NUMPAD0);
    else
        return false;
    return true;
}
} // namespace

bool CKaltoWorld::IsNameEntry() const
{
    return !m_Replay.IsOpen() && m_Flow.Screen() == KALTO_SCREEN_END && m_Flow.OnePlayer() && m_Rules.NewRecord() != KALTO_NO_RECORD;
}

void CKaltoWorld::OnKeyDown(const SMessage &msg)
{
    const uint32_t dwKey = msg.wParam;
    const bool bRepeat = (msg.lParam & KEY_WAS_DOWN) != 0;
    if (dwKey == VK_SHIFT)
    {
        m_bShiftDown = 1;
        return;
    }
    if (dwKey == VK_CONTROL)
    {
        m_bControlDown = 1;
        return;
    }
    if (dwKey == VK_F11)
    {
        if (!bRepeat)
            PlatformToggleFullScreen(msg.hWnd);
        return;
    }
    // M mutes and unmutes anywhere but in a name, which it types.
    if (dwKey == 'M' && !IsNameEntry() && !m_bControlDown)
    {
        if (!bRepeat)
            ToggleMute();
        return;
    }
    // From now on the keyboard leads: the focus shows and the fading touch marker goes.
    m_bShowFocus = 1;
    m_fTouchAlpha = 0.0f;
    if (m_nDialog != KALTO_DIALOG_NONE || m_bVolumeDialog)
        OnDialogKey(dwKey, bRepeat);
    else if (m_Rules.IsPlayPhase())
        OnBoardKey(dwKey, bRepeat);
    else
        OnScreenKey(dwKey, bRepeat);
}

void CKaltoWorld::OnDialogKey(uint32_t dwKey, bool bRepeat)
{
    if (m_nDialog != KALTO_DIALOG_NONE)
    {
        // A held key must not answer the next question as well.
        if (bRepeat || !m_pMessageBox)
            return;
        const SKaltoDialog *pDialog = KaltoDialog(m_nDialog);
        if (!pDialog)
            return;
        for (uint8_t b = 0; b < pDialog->nButtons; ++b)
        {
            const SKaltoDialogButton &button = pDialog->aButtons[b];
            float x = 0.0f, y = 0.0f;
            if ((dwKey == button.adwKeys[0] || dwKey == button.adwKeys[1]) &&
                m_pMessageBox->GetButtonPoint(b, &x, &y))
            {
                PressAt(x, y);
                break;
            }
        }
        return;
    }
    if (!m_pVolumeDialog)
        return;
    CMessageBoxSlider *pSlider = m_pVolumeDialog;
    float x = 0.0f, y = 0.0f;
    if (dwKey == VK_LEFT || dwKey == VK_RIGHT)
    {
        // Held on the track where the knob stands one step further, the knob goes there.
        float fValue = pSlider->GetValue() + (dwKey == VK_RIGHT ? VOLUME_STEP : -VOLUME_STEP);
        fValue = fValue < 0.0f ? 0.0f : fValue > VOLUME_MAXIMUM ? VOLUME_MAXIMUM : fValue;
        const float fTravel = pSlider->GetTravel();
        const float fAcross = fTravel * (2.0f * fValue / VOLUME_MAXIMUM - 1.0f);
        // The box is laid out landscape: across its lines runs up the portrait screen.
        if (pSlider->GetButtonPoint(0, &x, &y))
            PressAt(x, y - fAcross);
    }
    else if ((dwKey == VK_RETURN || dwKey == VK_SPACE || dwKey == VK_ESCAPE) && !bRepeat &&
             pSlider->GetButtonPoint(1, &x, &y))
        PressAt(x, y);
}

void CKaltoWorld::OnBoardKey(uint32_t dwKey, bool bRepeat)
{
    int nDigit = 0;
    if (dwKey == VK_ESCAPE)
    {
        if (!bRepeat)
            m_byKeyShortcut = KALTO_KEY_BACK;
        return;
    }
    if (dwKey == VK_LEFT || dwKey == VK_RIGHT)
    {
        MoveHoleFocus(dwKey == VK_RIGHT ? 1 : -1);
        return;
    }
    if (bRepeat)
        return;
    if (m_bControlDown && dwKey == 'S')
    {
        m_bKeepAsked = 1;
        return;
    }
    if (m_bControlDown && ((dwKey == 'Z' && m_bShiftDown) || dwKey == 'Y'))
    {
        Redo();
        return;
    }
    if (dwKey == VK_BACK || (dwKey == 'Z' && m_bControlDown))
    {
        TakeBack();
        return;
    }
    if (dwKey == 'H')
    {
        AskHint();
        return;
    }
    int nHole = -1;
    if (IsDigitKey(dwKey, &nDigit) && nDigit >= 1 && nDigit <= KALTO_SIDE_HOLES)
        // The mover's holes from the left as the mover sees them: player one's 6 to 11 along the
        // near side, player two's 0 to 5 along the far side.
        nHole = (m_Rules.TurnPlayerOne() ? KALTO_SIDE_HOLES : 0) + nDigit - 1;
    else if (dwKey == VK_RETURN || dwKey == VK_SPACE)
        nHole = GetFocusHole();
    // The rules refuse a hole that may not be played, and every hole on the computer's turn.
    if (nHole >= 0 && m_Rules.SelectHole(nHole))
        m_nFocusHole = nHole;
}

void CKaltoWorld::TakeBack()
{
    if (m_Rules.TakeBack())
        ForgetBoardMarks();
}

void CKaltoWorld::Redo()
{
    if (m_Rules.Redo())
        ForgetBoardMarks();
}

void CKaltoWorld::ForgetBoardMarks()
{
    // The hint and the focus spoke of the board that was.
    m_Hint.Cancel();
    m_eAsked = KALTO_ASKED_NONE;
    m_nHintHole = -1;
    m_nFocusHole = -1;
    SaveProgress();
}

void CKaltoWorld::AskHint()
{
    // Against the computer. During the computer's turn (or a move being sown) it is kept, and
    // asked when the person's turn comes.
    if (!m_Flow.OnePlayer() || !m_Rules.IsPlayPhase() || m_Rules.Phase() == KALTO_PHASE_GAME_OVER)
        return;
    if (m_Rules.Phase() != KALTO_PHASE_AWAIT_MOVE || !m_Rules.IsPersonTurn())
    {
        m_bHintPending = 1;
        return;
    }
    m_bHintPending = 0;
    // The search runs while the frames go on.
    if (m_nHintHole >= 0 || (m_eAsked == KALTO_ASKED_HINT && m_Hint.IsThinking()))
        return;
    KeepTables(m_Rules.RuleSet());
    const std::vector<SKaltoPosition> line = KaltoSinceLastCapture(m_Rules.History());
    if (!m_Hint.Ask(m_Rules.Position().Get(), &line))
        return;
    m_eAsked = KALTO_ASKED_HINT;
    m_Rules.NoteHint();
    SaveProgress();
}

bool CKaltoWorld::AskExpertMove()
{
    const SKaltoPosition pos = m_Rules.Position().Get();
    if (m_eAsked == KALTO_ASKED_MOVE && memcmp(&pos, &m_AskedPosition, sizeof(pos)) == 0)
        return true;
    KeepTables(m_Rules.RuleSet());
    const std::vector<SKaltoPosition> line = KaltoSinceLastCapture(m_Rules.History());
    m_eAsked = KALTO_ASKED_NONE;
    if (!m_Hint.Ask(pos, &line))
        return false;
    m_eAsked = KALTO_ASKED_MOVE;
    m_AskedPosition = pos;
    return true;
}

uint32_t CKaltoWorld::ExpertMoves()
{
    if (!AskExpertMove())
        return KALTO_NO_EXPERT;
    const uint32_t dwMoves = m_Hint.PollMoves();
    if (dwMoves)
        m_eAsked = KALTO_ASKED_NONE;
    return dwMoves;
}

void CKaltoWorld::KeepTables(int nRules)
{
    if (nRules < 0 || nRules >= KALTO_RULES_COUNT || m_aTableKeepers[nRules].IsStarted() ||
        !CKaltoTableKeeper::Available())
        return;
    // Four threads build the tables in some 15-25 s, and leave the rest of the machine to the
    // game and the expert's search.
    const int nThreads = std::max(1, std::min(4, (int)std::thread::hardware_concurrency()));
    m_aTableKeepers[nRules].Start(m_aTablesFolders, m_nTablesToBuild, nRules, nThreads, GetContext()->m_szLogFile);
}

int CKaltoWorld::TablesBuilt() const
{
    if (!m_Flow.OnePlayer() || (m_Flow.Difficulty() != KALTO_LEVEL_EXPERT && !(m_Rules.NoRecord() & KALTO_NO_RECORD_HINT)))
        return -1;
    int nPercent = -1;
    for (const CKaltoTableKeeper &keeper : m_aTableKeepers)
        nPercent = std::max(nPercent, keeper.BuildPercent());
    return nPercent;
}

void CKaltoWorld::TakeTables()
{
    for (CKaltoTableKeeper &keeper : m_aTableKeepers)
        if (std::unique_ptr<CKaltoTables> pTables = keeper.TakeTables())
            m_Hint.OfferTables(std::move(pTables));
}

void CKaltoWorld::UpdateHint()
{
    TakeTables();
    if (m_nTablesNoted != m_Hint.TablesSeeds() && m_Hint.TablesSeeds() >= 0)
    {
        m_nTablesNoted = m_Hint.TablesSeeds();
        LogMessage(GetContext()->m_szLogFile, 1, L"# CKaltoWorld the expert uses the endgame tables of %d seeds\n",
                   m_nTablesNoted);
    }
    const bool bAwait = m_Rules.Phase() == KALTO_PHASE_AWAIT_MOVE;
    // The expert's own move is searched from the start of its turn, through the pause.
    if (bAwait && m_Flow.OnePlayer() && !m_Rules.IsPersonTurn() && m_Flow.Difficulty() == KALTO_LEVEL_EXPERT)
        AskExpertMove();
    const bool bStands = bAwait && m_Rules.IsPersonTurn();
    if (!bStands)
    {
        if (m_eAsked == KALTO_ASKED_HINT)
        {
            m_Hint.Cancel();
            m_eAsked = KALTO_ASKED_NONE;
        }
        m_nHintHole = -1;
        return;
    }
    if (m_bHintPending)
        AskHint();
    const int nHole = m_eAsked == KALTO_ASKED_HINT ? m_Hint.Poll() : KALTO_NO_HOLE;
    if (nHole != KALTO_NO_HOLE && m_nHintHole < 0 && m_Rules.CanSelectHole(nHole))
    {
        // The keys' ring goes there too, so Enter plays the hint.
        m_nHintHole = nHole;
        m_nFocusHole = nHole;
    }
}

void CKaltoWorld::DrawHintRing()
{
    CWorldContext *c = GetContext();
    if (m_nHintHole < 0 || !m_pHintRing || !c->m_pMath)
        return;
    const float *vPos = m_Look.avHole[m_nHintHole];
    c->m_pMath->MatrixSetTranslationXYZ(m_pHintRing->m_matWorld, vPos[0], vPos[1], 0.0f);
    m_pHintRing->Draw(-1);
}

int CKaltoWorld::GetFocusHole() const
{
    if (m_nFocusHole >= 0 && m_Rules.CanSelectHole(m_nFocusHole))
        return m_nFocusHole;
    const int nFirst = m_Rules.TurnPlayerOne() ? KALTO_SIDE_HOLES : 0;
    for (int h = nFirst; h < nFirst + KALTO_SIDE_HOLES; ++h)
        if (m_Rules.CanSelectHole(h))
            return h;
    return -1;
}

void CKaltoWorld::MoveHoleFocus(int nStep)
{
    const int nFrom = GetFocusHole();
    if (nFrom < 0)
        return;
    const int nFirst = m_Rules.TurnPlayerOne() ? KALTO_SIDE_HOLES : 0;
    int h = nFrom;
    for (int i = 0; i < KALTO_SIDE_HOLES; ++i)
    {
        h = nFirst + ((h - nFirst + nStep) % KALTO_SIDE_HOLES + KALTO_SIDE_HOLES) % KALTO_SIDE_HOLES;
        if (m_Rules.CanSelectHole(h))
            break;
    }
    m_nFocusHole = h;
}

void CKaltoWorld::OnScreenKey(uint32_t dwKey, bool bRepeat)
{
    const SFocusItem *pFocused = m_Focus.Focused();
    // On the name entry the characters' spinners take the arrows, and Enter takes the name.
    const bool bOnSpinner = IsNameEntry() && (!pFocused || pFocused->byKind == KALTO_FOCUS_TEXT);
    switch (dwKey)
    {
    case VK_TAB:
        m_Focus.Move(m_bShiftDown ? -1 : 1);
        break;
    case VK_UP:
    case VK_DOWN:
        if (IsNameEntry())
            m_byKeyShortcut = dwKey == VK_UP ? KALTO_KEY_UP : KALTO_KEY_DOWN;
        else
            m_Focus.Move(dwKey == VK_UP ? -1 : 1);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        m_byKeyShortcut = dwKey == VK_LEFT ? KALTO_KEY_LEFT : KALTO_KEY_RIGHT;
        break;
    case VK_BACK:
        // In the name, back to the character before, as in any text field.
        if (IsNameEntry())
            m_byKeyShortcut = KALTO_KEY_LEFT;
        break;
    case VK_RETURN:
    case VK_SPACE:
        if (bRepeat)
            break;
        // Space on a spinner is a character (WM_CHAR).
        if (bOnSpinner && dwKey == VK_RETURN)
            m_byKeyShortcut = KALTO_KEY_BACK;
        else if (!bOnSpinner)
            m_bKeyActivate = 1;
        break;
    case VK_ESCAPE:
        if (!bRepeat)
            m_byKeyShortcut = KALTO_KEY_BACK;
        break;
    default:
        break;
    }
}

void CKaltoWorld::OnCharacter(wchar_t ch)
{
    if (!IsNameEntry() || m_nDialog != KALTO_DIALOG_NONE)
        return;
    if (ch >= L'a' && ch <= L'z')
        ch = (wchar_t)(ch - L'a' + L'A');
    if ((ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9') || ch == L' ')
        m_chKeyTyped = ch;
}

void CKaltoWorld::SpinnerKeys(int nChar)
{
    const int nEntry = RecordEntry();
    if (nEntry < 0 || nChar >= 3 || !m_Focus.IsFocused((uint8_t)(KALTO_ID_SPINNER + nChar)))
        return;
    const uint32_t dwEntry = (uint32_t)nEntry;
    if (m_chKeyTyped)
    {
        m_Rules.SetScoreNameChar(dwEntry, nChar, m_chKeyTyped);
        m_chKeyTyped = 0;
        m_Focus.Move(1);
        return;
    }
    switch (m_byKeyShortcut)
    {
    case KALTO_KEY_UP:
    case KALTO_KEY_DOWN:
        // Up is the arrow drawn above the character (a step back), Down the one below it.
        StepSpinner(dwEntry, nChar, m_byKeyShortcut == KALTO_KEY_DOWN);
        break;
    case KALTO_KEY_LEFT:
        if (nChar > 0)
            m_Focus.Set((uint8_t)(KALTO_ID_SPINNER + nChar - 1));
        break;
    case KALTO_KEY_RIGHT:
        m_Focus.Move(1);
        break;
    default:
        return;
    }
    m_byKeyShortcut = KALTO_KEY_NONE;
}

bool CKaltoWorld::TakeKey(bool bFocused, uint8_t byShortcut)
{
    if (byShortcut != KALTO_KEY_NONE && byShortcut == m_byKeyShortcut)
    {
        m_byKeyShortcut = KALTO_KEY_NONE;
        return true;
    }
    if (bFocused && m_bKeyActivate)
    {
        m_bKeyActivate = 0;
        return true;
    }
    return false;
}

void CKaltoWorld::TextBox(const wchar_t *szText, float x, float y, uint8_t byFlags, float fSize,
                          SFocusItem *pItem) const
{
    // As DrawText places a landscape text: along the screen's height, across its width.
    const CWorldContext *c = GetContext();
    float afSize[3] = {0, 0, 0};
    m_pFont->MeasureText(afSize, szText, fSize, fSize);
    const float fAlong = (float)c->m_wHeight, fAcross = (float)c->m_wWidth;
    float fLeft = x;
    if (byFlags & TEXT_CENTER_H)
        fLeft += (fAlong - afSize[0]) * 0.5f;
    else if (byFlags & TEXT_RIGHT)
        fLeft += fAlong - afSize[0];
    const float fTop = (byFlags & TEXT_CENTER_V) ? y + (fAcross - afSize[1]) * 0.5f : y;
    *pItem = SFocusItem{fLeft, fTop, fLeft + afSize[0], fTop + afSize[1], x, y, KALTO_FOCUS_TEXT, 0};
}

void CKaltoWorld::PressAt(float x, float y)
{
    m_Input.fStylusX = x;
    m_Input.fStylusY = y;
    m_Input.abButtonDown[0] = 1;
    m_Input.abButtonPressed[0] = 1;
    m_bKeyPress = 1;
}

void CKaltoWorld::ReleaseKeyPress()
{
    if (!m_bKeyPress)
        return;
    m_bKeyPress = 0;
    m_Input.abButtonDown[0] = 0;
    m_Input.abButtonReleased[0] = 1;
}

void CKaltoWorld::DrawFocusRing()
{
    CWorldContext *c = GetContext();
    float x = 0.0f, y = 0.0f, fScale = 1.0f;
    if (m_Rules.IsPlayPhase())
    {
        const int nHole = GetFocusHole();
        if (nHole < 0)
            return;
        x = m_Look.avHole[nHole][0];
        y = m_Look.avHole[nHole][1];
    }
    else
    {
        // A sprite has the ring on it; a text (brightened as well) has it just before its start,
        // on the line's middle, so every screen marks its focus the same way.
        const SFocusItem *p = m_Focus.Focused();
        if (!p)
            return;
        x = p->fAnchorX;
        y = p->fAnchorY;
        if (p->byKind != KALTO_FOCUS_SPRITE)
        {
            // Landscape (along, across) is the logical point (across, 480 - along); the ring,
            // smaller, stands just before the first letter.
            fScale = 0.4f;
            x = (p->fTop + p->fBottom) * 0.5f;
            y = KALTO_LOGICAL_HEIGHT - (p->fLeft - 16.0f);
        }
    }
    if (!m_pTouch || !c->m_pMath)
        return;
    float *m = m_pTouch->m_matWorld;
    c->m_pMath->MatrixSetTranslationXYZ(m, x, y, 0.0f);
    m[0] = m[5] = fScale;
    m_pTouch->SetAlpha(255);
    m_pTouch->Draw(-1);
    m[0] = m[5] = 1.0f;
}
