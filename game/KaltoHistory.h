// The positions a game has stood in since it began (or was restored), and the holes played
// from the first of them: the repetition rule counts the positions, taking a move back returns
// to the one before, exactly as it was, and the game's record is its first position and moves.
#pragma once

#include <cstddef>
#include <vector>

#include "game/KaltoBoard.h"

enum
{
    // The occurrence of a position (counts and player to move) since the last capture that
    // ends the game: the seeds still on the board go to nobody, the captured seeds decide.
    KALTO_REPETITION_END = 3,
    // Moves a game is expected to last at most: room for them is reserved at the start.
    KALTO_RECORD_MOVES = 1024
};

// The occurrence that ends a game under nRules: under abapa a position that comes back at all
// ends it, each player taking the seeds on their side.
inline int KaltoRepetitionEnd(int nRules)
{
    return nRules == KALTO_RULES_ABAPA ? 2 : KALTO_REPETITION_END;
}

// The same board with the same player to move; scores and flags aside.
bool KaltoSamePosition(const SKaltoPosition &a, const SKaltoPosition &b);

struct SKaltoHistoryEntry
{
    SKaltoPosition pos;         // as the move left it; the first entry is where the history began
    uint8_t nOccurrence;        // times it has stood since the last capture, this time included
    uint8_t bRemainingAsked;    // the remaining-seeds question had been asked by then
};

class CKaltoHistory
{
public:
    // Room for a long game is reserved here, so that adding a move does not allocate.
    CKaltoHistory();

    // Forgets every move; pos stands once.
    void Start(const SKaltoPosition &pos, bool bRemainingAsked = false);
    // Forgets everything: the next position added starts the history.
    void Clear()
    {
        m_aEntries.clear();
        m_aPlayed.clear();
        m_aRedo.clear();
        m_aRedoPlayed.clear();
    }
    // The position a move has left; returns how often it has now stood since the last capture.
    // An empty history starts with it.
    int Add(const SKaltoPosition &pos, bool bRemainingAsked = false);
    // Forgets the last move; false (and nothing changes) when none is left.
    bool TakeBack();
    // A move chosen on the last position; the position it leaves is added when it ends (a move
    // that ends the game adds none). Ignored while the history is empty. It forgets the moves
    // that could be redone.
    void NoteMove(int nHole);
    // Becomes a copy of another history, in the room this one reserved.
    void Adopt(const CKaltoHistory &other);
    // Forgets the hole noted for a move that is not played to its end.
    void ForgetMove();
    // Puts back the move taken back last, as it stood; false when there is none to redo.
    bool Redo();
    bool CanRedo() const { return !m_aRedo.empty(); }

    // Plays nHole on the last position through KaltoPlayMove and adds the result; the
    // occurrence that ends the game under the position's rules ends it (KaltoEndByRepetition).
    // The remaining-seeds question counts as asked from the first position whose lead the seeds
    // left cannot make up. False when the hole may not be played.
    bool Play(int nHole);

    bool IsEmpty() const { return m_aEntries.empty(); }
    int Moves() const { return m_aEntries.empty() ? 0 : (int)m_aEntries.size() - 1; }
    const SKaltoHistoryEntry &Last() const { return m_aEntries.back(); }
    // The entry nBack moves before the last (0: the last), while there is one.
    const SKaltoHistoryEntry &Back(int nBack) const { return m_aEntries[m_aEntries.size() - 1 - (size_t)nBack]; }
    bool EndsByRepetition() const
    {
        return !m_aEntries.empty() && Last().nOccurrence >= KaltoRepetitionEnd(Last().pos.nRules);
    }
    // Where the history began, and the holes played since, the one being sown included.
    const SKaltoPosition &First() const { return m_aEntries.front().pos; }
    const std::vector<uint8_t> &Played() const { return m_aPlayed; }

private:
    std::vector<SKaltoHistoryEntry> m_aEntries;
    std::vector<uint8_t> m_aPlayed;
    // What was taken back, the latest last, with the holes that led there.
    std::vector<SKaltoHistoryEntry> m_aRedo;
    std::vector<uint8_t> m_aRedoPlayed;
};
