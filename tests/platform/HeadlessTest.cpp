// The headless backend as the program uses it: clock, script, frame limit, message boxes, sound
// player, windows, and real surfaceless EGL for screenshots.
#include <csignal>
#include <cstring>

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "tests/platform/PlatformTestUtil.h"
#include "tests/support/AllocCounter.h"

namespace
{
// Drives the platform layer without a display and compares what reaches the window with what the
// options and the script should produce. Start parses arguments, brings the layer up and opens a
// window whose procedure is RecordingProc; RunLoop then pumps messages and frames, and the tests
// read the result from the shared Trace(). The EGL tests add a real context on top, kept in g_egl,
// and draw frames that can be recognised later in a PNG. That context has to go before the layer
// shuts down, which HeadlessEgl's TearDown sees to.
class Headless : public testing::Test
{
protected:
    // Parses the arguments as the program does, starts the layer and opens the program's window.
    void Start(std::vector<std::string> aArgs, const std::string &strScript = std::string())
    {
        // Put in front so that the caller's own options follow it unchanged.
        aArgs.insert(aArgs.begin(), "--headless");
        if (!strScript.empty())
        {
            aArgs.push_back("--script");
            // The option takes a path, not the text, so the script goes through a scratch file and
            // the same parser as a user's script.
            aArgs.push_back(WriteScratchFile("test.script", strScript));
        }
        std::string strError;
        // A failed ASSERT here leaves only Start, not the test that called it; the calling test
        // still runs on.
        ASSERT_EQ(ParseArgs(aArgs, &m_options, &strError), 0) << strError;
        ASSERT_TRUE(PlatformInit(m_options, &strError)) << strError;
        ASSERT_TRUE(PlatformRegisterClass(L"Kalto", RecordingProc));
        m_hWnd = PlatformCreateWindow(L"Kalto", L"Kalto (v1,004)", WS_VISIBLE, 0, 0, PlatformScreenWidth(),
                                      PlatformScreenHeight());
        ASSERT_NE(m_hWnd, nullptr);
        // Whatever was recorded while the window was being created is dropped, so expected traces
        // begin with the first message of the run.
        Trace().clear();
    }
    // Runs even after a test that has already shut the layer down, as FrameLimitAndScriptEnd does
    // in its loop, so PlatformShutdown has to bear a second call.
    void TearDown() override { PlatformShutdown(); }

    // Counts entries equal to the whole string: "close" and "F" can be counted this way, but
    // "down" would not match "down 5,6 w1".
    long Count(const char *szWhat)
    {
        long n = 0;
        for (const std::string &s : Trace())
            n += s == szWhat;
        return n;
    }

    SPlatformOptions m_options;
    KWINDOW m_hWnd = nullptr;
};

// Builds the trace entry expected for a mouse message. Logical points are first turned into window
// pixels, overwriting the local x and y: in a 720x480 window, "down" at logical 0,0 with the left
// button becomes "down 719,0 w1". With bLogical false the coordinates are taken as pixels already.
std::string Mouse(const char *szWhat, int nWidth, int nHeight, int x, int y, bool bLogical, unsigned nButtons)
{
    if (bLogical)
        PlatformLogicalToWindow(nWidth, nHeight, x, y, &x, &y);
    return std::string(szWhat) + " " + std::to_string(x) + "," + std::to_string(y) + " w" + std::to_string(nButtons);
}
} // namespace

