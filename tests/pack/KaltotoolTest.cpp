/*
 * Runs the kaltotool program as a child process on files in a temporary folder and checks its
 * pack, list and extract commands from outside. RunTool starts the program, waits for it and
 * returns the exit code with the captured output. Packs are compared with bytes put together by
 * Entry and RawEntry, so the file format is checked apart from the tool's own reader. The tests
 * also fix the exit codes: 0 for success, 1 for work that failed and 2 for wrong usage.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/pack/PackTestUtil.h"
#include "tests/support/TempDirTest.h"

namespace
{

struct SRun
{
    // -1 when the program was ended by a signal instead of exiting.
    int nExit;
    std::string strOut;
};

// Runs kaltotool with the arguments (no shell), capturing its standard output.
SRun RunTool(const std::vector<std::string> &aArgs, const std::string &strDir)
{
    // Output goes to a file, so the child can't block on a full pipe while the parent waits. The
    // name is fixed, so runs in one folder must follow one another.
    const std::string strOutFile = strDir + "/.stdout";
    pid_t pid = fork();
    if (pid == 0)
    {
        // Open descriptors survive execv, so the program inherits both redirections.
        FILE *pOut = freopen(strOutFile.c_str(), "wb", stdout);
        FILE *pErr = freopen("/dev/null", "wb", stderr);
        (void)pOut;
        (void)pErr;
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(KALTOTOOL_PATH));
        for (const std::string &s : aArgs)
            argv.push_back(const_cast<char *>(s.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(KALTOTOOL_PATH, argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffered output copied
        // from the test process, and 127 can't be mistaken for the tool's own 0, 1 or 2.
        _exit(127);
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    // The file is read after waitpid, when the child has finished writing.
    SRun run = {WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1, ReadWholeFile(strOutFile)};
    unlink(strOutFile.c_str());
    return run;
}

class KaltotoolTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        // Must come first, because the folder made here lies inside m_strDir.
        TempDirTest::SetUp();
        mkdir((m_strDir + "/in").c_str(), 0700);
    }
    // Joins without a separator, so sz has to begin with a slash.
    std::string Path(const char *sz) const { return m_strDir + sz; }
};

TEST_F(KaltotoolTest, PackListExtractRoundTrip)
{
    // The explicit length keeps the zero byte and what follows; without it the string would end
    // after four bytes.
    const std::string strTouch("\x89PNG\0touch", 10);
    WriteWholeFile(Path("/in/touch.png"), strTouch);
    WriteWholeFile(Path("/in/logo_dev.png"), "logo");
    WriteWholeFile(Path("/in/empty.bin"), "");

    EXPECT_EQ(RunTool({"pack", Path("/pak"), Path("/in/touch.png"), Path("/in/logo_dev.png"), Path("/in/empty.bin")},
                      m_strDir)
                  .nExit,
              0);
    // A pack is just its entries in argument order, stored under the file name without its folder.
    EXPECT_EQ(ReadWholeFile(Path("/pak")), Entry("touch.png", strTouch) + Entry("logo_dev.png", "logo") + Entry("empty.bin", ""));

    const SRun list = RunTool({"list", Path("/pak")}, m_strDir);
    EXPECT_EQ(list.nExit, 0);
    EXPECT_EQ(list.strOut, "touch.png 10\nlogo_dev.png 4\nempty.bin 0\n");

    EXPECT_EQ(RunTool({"extract", Path("/pak"), "TOUCH.png", Path("/out")}, m_strDir).nExit, 0);
    EXPECT_EQ(ReadWholeFile(Path("/out")), strTouch);
    const SRun toStdout = RunTool({"extract", Path("/pak"), "logo_dev.png", "-"}, m_strDir);
    EXPECT_EQ(toStdout.nExit, 0);
    EXPECT_EQ(toStdout.strOut, "logo");
    // /out still holds the ten bytes of touch.png, so an empty result shows that extracting
    // replaces the old content even when there is nothing to write.
    EXPECT_EQ(RunTool({"extract", Path("/pak"), "empty.bin", Path("/out")}, m_strDir).nExit, 0);
    EXPECT_EQ(ReadWholeFile(Path("/out")), "");
}

TEST_F(KaltotoolTest, ErrorsAndUsage)
{
    WriteWholeFile(Path("/in/touch.png"), "t");
    WriteWholeFile(Path("/in/touch.png.old"), "o");
    struct SCase
    {
        std::vector<std::string> aArgs;
        int nExit;
    };
    const SCase aCases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"pack", Path("/pak")}, 2},
        {{"list"}, 2},
        {{"extract", Path("/pak"), "x"}, 2},
        {{"pack", Path("/pak"), Path("/in/missing.png")}, 1},
        {{"pack", Path("/pak"), Path("/in/")}, 1},
        // The second entry could never be found behind the first.
        {{"pack", Path("/pak"), Path("/in/touch.png.old"), Path("/in/touch.png")}, 1},
        {{"list", Path("/in/missing.pak")}, 1},
        {{"extract", Path("/in/missing.pak"), "a", Path("/out")}, 1},
        {{"help"}, 0},
    };
    for (const SCase &c : aCases)
    {
        std::string strWhat;
        for (const std::string &s : c.aArgs)
            strWhat += s + " ";
        EXPECT_EQ(RunTool(c.aArgs, m_strDir).nExit, c.nExit) << strWhat;
    }
    // Has to stay ahead of the successful pack below, which creates this file.
    EXPECT_EQ(access(Path("/pak").c_str(), F_OK), -1); // nothing half-written was left

    // The same two files as above in the other order are accepted: a request for touch.png.old
    // does not match the shorter touch.png, so both can be reached.
    ASSERT_EQ(RunTool({"pack", Path("/pak"), Path("/in/touch.png"), Path("/in/touch.png.old")}, m_strDir).nExit, 0);
    EXPECT_EQ(RunTool({"extract", Path("/pak"), "nothere", Path("/out")}, m_strDir).nExit, 1);
    EXPECT_EQ(access(Path("/out").c_str(), F_OK), -1);
}

TEST_F(KaltotoolTest, ListStopsAtDamage)
{
    // The second entry claims 100 bytes of data but has 5. The good entry before it is still
    // listed, and the exit code reports the damage.
    WriteWholeFile(Path("/bad.pak"), Entry("ok.png", "12") + RawEntry(100, 3, "cut", "short"));
    const SRun list = RunTool({"list", Path("/bad.pak")}, m_strDir);
    EXPECT_EQ(list.nExit, 1);
    EXPECT_EQ(list.strOut, "ok.png 2\n");
}

} // namespace
