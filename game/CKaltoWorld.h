// The game's world: the rules core, its screens and dialogs, the board drawing and the game's
// assets, on the world framework in the 320 x 480 logical screen of any device.
//
// Implements: construction, Load and Unload of every picture, object, font, dialog and sound
//   (CKaltoWorldAssets.cpp); the screens, the dialogs and the input routing (CKaltoWorld.cpp,
//   CKaltoWorldScreens.cpp), which move between screens only through the flow (CKaltoFlow);
//   the board, piles, stores and sprites (CKaltoWorldBoard.cpp); play from the keyboard, which
//   acts through the same buttons, holes and dialog presses as the stylus (CKaltoWorldKeys.cpp),
//   and takes moves back or asks the expert for a hint, which it searches on a thread of its own.
//   The rules themselves live in CKaltoRules, which reaches this world only through
//   CKaltoRulesHost.
// Does not implement: any 3D object of its own; the music is never heard with the handheld's
//   audio driver, which refuses it (the menu then hides "Music volume"); that driver is used
//   only where there is no sound device.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/CKaltoHint.h"
#include "game/CKaltoTableKeeper.h"
#include "game/CKaltoRules.h"
#include "game/KaltoDialogQueue.h"
#include "game/KaltoFocus.h"
#include "game/KaltoReplay.h"
#include "game/KaltoScreens.h"
#include "world/CWorld.h"

class C3DObject;
class C3DTexture;
class CFontTTF;
class CMessageBox;
class CMessageBoxSlider;
class CSound;
struct SKaltoRecord;

// Logical screen of the game, in points (portrait, short side first).
constexpr float KALTO_LOGICAL_WIDTH = 320.0f;
constexpr float KALTO_LOGICAL_HEIGHT = 480.0f;

// Quads of the sprite object.
enum
{
    KALTO_QUAD_PLAIN = 0,
    KALTO_QUAD_SHADOW = 1,
    KALTO_QUAD_GLOW = 2,
    KALTO_QUAD_GLOW_RED = 3
};

// The code an engine leaves in the context when a load failed for lack of memory.
constexpr uint32_t KALTO_ERROR_OUT_OF_MEMORY = 0x8007000E;

class CKaltoWorld : public CWorld, protected CKaltoRulesHost
{
public:
    CKaltoWorld();
    ~CKaltoWorld() override;

    // The OpenGL ES engine under bit 0x20 and, under bit 0x10000, the mixing audio engine where
    // the platform has a mixing device, else "Default OS Audio" (the game is then silent when
    // there is no device at all).
    void InstallDrivers();

    KRESULT Load(KWINDOW hWnd, uint32_t dwWidth, uint32_t dwHeight, uint8_t byColorDepth, uint8_t bFullscreen,
                 int32_t nOrientation, uint8_t bDesktop, uint32_t dwDriverFlags) override;
    KRESULT Unload() override;
    KRESULT OnMessage(const SMessage &msg) override;
    KRESULT Update() override;
    KRESULT Draw() override;
    uint32_t TimeToNextChange() override;

    // The logical size for a device size: exactly 320 x 480 for any device.
    static uint32_t LogicalSize(uint32_t dwDevice, float fScale);
    // The end screen's result line for the final scores (a game without a new record).
    static const wchar_t *ResultText(bool bOnePlayer, int nScoreOne, int nScoreTwo);
    // Where the options, the saved game and the high scores are kept (a folder ending in '/');
    // the data folder when none is set before Load.
    void SetStoredFilesFolder(const wchar_t *szFolder);
    // The seeds of the endgame tables built for the expert when none as large are found (0:
    // none built, only those found are read). Before the expert first plays.
    void SetTablesToBuild(int nSeeds) { m_nTablesToBuild = nSeeds; }
    // The folders the tables are looked for in, in the place of the user's, the data's and the
    // stored files' (the first is where built ones are written; each ends in '/'). Before Load.
    void SetTablesFolders(const std::vector<std::string> &aFolders) { m_aTablesFolders = aFolders; }
    const CKaltoTableKeeper &TableKeeper(int nRules) const { return m_aTableKeepers[nRules]; }

