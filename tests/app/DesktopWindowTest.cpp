// The game's window on a real X server (a private Xvfb): destroyed from outside in the middle
// of a game, it ends the program through its normal shutdown (the game saved, the log ended)
// instead of the X library's error exit; it shows the application icon; and in full screen it
// covers the screen at the screen's own size and leaves the screen as it was; its music waits
// while it is hidden.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/app/DesktopRun.h"

namespace fs = std::filesystem;

namespace
{
// A logical point of the game in the 720 x 480 landscape window.
bool Click(const std::string &strWindow, int x, int y)
{
    std::string strCommand = "xdotool mousemove --window " + strWindow + " " + std::to_string(720 - y * 3 / 2) + " " +
                             std::to_string(x * 3 / 2) + " click 1";
    return system(strCommand.c_str()) == 0;
}

// The window's _NET_WM_ICON as ARGB values (width, height, then the pixels).
std::vector<unsigned long> WindowIcon(unsigned long window)
{
    std::vector<unsigned long> a;
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return a;
    Atom type;
    int nFormat;
    unsigned long nItems = 0, nAfter = 0;
    unsigned char *pData = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL, &type,
                           &nFormat, &nItems, &nAfter, &pData) == Success &&
        pData && nFormat == 32)
        a.assign((unsigned long *)pData, (unsigned long *)pData + nItems);
    if (pData)
        XFree(pData);
    XCloseDisplay(d);
    return a;
}

bool ScreenSize(int *pWidth, int *pHeight)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    *pWidth = DisplayWidth(d, DefaultScreen(d));
    *pHeight = DisplayHeight(d, DefaultScreen(d));
    XCloseDisplay(d);
    return true;
}

class DesktopWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strDir = MakeBuildCopy("kalto-desktop-window-");
        ASSERT_FALSE(m_strDir.empty());
    }
    void TearDown() override { RemoveTree(m_strDir); }

    SStarted Start(const std::vector<std::string> &aArgs)
    {
        std::vector<std::string> aArgv = {"./kalto"};
        aArgv.insert(aArgv.end(), aArgs.begin(), aArgs.end());
        return StartProgram(aArgv, {"SDL_AUDIODRIVER=dummy", "EGL_PLATFORM"}, m_strDir, m_strDir);
    }

    std::string m_strDir;
};
} // namespace

TEST_F(DesktopWindow, DestroyedFromOutsideDuringAGameSavesItAndEndsTheLog)
{
    SStarted s = Start({});
    ASSERT_GT(s.pid, 0);
    const std::string strWindow =
        CommandOutput("timeout 30 xdotool search --sync --onlyvisible --name '^Kalto' | head -n 1");
    if (strWindow.empty())
        kill(s.pid, SIGKILL);
    ASSERT_FALSE(strWindow.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    // The window's icon is the 64-pixel application icon, pixel for pixel.
    std::vector<unsigned long> aIcon = WindowIcon(std::stoul(strWindow));
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (m_strDir + "/Data/kalto.png").c_str()));
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> aPng(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, aPng.data(), 0, nullptr));
    ASSERT_EQ(2u + 64u * 64u, aIcon.size());
    EXPECT_EQ(64u, aIcon[0]);
    EXPECT_EQ(64u, aIcon[1]);
    size_t nDiffer = 0;
    for (size_t i = 0; i < 64u * 64u; ++i)
    {
        uint32_t dwPng = (uint32_t)aPng[i * 4] | (uint32_t)aPng[i * 4 + 1] << 8 | (uint32_t)aPng[i * 4 + 2] << 16 |
                         (uint32_t)aPng[i * 4 + 3] << 24;
        // Fully transparent pixels may come with any colour.
        if ((dwPng >> 24) != 0 && (uint32_t)aIcon[2 + i] != dwPng)
            ++nDiffer;
    }
    EXPECT_EQ(0u, nDiffer);

    ASSERT_TRUE(Click(strWindow, 135, 240)); // "Two players"
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Click(strWindow, 90, 200)); // "grass"
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(0, system(("xdotool windowclose " + strWindow).c_str()));

    SProgramRun run = WaitProgramWithin(s, 20);
    EXPECT_EQ(0, run.nStatus) << run.strErr;
    EXPECT_EQ(std::string::npos, run.strErr.find("BadWindow")) << run.strErr;
    EXPECT_TRUE(EndsWith(ReadWholeFile(m_strDir + "/Kalto.log"), "# ENDED.\n")) << ReadWholeFile(m_strDir + "/Kalto.log");
    const std::string strGame = ReadWholeFile(m_strDir + "/Data/Kalto.savegame");
    ASSERT_EQ(SAVEGAME_BYTES, strGame.size());
    EXPECT_EQ(0, strGame[SAVEGAME_NO_GAME]);
    EXPECT_GE(strGame[SAVEGAME_SCREEN], 5);
    EXPECT_LE(strGame[SAVEGAME_SCREEN], 8);
}

