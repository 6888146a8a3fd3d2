#include "game/KaltoSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#ifndef KALTO_NO_THREADS
#include <system_error>
#include <thread>
#endif

#include <sys/mman.h>

#include "game/KaltoAnalysis.h"
#include "game/KaltoBook.h"
#include "game/KaltoHistory.h"
#include "game/KaltoLevels.h"
#include "game/KaltoTables.h"

namespace
{
enum
{
    BOUND_UPPER = 1,
    BOUND_LOWER = 2,
    BOUND_EXACT = 3,
    DEPTH_EXACT = 255,
    NO_MOVE = 7,
    // Half-width of the first window round the last iteration's value.
    ASPIRATION = 2 * CKaltoSearch::SCALE,
    // Late-move reductions: from this depth, from this move of the ordered list on.
    LMR_DEPTH = 3,
    LMR_FIRST = 2
};
const double LMR_BASE = 0.75, LMR_DIVISOR = 2.25;

inline int Bound(uint8_t nInfo)
{
    return nInfo & 3;
}
inline int MoveOf(uint8_t nInfo)
{
    return (nInfo >> 2) & 7;
}
inline int AgeOf(uint8_t nInfo)
{
    return nInfo >> 5;
}

// Moves in the order of their keys, largest first; equal keys stay in hole order. An insertion
// sort: six moves at most, and nothing to allocate.
void SortLines(SKaltoLine aLines[KALTO_SIDE_HOLES], int anKeys[KALTO_SIDE_HOLES], int n)
{
    for (int i = 1; i < n; ++i)
    {
        SKaltoLine line = aLines[i];
        int nKey = anKeys[i], j = i;
        while (j > 0 && anKeys[j - 1] < nKey)
        {
            aLines[j] = aLines[j - 1];
            anKeys[j] = anKeys[j - 1];
            --j;
        }
        aLines[j] = line;
        anKeys[j] = nKey;
    }
}

// A late move is reduced by more plies the deeper the search and the later the move.
int LateReduction(int nDepth, int nIndex)
{
    struct STable
    {
        uint8_t a[64][KALTO_SIDE_HOLES];
        STable()
        {
            for (int d = 0; d < 64; ++d)
                for (int i = 0; i < KALTO_SIDE_HOLES; ++i)
                    a[d][i] = (uint8_t)(d < 1 || i < 1 ? 0 : LMR_BASE + std::log((double)d) * std::log((double)i + 1.0) / LMR_DIVISOR);
        }
    };
    static const STable s_table;
    return s_table.a[std::min(nDepth, 63)][std::min(nIndex, KALTO_SIDE_HOLES - 1)];
}

bool SideEmpty(const uint8_t aSide[KALTO_SIDE_HOLES])
{
    for (int i = 0; i < KALTO_SIDE_HOLES; ++i)
        if (aSide[i])
            return false;
    return true;
}

// A move that may be searched less deep: it takes nothing, leaves both sides with seeds (so
// nobody must feed after it) and is not a round of 12 seeds or more, which comes back to
// the mover's side and often takes later.
bool IsQuiet(const uint8_t aBoard[KALTO_HOLES], const SKaltoLine &line)
{
    return line.nGain == 0 && aBoard[line.nHole] < KALTO_HOLES && !SideEmpty(line.aChild) &&
           !SideEmpty(line.aChild + KALTO_SIDE_HOLES);
}

int ToSeeds(int nScore)
{
    // Rounded to the nearest seed, halves away from zero.
    int s = CKaltoSearch::SCALE;
    return nScore >= 0 ? (nScore + s / 2) / s : -((-nScore + s / 2) / s);
}
} // namespace

int SKaltoSearchResult::Ties() const
{
    int n = 0;
    while (n < (int)moves.size() && moves[n].nScore == moves[0].nScore)
        ++n;
    return n;
}

