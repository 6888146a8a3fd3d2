#include "game/KaltoSearch.h"

#include <algorithm>
#include <cstring>

#include "game/KaltoAnalysis.h"
#include "game/KaltoLevels.h"
#include "game/KaltoTables.h"

namespace
{
enum
{
    BOUND_UPPER = 1,
    BOUND_LOWER = 2,
    BOUND_EXACT = 3,
    DEPTH_EXACT = 255
};

// Moves in the order they are tried: the remembered best first, then the largest gains, each
// kind in hole order. An insertion sort: six moves at most, and nothing to allocate.
void OrderLines(SKaltoLine aLines[KALTO_SIDE_HOLES], int n, int nFirstHole)
{
    auto Key = [nFirstHole](const SKaltoLine &line) { return line.nHole == nFirstHole ? 1000 : (int)line.nGain; };
    for (int i = 1; i < n; ++i)
    {
        SKaltoLine line = aLines[i];
        int nKey = Key(line), j = i;
        while (j > 0 && Key(aLines[j - 1]) < nKey)
        {
            aLines[j] = aLines[j - 1];
            --j;
        }
        aLines[j] = line;
    }
}
} // namespace

int SKaltoSearchResult::Ties() const
{
    int n = 0;
    while (n < (int)moves.size() && moves[n].nValue == moves[0].nValue)
        ++n;
    return n;
}

CKaltoSearch::CKaltoSearch(const CKaltoTables *pTables, int nTableBits)
    : m_pTables(pTables), m_nTableSeeds(pTables ? pTables->Seeds() : -1)
{
    nTableBits = std::max(4, std::min(nTableBits, 30));
    m_aEntries.assign((size_t)1 << nTableBits, SEntry());
    m_nMask = ((uint64_t)1 << nTableBits) - 1;
}

CKaltoSearch::SEntry *CKaltoSearch::Slot(const uint8_t aBoard[KALTO_HOLES], uint64_t &nKey0, uint32_t &nKey1)
{
    memcpy(&nKey0, aBoard, 8);
    memcpy(&nKey1, aBoard + 8, 4);
    uint64_t h = (nKey0 ^ ((uint64_t)nKey1 << 29) ^ nKey1) * 0x9E3779B97F4A7C15ull;
    return &m_aEntries[(h ^ (h >> 31)) & m_nMask];
}

void CKaltoSearch::Store(const uint8_t aBoard[KALTO_HOLES], int nDepth, int nValue, int nBound, bool bExact, int nMove)
{
    uint64_t nKey0;
    uint32_t nKey1;
    SEntry *pEntry = Slot(aBoard, nKey0, nKey1);
    int nStoreDepth = bExact ? DEPTH_EXACT : nDepth;
    bool bSame = pEntry->nBound && pEntry->nKey0 == nKey0 && pEntry->nKey1 == nKey1;
    if (bSame && pEntry->nDepth > nStoreDepth)
        return;
    pEntry->nKey0 = nKey0;
    pEntry->nKey1 = nKey1;
    pEntry->nValue = (int8_t)nValue;
    pEntry->nDepth = (uint8_t)nStoreDepth;
    pEntry->nBound = (uint8_t)nBound;
    pEntry->nMove = (uint8_t)nMove;
}

void CKaltoSearch::CheckLimits()
{
    if (m_limits.pCancel && m_limits.pCancel->load(std::memory_order_relaxed))
        m_bStop = true;
    if (!m_bMayStop)
        return;
    if (m_limits.nMaxNodes && m_nNodes >= m_limits.nMaxNodes)
        m_bStop = true;
    if (m_limits.nTimeMs &&
        std::chrono::steady_clock::now() - m_start >= std::chrono::milliseconds(m_limits.nTimeMs))
        m_bStop = true;
}

