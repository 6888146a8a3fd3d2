// The windowed backend on a real X server (run under xvfb-run): EGL on SDL's native window,
// real mouse input through xdotool, Ctrl+C as the close button, and SDL2 audio on its disk driver.
#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "tests/platform/PlatformTestUtil.h"

namespace
{
// Takes messages until one of the wanted kind arrives; the window system answers within moments,
// the bound only keeps a broken run from hanging.
bool WaitFor(uint32_t message, SPlatformMessage *pMsg)
{
    // At most 500 pauses of 10 ms, about five seconds.
    for (int i = 0; i < 500; ++i)
    {
        while (PlatformPeekMessage(pMsg))
        {
            // The wanted message is handed back without being dispatched; a caller that wants the
            // window procedure to see it must dispatch it. Messages before it are dispatched and
            // gone, so waits must follow the order of arrival.
            if (pMsg->message == message)
                return true;
            PlatformDispatchMessage(pMsg);
        }
        SDL_Delay(10);
    }
    return false;
}

// 16-bit stereo 44.1 kHz, every sample nValue.
std::string Wav(int nFrames, int16_t nValue)
{
    std::string s;
    // Appends the number's bytes as they lie in memory, which is the order a wave file wants on a
    // little-endian machine.
    auto U32 = [&](uint32_t v) { s.append((const char *)&v, 4); };
    auto U16 = [&](uint16_t v) { s.append((const char *)&v, 2); };
    // Two channels of two bytes make 4 bytes a frame: 2048 frames are 8192 bytes.
    uint32_t nData = (uint32_t)nFrames * 4;
    s += "RIFF";
    // The size that follows RIFF leaves out the first 8 bytes of the 44-byte header, hence 36 plus
    // the samples.
    U32(36 + nData);
    s += "WAVEfmt ";
    U32(16);
    U16(1);
    U16(2);
    U32(44100);
    U32(44100 * 4);
    U16(4);
    U16(16);
    s += "data";
    U32(nData);
    for (int i = 0; i < nFrames * 2; ++i)
        U16((uint16_t)nValue);
    return s;
}
} // namespace

