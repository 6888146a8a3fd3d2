/*
 * Carries a move through on the seed counts: sow, capture backwards, then evaluate what the next
 * player may do. KaltoPlayMove runs these steps on a whole position and trusts the flags the
 * evaluation before it left there, so a position set up by hand goes through KaltoPreparePosition
 * first. The evaluation finds void captures by trying holes on copies of the board.
 */
#include "game/KaltoBoard.h"

#include <cstring>

int KaltoSow(uint8_t aSeeds[KALTO_HOLES], int nHole)
{
    int nSeeds = aSeeds[nHole];
    aSeeds[nHole] = 0;
    int nTarget = nHole;
    while (nSeeds-- > 0)
    {
        if (++nTarget == KALTO_HOLES)
            nTarget = 0;
        // Passes over the emptied hole, with a second wrap for when that hole is 11. From hole 4,
        // twelve seeds put one in each of the other eleven holes and the last one in hole 5.
        if (nTarget == nHole && ++nTarget == KALTO_HOLES)
            nTarget = 0;
        ++aSeeds[nTarget];
    }
    return nTarget;
}

int KaltoChainTotal(const uint8_t aSeeds[KALTO_HOLES], int nLast, bool bVictimPlayerOne)
{
    int nTotal = 0;
    // The side test comes first, so h is never used as an index once it drops to -1. A last seed
    // on the mover's own side gives 0 at once.
    for (int h = nLast; KaltoOnSide(h, bVictimPlayerOne) && (aSeeds[h] == 2 || aSeeds[h] == 3); --h)
        nTotal += aSeeds[h];
    return nTotal;
}

int KaltoTakeChain(uint8_t aSeeds[KALTO_HOLES], int nLast, bool bVictimPlayerOne)
{
    int nTotal = 0;
    for (int h = nLast; KaltoOnSide(h, bVictimPlayerOne) && (aSeeds[h] == 2 || aSeeds[h] == 3); --h)
    {
        nTotal += aSeeds[h];
        aSeeds[h] = 0;
    }
    return nTotal;
}

int KaltoSowAndTake(uint8_t aSeeds[KALTO_HOLES], int nHole, bool bVictimPlayerOne, bool &bVoid)
{
    int nLast = KaltoSow(aSeeds, nHole);
    int nChain = KaltoChainTotal(aSeeds, nLast, bVictimPlayerOne);
    // The side would be left bare exactly when the chain holds all its seeds: a side of just 2 and
    // 3, both in the chain, gives 5 == 5. An empty side with no chain also counts as void, 0 == 0.
    bVoid = KaltoSideTotal(aSeeds, bVictimPlayerOne) == nChain;
    if (bVoid || nChain == 0)
        return 0;
    return KaltoTakeChain(aSeeds, nLast, bVictimPlayerOne);
}

int KaltoEvaluateFeeding(const uint8_t aSeeds[KALTO_HOLES], bool bMoverPlayerOne, SKaltoEval &eval)
{
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        eval.aCapturesNothing[i] = 0;
        eval.aPlayable[i] = aSeeds[i] > 0;
    }
    int nOne = KaltoSideTotal(aSeeds, true);
    int nTwo = KaltoSideTotal(aSeeds, false);
    eval.bSideEmptyOne = nOne == 0;
    eval.bSideEmptyTwo = nTwo == 0;
    if (nOne == 0 && nTwo == 0)
        return eval.nOutcome = KALTO_EVAL_OVER;

    if (nOne == 0 || nTwo == 0)
    {
        // The side that still has seeds must reach the empty one; otherwise the empty side's
        // owner receives everything left.
        bool bEmptyOne = nOne == 0;
        // bMoverPlayerOne has just moved, so the next player holds the seeds only if the mover's
        // side is the empty one.
        bool bFeederMoves = bMoverPlayerOne == bEmptyOne;
        bool bCanFeed = false;
        if (bFeederMoves)
        {
            int nFirst = bEmptyOne ? 0 : KALTO_SIDE_HOLES;
            for (int j = nFirst; j < nFirst + KALTO_SIDE_HOLES; ++j)
            {
                // A hole must hold enough seeds to get past the end of its own side: hole 3 needs
                // 6 - 3 = 3, which end in hole 6.
                if (aSeeds[j] < nFirst + KALTO_SIDE_HOLES - j)
                    eval.aPlayable[j] = 0;
                bCanFeed |= eval.aPlayable[j] != 0;
            }
        }
        if (!bCanFeed)
            return eval.nOutcome = bEmptyOne ? KALTO_EVAL_STARVE_ONE : KALTO_EVAL_STARVE_TWO;
    }
    return eval.nOutcome = KALTO_EVAL_PLAY;
}

