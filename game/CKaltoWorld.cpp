#include "game/CKaltoWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "audio/CAudioEngine.h"
#include "audio/CAudioEngineMix.h"
#include "audio/CSound.h"
#include "engine/C3DEngine.h"
#include "engine/C3DMath.h"
#include "engine/gles/C3DEngineGLESDriver.h"
#include "engine/gles/C3DObject.h"
#include "engine/text/CFontTTF.h"
#include "engine/ui/CMessageBox.h"
#include "game/KaltoCatalog.h"
#include "game/KaltoPlaces.h"
#include "platform/Platform.h"
#include "platform/PlatformFiles.h"
#include "core/Helpers.h"
#include "core/Log.h"

namespace
{
// The buttons' labels, in the message box's order: "OK", "YES", "NO", "CANCEL".
const EKaltoText g_aeLabels[4] = {KT_BUTTON_OK, KT_BUTTON_YES, KT_BUTTON_NO, KT_BUTTON_CANCEL};
const uint32_t DIALOG_FLAGS = 8;
const uint32_t DIALOG_COLOR = 0xBFFFFF00;
const float DIALOG_TEXT_SIZE = 15.0f;
// The least room between a box and the screen's edge.
const float DIALOG_MARGIN = 5.0f;
const float TWO_PI = 6.283185307179586f;

// The time until a step timer at fTimer, growing at fRate, steps; "on input" when it stands.
uint32_t StepDelay(float fTimer, float fRate, float fSpeedFactor)
{
    if (fRate == 0.0f || fSpeedFactor <= 0.0f)
        return WORLD_CHANGE_ON_INPUT;
    // The timer steps once it is above 1; its time runs at 30 units a second, speed-scaled.
    const double dSeconds = (1.0 - (double)fTimer) / ((double)fRate * 30.0 * (double)fSpeedFactor);
    if (dSeconds <= 0.0)
        return WORLD_CHANGE_NOW;
    // Rounded up and a little after, so that the frame then finds the step due.
    const double dMs = std::ceil(dSeconds * 1000.0) + 1.0;
    return dMs < 60000.0 ? (uint32_t)dMs : 60000u;
}
} // namespace

CKaltoWorld::CKaltoWorld()
    : m_Rules(this, &GetContext()->m_Random, &m_Flow), m_fSpeedFactor(1.0f), m_nDialog(KALTO_DIALOG_NONE), m_bVolumeDialog(0),
      m_bAskRestore(0), m_nRulesPage(0), m_bMusicAvailable(1), m_bSilent(0), m_bBackgroundPending(1), m_fTouchAlpha(0.0f),
      m_szDialogFirst{}, m_szDialogSecond{}, m_szLine{}, m_szAddress{}, m_szStoredFolder{},
      m_szOptionsFile{}, m_szSaveGameFile{}, m_szHighScoreFile{}, m_pFont(nullptr), m_pMessageBox(nullptr),
      m_pVolumeDialog(nullptr), m_pFullScreen(nullptr), m_pTouch(nullptr), m_pSprite(nullptr),
      m_pGameBackground(nullptr), m_pMenuBackground(nullptr), m_apSeeds{}, m_apSeedsHighlighted{}, m_apPhotos{},
      m_apPictures{}, m_apDialogPictures{}, m_pMusic(nullptr), m_apDropOne{}, m_apDropMany{}, m_apTake{},
      m_pLose(nullptr), m_pWin(nullptr), m_bShowFocus(0), m_bKeyActivate(0), m_byKeyShortcut(KALTO_KEY_NONE),
      m_bShiftDown(0), m_bKeyPress(0), m_chKeyTyped(0), m_nFocusHole(-1), m_afShadowOffset{}, m_dwShadowAlpha(0)
{
    // The rules core keeps the board, the scores and the tables; the world's own start differs
    // from the core's in the place, the pulse phase and the first player.
    SRandomState &random = GetContext()->m_Random;
    m_Flow.SetStartPlace((int32_t)RandomBelow(random, 5));
    m_Look.fHighlightAngle = (float)(::Random(random) * (6.283185307179586 / 4294967296.0));
    m_Rules.SetTurn(true);
    m_aRecordMoves.reserve(KALTO_RECORD_MOVES);
    const int nRules = KaltoRulesFromName(PlatformGetOptions().strRules.c_str());
    if (nRules >= 0)
        m_Rules.SetNewGameRules((uint8_t)nRules);
}

