// Input: [name length][name][pack bytes]. Looks the name up (and a fixed one) in the pack held in
// two kinds of stream, a memory stream and a file (on which seeks past the end succeed), and
// checks each answer against a plain reading of the format from memory: found or not, the entry's
// size, the stream standing at the entry's first data byte, and the entry's bytes as a reader
// that keeps to dwSize gets them (all of them: an entry is found only when the pack holds its
// data). Then walks every entry header to the end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "pack/PackLookup.h"

namespace
{
CFuzzScratchFile *s_pFile = nullptr;

inline uint32_t ReadLE32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

inline uint8_t Lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? (uint8_t)(c + 32) : c; }

// The format as PackLookup.h states it, read from memory.
struct SModelEntry
{
    bool bFound = false;
    uint32_t dwSize = 0;
    uint64_t qwDataOffset = 0;
};

SModelEntry ModelLookup(const std::vector<uint8_t> &aPack, const wchar_t *szName)
{
    SModelEntry out;
    std::vector<uint8_t> aWanted;
    for (size_t i = 0; szName[i] && i < K_PACK_REQUEST_MAX; ++i)
        aWanted.push_back((uint8_t)(szName[i] & 0xFF));
    if (aWanted.empty())
        return out;
    uint8_t abyKey[4];
    PackNameKey(abyKey);
    uint64_t qwPos = 0;
    const uint64_t qwEnd = aPack.size();
    while (qwPos + 8 <= qwEnd)
    {
        const uint32_t dwSize = ReadLE32(&aPack[qwPos]);
        const uint32_t dwNameLength = ReadLE32(&aPack[qwPos + 4]);
        qwPos += 8;
        if (dwNameLength > K_PACK_NAME_MAX || qwPos + dwNameLength > qwEnd)
            return out;
        // An entry whose data would run past the end is damaged, and so is what follows it.
        if (qwPos + dwNameLength + dwSize > qwEnd)
            return out;
        bool bMatch = dwNameLength >= aWanted.size();
        for (size_t i = 0; bMatch && i < aWanted.size(); ++i)
            bMatch = Lower((uint8_t)(aPack[qwPos + i] ^ abyKey[i & 3])) == Lower(aWanted[i]);
        qwPos += dwNameLength;
        if (bMatch)
        {
            out.bFound = true;
            out.dwSize = dwSize;
            out.qwDataOffset = qwPos;
            return out;
        }
        qwPos += dwSize;
    }
    return out;
}

// Looks the name up in the stream and reads the entry as the engine's readers do, never more
// than dwSize bytes; compares everything with the model.
void LookupAndRead(FILE *pStream, const std::vector<uint8_t> &aPack, const wchar_t *szName)
{
    static uint8_t s_abyData[1 << 16];
    const SModelEntry model = ModelLookup(aPack, szName);
    SPackEntry entry = {};
    entry.pStream = pStream;
    const bool bFound = !KFailed(PackLookup(szName, &entry));
    FuzzCheck(bFound == model.bFound, "the lookup finds what the format does not say, or misses it");
    if (!bFound)
        return;
    FuzzAccepted();
    FuzzCheck(entry.dwSize == model.dwSize, "the lookup gives another size");
    FuzzCheck((uint64_t)ftello(pStream) == model.qwDataOffset, "the stream does not stand at the entry's data");
    // The entry's bytes: as many as the pack holds, never past dwSize.
    const uint64_t qwHeld = aPack.size() - model.qwDataOffset;
    const uint64_t qwExpected = qwHeld < model.dwSize ? qwHeld : model.dwSize;
    uint64_t qwDone = 0;
    uint32_t dwLeft = entry.dwSize;
    while (dwLeft)
    {
        const size_t nChunk = dwLeft < sizeof(s_abyData) ? dwLeft : sizeof(s_abyData);
        const size_t nRead = fread(s_abyData, 1, nChunk, pStream);
        if (nRead == 0)
            break;
        FuzzCheck(qwDone + nRead <= qwExpected, "the entry reads more bytes than the pack holds for it");
        FuzzCheck(memcmp(s_abyData, &aPack[model.qwDataOffset + qwDone], nRead) == 0,
                  "the entry's bytes are not the pack's");
        qwDone += nRead;
        dwLeft -= (uint32_t)nRead;
    }
    FuzzCheck(qwDone == qwExpected, "the entry reads fewer bytes than the pack holds for it");
    FuzzCheck((uint64_t)ftello(pStream) <= model.qwDataOffset + model.dwSize, "the stream passed the entry's end");
}

void Run(FILE *pStream, const std::vector<uint8_t> &aPack, const wchar_t *szName)
{
    LookupAndRead(pStream, aPack, szName);
    LookupAndRead(pStream, aPack, L"touch.png");
    LookupAndRead(pStream, aPack, L"TOUCH");

    // Every header read moves forward by at least 8 bytes, so the walk ends.
    rewind(pStream);
    SPackItem item;
    while (!KFailed(PackReadEntry(pStream, &item)) && !KFailed(PackSkipData(pStream, item.dwSize)))
    {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    s_pFile = new CFuzzScratchFile("fuzz.pak");
    atexit([] { delete s_pFile; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 2)
        return 0;
    const size_t nName = pData[0] % 40;
    if (nSize < 1 + nName + 1)
        return 0;
    wchar_t szName[41];
    for (size_t i = 0; i < nName; ++i)
        szName[i] = (wchar_t)pData[1 + i];
    szName[nName] = 0;

    std::vector<uint8_t> aPack(pData + 1 + nName, pData + nSize);
    FILE *pStream = fmemopen(aPack.data(), aPack.size(), "rb");
    FuzzCheck(pStream != nullptr, "fmemopen");
    Run(pStream, aPack, szName);
    fclose(pStream);

    s_pFile->Write(aPack.data(), aPack.size());
    pStream = fopen(s_pFile->Path().c_str(), "rb");
    FuzzCheck(pStream != nullptr, "cannot open the scratch file");
    Run(pStream, aPack, szName);
    fclose(pStream);
    return 0;
}
