// The screens as data: one table a screen, of its texts and its buttons in drawing order. The
// world draws a screen from its table, hit-tests the tap on the buttons drawn, hands them to
// the keyboard focus by their ids and makes their shortcuts act, so a button moved in a table
// is drawn, tapped, focused and keyed where it now stands. The dialogs' buttons are tabled the
// same way (what each answer does, and the keys that give it).
#pragma once
#include <cstdint>

#include "game/KaltoTexts.h"

// Open message box (m_nDialog).
enum
{
    KALTO_DIALOG_NONE = 0,
    KALTO_DIALOG_END_GAME = 1,
    KALTO_DIALOG_RESTORE = 2,
    KALTO_DIALOG_REMAINING = 3,
    KALTO_DIALOG_QUIT = 4,
    KALTO_DIALOG_REPETITION = 5   // why the game has ended, with one "OK"
};

// Pictures of the sprites: the arrows, the logo and the stars, then the place photographs.
enum
{
    KALTO_PIC_LOGO,
    KALTO_PIC_STOP,
    KALTO_PIC_LEFT,
    KALTO_PIC_RIGHT,
    KALTO_PIC_RETURN,
    KALTO_PIC_STAR,
    KALTO_PIC_COUNT,
    KALTO_PIC_PHOTO = KALTO_PIC_COUNT, // + the place
    KALTO_PIC_NONE = 255
};

// What a key asks of the buttons of the screen shown, besides the focused one acting.
enum
{
    KALTO_KEY_NONE = 0,
    KALTO_KEY_BACK,   // Escape: the screen's return arrow (or its stop or forward arrow)
    KALTO_KEY_LEFT,   // the rules pages, the high-score tabs, the name characters
    KALTO_KEY_RIGHT,  //
    KALTO_KEY_UP,     // the name character's spinner
    KALTO_KEY_DOWN,   //
    KALTO_KEY_BESIDE  // in a table: Left or Right, for the tab beside the level shown
};

enum
{
    KALTO_ITEM_TEXT,
    KALTO_ITEM_TEXT_BUTTON,
    KALTO_ITEM_SPRITE_BUTTON
};

// What a button does.
enum
{
    KALTO_ACT_ONE_PLAYER,
    KALTO_ACT_TWO_PLAYERS,
    KALTO_ACT_HIGH_SCORE,
    KALTO_ACT_GAME_RULES,
    KALTO_ACT_MUSIC_VOLUME,
    KALTO_ACT_WEB_PAGE,
    KALTO_ACT_QUIT,
    KALTO_ACT_LEVEL,          // the argument is the level
    KALTO_ACT_PLACE,          // the argument is the place
    KALTO_ACT_BACK,           // the return arrow
    KALTO_ACT_PAGE_BACK,
    KALTO_ACT_PAGE_ON,
    KALTO_ACT_TAB,            // the argument is the level
    KALTO_ACT_SPINNER,        // the argument is the name character
    KALTO_ACT_SEE_RECORD,     // the end screen's arrow to the high scores
    KALTO_ACT_TO_MENU,        // the end screen's arrow to the main menu
    KALTO_ACT_END_GAME,
    KALTO_ACT_REPLAY,         // the end screen's: the game just ended looked at again
    KALTO_ACT_REPLAY_BACK,    // the replay's arrows: the move before, the next move
    KALTO_ACT_REPLAY_ON,      //
    KALTO_ACT_LEAVE_REPLAY    // back to the screen the replay was opened from
};

// Where a text comes from: the item's own, or one the world formats (with the argument).
enum
{
    KALTO_TEXT_OWN,
    KALTO_TEXT_VERSION,
    KALTO_TEXT_RULES_PAGE,
    KALTO_TEXT_PAGE_NUMBER,
    KALTO_TEXT_RANK,          // the argument is the position in the table
    KALTO_TEXT_WON,
    KALTO_TEXT_RESULT,
    KALTO_TEXT_SCORES,
    KALTO_TEXT_NAME_CHAR,     // the argument is the name character
    KALTO_TEXT_NO_RECORD,     // why a game against the computer enters no record
    KALTO_TEXT_LEVEL,         // the level the computer played
    KALTO_TEXT_TABLES,        // how far the expert's endgame tables are built
    KALTO_TEXT_REPLAY_MOVE    // the replay's move shown and the game's moves
};

// When an item is shown.
enum
{
    KALTO_SHOW_ALWAYS,
    KALTO_SHOW_MUSIC,         // the music loaded
    KALTO_SHOW_PAGE_BACK,     // a rules page before this one
    KALTO_SHOW_PAGE_ON,       // a rules page after this one
    KALTO_SHOW_PLAYING,       // the board outside the game-over phase
    KALTO_SHOW_BEST_RECORD,   // the new record is the best of its table
    KALTO_SHOW_NO_RECORD,     // a game against the computer in which a move was taken back or a hint asked
    KALTO_SHOW_ONE_PLAYER,    // a game against the computer
    KALTO_SHOW_TABLES,        // the expert's endgame tables being built
    KALTO_SHOW_REPLAYABLE,    // the game just ended has moves to look at again
    KALTO_SHOW_REPLAY_BACK,   // the replay shows a move (the start has none before it)
    KALTO_SHOW_REPLAY_ON      // the replay has a move after the one shown
};

