/*
 * Solves endgame boards layer by layer, a layer being the boards with the same number of seeds,
 * and keeps one signed byte per board in a single array indexed by rank. A build allocates the
 * array, marks its entries unknown, then solves the layers in ascending order, since a capture is
 * priced from a lower layer already finished. Two passes over a layer run on several threads and
 * the threshold step on one, with a shared progress object timing them. Writing puts a header and
 * checksum before the array, and reading checks both before the tables count as loaded. The seed
 * count stays at -1 until a build or read has fully succeeded.
 */
#include "game/KaltoTables.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>

#include "game/KaltoAnalysis.h"
#include "platform/PlatformFiles.h"

namespace
{
// Exactly eight characters with no terminating zero, so it must be copied and compared by length,
// never as a C string.
const char g_aMagic[8] = { 'K', 'A', 'L', 'T', 'O', 'T', 'B', 'L' };
} // namespace

// Progress of a whole build, in units of one board visit per pass (three passes a layer: two
// on every thread, then the thresholds on one).
struct CKaltoTables::SProgress
{
    // Null turns the bar off, yet the percentage is still stored for a caller that watches it.
    FILE *pOut;
    SKaltoTablesControl control;
    uint64_t nTotal;
    int nSeeds;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point last;
    int nLastPercent = -1;
    // Time spent so far, to price what is left: the passes on every thread, the thresholds of
    // the layers finished, and those of the layer at them (whose time gathers at the end).
    std::chrono::steady_clock::time_point tick;
    double dPassSeconds = 0.0, dThresholdSeconds = 0.0, dLayerSeconds = 0.0;
    // Remembers which layer dLayerSeconds belongs to, so that time is moved to the finished total
    // once another layer is shown.
    int nThresholdLayer = -1;

    // Relaxed order is enough because the flag carries no other data with it; a thread only has to
    // see it eventually.
    bool Stopped() const { return control.pStop && control.pStop->load(std::memory_order_relaxed); }

    // The timing fields are plain variables, so only the thread running the build may call this;
    // the worker threads of ParallelFor stay away from it.
    void Show(int nLayer, uint64_t nDone, bool bForce = false)
    {
        if (control.pPercent)
            control.pPercent->store(nTotal ? (int)(100 * nDone / nTotal) : 100, std::memory_order_relaxed);
        if (!pOut)
            return;
        auto now = std::chrono::steady_clock::now();
        uint64_t nBelow = KaltoBoardCount(nLayer - 1), nLayerSize = KaltoLayerSize(nLayer);
        // The minimum keeps the unsigned subtraction from wrapping when nDone is still below the
        // start of the layer.
        uint64_t nInLayer = nDone - std::min(nDone, 3 * nBelow);
        // The first two visits of a layer are the threaded passes. With 100 boards in the layer,
        // 200 units still count as passes and 201 as thresholds.
        bool bThresholds = nInLayer > 2 * nLayerSize;
        // The time since the last call is booked before the throttling below can return, so calls
        // that print nothing still add to the pace.
        double dStep = std::chrono::duration<double>(now - tick).count();
        tick = now;
        // Moving the layer's time over only when the layer is left keeps dThresholdSeconds matched
        // to nBelow, the boards that have been through thresholds completely.
        if (!bThresholds || nThresholdLayer != nLayer)
        {
            dThresholdSeconds += dLayerSeconds;
            dLayerSeconds = 0.0;
        }
        if (bThresholds)
        {
            nThresholdLayer = nLayer;
            dLayerSeconds += dStep;
        }
        else
            dPassSeconds += dStep;

        int nPercent = nTotal ? (int)(100 * nDone / nTotal) : 100;
        // Prints only when the percentage has changed and 200 ms have gone by. The closing call of
        // a build forces its way past both conditions.
        if (!bForce && (nPercent == nLastPercent || now - last < std::chrono::milliseconds(200)))
            return;
        last = now;
        nLastPercent = nPercent;
        char aBar[41];
        int nFill = nPercent * 40 / 100;
        for (int i = 0; i < 40; ++i)
            aBar[i] = i < nFill ? '#' : '.';
        aBar[40] = 0;
        double dSeconds = std::chrono::duration<double>(now - start).count();
        // What is left of each kind at the pace of the layers below; the thresholds take the
        // other passes' pace until one layer has been through them.
        char szLeft[32] = "";
        // Counts pass visits only: two for each board below, plus those of this layer, capped so
        // that threshold progress is not mistaken for passes.
        uint64_t nPassed = 2 * nBelow + std::min(nInLayer, 2 * nLayerSize);
        if (nPassed > 0 && nDone < nTotal && dSeconds >= 1.0)
        {
            uint64_t nBoards = nTotal / 3;
            double dPass = dPassSeconds / (double)nPassed;
            double dThreshold = nBelow > 0 && dThresholdSeconds > 0.0 ? dThresholdSeconds / (double)nBelow : dPass;
            // Both kinds of work are priced apart. With 1000 boards, 100 below and a layer of 50
            // at its thresholds, nPassed is 300, so 1700 pass visits and 900 threshold boards
            // remain, less the time already spent on this layer's thresholds. The maximum stops a
            // slow layer from making that second part negative.
            double dLeft = (double)(2 * nBoards - nPassed) * dPass +
                           std::max(0.0, (double)(nBoards - nBelow) * dThreshold - dLayerSeconds);
            snprintf(szLeft, sizeof(szLeft), ", about %.0f s left", dLeft);
        }
        // The carriage return rewrites the same line, and the padded last field wipes what a
        // longer estimate left behind. The line is ended by Build.
        fprintf(pOut, "\rtables: %2d/%d seeds [%s] %3d%% %6.1f s%-24s", nLayer, nSeeds, aBar, nPercent, dSeconds, szLeft);
        fflush(pOut);
    }
};

