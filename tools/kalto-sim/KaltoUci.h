// The engine protocol of the Oware programs (an adapted UCI): kalto-sim uci answers it as an
// engine, kalto-sim match drives another engine through it. docs/engine-protocol.md gives the
// commands and how its moves and diagrams map onto our holes and players.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/KaltoBoard.h"
#include "game/KaltoRecord.h"
#include "game/KaltoSearch.h"

class CKaltoBook;
class CKaltoTables;

// The words of a line, split at blanks (the protocol's commands, and the move lists of review).
std::vector<std::string> KaltoWords(const std::string &strLine);

// Moves are hole letters and positions diagrams, as game records write them (game/KaltoRecord.h):
// A-F the houses of South (player one, holes 6-11) from its left, a-f those of North (player
// two, holes 0-5); "4-4-4-4-4-4-4-4-4-4-4-4-0-0-S" is the start.

// The engine: reads commands from pIn until "quit" or the end of the input. strTablesFolder is
// where "Tables <auto>" looks for tables; strBook the book "Book true" plays from (empty: none).
int KaltoUciRun(FILE *pIn, FILE *pOut, const std::string &strTablesFolder, const std::string &strBook = "");

struct SKaltoMatchOptions
{
    std::string strEngine;      // the program and its arguments, split at blanks (no shell)
    long nGames = 2;            // in pairs: each opening is played with both colours
    uint32_t dwSeed = 1;
    int nTimeMs = 100;          // the engine's time a move ("go movetime")
    SKaltoSearchLimits limits;  // the expert's budget a move (the same time unless told otherwise)
    int nRules = KALTO_RULES_KALTO;
    long nMaxMoves = 1000;
    const CKaltoTables *pTables = nullptr;   // the expert's tables (of the same rules)
    const CKaltoBook *pBook = nullptr;       // the expert's opening book (none: null)
    int nTableBits = 23;
};

// Our expert against the engine. Returns 0, or 1 when the engine could not be run or talked to
// (the reason on pErr); an illegal or missing reply loses that game for the engine.
int KaltoMatchRun(const SKaltoMatchOptions &options, FILE *pOut, FILE *pErr);
