// The rules core of the game: the board, whose turn it is, the play phases (deal, await move,
// sowing, collect, game over) with their pacing, the end-of-move evaluation, the high-score
// tables and the stored files. The screen, the mode, the level and the place are the flow's
// (CKaltoFlow), which the rules tell when a game ends and when its board is left. It does no
// drawing and no input; it reaches the rest of the game only through CKaltoRulesHost, and draws every random number from the generator it
// is given (the world's), in the game's order, so a seeded game replays move for move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/CKaltoFlow.h"
#include "game/CKaltoRulesHost.h"
#include "game/KaltoBoardLook.h"
#include "game/KaltoBoard.h"
#include "game/KaltoHistory.h"
#include "game/KaltoPosition.h"
#include "game/KaltoTypes.h"
#include "core/Random.h"

// What reading a stored file found.
enum EKaltoFileRead
{
    KALTO_FILE_READ,       // read (damaged options or a damaged saved game read as the defaults)
    KALTO_FILE_MISSING,    // no file yet
    KALTO_FILE_UNREADABLE, // there but not readable as a file: it must not be replaced
    KALTO_FILE_DAMAGED,    // high scores reset; the reason says where the copy was kept
};

// A board as a saved game keeps it, with the phase it was saved in.
struct SKaltoStoredBoard
{
    int32_t nPhase;
    uint8_t bTurnPlayerOne;
    uint8_t nSelectedHole;
    uint8_t nSowOffset;
    uint8_t anStoreSeeds[2];
    uint8_t abSideEmpty[2];
    uint8_t anSeeds[KALTO_HOLES];
    uint8_t abTaken[KALTO_HOLES];
    uint8_t abPlayable[KALTO_HOLES];
    uint8_t abCapturesNothing[KALTO_HOLES];
};

// Why a game enters no high score (bits of m_bNoRecord).
enum
{
    KALTO_NO_RECORD_TAKEN_BACK = 1,
    KALTO_NO_RECORD_HINT = 2
};

class CKaltoRules
{
public:
    // Pacing rates of the play phases: the step timer grows by frame time x rate.
    static constexpr float RATE_DEAL = 2000.0f;
    static constexpr float RATE_THINK = 100.0f;
    static constexpr float RATE_SOW = 300.0f;
    static constexpr float RATE_COLLECT = 50.0f;
    static constexpr float RATE_GAME_OVER = 50.0f;

    // The flow gives the mode, the level and the place.
    CKaltoRules(CKaltoRulesHost *pHost, SRandomState *pRandom, CKaltoFlow *pFlow);

    // Rules.
    void NewGame();
    bool PlayerOneSideEmpty() const;
    bool PlayerTwoSideEmpty() const;
    bool CoinToss();
    bool MarkCaptures();
    bool EvaluateBoard();
    void EndTurn();
    void FinishGame();

    // The game's position (the player to move, the flags): the one the board stands in between
    // moves; while a move is sown the one it was chosen on, which it enters when it ends. A
    // position put on the board waits for its mover's choice.
    const CKaltoPosition &Position() const { return m_Position; }
    void SetPosition(const SKaltoPosition &pos, bool bRemainingAsked = false);
    // Takes the last move back (a sowing in progress is finished first): against the computer
    // its reply too, back to the person's turn. Not before the first move of the game or of
    // its restore; false when nothing was taken back. The game then enters no high score.
    bool TakeBack();
    bool CanTakeBack() const;
    // Plays again what was taken back, as it stood: against the computer its reply too, on to
    // the person's next turn. Only on the person's turn; a new move forgets what could be redone.
    bool Redo();
    bool CanRedo() const;
    // A restored game takes back the history of its moves: the moves from start, replayed,
    // must lead to the board restored, with the person or the computer to move as restored.
    // False (and nothing changes) when they do not. A game restored in a sowing takes them
    // when that move ends on the board they and its hole lead to.
    bool ResumeHistory(const SKaltoPosition &start, const std::vector<uint8_t> &aMoves, uint8_t bNoRecord);

    // Play phases. UpdatePhase paces the current phase by the (already speed-scaled) frame
    // time; StepPhase does one step of it at once. Neither may run while a dialog is open.
    void UpdatePhase(float fFrameTime);
    // The rate at which the step timer of the phase shown grows, 0 while it stands (no play
    // phase, or the person to move).
    float StepRate() const;
    void StepPhase();
    // The phase of the game on the board (KALTO_PHASE_*): from the deal to the game-over wait.
    int32_t Phase() const { return m_nPhase; }
    bool IsPlayPhase() const { return m_nPhase != KALTO_PHASE_NONE; }
    // The person chooses (two persons, or player one against the computer).
    bool IsPersonTurn() const { return !m_pFlow->OnePlayer() || m_bTurnPlayerOne; }
    bool CanSelectHole(int nHole) const;
    // Selects a hole for the person and starts its sowing; false when it may not be chosen.
    bool SelectHole(int nHole);

