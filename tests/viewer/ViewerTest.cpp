// kalto-viewer run headless as a user runs it: its picture with a shadow against a reference,
// a model's up pointing up in a landscape window, its help and its failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/HeadlessGL.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDirTest.h"

namespace
{
SProgramRun RunViewer(const std::vector<std::string> &aArgs, const std::string &strDir)
{
    return RunProgram(VIEWER_PATH, aArgs, strDir);
}

using ViewerTest = TempDirTest;

TEST_F(ViewerTest, SphereWithShadowMatchesTheReference)
{
    const std::string strShot = m_strDir + "/sphere.png";
    SProgramRun run = RunViewer({"--headless", "--size", "240x160", "--frames", "3", "--screenshot", strShot, "--shape",
                          "sphere", "--radius", "1", "--segments", "24"},
                         m_strDir);
    ASSERT_EQ(run.nExit, 0) << run.strErr;
    int w = 0, h = 0, rw = 0, rh = 0;
    std::vector<uint8_t> shot, ref;
    ASSERT_TRUE(ReadPngRGB(strShot, &w, &h, &shot));
    ASSERT_TRUE(ReadPngRGB(VIEWER_REFERENCE, &rw, &rh, &ref)) << "reference missing: " << VIEWER_REFERENCE;
    ASSERT_EQ(w, rw);
    ASSERT_EQ(h, rh);
    size_t nOff = 0;
    for (size_t i = 0; i < shot.size(); ++i)
        nOff += (shot[i] > ref[i] ? shot[i] - ref[i] : ref[i] - shot[i]) > 8;
    if (nOff > shot.size() / 500)
    {
        WritePngRGB(std::string(VIEWER_REFERENCE) + ".actual.png", w, h, shot);
        FAIL() << nOff << " channels differ; the picture is beside the reference";
    }

    // The shadow is part of it: without, the ground below the sphere is lighter.
    const std::string strPlain = m_strDir + "/plain.png";
    run = RunViewer({"--headless", "--size", "240x160", "--frames", "3", "--screenshot", strPlain, "--no-shadow",
                     "--shape", "sphere"},
                    m_strDir);
    ASSERT_EQ(run.nExit, 0) << run.strErr;
    std::vector<uint8_t> plain;
    ASSERT_TRUE(ReadPngRGB(strPlain, &w, &h, &plain));
    size_t nDarker = 0;
    for (size_t i = 0; i < plain.size(); i += 3)
        nDarker += shot[i + 1] + 20 < plain[i + 1];
    EXPECT_GT(nDarker, 200u);
}

// Rows of the picture holding red model pixels, and the red pixels of each.
std::vector<int> RedWidths(const std::vector<uint8_t> &rgb, int w, int h)
{
    std::vector<int> a(h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint8_t *p = &rgb[3 * ((size_t)y * w + x)];
            a[y] += p[0] > p[1] + 60 && p[0] > p[2] + 60;
        }
    return a;
}

TEST_F(ViewerTest, ModelStandsUprightInLandscapeAndPortrait)
{
    // A cone whose apex points along +y: narrow at the top of the picture, wide at the bottom.
    for (const char *szSize : {"480x320", "320x480"})
    {
        SCOPED_TRACE(szSize);
        const std::string strShot = m_strDir + "/cone.png";
        SProgramRun run = RunViewer({"--headless", "--size", szSize, "--frames", "2", "--screenshot", strShot, "--no-shadow",
                              "--shape", "cone", "--axis", "2", "--color", "0xFFFF0000"},
                             m_strDir);
        ASSERT_EQ(run.nExit, 0) << run.strErr;
        int w = 0, h = 0;
        std::vector<uint8_t> shot;
        ASSERT_TRUE(ReadPngRGB(strShot, &w, &h, &shot));
        const std::vector<int> widths = RedWidths(shot, w, h);
        int nTop = -1, nBottom = -1;
        for (int y = 0; y < h; ++y)
            if (widths[y] > 0)
            {
                nTop = nTop < 0 ? y : nTop;
                nBottom = y;
            }
        ASSERT_GT(nBottom - nTop, h / 4) << "the cone is in the picture";
        const int nQuarter = (nBottom - nTop) / 4;
        EXPECT_LT(widths[nTop + nQuarter] * 2, widths[nBottom - nQuarter])
            << "apex at the top: " << widths[nTop + nQuarter] << " pixels wide near the top, "
            << widths[nBottom - nQuarter] << " near the bottom";
        // On its side, the cone would be taller than wide.
        int nWidest = 0;
        for (int v : widths)
            nWidest = v > nWidest ? v : nWidest;
        EXPECT_LT(nBottom - nTop, nWidest * 2);
    }
}

TEST_F(ViewerTest, HelpAndFailures)
{
    SProgramRun run = RunViewer({"--help"}, m_strDir);
    EXPECT_EQ(run.nExit, 0);
    for (const char *sz : {"--shape", "--no-shadow", "--radius", "--segments", "--frames", "--screenshot"})
        EXPECT_NE(run.strOut.find(sz), std::string::npos) << sz;

    ASSERT_TRUE(WriteWholeFile(m_strDir + "/bad.obj", std::string("not an obj\n")));
    struct SCase
    {
        std::vector<std::string> aArgs;
        int nExit;
    };
    const SCase aCases[] = {
        {{"--headless", "--frames", "1", m_strDir + "/bad.obj"}, 1},
        {{"--headless", "--shape", "pyramid"}, 2},
        {{"--headless", "--shape", "sphere", "--radius", "big"}, 2},
        {{"--headless", "--shape", "sphere", "--height", "1"}, 2},
        {{"--headless"}, 2},
    };
    for (const SCase &c : aCases)
    {
        run = RunViewer(c.aArgs, m_strDir);
        EXPECT_EQ(run.nExit, c.nExit) << c.aArgs.back();
        EXPECT_NE(run.strErr.find("kalto-viewer: "), std::string::npos) << run.strErr;
    }
}
} // namespace
