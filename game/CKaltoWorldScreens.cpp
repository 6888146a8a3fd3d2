// The menu screens, the rules pages, the high-score tables and the end screen. Each frame the
// screen draws its texts and sprites and, in the same pass, acts on this frame's tap.
#include <cwchar>

#include "engine/text/CFontTTF.h"
#include "engine/ui/CMessageBox.h"
#include "game/CKaltoWorld.h"
#include "platform/Platform.h"

namespace
{
const uint32_t BUTTON_COLOR = 0xFFD8D800;
const uint32_t OTHER_COLOR = 0xFFD8D8D8;
const uint8_t FLAGS_RIGHT = 12;
const uint8_t FLAGS_TITLE = 41;
const uint8_t FLAGS_CENTRED = 43;
const uint8_t FLAGS_LINE = 57;
const uint8_t FLAGS_LINE_CENTRED = 59;
const uint8_t FLAGS_BUTTON = 105;
const uint8_t FLAGS_TAB = 121;
const uint8_t FLAGS_SPINNER = 122;
const float TEXT_SIZE = 20.0f;

const float ARROW_X = 280.0f;
const float ARROW_FORWARD_Y = 35.0f;
const float ARROW_BACK_Y = 440.0f;

const int RULES_PAGES = 6;
const wchar_t *const g_aszRules[RULES_PAGES] = {
    L"The goal of the game\nis to finish with the\nmaximum of seeds\ncollected.\n\nThe board is divided\ninto two "
    L"areas, at\nthe beginning of the\ngame each hole\ncontains 4 seeds.",
    L"Each player takes all\nseeds of one of their\nhole and sow them one\nby one in the\nfollowing holes\nwithout "
    L"resowing in\nthe holes initially\nchose.",
    L"If the last sown hole\ncontains 2 or 3 seeds\nthe player collects\nthe seeds.\n\nThe collection is\npropagated "
    L"behind,\nif the opponent holes\ncontain also 2 or 3\nseeds.",
    L"In addition, the\nplayer is obliged to\nnourish his adversary,\ni.e. at the end of\nthe turn, the opposing\nside "
    L"must contain at\nleast one seed.",
    L"If a blow were to\ntake all seeds of the\nadversary, then the\nblow can be played,\nbut no cature is made.\n\n\"The "
    L"adversary should\nnot be starved.\"",
    L"The game finishes when\none of the players do\nnot have enough seeds\nto sow at its\nadversary.\n\nIn this case, "
    L"the\nadversary gains all\nthe seeds remaining\nin the game.",
};

const wchar_t *const g_aszLevels[3] = {L"easy", L"medium", L"hard"};
const wchar_t *const g_aszPlaces[5] = {L"grass", L"sand", L"bench", L"pontoon", L"rock"};
const float g_afPlaceNameX[5] = {40, -40, 40, -40, 40};
const float g_afPhotoX[5] = {90, 130, 170, 210, 250};
const float g_afPhotoY[5] = {70, 410, 70, 410, 70};
const wchar_t *const g_aszRanks[5] = {L"1st %ls %d", L"2nd %ls %d", L"3rd %ls %d", L"4th %ls %d", L"5th %ls %d"};

// The spinners' cycle: space, "A" to "Z", "0" to "9".
wchar_t NextNameChar(wchar_t ch, bool bForward)
{
    if (bForward)
    {
        if (ch == L' ')
            return L'A';
        if (ch == L'Z')
            return L'0';
        if (ch == L'9')
            return L' ';
        if ((ch >= L'A' && ch < L'Z') || (ch >= L'0' && ch < L'9'))
            return (wchar_t)(ch + 1);
        return L'A';
    }
    if (ch == L'A')
        return L' ';
    if (ch == L' ')
        return L'9';
    if (ch == L'0')
        return L'Z';
    if ((ch > L'A' && ch <= L'Z') || (ch > L'0' && ch <= L'9'))
        return (wchar_t)(ch - 1);
    return L'A';
}
} // namespace

