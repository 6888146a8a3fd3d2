/*
 * Plays moves on twelve seed counts and decides when a game ends and who receives the seeds left.
 * KaltoPlayMove sows and captures, evaluates the resulting board and lets ApplyEval copy the flags
 * into the position before the turn passes. KaltoCanPlay reads those stored flags, so a position
 * filled in by hand goes through KaltoPreparePosition first. Sowing and capture come from the
 * templates KaltoSowEach and KaltoMoveEach, so the listed steps, the void-capture trials and the
 * real move agree.
 */
#include "game/KaltoBoard.h"

#include <cstring>

const char *KaltoRulesName(int nRules)
{
    switch (nRules)
    {
    case KALTO_RULES_KALTO:
        return "kalto";
    case KALTO_RULES_ABAPA:
        return "abapa";
    default:
        return nullptr;
    }
}

int KaltoRulesFromName(const char *szName)
{
    for (int n = 0; n < KALTO_RULES_COUNT; ++n)
        if (szName && strcmp(szName, KaltoRulesName(n)) == 0)
            return n;
    return -1;
}

int KaltoStarveCredit(const uint8_t aSeeds[KALTO_HOLES], int nOutcome, int nRules, bool bPlayerOne)
{
    if (nOutcome != KALTO_EVAL_STARVE_ONE && nOutcome != KALTO_EVAL_STARVE_TWO)
        return 0;
    if (nRules == KALTO_RULES_ABAPA)
        return KaltoSideTotal(aSeeds, bPlayerOne);
    bool bEmptyOne = nOutcome == KALTO_EVAL_STARVE_ONE;
    // With 5 seeds left on player two's side and KALTO_EVAL_STARVE_ONE, player one gets 5 and
    // player two 0; abapa gives 0 and 5.
    return bEmptyOne == bPlayerOne ? KaltoSideTotal(aSeeds, true) + KaltoSideTotal(aSeeds, false) : 0;
}

int KaltoSow(uint8_t aSeeds[KALTO_HOLES], int nHole)
{
    return KaltoSowEach(aSeeds, nHole, [](int, int) {});
}

int KaltoChainTotal(const uint8_t aSeeds[KALTO_HOLES], int nLast, bool bVictimPlayerOne)
{
    int nTotal = 0;
    // KaltoCapturable tests the side before it reads the count, so h may step down to -1 and
    // simply end the loop.
    for (int h = nLast; KaltoCapturable(aSeeds, h, bVictimPlayerOne); --h)
        nTotal += aSeeds[h];
    return nTotal;
}

int KaltoTakeChain(uint8_t aSeeds[KALTO_HOLES], int nLast, bool bVictimPlayerOne)
{
    // Takes the chain even when that bares the victim's side: the void rule is applied in
    // KaltoMoveEach, not here.
    int nTotal = 0;
    for (int h = nLast; KaltoCapturable(aSeeds, h, bVictimPlayerOne); --h)
    {
        nTotal += aSeeds[h];
        aSeeds[h] = 0;
    }
    return nTotal;
}

int KaltoSowAndTake(uint8_t aSeeds[KALTO_HOLES], int nHole, bool bVictimPlayerOne, bool &bVoid)
{
    return KaltoMoveEach(aSeeds, nHole, bVictimPlayerOne, bVoid, [](int, int) {}, [](int) {});
}

bool KaltoMoveSteps(const uint8_t aSeeds[KALTO_HOLES], int nHole, bool bMoverPlayerOne, SKaltoMove &move)
{
    move.nHole = (uint8_t)nHole;
    move.bMoverPlayerOne = bMoverPlayerOne;
    move.bVoid = 0;
    move.nTaken = 0;
    move.nSown = 0;
    move.nSteps = 0;
    // The upper limit keeps the list within KALTO_MOVE_MAX_STEPS, and the range test must come
    // before aSeeds is indexed.
    if (nHole < 0 || nHole >= KALTO_HOLES || aSeeds[nHole] == 0 || aSeeds[nHole] > KALTO_SEEDS)
        return false;
    memcpy(move.aAfter, aSeeds, sizeof(move.aAfter));
    bool bVoid;
    int nTaken = KaltoMoveEach(
        move.aAfter, nHole, !bMoverPlayerOne, bVoid,
        [&move](int h, int nOffset) {
            move.aSteps[move.nSteps++] = { KALTO_STEP_SOW, (uint8_t)h, (uint8_t)nOffset };
        },
        [&move](int h) { move.aSteps[move.nSteps++] = { KALTO_STEP_TAKE, (uint8_t)h, 0 }; });
    move.nSown = aSeeds[nHole];
    move.bVoid = bVoid;
    move.nTaken = (uint8_t)nTaken;
    SKaltoEval eval;
    int nOutcome = KaltoEvaluateFeeding(move.aAfter, bMoverPlayerOne, eval);
    move.aSteps[move.nSteps++] = { KALTO_STEP_END, (uint8_t)nOutcome, 0 };
    return true;
}

