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

// A hole of the victim's side that the capture chain takes: it holds 2 or 3.
inline bool KaltoCapturable(const uint8_t aSeeds[KALTO_HOLES], int nHole, bool bVictimPlayerOne)
{
    return KaltoOnSide(nHole, bVictimPlayerOne) && (aSeeds[nHole] == 2 || aSeeds[nHole] == 3);
}

// The sowing, written once: empties hole nHole and sows its seeds one by one into the
// following holes, never into the hole itself; fnSeed(hole, offset) hears of each seed, offset
// counting the holes beyond the start hole (the skipped start hole included). Returns the hole
// of the last seed (nHole itself when it held none).
template <class FSeed>
inline int KaltoSowEach(uint8_t aSeeds[KALTO_HOLES], int nHole, FSeed fnSeed)
{
    int nSeeds = aSeeds[nHole];
    aSeeds[nHole] = 0;
    int nTarget = nHole, nOffset = 0;
    while (nSeeds-- > 0)
    {
        ++nOffset;
        if (++nTarget == KALTO_HOLES)
            nTarget = 0;
        if (nTarget == nHole)
        {
            ++nOffset;
            if (++nTarget == KALTO_HOLES)
                nTarget = 0;
        }
        ++aSeeds[nTarget];
        fnSeed(nTarget, nOffset);
    }
    return nTarget;
}

// The capture, written once: sows nHole and takes the chain from the victim's side (backwards
// from the last seed while the hole holds 2 or 3), unless taking it would leave that side bare:
// then the capture is void, bVoid is set and the board stays as sown. fnTake(hole) hears of
// each hole taken. Returns the seeds taken.
template <class FSeed, class FTake>
inline int KaltoMoveEach(uint8_t aSeeds[KALTO_HOLES], int nHole, bool bVictimPlayerOne, bool &bVoid, FSeed fnSeed,
                         FTake fnTake)
{
    int nLast = KaltoSowEach(aSeeds, nHole, fnSeed);
    int nChain = 0;
    for (int h = nLast; KaltoCapturable(aSeeds, h, bVictimPlayerOne); --h)
        nChain += aSeeds[h];
    bVoid = KaltoSideTotal(aSeeds, bVictimPlayerOne) == nChain;
    if (bVoid || nChain == 0)
        return 0;
    for (int h = nLast; KaltoCapturable(aSeeds, h, bVictimPlayerOne); --h)
    {
        fnTake(h);
        aSeeds[h] = 0;
    }
    return nChain;
}

// KaltoSowEach without listening.
int KaltoSow(uint8_t aSeeds[KALTO_HOLES], int nHole);

// Seeds of the capture chain that starts at nLast: backwards while the hole lies on the
// victim's side and holds 2 or 3. KaltoTakeChain also empties those holes.
int KaltoChainTotal(const uint8_t aSeeds[KALTO_HOLES], int nLast, bool bVictimPlayerOne);
int KaltoTakeChain(uint8_t aSeeds[KALTO_HOLES], int nLast, bool bVictimPlayerOne);

// The rule sets. They differ only in how a game ends: when the player to move cannot be fed,
// ours gives every seed left to the player whose side is empty and abapa lets each player keep
// the seeds on their own side; a position standing for the third time since the last capture
// ends our game with the seeds left going to nobody, and a position coming back at all ends an
// abapa game with each player taking the seeds on their side.
enum
{
    KALTO_RULES_KALTO = 0,
    KALTO_RULES_ABAPA = 1,
    KALTO_RULES_COUNT = 2
};

// "kalto", "abapa"; null for another value.
const char *KaltoRulesName(int nRules);
// The rule set of a name; -1 when there is none.
int KaltoRulesFromName(const char *szName);

// What the player receives of the seeds left on the board when the game ends by starvation
// (nOutcome KALTO_EVAL_STARVE_*) under nRules.
int KaltoStarveCredit(const uint8_t aSeeds[KALTO_HOLES], int nOutcome, int nRules, bool bPlayerOne);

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