// The constructor sets all three pointers to null and deleting null does nothing, so this also
// works when no assets were ever loaded.
CKaltoWorld::~CKaltoWorld()
{
    delete m_pFont;
    delete m_pMessageBox;
    delete m_pVolumeDialog;
}

void CKaltoWorld::InstallDrivers()
{
    InstallDriver(DRIVER_RENDERER_B, SDriver{EngineGLESDescribe, EngineGLESCreate, EngineGLESDestroy});
    if (AudioEngineMixAvailable())
    {
        InstallDriver(DRIVER_AUDIO_A, SDriver{AudioEngineMixDescribe, AudioEngineMixCreate, AudioEngineMixDestroy});
        return;
    }
    LogMessage(GetContext()->m_szLogFile, 1, L"# CKaltoWorld::InstallDrivers no sound device: the game is silent\n");
    InstallDriver(DRIVER_AUDIO_A, SDriver{AudioEngineOSDescribe, AudioEngineOSCreate, AudioEngineOSDestroy});
}

// Load passes a scale that is itself device size over logical size, so the result comes back to
// the logical size for any device. A quotient such as 479.99998 must become 480, not 479.
uint32_t CKaltoWorld::LogicalSize(uint32_t dwDevice, float fScale)
{
    // The quotient is the logical size up to rounding; flooring it loses a point at many sizes.
    return (uint32_t)std::lround((double)dwDevice / (double)fScale);
}

KRESULT CKaltoWorld::Load(KWINDOW hWnd, uint32_t dwWidth, uint32_t dwHeight, uint8_t byColorDepth,
                          uint8_t bFullscreen, int32_t nOrientation, uint8_t bDesktop, uint32_t dwDriverFlags)
{
    CWorldContext *c = GetContext();
    if (!c || dwWidth == 0 || dwHeight == 0)
        return K_FAIL;
    // Device pixels per logical point; the stylus and the framebuffer copies divide by it.
    float fScaleX = (float)dwWidth / KALTO_LOGICAL_WIDTH;
    float fScaleY = (float)dwHeight / KALTO_LOGICAL_HEIGHT;
    c->m_vDisplayScale[0] = fScaleX;
    c->m_vDisplayScale[1] = fScaleY;
    c->m_vDisplayScale[2] = 1.0f;
    if (KFailed(CWorld::Load(hWnd, LogicalSize(dwWidth, fScaleX), LogicalSize(dwHeight, fScaleY), byColorDepth,
                             bFullscreen, nOrientation, bDesktop, dwDriverFlags)))
        return K_FAIL;
    // Sound file names are read with the data folder in front of them.
    wchar_t szFolder[K_MAX_PATH];
    if (GetProgramFolder(szFolder, K_MAX_PATH))
        swprintf(c->m_szDataFolder, K_MAX_PATH, L"%ls/%ls/", szFolder, L"Data");
    const wchar_t *szStored = m_szStoredFolder[0] ? m_szStoredFolder : c->m_szDataFolder;
    swprintf(m_szOptionsFile, K_MAX_PATH, L"%ls%ls", szStored, L"Kalto.options");
    swprintf(m_szSaveGameFile, K_MAX_PATH, L"%ls%ls", szStored, L"Kalto.savegame");
    swprintf(m_szHighScoreFile, K_MAX_PATH, L"%ls%ls", szStored, L"Kalto.high.score");
    swprintf(m_szMovesFile, K_MAX_PATH, L"%ls%ls", szStored, L"Kalto.moves");
    // The two files written after every move are named once, for the frames that write them.
    if (!PlatformToUtf8(m_szSaveGameFile, m_szSaveGamePath, sizeof(m_szSaveGamePath)) ||
        !PlatformToUtf8(m_szMovesFile, m_szMovesPath, sizeof(m_szMovesPath)))
        m_szSaveGamePath[0] = m_szMovesPath[0] = 0;
    swprintf(m_szExpertScoreFile, K_MAX_PATH, L"%ls%ls", szStored, L"Kalto.expert.score");
    // The expert reads the endgame tables that kalto-sim tables keeps in the user's data folder,
    // those shipped in the data and those the game built beside its stored files; the largest
    // serve.
    wchar_t szTables[K_MAX_PATH];
    char szNarrow[K_MAX_PATH * 4];
    const wchar_t *aszFolders[3] = {szStored, szTables, c->m_szDataFolder};
    const bool bUserFolder = GetUserFolder("XDG_DATA_HOME", ".local/share", L"kalto", szTables, K_MAX_PATH);
    const bool bFoldersGiven = !m_aTablesFolders.empty();
    for (const wchar_t *szTablesFolder : aszFolders)
        if (!bFoldersGiven && (szTablesFolder != szTables || bUserFolder) && szTablesFolder[0] &&
            PlatformToUtf8(szTablesFolder, szNarrow, sizeof(szNarrow)) &&
            std::find(m_aTablesFolders.begin(), m_aTablesFolders.end(), szNarrow) == m_aTablesFolders.end())
            m_aTablesFolders.push_back(szNarrow);
    // Without threads to read them on, the hint reads the user's own at its first search.
    if (!CKaltoTableKeeper::Available() && bUserFolder && PlatformToUtf8(szTables, szNarrow, sizeof(szNarrow)))
        m_Hint.SetTablesFolder(szNarrow);
    return LoadAssets();
}