    CKaltoFlow &Flow() { return m_Flow; }
    const CKaltoFlow &Flow() const { return m_Flow; }
    CKaltoRules &Rules() { return m_Rules; }
    // How the board is shown, and the options file's settings.
    SKaltoBoardLook &Look() { return m_Look; }
    const SKaltoBoardLook &Look() const { return m_Look; }
    SKaltoOptions &Options() { return m_Options; }
    const SKaltoOptions &Options() const { return m_Options; }
    CKaltoHint &Hint() { return m_Hint; }
    const CKaltoRules &Rules() const { return m_Rules; }
    CFontTTF *GetFont() const { return m_pFont; }
    CMessageBox *GetMessageBox() const { return m_pMessageBox; }
    CMessageBoxSlider *GetVolumeDialog() const { return m_pVolumeDialog; }
    int32_t GetDialog() const { return m_nDialog; }
    // The first text of the message box shown.
    const wchar_t *GetDialogText() const { return m_szDialogFirst; }
    bool IsVolumeDialogOpen() const { return m_bVolumeDialog != 0; }
    bool IsMusicAvailable() const { return m_bMusicAvailable != 0; }
    bool IsSilent() const { return m_bSilent != 0; }
    float GetTouchAlpha() const { return m_fTouchAlpha; }
    const CKaltoFocus &GetFocus() const { return m_Focus; }
    // Whether the keyboard focus is drawn (a key was used after the mouse).
    bool IsFocusShown() const { return m_bShowFocus != 0; }
    // The hole the board's focus ring is on, -1 when no hole may be played by a key now.
    int GetFocusHole() const;
    uint8_t GetRulesPage() const { return m_nRulesPage; }
    // The text an item of a screen's table shows now (formatted into a buffer of the world).
    const wchar_t *ItemText(const SKaltoScreenItem &item);
    // Whether the item is drawn now.
    bool IsShown(const SKaltoScreenItem &item) const;
    // The same text as it is drawn in its room: wrapped or smaller where it must be (*pfSize).
    const wchar_t *FittedText(const SKaltoScreenItem &item, float *pfSize);
    // The hole the hint rings, -1 while there is none (or it is still being searched).
    int GetHintHole() const { return m_nHintHole; }
    // A game looked at again (CKaltoWorldReplay.cpp): shown over the screen it is opened from,
    // which Escape and the return arrow go back to; the saved game, the move log, the high
    // scores and the records are not touched. OpenRecord opens a record read from a file
    // (kalto --replay FILE); false when it holds no move to show.
    bool OpenRecord(const SKaltoRecord &rec);
    bool IsReplaying() const { return m_Replay.IsOpen(); }
    // The board's line after Ctrl+S while it shows, else null.
    const wchar_t *GetNotice() const { return m_fNoticeSeconds > 0.0f ? m_szNotice : nullptr; }
    const CKaltoReplay &Replay() const { return m_Replay; }

protected:
    // What the rules ask of the world.
    void PlaySound(int nGroup, int nIndex) override;
    void AskRemainingSeeds(int nScoreOne, int nScoreTwo, int nRemaining) override;
    void SetBoardLook(int nPlace, const float *afHoleAngles, const float *afStoreAngles) override;
    void RequestBackground(int nPlace) override;
    void GameFinished(bool bRepetition) override;
    uint32_t ExpertMoves() override;
    // The score line of a side (0 player one, 1 player two) into a K_MAX_PATH buffer: "you" and
    // "the computer" against the computer, "(winner)" after it when asked.
    void ScoreLine(wchar_t *szOut, int nSide, int nScore, bool bWinner) const;

    // Assets (CKaltoWorldAssets.cpp).
    KRESULT LoadAssets();
    KRESULT UnloadAssets();
    // Reads the picture's name and loads pTexture from its pack entry; logs and fails when missing.
    KRESULT LoadTextureFromParam(C3DTexture *pTexture, const wchar_t *szSection, const wchar_t *szKey,
                                 const wchar_t *szDefault);
    C3DTexture *NewTextureFromParam(const wchar_t *szSection, const wchar_t *szKey, const wchar_t *szDefault);
    KRESULT MakeScreenQuads(C3DObject **ppObject, uint32_t dwRenderFlags, uint32_t dwQuads, const float *pHalfSizes,
                            const uint32_t *pColors);
    CSound *LoadEffect(const wchar_t *szKey, const wchar_t *szDefault, KRESULT *pResult);
    // The sounds of a group (KALTO_SOUND_*) and their number.
    CSound **EffectGroup(int nGroup, int *pnCount);
    void LoadStoredFiles();
    void SaveStoredFiles();
    // Logs a save of a stored file that did not happen, and why.
    void NoteNotSaved(const wchar_t *szFile, const std::string &strWhy);
    // Empties the saved game (the player declined it, or it cannot be restored).
    void EmptySavedGame();
    // The ended game's record: noted as the game ends (szEnding: how it ended, when the board
    // does not tell), written into games/ at the next update or the unload, the oldest
    // records then going.
    void NoteGameRecord(const char *szEnding);
    void WriteGameRecord();
    // A record's tags that any game has: the event, the day, the players, the place, the rules.
    void RecordTags(SKaltoRecord &rec) const;
    // Writes a record into games/ under a name of the time (*pstrName), the oldest records then
    // going when more are kept than --keep-games allows; false, logged, when it is not written.
    bool KeepRecord(const SKaltoRecord &rec, std::string *pstrName);
    // Ctrl+S on the board: the game so far as a record (its result "*"), and a line on the
    // board that says where it went, or that it could not be kept.
    void KeepGameInProgress();
    void UpdateNotice(float fSeconds);
    void DrawNotice();
    // The game in progress and its moves, saved after every move and every take-back, redo or
    // hint, so that a program killed loses at most the move being sown; read back on a restore.
    void AwaitingMove() override { SaveProgress(); }
    void SaveProgress();
    void ResumeMoveLog();
    // Logs a picture of the pack that could not be had, naming the entry and the pack.
    void NotePackFailure(const wchar_t *szEntry);

