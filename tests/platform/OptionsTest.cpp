// Command line and script checking, and the conversion of scripted logical points to pixels.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/platform/PlatformTestUtil.h"

// Checks the parts of the platform layer that need no window: option and script parsing, the
// conversion of logical points to pixels, and the fitting of a picture into an area. ParseArgs
// fills SPlatformOptions and returns 0 to go on, 1 after printing help, or 2 with a message in
// strError; scripts are checked in the same call. The conversion tests take a 320x480 logical
// screen to window pixels and back through WorldStylus, a separate statement of the reverse
// mapping.
TEST(CommandLine, GoodOptions)
{
    SPlatformOptions o;
    std::string strError;
    ASSERT_EQ(ParseArgs({}, &o, &strError), 0);
    EXPECT_FALSE(o.bHeadless);
    EXPECT_EQ(o.nWidth, 720);
    EXPECT_EQ(o.nHeight, 480);
    // -1 stands for no frame limit; 0 is a limit in its own right, as the next call shows.
    EXPECT_EQ(o.nFrames, -1);
    EXPECT_NEAR(o.dStepMs, 16.667, 0.001);

    ASSERT_EQ(ParseArgs({"--headless", "--size", "960x640", "--frames", "0", "--step-ms", "20.5", "--screenshot",
                         "out.png", "--demo", "board"},
                        &o, &strError),
              0)
        << strError;
    EXPECT_TRUE(o.bHeadless);
    EXPECT_EQ(o.nWidth, 960);
    EXPECT_EQ(o.nHeight, 640);
    EXPECT_EQ(o.nFrames, 0);
    EXPECT_DOUBLE_EQ(o.dStepMs, 20.5);
    EXPECT_EQ(o.strScreenshot, "out.png");
    EXPECT_EQ(o.strDemo, "board");

    // The second spelling, with the value after an equals sign, must be read the same way as a
    // separate argument.
    ASSERT_EQ(ParseArgs({"--size=480x720", "--frames=12"}, &o, &strError), 0) << strError;
    EXPECT_EQ(o.nWidth, 480);
    EXPECT_EQ(o.nHeight, 720);
    EXPECT_EQ(o.nFrames, 12);

    testing::internal::CaptureStdout();
    EXPECT_EQ(ParseArgs({"--headless", "--help"}, &o, &strError), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("--script FILE"), std::string::npos);
}

