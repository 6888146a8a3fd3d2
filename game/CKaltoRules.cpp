/*
 * Plays a game on the board as a machine of timed phases: UpdatePhase gathers frame time, and
 * StepPhase then does one small step, such as dealing one hole, sowing one seed or emptying the
 * captured holes. Sowing and collecting both finish in EndTurn, which evaluates the board and then
 * ends the game, collects a starvation or passes the turn and records the position. The holes and
 * stores are the board as it is being animated, while m_Position stands at the last whole position
 * and m_History at the recorded ones. Taking back, redoing and restoring rewrite the animated
 * board and m_Position together.
 */
#include "game/CKaltoRules.h"

#include <cstring>
#include <cwchar>

#include "game/KaltoBoard.h"
#include "game/KaltoLevels.h"

namespace
{
const int g_anSoundGroupSize[KALTO_SOUND_GROUPS] = { 6, 6, 3, 1, 1 };
} // namespace

CKaltoRules::CKaltoRules(CKaltoRulesHost *pHost, SRandomState *pRandom, CKaltoFlow *pFlow)
    : m_pHost(pHost), m_pRandom(pRandom), m_pFlow(pFlow)
{
    memset(m_aHoles, 0, sizeof(m_aHoles));
    memset(m_aStores, 0, sizeof(m_aStores));
    m_bTurnPlayerOne = 0;
    m_nSelectedHole = KALTO_NO_HOLE;
    m_nSowOffset = 0;
    m_fStepTimer = 0.0f;
    m_nPhase = KALTO_PHASE_NONE;
    m_bRemainingAsked = 0;
    m_bNoRecord = 0;
    m_bRepetitionEnd = 0;
    m_nNewRecord = KALTO_NO_RECORD;
    m_bMoveReady = 0;
    m_nRules = KALTO_RULES_KALTO;
    m_nNewGameRules = KALTO_RULES_KALTO;
    m_Position.Reserve(KALTO_RECORD_MOVES);
    // Reads the holes, stores, phase, selected hole and rules, so it comes after they are set.
    TakeBoard();
    ResetHighScores();
}

void CKaltoRules::PlayRandomSound(int nGroup)
{
    if (nGroup < 0 || nGroup >= KALTO_SOUND_GROUPS)
        return;
    int nSize = g_anSoundGroupSize[nGroup];
    int nIndex = nSize > 1 ? RandomIndex(*m_pRandom, nSize) : 0;
    // The index is drawn even when quiet, so the generator goes through the same sequence with and
    // without sound, and later draws such as the computer's moves do not change.
    if (!m_bQuiet)
        m_pHost->PlaySound(nGroup, nIndex);
}

float CKaltoRules::RandomAngle()
{
    // Scales a draw to a turn of the circle in radians: 2147483648, half of the range, gives pi.
    return (float)(Random(*m_pRandom) * (6.283185307179586 / 4294967296.0));
}

bool CKaltoRules::CoinToss()
{
    // A draw of 2147483648 gives exactly 0.5 and counts as false; 2147483649 is the first that
    // gives true.
    return Random(*m_pRandom) * (1.0 / 4294967296.0) > 0.5;
}

// Player one owns the upper holes, from KALTO_SIDE_HOLES on, and player two the lower ones. In a
// game against the computer the person is player one.
bool CKaltoRules::PlayerOneSideEmpty() const
{
    for (int i = KALTO_SIDE_HOLES; i < KALTO_HOLES; ++i)
        if (m_aHoles[i].nSeeds)
            return false;
    return true;
}

bool CKaltoRules::PlayerTwoSideEmpty() const
{
    for (int i = 0; i < KALTO_SIDE_HOLES; ++i)
        if (m_aHoles[i].nSeeds)
            return false;
    return true;
}

// Empties the board and leaves the filling to StepDeal, one hole a step. The place must already be
// chosen in the flow, as the background and the look of the board are requested from it here.
void CKaltoRules::NewGame()
{
    // The piles' angles come first from the generator, then the coin toss.
    float afHoleAngles[KALTO_HOLES], afStoreAngles[2];
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        SHole &hole = m_aHoles[i];
        hole.nSeeds = 0;
        hole.bTaken = 0;
        hole.bPlayable = 1;
        hole.bCapturesNothing = 0;
        afHoleAngles[i] = RandomAngle();
    }
    for (int i = 0; i < 2; ++i)
    {
        m_aStores[i].nSeeds = 0;
        m_aStores[i].bSideEmpty = 0;
        afStoreAngles[i] = RandomAngle();
    }
    m_bRemainingAsked = 0;
    m_bNoRecord = 0;
    m_bRepetitionEnd = 0;
    m_History.Clear();
    m_bResumePending = 0;
    m_bMoveReady = 0;
    // The rules chosen for new games take effect here, so a change of that choice does not touch a
    // game already being played.
    m_nRules = m_nNewGameRules;
    m_bTurnPlayerOne = CoinToss();
    m_nSelectedHole = KALTO_NO_HOLE;
    // The deal uses the sowing offset as the index of the next hole to fill.
    m_nSowOffset = 0;
    m_fStepTimer = 0.0f;
    m_nNewRecord = KALTO_NO_RECORD;
    m_nPhase = KALTO_PHASE_DEAL;
    TakeBoard();
    m_pHost->RequestBackground(m_pFlow->Place());
    m_pHost->SetBoardLook(m_pFlow->Place(), afHoleAngles, afStoreAngles);
}

