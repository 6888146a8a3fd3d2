// The hint: the expert's move for a position, searched on a worker thread so that no frame
// waits for it. The game asks, then polls once a frame until the hole is there.
//
// Implements: one worker thread (started at the first request), one search object cleared for
// every request, cancelling a request by asking anew or by Cancel. Does not: draw random
// numbers (equal best moves give the first of them, so the game's own draws stay as they were),
// or load tables itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "game/KaltoBoard.h"
#include "game/KaltoSearch.h"

class CKaltoTables;

class CKaltoHint
{
public:
    // pTables may be null; they must outlive the hint.
    explicit CKaltoHint(const CKaltoTables *pTables = nullptr);
    ~CKaltoHint();
    CKaltoHint(const CKaltoHint &) = delete;
    CKaltoHint &operator=(const CKaltoHint &) = delete;

    // Starts the search of pos within limits (any search still running is ended). False when
    // the game is over there or the worker cannot start.
    bool Ask(const SKaltoPosition &pos, const SKaltoSearchLimits &limits);
    // The same at the hint's budget: the expert's time a move in kalto-sim, unless SetBudget
    // gave another (a number of nodes makes the hole the same on any machine).
    bool Ask(const SKaltoPosition &pos);
    void SetBudget(const SKaltoSearchLimits &limits) { m_budget = limits; }
    // Forgets the request; a search still running ends soon after.
    void Cancel();
    // The hole of the last request once the search is done, else KALTO_NO_HOLE. Never waits.
    int Poll() const;
    bool IsThinking() const;

private:
    void Run();

    const CKaltoTables *m_pTables;
    SKaltoSearchLimits m_budget;   // game thread only
    std::unique_ptr<CKaltoSearch> m_pSearch;   // made by the worker
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;

    // Guarded by m_mutex.
    SKaltoPosition m_pos = {};
    SKaltoSearchLimits m_limits;
    uint32_t m_nAsked = 0;     // the latest request, numbered from 1
    uint32_t m_nWithdrawn = 0; // a request cancelled before the worker took it
    bool m_bQuit = false;

    uint32_t m_nWanted = 0;    // the request whose answer the game waits for; 0 none (game thread only)
    std::atomic<bool> m_bCancel{ false };
    // The request answered last (high bits) and its hole (low byte), so one load reads both.
    std::atomic<uint64_t> m_nAnswer{ 0 };
};
