#include "game/KaltoScreens.h"

#include "platform/Platform.h"

namespace
{
constexpr uint32_t BUTTON_COLOR = 0xFFD8D800;
constexpr uint8_t FLAGS_RIGHT = 12;
constexpr uint8_t FLAGS_TITLE = 41;
constexpr uint8_t FLAGS_CENTRED = 43;
constexpr uint8_t FLAGS_LINE = 57;
constexpr uint8_t FLAGS_LINE_CENTRED = 59;
constexpr uint8_t FLAGS_BUTTON = 105;
constexpr uint8_t FLAGS_TAB = 121;
constexpr uint8_t FLAGS_SPINNER = 122;
constexpr float TEXT_SIZE = 20.0f;
constexpr float SPRITE_HALF = 27.0f;

constexpr float ARROW_X = 280.0f;
constexpr float ARROW_FORWARD_Y = 35.0f;
constexpr float ARROW_BACK_Y = 440.0f;

constexpr SKaltoScreenItem Text(const wchar_t *szText, float x, float y, uint8_t byFlags,
                                uint32_t dwColor = BUTTON_COLOR, uint8_t byShow = KALTO_SHOW_ALWAYS)
{
    return {KALTO_ITEM_TEXT, 0, KALTO_TEXT_OWN, 0, szText, KALTO_PIC_NONE, x, y, 0.0f, byFlags,
            dwColor, KALTO_COLOR_OWN, TEXT_SIZE, 0, KALTO_KEY_NONE, byShow, 0};
}

constexpr SKaltoScreenItem Formatted(uint8_t byText, uint8_t byArg, float x, float y, uint8_t byFlags,
                                     uint8_t byColor = KALTO_COLOR_OWN)
{
    return {KALTO_ITEM_TEXT, 0, byText, byArg, nullptr, KALTO_PIC_NONE, x, y, 0.0f, byFlags,
            BUTTON_COLOR, byColor, TEXT_SIZE, 0, KALTO_KEY_NONE, KALTO_SHOW_ALWAYS, 0};
}

constexpr SKaltoScreenItem Button(uint8_t byId, const wchar_t *szText, float x, float y, uint8_t byAction,
                                  uint8_t byArg = 0, uint8_t byShow = KALTO_SHOW_ALWAYS)
{
    return {KALTO_ITEM_TEXT_BUTTON, byId, KALTO_TEXT_OWN, byArg, szText, KALTO_PIC_NONE, x, y, 0.0f,
            FLAGS_BUTTON, BUTTON_COLOR, KALTO_COLOR_OWN, TEXT_SIZE, byAction, KALTO_KEY_NONE, byShow, 1};
}

constexpr SKaltoScreenItem Tab(uint8_t byId, const wchar_t *szText, float x, uint8_t byLevel)
{
    return {KALTO_ITEM_TEXT_BUTTON, byId, KALTO_TEXT_OWN, byLevel, szText, KALTO_PIC_NONE, x, 90.0f, 0.0f,
            FLAGS_TAB, BUTTON_COLOR, KALTO_COLOR_LEVEL, TEXT_SIZE, KALTO_ACT_TAB, KALTO_KEY_BESIDE,
            KALTO_SHOW_ALWAYS, 1};
}

// The name spinners are silent.
constexpr SKaltoScreenItem Spinner(uint8_t nChar, float x)
{
    return {KALTO_ITEM_TEXT_BUTTON, (uint8_t)(KALTO_ID_SPINNER + nChar), KALTO_TEXT_NAME_CHAR, nChar, nullptr,
            KALTO_PIC_NONE, x, 20.0f, 0.0f, FLAGS_SPINNER, BUTTON_COLOR, KALTO_COLOR_OWN, 40.0f,
            KALTO_ACT_SPINNER, KALTO_KEY_NONE, KALTO_SHOW_ALWAYS, 0};
}

constexpr SKaltoScreenItem Sprite(uint8_t byId, uint8_t byPicture, float x, float y, uint8_t byAction,
                                  uint8_t byShortcut, uint8_t bSound = 1, uint8_t byArg = 0,
                                  uint8_t byShow = KALTO_SHOW_ALWAYS)
{
    return {KALTO_ITEM_SPRITE_BUTTON, byId, KALTO_TEXT_OWN, byArg, nullptr, byPicture, x, y, SPRITE_HALF, 0, 0,
            KALTO_COLOR_OWN, 0.0f, byAction, byShortcut, byShow, bSound};
}

constexpr SKaltoScreenItem ReturnArrow(uint8_t byId)
{
    return Sprite(byId, KALTO_PIC_RETURN, ARROW_X, ARROW_BACK_Y, KALTO_ACT_BACK, KALTO_KEY_BACK);
}

SKaltoScreenItem g_aMenu[] = {
    {KALTO_ITEM_TEXT, 0, KALTO_TEXT_VERSION, 0, nullptr, KALTO_PIC_NONE, -1.0f, 0.0f, 0.0f, FLAGS_RIGHT, 0xFF000000,
     KALTO_COLOR_OWN, 12.0f, 0, KALTO_KEY_NONE, KALTO_SHOW_ALWAYS, 0},
    Text(L"KALTO - BOARD GAME", 0.0f, 20.0f, FLAGS_TITLE, 0xFFFFFF00),
    Button(1, L"One player", 0.0f, 75.0f, KALTO_ACT_ONE_PLAYER),
    Button(2, L"Two players", 0.0f, 125.0f, KALTO_ACT_TWO_PLAYERS),
    Button(3, L"High score", 0.0f, 175.0f, KALTO_ACT_HIGH_SCORE),
    Button(4, L"Game rules", 0.0f, 225.0f, KALTO_ACT_GAME_RULES),
    Button(5, L"Music volume", 0.0f, 275.0f, KALTO_ACT_MUSIC_VOLUME, 0, KALTO_SHOW_MUSIC),
    // The page opens outside the game, which ends then.
    Sprite(6, KALTO_PIC_LOGO, ARROW_X, ARROW_BACK_Y, KALTO_ACT_WEB_PAGE, KALTO_KEY_NONE),
    // The stop arrow asks first, silently.
    Sprite(7, KALTO_PIC_STOP, ARROW_X, ARROW_FORWARD_Y, KALTO_ACT_QUIT, KALTO_KEY_BACK, 0),
};

SKaltoScreenItem g_aDifficulty[] = {
    Text(L"select difficulty:", 0.0f, 20.0f, FLAGS_TITLE),
    Button(1, L"easy", 0.0f, 90.0f, KALTO_ACT_LEVEL, 0),
    Button(2, L"medium", 0.0f, 170.0f, KALTO_ACT_LEVEL, 1),
    Button(3, L"hard", 0.0f, 250.0f, KALTO_ACT_LEVEL, 2),
    ReturnArrow(4),
};

// Each place by its name or its photograph (which is silent).
SKaltoScreenItem g_aPlace[] = {
    Text(L"select place:", 0.0f, 20.0f, FLAGS_TITLE),
    Button(1, L"grass", 40.0f, 80.0f, KALTO_ACT_PLACE, 0),
    Sprite(2, KALTO_PIC_PHOTO + 0, 90.0f, 70.0f, KALTO_ACT_PLACE, KALTO_KEY_NONE, 0, 0),
    Button(3, L"sand", -40.0f, 120.0f, KALTO_ACT_PLACE, 1),
    Sprite(4, KALTO_PIC_PHOTO + 1, 130.0f, 410.0f, KALTO_ACT_PLACE, KALTO_KEY_NONE, 0, 1),
    Button(5, L"bench", 40.0f, 160.0f, KALTO_ACT_PLACE, 2),
    Sprite(6, KALTO_PIC_PHOTO + 2, 170.0f, 70.0f, KALTO_ACT_PLACE, KALTO_KEY_NONE, 0, 2),
    Button(7, L"pontoon", -40.0f, 200.0f, KALTO_ACT_PLACE, 3),
    Sprite(8, KALTO_PIC_PHOTO + 3, 210.0f, 410.0f, KALTO_ACT_PLACE, KALTO_KEY_NONE, 0, 3),
    Button(9, L"rock", 40.0f, 240.0f, KALTO_ACT_PLACE, 4),
    Sprite(10, KALTO_PIC_PHOTO + 4, 250.0f, 70.0f, KALTO_ACT_PLACE, KALTO_KEY_NONE, 0, 4),
    ReturnArrow(11),
};

SKaltoScreenItem g_aRules[] = {
    Formatted(KALTO_TEXT_RULES_PAGE, 0, 0.0f, -30.0f, FLAGS_CENTRED),
    Formatted(KALTO_TEXT_PAGE_NUMBER, 0, 105.0f, 115.0f, FLAGS_CENTRED),
    Sprite(1, KALTO_PIC_LEFT, ARROW_X, 240.0f, KALTO_ACT_PAGE_BACK, KALTO_KEY_LEFT, 1, 0, KALTO_SHOW_PAGE_BACK),
    Sprite(2, KALTO_PIC_RIGHT, ARROW_X, ARROW_FORWARD_Y, KALTO_ACT_PAGE_ON, KALTO_KEY_RIGHT, 1, 0,
           KALTO_SHOW_PAGE_ON),
    ReturnArrow(3),
};

SKaltoScreenItem g_aHighScore[] = {
    Text(L"high score:", 0.0f, 20.0f, FLAGS_TITLE),
    Tab(1, L"easy", -150.0f, 0),
    Tab(2, L"medium", 0.0f, 1),
    Tab(3, L"hard", 150.0f, 2),
    Formatted(KALTO_TEXT_RANK, 0, 0.0f, 155.0f, FLAGS_LINE, KALTO_COLOR_NEW_ENTRY),
    Formatted(KALTO_TEXT_RANK, 1, 0.0f, 185.0f, FLAGS_LINE, KALTO_COLOR_NEW_ENTRY),
    Formatted(KALTO_TEXT_RANK, 2, 0.0f, 215.0f, FLAGS_LINE, KALTO_COLOR_NEW_ENTRY),
    Formatted(KALTO_TEXT_RANK, 3, 0.0f, 245.0f, FLAGS_LINE, KALTO_COLOR_NEW_ENTRY),
    Formatted(KALTO_TEXT_RANK, 4, 0.0f, 275.0f, FLAGS_LINE, KALTO_COLOR_NEW_ENTRY),
    ReturnArrow(4),
};

// Drawn over the board; the end-game question comes silently.
SKaltoScreenItem g_aBoard[] = {
    Sprite(1, KALTO_PIC_STOP, 290.0f, 450.0f, KALTO_ACT_END_GAME, KALTO_KEY_BACK, 0, 0, KALTO_SHOW_PLAYING),
};

SKaltoScreenItem g_aNameEntry[] = {
    Formatted(KALTO_TEXT_WON, 0, 0.0f, 20.0f, FLAGS_TITLE),
    Text(L"enter your name", 0.0f, 70.0f, FLAGS_TITLE),
    Spinner(0, 125.0f),
    Spinner(1, 215.0f),
    Spinner(2, 305.0f),
    Text(L"NEW RECORD!!!", 0.0f, 130.0f, FLAGS_LINE_CENTRED, BUTTON_COLOR, KALTO_SHOW_BEST_RECORD),
    Sprite(KALTO_ID_ARROW, KALTO_PIC_RIGHT, ARROW_X, ARROW_FORWARD_Y, KALTO_ACT_SEE_RECORD, KALTO_KEY_BACK),
};

SKaltoScreenItem g_aResult[] = {
    Formatted(KALTO_TEXT_RESULT, 0, 0.0f, -100.0f, FLAGS_CENTRED),
    Formatted(KALTO_TEXT_SCORES, 0, 0.0f, 20.0f, FLAGS_CENTRED),
    {KALTO_ITEM_TEXT, 0, KALTO_TEXT_NO_RECORD, 0, nullptr, KALTO_PIC_NONE, 0.0f, 105.0f, 0.0f, FLAGS_CENTRED,
     KALTO_UNLIT_COLOR, KALTO_COLOR_OWN, 15.0f, 0, KALTO_KEY_NONE, KALTO_SHOW_NO_RECORD, 0},
    Sprite(KALTO_ID_ARROW, KALTO_PIC_RIGHT, ARROW_X, ARROW_FORWARD_Y, KALTO_ACT_TO_MENU, KALTO_KEY_BACK),
};

template <int N> constexpr SKaltoScreen Screen(SKaltoScreenItem (&aItems)[N]) { return {aItems, N}; }

const SKaltoDialog g_aDialogs[] = {
    {KALTO_DIALOG_END_GAME, L"Are you sure you want", L"to end the game?",
     {{KALTO_ANSWER_FINISH_GAME, {'Y', VK_RETURN}}, {KALTO_ANSWER_NOTHING, {'N', VK_ESCAPE}}}, 2, 1},
    // A saved game that cannot be read back is emptied as a declined one is.
    {KALTO_DIALOG_RESTORE, L"Do you want to restore", L"the old unfinished game?",
     {{KALTO_ANSWER_RESTORE, {'Y', VK_RETURN}}, {KALTO_ANSWER_CLEAR_SAVED, {'N', VK_ESCAPE}}}, 2, 0},
    {KALTO_DIALOG_REMAINING, nullptr, nullptr,
     {{KALTO_ANSWER_NOTHING, {'Y', VK_RETURN}}, {KALTO_ANSWER_FINISH_GAME, {'N', VK_ESCAPE}}}, 2, 1},
    {KALTO_DIALOG_QUIT, L"Are you sure you want", L"to quit the game?",
     {{KALTO_ANSWER_QUIT, {'Y', VK_RETURN}}, {KALTO_ANSWER_NOTHING, {'N', VK_ESCAPE}}}, 2, 0},
    {KALTO_DIALOG_REPETITION, nullptr, nullptr,
     {{KALTO_ANSWER_NOTHING, {VK_RETURN, VK_ESCAPE}}, {KALTO_ANSWER_NOTHING, {0, 0}}}, 1, 0},
};
} // namespace

