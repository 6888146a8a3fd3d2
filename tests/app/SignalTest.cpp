// The signals that end a program on a desktop (SIGTERM at logout, SIGINT from Ctrl+C, SIGHUP
// when the terminal closes) arriving in the middle of a scripted sowing: the game ends through
// its normal shutdown, saves the game in progress, and offers it back at the next start.
//
// The sowing is held at a known frame by the script's shot, written into a named pipe: the
// program waits in it until the test has sent the signal and reads the picture.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "tests/app/DesktopRun.h"

namespace fs = std::filesystem;

namespace
{
class EndSignal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strDir = MakeBuildCopy("kalto-signal-");
        ASSERT_FALSE(m_strDir.empty());
    }
    void TearDown() override { RemoveTree(m_strDir); }

    SProgramRun Run(const std::string &strScript)
    {
        WriteWholeFile(m_strDir + "/script.txt", strScript);
        return RunProgram({"./kalto", "--headless", "--script", "script.txt"}, {"EGL_PLATFORM=surfaceless"}, m_strDir,
                          m_strDir);
    }

    std::string m_strDir;
};
} // namespace

TEST_F(EndSignal, InTheMiddleOfASowingSavesTheGameWhichIsOfferedBack)
{
    const int anSignals[] = {SIGTERM, SIGINT, SIGHUP};
    for (int nSignal : anSignals)
    {
        const std::string strCase = strsignal(nSignal);
        const std::string strPipe = m_strDir + "/held.png";
        fs::remove(strPipe);
        fs::remove(m_strDir + "/Data/Kalto.savegame");
        ASSERT_EQ(0, mkfifo(strPipe.c_str(), 0600));
        WriteWholeFile(m_strDir + "/script.txt", std::string(INTO_A_SOWING) + "shot held.png\nwait 1000000000\n");
        int fd = open(strPipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        SStarted started = StartProgram({"./kalto", "--headless", "--script", "script.txt"},
                                        {"EGL_PLATFORM=surfaceless"}, m_strDir, m_strDir);
        ASSERT_GT(started.pid, 0);
        // The first bytes of the picture: the program stands at the shot.
        pollfd p = {fd, POLLIN, 0};
        int nReady = poll(&p, 1, 60000);
        if (nReady != 1)
            kill(started.pid, SIGKILL);
        ASSERT_EQ(1, nReady) << strCase << ": the script never reached its shot";
        ASSERT_EQ(0, kill(started.pid, nSignal));
        fcntl(fd, F_SETFL, 0);
        char buf[65536];
        while (read(fd, buf, sizeof(buf)) > 0)
        {
        }
        close(fd);
        SProgramRun run = WaitProgram(started);

        EXPECT_EQ(0, run.nStatus) << strCase << "\n" << run.strErr;
        const std::string strLog = ReadWholeFile(m_strDir + "/Kalto.log");
        EXPECT_NE(std::string::npos,
                  strLog.find("# RunApplication ending on signal " + std::to_string(nSignal) + " (" + strCase + ")\n"))
            << strLog;
        EXPECT_TRUE(EndsWith(strLog, "# ENDED.\n")) << strCase << "\n" << strLog;
        const std::string strGame = ReadWholeFile(m_strDir + "/Data/Kalto.savegame");
        ASSERT_EQ(SAVEGAME_BYTES, strGame.size()) << strCase;
        EXPECT_EQ(0, strGame[SAVEGAME_NO_GAME]) << strCase;
        EXPECT_EQ(SCREEN_SOWING, strGame[SAVEGAME_SCREEN]) << strCase;
    }

    // The next start asks; declining ("NO", at the box's lower button) empties the saved game,
    // which happens only when it was offered.
    SProgramRun next = Run("wait 60\nclick 360 330\nwait 60\n");
    EXPECT_EQ(0, next.nStatus) << next.strErr;
    EXPECT_EQ(0u, fs::file_size(m_strDir + "/Data/Kalto.savegame"));
}
