// UTF-16 little-endian names of the mesh files and the engine's wide strings, and whole streams.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Decodes at most nUnits units (stopping at a zero unit) into szOut, which receives at most
// nMaxChars characters and a terminating zero. Surrogate pairs become one character; a lone
// surrogate is kept as it is.
void Utf16LeToWide(const uint8_t *pUnits, uint32_t nUnits, wchar_t *szOut, uint32_t nMaxChars);
// Encodes the name into exactly nUnits units, zero-padded; a longer name is cut (without a
// terminator), never in the middle of a surrogate pair.
void WideToUtf16Le(const wchar_t *szName, uint8_t *pOut, uint32_t nUnits);

// UTF-8 text (a path from a command line) as a wide string; a byte that is not UTF-8 stands for
// itself.
std::wstring Utf8ToWide(const char *sz);

// The rest of the stream, for the readers that parse a whole file in memory; false on a read error.
bool ReadRestOfStream(FILE *pStream, std::vector<uint8_t> *pBytes);
