// kalto-sim book: the opening book built by the expert's own search, position by position, the
// shallowest first.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "game/KaltoSearch.h"

class CKaltoBook;
class CKaltoTables;

struct SKaltoBookBuild
{
    int nPlies = 10;           // positions reached in at most this many plies from the start
    int nFreePlies = 2;        // every move of the first plies (openings that begin at random)
    int nMarginSeeds = 2;      // beyond them, moves that give away at most this much along the line
    size_t nMaxPositions = 3000;
    SKaltoSearchLimits limits; // each position's search (one thread each)
    int nThreads = 6;          // positions searched at once
    const CKaltoTables *pTables = nullptr;
    int nTableBits = 20;       // each thread's transposition table
    int nRules = 0;
};

// False with a message when a search cannot be set up; pProgress (may be null) gets progress and
// the time left.
bool KaltoBuildBook(const SKaltoBookBuild &build, CKaltoBook &book, FILE *pProgress, std::string &strError);