TEST_F(Headless, VirtualClockAdvancesByTheStepPerFrame)
{
    Start({"--step-ms", "16.667"});
    // nCount starts at -1 so that the 0 expected below must have been written by the call.
    int64_t nFrequency = 0, nCount = -1;
    ASSERT_TRUE(PlatformQueryPerformanceFrequency(&nFrequency));
    EXPECT_EQ(nFrequency, 1000000);
    ASSERT_TRUE(PlatformQueryPerformanceCounter(&nCount));
    EXPECT_EQ(nCount, 0);
    ASSERT_TRUE(PlatformQueryPerformanceCounter(&nCount));
    EXPECT_EQ(nCount, 0) << "time passes only with frames";
    EXPECT_TRUE(PlatformWaitForFrame()) << "a headless frame is always due";
    PlatformFramePresented();
    PlatformQueryPerformanceCounter(&nCount);
    // The counter runs at 1000000 per second, so one step of 16.667 ms is 16667 counts.
    EXPECT_EQ(nCount, 16667);
    // Starts at 1 because one frame has been presented above; 999 more make 1000, and 1000 x 16667
    // = 16667000 counts, or 16667 ms.
    for (int i = 1; i < 1000; ++i)
        PlatformFramePresented();
    PlatformQueryPerformanceCounter(&nCount);
    EXPECT_EQ(nCount, 16667000) << "no drift over many frames";
    EXPECT_EQ(PlatformGetTickCount(), 16667u);
    EXPECT_EQ(PlatformFramesPresented(), 1000);
}

TEST_F(Headless, ScriptPlaysInputBetweenFrames)
{
    Start({"--size", "720x480"}, "tap 160 240\nwait 2\nclick 5 6\ndown 10 20\nmove 30 40\nup 30 40\nrotate\n");
    RunLoop();
    // Each press, move or release is followed by one frame, so a tap or click takes two and "wait
    // 2" adds two more. The click's 5,6 arrives unchanged because click works in window pixels,
    // while tap, down, move and up use logical points. rotate sends its setting message without a
    // frame of its own.
    const std::vector<std::string> aExpected = {
        Mouse("down", 720, 480, 160, 240, true, MK_LBUTTON),
        "F",
        Mouse("up", 720, 480, 160, 240, true, 0),
        "F",
        "F",
        "F",
        "down 5,6 w1",
        "F",
        "up 5,6 w0",
        "F",
        Mouse("down", 720, 480, 10, 20, true, MK_LBUTTON),
        "F",
        Mouse("move", 720, 480, 30, 40, true, MK_LBUTTON),
        "F",
        Mouse("up", 720, 480, 30, 40, true, 0),
        "F",
        "setting",
        "close", // the script ended and no --frames was given
        "destroy",
        "quit",
    };
    EXPECT_EQ(Trace(), aExpected);
}

TEST_F(Headless, ScriptKeysArriveAsKeyMessages)
{
    Start({}, "key return\nkey shift+tab\nkey a\nkey shift+z\nkey 7\nkey space\nkey f11\n");
    RunLoop();
    // Each entry is the key code or character, then the message's lParam. 0x00000001 is a repeat
    // count of 1; on release bits 30 and 31 are set too (key was down, key is going up), which
    // gives 0xC0000001. The character differs from the key code: key a sends key 0x41 but char
    // 0x61, and shift+z sends char 0x5A. Return, tab and f11 send no character here, while space
    // does.
    const std::vector<std::string> aExpected = {
        "keydown 0x0D 0x00000001", "F", "keyup 0x0D 0xC0000001", "F",
        // shift comes down first and up last
        "keydown 0x10 0x00000001", "keydown 0x09 0x00000001", "F", "keyup 0x09 0xC0000001",
        "keyup 0x10 0xC0000001", "F",
        // letters and digits type their character after the key
        "keydown 0x41 0x00000001", "char 0x61 0x00000001", "F", "keyup 0x41 0xC0000001", "F",
        "keydown 0x10 0x00000001", "keydown 0x5A 0x00000001", "char 0x5A 0x00000001", "F", "keyup 0x5A 0xC0000001",
        "keyup 0x10 0xC0000001", "F",
        "keydown 0x37 0x00000001", "char 0x37 0x00000001", "F", "keyup 0x37 0xC0000001", "F",
        "keydown 0x20 0x00000001", "char 0x20 0x00000001", "F", "keyup 0x20 0xC0000001", "F",
        "keydown 0x7A 0x00000001", "F", "keyup 0x7A 0xC0000001", "F",
        "close", "destroy", "quit",
    };
    EXPECT_EQ(Trace(), aExpected);
}

