// Board records and constants shared by the rules, the computer levels and the stored files.
#pragma once

#include <cstdint>

enum
{
    KALTO_HOLES = 12,
    KALTO_SIDE_HOLES = 6,
    KALTO_SEEDS = 48,
    KALTO_NO_HOLE = 255,
    KALTO_HIGH_SCORE_TABLES = 4,        // easy, medium, hard, and one kept as read
    KALTO_HIGH_SCORE_ENTRIES = 5,       // per table
    KALTO_HIGH_SCORE_COUNT = KALTO_HIGH_SCORE_TABLES * KALTO_HIGH_SCORE_ENTRIES,   // in Kalto.high.score
    KALTO_EXPERT_TABLE = KALTO_HIGH_SCORE_TABLES,   // the expert's table, kept in a file of its own
    KALTO_HIGH_SCORE_HELD = KALTO_HIGH_SCORE_COUNT + KALTO_HIGH_SCORE_ENTRIES,
    KALTO_NO_RECORD = 0xFFFF
};

// Screens (CKaltoFlow): the menus (0-4), the board of a game (5), the end screen (10).
enum
{
    KALTO_SCREEN_MENU = 0,
    KALTO_SCREEN_DIFFICULTY = 1,
    KALTO_SCREEN_PLACE = 2,
    KALTO_SCREEN_RULES = 3,
    KALTO_SCREEN_HIGH_SCORE = 4,
    KALTO_SCREEN_BOARD = 5,
    KALTO_SCREEN_END = 10
};

// The play phases of a game on the board (CKaltoRules). A saved game keeps the phase where it
// keeps the screen, so the phases are numbered after the menus, as the board's screens were.
enum
{
    KALTO_PHASE_NONE = 0,        // no game on the board
    KALTO_PHASE_DEAL = 5,
    KALTO_PHASE_AWAIT_MOVE = 6,
    KALTO_PHASE_SOWING = 7,
    KALTO_PHASE_COLLECT = 8,
    KALTO_PHASE_GAME_OVER = 9
};

// Computer levels (m_nDifficulty).
enum
{
    KALTO_LEVEL_EASY = 0,
    KALTO_LEVEL_MEDIUM = 1,
    KALTO_LEVEL_HARD = 2,
    KALTO_LEVEL_EXPERT = 3   // the deep search (KaltoSearch.h), on the game's worker thread
};

// The high-score table of a level: the three levels' in their order, then the expert's.
inline int KaltoScoreTable(int nLevel)
{
    return nLevel == KALTO_LEVEL_EXPERT ? KALTO_EXPERT_TABLE : nLevel;
}

// Sound groups; a random member is drawn for the groups of more than one sound.
enum
{
    KALTO_SOUND_DROP_ONE = 0,   // 6 sounds
    KALTO_SOUND_DROP_MANY = 1,  // 6 sounds
    KALTO_SOUND_TAKE = 2,       // 3 sounds
    KALTO_SOUND_WIN = 3,        // 1 sound
    KALTO_SOUND_LOSE = 4,       // 1 sound
    KALTO_SOUND_GROUPS = 5
};

struct SHole
{
    uint8_t nSeeds;
    uint8_t bTaken;             // captured by the move just sown; emptied by the collect step
    uint8_t bPlayable;          // may be chosen by the player to move
    uint8_t bCapturesNothing;   // its capture would starve the opponent, so it is void
};

struct SStore
{
    uint8_t nSeeds;             // the player's score
    uint8_t bSideEmpty;         // all six holes of the player are empty
};

struct SHighScore
{
    uint32_t nScore;
    wchar_t szName[4];          // three characters and a terminating zero
};

// Store indices of m_aStores.
enum
{
    KALTO_STORE_ONE = 0,
    KALTO_STORE_TWO = 1
};