// KaltoMoveEach without listening. The void flags of the evaluation are computed with it.
int KaltoSowAndTake(uint8_t aSeeds[KALTO_HOLES], int nHole, bool bVictimPlayerOne, bool &bVoid);

// The steps of one move as the board shows them, in order: each seed sown, each hole taken,
// then the end, which carries the evaluation of the board the move leaves.
enum
{
    KALTO_STEP_SOW = 0,     // one seed into nHole; nOffset is the sowing's offset after it
    KALTO_STEP_TAKE = 1,    // the mover takes the seeds of nHole
    KALTO_STEP_END = 2      // the move is over; nHole holds the outcome (KALTO_EVAL_*)
};

struct SKaltoStep
{
    uint8_t nKind;
    uint8_t nHole;
    uint8_t nOffset;
};

enum
{
    // A move of a whole board: every seed sown, a chain of at most five holes, the end.
    KALTO_MOVE_MAX_STEPS = KALTO_SEEDS + KALTO_SIDE_HOLES + 1
};

struct SKaltoMove
{
    uint8_t nHole;              // the hole sown
    uint8_t bMoverPlayerOne;
    uint8_t bVoid;              // its capture would have bared the victim's side
    uint8_t nTaken;             // seeds taken
    uint8_t nSown;              // seeds sown: the first nSown steps
    uint8_t nSteps;
    uint8_t aAfter[KALTO_HOLES];    // the board it leaves, before any starvation credit
    SKaltoStep aSteps[KALTO_MOVE_MAX_STEPS];
};

// The one move: plays nHole of aSeeds (left as it is) for bMoverPlayerOne and lists its steps.
// False (move empty) when the hole is empty or holds more seeds than a board has.
bool KaltoMoveSteps(const uint8_t aSeeds[KALTO_HOLES], int nHole, bool bMoverPlayerOne, SKaltoMove &move);

// How many seeds a sowing has sown when its offset is nOffset (the start hole is skipped once
// a lap, so an offset never stops on a multiple of 12).
inline int KaltoSeedsSown(int nOffset)
{
    return nOffset - nOffset / KALTO_HOLES;
}

// The board on which a sowing in progress was started: aSeeds with the seeds already sown from
// nHole (nOffset holes beyond it) taken back out of the holes the one move puts them in. False
// when aSeeds cannot come from such a sowing (an offset no seed stops at, a hole that should
// hold a sown seed is empty).
bool KaltoBoardBeforeSowing(const uint8_t aSeeds[KALTO_HOLES], int nHole, int nOffset, uint8_t aBefore[KALTO_HOLES]);

// A whole position: what kalto-sim reads and what a complete move produces.
struct SKaltoPosition
{
    uint8_t aSeeds[KALTO_HOLES];
    uint8_t aScores[2];          // player one, player two
    uint8_t bTurnPlayerOne;      // the player to move
    uint8_t bOver;               // no further move
    uint8_t aPlayable[KALTO_HOLES];
    uint8_t aCapturesNothing[KALTO_HOLES];
    uint8_t nRules;              // KALTO_RULES_*: how the game ends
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
// seeds are collected at once by the position's rules, ending the game). The remaining-seeds question counts as
// answered "YES". bAllFlags also computes the void flags of the side that just moved.
// Returns false (and changes nothing) when the hole may not be played.
bool KaltoPlayMove(SKaltoPosition &pos, int nHole, bool bAllFlags = false);

// Holes i and i + 6 exchanged, scores exchanged, the other player to move: lets a level that
// plays holes 0-5 play player one's side.
void KaltoMirror(SKaltoPosition &pos);

// Ends the game of pos by a repeated position: under abapa each player takes the seeds on their
// side; under ours they stay on the board and count for nobody.
void KaltoEndByRepetition(SKaltoPosition &pos);