TEST_F(Headless, FrameLimitAndScriptEnd)
{
    struct SCase
    {
        std::vector<std::string> aArgs;
        const char *szScript;
        long nFrames;
    };
    // Whichever of script and frame limit applies decides the count: with both, the frame limit
    // has the last word unless the script closes the window itself. In the last case "wait 1"
    // gives one frame and close then ends the run, with 8 of the 9 frames and the second wait
    // unused.
    const SCase aCases[] = {
        {{}, "", 0},                     // nothing to play: ends at once
        {{"--frames", "5"}, "", 5},      // no script: the frame limit
        {{"--frames", "0"}, "", 0},      //
        {{}, "wait 3\n", 3},             // the script's own frames
        {{}, "tap 1 1\n", 2},            //
        {{"--frames", "6"}, "wait 2\n", 6},   // the script ended first: run the frames out
        {{"--frames", "3"}, "wait 100\n", 3}, // the frames ran out first
        {{"--frames", "9"}, "wait 1\nclose\nwait 5\n", 1},
    };
    for (const SCase &c : aCases)
    {
        Start(c.aArgs, c.szScript);
        RunLoop();
        EXPECT_EQ(Count("F"), c.nFrames) << c.szScript;
        EXPECT_EQ(Count("close"), 1) << c.szScript;
        // Close, destroy and quit are there even when no frame ran. The check is fatal because the
        // lines below index from the end of the trace.
        ASSERT_GE(Trace().size(), 3u);
        EXPECT_EQ(Trace().back(), "quit");
        EXPECT_EQ(Trace()[Trace().size() - 2], "destroy");
        // The next round calls Start again, which must be able to initialise the layer and
        // register the same class name anew.
        PlatformShutdown();
    }
}

TEST_F(Headless, MessageBoxesAnswerFromTheScript)
{
    // Two answers are waiting at start-up; the third is played only after a frame.
    Start({}, "answer 7\nanswer 2\nwait 1\nanswer 6\n");
    testing::internal::CaptureStderr();
    // Answers are handed out in script order and returned as they are, whatever buttons the box
    // has: this box offers only OK and still returns 7.
    EXPECT_EQ(PlatformMessageBox(nullptr, L"Installation incorrect", L"Error", MB_OK | MB_ICONERROR), 7);
    EXPECT_EQ(PlatformMessageBox(nullptr, L"second", L"Notice", MB_OK), 2);
    // With no answer waiting the box does not block; it returns its affirmative button, IDYES for
    // a yes/no box and IDOK for the others tried here.
    EXPECT_EQ(PlatformMessageBox(nullptr, L"no answer yet", L"Q", MB_YESNO), IDYES);
    EXPECT_EQ(PlatformMessageBox(nullptr, L"plain", L"Notice", MB_OK | MB_ICONINFORMATION), IDOK);
    std::string strErr = testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("[Error] Installation incorrect\n"), std::string::npos) << strErr;
    EXPECT_NE(strErr.find("[Notice] second\n"), std::string::npos) << strErr;

    SPlatformMessage msg;
    // A false result means no message is ready and a frame is due, so the script stands at "wait
    // 1" and "answer 6" has not been reached.
    EXPECT_FALSE(PlatformPeekMessage(&msg)); // the wait
    PlatformFramePresented();
    testing::internal::CaptureStderr();
    PlatformPeekMessage(&msg); // plays the answer, then closes
    // The text is outside ASCII to check the conversion on output: U+00E9 must appear on stderr as
    // the two UTF-8 bytes C3 A9.
    EXPECT_EQ(PlatformMessageBox(nullptr, L"\u00e9t\u00e9", L"Q", MB_YESNO), IDYES);
    EXPECT_EQ(PlatformMessageBox(nullptr, L"later", L"Q", MB_OKCANCEL), IDOK);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[Q] \xc3\xa9t\xc3\xa9\n"), std::string::npos);
}