    // The replay (CKaltoWorldReplay.cpp).
    void OpenEndedGame();
    void OpenReplay(const SKaltoPosition &start, const uint8_t *pMoves, size_t nMoves, int nPlace, int nLevel);
    void LeaveReplay();
    // The piles' shadow of a place (the replay's board, then the game's again).
    void UsePlaceShadow(int nPlace);
    void UpdateReplay(float fFrameTime);
    void DrawReplay();
    // The screen shown: the flow's, or the replay over it; each phase of the board counts as a
    // screen of its own (the focus starts afresh at each, and a button that moves the game on
    // ends the frame's buttons).
    int32_t ShownScreen() const;

    // Screens (CKaltoWorldScreens.cpp).
    void DrawScreen();
    // The table of the screen shown (KALTO_LAYOUT_*), -1 for none.
    int ScreenLayout() const;
    // Draws a screen from its table; drawing changes nothing.
    void DrawLayout(int nLayout);
    // Acts on the button of the screen shown that this frame's tap or key hits (in the update).
    void ActScreen();
    void Act(const SKaltoScreenItem &item, float fTapX);
    // The room of a table's text (its width and height, and whether its lines may be wrapped),
    // and the text as it fits there: wrapped where it may be, at a smaller size where it must be.
    static void ItemRoom(const SKaltoScreenItem &item, float *pfWidth, float *pfHeight, bool *pbWrap);
    const wchar_t *WrapText(const wchar_t *szText, float fSize, float fWidth);
    // The scale of the high-score tabs' row (1 when it fits at their own size).
    float TabRowScale();
    uint32_t ItemColor(const SKaltoScreenItem &item) const;
    uint8_t ItemShortcut(const SKaltoScreenItem &item) const;
    C3DTexture *Picture(uint8_t byPicture) const;
    // The high-score entry being named on the end screen, or -1.
    int RecordEntry() const;
    // The level whose table the high-score screen shows.
    int32_t ShownLevel() const;
    // Hands a text button to the focus; true when this frame's tap lies on it as DrawText lays it
    // out, or when a key activates it (it holds the focus, or byShortcut is the key's); the tap
    // is then consumed.
    bool HitTextButton(uint8_t byId, const wchar_t *szText, float x, float y, uint8_t byFlags, float fSize,
                       uint8_t byShortcut);
    void DrawTextButton(uint8_t byId, const wchar_t *szText, float x, float y, uint8_t byFlags, uint32_t dwColor,
                        float fSize) const;
    void Text(const wchar_t *szText, float x, float y, uint8_t byFlags, uint32_t dwColor, float fSize);
    // The same for a sprite button at (x, y): hit when this frame's tap lies within fHalf of it.
    bool HitSpriteButton(uint8_t byId, float x, float y, float fHalf, uint8_t byShortcut);
    bool TapWithin(float x, float y, float fHalf) const;
    bool HasTap() const;
    void ConsumeTap();
    void PlayTapSound();
    void StepSpinner(uint32_t dwEntry, int nChar, bool bForward);