// Makes m_Move hold the complete move from the selected hole, ready to continue at the seed that
// comes next. False means there is nothing to sow: no hole is selected, it is empty, or no board
// before the sowing can be found that leads to this one.
bool CKaltoRules::PrepareMove()
{
    const int s = m_nSelectedHole;
    if (s >= KALTO_HOLES || m_aHoles[s].nSeeds == 0)
        return false;
    // The prepared move is kept only if hole, mover and progress all agree. With 3 seeds sown, the
    // step at index 2 must be the one that left the present offset, and the move must still have a
    // fourth seed.
    const int nSown = KaltoSeedsSown(m_nSowOffset);
    // The move prepared when its hole was chosen, while it is still the one on the board.
    if (m_bMoveReady && m_Move.nHole == s && m_Move.bMoverPlayerOne == m_bTurnPlayerOne && nSown < m_Move.nSown &&
        (nSown == 0 || m_Move.aSteps[nSown - 1].nOffset == m_nSowOffset))
        return true;
    // Otherwise (a restored sowing) from the board on which the hole was chosen.
    uint8_t aSeeds[KALTO_HOLES], aBefore[KALTO_HOLES];
    for (int i = 0; i < KALTO_HOLES; ++i)
        aSeeds[i] = m_aHoles[i].nSeeds;
    m_bMoveReady = KaltoBoardBeforeSowing(aSeeds, s, m_nSowOffset, aBefore) &&
                   KaltoMoveSteps(aBefore, s, m_bTurnPlayerOne != 0, m_Move);
    return m_bMoveReady;
}

// The steps after the last sown seed hold the captures: with 5 seeds sown and 7 steps, those at
// index 5 and 6 are looked at. Holes are only marked here and keep their seeds until StepCollect
// empties them. The move must still be ready, so this runs before m_bMoveReady is cleared.
bool CKaltoRules::MarkCaptures()
{
    if (!m_bMoveReady)
        return false;
    bool bMarked = false;
    for (int k = m_Move.nSown; k < m_Move.nSteps; ++k)
        if (m_Move.aSteps[k].nKind == KALTO_STEP_TAKE)
        {
            m_aHoles[m_Move.aSteps[k].nHole].bTaken = 1;
            bMarked = true;
        }
    return bMarked;
}

// Expects m_bTurnPlayerOne to be still the player who has just moved; the flags it sets are for
// the opponent's turn. True means the game is over. A starvation returns false with the phase set
// to collect, which EndTurn tells apart from a normal turn by that phase.
bool CKaltoRules::EvaluateBoard()
{
    uint8_t aSeeds[KALTO_HOLES];
    for (int i = 0; i < KALTO_HOLES; ++i)
        aSeeds[i] = m_aHoles[i].nSeeds;
    SKaltoEval eval;
    int nOutcome = KaltoEvaluate(aSeeds, m_bTurnPlayerOne != 0, eval, true);
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        m_aHoles[i].bPlayable = eval.aPlayable[i];
        m_aHoles[i].bCapturesNothing = eval.aCapturesNothing[i];
    }
    m_aStores[KALTO_STORE_ONE].bSideEmpty = eval.bSideEmptyOne;
    m_aStores[KALTO_STORE_TWO].bSideEmpty = eval.bSideEmptyTwo;
    if (nOutcome == KALTO_EVAL_OVER)
        return true;

    if (nOutcome == KALTO_EVAL_STARVE_ONE || nOutcome == KALTO_EVAL_STARVE_TWO)
    {
        for (int i = 0; i < KALTO_HOLES; ++i)
            if (m_aHoles[i].nSeeds)
            {
                m_aHoles[i].bTaken = 1;
                PlayRandomSound(KALTO_SOUND_TAKE);
            }
        m_nPhase = KALTO_PHASE_COLLECT;
        // EndTurn inverts this, so the collect step credits the player the rules give the seeds
        // to: ours the player whose side is empty, abapa the one whose side holds them.
        m_bTurnPlayerOne = KaltoStarveCredit(aSeeds, nOutcome, m_nRules, true) > 0 ? 0 : 1;
        // Not over yet, since the seeds have still to reach a store. If player one is credited,
        // the turn is 0 here, EndTurn makes it 1, and StepCollect pays store one.
        return false;
    }

    int a = m_aStores[KALTO_STORE_ONE].nSeeds;
    int b = m_aStores[KALTO_STORE_TWO].nSeeds;
    int nRemaining = KALTO_SEEDS - a - b;
    int nLead = a > b ? a - b : b - a;
    // With stores of 30 and 12 the lead is 18, so the question comes once fewer than 18 seeds
    // remain. At exactly 18 the player behind could still draw level. The flag is set even when
    // quiet, so the history records the same state either way, and it keeps the question from
    // coming back each turn.
    if (nRemaining < nLead && !m_bRemainingAsked)
    {
        m_bRemainingAsked = 1;
        if (!m_bQuiet)
            m_pHost->AskRemainingSeeds(a, b, nRemaining);
    }
    return false;
}

