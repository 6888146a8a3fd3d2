// The window's size between runs, in its own small file beside the stored files: one line
// "WIDTHxHEIGHT" in the window system's points. The game's own files are not touched.
#pragma once

// Reads the kept size. False when there is none: the file is missing (*pDamaged false), or it
// holds anything but a size from MIN_KEPT_SIDE to MAX_KEPT_SIDE on each side (*pDamaged true).
bool ReadWindowSizeFile(const wchar_t *szPath, int *pWidth, int *pHeight, bool *pDamaged);
bool WriteWindowSizeFile(const wchar_t *szPath, int nWidth, int nHeight);

constexpr int MIN_KEPT_SIDE = 100;
constexpr int MAX_KEPT_SIDE = 16384;
