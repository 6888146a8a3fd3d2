// Shared pieces of the rules tests: a host that records what the rules ask for, and
// helpers that put a position on the board as the rules would have left it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "game/CKaltoRules.h"
#include "game/KaltoBoard.h"
#include "tests/support/RulesEdit.h"

struct SRecordingHost : public CKaltoRulesHost
{
    struct SSound
    {
        int nGroup;
        int nIndex;
    };
    std::vector<SSound> sounds;
    struct SRemaining
    {
        int nScoreOne, nScoreTwo, nRemaining;
    };
    std::vector<SRemaining> messages;
    std::vector<bool> endings;   // true for an end by repetition
    int nPositionsPlace = -1;
    int nBackgroundPlace = -1;

    void PlaySound(int nGroup, int nIndex) override { sounds.push_back({ nGroup, nIndex }); }
    void AskRemainingSeeds(int nScoreOne, int nScoreTwo, int nRemaining) override
    {
        messages.push_back({ nScoreOne, nScoreTwo, nRemaining });
    }
    // The angles the deal drew, kept as the world keeps them; the saved game carries them.
    SKaltoBoardLook look = {};
    void SetBoardLook(int nPlace, const float *afHoleAngles, const float *afStoreAngles) override
    {
        nPositionsPlace = nPlace;
        memcpy(look.afHoleAngle, afHoleAngles, sizeof(look.afHoleAngle));
        memcpy(look.afStoreAngle, afStoreAngles, sizeof(look.afStoreAngle));
    }
    void RequestBackground(int nPlace) override { nBackgroundPlace = nPlace; }
    void GameFinished(bool bRepetition) override { endings.push_back(bRepetition); }

    int Count(int nGroup) const
    {
        int n = 0;
        for (const SSound &sound : sounds)
            n += sound.nGroup == nGroup;
        return n;
    }
};

// A rules core with its own generator and recording host.
struct SRulesFixture
{
    SRecordingHost host;
    SRandomState random;
    CKaltoFlow flow;
    CKaltoRules rules;
    SKaltoOptions options;   // the options file's settings, which the world keeps

    explicit SRulesFixture(uint32_t dwSeed = 1234) : rules(&host, &random, &flow) { SeedRandom(random, dwSeed); }

    // Puts counts and scores on the board in the await-move phase with the flags the
    // evaluation computes after the other player's move.
    void SetBoard(const std::vector<int> &counts, int nScoreOne, int nScoreTwo, bool bTurnPlayerOne)
    {
        uint8_t aSeeds[KALTO_HOLES];
        int i = 0;
        for (int n : counts)
            aSeeds[i++] = (uint8_t)n;
        SKaltoEval eval;
        KaltoEvaluate(aSeeds, !bTurnPlayerOne, eval, true);
        EditBoard(rules, [&](SKaltoStoredBoard &b) {
            for (int h = 0; h < KALTO_HOLES; ++h)
            {
                b.anSeeds[h] = aSeeds[h];
                b.abTaken[h] = 0;
                b.abPlayable[h] = eval.aPlayable[h];
                b.abCapturesNothing[h] = eval.aCapturesNothing[h];
            }
            b.anStoreSeeds[KALTO_STORE_ONE] = (uint8_t)nScoreOne;
            b.anStoreSeeds[KALTO_STORE_TWO] = (uint8_t)nScoreTwo;
            b.bTurnPlayerOne = bTurnPlayerOne;
            b.nSowOffset = 0;
        });
        SetPhase(rules, flow, KALTO_PHASE_AWAIT_MOVE);
        SetNoGameInProgress(flow, 0);
    }

    // Runs the phases until the move in progress has ended (back to await-move or over).
    void FinishMove()
    {
        for (int nGuard = 0; nGuard < 1000; ++nGuard)
        {
            if (rules.Phase() != KALTO_PHASE_SOWING && rules.Phase() != KALTO_PHASE_COLLECT)
                return;
            rules.StepPhase();
        }
    }

    std::vector<int> Counts() const
    {
        std::vector<int> counts;
        for (const SHole &hole : rules.Holes())
            counts.push_back(hole.nSeeds);
        return counts;
    }

    int Total() const
    {
        int n = rules.Stores()[0].nSeeds + rules.Stores()[1].nSeeds;
        for (const SHole &hole : rules.Holes())
            n += hole.nSeeds;
        return n;
    }
};

// A position of counts and scores with the flags the rules give it.
inline SKaltoPosition MakePosition(const std::vector<int> &counts, int nScoreOne, int nScoreTwo, bool bPlayerOne)
{
    SKaltoPosition pos = {};
    for (int i = 0; i < KALTO_HOLES; ++i)
        pos.aSeeds[i] = (uint8_t)counts[i];
    pos.aScores[0] = (uint8_t)nScoreOne;
    pos.aScores[1] = (uint8_t)nScoreTwo;
    pos.bTurnPlayerOne = bPlayerOne;
    KaltoPreparePosition(pos);
    return pos;
}
