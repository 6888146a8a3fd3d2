// Lookup of named entries in the resource pack.
//
// The pack is a plain run of entries from offset 0 to the end of the file, each:
//   D (4 bytes, little-endian): data size
//   L (4 bytes, little-endian): name length
//   L bytes of name, XORed with the name key (byte i with key byte i mod 4,
//     the key's bytes least significant first); no terminating zero
//   D bytes of data, stored as they are
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/KTypes.h"
#include "core/WorldTypes.h"

// The stored name may be at most this long; a longer one ends every search.
constexpr uint32_t K_PACK_NAME_MAX = 264;
// Requested names are cut to this many characters.
constexpr uint32_t K_PACK_REQUEST_MAX = K_MAX_PATH - 1;

// The 4-byte name key in memory order.
void PackNameKey(uint8_t abyKey[4]);
// Scrambles or unscrambles (the same operation) dwLength name bytes in place.
void PackScrambleName(uint8_t *pbyName, uint32_t dwLength);

// Finds the first entry, in file order, whose stored name begins with szName
// (ASCII letters compared case-insensitively) in pEntry->pStream. On K_OK, dwSize
// holds the entry's data size, szName the requested name, and the stream stands at
// the entry's first data byte; read at most dwSize bytes and do not close it.
// On K_FAIL the entry is unchanged and the stream position is unspecified.
// An empty name finds nothing.
KRESULT PackLookup(const wchar_t *szName, SPackEntry *pEntry);

// One entry header as read by PackReadEntry.
struct SPackItem
{
    uint32_t dwSize;         // D
    uint32_t dwNameLength;   // L
    char szName[K_PACK_NAME_MAX + 1]; // unscrambled, zero added (names may hold zeros)
};

// Reads the entry header at the stream's position and leaves the stream at its
// data. K_FAIL at the end of the pack, on a truncated header or name, or on a name
// longer than K_PACK_NAME_MAX.
KRESULT PackReadEntry(FILE *pStream, SPackItem *pItem);
// Moves past the data of the entry just read (a relative seek of dwSize bytes).
KRESULT PackSkipData(FILE *pStream, uint32_t dwSize);
