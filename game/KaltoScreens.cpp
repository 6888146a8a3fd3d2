/*
 * Lays out the screens and message boxes as static tables, with two lookups into them. Small
 * constexpr builders fill the item fields that a kind of text or button has in common, so a row
 * states only what sets it apart. g_aKaltoScreens gathers the item tables by layout number, and
 * KaltoScreenButton finds a button there by its id. The items are writable and shared, so a change
 * made through a returned pointer lasts for whoever reads the table next. The dialogs are constant
 * and found by their number.
 */
#include "game/KaltoScreens.h"

#include "platform/Platform.h"

namespace
{
constexpr uint32_t BUTTON_COLOR = 0xFFD8D800;
constexpr uint8_t FLAGS_RIGHT = 12;
constexpr uint8_t FLAGS_RIGHT_SHADOW = 44;
constexpr uint8_t FLAGS_TITLE = 41;
constexpr uint8_t FLAGS_CENTRED = 43;
constexpr uint8_t FLAGS_LINE = 57;
constexpr uint8_t FLAGS_LINE_CENTRED = 59;
constexpr uint8_t FLAGS_BUTTON = 105;
constexpr uint8_t FLAGS_TAB = 121;
constexpr uint8_t FLAGS_SPINNER = 122;
constexpr float TEXT_SIZE = 20.0f;
// A sprite is hit from 27 below to 27 above its centre on both axes. The place photographs stand
// 40 apart in x, closer than the 54 that takes, so neighbours alternate between y 70 and 410;
// those sharing a y are 80 apart and do not overlap.
constexpr float SPRITE_HALF = 27.0f;

constexpr float ARROW_X = 280.0f;
constexpr float ARROW_FORWARD_Y = 35.0f;
constexpr float ARROW_BACK_Y = 440.0f;
// Below the end screen's scores and its no-record line (on the name entry, between the spinners
// and "NEW RECORD!!!");
// the replay's arrows along the board's lower edge.
constexpr float REPLAY_BUTTON_Y = 280.0f;
// Higher than on the result screen, as the name entry has its own lines to fit round the button.
constexpr float REPLAY_NAME_ENTRY_Y = 243.0f;
constexpr float REPLAY_ARROW_X = 290.0f;

constexpr SKaltoScreenItem Text(EKaltoText eText, float x, float y, uint8_t byFlags,
                                uint32_t dwColor = BUTTON_COLOR, uint8_t byShow = KALTO_SHOW_ALWAYS)
{
    // The values follow the member order of SKaltoScreenItem, here and in the other builders, so a
    // member added or moved there has to be matched in each of them.
    return {KALTO_ITEM_TEXT, 0, KALTO_TEXT_OWN, 0, eText, KALTO_PIC_NONE, x, y, 0.0f, byFlags,
            dwColor, KALTO_COLOR_OWN, TEXT_SIZE, 0, KALTO_KEY_NONE, byShow, 0};
}

constexpr SKaltoScreenItem Formatted(uint8_t byText, uint8_t byArg, float x, float y, uint8_t byFlags,
                                     uint8_t byColor = KALTO_COLOR_OWN)
{
    // KT_COUNT marks that the item has no catalogue text of its own; byText tells which text is
    // formatted, and byArg which one of it, as the ranks 0 to 4 do.
    return {KALTO_ITEM_TEXT, 0, byText, byArg, KT_COUNT, KALTO_PIC_NONE, x, y, 0.0f, byFlags,
            BUTTON_COLOR, byColor, TEXT_SIZE, 0, KALTO_KEY_NONE, KALTO_SHOW_ALWAYS, 0};
}

constexpr SKaltoScreenItem Button(uint8_t byId, EKaltoText eText, float x, float y, uint8_t byAction,
                                  uint8_t byArg = 0, uint8_t byShow = KALTO_SHOW_ALWAYS)
{
    // byArg reaches the action, so one action serves several buttons: KALTO_ACT_LEVEL with 0 to 3,
    // KALTO_ACT_PLACE with 0 to 4.
    return {KALTO_ITEM_TEXT_BUTTON, byId, KALTO_TEXT_OWN, byArg, eText, KALTO_PIC_NONE, x, y, 0.0f,
            FLAGS_BUTTON, BUTTON_COLOR, KALTO_COLOR_OWN, TEXT_SIZE, byAction, KALTO_KEY_NONE, byShow, 1};
}

constexpr SKaltoScreenItem Tab(uint8_t byId, EKaltoText eText, float x, uint8_t byLevel)
{
    // byLevel does two jobs: it is the level the tab selects and the one its colour is compared
    // with. The four tabs share the row at 90, and their x values lie 112 apart, evenly about 0.
    return {KALTO_ITEM_TEXT_BUTTON, byId, KALTO_TEXT_OWN, byLevel, eText, KALTO_PIC_NONE, x, 90.0f, 0.0f,
            FLAGS_TAB, BUTTON_COLOR, KALTO_COLOR_LEVEL, TEXT_SIZE, KALTO_ACT_TAB, KALTO_KEY_BESIDE,
            KALTO_SHOW_ALWAYS, 1};
}

// The name spinners are silent.
constexpr SKaltoScreenItem Spinner(uint8_t nChar, float x)
{
    // The ids run on from KALTO_ID_SPINNER: characters 0, 1 and 2 get 2, 3 and 4, clear of the
    // arrow's 1 and the replay button's 6. A fourth character would still fit at 5, a fifth would
    // collide.
    return {KALTO_ITEM_TEXT_BUTTON, (uint8_t)(KALTO_ID_SPINNER + nChar), KALTO_TEXT_NAME_CHAR, nChar, KT_COUNT,
            KALTO_PIC_NONE, x, 20.0f, 0.0f, FLAGS_SPINNER, BUTTON_COLOR, KALTO_COLOR_OWN, 40.0f,
            KALTO_ACT_SPINNER, KALTO_KEY_NONE, KALTO_SHOW_ALWAYS, 0};
}

// The sound flag comes before the argument, which is easy to swap in a call: a photograph's
// closing "0, 3" means silent, place 3.
constexpr SKaltoScreenItem Sprite(uint8_t byId, uint8_t byPicture, float x, float y, uint8_t byAction,
                                  uint8_t byShortcut, uint8_t bSound = 1, uint8_t byArg = 0,
                                  uint8_t byShow = KALTO_SHOW_ALWAYS)
{
    return {KALTO_ITEM_SPRITE_BUTTON, byId, KALTO_TEXT_OWN, byArg, KT_COUNT, byPicture, x, y, SPRITE_HALF, 0, 0,
            KALTO_COLOR_OWN, 0.0f, byAction, byShortcut, byShow, bSound};
}

constexpr SKaltoScreenItem ReturnArrow(uint8_t byId)
{
    // Escape finds its button by KALTO_KEY_BACK. Each table holds one such button, and a screen
    // without this arrow gives the shortcut to its stop or forward arrow.
    return Sprite(byId, KALTO_PIC_RETURN, ARROW_X, ARROW_BACK_Y, KALTO_ACT_BACK, KALTO_KEY_BACK);
}

// The buttons stand 50 apart, and the one that may be hidden, the music volume, is the last of
// them, so hiding it leaves no gap in the column.
SKaltoScreenItem g_aMenu[] = {
    {KALTO_ITEM_TEXT, 0, KALTO_TEXT_VERSION, 0, KT_COUNT, KALTO_PIC_NONE, -1.0f, 0.0f, 0.0f, FLAGS_RIGHT, 0xFF000000,
     KALTO_COLOR_OWN, 12.0f, 0, KALTO_KEY_NONE, KALTO_SHOW_ALWAYS, 0},
    Text(KT_MENU_TITLE, 0.0f, 20.0f, FLAGS_TITLE, 0xFFFFFF00),
    Button(1, KT_MENU_ONE_PLAYER, 0.0f, 75.0f, KALTO_ACT_ONE_PLAYER),
    Button(2, KT_MENU_TWO_PLAYERS, 0.0f, 125.0f, KALTO_ACT_TWO_PLAYERS),
    Button(3, KT_MENU_HIGH_SCORE, 0.0f, 175.0f, KALTO_ACT_HIGH_SCORE),
    Button(4, KT_MENU_GAME_RULES, 0.0f, 225.0f, KALTO_ACT_GAME_RULES),
    Button(5, KT_MENU_MUSIC_VOLUME, 0.0f, 275.0f, KALTO_ACT_MUSIC_VOLUME, 0, KALTO_SHOW_MUSIC),
    // The page opens outside the game, which ends then.
    Sprite(6, KALTO_PIC_LOGO, ARROW_X, ARROW_BACK_Y, KALTO_ACT_WEB_PAGE, KALTO_KEY_NONE),
    // The stop arrow asks first, silently.
    Sprite(7, KALTO_PIC_STOP, ARROW_X, ARROW_FORWARD_Y, KALTO_ACT_QUIT, KALTO_KEY_BACK, 0),
};

// The level comes from the argument and not from the id: the expert button has id 5 and level 3,
// while id 4 belongs to the return arrow.
SKaltoScreenItem g_aDifficulty[] = {
    Text(KT_DIFFICULTY_TITLE, 0.0f, 20.0f, FLAGS_TITLE),
    Button(1, KT_LEVEL_EASY, 0.0f, 80.0f, KALTO_ACT_LEVEL, 0),
    Button(2, KT_LEVEL_MEDIUM, 0.0f, 140.0f, KALTO_ACT_LEVEL, 1),
    Button(3, KT_LEVEL_HARD, 0.0f, 200.0f, KALTO_ACT_LEVEL, 2),
    Button(5, KT_LEVEL_EXPERT, 0.0f, 260.0f, KALTO_ACT_LEVEL, 3),
    ReturnArrow(4),
};

// Each place by its name or its photograph (which is silent).
SKaltoScreenItem g_aPlace[] = {
    Text(KT_PLACE_TITLE, 0.0f, 20.0f, FLAGS_TITLE),
    Button(1, KT_PLACE_GRASS, 40.0f, 80.0f, KALTO_ACT_PLACE, 0),
    Sprite(2, KALTO_PIC_PHOTO + 0, 90.0f, 70.0f, KALTO_ACT_PLACE, KALTO_KEY_NONE, 0, 0),
    Button(3, KT_PLACE_SAND, -40.0f, 120.0f, KALTO_ACT_PLACE, 1),
    Sprite(4, KALTO_PIC_PHOTO + 1, 130.0f, 410.0f, KALTO_ACT_PLACE, KALTO_KEY_NONE, 0, 1),
    Button(5, KT_PLACE_BENCH, 40.0f, 160.0f, KALTO_ACT_PLACE, 2),
    Sprite(6, KALTO_PIC_PHOTO + 2, 170.0f, 70.0f, KALTO_ACT_PLACE, KALTO_KEY_NONE, 0, 2),
    Button(7, KT_PLACE_PONTOON, -40.0f, 200.0f, KALTO_ACT_PLACE, 3),
    Sprite(8, KALTO_PIC_PHOTO + 3, 210.0f, 410.0f, KALTO_ACT_PLACE, KALTO_KEY_NONE, 0, 3),
    Button(9, KT_PLACE_ROCK, 40.0f, 240.0f, KALTO_ACT_PLACE, 4),
    Sprite(10, KALTO_PIC_PHOTO + 4, 250.0f, 70.0f, KALTO_ACT_PLACE, KALTO_KEY_NONE, 0, 4),
    ReturnArrow(11),
};

// The page arrows show only where there is a page to turn to, while the return arrow is there on
// every page.
SKaltoScreenItem g_aRules[] = {
    Formatted(KALTO_TEXT_RULES_PAGE, 0, 0.0f, -30.0f, FLAGS_CENTRED),
    Formatted(KALTO_TEXT_PAGE_NUMBER, 0, 105.0f, 115.0f, FLAGS_CENTRED),
    Sprite(1, KALTO_PIC_LEFT, ARROW_X, 240.0f, KALTO_ACT_PAGE_BACK, KALTO_KEY_LEFT, 1, 0, KALTO_SHOW_PAGE_BACK),
    Sprite(2, KALTO_PIC_RIGHT, ARROW_X, ARROW_FORWARD_Y, KALTO_ACT_PAGE_ON, KALTO_KEY_RIGHT, 1, 0,
           KALTO_SHOW_PAGE_ON),
    ReturnArrow(3),
};

// The ids match the difficulty screen's, with 5 for the expert and 4 for the arrow. The rank lines
// stand 30 apart and are texts, so they take no tap.
SKaltoScreenItem g_aHighScore[] = {
    Text(KT_HIGH_SCORE_TITLE, 0.0f, 20.0f, FLAGS_TITLE),
    Tab(1, KT_LEVEL_EASY, -168.0f, 0),
    Tab(2, KT_LEVEL_MEDIUM, -56.0f, 1),
    Tab(3, KT_LEVEL_HARD, 56.0f, 2),
    Tab(5, KT_LEVEL_EXPERT, 168.0f, 3),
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
    // Small in the corner while the expert's tables are built: the game does not wait for them.
    {KALTO_ITEM_TEXT, 0, KALTO_TEXT_TABLES, 0, KT_COUNT, KALTO_PIC_NONE, -10.0f, 300.0f, 0.0f, FLAGS_RIGHT_SHADOW,
     KALTO_UNLIT_COLOR, KALTO_COLOR_OWN, 12.0f, 0, KALTO_KEY_NONE, KALTO_SHOW_TABLES, 0},
};

// The level played against the computer, small and unlit under the result.
constexpr SKaltoScreenItem LevelLine(float y, uint8_t byFlags)
{
    // Both end screens use this line but align it differently, hence the flags as a parameter. It
    // is left out of a game between two persons.
    return {KALTO_ITEM_TEXT, 0, KALTO_TEXT_LEVEL, 0, KT_COUNT, KALTO_PIC_NONE, 0.0f, y, 0.0f, byFlags,
            KALTO_UNLIT_COLOR, KALTO_COLOR_OWN, 15.0f, 0, KALTO_KEY_NONE, KALTO_SHOW_ONE_PLAYER, 0};
}

// The arrow and the replay button carry the same ids as on the result screen, so code that names
// them by id works on both. The arrow's action differs: here it leads to the high scores, there to
// the main menu.
SKaltoScreenItem g_aNameEntry[] = {
    Formatted(KALTO_TEXT_WON, 0, 0.0f, 20.0f, FLAGS_TITLE),
    LevelLine(48.0f, FLAGS_TITLE),
    Text(KT_END_ENTER_NAME, 0.0f, 70.0f, FLAGS_TITLE),
    Spinner(0, 125.0f),
    Spinner(1, 215.0f),
    Spinner(2, 305.0f),
    Text(KT_END_NEW_RECORD, 0.0f, 130.0f, FLAGS_LINE_CENTRED, BUTTON_COLOR, KALTO_SHOW_BEST_RECORD),
    Button(KALTO_ID_REPLAY, KT_END_REPLAY, 0.0f, REPLAY_NAME_ENTRY_Y, KALTO_ACT_REPLAY, 0, KALTO_SHOW_REPLAYABLE),
    Sprite(KALTO_ID_ARROW, KALTO_PIC_RIGHT, ARROW_X, ARROW_FORWARD_Y, KALTO_ACT_SEE_RECORD, KALTO_KEY_BACK),
};

// The no-record line and the replay button have conditions of their own, so either can be missing
// without moving the other.
SKaltoScreenItem g_aResult[] = {
    Formatted(KALTO_TEXT_RESULT, 0, 0.0f, -100.0f, FLAGS_CENTRED),
    LevelLine(-65.0f, FLAGS_CENTRED),
    Formatted(KALTO_TEXT_SCORES, 0, 0.0f, 20.0f, FLAGS_CENTRED),
    {KALTO_ITEM_TEXT, 0, KALTO_TEXT_NO_RECORD, 0, KT_COUNT, KALTO_PIC_NONE, 0.0f, 105.0f, 0.0f, FLAGS_CENTRED,
     KALTO_UNLIT_COLOR, KALTO_COLOR_OWN, 15.0f, 0, KALTO_KEY_NONE, KALTO_SHOW_NO_RECORD, 0},
    Button(KALTO_ID_REPLAY, KT_END_REPLAY, 0.0f, REPLAY_BUTTON_Y, KALTO_ACT_REPLAY, 0, KALTO_SHOW_REPLAYABLE),
    Sprite(KALTO_ID_ARROW, KALTO_PIC_RIGHT, ARROW_X, ARROW_FORWARD_Y, KALTO_ACT_TO_MENU, KALTO_KEY_BACK),
};

// The board of a game played, stepped through by its arrows (the sowing is heard, the arrows
// are silent); the return arrow stands where the board's stop arrow does.
SKaltoScreenItem g_aReplay[] = {
    Formatted(KALTO_TEXT_REPLAY_MOVE, 0, 0.0f, 292.0f, FLAGS_TITLE),
    Sprite(1, KALTO_PIC_LEFT, REPLAY_ARROW_X, 115.0f, KALTO_ACT_REPLAY_BACK, KALTO_KEY_LEFT, 0, 0,
           KALTO_SHOW_REPLAY_BACK),
    Sprite(KALTO_ID_REPLAY_ON, KALTO_PIC_RIGHT, REPLAY_ARROW_X, ARROW_FORWARD_Y, KALTO_ACT_REPLAY_ON,
           KALTO_KEY_RIGHT, 0, 0, KALTO_SHOW_REPLAY_ON),
    Sprite(3, KALTO_PIC_RETURN, REPLAY_ARROW_X, 450.0f, KALTO_ACT_LEAVE_REPLAY, KALTO_KEY_BACK),
};

// The count is taken from the array's type, so a row added to a table is counted without further
// change.
template <int N> constexpr SKaltoScreen Screen(SKaltoScreenItem (&aItems)[N]) { return {aItems, N}; }

// The answers belong to the button's place, not to a fixed meaning of yes: in the remaining-seeds
// box "YES" does nothing and "NO" finishes the game. The repetition box has one button, so both
// Enter and Escape press it; its second entry is filler that the count of 1 keeps out of use.
// KT_COUNT leaves the wording to whoever opens the box.
const SKaltoDialog g_aDialogs[] = {
    {KALTO_DIALOG_END_GAME, KT_QUESTION_END_GAME_1, KT_QUESTION_END_GAME_2,
     {{KALTO_ANSWER_FINISH_GAME, {'Y', VK_RETURN}}, {KALTO_ANSWER_NOTHING, {'N', VK_ESCAPE}}}, 2, 1},
    // A saved game that cannot be read back is emptied as a declined one is.
    {KALTO_DIALOG_RESTORE, KT_QUESTION_RESTORE_1, KT_QUESTION_RESTORE_2,
     {{KALTO_ANSWER_RESTORE, {'Y', VK_RETURN}}, {KALTO_ANSWER_CLEAR_SAVED, {'N', VK_ESCAPE}}}, 2, 0},
    {KALTO_DIALOG_REMAINING, KT_COUNT, KT_COUNT,
     {{KALTO_ANSWER_NOTHING, {'Y', VK_RETURN}}, {KALTO_ANSWER_FINISH_GAME, {'N', VK_ESCAPE}}}, 2, 1},
    {KALTO_DIALOG_QUIT, KT_QUESTION_QUIT_1, KT_QUESTION_QUIT_2,
     {{KALTO_ANSWER_QUIT, {'Y', VK_RETURN}}, {KALTO_ANSWER_NOTHING, {'N', VK_ESCAPE}}}, 2, 0},
    {KALTO_DIALOG_REPETITION, KT_COUNT, KT_COUNT,
     {{KALTO_ANSWER_NOTHING, {VK_RETURN, VK_ESCAPE}}, {KALTO_ANSWER_NOTHING, {0, 0}}}, 1, 0},
};
} // namespace