TEST_F(Headless, SoundPlayerRecordsRequests)
{
    Start({});
    std::string strWav = WriteScratchFile("drop.wav", "RIFF....WAVE");
    std::wstring strWide(strWav.begin(), strWav.end());
    std::wstring strMissing = strWide + L".missing";
    std::string strDir = ScratchDir();
    std::wstring strFolder(strDir.begin(), strDir.end());

    const uint32_t dwFlags = SND_FILENAME | SND_NODEFAULT | SND_ASYNC;
    // Refused sounds return 0 but are still recorded, with bPlayed false, which is why five calls
    // leave five requests below.
    EXPECT_EQ(PlatformPlaySound(strMissing.c_str(), dwFlags), 0);
    EXPECT_EQ(PlatformPlaySound(strFolder.c_str(), dwFlags), 0) << "a folder is no sound";
    EXPECT_NE(PlatformPlaySound(strWide.c_str(), dwFlags), 0);
    EXPECT_NE(PlatformPlaySound(strWide.c_str(), dwFlags | SND_LOOP), 0);
    // A null name is accepted and recorded with an empty path and bPlayed true.
    EXPECT_NE(PlatformPlaySound(nullptr, 0), 0);

    const std::vector<SSoundRequest> &a = PlatformSoundRequests();
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].strPath, strMissing);
    EXPECT_FALSE(a[0].bPlayed);
    EXPECT_FALSE(a[1].bPlayed);
    EXPECT_EQ(a[2].strPath, strWide);
    EXPECT_TRUE(a[2].bPlayed);
    EXPECT_FALSE(a[2].bLoop);
    EXPECT_TRUE(a[3].bLoop);
    EXPECT_TRUE(a[4].strPath.empty());
    EXPECT_TRUE(a[4].bPlayed);
    PlatformClearSoundRequests();
    EXPECT_TRUE(PlatformSoundRequests().empty());

    // A long run keeps the latest requests.
    for (int i = 0; i < 1500; ++i)
        PlatformPlaySound(i == 1499 ? nullptr : strWide.c_str(), dwFlags);
    // Of 1500 requests the last 1024 stay and the first 476 are dropped. Only the final call had a
    // null name, so an empty path at the back shows that the newest entry was kept.
    ASSERT_EQ(PlatformSoundRequests().size(), 1024u);
    EXPECT_TRUE(PlatformSoundRequests().back().strPath.empty());
}

TEST_F(Headless, WindowsPropertiesAndOpenVerb)
{
    Start({});
    int nValue = 0;
    // Start has already registered this name, so a second attempt must fail and leave the first
    // registration usable.
    EXPECT_FALSE(PlatformRegisterClass(L"Kalto", RecordingProc)) << "registered twice";
    EXPECT_EQ(PlatformCreateWindow(L"Nobody", L"", 0, 0, 0, 10, 10), nullptr);
    EXPECT_TRUE(PlatformSetProp(m_hWnd, L"pWorld", &nValue));
    EXPECT_EQ(PlatformGetProp(m_hWnd, L"pWorld"), &nValue);
    EXPECT_EQ(PlatformGetProp(m_hWnd, L"other"), nullptr);
    // Removing a property hands back the stored pointer, and the window no longer knows the name
    // afterwards.
    EXPECT_EQ(PlatformRemoveProp(m_hWnd, L"pWorld"), &nValue);
    EXPECT_EQ(PlatformGetProp(m_hWnd, L"pWorld"), nullptr);
    EXPECT_TRUE(PlatformUnregisterClass(L"Kalto"));
    EXPECT_FALSE(PlatformUnregisterClass(L"Kalto"));

    // The window keeps its procedure after its class is gone; a destroyed window is ignored.
    SPlatformMessage msg{m_hWnd, WM_CLOSE, 0, 0};
    PlatformDispatchMessage(&msg);
    PlatformDestroyWindow(m_hWnd);
    // The handle is stale by now: the dispatch returns 0 without reaching RecordingProc, so the
    // trace below holds one "close" and not two.
    EXPECT_EQ(PlatformDispatchMessage(&msg), 0);
    EXPECT_FALSE(PlatformSetProp(m_hWnd, L"pWorld", &nValue));
    EXPECT_EQ(Trace(), (std::vector<std::string>{"close", "destroy"}));
    // After the window is destroyed the queue still delivers WM_QUIT, which is what lets a message
    // loop end.
    ASSERT_TRUE(PlatformPeekMessage(&msg));
    EXPECT_EQ(msg.message, WM_QUIT);

    testing::internal::CaptureStderr();
    // Headless, an accepted address is printed and recorded. Text that looks like an option and
    // empty text are refused, and neither shows up in PlatformOpenRequests().
    EXPECT_TRUE(PlatformShellOpen(L"https://example.org/kalto"));
    EXPECT_FALSE(PlatformShellOpen(L"--help"));
    EXPECT_FALSE(PlatformShellOpen(L""));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[open] https://example.org/kalto\n"), std::string::npos);
    EXPECT_EQ(PlatformOpenRequests(), std::vector<std::wstring>{L"https://example.org/kalto"});

    wchar_t szPath[K_MAX_PATH];
    ASSERT_TRUE(PlatformGetModulePath(szPath, K_MAX_PATH));
    // The path is the absolute one of the running test program, hence the leading slash and the
    // binary's name.
    EXPECT_NE(wcsstr(szPath, L"platform_test"), nullptr);
    EXPECT_EQ(szPath[0], L'/');
    EXPECT_FALSE(PlatformGetModulePath(szPath, 3)) << "too small a buffer";
}

