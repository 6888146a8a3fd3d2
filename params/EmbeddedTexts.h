// The two parameter texts held inside the program (generated from params/world.txt
// and params/game.txt at build time, byte for byte; no terminating zero is counted).
#pragma once
#include <cstdint>

// Engine settings: window, camera, lights, fog, colours, gamma, point sprites, shadows.
extern const char g_szWorldParams[];
extern const uint32_t g_dwWorldParamsSize;

// The game's file names of pictures and sounds, and its speed factor.
extern const char g_szGameParams[];
extern const uint32_t g_dwGameParamsSize;
