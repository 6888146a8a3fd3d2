/*
 * Replays a played game on a display board kept apart from the game's own positions. Open plays
 * the moves into m_Game, and Rest copies one of its positions into m_aSeeds and m_anScores.
 * Forward starts a sowing, which Update carries through the sow, collect and credit stages until
 * Rest takes the next position. A stage can be cut short at any point, because Rest rebuilds the
 * display from the history instead of undoing steps.
 */
#include "game/KaltoReplay.h"

#include <cstring>

#include "game/CKaltoRules.h"

CKaltoReplay::CKaltoReplay() { std::memset(m_anGlide, -1, sizeof(m_anGlide)); }

bool CKaltoReplay::Open(const SKaltoPosition &start, const uint8_t *pMoves, size_t nMoves, int nPlace, int nLevel)
{
    SKaltoPosition first = start;
    KaltoPreparePosition(first);
    m_Game.Start(first);
    for (size_t k = 0; k < nMoves && m_Game.Play(pMoves[k]); ++k)
    {
    }
    m_nPlace = nPlace >= 0 && nPlace < 5 ? nPlace : 0;
    m_nLevel = nLevel;
    // Comes after the moves are played: Rest clamps to Moves() and Position counts back from the
    // last one. It also drops a stage left from an earlier replay.
    Rest(0);
    m_bOpen = m_Game.Moves() > 0;
    return m_bOpen != 0;
}

void CKaltoReplay::Rest(int nMoves)
{
    // Back at the start asks for -1 and gets 0; a count past the end gets the last position.
    m_nShown = nMoves < 0 ? 0 : nMoves > Moves() ? Moves() : nMoves;
    m_eStage = STAGE_REST;
    m_fTimer = 0.0f;
    const SKaltoPosition &pos = Position(m_nShown);
    std::memcpy(m_aSeeds, pos.aSeeds, sizeof(m_aSeeds));
    m_anScores[0] = pos.aScores[0];
    m_anScores[1] = pos.aScores[1];
    std::memset(m_anGlide, -1, sizeof(m_anGlide));
}

void CKaltoReplay::BeginMove()
{
    const SKaltoPosition &pos = Position(m_nShown);
    if (m_nShown >= Moves() ||
        !KaltoMoveSteps(pos.aSeeds, m_Game.Played()[(size_t)m_nShown], pos.bTurnPlayerOne != 0, m_Move))
        return;
    m_eStage = STAGE_SOW;
    m_nStep = 0;
    m_fTimer = 0.0f;
}

void CKaltoReplay::Forward()
{
    // m_nShown rises only through Rest, so the move under way is ended by resting one further
    // before the next begins.
    if (m_eStage != STAGE_REST)
        Rest(m_nShown + 1);
    BeginMove();
}

// During a move m_nShown still counts only the moves before it, so resting there takes the move
// back.
void CKaltoReplay::Back() { Rest(m_eStage != STAGE_REST ? m_nShown : m_nShown - 1); }

void CKaltoReplay::ShowMoves(int nMoves) { Rest(nMoves); }

float CKaltoReplay::StepRate() const
{
    switch (m_eStage)
    {
    case STAGE_SOW:
        return CKaltoRules::RATE_SOW;
    case STAGE_COLLECT:
    case STAGE_CREDIT:
        return CKaltoRules::RATE_COLLECT;
    default:
        return 0.0f;
    }
}

uint32_t CKaltoReplay::Update(float fFrameTime)
{
    const float fRate = StepRate();
    if (fRate == 0.0f)
        return 0;
    m_fTimer += fFrameTime * fRate;
    if (m_fTimer <= 1.0f)
        return 0;
    // The excess is dropped, so a long frame still makes one step only.
    m_fTimer = 0.0f;
    if (m_eStage != STAGE_SOW)
    {
        // The gliding seeds reach their stores, as the collect step of play puts them there.
        Collect();
        if (m_eStage == STAGE_COLLECT)
            EndMove();
        else
            Rest(m_nShown + 1);
        return KALTO_REPLAY_DROP_MANY;
    }
    const SKaltoStep &step = m_Move.aSteps[m_nStep++];
    --m_aSeeds[m_Move.nHole];
    // Read before the seed is added: a hole holding 0 gives DROP_ONE, one holding 3 gives
    // DROP_MANY.
    const uint32_t dwHeard = m_aSeeds[step.nHole] ? KALTO_REPLAY_DROP_MANY : KALTO_REPLAY_DROP_ONE;
    ++m_aSeeds[step.nHole];
    if (m_nStep < m_Move.nSown)
        return dwHeard;
    // Sown: its captures glide to the mover's store.
    bool bTakes = false;
    for (int k = m_Move.nSown; k < m_Move.nSteps; ++k)
        if (m_Move.aSteps[k].nKind == KALTO_STEP_TAKE)
        {
            m_anGlide[m_Move.aSteps[k].nHole] = (int8_t)(m_Move.bMoverPlayerOne ? KALTO_STORE_ONE : KALTO_STORE_TWO);
            bTakes = true;
        }
    if (bTakes)
    {
        m_eStage = STAGE_COLLECT;
        return dwHeard | KALTO_REPLAY_TAKE;
    }
    EndMove();
    return dwHeard;
}

void CKaltoReplay::Collect()
{
    for (int i = 0; i < KALTO_HOLES; ++i)
        if (m_anGlide[i] >= 0)
        {
            m_anScores[m_anGlide[i]] += m_aSeeds[i];
            m_aSeeds[i] = 0;
            m_anGlide[i] = -1;
        }
}

void CKaltoReplay::EndMove()
{
    // A move that ends the game leaves the seeds on the board to the stores its rules give
    // them to: those of one store glide there, those of both each to its side's owner.
    const SKaltoPosition &after = Position(m_nShown + 1);
    // The captures are already in m_anScores here, so a store still higher in the next position
    // gains from the end of the game.
    const bool abGains[2] = {after.aScores[0] > m_anScores[0], after.aScores[1] > m_anScores[1]};
    bool bCredit = false;
    for (int i = 0; i < KALTO_HOLES; ++i)
        if (m_aSeeds[i] && !after.aSeeds[i] && (abGains[0] || abGains[1]))
        {
            const int nOwner = KaltoOnSide(i, true) ? KALTO_STORE_ONE : KALTO_STORE_TWO;
            m_anGlide[i] = (int8_t)(abGains[0] && abGains[1] ? nOwner : abGains[0] ? KALTO_STORE_ONE : KALTO_STORE_TWO);
            bCredit = true;
        }
    if (!bCredit)
    {
        Rest(m_nShown + 1);
        return;
    }
    m_eStage = STAGE_CREDIT;
    m_fTimer = 0.0f;
}
