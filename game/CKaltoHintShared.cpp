// What the hint does the same on the desktop's worker thread and in the browser's build: the
// tables it reads itself, and its answer to the game's poll.
#include "game/CKaltoHint.h"

#include "game/KaltoTables.h"

void CKaltoHint::ReadOwnTables()
{
    // A damaged file is passed over for the next largest; none read leaves the expert searching
    // without tables.
    if (m_pTables || m_strTablesFolder.empty())
        return;
    m_pOwnTables.reset(new CKaltoTables());
    if (m_pOwnTables->ReadLargest(m_strTablesFolder, nullptr))
    {
        m_pTables = m_pOwnTables.get();
        m_nTablesSeeds = m_pTables->Seeds();
    }
    else
        m_pOwnTables.reset();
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
