#include "game/KaltoAnalysis.h"

#include <cstring>

namespace
{
const int MAX = KALTO_TABLE_MAX_SEEDS;

struct SRankTables
{
    // Boards of exactly s seeds over k holes: C(s + k - 1, k - 1).
    uint64_t aWays[KALTO_HOLES + 1][MAX + 1];
    // aBefore[i][r][a]: boards that come before those with a seeds in hole i when holes i..11
    // hold r seeds.
    uint32_t aBefore[KALTO_HOLES][MAX + 1][MAX + 1];
    uint64_t aOffset[MAX + 2];   // boards with fewer than s seeds

    constexpr SRankTables() : aWays(), aBefore(), aOffset()
    {
        for (int s = 0; s <= MAX; ++s)
            aWays[0][s] = s == 0;
        for (int k = 1; k <= KALTO_HOLES; ++k)
            for (int s = 0; s <= MAX; ++s)
            {
                uint64_t n = 0;
                for (int v = 0; v <= s; ++v)
                    n += aWays[k - 1][s - v];
                aWays[k][s] = n;
            }
        for (int i = 0; i < KALTO_HOLES; ++i)
        {
            int nRest = KALTO_HOLES - 1 - i;
            for (int r = 0; r <= MAX; ++r)
            {
                uint64_t n = 0;
                for (int a = 0; a <= r; ++a)
                {
                    // The running sum counts the boards with fewer than a seeds here, so entry 0
                    // is 0. The cast loses nothing: even the layer of 22 seeds over twelve holes
                    // has only C(33, 11) = 193536720 boards.
                    aBefore[i][r][a] = (uint32_t)n;
                    n += aWays[nRest][r - a];
                }
            }
        }
        aOffset[0] = 0;
        for (int s = 0; s <= MAX; ++s)
            aOffset[s + 1] = aOffset[s] + aWays[KALTO_HOLES][s];
    }
};

constexpr SRankTables g_rank;

int Clip(int n)
{
    return n < 0 ? 0 : (n > MAX ? MAX : n);
}
} // namespace

int KaltoBoardSeeds(const uint8_t aBoard[KALTO_HOLES])
{
    int n = 0;
    for (int i = 0; i < KALTO_HOLES; ++i)
        n += aBoard[i];
    return n;
}

uint64_t KaltoBoardCount(int nSeeds)
{
    // Tested before Clip, which would turn a negative number into 0 and count the empty board.
    if (nSeeds < 0)
        return 0;
    return g_rank.aOffset[Clip(nSeeds) + 1];
}

uint64_t KaltoLayerSize(int nSeeds)
{
    return g_rank.aWays[KALTO_HOLES][Clip(nSeeds)];
}

uint64_t KaltoRank(const uint8_t aBoard[KALTO_HOLES])
{
    int nSeeds = KaltoBoardSeeds(aBoard);
    uint64_t nRank = g_rank.aOffset[nSeeds];
    int r = nSeeds;
    // The last hole adds nothing, since r already fixes its count. One seed in hole 0 ranks
    // aOffset[1] + aBefore[0][1][1] = 1 + 11 = 12, the last of the 13 boards with at most one
    // seed.
    for (int i = 0; i < KALTO_HOLES - 1; ++i)
    {
        nRank += g_rank.aBefore[i][r][aBoard[i]];
        r -= aBoard[i];
    }
    return nRank;
}

void KaltoUnrankLayer(int nSeeds, uint64_t nRank, uint8_t aBoard[KALTO_HOLES])
{
    int r = nSeeds;
    for (int i = 0; i < KALTO_HOLES - 1; ++i)
    {
        int nRest = KALTO_HOLES - 1 - i;
        int a = 0;
        // nRank must be below the layer size. Each step passes over the boards with a seeds here:
        // for one seed and nRank 11, aWays[11][1] = 11 is taken off and hole 0 gets the seed.
        while (a < r && nRank >= g_rank.aWays[nRest][r - a])
            nRank -= g_rank.aWays[nRest][r - a++];
        aBoard[i] = (uint8_t)a;
        r -= a;
    }
    aBoard[KALTO_HOLES - 1] = (uint8_t)r;
}

bool KaltoNextInLayer(uint8_t aBoard[KALTO_HOLES])
{
    // The last hole holding seeds gives one to the hole before it, and the rest of its seeds
    // go to the last hole.
    int z = KALTO_HOLES - 1;
    while (z > 0 && aBoard[z] == 0)
        --z;
    if (z == 0)
        return false;
    int nRest = aBoard[z] - 1;
    // Cleared before the rest is added, because z may itself be the last hole: holes 10 and 11 go
    // from 0, 3 to 1, 2.
    aBoard[z] = 0;
    ++aBoard[z - 1];
    aBoard[KALTO_HOLES - 1] = (uint8_t)(aBoard[KALTO_HOLES - 1] + nRest);
    return true;
}

void KaltoViewOf(const SKaltoPosition &pos, uint8_t aBoard[KALTO_HOLES])
{
    int nShift = pos.bTurnPlayerOne ? KALTO_SIDE_HOLES : 0;
    for (int i = 0; i < KALTO_HOLES; ++i)
        aBoard[i] = pos.aSeeds[(i + nShift) % KALTO_HOLES];
}

int KaltoLines(const uint8_t aBoard[KALTO_HOLES], SKaltoLine aLines[KALTO_SIDE_HOLES], int &nTerminal, int nRules)
{
    // The mover is player two of the view; player one moved last. The search asks this at
    // every node: with seeds on both sides nobody must feed, and every hole with seeds plays.
    SKaltoEval eval;
    nTerminal = 0;
    const bool bBothSides = KaltoSideTotal(aBoard, true) && KaltoSideTotal(aBoard, false);
    if (!bBothSides)
    {
        int nOutcome = KaltoEvaluateFeeding(aBoard, true, eval);
        if (nOutcome != KALTO_EVAL_PLAY)
        {
            nTerminal = KaltoStarveCredit(aBoard, nOutcome, nRules, false) - KaltoStarveCredit(aBoard, nOutcome, nRules, true);
            return 0;
        }
    }
    int n = 0;
    for (int h = 0; h < KALTO_SIDE_HOLES; ++h)
    {
        if (bBothSides ? aBoard[h] == 0 : !eval.aPlayable[h])
            continue;
        uint8_t aAfter[KALTO_HOLES];
        memcpy(aAfter, aBoard, sizeof(aAfter));
        bool bVoid;
        int nGain = KaltoSowAndTake(aAfter, h, true, bVoid);
        int nOne = KaltoSideTotal(aAfter, true), nTwo = KaltoSideTotal(aAfter, false);
        int nLeft = nOne + nTwo;
        SKaltoEval next;
        int nNext = nOne && nTwo ? (int)KALTO_EVAL_PLAY : KaltoEvaluateFeeding(aAfter, false, next);
        SKaltoLine &line = aLines[n++];
        line.nHole = (uint8_t)h;
        line.bEnds = nNext != KALTO_EVAL_PLAY;
        if (line.bEnds)
            nGain += KaltoStarveCredit(aAfter, nNext, nRules, false) - KaltoStarveCredit(aAfter, nNext, nRules, true);
        line.nGain = (int8_t)nGain;
        line.nSeedsLeft = (uint8_t)(line.bEnds ? 0 : nLeft);
        // The opponent's view: the sides exchanged.
        for (int i = 0; i < KALTO_SIDE_HOLES; ++i)
        {
            line.aChild[i] = aAfter[i + KALTO_SIDE_HOLES];
            line.aChild[i + KALTO_SIDE_HOLES] = aAfter[i];
        }
    }
    return n;
}