TEST(Windowed, NoDisplayTellsHowToRunHeadless)
{
    // The values are copied into strings before anything is unset, because a pointer from getenv
    // need not stay valid once the environment changes.
    std::string strDisplay = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    std::string strWayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
    std::string strRuntime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Needed as well as the two display variables: a Wayland client without WAYLAND_DISPLAY still
    // tries a default socket in this folder and could find a running desktop.
    unsetenv("XDG_RUNTIME_DIR");
    SPlatformOptions o;
    std::string strError;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PlatformInit(o, &strError));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the sentence is all the player reads";
    // A position of 0 means the message begins with these words, not merely contains them.
    EXPECT_EQ(strError.find("No display"), 0u) << strError;
    EXPECT_NE(strError.find("run it headless: kalto --headless"), std::string::npos) << strError;
    EXPECT_EQ(strError.find('\n'), std::string::npos) << strError;
    if (!strDisplay.empty())
        setenv("DISPLAY", strDisplay.c_str(), 1);
    if (!strWayland.empty())
        setenv("WAYLAND_DISPLAY", strWayland.c_str(), 1);
    if (!strRuntime.empty())
        setenv("XDG_RUNTIME_DIR", strRuntime.c_str(), 1);
}

// ---- real surfaceless EGL -------------------------------------------------------------------

namespace
{
// The EGL objects shared by StartEgl, DrawFrame and StopEgl. A display of EGL_NO_DISPLAY means
// that nothing has been started or that StopEgl has already run.
struct SEgl
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};
SEgl g_egl;

