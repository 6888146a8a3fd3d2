/*
 * Runs the game world headless in a temporary folder and gives the tests taps, keys, dialog
 * answers and whole games to play with. SetUp makes the folder, the platform and the window;
 * StartWorld then builds a world on them, so a second StartWorld within a test finds the stored
 * files of the first, like a program started again. Input goes in through OnMessage, FrameStep
 * moves the game on, and the waiting helpers step frames until a state shows. Sounds are read back
 * from the platform's request list, and music calls from one shared record.
 */
#include "tests/game/GameFixture.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "audio/CAudioEngine.h"
#include "audio/CSound.h"
#include "engine/ui/CMessageBox.h"
#include "pack/PackLookup.h"
#include "params/EmbeddedTexts.h"
#include "platform/Platform.h"
#include "core/Helpers.h"

namespace fs = std::filesystem;

namespace
{

// A music object that loads and records what the game asks of it.
class CTestMusic : public CSoundOS
{
public:
    // No audio file is read: the result of SetName stands for the load, so this music can play
    // without a sound file.
    KRESULT LoadAudioFromFile(const wchar_t *szPath) override { return SetName(szPath); }
    int32_t Play() override
    {
        ++MusicState().nPlays;
        m_bPlaying = 1;
        return 1;
    }
    int32_t Stop() override
    {
        ++MusicState().nStops;
        m_bPlaying = 0;
        return 1;
    }
    void SetVolume(float f) override { MusicState().fVolume = f; }
};

class CMusicAudioEngine : public CAudioEngineOS
{
public:
    CSound *CreateSound(uint32_t dwFlags, uint32_t dwValue) override
    {
        if (!(dwFlags & SOUND_MUSIC))
            return CAudioEngineOS::CreateSound(dwFlags, dwValue);
        CTestMusic *pSound = new CTestMusic();
        pSound->m_dwFlags = dwFlags;
        pSound->m_dwValue = dwValue;
        pSound->Load(m_pContext);
        m_listSounds.AddTailRef(pSound, 0);
        return pSound;
    }
};
void *CreateMusicEngine() { return new CMusicAudioEngine(); }
void DestroyMusicEngine(void *p) { delete static_cast<CAudioEngine *>(p); }
} // namespace

SMusicState &MusicState()
{
    // Made at the first call and shared by the whole process, so the counts run on from one world
    // to the next within a test; SetUp clears them for the next test.
    static SMusicState s_state;
    return s_state;
}

std::string GameTextWithout(const std::string &strKey)
{
    // The size is passed along, so the text need not end in a null. A line is dropped if the key
    // stands anywhere in it, and the kept lines end in a newline, so a caller can append a section
    // of its own.
    std::istringstream in(std::string(g_szGameParams, g_dwGameParamsSize));
    std::string strLine, strOut;
    while (std::getline(in, strLine))
        if (strLine.find(strKey) == std::string::npos)
            strOut += strLine + "\n";
    return strOut;
}

void CGameFixture::SetUp()
{
    // mkdtemp writes over the six X's in place, so it needs a writable buffer that ends in a null;
    // the vector below is that buffer.
    std::string strTemplate = (fs::temp_directory_path() / "kalto-game-XXXXXX").string();
    std::vector<char> buf(strTemplate.begin(), strTemplate.end());
    buf.push_back(0);
    ASSERT_NE(nullptr, mkdtemp(buf.data()));
    m_dir = buf.data();
    MusicState() = SMusicState();

    SPlatformOptions options;
    options.bHeadless = true;
    options.nWidth = 720;
    options.nHeight = 480;
    options.dStepMs = 50.0; // three times the usual pace: the same steps in fewer frames
    // KALTO_TEST_SHOTS=FOLDER keeps the frames, so that Shot() writes pictures to look at.
    if (const char *szShots = getenv("KALTO_TEST_SHOTS"))
    {
        m_strShots = szShots;
        options.strScreenshot = m_strShots + "/last.png";
    }
    // 800x600 sets both numbers; with 800 alone sscanf stops after the width and the height stays
    // 480.
    if (const char *szSize = getenv("KALTO_TEST_SIZE"))
        sscanf(szSize, "%dx%d", &options.nWidth, &options.nHeight);
    m_nWidth = options.nWidth;
    m_nHeight = options.nHeight;
    // Frames are read back when a screenshot path is set, so a test that wants them without
    // KALTO_TEST_SHOTS gets a path in its own folder.
    if (m_bKeepFrames && options.strScreenshot.empty())
        options.strScreenshot = (m_dir / "unused.png").string();
    std::string strError;
    ASSERT_TRUE(PlatformInit(options, &strError)) << strError;
    ASSERT_TRUE(PlatformRegisterClass(L"KaltoTest", PlatformDefWindowProc));
    m_hWnd = PlatformCreateWindow(L"KaltoTest", L"Kalto", WS_VISIBLE, 0, 0, m_nWidth, m_nHeight);
    ASSERT_NE(nullptr, m_hWnd);
    PlatformClearSoundRequests();
}

