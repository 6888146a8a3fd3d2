/*
 * Implements the MT19937 generator on a state the caller owns. Seeding fills the 624 words, and
 * Random hands them out one by one, renewing the whole block when it is used up. Equal non-zero
 * seeds give equal sequences.
 */
#include "core/Random.h"

#include <cstdlib>
#include <ctime>

namespace
{
uint32_t TickCount()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000u + ts.tv_nsec / 1000000);
}
} // namespace

void SeedRandomFromTicks(SRandomState &state, uint32_t dwTicks)
{
    // Also reseeds the C library's process-wide rand sequence.
    srand(dwTicks);
    const uint32_t dwSeed = (uint32_t)rand();
    // Zero is replaced by 1 because SeedRandom would take it as a request for a tick-based seed.
    SeedRandom(state, dwSeed ? dwSeed : 1u);
}

void SeedRandom(SRandomState &state, uint32_t dwSeed)
{
    if (dwSeed == 0)
    {
        srand(TickCount());
        dwSeed = (uint32_t)rand();
    }
    state.m_aMT[0] = dwSeed;
    for (uint32_t i = 1; i < 624; ++i)
        state.m_aMT[i] = 1812433253u * (state.m_aMT[i - 1] ^ (state.m_aMT[i - 1] >> 30)) + i;
    // Marks the block as used up, so the first Random call renews it before drawing.
    state.m_wMTIndex = 624;
}

uint32_t Random(SRandomState &state)
{
    uint32_t *mt = state.m_aMT;
    if (state.m_wMTIndex >= 624)
    {
        // Works in place and in order: from i = 227 on, the word 397 places ahead wraps round to
        // one already renewed in this pass.
        for (int i = 0; i < 624; ++i)
        {
            uint32_t y = (mt[i] & 0x80000000u) | (mt[(i + 1) % 624] & 0x7FFFFFFFu);
            mt[i] = mt[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
        }
        state.m_wMTIndex = 0;
    }
    uint32_t y = mt[state.m_wMTIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}