const wchar_t *const g_aszKaltoRulesPages[KALTO_RULES_PAGES] = {
    L"The goal of the game\nis to finish with the\nmaximum of seeds\ncollected.\n\nThe board is divided\ninto two "
    L"areas, at\nthe beginning of the\ngame each hole\ncontains 4 seeds.",
    L"Each player takes all\nseeds of one of their\nholes and sows them\none by one in the\nfollowing holes\nwithout "
    L"resowing in\nthe hole initially\nchosen.",
    L"If the last sown hole\ncontains 2 or 3 seeds\nthe player collects\nthe seeds.\n\nThe collection is\npropagated "
    L"behind,\nif the opponent holes\ncontain also 2 or 3\nseeds.",
    L"In addition, the\nplayer is obliged to\nnourish his adversary,\ni.e. at the end of\nthe turn, the opposing\nside "
    L"must contain at\nleast one seed.",
    L"If a blow were to\ntake all seeds of the\nadversary, then the\nblow can be played,\nbut no capture is made.\n\n\"The "
    L"adversary should\nnot be starved.\"",
    L"The game finishes when\none of the players does\nnot have enough seeds\nto sow at its\nadversary.\n\nIn this case, "
    L"the\nadversary gains all\nthe seeds remaining\nin the game.",
    L"The game also ends\nwhen a position comes\nback for the third\ntime since the last\ncapture: the seeds\nleft "
    L"go to nobody.\n\nWhen the seeds left\ncan no longer change\nthe winner, the game\nasks once whether to\ngo on.",
};

