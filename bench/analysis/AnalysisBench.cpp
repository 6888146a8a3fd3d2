// Cost of the analysis: a move's lines, a table lookup and the search's nodes per second.
// KALTO_TABLES=FILE measures the lookups (and the search) on a tables file, for example the
// tables of 20 seeds, whose 226 MB do not fit in any cache; without it, tables of 12 seeds are
// built in memory first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "game/KaltoAnalysis.h"
#include "game/KaltoSearch.h"
#include "game/KaltoTables.h"

namespace
{
const CKaltoTables &Tables()
{
    static CKaltoTables s_tables;
    static bool s_bReady = false;
    if (!s_bReady)
    {
        std::string strError;
        const char *szPath = getenv("KALTO_TABLES");
        bool bOk = szPath ? s_tables.Read(szPath, strError) : s_tables.Build(12, 4, nullptr, strError);
        if (!bOk)
        {
            fprintf(stderr, "bench_analysis: %s\n", strError.c_str());
            exit(1);
        }
        s_bReady = true;
    }
    return s_tables;
}

// Random boards of up to nSeeds seeds, each number of seeds as likely as its boards are many.
// Twelve counts a board, one after the other.
std::vector<uint8_t> Boards(int nSeeds, size_t nCount, uint32_t dwSeed)
{
    std::mt19937_64 random(dwSeed);
    std::vector<uint8_t> boards(nCount * KALTO_HOLES);
    uint64_t nTotal = KaltoBoardCount(nSeeds);
    for (size_t i = 0; i < nCount; ++i)
    {
        uint64_t r = random() % nTotal;
        int n = 0;
        while (KaltoBoardCount(n) <= r)
            ++n;
        KaltoUnrankLayer(n, r - KaltoBoardCount(n - 1), &boards[i * KALTO_HOLES]);
    }
    return boards;
}

void BM_Lines(benchmark::State &state)
{
    std::vector<uint8_t> boards = Boards(20, 4096, 1);
    size_t i = 0;
    for (auto _ : state)
    {
        SKaltoLine aLines[KALTO_SIDE_HOLES];
        int nTerminal;
        benchmark::DoNotOptimize(KaltoLines(&boards[i * KALTO_HOLES], aLines, nTerminal));
        benchmark::DoNotOptimize(aLines);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Lines);

// The ranking alone: where a board's entry lies.
void BM_Rank(benchmark::State &state)
{
    std::vector<uint8_t> boards = Boards(20, 1 << 12, 3);
    size_t i = 0;
    uint64_t nSum = 0;
    for (auto _ : state)
    {
        nSum += KaltoRank(&boards[i * KALTO_HOLES]);
        i = (i + 1) & 0xFFF;
    }
    benchmark::DoNotOptimize(nSum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rank);

// Ranking and reading one entry, boards spread over the whole table.
void BM_TableLookup(benchmark::State &state)
{
    const CKaltoTables &tables = Tables();
    std::vector<uint8_t> boards = Boards(tables.Seeds(), 1 << 16, 2);
    size_t i = 0;
    int nSum = 0;
    for (auto _ : state)
    {
        nSum += tables.Value(&boards[i * KALTO_HOLES]);
        i = (i + 1) & 0xFFFF;
    }
    benchmark::DoNotOptimize(nSum);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(tables.Seeds()) + " seeds");
}
BENCHMARK(BM_TableLookup);

// The expert's search from positions of the middle game, nodes counted as items.
void BM_Search(benchmark::State &state)
{
    const CKaltoTables &tables = Tables();
    static const char *const s_aszBoards[] = {
        "4 4 4 4 4 4 4 4 4 4 4 4", "5 5 5 5 4 4 4 4 4 4 4 0", "0 6 6 5 5 5 5 5 5 0 1 1",
        "2 0 7 1 6 6 1 6 2 1 8 3", "1 2 3 0 5 2 2 1 4 6 0 2", "0 1 0 4 3 1 2 0 5 1 2 3",
    };
    CKaltoSearch search(&tables);
    uint64_t nNodes = 0;
    size_t i = 0;
    for (auto _ : state)
    {
        uint8_t aBoard[KALTO_HOLES];
        int anSeeds[KALTO_HOLES];
        sscanf(s_aszBoards[i], "%d %d %d %d %d %d %d %d %d %d %d %d", &anSeeds[0], &anSeeds[1], &anSeeds[2],
               &anSeeds[3], &anSeeds[4], &anSeeds[5], &anSeeds[6], &anSeeds[7], &anSeeds[8], &anSeeds[9],
               &anSeeds[10], &anSeeds[11]);
        for (int h = 0; h < KALTO_HOLES; ++h)
            aBoard[h] = (uint8_t)anSeeds[h];
        SKaltoSearchLimits limits;
        limits.nMaxNodes = (uint64_t)state.range(0);
        limits.bAllMoves = false;
        nNodes += search.Search(aBoard, limits).nNodes;
        i = (i + 1) % (sizeof(s_aszBoards) / sizeof(s_aszBoards[0]));
    }
    state.SetItemsProcessed((int64_t)nNodes);
}
BENCHMARK(BM_Search)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond);
} // namespace
BENCHMARK_MAIN();