// What the renderer does at load, with the two window-system calls through the layer.
void StartEgl(KWINDOW hWnd)
{
    g_egl.display = eglGetDisplay(PlatformEglNativeDisplay());
    ASSERT_NE(g_egl.display, EGL_NO_DISPLAY);
    ASSERT_TRUE(eglInitialize(g_egl.display, nullptr, nullptr)) << std::hex << eglGetError();
    ASSERT_TRUE(PlatformWantsPbuffer());
    // Without EGL_PBUFFER_BIT the default is to look for configs that can draw to windows, and a
    // display without a window system may have none.
    const EGLint aConfig[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                              EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                              EGL_BLUE_SIZE,    8,               EGL_DEPTH_SIZE,      16,
                              EGL_NONE};
    EGLConfig config;
    EGLint nConfigs = 0;
    ASSERT_TRUE(eglChooseConfig(g_egl.display, aConfig, &config, 1, &nConfigs));
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked before
    // config is used.
    ASSERT_EQ(nConfigs, 1);
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint aContext[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    g_egl.context = eglCreateContext(g_egl.display, config, EGL_NO_CONTEXT, aContext);
    ASSERT_NE(g_egl.context, EGL_NO_CONTEXT);
    // The window attributes the renderer asks for: the render buffer has no meaning for a pbuffer.
    const EGLint aSurface[] = {EGL_RENDER_BUFFER, EGL_BACK_BUFFER, 0x3087, 0x3089, 0x3088, 0x308B, EGL_NONE};
    // The attributes are those of a window surface while the config was chosen for pbuffers; the
    // layer's call has to reconcile the two.
    g_egl.surface = PlatformEglCreateWindowSurface(g_egl.display, config, hWnd, aSurface);
    ASSERT_NE(g_egl.surface, EGL_NO_SURFACE) << std::hex << eglGetError();
    ASSERT_TRUE(eglMakeCurrent(g_egl.display, g_egl.surface, g_egl.surface, g_egl.context));
}

// Lets go of the context before destroying it, since EGL puts off the destruction of anything
// still current. The early return makes a second call do nothing, which matters when a test stops
// EGL itself and TearDown calls this again.
void StopEgl()
{
    if (g_egl.display == EGL_NO_DISPLAY)
        return;
    eglMakeCurrent(g_egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(g_egl.display, g_egl.surface);
    eglDestroyContext(g_egl.display, g_egl.context);
    // No eglTerminate: Mesa 22.3 then loses 128 bytes inside the driver it unloads, which the
    // leak checker reports and cannot name. The display is taken up again by the next test.
    g_egl = SEgl();
}

// Frame n is cleared to a colour of its own, with a blue band over its top 4 rows.
uint32_t FrameColour(int64_t n) { return 0xFF0000u | (uint32_t)((n * 16) & 0xFF) << 8; }

// Draws, swaps and reports one frame. Callers number frames from 1, so the third frame is cleared
// to FrameColour(3) = 0xFF3000.
void DrawFrame(int64_t n)
{
    EGLint w = 0, h = 0;
    eglQuerySurface(g_egl.display, g_egl.surface, EGL_WIDTH, &w);
    eglQuerySurface(g_egl.display, g_egl.surface, EGL_HEIGHT, &h);
    uint32_t c = FrameColour(n);
    // The frame before left the scissor test on; without this line the first clear would touch
    // only the band.
    glDisable(GL_SCISSOR_TEST);
    glClearColor((c >> 16 & 0xFF) / 255.0f, (c >> 8 & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // OpenGL counts rows from the bottom, so the top 4 rows of a 48-row surface start at 44.
    glScissor(0, h - 4, w, 4);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    eglSwapBuffers(g_egl.display, g_egl.surface);
    PlatformFramePresented();
}

// Checks size, orientation and frame number with four pixels. Row 3 is the last row of the blue
// band and row 4 the first in the frame's own colour, so an upside-down or shifted picture fails.
void ExpectFrame(const std::string &strPath, int nWidth, int nHeight, int64_t nFrame)
{
    SPngImage image;
    ASSERT_TRUE(ReadPng(strPath, &image)) << strPath;
    // The size checks are fatal so that the pixels below are read only from an image known to be
    // that large.
    ASSERT_EQ(image.nWidth, nWidth);
    ASSERT_EQ(image.nHeight, nHeight);
    EXPECT_EQ(image.Pixel(0, 0), 0x0000FFu) << "top row first";
    EXPECT_EQ(image.Pixel(nWidth - 1, 3), 0x0000FFu);
    EXPECT_EQ(image.Pixel(0, 4), FrameColour(nFrame)) << strPath;
    EXPECT_EQ(image.Pixel(nWidth - 1, nHeight - 1), FrameColour(nFrame)) << strPath;
}

class HeadlessEgl : public Headless
{
protected:
    void TearDown() override
    {
        // EGL is released while the platform layer that supplied its native display is still up.
        StopEgl();
        Headless::TearDown();
    }
};
} // namespace

TEST_F(HeadlessEgl, ScreenshotIsTheLastPresentedFrame)
{
    std::string strShot = ScratchDir() + "/exit.png";
    Start({"--size", "64x48", "--frames", "3", "--screenshot", strShot});
    StartEgl(m_hWnd);
    EXPECT_FALSE(PlatformSaveScreenshot(strShot.c_str())) << "nothing presented yet";
    RunLoop(DrawFrame);
    EXPECT_EQ(Count("F"), 3);
    StopEgl(); // the program saves after its renderer is gone
    // The context and surface are gone at this point, so the picture has to come from what the
    // layer kept of frame 3.
    ASSERT_TRUE(PlatformSaveScreenshot(strShot.c_str()));
    ExpectFrame(strShot, 64, 48, 3);
    EXPECT_FALSE(PlatformSaveScreenshot("/nonexistent/folder/x.png"));
}

TEST_F(HeadlessEgl, ScriptShotsKeepTheirFrame)
{
    std::string strA = ScratchDir() + "/shot a.png", strB = ScratchDir() + "/b.png", strC = ScratchDir() + "/c.png";
    // Old pictures are deleted first; otherwise one left in the scratch folder could pass for a
    // shot that was never written.
    remove(strA.c_str());
    remove(strB.c_str());
    remove(strC.c_str());
    // rotate runs no frame: the shot after it shows the last frame of the wait.
    Start({"--size", "48x64"},
          "wait 3\nshot " + strA + "\ntap 10 10\nanswer 1\nshot " + strB + "\nwait 4\nrotate\nshot " + strC + "\n");
    StartEgl(m_hWnd);
    RunLoop(DrawFrame);
    // The script adds up to 3 (wait) + 2 (tap) + 4 (wait) = 9 frames; answer, shot and rotate take
    // none. So shot b, after the tap, shows frame 5 and shot c frame 9.
    EXPECT_EQ(Count("F"), 9);
    ExpectFrame(strA, 48, 64, 3);
    ExpectFrame(strB, 48, 64, 5);
    ExpectFrame(strC, 48, 64, 9);
}

TEST_F(HeadlessEgl, MessagesAndFramesAllocateNothing)
{
    std::string strScript;
    // One round gives 7 messages and 9 frames, so 50 rounds hold 800 steps. The 400 counted below
    // and the warm-up fit in that, and the script cannot run out while allocations are being
    // counted.
    for (int i = 0; i < 50; ++i)
        strScript += "tap 100 200\nwait 2\ndown 10 10\nmove 20 20\nup 20 20\nclick 3 4\n";
    Start({"--size", "64x48", "--screenshot", ScratchDir() + "/alloc.png"}, strScript);
    StartEgl(m_hWnd);
    // Reserved in advance so that growth of the trace itself is not counted as an allocation of
    // the message path.
    Trace().reserve(4096);
    RunLoop(DrawFrame, 20); // warm up
    const long nBefore = ProcessAllocations();
    // Each turn takes either one message or, when none is ready, one frame, so both paths are
    // measured together.
    for (int n = 0; n < 400; ++n)
    {
        SPlatformMessage msg;
        if (PlatformPeekMessage(&msg))
        {
            ASSERT_NE(msg.message, WM_QUIT);
            PlatformDispatchMessage(&msg);
            PlatformGetProp(m_hWnd, L"pWorld");
        }
        else
            DrawFrame(PlatformFramesPresented() + 1);
    }
    EXPECT_EQ(ProcessAllocations() - nBefore, 0);
}

// An end signal during the start (before the message queue is first asked) ends the program at
// once, as if it were not caught: a start held up in a call would otherwise begin it again. Once
// the queue runs, the signal becomes the window's close.
TEST_F(Headless, AnEndSignalDuringTheStartEndsTheProgram)
{
    // The high frame limit keeps the run open. With neither script nor limit the window would be
    // closed at once, and the WM_CLOSE looked for below would prove nothing.
    Start({"--frames", "100000"});
    // EXPECT_EXIT raises the signal in a child process, so the test itself lives on to try the
    // second half.
    EXPECT_EXIT(raise(SIGTERM), testing::KilledBySignal(SIGTERM), "");
    SPlatformMessage msg;
    // Empties the queue until a frame is due. Asking it at all is what switches the signal from
    // ending the program to closing the window.
    while (PlatformPeekMessage(&msg))
    {
    }
    raise(SIGTERM);
    EXPECT_EQ(SIGTERM, PlatformEndSignalReceived());
    bool bClose = false;
    // Stops at WM_CLOSE or when the queue has nothing more, so a lost signal fails the check below
    // and does not hang the test.
    while (!bClose && PlatformPeekMessage(&msg))
        bClose = msg.message == WM_CLOSE;
    EXPECT_TRUE(bClose);
}
