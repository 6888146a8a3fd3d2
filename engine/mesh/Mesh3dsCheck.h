// The check a 3DS file passes before lib3ds reads it (see Mesh3dsCheck.cpp).
#pragma once
#include <cstddef>

// True when the chunk tree is whole and every count, name and key that lib3ds takes from it
// fits inside its chunk.
bool Check3dsFile(const void *pData, size_t nSize);
