// Running the real program (or any command) as a desktop would: its own environment, its own
// working folder, its output kept. Shared by the install, package, signal and window tests.
#pragma once
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/TempFiles.h"

struct SProgramRun
{
    int nStatus = -1;    // exit status, -1 when it did not exit
    int nSignal = 0;     // the signal that ended it
    std::string strOut;  // standard output
    std::string strErr;  // standard error
};

// A started program, its output going to two files in strOutDir.
struct SStarted
{
    pid_t pid = -1;
    std::string strOutFile, strErrFile;
};

// aEnv: "NAME=VALUE" sets, "NAME" alone removes. strDir: the working folder ("" keeps it).
inline SStarted StartProgram(const std::vector<std::string> &aArgs, const std::vector<std::string> &aEnv,
                             const std::string &strDir, const std::string &strOutDir)
{
    SStarted s;
    s.strOutFile = strOutDir + "/stdout.txt";
    s.strErrFile = strOutDir + "/stderr.txt";
    s.pid = fork();
    if (s.pid == 0)
    {
        for (const std::string &e : aEnv)
        {
            size_t n = e.find('=');
            if (n == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, n).c_str(), e.substr(n + 1).c_str(), 1);
        }
        int fdOut = open(s.strOutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fdErr = open(s.strErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fdOut < 0 || fdErr < 0 || dup2(fdOut, 1) < 0 || dup2(fdErr, 2) < 0)
            _exit(127);
        if (!strDir.empty() && chdir(strDir.c_str()) != 0)
            _exit(127);
        std::vector<char *> argv;
        for (const std::string &a : aArgs)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return s;
}

// What a program left: its status as waitpid gave it (bEnded), and its two streams.
inline SProgramRun EndedRun(const SStarted &s, bool bEnded, int nStatus)
{
    SProgramRun run;
    if (bEnded && WIFEXITED(nStatus))
        run.nStatus = WEXITSTATUS(nStatus);
    else if (bEnded && WIFSIGNALED(nStatus))
        run.nSignal = WTERMSIG(nStatus);
    run.strOut = ReadWholeFile(s.strOutFile);
    run.strErr = ReadWholeFile(s.strErrFile);
    return run;
}

inline SProgramRun WaitProgram(const SStarted &s)
{
    int nStatus = 0;
    const bool bEnded = s.pid > 0 && waitpid(s.pid, &nStatus, 0) == s.pid;
    return EndedRun(s, bEnded, nStatus);
}

// Waits at most nSeconds; a program still running then is killed, and *pbHung says so.
inline SProgramRun WaitProgramWithin(const SStarted &s, int nSeconds, bool *pbHung = nullptr)
{
    if (pbHung)
        *pbHung = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    int nStatus = 0;
    pid_t r = 0;
    while (s.pid > 0 && (r = waitpid(s.pid, &nStatus, WNOHANG)) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            if (pbHung)
                *pbHung = true;
            kill(s.pid, SIGKILL);
            return WaitProgram(s);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return EndedRun(s, s.pid > 0 && r == s.pid, nStatus);
}

inline SProgramRun RunProgram(const std::vector<std::string> &aArgs, const std::vector<std::string> &aEnv,
                              const std::string &strDir, const std::string &strOutDir)
{
    return WaitProgram(StartProgram(aArgs, aEnv, strDir, strOutDir));
}

inline bool EndsWith(const std::string &s, const std::string &strSuffix)
{
    return s.size() >= strSuffix.size() && s.compare(s.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0;
}

inline size_t CountOf(const std::string &s, const std::string &strPart)
{
    size_t n = 0;
    for (size_t i = s.find(strPart); i != std::string::npos; i = s.find(strPart, i + 1))
        ++n;
    return n;
}

// A build copy of the program (kalto and its Data, as the build lays them out) in a fresh
// folder, without stored files of earlier runs; its path, or "" when it cannot be made.
inline std::string MakeBuildCopy(const std::string &strPrefix)
{
    namespace fs = std::filesystem;
    std::string strDir = MakeTempDir(strPrefix);
    if (strDir.empty())
        return strDir;
    std::error_code ec;
    fs::copy_file(KALTO_EXE, strDir + "/kalto", ec);
    if (!ec)
        fs::copy(KALTO_DATA, strDir + "/Data", fs::copy_options::recursive, ec);
    for (const char *sz : {"Kalto.options", "Kalto.savegame", "Kalto.high.score"})
        fs::remove(strDir + "/Data/" + sz);
    if (ec)
    {
        RemoveTree(strDir);
        return std::string();
    }
    return strDir;
}

// A two-player game on the grass, the first hole of the side to move tapped, and the window
// closed one frame into its sowing: a game in progress to be saved.
constexpr const char *INTO_A_SOWING = "tap 135 240\ntap 90 200\nwait 120\ntap 42 121\nwait 1\n";

// Bytes of the saved game file that tell what was saved.
constexpr size_t SAVEGAME_BYTES = 138;
constexpr size_t SAVEGAME_NO_GAME = 4; // m_bNoGameInProgress
constexpr size_t SAVEGAME_SCREEN = 5;  // m_nScreen (7: sowing)
constexpr int SCREEN_SOWING = 7;