const wchar_t *CKaltoWorld::ResultText(bool bOnePlayer, int a, int b)
{
    if (a == b)
        return L"DRAW...";
    if (bOnePlayer)
        return a > b ? L"YOU WON!" : L"YOU LOST...";
    return a > b ? L"PLAYER ONE WON!" : L"PLAYER TWO WON!";
}

// ---- taps -----------------------------------------------------------------------------------

bool CKaltoWorld::HasTap() const { return GetContext()->m_abButtonPressed[0] != 0; }

void CKaltoWorld::ConsumeTap()
{
    CWorldContext *c = GetContext();
    c->m_abButtonPressed[0] = 0;
    c->m_fStylusX = 0.0f;
    c->m_fStylusY = 0.0f;
}

bool CKaltoWorld::TapWithin(float x, float y, float fHalf) const
{
    const CWorldContext *c = GetContext();
    if (!HasTap())
        return false;
    const float dx = c->m_fStylusX - x, dy = c->m_fStylusY - y;
    return dx > -fHalf && dx < fHalf && dy > -fHalf && dy < fHalf;
}

void CKaltoWorld::PlayTapSound() { m_Rules.PlayRandomSound(KALTO_SOUND_DROP_ONE); }

void CKaltoWorld::Text(const wchar_t *szText, float x, float y, uint8_t byFlags, uint32_t dwColor, float fSize)
{
    if (!m_pFont)
        return;
    float afPen[3];
    const float afPos[3] = {x, y, 0.0f};
    m_pFont->DrawText(afPen, szText, afPos, byFlags, dwColor, fSize, fSize, nullptr, nullptr, 0);
}

bool CKaltoWorld::TextButton(const wchar_t *szText, float x, float y, uint8_t byFlags, uint32_t dwColor, float fSize,
                             uint8_t byShortcut)
{
    if (!m_pFont)
        return false;
    CWorldContext *c = GetContext();
    SFocusItem item;
    TextBox(szText, x, y, byFlags, fSize, &item);
    const bool bFocused = m_Focus.Add(item);
    // The focused text shows as a touched one does.
    if (bFocused && m_bShowFocus)
        dwColor = CFontTTF::HighlightColor(dwColor);
    float afPen[3] = {0, 0, 0};
    const float afPos[3] = {x, y, 0.0f};
    const float afTouch[2] = {c->m_fStylusX, c->m_fStylusY};
    m_pFont->DrawText(afPen, szText, afPos, byFlags, dwColor, fSize, fSize, afTouch, nullptr, 0);
    if (!TakeKey(bFocused, byShortcut) && (!HasTap() || afPen[2] == 0.0f))
        return false;
    ConsumeTap();
    return true;
}

bool CKaltoWorld::SpriteButton(C3DTexture *pTexture, float x, float y, uint8_t byShortcut)
{
    DrawSprite(pTexture, x, y, KALTO_QUAD_PLAIN, 255);
    // Sprites are squares: the landscape box of a point (x, y) is centred on (480 - y, x).
    const float fAlong = KALTO_LOGICAL_HEIGHT - y;
    const bool bFocused =
        m_Focus.Add(SFocusItem{fAlong - 27.0f, x - 27.0f, fAlong + 27.0f, x + 27.0f, x, y, KALTO_FOCUS_SPRITE});
    if (!TakeKey(bFocused, byShortcut) && !TapWithin(x, y, 27.0f))
        return false;
    ConsumeTap();
    return true;
}

void CKaltoWorld::ReturnArrow()
{
    if (SpriteButton(m_apPictures[KALTO_PIC_RETURN], ARROW_X, ARROW_BACK_Y, KALTO_KEY_BACK))
    {
        PlayTapSound();
        m_Flow.Back();
    }
}

// ---- screens --------------------------------------------------------------------------------

