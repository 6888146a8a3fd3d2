// The window's size between runs, in its own small file beside the stored files: one line
// "WIDTHxHEIGHT", the normal (restored) size in the window system's points, and a second line
// "maximised" when the window was (files of one line, from before, read as not maximised). The
// game's own files are not touched.
#pragma once

// Reads the kept size. False when there is none: the file is missing (*pDamaged false), or it
// holds anything but a size from MIN_KEPT_SIDE to MAX_KEPT_SIDE on each side, and the second
// line or none (*pDamaged true).
bool ReadWindowSizeFile(const wchar_t *szPath, int *pWidth, int *pHeight, bool *pMaximised, bool *pDamaged);
bool WriteWindowSizeFile(const wchar_t *szPath, int nWidth, int nHeight, bool bMaximised);

constexpr int MIN_KEPT_SIDE = 100;
constexpr int MAX_KEPT_SIDE = 16384;
