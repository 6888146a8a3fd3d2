// The endgame tables of one rule set for the game's expert, got without holding up a frame: on
// a thread of its own the largest sound tables file of the folders given is read, and when it
// holds fewer seeds than wanted the tables are built and written into the first folder, where
// the next start finds them. The game takes the tables once they are there and plays on with
// what it has meanwhile.
//
// Implements: one thread per rule set, started once; a build that stops soon when the keeper is
// destroyed (quitting the game), its file then never written; the build's progress, in the log
// and for the screen; the build's threads at a lower priority than the game's. Does not: run
// where there are no threads (the browser build: Available() is false, and the hint reads its
// folder's tables itself).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CKaltoTables;

class CKaltoTableKeeper
{
public:
    // The seeds of the tables the game builds: about 30 MB, some 15-25 s on four threads.
    static const int GAME_SEEDS = 16;

    static bool Available();

    CKaltoTableKeeper();
    ~CKaltoTableKeeper();
    CKaltoTableKeeper(const CKaltoTableKeeper &) = delete;
    CKaltoTableKeeper &operator=(const CKaltoTableKeeper &) = delete;

    // Starts the thread once: aFolders are searched, the first written to (built tables take
    // CKaltoTables::DefaultName); nSeeds 0 only reads. strLog: the log file's path. False when
    // it was started before or no thread can run.
    bool Start(const std::vector<std::string> &aFolders, int nSeeds, int nRules, int nThreads,
               const std::wstring &strLog);
    bool IsStarted() const { return m_thread.joinable(); }
    // Reading or building still.
    bool IsBusy() const { return m_bBusy.load(); }
    // Busy, or tables there to be taken.
    bool IsPending();
    // The share of the build done, 0-100; -1 while no build runs.
    int BuildPercent() const { return m_nPercent.load(); }
    // Tables read or built and not taken yet, else null. Never waits for the thread.
    std::unique_ptr<CKaltoTables> TakeTables();

private:
    void Run(std::vector<std::string> aFolders, int nSeeds, int nRules, int nThreads);
    void Hand(std::unique_ptr<CKaltoTables> pTables);
    void Log(const wchar_t *szFormat, ...) const;

    std::wstring m_strLog;
    std::thread m_thread;
    std::atomic<bool> m_bStop{ false };
    std::atomic<bool> m_bBusy{ false };
    std::atomic<int> m_nPercent{ -1 };
    std::mutex m_mutex;
    std::unique_ptr<CKaltoTables> m_pReady;   // guarded by m_mutex
};