void CKaltoWorld::DrawScreen()
{
    switch (m_Flow.m_nScreen)
    {
    case KALTO_SCREEN_MENU:
        DrawMenu();
        break;
    case KALTO_SCREEN_DIFFICULTY:
        DrawDifficulty();
        break;
    case KALTO_SCREEN_PLACE:
        DrawPlace();
        break;
    case KALTO_SCREEN_RULES:
        DrawRules();
        break;
    case KALTO_SCREEN_HIGH_SCORE:
        DrawHighScore();
        break;
    case KALTO_SCREEN_DEAL:
    case KALTO_SCREEN_AWAIT_MOVE:
    case KALTO_SCREEN_SOWING:
    case KALTO_SCREEN_GAME_OVER:
        DrawBoard(false);
        break;
    case KALTO_SCREEN_COLLECT:
        DrawBoard(true);
        break;
    case KALTO_SCREEN_END:
        DrawEndScreen();
        break;
    default:
        break;
    }
}

void CKaltoWorld::DrawMenu()
{
    DrawFullScreen(m_pMenuBackground, true);
    swprintf(m_szLine, K_MAX_PATH, L"v%d,%03d", 1, 4);
    Text(m_szLine, -1.0f, 0.0f, FLAGS_RIGHT, 0xFF000000, 12.0f);
    Text(L"KALTO - BOARD GAME", 0.0f, 20.0f, FLAGS_TITLE, 0xFFFFFF00, TEXT_SIZE);
    if (TextButton(L"One player", 0.0f, 75.0f, FLAGS_BUTTON, BUTTON_COLOR, TEXT_SIZE))
    {
        PlayTapSound();
        m_Flow.ChooseOnePlayer();
    }
    if (TextButton(L"Two players", 0.0f, 125.0f, FLAGS_BUTTON, BUTTON_COLOR, TEXT_SIZE))
    {
        PlayTapSound();
        m_Flow.ChooseTwoPlayers();
    }
    if (TextButton(L"High score", 0.0f, 175.0f, FLAGS_BUTTON, BUTTON_COLOR, TEXT_SIZE))
    {
        PlayTapSound();
        m_Flow.ShowHighScores();
    }
    if (TextButton(L"Game rules", 0.0f, 225.0f, FLAGS_BUTTON, BUTTON_COLOR, TEXT_SIZE))
    {
        PlayTapSound();
        m_Flow.ShowRules();
    }
    if (m_bMusicAvailable && TextButton(L"Music volume", 0.0f, 275.0f, FLAGS_BUTTON, BUTTON_COLOR, TEXT_SIZE))
    {
        PlayTapSound();
        OpenVolumeDialog();
    }
    if (SpriteButton(m_apPictures[KALTO_PIC_LOGO], ARROW_X, ARROW_BACK_Y))
    {
        PlayTapSound();
        // The page opens outside the game, which ends here whether or not it opened.
        PlatformShellOpen(m_szAddress);
        PlatformPostQuitMessage(0);
    }
    if (SpriteButton(m_apPictures[KALTO_PIC_STOP], ARROW_X, ARROW_FORWARD_Y, KALTO_KEY_BACK))
        AskDialog(KALTO_DIALOG_QUIT, L"Are you sure you want", L"to quit the game?");
}

void CKaltoWorld::DrawDifficulty()
{
    DrawFullScreen(m_pMenuBackground, true);
    Text(L"select difficulty:", 0.0f, 20.0f, FLAGS_TITLE, BUTTON_COLOR, TEXT_SIZE);
    const float afY[3] = {90.0f, 170.0f, 250.0f};
    for (int d = 0; d < 3; ++d)
        if (TextButton(g_aszLevels[d], 0.0f, afY[d], FLAGS_BUTTON, BUTTON_COLOR, TEXT_SIZE))
        {
            PlayTapSound();
            m_Flow.ChooseLevel(d);
        }
    ReturnArrow();
}

