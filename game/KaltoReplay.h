// A game looked at again: the positions of a played game (its record, or the game just ended)
// and the board shown while the player steps through them. Stepping on sows the next move seed
// by seed at the pace of play and glides its captures to the store; stepping back shows the
// position before at once. It knows no screen: the world draws the board it describes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/KaltoBoard.h"
#include "game/KaltoHistory.h"

// What a step of the paced board asks to be heard (bits of CKaltoReplay::Update's result).
enum
{
    KALTO_REPLAY_DROP_ONE = 1,    // a seed fell into an empty hole or store
    KALTO_REPLAY_DROP_MANY = 2,   // ... onto others
    KALTO_REPLAY_TAKE = 4         // the move captures
};

class CKaltoReplay
{
public:
    // Room for a long game is reserved here: opening the game just ended allocates nothing.
    CKaltoReplay();

    // The game from start, its moves played in order through the rules (a repetition that ends
    // it included); a move that cannot be played ends it there. The board shows the start.
    // nPlace 0-4, nLevel the computer's (-1: between two persons). False when no move is left.
    bool Open(const SKaltoPosition &start, const uint8_t *pMoves, size_t nMoves, int nPlace, int nLevel);
    void Close() { m_bOpen = 0; }
    bool IsOpen() const { return m_bOpen != 0; }

    int Moves() const { return m_Game.Moves(); }
    // The moves played on the board shown, the move being sown counted.
    int Shown() const { return m_nShown + (m_eStage != STAGE_REST ? 1 : 0); }
    const SKaltoPosition &Position(int nMoves) const { return m_Game.Back(m_Game.Moves() - nMoves).pos; }
    int Place() const { return m_nPlace; }
    int Level() const { return m_nLevel; }

    // Right: the next move, sown from the board shown (a move being sown ends at once first).
    // Left: the position before (a move being sown is taken back). First and last positions.
    void Forward();
    void Back();
    void ShowMoves(int nMoves);

    // Paces the move being sown by the (speed-scaled) frame time; KALTO_REPLAY_* bits.
    uint32_t Update(float fFrameTime);
    bool IsSowing() const { return m_eStage == STAGE_SOW; }
    // Seeds glide to a store: every frame changes the board.
    bool IsGliding() const { return m_eStage == STAGE_COLLECT || m_eStage == STAGE_CREDIT; }
    float StepRate() const;
    float StepTimer() const { return m_fTimer; }

    // The board shown.
    int Seeds(int nHole) const { return m_aSeeds[nHole]; }
    int Score(int nStore) const { return m_anScores[nStore]; }
    // The hole being sown, KALTO_NO_HOLE at rest.
    int SownHole() const { return m_eStage == STAGE_REST ? (int)KALTO_NO_HOLE : (int)m_Move.nHole; }
    // The store (KALTO_STORE_*) a hole's seeds glide to now, -1 when they stay.
    int GlideStore(int nHole) const { return m_anGlide[nHole]; }

private:
    enum EStage
    {
        STAGE_REST,      // the position after m_nShown moves
        STAGE_SOW,       // the next move's seeds, one a step
        STAGE_COLLECT,   // its captures glide to the mover's store
        STAGE_CREDIT     // the game ends: the seeds left glide to the stores that get them
    };
    void Rest(int nMoves);
    void BeginMove();
    // After the sowing and its captures: the end-of-game credit when the position after the
    // move says so, else the rest on it.
    void EndMove();
    void Collect();

    CKaltoHistory m_Game;
    uint8_t m_bOpen = 0;
    int m_nPlace = 0;
    int m_nLevel = -1;
    int m_nShown = 0;
    EStage m_eStage = STAGE_REST;
    float m_fTimer = 0.0f;
    SKaltoMove m_Move = {};
    int m_nStep = 0;
    uint8_t m_aSeeds[KALTO_HOLES] = {};
    int m_anScores[2] = {};
    int8_t m_anGlide[KALTO_HOLES] = {};
};
