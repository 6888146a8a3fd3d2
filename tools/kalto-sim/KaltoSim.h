// kalto-sim: the rules and the computer levels on the command line, without graphics or
// sound. RunKaltoSim is the whole program; main() only passes the streams.
#pragma once

#include <cstdint>
#include <cstdio>

int RunKaltoSim(int argc, char **argv, FILE *pOut, FILE *pErr);

// Number of move sequences of exactly nDepth complete moves from the position.
uint64_t KaltoPerft(const struct SKaltoPosition &pos, int nDepth);
