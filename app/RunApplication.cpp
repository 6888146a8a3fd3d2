#include "app/RunApplication.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "app/CTextDemoWorld.h"
#include "app/WindowSizeFile.h"
#include "game/CKaltoWorld.h"
#include "game/KaltoBook.h"
#include "game/KaltoCatalog.h"
#include "game/KaltoRecord.h"
#include "game/KaltoTables.h"
#include "pack/PackLookup.h"
#include "params/CParameterText.h"
#include "params/EmbeddedTexts.h"
#include "platform/Platform.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformLock.h"
#include "core/Helpers.h"
#include "core/Log.h"
#include "world/PlatformSelect.h"

wchar_t g_szLogFile[K_MAX_PATH];
wchar_t g_szDataFolder[K_MAX_PATH];
wchar_t g_szPackFile[K_MAX_PATH];
wchar_t g_szHighScoreFile[K_MAX_PATH];
wchar_t g_szSaveGameFile[K_MAX_PATH];
wchar_t g_szOptionsFile[K_MAX_PATH];
wchar_t g_szStoredFolder[K_MAX_PATH];
bool g_bInstalledCopy = false;

namespace
{
const wchar_t *const APP_NAME = L"Kalto";
const uint32_t DEVICE_RECORDS = 10;
// Caption, system menu and clipping: the frame of a window that does not cover the screen.
const uint32_t WINDOWED_STYLE = 0x06C80000;

// What a run that ends early leaves alive stays reachable from here: the early failures end
// the process without releasing anything.
CParameterText *g_pWorldParams = nullptr;
CParameterText *g_pGameParams = nullptr;
CKaltoWorld *g_pWorld = nullptr;
// Where the log lies: beside the program, or the user's state folder for an installed copy.
wchar_t g_szLogFolder[K_MAX_PATH];
// The window's size between runs, beside the stored files.
wchar_t g_szWindowFile[K_MAX_PATH];

// swprintf returns a negative number when the text does not fit, where snprintf would return the
// length needed, so n >= 0 is what catches a path that is too long. szOut must hold K_MAX_PATH
// characters and must not be szA or szB, and szFormat must take exactly two wide strings.
bool Format(wchar_t *szOut, const wchar_t *szFormat, const wchar_t *szA, const wchar_t *szB)
{
    int n = swprintf(szOut, K_MAX_PATH, szFormat, szA, szB);
    return n >= 0 && n < K_MAX_PATH;
}

// Clears the pointer, so a second call deletes null and does nothing. Where the readers are
// released too, the world goes first, since SetParameters gave it pointers to both.
void DestroyWorld()
{
    delete g_pWorld;
    g_pWorld = nullptr;
}

// The expert's opening book in the Data folder, for the computer's moves and the hint. A damaged
// or missing book is passed over with a line in the log: the expert then searches every move.
void LoadOpeningBook()
{
    static CKaltoBook s_book;
    char szFolder[K_MAX_PATH * 4];
    if (!PlatformToUtf8(g_szDataFolder, szFolder, sizeof(szFolder)))
        return;
    std::string strError;
    if (!s_book.Read(std::string(szFolder) + CKaltoBook::FileName(), strError))
    {
        LogMessage(g_szLogFile, 1, L"# RunApplication no opening book: %ls\n", PlatformFromUtf8(strError.c_str()).c_str());
        return;
    }
    KaltoSetProcessBook(&s_book);
    LogMessage(g_szLogFile, 1, L"# RunApplication opening book of %u positions\n", (unsigned)s_book.Entries());
}

void DestroyReaders()
{
    delete g_pWorldParams;
    g_pWorldParams = nullptr;
    delete g_pGameParams;
    g_pGameParams = nullptr;
}
} // namespace

