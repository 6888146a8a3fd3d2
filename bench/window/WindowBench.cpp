// The CPU share of the game in a window over 10 s each: the idle main menu (with its music), the
// window hidden, an open dialog (the quit question), the board during sowings, and the idle menu
// muted, whose difference to the first is the mixing of the music. The game runs from a private
// copy of its folder; each state is checked to have been reached (the log says the music is
// mixed, the quit question ends the program when answered yes, the board's game is saved at
// the close, a mute is kept in the options file).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/TempFiles.h"

namespace fs = std::filesystem;

namespace
{
constexpr double MEASURE_SECONDS = 10.0;

void Sleep(double dSeconds) { std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds)); }

// User and system time of the whole process (all its threads), in seconds.
double CpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string strStat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t n = strStat.rfind(')');
    if (n == std::string::npos)
        return -1.0;
    std::vector<std::string> aFields;
    std::string strField;
    for (size_t i = n + 2; i <= strStat.size(); ++i)
        if (i == strStat.size() || strStat[i] == ' ')
        {
            aFields.push_back(strField);
            strField.clear();
        }
        else
            strField += strStat[i];
    // Fields 14 and 15 of the file (utime, stime); the list starts at field 3.
    if (aFields.size() < 13)
        return -1.0;
    return (std::stod(aFields[11]) + std::stod(aFields[12])) / (double)sysconf(_SC_CLK_TCK);
}

struct SGame
{
    fs::path dir;
    pid_t pid = -1;
    std::string strWindow;
};

bool Start(SGame *p)
{
    p->pid = fork();
    if (p->pid == 0)
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (chdir(p->dir.c_str()) != 0)
            _exit(127);
        execl("./kalto", "kalto", "--size", "720x480", (char *)nullptr);
        _exit(127);
    }
    p->strWindow = CommandOutput("timeout 30 xdotool search --sync --onlyvisible --name '^Kalto' | head -n 1");
    Sleep(3.0); // start-up done, the first screen settled
    return p->pid > 0 && !p->strWindow.empty();
}

int WaitEnd(SGame *p, double dSeconds)
{
    int nStatus = 0;
    for (int i = 0; i < (int)(dSeconds * 20); ++i)
    {
        if (waitpid(p->pid, &nStatus, WNOHANG) == p->pid)
            return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128;
        Sleep(0.05);
    }
    kill(p->pid, SIGKILL);
    waitpid(p->pid, &nStatus, 0);
    return -1;
}

bool Run(const std::string &strCommand) { return system(strCommand.c_str()) == 0; }

// A logical point of the game in the 720 x 480 landscape window.
bool Click(const SGame &g, int x, int y)
{
    return Run("xdotool mousemove --window " + g.strWindow + " " + std::to_string(720 - y * 3 / 2) + " " +
               std::to_string(x * 3 / 2) + " click 1");
}

// The CPU share of one core over the measuring time; pfnDuring runs every second meanwhile.
template <typename F> double Measure(const SGame &g, F during)
{
    const double dStart = CpuSeconds(g.pid);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < (int)MEASURE_SECONDS; ++i)
    {
        during(i);
        std::this_thread::sleep_until(start + std::chrono::seconds(i + 1));
    }
    const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 100.0 * (CpuSeconds(g.pid) - dStart) / dWall;
}

void Report(const char *szState, double dShare, double dTarget)
{
    if (dTarget > 0)
        printf("  %-24s %6.1f %% of one core  (target at most %.0f %%: %s)\n", szState, dShare, dTarget,
               dShare <= dTarget ? "met" : "MISSED");
    else
        printf("  %-24s %6.1f %% of one core\n", szState, dShare);
}
} // namespace

