// A position of a game with the moves played on it, as an engine keeps its position: its data
// are its own, and it changes by two verbs only, a move played and the last move taken back.
// It reads and writes the diagrams of the engine protocol and of the game records, and counts
// the move tree below it (perft). The search keeps its own fast board; this is the position the
// rules and the tools reason about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/KaltoBoard.h"

class CKaltoPosition
{
public:
    // The start of a game under nRules: four seeds in each hole, player one (South) to move.
    explicit CKaltoPosition(int nRules = KALTO_RULES_KALTO);
    // A position as the rules left it, flags and all.
    explicit CKaltoPosition(const SKaltoPosition &pos);

    // Plays a hole completely under the position's rules; false, changing nothing, when the
    // player to move may not play it. bAllFlags also flags the void captures of the side that
    // moved, as the board of a game shows them.
    bool Play(int nHole, bool bAllFlags = false);
    // Takes the last move played back; false when none was played.
    bool TakeBack();
    int Moves() const { return (int)m_aBefore.size(); }
    // Room for nMoves moves played, so that playing them does not allocate.
    void Reserve(int nMoves) { m_aBefore.reserve((size_t)nMoves); }

    const SKaltoPosition &Get() const { return m_Pos; }
    bool IsOver() const { return m_Pos.bOver != 0; }
    bool CanPlay(int nHole) const { return KaltoCanPlay(m_Pos, nHole); }

    // The diagram ("4-4-4-4-4-4-4-4-4-4-4-4-0-0-S" at the start).
    std::string Text() const;
    // The position of a diagram under nRules, no moves played; false with the reason when the
    // text is no diagram of a real position.
    static bool FromText(const std::string &strText, CKaltoPosition *pPosition, std::string *pstrWhy = nullptr,
                         int nRules = KALTO_RULES_KALTO);

    // The positions nDepth moves below this one (1 at depth 0; an ended game has none below).
    uint64_t Perft(int nDepth);

private:
    SKaltoPosition m_Pos;
    std::vector<SKaltoPosition> m_aBefore;   // the position before each move played
};
