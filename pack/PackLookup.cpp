/*
 * Finds an entry by walking the pack from its first header, as no index exists: read a header,
 * compare the name, then skip the data to reach the next header. The stream position is the state
 * these steps share, so an entry's header must be read before its data is skipped. Names are
 * unscrambled by the same routine that CPackWriter scrambles them with, so both sides must be
 * built with one key.
 */
#include "pack/PackLookup.h"

#include <cstring>
#include <sys/types.h>

#ifndef KALTO_PACK_KEY
#error "KALTO_PACK_KEY (the pack's 32-bit name key) must be defined"
#endif

namespace
{

inline uint32_t ReadLE32(const uint8_t *p)
{
    // Each byte is widened before the shift; left as a signed int, a top byte of 0x80 or more
    // would overflow. Bytes 10 01 00 00 give 0x110, or 272.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

inline uint8_t LowerAscii(uint8_t c) { return (c >= 'A' && c <= 'Z') ? (uint8_t)(c + ('a' - 'A')) : c; }

} // namespace

void PackNameKey(uint8_t abyKey[4])
{
    const uint32_t dwKey = (uint32_t)(KALTO_PACK_KEY);
    for (int i = 0; i < 4; ++i)
        abyKey[i] = (uint8_t)(dwKey >> (8 * i));
}

void PackScrambleName(uint8_t *pbyName, uint32_t dwLength)
{
    uint8_t abyKey[4];
    PackNameKey(abyKey);
    for (uint32_t i = 0; i < dwLength; ++i)
        pbyName[i] ^= abyKey[i & 3];
}

KRESULT PackReadEntry(FILE *pStream, SPackItem *pItem)
{
    if (!pStream || !pItem)
        return K_FAIL;
    uint8_t abyHeader[8];
    if (fread(abyHeader, 1, sizeof(abyHeader), pStream) != sizeof(abyHeader))
        return K_FAIL;
    const uint32_t dwSize = ReadLE32(abyHeader);
    const uint32_t dwNameLength = ReadLE32(abyHeader + 4);
    if (dwNameLength > K_PACK_NAME_MAX)
        return K_FAIL;
    if (dwNameLength && fread(pItem->szName, 1, dwNameLength, pStream) != dwNameLength)
        return K_FAIL;
    PackScrambleName((uint8_t *)pItem->szName, dwNameLength);
    // The length check above keeps this zero inside szName: a 264-byte name puts it at index 264,
    // the last element.
    pItem->szName[dwNameLength] = 0;
    pItem->dwSize = dwSize;
    pItem->dwNameLength = dwNameLength;
    return K_OK;
}

KRESULT PackSkipData(FILE *pStream, uint32_t dwSize)
{
    // A seek past the end is allowed by files; the next header read then comes up
    // short, so the search still ends.
    static_assert(sizeof(off_t) >= 8, "a 32-bit data size must never seek backwards");
    return fseeko(pStream, (off_t)dwSize, SEEK_CUR) == 0 ? K_OK : K_FAIL;
}

KRESULT PackLookup(const wchar_t *szName, SPackEntry *pEntry)
{
    if (!szName || !pEntry || !pEntry->pStream)
        return K_FAIL;

    uint8_t abyWanted[K_PACK_REQUEST_MAX + 1];
    uint32_t n = 0;
    while (szName[n] && n < K_PACK_REQUEST_MAX)
    {
        abyWanted[n] = (uint8_t)(szName[n] & 0xFF);
        ++n;
    }
    // An empty name would match the first entry, whatever it is.
    if (n == 0)
        return K_FAIL;

    // Every header and the entry found must lie within the pack: a stream with no end (a
    // device) or a damaged size ends the search instead of reading on.
    FILE *pStream = pEntry->pStream;
    if (fseeko(pStream, 0, SEEK_END) != 0)
        return K_FAIL;
    const off_t nEnd = ftello(pStream);
    if (nEnd < 0 || fseeko(pStream, 0, SEEK_SET) != 0)
        return K_FAIL;

    SPackItem item;
    for (uint64_t nPos = 0; nPos + 8 <= (uint64_t)nEnd;)
    {
        if (KFailed(PackReadEntry(pStream, &item)))
            return K_FAIL;
        // The sums are 64-bit so that two 32-bit lengths cannot wrap past the end check. A 5-byte
        // name and 100 bytes of data at offset 0 give nData 13 and the next header at 113.
        const uint64_t nData = nPos + 8 + item.dwNameLength;
        if (nData + item.dwSize > (uint64_t)nEnd)
            return K_FAIL;
        if (item.dwNameLength >= n)
        {
            // Only the first n characters are compared, so a request for "map" stops at an earlier
            // "MAP2" even if "map" itself follows.
            uint32_t i = 0;
            while (i < n && LowerAscii((uint8_t)item.szName[i]) == LowerAscii(abyWanted[i]))
                ++i;
            if (i == n)
            {
                pEntry->dwSize = item.dwSize;
                uint32_t k = 0;
                for (; szName[k] && k < K_MAX_PATH - 1; ++k)
                    pEntry->szName[k] = szName[k];
                pEntry->szName[k] = 0;
                return K_OK;
            }
        }
        if (KFailed(PackSkipData(pStream, item.dwSize)))
            return K_FAIL;
        nPos = nData + item.dwSize;
    }
    return K_FAIL;
}