const wchar_t *const g_aszKaltoRulesPagesAbapa[2] = {
    L"Abapa rules.\n\nThe game finishes when\none of the players\ncannot be fed: each\nplayer then keeps the\nseeds on "
    L"their side.",
    L"The game also ends\nwhen a position comes\nback since the last\ncapture: each player\nthen keeps the seeds\non "
    L"their side.\n\nWhen the seeds left\ncan no longer change\nthe winner, the game\nasks once whether to\ngo on.",
};

const wchar_t *const g_aszKaltoAbapaEnd[2] = {
    L"The same position has\ncome back: the game\nis over.",
    L"Each player keeps the\nseeds on their side.",
};

const wchar_t *const g_aszKaltoRanks[5] = {L"1st %ls %d", L"2nd %ls %d", L"3rd %ls %d", L"4th %ls %d", L"5th %ls %d"};

const SKaltoScoreTexts g_KaltoScoreTexts = {
    L"The remaining seeds\nare not sufficient\nto decide between you...",
    L"(remaining seeds : %d)",
    L"Do you want to\ncontinue anyway?",
    L"The same position has come\nback for the third time:\nthe game is over.",
    L"The seeds left go to nobody.",
    L"score:",
    {L"player one : %d", L"player two : %d"},
    {L"you : %d", L"the computer : %d"},
    L"%ls (winner)",
};

SKaltoScreen g_aKaltoScreens[KALTO_LAYOUT_COUNT] = {
    Screen(g_aMenu),  Screen(g_aDifficulty), Screen(g_aPlace),     Screen(g_aRules),
    Screen(g_aHighScore), Screen(g_aBoard),  Screen(g_aNameEntry), Screen(g_aResult),
};

SKaltoScreenItem *KaltoScreenButton(int nLayout, uint8_t byId)
{
    if (nLayout < 0 || nLayout >= KALTO_LAYOUT_COUNT || byId == 0)
        return nullptr;
    const SKaltoScreen &screen = g_aKaltoScreens[nLayout];
    for (int i = 0; i < screen.nItems; ++i)
        if (screen.pItems[i].byId == byId)
            return &screen.pItems[i];
    return nullptr;
}

const SKaltoDialog *KaltoDialog(int32_t nDialog)
{
    for (const SKaltoDialog &dialog : g_aDialogs)
        if (dialog.nDialog == nDialog)
            return &dialog;
    return nullptr;
}