// Called with the phase already back at awaiting a move and the turn not yet passed. EvaluateBoard
// may change the phase to collect, and then StepCollect calls this a second time after emptying
// the board.
void CKaltoRules::EndTurn()
{
    if (EvaluateBoard())
    {
        // Must come before FinishGame, which clears the selected hole that SettleMove plays on
        // m_Position.
        SettleMove();
        FinishGame();
    }
    else
    {
        m_bTurnPlayerOne = !m_bTurnPlayerOne;
        // A starvation is collected first and ends the game.
        if (m_nPhase == KALTO_PHASE_AWAIT_MOVE)
        {
            // Brings m_Position past the move first, because RecordPosition takes the position
            // from there.
            SettleMove();
            RecordPosition();
        }
    }
}

namespace
{
bool SameBoardAndScores(const SKaltoPosition &a, const SKaltoPosition &b)
{
    return KaltoSamePosition(a, b) && a.aScores[0] == b.aScores[0] && a.aScores[1] == b.aScores[1];
}
} // namespace

// Enters the new position in the history and either tells the host that a move is awaited or ends
// the game by repetition. Add returns a count that is compared with the limit of the rules being
// played.
void CKaltoRules::RecordPosition()
{
    bool bEnds;
    // A game restored in a sowing takes its moves back when the board is the one they lead to.
    if (m_bResumePending && m_History.IsEmpty() && SameBoardAndScores(m_Resumed.Last().pos, Position().Get()))
    {
        m_History.Adopt(m_Resumed);
        // Joined to the present flags, so a reason gathered since the restore is not lost.
        m_bNoRecord |= m_bResumedNoRecord;
        bEnds = m_History.EndsByRepetition();
    }
    else
        bEnds = m_History.Add(Position().Get(), m_bRemainingAsked != 0) >= KaltoRepetitionEnd(m_nRules);
    // The restored log gets one chance, at the first position after the restore; if the boards
    // differ there it is dropped and the history goes on by itself.
    m_bResumePending = 0;
    if (!bEnds)
    {
        m_pHost->AwaitingMove();
        return;
    }
    m_bRepetitionEnd = 1;
    SKaltoPosition pos = Position().Get();
    KaltoEndByRepetition(pos);
    // KaltoEndByRepetition works on a copy, so its seeds and scores are carried back to the
    // animated board before the stores are compared in FinishGame.
    for (int i = 0; i < KALTO_HOLES; ++i)
        m_aHoles[i].nSeeds = pos.aSeeds[i];
    m_aStores[KALTO_STORE_ONE].nSeeds = pos.aScores[0];
    m_aStores[KALTO_STORE_TWO].nSeeds = pos.aScores[1];
    TakeBoard();
    FinishGame();
}

// Enters the game-over phase once; a second call finds that phase and returns. The high score
// comes before the host is told, so a new record is already in the table by then.
void CKaltoRules::FinishGame()
{
    // A question still waiting may be answered after the game has ended.
    if (!IsPlayPhase() || m_nPhase == KALTO_PHASE_GAME_OVER)
        return;
    m_nPhase = KALTO_PHASE_GAME_OVER;
    m_pFlow->EndGame();
    m_nSelectedHole = KALTO_NO_HOLE;
    // Needs a clear win of player one against the computer: a draw enters nothing, nor does a game
    // in which a m_bNoRecord bit was set.
    if (m_pFlow->OnePlayer() && !m_bNoRecord &&
        m_aStores[KALTO_STORE_ONE].nSeeds > m_aStores[KALTO_STORE_TWO].nSeeds)
        AddHighScore();
    // The host keeps the game's record from its history.
    m_pHost->GameFinished(m_bRepetitionEnd != 0);
    // Must stay after GameFinished, which would otherwise find an empty history.
    m_History.Clear();
}

// Copies the animated board as it stands, even in the middle of a sowing. Whether the game is over
// is not filled in, so SettleMove treats that case by itself.
SKaltoPosition CKaltoRules::BoardPosition() const
{
    SKaltoPosition pos = {};
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        pos.aSeeds[i] = m_aHoles[i].nSeeds;
        pos.aPlayable[i] = m_aHoles[i].bPlayable;
        pos.aCapturesNothing[i] = m_aHoles[i].bCapturesNothing;
    }
    pos.aScores[0] = m_aStores[KALTO_STORE_ONE].nSeeds;
    pos.aScores[1] = m_aStores[KALTO_STORE_TWO].nSeeds;
    pos.bTurnPlayerOne = m_bTurnPlayerOne;
    pos.nRules = m_nRules;
    return pos;
}

void CKaltoRules::TakeBoard()
{
    SKaltoPosition pos = BoardPosition();
    uint8_t aBefore[KALTO_HOLES];
    // In a sowing the seeds are put back as they were before it, so m_Position stands at the start
    // of the move and SettleMove can later play the whole move from there. The playable flags
    // already belong to that earlier board.
    if (m_nPhase == KALTO_PHASE_SOWING && m_nSelectedHole < KALTO_HOLES &&
        KaltoBoardBeforeSowing(pos.aSeeds, m_nSelectedHole, m_nSowOffset, aBefore))
        memcpy(pos.aSeeds, aBefore, sizeof(aBefore));
    // Assigned from a named position, the vector of moves keeps its room.
    const CKaltoPosition board(pos);
    m_Position = board;
}