int KaltoEvaluate(const uint8_t aSeeds[KALTO_HOLES], bool bMoverPlayerOne, SKaltoEval &eval, bool bAllHoles)
{
    if (KaltoEvaluateFeeding(aSeeds, bMoverPlayerOne, eval) != KALTO_EVAL_PLAY)
        return eval.nOutcome;

    // A capture that would leave the victim's side bare is void.
    bool bNextPlayerOne = !bMoverPlayerOne;
    for (int p = 0; p < KALTO_HOLES; ++p)
    {
        if (!eval.aPlayable[p] || (!bAllHoles && !KaltoOnSide(p, bNextPlayerOne)))
            continue;
        uint8_t aCopy[KALTO_HOLES];
        // Trying a hole changes the board, so each one starts from a fresh copy.
        memcpy(aCopy, aSeeds, sizeof(aCopy));
        bool bVoid;
        KaltoSowAndTake(aCopy, p, !bNextPlayerOne, bVoid);
        eval.aCapturesNothing[p] = bVoid;
    }
    return eval.nOutcome;
}

namespace
{
// Applies an evaluation to a position; starvation credit is collected at once when bCollect.
void ApplyEval(SKaltoPosition &pos, const SKaltoEval &eval, bool bCollect)
{
    memcpy(pos.aPlayable, eval.aPlayable, sizeof(pos.aPlayable));
    memcpy(pos.aCapturesNothing, eval.aCapturesNothing, sizeof(pos.aCapturesNothing));
    pos.bOver = eval.nOutcome != KALTO_EVAL_PLAY;
    // Store 0 is player one's. The board is emptied as its seeds are credited, so none is counted
    // twice; KALTO_EVAL_OVER leaves nothing to collect.
    if (bCollect && (eval.nOutcome == KALTO_EVAL_STARVE_ONE || eval.nOutcome == KALTO_EVAL_STARVE_TWO))
    {
        int nStore = eval.nOutcome == KALTO_EVAL_STARVE_ONE ? 0 : 1;
        for (int i = 0; i < KALTO_HOLES; ++i)
        {
            pos.aScores[nStore] = (uint8_t)(pos.aScores[nStore] + pos.aSeeds[i]);
            pos.aSeeds[i] = 0;
            pos.aPlayable[i] = 0;
        }
    }
}
} // namespace

void KaltoPreparePosition(SKaltoPosition &pos)
{
    SKaltoEval eval;
    // The evaluation takes the player who has just moved, hence the opposite of the turn flag.
    KaltoEvaluate(pos.aSeeds, pos.bTurnPlayerOne == 0, eval, true);
    ApplyEval(pos, eval, false);
}

bool KaltoPlayMove(SKaltoPosition &pos, int nHole, bool bAllFlags)
{
    if (!KaltoCanPlay(pos, nHole))
        return false;
    bool bMoverOne = pos.bTurnPlayerOne != 0;
    int nLast = KaltoSow(pos.aSeeds, nHole);
    // This flag was worked out for the board before sowing, so it has to be read before ApplyEval
    // overwrites it below.
    if (!pos.aCapturesNothing[nHole])
    {
        int nTaken = KaltoTakeChain(pos.aSeeds, nLast, !bMoverOne);
        pos.aScores[bMoverOne ? 0 : 1] = (uint8_t)(pos.aScores[bMoverOne ? 0 : 1] + nTaken);
    }
    SKaltoEval eval;
    KaltoEvaluate(pos.aSeeds, bMoverOne, eval, bAllFlags);
    ApplyEval(pos, eval, true);
    // The turn passes even when the move has ended the game.
    pos.bTurnPlayerOne = !bMoverOne;
    return true;
}

void KaltoMirror(SKaltoPosition &pos)
{
    for (int i = 0; i < KALTO_SIDE_HOLES; ++i)
    {
        int j = i + KALTO_SIDE_HOLES;
        uint8_t by = pos.aSeeds[i]; pos.aSeeds[i] = pos.aSeeds[j]; pos.aSeeds[j] = by;
        by = pos.aPlayable[i]; pos.aPlayable[i] = pos.aPlayable[j]; pos.aPlayable[j] = by;
        by = pos.aCapturesNothing[i]; pos.aCapturesNothing[i] = pos.aCapturesNothing[j]; pos.aCapturesNothing[j] = by;
    }
    // bOver belongs to neither side and stays as it is.
    uint8_t by = pos.aScores[0]; pos.aScores[0] = pos.aScores[1]; pos.aScores[1] = by;
    pos.bTurnPlayerOne = !pos.bTurnPlayerOne;
}
