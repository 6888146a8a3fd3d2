/*
 * The game thread hands numbered requests to one worker. Ask stores position and limits under the
 * mutex, raises m_nAsked and wakes Run, which copies them, searches outside the lock and publishes
 * hole and number in one atomic word. Poll and IsThinking compare that number with m_nWanted, so a
 * late answer to an older request is not taken for the current one.
 */
#include "game/CKaltoHint.h"

#include <system_error>

CKaltoHint::CKaltoHint(const CKaltoTables *pTables) : m_pTables(pTables)
{
    m_budget.nTimeMs = KALTO_EXPERT_TIME_MS;
}

CKaltoHint::~CKaltoHint()
{
    {
        // Setting m_bQuit under the mutex keeps the wake-up from falling between the worker's test
        // and its sleep, which would leave join waiting.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit = true;
        m_bCancel = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

bool CKaltoHint::Ask(const SKaltoPosition &pos, const SKaltoSearchLimits &limits)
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
        m_limits = limits;
        m_limits.pCancel = &m_bCancel;
        m_nWanted = ++m_nAsked;
        m_bCancel = true;   // ends a search of an earlier request
    }
    m_wake.notify_one();
    return true;
}

bool CKaltoHint::Ask(const SKaltoPosition &pos)
{
    return Ask(pos, m_budget);
}

void CKaltoHint::Cancel()
{
    m_nWanted = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nWithdrawn = m_nAsked;
    m_bCancel = true;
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
    return m_nWanted != 0 && (uint32_t)(m_nAnswer.load() >> 8) != m_nWanted;
}

void CKaltoHint::Run()
{
    uint32_t nDone = 0;
    for (;;)
    {
        SKaltoPosition pos;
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
            limits = m_limits;
            nRequest = m_nAsked;
            // Lowered under the lock that took the request, so a later Ask or Cancel raises it
            // again and is not lost.
            m_bCancel = false;
        }
        // A hint searches afresh, so a position gets the same hole whatever was asked before.
        if (!m_pSearch)
            m_pSearch.reset(new CKaltoSearch(m_pTables));
        else
            m_pSearch->Clear();
        int nHole = m_pSearch->ChooseMove(pos, limits, nullptr);
        // Request 3 with hole 5 is stored as 3 * 256 + 5 = 773; Poll splits it again.
        m_nAnswer = ((uint64_t)nRequest << 8) | (uint8_t)nHole;
    }
}
