// Runs kalto-sim's commands in-process and keeps what they print.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/kalto-sim/KaltoSim.h"

// Hands a command line to RunKaltoSim with in-memory streams for output and errors, then returns
// its status and both texts as owned strings.
struct SRun
{
    int nStatus;
    std::string strOut;
    std::string strErr;
};

inline SRun Sim(std::vector<std::string> args)
{
    args.insert(args.begin(), "kalto-sim");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(&arg[0]);
    char *pOut = nullptr, *pErr = nullptr;
    size_t nOut = 0, nErr = 0;
    FILE *pOutFile = open_memstream(&pOut, &nOut);
    FILE *pErrFile = open_memstream(&pErr, &nErr);
    SRun run;
    run.nStatus = RunKaltoSim((int)argv.size(), argv.data(), pOutFile, pErrFile);
    // Closing brings each buffer and its size up to date, so the copies come after it; the buffers
    // are then freed here.
    fclose(pOutFile);
    fclose(pErrFile);
    run.strOut.assign(pOut, nOut);
    run.strErr.assign(pErr, nErr);
    free(pOut);
    free(pErr);
    return run;
}
