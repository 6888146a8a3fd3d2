// The expert's search in the browser, in a Web Worker of its own (the page has no threads): the
// page posts a position and the line since its last capture (web/search-worker.js), this
// searches it at the budget asked and the page hands the holes back to the game's hint
// (game/CKaltoHintWeb.cpp). One request at a time; the page ends an old one by replacing the
// worker. No endgame tables: the browser builds none.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/KaltoBoard.h"
#include "game/KaltoSearch.h"

namespace
{
// The transposition table: a quarter of the desktop's, enough for its budget on one thread, and
// no heavy load on a phone's memory.
const int WORKER_TABLE_MB = 32;

std::vector<SKaltoPosition> g_aRequest;
std::unique_ptr<CKaltoSearch> g_pSearch;
} // namespace

// Room for a request of nPositions positions: the one to search, then the line before it.
extern "C" EMSCRIPTEN_KEEPALIVE SKaltoPosition *kalto_search_positions(int nPositions)
{
    g_aRequest.assign(nPositions > 0 ? (size_t)nPositions : 1u, SKaltoPosition{});
    return g_aRequest.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE int kalto_search_position_size() { return (int)sizeof(SKaltoPosition); }

// The best holes of the request as bits (hole h is bit h); 0 when there is nothing to search.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t kalto_search_run(int nPositions, int nTimeMs, int nMaxDepth,
                                                          double dMaxNodes, int bAllMoves)
{
    if (nPositions < 1 || (size_t)nPositions > g_aRequest.size() || g_aRequest[0].bOver)
        return 0;
    SKaltoSearchLimits limits;
    limits.nTimeMs = nTimeMs > 0 ? nTimeMs : 0;
    if (nMaxDepth > 0)
        limits.nMaxDepth = nMaxDepth;
    limits.nMaxNodes = dMaxNodes > 0 ? (uint64_t)dMaxNodes : 0;
    limits.bAllMoves = bAllMoves != 0;
    limits.nThreads = 1;
    if (!g_pSearch)
        g_pSearch.reset(new CKaltoSearch(nullptr, CKaltoSearch::TableBitsFor(WORKER_TABLE_MB)));
    else
        // Each request searches afresh, so a position gets the same answer whatever came before.
        g_pSearch->Clear();
    std::vector<SKaltoPosition> line(g_aRequest.begin() + 1, g_aRequest.begin() + nPositions);
    return g_pSearch->BestMoves(g_aRequest[0], limits, &line);
}