int CKaltoSearch::Node(const uint8_t aBoard[KALTO_HOLES], int nDepth, int nAlpha, int nBeta, int nPly, bool &bExact,
                       int &nSince)
{
    ++m_nNodes;
    if ((m_nNodes & 1023) == 0)
        CheckLimits();
    m_anPVLength[nPly] = 0;
    bExact = false;
    nSince = NO_REPEAT;
    if (m_bStop)
        return 0;

    int nSeeds = KaltoBoardSeeds(aBoard);
    if (nSeeds <= m_nTableSeeds)
    {
        bExact = true;
        return m_pTables->Value(aBoard);
    }
    // The table's entry is fetched from memory while the moves are worked out.
    uint64_t nKey0;
    uint32_t nKey1;
    const SEntry *pEntry = Slot(aBoard, nKey0, nKey1);
    __builtin_prefetch(pEntry);
    SKaltoLine aLines[KALTO_SIDE_HOLES];
    int nTerminal;
    int nLines = KaltoLines(aBoard, aLines, nTerminal);
    if (nLines == 0)
    {
        bExact = true;
        return nTerminal;
    }
    // Met again on this line without a capture: it can circle for ever. That is exact, but
    // only for the line through ply i, so it is not remembered below that ply.
    for (int i = nPly - 1; i >= 0 && m_anPathSeeds[i] == nSeeds; --i)
        if (memcmp(m_aPath[i], aBoard, KALTO_HOLES) == 0)
        {
            bExact = true;
            nSince = i;
            return 0;
        }
    if (nPly >= MAX_PLY)
        return 0;
    memcpy(m_aPath[nPly], aBoard, KALTO_HOLES);
    m_anPathSeeds[nPly] = nSeeds;

    int nFirstHole = 255;
    {
        if (pEntry->nBound && pEntry->nKey0 == nKey0 && pEntry->nKey1 == nKey1)
        {
            nFirstHole = pEntry->nMove;
            if (pEntry->nDepth >= nDepth)
            {
                int v = pEntry->nValue;
                if (pEntry->nBound == BOUND_EXACT || (pEntry->nBound == BOUND_LOWER && v >= nBeta) ||
                    (pEntry->nBound == BOUND_UPPER && v <= nAlpha))
                {
                    bExact = pEntry->nDepth == DEPTH_EXACT;
                    return v;
                }
            }
        }
    }
    if (nDepth <= 0)
        return 0;

    OrderLines(aLines, nLines, nFirstHole);
    int nBest = -INF, nBestHole = 255, a = nAlpha;
    bool bAllExact = true;
    int nAllSince = NO_REPEAT;
    for (int i = 0; i < nLines; ++i)
    {
        const SKaltoLine &line = aLines[i];
        int v;
        bool bChildExact = true;
        int nChildSince = NO_REPEAT;
        if (line.bEnds)
            v = line.nGain;
        else if (i == 0)
            v = line.nGain -
                Node(line.aChild, nDepth - 1, line.nGain - nBeta, line.nGain - a, nPly + 1, bChildExact, nChildSince);
        else
        {
            v = line.nGain -
                Node(line.aChild, nDepth - 1, line.nGain - a - 1, line.nGain - a, nPly + 1, bChildExact, nChildSince);
            if (v > a && v < nBeta && !m_bStop)
                v = line.nGain -
                    Node(line.aChild, nDepth - 1, line.nGain - nBeta, line.nGain - a, nPly + 1, bChildExact, nChildSince);
        }
        if (m_bStop)
            return 0;
        bAllExact &= bChildExact;
        nAllSince = std::min(nAllSince, nChildSince);
        if (v > nBest)
        {
            nBest = v;
            nBestHole = line.nHole;
            if (v > a)
            {
                a = v;
                m_aPV[nPly][0] = line.nHole;
                int nChild = line.bEnds ? 0 : m_anPVLength[nPly + 1];
                memcpy(&m_aPV[nPly][1], m_aPV[nPly + 1], (size_t)nChild);
                m_anPVLength[nPly] = nChild + 1;
                if (a >= nBeta)
                    break;
            }
        }
    }
    int nBound = nBest <= nAlpha ? BOUND_UPPER : (nBest >= nBeta ? BOUND_LOWER : BOUND_EXACT);
    // A result that leans on a board met above this one holds only on this line.
    bool bOwnLine = nAllSince < nPly;
    Store(aBoard, nDepth, nBest, nBound, bAllExact && !bOwnLine, nBestHole);
    bExact = bAllExact;
    nSince = bOwnLine ? nAllSince : NO_REPEAT;
    return nBest;
}

