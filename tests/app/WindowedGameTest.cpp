// The real program in a real window (a private Xvfb): menu clicks through xdotool into a game,
// then the window manager's close (a WM_DELETE_WINDOW client message), which must save the game.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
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

std::string Output(const std::string &strCommand)
{
    std::string out;
    FILE *p = popen(strCommand.c_str(), "r");
    if (!p)
        return out;
    char buf[256];
    while (fgets(buf, sizeof(buf), p))
        out += buf;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The program in a fresh folder of its own, in a window: its folder, process and window id.
struct SGameWindow
{
    fs::path dir;
    pid_t pid = -1;
    std::string strWindow;
};

void StartGame(SGameWindow *p)
{
    std::string strTemplate = (fs::temp_directory_path() / "kalto-window-XXXXXX").string();
    std::vector<char> buf(strTemplate.begin(), strTemplate.end());
    buf.push_back(0);
    ASSERT_NE(nullptr, mkdtemp(buf.data()));
    p->dir = buf.data();
    fs::copy_file(KALTO_EXE, p->dir / "kalto");
    fs::copy(KALTO_DATA, p->dir / "Data", fs::copy_options::recursive);
    fs::remove(p->dir / "Data" / "Kalto.savegame");

    p->pid = fork();
    ASSERT_GE(p->pid, 0);
    if (p->pid == 0)
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (chdir(p->dir.c_str()) != 0)
            _exit(127);
        execl("./kalto", "kalto", (char *)nullptr);
        _exit(127);
    }
    p->strWindow = Output("xdotool search --sync --onlyvisible --name '^Kalto' | head -n 1");
    ASSERT_FALSE(p->strWindow.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

// Closes the window as a window manager does; the game in progress must have been saved.
void CloseAndCheckSaved(SGameWindow *p)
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