bool BuildPaths()
{
    wchar_t szFolder[K_MAX_PATH];
    if (!GetProgramFolder(szFolder, K_MAX_PATH))
        return false;
    // A path that would not fit its buffer is as unusable as no folder at all.
    if (!Format(g_szDataFolder, L"%ls/%ls/", szFolder, L"Data") ||
        !Format(g_szPackFile, L"%ls%ls", g_szDataFolder, L"Kalto.res.pak"))
        return false;
    // An installed copy lies in a folder of the system, shared by every user: each keeps the
    // stored files and the log in their own folders. A build copy keeps everything beside it.
    g_bInstalledCopy = IsInstalledCopy();
    if (g_bInstalledCopy)
    {
        if (!GetUserFolder("XDG_STATE_HOME", ".local/state", L"kalto", g_szLogFolder, K_MAX_PATH) ||
            !GetUserFolder("XDG_DATA_HOME", ".local/share", L"kalto", g_szStoredFolder, K_MAX_PATH))
            return false;
    }
    else if (!Format(g_szLogFolder, L"%ls%ls/", szFolder, L"") ||
             !Format(g_szStoredFolder, L"%ls%ls", g_szDataFolder, L""))
        return false;
    return Format(g_szLogFile, L"%ls%ls", g_szLogFolder, L"Kalto.log") &&
           Format(g_szHighScoreFile, L"%ls%ls", g_szStoredFolder, L"Kalto.high.score") &&
           Format(g_szSaveGameFile, L"%ls%ls", g_szStoredFolder, L"Kalto.savegame") &&
           Format(g_szOptionsFile, L"%ls%ls", g_szStoredFolder, L"Kalto.options") &&
           Format(g_szWindowFile, L"%ls%ls", g_szStoredFolder, L"Kalto.window");
}

intptr_t WindowProc(KWINDOW hWnd, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    CWorld *pWorld = static_cast<CWorld *>(PlatformGetProp(hWnd, L"pWorld"));
    switch (message)
    {
    case WM_DESTROY:
        PlatformPostQuitMessage(0);
        return 0;
    case WM_SETTINGCHANGE:
        PlatformMessageBox(nullptr, KaltoText(KT_NOTICE_ROTATED), KaltoText(KT_NOTICE_CAPTION),
                           MB_ICONINFORMATION | MB_SETFOREGROUND);
        PlatformPostQuitMessage(0);
        break;
    case WM_TIMER:
        if (!pWorld)
            return PlatformDefWindowProc(hWnd, message, wParam, lParam);
        pWorld->FrameStep();
        break;
    default:
        break;
    }
    if (pWorld)
    {
        SMessage msg = {hWnd, message, wParam, lParam, {0, 0, 0}};
        if (KFailed(pWorld->OnMessage(msg)))
        {
            PlatformPostQuitMessage(0);
            return 0;
        }
    }
    return PlatformDefWindowProc(hWnd, message, wParam, lParam);
}

namespace
{
// Cleared at the start of each RunApplication and set through StartFailed, so it describes the
// latest run.
bool g_bStartFailed = false;
// The handheld's entry returns 0 for most start-up failures; remember them for the exit status.
KRESULT StartFailed(KRESULT nResult)
{
    g_bStartFailed = true;
    return nResult;
}
} // namespace

bool RunApplicationStartFailed()
{
    return g_bStartFailed;
}

namespace
{
// The texts' language: --lang, else the locale as gettext reads it. Chosen once before the log
// is open (szLogFile null: nothing is logged), so the first message speaks it, and again after.
void ChooseLanguage(const wchar_t *szLogFile)
{
    const std::string &strLang = PlatformGetOptions().strLang;
    int nLanguage = 0;
    if (!strLang.empty())
    {
        nLanguage = KaltoLanguageOfLocale(strLang.c_str());
        if (nLanguage < 0)
        {
            LogMessage(szLogFile, 1,
                       L"# RunApplication --lang \"%ls\" is not a language of the game (en, fr, es, pt, de, nl): the "
                       L"texts stay in English\n",
                       PlatformFromUtf8(strLang.c_str()).c_str());
            nLanguage = 0;
        }
    }
    else
        nLanguage = KaltoLanguageFromEnvironment([](const char *szName) -> const char * { return getenv(szName); });
    if (KaltoChooseLanguage(nLanguage, g_szPackFile, szLogFile) && nLanguage > 0)
        LogMessage(szLogFile, 1, L"# RunApplication texts in \"%s\"\n", g_aszKaltoLanguages[nLanguage]);
}

// Made at the first save, which is the world's unload. When it cannot be, the game has still
// run; the log says why nothing was kept.
void PrepareStoredFolder()
{
    wchar_t szReason[K_MAX_PATH];
    if (!MakeWritableFolder(g_szStoredFolder, szReason, K_MAX_PATH))
        LogMessage(g_szLogFile, 1,
                   L"# RunApplication the stored files cannot be kept in \"%ls\" (%ls): the options, the game "
                   L"in progress and the high scores are not saved!\n",
                   g_szStoredFolder, szReason);
}

// One copy of the game at a time owns the stored files (and the log): a second one says so,
// brings the first to the front and ends before it writes anything. Why no lock could be taken
// is logged once the log is open; the game then runs as before, unguarded.
bool TakeStoredFilesLock(std::string *pstrWhy)
{
    wchar_t szReason[K_MAX_PATH];
    wchar_t szLockFile[K_MAX_PATH];
    char szPath[K_MAX_PATH * 4];
    if (!MakeWritableFolder(g_szStoredFolder, szReason, K_MAX_PATH) ||
        !Format(szLockFile, L"%ls%ls", g_szStoredFolder, L"Kalto.lock") ||
        !PlatformToUtf8(szLockFile, szPath, sizeof(szPath)))
    {
        *pstrWhy = "the folder of the stored files cannot be used";
        return true;
    }
    long nHolder = 0;
    switch (PlatformLockFile(szPath, &nHolder, pstrWhy))
    {
    case PLATFORM_LOCK_HELD:
        PlatformRaiseProcessWindows(nHolder);
        PlatformMessageBox(nullptr, KaltoText(KT_NOTICE_ALREADY_RUNNING), APP_NAME, MB_OK | MB_ICONINFORMATION);
        return false;
    case PLATFORM_LOCK_TAKEN:
        pstrWhy->clear();
        return true;
    default:
        return true;
    }
}
} // namespace

