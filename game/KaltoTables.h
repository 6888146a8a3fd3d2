// Endgame tables: the exact value of every board with at most N seeds, for the player to move
// (the board seen from that player, KaltoAnalysis.h), by retrograde analysis.
//
// Captures only ever lower the number of seeds, so boards are solved by their number of seeds,
// fewest first: a board's captures lead to solved boards, and its other moves stay among the
// boards of the same number, where lines may circle. Those are solved by thresholds from the
// largest value down: a board is worth at least t when one move gives t at once or leads to a
// board worth at most -t for the opponent; at most -t when every move does the opposite. What
// no threshold reaches can circle for ever without a capture, and is worth 0.
//
// File: a 32-byte header (magic "KALTOTBL", version, N in 16 bits and the rule set in the next
// byte (0 ours, 1 abapa; tables of one rule set are no use under the other), number of entries,
// checksum of the entries), then one signed byte per board in rank order.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// What a build on another thread is told and tells (each may be left null): it stops soon
// after *pStop is set, and keeps *pPercent at the share done.
struct SKaltoTablesControl
{
    const std::atomic<bool> *pStop = nullptr;
    std::atomic<int> *pPercent = nullptr;
};

class CKaltoTables
{
public:
    static const uint32_t FILE_VERSION = 1;
    static const size_t HEADER_BYTES = 32;

    // Computes the tables of up to nSeeds seeds on nThreads threads; pProgress (may be null)
    // gets a progress bar. False, with a message, when memory runs out or it was stopped.
    // nRules (KALTO_RULES_*) decides the ends of game by starvation.
    bool Build(int nSeeds, int nThreads, FILE *pProgress, std::string &strError, int nRules = 0,
               const SKaltoTablesControl &control = SKaltoTablesControl());

    // Writes beside the target first and renames it over, so a failed write loses nothing.
    bool Write(const std::string &strPath, std::string &strError) const;
    // Refuses, with a message, a file that is not one of these tables or that is damaged.
    bool Read(const std::string &strPath, std::string &strError);

    // The tables file of the most seeds among the regular files of a folder, judged by their
    // headers alone; empty when there is none. The name a build gives its file by default.
    // nRules: only tables of those rules (KALTO_RULES_*).
    static std::string FindLargest(const std::string &strFolder, int nRules = 0);
    // The same files, the most seeds first.
    static std::vector<std::string> FindAll(const std::string &strFolder, int nRules = 0);
    // Reads the sound file of the most seeds in a folder: one that is damaged is passed over
    // (its message added to *paPassedOver) for the next. False when none is sound.
    bool ReadLargest(const std::string &strFolder, std::vector<std::string> *paPassedOver, int nRules = 0);
    static std::string DefaultName(int nSeeds, int nRules = 0);

    int Seeds() const { return m_nSeeds; }
    int Rules() const { return m_nRules; }
    bool Covers(int nBoardSeeds) const { return nBoardSeeds <= m_nSeeds; }
    // The value of a board with at most Seeds() seeds.
    int Value(const uint8_t aBoard[12]) const;
    uint64_t Checksum() const { return Checksum(m_pValues.get(), m_nEntries); }
    size_t Entries() const { return m_nEntries; }

    static uint64_t Checksum(const int8_t *pValues, size_t nCount);

    struct SProgress;   // the progress bar of a build

private:
    void SolveLayer(int n, int nThreads, SProgress &progress, uint64_t nDoneBefore);

    // The entries are aligned so that the kernel may back them with large pages: lookups spread
    // over hundreds of megabytes then miss far less in address translation.
    bool Allocate(size_t nEntries);
    void Release();
    struct SFree
    {
        void operator()(int8_t *p) const;
    };

    int m_nSeeds = -1;
    int m_nRules = 0;
    std::unique_ptr<int8_t, SFree> m_pValues;
    size_t m_nEntries = 0;
};
