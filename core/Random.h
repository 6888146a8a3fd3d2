// MT19937 generator kept inside the world context (and usable on its own by the rules core).
#pragma once
#include <cstdint>

struct SRandomState
{
    uint32_t m_aMT[624];
    uint16_t m_wMTIndex;
};

// Seed 0 takes a seed from the tick count through the C library generator.
void SeedRandom(SRandomState &state, uint32_t dwSeed);
// The seed that seed 0 takes, from a given tick count.
void SeedRandomFromTicks(SRandomState &state, uint32_t dwTicks);
uint32_t Random(SRandomState &state);
// Random index below n: trunc(r * n * 2^-32).
inline uint32_t RandomBelow(SRandomState &state, uint32_t n)
{
    return (uint32_t)(((uint64_t)Random(state) * n) >> 32);
}
