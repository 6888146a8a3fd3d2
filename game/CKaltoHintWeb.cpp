// The expert in the browser build, which has no threads: the search (the hint's hole, the
// expert level's move) runs in a Web Worker of its own (web/SearchWorker.cpp), at the desktop's
// budget, while the page goes on; the page hands its answer back (kalto_web_search_answered)
// and the game's poll finds it. Where no worker can run (or it fails), the search runs at once
// within a budget short enough that the page's frame is not held up, and answers weaker. The
// browser has no endgame tables.
#include "game/CKaltoHint.h"

#include <algorithm>

#include <emscripten.h>

#include "game/KaltoTables.h"

namespace
{
// The search at once: iterations begin only within the first half of this, so it ends well
// inside a frame of 50 ms.
const int WEB_SEARCH_TIME_MS = 20;
// A small table: clearing the desktop's tens of megabytes for every request alone takes longer
// than a frame.
const int WEB_SEARCH_TABLE_BITS = 16;

// The hints alive, so that an answer for one gone is dropped.
std::vector<CKaltoHint *> g_apHints;
// The worker's answer to a request of a hint (set by the constructor, which may reach its inside).
void (*g_pfnAnswered)(CKaltoHint *pHint, uint32_t nRequest, uint32_t dwMoves, bool bFailed) = nullptr;
} // namespace

// Posts nCount positions of nSize bytes (the one to search, then the line before it) to the
// search's worker; 0 when the page has none.
EM_JS(int, kalto_web_search, (const void *pHint, int nRequest, const uint8_t *pPositions, int nCount, int nSize,
                              int nTimeMs, int nMaxDepth, double dMaxNodes, int bAllMoves), {
    return Module.kaltoWeb.search({ hint: pHint, id: nRequest, positions: HEAPU8.slice(pPositions, pPositions + nCount * nSize),
        count: nCount, timeMs: nTimeMs, maxDepth: nMaxDepth, maxNodes: dMaxNodes, allMoves: bAllMoves != 0 }) ? 1 : 0;
});
// Ends the hint's search if the worker is on it.
EM_JS(void, kalto_web_search_cancel, (const void *pHint), { Module.kaltoWeb.cancelSearch(pHint); });

// The page's answer to a request: the holes as bits, or bFailed when the worker could not search.
extern "C" EMSCRIPTEN_KEEPALIVE void kalto_web_search_answered(CKaltoHint *pHint, uint32_t nRequest,
                                                               uint32_t dwMoves, int bFailed)
{
    if (g_pfnAnswered && std::find(g_apHints.begin(), g_apHints.end(), pHint) != g_apHints.end())
        g_pfnAnswered(pHint, nRequest, dwMoves, bFailed != 0);
}

CKaltoHint::CKaltoHint(const CKaltoTables *pTables) : m_pTables(pTables)
{
    m_budget.nTimeMs = KALTO_GAME_EXPERT_TIME_MS;
    g_apHints.push_back(this);
    g_pfnAnswered = [](CKaltoHint *p, uint32_t nRequest, uint32_t dwMoves, bool bFailed) {
        if (nRequest != p->m_nAsked || p->m_nWanted != nRequest)
            return; // an old request, or one cancelled
        if (bFailed)
        {
            // The worker did not answer: the short search at once.
            SKaltoSearchLimits limits = p->m_limits;
            if (limits.nTimeMs <= 0 || limits.nTimeMs > WEB_SEARCH_TIME_MS)
                limits.nTimeMs = WEB_SEARCH_TIME_MS;
            p->PrepareSearch(p->m_pos.nRules, WEB_SEARCH_TABLE_BITS);
            dwMoves = p->m_pSearch->BestMoves(p->m_pos, limits, &p->m_gameLine);
        }
        p->m_nAnswer = ((uint64_t)nRequest << 16) | (dwMoves & 0xFFFF);
    };
}

CKaltoHint::~CKaltoHint()
{
    Cancel();
    g_apHints.erase(std::remove(g_apHints.begin(), g_apHints.end(), this), g_apHints.end());
}

bool CKaltoHint::Ask(const SKaltoPosition &pos, const SKaltoSearchLimits &limits,
                     const std::vector<SKaltoPosition> *pGameLine)
{
    Cancel();
    if (pos.bOver)
        return false;
    m_pos = pos;
    m_gameLine = pGameLine ? *pGameLine : std::vector<SKaltoPosition>();
    m_limits = limits;
    m_limits.pCancel = nullptr;
    m_limits.nThreads = 1;
    m_nWanted = ++m_nAsked;
    std::vector<SKaltoPosition> aPositions(1, pos);
    aPositions.insert(aPositions.end(), m_gameLine.begin(), m_gameLine.end());
    if (!kalto_web_search(this, (int)m_nWanted, reinterpret_cast<const uint8_t *>(aPositions.data()),
                          (int)aPositions.size(), (int)sizeof(SKaltoPosition), m_limits.nTimeMs, m_limits.nMaxDepth,
                          (double)m_limits.nMaxNodes, m_limits.bAllMoves ? 1 : 0))
        kalto_web_search_answered(this, m_nWanted, 0, 1);
    return true;
}

bool CKaltoHint::Ask(const SKaltoPosition &pos, const std::vector<SKaltoPosition> *pGameLine)
{
    return Ask(pos, m_budget, pGameLine);
}

void CKaltoHint::Cancel()
{
    if (m_nWanted != 0 && IsThinking())
        kalto_web_search_cancel(this);
    m_nWanted = 0;
}

bool CKaltoHint::IsThinking() const
{
    return m_nWanted != 0 && (uint32_t)(m_nAnswer.load() >> 16) != m_nWanted;
}

void CKaltoHint::Run() {}
