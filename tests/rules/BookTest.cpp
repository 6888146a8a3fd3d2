// The opening book: its file read back whole, damaged files refused, the expert playing its
// moves, kalto-sim book building one and kalto-sim's expert reading one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/KaltoAnalysis.h"
#include "game/KaltoBoard.h"
#include "game/KaltoBook.h"
#include "game/KaltoSearch.h"
#include "tests/rules/SimRun.h"
#include "tests/support/TempFiles.h"

namespace
{
const char *const START = "4 4 4 4 4 4 4 4 4 4 4 4 0 0 1";

SKaltoBookEntry Entry(std::vector<uint8_t> board, uint8_t nMoves, uint8_t nDepth = 9, int16_t nScore = -3)
{
    SKaltoBookEntry entry = {};
    memcpy(entry.aBoard, board.data(), KALTO_HOLES);
    entry.nMoves = nMoves;
    entry.nDepth = nDepth;
    entry.nScore = nScore;
    return entry;
}

// The start, where the book says hole 0 (not the search's choice there), and a later board
// with two equal moves.
CKaltoBook SmallBook()
{
    CKaltoBook book;
    std::string strError;
    std::vector<SKaltoBookEntry> entries = { Entry({ 0, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4 }, 0x06),
                                             Entry({ 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 }, 0x01, 17, 5) };
    EXPECT_TRUE(book.Assign(entries, KALTO_RULES_KALTO, 10, strError)) << strError;
    return book;
}

void PutLE(std::vector<uint8_t> &bytes, size_t nAt, uint32_t n, int nBytes)
{
    for (int i = 0; i < nBytes; ++i, n >>= 8)
        bytes[nAt + i] = (uint8_t)n;
}

// A change to the entries, with the checksum made to match again: only the reader's own
// checks of the entries can refuse it.
void Resum(std::vector<uint8_t> &bytes)
{
    PutLE(bytes, 24, CKaltoBook::Checksum(bytes.data() + 32, bytes.size() - 32), 4);
}
} // namespace

TEST(BookTest, WrittenBookReadsBackWhole)
{
    CKaltoBook book = SmallBook();
    CTempDir dir("kalto-book-");
    ASSERT_TRUE(dir.Made());
    std::string strError;
    ASSERT_TRUE(book.Write(dir.Path("kalto.book"), strError)) << strError;
    CKaltoBook again;
    ASSERT_TRUE(again.Read(dir.Path("kalto.book"), strError)) << strError;
    EXPECT_EQ(again.Bytes(), book.Bytes());
    EXPECT_EQ(again.Plies(), 10);
    uint8_t aStart[KALTO_HOLES];
    memset(aStart, 4, sizeof(aStart));
    const SKaltoBookEntry *pEntry = again.Find(aStart);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->nMoves, 0x01);
    EXPECT_EQ(pEntry->nDepth, 17);
    EXPECT_EQ(pEntry->nScore, 5);
    aStart[0] = 3;
    EXPECT_EQ(again.Find(aStart), nullptr);
}

TEST(BookTest, DamagedBooksAreRefused)
{
    const std::vector<uint8_t> good = SmallBook().Bytes();
    struct SCase
    {
        const char *szWhat;
        std::function<void(std::vector<uint8_t> &)> damage;
        const char *szMessage;
    };
    const SCase aCases[] = {
        { "empty", [](std::vector<uint8_t> &b) { b.clear(); }, "not an opening book" },
        { "other magic", [](std::vector<uint8_t> &b) { b[0] = 'X'; }, "not an opening book" },
        { "other version", [](std::vector<uint8_t> &b) { b[8] = 2; }, "version 2" },
        { "unknown rules", [](std::vector<uint8_t> &b) { b[12] = 7; }, "header" },
        { "reserved bytes set", [](std::vector<uint8_t> &b) { b[31] = 1; }, "header" },
        { "cut short", [](std::vector<uint8_t> &b) { b.pop_back(); }, "bytes for 2 entries" },
        { "one entry more than it holds", [](std::vector<uint8_t> &b) { b[16] = 3; }, "bytes for 3 entries" },
        { "a byte changed", [](std::vector<uint8_t> &b) { b[40] ^= 1; }, "checksum" },
        { "entries out of order",
          [](std::vector<uint8_t> &b) {
              std::vector<uint8_t> first(b.begin() + 32, b.begin() + 48);
              std::copy(b.begin() + 48, b.begin() + 64, b.begin() + 32);
              std::copy(first.begin(), first.end(), b.begin() + 48);
              Resum(b);
          },
          "out of order" },
        { "a board twice",
          [](std::vector<uint8_t> &b) {
              std::copy(b.begin() + 32, b.begin() + 48, b.begin() + 48);
              Resum(b);
          },
          "out of order" },
        { "an empty hole's move", [](std::vector<uint8_t> &b) { b[32 + 12] = 0x01; Resum(b); }, "may not be played" },
        { "a move beyond the mover's side", [](std::vector<uint8_t> &b) { b[32 + 12] = 0x42; Resum(b); }, "without moves" },
        { "no move", [](std::vector<uint8_t> &b) { b[48 + 12] = 0; Resum(b); }, "without moves" },
        { "more than 48 seeds", [](std::vector<uint8_t> &b) { b[48 + 11] = 200; Resum(b); }, "seeds" },
    };
    for (const SCase &c : aCases)
    {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        CKaltoBook book;
        std::string strError;
        EXPECT_FALSE(book.Parse(bytes.data(), bytes.size(), strError)) << c.szWhat;
        EXPECT_NE(strError.find(c.szMessage), std::string::npos) << c.szWhat << ": " << strError;
        EXPECT_EQ(book.Entries(), 0u) << c.szWhat;
    }
    // What Assign refuses, a build never writes.
    CKaltoBook book;
    std::string strError;
    SKaltoBookEntry start = Entry({ 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 }, 0x01);
    EXPECT_FALSE(book.Assign({ start, start }, KALTO_RULES_KALTO, 10, strError));
    EXPECT_NE(strError.find("twice"), std::string::npos) << strError;
    EXPECT_FALSE(book.Assign({ Entry({ 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 }, 0x01) }, KALTO_RULES_KALTO, 10, strError));
}