    // Computer levels on the current board (holes 0-5).
    int ChooseMoveEasy();
    int ChooseMoveMedium();
    int ChooseMoveHard();
    int ChooseComputerMove();   // by m_nDifficulty; another value gives hole 0

    // Sounds and angles drawn from the generator.
    void PlayRandomSound(int nGroup);
    float RandomAngle();

    // Whether a stored board could have come from a game in its phase: its seeds, and for a
    // sowing the board on which its hole was chosen. On success its flags are those the rules
    // compute for its counts. A menu phase only bounds the seeds (the next game deals anew).
    static bool ValidateStoredBoard(SKaltoStoredBoard &board);

    // High scores: entries nFirst to nFirst + nCount - 1.
    void ResetHighScores(int nFirst = 0, int nCount = KALTO_HIGH_SCORE_HELD);
    void AddHighScore();

    // Stored files; paths are full paths. Saving writes a temporary file beside the target
    // and renames it over the old one, so a failed save keeps the previous file; a target that
    // is read-only or not a regular file is left as it is. Readers open regular files only.
    // pstrWhy, when given, gets the reason of a file that was not read, not kept or not written.
    // The options are the world's: a damaged or missing file leaves them as they are.
    static EKaltoFileRead LoadOptions(const wchar_t *szPath, SKaltoOptions &options, std::string *pstrWhy = nullptr);
    static bool SaveOptions(const wchar_t *szPath, const SKaltoOptions &options, std::string *pstrWhy = nullptr);
    // A damaged table is reset after its bytes are copied to szPath + ".damaged"; when no copy
    // can be made, the table is still reset but the file counts as unreadable (not to be replaced).
    EKaltoFileRead LoadHighScores(const wchar_t *szPath, std::string *pstrWhy = nullptr);
    bool SaveHighScores(const wchar_t *szPath, std::string *pstrWhy = nullptr) const;
    // The expert's table, in its own file of the same entries (version 1, five entries).
    EKaltoFileRead LoadExpertScores(const wchar_t *szPath, std::string *pstrWhy = nullptr);
    bool SaveExpertScores(const wchar_t *szPath, std::string *pstrWhy = nullptr) const;
    bool HasResumableGame(const wchar_t *szPath, EKaltoFileRead *pRead = nullptr, std::string *pstrWhy = nullptr) const;
    // The saved game carries the board's look beside the board: a restore sets its angles and
    // pulse in look (after the deal's own, for fields a short file lacks).
    bool LoadGame(const wchar_t *szPath, SKaltoBoardLook &look);
    bool SaveGame(const wchar_t *szPath, const SKaltoBoardLook &look, std::string *pstrWhy = nullptr) const;
    bool ClearSavedGame(const wchar_t *szPath, std::string *pstrWhy = nullptr) const;
    // The files' bytes: the readers take a file's bytes as read (a short one counts as the
    // file it is), the writers give the bytes to write. The path forms above read and write
    // through these.
    static constexpr size_t SAVEGAME_BYTES = 138;
    static void ParseOptions(const uint8_t *pData, size_t nSize, SKaltoOptions &options);
    static std::vector<uint8_t> OptionsBytes(const SKaltoOptions &options);
    // False when the table was damaged (too short, another version) and was reset.
    bool ParseHighScores(const uint8_t *pData, size_t nSize);
    bool ParseExpertScores(const uint8_t *pData, size_t nSize);
    std::vector<uint8_t> HighScoreBytes() const;
    std::vector<uint8_t> ExpertScoreBytes() const;
    bool IsResumableGame(const uint8_t *pData, size_t nSize) const;
    // False when the bytes hold no game to restore (nothing then changes); true, changing
    // nothing, for a game of another version.
    bool ParseGame(const uint8_t *pData, size_t nSize, SKaltoBoardLook &look);
    std::vector<uint8_t> GameBytes(const SKaltoBoardLook &look) const;
    // The saved game's first SAVEGAME_BYTES, into a fixed buffer (a frame may write them).
    void EncodeGame(uint8_t aData[SAVEGAME_BYTES], const SKaltoBoardLook &look) const;

    // What the rules hold, for the screens and the tools.
    using THoles = SHole[KALTO_HOLES];
    using TStores = SStore[2];
    using THighScores = SHighScore[KALTO_HIGH_SCORE_HELD];
    const THoles &Holes() const { return m_aHoles; }
    const TStores &Stores() const { return m_aStores; }   // player one's, then player two's
    uint8_t TurnPlayerOne() const { return m_bTurnPlayerOne; }
    uint8_t SelectedHole() const { return m_nSelectedHole; }   // KALTO_NO_HOLE: none
    uint8_t SowOffset() const { return m_nSowOffset; }
    float StepTimer() const { return m_fStepTimer; }
    uint8_t RemainingAsked() const { return m_bRemainingAsked; }
    uint8_t NoRecord() const { return m_bNoRecord; }
    uint8_t RepetitionEnd() const { return m_bRepetitionEnd; }
    uint8_t RuleSet() const { return m_nRules; }
    uint8_t NewGameRules() const { return m_nNewGameRules; }
    const CKaltoHistory &History() const { return m_History; }
    const THighScores &HighScores() const { return m_aHighScores; }
    uint16_t NewRecord() const { return m_nNewRecord; }