// Plays the finished move on m_Position in one go and compares the result with the board that was
// animated seed by seed. If they agree, m_Position keeps the move it has played; otherwise it is
// rebuilt from the animated board.
void CKaltoRules::SettleMove()
{
    // The paced board and the one move must agree; where they do not, the board holds.
    const SKaltoPosition now = BoardPosition();
    if (m_nSelectedHole < KALTO_HOLES && m_Position.Play(m_nSelectedHole, true))
    {
        const SKaltoPosition &played = m_Position.Get();
        bool bSame = memcmp(played.aSeeds, now.aSeeds, sizeof(now.aSeeds)) == 0 &&
                     played.aScores[0] == now.aScores[0] && played.aScores[1] == now.aScores[1];
        // At the end of a game EndTurn has not passed the turn, so turn and flags are compared
        // only while play goes on.
        if (bSame && !played.bOver)
            bSame = played.bTurnPlayerOne == now.bTurnPlayerOne &&
                    memcmp(played.aPlayable, now.aPlayable, sizeof(now.aPlayable)) == 0 &&
                    memcmp(played.aCapturesNothing, now.aCapturesNothing, sizeof(now.aCapturesNothing)) == 0;
        if (bSame)
            return;
    }
    TakeBoard();
}

// Puts the board at a stored position with a move awaited, dropping whatever sowing or collecting
// was under way. The history is not touched: TakeBack and Redo move it first and then pass its
// last entry.
void CKaltoRules::SetPosition(const SKaltoPosition &pos, bool bRemainingAsked)
{
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        m_aHoles[i].nSeeds = pos.aSeeds[i];
        m_aHoles[i].bTaken = 0;
        m_aHoles[i].bPlayable = pos.aPlayable[i];
        m_aHoles[i].bCapturesNothing = pos.aCapturesNothing[i];
    }
    m_aStores[KALTO_STORE_ONE].nSeeds = pos.aScores[0];
    m_aStores[KALTO_STORE_TWO].nSeeds = pos.aScores[1];
    m_aStores[KALTO_STORE_ONE].bSideEmpty = KaltoSideTotal(pos.aSeeds, true) == 0;
    m_aStores[KALTO_STORE_TWO].bSideEmpty = KaltoSideTotal(pos.aSeeds, false) == 0;
    m_bTurnPlayerOne = pos.bTurnPlayerOne;
    m_bRemainingAsked = bRemainingAsked;
    m_nSelectedHole = KALTO_NO_HOLE;
    m_nSowOffset = 0;
    m_fStepTimer = 0.0f;
    m_bMoveReady = 0;
    m_nPhase = KALTO_PHASE_AWAIT_MOVE;
    // A stored state (the history's, a tool's) stands as it is, flags and all.
    const CKaltoPosition stood(pos);
    m_Position = stood;
}

bool CKaltoRules::CanTakeBack() const
{
    int nPhase = m_nPhase;
    // Relies on the numeric order of the phases, with sowing lying between awaiting a move and
    // collecting.
    if (nPhase < KALTO_PHASE_AWAIT_MOVE || nPhase > KALTO_PHASE_COLLECT)
        return false;
    // A move being sown has not entered the history yet: it is the one taken back. Against the
    // computer there must be a position with the person to move to go back to, or the computer's
    // first move would be finished for nothing.
    const int nFirst = nPhase == KALTO_PHASE_AWAIT_MOVE ? 1 : 0;
    // Back(0) is the present position, which counts only while a move is under way. If the
    // computer opened and the person is now to move, there is one move, Back(1) has the computer
    // to move, and nothing can be taken back.
    for (int n = nFirst; !m_History.IsEmpty() && n <= m_History.Moves(); ++n)
        if (!m_pFlow->OnePlayer() || m_History.Back(n).pos.bTurnPlayerOne)
            return true;
    return false;
}

bool CKaltoRules::TakeBack()
{
    if (!CanTakeBack())
        return false;
    // A move being sown or collected is left unfinished (finished, it might end the game): it
    // has not entered the history, whose last position is the one before it.
    const bool bInMove = m_nPhase == KALTO_PHASE_SOWING || m_nPhase == KALTO_PHASE_COLLECT;
    // Against the computer, back to a position with the person to move.
    int nBack = bInMove ? 0 : 1;
    if (m_pFlow->OnePlayer())
    {
        const int nMoves = m_History.Moves();
        // After a move of the person and a reply, Back(1) has the computer to move and Back(2) the
        // person, so two moves go. While the computer's reply is being sown, Back(0) has the
        // computer to move and one recorded move goes as well.
        while (nBack <= nMoves && !m_History.Back(nBack).pos.bTurnPlayerOne)
            ++nBack;
    }
    if (nBack > m_History.Moves())
        return false;
    if (bInMove)
        m_History.ForgetMove();
    for (int i = 0; i < nBack; ++i)
        m_History.TakeBack();
    // Fetched after the loop, since taking back changes which entry is the last.
    const SKaltoHistoryEntry &entry = m_History.Last();
    SetPosition(entry.pos, entry.bRemainingAsked != 0);
    // Redo leaves this bit set, so a game with a move taken back stays out of the high scores even
    // if the move is played again.
    m_bNoRecord |= KALTO_NO_RECORD_TAKEN_BACK;
    return true;
}