// How an item is coloured: its own colour, or the lit one for the level shown (tabs) or the
// entry just made (ranks) and the other one elsewhere.
enum
{
    KALTO_COLOR_OWN,
    KALTO_COLOR_LEVEL,
    KALTO_COLOR_NEW_ENTRY
};

struct SKaltoScreenItem
{
    uint8_t byKind;           // KALTO_ITEM_*
    uint8_t byId;             // a button's id within its screen (the focus keeps to it), 0 for texts
    uint8_t byText;           // KALTO_TEXT_*
    uint8_t byArg;            // the text's, the colour's and the action's argument
    uint16_t wText;           // the catalogue's text (EKaltoText) of an own text, KT_COUNT for none
    uint8_t byPicture;        // KALTO_PIC_* of a sprite button
    // The text's landscape position, or the sprite's centre; a sprite is hit strictly within
    // fHalf of it on both axes, a text where DrawText finds the tap.
    float x, y, fHalf;
    uint8_t byFlags;          // text layout flags
    uint32_t dwColor;
    uint8_t byColor;          // KALTO_COLOR_*
    float fSize;              // text size and line height
    uint8_t byAction;         // KALTO_ACT_*
    uint8_t byShortcut;       // KALTO_KEY_*
    uint8_t byShow;           // KALTO_SHOW_*
    uint8_t bSound;           // an accepted tap plays a drop
};

struct SKaltoScreen
{
    SKaltoScreenItem *pItems;
    int nItems;
};

// One table a screen; the end screen has two, the board screens share one.
enum
{
    KALTO_LAYOUT_MENU,
    KALTO_LAYOUT_DIFFICULTY,
    KALTO_LAYOUT_PLACE,
    KALTO_LAYOUT_RULES,
    KALTO_LAYOUT_HIGH_SCORE,
    KALTO_LAYOUT_BOARD,
    KALTO_LAYOUT_NAME_ENTRY,
    KALTO_LAYOUT_RESULT,
    KALTO_LAYOUT_REPLAY,
    KALTO_LAYOUT_COUNT
};

// The replay is shown over the screen it was opened from, which stays the flow's; the focus
// and the keys know it by this number.
constexpr int32_t KALTO_SCREEN_REPLAY = 11;

// Button ids of the screens that the keys name.
enum
{
    KALTO_ID_ARROW = 1,       // the end screen's arrow
    KALTO_ID_SPINNER = 2,     // + the name character
    KALTO_ID_REPLAY = 6,      // the end screen's button to look at the game again
    KALTO_ID_REPLAY_ON = 2    // the replay's right arrow
};

extern SKaltoScreen g_aKaltoScreens[KALTO_LAYOUT_COUNT];

enum
{
    KALTO_RULES_PAGES = 8,
    // The pages of the end of a game, told otherwise under the abapa rules.
    KALTO_RULES_ENDS_PAGE = 5
};
// The catalogue's texts of the rules pages and of the lines of a high-score table (name, score).
extern const EKaltoText g_aeKaltoRulesPages[KALTO_RULES_PAGES];
extern const EKaltoText g_aeKaltoRanks[5];
// The room of the texts, in landscape points: the screen less a margin, a place's name beside
// its photograph, a rules page above its arrows; the least gap between two levels' tabs.
constexpr float KALTO_TEXT_ROOM_WIDTH = 460.0f;
constexpr float KALTO_PLACE_ROOM_WIDTH = 190.0f;
constexpr float KALTO_TAB_GAP = 8.0f;
constexpr float KALTO_RULES_ROOM_HEIGHT = 240.0f;
// The colour of the tabs of the other levels and of the older entries.
constexpr uint32_t KALTO_UNLIT_COLOR = 0xFFD8D8D8;

// The button of a screen with that id, or null.
SKaltoScreenItem *KaltoScreenButton(int nLayout, uint8_t byId);

// The message boxes: what each button does, and the keys that press it.
enum
{
    KALTO_ANSWER_NOTHING,
    KALTO_ANSWER_FINISH_GAME,
    KALTO_ANSWER_RESTORE,
    KALTO_ANSWER_CLEAR_SAVED,
    KALTO_ANSWER_QUIT
};

struct SKaltoDialogButton
{
    uint8_t byAnswer;         // KALTO_ANSWER_*
    uint32_t adwKeys[2];      // the virtual keys that press it
};

struct SKaltoDialog
{
    int32_t nDialog;          // KALTO_DIALOG_*
    uint16_t wFirst;          // the catalogue's texts (EKaltoText); KT_COUNT: the text the opener gives
    uint16_t wSecond;
    SKaltoDialogButton aButtons[2]; // "YES", "NO"; a box of one button: "OK"
    uint8_t nButtons;
    // The question concerns the game on the board: when the game has ended before the box
    // could open, it is not asked.
    uint8_t bAboutGame;
};

// The table of a message box (KALTO_DIALOG_*), or null.
const SKaltoDialog *KaltoDialog(int32_t nDialog);