namespace
{
// The game record kalto --replay FILE opens: read and checked before anything is written, so a
// file that is no record ends the run saying why, with the stored files and the log untouched.
bool ReadReplayRecord(const std::string &strPath, SKaltoRecord *pRec)
{
    const size_t MAX_RECORD_BYTES = 1u << 20;
    std::string strWhy, strText;
    FILE *pFile = nullptr;
    uint64_t nSize = 0;
    switch (PlatformOpenRegular(strPath.c_str(), &pFile, &nSize, &strWhy))
    {
    case PLATFORM_OPENED:
        if (nSize > MAX_RECORD_BYTES)
            strWhy = "it is larger than a game record can be";
        else
        {
            char aBuffer[4096];
            size_t nRead;
            while ((nRead = fread(aBuffer, 1, sizeof(aBuffer), pFile)) > 0 && strText.size() <= MAX_RECORD_BYTES)
                strText.append(aBuffer, nRead);
            if (ferror(pFile))
                strWhy = "it cannot be read";
        }
        fclose(pFile);
        break;
    case PLATFORM_MISSING:
        strWhy = "there is no such file";
        break;
    default:
        if (strWhy.empty())
            strWhy = "it cannot be read";
        break;
    }
    if (strWhy.empty() && KaltoParseRecord(strText, pRec, &strWhy))
    {
        if (!pRec->aMoves.empty())
            return true;
        strWhy = "it holds no move";
    }
    if (strWhy.empty())
        strWhy = "it is no game record";
    fprintf(stderr, "kalto: the game record %s cannot be replayed: %s.\n", strPath.c_str(), strWhy.c_str());
    wchar_t szMessage[K_MAX_PATH * 2];
    swprintf(szMessage, K_MAX_PATH * 2, KaltoText(KT_NOTICE_BAD_RECORD),
             PlatformFromUtf8((strPath + ": " + strWhy).c_str()).c_str());
    PlatformMessageBox(nullptr, szMessage, APP_NAME, MB_OK | MB_ICONERROR);
    return false;
}

// A copy killed while it saved left its temporary file beside the stored one; one older than a
// minute is no save in progress.
void RemoveLeftovers()
{
    // The expert's endgame tables, which the game builds beside the stored files, are left so too.
    const std::string strTables = CKaltoTables::DefaultName(CKaltoTableKeeper::GAME_SEEDS, KALTO_RULES_KALTO);
    const std::string strAbapaTables = CKaltoTables::DefaultName(CKaltoTableKeeper::GAME_SEEDS, KALTO_RULES_ABAPA);
    const char *const aszStored[] = {"Kalto.options", "Kalto.savegame", "Kalto.high.score",
                                     "Kalto.high.score.damaged", "Kalto.window", "Kalto.moves",
                                     "Kalto.expert.score", strTables.c_str(), strAbapaTables.c_str()};
    char szFolder[K_MAX_PATH * 4];
    if (!PlatformToUtf8(g_szStoredFolder, szFolder, sizeof(szFolder)))
        return;
    if (int n = PlatformRemoveLeftovers(szFolder, aszStored, sizeof(aszStored) / sizeof(aszStored[0]), 60))
        LogMessage(g_szLogFile, 1, L"# RunApplication removed %d temporary file(s) an earlier run left in \"%ls\"\n", n,
                   g_szStoredFolder);
}
} // namespace

