// What the analysis (tables and search) shares: positions seen from the player to move, their
// moves as the rules core plays them, and the ranking that numbers them.
//
// A board here is always seen by the player to move: its holes 0-5 are the mover's, 6-11 the
// opponent's (player two's view of the game; player one's positions are mirrored into it).
// Scores play no part: a value counts only what is still to be captured.
#pragma once

#include <cstdint>

#include "game/KaltoBoard.h"

enum
{
    KALTO_TABLE_MAX_SEEDS = 22,     // the ranking tables reach this far
    KALTO_VALUE_NONE = -128          // no value (yet)
};

struct SKaltoLine
{
    uint8_t nHole;          // 0-5, the mover's hole
    uint8_t bEnds;          // the game is over after it (starvation or an empty board)
    int8_t nGain;           // seeds the mover gains by it, less the opponent's starvation credit
    uint8_t nSeedsLeft;     // seeds on the child board
    uint8_t aChild[KALTO_HOLES];   // the position it leaves, seen by the opponent (if !bEnds)
};

// The moves of the player to move, in hole order. Returns their count, or 0 when the mover
// cannot play; then nTerminal is what the mover receives of the seeds left (the side that is
// empty gets them all), negative when the opponent receives them.
// nRules (KALTO_RULES_*) decides who receives the seeds left when a side cannot be fed.
int KaltoLines(const uint8_t aBoard[KALTO_HOLES], SKaltoLine aLines[KALTO_SIDE_HOLES], int &nTerminal,
               int nRules = KALTO_RULES_KALTO);

int KaltoBoardSeeds(const uint8_t aBoard[KALTO_HOLES]);

// The mover's view of a game position, and back (hole h of the view is hole h, or h + 6 when
// player one moves).
void KaltoViewOf(const SKaltoPosition &pos, uint8_t aBoard[KALTO_HOLES]);
inline int KaltoGameHole(const SKaltoPosition &pos, int nViewHole)
{
    return pos.bTurnPlayerOne ? nViewHole + KALTO_SIDE_HOLES : nViewHole;
}

// Boards with at most nSeeds seeds are numbered 0 .. KaltoBoardCount(nSeeds) - 1: by their
// number of seeds, then in lexicographic order of the twelve counts. No hashing.
uint64_t KaltoBoardCount(int nSeeds);          // boards with at most nSeeds seeds
uint64_t KaltoLayerSize(int nSeeds);           // boards with exactly nSeeds seeds
uint64_t KaltoRank(const uint8_t aBoard[KALTO_HOLES]);   // needs at most KALTO_TABLE_MAX_SEEDS seeds
// The board of rank nRank among those with exactly nSeeds seeds, and the next one in rank order
// (false after the last).
void KaltoUnrankLayer(int nSeeds, uint64_t nRank, uint8_t aBoard[KALTO_HOLES]);
bool KaltoNextInLayer(uint8_t aBoard[KALTO_HOLES]);
