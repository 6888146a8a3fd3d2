// The command-line parser over arbitrary arguments: the input is split at zero bytes into at most
// 32 arguments after the program's name. The run happens in a folder of its own that holds a good
// script "s" and a bad one "b"; inputs naming anything outside it (a '/') are skipped. Checks: the
// result is 0, 1 or 2; an error has its sentence and leaves the options untouched; accepted
// options are within their documented ranges and a script they name reads; the same arguments
// parse the same way twice.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/PlatformInternal.h"

namespace
{
CFuzzScratchFile *s_pFolder = nullptr;
int s_nFolder = -1; // the scratch folder, entered for each parse
int s_nHome = -1;   // the folder the run started in (libFuzzer's paths are relative to it)

bool SameOptions(const SPlatformOptions &a, const SPlatformOptions &b)
{
    return a.bHeadless == b.bHeadless && a.nWidth == b.nWidth && a.nHeight == b.nHeight && a.nFrames == b.nFrames &&
           memcmp(&a.dStepMs, &b.dStepMs, sizeof(double)) == 0 && a.strScript == b.strScript &&
           a.strScreenshot == b.strScreenshot && a.strDemo == b.strDemo;
}

// Options no parse would give, to see that a refused command line leaves them alone.
SPlatformOptions Sentinel()
{
    SPlatformOptions o;
    o.nWidth = -7;
    o.nHeight = -9;
    o.nFrames = -3;
    o.dStepMs = -1.0;
    o.strDemo = "sentinel";
    return o;
}

int Parse(const std::vector<std::string> &aArgs, SPlatformOptions *pOptions, std::string *pError)
{
    std::vector<char *> argv;
    static char s_szProgram[] = "kalto";
    argv.push_back(s_szProgram);
    for (const std::string &str : aArgs)
        argv.push_back(const_cast<char *>(str.c_str()));
    argv.push_back(nullptr);
    FuzzCheck(fchdir(s_nFolder) == 0, "cannot enter the scratch folder");
    const int nResult = PlatformParseCommandLine((int)aArgs.size() + 1, argv.data(), pOptions, pError);
    FuzzCheck(fchdir(s_nHome) == 0, "cannot leave the scratch folder");
    return nResult;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    s_pFolder = new CFuzzScratchFile("m");
    atexit([] {
        unlink((s_pFolder->Dir() + "/s").c_str());
        unlink((s_pFolder->Dir() + "/b").c_str());
        delete s_pFolder;
    });
    s_nHome = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    s_nFolder = open(s_pFolder->Dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FuzzCheck(s_nHome >= 0 && s_nFolder >= 0, "cannot open the folders");
    FILE *f = fopen((s_pFolder->Dir() + "/s").c_str(), "w");
    FuzzCheck(f != nullptr, "cannot write the good script");
    fputs("wait 2\ntap 10 20\nclick 0 0\nshot x.png\nanswer 6\n", f);
    fclose(f);
    f = fopen((s_pFolder->Dir() + "/b").c_str(), "w");
    FuzzCheck(f != nullptr, "cannot write the bad script");
    fputs("wait 1\njump 3\n", f);
    fclose(f);
    // --help prints the usage on the output stream: keep it out of the fuzz log.
    int nNull = open("/dev/null", O_WRONLY);
    FuzzCheck(nNull >= 0 && dup2(nNull, 1) == 1, "cannot silence the output stream");
    close(nNull);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (memchr(pData, '/', nSize))
        return 0;
    std::vector<std::string> aArgs;
    size_t nStart = 0;
    for (size_t i = 0; i <= nSize && aArgs.size() < 32; ++i)
        if (i == nSize || pData[i] == 0)
        {
            if (i > nStart || i < nSize)
                aArgs.emplace_back((const char *)pData + nStart, i - nStart);
            nStart = i + 1;
        }

    SPlatformOptions options = Sentinel();
    std::string strError;
    const int nResult = Parse(aArgs, &options, &strError);
    FuzzCheck(nResult >= 0 && nResult <= 2, "the parser returned something else than 0, 1 or 2");
    if (nResult != 0)
        FuzzCheck(SameOptions(options, Sentinel()), "a command line that does not run changed the options");
    if (nResult == 2)
        FuzzCheck(!strError.empty() && strError.back() == '.', "an error without its sentence");
    if (nResult == 0)
        FuzzAccepted();
    if (nResult == 0)
    {
        FuzzCheck(options.nWidth >= 1 && options.nWidth <= 16384 && options.nHeight >= 1 && options.nHeight <= 16384,
                  "a window size out of range");
        FuzzCheck(options.nFrames == -1 || (options.nFrames >= 0 && options.nFrames <= 1000000000L),
                  "a frame count out of range");
        FuzzCheck(std::isfinite(options.dStepMs) && options.dStepMs > 0.0 && options.dStepMs <= 60000.0,
                  "a step out of range");
        if (!options.strScript.empty())
        {
            std::vector<SScriptCommand> aCommands;
            std::string strScriptError;
            FuzzCheck(fchdir(s_nFolder) == 0, "cannot enter the scratch folder");
            const bool bRead = PlatformReadScript(options.strScript, options.nWidth, options.nHeight, &aCommands,
                                                  &strScriptError);
            FuzzCheck(fchdir(s_nHome) == 0, "cannot leave the scratch folder");
            FuzzCheck(bRead, "an accepted script does not read");
        }
    }

    SPlatformOptions again = Sentinel();
    std::string strAgain;
    FuzzCheck(Parse(aArgs, &again, &strAgain) == nResult && SameOptions(again, options) && strAgain == strError,
              "the same arguments parse otherwise the second time");
    return 0;
}