void CKaltoSearch::ExtendFromTables(const uint8_t aStart[KALTO_HOLES], std::vector<int> &pv) const
{
    if (!m_pTables)
        return;
    uint8_t aBoard[KALTO_HOLES];
    memcpy(aBoard, aStart, sizeof(aBoard));
    std::vector<std::vector<uint8_t>> seen;
    while (pv.size() < 64 && KaltoBoardSeeds(aBoard) <= m_nTableSeeds)
    {
        std::vector<uint8_t> key(aBoard, aBoard + KALTO_HOLES);
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return;   // a line that circles: shown once round
        seen.push_back(key);
        SKaltoLine aLines[KALTO_SIDE_HOLES];
        int nTerminal;
        int nLines = KaltoLines(aBoard, aLines, nTerminal);
        if (nLines == 0)
            return;
        int nBest = -INF, iBest = 0;
        for (int i = 0; i < nLines; ++i)
        {
            int v = aLines[i].nGain - (aLines[i].bEnds ? 0 : m_pTables->Value(aLines[i].aChild));
            if (v > nBest)
                nBest = v, iBest = i;
        }
        pv.push_back(aLines[iBest].nHole);
        if (aLines[iBest].bEnds)
            return;
        memcpy(aBoard, aLines[iBest].aChild, sizeof(aBoard));
    }
}

