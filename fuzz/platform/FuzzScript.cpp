// The first four bytes choose the window size; the rest is the script text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/PlatformInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 4)
        return 0;
    int nWidth = 1 + ((pData[0] | pData[1] << 8) % 2048);
    int nHeight = 1 + ((pData[2] | pData[3] << 8) % 2048);
    std::string strText((const char *)pData + 4, nSize - 4);
    std::vector<SScriptCommand> aCommands;
    std::string strError;
    bool bOk = PlatformParseScript(strText, "fuzz.script", nWidth, nHeight, &aCommands, &strError);
    if (!bOk && (strError.empty() || !aCommands.empty()))
        abort();
    for (const SScriptCommand &cmd : aCommands)
    {
        bool bPixels = cmd.eKind == SCRIPT_CLICK;
        bool bPoint = bPixels || cmd.eKind == SCRIPT_TAP || cmd.eKind == SCRIPT_DOWN || cmd.eKind == SCRIPT_MOVE ||
                      cmd.eKind == SCRIPT_UP;
        if (bPoint && (cmd.nX < 0 || cmd.nY < 0 || cmd.nX >= (bPixels ? nWidth : 320) ||
                       cmd.nY >= (bPixels ? nHeight : 480)))
            abort();
        if (bPoint && !bPixels)
        {
            int px = -1, py = -1;
            PlatformLogicalToWindow(nWidth, nHeight, cmd.nX, cmd.nY, &px, &py);
            if (px < 0 || py < 0 || px >= nWidth || py >= nHeight)
                abort();
        }
    }
    return 0;
}
