/*
 * Grows an opening book breadth first from the starting board. Each ply's boards form a level that
 * worker threads search, each with a searcher of its own; the calling thread then collects the
 * entries and turns the children into the next level. The workers share an atomic index, a result
 * vector with one slot for each board and a lock for progress, so what is collected follows the
 * level's order and not the threads' timing. Sorting by loss must come before the cut to the
 * position limit.
 */
#include "tools/kalto-sim/KaltoSimBook.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "game/KaltoAnalysis.h"
#include "game/KaltoBook.h"

namespace
{
typedef std::array<uint8_t, KALTO_HOLES> TBoard;

struct SNode
{
    TBoard board;
    int nLoss;   // score given away along the best line to it, beyond the free plies
};

struct SSearched
{
    bool bEntry = false;   // a choice was made here (not a lone move or an end)
    SKaltoBookEntry entry = {};
    std::vector<std::pair<TBoard, int>> children;   // with their loss
};

// The moves within the margin, and the entry of the best ones.
SSearched SearchNode(CKaltoSearch &search, const SNode &node, bool bFree, const SKaltoBookBuild &build)
{
    SSearched out;
    SKaltoLine aLines[KALTO_SIDE_HOLES];
    int nTerminal;
    int nLines = KaltoLines(node.board.data(), aLines, nTerminal, build.nRules);
    if (nLines == 0)
        return out;
    int anScores[KALTO_SIDE_HOLES] = {};
    int nBest = 0;
    // A lone move is not searched: nBest and its score both stay 0, so it passes its parent's loss
    // on unchanged.
    if (nLines > 1)
    {
        // Done for every board that is searched, so that a result does not lean on whichever
        // boards this worker happened to take before.
        search.Clear();
        SKaltoSearchLimits limits = build.limits;
        limits.nThreads = 1;
        // Scores for all moves are needed, as the loss of each one is measured below against the
        // best.
        limits.bAllMoves = true;
        SKaltoSearchResult result = search.Search(node.board.data(), limits);
        if (result.moves.empty())
            return out;
        nBest = result.moves[0].nScore;
        out.bEntry = true;
        memcpy(out.entry.aBoard, node.board.data(), KALTO_HOLES);
        // Depth and score are narrowed to the entry's field sizes, so a score of 40000 is stored
        // as 32000; nBest itself stays whole for the losses.
        out.entry.nDepth = (uint8_t)std::min(result.nDepth, 255);
        out.entry.nScore = (int16_t)std::max(-32000, std::min(nBest, 32000));
        for (const SKaltoRootMove &move : result.moves)
        {
            for (int i = 0; i < nLines; ++i)
                if (aLines[i].nHole == move.nHole)
                    anScores[i] = move.nScore;
            // Ties are all kept, one bit for each hole: equal best scores in holes 0 and 3 give 1
            // + 8 = 9.
            if (move.nScore == nBest)
                out.entry.nMoves |= (uint8_t)(1u << move.nHole);
        }
    }
    for (int i = 0; i < nLines; ++i)
    {
        if (aLines[i].bEnds)
            continue;
        // With 8 units to a seed a margin of 2 seeds is 16: a line that has lost 8 and now gives
        // away 10 more stands at 18 and is dropped. In the free plies nothing is added.
        int nLoss = node.nLoss + (bFree ? 0 : nBest - anScores[i]);
        if (bFree || nLoss <= build.nMarginSeeds * CKaltoSearch::SCALE)
        {
            TBoard child;
            memcpy(child.data(), aLines[i].aChild, KALTO_HOLES);
            out.children.emplace_back(child, nLoss);
        }
    }
    return out;
}

void ShowProgress(FILE *pProgress, int nPly, size_t nDone, size_t nPly0, size_t nLevel, size_t nMax, double dSeconds)
{
    if (!pProgress)
        return;
    // The time left at the rate so far, for the positions that may still come.
    double dLeft = nDone ? dSeconds / (double)nDone * (double)(nMax - nDone) : 0.0;
    fprintf(pProgress, "\rbook: ply %d, %zu of %zu positions of the ply, %zu in all, %.0f s, at most %.0f s left   ", nPly,
            nDone - nPly0, nLevel, nDone, dSeconds, dLeft);
    fflush(pProgress);
}
} // namespace

