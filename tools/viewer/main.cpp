// kalto-viewer: the command line, the platform backend, the run, the exit screenshot.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "tools/viewer/RunViewer.h"
#include "tools/viewer/ViewerOptions.h"

// Exits with 2 when either parser rejects the command line, and with 1 when the platform or viewer
// cannot start or the screenshot cannot be written.
int main(int argc, char **argv)
{
    SViewerOptions options;
    std::string strError;
    const int nParse = ParseViewerCommandLine(argc, argv, &options, &strError);
    if (nParse == 1)
        return 0;
    if (nParse == 2)
    {
        fprintf(stderr, "kalto-viewer: %s\n", strError.c_str());
        return 2;
    }
    // The pointers lead into the strings of options.aPlatformArgs, which must stay unchanged while
    // the parser uses them. The closing null imitates argv and is left out of the count.
    std::vector<char *> aArgs;
    for (std::string &s : options.aPlatformArgs)
        aArgs.push_back(&s[0]);
    aArgs.push_back(nullptr);
    SPlatformOptions platform;
    if (PlatformParseCommandLine((int)aArgs.size() - 1, aArgs.data(), &platform, &strError) != 0)
    {
        fprintf(stderr, "kalto-viewer: %s\n", strError.c_str());
        return 2;
    }
    if (!PlatformInit(platform, &strError))
    {
        fprintf(stderr, "kalto-viewer: %s\n", strError.c_str());
        return 1;
    }
    int nStatus = RunViewer(options);
    // Saved before PlatformShutdown; a failure gives status 1 even after a good run.
    if (!platform.strScreenshot.empty() && !PlatformSaveScreenshot(platform.strScreenshot.c_str()))
    {
        fprintf(stderr, "kalto-viewer: could not write the screenshot %s\n", platform.strScreenshot.c_str());
        nStatus = 1;
    }
    PlatformShutdown();
    return nStatus;
}