TEST(Windowed, WindowEglInputAndClose)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    SPlatformOptions options;
    std::string strError;
    std::vector<std::string> aArgs = {"--size", "320x240"};
    ASSERT_EQ(ParseArgs(aArgs, &options, &strError), 0);
    ASSERT_TRUE(PlatformInit(options, &strError)) << strError;
    EXPECT_FALSE(PlatformIsHeadless());
    EXPECT_FALSE(PlatformWantsPbuffer());
    ASSERT_TRUE(PlatformRegisterClass(L"Kalto", RecordingProc));
    KWINDOW hWnd = PlatformCreateWindow(L"Kalto", L"Kalto windowed test", WS_VISIBLE, 0, 0, 320, 240);
    ASSERT_NE(hWnd, nullptr);

    EGLDisplay display = eglGetDisplay(PlatformEglNativeDisplay());
    ASSERT_NE(display, EGL_NO_DISPLAY);
    ASSERT_TRUE(eglInitialize(display, nullptr, nullptr)) << std::hex << eglGetError();
    // The renderable bit asks for OpenGL ES 1, matching the version 1 context created below.
    const EGLint aConfig[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_NONE};
    EGLConfig config;
    EGLint nConfigs = 0;
    ASSERT_TRUE(eglChooseConfig(display, aConfig, &config, 1, &nConfigs));
    ASSERT_EQ(nConfigs, 1);
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint aContext[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, aContext);
    ASSERT_NE(context, EGL_NO_CONTEXT);
    const EGLint aSurface[] = {0x3087, 0x3089, 0x3088, 0x308B, EGL_NONE};
    EGLSurface surface = PlatformEglCreateWindowSurface(display, config, hWnd, aSurface);
    ASSERT_NE(surface, EGL_NO_SURFACE) << std::hex << eglGetError();
    // The GL calls below act on the current context, so this has to come first.
    ASSERT_TRUE(eglMakeCurrent(display, surface, surface, context));
    EGLint w = 0, h = 0;
    eglQuerySurface(display, surface, EGL_WIDTH, &w);
    eglQuerySurface(display, surface, EGL_HEIGHT, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t aPixel[4] = {};
    // Read before the swap, because the back buffer's contents are undefined after it.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aPixel);
    EXPECT_EQ(aPixel[1], 255);
    EXPECT_TRUE(eglSwapBuffers(display, surface));
    // The platform is told of the frame separately, after the swap.
    PlatformFramePresented();

    // A real click, 30 pixels from the left and 40 from the top of the window.
    SPlatformMessage msg;
    for (int i = 0; i < 10; ++i) // let the window be mapped
    {
        while (PlatformPeekMessage(&msg))
            PlatformDispatchMessage(&msg);
        SDL_Delay(10);
    }
    // xdotool finds the window by its title, so each test uses a title of its own. The call
    // returns when the tool has finished, and the click is then picked up by the waits below.
    ASSERT_EQ(system("xdotool search --sync --name 'Kalto windowed test' mousemove --window %1 30 40 click 1"), 0);
    ASSERT_TRUE(WaitFor(WM_LBUTTONDOWN, &msg));
    EXPECT_EQ(msg.hWnd, hWnd);
    // Column in the low half, row in the high half, in window pixels.
    EXPECT_EQ(msg.lParam, 30u | 40u << 16);
    EXPECT_EQ(msg.wParam, MK_LBUTTON);
    ASSERT_TRUE(WaitFor(WM_LBUTTONUP, &msg));
    EXPECT_EQ(msg.lParam, 30u | 40u << 16);

    // Real keys: the handheld's virtual keys, shift around its key, typed text after its key.
    ASSERT_EQ(system("xdotool search --sync --name 'Kalto windowed test' windowfocus --sync %1 "
                     "key --delay 20 shift+Tab a KP_1 F11 Escape"),
              0);
    // Virtual keys and characters overlap as numbers: "down 41" is the A key and "char 61" its
    // letter a, while "down 61" is the keypad's 1 and "char 31" its digit. Tab, F11 and Escape
    // give no character.
    std::vector<std::string> aKeys;
    // Escape is sent last, so its release ends the collecting; otherwise the bound does, after
    // about five seconds.
    for (int i = 0; i < 500 && (aKeys.empty() || aKeys.back() != "up 1B"); ++i)
    {
        // PlatformTranslateMessage is not called here, so the characters expected below must
        // arrive in the queue without it.
        while (PlatformPeekMessage(&msg))
            if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR)
            {
                char sz[32];
                snprintf(sz, sizeof(sz), "%s %02X",
                         msg.message == WM_KEYDOWN ? "down" : msg.message == WM_KEYUP ? "up" : "char", msg.wParam);
                aKeys.push_back(sz);
                EXPECT_EQ(msg.hWnd, hWnd);
                // The release flag in lParam must agree with the message kind.
                EXPECT_EQ(msg.message == WM_KEYUP, (msg.lParam & KEY_RELEASED) != 0) << sz;
            }
            else
                PlatformDispatchMessage(&msg);
        SDL_Delay(10);
    }
    // (xdotool lets shift go before the key it held.)
    EXPECT_EQ(aKeys, (std::vector<std::string>{"down 10", "down 09", "up 10", "up 09", "down 41", "char 61", "up 41",
                                               "down 61", "char 31", "up 61", "down 7A", "up 7A", "down 1B", "up 1B"}));

    // Ctrl+C closes the window as its close button does, so the program shuts down in order.
    Trace().clear();
    // raise returns after the signal handler has run; the close is then looked for in the queue
    // like any other message.
    raise(SIGINT);
    ASSERT_TRUE(WaitFor(WM_CLOSE, &msg));
    EXPECT_EQ(msg.hWnd, hWnd);
    // WaitFor did not dispatch the close. Doing so here records "close", and the default handling
    // leads to "destroy", whose handler posts the quit awaited next. The quit itself is never
    // dispatched, so the trace ends with two words.
    PlatformDispatchMessage(&msg);
    ASSERT_TRUE(WaitFor(WM_QUIT, &msg));
    EXPECT_EQ(Trace(), (std::vector<std::string>{"close", "destroy"}));

    // Released first, since EGL puts off destroying a surface or context that is still current.
    // All of it precedes the platform's shutdown.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display, surface);
    eglDestroyContext(display, context);
    // No eglTerminate: Mesa then loses memory inside the driver it unloads (see HeadlessTest.cpp).
    PlatformShutdown();
}

