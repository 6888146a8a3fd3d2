/*
 * Keeps the positions of a game with the moves between them, for take-back, redo and counting
 * repetitions. Move i of m_aPlayed leads from entry i to entry i + 1, so a complete record has one
 * move fewer than entries. A move goes in through NoteMove first and its position through Add
 * after, as Play does. TakeBack and Redo shift position and move together between the main lists
 * and the redo lists.
 */
#include "game/KaltoHistory.h"

#include <cstring>

namespace
{

int BoardSeeds(const SKaltoPosition &pos)
{
    return KaltoSideTotal(pos.aSeeds, true) + KaltoSideTotal(pos.aSeeds, false);
}
} // namespace

bool KaltoSamePosition(const SKaltoPosition &a, const SKaltoPosition &b)
{
    // The turn is compared as a truth value, since any nonzero flag means the same player; scores
    // are not compared.
    return (a.bTurnPlayerOne != 0) == (b.bTurnPlayerOne != 0) && memcmp(a.aSeeds, b.aSeeds, sizeof(a.aSeeds)) == 0;
}

CKaltoHistory::CKaltoHistory()
{
    m_aEntries.reserve(KALTO_RECORD_MOVES);
    m_aPlayed.reserve(KALTO_RECORD_MOVES);
    m_aRedo.reserve(KALTO_RECORD_MOVES);
    m_aRedoPlayed.reserve(KALTO_RECORD_MOVES);
}

void CKaltoHistory::Start(const SKaltoPosition &pos, bool bRemainingAsked)
{
    Clear();
    m_aEntries.push_back({ pos, 1, (uint8_t)bRemainingAsked });
}

int CKaltoHistory::Add(const SKaltoPosition &pos, bool bRemainingAsked)
{
    // Sowing keeps the seeds on the board and a capture lowers them, so the positions since
    // the last capture are the latest ones that hold as many seeds as this one.
    if (m_aEntries.empty())
    {
        Start(pos, bRemainingAsked);
        return 1;
    }
    int nSeeds = BoardSeeds(pos);
    int nOccurrence = 1;
    for (size_t i = m_aEntries.size(); i-- > 0 && BoardSeeds(m_aEntries[i].pos) == nSeeds;)
        if (KaltoSamePosition(m_aEntries[i].pos, pos))
        {
            // The nearest equal entry already counts those before it, so the search can stop: if
            // it holds 2, this is the third. The stored count stops at 255, the returned one does
            // not.
            nOccurrence += m_aEntries[i].nOccurrence;
            break;
        }
    m_aEntries.push_back({ pos, (uint8_t)(nOccurrence < 255 ? nOccurrence : 255), (uint8_t)bRemainingAsked });
    return nOccurrence;
}

bool CKaltoHistory::TakeBack()
{
    // The starting position is never taken back.
    if (m_aEntries.size() < 2)
        return false;
    m_aRedo.push_back(m_aEntries.back());
    m_aEntries.pop_back();
    // The move that led past the position now last goes with it.
    m_aRedoPlayed.push_back(m_aPlayed.size() >= m_aEntries.size() ? m_aPlayed[m_aEntries.size() - 1] : (uint8_t)KALTO_NO_HOLE);
    if (m_aPlayed.size() >= m_aEntries.size())
        m_aPlayed.resize(m_aEntries.size() - 1);
    return true;
}

// The other history must not be this one: assign may not read from the vector it is filling.
void CKaltoHistory::Adopt(const CKaltoHistory &other)
{
    m_aEntries.assign(other.m_aEntries.begin(), other.m_aEntries.end());
    m_aPlayed.assign(other.m_aPlayed.begin(), other.m_aPlayed.end());
    m_aRedo.assign(other.m_aRedo.begin(), other.m_aRedo.end());
    m_aRedoPlayed.assign(other.m_aRedoPlayed.begin(), other.m_aRedoPlayed.end());
}

bool CKaltoHistory::Redo()
{
    if (m_aRedo.empty() || m_aEntries.empty())
        return false;
    m_aEntries.push_back(m_aRedo.back());
    m_aRedo.pop_back();
    // The entry is already back, so 3 entries need 1 move here. With any other number the move
    // would land at the wrong index and is left out.
    if (m_aRedoPlayed.back() != KALTO_NO_HOLE && m_aPlayed.size() + 2 == m_aEntries.size())
        m_aPlayed.push_back(m_aRedoPlayed.back());
    m_aRedoPlayed.pop_back();
    return true;
}

void CKaltoHistory::NoteMove(int nHole)
{
    if (m_aEntries.empty() || nHole < 0 || nHole >= KALTO_HOLES)
        return;
    m_aPlayed.push_back((uint8_t)nHole);
    // A new move makes the positions taken back unreachable.
    m_aRedo.clear();
    m_aRedoPlayed.clear();
}

void CKaltoHistory::ForgetMove()
{
    // Drops a move noted without its position: 3 entries with 3 moves go back to 2 moves, while 2
    // moves stay.
    if (!m_aEntries.empty() && m_aPlayed.size() >= m_aEntries.size())
        m_aPlayed.resize(m_aEntries.size() - 1);
}

bool CKaltoHistory::Play(int nHole)
{
    if (m_aEntries.empty())
        return false;
    SKaltoPosition pos = Last().pos;
    if (!KaltoPlayMove(pos, nHole))
        return false;
    NoteMove(nHole);
    const int nLead = pos.aScores[0] > pos.aScores[1] ? pos.aScores[0] - pos.aScores[1] : pos.aScores[1] - pos.aScores[0];
    // Once set, the flag carries on to later positions. At 20 to 5 the lead is 15, so it is set
    // when 14 or fewer seeds are left unscored.
    Add(pos, Last().bRemainingAsked != 0 || KALTO_SEEDS - pos.aScores[0] - pos.aScores[1] < nLead);
    if (EndsByRepetition())
        KaltoEndByRepetition(m_aEntries.back().pos);
    return true;
}
