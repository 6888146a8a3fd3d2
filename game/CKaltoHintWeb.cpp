// The expert in the browser build, which has no threads: the search (the hint's hole, the
// expert level's move) runs at once when asked, within a time budget short enough that the
// page's frame is not held up, and its answer waits for the poll. A short search may answer
// weaker than the desktop's worker thread does. The tables of a folder are read at the first
// request.
#include "game/CKaltoHint.h"

#include "game/KaltoTables.h"

namespace
{
// Iterations begin only within the first half of this, so a search ends well inside a frame of
// 50 ms.
const int WEB_SEARCH_TIME_MS = 20;
// A small table: clearing the desktop's tens of megabytes for every request alone takes longer
// than a frame.
const int WEB_SEARCH_TABLE_BITS = 16;
} // namespace

CKaltoHint::CKaltoHint(const CKaltoTables *pTables) : m_pTables(pTables)
{
    m_budget.nTimeMs = WEB_SEARCH_TIME_MS;
}

CKaltoHint::~CKaltoHint() {}

bool CKaltoHint::Ask(const SKaltoPosition &pos, const SKaltoSearchLimits &limits,
                     const std::vector<SKaltoPosition> *pGameLine)
{
    m_nWanted = 0;
    if (pos.bOver)
        return false;
    SKaltoSearchLimits budget = limits;
    budget.pCancel = nullptr;
    if (budget.nTimeMs <= 0 || budget.nTimeMs > WEB_SEARCH_TIME_MS)
        budget.nTimeMs = WEB_SEARCH_TIME_MS;
    PrepareSearch(pos.nRules, WEB_SEARCH_TABLE_BITS);
    std::vector<SKaltoPosition> gameLine;
    if (pGameLine)
        gameLine = *pGameLine;
    const uint32_t dwMoves = m_pSearch->BestMoves(pos, budget, &gameLine);
    m_nWanted = ++m_nAsked;
    m_nAnswer = ((uint64_t)m_nWanted << 16) | (dwMoves & 0xFFFF);
    return true;
}

bool CKaltoHint::Ask(const SKaltoPosition &pos, const std::vector<SKaltoPosition> *pGameLine)
{
    return Ask(pos, m_budget, pGameLine);
}

void CKaltoHint::Cancel()
{
    m_nWanted = 0;
}

bool CKaltoHint::IsThinking() const
{
    return false;
}

void CKaltoHint::Run() {}