// Must be called before Load, which builds the three paths from it once. Null counts as empty and
// selects the data folder.
void CKaltoWorld::SetStoredFilesFolder(const wchar_t *szFolder)
{
    wcsncpy(m_szStoredFolder, szFolder ? szFolder : L"", K_MAX_PATH - 1);
    // wcsncpy writes no terminator when the source fills the whole count, so the last cell is set
    // by hand.
    m_szStoredFolder[K_MAX_PATH - 1] = 0;
}

KRESULT CKaltoWorld::Unload()
{
    KRESULT r = UnloadAssets();
    WriteGameRecord();
    SaveStoredFiles();
    KRESULT rWorld = CWorld::Unload();
    return KFailed(r) ? r : rWorld;
}

// ---- host of the rules ----------------------------------------------------------------------

CSound **CKaltoWorld::EffectGroup(int nGroup, int *pnCount)
{
    // Win and lose are single pointers, handed out by address as arrays of one, so a caller can
    // index all groups alike. Each count must match the size of its array, since it is the only
    // bound a caller has.
    switch (nGroup)
    {
    case KALTO_SOUND_DROP_ONE:
        *pnCount = 6;
        return m_apDropOne;
    case KALTO_SOUND_DROP_MANY:
        *pnCount = 6;
        return m_apDropMany;
    case KALTO_SOUND_TAKE:
        *pnCount = 3;
        return m_apTake;
    case KALTO_SOUND_WIN:
        *pnCount = 1;
        return &m_pWin;
    case KALTO_SOUND_LOSE:
        *pnCount = 1;
        return &m_pLose;
    default:
        *pnCount = 0;
        return nullptr;
    }
}

void CKaltoWorld::PlaySound(int nGroup, int nIndex)
{
    int nCount = 0;
    CSound **apSounds = EffectGroup(nGroup, &nCount);
    if (nIndex >= 0 && nIndex < nCount && apSounds[nIndex] && !m_bSilent)
        apSounds[nIndex]->Play();
}

void CKaltoWorld::AskRemainingSeeds(int nScoreOne, int nScoreTwo, int nRemaining)
{
    wchar_t szOne[K_MAX_PATH], szTwo[K_MAX_PATH], szLeft[K_MAX_PATH], szMessage[K_MAX_PATH];
    ScoreLine(szOne, 0, nScoreOne, nScoreOne > nScoreTwo);
    ScoreLine(szTwo, 1, nScoreTwo, nScoreOne <= nScoreTwo);
    swprintf(szLeft, K_MAX_PATH, KaltoText(KT_QUESTION_REMAINING_LEFT), nRemaining);
    swprintf(szMessage, K_MAX_PATH, L"%ls\n\n%ls\n%ls\n%ls", KaltoText(KT_QUESTION_REMAINING_HEAD), szOne, szTwo,
             szLeft);
    // Asked from inside the update: the box opens at the next draw, over the board drawn then.
    AskDialog(KALTO_DIALOG_REMAINING, szMessage, KaltoText(KT_QUESTION_REMAINING_2));
}

