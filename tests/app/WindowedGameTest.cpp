// The real program in a real window (a private Xvfb): menu clicks through xdotool into a game,
// then the window manager's close (a WM_DELETE_WINDOW client message), which must save the game.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/TempFiles.h"

namespace fs = std::filesystem;

namespace
{
// The window pixel of a logical point in the 720 x 480 landscape window.
std::string Pixel(int x, int y) { return std::to_string(720 - y * 3 / 2) + " " + std::to_string(x * 3 / 2); }

bool Click(const std::string &strWindow, int x, int y)
{
    std::string strCommand = "xdotool mousemove --window " + strWindow + " " + Pixel(x, y) + " click 1";
    return system(strCommand.c_str()) == 0;
}

// Asks the window to close as a window manager does.
bool SendDelete(unsigned long window)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
    return true;
}


// The program in a fresh folder of its own, in a window: its folder, process and window id.
struct SGameWindow
{
    fs::path dir;
    pid_t pid = -1;
    std::string strWindow;
};

// Starts the program in a fresh folder, or again in the folder of an earlier start.
// szKeptSize: the window size file's text to start with.
void StartGame(SGameWindow *p, const std::vector<std::string> &aArgs = {}, const char *szKeptSize = nullptr)
{
    if (p->dir.empty())
    {
        std::string strTemplate = (fs::temp_directory_path() / "kalto-window-XXXXXX").string();
        std::vector<char> buf(strTemplate.begin(), strTemplate.end());
        buf.push_back(0);
        ASSERT_NE(nullptr, mkdtemp(buf.data()));
        p->dir = buf.data();
        fs::copy_file(KALTO_EXE, p->dir / "kalto");
        fs::copy(KALTO_DATA, p->dir / "Data", fs::copy_options::recursive);
        fs::remove(p->dir / "Data" / "Kalto.savegame");
        fs::remove(p->dir / "Data" / "Kalto.window");
    }
    if (szKeptSize)
    {
        std::ofstream out(p->dir / "Data" / "Kalto.window", std::ios::binary);
        out << szKeptSize;
    }
    std::vector<std::string> aArgv = {"kalto"};
    aArgv.insert(aArgv.end(), aArgs.begin(), aArgs.end());
    std::vector<char *> apArgv;
    for (std::string &str : aArgv)
        apArgv.push_back(&str[0]);
    apArgv.push_back(nullptr);

    p->pid = fork();
    ASSERT_GE(p->pid, 0);
    if (p->pid == 0)
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (chdir(p->dir.c_str()) != 0)
            _exit(127);
        execv("./kalto", apArgv.data());
        _exit(127);
    }
    p->strWindow = CommandOutput("xdotool search --sync --onlyvisible --name '^Kalto' | head -n 1");
    ASSERT_FALSE(p->strWindow.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

// Closes the window as a window manager does and waits for the program's normal end.
void CloseAndWait(SGameWindow *p)
{
    ASSERT_TRUE(SendDelete(std::stoul(p->strWindow)));
    int nStatus = -1;
    for (int i = 0; i < 200; ++i)
    {
        if (waitpid(p->pid, &nStatus, WNOHANG) == p->pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!WIFEXITED(nStatus))
    {
        kill(p->pid, SIGKILL);
        waitpid(p->pid, &nStatus, 0);
        FAIL() << "the program did not end on the close message";
    }
    EXPECT_EQ(0, WEXITSTATUS(nStatus));
}

std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Closes the window as a window manager does; the game in progress must have been saved.
void CloseAndCheckSaved(SGameWindow *p)
{
    ASSERT_NO_FATAL_FAILURE(CloseAndWait(p));
    EXPECT_TRUE(ReadFile(p->dir / "Kalto.log").find("# ENDED.\n") != std::string::npos);
    // The game in progress was saved: version 1, a game in progress, a play phase.
    std::ifstream in(p->dir / "Data" / "Kalto.savegame", std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(138u, data.size());
    EXPECT_EQ(1, data[0]);
    EXPECT_EQ(0, data[4]);
    EXPECT_GE(data[5], 5);
    EXPECT_LE(data[5], 8);
    std::error_code ec;
    fs::remove_all(p->dir, ec);
}

// A logical point of the game in a window whose 720 x 480 picture is drawn at nLeft, nTop,
// scaled by dScale.
bool ClickScaled(const std::string &strWindow, int x, int y, int nLeft, int nTop, double dScale)
{
    const int nX = nLeft + (int)((720 - y * 1.5 + 0.5) * dScale);
    const int nY = nTop + (int)((x * 1.5 + 0.5) * dScale);
    std::string strCommand =
        "xdotool mousemove --window " + strWindow + " " + std::to_string(nX) + " " + std::to_string(nY) + " click 1";
    return system(strCommand.c_str()) == 0;
}

bool Resize(const std::string &strWindow, int nWidth, int nHeight)
{
    // Whole on the screen, so that it can be read back.
    std::string strCommand = "xdotool windowmove --sync " + strWindow + " 0 0 windowsize --sync " + strWindow + " " +
                             std::to_string(nWidth) + " " + std::to_string(nHeight);
    bool bOk = system(strCommand.c_str()) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return bOk;
}

// The window's pixels as the X server shows them, 0xRRGGBB, top row first.
struct SWindowPicture
{
    int nWidth = 0, nHeight = 0;
    std::vector<uint32_t> aPixels;

    // The share of column x that is black.
    double BlackInColumn(int x) const
    {
        int nBlack = 0;
        for (int y = 0; y < nHeight; ++y)
            nBlack += (aPixels[(size_t)y * nWidth + x] & 0xF0F0F0) == 0;
        return nHeight ? (double)nBlack / nHeight : 0.0;
    }
};

SWindowPicture ReadWindow(const std::string &strWindow)
{
    SWindowPicture picture;
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return picture;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, std::stoul(strWindow), &a))
        if (XImage *p = XGetImage(d, std::stoul(strWindow), 0, 0, a.width, a.height, AllPlanes, ZPixmap))
        {
            picture.nWidth = a.width;
            picture.nHeight = a.height;
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                    picture.aPixels.push_back((uint32_t)XGetPixel(p, x, y) & 0xFFFFFF);
            XDestroyImage(p);
        }
    XCloseDisplay(d);
    return picture;
}

// The picture covers columns [nLeft, nRight) of the window, the rest are black bars.
void ExpectBars(const std::string &strWindow, int nWidth, int nHeight, int nLeft, int nRight)
{
    SWindowPicture picture = ReadWindow(strWindow);
    ASSERT_EQ(nWidth, picture.nWidth);
    ASSERT_EQ(nHeight, picture.nHeight);
    for (int x : {0, nLeft - 1, nRight, nWidth - 1})
    {
        if (x >= 0 && x < nWidth && (x < nLeft || x >= nRight))
        {
            EXPECT_EQ(1.0, picture.BlackInColumn(x)) << "column " << x << " is a bar";
        }
    }
    for (int x : {nLeft, nLeft + 1, (nLeft + nRight) / 2, nRight - 2, nRight - 1})
        EXPECT_LT(picture.BlackInColumn(x), 0.5) << "column " << x << " shows the picture";
}

bool PressKey(const std::string &strKey)
{
    std::string strCommand = "xdotool key --delay 50 " + strKey;
    bool bOk = system(strCommand.c_str()) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return bOk;
}
} // namespace