// Resized, the window keeps its picture's pixels for the mouse: a click maps back through the
// picture's scale and place, and a click on a bar beside the picture reaches nothing.
TEST(Windowed, ResizedWindowMapsTheMouseIntoItsPicture)
{
    SPlatformOptions options;
    std::string strError;
    std::vector<std::string> aArgs = {"--size", "320x240"};
    ASSERT_EQ(ParseArgs(aArgs, &options, &strError), 0);
    ASSERT_TRUE(PlatformInit(options, &strError)) << strError;
    ASSERT_TRUE(PlatformRegisterClass(L"Kalto", RecordingProc));
    KWINDOW hWnd = PlatformCreateWindow(L"Kalto", L"Kalto resized test", WS_VISIBLE, 0, 0, 320, 240);
    ASSERT_NE(hWnd, nullptr);
    // Dispatches messages for about 200 ms, giving the window system time to deliver the mapping
    // or the new size.
    auto settle = [] {
        SPlatformMessage m;
        for (int i = 0; i < 20; ++i)
        {
            while (PlatformPeekMessage(&m))
                PlatformDispatchMessage(&m);
            SDL_Delay(10);
        }
    };
    auto click = [](int x, int y) {
        std::string strCommand = "xdotool search --sync --name 'Kalto resized test' mousemove --window %1 " +
                                 std::to_string(x) + " " + std::to_string(y) + " click 1";
        return system(strCommand.c_str()) == 0;
    };
    settle();
    struct SCase
    {
        // A negative nBarX means the picture fills the window. In the 320x480 case the bars lie
        // above and below, and the number is then a row.
        int nWidth, nHeight, nBarX, nX, nY; // the window, a point on a bar, the point shown at (30, 40)
    };
    // The 320x240 picture sits at column 160 of a 640x240 window, so 30 + 160 = 190. At 640x480 it
    // is doubled, and (61, 81) halves and floors to (30, 40). At 320x480 it starts at row 120, so
    // 40 + 120 = 160.
    for (const SCase &c : {SCase{640, 240, 10, 190, 40}, SCase{640, 480, -1, 61, 81}, SCase{320, 480, 20, 30, 160}})
    {
        SCOPED_TRACE(std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight));
        PlatformSetWindowSize(hWnd, c.nWidth, c.nHeight);
        settle();
        int nWidth = 0, nHeight = 0;
        ASSERT_TRUE(PlatformGetWindowSize(hWnd, &nWidth, &nHeight));
        EXPECT_EQ(nWidth, c.nWidth);
        EXPECT_EQ(nHeight, c.nHeight);
        if (c.nBarX >= 0)
        {
            // Row 160 marks the case with bars above and below, where the bar click is (30, 20);
            // the side bar's click is (10, 40).
            ASSERT_TRUE(c.nY == 160 ? click(c.nX, c.nBarX) : click(c.nBarX, c.nY));
        }
        // The bar is clicked first and this point second. WaitFor returns the earliest press, so a
        // bar click that got through would show up in the coordinates below.
        ASSERT_TRUE(click(c.nX, c.nY));
        SPlatformMessage msg;
        ASSERT_TRUE(WaitFor(WM_LBUTTONDOWN, &msg));
        EXPECT_EQ(msg.lParam, 30u | 40u << 16);
        ASSERT_TRUE(WaitFor(WM_LBUTTONUP, &msg));
        EXPECT_EQ(msg.lParam, 30u | 40u << 16);
    }
    PlatformDestroyWindow(hWnd);
    PlatformShutdown();
}

