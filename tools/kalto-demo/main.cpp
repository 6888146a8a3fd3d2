// kalto-demo: the program's own test scenes, drawn headless (or in a window) through the real
// world, engine and data pack. Takes the program's options; --demo names the scene:
//   text  one line for every text layout the game uses, and the game's question box opening
// Without --frames it stops after 60 frames; without --screenshot it writes kalto-demo-NAME.png.
#include <cstdio>
#include <string>

#include "engine/gles/C3DEngineGLESDriver.h"
#include "pack/PackLookup.h"
#include "params/CParameterText.h"
#include "params/EmbeddedTexts.h"
#include "platform/Platform.h"
#include "tools/kalto-demo/CTextDemoWorld.h"
#include "world/Helpers.h"
#include "world/Log.h"

namespace
{
intptr_t DemoWindowProc(KWINDOW hWnd, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    // The property is set in Run after a successful Load and taken away before the window is
    // destroyed; outside that span pWorld is null and messages get just the default handling.
    CWorld *pWorld = static_cast<CWorld *>(PlatformGetProp(hWnd, L"pWorld"));
    if (message == WM_DESTROY)
    {
        // Ends up as the WM_QUIT that breaks the loop in Run.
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

int Run(const SPlatformOptions &options)
{
    wchar_t szFolder[K_MAX_PATH], szLog[K_MAX_PATH], szPack[K_MAX_PATH];
    if (!GetProgramFolder(szFolder, K_MAX_PATH))
        return 1;
    swprintf(szLog, K_MAX_PATH, L"%ls/kalto-demo.log", szFolder);
    swprintf(szPack, K_MAX_PATH, L"%ls/Data/Kalto.res.pak", szFolder);
    LogCreate(szLog);

    // Both parameter texts are declared before world, so they outlive it: locals are destroyed in
    // reverse order.
    CParameterText worldParams(g_szWorldParams, g_dwWorldParamsSize);
    CParameterText gameParams(g_szGameParams, g_dwGameParamsSize);
    CTextDemoWorld world;
    if (KFailed(world.SetParameters(&worldParams, &gameParams, nullptr, szPack, PackLookup, szLog)))
    {
        fprintf(stderr, "kalto-demo: cannot open the data pack %ls\n", szPack);
        return 1;
    }
    world.InstallDrivers();

    const int w = PlatformScreenWidth(), h = PlatformScreenHeight();
    const int32_t nOrientation = w < h ? 1 : 4;
    const bool bLandscape = nOrientation == 4;
    if (!PlatformRegisterClass(L"KaltoDemo", DemoWindowProc))
        return 1;
    KWINDOW hWnd = PlatformCreateWindow(L"KaltoDemo", L"Kalto demo", WS_VISIBLE, 0, 0, w, h);
    if (!hWnd)
        return 1;
    int nStatus = 0;
    // Load wants the size in portrait terms, so a landscape screen is handed over with its sides
    // swapped: 960 x 640 goes in as 640 and 960.
    if (KFailed(world.Load(hWnd, (uint32_t)(bLandscape ? h : w), (uint32_t)(bLandscape ? w : h), 32, 1, nOrientation,
                           0, ENGINE_GLES_DRIVER_FLAGS)))
    {
        fprintf(stderr, "kalto-demo: the scene could not be loaded (see %ls)\n", szLog);
        nStatus = 1;
    }
    else
    {
        PlatformSetProp(hWnd, L"pWorld", &world);
        PlatformShowWindow(hWnd);
        SPlatformMessage msg;
        for (;;)
        {
            // Waiting messages are all handled before the next frame is stepped, so a quit takes
            // effect without another frame in between.
            if (PlatformPeekMessage(&msg))
            {
                if (msg.message == WM_QUIT)
                    break;
                PlatformTranslateMessage(&msg);
                PlatformDispatchMessage(&msg);
                continue;
            }
            // A failed step ends the loop but leaves nStatus at 0; a failed Load is what makes it
            // 1.
            if (KFailed(world.FrameStep()))
                break;
        }
        PlatformRemoveProp(hWnd, L"pWorld");
    }
    PlatformDestroyWindow(hWnd);
    PlatformUnregisterClass(L"KaltoDemo");
    // Reached after a failed Load as well, so Unload has to cope with a world that was loaded in
    // part.
    world.Unload();
    return nStatus;
}
} // namespace

int main(int argc, char **argv)
{
    SPlatformOptions options;
    std::string strError;
    // 2 means a bad command line, with the reason in strError; 1 means there is nothing left to
    // run and counts as success.
    const int nParse = PlatformParseCommandLine(argc, argv, &options, &strError);
    if (nParse == 2)
    {
        fprintf(stderr, "kalto-demo: %s\n", strError.c_str());
        return 2;
    }
    if (nParse == 1)
        return 0;
    if (options.strDemo.empty())
        options.strDemo = "text";
    if (options.strDemo != "text")
    {
        fprintf(stderr, "kalto-demo: no scene named %s (known: text)\n", options.strDemo.c_str());
        return 2;
    }
    // A negative count stands for no --frames given, so an explicit 0 is left as it is.
    if (options.nFrames < 0)
        options.nFrames = 60;
    // Built after the scene name is settled, so the default run writes kalto-demo-text.png.
    if (options.strScreenshot.empty())
        options.strScreenshot = "kalto-demo-" + options.strDemo + ".png";
    if (!PlatformInit(options, &strError))
    {
        fprintf(stderr, "kalto-demo: %s\n", strError.c_str());
        return 1;
    }
    int nStatus = Run(options);
    // Tried even when Run failed, and it has to come before PlatformShutdown. Failing to save
    // turns a good run into exit code 1.
    if (!PlatformSaveScreenshot(options.strScreenshot.c_str()))
    {
        fprintf(stderr, "kalto-demo: could not write the screenshot %s\n", options.strScreenshot.c_str());
        nStatus = 1;
    }
    PlatformShutdown();
    return nStatus;
}
