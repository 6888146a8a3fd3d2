// The frame step allocates nothing: every operator new of this binary is counted, and 1,000
// headless turns of the main loop (an empty message queue, then a frame) after the first frame
// must not add to the count.
#include <gtest/gtest.h>

#include <string>

#include "game/CKaltoWorld.h"
#include "pack/PackLookup.h"
#include "params/CParameterText.h"
#include "params/EmbeddedTexts.h"
#include "platform/Platform.h"
#include "tests/support/AllocCounter.h"
#include "core/Helpers.h"

TEST(FrameStep, AllocatesNothing)
{
    SPlatformOptions options;
    options.bHeadless = true;
    std::string strError;
    ASSERT_TRUE(PlatformInit(options, &strError)) << strError;

    // The pack beside this binary, as the program finds its own.
    wchar_t szFolder[K_MAX_PATH], szPack[K_MAX_PATH];
    ASSERT_TRUE(GetProgramFolder(szFolder, K_MAX_PATH));
    swprintf(szPack, K_MAX_PATH, L"%ls/Data/Kalto.res.pak", szFolder);

    CParameterText worldText(g_szWorldParams, g_dwWorldParamsSize);
    CParameterText gameText(g_szGameParams, g_dwGameParamsSize);
    {
        CKaltoWorld world;
        ASSERT_EQ(K_OK, world.SetParameters(&worldText, &gameText, nullptr, szPack, PackLookup, nullptr));
        world.InstallDrivers();
        ASSERT_TRUE(PlatformRegisterClass(L"Kalto", PlatformDefWindowProc));
        KWINDOW hWnd = PlatformCreateWindow(L"Kalto", L"Kalto", WS_VISIBLE, 0, 0, 720, 480);
        ASSERT_NE(nullptr, hWnd);
        ASSERT_EQ(K_OK, world.Load(hWnd, 480, 720, 32, 1, 4, 0, 0x03010020));
        ASSERT_EQ(K_OK, world.Update());
        // Mesa's llvmpipe compiles the pipeline variants of a screen in its first frames.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(K_OK, world.FrameStep());

        // The main loop's turns: one message if there is one, else a frame.
        SPlatformMessage msg;
        long nBefore = ProcessAllocations();
        ASSERT_GT(nBefore, 0); // the counter sees the load's allocations
        for (int nFrames = 0; nFrames < 1000;)
        {
            if (PlatformPeekMessage(&msg))
            {
                ASSERT_NE(WM_QUIT, msg.message);
                PlatformDispatchMessage(&msg);
                continue;
            }
            ASSERT_EQ(K_OK, world.FrameStep());
            ++nFrames;
        }
        long nDuring = ProcessAllocations() - nBefore;
        EXPECT_EQ(0, nDuring);

        world.Unload();
        PlatformDestroyWindow(hWnd);
        PlatformUnregisterClass(L"Kalto");
    }
    PlatformShutdown();
}