namespace
{
// Runs fn(first, end) over [0, n) in chunks on nThreads threads; the calling thread works too
// and shows the progress as chunks finish.
template <class F>
void ParallelFor(uint64_t n, int nThreads, CKaltoTables::SProgress &progress, int nLayer, uint64_t nDoneBefore,
                 const F &fn)
{
    const uint64_t CHUNK = 1 << 16;
    std::atomic<uint64_t> next(0), done(0);
    auto Work = [&](bool bMain) {
        for (;;)
        {
            // Claiming a chunk is one atomic step, so no two threads get the same range. For n =
            // 100000 the claims start at 0 and 65536; the next gets 131072, finds it past the end
            // and leaves.
            uint64_t nFirst = next.fetch_add(CHUNK);
            // A stop is noticed between chunks, so the range may come back partly done; callers
            // have to test Stopped() before trusting the results.
            if (nFirst >= n || progress.Stopped())
                return;
            uint64_t nEnd = std::min(n, nFirst + CHUNK);
            fn(nFirst, nEnd);
            uint64_t nDone = done.fetch_add(nEnd - nFirst) + (nEnd - nFirst);
            if (bMain)
                progress.Show(nLayer, nDoneBefore + nDone);
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread is one of the nThreads; with a single thread nothing
    // is spawned.
    for (int i = 1; i < nThreads; ++i)
        threads.emplace_back(Work, false);
    Work(true);
    // Joining also makes the plain writes of the workers visible to the caller, which is why the
    // counters they share can use relaxed order.
    for (std::thread &thread : threads)
        thread.join();
}

// Writes the low byte first whatever the byte order of the machine, so files can move between
// machines: 0x0102 in four bytes becomes 02 01 00 00. GetLE is the inverse.
void PutLE(uint8_t *p, uint64_t n, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        p[i] = (uint8_t)(n >> (8 * i));
}

// The board a move came from, seen by its mover: the child seen by the player to move there
// (sides exchanged), with the seeds sown from nHole taken back into it.
std::array<uint8_t, KALTO_HOLES> Unsow(const uint8_t aChild[KALTO_HOLES], int nHole, int nSeeds)
{
    std::array<uint8_t, KALTO_HOLES> aBoard;
    for (int i = 0; i < KALTO_SIDE_HOLES; ++i)
    {
        aBoard[i] = aChild[i + KALTO_SIDE_HOLES];
        aBoard[i + KALTO_SIDE_HOLES] = aChild[i];
    }
    // Walks the same path as the sowing: it starts after nHole, wraps at the end of the board and
    // skips nHole on later rounds. From hole 2 of 12 with 12 seeds it visits 3 to 11, 0, 1 and
    // then 3 again, so hole 3 gives back two seeds.
    int nTarget = nHole;
    for (int k = 0; k < nSeeds; ++k)
    {
        if (++nTarget == KALTO_HOLES)
            nTarget = 0;
        if (nTarget == nHole && ++nTarget == KALTO_HOLES)
            nTarget = 0;
        --aBoard[nTarget];
    }
    // This undoes only moves without a capture, since captured seeds could not be put back;
    // SolveLayer records just the moves that keep the seed count.
    aBoard[nHole] = (uint8_t)nSeeds;
    return aBoard;
}

uint64_t GetLE(const uint8_t *p, int nBytes)
{
    uint64_t n = 0;
    for (int i = 0; i < nBytes; ++i)
        n |= (uint64_t)p[i] << (8 * i);
    return n;
}
} // namespace

// Mixes the bytes eight at a time, then the remainder singly: 11 entries make one word and three
// bytes. The words are assembled by GetLE, so the result does not depend on the machine's byte
// order. The count goes into the starting state too. Changing a constant or a step here makes
// existing files fail their check in Read.
uint64_t CKaltoTables::Checksum(const int8_t *pValues, size_t nCount)
{
    const uint64_t K = 0x9E3779B97F4A7C15ull;
    uint64_t h = 0x4B414C544F544231ull ^ (nCount * K);
    const uint8_t *p = (const uint8_t *)pValues;
    size_t i = 0;
    for (; i + 8 <= nCount; i += 8)
    {
        uint64_t w = GetLE(p + i, 8);
        h = (h ^ w) * K;
        // Multiplication carries changes only towards the high bits; the shift brings them back
        // down so that they affect the low bits of the next round.
        h ^= h >> 29;
    }
    for (; i < nCount; ++i)
    {
        h = (h ^ p[i]) * K;
        h ^= h >> 29;
    }
    return h ^ (h >> 32);
}

// The rank counts across the layers, so it indexes the whole array directly. There is no bounds
// check: the caller must first make sure Covers() holds for the board's seeds.
int CKaltoTables::Value(const uint8_t aBoard[12]) const
{
    return m_pValues.get()[KaltoRank(aBoard)];
}

// The memory comes from posix_memalign, so it has to go back through free and not through delete.
void CKaltoTables::SFree::operator()(int8_t *p) const
{
    free(p);
}

// Frees the old array before asking for the new one, so the two are never held together; after a
// failure the object has no entries. The new bytes are uninitialised and the caller must fill
// them.
bool CKaltoTables::Allocate(size_t nEntries)
{
    Release();
    const size_t LARGE_PAGE = (size_t)1 << 21;
    // Rounds up to whole 2 MiB blocks: 1 byte takes 2097152 and 2097153 bytes take 4194304. The
    // maximum gives an empty request one block as well.
    size_t nBytes = (std::max<size_t>(nEntries, 1) + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
    void *p = nullptr;
    if (posix_memalign(&p, LARGE_PAGE, nBytes) != 0)
        return false;
    madvise(p, nBytes, MADV_HUGEPAGE);   // only advice: small pages work as well
    m_pValues.reset((int8_t *)p);
    // Keeps the count asked for, not the rounded size, so the checksum and the file leave out the
    // padding.
    m_nEntries = nEntries;
    return true;
}

void CKaltoTables::Release()
{
    m_pValues.reset();
    m_nEntries = 0;
}

// A seed count out of range is refused before anything is touched, so tables already held survive
// that error. Past that check the old tables are given up, and running out of memory or being
// stopped leaves the object empty.
bool CKaltoTables::Build(int nSeeds, int nThreads, FILE *pProgress, std::string &strError, int nRules,
                         const SKaltoTablesControl &control)
{
    if (nSeeds < 0 || nSeeds > KALTO_TABLE_MAX_SEEDS)
    {
        strError = "tables reach at most " + std::to_string((int)KALTO_TABLE_MAX_SEEDS) + " seeds";
        return false;
    }
    nThreads = std::max(1, nThreads);
    // From here until success Covers() is false for a real board, so half-built values are not
    // taken for answers.
    m_nSeeds = -1;
    m_nRules = nRules;
    SProgress progress;
    progress.pOut = pProgress;
    progress.control = control;
    progress.nSeeds = nSeeds;
    progress.nTotal = 3 * KaltoBoardCount(nSeeds);
    progress.start = progress.last = progress.tick = std::chrono::steady_clock::now();
    try
    {
        // Thrown so that this failure shares the handler with the working arrays that SolveLayer
        // allocates.
        if (!Allocate(KaltoBoardCount(nSeeds)))
            throw std::bad_alloc();
        // Filling by byte works because an entry is one byte. SolveLayer takes this marker to mean
        // a board not decided yet.
        memset(m_pValues.get(), (uint8_t)KALTO_VALUE_NONE, m_nEntries);
        for (int n = 0; n <= nSeeds && !progress.Stopped(); ++n)
            SolveLayer(n, nThreads, progress, 3 * KaltoBoardCount(n - 1));
    }
    catch (const std::bad_alloc &)
    {
        if (pProgress)
            fprintf(pProgress, "\n");
        Release();
        strError = "not enough memory for tables of " + std::to_string(nSeeds) + " seeds";
        return false;
    }
    if (progress.Stopped())
    {
        // A layer left half-solved holds no values to keep.
        if (pProgress)
            fprintf(pProgress, "\n");
        Release();
        strError = "the build of the tables of " + std::to_string(nSeeds) + " seeds was stopped";
        return false;
    }
    // Forced, because the throttling may have swallowed the last update and left the bar short of
    // 100%.
    progress.Show(nSeeds, progress.nTotal, true);
    if (pProgress)
        fprintf(pProgress, "\n");
    m_nSeeds = nSeeds;
    return true;
}

// Works in three steps: count the moves into each board and price those that leave the layer, list
// the moves that stay in it by the board they reach, then spread decided values backwards along
// these lists. The lower layers must be complete, and this layer must still hold the unknown
// marker.
void CKaltoTables::SolveLayer(int n, int nThreads, SProgress &progress, uint64_t nDoneBefore)
{
    const uint64_t nSize = KaltoLayerSize(n);
    const uint64_t nBase = KaltoBoardCount(n - 1);
    // pValues is indexed by position within the layer and pAll by overall rank; nBase converts
    // between them.
    int8_t *pValues = m_pValues.get() + nBase;
    const int8_t *pAll = m_pValues.get();

    // Per board: the best value of the moves that leave the layer (captures, ends of game), and
    // how many of its moves stay in it and are not yet known to be worth a threshold to the
    // opponent.
    std::unique_ptr<int8_t[]> aExit(new int8_t[nSize]);
    std::unique_ptr<uint8_t[]> aCount(new uint8_t[nSize]);
    // First how many moves lead into each board, then where its list of them ends, and once
    // the lists are filled where it begins.
    std::unique_ptr<std::atomic<uint32_t>[]> aStart(new std::atomic<uint32_t>[nSize + 1]);
    // Set explicitly, since the array's construction is not relied on to zero the atomics, and the
    // counting pass only adds to them.
    for (uint64_t i = 0; i <= nSize; ++i)
        aStart[i].store(0, std::memory_order_relaxed);

    // Threads write aExit, aCount and pValues only at their own r, but boards of different chunks
    // can lead to the same child, so the counts in aStart need atomic increments. Unranking is
    // done once per chunk, and stepping gives the boards after it.
    ParallelFor(nSize, nThreads, progress, n, nDoneBefore, [&](uint64_t nFirst, uint64_t nEnd) {
        uint8_t aBoard[KALTO_HOLES];
        KaltoUnrankLayer(n, nFirst, aBoard);
        for (uint64_t r = nFirst; r < nEnd; ++r, KaltoNextInLayer(aBoard))
        {
            SKaltoLine aLines[KALTO_SIDE_HOLES];
            int nTerminal;
            int nLines = KaltoLines(aBoard, aLines, nTerminal, m_nRules);
            aExit[r] = (int8_t)KALTO_VALUE_NONE;
            aCount[r] = 0;
            if (nLines == 0)
            {
                pValues[r] = (int8_t)nTerminal;
                continue;
            }
            // Starting from the unknown marker relies on it being lower than real values, so that
            // the first priced move replaces it.
            int nExit = KALTO_VALUE_NONE;
            for (int i = 0; i < nLines; ++i)
            {
                const SKaltoLine &line = aLines[i];
                int v;
                if (line.bEnds)
                    v = line.nGain;
                else if (line.nSeedsLeft < n)
                    v = line.nGain - pAll[KaltoRank(line.aChild)];
                else
                {
                    ++aCount[r];
                    aStart[KaltoRank(line.aChild) - nBase].fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                nExit = std::max(nExit, v);
            }
            aExit[r] = (int8_t)nExit;
        }
    });

    // Who leads into each board, within the layer: the move that does, as the hole and its
    // seeds, one byte; the board it comes from follows by undoing the sowing.
    uint64_t nEdges = 0;
    for (uint64_t i = 0; i < nSize; ++i)
    {
        // Turns counts into end offsets: 2, 0, 3 become 2, 2, 5. Filling then moves each end back
        // to its beginning, giving 0, 2, 2, and the extra last entry stays at 5, so the list of q
        // runs from aStart[q] up to aStart[q + 1].
        nEdges += aStart[i].load(std::memory_order_relaxed);
        aStart[i].store((uint32_t)nEdges, std::memory_order_relaxed);
    }
    aStart[nSize].store((uint32_t)nEdges, std::memory_order_relaxed);
    std::unique_ptr<uint8_t[]> aFrom(new uint8_t[std::max<uint64_t>(nEdges, 1)]);
    ParallelFor(nSize, nThreads, progress, n, nDoneBefore + nSize, [&](uint64_t nFirst, uint64_t nEnd) {
        uint8_t aBoard[KALTO_HOLES];
        KaltoUnrankLayer(n, nFirst, aBoard);
        for (uint64_t r = nFirst; r < nEnd; ++r, KaltoNextInLayer(aBoard))
        {
            if (aCount[r] == 0)
                continue;
            SKaltoLine aLines[KALTO_SIDE_HOLES];
            int nTerminal;
            // Must yield the same moves as the first pass, because the lists have exactly the room
            // that was counted there.
            int nLines = KaltoLines(aBoard, aLines, nTerminal, m_nRules);
            for (int i = 0; i < nLines; ++i)
                if (!aLines[i].bEnds && aLines[i].nSeedsLeft == n)
                {
                    uint64_t q = KaltoRank(aLines[i].aChild) - nBase;
                    int nHole = aLines[i].nHole;
                    // The decrement claims a slot, so threads never write the same one, though the
                    // order inside a list may vary. The hole takes the low three bits and its
                    // seeds the upper five: hole 4 with 9 seeds gives 4 | 72 = 76. More than 31
                    // seeds would not fit.
                    aFrom[aStart[q].fetch_sub(1, std::memory_order_relaxed) - 1] = (uint8_t)(nHole | (aBoard[nHole] << 3));
                }
        }
    });

    // Thresholds from the largest down. What a board decides is passed on at once, before the
    // scan goes on, so the boards waiting stay few; each is kept with its counts.
    struct SSolved
    {
        uint32_t nRank;
        std::array<uint8_t, KALTO_HOLES> aBoard;
    };
    std::vector<SSolved> stack;
    // Descending order makes the first value a board gets its final one, as better results have
    // already been tried. Zero is not a threshold; it is what remains after the loop.
    for (int t = n; t >= 1 && !progress.Stopped(); --t)
    {
        SSolved next;
        KaltoUnrankLayer(n, 0, next.aBoard.data());
        for (uint64_t r = 0; r < nSize; ++r, KaltoNextInLayer(next.aBoard.data()))
        {
            // Seeds the spreading with boards settled by their own exits: a best exit of t wins t,
            // and -t is final only once no move inside the layer is left open. An exit of 3
            // therefore waits for t = 3, unless spreading has given the board a value sooner.
            if (pValues[r] != KALTO_VALUE_NONE || !(aExit[r] == t || (aCount[r] == 0 && aExit[r] == -t)))
                continue;
            pValues[r] = (int8_t)aExit[r];
            next.nRank = (uint32_t)r;
            stack.push_back(next);
            while (!stack.empty())
            {
                SSolved solved = stack.back();
                stack.pop_back();
                uint32_t q = solved.nRank;
                // Boards on the stack are worth t or -t for the current t, so the sign says
                // enough. A lost board makes its predecessor worth t at once, whereas a won one
                // merely closes one of the predecessor's moves. With two inner moves and no exit,
                // closing one at t = 5 and the other at t = 3 makes the board worth -3.
                bool bOpponentLoses = pValues[q] < 0;
                uint32_t nEnd = aStart[q + 1].load(std::memory_order_relaxed);
                for (uint32_t e = aStart[q].load(std::memory_order_relaxed); e < nEnd; ++e)
                {
                    SSolved from;
                    from.aBoard = Unsow(solved.aBoard.data(), aFrom[e] & 7, aFrom[e] >> 3);
                    uint64_t p = KaltoRank(from.aBoard.data()) - nBase;
                    from.nRank = (uint32_t)p;
                    // A value already set came from this threshold or a higher one and must not be
                    // overwritten; its count no longer matters.
                    if (pValues[p] != KALTO_VALUE_NONE)
                        continue;
                    if (bOpponentLoses)
                    {
                        // A move to a board the opponent loses t on.
                        pValues[p] = (int8_t)t;
                        stack.push_back(from);
                    }
                    else if (--aCount[p] == 0 && (aExit[p] == KALTO_VALUE_NONE || -aExit[p] >= t))
                    {
                        // Every move gives the opponent at least t.
                        pValues[p] = (int8_t)-t;
                        stack.push_back(from);
                    }
                }
            }
        }
        // Spreads the layer's third visit evenly over its thresholds: for n = 4, t = 4 reports a
        // quarter and t = 1 the whole. The loop does not run for n = 0, so the division is never
        // by zero.
        progress.Show(n, nDoneBefore + 2 * nSize + nSize * (uint64_t)(n - t + 1) / (uint64_t)n);
    }
    // Has to happen before the next layer is solved, as its captures read these entries as
    // finished values.
    for (uint64_t r = 0; r < nSize; ++r)
        if (pValues[r] == KALTO_VALUE_NONE)
            pValues[r] = 0;
}

bool CKaltoTables::Write(const std::string &strPath, std::string &strError) const
{
    if (m_nSeeds < 0)
    {
        strError = "no tables to write";
        return false;
    }
    uint8_t aHeader[HEADER_BYTES];
    memcpy(aHeader, g_aMagic, 8);
    PutLE(aHeader + 8, FILE_VERSION, 4);
    // Seeds fill the low 16 bits and the rules the high 16, which Read takes back as two fields at
    // offsets 12 and 14. Ten seeds under rules 1 give 65546, stored as 0A 00 01 00.
    PutLE(aHeader + 12, (uint64_t)m_nSeeds | ((uint64_t)m_nRules << 16), 4);
    PutLE(aHeader + 16, m_nEntries, 8);
    PutLE(aHeader + 24, Checksum(), 8);

    CPlatformOutput output;
    if (!output.Begin(strPath.c_str(), &strError, true))
        return false;
    if (fwrite(aHeader, 1, sizeof(aHeader), output.File()) == sizeof(aHeader))
        fwrite(m_pValues.get(), 1, m_nEntries, output.File());
    // A short write stays on the stream and fails the commit.
    return output.Commit(&strError);
}

bool CKaltoTables::Read(const std::string &strPath, std::string &strError)
{
    // The old tables go first, so a failed read leaves none rather than the previous ones.
    m_nSeeds = -1;
    Release();
    const std::string strNotTables = strPath + " is not a tables file written by kalto-sim tables";
    struct stat info;
    if (stat(strPath.c_str(), &info) != 0)
    {
        strError = "cannot open tables file " + strPath + ": " + strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode))
    {
        strError = strNotTables + " (not a regular file)";
        return false;
    }
    // Opened as a regular file only: what was looked at may have been replaced meanwhile.
    FILE *pFile = nullptr;
    std::string strWhy;
    if (PlatformOpenRegular(strPath.c_str(), &pFile, nullptr, &strWhy) != PLATFORM_OPENED)
    {
        strError = "cannot open tables file " + strPath + ": " + (strWhy.empty() ? "no such file" : strWhy);
        return false;
    }
    // Closes the file on every return below, including the error paths.
    std::unique_ptr<FILE, int (*)(FILE *)> closer(pFile, fclose);
    uint8_t aHeader[HEADER_BYTES];
    if (fread(aHeader, 1, sizeof(aHeader), pFile) != sizeof(aHeader) || memcmp(aHeader, g_aMagic, 8) != 0)
    {
        strError = strNotTables;
        return false;
    }
    uint64_t nVersion = GetLE(aHeader + 8, 4);
    uint64_t nSeeds = GetLE(aHeader + 12, 2);
    uint64_t nRules = GetLE(aHeader + 14, 2);
    uint64_t nCount = GetLE(aHeader + 16, 8);
    uint64_t nChecksum = GetLE(aHeader + 24, 8);
    if (nVersion != FILE_VERSION)
    {
        strError = strPath + " holds tables of version " + std::to_string(nVersion) + "; this kalto-sim reads version " +
                   std::to_string(FILE_VERSION);
        return false;
    }
    // The seed limit is tested first because the later conditions are skipped once it fails, so
    // KaltoBoardCount is not asked about an out-of-range number taken from the file.
    if (nSeeds > KALTO_TABLE_MAX_SEEDS || nRules >= KALTO_RULES_COUNT || nCount != KaltoBoardCount((int)nSeeds))
    {
        strError = strPath + " is damaged: its header does not describe tables (" + std::to_string(nSeeds) +
                   " seeds, " + std::to_string(nCount) + " entries)";
        return false;
    }
    uint64_t nBytes = (uint64_t)info.st_size - HEADER_BYTES;
    if ((uint64_t)info.st_size < HEADER_BYTES || nBytes != nCount)
    {
        strError = strPath + " is damaged: it holds " + std::to_string(nBytes) + " bytes of values, its header says " +
                   std::to_string(nCount);
        return false;
    }
    if (!Allocate(nCount))
    {
        strError = "not enough memory to read " + strPath;
        return false;
    }
    if (fread(m_pValues.get(), 1, nCount, pFile) != nCount)
    {
        strError = "cannot read " + strPath + ": " + (ferror(pFile) ? strerror(errno) : "file shorter than its size");
        Release();
        return false;
    }
    if (Checksum() != nChecksum)
    {
        strError = strPath + " is damaged: its checksum does not match its contents";
        Release();
        return false;
    }
    // A matching checksum only shows that the bytes are those that were summed. This also holds
    // them to the possible range: tables of 10 seeds accept -10 to 10 and refuse 11.
    for (size_t i = 0; i < m_nEntries; ++i)
        if (int v = m_pValues.get()[i]; v < -(int)nSeeds || v > (int)nSeeds)
        {
            strError = strPath + " is damaged: it holds the value " + std::to_string(v) + ", beyond " +
                       std::to_string(nSeeds) + " seeds";
            Release();
            return false;
        }
    // Set only after the last check, since this is what makes Covers() accept boards.
    m_nSeeds = (int)nSeeds;
    m_nRules = (int)nRules;
    return true;
}

std::string CKaltoTables::DefaultName(int nSeeds, int nRules)
{
    // The main rule set has no name in the file: 10 seeds give endgame-10.tbl, while other rules
    // put their name before the number. FindAll goes by headers, so renamed files are still found.
    return nRules == KALTO_RULES_KALTO ? "endgame-" + std::to_string(nSeeds) + ".tbl"
                                       : std::string("endgame-") + KaltoRulesName(nRules) + "-" + std::to_string(nSeeds) + ".tbl";
}

std::vector<std::string> CKaltoTables::FindAll(const std::string &strFolder, int nRules)
{
    std::error_code error;
    // With an error code instead of exceptions, a folder that is missing or unreadable simply
    // yields an empty list.
    std::filesystem::directory_iterator it(strFolder, error), end;
    std::vector<std::pair<uint64_t, std::string>> aFound;
    for (; !error && it != end; it.increment(error))
    {
        if (!it->is_regular_file(error))
            continue;
        std::string strPath = it->path().string();
        FILE *pFile = nullptr;
        if (PlatformOpenRegular(strPath.c_str(), &pFile, nullptr, nullptr) != PLATFORM_OPENED)
            continue;
        uint8_t aHeader[HEADER_BYTES];
        bool bHeader = fread(aHeader, 1, sizeof(aHeader), pFile) == sizeof(aHeader);
        fclose(pFile);
        // Only the header is read here, which keeps the search cheap; damage among the values
        // comes to light when Read computes the checksum.
        if (!bHeader || memcmp(aHeader, g_aMagic, 8) != 0 || GetLE(aHeader + 8, 4) != FILE_VERSION)
            continue;
        uint64_t nSeeds = GetLE(aHeader + 12, 2);
        if (nSeeds > KALTO_TABLE_MAX_SEEDS || GetLE(aHeader + 14, 2) != (uint64_t)nRules)
            continue;
        // A file cut short (a build stopped while writing it, a damaged copy) is passed over,
        // so that it never hides a whole one with fewer seeds.
        const uint64_t nCount = KaltoBoardCount((int)nSeeds);
        const uint64_t nSize = it->file_size(error);
        if (error || GetLE(aHeader + 16, 8) != nCount || nSize != HEADER_BYTES + nCount)
        {
            error.clear();
            continue;
        }
        aFound.emplace_back(nSeeds, strPath);
    }
    // The most seeds first; equal files by name, so the choice does not hang on the folder's order.
    std::sort(aFound.begin(), aFound.end(), [](const auto &a, const auto &b) {
        // A file of 12 seeds comes before one of 10, and two of 12 follow their paths in ascending
        // order.
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::string> aPaths;
    for (auto &found : aFound)
        aPaths.push_back(std::move(found.second));
    return aPaths;
}

std::string CKaltoTables::FindLargest(const std::string &strFolder, int nRules)
{
    const std::vector<std::string> aPaths = FindAll(strFolder, nRules);
    // The path has passed only the header and size checks, so Read may still refuse the file.
    return aPaths.empty() ? std::string() : aPaths.front();
}

bool CKaltoTables::ReadLargest(const std::string &strFolder, std::vector<std::string> *paPassedOver, int nRules)
{
    // Tries the files from the most seeds down and stops at the first that Read accepts. If they
    // all fail the object is left empty, but if none is found Read is never called and tables
    // already held remain.
    for (const std::string &strPath : FindAll(strFolder, nRules))
    {
        std::string strError;
        if (Read(strPath, strError))
            return true;
        if (paPassedOver)
            paPassedOver->push_back(strError);
    }
    return false;
}
