// Shared by the stored-file harnesses: the input is handed to the readers as the file's bytes.
#pragma once

#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "game/CKaltoRules.h"

inline void Check(bool bCondition)
{
    if (!bCondition)
        __builtin_trap();
}