KRESULT RunApplication(void *hInstance)
{
    PlatformBeginWaitCursor();
    g_bStartFailed = false;
    if (!BuildPaths())
    {
        fputs("kalto: the program's folder, or a folder for its files, cannot be worked out (no home folder is "
              "known, or a path is longer than 259 characters).\n",
              stderr);
        return StartFailed(K_OK);
    }

    ChooseLanguage(nullptr);
    SKaltoRecord replay;
    const std::string &strReplay = PlatformGetOptions().strReplay;
    if (!strReplay.empty() && !ReadReplayRecord(strReplay, &replay))
        return StartFailed(K_OK);
    std::string strUnlocked;
    if (!TakeStoredFilesLock(&strUnlocked))
        return StartFailed(K_OK);

    if (g_bInstalledCopy)
    {
        wchar_t szReason[K_MAX_PATH];
        char szFolder[K_MAX_PATH * 4], szWhy[K_MAX_PATH * 4];
        if (!MakeWritableFolder(g_szLogFolder, szReason, K_MAX_PATH) &&
            PlatformToUtf8(g_szLogFolder, szFolder, sizeof(szFolder)) && PlatformToUtf8(szReason, szWhy, sizeof(szWhy)))
            fprintf(stderr, "kalto: the log folder %s cannot be made (%s); the log goes to the error stream only.\n",
                    szFolder, szWhy);
    }
    LogCreate(g_szLogFile);
    LogMessage(g_szLogFile, 1, L"# STARTED...\n");
    if (!strUnlocked.empty())
        LogMessage(g_szLogFile, 1,
                   L"# RunApplication the stored files cannot be locked (%ls): a second copy of the game would "
                   L"not be stopped\n",
                   PlatformFromUtf8(strUnlocked.c_str()).c_str());
    RemoveLeftovers();

    ChooseLanguage(g_szLogFile);

    g_pWorldParams = new (std::nothrow) CParameterText(g_szWorldParams, g_dwWorldParamsSize);
    g_pGameParams = new (std::nothrow) CParameterText(g_szGameParams, g_dwGameParamsSize);
    if (!g_pWorldParams || !g_pGameParams)
        return StartFailed(K_OK);

    // A test scene runs in the game's place, through the same start-up, loop and shutdown.
    if (PlatformGetOptions().strDemo == "text")
        g_pWorld = new (std::nothrow) CTextDemoWorld();
    else
        g_pWorld = new (std::nothrow) CKaltoWorld();
    if (!g_pWorld)
        return StartFailed(K_OK);
    CKaltoWorld *pWorld = g_pWorld;

    LogMessage(g_szLogFile, 1, L"# RES__PACKER build\n");

    if (KFailed(pWorld->SetParameters(g_pWorldParams, g_pGameParams, nullptr, g_szPackFile, PackLookup, g_szLogFile)))
        return StartFailed(K_FAIL);
    if (PlatformGetOptions().bNoBook)
        LogMessage(g_szLogFile, 1, L"# RunApplication no opening book: --no-book\n");
    else
        LoadOpeningBook();

    pWorld->InstallDrivers();

    SDeviceInfo *pDevices = new (std::nothrow) SDeviceInfo[DEVICE_RECORDS];
    if (!pDevices)
        return StartFailed(K_OK);
    uint32_t dwCount = pWorld->vEnumDevices(pDevices, DEVICE_RECORDS, DEVICE_CLASS_ALL);
    if (dwCount == 0)
    {
        delete[] pDevices;
        LogMessage(g_szLogFile, 1, L"# vEnumDevices failed! (dwCount=%u, \"%ls\")\n", 0u, g_szDataFolder);
        return StartFailed(K_OK);
    }

    int nScreenWidth = PlatformScreenWidth();
    int nScreenHeight = PlatformScreenHeight();
    SPlatform platform = {};
    platform.bAskMeOnStart = 0;
    platform.wInput = 0;
    platform.wAudio = 1;
    platform.wNetwork = 0;
    platform.wRenderer = 5;
    platform.wWidth = (uint16_t)nScreenWidth;
    platform.wHeight = (uint16_t)nScreenHeight;
    platform.wResolution = 2;
    platform.byColorDepth = g_pWorldParams->GetByte(L"WORLD", L"COLOR_DEPTH", 32);
    platform.wColorDepth = 1;
    platform.bFullscreen = 1;
    platform.bDesktop = 0;
    platform.pDrivers = pWorld->GetDrivers();
    platform.nOrientation = nScreenWidth < nScreenHeight ? 1 : 4;

    if (KFailed(SelectPlatform(&platform)) ||
        (platform.bAskMeOnStart && KFailed(AskPlatform(&platform, g_pWorldParams))))
    {
        delete[] pDevices;
        LogMessage(g_szLogFile, 1, L"# SelectPlatform failed! (dwCount=%u, \"%ls\")\n", dwCount, g_szDataFolder);
        return StartFailed(K_OK);
    }

    if (KFailed(ValidPlatform(&platform, pDevices, dwCount)))
    {
        // A choice that failed may still be a table index; it always lies inside the records.
        auto name = [&](uint16_t w) { return w < DEVICE_RECORDS ? pDevices[w].szName : L""; };
        LogMessage(g_szLogFile, 1, L"# ValidPlatform failed! (\"%ls\", \"%ls\")\n", g_szDataFolder,
                   name(platform.wAudio));
        LogMessage(g_szLogFile, 1, L"# ValidPlatform failed! (\"%ls\", \"%ls\")\n", g_szDataFolder,
                   name(platform.wRenderer));
        delete[] pDevices;
        DestroyWorld();
        DestroyReaders();
        return StartFailed(K_OK);
    }

    if (!PlatformRegisterClass(APP_NAME, WindowProc))
    {
        delete[] pDevices;
        DestroyWorld();
        PlatformPostQuitMessage(0);
        return StartFailed(K_OK);
    }

    wchar_t szTitle[K_MAX_PATH];
    swprintf(szTitle, K_MAX_PATH, KaltoText(KT_WINDOW_TITLE), KALTO_VERSION_MAJOR, KALTO_VERSION_MINOR);
    LogMessage(g_szLogFile, 1, L"# \"%ls\"\n", szTitle);

    uint8_t bFullscreen = platform.bFullscreen;
    uint32_t dwWidth = (bFullscreen || platform.wWidth >= nScreenWidth) ? (uint32_t)nScreenWidth : platform.wWidth;
    uint32_t dwHeight =
        (bFullscreen || platform.wHeight >= nScreenHeight) ? (uint32_t)nScreenHeight : platform.wHeight;
    uint32_t dwStyle = bFullscreen ? WS_VISIBLE : WINDOWED_STYLE;
    int nX = 0, nY = 0;
    if (!bFullscreen)
    {
        // The window manager draws the frame here, so the client rectangle is only centred.
        nX = (int16_t)(((int)nScreenWidth - (int)dwWidth) >> 1);
        nY = (int16_t)(((int)nScreenHeight - (int)dwHeight) >> 1);
    }
    KWINDOW hWnd = PlatformCreateWindow(APP_NAME, szTitle, dwStyle, nX, nY, (int)dwWidth, (int)dwHeight);
    if (!hWnd)
    {
        delete[] pDevices;
        DestroyWorld();
        LogMessage(g_szLogFile, 1, L"# CreateWindow(0x%X, %ux%u:%u) failed!\n", dwStyle, dwWidth, dwHeight,
                   (unsigned)bFullscreen);
        PlatformPostQuitMessage(0);
        return StartFailed(K_OK);
    }

    // A window opens at the size it had when the game last closed; --size says otherwise, and
    // full screen has the desktop's. Its picture keeps the screen's size.
    const bool bKeepsSize = !PlatformIsHeadless() && !PlatformGetOptions().bFullscreen;
    int nKeptWidth = 0, nKeptHeight = 0;
    bool bDamaged = false, bKeptMaximised = false;
    if (bKeepsSize && !PlatformGetOptions().bSizeGiven)
    {
        // Maximised, it opens so with its normal size behind.
        if (ReadWindowSizeFile(g_szWindowFile, &nKeptWidth, &nKeptHeight, &bKeptMaximised, &bDamaged))
        {
            PlatformSetWindowSize(hWnd, nKeptWidth, nKeptHeight);
            if (bKeptMaximised)
                PlatformMaximiseWindow(hWnd);
        }
        else if (bDamaged)
            LogMessage(g_szLogFile, 1, L"# RunApplication the window size in \"%ls\" is damaged: it is ignored\n",
                       g_szWindowFile);
    }

    // The same picture as the desktop's icon. A window without it still works.
    wchar_t szIcon[K_MAX_PATH] = {};
    if (!Format(szIcon, L"%ls%ls", g_szDataFolder, L"kalto.png") || !PlatformSetWindowIcon(hWnd, szIcon))
        LogMessage(g_szLogFile, 1, L"# RunApplication the window icon \"%ls\" cannot be shown\n", szIcon);

    bool bLandscape = platform.nOrientation == 3 || platform.nOrientation == 4;
    uint32_t dwLoadFirst = bLandscape ? dwHeight : dwWidth;
    uint32_t dwLoadSecond = bLandscape ? dwWidth : dwHeight;

    uint32_t dwFlags = pDevices[platform.wRenderer].dwFlags | pDevices[platform.wAudio].dwFlags |
                       pDevices[platform.wNetwork].dwFlags | pDevices[platform.wInput].dwFlags;

    pWorld->SetStoredFilesFolder(g_szStoredFolder);
    LogMessage(g_szLogFile, 1, L"# RunApplication stored files in \"%ls\"\n", g_szStoredFolder);
    if (KFailed(pWorld->Load(hWnd, dwLoadFirst, dwLoadSecond, platform.byColorDepth, bFullscreen,
                             platform.nOrientation, platform.bDesktop, dwFlags)))
    {
        PlatformMessageBox(nullptr, KaltoText(KT_ERROR_LOAD), KaltoText(KT_ERROR_CAPTION), MB_ICONERROR | MB_SETFOREGROUND);
        delete[] pDevices;
        pWorld->Unload();
        DestroyWorld();
        LogMessage(g_szLogFile, 1, L"# pWorld->Load(0x%X, %ux%u:%u) failed!\n", (unsigned)(uintptr_t)hWnd,
                   dwLoadFirst, dwLoadSecond, (unsigned)bFullscreen);
        PlatformPostQuitMessage(0);
        return StartFailed(K_OK);
    }

    delete[] pDevices;
    pDevices = nullptr;
    if (!strReplay.empty())
        pWorld->OpenRecord(replay);
    pWorld->Update();
    pWorld->PrepareFrames();
    PlatformEndWaitCursor();

    PlatformSetForegroundWindow(hWnd);
    if (bFullscreen)
        PlatformSetFullScreen(hWnd, true);
    PlatformShowWindow(hWnd);
    PlatformSetProp(hWnd, L"pWorld", pWorld);

    // Frames come when the picture changes, paced by the display; a still picture sleeps until
    // input or the time it next changes, and a hidden window draws none. Headless frames follow
    // each other at once.
    pWorld->Run();
    LogMessage(g_szLogFile, 1, L"# RunApplication %lld frames presented\n", (long long)PlatformFramesPresented());
    if (int nSignal = PlatformEndSignalReceived())
        LogMessage(g_szLogFile, 1, L"# RunApplication ending on signal %d (%ls)\n", nSignal,
                   PlatformFromUtf8(strsignal(nSignal)).c_str());

    const bool bSaveSize = bKeepsSize && PlatformGetWindowSize(hWnd, &nKeptWidth, &nKeptHeight);
    const bool bSaveMaximised = PlatformIsWindowMaximised(hWnd);
    PlatformRemoveProp(hWnd, L"pWorld");
    PlatformUnregisterClass(APP_NAME);
    PlatformDestroyWindow(hWnd);
    if (bFullscreen)
        PlatformSetFullScreen(hWnd, false);
    PrepareStoredFolder();
    if (bSaveSize && !WriteWindowSizeFile(g_szWindowFile, nKeptWidth, nKeptHeight, bSaveMaximised))
        LogMessage(g_szLogFile, 1, L"# RunApplication the window size cannot be kept in \"%ls\"\n", g_szWindowFile);
    pWorld->Unload();
    DestroyWorld();
    LogMessage(g_szLogFile, 1, L"# ENDED.\n");
    SavePlatform(&platform, g_pWorldParams);
    DestroyReaders();
    return K_OK;
}