// The size is fixed by KALTO_RULES_PAGES: a ninth text would not compile, but with one too few the
// last entry would silently become catalogue text 0.
const EKaltoText g_aeKaltoRulesPages[KALTO_RULES_PAGES] = {KT_RULES_PAGE1, KT_RULES_PAGE2, KT_RULES_PAGE3,
                                                           KT_RULES_PAGE4, KT_RULES_PAGE5, KT_RULES_PAGE6,
                                                           KT_RULES_PAGE7, KT_RULES_PAGE8};

const EKaltoText g_aeKaltoRanks[5] = {KT_HIGH_SCORE_RANK1, KT_HIGH_SCORE_RANK2, KT_HIGH_SCORE_RANK3,
                                      KT_HIGH_SCORE_RANK4, KT_HIGH_SCORE_RANK5};

// Indexed by KALTO_LAYOUT_*, so the order here must be that of the enum. Swapping two entries
// still compiles but shows the wrong screen.
SKaltoScreen g_aKaltoScreens[KALTO_LAYOUT_COUNT] = {
    Screen(g_aMenu),  Screen(g_aDifficulty), Screen(g_aPlace),     Screen(g_aRules),
    Screen(g_aHighScore), Screen(g_aBoard),  Screen(g_aNameEntry), Screen(g_aResult),
    Screen(g_aReplay),
};

// Returns the first item with the id, so ids must be unique within a table. It does not look at
// byShow: a button hidden at the moment is found too.
SKaltoScreenItem *KaltoScreenButton(int nLayout, uint8_t byId)
{
    // Texts carry id 0, so without this test a search for 0 would return a text, on the menu the
    // version line, as if it were a button.
    if (nLayout < 0 || nLayout >= KALTO_LAYOUT_COUNT || byId == 0)
        return nullptr;
    const SKaltoScreen &screen = g_aKaltoScreens[nLayout];
    for (int i = 0; i < screen.nItems; ++i)
        if (screen.pItems[i].byId == byId)
            return &screen.pItems[i];
    return nullptr;
}

// Searches by the dialog's number, so the order of the table is free. KALTO_DIALOG_NONE has no
// entry and gives null, which the caller must expect. The result points into the static table and
// is not to be freed.
const SKaltoDialog *KaltoDialog(int32_t nDialog)
{
    for (const SKaltoDialog &dialog : g_aDialogs)
        if (dialog.nDialog == nDialog)
            return &dialog;
    return nullptr;
}