TEST_F(DesktopWindow, FullScreenCoversTheScreenAtItsOwnSizeAndLeavesItAsItWas)
{
    int nWidth = 0, nHeight = 0;
    ASSERT_TRUE(ScreenSize(&nWidth, &nHeight));
    SStarted s = Start({"--fullscreen", "--frames", "30", "--screenshot", "full.png"});
    ASSERT_GT(s.pid, 0);
    SProgramRun run = WaitProgramWithin(s, 30);
    ASSERT_EQ(0, run.nStatus) << run.strErr;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (m_strDir + "/full.png").c_str()));
    EXPECT_EQ((uint32_t)nWidth, image.width);
    EXPECT_EQ((uint32_t)nHeight, image.height);
    png_image_free(&image);
    int nAfterWidth = 0, nAfterHeight = 0;
    ASSERT_TRUE(ScreenSize(&nAfterWidth, &nAfterHeight));
    EXPECT_EQ(nWidth, nAfterWidth);
    EXPECT_EQ(nHeight, nAfterHeight);
    // The screen is landscape, so is the game.
    EXPECT_NE(std::string::npos, ReadWholeFile(m_strDir + "/Kalto.log").find("# 480 x 320 : 32 fullscreen\n"));
}

// The music through SDL's disk audio driver, which writes what the device plays at its pace:
// heard on the menu, silent while the window is unmapped, heard again once it is back.
TEST_F(DesktopWindow, TheMusicWaitsWhileTheWindowIsHidden)
{
    const std::string strSound = m_strDir + "/sound.raw";
    SStarted s = StartProgram({"./kalto"}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + strSound, "EGL_PLATFORM"},
                              m_strDir, m_strDir);
    ASSERT_GT(s.pid, 0);
    const std::string strWindow =
        CommandOutput("timeout 30 xdotool search --sync --onlyvisible --name '^Kalto' | head -n 1");
    if (strWindow.empty())
        kill(s.pid, SIGKILL);
    ASSERT_FALSE(strWindow.empty());
    auto wait = [](int nMs) { std::this_thread::sleep_for(std::chrono::milliseconds(nMs)); };
    auto size = [&] { return fs::exists(strSound) ? (size_t)fs::file_size(strSound) : 0; };
    wait(2000);
    const size_t nShown = size();
    ASSERT_EQ(0, system(("xdotool windowunmap --sync " + strWindow).c_str()));
    wait(500);
    const size_t nHidden = size();
    wait(1500);
    const size_t nHiddenEnd = size();
    ASSERT_EQ(0, system(("xdotool windowmap --sync " + strWindow).c_str()));
    wait(1000);
    const size_t nBack = size();
    wait(1000);
    const size_t nBackEnd = size();
    ASSERT_EQ(0, system(("xdotool windowclose " + strWindow).c_str()));
    SProgramRun run = WaitProgramWithin(s, 20);
    EXPECT_EQ(0, run.nStatus) << run.strErr;

    // Stereo 16-bit frames; the loudest sample of a stretch of the file.
    const std::string strRaw = ReadWholeFile(strSound);
    auto peak = [&](size_t nFrom, size_t nTo) {
        int n = 0;
        for (size_t i = nFrom & ~(size_t)1; i + 1 < nTo && i + 1 < strRaw.size(); i += 2)
            n = std::max(n, std::abs((int)(int16_t)((uint8_t)strRaw[i] | (uint8_t)strRaw[i + 1] << 8)));
        return n;
    };
    const size_t nSecond = 44100 * 4;
    ASSERT_GT(nBackEnd, nBack);
    EXPECT_GT(peak(nShown - nSecond, nShown), 500) << "no music on the menu";
    EXPECT_EQ(0, peak(nHidden, nHiddenEnd)) << "music while hidden";
    EXPECT_GT(peak(nBack, nBackEnd), 500) << "no music once shown again";
}