void CGameFixture::TearDown()
{
    // The world was loaded with this window, so it is unloaded while the window and the platform
    // still exist.
    StopWorld();
    if (m_hWnd)
        PlatformDestroyWindow(m_hWnd);
    PlatformUnregisterClass(L"KaltoTest");
    PlatformShutdown();
    std::error_code ec;
    fs::remove_all(m_dir, ec);
}

KRESULT CGameFixture::StartWorld(const std::string &strGameText, bool bMusic)
{
    // The old world was given raw pointers to the parameter texts, so it goes before they are
    // replaced.
    StopWorld();
    // Kept in a member because CParameterText gets a pointer into the string, which has to outlive
    // this call.
    m_strGameText = strGameText;
    m_pWorldText.reset(new CParameterText(g_szWorldParams, g_dwWorldParamsSize));
    if (strGameText.empty())
        m_pGameText.reset(new CParameterText(g_szGameParams, g_dwGameParamsSize));
    else
        m_pGameText.reset(new CParameterText(m_strGameText.c_str(), (uint32_t)m_strGameText.size()));
    wchar_t szFolder[K_MAX_PATH], szPack[K_MAX_PATH], szLog[K_MAX_PATH], szStored[K_MAX_PATH];
    EXPECT_TRUE(GetProgramFolder(szFolder, K_MAX_PATH));
    swprintf(szPack, K_MAX_PATH, L"%ls/Data/Kalto.res.pak", szFolder);
    // In a wide format string %s takes a narrow string and %ls a wide one, hence the difference
    // from the line above.
    swprintf(szLog, K_MAX_PATH, L"%s", (m_dir / "Kalto.log").c_str());
    swprintf(szStored, K_MAX_PATH, L"%s/", m_dir.c_str());

    m_pWorld.reset(new CKaltoWorld());
    m_pWorld->SetStoredFilesFolder(szStored);
    m_pWorld->SetTablesToBuild(m_nTablesToBuild);
    m_pWorld->SetTablesFolders({m_dir.string() + "/"});
    if (KFailed(m_pWorld->SetParameters(m_pWorldText.get(), m_pGameText.get(), nullptr, szPack, PackLookup, szLog)))
        return K_FAIL;
    m_pWorld->InstallDrivers();
    if (bMusic)
        m_pWorld->InstallDriver(0x00010000, SDriver{AudioEngineOSDescribe, CreateMusicEngine, DestroyMusicEngine});
    // Set before the outcome is known, so that StopWorld also unloads a world whose load failed
    // half way. After the earlier return it is still false, and the world is destroyed without an
    // Unload.
    m_bLoaded = true;
    KRESULT r = m_pWorld->Load(m_hWnd, (uint32_t)m_nHeight, (uint32_t)m_nWidth, 32, 1, 4, 0, 0x03010020);
    if (!KFailed(r) && m_fnAfterLoad)
        m_fnAfterLoad();
    if (!KFailed(r))
        m_pWorld->Update();
    // The sounds of the game from here on; the music started at the load is not among them.
    PlatformClearSoundRequests();
    return r;
}

void CGameFixture::StopWorld()
{
    // The pointer is cleared below, so a second call, as when TearDown follows a test's own
    // StopWorld, does nothing.
    if (m_pWorld && m_bLoaded)
        m_pWorld->Unload();
    m_bLoaded = false;
    m_pWorld.reset();
}

void CGameFixture::Shot(const std::string &strName)
{
    if (!m_strShots.empty())
        PlatformSaveScreenshot((m_strShots + "/" + strName + ".png").c_str());
}

void CGameFixture::Frames(int n)
{
    for (int i = 0; i < n; ++i)
        m_pWorld->FrameStep();
}

void CGameFixture::Message(uint32_t message, float x, float y)
{
    int px = 0, py = 0;
    // Points are logical, so the same tap serves whatever size KALTO_TEST_SIZE gives the window.
    PlatformLogicalToWindow(m_nWidth, m_nHeight, (int)x, (int)y, &px, &py);
    // The position is packed as in Windows mouse messages, x in the low 16 bits and y in the high
    // ones: 100, 50 gives 50 * 65536 + 100 = 3276900.
    SMessage msg = {m_hWnd, message, 0, (uint32_t)px | ((uint32_t)py << 16), {0, 0, 0}};
    m_pWorld->OnMessage(msg);
}