int main()
{
    if (!getenv("DISPLAY"))
    {
        fprintf(stderr, "bench_window needs an X server: xvfb-run -a -s \"-screen 0 1280x1024x24\" %s\n",
                "build/bin/bench_window");
        return 2;
    }
    std::string strTemplate = (fs::temp_directory_path() / "kalto-bench-window-XXXXXX").string();
    std::vector<char> buf(strTemplate.begin(), strTemplate.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()))
        return 2;
    SGame game;
    game.dir = buf.data();
    fs::copy_file(KALTO_EXE, game.dir / "kalto");
    fs::copy(KALTO_DATA, game.dir / "Data", fs::copy_options::recursive);
    for (const char *sz : {"Kalto.options", "Kalto.savegame", "Kalto.high.score", "Kalto.window"})
        fs::remove(game.dir / "Data" / sz);

    printf("The game in a 720 x 480 window, CPU share over %.0f s each:\n", MEASURE_SECONDS);
    int nFailed = 0;
    // The menu (a fresh folder has no game to restore), the window hidden, the quit question.
    if (!Start(&game))
    {
        fprintf(stderr, "the window did not appear\n");
        return 1;
    }
    const double dMenu = Measure(game, [](int) {});
    {
        std::ifstream log(game.dir / "Kalto.log");
        const std::string strLog((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        if (strLog.find("# CAudioEngineMix::Load music and effects mixed at ") == std::string::npos)
        {
            fprintf(stderr, "the music is not mixed: the menu was measured without it\n");
            ++nFailed;
        }
    }
    Run("xdotool windowunmap --sync " + game.strWindow);
    Sleep(0.5);
    const double dHidden = Measure(game, [](int) {});
    Run("xdotool windowmap --sync " + game.strWindow);
    Sleep(0.5);
    Run("xdotool windowfocus --sync " + game.strWindow + " key Escape");
    Sleep(1.0);
    const double dDialog = Measure(game, [](int) {});
    Run("xdotool windowfocus --sync " + game.strWindow + " key y");
    if (WaitEnd(&game, 10) != 0)
    {
        fprintf(stderr, "the quit question was not open: the program did not end on its yes\n");
        ++nFailed;
    }
    Report("idle main menu", dMenu, 25);
    Report("hidden window", dHidden, 2);
    Report("quit question open", dDialog, 0);

    // Two players on the grass; a hole of each side is tapped every second, so sowings follow
    // each other. The close saves the game in progress.
    if (!Start(&game))
        return 1;
    Click(game, 135, 240);
    Sleep(0.5);
    Click(game, 90, 200);
    Sleep(2.0);
    static const int s_aHoles[12][2] = {{42, 121},  {234, 374}, {66, 175},  {203, 317}, {91, 229},  {177, 257},
                                        {118, 290}, {150, 200}, {144, 350}, {122, 142}, {173, 410}, {97, 86}};
    const double dBoard = Measure(game, [&](int i) {
        Click(game, s_aHoles[(2 * i) % 12][0], s_aHoles[(2 * i) % 12][1]);
        Click(game, s_aHoles[(2 * i + 1) % 12][0], s_aHoles[(2 * i + 1) % 12][1]);
    });
    Run("xdotool windowclose " + game.strWindow);
    WaitEnd(&game, 10);
    std::ifstream in(game.dir / "Data" / "Kalto.savegame", std::ios::binary);
    std::string strGame((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (strGame.size() != 138 || strGame[4] != 0 || strGame[5] < 5 || strGame[5] > 8)
    {
        fprintf(stderr, "the board was not reached: no game in progress was saved\n");
        ++nFailed;
    }
    Report("board during sowings", dBoard, 0);

    // The menu again, muted by its key: the music no longer mixed.
    fs::remove(game.dir / "Data" / "Kalto.savegame");
    if (!Start(&game))
        return 1;
    Run("xdotool windowfocus --sync " + game.strWindow + " key m");
    Sleep(1.0);
    const double dMuted = Measure(game, [](int) {});
    Run("xdotool windowclose " + game.strWindow);
    WaitEnd(&game, 10);
    if (!fs::exists(game.dir / "Data" / "Kalto.options") || fs::file_size(game.dir / "Data" / "Kalto.options") != 6)
    {
        fprintf(stderr, "the game was not muted: its options file keeps no mute\n");
        ++nFailed;
    }
    Report("idle main menu, muted", dMuted, 0);
    printf("  %-24s %6.1f %% of one core\n", "mixing the music", dMenu - dMuted);
    std::error_code ec;
    fs::remove_all(game.dir, ec);
    return nFailed ? 1 : 0;
}