CKaltoSearch::CKaltoSearch(const CKaltoTables *pTables, int nTableBits)
    : m_pTables(pTables), m_nTableSeeds(pTables ? pTables->Seeds() : -1), m_pBook(KaltoProcessBook())
{
    nTableBits = std::max(4, std::min(nTableBits, 30));
    size_t nBuckets = ((size_t)1 << nTableBits) / BUCKET;
    // Aligned so that the kernel may back the table with large pages: probes spread over tens
    // of megabytes then miss far less in address translation.
    const size_t LARGE_PAGE = (size_t)1 << 21;
    size_t nBytes = (nBuckets * sizeof(SBucket) + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
    void *p = nullptr;
    if (posix_memalign(&p, LARGE_PAGE, nBytes) != 0)
        throw std::bad_alloc();
    madvise(p, nBytes, MADV_HUGEPAGE);   // only advice: small pages work as well
    memset(p, 0, nBytes);
    m_pOwnBuckets.reset((SBucket *)p);
    m_pBuckets = m_pOwnBuckets.get();
    m_nMask = nBuckets - 1;
    memset(m_aKillers, NO_MOVE, sizeof(m_aKillers));
    memset(m_anHistory, 0, sizeof(m_anHistory));
}

CKaltoSearch::CKaltoSearch(const CKaltoSearch &main, int nHelper)
    : m_pTables(main.m_pTables), m_nTableSeeds(main.m_nTableSeeds), m_pBook(nullptr), m_pBuckets(main.m_pBuckets),
      m_nMask(main.m_nMask), m_nHelper(nHelper), m_nAge(main.m_nAge), m_weights(main.m_weights),
      m_gameLine(main.m_gameLine)
{
    memset(m_aKillers, NO_MOVE, sizeof(m_aKillers));
    memcpy(m_anHistory, main.m_anHistory, sizeof(m_anHistory));
}

int KaltoDefaultThreads()
{
#ifdef KALTO_NO_THREADS
    return 1;
#else
    unsigned n = std::thread::hardware_concurrency();
    return n < 1 ? 1 : (n > 8 ? 8 : (int)n);
#endif
}

// The helpers run until the main search ends; what they find reaches it through the table.
// Odd helpers search one ply deeper, so that the threads do not all walk the same tree.
void CKaltoSearch::RunHelpers(const uint8_t aBoard[KALTO_HOLES], const SKaltoSearchLimits &limits, int nHelpers)
{
#ifndef KALTO_NO_THREADS
    std::atomic<bool> bDone(false);
    std::vector<std::unique_ptr<CKaltoSearch>> helpers;
    std::vector<std::thread> threads;
    uint8_t aRoot[KALTO_HOLES];
    memcpy(aRoot, aBoard, sizeof(aRoot));
    SKaltoSearchLimits helping;
    helping.nMaxDepth = limits.nMaxDepth;
    helping.pCancel = &bDone;
    helping.bAllMoves = false;
    for (int i = 1; i <= nHelpers; ++i)
    {
        helpers.emplace_back(new CKaltoSearch(*this, i));
        try
        {
            threads.emplace_back([&helping, &aRoot](CKaltoSearch *pHelper) { pHelper->Search(aRoot, helping); },
                                 helpers.back().get());
        }
        catch (const std::system_error &)
        {
            helpers.pop_back();
            break;   // fewer helpers, or none: the main search alone
        }
    }
    SKaltoSearchLimits alone = limits;
    alone.nThreads = 1;
    m_helperResult = Search(aBoard, alone);
    bDone = true;
    for (std::thread &thread : threads)
        thread.join();
    for (const auto &pHelper : helpers)
        m_helperResult.nNodes += pHelper->m_nNodes;
#else
    (void)nHelpers;
    SKaltoSearchLimits alone = limits;
    alone.nThreads = 1;
    m_helperResult = Search(aBoard, alone);
#endif
}

bool CKaltoSearch::Read(const SEntry &entry, uint64_t nKey0, uint32_t nKey1, SFound &found)
{
    uint64_t nData = entry.nData.load(std::memory_order_relaxed);
    uint64_t nCheck = entry.nCheck.load(std::memory_order_relaxed);
    found.nInfo = (int)(nData >> 56);
    if (!Bound((uint8_t)found.nInfo) || (nCheck ^ nData) != nKey0 || (uint32_t)nData != nKey1)
        return false;
    found.nValue = (int16_t)(uint16_t)(nData >> 32);
    found.nDepth = (int)((nData >> 48) & 0xFF);
    return true;
}

void CKaltoSearch::Clear()
{
    memset((void *)m_pBuckets, 0, (m_nMask + 1) * sizeof(SBucket));
    memset(m_aKillers, NO_MOVE, sizeof(m_aKillers));
    memset(m_anHistory, 0, sizeof(m_anHistory));
    m_nAge = 0;
}

void CKaltoSearch::SFree::operator()(SBucket *p) const
{
    free(p);
}

CKaltoSearch::SBucket *CKaltoSearch::BucketOf(const uint8_t aBoard[KALTO_HOLES], uint64_t &nKey0, uint32_t &nKey1)
{
    memcpy(&nKey0, aBoard, 8);
    memcpy(&nKey1, aBoard + 8, 4);
    uint64_t h = (nKey0 ^ ((uint64_t)nKey1 << 29) ^ nKey1) * 0x9E3779B97F4A7C15ull;
    return &m_pBuckets[(h ^ (h >> 31)) & m_nMask];
}

int CKaltoSearch::TableValue(const uint8_t aBoard[KALTO_HOLES]) const
{
    return m_pTables->Value(aBoard) * SCALE;
}

// The bucket keeps the same board's entry unless the new result is shallower; a new board
// takes an empty entry, else the one worth least: the shallowest, older searches' first.
void CKaltoSearch::Store(const uint8_t aBoard[KALTO_HOLES], int nDepth, int nValue, int nBound, bool bExact, int nMove)
{
    uint64_t nKey0;
    uint32_t nKey1;
    SBucket *pBucket = BucketOf(aBoard, nKey0, nKey1);
    int nStoreDepth = bExact ? DEPTH_EXACT : std::min(nDepth, DEPTH_EXACT - 1);
    SEntry *pTarget = nullptr;
    int nLeast = 1 << 30;
    for (SEntry &entry : pBucket->aEntries)
    {
        SFound found;
        if (Read(entry, nKey0, nKey1, found))
        {
            if (found.nDepth > nStoreDepth)
                return;
            pTarget = &entry;
            break;
        }
        uint8_t nInfo = (uint8_t)(entry.nData.load(std::memory_order_relaxed) >> 56);
        int nOldDepth = (int)((entry.nData.load(std::memory_order_relaxed) >> 48) & 0xFF);
        int nWorth = Bound(nInfo) ? nOldDepth - 8 * ((m_nAge - AgeOf(nInfo)) & 7) : -(1 << 20);
        if (nWorth < nLeast)
        {
            nLeast = nWorth;
            pTarget = &entry;
        }
    }
    uint8_t nInfo = (uint8_t)(nBound | (std::min(nMove, (int)NO_MOVE) << 2) | (m_nAge << 5));
    uint64_t nData = (uint64_t)nKey1 | ((uint64_t)(uint16_t)(int16_t)nValue << 32) | ((uint64_t)nStoreDepth << 48) |
                     ((uint64_t)nInfo << 56);
    pTarget->nData.store(nData, std::memory_order_relaxed);
    pTarget->nCheck.store(nKey0 ^ nData, std::memory_order_relaxed);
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

// What the board promises beyond the seeds already won, from the mover's side: seeds kept in
// its holes, the opponent's holes one seed short of a capture (less its own), its choice of
// moves and its holes large enough to sow a round.
int CKaltoSearch::EvalFeatures(const uint8_t aBoard[KALTO_HOLES], int nMoves, int anFeatures[4])
{
    int nMine = 0, nTheirs = 0, nTargets = 0, nTheirHoles = 0, nHoards = 0;
    for (int i = 0; i < KALTO_SIDE_HOLES; ++i)
    {
        int a = aBoard[i], b = aBoard[i + KALTO_SIDE_HOLES];
        nMine += a;
        nTheirs += b;
        nTargets += (b == 1 || b == 2) - (a == 1 || a == 2);
        nTheirHoles += b > 0;
        nHoards += (a >= KALTO_HOLES) - (b >= KALTO_HOLES);
    }
    anFeatures[0] = nMine - nTheirs;
    anFeatures[1] = nTargets;
    anFeatures[2] = nMoves - nTheirHoles;
    anFeatures[3] = nHoards;
    return nMine + nTheirs;
}

int CKaltoSearch::Evaluate(const uint8_t aBoard[KALTO_HOLES], int nMoves) const
{
    int an[4];
    int nLimit = EvalFeatures(aBoard, nMoves, an) * SCALE;
    int nScore = m_weights.nSideSeeds * an[0] + m_weights.nTargets * an[1] + m_weights.nMobility * an[2] +
                 m_weights.nHoard * an[3];
    return std::max(-nLimit, std::min(nScore, nLimit));
}

// The caller has counted the board as a node.
int CKaltoSearch::Quiesce(const uint8_t aBoard[KALTO_HOLES], int nAlpha, int nBeta)
{
    if (KaltoBoardSeeds(aBoard) <= m_nTableSeeds)
        return TableValue(aBoard);
    SKaltoLine aLines[KALTO_SIDE_HOLES];
    int nTerminal;
    int nLines = KaltoLines(aBoard, aLines, nTerminal, m_nRules);
    if (nLines == 0)
        return nTerminal * SCALE;
    int nBest = Evaluate(aBoard, nLines);
    if (nBest >= nBeta)
        return nBest;
    int anKeys[KALTO_SIDE_HOLES];
    for (int i = 0; i < nLines; ++i)
        anKeys[i] = aLines[i].nGain;
    SortLines(aLines, anKeys, nLines);
    int a = std::max(nAlpha, nBest);
    for (int i = 0; i < nLines && aLines[i].nGain > 0; ++i)
    {
        const SKaltoLine &line = aLines[i];
        int nGain = line.nGain * SCALE;
        int v = nGain;
        if (!line.bEnds)
        {
            if ((++m_nNodes & 255) == 0)
                CheckLimits();
            if (!m_bStop)
                v -= Quiesce(line.aChild, nGain - nBeta, nGain - a);
            if (m_bStop)
                return 0;
        }
        if (v > nBest)
        {
            nBest = v;
            if (v > a)
            {
                a = v;
                if (a >= nBeta)
                    break;
            }
        }
    }
    return nBest;
}

int CKaltoSearch::Node(const uint8_t aBoard[KALTO_HOLES], int nDepth, int nAlpha, int nBeta, int nPly, bool &bExact,
                       int &nSince)
{
    ++m_nNodes;
    if ((m_nNodes & 255) == 0)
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
        return TableValue(aBoard);
    }
    // The table's bucket is fetched from memory while the moves are worked out.
    uint64_t nKey0;
    uint32_t nKey1;
    const SBucket *pBucket = BucketOf(aBoard, nKey0, nKey1);
    __builtin_prefetch(pBucket);
    SKaltoLine aLines[KALTO_SIDE_HOLES];
    int nTerminal;
    int nLines = KaltoLines(aBoard, aLines, nTerminal, m_nRules);
    if (nLines == 0)
    {
        bExact = true;
        return nTerminal * SCALE;
    }
    // Met again on this line without a capture: it can circle for ever. That is exact, but
    // only for the line through ply i, so it is not remembered below that ply.
    // Boards are seen by the player to move, so only plies of the same mover can be the same
    // position; seeds never rise along a line, so i < 0 still means no capture since the root.
    int i = nPly - 2;
    for (; i >= 0 && m_anPathSeeds[i] == nSeeds; i -= 2)
        if (memcmp(m_aPath[i], aBoard, KALTO_HOLES) == 0)
        {
            bExact = true;
            nSince = i;
            return 0;
        }
    // No capture since the root: the game before it may hold the same position. The result
    // then holds for this game alone, as if it leaned on a board above the root.
    if (i < 0)
        for (const SGameBoard &game : m_gameLine)
        {
            if (game.nSeeds != nSeeds)
                break;
            if (game.bRootMover == ((nPly & 1) == 0) && memcmp(game.aBoard, aBoard, KALTO_HOLES) == 0)
            {
                bExact = true;
                nSince = -1;
                return 0;
            }
        }
    if (nPly >= MAX_PLY)
        return Evaluate(aBoard, nLines);
    memcpy(m_aPath[nPly], aBoard, KALTO_HOLES);
    m_anPathSeeds[nPly] = nSeeds;

    int nFirstHole = NO_MOVE;
    for (const SEntry &entry : pBucket->aEntries)
    {
        SFound found;
        if (!Read(entry, nKey0, nKey1, found))
            continue;
        nFirstHole = MoveOf((uint8_t)found.nInfo);
        if (found.nDepth >= nDepth)
        {
            int v = found.nValue, nBound = Bound((uint8_t)found.nInfo);
            if (nBound == BOUND_EXACT || (nBound == BOUND_LOWER && v >= nBeta) || (nBound == BOUND_UPPER && v <= nAlpha))
            {
                bExact = found.nDepth == DEPTH_EXACT;
                return v;
            }
        }
        break;
    }
    if (nDepth <= 0)
        return Quiesce(aBoard, nAlpha, nBeta);

    // The remembered best first, then captures by size, the killers of this ply, and the
    // moves that cut off most often elsewhere.
    const int nSide = nPly & 1;
    int anKeys[KALTO_SIDE_HOLES];
    for (int i = 0; i < nLines; ++i)
    {
        const SKaltoLine &line = aLines[i];
        if (line.nHole == nFirstHole)
            anKeys[i] = 1 << 30;
        else if (line.nGain > 0)
            anKeys[i] = (1 << 29) + line.nGain;
        else if (line.nHole == m_aKillers[nPly][0])
            anKeys[i] = (1 << 28) + 1;
        else if (line.nHole == m_aKillers[nPly][1])
            anKeys[i] = 1 << 28;
        else
            anKeys[i] = (int)std::min<uint32_t>(m_anHistory[nSide][line.nHole], (1 << 28) - 1);
    }
    SortLines(aLines, anKeys, nLines);

    // Late quiet moves are first searched less deep, unless the position must feed: the
    // mover's choice is then narrow and every move may decide the game.
    const bool bFeeding = SideEmpty(aBoard + KALTO_SIDE_HOLES);
    const bool bPVNode = nBeta - nAlpha > 1;
    int nBest = -INF, nBestHole = NO_MOVE, a = nAlpha;
    bool bAllExact = true;
    int nAllSince = NO_REPEAT;
    for (int i = 0; i < nLines; ++i)
    {
        const SKaltoLine &line = aLines[i];
        int nGain = line.nGain * SCALE;
        int v;
        bool bChildExact = true;
        int nChildSince = NO_REPEAT;
        if (line.bEnds)
            v = nGain;
        else if (i == 0)
            v = nGain - Node(line.aChild, nDepth - 1, nGain - nBeta, nGain - a, nPly + 1, bChildExact, nChildSince);
        else
        {
            int nReduce = 0;
            if (!bFeeding && nDepth >= LMR_DEPTH && i >= LMR_FIRST && IsQuiet(aBoard, line) &&
                line.nHole != m_aKillers[nPly][0] && line.nHole != m_aKillers[nPly][1])
                nReduce = std::max(0, std::min(LateReduction(nDepth, i) - bPVNode, nDepth - 2));
            v = nGain - Node(line.aChild, nDepth - 1 - nReduce, nGain - a - 1, nGain - a, nPly + 1, bChildExact,
                             nChildSince);
            // A reduced move that reaches the window is searched again at full depth.
            if (nReduce && v > a && !m_bStop)
                v = nGain - Node(line.aChild, nDepth - 1, nGain - a - 1, nGain - a, nPly + 1, bChildExact, nChildSince);
            if (v > a && v < nBeta && !m_bStop)
                v = nGain - Node(line.aChild, nDepth - 1, nGain - nBeta, nGain - a, nPly + 1, bChildExact, nChildSince);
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
                {
                    if (line.nGain <= 0)
                    {
                        if (m_aKillers[nPly][0] != line.nHole)
                        {
                            m_aKillers[nPly][1] = m_aKillers[nPly][0];
                            m_aKillers[nPly][0] = line.nHole;
                        }
                        m_anHistory[nSide][line.nHole] += (uint32_t)(nDepth * nDepth);
                    }
                    break;
                }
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
        int nLines = KaltoLines(aBoard, aLines, nTerminal, m_nRules);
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

bool CKaltoSearch::SearchRoot(int nDepth, int nAlpha, int nBeta, const SKaltoLine *pLines, const std::vector<int> &order,
                              SKaltoSearchResult &iteration)
{
    iteration.moves.clear();
    iteration.pv.clear();
    int nBest = -INF;
    bool bAllExact = true;
    for (size_t k = 0; k < order.size(); ++k)
    {
        const SKaltoLine &line = pLines[order[k]];
        int nGain = line.nGain * SCALE;
        int v;
        bool bExact = true;
        int nSince = NO_REPEAT;
        if (line.bEnds)
            v = nGain;
        else if (m_limits.bAllMoves)
            v = nGain - Node(line.aChild, nDepth - 1, -INF, INF, 1, bExact, nSince);
        else if (k == 0)
        {
            v = nGain - Node(line.aChild, nDepth - 1, nGain - nBeta, nGain - nAlpha, 1, bExact, nSince);
            // Outside the window: the caller widens it and searches again.
            if (!m_bStop && (v <= nAlpha || v >= nBeta))
            {
                iteration.nValue = v;
                return true;
            }
        }
        else
        {
            // Only whether it reaches the best: a tie or better is searched in full.
            v = nGain - Node(line.aChild, nDepth - 1, nGain - nBest, nGain - nBest + 1, 1, bExact, nSince);
            if (v >= nBest && !m_bStop)
                v = nGain - Node(line.aChild, nDepth - 1, -INF, nGain - nBest + 1, 1, bExact, nSince);
        }
        if (m_bStop)
            return false;
        // The root's value is exact even where a line returns to the root; a move's own
        // value only where it does not lean on that return.
        bAllExact &= bExact;
        iteration.moves.push_back({ line.nHole, 0, bExact && nSince == NO_REPEAT, v });
        if (v > nBest)
        {
            nBest = v;
            iteration.pv.assign(1, line.nHole);
            if (!line.bEnds)
                iteration.pv.insert(iteration.pv.end(), m_aPV[1], m_aPV[1] + m_anPVLength[1]);
        }
    }
    iteration.nValue = nBest;
    iteration.bExact = bAllExact;
    return true;
}

void CKaltoSearch::TakePartial(const SKaltoSearchResult &iteration, SKaltoSearchResult &result)
{
    int nBest = -INF;
    for (const SKaltoRootMove &move : iteration.moves)
        nBest = std::max(nBest, move.nScore);
    std::vector<SKaltoRootMove> moves = iteration.moves;
    for (const SKaltoRootMove &old : result.moves)
    {
        bool bSearched = false;
        for (const SKaltoRootMove &move : iteration.moves)
            bSearched |= move.nHole == old.nHole;
        if (!bSearched)
            moves.push_back({ old.nHole, 0, false, std::min(old.nScore, nBest - 1) });
    }
    result.moves = moves;
    result.nValue = nBest;
    result.bExact = false;
    result.pv = iteration.pv;
}

SKaltoSearchResult CKaltoSearch::Search(const uint8_t aBoard[KALTO_HOLES], const SKaltoSearchLimits &limits)
{
    if (limits.nThreads > 1 && m_nHelper == 0)
    {
        RunHelpers(aBoard, limits, std::min(limits.nThreads, 64) - 1);
        return m_helperResult;
    }
    SKaltoSearchResult result;
    m_limits = limits;
    m_start = std::chrono::steady_clock::now();
    m_nNodes = 1;
    m_bStop = false;
    m_bMayStop = false;
    m_nAge = (uint8_t)((m_nAge + 1) & 7);
    memset(m_aKillers, NO_MOVE, sizeof(m_aKillers));
    for (auto &anSide : m_anHistory)
        for (uint32_t &n : anSide)
            n /= 4;

    SKaltoLine aLines[KALTO_SIDE_HOLES];
    int nTerminal;
    int nLines = KaltoLines(aBoard, aLines, nTerminal, m_nRules);
    auto Finish = [&]() {
        std::sort(result.moves.begin(), result.moves.end(), [](const SKaltoRootMove &a, const SKaltoRootMove &b) {
            return a.nScore != b.nScore ? a.nScore > b.nScore : a.nHole < b.nHole;
        });
        for (SKaltoRootMove &move : result.moves)
            move.nValue = ToSeeds(move.nScore);
        result.nValue = ToSeeds(result.nValue);
        result.nNodes = m_nNodes;
        result.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        return result;
    };
    if (nLines == 0)
    {
        result.bOver = true;
        result.bExact = true;
        result.nValue = nTerminal * SCALE;
        return Finish();
    }

    if (KaltoBoardSeeds(aBoard) <= m_nTableSeeds)
    {
        result.bExact = true;
        for (int i = 0; i < nLines; ++i)
        {
            int v = aLines[i].nGain * SCALE - (aLines[i].bEnds ? 0 : TableValue(aLines[i].aChild));
            result.moves.push_back({ aLines[i].nHole, 0, true, v });
            m_nNodes += !aLines[i].bEnds;
        }
        result.nValue = TableValue(aBoard);
        ExtendFromTables(aBoard, result.pv);
        return Finish();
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
        // A window round the last value, widened on the side where the value fell outside it.
        int nAlpha = -INF, nBeta = INF, nWiden = ASPIRATION;
        if (d >= 3 && !limits.bAllMoves)
        {
            nAlpha = result.nValue - ASPIRATION;
            nBeta = result.nValue + ASPIRATION;
        }
        SKaltoSearchResult iteration;
        bool bDone;
        for (;;)
        {
            bDone = SearchRoot(d + (m_nHelper & 1), nAlpha, nBeta, aLines, order, iteration);
            if (!bDone || !iteration.moves.empty())
                break;
            nWiden *= 4;
            if (iteration.nValue <= nAlpha)
                nAlpha = nWiden > 48 * SCALE ? -INF : std::max(-(int)INF, iteration.nValue - nWiden);
            else
                nBeta = nWiden > 48 * SCALE ? INF : std::min((int)INF, iteration.nValue + nWiden);
        }
        if (!bDone)
        {
            // Cut short: a move of this iteration that was searched to its end and beats the
            // moves searched before it is played; the others keep their last values below it.
            if (!limits.bAllMoves && !iteration.moves.empty())
                TakePartial(iteration, result);
            break;
        }
        result.moves = iteration.moves;
        result.nValue = iteration.nValue;
        result.bExact = iteration.bExact;
        result.pv = iteration.pv;
        result.nDepth = d;
        // The next iteration starts with the best moves.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            int va = 0, vb = 0;
            for (const SKaltoRootMove &m : result.moves)
            {
                if (m.nHole == aLines[a].nHole)
                    va = m.nScore;
                if (m.nHole == aLines[b].nHole)
                    vb = m.nScore;
            }
            return va > vb;
        });
        if (result.bExact)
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
            int nStep = KaltoLines(aLine, aStep, nTerminal, m_nRules), i = 0;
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

std::vector<SKaltoPosition> KaltoSinceLastCapture(const CKaltoHistory &history)
{
    std::vector<SKaltoPosition> line;
    if (history.IsEmpty())
        return line;
    auto Seeds = [](const SKaltoPosition &pos) { return KaltoSideTotal(pos.aSeeds, true) + KaltoSideTotal(pos.aSeeds, false); };
    int nSeeds = Seeds(history.Last().pos);
    for (int nBack = 1; nBack <= history.Moves() && Seeds(history.Back(nBack).pos) == nSeeds; ++nBack)
        line.insert(line.begin(), history.Back(nBack).pos);
    return line;
}

int KaltoPickMove(uint32_t dwMoves, SRandomState *pRandom)
{
    int anHoles[KALTO_HOLES], n = 0;
    for (int h = 0; h < KALTO_HOLES; ++h)
        if (dwMoves & (1u << h))
            anHoles[n++] = h;
    if (n == 0)
        return KALTO_NO_HOLE;
    return anHoles[pRandom ? RandomIndex(*pRandom, n) : 0];
}

int CKaltoSearch::ChooseMove(const SKaltoPosition &pos, const SKaltoSearchLimits &limits, SRandomState *pRandom,
                             const std::vector<SKaltoPosition> *pGameLine, SKaltoSearchResult *pResult)
{
    return KaltoPickMove(BestMoves(pos, limits, pGameLine, pResult), pRandom);
}

uint32_t CKaltoSearch::BestMoves(const SKaltoPosition &pos, const SKaltoSearchLimits &limits,
                                 const std::vector<SKaltoPosition> *pGameLine, SKaltoSearchResult *pResult)
{
    if (pResult)
        *pResult = SKaltoSearchResult();
    m_nRules = pos.nRules;
    if (pos.bOver)
        return 0;
    uint8_t aView[KALTO_HOLES];
    KaltoViewOf(pos, aView);
    // A move with no other beside it needs no thought.
    SKaltoLine aLines[KALTO_SIDE_HOLES];
    int nTerminal;
    int nLines = KaltoLines(aView, aLines, nTerminal, m_nRules);
    if (nLines == 0)
        return 0;
    if (nLines == 1)
        return 1u << KaltoGameHole(pos, aLines[0].nHole);
    // The book's moves were searched far deeper than a move's budget allows.
    if (const SKaltoBookEntry *pEntry = m_pBook && m_pBook->Rules() == m_nRules ? m_pBook->Find(aView) : nullptr)
    {
        uint32_t dwMoves = 0;
        for (int h = 0; h < KALTO_SIDE_HOLES; ++h)
            if (pEntry->nMoves & (1u << h))
            {
                dwMoves |= 1u << KaltoGameHole(pos, h);
                if (pResult)
                    pResult->moves.push_back({ h, ToSeeds(pEntry->nScore), false, pEntry->nScore });
            }
        if (pResult)
        {
            pResult->bBook = true;
            pResult->nDepth = pEntry->nDepth;
            pResult->nValue = ToSeeds(pEntry->nScore);
            pResult->pv.assign(1, pResult->moves[0].nHole);
        }
        return dwMoves;
    }
    if (pGameLine)
        for (auto it = pGameLine->rbegin(); it != pGameLine->rend(); ++it)
        {
            SGameBoard game;
            KaltoViewOf(*it, game.aBoard);
            game.nSeeds = KaltoBoardSeeds(game.aBoard);
            game.bRootMover = it->bTurnPlayerOne == pos.bTurnPlayerOne;
            m_gameLine.push_back(game);
        }
    SKaltoSearchLimits bestOnly = limits;
    bestOnly.bAllMoves = false;
    SKaltoSearchResult result = Search(aView, bestOnly);
    m_gameLine.clear();
    if (pResult)
        *pResult = result;
    if (result.moves.empty())
        return 1u << KaltoGameHole(pos, aLines[0].nHole);
    uint32_t dwMoves = 0;
    for (int k = 0; k < std::max(1, result.Ties()); ++k)
        dwMoves |= 1u << KaltoGameHole(pos, result.moves[k].nHole);
    return dwMoves;
}
