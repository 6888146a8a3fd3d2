// Game records: a game as plain text that people and other programs can read, tag lines in the
// manner of chess's PGN and then the moves as hole letters. docs/game-records.md gives the
// grammar; the reader replays every move, so a record it accepts is a game that can be played.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "game/KaltoBoard.h"

// A hole as a letter: A-F player one's holes 6-11 from its left, a-f player two's holes 0-5
// from its left; 0 for no hole. The reverse gives -1 for a character that names no hole.
char KaltoHoleLetter(int nHole);
int KaltoLetterHole(char c);

// A position as one line: the twelve counts of holes A-F then a-f, player one's store, player
// two's store and the player to move (S: player one, N: player two), joined by dashes. The start
// is "4-4-4-4-4-4-4-4-4-4-4-4-0-0-S".
std::string KaltoDiagram(const SKaltoPosition &pos);
// The same into a buffer of at least 48 characters; false when it is too small.
bool KaltoDiagramTo(const SKaltoPosition &pos, char *szOut, size_t nOut);
// False when the text is no diagram or its seeds do not add up to 48.
bool KaltoParseDiagram(const std::string &strText, SKaltoPosition *pPos);

struct SKaltoRecord
{
    std::vector<std::pair<std::string, std::string>> aTags; // in the order they are written
    SKaltoPosition start = {};                              // where the first move is played
    bool bDeal = true;   // start is the deal (no "Position" tag); who moves first follows the first move
    std::vector<uint8_t> aMoves;                            // holes, in the order played

    // The tag's value, or "" when the record has none.
    const std::string &Tag(const std::string &strName) const;
    void SetTag(const std::string &strName, const std::string &strValue);
};

// The text of a record: its tags (a "Position" tag when the game did not start at the deal),
// an empty line, the numbered moves and the result, wrapped at 80 columns.
std::string KaltoRecordText(const SKaltoRecord &rec);

// Reads a record and replays its moves from its start. False with *pstrWhy naming the line of
// a bad tag or the number of the first move that cannot be played ("move 12 (C): ...").
// *pEnd (when given) gets the position after the last move.
bool KaltoParseRecord(const std::string &strText, SKaltoRecord *pRec, std::string *pstrWhy,
                      SKaltoPosition *pEnd = nullptr);

// A game in progress as a record without allocating (the game writes it after every move):
// its start, its moves and the reasons it enters no high score ("NoRecord" tag, the rules'
// bits). The characters written, or 0 when the buffer is too small.
size_t KaltoFormatMoveLog(const SKaltoPosition &start, const uint8_t *pMoves, size_t nMoves, unsigned nNoRecord,
                          char *pOut, size_t nOut);

// Whether a text looks like a record rather than a list of hole numbers: a tag line, or a
// hole letter outside comments.
bool KaltoLooksLikeRecord(const std::string &strText);