bool KaltoBoardBeforeSowing(const uint8_t aSeeds[KALTO_HOLES], int nHole, int nOffset, uint8_t aBefore[KALTO_HOLES])
{
    memcpy(aBefore, aSeeds, KALTO_HOLES);
    // Offsets 11 and 12 both give 11 seeds, as 12 is the skipped start hole; comparing the last
    // step's offset below refuses 12. Offset 13 stands for 12 seeds.
    const int nSown = KaltoSeedsSown(nOffset);
    if (nHole < 0 || nHole >= KALTO_HOLES || nOffset < 0 || aSeeds[nHole] + nSown > KALTO_SEEDS)
        return false;
    aBefore[nHole] = (uint8_t)(aSeeds[nHole] + nSown);
    if (nSown == 0)
        return nOffset == 0;
    // The holes the first seeds of this hole go to, from the move itself.
    SKaltoMove move;
    // The mover passed does not matter, because only sowing steps are read. The start hole holds
    // at least nSown seeds here, so step nSown - 1 is one of them.
    if (!KaltoMoveSteps(aBefore, nHole, false, move) || move.aSteps[nSown - 1].nOffset != nOffset)
        return false;
    // A hole reached on two laps loses a seed twice, so it is tested each time. On failure aBefore
    // is left partly undone.
    for (int k = 0; k < nSown; ++k)
    {
        uint8_t &by = aBefore[move.aSteps[k].nHole];
        if (by == 0)
            return false;
        --by;
    }
    return true;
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
    // Tested first, because two empty sides would otherwise count as player one starving.
    if (nOne == 0 && nTwo == 0)
        return eval.nOutcome = KALTO_EVAL_OVER;

    if (nOne == 0 || nTwo == 0)
    {
        // The side that still has seeds must reach the empty one; otherwise the empty side's
        // owner receives everything left.
        bool bEmptyOne = nOne == 0;
        // bMoverPlayerOne has just moved, so the side with seeds plays next only if the empty side
        // is the mover's. If the empty side is next, the game ends at once.
        bool bFeederMoves = bMoverPlayerOne == bEmptyOne;
        bool bCanFeed = false;
        if (bFeederMoves)
        {
            int nFirst = bEmptyOne ? 0 : KALTO_SIDE_HOLES;
            for (int j = nFirst; j < nFirst + KALTO_SIDE_HOLES; ++j)
            {
                // The last seed must get past the feeder's own side: from hole 3 it takes 6 - 3 =
                // 3 seeds to reach hole 6, and with 2 the sowing stops at hole 5.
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
    if (bCollect && (eval.nOutcome == KALTO_EVAL_STARVE_ONE || eval.nOutcome == KALTO_EVAL_STARVE_TWO))
    {
        // Both credits are worked out from the seeds still on the board, so the loop that empties
        // it must come after.
        pos.aScores[0] = (uint8_t)(pos.aScores[0] + KaltoStarveCredit(pos.aSeeds, eval.nOutcome, pos.nRules, true));
        pos.aScores[1] = (uint8_t)(pos.aScores[1] + KaltoStarveCredit(pos.aSeeds, eval.nOutcome, pos.nRules, false));
        for (int i = 0; i < KALTO_HOLES; ++i)
        {
            pos.aSeeds[i] = 0;
            pos.aPlayable[i] = 0;
        }
    }
}
} // namespace

void KaltoPreparePosition(SKaltoPosition &pos)
{
    SKaltoEval eval;
    // The evaluation wants the player who has just moved, which is the one not to move now.
    KaltoEvaluate(pos.aSeeds, pos.bTurnPlayerOne == 0, eval, true);
    ApplyEval(pos, eval, false);
}

bool KaltoPlayMove(SKaltoPosition &pos, int nHole, bool bAllFlags)
{
    if (!KaltoCanPlay(pos, nHole))
        return false;
    bool bMoverOne = pos.bTurnPlayerOne != 0;
    bool bVoid;
    int nTaken = KaltoSowAndTake(pos.aSeeds, nHole, !bMoverOne, bVoid);
    pos.aScores[bMoverOne ? 0 : 1] = (uint8_t)(pos.aScores[bMoverOne ? 0 : 1] + nTaken);
    SKaltoEval eval;
    KaltoEvaluate(pos.aSeeds, bMoverOne, eval, bAllFlags);
    ApplyEval(pos, eval, true);
    // The turn passes even when this move ended the game; bOver is what stops further moves.
    pos.bTurnPlayerOne = !bMoverOne;
    return true;
}

void KaltoMirror(SKaltoPosition &pos)
{
    // The flags travel with their seeds, so no new evaluation is needed, and a second call
    // restores the position.
    for (int i = 0; i < KALTO_SIDE_HOLES; ++i)
    {
        int j = i + KALTO_SIDE_HOLES;
        uint8_t by = pos.aSeeds[i]; pos.aSeeds[i] = pos.aSeeds[j]; pos.aSeeds[j] = by;
        by = pos.aPlayable[i]; pos.aPlayable[i] = pos.aPlayable[j]; pos.aPlayable[j] = by;
        by = pos.aCapturesNothing[i]; pos.aCapturesNothing[i] = pos.aCapturesNothing[j]; pos.aCapturesNothing[j] = by;
    }
    uint8_t by = pos.aScores[0]; pos.aScores[0] = pos.aScores[1]; pos.aScores[1] = by;
    pos.bTurnPlayerOne = !pos.bTurnPlayerOne;
}

void KaltoEndByRepetition(SKaltoPosition &pos)
{
    // bOver alone makes KaltoCanPlay refuse every hole, so under our rules the flags and seeds can
    // stay.
    pos.bOver = 1;
    if (pos.nRules != KALTO_RULES_ABAPA)
        return;
    memset(pos.aPlayable, 0, sizeof(pos.aPlayable));
    pos.aScores[0] = (uint8_t)(pos.aScores[0] + KaltoSideTotal(pos.aSeeds, true));
    pos.aScores[1] = (uint8_t)(pos.aScores[1] + KaltoSideTotal(pos.aSeeds, false));
    memset(pos.aSeeds, 0, sizeof(pos.aSeeds));
}
