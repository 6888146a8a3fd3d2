// The hint in the browser build, which has no threads: the search runs at once, within a time
// budget short enough that the page's frame is not held up, and its hole waits for the poll.
// A short search may give a weaker hole than the desktop's worker thread does.
#include "game/CKaltoHint.h"

namespace
{
// Iterations begin only within the first half of this, so a search ends well inside a frame
// of 50 ms.
const int WEB_HINT_TIME_MS = 20;
} // namespace

CKaltoHint::CKaltoHint(const CKaltoTables *pTables) : m_pTables(pTables)
{
    m_budget.nTimeMs = WEB_HINT_TIME_MS;
}

CKaltoHint::~CKaltoHint() {}

bool CKaltoHint::Ask(const SKaltoPosition &pos, const SKaltoSearchLimits &limits)
{
    m_nWanted = 0;
    if (pos.bOver)
        return false;
    SKaltoSearchLimits budget = limits;
    budget.pCancel = nullptr;
    if (budget.nTimeMs <= 0 || budget.nTimeMs > WEB_HINT_TIME_MS)
        budget.nTimeMs = WEB_HINT_TIME_MS;
    if (!m_pSearch)
        m_pSearch.reset(new CKaltoSearch(m_pTables));
    else
        m_pSearch->Clear();
    const int nHole = m_pSearch->ChooseMove(pos, budget, nullptr);
    m_nWanted = ++m_nAsked;
    m_nAnswer = ((uint64_t)m_nWanted << 8) | (uint8_t)nHole;
    return true;
}

bool CKaltoHint::Ask(const SKaltoPosition &pos)
{
    return Ask(pos, m_budget);
}

void CKaltoHint::Cancel()
{
    m_nWanted = 0;
}

int CKaltoHint::Poll() const
{
    uint64_t nAnswer = m_nAnswer.load();
    if (m_nWanted == 0 || (uint32_t)(nAnswer >> 8) != m_nWanted)
        return KALTO_NO_HOLE;
    return (int)(nAnswer & 0xFF);
}

bool CKaltoHint::IsThinking() const
{
    return false;
}

void CKaltoHint::Run() {}
