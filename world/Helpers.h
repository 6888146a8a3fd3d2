// Small helpers every subsystem uses: float trigonometry, wide-string conversions, paths.
#pragma once
#include <cstddef>

float SinF(float f);
float CosF(float f);
float TanF(float f);
float AtanF(float f);

// Decimal value of a wide string (narrowed to at most 259 characters first).
double WideToDouble(const wchar_t *sz);
// Keeps the low byte of each character; the output is always terminated (nOutChars > 0).
void NarrowString(const wchar_t *sz, char *szOut, size_t nOutChars);
// What follows the last backslash, else the last slash, else the whole string.
const wchar_t *FileNamePart(const wchar_t *szPath);
// The running program's folder, without a trailing separator; false when there is none.
bool GetProgramFolder(wchar_t *szOut, size_t nOutChars);

#include <cstdio>
// fopen for a wide path (passed to the C library as UTF-8).
FILE *WideFopen(const wchar_t *szPath, const char *szMode);