TEST(WindowedGame, ClicksIntoAGameAndTheWindowManagersCloseSavesIt)
{
    SGameWindow game;
    ASSERT_NO_FATAL_FAILURE(StartGame(&game));
    ASSERT_TRUE(Click(game.strWindow, 85, 240)); // "One player"
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Click(game.strWindow, 100, 240)); // "easy"
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Click(game.strWindow, 90, 200)); // "grass"
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    CloseAndCheckSaved(&game);
}

// Real key presses (through the X server's test extension) reach the game: Down and Enter into
// a game between two persons, F11 twice, a number key.
TEST(WindowedGame, KeyPressesReachTheGame)
{
    SGameWindow game;
    ASSERT_NO_FATAL_FAILURE(StartGame(&game));
    ASSERT_EQ(0, system(("xdotool windowfocus --sync " + game.strWindow).c_str()));
    ASSERT_TRUE(PressKey("Down Return")); // "Two players"
    ASSERT_TRUE(PressKey("Return"));      // "grass"
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Without a window manager the desktop's full screen is only asked for: the window keeps
    // its size, and the game goes on.
    ASSERT_TRUE(PressKey("F11"));
    ASSERT_TRUE(PressKey("F11"));
    ASSERT_TRUE(PressKey("1"));
    CloseAndCheckSaved(&game);
}