SKaltoSearchResult CKaltoSearch::Search(const uint8_t aBoard[KALTO_HOLES], const SKaltoSearchLimits &limits)
{
    SKaltoSearchResult result;
    m_limits = limits;
    m_start = std::chrono::steady_clock::now();
    m_nNodes = 1;
    m_bStop = false;
    m_bMayStop = false;

    SKaltoLine aLines[KALTO_SIDE_HOLES];
    int nTerminal;
    int nLines = KaltoLines(aBoard, aLines, nTerminal);
    auto Finish = [&]() {
        std::sort(result.moves.begin(), result.moves.end(),
                         [](const SKaltoRootMove &a, const SKaltoRootMove &b) {
                             return a.nValue != b.nValue ? a.nValue > b.nValue : a.nHole < b.nHole;
                         });
        result.nNodes = m_nNodes;
        result.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        return result;
    };
    if (nLines == 0)
    {
        result.bOver = true;
        result.bExact = true;
        result.nValue = nTerminal;
        return Finish();
    }

    if (KaltoBoardSeeds(aBoard) <= m_nTableSeeds)
    {
        result.bExact = true;
        for (int i = 0; i < nLines; ++i)
        {
            int v = aLines[i].nGain - (aLines[i].bEnds ? 0 : m_pTables->Value(aLines[i].aChild));
            result.moves.push_back({ aLines[i].nHole, v, true });
            m_nNodes += !aLines[i].bEnds;
        }
        result.nValue = m_pTables->Value(aBoard);
        ExtendFromTables(aBoard, result.pv);
        Finish();
        return result;
    }

    // Root moves in the order of the last iteration's values.
    std::vector<int> order;
    for (int i = 0; i < nLines; ++i)
        order.push_back(i);
    memcpy(m_aPath[0], aBoard, KALTO_HOLES);
    m_anPathSeeds[0] = KaltoBoardSeeds(aBoard);
    int nMaxDepth = std::max(1, std::min(limits.nMaxDepth, (int)MAX_PLY - 1));
    for (int d = 1; d <= nMaxDepth; ++d)
    {
        m_bMayStop = d > 1;
        std::vector<SKaltoRootMove> moves;
        std::vector<int> pv;
        int nBest = -INF;
        bool bAllExact = true;
        for (int k = 0; k < nLines && !m_bStop; ++k)
        {
            const SKaltoLine &line = aLines[order[k]];
            int v;
            bool bExact = true;
            int nSince = NO_REPEAT;
            if (line.bEnds)
                v = line.nGain;
            else if (limits.bAllMoves || k == 0)
                v = line.nGain - Node(line.aChild, d - 1, -INF, INF, 1, bExact, nSince);
            else
            {
                // Only whether it reaches the best: a tie or better is searched in full.
                v = line.nGain - Node(line.aChild, d - 1, line.nGain - nBest, line.nGain - nBest + 1, 1, bExact, nSince);
                if (v >= nBest && !m_bStop)
                    v = line.nGain - Node(line.aChild, d - 1, -INF, line.nGain - nBest + 1, 1, bExact, nSince);
            }
            if (m_bStop)
                break;
            // The root's value is exact even where a line returns to the root; a move's own
            // value only where it does not lean on that return.
            bAllExact &= bExact;
            moves.push_back({ line.nHole, v, bExact && nSince == NO_REPEAT });
            if (v > nBest)
            {
                nBest = v;
                pv.assign(1, line.nHole);
                if (!line.bEnds)
                    pv.insert(pv.end(), m_aPV[1], m_aPV[1] + m_anPVLength[1]);
            }
        }
        if (m_bStop)
            break;
        result.moves = moves;
        result.nValue = nBest;
        result.bExact = bAllExact;
        result.pv = pv;
        result.nDepth = d;
        // The next iteration starts with the best moves.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            int va = 0, vb = 0;
            for (const SKaltoRootMove &m : moves)
            {
                if (m.nHole == aLines[a].nHole)
                    va = m.nValue;
                if (m.nHole == aLines[b].nHole)
                    vb = m.nValue;
            }
            return va > vb;
        });
        if (bAllExact)
            break;
        m_bMayStop = true;
        CheckLimits();
        if (m_bStop)
            break;
    }
    // The line goes on in the tables where the search left it.
    if (!result.pv.empty())
    {
        uint8_t aLine[KALTO_HOLES];
        memcpy(aLine, aBoard, sizeof(aLine));
        bool bGoesOn = true;
        for (int nHole : result.pv)
        {
            SKaltoLine aStep[KALTO_SIDE_HOLES];
            int nStep = KaltoLines(aLine, aStep, nTerminal), i = 0;
            while (i < nStep && aStep[i].nHole != nHole)
                ++i;
            if (i == nStep || aStep[i].bEnds)
            {
                bGoesOn = false;
                break;
            }
            memcpy(aLine, aStep[i].aChild, sizeof(aLine));
        }
        if (bGoesOn)
            ExtendFromTables(aLine, result.pv);
    }
    return Finish();
}

int CKaltoSearch::ChooseMove(const SKaltoPosition &pos, const SKaltoSearchLimits &limits, SRandomState *pRandom)
{
    if (pos.bOver)
        return KALTO_NO_HOLE;
    uint8_t aView[KALTO_HOLES];
    KaltoViewOf(pos, aView);
    SKaltoSearchLimits bestOnly = limits;
    bestOnly.bAllMoves = false;
    SKaltoSearchResult result = Search(aView, bestOnly);
    if (result.moves.empty())
    {
        SKaltoLine aLines[KALTO_SIDE_HOLES];
        int nTerminal;
        if (KaltoLines(aView, aLines, nTerminal) == 0)
            return KALTO_NO_HOLE;
        return KaltoGameHole(pos, aLines[0].nHole);
    }
    int nPick = pRandom ? RandomIndex(*pRandom, result.Ties()) : 0;
    return KaltoGameHole(pos, result.moves[nPick].nHole);
}
