/*
 * Runs the viewer from start to exit status: it opens a log in the program's folder, creates the
 * world, makes a window of the platform's screen size, loads the world into it and hands control
 * to the world's loop. Window messages reach the world through the "pWorld" window property, which
 * is set only once loading has succeeded. After the loop, or after a failed load, the window goes
 * first and the world is unloaded last.
 */
#include "tools/viewer/RunViewer.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "params/CParameterText.h"
#include "params/EmbeddedTexts.h"
#include "platform/Platform.h"
#include "tools/viewer/CViewerWorld.h"
#include "core/Helpers.h"
#include "core/Log.h"

namespace
{
const wchar_t *const VIEWER_CLASS = L"KaltoViewer";

intptr_t ViewerWindowProc(KWINDOW hWnd, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    // Null until the world is loaded and again after its loop, so messages from the window's
    // creation and destruction get only the handling below.
    CWorld *pWorld = static_cast<CWorld *>(PlatformGetProp(hWnd, L"pWorld"));
    if (message == WM_DESTROY)
    {
        PlatformPostQuitMessage(0);
        return 0;
    }
    if (pWorld)
    {
        SMessage msg = {hWnd, message, wParam, lParam, {0, 0, 0}};
        pWorld->OnMessage(msg);
    }
    return PlatformDefWindowProc(hWnd, message, wParam, lParam);
}
} // namespace

int RunViewer(const SViewerOptions &options)
{
    wchar_t szFolder[K_MAX_PATH], szLog[K_MAX_PATH];
    // An empty szLog stands for no log from here on: both LogCreate and SetParameters then receive
    // null.
    if (!GetProgramFolder(szFolder, K_MAX_PATH) || swprintf(szLog, K_MAX_PATH, L"%ls/kalto-viewer.log", szFolder) < 0)
        szLog[0] = 0;
    LogCreate(szLog[0] ? szLog : nullptr);

    CParameterText worldParams(g_szWorldParams, g_dwWorldParamsSize);
    std::unique_ptr<CViewerWorld> pWorld(new CViewerWorld(options));
    pWorld->SetParameters(&worldParams, nullptr, nullptr, nullptr, nullptr, szLog[0] ? szLog : nullptr);
    pWorld->InstallDrivers();

    const int nWidth = PlatformScreenWidth(), nHeight = PlatformScreenHeight();
    if (!PlatformRegisterClass(VIEWER_CLASS, ViewerWindowProc))
    {
        fprintf(stderr, "kalto-viewer: the window class could not be registered\n");
        return 1;
    }
    KWINDOW hWnd = PlatformCreateWindow(VIEWER_CLASS, L"Kalto viewer", WS_VISIBLE, 0, 0, nWidth, nHeight);
    if (!hWnd)
    {
        PlatformUnregisterClass(VIEWER_CLASS);
        fprintf(stderr, "kalto-viewer: the window could not be made\n");
        return 1;
    }
    int nStatus = 0;
    // ChooseDrivers needs the class bit and the driver bit together before it selects the driver
    // that InstallDrivers put there.
    if (KFailed(pWorld->Load(hWnd, (uint32_t)nWidth, (uint32_t)nHeight, 32, 0, 1, 1,
                             DEVICE_CLASS_RENDERER | DRIVER_RENDERER_B)))
    {
        fprintf(stderr, "kalto-viewer: %s\n", pWorld->LoadError().empty() ? "the world could not be loaded"
                                                                          : pWorld->LoadError().c_str());
        nStatus = 1;
    }
    else
    {
        PlatformShowWindow(hWnd);
        PlatformSetProp(hWnd, L"pWorld", pWorld.get());
        pWorld->Run();
        PlatformRemoveProp(hWnd, L"pWorld");
    }
    PlatformDestroyWindow(hWnd);
    PlatformUnregisterClass(VIEWER_CLASS);
    pWorld->Unload();
    return nStatus;
}