TEST(CommandLine, BadOptionsStopWithOneSentence)
{
    struct SCase
    {
        std::vector<std::string> aArgs;
        const char *szExpected; // part of the message
    };
    // Numbers are read strictly: "0x480" is a width of zero and not a hexadecimal number, and
    // "1e3" is refused although it would be 1000. The last two cases show that a script that
    // cannot be read is caught while parsing.
    const SCase aCases[] = {
        {{"--bogus"}, "Unknown option --bogus"},
        {{"-x"}, "Unknown option -x"},
        {{"board"}, "Unexpected argument \"board\""},
        {{"--size"}, "--size needs a value"},
        {{"--size", "720"}, "--size takes"},
        {{"--size", "0x480"}, "--size takes"},
        {{"--size", "720x480x2"}, "--size takes"},
        {{"--size", "99999x480"}, "--size takes"},
        {{"--frames", "-1"}, "--frames takes"},
        {{"--frames", "ten"}, "--frames takes"},
        {{"--step-ms", "0"}, "--step-ms takes"},
        {{"--step-ms", "nan"}, "--step-ms takes"},
        {{"--step-ms", "1e3"}, "--step-ms takes"},
        {{"--screenshot", ""}, "--screenshot takes"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--script", "/nonexistent/kalto.script"}, "/nonexistent/kalto.script"},
        {{"--script", ScratchDir()}, "is not a file"},
    };
    for (const SCase &c : aCases)
    {
        SPlatformOptions o;
        std::string strError;
        EXPECT_EQ(ParseArgs(c.aArgs, &o, &strError), 2) << c.aArgs[0];
        EXPECT_NE(strError.find(c.szExpected), std::string::npos) << strError;
        EXPECT_EQ(strError.find('\n'), std::string::npos) << strError;
        EXPECT_EQ(strError.back(), '.') << strError;
    }
}

TEST(CommandLine, ScriptErrorsNameFileAndLine)
{
    struct SCase
    {
        const char *szScript;
        const char *szLine; // ":N:"
        const char *szExpected;
    };
    const SCase aCases[] = {
        {"wait 2\njump 3\n", ":2:", "unknown command \"jump\""},
        {"# comment\n\n   \ntap 10\n", ":4:", "tap takes two numbers"},
        {"tap 320 10\n", ":1:", "outside the logical screen"},
        {"down 10 480\n", ":1:", "outside the logical screen"},
        {"move -1 5\n", ":1:", "whole non-negative numbers"},
        {"click 720 0\n", ":1:", "outside the window"},
        {"wait\n", ":1:", "wait takes one number"},
        {"wait 1 2\n", ":1:", "wait takes one number"},
        {"wait 1.5\n", ":1:", "whole number of frames"},
        {"answer 9\n", ":1:", "answer takes a button"},
        {"shot   # no file\n", ":1:", "shot takes a file name"},
        {"close now\n", ":1:", "close takes nothing"},
        {"wait 1\r\nrotate 2\r\n", ":2:", "rotate takes nothing"},
        {"key\n", ":1:", "key takes one key name"},
        {"key enter x\n", ":1:", "not \"enter x\""},
        {"key A\n", ":1:", "not \"A\""}, // names are lower case; shift+a is the capital
        {"key alt+c\n", ":1:", "not \"alt+c\""}, // of the keys held, only shift+ and ctrl+
        {"key f12\n", ":1:", "not \"f12\""},
    };
    for (const SCase &c : aCases)
    {
        std::string strPath = WriteScratchFile("bad.script", c.szScript);
        SPlatformOptions o;
        std::string strError;
        EXPECT_EQ(ParseArgs({"--headless", "--script", strPath}, &o, &strError), 2) << c.szScript;
        // Position 0 means the message opens with path and line, as in "bad.script:2:" after the
        // folder.
        EXPECT_EQ(strError.find(strPath + c.szLine), 0u) << strError;
        EXPECT_NE(strError.find(c.szExpected), std::string::npos) << strError;
    }
}

TEST(CommandLine, GoodScriptAndOptionOrder)
{
    // Every command, comments, blank lines, CRLF, and a file name with a space.
    std::string strPath = WriteScratchFile("good.script", "# start\r\n\r\nwait 3 # settle\r\ntap 0 0\ndown 319 479\n"
                                                          "move 160 240\nup 160 240\nclick 959 639\n"
                                                          "shot my shot.png\nanswer 7\nrotate\nclose\n");
    SPlatformOptions o;
    std::string strError;
    // click 959 639 only fits the window given after the script.
    EXPECT_EQ(ParseArgs({"--script", strPath, "--size", "960x640"}, &o, &strError), 0) << strError;
    EXPECT_EQ(o.strScript, strPath);
    EXPECT_EQ(ParseArgs({"--script", strPath}, &o, &strError), 2);
    EXPECT_NE(strError.find(strPath + ":8:"), std::string::npos) << strError;
}

namespace
{
// The world's stylus mapping, as the world takes a mouse message (written out here on its own
// so that the conversion is checked against the mapping, not against itself).
void WorldStylus(int nWidth, int nHeight, uint32_t lParam, float *pX, float *pY)
{
    // Only two orientations arise here: 1 for a window taller than wide, 4 for any other, a square
    // one included.
    int nOrientation = nWidth < nHeight ? 1 : 4;
    // In landscape the sides are swapped to get the portrait device. For 720x480 that is 480 by
    // 720 with both scales 1.5. Pixel (719, 0) then gives x = 0 and y = 480 * 1.5 - 719 = 1, which
    // floors to logical (0, 0).
    float fDeviceW = (float)(nOrientation == 4 ? nHeight : nWidth);
    float fDeviceH = (float)(nOrientation == 4 ? nWidth : nHeight);
    float fScaleX = fDeviceW / 320.0f, fScaleY = fDeviceH / 480.0f;
    uint16_t wHeight = (uint16_t)std::floor(fDeviceH / fScaleY);
    // Mouse messages carry x in the low 16 bits and y in the high 16.
    float x = (float)(lParam & 0xFFFF), y = (float)(lParam >> 16);
    if (nOrientation == 3 || nOrientation == 4)
    {
        float t = x;
        x = y;
        y = (float)wHeight * fScaleY - t;
    }
    *pX = std::floor(x / fScaleX);
    *pY = std::floor(y / fScaleY);
}
} // namespace

TEST(LogicalPoints, EveryPointMapsBackExactly)
{
    // Each size has at least 320 pixels on its short side and 480 on its long one, so each logical
    // point has a pixel of its own to map to.
    const int aSizes[][2] = {{720, 480}, {480, 720}, {960, 640}, {640, 960}, {800, 480}, {1000, 600}, {320, 480}};
    for (const auto &size : aSizes)
    {
        // Counts the failures among the 153600 points of one size; only the first three are
        // printed, so a broken mapping does not flood the log.
        int nBad = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 320; ++x)
            {
                int px = -1, py = -1;
                bool bExact = PlatformLogicalToWindow(size[0], size[1], x, y, &px, &py);
                float fx, fy;
                WorldStylus(size[0], size[1], (uint32_t)px | (uint32_t)py << 16, &fx, &fy);
                if (!bExact || px < 0 || py < 0 || px >= size[0] || py >= size[1] || fx != x || fy != y)
                    if (nBad++ < 3)
                        ADD_FAILURE() << size[0] << "x" << size[1] << ": (" << x << ", " << y << ") -> pixel (" << px
                                      << ", " << py << ") -> (" << fx << ", " << fy << ")";
            }
        EXPECT_EQ(nBad, 0) << size[0] << "x" << size[1];
    }
}

