// What the hint does the same on the desktop's worker thread and in the browser's build: the
// tables it reads itself, and its answer to the game's poll.
#include "game/CKaltoHint.h"

#include "game/KaltoTables.h"

void CKaltoHint::OfferTables(std::unique_ptr<CKaltoTables> pTables)
{
    if (!pTables || pTables->Rules() < 0 || pTables->Rules() >= KALTO_RULES_COUNT)
        return;
    std::lock_guard<std::mutex> lock(m_offerMutex);
    std::unique_ptr<CKaltoTables> &pOffered = m_apOffered[pTables->Rules()];
    if (!pOffered || pOffered->Seeds() < pTables->Seeds())
        pOffered = std::move(pTables);
}

void CKaltoHint::ReadOwnTables(int nRules)
{
    // A damaged file is passed over for the next largest; none read leaves the expert searching
    // without tables.
    if (m_abFolderRead[nRules] || m_strTablesFolder.empty())
        return;
    m_abFolderRead[nRules] = true;
    std::unique_ptr<CKaltoTables> pRead(new CKaltoTables());
    if (pRead->ReadLargest(m_strTablesFolder, nullptr, nRules))
        m_apOwnTables[nRules] = std::move(pRead);
}

void CKaltoHint::PrepareSearch(int nRules, int nTableBits)
{
    if (nRules < 0 || nRules >= KALTO_RULES_COUNT)
        nRules = KALTO_RULES_KALTO;
    std::unique_ptr<CKaltoTables> apOffered[KALTO_RULES_COUNT];
    {
        std::lock_guard<std::mutex> lock(m_offerMutex);
        for (int r = 0; r < KALTO_RULES_COUNT; ++r)
            apOffered[r] = std::move(m_apOffered[r]);
    }
    for (int r = 0; r < KALTO_RULES_COUNT; ++r)
        if (apOffered[r] && (!m_apOwnTables[r] || m_apOwnTables[r]->Seeds() < apOffered[r]->Seeds()))
        {
            // Offered tables are the folder's or better: it need not be read.
            m_abFolderRead[r] = true;
            if (m_apOwnTables[r].get() == m_pSearchTables)
                m_pSearch.reset();   // it points into the tables given way
            m_apOwnTables[r] = std::move(apOffered[r]);
        }
    const CKaltoTables *pGiven = m_pTables && m_pTables->Rules() == nRules ? m_pTables : nullptr;
    if (!pGiven)
        ReadOwnTables(nRules);
    const CKaltoTables *pOwn = m_apOwnTables[nRules].get();
    const CKaltoTables *pTables = pGiven && (!pOwn || pOwn->Seeds() <= pGiven->Seeds()) ? pGiven : pOwn;
    if (m_pSearch && pTables == m_pSearchTables)
    {
        // Each request searches afresh, so a position gets the same answer whatever was asked
        // before.
        m_pSearch->Clear();
        return;
    }
    m_pSearch.reset();   // the old one's table goes before the new one's is made
    m_pSearch.reset(new CKaltoSearch(pTables, nTableBits));
    m_pSearchTables = pTables;
    m_nTablesSeeds = pTables ? pTables->Seeds() : -1;
}

uint32_t CKaltoHint::PollMoves() const
{
    uint64_t nAnswer = m_nAnswer.load();
    if (m_nWanted == 0 || (uint32_t)(nAnswer >> 16) != m_nWanted)
        return 0;
    return (uint32_t)(nAnswer & 0xFFFF);
}

int CKaltoHint::Poll() const
{
    return KaltoPickMove(PollMoves(), nullptr);
}