void CKaltoWorld::SetBoardLook(int nPlace, const float *afHoleAngles, const float *afStoreAngles)
{
    // The world only ever picks places 0-4; anything else shows the first.
    if (nPlace < 0 || nPlace >= KALTO_PLACE_COUNT)
        nPlace = 0;
    const SPlacePositions &place = g_aPlaces[nPlace];
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        m_Look.avHole[i][0] = place.aHoles[i].x;
        m_Look.avHole[i][1] = place.aHoles[i].y;
        m_Look.afHoleAngle[i] = afHoleAngles[i];
    }
    for (int i = 0; i < 2; ++i)
    {
        m_Look.avStore[i][0] = place.aStores[i].x;
        m_Look.avStore[i][1] = place.aStores[i].y;
        m_Look.afStoreAngle[i] = afStoreAngles[i];
    }
    UsePlaceShadow(nPlace);
}

void CKaltoWorld::RequestBackground(int) { m_bBackgroundPending = 1; }

void CKaltoWorld::GameFinished(bool bRepetition)
{
    m_Hint.Cancel();
    m_eAsked = KALTO_ASKED_NONE;
    m_bHintPending = 0;
    m_nHintHole = -1;
    // An ended game is nothing to resume, whether it began here or was restored. The file is
    // emptied now, in place, so that a program killed after the end offers nothing; a restored
    // game keeps its file until then, so a program killed while playing it loses nothing.
    if (m_bStoredFilesRead && m_bKeepSaveGame)
        EmptySavedGame();
    NoteGameRecord(bRepetition ? "repetition" : m_szEndingAnswered);
    if (!bRepetition)
        return;
    wchar_t szOne[K_MAX_PATH], szTwo[K_MAX_PATH], szMessage[K_MAX_PATH];
    ScoreLine(szOne, 0, m_Rules.Stores()[KALTO_STORE_ONE].nSeeds, false);
    ScoreLine(szTwo, 1, m_Rules.Stores()[KALTO_STORE_TWO].nSeeds, false);
    const bool bAbapa = m_Rules.RuleSet() == KALTO_RULES_ABAPA;
    swprintf(szMessage, K_MAX_PATH, L"%ls\n\n%ls\n%ls", KaltoText(bAbapa ? KT_REPETITION_ABAPA_HEAD : KT_REPETITION_HEAD),
             szOne, szTwo);
    AskDialog(KALTO_DIALOG_REPETITION, szMessage, KaltoText(bAbapa ? KT_REPETITION_ABAPA_2 : KT_REPETITION_2));
}

// ---- input ----------------------------------------------------------------------------------

void CKaltoWorld::MoveTouchMarker()
{
    CWorldContext *c = GetContext();
    if (m_pTouch && c->m_pMath)
        c->m_pMath->MatrixSetTranslationXYZ(m_pTouch->m_matWorld, m_Input.fStylusX, m_Input.fStylusY, 0.0f);
    m_fTouchAlpha = 1.0f;
}

KRESULT CKaltoWorld::OnMessage(const SMessage &msg)
{
    // The base only records the stylus; its result is not the game's.
    CWorld::OnMessage(msg);
    const bool bDialogOpen = m_nDialog != KALTO_DIALOG_NONE || m_bVolumeDialog;
    switch (msg.message)
    {
    case WM_MOUSEMOVE:
        m_bShowFocus = 0;
        if (m_Input.abButtonDown[0] && !bDialogOpen)
            MoveTouchMarker();
        break;
    case WM_KEYDOWN:
        OnKeyDown(msg);
        break;
    case WM_KEYUP:
        if (msg.wParam == VK_SHIFT)
            m_bShiftDown = 0;
        if (msg.wParam == VK_CONTROL)
            m_bControlDown = 0;
        break;
    case WM_CHAR:
        OnCharacter((wchar_t)msg.wParam);
        break;
    case WM_LBUTTONDOWN:
        m_bShowFocus = 0;
        if (!bDialogOpen)
        {
            MoveTouchMarker();
            int nHole = HitHole(m_Input.fStylusX, m_Input.fStylusY);
            if (nHole >= 0)
                m_Rules.SelectHole(nHole);
        }
        break;
    default:
        break;
    }
    return K_OK;
}

