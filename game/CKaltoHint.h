// The expert on a worker thread, so that no frame waits for it: the hint's hole, and the
// computer's move at the expert level. The game asks, then polls once a frame until the answer
// is there.
//
// Implements: one worker thread (started at the first request), one search object cleared for
// every request, cancelling a request by asking anew or by Cancel; the endgame tables of a
// folder, read by the worker before its first search, or tables handed over (OfferTables), each
// used only for positions of its own rule set. Does not: draw random numbers (it answers with
// every equal best move, and the game draws among them, or the hint takes the first).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/KaltoBoard.h"
#include "game/KaltoSearch.h"

class CKaltoTables;

class CKaltoHint
{
public:
    // pTables may be null; they must outlive the hint.
    explicit CKaltoHint(const CKaltoTables *pTables = nullptr);
    // The largest sound tables file of szFolder (a damaged one is passed over) is read by the
    // worker before its first search of a rule set, when no tables were given or offered for it.
    // Call before the first request.
    void SetTablesFolder(const std::string &strFolder) { m_strTablesFolder = strFolder; }
    // Tables read or built elsewhere: from the next search on, they stand in for those of their
    // rule set that hold fewer seeds (and are dropped otherwise).
    void OfferTables(std::unique_ptr<CKaltoTables> pTables);
    // The seeds of the tables the last search used: -1 none (yet).
    int TablesSeeds() const { return m_nTablesSeeds.load(); }
    ~CKaltoHint();
    CKaltoHint(const CKaltoHint &) = delete;
    CKaltoHint &operator=(const CKaltoHint &) = delete;

    // Starts the search of pos within limits (any search still running is ended). False when
    // the game is over there or the worker cannot start.
    // pGameLine: the positions since the last capture (KaltoSinceLastCapture), may be null.
    bool Ask(const SKaltoPosition &pos, const SKaltoSearchLimits &limits,
             const std::vector<SKaltoPosition> *pGameLine = nullptr);
    // The same at the hint's budget: the expert's time a move in kalto-sim, unless SetBudget
    // gave another (a number of nodes makes the hole the same on any machine).
    bool Ask(const SKaltoPosition &pos, const std::vector<SKaltoPosition> *pGameLine = nullptr);
    void SetBudget(const SKaltoSearchLimits &limits) { m_budget = limits; }
    const SKaltoSearchLimits &Budget() const { return m_budget; }
    // Forgets the request; a search still running ends soon after.
    void Cancel();
    // The hole of the last request once the search is done, else KALTO_NO_HOLE. Never waits.
    int Poll() const;
    // All the equal best holes of the last request as bits (hole h is bit h), else 0.
    uint32_t PollMoves() const;
    bool IsThinking() const;

private:
    void Run();
    // Before a search of a position under nRules: tables offered since are taken, the folder's
    // read once when there are none, and the search made anew when it has other tables than
    // those of the rule set (CKaltoHintShared.cpp).
    void PrepareSearch(int nRules, int nTableBits);
    void ReadOwnTables(int nRules);

    const CKaltoTables *m_pTables;   // given at construction
    std::string m_strTablesFolder;
    // The tables of each rule set, read by the worker or offered; those searched with now.
    std::unique_ptr<CKaltoTables> m_apOwnTables[KALTO_RULES_COUNT];
    bool m_abFolderRead[KALTO_RULES_COUNT] = {};
    const CKaltoTables *m_pSearchTables = nullptr;
    std::atomic<int> m_nTablesSeeds{ -1 };
    std::mutex m_offerMutex;
    std::unique_ptr<CKaltoTables> m_apOffered[KALTO_RULES_COUNT];   // guarded by m_offerMutex
    SKaltoSearchLimits m_budget;   // game thread only
    std::unique_ptr<CKaltoSearch> m_pSearch;   // made by the worker
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;

    // Guarded by m_mutex.
    SKaltoPosition m_pos = {};
    std::vector<SKaltoPosition> m_gameLine;
    SKaltoSearchLimits m_limits;
    uint32_t m_nAsked = 0;     // the latest request, numbered from 1
    uint32_t m_nWithdrawn = 0; // a request cancelled before the worker took it
    bool m_bQuit = false;

    uint32_t m_nWanted = 0;    // the request whose answer the game waits for; 0 none (game thread only)
    std::atomic<bool> m_bCancel{ false };
    // The request answered last (high bits) and its holes (low 16 bits), so one load reads both.
    std::atomic<uint64_t> m_nAnswer{ 0 };
};
