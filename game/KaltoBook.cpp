/*
 * Holds boards with their recommended moves, loads and saves them as a checksummed file, and finds
 * a board by binary search. Read passes a file's bytes to Parse, while Assign takes entries from
 * memory; both put each entry through Unsound and insist on strictly rising boards, which Find
 * relies on. All three empty the book first and fill it only once everything has passed, so a
 * failed load leaves no entries. Bytes produces the layout that Parse reads, and Write commits it
 * to disk. One book can be published to the whole process through an atomic pointer.
 */
#include "game/KaltoBook.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "game/KaltoAnalysis.h"
#include "game/KaltoBoard.h"
#include "platform/PlatformFiles.h"

namespace
{
const char g_aMagic[8] = { 'K', 'A', 'L', 'T', 'O', 'B', 'K', '1' };
// A book is small: a file much larger than the most entries is not one.
const uint64_t MAX_FILE_BYTES = CKaltoBook::HEADER_BYTES + CKaltoBook::MAX_ENTRIES * CKaltoBook::ENTRY_BYTES;

std::atomic<const CKaltoBook *> g_pProcessBook{ nullptr };

uint32_t GetLE(const uint8_t *p, int nBytes)
{
    // Starts at the highest byte, so the host's own byte order does not matter: bytes 34 12 give
    // 0x1234.
    uint32_t n = 0;
    for (int i = nBytes - 1; i >= 0; --i)
        n = (n << 8) | p[i];
    return n;
}

void PutLE(uint8_t *p, uint32_t n, int nBytes)
{
    for (int i = 0; i < nBytes; ++i, n >>= 8)
        p[i] = (uint8_t)n;
}

bool Before(const SKaltoBookEntry &a, const SKaltoBookEntry &b)
{
    // Compares the counts from hole 0 on. Sorting, the order checks and Find must all share this
    // one order.
    return memcmp(a.aBoard, b.aBoard, KALTO_HOLES) < 0;
}

// Why an entry cannot stand in a book of these rules; empty when it can.
std::string Unsound(const SKaltoBookEntry &entry, int nRules)
{
    int nSeeds = 0;
    for (int i = 0; i < KALTO_HOLES; ++i)
        nSeeds += entry.aBoard[i];
    if (nSeeds > KALTO_SEEDS)
        return "a board of " + std::to_string(nSeeds) + " seeds";
    // Bit h stands for the mover's hole h, so a bit from 6 up is refused.
    if (entry.nMoves == 0 || (entry.nMoves >> KALTO_SIDE_HOLES) != 0)
        return "an entry without moves";
    SKaltoLine aLines[KALTO_SIDE_HOLES];
    int nTerminal;
    int nLines = KaltoLines(entry.aBoard, aLines, nTerminal, nRules);
    uint32_t nLegal = 0;
    for (int i = 0; i < nLines; ++i)
        nLegal |= 1u << aLines[i].nHole;
    // An entry may list fewer moves than are legal. With legal 000100 and listed 000101, bit 0 is
    // left over and the entry is refused; when the mover cannot play, nLegal is 0 and no move
    // passes.
    if ((entry.nMoves & ~nLegal) != 0)
        return "a move that may not be played";
    return "";
}
} // namespace

uint32_t CKaltoBook::Checksum(const uint8_t *pEntries, size_t nBytes)
{
    // FNV-1a over the entries' bytes.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < nBytes; ++i)
        h = (h ^ pEntries[i]) * 16777619u;
    return h;
}

bool CKaltoBook::Assign(std::vector<SKaltoBookEntry> entries, int nRules, int nPlies, std::string &strError)
{
    m_entries.clear();
    if (nRules < 0 || nRules >= KALTO_RULES_COUNT || entries.size() > MAX_ENTRIES)
    {
        strError = "a book of unknown rules or of too many entries";
        return false;
    }
    // After sorting, equal boards stand side by side, so an entry that is not Before its successor
    // is a duplicate.
    std::sort(entries.begin(), entries.end(), Before);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        std::string strWhy = Unsound(entries[i], nRules);
        if (strWhy.empty() && i > 0 && !Before(entries[i - 1], entries[i]))
            strWhy = "a board entered twice";
        if (!strWhy.empty())
        {
            strError = "the book holds " + strWhy;
            return false;
        }
    }
    m_entries.swap(entries);
    m_nRules = nRules;
    m_nPlies = nPlies;
    return true;
}