// Rebuilds the history of a restored game by playing its log from the start position. The replay
// is made in a local history, so a log that does not fit returns false and leaves m_History as it
// was. In a sowing or collecting phase the result is only held ready, and RecordPosition adopts it
// when the move has ended on the same board.
bool CKaltoRules::ResumeHistory(const SKaltoPosition &start, const std::vector<uint8_t> &aMoves, uint8_t bNoRecord)
{
    const int nPhase = m_nPhase;
    const bool bSowing = nPhase == KALTO_PHASE_SOWING || nPhase == KALTO_PHASE_COLLECT;
    m_bResumePending = 0;
    // A restored move under way must not have a history yet, while a board awaiting a move must
    // already have one, which the replay then replaces.
    if (bSowing ? !m_History.IsEmpty() : (nPhase != KALTO_PHASE_AWAIT_MOVE || m_History.IsEmpty()))
        return false;
    CKaltoHistory replay;
    SKaltoPosition from = start;
    from.nRules = m_nRules; // the log belongs to the saved game, whose rules it plays
    replay.Start(from);
    // A hole that cannot be played, or one logged after the game is over, refuses the whole log.
    for (uint8_t nHole : aMoves)
        if (replay.Last().pos.bOver || !replay.Play(nHole))
            return false;
    // Drops bits other than these two from the stored value.
    bNoRecord &= KALTO_NO_RECORD_TAKEN_BACK | KALTO_NO_RECORD_HINT;
    if (bSowing)
    {
        // The move being sown must have been chosen on the log's last board.
        if (!replay.Play(m_nSelectedHole))
            return false;
        m_Resumed.Adopt(replay);
        m_bResumedNoRecord = bNoRecord;
        m_bResumePending = 1;
        return true;
    }
    const SKaltoPosition &end = replay.Last().pos;
    // The replay must end on the very board shown, scores included, or taking back would lead to
    // positions this game never had.
    if (end.bOver || !SameBoardAndScores(end, Position().Get()))
        return false;
    m_History.Adopt(replay);
    m_bNoRecord |= bNoRecord;
    return true;
}

bool CKaltoRules::CanRedo() const
{
    return m_nPhase == KALTO_PHASE_AWAIT_MOVE && IsPersonTurn() && m_History.CanRedo();
}

bool CKaltoRules::Redo()
{
    if (!CanRedo())
        return false;
    // Against the computer a redo covers the person's move and the reply, ending with the person
    // to move. If the reply was not recorded, it stops at the computer's turn and the computer
    // then chooses afresh.
    do
        m_History.Redo();
    while (m_pFlow->OnePlayer() && !m_History.Last().pos.bTurnPlayerOne && m_History.CanRedo());
    const SKaltoHistoryEntry &entry = m_History.Last();
    SetPosition(entry.pos, entry.bRemainingAsked != 0);
    return true;
}

// Steps for each unit of frame time. Zero stops the clock, as when a person is to move or no game
// is running.
float CKaltoRules::StepRate() const
{
    switch (m_nPhase)
    {
    case KALTO_PHASE_DEAL:
        return RATE_DEAL;
    case KALTO_PHASE_AWAIT_MOVE:
        return IsPersonTurn() ? 0.0f : RATE_THINK;
    case KALTO_PHASE_SOWING:
        return RATE_SOW;
    case KALTO_PHASE_COLLECT:
        return RATE_COLLECT;
    case KALTO_PHASE_GAME_OVER:
        return RATE_GAME_OVER;
    default:
        return 0.0f;
    }
}

void CKaltoRules::UpdatePhase(float fFrameTime)
{
    const float fRate = StepRate();
    if (fRate == 0.0f)
        return;
    // At a rate of 2 and frames of 0.25 the timer goes 0.5, 1.0, 1.5 and steps on the third frame,
    // since 1.0 itself is not enough. What is left over is dropped, so a long frame still makes
    // one step.
    m_fStepTimer += fFrameTime * fRate;
    if (m_fStepTimer > 1.0f)
    {
        // Cleared before the step, because StepAwaitMove may set the timer again to be called at
        // the next frame.
        m_fStepTimer = 0.0f;
        StepPhase();
    }
}

void CKaltoRules::StepPhase()
{
    switch (m_nPhase)
    {
    case KALTO_PHASE_DEAL:
        StepDeal();
        break;
    case KALTO_PHASE_AWAIT_MOVE:
        StepAwaitMove();
        break;
    case KALTO_PHASE_SOWING:
        StepSow();
        break;
    case KALTO_PHASE_COLLECT:
        StepCollect();
        break;
    case KALTO_PHASE_GAME_OVER:
        StepGameOver();
        break;
    default:
        break;
    }
}

void CKaltoRules::StepDeal()
{
    if (m_nSowOffset >= KALTO_HOLES)
    {
        m_nSowOffset = 0;
        m_nPhase = KALTO_PHASE_AWAIT_MOVE;
        TakeBoard();
        m_History.Start(Position().Get());
        m_pHost->AwaitingMove();
        return;
    }
    SHole &hole = m_aHoles[m_nSowOffset];
    PlayRandomSound(hole.nSeeds ? KALTO_SOUND_DROP_MANY : KALTO_SOUND_DROP_ONE);
    hole.nSeeds = (uint8_t)(hole.nSeeds + 4);
    // The last hole ends the deal in the same step. The offset returns to 0 because the sowing
    // counts from there.
    if (++m_nSowOffset == KALTO_HOLES)
    {
        m_nSowOffset = 0;
        m_nPhase = KALTO_PHASE_AWAIT_MOVE;
    }
    // Updates m_Position before the history starts from it.
    TakeBoard();
    if (m_nPhase == KALTO_PHASE_AWAIT_MOVE)
        m_History.Start(Position().Get());
}

