// The depth the expert reaches in its time a move, from middle-game positions, and its nodes a
// second. The positions come from random openings of a fixed seed, so every build measures the
// same ones; each is searched by a new search object, as the expert's first move of a game.
// Usage: bench_expert_depth [--time-ms T] [--positions N] [--tables FILE] [--threads N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/KaltoAnalysis.h"
#include "game/KaltoBoard.h"
#include "game/KaltoSearch.h"
#include "game/KaltoTables.h"

namespace
{
// A position of the middle game: 8 to 20 random moves from the start, at least 30 seeds left
// and at least three moves to choose from.
bool MiddleGame(std::mt19937 &random, SKaltoPosition &pos)
{
    pos = {};
    for (int i = 0; i < KALTO_HOLES; ++i)
        pos.aSeeds[i] = 4;
    pos.bTurnPlayerOne = 1;
    KaltoPreparePosition(pos);
    int nPlies = 8 + (int)(random() % 13);
    for (int p = 0; p < nPlies && !pos.bOver; ++p)
    {
        int anHoles[KALTO_HOLES], n = 0;
        for (int h = 0; h < KALTO_HOLES; ++h)
            if (KaltoCanPlay(pos, h))
                anHoles[n++] = h;
        KaltoPlayMove(pos, anHoles[random() % n]);
    }
    if (pos.bOver || KaltoSideTotal(pos.aSeeds, true) + KaltoSideTotal(pos.aSeeds, false) < 30)
        return false;
    int nMoves = 0;
    for (int h = 0; h < KALTO_HOLES; ++h)
        nMoves += KaltoCanPlay(pos, h);
    return nMoves >= 3;
}
} // namespace

int main(int argc, char **argv)
{
    int nTimeMs = KALTO_EXPERT_TIME_MS, nPositions = 20, nThreads = 1;
    std::string strTables;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (!strcmp(argv[i], "--time-ms"))
            nTimeMs = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--positions"))
            nPositions = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--tables"))
            strTables = argv[i + 1];
        else if (!strcmp(argv[i], "--threads"))
            nThreads = atoi(argv[i + 1]);
    }
    CKaltoTables tables;
    if (!strTables.empty())
    {
        std::string strError;
        if (!tables.Read(strTables, strError))
        {
            fprintf(stderr, "bench_expert_depth: %s\n", strError.c_str());
            return 1;
        }
    }
    std::mt19937 random(2027);
    double dDepth = 0.0, dNodes = 0.0, dSeconds = 0.0;
    int nDone = 0;
    while (nDone < nPositions)
    {
        SKaltoPosition pos;
        if (!MiddleGame(random, pos))
            continue;
        uint8_t aView[KALTO_HOLES];
        KaltoViewOf(pos, aView);
        CKaltoSearch search(strTables.empty() ? nullptr : &tables);
        SKaltoSearchLimits limits;
        limits.nTimeMs = nTimeMs;
        limits.bAllMoves = false;
        limits.nThreads = nThreads;
        SKaltoSearchResult result = search.Search(aView, limits);
        for (int i = 0; i < KALTO_HOLES; ++i)
            printf("%d ", aView[i]);
        printf(": depth %d nodes %llu in %.1f ms\n", result.nDepth, (unsigned long long)result.nNodes,
               result.dSeconds * 1000.0);
        dDepth += result.nDepth;
        dNodes += (double)result.nNodes;
        dSeconds += result.dSeconds;
        ++nDone;
    }
    printf("positions %d threads %d time %d ms: mean depth %.1f, mean time used %.1f ms, %.0f nodes a second\n",
           nDone, nThreads, nTimeMs, dDepth / nDone, 1000.0 * dSeconds / nDone, dNodes / dSeconds);
    return 0;
}
