// The English catalogue held in the program (compiled from po/en.po at build time).
#pragma once
#include <cstdint>

extern const uint8_t g_abEnglishCatalog[];
extern const uint32_t g_dwEnglishCatalogSize;