    // Keys (CKaltoWorldKeys.cpp).
    void OnKeyDown(const SMessage &msg);
    void OnDialogKey(uint32_t dwKey, bool bRepeat);
    void OnBoardKey(uint32_t dwKey, bool bRepeat);
    void OnScreenKey(uint32_t dwKey, bool bRepeat);
    void OnCharacter(wchar_t ch);
    // Whether a key makes this button act now; spends the key when it does.
    bool TakeKey(bool bFocused, uint8_t byShortcut);
    // The landscape box of a text as DrawText lays it out.
    void TextBox(const wchar_t *szText, float x, float y, uint8_t byFlags, float fSize, SFocusItem *pItem) const;
    // Presses the stylus at a screen point for one frame, as a tap there would.
    void PressAt(float x, float y);
    void ReleaseKeyPress();
    void MoveHoleFocus(int nStep);
    // Backspace or Ctrl+Z: the last move back; Ctrl+Y or Shift+Ctrl+Z: a move taken back played
    // again; H: the hint.
    void TakeBack();
    void Redo();
    void ForgetBoardMarks();
    void AskHint();
    // Takes the hint's hole once found; drops it when the board has moved on. Asks the expert
    // level's move when its turn comes.
    void UpdateHint();
    // The expert level's search of the position standing, unless it is asked already; false
    // when the worker cannot run it.
    bool AskExpertMove();
    void DrawHintRing();
    // Reads, or builds in the background, the expert's endgame tables of a rule set, once.
    void KeepTables(int nRules);
    // The tables read or built since the last frame go to the hint.
    void TakeTables();
    uint32_t ScreenTimeToNextChange();
    // The share of the expert's tables built, 0-100, in a game against the expert or with a
    // hint; -1 while none are built or elsewhere.
    int TablesBuilt() const;
    // The name entry's keys on spinner k of the entry (as the update passes over the spinner).
    void SpinnerKeys(int nChar);
    void DrawFocusRing();
    bool IsNameEntry() const;

    // Dialogs.
    // Opens a message box at the next draw (after those asked before), with its table's texts
    // unless others are given.
    void AskDialog(int32_t nDialog, const wchar_t *szFirst = nullptr, const wchar_t *szSecond = nullptr);
    void OpenPendingDialog();
    // The text size at which a box of these texts and buttons fits the screen (its own size, 15,
    // when it does).
    float DialogTextSize(const wchar_t *szFirst, const wchar_t *szSecond, const wchar_t *const *aszLabels,
                         int nButtons) const;
    // The buttons' labels in the catalogue's language.
    const wchar_t *const *Labels();
    KRESULT AnswerDialog(uint8_t byPressed);
    void OpenVolumeDialog();
    void CloseVolumeDialog();
    void ApplyMusicVolume(float fOld, float fNew);
    // M: the game falls silent or plays again; kept in the options file.
    void ToggleMute();

    // Board and sprites (CKaltoWorldBoard.cpp).
    void DrawFullScreen(C3DTexture *pTexture, bool bBlend);
    void DrawSprite(C3DTexture *pTexture, float x, float y, uint32_t dwQuad, uint32_t dwAlpha, float fAngle = 0.0f,
                    float fScale = 1.0f);
    void DrawBoard(bool bCollect);
    // The computer's level as stars, one to four.
    void DrawStars(int32_t nLevel);
    void DrawPile(int nHole, float x, float y);
    // A pile of n seeds (the twelve-seed picture for more): its shadow, or its glow (quad
    // nGlowQuad, scaled), the seeds, and their count when asked and they are many.
    void DrawSeedPile(int n, float x, float y, float fAngle, int nGlowQuad, float fGlowScale, bool bCount);
    void DrawCount(int nCount, float x, float y);
    bool IsPlayableNow(int nHole) const;
    // The hole under the stylus that the player to move may play (the last one hit), or -1.
    int HitHole(float x, float y) const;
    void UpdatePulse(float fFrameTime);
    void LoadPendingBackground();
    void LoadBackground(int nPlace);
    void MoveTouchMarker();