void CGameFixture::Tap(float x, float y)
{
    Message(WM_LBUTTONDOWN, x, y);
    m_pWorld->FrameStep();
    Message(WM_LBUTTONUP, x, y);
    m_pWorld->FrameStep();
}

void CGameFixture::KeyMessage(uint32_t message, uint32_t wParam, uint32_t lParam)
{
    SMessage msg = {m_hWnd, message, wParam, lParam, {0, 0, 0}};
    m_pWorld->OnMessage(msg);
}

void CGameFixture::Key(uint32_t dwKey, wchar_t chTyped)
{
    // The last argument is a repeat count of 1, as Windows sends it; the release adds the flags of
    // a key that was down and goes up.
    KeyMessage(WM_KEYDOWN, dwKey, 1);
    if (chTyped)
        KeyMessage(WM_CHAR, (uint32_t)chTyped, 1);
    m_pWorld->FrameStep();
    KeyMessage(WM_KEYUP, dwKey, 1 | KEY_WAS_DOWN | KEY_RELEASED);
    m_pWorld->FrameStep();
}

void CGameFixture::ShiftKey(uint32_t dwKey)
{
    KeyMessage(WM_KEYDOWN, VK_SHIFT, 1);
    Key(dwKey);
    KeyMessage(WM_KEYUP, VK_SHIFT, 1 | KEY_WAS_DOWN | KEY_RELEASED);
}

void CGameFixture::AnswerByKey(uint32_t dwKey)
{
    // A failed ASSERT leaves this helper but not the test that called it; a test that must stop
    // there wraps the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(KALTO_DIALOG_NONE, m_pWorld->GetDialog());
    Frames(2);
    Key(dwKey);
    ASSERT_TRUE(RunUntil([&] { return m_pWorld->GetDialog() == KALTO_DIALOG_NONE; }, 400));
}

void CGameFixture::Answer(int nButton)
{
    ASSERT_NE(KALTO_DIALOG_NONE, m_pWorld->GetDialog());
    CMessageBox *pBox = m_pWorld->GetMessageBox();
    // The button is tapped once the box is fully open. At the 50 ms step 400 frames are 20 seconds
    // of game time.
    ASSERT_TRUE(RunUntil([&] { return pBox->GetProgress() >= 1.0f; }, 400));
    Shot("dialog" + std::to_string(m_pWorld->GetDialog()));
    float x = 0, y = 0;
    ASSERT_TRUE(pBox->GetButtonPoint((uint8_t)nButton, &x, &y));
    Tap(x, y);
    ASSERT_TRUE(RunUntil([&] { return m_pWorld->GetDialog() == KALTO_DIALOG_NONE; }, 400));
}

void CGameFixture::StartGame(bool bOnePlayer, int nLevel, int nPlace)
{
    // Indexed by nPlace 0 to 4 and nLevel 0 to 3, with no check. StartGame(true, 2, 4) taps 85,
    // 240, then the level at 210, 240, then the place at 250, 200; between two persons nLevel is
    // ignored.
    static const float s_afPlace[5][2] = {{90, 200}, {130, 280}, {170, 200}, {210, 280}, {250, 200}};
    static const float s_afLevelX[4] = {90, 150, 210, 270};
    if (bOnePlayer)
    {
        Tap(Taps::ONE_PLAYER[0], Taps::ONE_PLAYER[1]);
        ASSERT_EQ(KALTO_SCREEN_DIFFICULTY, Flow().Screen());
        Tap(s_afLevelX[nLevel], 240);
        ASSERT_EQ(nLevel, Flow().Difficulty());
    }
    else
        Tap(Taps::TWO_PLAYERS[0], Taps::TWO_PLAYERS[1]);
    ASSERT_EQ(KALTO_SCREEN_PLACE, Flow().Screen());
    Tap(s_afPlace[nPlace][0], s_afPlace[nPlace][1]);
    ASSERT_TRUE(Rules().IsPlayPhase());
    ASSERT_EQ(nPlace, Flow().Place());
}

