// The TrueType font held in the program (generated from a system font at build time).
#pragma once
#include <cstdint>

extern const uint8_t g_abEmbeddedFont[];
extern const uint32_t g_dwEmbeddedFontSize;
