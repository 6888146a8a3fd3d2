// What the rules ask of the rest of the game. CKaltoWorld implements it with its audio,
// message box and board drawing; tools and tests use CKaltoRulesHostNull or their own.
#pragma once

#include <cstdint>

constexpr uint32_t KALTO_NO_EXPERT = 0xFFFFFFFFu;

class CKaltoRulesHost
{
public:
    virtual ~CKaltoRulesHost() {}

    // Plays member nIndex of a sound group (KALTO_SOUND_*); the rules drew the index.
    virtual void PlaySound(int nGroup, int nIndex) = 0;
    // Opens the remaining-seeds question (dialog 3) on the two scores and the seeds left.
    // "YES" lets the game go on; "NO" must call CKaltoRules::FinishGame. The play phases must
    // not run while it is open.
    virtual void AskRemainingSeeds(int nScoreOne, int nScoreTwo, int nRemaining) = 0;
    // A new board is dealt on the place (as the flow has it): the host lays out its holes and
    // stores and turns each pile's picture by the angle drawn for it (a pile a hole, then the
    // two stores). The rules draw the angles so that a seeded game replays move for move.
    virtual void SetBoardLook(int nPlace, const float *afHoleAngles, const float *afStoreAngles) = 0;
    // The place's background must be loaded at the next board draw.
    virtual void RequestBackground(int nPlace) = 0;
    // The game has ended (by any path), within a frame; bRepetition when it ended because a
    // position stood for the third time.
    virtual void GameFinished(bool bRepetition) = 0;
    // The board waits for a move, after the deal or after a move that let the game go on; its
    // position is the history's last.
    virtual void AwaitingMove() {}
    // The expert level's move for the position standing now: the equal best holes as bits
    // (hole h is bit h), 0 while it is still being searched (the computer then thinks on), or
    // KALTO_NO_EXPERT where there is no expert (the hard level plays instead).
    virtual uint32_t ExpertMoves() { return KALTO_NO_EXPERT; }
};

// Does nothing: for simulations that need no sound or dialog.
class CKaltoRulesHostNull : public CKaltoRulesHost
{
public:
    void PlaySound(int, int) override {}
    void AskRemainingSeeds(int, int, int) override {}
    void SetBoardLook(int, const float *, const float *) override {}
    void RequestBackground(int) override {}
    void GameFinished(bool) override {}
};
