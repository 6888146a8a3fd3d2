/*
 * Forks a child that redirects its two output streams to files in strDir and then becomes the
 * program. The parent waits for it to end before reading the files, so the captured text is
 * complete, and then removes them.
 */
#include "tests/support/RunProgram.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/TempFiles.h"

SProgramRun RunProgram(const char *szPath, const std::vector<std::string> &aArgs, const std::string &strDir)
{
    const std::string strOut = strDir + "/.stdout", strErr = strDir + "/.stderr";
    pid_t pid = fork();
    if (pid == 0)
    {
        if (!freopen(strOut.c_str(), "wb", stdout) || !freopen(strErr.c_str(), "wb", stderr))
            _exit(126);
        std::vector<char *> argv{const_cast<char *>(szPath)};
        for (const std::string &s : aArgs)
            argv.push_back(const_cast<char *>(s.c_str()));
        argv.push_back(nullptr);
        execv(szPath, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
        // from the parent.
        _exit(127);
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    SProgramRun run{WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1, ReadWholeFile(strOut), ReadWholeFile(strErr)};
    remove(strOut.c_str());
    remove(strErr.c_str());
    return run;
}