    CKaltoFlow m_Flow;
    CKaltoRules m_Rules;
    // Presentation state.
    SKaltoBoardLook m_Look = {};
    SKaltoOptions m_Options;
    float m_fSpeedFactor;
    int32_t m_nDialog;
    uint8_t m_bVolumeDialog;
    uint8_t m_bAskRestore;
    uint8_t m_nRulesPage;
    uint8_t m_bMusicAvailable;
    uint8_t m_bSilent; // --mute or the options file's mute: no music and no effects
    uint8_t m_bBackgroundPending;
    float m_fTouchAlpha;
    // The dialogs to open at the next draws, over the screen drawn then, one after the other;
    // the texts of the one shown stay here while the box shows them.
    CKaltoDialogQueue m_Dialogs;
    wchar_t m_szDialogFirst[K_MAX_PATH];
    wchar_t m_szDialogSecond[K_MAX_PATH];
    const wchar_t *m_aszLabels[4] = {};
    // Texts drawn every frame, formatted into these buffers.
    wchar_t m_szLine[K_MAX_PATH];
    wchar_t m_szWrapped[1024] = {};
    wchar_t m_szAddress[K_MAX_PATH];
    wchar_t m_szStoredFolder[K_MAX_PATH];
    // The stored files were read: only then may the unload write them back. A load that failed
    // before must not replace the player's files with the defaults.
    uint8_t m_bStoredFilesRead = 0;
    const char *m_szEndingAnswered = nullptr; // while a question's answer ends the game
    SKaltoPosition m_RecordStart = {};        // the ended game's record, until it is written
    std::vector<uint8_t> m_aRecordMoves;
    const char *m_szRecordEnding = nullptr;
    uint8_t m_bRecordPending = 0;
    uint8_t m_bKeepAsked = 0;                 // Ctrl+S, for the next update
    float m_fNoticeSeconds = 0.0f;            // the board's line after Ctrl+S, while it shows
    float m_fNoticeSize = 0.0f;
    wchar_t m_szNotice[K_MAX_PATH] = {};
    // A stored file that is there but could not be read is never written over.
    uint8_t m_bKeepOptions = 0, m_bKeepHighScores = 0, m_bKeepSaveGame = 0;
    wchar_t m_szOptionsFile[K_MAX_PATH];
    wchar_t m_szSaveGameFile[K_MAX_PATH];
    wchar_t m_szMovesFile[K_MAX_PATH] = {};   // the moves of the saved game, beside it
    char m_szSaveGamePath[K_MAX_PATH * 4] = {};
    char m_szMovesPath[K_MAX_PATH * 4] = {};
    uint8_t m_bProgressNoted = 0;             // a failed save after a move is said once
    wchar_t m_szHighScoreFile[K_MAX_PATH];
    wchar_t m_szExpertScoreFile[K_MAX_PATH] = {};
    uint8_t m_bKeepExpertScores = 0;

    // Assets.
    CFontTTF *m_pFont;
    CMessageBox *m_pMessageBox;
    CMessageBoxSlider *m_pVolumeDialog;
    C3DObject *m_pFullScreen;
    C3DObject *m_pTouch;
    C3DObject *m_pHintRing = nullptr;
    C3DObject *m_pSprite;
    C3DTexture *m_pGameBackground;
    C3DTexture *m_pMenuBackground;
    C3DTexture *m_apSeeds[12];
    C3DTexture *m_apSeedsHighlighted[12];
    C3DTexture *m_apPhotos[5];
    C3DTexture *m_apPictures[KALTO_PIC_COUNT];
    C3DTexture *m_apDialogPictures[14];
    CSound *m_pMusic;
    CSound *m_apDropOne[6];
    CSound *m_apDropMany[6];
    CSound *m_apTake[3];
    CSound *m_pLose;
    CSound *m_pWin;
    // Keyboard state: the focus, and what the last keys ask of the next frame.
    CKaltoFocus m_Focus;
    uint8_t m_bShowFocus;
    uint8_t m_bKeyActivate;
    uint8_t m_byKeyShortcut;
    uint8_t m_bShiftDown;
    uint8_t m_bControlDown = 0;
    uint8_t m_bKeyPress;
    wchar_t m_chKeyTyped;
    int32_t m_nFocusHole;
    // The expert on its worker: the hint and the expert level's moves, one request at a time
    // (the hint is asked on the person's turn, the level's move on the computer's).
    CKaltoHint m_Hint;
    enum EKaltoAsked
    {
        KALTO_ASKED_NONE,
        KALTO_ASKED_HINT,
        KALTO_ASKED_MOVE
    } m_eAsked = KALTO_ASKED_NONE;
    SKaltoPosition m_AskedPosition = {};   // of the level's move asked
    int32_t m_nHintHole = -1;             // the hole the hint gave for the position shown
    uint8_t m_bHintPending = 0;           // H during the computer's turn, asked at the person's
    int m_nTablesNoted = -1;              // the seeds of the expert's tables last logged
    // The expert's endgame tables of each rule set, read or built on threads of their own; the
    // folders they are looked for in, the stored files' first (where built ones are written).
    CKaltoTableKeeper m_aTableKeepers[KALTO_RULES_COUNT];
    std::vector<std::string> m_aTablesFolders;
    int m_nTablesToBuild = CKaltoTableKeeper::GAME_SEEDS;
    // Shadow of the piles on the place being played.
    float m_afShadowOffset[2];
    uint32_t m_dwShadowAlpha;
    // The game looked at again, and the place whose background it has loaded (-1: none yet).
    CKaltoReplay m_Replay;
    int32_t m_nReplayBackground = -1;
};
