// The check a 3DS file passes before lib3ds reads it (see Mesh3dsCheck.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// True when the chunk tree is whole and every count, name and key that lib3ds takes from it
// fits inside its chunk, and the keyframer's nodes form a tree. *pCopy (when given) gets the
// bytes lib3ds is to read: the file with its nodes unlinked, the top-level ones kept.
bool Check3dsFile(const void *pData, size_t nSize, std::vector<uint8_t> *pCopy = nullptr);
