// The opening book: the best moves of the positions near the start, each found by a long search
// (kalto-sim book builds it), so the expert plays them at once and deeper than its budget allows.
//
// A position is a board seen by the player to move (KaltoAnalysis.h); scores play no part, as
// in the search. An entry holds the equal best holes of the mover (0-5) as bits, the depth of
// the search that found them and its score.
//
// File (little-endian): a 32-byte header (magic "KALTOBK1", version, rule set, number of
// entries, the plies the build went to, the checksum of the entries, 4 bytes kept at 0), then
// 16 bytes an entry: the twelve counts, the moves, the depth, the score in 16 bits; entries in
// ascending order of their counts, each once. A reader refuses a file whose entries are out of
// order, whose moves may not be played on their board, or whose checksum does not match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/KaltoTypes.h"

struct SKaltoBookEntry
{
    uint8_t aBoard[KALTO_HOLES];
    uint8_t nMoves;    // bit h: hole h (0-5) is one of the best
    uint8_t nDepth;    // of the search that found them
    int16_t nScore;    // the search's score of the best, in its units (CKaltoSearch::SCALE a seed)
};

class CKaltoBook
{
public:
    static const uint32_t FILE_VERSION = 1;
    static const size_t HEADER_BYTES = 32;
    static const size_t ENTRY_BYTES = 16;
    static const size_t MAX_ENTRIES = 1u << 20;

    // Takes the entries in any order; false with a message when two hold the same board or one
    // is not a sound entry of those rules.
    bool Assign(std::vector<SKaltoBookEntry> entries, int nRules, int nPlies, std::string &strError);
    // The file's bytes; false with a message (and an empty book) when they are not a sound book.
    bool Parse(const uint8_t *pData, size_t nSize, std::string &strError);
    // Reads a regular file; false with a message naming it when it cannot be read or is damaged.
    bool Read(const std::string &strPath, std::string &strError);
    std::vector<uint8_t> Bytes() const;
    // Writes beside the target first and renames it over, so a failed write loses nothing.
    bool Write(const std::string &strPath, std::string &strError) const;

    // The entry of a board seen by its mover, else null.
    const SKaltoBookEntry *Find(const uint8_t aBoard[KALTO_HOLES]) const;
    size_t Entries() const { return m_entries.size(); }
    const std::vector<SKaltoBookEntry> &All() const { return m_entries; }
    int Rules() const { return m_nRules; }
    int Plies() const { return m_nPlies; }

    static uint32_t Checksum(const uint8_t *pEntries, size_t nBytes);
    // The name of the book in the game's Data folder.
    static const char *FileName() { return "kalto.book"; }

private:
    std::vector<SKaltoBookEntry> m_entries;   // ascending by board
    int m_nRules = 0;
    int m_nPlies = 0;
};

// The book of this process's searches: a search made after this is set reads it unless it is
// given another (CKaltoSearch::SetBook). Set before searches start; the book must outlive them.
void KaltoSetProcessBook(const CKaltoBook *pBook);
const CKaltoBook *KaltoProcessBook();