// ---- frame ----------------------------------------------------------------------------------

KRESULT CKaltoWorld::Update()
{
    CWorldContext *c = GetContext();
    CWorld::Update();
    WriteGameRecord();
    UpdateNotice((float)(c->m_dFrameTime / 30.0));
    // Everything that follows, the dialogs included, paces itself by the scaled time.
    c->m_dFrameTime *= m_fSpeedFactor;
    const float fFrameTime = (float)c->m_dFrameTime;

    if (m_fTouchAlpha != 0.0f)
    {
        m_fTouchAlpha -= fFrameTime * 75.0f;
        if (m_fTouchAlpha < 0.0f)
            m_fTouchAlpha = 0.0f;
        if (m_pTouch)
            m_pTouch->SetAlpha((uint32_t)(m_fTouchAlpha * 255.0f));
    }

    // The box open acts alone; the screen under it stands still. The frame in which a box ends
    // goes on to the screen's buttons.
    if (m_nDialog != KALTO_DIALOG_NONE && m_pMessageBox)
    {
        m_pMessageBox->Update();
        if (!m_pMessageBox->IsFinished())
        {
            if (HasTap() && m_pMessageBox->GetPressed() != MSGBOX_NONE_PRESSED)
                m_pMessageBox->Close();
            ReleaseKeyPress();
            return K_OK;
        }
        const KRESULT r = AnswerDialog(m_pMessageBox->GetPressed());
        m_nDialog = KALTO_DIALOG_NONE;
        ConsumeTap();
        if (KFailed(r))
            return r;
    }
    else if (m_nDialog != KALTO_DIALOG_NONE)
        return K_OK;
    else if (m_bVolumeDialog && m_pVolumeDialog)
    {
        CMessageBox *pBox = m_pVolumeDialog;
        pBox->Update();
        if (!pBox->IsFinished())
        {
            if (HasTap() && pBox->GetPressed() == 1)
                pBox->Close();
            ReleaseKeyPress();
            return K_OK;
        }
        CloseVolumeDialog();
    }
    else if (m_bVolumeDialog)
        return K_OK;
    else
    {
        if (m_bKeepAsked)
            KeepGameInProgress();
        if (m_Replay.IsOpen())
            UpdateReplay(fFrameTime);
        else if (m_Rules.IsPlayPhase())
        {
            UpdatePulse(fFrameTime);
            m_Rules.UpdatePhase(fFrameTime);
        }
        UpdateHint();
    }

    const int32_t nScreen = ShownScreen();
    m_Focus.BeginFrame(nScreen);
    // A key that came before the screen's first frame waits for its focus.
    const bool bFocusReady = m_Focus.IsReady();
    ActScreen();
    const bool bLeft = ShownScreen() != nScreen;
    m_Focus.EndFrame(bLeft);
    // Enter on a game's result goes on, as it always has: the replay's button is a Tab away.
    // Enter on the replay sows the next move.
    if (!bFocusReady && m_Focus.IsReady() && ScreenLayout() == KALTO_LAYOUT_RESULT)
        m_Focus.Set(KALTO_ID_ARROW);
    else if (!bFocusReady && m_Focus.IsReady() && ScreenLayout() == KALTO_LAYOUT_REPLAY)
        m_Focus.Set(KALTO_ID_REPLAY_ON);
    if (bFocusReady || bLeft)
        m_bKeyActivate = 0;
    m_byKeyShortcut = KALTO_KEY_NONE;
    m_chKeyTyped = 0;
    // A game looked at from the command line comes first; the saved one is offered after it.
    if (m_bAskRestore && !m_Replay.IsOpen())
    {
        m_bAskRestore = 0;
        AskDialog(KALTO_DIALOG_RESTORE);
    }
    OpenPendingDialog();
    // A box may have closed in this update since a key pressed one of its buttons.
    ReleaseKeyPress();
    return K_OK;
}

