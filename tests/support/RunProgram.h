// Runs one of the project's programs as a user would (no shell), for the tests of command-line
// tools: its exit status and what it wrote on each stream.
#pragma once
#include <string>
#include <vector>

struct SProgramRun
{
    int nExit; // -1 when it did not exit normally
    std::string strOut, strErr;
};

// The streams are caught in files of strDir, removed afterwards.
SProgramRun RunProgram(const char *szPath, const std::vector<std::string> &aArgs, const std::string &strDir);