    // The rule set the next game is played under (the game's --rules).
    void SetNewGameRules(uint8_t nRules) { m_nNewGameRules = nRules; }
    // Who is to move on the board shown before any game.
    void SetTurn(bool bPlayerOne)
    {
        m_bTurnPlayerOne = bPlayerOne;
        TakeBoard();
    }
    // The person asked the expert for a hint: the game enters no high score.
    void NoteHint() { m_bNoRecord |= KALTO_NO_RECORD_HINT; }
    // Character nChar (0-2) of the name of high-score entry nEntry, as the player names it.
    void SetScoreNameChar(uint32_t nEntry, int nChar, wchar_t ch);
    void SetHighScore(int nEntry, const SHighScore &entry);
    // The board as a saved game holds it, and the same board put back as it is (in its phase), with the pace of its phase, whether the remaining-seeds question
    // was asked and its rule set: a restore, or a tool's or a test's position. The move being
    // sown is listed anew from it.
    SKaltoStoredBoard StoredBoard() const;   // with the phase
    void RestoreBoard(const SKaltoStoredBoard &board);
    void SetStepTimer(float fStepTimer) { m_fStepTimer = fStepTimer; }
    void SetRemainingAsked(bool bAsked) { m_bRemainingAsked = bAsked; }
    void SetRuleSet(uint8_t nRules)
    {
        m_nRules = nRules;
        TakeBoard();
    }
    // A position standing at the start of the game's history (a tool's game from a position).
    void StartHistory(const SKaltoPosition &pos) { m_History.Start(pos); }

private:
    CKaltoRulesHost *m_pHost;
    SRandomState *m_pRandom;
    CKaltoFlow *m_pFlow;

    SHole m_aHoles[KALTO_HOLES];
    SStore m_aStores[2];             // player one's, then player two's
    uint8_t m_bTurnPlayerOne;
    uint8_t m_nSelectedHole;         // 255: none
    uint8_t m_nSowOffset;
    int32_t m_nPhase;                // KALTO_PHASE_*
    float m_fStepTimer;
    uint8_t m_bRemainingAsked;
    uint8_t m_bNoRecord;             // KALTO_NO_RECORD_*: a game that enters no high score
    uint8_t m_bRepetitionEnd;        // the game ended on a position that came back (KaltoRepetitionEnd)
    uint8_t m_nRules;                // KALTO_RULES_*: the rule set of the game, kept with it
    uint8_t m_nNewGameRules;         // the rule set NewGame gives a game (the game's --rules)
    // The position the holes stand for; a move enters it by its verb when its sowing ends.
    CKaltoPosition m_Position;
    // The positions since the deal or the restore (empty while a restored move is still sown).
    CKaltoHistory m_History;
    // The tables of KaltoScoreTable's order: those of Kalto.high.score, then the expert's.
    SHighScore m_aHighScores[KALTO_HIGH_SCORE_HELD];
    uint16_t m_nNewRecord;           // difficulty x 16 + position; 0xFFFF none
    // The move being sown, step by step: the sowing phase replays its seeds, the collect phase
    // its captures.
    SKaltoMove m_Move;
    uint8_t m_bMoveReady;

    // A file of nCount entries from entry nFirst, after its version byte.
    bool ParseScores(const uint8_t *pData, size_t nSize, int nFirst, int nCount, uint8_t byVersion);
    std::vector<uint8_t> ScoresBytes(int nFirst, int nCount, uint8_t byVersion) const;
    EKaltoFileRead LoadScores(const wchar_t *szPath, std::string *pstrWhy, int nFirst, int nCount, uint8_t byVersion);
    void StepDeal();
    void StepAwaitMove();
    void StepSow();
    void StepCollect();
    void StepGameOver();
    // Enters the position the move has left into the history; a third standing ends the game.
    void RecordPosition();
    // The holes as a position: seeds, stores, flags, the player to move.
    SKaltoPosition BoardPosition() const;
    // The position becomes the board's, no move played (for a sowing, the board its hole was
    // chosen on); it keeps its room, so a frame may do this.
    void TakeBoard();
    // The move sown ends: the position plays it, unless the board it left says otherwise (a
    // move restored in its collection), when the position becomes the board's.
    void SettleMove();
    // Lists the steps of the move being sown (m_Move), unless they are listed already.
    bool PrepareMove();
    uint8_t m_bQuiet = 0;            // finishing a move to take it back: no sounds, no question
    // The history a game restored in a sowing takes when that move ends.
    CKaltoHistory m_Resumed;
    uint8_t m_bResumePending = 0;
    uint8_t m_bResumedNoRecord = 0;
};
