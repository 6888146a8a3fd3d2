// Shared by the stored-file harnesses: the input is handed to the loaders as an open stream.
#pragma once

#include <cstdint>
#include <cstdio>

#include "fuzz/FuzzSupport.h"
#include "game/CKaltoRules.h"

inline FILE *OpenInput(const uint8_t *pData, size_t nSize)
{
    // fmemopen refuses an empty buffer; the loaders treat a missing stream as an empty file.
    return nSize ? fmemopen(const_cast<uint8_t *>(pData), nSize, "rb") : nullptr;
}

inline void Check(bool bCondition)
{
    if (!bCondition)
        __builtin_trap();
}
