// Input: [name length][name][pack bytes]. Looks the name up (and a fixed one), reads
// what the entry claims, and walks every entry header to the end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "pack/PackLookup.h"

namespace
{

void LookupAndRead(const wchar_t *szName, SPackEntry *pEntry)
{
    static uint8_t s_abyData[1 << 16];
    if (KFailed(PackLookup(szName, pEntry)))
        return;
    uint32_t dwLeft = pEntry->dwSize;
    while (dwLeft)
    {
        const size_t nChunk = dwLeft < sizeof(s_abyData) ? dwLeft : sizeof(s_abyData);
        const size_t nRead = fread(s_abyData, 1, nChunk, pEntry->pStream);
        if (nRead == 0)
            break;
        dwLeft -= (uint32_t)nRead;
    }
}

} // namespace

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
    if (!pStream)
        return 0;
    SPackEntry entry = {};
    entry.pStream = pStream;
    LookupAndRead(szName, &entry);
    LookupAndRead(L"touch.png", &entry);

    // Every header read moves forward by at least 8 bytes, so the walk ends.
    rewind(pStream);
    SPackItem item;
    while (!KFailed(PackReadEntry(pStream, &item)) && !KFailed(PackSkipData(pStream, item.dwSize)))
    {
    }
    fclose(pStream);
    return 0;
}
