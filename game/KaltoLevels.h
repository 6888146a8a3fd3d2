// The computer's three levels. Each reads the counts and flags of the twelve holes, plays
// holes 0-5 (player two's side) and leaves the board untouched; the only random draws are
// those of the world's generator passed in, one per choice.
#pragma once

#include "game/KaltoTypes.h"
#include "core/Random.h"

int ChooseMoveEasy(const SHole aHoles[KALTO_HOLES], SRandomState &random);
int ChooseMoveMedium(const SHole aHoles[KALTO_HOLES], SRandomState &random);
int ChooseMoveHard(const SHole aHoles[KALTO_HOLES], SRandomState &random);
// The level of nDifficulty (0 easy, 1 medium, 2 hard); any other value gives hole 0.
int ChooseMove(int nDifficulty, const SHole aHoles[KALTO_HOLES], SRandomState &random);

// A random index below n from one draw (n > 0).
inline int RandomIndex(SRandomState &random, int n)
{
    uint32_t k = RandomBelow(random, (uint32_t)n);
    return (int)(k < (uint32_t)n ? k : (uint32_t)n - 1);
}