void CKaltoWorld::UpdatePulse(float fFrameTime)
{
    if (m_Rules.Phase() != KALTO_PHASE_AWAIT_MOVE || !m_Rules.IsPersonTurn())
        return;
    m_Look.fHighlightAngle += fFrameTime * 100.0f;
    if (m_Look.fHighlightAngle > TWO_PI)
        m_Look.fHighlightAngle -= TWO_PI;
}

KRESULT CKaltoWorld::Draw()
{
    CMessageBox *pBox = m_nDialog != KALTO_DIALOG_NONE ? m_pMessageBox : m_bVolumeDialog ? m_pVolumeDialog : nullptr;
    if (!pBox && (m_nDialog != KALTO_DIALOG_NONE || m_bVolumeDialog))
        return K_OK;
    if (pBox && !pBox->NeedsBackdrop())
    {
        pBox->Draw();
        return K_OK;
    }
    DrawScreen();
    // A box opened in this update: its frame shows the screen it opens over, which it keeps.
    if (pBox)
    {
        pBox->TakeBackdrop();
        return K_OK;
    }
    DrawNotice();
    if (m_bShowFocus)
        DrawFocusRing();
    else if (m_fTouchAlpha != 0.0f && m_pTouch)
        m_pTouch->Draw(-1);
    return K_OK;
}

uint32_t CKaltoWorld::TimeToNextChange()
{
    uint32_t dwScreen = ScreenTimeToNextChange();
    // The board's line after Ctrl+S goes at its time.
    if (m_fNoticeSeconds > 0.0f)
        dwScreen = std::min(dwScreen, (uint32_t)std::ceil(m_fNoticeSeconds * 1000.0f) + 1u);
    // Tables being read or built are looked for twice a second, so that the hint has them soon
    // after they are there.
    const uint32_t dwTables = 500;
    for (CKaltoTableKeeper &keeper : m_aTableKeepers)
        if (keeper.IsPending())
            return std::min(dwScreen, dwTables);
    return dwScreen;
}

uint32_t CKaltoWorld::ScreenTimeToNextChange()
{
    // What the next update takes: a key's press or shortcut, a tap, a question to ask.
    if (m_bKeyPress || m_bKeyActivate || m_byKeyShortcut != KALTO_KEY_NONE || m_chKeyTyped || m_bKeepAsked ||
        (m_bAskRestore && !m_Replay.IsOpen()) || !m_Dialogs.IsEmpty() || m_Input.abButtonPressed[0] ||
        m_Input.abButtonReleased[0])
        return WORLD_CHANGE_NOW;
    // A box open: it moves while it opens or closes; the screen under it stands.
    const CMessageBox *pBox = m_nDialog != KALTO_DIALOG_NONE ? m_pMessageBox : m_bVolumeDialog ? m_pVolumeDialog : nullptr;
    if (pBox)
        return pBox->IsAnimating() || pBox->NeedsBackdrop() ? WORLD_CHANGE_NOW : WORLD_CHANGE_ON_INPUT;
    if (m_nDialog != KALTO_DIALOG_NONE || m_bVolumeDialog)
        return WORLD_CHANGE_ON_INPUT;
    // The touch marker fades; the hint is looked for at every update until it is found.
    if (m_fTouchAlpha != 0.0f || m_Hint.IsThinking())
        return WORLD_CHANGE_NOW;
    // The replay's captured seeds glide; its sowing changes the board at its steps.
    if (m_Replay.IsOpen())
        return m_Replay.IsGliding() || m_nReplayBackground != m_Replay.Place()
                   ? WORLD_CHANGE_NOW
                   : StepDelay(m_Replay.StepTimer(), m_Replay.StepRate(), m_fSpeedFactor);
    if (!m_Rules.IsPlayPhase())
        return WORLD_CHANGE_ON_INPUT;
    // The playable holes pulse on the person's turn, captured seeds glide to the store; the
    // deal, the computer's pause, the sowing and the end of the game change the board only at
    // the steps of their timer.
    const int32_t nPhase = m_Rules.Phase();
    if (m_bBackgroundPending || nPhase == KALTO_PHASE_COLLECT ||
        (nPhase == KALTO_PHASE_AWAIT_MOVE && m_Rules.IsPersonTurn()))
        return WORLD_CHANGE_NOW;
    return StepDelay(m_Rules.StepTimer(), m_Rules.StepRate(), m_fSpeedFactor);
}

