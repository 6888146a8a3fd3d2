// The rules of a move on bare seed counts, without pacing, sounds or dialogs. The phase
// machine of CKaltoRules, the computer levels, kalto-sim and the tests all build on these,
// so a move means the same thing everywhere.
#pragma once

#include <cstdint>

#include "game/KaltoTypes.h"

// Holes 0-5 belong to player two, 6-11 to player one.
inline bool KaltoOnSide(int nHole, bool bPlayerOne)
{
    return bPlayerOne ? (nHole >= KALTO_SIDE_HOLES && nHole < KALTO_HOLES)
                      : (nHole >= 0 && nHole < KALTO_SIDE_HOLES);
}

inline int KaltoSideTotal(const uint8_t aSeeds[KALTO_HOLES], bool bPlayerOne)
{
    int nFirst = bPlayerOne ? KALTO_SIDE_HOLES : 0;
    int nTotal = 0;
    for (int i = nFirst; i < nFirst + KALTO_SIDE_HOLES; ++i)
        nTotal += aSeeds[i];
    return nTotal;
}

// Empties hole nHole and sows its seeds one by one into the following holes, never into the
// hole itself. Returns the hole of the last seed (nHole itself when it held none).
int KaltoSow(uint8_t aSeeds[KALTO_HOLES], int nHole);

// Seeds of the capture chain that starts at nLast: backwards while the hole lies on the
// victim's side and holds 2 or 3. KaltoTakeChain also empties those holes.
int KaltoChainTotal(const uint8_t aSeeds[KALTO_HOLES], int nLast, bool bVictimPlayerOne);
int KaltoTakeChain(uint8_t aSeeds[KALTO_HOLES], int nLast, bool bVictimPlayerOne);

// What the end-of-move evaluation decides.
enum
{
    KALTO_EVAL_PLAY = 0,         // the other player moves next
    KALTO_EVAL_OVER = 1,         // both sides are empty
    KALTO_EVAL_STARVE_ONE = 2,   // the player to move cannot play: every seed left goes to player one
    KALTO_EVAL_STARVE_TWO = 3    // ... to player two
};

struct SKaltoEval
{
    uint8_t aPlayable[KALTO_HOLES];
    uint8_t aCapturesNothing[KALTO_HOLES];
    uint8_t bSideEmptyOne;
    uint8_t bSideEmptyTwo;
    int nOutcome;
};

// The end-of-move evaluation after bMoverPlayerOne's move: playable holes with the feeding
// rule, and the void-capture flags of every playable hole (bAllHoles) or only of the side to
// move. Starvation stops before the void flags, as the game does.
int KaltoEvaluate(const uint8_t aSeeds[KALTO_HOLES], bool bMoverPlayerOne, SKaltoEval &eval,
                  bool bAllHoles = true);

// Its first half: playable holes with the feeding rule and the outcome; the void flags are
// left clear. The analysis asks only this of the positions its moves reach.
int KaltoEvaluateFeeding(const uint8_t aSeeds[KALTO_HOLES], bool bMoverPlayerOne, SKaltoEval &eval);

// Sows nHole and takes the capture chain from the victim's side, unless taking it would leave
// that side bare: then the capture is void, bVoid is set and the board stays as sown.
// Returns the seeds taken. The void flags of the evaluation are computed with it.
int KaltoSowAndTake(uint8_t aSeeds[KALTO_HOLES], int nHole, bool bVictimPlayerOne, bool &bVoid);

// A whole position: what kalto-sim reads and what a complete move produces.
struct SKaltoPosition
{
    uint8_t aSeeds[KALTO_HOLES];
    uint8_t aScores[2];          // player one, player two
    uint8_t bTurnPlayerOne;      // the player to move
    uint8_t bOver;               // no further move
    uint8_t aPlayable[KALTO_HOLES];
    uint8_t aCapturesNothing[KALTO_HOLES];
};

// Computes the flags as the evaluation after the other player's move would; a position in
// which the player to move cannot play is over (its starvation credit is not collected).
void KaltoPreparePosition(SKaltoPosition &pos);

// May the player to move choose this hole?
inline bool KaltoCanPlay(const SKaltoPosition &pos, int nHole)
{
    return !pos.bOver && nHole >= 0 && nHole < KALTO_HOLES && KaltoOnSide(nHole, pos.bTurnPlayerOne != 0) &&
           pos.aPlayable[nHole];
}

// Plays a hole completely: sowing, captures, collection, the evaluation with starvation (whose
// seeds are collected at once, ending the game). The remaining-seeds question counts as
// answered "YES". bAllFlags also computes the void flags of the side that just moved.
// Returns false (and changes nothing) when the hole may not be played.
bool KaltoPlayMove(SKaltoPosition &pos, int nHole, bool bAllFlags = false);

// Holes i and i + 6 exchanged, scores exchanged, the other player to move: lets a level that
// plays holes 0-5 play player one's side.
void KaltoMirror(SKaltoPosition &pos);
