// kalto-sim tune: the evaluation's weights fitted to the outcomes of self-play games.
//
// The expert plays itself from random openings; every quiet position of those games (the mover
// has no capture, more seeds are left than the tables hold) is kept with the game's result for
// its mover. A logistic model of the result, sigmoid(k * (seeds won ahead + evaluation)), is fitted
// on the positions of four games in five and judged on those of the fifth: first with the
// weights the expert has (only k fitted), then with every weight free.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "game/KaltoSearch.h"

struct SKaltoTuneOptions
{
    long nGames = 2000;
    uint32_t dwSeed = 1;
    uint64_t nNodes = 4000;     // the players' budget a move
    int nRandomPlies = 4;       // random moves that open each game
    int nThreads = 6;
    SKaltoEvalWeights weights;  // the weights the games are played and judged with first
};

struct SKaltoTuneReport
{
    size_t nTrainPositions = 0, nTestPositions = 0;
    long nGames = 0;
    double dLossBefore = 0.0, dLossAfter = 0.0, dLossRounded = 0.0;   // held-out log-loss
    double dErrorBefore = 0.0, dErrorAfter = 0.0, dErrorRounded = 0.0; // held-out mean squared error
    double adFitted[4] = {};    // the free fit's weights, in eighths of a seed
    SKaltoEvalWeights rounded;  // the same to whole eighths
};

// Plays, fits and reports; pProgress (may be null) gets the games' progress.
SKaltoTuneReport KaltoTune(const SKaltoTuneOptions &options, FILE *pProgress);
