// The reference opponent of the simulator: a plain alpha-beta search to a fixed depth, with
// the seeds captured on the line as its only measure, no transposition table and the moves in
// hole order. Matches against it measure the expert without any outside program.
#pragma once

#include "game/KaltoBoard.h"
#include "core/Random.h"

// The hole (a game hole, 0-11) the player to move plays in pos; equal best moves are drawn
// with one draw of random. pos must not be over.
int KaltoPlainChoose(const SKaltoPosition &pos, int nDepth, SRandomState &random);
