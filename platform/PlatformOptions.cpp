// Command line, input scripts and the stylus mapping that scripted taps are converted through.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PlatformFiles.h"
#include "platform/PlatformInternal.h"

// Turns the command line into an SPlatformOptions, turns script text into a list of
// SScriptCommand, and converts points between window pixels and the 320x480 logical portrait
// screen. PlatformParseCommandLine gathers the options in a local copy, then sends a script named
// there through PlatformReadScript and PlatformParseScript as a check, and fills the caller's
// options only when all of that succeeds. Numbers pass through small strict parsers that take a
// whole token or refuse it. PlatformLogicalToWindow tests its candidates with
// PlatformWindowToLogical, so a change to the mapping reaches both directions. The functions share
// constants only; results and error texts go out through pointers.
bool PlatformFileReadable(const char *szPath)
{
    FILE *pFile = nullptr;
    // Opening is the test itself, so the answer holds for this moment only; a later open can still
    // fail.
    if (PlatformOpenRegular(szPath, &pFile, nullptr, nullptr) != PLATFORM_OPENED)
        return false;
    fclose(pFile);
    return true;
}

namespace
{
// The portrait size that bounds scripted taps and from which both mapping functions derive their
// scales.
constexpr int LOGICAL_WIDTH = 320;
constexpr int LOGICAL_HEIGHT = 480;
constexpr int MAX_WINDOW_SIDE = 16384; // mouse messages carry 16-bit coordinates
// Small enough for a signed 32-bit long.
constexpr long MAX_COUNT = 1000000000L;

// Kept by hand: the defaults, ranges and key names in this text are not taken from the code, so a
// change to an option, a command or the key table needs a change here too.
const char g_szUsage[] =
    "Usage: kalto [options]\n"
    "  --help              show this text and exit\n"
    "  --version           show the version and the build date, and exit\n"
    "  --headless          run without a window system (surfaceless EGL, virtual clock)\n"
    "  --size WxH          screen size in pixels (default 720x480; landscape unless W < H);\n"
    "                      without it a window opens at the size it had when it last closed\n"
    "  --fullscreen        cover the desktop's screen (not with --size)\n"
    "  --mute              start silent: no music and no sounds (M switches them on and off)\n"
    "  --frames N          stop after N frames with the normal shutdown\n"
    "  --step-ms MS        virtual time between two frames, headless (default 16.667)\n"
    "  --script FILE       input to play, one command a line, '#' starts a comment\n"
    "  --screenshot FILE   write the last frame as PNG at exit\n"
    "  --demo NAME         start a test scene\n"
    "  --rules NAME        the rules of new games: kalto (the default) or abapa (the tournament\n"
    "                      rules); a restored game keeps its own\n"
    "  --lang CODE         the language of the texts (en, fr, es, pt, de, nl), over the locale's\n"
    "                      language\n"
    "  --keep-games N      keep the records of the last N games (default 200, 0: none)\n"
    "  --replay FILE       open a game record (games/*.txt) to look at it move by move\n"
    "  --no-book           the expert searches its first moves too, without its opening book\n"
    "Script commands:\n"
    "  wait N              let N frames run\n"
    "  tap X Y             press at the logical point (X, Y) of the 320x480 portrait screen,\n"
    "                      one frame, release, one frame\n"
    "  down X Y            press at a logical point, one frame\n"
    "  move X Y            move to a logical point, one frame\n"
    "  up X Y              release at a logical point, one frame\n"
    "  click X Y           as tap, at window pixel (X, Y)\n"
    "  shot FILE           write the last presented frame as PNG\n"
    "  close               close the window (normal shutdown)\n"
    "  rotate              send the screen-settings change (the program ends)\n"
    "  answer N            the next system message box returns N (1 OK, 2 Cancel, 6 Yes, 7 No)\n"
    "  key NAME            press a key, one frame, release, one frame; NAME is return, escape,\n"
    "                      space, tab, backspace, left, right, up, down, f11, a-z or 0-9, with\n"
    "                      shift+ or ctrl+ in front for shift or control held (shift+tab,\n"
    "                      ctrl+s)\n"
    "When the script ends the run goes on until --frames is used up, or ends at once without it;\n"
    "a headless run without a script plays an empty one.\n"
    "Screenshots are written beside their file and renamed over it when complete (a link is\n"
    "followed); a FIFO or a character device is written in place; a read-only FILE, a folder or\n"
    "any other kind of file is refused. A screenshot or shot not written ends the run with status 1.\n";

// Whole-token decimal number, no sign, no spaces.
bool ParseCount(const std::string &str, long nMax, long *pOut)
{
    // The length limit counts leading zeros as well, so eleven digits are refused even when their
    // value is 1.
    if (str.empty() || str.size() > 10)
        return false;
    long n = 0;
    for (char c : str)
    {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    // A refused number leaves *pOut untouched.
    if (n > nMax)
        return false;
    *pOut = n;
    return true;
}

// Splits at the first x or X: "800x600" gives 800 and 600. A second x stays in the height part and
// is refused there as a non-digit, and an empty side such as "x600" fails in ParseCount. The
// outputs are written only after both sides have passed.
bool ParseSize(const std::string &str, int *pWidth, int *pHeight)
{
    size_t x = str.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    long w, h;
    if (!ParseCount(str.substr(0, x), MAX_WINDOW_SIDE, &w) || !ParseCount(str.substr(x + 1), MAX_WINDOW_SIDE, &h))
        return false;
    // ParseCount lets zero through, so the lower bound is kept here; a zero side would make the
    // mapping scales zero.
    if (w < 1 || h < 1)
        return false;
    *pWidth = (int)w;
    *pHeight = (int)h;
    return true;
}

bool ParseStep(const std::string &str, double *pOut)
{
    if (str.empty() || str.size() > 32)
        return false;
    // Only digits and points reach strtod, which would otherwise also take signs, leading spaces,
    // exponents, "inf" and "nan".
    for (char c : str)
        if (!((c >= '0' && c <= '9') || c == '.'))
            return false;
    char *pEnd = nullptr;
    errno = 0;
    double d = strtod(str.c_str(), &pEnd);
    // The end pointer must reach the end of the text: "1.2.3" stops after 1.2 and is refused, and
    // a lone "." converts nothing. Zero fails the test for a positive step.
    if (errno != 0 || pEnd != str.c_str() + str.size() || !(d > 0.0) || d > 60000.0)
        return false;
    *pOut = d;
    return true;
}

// Cuts at runs of spaces and tabs and never returns an empty word; an empty or blank line gives an
// empty list.
std::vector<std::string> SplitWords(const std::string &strLine)
{
    std::vector<std::string> aWords;
    size_t i = 0;
    while (i < strLine.size())
    {
        while (i < strLine.size() && (strLine[i] == ' ' || strLine[i] == '\t'))
            ++i;
        size_t nStart = i;
        while (i < strLine.size() && strLine[i] != ' ' && strLine[i] != '\t')
            ++i;
        // After trailing blanks the start already stands at the end of the line, and no word is
        // added.
        if (i > nStart)
            aWords.push_back(strLine.substr(nStart, i - nStart));
    }
    return aWords;
}

// The carriage return counts as blank, so a script with CRLF line ends reads the same as one with
// LF.
std::string Trim(const std::string &str)
{
    size_t a = str.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return std::string();
    // A character to keep was found above, so this search cannot fail.
    size_t b = str.find_last_not_of(" \t\r");
    return str.substr(a, b - a + 1);
}

struct SCommandName
{
    const char *szName;
    EScriptKind eKind;
};

// The words are compared exactly, case included. Each kind listed here needs its own case in the
// switch of PlatformParseScript, or its arguments go unchecked.
const SCommandName g_aCommands[] = {
    {"wait", SCRIPT_WAIT},   {"tap", SCRIPT_TAP},     {"down", SCRIPT_DOWN},     {"move", SCRIPT_MOVE},
    {"up", SCRIPT_UP},       {"click", SCRIPT_CLICK}, {"shot", SCRIPT_SHOT},     {"close", SCRIPT_CLOSE},
    {"rotate", SCRIPT_ROTATE}, {"answer", SCRIPT_ANSWER}, {"key", SCRIPT_KEY},
};
} // namespace

const char *PlatformUsage() { return g_szUsage; }

std::string PlatformVersionText()
{
    // __DATE__ is "Mmm dd yyyy" (the day padded with a space); the compiler takes it from
    // SOURCE_DATE_EPOCH when that is set, so a package build is reproducible.
    static const char s_szMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char *szDate = __DATE__;
    int nMonth = 1;
    // Three letters a month, so "Mar" is found at offset 6, where i is 2, and gives month 3.
    for (int i = 0; i < 12; ++i)
        if (strncmp(szDate, s_szMonths + 3 * i, 3) == 0)
            nMonth = i + 1;
    // The day starts at offset 4 and the year at 7. atoi skips the padding space, so " 5" reads as
    // 5 and the format below prints it as 05.
    int nDay = atoi(szDate + 4);
    char szText[64];
    snprintf(szText, sizeof(szText), "kalto v%d,%03d (built %.4s-%02d-%02d)", KALTO_VERSION_MAJOR, KALTO_VERSION_MINOR,
             szDate + 7, nMonth, nDay);
    return szText;
}

// All or nothing: the first bad line empties *pCommands, sets *pError and returns false. The
// window size bounds click only; the other pointer commands are held to the logical screen.
bool PlatformParseScript(const std::string &strText, const char *szName, int nWidth, int nHeight,
                         std::vector<SScriptCommand> *pCommands, std::string *pError)
{
    pCommands->clear();
    std::istringstream in(strText);
    std::string strLine;
    int nLine = 0;
    // Returns false so that a check can end with "return Fail(...)". It holds nLine by reference,
    // so the message names the line being read at that moment, in the form name:line: text.
    auto Fail = [&](const std::string &strWhat) {
        *pError = std::string(szName) + ":" + std::to_string(nLine) + ": " + strWhat + ".";
        pCommands->clear();
        return false;
    };
    while (std::getline(in, strLine))
    {
        ++nLine;
        // A '#' starts a comment anywhere in the line, so a file name for shot cannot contain one.
        size_t nHash = strLine.find('#');
        if (nHash != std::string::npos)
            strLine.erase(nHash);
        // Looked for after the comment is cut, so a zero byte inside a comment does no harm. In a
        // file name it would end the name early once that is used as a C string.
        if (strLine.find('\0') != std::string::npos)
            return Fail("the line holds a zero byte");
        strLine = Trim(strLine);
        if (strLine.empty())
            continue;
        // The trimmed line is not empty, so there is at least one word and aWords[0] exists.
        std::vector<std::string> aWords = SplitWords(strLine);
        const SCommandName *pName = nullptr;
        for (const SCommandName &c : g_aCommands)
            if (aWords[0] == c.szName)
                pName = &c;
        if (!pName)
            return Fail("unknown command \"" + aWords[0] + "\"");

        // The numbers and the file name start empty, and each kind below fills only those it uses.
        // The source line number goes along with the command.
        SScriptCommand cmd{pName->eKind, 0, 0, 0, std::string(), nLine};
        const std::string strCommand = aWords[0];
        switch (cmd.eKind)
        {
        case SCRIPT_WAIT:
        case SCRIPT_ANSWER:
            if (aWords.size() != 2)
                return Fail(strCommand + " takes one number");
            if (cmd.eKind == SCRIPT_WAIT && !ParseCount(aWords[1], MAX_COUNT, &cmd.nValue))
                return Fail("wait takes a whole number of frames, not \"" + aWords[1] + "\"");
            // ParseCount alone would accept 0 and large numbers; the button range is checked on
            // its result, so "answer 0" is refused.
            if (cmd.eKind == SCRIPT_ANSWER &&
                (!ParseCount(aWords[1], MAX_COUNT, &cmd.nValue) || cmd.nValue < IDOK || cmd.nValue > IDNO))
                return Fail("answer takes a button from 1 to 7, not \"" + aWords[1] + "\"");
            break;
        case SCRIPT_TAP:
        case SCRIPT_DOWN:
        case SCRIPT_MOVE:
        case SCRIPT_UP:
        case SCRIPT_CLICK:
        {
            if (aWords.size() != 3)
                return Fail(strCommand + " takes two numbers, X and Y");
            long x, y;
            // This limit only keeps the numbers small enough for int; the real bounds depend on
            // the command and are tested below.
            if (!ParseCount(aWords[1], MAX_WINDOW_SIDE, &x) || !ParseCount(aWords[2], MAX_WINDOW_SIDE, &y))
                return Fail(strCommand + " takes whole non-negative numbers, not \"" + aWords[1] + " " + aWords[2] +
                            "\"");
            bool bPixels = cmd.eKind == SCRIPT_CLICK;
            int nMaxX = bPixels ? nWidth : LOGICAL_WIDTH;
            int nMaxY = bPixels ? nHeight : LOGICAL_HEIGHT;
            // The size itself is already outside: "tap 319 479" is the last logical point, and
            // "tap 320 0" is refused.
            if (x >= nMaxX || y >= nMaxY)
                return Fail("(" + aWords[1] + ", " + aWords[2] + ") lies outside the " +
                            (bPixels ? "window" : "logical screen") + " of " + std::to_string(nMaxX) + "x" +
                            std::to_string(nMaxY));
            cmd.nX = (int)x;
            cmd.nY = (int)y;
            break;
        }
        // Taken from the trimmed line after the four letters of the command, not from aWords,
        // which would lose the spacing inside the name.
        case SCRIPT_SHOT:
            // The file name is the rest of the line, so it may hold spaces.
            cmd.strFile = Trim(strLine.substr(4));
            if (cmd.strFile.empty())
                return Fail("shot takes a file name");
            break;
        case SCRIPT_KEY:
        {
            uint32_t dwKey = 0;
            wchar_t chTyped = 0;
            bool bShift = false, bControl = false;
            // The word count is tested first, so aWords[1] is read only when it exists. For a bare
            // "key" the text after the third letter is empty, and the message quotes an empty
            // name.
            if (aWords.size() != 2 || !PlatformKeyFromName(aWords[1], &dwKey, &chTyped, &bShift, &bControl))
                return Fail("key takes one key name (" + std::string(PlatformKeyNames()) + "), not \"" +
                            Trim(strLine.substr(3)) + "\"");
            // A key command reuses the number fields: nValue holds the virtual key, nX the typed
            // character and nY the held keys. "shift+tab" gives VK_TAB, 0 and 1; "ctrl+shift+a"
            // ends with 3 in nY.
            cmd.nValue = (long)dwKey;
            cmd.nX = (int)chTyped;
            // The keys held with it: 1 shift, 2 control.
            cmd.nY = (bShift ? 1 : 0) | (bControl ? 2 : 0);
            break;
        }
        case SCRIPT_CLOSE:
        case SCRIPT_ROTATE:
            if (aWords.size() != 1)
                return Fail(strCommand + " takes nothing");
            break;
        }
        // Reached only when the checks of the command's kind have passed.
        pCommands->push_back(cmd);
    }
    // A script of blank lines and comments alone is valid and gives an empty list.
    return true;
}

bool PlatformReadScript(const std::string &strPath, int nWidth, int nHeight, std::vector<SScriptCommand> *pCommands,
                        std::string *pError)
{
    // A folder opens as well, and reads as an empty script; a FIFO would hold the start.
    FILE *pFile = nullptr;
    std::string strWhy;
    // Both failing cases return from inside the switch, so the reading below works on the file
    // that was opened.
    switch (PlatformOpenRegular(strPath.c_str(), &pFile, nullptr, &strWhy))
    {
    case PLATFORM_OPENED:
        break;
    case PLATFORM_MISSING:
        *pError = "Cannot read the script " + strPath + ": " + std::strerror(ENOENT) + ".";
        return false;
    // The reason is matched by its opening words, so this depends on the wording
    // PlatformOpenRegular gives; other reasons are passed on as they are.
    case PLATFORM_UNREADABLE:
        *pError = "Cannot read the script " + strPath + ": " +
                  (strWhy.rfind("is not a regular file", 0) == 0 ? std::string("it is not a file") : strWhy) + ".";
        return false;
    }
    std::string strText;
    char aBuffer[4096];
    size_t n;
    // fread returns 0 at the end of the file and on an error alike, so ferror has to tell them
    // apart, and it must be asked before fclose.
    while ((n = fread(aBuffer, 1, sizeof(aBuffer), pFile)) > 0)
        strText.append(aBuffer, n);
    const bool bFailed = ferror(pFile) != 0;
    fclose(pFile);
    if (bFailed)
    {
        *pError = "Cannot read the script " + strPath + ".";
        return false;
    }
    // The path serves as the script's name, so errors read path:line: text.
    return PlatformParseScript(strText, strPath.c_str(), nWidth, nHeight, pCommands, pError);
}

// Returns 0 to go on, 1 when --help or --version has printed its text, and 2 on an error described
// in *pError. *pOptions is written only with 0. Arguments are taken from left to right: a bad
// option before --help is reported, while one after it is never looked at.
int PlatformParseCommandLine(int argc, char **argv, SPlatformOptions *pOptions, std::string *pError)
{
    // Starts from the defaults of SPlatformOptions; the parsers may write straight into this copy,
    // because it is dropped on every error.
    SPlatformOptions options;
    std::string strError;
    bool bSizeGiven = false;
    for (int i = 1; i < argc; ++i)
    {
        // A null entry becomes an empty string, which matches no option and ends as an unexpected
        // argument.
        std::string strArg = argv[i] ? argv[i] : "";
        std::string strValue;
        bool bInlineValue = false;
        if (strArg.compare(0, 2, "--") == 0)
        {
            // Split at the first '=' only: "--script=a=b" gives the option --script and the value
            // "a=b". From here on strArg holds the bare name, which is also what the messages
            // quote.
            size_t nEq = strArg.find('=');
            if (nEq != std::string::npos)
            {
                strValue = strArg.substr(nEq + 1);
                strArg.erase(nEq);
                bInlineValue = true;
            }
        }
        // Fetches the value for the current option: the part after '=' if there was one, even an
        // empty one, otherwise the next argument. On false strError is set, and the caller has to
        // break out of the loop.
        auto TakeValue = [&](const char *szWhat) {
            if (bInlineValue)
                return true;
            if (i + 1 >= argc || !argv[i + 1])
            {
                strError = "The option " + strArg + " needs a value (" + szWhat + ").";
                return false;
            }
            // Moves the loop's own index, so the value is not read again as an option. It is taken
            // whatever it looks like: in "--script --mute" the file name is "--mute".
            strValue = argv[++i];
            return true;
        };
        // For a value that is present but wrong. It writes *pError directly and returns the exit
        // code, while a missing value goes through strError and the test after the loop.
        auto Bad = [&](const char *szWhat) {
            *pError = "The option " + strArg + " takes " + szWhat + ", not \"" + strValue + "\".";
            return 2;
        };

        if (strArg == "--help" || strArg == "-h")
        {
            fputs(g_szUsage, stdout);
            return 1;
        }
        else if (strArg == "--version")
        {
            printf("%s\n", PlatformVersionText().c_str());
            return 1;
        }
        else if (strArg == "--headless")
        {
            // A switch refuses any value, "--headless=1" included. The break leaves the argument
            // loop, and strError is turned into the result after it.
            if (bInlineValue)
            {
                strError = "The option --headless takes no value.";
                break;
            }
            options.bHeadless = true;
        }
        else if (strArg == "--mute")
        {
            if (bInlineValue)
            {
                strError = "The option --mute takes no value.";
                break;
            }
            options.bMute = true;
        }
        else if (strArg == "--no-book")
        {
            if (bInlineValue)
            {
                strError = "The option --no-book takes no value.";
                break;
            }
            options.bNoBook = true;
        }
        else if (strArg == "--fullscreen")
        {
            if (bInlineValue)
            {
                strError = "The option --fullscreen takes no value.";
                break;
            }
            options.bFullscreen = true;
        }
        else if (strArg == "--size")
        {
            // Remembered for the test against --fullscreen after the loop, which must work
            // whichever of the two comes first.
            bSizeGiven = true;
            options.bSizeGiven = true;
            if (!TakeValue("WxH"))
                break;
            if (!ParseSize(strValue, &options.nWidth, &options.nHeight))
                return Bad("a size WxH from 1x1 to 16384x16384");
        }
        else if (strArg == "--frames")
        {
            if (!TakeValue("a frame count"))
                break;
            long n;
            if (!ParseCount(strValue, MAX_COUNT, &n))
                return Bad("a whole number of frames");
            options.nFrames = n;
        }
        else if (strArg == "--keep-games")
        {
            if (!TakeValue("a number of games"))
                break;
            // Zero is accepted, as the usage text promises for keeping none.
            if (!ParseCount(strValue, 100000, &options.nKeepGames))
                return Bad("a whole number of games up to 100000");
        }
        else if (strArg == "--step-ms")
        {
            if (!TakeValue("milliseconds"))
                break;
            if (!ParseStep(strValue, &options.dStepMs))
                return Bad("a positive number of milliseconds up to 60000");
        }
        else if (strArg == "--replay")
        {
            if (!TakeValue("FILE"))
                break;
            if (strValue.empty())
                return Bad("a file name");
            options.strReplay = strValue;
        }
        else if (strArg == "--script" || strArg == "--screenshot" || strArg == "--demo")
        {
            if (!TakeValue(strArg == "--demo" ? "NAME" : "FILE"))
                break;
            // "--demo=" gets through TakeValue with an empty value, so emptiness is tested here.
            if (strValue.empty())
                return Bad(strArg == "--demo" ? "a name" : "a file name");
            (strArg == "--script" ? options.strScript : strArg == "--screenshot" ? options.strScreenshot
                                                                                 : options.strDemo) = strValue;
        }
        else if (strArg == "--rules")
        {
            if (!TakeValue("NAME"))
                break;
            // Only an empty name is refused; whether the rules exist is not checked at this point.
            if (strValue.empty())
                return Bad("a name");
            options.strRules = strValue;
        }
        else if (strArg == "--lang")
        {
            // A code the game does not speak is not an error: the texts stay English, the log says so.
            if (!TakeValue("CODE"))
                break;
            if (strValue.empty())
                return Bad("a language code");
            options.strLang = strValue;
        }
        else if (strArg.compare(0, 1, "-") == 0)
        {
            strError = "Unknown option " + strArg + " (kalto --help lists them).";
            break;
        }
        else
        {
            strError = "Unexpected argument \"" + strArg + "\" (kalto --help lists the options).";
            break;
        }
    }
    // An error from the loop has precedence, so this one never replaces it.
    if (strError.empty() && bSizeGiven && options.bFullscreen)
        strError = "The options --size and --fullscreen cannot be used together: full screen takes the desktop's "
                   "size.";
    if (!strError.empty())
    {
        *pError = strError;
        return 2;
    }
    // The script is checked once the window size is known, whatever the order of the options;
    // in full screen the size is known only when the backend starts, which checks it again.
    if (!options.strScript.empty())
    {
        // Read only to find mistakes before anything starts; the list is dropped at the end of
        // this block.
        std::vector<SScriptCommand> aCommands;
        // With the true screen size unknown, the largest side stands in for it, so this pass
        // refuses no click that could fit on a screen within that limit.
        int nWidth = options.bFullscreen ? MAX_WINDOW_SIDE : options.nWidth;
        int nHeight = options.bFullscreen ? MAX_WINDOW_SIDE : options.nHeight;
        if (!PlatformReadScript(options.strScript, nWidth, nHeight, &aCommands, pError))
            return 2;
    }
    *pOptions = options;
    return 0;
}

// The world's mapping: landscape (orientation 4) unless the window is narrower than high; the
// world is loaded with the portrait device size (short side first) and its display scale is
// device size / logical size; in landscape (x, y) becomes (y, logical height x scale y - x).
void PlatformWindowToLogical(int nWidth, int nHeight, int nPixelX, int nPixelY, float *pX, float *pY)
{
    // A square window counts as landscape. PlatformLogicalToWindow repeats this test and must
    // agree with it.
    bool bLandscape = !(nWidth < nHeight);
    int nDeviceWidth = bLandscape ? nHeight : nWidth;
    int nDeviceHeight = bLandscape ? nWidth : nHeight;
    // Both sides have to be at least 1, since the scales are divisors below. A 720x480 window is a
    // 480x720 device, with a scale of 1.5 both ways.
    float fScaleX = (float)nDeviceWidth / (float)LOGICAL_WIDTH;
    float fScaleY = (float)nDeviceHeight / (float)LOGICAL_HEIGHT;
    uint16_t wHeight = (uint16_t)std::floor((float)nDeviceHeight / fScaleY);
    // Coordinates are cut to 16 bits, as in a mouse message, so a negative pixel does not stay
    // negative.
    float x = (float)(uint16_t)nPixelX;
    float y = (float)(uint16_t)nPixelY;
    if (bLandscape)
    {
        // Turns the point: the window's row becomes x, and its column counts back from the far end
        // as y. In a 720x480 window pixel (359, 240) becomes (240, 361), which is logical (160,
        // 240).
        float t = x;
        x = y;
        y = (float)wHeight * fScaleY - t;
    }
    *pX = std::floor(x / fScaleX);
    *pY = std::floor(y / fScaleY);
}

// Looks for the pixel that PlatformWindowToLogical sends back to exactly (nX, nY). On false the
// outputs hold the nearest guess inside the window, or 0, 0 for a size below 1. A window smaller
// than the logical screen cannot reach every point: at 160x240 the pixels map to even coordinates
// only, so logical (1, 1) has none.
bool PlatformLogicalToWindow(int nWidth, int nHeight, int nX, int nY, int *pPixelX, int *pPixelY)
{
    if (nWidth < 1 || nHeight < 1)
    {
        *pPixelX = *pPixelY = 0;
        return false;
    }
    bool bLandscape = !(nWidth < nHeight);
    int nDeviceWidth = bLandscape ? nHeight : nWidth;
    int nDeviceHeight = bLandscape ? nWidth : nHeight;
    double dScaleX = (double)nDeviceWidth / LOGICAL_WIDTH;
    double dScaleY = (double)nDeviceHeight / LOGICAL_HEIGHT;
    // The middle of the logical point's cell, in device pixels, then turned into the window.
    double dU = (nX + 0.5) * dScaleX;
    double dV = (nY + 0.5) * dScaleY;
    // The inverse of the turn above. Logical (160, 240) at 720x480 has its middle at (240.75,
    // 360.75) on the device, so the column is 720 - 360.75 = 359.25 and the row 240.75, giving
    // pixel (359, 240).
    double dPixelX = bLandscape ? nDeviceHeight - dV : dU;
    double dPixelY = bLandscape ? dU : dV;
    int nGuessX = (int)std::floor(dPixelX);
    int nGuessY = (int)std::floor(dPixelY);
    // The pixel under the middle, unless float rounding in the world's mapping moves the cell's
    // border across it: then the nearest pixel around it that maps back exactly.
    int nReachX = (int)std::ceil(dScaleY > dScaleX ? dScaleY : dScaleX) + 2;
    // Until a match is found dBest means nothing, which is why the comparison below asks bFound
    // first.
    bool bFound = false;
    double dBest = 0.0;
    // The reach comes from the larger scale and serves both axes, because landscape swaps them. At
    // 1.5 it is 4, a square of 9 by 9 pixels around the guess.
    for (int py = nGuessY - nReachX; py <= nGuessY + nReachX; ++py)
    {
        if (py < 0 || py >= nHeight)
            continue;
        for (int px = nGuessX - nReachX; px <= nGuessX + nReachX; ++px)
        {
            if (px < 0 || px >= nWidth)
                continue;
            float fX, fY;
            PlatformWindowToLogical(nWidth, nHeight, px, py, &fX, &fY);
            // Exact comparison of floats works here, since the mapping floors its results to whole
            // numbers.
            if (fX != (float)nX || fY != (float)nY)
                continue;
            double dx = px - nGuessX, dy = py - nGuessY;
            double d = dx * dx + dy * dy;
            // Only a strictly nearer pixel replaces the best one, so on a tie the topmost row
            // wins, then the leftmost column.
            if (!bFound || d < dBest)
            {
                bFound = true;
                dBest = d;
                *pPixelX = px;
                *pPixelY = py;
            }
        }
    }
    // With no exact match the guess is clamped to the window, so a caller that ignores the result
    // still gets a pixel inside it.
    if (!bFound)
    {
        *pPixelX = nGuessX < 0 ? 0 : nGuessX >= nWidth ? nWidth - 1 : nGuessX;
        *pPixelY = nGuessY < 0 ? 0 : nGuessY >= nHeight ? nHeight - 1 : nGuessY;
    }
    return bFound;
}
