#include "game/KaltoLevels.h"

#include <cstring>

#include "game/KaltoBoard.h"

namespace
{
struct SCandidates
{
    int aHoles[KALTO_SIDE_HOLES];
    int n;
};

void ListCandidates(const SHole aHoles[KALTO_HOLES], SCandidates &list)
{
    list.n = 0;
    for (int i = 0; i < KALTO_SIDE_HOLES; ++i)
        if (aHoles[i].bPlayable)
            list.aHoles[list.n++] = i;
}

void CopyCounts(const SHole aHoles[KALTO_HOLES], uint8_t aSeeds[KALTO_HOLES])
{
    for (int i = 0; i < KALTO_HOLES; ++i)
        aSeeds[i] = aHoles[i].nSeeds;
}

// The least loaded candidate, hole 5 only when nothing else can be played. Keeping hole 5
// full stops the seeds from flowing over to the person too early.
int Fallback(const SHole aHoles[KALTO_HOLES], const SCandidates &list, SRandomState &random)
{
    int k = RandomIndex(random, list.n);
    if (list.aHoles[k] == 5 && list.n > 1 && k > 0)
        --k;
    int nChoice = list.aHoles[k];
    for (int i = 0; i < list.n; ++i)
    {
        int c = list.aHoles[i];
        if (c != 5 && aHoles[c].nSeeds < aHoles[nChoice].nSeeds)
            nChoice = c;
    }
    return nChoice;
}

// What sowing hole d takes from the person's side; the board is left as sown (not taken).
int Gain(const SHole aHoles[KALTO_HOLES], int d, uint8_t aBoard[KALTO_HOLES])
{
    int nLast = KaltoSow(aBoard, d);
    if (aHoles[d].bCapturesNothing)
        return 0;
    return KaltoChainTotal(aBoard, nLast, true);
}

// The person's best capture on the board after the computer's move. A reply that would
// take the whole of the computer's side is void, so it is no threat.
int BestReply(const uint8_t aBoard[KALTO_HOLES])
{
    int nBest = 0;
    for (int h = KALTO_SIDE_HOLES; h < KALTO_HOLES; ++h)
    {
        if (aBoard[h] == 0)
            continue;
        uint8_t aReply[KALTO_HOLES];
        memcpy(aReply, aBoard, sizeof(aReply));
        int nLast = KaltoSow(aReply, h);
        int nTake = KaltoChainTotal(aReply, nLast, false);
        if (nTake == KaltoSideTotal(aReply, false))
            nTake = 0;
        if (nTake > nBest)
            nBest = nTake;
    }
    return nBest;
}
} // namespace

int ChooseMoveEasy(const SHole aHoles[KALTO_HOLES], SRandomState &random)
{
    SCandidates list;
    ListCandidates(aHoles, list);
    if (list.n == 0)
        return 0;
    return list.aHoles[RandomIndex(random, list.n)];
}

int ChooseMoveMedium(const SHole aHoles[KALTO_HOLES], SRandomState &random)
{
    SCandidates list;
    ListCandidates(aHoles, list);
    if (list.n == 0)
        return 0;
    int nFallback = Fallback(aHoles, list, random);
    uint8_t aCounts[KALTO_HOLES];
    CopyCounts(aHoles, aCounts);
    int nBest = 0, nChoice = -1;
    for (int i = 0; i < list.n; ++i)
    {
        int d = list.aHoles[i];
        uint8_t aBoard[KALTO_HOLES];
        memcpy(aBoard, aCounts, sizeof(aBoard));
        int nGain = Gain(aHoles, d, aBoard);
        if (nGain > 0 && nGain >= nBest)
        {
            nBest = nGain;
            nChoice = d;
        }
    }
    return nChoice >= 0 ? nChoice : nFallback;
}

int ChooseMoveHard(const SHole aHoles[KALTO_HOLES], SRandomState &random)
{
    SCandidates list;
    ListCandidates(aHoles, list);
    if (list.n == 0)
        return 0;
    int nFallback = Fallback(aHoles, list, random);
    uint8_t aCounts[KALTO_HOLES];
    CopyCounts(aHoles, aCounts);
    int8_t aScore[KALTO_SIDE_HOLES] = {};
    bool bAnyScore = false;
    for (int i = 0; i < list.n; ++i)
    {
        int d = list.aHoles[i];
        uint8_t aBoard[KALTO_HOLES];
        memcpy(aBoard, aCounts, sizeof(aBoard));
        int nGain = Gain(aHoles, d, aBoard);
        aScore[i] = (int8_t)(nGain - BestReply(aBoard));
        bAnyScore |= aScore[i] != 0;
    }
    if (!bAnyScore)
        return nFallback;

    int nBest = -128, nPick = 0;
    for (int i = 0; i < list.n; ++i)
        if (aScore[i] >= nBest)
        {
            nBest = aScore[i];
            nPick = i;
        }

    int nChoice = list.aHoles[nPick];
    if (nChoice == 5 && list.n > 1 && aHoles[5].nSeeds < 7 && aScore[nPick] == 0)
    {
        // Hole 5 only breaks even: keep it and play the lightest hole that loses nothing.
        int nKeep = -1;
        for (int i = 0; i < list.n - 1; ++i)
        {
            int c = list.aHoles[i];
            if (aScore[i] >= 0 && (nKeep < 0 || aHoles[c].nSeeds < aHoles[nKeep].nSeeds))
                nKeep = c;
        }
        if (nKeep >= 0)
            return nKeep;
    }
    return nChoice;
}

int ChooseMove(int nDifficulty, const SHole aHoles[KALTO_HOLES], SRandomState &random)
{
    switch (nDifficulty)
    {
    case KALTO_LEVEL_EASY:
        return ChooseMoveEasy(aHoles, random);
    case KALTO_LEVEL_MEDIUM:
        return ChooseMoveMedium(aHoles, random);
    case KALTO_LEVEL_HARD:
        return ChooseMoveHard(aHoles, random);
    default:
        return 0;
    }
}
