/*
 * Runs the expert's search on one worker thread and hands the answer back through a single atomic.
 * Ask copies the request under m_mutex, numbers it and wakes Run, which searches without the lock
 * and stores the answer under that number. The game thread compares the number with m_nWanted, so
 * a late answer to an old or cancelled request is not taken for the current one.
 */
#include "game/CKaltoHint.h"

#include <system_error>

#include "game/KaltoTables.h"

CKaltoHint::CKaltoHint(const CKaltoTables *pTables) : m_pTables(pTables)
{
    m_budget.nTimeMs = KALTO_GAME_EXPERT_TIME_MS;
    m_budget.nThreads = KaltoDefaultThreads();
}

CKaltoHint::~CKaltoHint()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit = true;
        // Ends a search still running, so that the join below does not wait for its full budget.
        m_bCancel = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

bool CKaltoHint::Ask(const SKaltoPosition &pos, const SKaltoSearchLimits &limits,
                     const std::vector<SKaltoPosition> *pGameLine)
{
    m_nWanted = 0;
    if (pos.bOver)
        return false;
    if (!m_thread.joinable())
    {
        try
        {
            m_thread = std::thread(&CKaltoHint::Run, this);
        }
        catch (const std::system_error &)
        {
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pos = pos;
        m_gameLine = pGameLine ? *pGameLine : std::vector<SKaltoPosition>();
        m_limits = limits;
        m_limits.pCancel = &m_bCancel;
        m_nWanted = ++m_nAsked;
        m_bCancel = true;   // ends a search of an earlier request
    }
    m_wake.notify_one();
    return true;
}

bool CKaltoHint::Ask(const SKaltoPosition &pos, const std::vector<SKaltoPosition> *pGameLine)
{
    return Ask(pos, m_budget, pGameLine);
}

void CKaltoHint::Cancel()
{
    m_nWanted = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Lets Run skip a request it has not taken yet; one already being searched is ended by
    // m_bCancel.
    m_nWithdrawn = m_nAsked;
    m_bCancel = true;
}

bool CKaltoHint::IsThinking() const
{
    return m_nWanted != 0 && (uint32_t)(m_nAnswer.load() >> 16) != m_nWanted;
}

void CKaltoHint::Run()
{
    uint32_t nDone = 0;
    for (;;)
    {
        SKaltoPosition pos;
        std::vector<SKaltoPosition> gameLine;
        SKaltoSearchLimits limits;
        uint32_t nRequest;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_bQuit || m_nAsked != nDone; });
            if (m_bQuit)
                return;
            nDone = m_nAsked;
            if (m_nWithdrawn == m_nAsked)
                continue;
            pos = m_pos;
            gameLine.swap(m_gameLine);
            limits = m_limits;
            nRequest = m_nAsked;
            // Cleared under the lock that Ask and Cancel hold, so a cancel made after the request
            // is taken is not lost.
            m_bCancel = false;
        }
        PrepareSearch(pos.nRules, CKaltoSearch::TableBitsFor(KALTO_EXPERT_HASH_MB));
        uint32_t dwMoves = m_pSearch->BestMoves(pos, limits, &gameLine);
        // Request 3 with holes 0 and 2 is stored as 0x30005.
        m_nAnswer = ((uint64_t)nRequest << 16) | (dwMoves & 0xFFFF);
    }
}
