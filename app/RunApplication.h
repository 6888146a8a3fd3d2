// The program's entry and main loop: paths, log, parameter readers, the game world, platform
// choice, the window, the message and frame loop, and the shutdown in its fixed order.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"

// 0 in every case except a failed SetParameters (the pack cannot be opened): K_FAIL.
KRESULT RunApplication(void *hInstance);

// True when the last run ended at one of the start-up failures (folder, readers, pack, devices,
// platform, window, world load), whatever RunApplication returned.
bool RunApplicationStartFailed();

// Builds the paths of the program's files from the executable's folder; false when there is none.
bool BuildPaths();

intptr_t WindowProc(KWINDOW hWnd, uint32_t message, uint32_t wParam, uint32_t lParam);

// The paths built by BuildPaths (260 wide characters each).
extern wchar_t g_szLogFile[K_MAX_PATH];
extern wchar_t g_szDataFolder[K_MAX_PATH]; // ends with '/'
extern wchar_t g_szPackFile[K_MAX_PATH];
extern wchar_t g_szHighScoreFile[K_MAX_PATH];
extern wchar_t g_szSaveGameFile[K_MAX_PATH];
extern wchar_t g_szOptionsFile[K_MAX_PATH];
// Where the options, the saved game and the high scores are kept (ends with '/'): the data
// folder of a build copy, the user's data folder for an installed copy.
extern wchar_t g_szStoredFolder[K_MAX_PATH];
// The program found the install step's mark beside it.
extern bool g_bInstalledCopy;