void CKaltoWorld::DrawPlace()
{
    DrawFullScreen(m_pMenuBackground, true);
    Text(L"select place:", 0.0f, 20.0f, FLAGS_TITLE, BUTTON_COLOR, TEXT_SIZE);
    int nChosen = -1;
    for (int k = 0; k < 5; ++k)
    {
        bool bName = TextButton(g_aszPlaces[k], g_afPlaceNameX[k], 80.0f + 40.0f * (float)k, FLAGS_BUTTON,
                                BUTTON_COLOR, TEXT_SIZE);
        if (bName)
            PlayTapSound();
        if (SpriteButton(m_apPhotos[k], g_afPhotoX[k], g_afPhotoY[k]) || bName)
            if (nChosen < 0)
                nChosen = k;
    }
    if (nChosen >= 0)
    {
        m_Flow.ChoosePlace(nChosen);
        m_Rules.NewGame();
        return;
    }
    ReturnArrow();
}

void CKaltoWorld::DrawRules()
{
    DrawFullScreen(m_pMenuBackground, true);
    if (m_nRulesPage >= RULES_PAGES)
        m_nRulesPage = 0;
    Text(g_aszRules[m_nRulesPage], 0.0f, -30.0f, FLAGS_CENTRED, BUTTON_COLOR, TEXT_SIZE);
    swprintf(m_szLine, K_MAX_PATH, L"%d/%d", m_nRulesPage + 1, RULES_PAGES);
    Text(m_szLine, 105.0f, 115.0f, FLAGS_CENTRED, BUTTON_COLOR, TEXT_SIZE);
    if (m_nRulesPage > 0 && SpriteButton(m_apPictures[KALTO_PIC_LEFT], ARROW_X, 240.0f, KALTO_KEY_LEFT))
    {
        PlayTapSound();
        --m_nRulesPage;
    }
    if (m_nRulesPage < RULES_PAGES - 1 &&
        SpriteButton(m_apPictures[KALTO_PIC_RIGHT], ARROW_X, ARROW_FORWARD_Y, KALTO_KEY_RIGHT))
    {
        PlayTapSound();
        ++m_nRulesPage;
    }
    ReturnArrow();
}

void CKaltoWorld::DrawHighScore()
{
    DrawFullScreen(m_pMenuBackground, true);
    Text(L"high score:", 0.0f, 20.0f, FLAGS_TITLE, BUTTON_COLOR, TEXT_SIZE);
    int32_t d = m_Flow.m_nDifficulty;
    if (d < KALTO_LEVEL_EASY || d > KALTO_LEVEL_HARD)
        d = KALTO_LEVEL_EASY;
    const float afTabX[3] = {-150.0f, 0.0f, 150.0f};
    for (int t = 0; t < 3; ++t)
    {
        // Left and Right choose the tab beside the level shown.
        const uint8_t byShortcut = t == d - 1 ? KALTO_KEY_LEFT : t == d + 1 ? KALTO_KEY_RIGHT : KALTO_KEY_NONE;
        if (TextButton(g_aszLevels[t], afTabX[t], 90.0f, FLAGS_TAB, t == d ? BUTTON_COLOR : OTHER_COLOR, TEXT_SIZE,
                       byShortcut))
        {
            PlayTapSound();
            m_Flow.ChooseTab(t);
        }
    }
    d = m_Flow.m_nDifficulty;
    if (d < KALTO_LEVEL_EASY || d > KALTO_LEVEL_HARD)
        d = KALTO_LEVEL_EASY;
    for (int i = 0; i < KALTO_HIGH_SCORE_ENTRIES; ++i)
    {
        const SHighScore &entry = m_Rules.m_aHighScores[d * KALTO_HIGH_SCORE_ENTRIES + i];
        swprintf(m_szLine, K_MAX_PATH, g_aszRanks[i], entry.szName, (int)entry.nScore);
        const bool bNew = m_Rules.m_nNewRecord == (uint16_t)(d * 16 + i);
        Text(m_szLine, 0.0f, 155.0f + 30.0f * (float)i, FLAGS_LINE, bNew ? BUTTON_COLOR : OTHER_COLOR, TEXT_SIZE);
    }
    ReturnArrow();
}