void CKaltoRules::StepAwaitMove()
{
    if (IsPersonTurn())
        return;
    if (m_pFlow->Difficulty() == KALTO_LEVEL_EXPERT)
    {
        // The expert searches while the pause runs, and draws among its equal best moves. A
        // search that outlasts the pause is looked at again at the next frame, not a pause later.
        const uint32_t dwMoves = m_pHost->ExpertMoves();
        if (dwMoves == 0)
        {
            // UpdatePhase steps above 1.0, so the next frame with a positive time gets here again.
            m_fStepTimer = 1.0f;
            return;
        }
        if (dwMoves != KALTO_NO_EXPERT)
        {
            int anHoles[KALTO_SIDE_HOLES], n = 0;
            // Bits 0 and 2 set give the list 0, 2, from which one is drawn. Holes not playable on
            // the present board are left out, and if none remains the hard level chooses.
            for (int h = 0; h < KALTO_SIDE_HOLES; ++h)
                if (dwMoves & (1u << h) && m_aHoles[h].bPlayable)
                    anHoles[n++] = h;
            m_nSelectedHole = (uint8_t)(n ? anHoles[RandomIndex(*m_pRandom, n)] : ChooseMoveHard());
            m_nPhase = KALTO_PHASE_SOWING;
            return;
        }
    }
    m_nSelectedHole = (uint8_t)ChooseComputerMove();
    // A hole without seeds is chosen again, not played.
    if (m_nSelectedHole < KALTO_HOLES && m_aHoles[m_nSelectedHole].nSeeds)
        m_History.NoteMove(m_nSelectedHole);
    m_bMoveReady = 0;
    PrepareMove();
    m_nPhase = KALTO_PHASE_SOWING;
}

// Moves one seed from the selected hole to the next hole of the prepared move. A hole with 3 seeds
// takes three calls, and the third also marks the captures and leads on to collecting or to the
// end of the turn.
void CKaltoRules::StepSow()
{
    if (!PrepareMove())
    {
        // Nothing to sow (only a level value outside 0-2 can pick such a hole): choose again.
        m_nPhase = KALTO_PHASE_AWAIT_MOVE;
        return;
    }
    // The offset still tells of the last seed sown, so the count made from it is the index of the
    // next step; it is advanced only after this lookup.
    const SKaltoStep &step = m_Move.aSteps[KaltoSeedsSown(m_nSowOffset)];
    --m_aHoles[m_nSelectedHole].nSeeds;
    m_nSowOffset = step.nOffset;
    SHole &target = m_aHoles[step.nHole];
    PlayRandomSound(target.nSeeds ? KALTO_SOUND_DROP_MANY : KALTO_SOUND_DROP_ONE);
    ++target.nSeeds;
    if (m_aHoles[m_nSelectedHole].nSeeds)
        return;

    // Set before EndTurn, which takes this phase to mean that no starvation was found, and before
    // TakeBoard can run, which would otherwise undo the sowing.
    m_nPhase = KALTO_PHASE_AWAIT_MOVE;
    const bool bMarked = MarkCaptures();
    m_bMoveReady = 0;
    if (bMarked)
    {
        PlayRandomSound(KALTO_SOUND_TAKE);
        // A collecting board is stored with offset 0; ValidateStoredBoard refuses another value.
        m_nSowOffset = 0;
        m_nPhase = KALTO_PHASE_COLLECT;
    }
    else
    {
        // The board is whole before the turn ends: whoever sees it then may save it.
        m_nSowOffset = 0;
        EndTurn();
    }
}

// Empties the marked holes into the store of the player whose turn it is, for a capture the mover
// and for a starvation the player set up by EvaluateBoard and EndTurn. EndTurn may find a
// starvation after a capture, and then a second collection follows.
void CKaltoRules::StepCollect()
{
    SStore &store = m_aStores[m_bTurnPlayerOne ? KALTO_STORE_ONE : KALTO_STORE_TWO];
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        SHole &hole = m_aHoles[i];
        if (!hole.bTaken)
            continue;
        store.nSeeds = (uint8_t)(store.nSeeds + hole.nSeeds);
        hole.nSeeds = 0;
        hole.bTaken = 0;
    }
    PlayRandomSound(store.nSeeds ? KALTO_SOUND_DROP_MANY : KALTO_SOUND_DROP_ONE);
    m_nPhase = KALTO_PHASE_AWAIT_MOVE;
    EndTurn();
}

void CKaltoRules::StepGameOver()
{
    int a = m_aStores[KALTO_STORE_ONE].nSeeds;
    int b = m_aStores[KALTO_STORE_TWO].nSeeds;
    if (a > 0 || b > 0)
        m_pHost->PlaySound(m_pFlow->OnePlayer() && b > a ? KALTO_SOUND_LOSE : KALTO_SOUND_WIN, 0);
    // With no phase the step rate is 0, so this runs once. Stores that are both empty lead to the
    // main menu, else to the end screen.
    m_nPhase = KALTO_PHASE_NONE;
    m_pFlow->LeaveGameOver((a > b ? a : b) > 0);
}