bool CGameFixture::PlayToEnd(bool bAnswerYes, int nMaxFrames, bool bByKeys)
{
    // Seeded anew at each call, so the random draws come in the same order on every run.
    m_moves.seed(12);
    int nMoves = 0;
    for (int i = 0; i < nMaxFrames; ++i)
    {
        const int32_t nScreen = ShownScreen(Rules(), Flow());
        // The menu counts as an end too: a game stopped before anyone has scored goes back there
        // without an end screen.
        if (nScreen == KALTO_SCREEN_END || nScreen == KALTO_SCREEN_MENU)
            return true;
        if (m_pWorld->GetDialog() == KALTO_DIALOG_REMAINING)
        {
            if (bByKeys)
                AnswerByKey(bAnswerYes ? 'Y' : 'N');
            else
                Answer(bAnswerYes ? 0 : 1);
            continue;
        }
        if (m_pWorld->GetDialog() == KALTO_DIALOG_REPETITION)
        {
            if (bByKeys)
                AnswerByKey(VK_RETURN);
            else
                Answer(0);
            continue;
        }
        if (nScreen == KALTO_PHASE_AWAIT_MOVE && Rules().IsPersonTurn() && m_pWorld->GetDialog() == KALTO_DIALOG_NONE)
        {
            // The last few seeds can circle for ever without a capture: a player then ends the
            // game with the end-game button.
            if (++nMoves > 300)
            {
                // The 301st turn and later ones come here instead of playing a hole. The count
                // stays above 300, so a game that is still on is stopped again at its next turn.
                if (bByKeys)
                {
                    Key(VK_ESCAPE);
                    AnswerByKey('Y');
                }
                else
                {
                    Tap(Taps::BOARD_STOP[0], Taps::BOARD_STOP[1]);
                    Answer(0);
                }
                continue;
            }
            if (bByKeys ? !KeyMove(nMoves) : !TapMove())
                return false;
            continue;
        }
        if (KFailed(m_pWorld->FrameStep()))
            return false;
    }
    return false;
}

int CGameFixture::RandomPlayableHole()
{
    // Player one owns holes 6 to 11, player two 0 to 5.
    const int nFirst = Rules().TurnPlayerOne() ? 6 : 0;
    int anPlayable[6], n = 0;
    for (int h = nFirst; h < nFirst + 6; ++h)
        if (Rules().Holes()[h].bPlayable)
            anPlayable[n++] = h;
    // With holes 6, 8 and 11 playable, a draw of 7 gives 7 % 3 = 1 and so hole 8. With none
    // playable the result is -1 and no draw is used up.
    return n > 0 ? anPlayable[m_moves() % (unsigned)n] : -1;
}

bool CGameFixture::TapMove()
{
    const int h = RandomPlayableHole();
    if (h >= 0)
        Tap(Look().avHole[h][0], Look().avHole[h][1]);
    return true;
}

bool CGameFixture::KeyMove(int nMove)
{
    // Odd moves by the number key of a random playable hole, even ones by the ring moved a
    // random number of holes.
    if (nMove % 2 == 1)
    {
        const int h = RandomPlayableHole();
        // Both sides use the keys 1 to 6: hole 2 and hole 8 are both key 3.
        Key((uint32_t)('1' + h % 6));
    }
    else
    {
        for (unsigned k = m_moves() % 5; k > 0; --k)
            Key(VK_RIGHT);
        Key(VK_RETURN);
    }
    // A key that did not play leaves the person to move.
    return !(Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && Rules().IsPersonTurn());
}

void CGameFixture::RestartWithAGameToRestore()
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(false, 0, 0);
    // The world is stopped with a move awaited, so the unload leaves a game in progress for the
    // next start to offer.
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    StopWorld();
    ASSERT_EQ(K_OK, StartWorld());
    Frames(1);
    ASSERT_EQ(KALTO_DIALOG_RESTORE, m_pWorld->GetDialog());
}

void CGameFixture::WinAndEnd(int nOne, int nTwo)
{
    // The stores hold the score, so they are set before FinishGame ends the game on them.
    SetStoreSeeds(Rules(), KALTO_STORE_ONE, nOne);
    SetStoreSeeds(Rules(), KALTO_STORE_TWO, nTwo);
    Rules().FinishGame();
    ASSERT_TRUE(RunUntil([&] { return Flow().Screen() == KALTO_SCREEN_END; }));
}

std::vector<std::string> CGameFixture::TakeSounds()
{
    std::vector<std::string> out;
    // Requests without a path are skipped. The list is cleared after the names are copied, so the
    // next call reports just what came since.
    for (const SSoundRequest &r : PlatformSoundRequests())
        if (!r.strPath.empty())
            out.push_back(fs::path(r.strPath).filename().string());
    PlatformClearSoundRequests();
    return out;
}

std::string CGameFixture::ReadLog() const
{
    std::ifstream in(m_dir / "Kalto.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