bool CKaltoBook::Parse(const uint8_t *pData, size_t nSize, std::string &strError)
{
    m_entries.clear();
    // The size is tested first so that the magic and the header fields are read inside the data.
    if (nSize < HEADER_BYTES || memcmp(pData, g_aMagic, sizeof(g_aMagic)) != 0)
    {
        strError = "not an opening book written by kalto-sim book";
        return false;
    }
    uint32_t nVersion = GetLE(pData + 8, 4), nRules = GetLE(pData + 12, 4), nCount = GetLE(pData + 16, 4);
    uint32_t nPlies = GetLE(pData + 20, 4), nChecksum = GetLE(pData + 24, 4);
    if (nVersion != FILE_VERSION)
    {
        strError = "a book of version " + std::to_string(nVersion) + "; this program reads version " +
                   std::to_string(FILE_VERSION);
        return false;
    }
    if (nRules >= KALTO_RULES_COUNT || nCount > MAX_ENTRIES || GetLE(pData + 28, 4) != 0 || nPlies > 255)
    {
        strError = "damaged: its header does not describe a book";
        return false;
    }
    // The size must match exactly: the entry loop then stays within the data, and trailing bytes
    // are refused.
    if (nSize != HEADER_BYTES + (size_t)nCount * ENTRY_BYTES)
    {
        strError = "damaged: " + std::to_string(nSize) + " bytes for " + std::to_string(nCount) + " entries";
        return false;
    }
    const uint8_t *pEntries = pData + HEADER_BYTES;
    if (Checksum(pEntries, nSize - HEADER_BYTES) != nChecksum)
    {
        strError = "damaged: its checksum does not match";
        return false;
    }
    std::vector<SKaltoBookEntry> entries(nCount);
    for (uint32_t i = 0; i < nCount; ++i)
    {
        const uint8_t *p = pEntries + (size_t)i * ENTRY_BYTES;
        SKaltoBookEntry &entry = entries[i];
        memcpy(entry.aBoard, p, KALTO_HOLES);
        entry.nMoves = p[12];
        entry.nDepth = p[13];
        // The two bytes get their sign back through int16_t: FE FF reads as 0xFFFE, which becomes
        // -2.
        entry.nScore = (int16_t)(uint16_t)GetLE(p + 14, 2);
        std::string strWhy = Unsound(entry, (int)nRules);
        // Unlike Assign, nothing is sorted here: a file with boards out of order or entered twice
        // is refused.
        if (strWhy.empty() && i > 0 && !Before(entries[i - 1], entry))
            strWhy = "entries out of order";
        if (!strWhy.empty())
        {
            strError = "damaged: it holds " + strWhy;
            return false;
        }
    }
    m_entries.swap(entries);
    m_nRules = (int)nRules;
    m_nPlies = (int)nPlies;
    return true;
}

bool CKaltoBook::Read(const std::string &strPath, std::string &strError)
{
    m_entries.clear();
    FILE *pFile = nullptr;
    uint64_t nSize = 0;
    std::string strWhy;
    EPlatformOpen open = PlatformOpenRegular(strPath.c_str(), &pFile, &nSize, &strWhy);
    if (open != PLATFORM_OPENED)
    {
        strError = "cannot open the book " + strPath + ": " + (open == PLATFORM_MISSING ? "no such file" : strWhy);
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE *)> closer(pFile, fclose);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (nSize > MAX_FILE_BYTES)
    {
        strError = "the book " + strPath + " is damaged: " + std::to_string(nSize) + " bytes is larger than any book";
        return false;
    }
    std::vector<uint8_t> bytes((size_t)nSize);
    // The extra fgetc catches a file that has grown since its size was taken.
    if (fread(bytes.data(), 1, bytes.size(), pFile) != bytes.size() || fgetc(pFile) != EOF)
    {
        strError = "cannot read the book " + strPath;
        return false;
    }
    if (!Parse(bytes.data(), bytes.size(), strError))
    {
        // Parse words its errors to follow "is", as in "is damaged: its checksum does not match";
        // new messages there must fit too.
        strError = "the book " + strPath + " is " + strError;
        return false;
    }
    return true;
}

std::vector<uint8_t> CKaltoBook::Bytes() const
{
    // The zero fill matters: the four bytes at offset 28 are not set below, and Parse demands zero
    // there.
    std::vector<uint8_t> bytes(HEADER_BYTES + m_entries.size() * ENTRY_BYTES, 0);
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        uint8_t *p = bytes.data() + HEADER_BYTES + i * ENTRY_BYTES;
        memcpy(p, m_entries[i].aBoard, KALTO_HOLES);
        p[12] = m_entries[i].nMoves;
        p[13] = m_entries[i].nDepth;
        PutLE(p + 14, (uint16_t)m_entries[i].nScore, 2);
    }
    memcpy(bytes.data(), g_aMagic, sizeof(g_aMagic));
    PutLE(&bytes[8], FILE_VERSION, 4);
    PutLE(&bytes[12], (uint32_t)m_nRules, 4);
    PutLE(&bytes[16], (uint32_t)m_entries.size(), 4);
    PutLE(&bytes[20], (uint32_t)m_nPlies, 4);
    // The entries must already be in place, since the checksum is taken over their final bytes.
    PutLE(&bytes[24], Checksum(bytes.data() + HEADER_BYTES, bytes.size() - HEADER_BYTES), 4);
    return bytes;
}

bool CKaltoBook::Write(const std::string &strPath, std::string &strError) const
{
    std::vector<uint8_t> bytes = Bytes();
    CPlatformOutput output;
    if (!output.Begin(strPath.c_str(), &strError, true))
        return false;
    fwrite(bytes.data(), 1, bytes.size(), output.File());
    // A short write stays on the stream and fails the commit.
    return output.Commit(&strError);
}

const SKaltoBookEntry *CKaltoBook::Find(const uint8_t aBoard[KALTO_HOLES]) const
{
    SKaltoBookEntry key = {};
    memcpy(key.aBoard, aBoard, KALTO_HOLES);
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key, Before);
    // lower_bound may stop at the next larger board, so equality needs its own test.
    if (it == m_entries.end() || memcmp(it->aBoard, aBoard, KALTO_HOLES) != 0)
        return nullptr;
    // The pointer leads into m_entries and is invalid after the next Assign, Parse or Read.
    return &*it;
}

void KaltoSetProcessBook(const CKaltoBook *pBook)
{
    // Only the pointer is stored: the caller must keep the book alive and unchanged while others
    // may use it.
    g_pProcessBook = pBook;
}

const CKaltoBook *KaltoProcessBook()
{
    return g_pProcessBook;
}