// Resized, the picture is drawn at the largest scale that fits, centred between black bars, and
// a click lands on the button drawn under it; F11 there and back, then the close still saves.
TEST(WindowedGame, TheResizedWindowShowsThePictureFittedAndClicksLandOnIt)
{
    SGameWindow game;
    ASSERT_NO_FATAL_FAILURE(StartGame(&game));
    ASSERT_TRUE(Resize(game.strWindow, 1080, 720));
    ASSERT_NO_FATAL_FAILURE(ExpectBars(game.strWindow, 1080, 720, 0, 1080));
    ASSERT_TRUE(Resize(game.strWindow, 1200, 600));
    ASSERT_NO_FATAL_FAILURE(ExpectBars(game.strWindow, 1200, 600, 150, 1050));

    ASSERT_TRUE(ClickScaled(game.strWindow, 85, 240, 150, 0, 1.25)); // "One player"
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(ClickScaled(game.strWindow, 100, 240, 150, 0, 1.25)); // "easy"
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(ClickScaled(game.strWindow, 90, 200, 150, 0, 1.25)); // "grass"
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(0, system(("xdotool windowfocus --sync " + game.strWindow).c_str()));
    ASSERT_TRUE(PressKey("F11"));
    ASSERT_TRUE(PressKey("F11"));
    ASSERT_NO_FATAL_FAILURE(ExpectBars(game.strWindow, 1200, 600, 150, 1050));
    CloseAndCheckSaved(&game);
}

// The window opens at the size it had when it was last closed; --size overrides that, and a
// damaged size file is ignored with one line in the log.
TEST(WindowedGame, TheWindowSizeIsKeptAcrossStarts)
{
    auto geometry = [](const std::string &strWindow) {
        return CommandOutput("xdotool getwindowgeometry " + strWindow + " | sed -n 's/.*Geometry: //p'");
    };
    SGameWindow game;
    ASSERT_NO_FATAL_FAILURE(StartGame(&game));
    EXPECT_EQ("720x480", geometry(game.strWindow));
    ASSERT_TRUE(Resize(game.strWindow, 1000, 700));
    ASSERT_NO_FATAL_FAILURE(CloseAndWait(&game));
    EXPECT_EQ("1000x700\n", ReadFile(game.dir / "Data" / "Kalto.window"));

    ASSERT_NO_FATAL_FAILURE(StartGame(&game));
    EXPECT_EQ("1000x700", geometry(game.strWindow));
    // 720 x 480 fitted into 1000 x 700: 1000 x 667, bars of 16 and 17 rows.
    SWindowPicture picture = ReadWindow(game.strWindow);
    ASSERT_EQ(1000 * 700, (int)picture.aPixels.size());
    EXPECT_EQ(0u, picture.aPixels[5 * 1000 + 500]);
    EXPECT_NE(0u, picture.aPixels[350 * 1000 + 2]);
    ASSERT_NO_FATAL_FAILURE(CloseAndWait(&game));

    ASSERT_NO_FATAL_FAILURE(StartGame(&game, {"--size", "960x640"}));
    EXPECT_EQ("960x640", geometry(game.strWindow));
    ASSERT_NO_FATAL_FAILURE(CloseAndWait(&game));
    EXPECT_EQ("960x640\n", ReadFile(game.dir / "Data" / "Kalto.window"));

    {
        std::ofstream out(game.dir / "Data" / "Kalto.window", std::ios::binary);
        out << "960x64O\n";
    }
    ASSERT_NO_FATAL_FAILURE(StartGame(&game));
    EXPECT_EQ("720x480", geometry(game.strWindow));
    ASSERT_NO_FATAL_FAILURE(CloseAndWait(&game));
    const std::string strLog = ReadFile(game.dir / "Kalto.log");
    const std::string strLine = "# RunApplication the window size in \"" + (game.dir / "Data" / "Kalto.window").string() +
                                "\" is damaged: it is ignored\n";
    EXPECT_NE(std::string::npos, strLog.find(strLine)) << strLog;
    EXPECT_EQ(strLog.find(strLine), strLog.rfind(strLine));
    std::error_code ec;
    fs::remove_all(game.dir, ec);
}

