// kalto-viewer run headless as a user runs it: its pictures with shadows against references,
// a model's up pointing up in a landscape window, its help and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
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

// The picture against its reference: false (the actual picture written beside it) when more
// than one channel in 500 is off by more than 8.
::testing::AssertionResult MatchesReference(const std::vector<uint8_t> &shot, int w, int h, const std::string &strRef)
{
    int rw = 0, rh = 0;
    std::vector<uint8_t> ref;
    if (!ReadPngRGB(strRef, &rw, &rh, &ref) || rw != w || rh != h)
    {
        WritePngRGB(strRef + ".actual.png", w, h, shot);
        return ::testing::AssertionFailure() << "no reference of " << w << "x" << h << ": " << strRef;
    }
    size_t nOff = 0;
    for (size_t i = 0; i < shot.size(); ++i)
        nOff += (shot[i] > ref[i] ? shot[i] - ref[i] : ref[i] - shot[i]) > 8;
    if (nOff <= shot.size() / 500)
        return ::testing::AssertionSuccess();
    WritePngRGB(strRef + ".actual.png", w, h, shot);
    return ::testing::AssertionFailure() << nOff << " channels differ; the picture is beside " << strRef;
}

// Every shape that casts, with and without its shadow: the shadowed picture matches its
// reference, and the shadow darkens the ground (whose colour, without the shadow, is the one
// at the bottom left corner of the picture).
TEST_F(ViewerTest, ShapesCastTheirShadowOnTheGround)
{
    struct SCase
    {
        const char *szName;
        std::vector<std::string> aShape;
        size_t nMinShadow; // ground pixels darkened
        int nMinShading;   // spread of the model's brightness without the shadow: a lit solid is not flat
    };
    const SCase aCases[] = {
        {"sphere", {"--shape", "sphere", "--radius", "1", "--segments", "24"}, 300, 60},
        {"box", {"--shape", "box"}, 80, 30},
        // A band narrower at the top, tall enough that its shadow reaches past its side.
        {"band", {"--shape", "band", "--diameter", "1", "--diameter2", "1.4", "--height", "2.5"}, 100, 60},
        {"cone", {"--shape", "cone", "--diameter", "1.2", "--height", "3"}, 100, 60},
        {"grid", {"--shape", "grid"}, 120, 0},
    };
    for (const SCase &c : aCases)
    {
        SCOPED_TRACE(c.szName);
        std::vector<std::vector<uint8_t>> aShots;
        int w = 0, h = 0;
        for (bool bShadow : {true, false})
        {
            const std::string strShot = m_strDir + "/" + c.szName + (bShadow ? ".png" : "-plain.png");
            std::vector<std::string> aArgs = {"--headless", "--size", "240x160", "--frames", "3", "--screenshot", strShot};
            if (!bShadow)
                aArgs.push_back("--no-shadow");
            aArgs.insert(aArgs.end(), c.aShape.begin(), c.aShape.end());
            const SProgramRun run = RunViewer(aArgs, m_strDir);
            ASSERT_EQ(run.nExit, 0) << run.strErr;
            aShots.emplace_back();
            ASSERT_TRUE(ReadPngRGB(strShot, &w, &h, &aShots.back()));
        }
        const std::vector<uint8_t> &shot = aShots[0], &plain = aShots[1];
        EXPECT_TRUE(MatchesReference(shot, w, h, std::string(VIEWER_PICTURES) + "/" + c.szName + ".png"));
        const uint8_t *pGround = &plain[3 * ((size_t)(h - 4) * w + 4)];
        const uint8_t *pSky = &plain[0];
        size_t nGround = 0, nDarker = 0;
        int nDimmest = 3 * 255, nBrightest = 0;
        for (size_t i = 0; i < plain.size(); i += 3)
        {
            bool bGround = true, bSky = true;
            for (int k = 0; k < 3; ++k)
            {
                bGround = bGround && std::abs(plain[i + k] - pGround[k]) <= 6;
                bSky = bSky && plain[i + k] == pSky[k];
            }
            nGround += bGround;
            nDarker += bGround && shot[i + 1] + 30 < plain[i + 1];
            if (!bGround && !bSky)
            {
                const int nSum = plain[i] + plain[i + 1] + plain[i + 2];
                nDimmest = std::min(nDimmest, nSum), nBrightest = std::max(nBrightest, nSum);
            }
        }
        EXPECT_GT(nGround, (size_t)w * h / 4) << "the ground is in the picture";
        EXPECT_GE(nDarker, c.nMinShadow) << "ground pixels in the shadow";
        EXPECT_GE(nBrightest - nDimmest, c.nMinShading) << "the model is lit, not drawn flat";
    }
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

// A texture that is no file (a FIFO beside the model) is passed over at once: the model is
// shown without it, and nothing waits for a writer.
TEST_F(ViewerTest, ATextureThatIsNoFileIsPassedOverAtOnce)
{
    ASSERT_EQ(0, mkfifo((m_strDir + "/tex.png").c_str(), 0644));
    ASSERT_TRUE(WriteWholeFile(m_strDir + "/tri.obj", std::string("# WaveFront *.obj file (generated by Cinema4D)\n"
                                                                  "g body\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                                                  "vt 0 0 0\nvt 1 0 0\nvt 0 1 0\n"
                                                                  "usemtl tex.png\nf 1/1 2/2 3/3\n")));
    const SProgramRun run = RunProgram("/usr/bin/timeout", {"60", VIEWER_PATH, "--headless", "--frames", "2", m_strDir + "/tri.obj"},
                                       m_strDir);
    EXPECT_EQ(run.nExit, 0) << (run.nExit == 124 ? "the viewer waited on the FIFO\n" : "") << run.strErr;
    EXPECT_NE(run.strErr.find("LoadOneTextureFromFile failed! \"" + m_strDir + "/tex.png\""), std::string::npos) << run.strErr;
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