// ---- dialogs --------------------------------------------------------------------------------

void CKaltoWorld::AskDialog(int32_t nDialog, const wchar_t *szFirst, const wchar_t *szSecond)
{
    const SKaltoDialog *pDialog = KaltoDialog(nDialog);
    if (pDialog && !szFirst && pDialog->wFirst < KT_COUNT)
        szFirst = KaltoText((EKaltoText)pDialog->wFirst);
    if (pDialog && !szSecond && pDialog->wSecond < KT_COUNT)
        szSecond = KaltoText((EKaltoText)pDialog->wSecond);
    if (!m_Dialogs.Push(nDialog, szFirst, szSecond))
        LogMessage(GetContext()->m_szLogFile, 1, L"# CKaltoWorld::AskDialog too many dialogs waiting!\n");
}

float CKaltoWorld::DialogTextSize(const wchar_t *szFirst, const wchar_t *szSecond, const wchar_t *const *aszLabels,
                                  int nButtons) const
{
    if (!m_pFont)
        return DIALOG_TEXT_SIZE;
    // The box's width is twice the size and the widest of its lines (each with twice the size
    // more) and labels; its height (7 + 2 x kind) sizes and the heights of its lines and labels:
    // all grow with the size, so a box larger than the screen less a margin is drawn smaller.
    const float s = DIALOG_TEXT_SIZE;
    float afSize[3];
    m_pFont->MeasureText(afSize, szFirst, s, s);
    float fWidth = afSize[0] + 2.0f * s, fHeight = afSize[1];
    m_pFont->MeasureText(afSize, szSecond, s, s);
    fWidth = afSize[0] + 2.0f * s > fWidth ? afSize[0] + 2.0f * s : fWidth;
    fHeight += afSize[1];
    for (int i = 0; i < nButtons; ++i)
    {
        m_pFont->MeasureText(afSize, aszLabels[i], s, s);
        fWidth = afSize[0] > fWidth ? afSize[0] : fWidth;
        fHeight += afSize[1];
    }
    fWidth += 2.0f * s;
    fHeight += (7.0f + 2.0f * (float)(nButtons - 1)) * s;
    const CWorldContext *c = GetContext();
    const float fRoomWidth = (float)c->m_wHeight - 2.0f * DIALOG_MARGIN;
    const float fRoomHeight = (float)c->m_wWidth - 2.0f * DIALOG_MARGIN;
    float fScale = 1.0f;
    if (fWidth > fRoomWidth)
        fScale = fRoomWidth / fWidth;
    if (fHeight > fRoomHeight && fRoomHeight / fHeight < fScale)
        fScale = fRoomHeight / fHeight;
    return s * fScale;
}

const wchar_t *const *CKaltoWorld::Labels()
{
    // The box keeps the table while it shows; the catalogue's texts live as long as the game.
    for (int i = 0; i < 4; ++i)
        m_aszLabels[i] = KaltoText(g_aeLabels[i]);
    return m_aszLabels;
}

void CKaltoWorld::OpenPendingDialog()
{
    while (!m_Dialogs.IsEmpty() && m_nDialog == KALTO_DIALOG_NONE)
    {
        const SKaltoDialogRequest &request = m_Dialogs.Front();
        const SKaltoDialog *pDialog = KaltoDialog(request.nDialog);
        const int nButtons = pDialog ? pDialog->nButtons : 2;
        // A question about the game that has ended in the meantime is not asked.
        const bool bStale = pDialog && pDialog->bAboutGame &&
                            (!m_Rules.IsPlayPhase() || m_Rules.Phase() == KALTO_PHASE_GAME_OVER);
        if (!bStale && m_pMessageBox)
        {
            wcsncpy(m_szDialogFirst, request.szFirst, K_MAX_PATH - 1);
            m_szDialogFirst[K_MAX_PATH - 1] = 0;
            wcsncpy(m_szDialogSecond, request.szSecond, K_MAX_PATH - 1);
            m_szDialogSecond[K_MAX_PATH - 1] = 0;
            const wchar_t *const *aszLabels = &Labels()[nButtons == 1 ? 0 : 1];
            const float fSize = DialogTextSize(m_szDialogFirst, m_szDialogSecond, aszLabels, nButtons);
            m_pMessageBox->Show(m_szDialogFirst, m_szDialogSecond, (uint8_t)(nButtons - 1), m_pFont, DIALOG_FLAGS,
                                DIALOG_COLOR, fSize, fSize, aszLabels);
            m_pMessageBox->Open();
            m_nDialog = request.nDialog;
        }
        m_Dialogs.Pop();
    }
}