// The range is tested before the hole is looked up, so a number outside the board, KALTO_NO_HOLE
// included, simply gives false.
bool CKaltoRules::CanSelectHole(int nHole) const
{
    return m_nPhase == KALTO_PHASE_AWAIT_MOVE && IsPersonTurn() && nHole >= 0 && nHole < KALTO_HOLES &&
           m_aHoles[nHole].bPlayable && KaltoOnSide(nHole, m_bTurnPlayerOne != 0);
}

bool CKaltoRules::SelectHole(int nHole)
{
    if (!CanSelectHole(nHole))
        return false;
    m_nSelectedHole = (uint8_t)nHole;
    m_History.NoteMove(nHole);
    // A move prepared for an earlier turn could have the same hole and mover, and PrepareMove
    // would accept it for the present board.
    m_bMoveReady = 0;
    PrepareMove();
    m_nPhase = KALTO_PHASE_SOWING;
    return true;
}

int CKaltoRules::ChooseMoveEasy()
{
    // The :: is needed to reach the free function, which the member of the same name hides.
    return ::ChooseMoveEasy(m_aHoles, *m_pRandom);
}

int CKaltoRules::ChooseMoveMedium()
{
    return ::ChooseMoveMedium(m_aHoles, *m_pRandom);
}

int CKaltoRules::ChooseMoveHard()
{
    return ::ChooseMoveHard(m_aHoles, *m_pRandom);
}

int CKaltoRules::ChooseComputerMove()
{
    // Where no expert is at hand, the hard level plays its moves.
    if (m_pFlow->Difficulty() == KALTO_LEVEL_EXPERT)
        return ::ChooseMove(KALTO_LEVEL_HARD, m_aHoles, *m_pRandom);
    return ::ChooseMove(m_pFlow->Difficulty(), m_aHoles, *m_pRandom);
}

// Sets entries to score 0 and the name AAA. The upper end is limited to the table, but nFirst must
// not be negative.
void CKaltoRules::ResetHighScores(int nFirst, int nCount)
{
    for (int i = nFirst; i < nFirst + nCount && i < KALTO_HIGH_SCORE_HELD; ++i)
    {
        SHighScore &entry = m_aHighScores[i];
        entry.nScore = 0;
        entry.szName[0] = L'A';
        entry.szName[1] = L'A';
        entry.szName[2] = L'A';
        entry.szName[3] = 0;
    }
}

// Inserts player one's score into the table of the level, kept from highest to lowest. An equal
// score goes below the older one: 28 entering 30, 28, 25 gets index 2 and pushes 25 down. The last
// entry falls off, and a score not above it changes nothing.
void CKaltoRules::AddHighScore()
{
    int d = m_pFlow->Difficulty();
    // Only the levels' tables take new scores; the fourth of the file is kept as read.
    if (d < KALTO_LEVEL_EASY || d > KALTO_LEVEL_EXPERT)
        return;
    SHighScore *pTable = &m_aHighScores[KaltoScoreTable(d) * KALTO_HIGH_SCORE_ENTRIES];
    uint32_t a = m_aStores[KALTO_STORE_ONE].nSeeds;
    int i = 0;
    while (i < KALTO_HIGH_SCORE_ENTRIES && pTable[i].nScore >= a)
        ++i;
    if (i == KALTO_HIGH_SCORE_ENTRIES)
        return;
    // Runs from the bottom up so that no entry is overwritten before it has been moved.
    for (int k = KALTO_HIGH_SCORE_ENTRIES - 1; k > i; --k)
        pTable[k] = pTable[k - 1];
    pTable[i].nScore = a;
    pTable[i].szName[0] = L'A';
    pTable[i].szName[1] = L'A';
    pTable[i].szName[2] = L'A';
    pTable[i].szName[3] = 0;
    // Level and row share one number: level value 2 and row 3 give 35. The row must stay below 16
    // for the two to be separable.
    m_nNewRecord = (uint16_t)(d * 16 + i);
}

namespace
{
bool IsFlag(uint8_t by)
{
    return by <= 1;
}

// Replaces the stored flags by those worked out from the seeds, so the two cannot disagree. No
// hole is marked as taken outside the collecting phase.
void TakeFlags(SKaltoStoredBoard &board, const SKaltoEval &eval)
{
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        board.abTaken[i] = 0;
        board.abPlayable[i] = eval.aPlayable[i];
        board.abCapturesNothing[i] = eval.aCapturesNothing[i];
    }
    board.abSideEmpty[0] = eval.bSideEmptyOne;
    board.abSideEmpty[1] = eval.bSideEmptyTwo;
}
} // namespace