// The expert plays what the book says where it holds the position (only under its rules), and
// searches elsewhere; a search never reads it.
TEST(BookTest, ExpertPlaysTheBooksMoves)
{
    CKaltoBook book = SmallBook();
    CKaltoSearch search(nullptr, 16);
    search.SetBook(&book);
    SKaltoPosition start = {};
    for (int i = 0; i < KALTO_HOLES; ++i)
        start.aSeeds[i] = 4;
    start.bTurnPlayerOne = 1;
    KaltoPreparePosition(start);
    SKaltoSearchLimits limits;
    limits.nMaxNodes = 20000;
    SKaltoSearchResult result;
    EXPECT_EQ(search.BestMoves(start, limits, nullptr, &result), 1u << 6);   // player one's hole 0
    EXPECT_TRUE(result.bBook);
    EXPECT_EQ(result.nDepth, 17);

    // Player two to move on the board where the book holds two holes.
    SKaltoPosition later = start;
    later.bTurnPlayerOne = 0;
    const uint8_t aLater[KALTO_HOLES] = { 0, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4 };
    memcpy(later.aSeeds, aLater, sizeof(aLater));
    KaltoPreparePosition(later);
    EXPECT_EQ(search.BestMoves(later, limits), 0x06u);

    SKaltoPosition abapa = start;
    abapa.nRules = KALTO_RULES_ABAPA;
    EXPECT_NE(search.BestMoves(abapa, limits, nullptr, &result), 1u << 6);
    EXPECT_FALSE(result.bBook);
    search.SetBook(nullptr);
    EXPECT_NE(search.BestMoves(start, limits, nullptr, &result), 1u << 6);
    EXPECT_FALSE(result.bBook);
}

// The book the game ships: sound, of our rules, holding the start and every reply to it.
TEST(BookTest, ShippedBookHoldsTheOpenings)
{
    CKaltoBook book;
    std::string strError;
    ASSERT_TRUE(book.Read(KALTO_TEST_BOOK, strError)) << strError;
    EXPECT_EQ(book.Rules(), KALTO_RULES_KALTO);
    uint8_t aStart[KALTO_HOLES];
    memset(aStart, 4, sizeof(aStart));
    EXPECT_NE(book.Find(aStart), nullptr);
    SKaltoLine aLines[KALTO_SIDE_HOLES];
    int nTerminal;
    ASSERT_EQ(KaltoLines(aStart, aLines, nTerminal), 6);
    for (const SKaltoLine &line : aLines)
        EXPECT_NE(book.Find(line.aChild), nullptr) << "reply " << (int)line.nHole;
}

TEST(BookTest, SimBuildsAndReadsBooks)
{
    CTempDir dir("kalto-book-");
    ASSERT_TRUE(dir.Made());
    const std::string strBook = dir.Path("small.book");
    SRun run = Sim({ "book", "--plies", "2", "--positions", "20", "--depth", "3", "--threads", "2", "--no-tables",
                     "--out", strBook });
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(run.strOut.compare(0, 27, "book positions 20 plies 2 b"), 0) << run.strOut;
    CKaltoBook book;
    std::string strError;
    ASSERT_TRUE(book.Read(strBook, strError)) << strError;
    EXPECT_EQ(book.Entries(), 20u);   // the start, its six replies, the first 13 boards of ply 2
    uint8_t aStart[KALTO_HOLES];
    memset(aStart, 4, sizeof(aStart));
    ASSERT_NE(book.Find(aStart), nullptr);
    EXPECT_EQ(book.Find(aStart)->nDepth, 3);

    // kalto-sim's expert plays a book it is given, and none with --no-book.
    ASSERT_TRUE(SmallBook().Write(strBook, strError)) << strError;
    run = Sim({ "choose", "expert", "1", START, "--nodes", "20000", "--book", strBook });
    EXPECT_EQ(run.strOut, "6\n") << run.strErr;
    run = Sim({ "choose", "expert", "1", START, "--nodes", "20000", "--no-book" });
    EXPECT_NE(run.strOut, "6\n");
    // A book named that cannot be used is an error; a damaged book is never played.
    std::vector<uint8_t> damaged = SmallBook().Bytes();
    damaged[40] ^= 1;
    ASSERT_TRUE(WriteWholeFile(strBook, damaged));
    run = Sim({ "choose", "expert", "1", START, "--book", strBook });
    EXPECT_EQ(run.nStatus, 2);
    EXPECT_NE(run.strErr.find("small.book is damaged"), std::string::npos) << run.strErr;
    run = Sim({ "choose", "expert", "1", START, "--book", strBook, "--no-book" });
    EXPECT_EQ(run.nStatus, 2);
}
