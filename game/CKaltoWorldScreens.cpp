// The menu screens, the rules pages, the high-score tables and the end screen, drawn from their
// tables (KaltoScreens.h). The update passes over a screen's buttons to act on this frame's tap
// or key; the draw passes over the same table and only draws.
#include <cwchar>

#include "engine/text/CFontTTF.h"
#include "engine/ui/CMessageBox.h"
#include "game/CKaltoWorld.h"
#include "game/KaltoCatalog.h"
#include "platform/Platform.h"

namespace
{
// The spinners' cycle: space, "A" to "Z", "0" to "9".
wchar_t NextNameChar(wchar_t ch, bool bForward)
{
    if (bForward)
    {
        // The ends of the three ranges are tested before the plain step, because adding one to 'Z'
        // or '9' would leave the cycle instead of passing to the next range.
        if (ch == L' ')
            return L'A';
        if (ch == L'Z')
            return L'0';
        if (ch == L'9')
            return L' ';
        if ((ch >= L'A' && ch < L'Z') || (ch >= L'0' && ch < L'9'))
            return (wchar_t)(ch + 1);
        // A character outside the cycle, a lower-case letter for example, becomes "A" in either
        // direction, so the step after it is an ordinary one.
        return L'A';
    }
    // The exact reverse of the forward steps: 'A' goes to space and space to '9', so a step on and
    // a step back give the same character again.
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

// a is the first store's count and b the second's. Equality is tested first, so a > b afterwards
// tells a win from a loss: 25 to 23 reads as won for the person in a one-player game, and as a win
// for player one in a two-player game.
const wchar_t *CKaltoWorld::ResultText(bool bOnePlayer, int a, int b)
{
    if (a == b)
        return KaltoText(KT_END_DRAW);
    if (bOnePlayer)
        return KaltoText(a > b ? KT_END_YOU_WON : KT_END_YOU_LOST);
    return KaltoText(a > b ? KT_END_PLAYER_ONE_WON : KT_END_PLAYER_TWO_WON);
}

// szOut must have room for K_MAX_PATH characters. nSide is 0 for the first player and anything
// else for the second, who is the computer in a one-player game.
void CKaltoWorld::ScoreLine(wchar_t *szOut, int nSide, int nScore, bool bWinner) const
{
    const EKaltoText eSide = m_Flow.OnePlayer() ? (nSide ? KT_SCORE_COMPUTER : KT_SCORE_YOU)
                                                 : (nSide ? KT_SCORE_PLAYER_TWO : KT_SCORE_PLAYER_ONE);
    wchar_t szLine[K_MAX_PATH];
    // The winner's line is made in two passes, first the score and then the winner's text around
    // it. The score goes to szLine then, because swprintf may not read from the buffer it writes
    // to.
    swprintf(bWinner ? szLine : szOut, K_MAX_PATH, KaltoText(eSide), nScore);
    if (bWinner)
        swprintf(szOut, K_MAX_PATH, KaltoText(KT_SCORE_WINNER), szLine);
}

// ---- taps -----------------------------------------------------------------------------------

bool CKaltoWorld::HasTap() const { return m_Input.abButtonPressed[0] != 0; }

// Called by a button that was hit, so that no later button of the same pass acts on the same tap.
// The position is lost too: whoever needs it afterwards must copy it first, as ActScreen does for
// the spinners.
void CKaltoWorld::ConsumeTap()
{
    m_Input.abButtonPressed[0] = 0;
    m_Input.fStylusX = 0.0f;
    m_Input.fStylusY = 0.0f;
}

// The area is a square of side 2 * fHalf whose edges do not count: with x = 100 and fHalf = 20 a
// tap at 119 hits and one at 120 misses.
bool CKaltoWorld::TapWithin(float x, float y, float fHalf) const
{
    if (!HasTap())
        return false;
    const float dx = m_Input.fStylusX - x, dy = m_Input.fStylusY - y;
    return dx > -fHalf && dx < fHalf && dy > -fHalf && dy < fHalf;
}

void CKaltoWorld::PlayTapSound() { m_Rules.PlayRandomSound(KALTO_SOUND_DROP_ONE); }

// Plain text: no touch position is handed to the font, unlike in DrawTextButton. Without a font
// nothing is drawn.
void CKaltoWorld::Text(const wchar_t *szText, float x, float y, uint8_t byFlags, uint32_t dwColor, float fSize)
{
    if (!m_pFont)
        return;
    float afPen[3];
    const float afPos[3] = {x, y, 0.0f};
    m_pFont->DrawText(afPen, szText, afPos, byFlags, dwColor, fSize, fSize, nullptr, nullptr, 0);
}

// Adds the text's box to the focus list on each call, hit or not, so that the keys can reach it,
// and then accepts a key or a tap. Without a font the button is neither listed nor able to act.
bool CKaltoWorld::HitTextButton(uint8_t byId, const wchar_t *szText, float x, float y, uint8_t byFlags, float fSize,
                                uint8_t byShortcut)
{
    if (!m_pFont)
        return false;
    SFocusItem item;
    TextBox(szText, x, y, byFlags, fSize, &item);
    item.byId = byId;
    const bool bFocused = m_Focus.Add(item);
    const float afPos[3] = {x, y, 0.0f};
    const float afTouch[2] = {m_Input.fStylusX, m_Input.fStylusY};
    if (!TakeKey(bFocused, byShortcut) &&
        (!HasTap() || !m_pFont->TouchesText(szText, afPos, byFlags, fSize, fSize, afTouch)))
        return false;
    // Done after a key as well, so a tap made in the same frame as the key does not set off a
    // second button.
    ConsumeTap();
    return true;
}

// The drawing half of HitTextButton. Both need the same text, position, flags and size, or the
// area that answers a touch would differ from the text seen.
void CKaltoWorld::DrawTextButton(uint8_t byId, const wchar_t *szText, float x, float y, uint8_t byFlags,
                                 uint32_t dwColor, float fSize) const
{
    if (!m_pFont)
        return;
    // The focused text shows as a touched one does.
    if (m_bShowFocus && m_Focus.IsFocused(byId))
        dwColor = CFontTTF::HighlightColor(dwColor);
    float afPen[3] = {0, 0, 0};
    const float afPos[3] = {x, y, 0.0f};
    const float afTouch[2] = {m_Input.fStylusX, m_Input.fStylusY};
    m_pFont->DrawText(afPen, szText, afPos, byFlags, dwColor, fSize, fSize, afTouch, nullptr, 0);
}

bool CKaltoWorld::HitSpriteButton(uint8_t byId, float x, float y, float fHalf, uint8_t byShortcut)
{
    // Sprites are squares: the landscape box of a point (x, y) is centred on (480 - y, x).
    const float fAlong = KALTO_LOGICAL_HEIGHT - y;
    // With x = 100, y = 400 and fHalf = 20, fAlong is 80 and the box runs from 60 to 100 along the
    // landscape screen and from 80 to 120 across it. The tap test below stays in the unturned
    // coordinates.
    const bool bFocused = m_Focus.Add(
        SFocusItem{fAlong - fHalf, x - fHalf, fAlong + fHalf, x + fHalf, x, y, KALTO_FOCUS_SPRITE, byId});
    if (!TakeKey(bFocused, byShortcut) && !TapWithin(x, y, fHalf))
        return false;
    ConsumeTap();
    return true;
}

// ---- screens --------------------------------------------------------------------------------

void CKaltoWorld::DrawScreen()
{
    // The flow still holds the screen beneath an open replay, so the replay has to be asked about
    // before the switch.
    if (m_Replay.IsOpen())
    {
        DrawReplay();
        return;
    }
    switch (m_Flow.Screen())
    {
    case KALTO_SCREEN_MENU:
    case KALTO_SCREEN_DIFFICULTY:
    case KALTO_SCREEN_PLACE:
    case KALTO_SCREEN_RULES:
    case KALTO_SCREEN_HIGH_SCORE:
        DrawFullScreen(m_pMenuBackground, true);
        DrawLayout(ScreenLayout());
        break;
    case KALTO_SCREEN_BOARD:
        DrawBoard(m_Rules.Phase() == KALTO_PHASE_COLLECT);
        break;
    case KALTO_SCREEN_END:
        DrawFullScreen(m_pMenuBackground, true);
        DrawLayout(ScreenLayout());
        break;
    default:
        break;
    }
}

// On the board the value follows the phase of the rules, elsewhere the flow's screen. ActScreen
// compares it before and after a button's action to see whether that button left the screen.
int32_t CKaltoWorld::ShownScreen() const
{
    if (m_Replay.IsOpen())
        return KALTO_SCREEN_REPLAY;
    return m_Flow.IsOnBoard() ? m_Rules.Phase() : m_Flow.Screen();
}

// Gives the index into g_aKaltoScreens that drawing and input both use, or -1 for a screen without
// a table, which DrawLayout and ActScreen both pass over.
int CKaltoWorld::ScreenLayout() const
{
    if (m_Replay.IsOpen())
        return KALTO_LAYOUT_REPLAY;
    switch (m_Flow.Screen())
    {
    case KALTO_SCREEN_MENU:
    case KALTO_SCREEN_DIFFICULTY:
    case KALTO_SCREEN_PLACE:
    case KALTO_SCREEN_RULES:
    case KALTO_SCREEN_HIGH_SCORE:
        // The menu screens' tables stand in the order of the screens.
        return m_Flow.Screen();
    case KALTO_SCREEN_BOARD:
        return KALTO_LAYOUT_BOARD;
    case KALTO_SCREEN_END:
        // The end screen has two tables: one for entering a name when the game earned a place
        // among the high scores, the other for the plain result.
        return RecordEntry() >= 0 ? KALTO_LAYOUT_NAME_ENTRY : KALTO_LAYOUT_RESULT;
    default:
        return -1;
    }
}

// Gives the new record's index in the flat array of high scores, or -1 when there is none to name,
// as in a two-player game. Callers test for -1 before they index with it.
int CKaltoWorld::RecordEntry() const
{
    const uint16_t wRecord = m_Rules.NewRecord();
    // The level and the position within its table are packed as level * 16 + position: 35 is level
    // 2, position 3. Both parts are checked below before they become an index.
    const uint32_t dwLevel = wRecord / 16, dwPosition = wRecord % 16;
    if (!m_Flow.OnePlayer() || wRecord == KALTO_NO_RECORD || dwLevel > KALTO_LEVEL_EXPERT ||
        dwPosition >= KALTO_HIGH_SCORE_ENTRIES)
        return -1;
    return KaltoScoreTable((int)dwLevel) * KALTO_HIGH_SCORE_ENTRIES + (int)dwPosition;
}

// A difficulty outside the known levels counts as easy, so the result can index the level names
// and choose a score table without another check.
int32_t CKaltoWorld::ShownLevel() const
{
    const int32_t d = m_Flow.Difficulty();
    return d < KALTO_LEVEL_EASY || d > KALTO_LEVEL_EXPERT ? KALTO_LEVEL_EASY : d;
}

// One byte numbers two arrays: the pictures from 0, and five photographs from KALTO_PIC_PHOTO, so
// KALTO_PIC_PHOTO + 2 is m_apPhotos[2]. The pictures are tested first, so the photographs' numbers
// must not fall below KALTO_PIC_COUNT.
C3DTexture *CKaltoWorld::Picture(uint8_t byPicture) const
{
    if (byPicture < KALTO_PIC_COUNT)
        return m_apPictures[byPicture];
    if (byPicture >= KALTO_PIC_PHOTO && byPicture < KALTO_PIC_PHOTO + 5)
        return m_apPhotos[byPicture - KALTO_PIC_PHOTO];
    return nullptr;
}

// Asked by both DrawLayout and ActScreen, so an item that is not drawn cannot be pressed or
// focused either.
bool CKaltoWorld::IsShown(const SKaltoScreenItem &item) const
{
    switch (item.byShow)
    {
    case KALTO_SHOW_MUSIC:
        return m_bMusicAvailable != 0;
    case KALTO_SHOW_PAGE_BACK:
        // Act changes the page number without a check of its own. Hiding the back arrow on page 0
        // and the other arrow on the last page is what keeps the number in range.
        return m_nRulesPage > 0;
    case KALTO_SHOW_PAGE_ON:
        return m_nRulesPage < KALTO_RULES_PAGES - 1;
    case KALTO_SHOW_PLAYING:
        return m_Rules.Phase() != KALTO_PHASE_GAME_OVER;
    case KALTO_SHOW_BEST_RECORD:
        // The remainder is the position within the table, and 0 is its first place: 32 shows the
        // item, 35 does not.
        return m_Rules.NewRecord() % 16 == 0;
    case KALTO_SHOW_NO_RECORD:
        return m_Flow.OnePlayer() && m_Rules.NoRecord();
    case KALTO_SHOW_ONE_PLAYER:
        return m_Flow.OnePlayer() != 0;
    case KALTO_SHOW_TABLES:
        // A negative result from TablesBuilt hides the item; 0 is still shown as a count.
        return TablesBuilt() >= 0;
    case KALTO_SHOW_REPLAYABLE:
        return !m_aRecordMoves.empty();
    case KALTO_SHOW_REPLAY_BACK:
        return m_Replay.Shown() > 0;
    case KALTO_SHOW_REPLAY_ON:
        return m_Replay.Shown() < m_Replay.Moves();
    default:
        return true;
    }
}

// The text is either the catalogue's own or built in m_szLine, which the next call may overwrite.
// Use or copy the result before asking for another item's text.
const wchar_t *CKaltoWorld::ItemText(const SKaltoScreenItem &item)
{
    const int a = m_Rules.Stores()[KALTO_STORE_ONE].nSeeds;
    const int b = m_Rules.Stores()[KALTO_STORE_TWO].nSeeds;
    switch (item.byText)
    {
    case KALTO_TEXT_VERSION:
        swprintf(m_szLine, K_MAX_PATH, KaltoText(KT_MENU_VERSION), KALTO_VERSION_MAJOR, KALTO_VERSION_MINOR);
        return m_szLine;
    case KALTO_TEXT_RULES_PAGE:
        // The rules of the game in progress, else of the next game.
        if ((m_nRulesPage == KALTO_RULES_ENDS_PAGE || m_nRulesPage == KALTO_RULES_ENDS_PAGE + 1) &&
            (m_Flow.NoGameInProgress() ? m_Rules.NewGameRules() : m_Rules.RuleSet()) == KALTO_RULES_ABAPA)
            return KaltoText(m_nRulesPage == KALTO_RULES_ENDS_PAGE ? KT_RULES_ABAPA_PAGE6 : KT_RULES_ABAPA_PAGE7);
        // A page number past the end reads the first page's text instead of running off the table.
        return KaltoText(g_aeKaltoRulesPages[m_nRulesPage < KALTO_RULES_PAGES ? m_nRulesPage : 0]);
    case KALTO_TEXT_PAGE_NUMBER:
        swprintf(m_szLine, K_MAX_PATH, KaltoText(KT_RULES_PAGE_NUMBER), m_nRulesPage + 1, KALTO_RULES_PAGES);
        return m_szLine;
    case KALTO_TEXT_RANK:
    {
        const int i = item.byArg % KALTO_HIGH_SCORE_ENTRIES;
        // The high scores lie in one flat array, table after table, so a row is found by table *
        // entries + rank. RecordEntry counts the same way.
        const SHighScore &entry = m_Rules.HighScores()[KaltoScoreTable(ShownLevel()) * KALTO_HIGH_SCORE_ENTRIES + i];
        swprintf(m_szLine, K_MAX_PATH, KaltoText(g_aeKaltoRanks[i]), entry.szName, (int)entry.nScore);
        return m_szLine;
    }
    case KALTO_TEXT_WON:
        swprintf(m_szLine, K_MAX_PATH, KaltoText(KT_END_WON_SCORES), a, b);
        return m_szLine;
    case KALTO_TEXT_RESULT:
        return ResultText(m_Flow.OnePlayer() != 0, a, b);
    case KALTO_TEXT_SCORES:
    {
        // The two lines need buffers of their own, since m_szLine receives the joined text and
        // cannot also be a source of it.
        wchar_t szOne[K_MAX_PATH], szTwo[K_MAX_PATH];
        ScoreLine(szOne, 0, a, false);
        ScoreLine(szTwo, 1, b, false);
        swprintf(m_szLine, K_MAX_PATH, L"%ls\n\n%ls\n\n%ls", KaltoText(KT_END_SCORE), szOne, szTwo);
        return m_szLine;
    }
    case KALTO_TEXT_NO_RECORD:
        // NoRecord is a set of flags. A move taken back has its own explanation and wins over the
        // other reasons, which share the hint.
        return KaltoText(m_Rules.NoRecord() & KALTO_NO_RECORD_TAKEN_BACK ? KT_END_NO_RECORD_TAKEN_BACK
                                                                           : KT_END_NO_RECORD_HINT);
    case KALTO_TEXT_TABLES:
        swprintf(m_szLine, K_MAX_PATH, KaltoText(KT_BOARD_TABLES), TablesBuilt());
        return m_szLine;
    case KALTO_TEXT_LEVEL:
    {
        // Stands in the order of the levels; ShownLevel keeps the index within its four entries.
        static const EKaltoText s_aeLevels[] = {KT_LEVEL_EASY, KT_LEVEL_MEDIUM, KT_LEVEL_HARD, KT_LEVEL_EXPERT};
        swprintf(m_szLine, K_MAX_PATH, KaltoText(KT_END_LEVEL), KaltoText(s_aeLevels[ShownLevel()]));
        return m_szLine;
    }
    case KALTO_TEXT_REPLAY_MOVE:
        swprintf(m_szLine, K_MAX_PATH, KaltoText(KT_REPLAY_MOVE), m_Replay.Shown(), m_Replay.Moves());
        return m_szLine;
    case KALTO_TEXT_NAME_CHAR:
    {
        const int nEntry = RecordEntry();
        // Without a record to name, or for a character past the third, a space is shown and the
        // table of scores is not read.
        const wchar_t ch = nEntry >= 0 && item.byArg < 3 ? m_Rules.HighScores()[nEntry].szName[item.byArg] : L' ';
        swprintf(m_szLine, K_MAX_PATH, KaltoText(KT_END_NAME_CHAR), (wint_t)ch);
        return m_szLine;
    }
    default:
        // An item with a fixed text carries its catalogue number; a number outside the catalogue
        // gives an empty text.
        return item.wText < KT_COUNT ? KaltoText((EKaltoText)item.wText) : L"";
    }
}

void CKaltoWorld::ItemRoom(const SKaltoScreenItem &item, float *pfWidth, float *pfHeight, bool *pbWrap)
{
    // The landscape screen less a margin; a place's name has the space beside its photograph, a
    // level's tab its share of the row, a rules page the space above the arrows.
    *pfWidth = KALTO_TEXT_ROOM_WIDTH;
    *pfHeight = (float)KALTO_LOGICAL_WIDTH;
    *pbWrap = false;
    if (item.byAction == KALTO_ACT_PLACE)
        *pfWidth = KALTO_PLACE_ROOM_WIDTH;
    else if (item.byText == KALTO_TEXT_RULES_PAGE)
    {
        *pfHeight = KALTO_RULES_ROOM_HEIGHT;
        *pbWrap = true;
    }
}

// Gives an item's text and the size at which it fits its room. DrawLayout and ActScreen both take
// their values from here, which keeps the touched area on the drawn text. The pointer may lead
// into m_szLine or m_szWrapped, so it holds only until the next item is fitted.
const wchar_t *CKaltoWorld::FittedText(const SKaltoScreenItem &item, float *pfSize)
{
    const wchar_t *szText = ItemText(item);
    *pfSize = item.fSize;
    // The version and the name's characters are of a known size.
    if (!m_pFont || item.byText == KALTO_TEXT_VERSION || item.byText == KALTO_TEXT_NAME_CHAR)
        return szText;
    float fWidth, fHeight;
    bool bWrap;
    ItemRoom(item, &fWidth, &fHeight, &bWrap);
    // Wrapping comes before measuring because it changes both width and height. It uses the item's
    // full size; if the page is still too high, the same lines are drawn smaller and not broken
    // anew.
    if (bWrap)
        szText = WrapText(szText, item.fSize, fWidth);
    float afSize[3] = {0, 0, 0};
    m_pFont->MeasureText(afSize, szText, item.fSize, item.fSize);
    // Width and height grow with the size: a text too large for its room is drawn smaller.
    float fScale = item.byAction == KALTO_ACT_TAB ? TabRowScale() : 1.0f;
    // The smaller of the two scales wins. A text 300 wide and 100 high in a room of 240 by 90
    // needs 0.8 for the width and 0.9 for the height, so a size of 20 becomes 16.
    if (afSize[0] * fScale > fWidth)
        fScale = fWidth / afSize[0];
    if (afSize[1] > fHeight && fHeight / afSize[1] < fScale)
        fScale = fHeight / afSize[1];
    *pfSize = item.fSize * fScale;
    return szText;
}

// Called while FittedText holds a tab's text, and it asks ItemText for the tabs again. The tabs'
// texts must therefore come from the catalogue: one built in m_szLine would be overwritten
// meanwhile. The font must exist, which FittedText has checked.
float CKaltoWorld::TabRowScale()
{
    // The levels' tabs share one row at one size: small enough that each pair of neighbours
    // keeps a gap between them.
    const SKaltoScreen &screen = g_aKaltoScreens[KALTO_LAYOUT_HIGH_SCORE];
    // A last width of -1 means no tab has been met yet, so the first is compared with nothing. The
    // table must list the tabs from left to right for the distances to be positive.
    float fScale = 1.0f, fLastX = 0.0f, fLastWidth = -1.0f;
    for (int i = 0; i < screen.nItems; ++i)
    {
        const SKaltoScreenItem &item = screen.pItems[i];
        if (item.byAction != KALTO_ACT_TAB)
            continue;
        float afSize[3] = {0, 0, 0};
        m_pFont->MeasureText(afSize, ItemText(item), item.fSize, item.fSize);
        if (fLastWidth >= 0.0f)
        {
            // Each tab reaches half its width to either side of its x. With tabs at 100 and 200, a
            // gap of 10 and widths of 110 and 90, the room is 90 and the need 100, so the scale
            // falls to 0.9. A later pair can lower it further but never raise it.
            const float fRoom = item.x - fLastX - KALTO_TAB_GAP, fNeed = (afSize[0] + fLastWidth) * 0.5f;
            if (fNeed > 0.0f && fRoom < fNeed * fScale)
                fScale = fRoom > 0.0f ? fRoom / fNeed : 0.0f;
        }
        fLastX = item.x;
        fLastWidth = afSize[0];
    }
    return fScale;
}

// Works in m_szWrapped and turns spaces into line ends in place, so the text keeps its length. A
// text longer than the buffer is cut.
const wchar_t *CKaltoWorld::WrapText(const wchar_t *szText, float fSize, float fWidth)
{
    // A line wider than the room is broken at its last space that keeps it within (a line with
    // no such space is left to the size to fit); a no-break space never breaks.
    const size_t nRoom = sizeof(m_szWrapped) / sizeof(m_szWrapped[0]);
    wcsncpy(m_szWrapped, szText, nRoom - 1);
    // wcsncpy writes no terminator when the text fills the space given to it.
    m_szWrapped[nRoom - 1] = 0;
    size_t nLine = 0;
    long nSpace = -1;
    for (size_t i = 0;; ++i)
    {
        const wchar_t ch = m_szWrapped[i];
        if (ch != L' ' && ch != L'\n' && ch != 0)
            continue;
        // The width of the line up to here.
        m_szWrapped[i] = 0;
        float afSize[3] = {0, 0, 0};
        m_pFont->MeasureText(afSize, m_szWrapped + nLine, fSize, fSize);
        // The end mark was put here just to measure the line so far. The character goes back at
        // once, or the text would stop at this word.
        m_szWrapped[i] = ch;
        // With room for eight equal characters, "aaa bbb ccc" fits at its first two spaces and is
        // too wide at its end, so the space at 7 becomes a line end and measuring resumes at 8.
        // Clearing nSpace keeps the same break from being made twice.
        if (afSize[0] > fWidth && nSpace >= 0)
        {
            m_szWrapped[nSpace] = L'\n';
            nLine = (size_t)nSpace + 1;
            nSpace = -1;
            i = nLine - 1; // measure again from the new line's start
            continue;
        }
        // Tested after the break above, so that the last line is also broken when it is too wide.
        if (ch == 0)
            break;
        if (ch == L'\n')
        {
            nLine = i + 1;
            nSpace = -1;
        }
        else
            nSpace = (long)i;
    }
    return m_szWrapped;
}

uint32_t CKaltoWorld::ItemColor(const SKaltoScreenItem &item) const
{
    switch (item.byColor)
    {
    case KALTO_COLOR_LEVEL:
        return item.byArg == ShownLevel() ? item.dwColor : KALTO_UNLIT_COLOR;
    case KALTO_COLOR_NEW_ENTRY:
        // The same packing as in RecordEntry. The level is part of the comparison, so the new
        // entry is lit in its own level's table and not at the same rank of another.
        return m_Rules.NewRecord() == (uint16_t)(ShownLevel() * 16 + item.byArg) ? item.dwColor : KALTO_UNLIT_COLOR;
    default:
        return item.dwColor;
    }
}

uint8_t CKaltoWorld::ItemShortcut(const SKaltoScreenItem &item) const
{
    if (item.byShortcut != KALTO_KEY_BESIDE)
        return item.byShortcut;
    // Left and Right choose the tab beside the level shown.
    const int32_t d = ShownLevel();
    // With level 2 shown, Left belongs to the tab of level 1 and Right to that of level 3. At
    // either end of the row no tab matches, and that key has no tab to choose.
    return item.byArg == d - 1 ? KALTO_KEY_LEFT : item.byArg == d + 1 ? KALTO_KEY_RIGHT : KALTO_KEY_NONE;
}

// Items are drawn in table order, so a later one lies over an earlier one. A kind that is neither
// of the two texts is drawn as a sprite.
void CKaltoWorld::DrawLayout(int nLayout)
{
    if (nLayout < 0 || nLayout >= KALTO_LAYOUT_COUNT)
        return;
    const SKaltoScreen &screen = g_aKaltoScreens[nLayout];
    for (int i = 0; i < screen.nItems; ++i)
    {
        const SKaltoScreenItem &item = screen.pItems[i];
        if (!IsShown(item))
            continue;
        if (item.byKind == KALTO_ITEM_TEXT)
        {
            float fSize;
            const wchar_t *szText = FittedText(item, &fSize);
            Text(szText, item.x, item.y, item.byFlags, ItemColor(item), fSize);
        }
        else if (item.byKind == KALTO_ITEM_TEXT_BUTTON)
        {
            float fSize;
            const wchar_t *szText = FittedText(item, &fSize);
            DrawTextButton(item.byId, szText, item.x, item.y, item.byFlags, ItemColor(item), fSize);
        }
        else
            DrawSprite(Picture(item.byPicture), item.x, item.y, KALTO_QUAD_PLAIN, 255);
    }
}

// Goes through the shown buttons in table order; the first to take the tap or key acts, and its
// hit consumes the tap for those after it.
void CKaltoWorld::ActScreen()
{
    if (m_nRulesPage >= KALTO_RULES_PAGES)
        m_nRulesPage = 0;
    const int nLayout = ScreenLayout();
    if (nLayout < 0)
        return;
    const SKaltoScreen &screen = g_aKaltoScreens[nLayout];
    // Noted before any button acts, since an action may change the screen while the loop still
    // walks the old table.
    const int32_t nScreen = ShownScreen();
    for (int i = 0; i < screen.nItems; ++i)
    {
        const SKaltoScreenItem &item = screen.pItems[i];
        if (item.byKind == KALTO_ITEM_TEXT || !IsShown(item))
            continue;
        // The name entry's arrow takes Left to the last character (the spinners take it themselves).
        if (item.byAction == KALTO_ACT_SEE_RECORD && m_byKeyShortcut == KALTO_KEY_LEFT &&
            m_Focus.IsFocused(item.byId))
        {
            // The key is cleared before this item's shortcut is tested, so that neither the arrow
            // nor a later item acts on it as well. The spinners' ids run from KALTO_ID_SPINNER,
            // which makes + 2 the third character.
            m_byKeyShortcut = KALTO_KEY_NONE;
            m_Focus.Set(KALTO_ID_SPINNER + 2);
        }
        // The spinners step by the side of the tap, which the hit consumes.
        const float fTapX = m_Input.fStylusX;
        const uint8_t byShortcut = ItemShortcut(item);
        bool bHit;
        if (item.byKind == KALTO_ITEM_TEXT_BUTTON)
        {
            float fSize;
            const wchar_t *szText = FittedText(item, &fSize);
            bHit = HitTextButton(item.byId, szText, item.x, item.y, item.byFlags, fSize, byShortcut);
        }
        else
            bHit = HitSpriteButton(item.byId, item.x, item.y, item.fHalf, byShortcut);
        if (bHit)
        {
            if (item.bSound)
                PlayTapSound();
            Act(item, fTapX);
            // Once a button has left the screen, the rest of it is not there to act.
            if (ShownScreen() != nScreen)
                return;
        }
        // Runs whether or not the spinner was hit, unless an action has just left the screen.
        if (item.byAction == KALTO_ACT_SPINNER)
            SpinnerKeys(item.byArg);
    }
}

// byArg means what the action needs: a level, a place, a tab or a character's position. The tap is
// already consumed when this runs, so its x comes in as fTapX.
void CKaltoWorld::Act(const SKaltoScreenItem &item, float fTapX)
{
    switch (item.byAction)
    {
    case KALTO_ACT_ONE_PLAYER:
        m_Flow.ChooseOnePlayer();
        break;
    case KALTO_ACT_TWO_PLAYERS:
        m_Flow.ChooseTwoPlayers();
        break;
    case KALTO_ACT_HIGH_SCORE:
        m_Flow.ShowHighScores();
        break;
    case KALTO_ACT_GAME_RULES:
        m_Flow.ShowRules();
        break;
    case KALTO_ACT_MUSIC_VOLUME:
        OpenVolumeDialog();
        break;
    case KALTO_ACT_WEB_PAGE:
        // The page opens outside the game, which ends here whether or not it opened.
        PlatformShellOpen(m_szAddress);
        PlatformPostQuitMessage(0);
        break;
    case KALTO_ACT_QUIT:
        AskDialog(KALTO_DIALOG_QUIT);
        break;
    case KALTO_ACT_LEVEL:
        m_Flow.ChooseLevel(item.byArg);
        // The tables are read, or built, while the place is chosen and the seeds are dealt.
        if (item.byArg == KALTO_LEVEL_EXPERT)
            KeepTables(m_Rules.NewGameRules());
        break;
    case KALTO_ACT_PLACE:
        m_Flow.ChoosePlace(item.byArg);
        m_Rules.NewGame();
        break;
    case KALTO_ACT_BACK:
        m_Flow.Back();
        break;
    case KALTO_ACT_PAGE_BACK:
        --m_nRulesPage;
        break;
    case KALTO_ACT_PAGE_ON:
        ++m_nRulesPage;
        break;
    case KALTO_ACT_TAB:
        m_Flow.ChooseTab(item.byArg);
        break;
    case KALTO_ACT_SPINNER:
        // A tap left of the middle plus 20 steps back and any other steps on. RecordEntry is
        // tested first because -1 would turn into a huge index in the cast.
        if (RecordEntry() >= 0 && item.byArg < 3)
            StepSpinner((uint32_t)RecordEntry(), item.byArg, !(fTapX < KALTO_LOGICAL_WIDTH * 0.5f + 20.0f));
        break;
    case KALTO_ACT_SEE_RECORD:
        m_Flow.LeaveEndScreen(true);
        break;
    case KALTO_ACT_TO_MENU:
        m_Flow.LeaveEndScreen(false);
        break;
    case KALTO_ACT_END_GAME:
        AskDialog(KALTO_DIALOG_END_GAME);
        break;
    case KALTO_ACT_REPLAY:
        // Replays the moves noted in m_aRecordMoves; the button is shown only while that list is
        // not empty.
        OpenEndedGame();
        break;
    case KALTO_ACT_REPLAY_BACK:
        m_Replay.Back();
        break;
    case KALTO_ACT_REPLAY_ON:
        m_Replay.Forward();
        break;
    case KALTO_ACT_LEAVE_REPLAY:
        // Closing the replay makes ShownScreen report the screen beneath again, so ActScreen ends
        // its pass here and no button of the old table acts afterwards.
        LeaveReplay();
        break;
    default:
        break;
    }
}

// Writes straight into the high-score entry, from which ItemText reads the character back, so
// there is no separate copy of the name to keep in step. An entry or position out of range changes
// nothing.
void CKaltoWorld::StepSpinner(uint32_t dwEntry, int nChar, bool bForward)
{
    if (dwEntry < KALTO_HIGH_SCORE_HELD && nChar >= 0 && nChar < 3)
        m_Rules.SetScoreNameChar(dwEntry, nChar, NextNameChar(m_Rules.HighScores()[dwEntry].szName[nChar], bForward));
}