// A hidden window is due no frame, and its clock stands still until it is shown again; shown,
// frames come at the display's pace, not back to back.
TEST(Windowed, HiddenWindowRestsAndItsClockStandsStill)
{
    SPlatformOptions options;
    std::string strError;
    ASSERT_TRUE(PlatformInit(options, &strError)) << strError;
    ASSERT_TRUE(PlatformRegisterClass(L"Kalto", RecordingProc));
    KWINDOW hWnd = PlatformCreateWindow(L"Kalto", L"Kalto hidden test", WS_VISIBLE, 0, 0, 320, 240);
    ASSERT_NE(hWnd, nullptr);
    // Runs the loop for about nMs: how many frames were due.
    auto run = [](int nMs) {
        int nFrames = 0;
        // The tick counter is 32 bits wide and wraps; SDL_TICKS_PASSED compares correctly across
        // the wrap.
        const uint32_t dwEnd = SDL_GetTicks() + (uint32_t)nMs;
        SPlatformMessage m;
        while (!SDL_TICKS_PASSED(SDL_GetTicks(), dwEnd))
            if (PlatformPeekMessage(&m))
                PlatformDispatchMessage(&m);
            else if (PlatformWaitForFrame())
                ++nFrames;
        return nFrames;
    };
    // Lets the window appear before frames are counted.
    run(200);
    // The limits are wide on purpose: 60 Hz gives about 30 frames in 500 ms, while an unpaced loop
    // would run far past 60.
    const int nShown = run(500);
    EXPECT_GT(nShown, 5);
    EXPECT_LT(nShown, 60) << "paced at the refresh, about 30 in half a second";

    ASSERT_EQ(system("xdotool search --sync --name 'Kalto hidden test' windowunmap --sync %1"), 0);
    // Takes in the news that the window is hidden before the clock is first read.
    run(100);
    int64_t nBefore = 0, nAfter = 0, nFrequency = 1;
    ASSERT_TRUE(PlatformQueryPerformanceFrequency(&nFrequency));
    ASSERT_TRUE(PlatformQueryPerformanceCounter(&nBefore));
    EXPECT_EQ(run(1000), 0);
    ASSERT_EQ(system("xdotool search --name 'Kalto hidden test' windowmap --sync %1"), 0);
    run(100);
    ASSERT_TRUE(PlatformQueryPerformanceCounter(&nAfter));
    // The span covers the hidden second and the 100 ms after showing, at least 1.1 s of real time.
    // Staying under 0.6 shows that the hidden part was left out.
    EXPECT_LT((double)(nAfter - nBefore) / (double)nFrequency, 0.6) << "the hidden second did not count";
    // Being hidden must not stop the frames for good.
    EXPECT_GT(run(500), 5);
    PlatformDestroyWindow(hWnd);
    PlatformShutdown();
}

