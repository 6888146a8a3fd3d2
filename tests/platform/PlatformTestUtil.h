// Small helpers for the platform tests: a scratch folder, a recording window and the main loop.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <png.h>
#include <unistd.h>

#include "platform/Platform.h"

// Gives the platform tests temporary files, a command line in main's form, a message recorder with
// a main loop, and a PNG reader. RunLoop takes messages from the queue and dispatches them; a
// window whose class uses RecordingProc turns them into words in Trace, and RunLoop adds its
// frames and the quit to the same list. The folder and the list are statics inside inline
// functions, so one test program shares them across its sources. A test that compares the trace
// has to clear it first.
inline std::string ScratchDir()
{
    static std::string s_strDir;
    if (s_strDir.empty())
    {
        char szTemplate[] = "/tmp/kalto-platform-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so it needs a writable array.
        const char *sz = mkdtemp(szTemplate);
        s_strDir = sz ? sz : "/tmp";
        // The fallback /tmp itself must not be deleted at exit. The string was constructed before
        // this registration, so the handler runs before its destructor.
        if (sz)
            atexit([] {
                std::error_code error;
                std::filesystem::remove_all(s_strDir, error);
            });
    }
    return s_strDir;
}

inline std::string WriteScratchFile(const std::string &strName, const std::string &strText)
{
    std::string strPath = ScratchDir() + "/" + strName;
    // The temporary stream closes at the end of this statement, so the file is complete when its
    // path is returned.
    std::ofstream(strPath, std::ios::binary) << strText;
    return strPath;
}

inline int ParseArgs(std::vector<std::string> aArgs, SPlatformOptions *pOptions, std::string *pError)
{
    // The program name goes in before any pointer is taken, because inserting can move the
    // strings. The pointers last only as long as this call's copy.
    aArgs.insert(aArgs.begin(), "kalto");
    std::vector<char *> argv;
    for (std::string &s : aArgs)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    return PlatformParseCommandLine((int)aArgs.size(), argv.data(), pOptions, pError);
}

// What the window procedure saw, one word a message; frames appear as "F".
inline std::vector<std::string> &Trace()
{
    static std::vector<std::string> s_aTrace;
    return s_aTrace;
}

inline intptr_t RecordingProc(KWINDOW hWnd, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    char sz[64];
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
        // The low half of lParam is x and the high half y: 0x0028001E prints as 30,40.
        snprintf(sz, sizeof(sz), "%s %u,%u w%u",
                 message == WM_LBUTTONDOWN ? "down" : message == WM_LBUTTONUP ? "up" : "move", lParam & 0xFFFF,
                 lParam >> 16, wParam);
        Trace().push_back(sz);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        snprintf(sz, sizeof(sz), "%s 0x%02X 0x%08X",
                 message == WM_KEYDOWN ? "keydown" : message == WM_KEYUP ? "keyup" : "char", wParam, lParam);
        Trace().push_back(sz);
        return 0;
    case WM_SETTINGCHANGE:
        Trace().push_back("setting");
        return 0;
    case WM_CLOSE:
        Trace().push_back("close");
        // Recorded first, then passed on, so a destroy that follows from the default handling
        // comes after it in the trace.
        return PlatformDefWindowProc(hWnd, message, wParam, lParam);
    case WM_DESTROY:
        Trace().push_back("destroy");
        PlatformPostQuitMessage(0);
        return 0;
    default:
        return PlatformDefWindowProc(hWnd, message, wParam, lParam);
    }
}

// The program's main loop: one message a turn, a frame when the queue is empty. pfnFrame draws
// and presents; without it the frame is only reported as presented. Stops after nMaxTurns.
inline void RunLoop(void (*pfnFrame)(int64_t) = nullptr, long nMaxTurns = 100000)
{
    for (long n = 0; n < nMaxTurns; ++n)
    {
        SPlatformMessage msg;
        if (PlatformPeekMessage(&msg))
        {
            if (msg.message == WM_QUIT)
            {
                Trace().push_back("quit");
                return;
            }
            PlatformTranslateMessage(&msg);
            PlatformDispatchMessage(&msg);
            // Going back to the queue here means a frame is drawn only when no message is waiting.
            continue;
        }
        Trace().push_back("F");
        // The callback receives the number of the frame it is about to present, 1 when none has
        // been.
        if (pfnFrame)
            pfnFrame(PlatformFramesPresented() + 1);
        else
            PlatformFramePresented();
    }
    // Leaves a mark, so a run that never quit cannot match an expected trace.
    Trace().push_back("turns used up");
}

struct SPngImage
{
    int nWidth = 0, nHeight = 0;
    std::vector<uint8_t> aRgb; // top row first
    uint32_t Pixel(int x, int y) const
    {
        // Rows are packed without padding: in a picture 320 wide, (10, 2) starts at byte (2 * 320
        // + 10) * 3 = 1950. The coordinates are not range-checked.
        const uint8_t *p = &aRgb[((size_t)y * nWidth + x) * 3];
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
};

inline bool ReadPng(const std::string &strPath, SPngImage *pImage)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, strPath.c_str()))
        return false;
    // The format must be chosen before the size is computed, as the bytes per pixel depend on it.
    image.format = PNG_FORMAT_RGB;
    pImage->nWidth = (int)image.width;
    pImage->nHeight = (int)image.height;
    pImage->aRgb.resize(PNG_IMAGE_SIZE(image));
    bool bOk = png_image_finish_read(&image, nullptr, pImage->aRgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return bOk;
}