bool KaltoBuildBook(const SKaltoBookBuild &build, CKaltoBook &book, FILE *pProgress, std::string &strError)
{
    int nThreads = std::max(1, build.nThreads);
    std::vector<std::unique_ptr<CKaltoSearch>> searches;
    try
    {
        for (int t = 0; t < nThreads; ++t)
        {
            searches.emplace_back(new CKaltoSearch(build.pTables, build.nTableBits));
            searches.back()->SetBook(nullptr);
        }
    }
    catch (const std::bad_alloc &)
    {
        strError = "not enough memory for the searches' tables";
        return false;
    }
    auto start = std::chrono::steady_clock::now();
    auto Seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

    TBoard startBoard;
    startBoard.fill(KALTO_SEEDS / KALTO_HOLES);
    std::vector<SNode> level(1, SNode{ startBoard, 0 });
    // Boards of this and all earlier levels, so that one reached again at a later ply is not
    // searched twice; only the key matters.
    std::map<TBoard, bool> seen;
    seen[startBoard] = true;
    std::vector<SKaltoBookEntry> entries;
    size_t nDone = 0;
    double dShown = -1.0;
    for (int nPly = 0; nPly <= build.nPlies && !level.empty() && nDone < build.nMaxPositions; ++nPly)
    {
        // The lines that give away least first, where there is not room for every position.
        std::stable_sort(level.begin(), level.end(), [](const SNode &a, const SNode &b) { return a.nLoss < b.nLoss; });
        // A cut uses up the limit and so ends the outer loop after this level. The loop's
        // condition keeps the subtraction above zero.
        if (level.size() > build.nMaxPositions - nDone)
            level.resize(build.nMaxPositions - nDone);
        // Sized before the threads start: each index is handed out once, so the slots need no
        // lock.
        std::vector<SSearched> searched(level.size());
        std::atomic<size_t> nNext(0), nFinished(0);
        std::mutex progressLock;
        const bool bFree = nPly < build.nFreePlies;
        const size_t nBefore = nDone;
        auto Work = [&](CKaltoSearch *pSearch) {
            for (size_t i; (i = nNext++) < level.size();)
            {
                searched[i] = SearchNode(*pSearch, level[i], bFree, build);
                size_t n = ++nFinished;
                std::lock_guard<std::mutex> lock(progressLock);
                // Twice a second at most, and at the ply's end.
                double dNow = Seconds();
                if (dNow - dShown >= 0.5 || n == level.size())
                {
                    dShown = dNow;
                    ShowProgress(pProgress, nPly, nBefore + n, nBefore, level.size(), build.nMaxPositions, dNow);
                }
            }
        };
        std::vector<std::thread> threads;
        for (int t = 1; t < nThreads; ++t)
            threads.emplace_back(Work, searches[t].get());
        Work(searches[0].get());
        for (std::thread &thread : threads)
            thread.join();
        nDone += level.size();

        // The next ply: each board once, by the line to it that gave away least.
        std::map<TBoard, int> next;
        for (const SSearched &s : searched)
        {
            // Lone moves and ends give no entry but still count towards nMaxPositions.
            if (s.bEntry)
                entries.push_back(s.entry);
            if (nPly == build.nPlies)
                continue;
            for (const auto &child : s.children)
            {
                if (seen.count(child.first))
                    continue;
                auto it = next.find(child.first);
                if (it == next.end())
                    next.emplace(child.first, child.second);
                else
                    it->second = std::min(it->second, child.second);
            }
        }
        level.clear();
        for (const auto &n : next)
        {
            seen[n.first] = true;
            level.push_back(SNode{ n.first, n.second });
        }
    }
    if (pProgress)
        fprintf(pProgress, "\n");
    return book.Assign(std::move(entries), build.nRules, build.nPlies, strError);
}