TEST(LogicalPoints, OrientationOfTheCorners)
{
    struct SCase
    {
        int w, h, x, y, px, py;
    };
    // Landscape: the portrait top-left lies at the window's top-right corner; the world measures
    // from the window's width, so pixel column 0 lies beyond the logical screen's last row.
    const SCase aCases[] = {
        {720, 480, 0, 0, 719, 0}, {720, 480, 319, 479, 1, 479}, {480, 720, 0, 0, 0, 0},
        {480, 720, 319, 479, 479, 719}, {960, 640, 160, 240, 479, 321},
    };
    // The last case has scale 2: row 321 / 2 floors to 160, and 960 - 479 = 481, halved and
    // floored, is 240, so the pixel leads back to its logical point.
    for (const SCase &c : aCases)
    {
        int px, py;
        EXPECT_TRUE(PlatformLogicalToWindow(c.w, c.h, c.x, c.y, &px, &py));
        EXPECT_EQ(px, c.px) << c.w << "x" << c.h << " (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(py, c.py) << c.w << "x" << c.h << " (" << c.x << ", " << c.y << ")";
    }
    // A window smaller than the logical screen cannot reach every point: the nearest pixel, inside.
    int px = -1, py = -1;
    // The result is not compared with an exact pixel here, since at half scale several logical
    // points share one.
    PlatformLogicalToWindow(160, 240, 319, 479, &px, &py);
    EXPECT_TRUE(px >= 0 && px < 160 && py >= 0 && py < 240) << px << ", " << py;
}

TEST(Picture, FitsTheLargestScaleCentred)
{
    struct SCase
    {
        int nShapeW, nShapeH, nAreaW, nAreaH;
        SPlatformRect r;
    };
    // The smaller of the two ratios sets the scale. For 720x480 in 1200x600 that is 600 / 480 =
    // 1.25, giving 900x600 and a left margin of (1200 - 900) / 2 = 150. In 1000x700 the height
    // 666.67 becomes 667, and the odd pixel left over goes below: 33 / 2 gives 16. A side never
    // shrinks to 0, as the 1x1000 area shows, and a shape with no width fills the whole area.
    const SCase aCases[] = {
        {720, 480, 720, 480, {0, 0, 720, 480}},     {720, 480, 1080, 720, {0, 0, 1080, 720}},
        {720, 480, 1200, 600, {150, 0, 900, 600}},  {720, 480, 1000, 700, {0, 16, 1000, 667}},
        {480, 720, 1200, 600, {400, 0, 400, 600}},  {320, 240, 321, 241, {0, 0, 321, 241}},
        {720, 480, 1, 1000, {0, 499, 1, 1}},        {0, 480, 640, 480, {0, 0, 640, 480}},
    };
    for (const SCase &c : aCases)
    {
        const SPlatformRect r = PlatformFitPicture(c.nShapeW, c.nShapeH, c.nAreaW, c.nAreaH);
        // Compared as vectors so that one failure prints all four numbers side by side.
        EXPECT_EQ(std::vector<int>({r.nX, r.nY, r.nWidth, r.nHeight}),
                  std::vector<int>({c.r.nX, c.r.nY, c.r.nWidth, c.r.nHeight}))
            << c.nShapeW << "x" << c.nShapeH << " in " << c.nAreaW << "x" << c.nAreaH;
    }
}
