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

// Whether this is an installed copy: the install step leaves the file "kalto.installed"
// beside the program. A copy run from its build folder has none.
bool IsInstalledCopy();
// The folder of a user's kind of files, the XDG way: the variable szVariable when it holds an
// absolute path, else szHomeRelative under the home folder; szApp and '/' are appended. False
// when no home folder is known or the path does not fit.
bool GetUserFolder(const char *szVariable, const char *szHomeRelative, const wchar_t *szApp, wchar_t *szOut,
                   size_t nOutChars);
// Creates a folder and its missing parents (new ones only for the user) and checks that files
// can be made in it; false with the reason in szReason (nReasonChars wide characters).
bool MakeWritableFolder(const wchar_t *szFolder, wchar_t *szReason, size_t nReasonChars);
