// One copy of the game at a time: while another holds the stored files' lock, a start says so
// and writes nothing; a lock file that nobody holds (a killed copy's) never blocks a start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/app/DesktopRun.h"

namespace
{
class SingleCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strDir = MakeBuildCopy("kalto-single-");
        ASSERT_FALSE(m_strDir.empty());
        m_strData = m_strDir + "/Data/";
    }
    void TearDown() override
    {
        if (m_nHeld >= 0)
            close(m_nHeld);
        RemoveTree(m_strDir);
    }

    // A game in progress at the close: every stored file would be written.
    SProgramRun Game()
    {
        WriteWholeFile(m_strDir + "/script.txt", std::string(INTO_A_SOWING) + "close\n");
        const std::string strOut = MakeTempDir("kalto-single-out-");
        SStarted started = StartProgram({"./kalto", "--headless", "--script", "script.txt"},
                                        {"EGL_PLATFORM=surfaceless", "MESA_SHADER_CACHE_DISABLE=true"}, m_strDir,
                                        strOut);
        bool bHung = false;
        SProgramRun run = WaitProgramWithin(started, 60, &bHung);
        RemoveTree(strOut);
        EXPECT_FALSE(bHung);
        return run;
    }

    std::string m_strDir, m_strData;
    int m_nHeld = -1;
};
} // namespace

TEST_F(SingleCopy, ASecondCopySaysSoAndWritesNothing)
{
    // The first copy: whoever holds the lock, as a running game does.
    m_nHeld = open((m_strData + "Kalto.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(m_nHeld, 0);
    ASSERT_EQ(0, flock(m_nHeld, LOCK_EX | LOCK_NB));
    const std::string strLog = "# the first copy's log\n";
    ASSERT_TRUE(WriteWholeFile(m_strDir + "/Kalto.log", strLog));

    SProgramRun run = Game();
    EXPECT_EQ(1, run.nStatus) << run.strErr;
    EXPECT_NE(std::string::npos, run.strErr.find("[Kalto] Kalto is already running.")) << run.strErr;
    EXPECT_EQ(strLog, ReadWholeFile(m_strDir + "/Kalto.log"));
    for (const char *sz : {"Kalto.options", "Kalto.savegame", "Kalto.high.score"})
        EXPECT_FALSE(std::filesystem::exists(m_strData + sz)) << sz;
}

// A killed copy's lock file (with its old process id) and a FIFO in its place: both start, and
// only what cannot be locked is said in the log.
TEST_F(SingleCopy, ALockFileNobodyHoldsDoesNotBlockAStart)
{
    struct SCase
    {
        bool bFifo;
        bool bSaid;
    } aCases[] = {{false, false}, {true, true}};
    for (const SCase &c : aCases)
    {
        SCOPED_TRACE(c.bFifo ? "a FIFO in its place" : "a stale lock file");
        std::filesystem::remove(m_strData + "Kalto.lock");
        std::filesystem::remove(m_strData + "Kalto.savegame");
        if (c.bFifo)
            ASSERT_EQ(0, mkfifo((m_strData + "Kalto.lock").c_str(), 0644));
        else
            ASSERT_TRUE(WriteWholeFile(m_strData + "Kalto.lock", "999999\n"));
        SProgramRun run = Game();
        EXPECT_EQ(0, run.nStatus) << run.strErr;
        EXPECT_EQ(SAVEGAME_BYTES, ReadWholeFile(m_strData + "Kalto.savegame").size());
        const std::string strLog = ReadWholeFile(m_strDir + "/Kalto.log");
        EXPECT_EQ(c.bSaid, strLog.find("the stored files cannot be locked") != std::string::npos) << strLog;
    }
}