// Checks a stored board against what its phase allows and rewrites the flags that can be derived.
// A refused board may already be partly rewritten, so the caller must not use it after false.
bool CKaltoRules::ValidateStoredBoard(SKaltoStoredBoard &board)
{
    if (board.nSelectedHole >= KALTO_HOLES && board.nSelectedHole != KALTO_NO_HOLE)
        return false;
    if (!IsFlag(board.bTurnPlayerOne) || !IsFlag(board.abSideEmpty[0]) || !IsFlag(board.abSideEmpty[1]))
        return false;
    int nTotal = board.anStoreSeeds[0] + board.anStoreSeeds[1];
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        if (!IsFlag(board.abTaken[i]) || !IsFlag(board.abPlayable[i]) || !IsFlag(board.abCapturesNothing[i]))
            return false;
        nTotal += board.anSeeds[i];
    }

    switch (board.nPhase)
    {
    case KALTO_PHASE_DEAL:
        // 4 seeds in each dealt hole, none elsewhere; the flags are still NewGame's.
        if (board.nSowOffset >= KALTO_HOLES || board.anStoreSeeds[0] || board.anStoreSeeds[1])
            return false;
        for (int i = 0; i < KALTO_HOLES; ++i)
        {
            if (board.anSeeds[i] != (i < board.nSowOffset ? 4 : 0))
                return false;
            board.abTaken[i] = 0;
            board.abPlayable[i] = 1;
            board.abCapturesNothing[i] = 0;
        }
        board.abSideEmpty[0] = board.abSideEmpty[1] = 0;
        return true;

    case KALTO_PHASE_AWAIT_MOVE:
    {
        if (nTotal != KALTO_SEEDS || board.nSowOffset != 0)
            return false;
        SKaltoEval eval;
        // KaltoEvaluate takes the player who has just moved, hence the inverted turn, as in
        // EvaluateBoard before the turn passes. A finished or starved board cannot be awaiting a
        // move and is refused.
        if (KaltoEvaluate(board.anSeeds, !board.bTurnPlayerOne, eval, true) != KALTO_EVAL_PLAY)
            return false;
        TakeFlags(board, eval);
        return true;
    }

    case KALTO_PHASE_SOWING:
    {
        int s = board.nSelectedHole;
        // Sowing ends when the hole is empty, so a stored sowing must still have a seed in it, and
        // the hole must lie on the mover's side.
        if (nTotal != KALTO_SEEDS || s >= KALTO_HOLES || board.anSeeds[s] == 0 ||
            !KaltoOnSide(s, board.bTurnPlayerOne != 0))
            return false;
        uint8_t anBefore[KALTO_HOLES];
        if (!KaltoBoardBeforeSowing(board.anSeeds, s, board.nSowOffset, anBefore))
            return false;
        SKaltoEval eval;
        // The choice is judged on the board before the sowing, where the hole must have been
        // playable. The flags of that board are kept, as they are during a sowing in play.
        if (KaltoEvaluate(anBefore, !board.bTurnPlayerOne, eval, true) != KALTO_EVAL_PLAY || !eval.aPlayable[s])
            return false;
        TakeFlags(board, eval);
        return true;
    }

    case KALTO_PHASE_COLLECT:
        // The collect step recomputes every flag once the marked holes are emptied.
        return nTotal == KALTO_SEEDS && board.nSowOffset == 0;

    default:
        // Menus: the board is not shown and the next game deals a fresh one.
        return nTotal <= KALTO_SEEDS;
    }
}

void CKaltoRules::SetScoreNameChar(uint32_t nEntry, int nChar, wchar_t ch)
{
    // The fourth character ends the name and cannot be set here.
    if (nEntry < KALTO_HIGH_SCORE_HELD && nChar >= 0 && nChar < 3)
        m_aHighScores[nEntry].szName[nChar] = ch;
}

void CKaltoRules::SetHighScore(int nEntry, const SHighScore &entry)
{
    if (nEntry >= 0 && nEntry < KALTO_HIGH_SCORE_HELD)
        m_aHighScores[nEntry] = entry;
}

// Takes the animated board as it is, so a game can be stored in the middle of a deal or a sowing.
// The step timer, the rules and the history are not part of it.
SKaltoStoredBoard CKaltoRules::StoredBoard() const
{
    SKaltoStoredBoard board = {};
    board.nPhase = m_nPhase;
    board.bTurnPlayerOne = m_bTurnPlayerOne;
    board.nSelectedHole = m_nSelectedHole;
    board.nSowOffset = m_nSowOffset;
    for (int k = 0; k < 2; ++k)
    {
        board.anStoreSeeds[k] = m_aStores[k].nSeeds;
        board.abSideEmpty[k] = m_aStores[k].bSideEmpty;
    }
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        board.anSeeds[i] = m_aHoles[i].nSeeds;
        board.abTaken[i] = m_aHoles[i].bTaken;
        board.abPlayable[i] = m_aHoles[i].bPlayable;
        board.abCapturesNothing[i] = m_aHoles[i].bCapturesNothing;
    }
    return board;
}

// Takes the values unchecked; ValidateStoredBoard holds the checks. The history is left alone, and
// ResumeHistory can bring back the moves afterwards, as it needs the phase and selected hole set
// here.
void CKaltoRules::RestoreBoard(const SKaltoStoredBoard &board)
{
    m_nPhase = board.nPhase;
    m_bTurnPlayerOne = board.bTurnPlayerOne;
    m_nSelectedHole = board.nSelectedHole;
    m_nSowOffset = board.nSowOffset;
    for (int k = 0; k < 2; ++k)
    {
        m_aStores[k].nSeeds = board.anStoreSeeds[k];
        m_aStores[k].bSideEmpty = board.abSideEmpty[k];
    }
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        m_aHoles[i].nSeeds = board.anSeeds[i];
        m_aHoles[i].bTaken = board.abTaken[i];
        m_aHoles[i].bPlayable = board.abPlayable[i];
        m_aHoles[i].bCapturesNothing = board.abCapturesNothing[i];
    }
    // The prepared move belonged to the board just replaced. A sowing under way gets a new one
    // from PrepareMove at its next step, worked out from the seeds and the offset.
    m_bMoveReady = 0;
    TakeBoard();
}
