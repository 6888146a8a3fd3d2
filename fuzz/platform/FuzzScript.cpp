// The first four bytes choose the window size; the rest is the script text. The text is read as
// given and from a file (the way --script reads it): both readings must agree to the letter.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/PlatformInternal.h"

namespace
{
// Made once at start-up and shared by every run, so each run has to write its own text before
// reading the file back.
CFuzzScratchFile *s_pFile = nullptr;

// Order counts, and so does each command's nLine. The size test comes first because the loop
// indexes b by a's length.
bool SameCommands(const std::vector<SScriptCommand> &a, const std::vector<SScriptCommand> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].eKind != b[i].eKind || a[i].nValue != b[i].nValue || a[i].nX != b[i].nX || a[i].nY != b[i].nY ||
            a[i].strFile != b[i].strFile || a[i].nLine != b[i].nLine)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    s_pFile = new CFuzzScratchFile("fuzz.script");
    atexit([] { delete s_pFile; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 4)
        return 0;
    // Low byte first, giving 1 to 2048 and never zero: bytes 0x40 0x01 make 320, so a width of
    // 321.
    int nWidth = 1 + ((pData[0] | pData[1] << 8) % 2048);
    int nHeight = 1 + ((pData[2] | pData[3] << 8) % 2048);
    std::string strText((const char *)pData + 4, nSize - 4);
    std::vector<SScriptCommand> aCommands;
    std::string strError;
    const std::string &strPath = s_pFile->Path();
    // Gets the scratch file's path although it reads no file here, since the error texts of both
    // readings are compared below.
    bool bOk = PlatformParseScript(strText, strPath.c_str(), nWidth, nHeight, &aCommands, &strError);
    FuzzCheck(bOk || (!strError.empty() && aCommands.empty()), "a refused script has no reason or keeps commands");
    if (bOk)
        FuzzAccepted();
    for (const SScriptCommand &cmd : aCommands)
    {
        // A click is held to the window's size, the other points to 320 by 480: in a 100 by 100
        // window "tap 319 479" is in range, "click 100 0" is not.
        bool bPixels = cmd.eKind == SCRIPT_CLICK;
        bool bPoint = bPixels || cmd.eKind == SCRIPT_TAP || cmd.eKind == SCRIPT_DOWN || cmd.eKind == SCRIPT_MOVE ||
                      cmd.eKind == SCRIPT_UP;
        FuzzCheck(!bPoint || (cmd.nX >= 0 && cmd.nY >= 0 && cmd.nX < (bPixels ? nWidth : 320) &&
                              cmd.nY < (bPixels ? nHeight : 480)),
                  "a point outside the screen");
        if (bPoint && !bPixels)
        {
            // Starting at -1 makes a conversion that sets nothing fail the check.
            int px = -1, py = -1;
            PlatformLogicalToWindow(nWidth, nHeight, cmd.nX, cmd.nY, &px, &py);
            FuzzCheck(px >= 0 && py >= 0 && px < nWidth && py < nHeight, "a logical point maps outside the window");
        }
    }

    s_pFile->Write(strText.data(), strText.size());
    std::vector<SScriptCommand> aFromFile;
    std::string strFileError;
    bool bFileOk = PlatformReadScript(strPath, nWidth, nHeight, &aFromFile, &strFileError);
    // Refused scripts are compared too, by their error text.
    FuzzCheck(bFileOk == bOk && strFileError == strError && SameCommands(aFromFile, aCommands),
              "the script reads otherwise from a file");
    return 0;
}