void CKaltoWorld::EmptySavedGame()
{
    std::string strWhy;
    if (!m_Rules.ClearSavedGame(m_szSaveGameFile, &strWhy))
        NoteNotSaved(m_szSaveGameFile, strWhy);
    // The moves of a game that is not kept any more belong to nothing.
    if (m_szMovesPath[0] && !PlatformEmptyInPlace(m_szMovesPath, &strWhy))
        NoteNotSaved(m_szMovesFile, strWhy);
}

KRESULT CKaltoWorld::AnswerDialog(uint8_t byPressed)
{
    const SKaltoDialog *pDialog = KaltoDialog(m_nDialog);
    if (!pDialog || byPressed >= pDialog->nButtons)
        return K_OK;
    switch (pDialog->aButtons[byPressed].byAnswer)
    {
    case KALTO_ANSWER_FINISH_GAME:
        // The record says why: the remaining seeds were left, or a player ended the game.
        m_szEndingAnswered = m_nDialog == KALTO_DIALOG_REMAINING ? "remaining seeds" : "ended by a player";
        m_Rules.FinishGame();
        m_szEndingAnswered = nullptr;
        break;
    case KALTO_ANSWER_RESTORE:
        // The file stays until the restored game ends (emptied then) or is saved again at exit.
        if (m_Rules.LoadGame(m_szSaveGameFile, m_Look))
        {
            ResumeMoveLog();
            break;
        }
        // A file that cannot be read back: the menu stays and the file is emptied, so the
        // question does not come again.
        m_Flow.ShowMenu();
        EmptySavedGame();
        break;
    case KALTO_ANSWER_CLEAR_SAVED:
        EmptySavedGame();
        break;
    case KALTO_ANSWER_QUIT:
        return K_FAIL;
    default:
        break;
    }
    return K_OK;
}

void CKaltoWorld::OpenVolumeDialog()
{
    if (!m_pVolumeDialog)
        return;
    m_pVolumeDialog->SetRange(0.0f, 100.0f, 10.0f);
    m_pVolumeDialog->SetValue(m_Options.fMusicVolume * 100.0f);
    // Laid out as a box of two rows: the track and the button.
    const float fSize = DialogTextSize(KaltoText(KT_VOLUME_TITLE), KaltoText(KT_VOLUME_VALUE), &Labels()[0], 2);
    m_pVolumeDialog->Show(KaltoText(KT_VOLUME_TITLE), KaltoText(KT_VOLUME_VALUE), 0, m_pFont, DIALOG_FLAGS,
                          DIALOG_COLOR, fSize, fSize, &Labels()[0]);
    m_pVolumeDialog->Open();
    m_bVolumeDialog = 1;
}

void CKaltoWorld::CloseVolumeDialog()
{
    const float fOld = m_Options.fMusicVolume;
    m_Options.fMusicVolume = m_pVolumeDialog->GetValue() * 0.01f;
    if (m_bMusicAvailable)
        ApplyMusicVolume(fOld, m_Options.fMusicVolume);
    m_bVolumeDialog = 0;
}

void CKaltoWorld::ApplyMusicVolume(float fOld, float fNew)
{
    if (!m_pMusic)
        return;
    m_pMusic->SetVolume(fNew);
    if (fOld == 0.0f && fNew > 0.0f && !m_bSilent)
        m_pMusic->Play();
    else if (fNew == 0.0f)
        m_pMusic->Stop();
}

void CKaltoWorld::ToggleMute()
{
    m_bSilent = !m_bSilent;
    m_Options.bMute = m_bSilent;
    if (!m_bMusicAvailable || !m_pMusic)
        return;
    if (m_bSilent)
        m_pMusic->Stop();
    else if (m_Options.fMusicVolume > 0.0f)
        m_pMusic->Play();
}
