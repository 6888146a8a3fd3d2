// How often the expert plays a best move where few seeds are left: random boards of 17 to 20
// seeds (a board of each number of seeds as likely as another), their exact move values from
// tables of 20 seeds, the expert searching with tables of fewer seeds at its time a move.
// Usage: bench_endgame_accuracy EXACT_TABLES EXPERT_TABLES [--positions N] [--time-ms T]
// Prints the share of the expert's moves that are best, and of its moves that lose seeds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "game/KaltoAnalysis.h"
#include "game/KaltoBoard.h"
#include "game/KaltoSearch.h"
#include "game/KaltoTables.h"

int main(int argc, char **argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: bench_endgame_accuracy EXACT_TABLES EXPERT_TABLES [--positions N] [--time-ms T]\n");
        return 2;
    }
    int nPositions = 2000, nTimeMs = KALTO_EXPERT_TIME_MS;
    for (int i = 3; i + 1 < argc; i += 2)
    {
        if (!strcmp(argv[i], "--positions"))
            nPositions = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--time-ms"))
            nTimeMs = atoi(argv[i + 1]);
    }
    CKaltoTables exact, small;
    std::string strError;
    if (!exact.Read(argv[1], strError) || !small.Read(argv[2], strError))
    {
        fprintf(stderr, "bench_endgame_accuracy: %s\n", strError.c_str());
        return 1;
    }
    if (exact.Seeds() < 20)
    {
        fprintf(stderr, "bench_endgame_accuracy: the exact tables must reach 20 seeds\n");
        return 1;
    }
    std::mt19937_64 random(2027);
    CKaltoSearch search(&small);
    int nDone = 0, nBest = 0, nLost = 0, nLostSeeds = 0;
    while (nDone < nPositions)
    {
        int nSeeds = 17 + (int)(random() % 4);
        SKaltoPosition pos = {};
        uint8_t aBoard[KALTO_HOLES];
        KaltoUnrankLayer(nSeeds, random() % KaltoLayerSize(nSeeds), aBoard);
        // Player two to move: the board is already the mover's view.
        memcpy(pos.aSeeds, aBoard, sizeof(aBoard));
        pos.aScores[0] = (uint8_t)((KALTO_SEEDS - nSeeds) / 2);
        pos.aScores[1] = (uint8_t)(KALTO_SEEDS - nSeeds - pos.aScores[0]);
        pos.bTurnPlayerOne = 0;
        KaltoPreparePosition(pos);
        SKaltoLine aLines[KALTO_SIDE_HOLES];
        int nTerminal;
        int nLines = KaltoLines(aBoard, aLines, nTerminal);
        if (pos.bOver || nLines < 2)
            continue;
        int anValue[KALTO_SIDE_HOLES], nTop = -1000;
        for (int i = 0; i < nLines; ++i)
        {
            anValue[i] = aLines[i].nGain - (aLines[i].bEnds ? 0 : exact.Value(aLines[i].aChild));
            nTop = anValue[i] > nTop ? anValue[i] : nTop;
        }
        // Boards whose moves are all worth the same say nothing.
        bool bChoice = false;
        for (int i = 0; i < nLines; ++i)
            bChoice |= anValue[i] != nTop;
        if (!bChoice)
            continue;
        search.Clear();
        SKaltoSearchLimits limits;
        limits.nTimeMs = nTimeMs;
        int nHole = search.ChooseMove(pos, limits);
        for (int i = 0; i < nLines; ++i)
            if (aLines[i].nHole == nHole)
            {
                nBest += anValue[i] == nTop;
                nLost += anValue[i] != nTop;
                nLostSeeds += nTop - anValue[i];
            }
        ++nDone;
    }
    printf("positions %d (17-20 seeds, moves of unequal values), tables of %d seeds, %d ms a move: best moves "
           "%.1f %%, other moves %d, seeds given away %d\n",
           nDone, small.Seeds(), nTimeMs, 100.0 * nBest / nDone, nLost, nLostSeeds);
    return 0;
}
