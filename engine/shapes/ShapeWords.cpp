/*
 * Turns text into the raw 32 bits of one construction word, writing the result only after the
 * whole text is accepted.
 */
#include "engine/shapes/ShapeWords.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

bool ShapeWordFromText(char cKind, const char *sz, uint32_t *pWord)
{
    char *pEnd = nullptr;
    // Success does not reset errno, so an ERANGE left by an earlier call would reject good text.
    errno = 0;
    if (cKind == 'f')
    {
        const float f = strtof(sz, &pEnd);
        // nan and inf are read by strtof too; no shape is made of them.
        if (!*sz || *pEnd || errno == ERANGE || !std::isfinite(f))
            return false;
        memcpy(pWord, &f, sizeof(f));
        return true;
    }
    if (*sz == '-' || *sz == '+')
        return false;
    const bool bHex = strncmp(sz, "0x", 2) == 0 || strncmp(sz, "0X", 2) == 0;
    if (cKind == 'c' && !bHex)
        return false;
    // The base is explicit, so 010 reads as ten, not as octal eight.
    const unsigned long long n = strtoull(sz, &pEnd, bHex ? 16 : 10);
    if (!*sz || *pEnd || errno == ERANGE || n > 0xFFFFFFFFull)
        return false;
    *pWord = (uint32_t)n;
    return true;
}