TEST(Windowed, SoundPlaysThroughSdlAudio)
{
    std::string strOut = ScratchDir() + "/audio.raw";
    // Output left from an earlier run could hold the tone already.
    remove(strOut.c_str());
    // Set before PlatformInit, so SDL finds the driver and its output file whenever it opens the
    // audio device.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", strOut.c_str(), 1);
    SPlatformOptions options;
    std::string strError;
    ASSERT_TRUE(PlatformInit(options, &strError)) << strError;

    std::string strWav = WriteScratchFile("tone.wav", Wav(2048, 1234));
    std::string strBad = WriteScratchFile("bad.wav", "this is no wave file");
    // Widening byte by byte is right only for ASCII, which the scratch paths are.
    std::wstring strWide(strWav.begin(), strWav.end()), strBadWide(strBad.begin(), strBad.end());
    const uint32_t dwFlags = SND_FILENAME | SND_NODEFAULT | SND_ASYNC;
    // A missing file and one that is not a wave are both answered with 0 at the call itself, even
    // though playing is asynchronous.
    EXPECT_EQ(PlatformPlaySound((strWide + L".missing").c_str(), dwFlags), 0);
    EXPECT_EQ(PlatformPlaySound(strBadWide.c_str(), dwFlags), 0);
    // Looping keeps the tone coming while the output file is polled.
    EXPECT_NE(PlatformPlaySound(strWide.c_str(), dwFlags | SND_LOOP), 0);
    EXPECT_TRUE(PlatformSoundRequests().empty()) << "only the headless player records";

    // The disk device writes what it plays; wait until the tone has come out.
    size_t nHits = 0;
    // 2048 stereo frames are 4096 samples, so that many hits equal one full pass of the tone.
    for (int i = 0; i < 500 && nHits < 4096; ++i)
    {
        SDL_Delay(10);
        std::ifstream in(strOut, std::ios::binary);
        std::string strData((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The file is read again from its start in each round, so the count starts over too.
        nHits = 0;
        for (size_t k = 0; k + 1 < strData.size(); k += 2)
        {
            int16_t v;
            memcpy(&v, &strData[k], 2);
            // Only exact matches count, so the test also relies on the samples reaching the device
            // without scaling or resampling.
            nHits += v == 1234;
        }
    }
    EXPECT_GE(nHits, 4096u) << "the looping tone reached the device";
    // A null name stops the loop and still answers success.
    EXPECT_NE(PlatformPlaySound(nullptr, 0), 0);
    PlatformShutdown();
    unsetenv("SDL_AUDIODRIVER");
}

TEST(Windowed, NoAudioDeviceStillAnswersForFiles)
{
    // SDL has no driver of this name, so opening audio fails, yet PlatformInit must still succeed.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SPlatformOptions options;
    std::string strError;
    ASSERT_TRUE(PlatformInit(options, &strError)) << strError;
    std::string strWav = WriteScratchFile("tone2.wav", Wav(16, 1));
    std::wstring strWide(strWav.begin(), strWav.end());
    testing::internal::CaptureStderr();
    // Played twice so that a repeated warning would show. The answer depends on the file, not the
    // device: an existing one gives non-zero, the missing one below 0.
    EXPECT_NE(PlatformPlaySound(strWide.c_str(), SND_ASYNC), 0);
    EXPECT_NE(PlatformPlaySound(strWide.c_str(), SND_ASYNC), 0);
    EXPECT_EQ(PlatformPlaySound((strWide + L"x").c_str(), SND_ASYNC), 0);
    std::string strErr = testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("sounds are not played"), std::string::npos) << strErr;
    // First and last occurrence coincide when there is just one. They would also agree if there
    // were none, which the line above rules out.
    EXPECT_EQ(strErr.find("sounds are not played"), strErr.rfind("sounds are not played")) << "said once";
    PlatformShutdown();
    unsetenv("SDL_AUDIODRIVER");
}

TEST(Windowed, OpenVerbPassesTheAddressAsOneArgument)
{
    // A stand-in xdg-open found first on the PATH writes its arguments, one a line.
    std::string strOut = ScratchDir() + "/open.args";
    remove(strOut.c_str());
    // The script writes to a second name and then renames it, so the polling below sees either no
    // file or the whole list.
    std::string strTool = WriteScratchFile("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$KALTO_OPEN_OUT.tmp\"\n"
                                                       "mv \"$KALTO_OPEN_OUT.tmp\" \"$KALTO_OPEN_OUT\"\n");
    // The search along the PATH needs an executable file.
    chmod(strTool.c_str(), 0755);
    std::string strPath = getenv("PATH") ? getenv("PATH") : "";
    // The scratch folder goes in front so that this xdg-open is found before an installed one; the
    // old PATH stays behind it because the script needs mv.
    setenv("PATH", (ScratchDir() + ":" + strPath).c_str(), 1);
    setenv("KALTO_OPEN_OUT", strOut.c_str(), 1);
    SPlatformOptions options;
    std::string strError;
    ASSERT_TRUE(PlatformInit(options, &strError)) << strError;

    // A leading dash would make the text look like an option to the opener, so it is refused.
    EXPECT_FALSE(PlatformShellOpen(L"-x"));
    // The script prints one argument a line, so splitting at the space would give two lines, and a
    // shell would act on the semicolon, the dollar sign or the backticks. The same text back on
    // one line shows that neither happened.
    EXPECT_TRUE(PlatformShellOpen(L"https://example.org/a b;touch x&y=$(id)|`id`"));
    std::string strArgs;
    // The opener runs as a separate process, so its output is awaited for up to about five
    // seconds.
    for (int i = 0; i < 500 && strArgs.empty(); ++i)
    {
        SDL_Delay(10);
        std::ifstream in(strOut);
        strArgs.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(strArgs, "https://example.org/a b;touch x&y=$(id)|`id`\n");
    EXPECT_TRUE(PlatformOpenRequests().empty()) << "only the headless verb records";
    PlatformShutdown();
    // The environment belongs to the whole process, so it is put back for the tests that follow.
    setenv("PATH", strPath.c_str(), 1);
    unsetenv("KALTO_OPEN_OUT");
}