// A kept size larger than the screen (1600 x 1200 here, no panels) is brought within it, its
// proportions kept, and written back so; every kept size opens centred at that size.
TEST(WindowedGame, AKeptSizeFitsTheScreenAndOpensCentred)
{
    auto geometry = [](const std::string &strWindow) {
        return CommandOutput("xdotool getwindowgeometry " + strWindow +
                             " | sed -n 's/.*Position: \\([0-9]*,[0-9]*\\).*/\\1/p; s/.*Geometry: //p' | paste -sd' '");
    };
    SGameWindow game;
    const struct
    {
        const char *szKept, *szGeometry, *szWritten;
    } aCases[] = {{"1000x600\n", "300,300 1000x600", "1000x600\n"},
                  {"3000x2000\n", "0,67 1600x1066", "1600x1066\n"},
                  {"16384x16384\n", "200,0 1200x1200", "1200x1200\n"}};
    for (const auto &c : aCases)
    {
        SCOPED_TRACE(c.szKept);
        ASSERT_NO_FATAL_FAILURE(StartGame(&game, {}, c.szKept));
        EXPECT_EQ(c.szGeometry, geometry(game.strWindow));
        ASSERT_NO_FATAL_FAILURE(CloseAndWait(&game));
        EXPECT_EQ(c.szWritten, ReadFile(game.dir / "Data" / "Kalto.window"));
    }
    std::error_code ec;
    fs::remove_all(game.dir, ec);
}

// The still menu sleeps: over 3 s it presents no frame beyond those of its start. A click then
// still acts, and the screen it leads to is shown.
TEST(WindowedGame, TheStillMenuSleepsAndAClickStillActs)
{
    SGameWindow game;
    ASSERT_NO_FATAL_FAILURE(StartGame(&game));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_NO_FATAL_FAILURE(CloseAndWait(&game));
    const std::string strLog = ReadFile(game.dir / "Kalto.log");
    const std::string strKey = "# RunApplication ";
    const size_t n = strLog.find(" frames presented\n");
    ASSERT_NE(std::string::npos, n) << strLog;
    const size_t nStart = strLog.rfind(strKey, n);
    ASSERT_NE(std::string::npos, nStart) << strLog;
    const int nFrames = std::stoi(strLog.substr(nStart + strKey.size(), n - nStart - strKey.size()));
    EXPECT_LE(nFrames, 6) << "frames presented by a menu left alone for 4.5 s";

    ASSERT_NO_FATAL_FAILURE(StartGame(&game));
    const SWindowPicture menu = ReadWindow(game.strWindow);
    ASSERT_TRUE(Click(game.strWindow, 135, 240)); // "Two players"
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const SWindowPicture place = ReadWindow(game.strWindow);
    ASSERT_EQ(menu.aPixels.size(), place.aPixels.size());
    ASSERT_FALSE(menu.aPixels.empty());
    size_t nChanged = 0;
    for (size_t i = 0; i < menu.aPixels.size(); ++i)
        nChanged += menu.aPixels[i] != place.aPixels[i];
    EXPECT_GT(nChanged, menu.aPixels.size() / 20) << "the place screen is shown after the click";
    ASSERT_NO_FATAL_FAILURE(CloseAndWait(&game));
    std::error_code ec;
    fs::remove_all(game.dir, ec);
}