void CKaltoWorld::StepSpinner(uint32_t dwEntry, int nChar, bool bForward)
{
    wchar_t &ch = m_Rules.m_aHighScores[dwEntry].szName[nChar];
    ch = NextNameChar(ch, bForward);
}

void CKaltoWorld::DrawEndScreen()
{
    DrawFullScreen(m_pMenuBackground, true);
    const int a = m_Rules.m_aStores[KALTO_STORE_ONE].nSeeds;
    const int b = m_Rules.m_aStores[KALTO_STORE_TWO].nSeeds;
    const uint16_t wRecord = m_Rules.m_nNewRecord;
    const uint32_t dwLevel = wRecord / 16, dwPosition = wRecord % 16;
    if (m_Flow.m_bOnePlayer && wRecord != KALTO_NO_RECORD && dwLevel < 3 && dwPosition < KALTO_HIGH_SCORE_ENTRIES)
    {
        const uint32_t dwEntry = dwLevel * KALTO_HIGH_SCORE_ENTRIES + dwPosition;
        swprintf(m_szLine, K_MAX_PATH, L"YOU WON %d:%d", a, b);
        Text(m_szLine, 0.0f, 20.0f, FLAGS_TITLE, BUTTON_COLOR, TEXT_SIZE);
        Text(L"enter your name", 0.0f, 70.0f, FLAGS_TITLE, BUTTON_COLOR, TEXT_SIZE);
        const float afSpinnerX[3] = {125.0f, 215.0f, 305.0f};
        for (int k = 0; k < 3; ++k)
        {
            swprintf(m_szLine, K_MAX_PATH, L"<\n%lc\n>", (wint_t)m_Rules.m_aHighScores[dwEntry].szName[k]);
            const float fTapX = GetContext()->m_fStylusX;
            if (TextButton(m_szLine, afSpinnerX[k], 20.0f, FLAGS_SPINNER, BUTTON_COLOR, 40.0f))
                StepSpinner(dwEntry, k, !(fTapX < KALTO_LOGICAL_WIDTH * 0.5f + 20.0f));
            SpinnerKeys(dwEntry, k, afSpinnerX);
        }
        if (dwPosition == 0)
            Text(L"NEW RECORD!!!", 0.0f, 130.0f, FLAGS_LINE_CENTRED, BUTTON_COLOR, TEXT_SIZE);
        // The arrow takes Left to the last character (the spinners take it themselves).
        if (m_byKeyShortcut == KALTO_KEY_LEFT && m_Focus.IsFocused(ARROW_X, ARROW_FORWARD_Y, KALTO_FOCUS_SPRITE))
        {
            m_byKeyShortcut = KALTO_KEY_NONE;
            m_Focus.Set(afSpinnerX[2], 20.0f, KALTO_FOCUS_TEXT);
        }
        if (SpriteButton(m_apPictures[KALTO_PIC_RIGHT], ARROW_X, ARROW_FORWARD_Y, KALTO_KEY_BACK))
        {
            PlayTapSound();
            m_Flow.LeaveEndScreen(true);
        }
        return;
    }
    Text(ResultText(m_Flow.m_bOnePlayer != 0, a, b), 0.0f, -100.0f, FLAGS_CENTRED, BUTTON_COLOR, TEXT_SIZE);
    swprintf(m_szLine, K_MAX_PATH, L"score:\n\nplayer one : %d\n\nplayer two : %d", a, b);
    Text(m_szLine, 0.0f, 20.0f, FLAGS_CENTRED, BUTTON_COLOR, TEXT_SIZE);
    if (SpriteButton(m_apPictures[KALTO_PIC_RIGHT], ARROW_X, ARROW_FORWARD_Y, KALTO_KEY_BACK))
    {
        PlayTapSound();
        m_Flow.LeaveEndScreen(false);
    }
}
