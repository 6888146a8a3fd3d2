// The program's main routine: command line, platform backend, the run, the exit screenshot.
#include <cstdio>
#include <string>

#include "app/RunApplication.h"
#include "game/KaltoBoard.h"
#include "platform/Platform.h"

int main(int argc, char **argv)
{
    SPlatformOptions options;
    std::string strError;
    int nParse = PlatformParseCommandLine(argc, argv, &options, &strError);
    if (nParse == 2)
    {
        fprintf(stderr, "kalto: %s\n", strError.c_str());
        return 2;
    }
    if (nParse == 1)
        return 0;
    if (!options.strDemo.empty() && options.strDemo != "text")
    {
        fprintf(stderr, "kalto: there is no test scene \"%s\" (the scene is: text).\n", options.strDemo.c_str());
        return 2;
    }

    if (!options.strRules.empty() && KaltoRulesFromName(options.strRules.c_str()) < 0)
    {
        fprintf(stderr, "kalto: there are no rules \"%s\" (the rules are: kalto, abapa).\n", options.strRules.c_str());
        return 2;
    }

    // The platform's sentence says why and, without a display, how to run headless.
    if (!PlatformInit(options, &strError))
    {
        fprintf(stderr, "kalto: %s\n", strError.c_str());
        return 1;
    }

    KRESULT nResult = RunApplication(nullptr);

    // A failed start must not look like a clean run to whoever started the program.
    int nStatus = (KFailed(nResult) || RunApplicationStartFailed() || PlatformScriptShotFailed()) ? 1 : 0;
    if (!options.strScreenshot.empty() && !PlatformSaveScreenshot(options.strScreenshot.c_str()))
    {
        fprintf(stderr, "kalto: could not write the screenshot %s\n", options.strScreenshot.c_str());
        if (nStatus == 0)
            nStatus = 1;
    }
    PlatformShutdown();
    return nStatus;
}
