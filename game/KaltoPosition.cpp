/*
 * Keeps a game position with a stack of full copies, one for each move played, so a move is undone
 * by restoring a copy instead of reversing the sowing. The move count below a position relies on
 * this: it plays and takes back on the object itself.
 */
#include "game/KaltoPosition.h"

#include "game/KaltoRecord.h"

CKaltoPosition::CKaltoPosition(int nRules) : m_Pos()
{
    for (int i = 0; i < KALTO_HOLES; ++i)
        m_Pos.aSeeds[i] = 4;
    m_Pos.bTurnPlayerOne = 1;
    m_Pos.nRules = (uint8_t)nRules;
    KaltoPreparePosition(m_Pos);
}

CKaltoPosition::CKaltoPosition(const SKaltoPosition &pos) : m_Pos(pos) {}

bool CKaltoPosition::Play(int nHole, bool bAllFlags)
{
    if (!KaltoCanPlay(m_Pos, nHole))
        return false;
    // The copy has to be stored after the test and before KaltoPlayMove changes m_Pos, or TakeBack
    // would return to a wrong position.
    m_aBefore.push_back(m_Pos);
    KaltoPlayMove(m_Pos, nHole, bAllFlags);
    return true;
}

bool CKaltoPosition::TakeBack()
{
    if (m_aBefore.empty())
        return false;
    m_Pos = m_aBefore.back();
    m_aBefore.pop_back();
    return true;
}

std::string CKaltoPosition::Text() const
{
    return KaltoDiagram(m_Pos);
}

bool CKaltoPosition::FromText(const std::string &strText, CKaltoPosition *pPosition, std::string *pstrWhy,
                              int nRules)
{
    SKaltoPosition pos;
    if (!KaltoParseDiagram(strText, &pos, pstrWhy, nRules))
        return false;
    *pPosition = CKaltoPosition(pos);
    return true;
}

uint64_t CKaltoPosition::Perft(int nDepth)
{
    if (nDepth <= 0)
        return 1;
    uint64_t nCount = 0;
    const int nFirst = m_Pos.bTurnPlayerOne ? KALTO_SIDE_HOLES : 0;
    for (int h = nFirst; h < nFirst + KALTO_SIDE_HOLES; ++h)
    {
        if (!CanPlay(h))
            continue;
        // On the last level each playable hole is one position, so it is counted without being
        // played.
        if (nDepth == 1)
        {
            ++nCount;
            continue;
        }
        // Every Play is paired with a TakeBack, so nFirst still fits the player to move at the
        // next hole.
        Play(h);
        nCount += Perft(nDepth - 1);
        TakeBack();
    }
    return nCount;
}
