// The engine's own drawing of lit, turning meshes with their stencil shadows (the viewer) is the
// same picture on GLES 1.1 and through the shader layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/HeadlessGL.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDirTest.h"

namespace
{
class EnginePaths : public TempDirTest
{
protected:
    // Runs the viewer as a separate program and returns its last picture as RGB bytes. The checks
    // in here are EXPECTs, so a failed run still returns, and the caller has to check the sizes
    // itself.
    std::vector<uint8_t> Shot(const std::vector<std::string> &aShape, bool bShaders, const std::string &strName)
    {
        const std::string strShot = m_strDir + "/" + strName + (bShaders ? ".shaders.png" : ".gles1.png");
        std::vector<std::string> aArgs = {"--headless", "--size", "240x160", "--frames", "30", "--screenshot", strShot};
        aArgs.insert(aArgs.end(), aShape.begin(), aShape.end());
        // The variable is set in this process and removed after the run, so the GLES 1.1 run of
        // the next shape does not see it.
        if (bShaders)
            setenv("KALTO_GL", "es2", 1);
        const SProgramRun run = RunProgram(VIEWER_PATH, aArgs, m_strDir);
        unsetenv("KALTO_GL");
        EXPECT_EQ(0, run.nExit) << run.strErr;
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        EXPECT_TRUE(ReadPngRGB(strShot, &w, &h, &rgb));
        return rgb;
    }
};

TEST_F(EnginePaths, LitMeshesAndShadowsMatch)
{
    const std::vector<std::vector<std::string>> aaShapes = {
        {"--shape", "sphere", "--radius", "1", "--segments", "24", "--specular", "0xFFFFFFFF"},
        {"--shape", "box", "--size-x", "1", "--size-y", "1.5", "--size-z", "1", "--show-volume"},
        {"--shape", "cone", "--diameter", "1.2", "--height", "1.5", "--segments", "16"},
        {"--shape", "terrain", "--no-shadow"}};
    for (size_t i = 0; i < aaShapes.size(); ++i)
    {
        // Element 1 is the word after "--shape". It names the trace and, through Shot, the two
        // picture files, such as sphere.gles1.png.
        SCOPED_TRACE(aaShapes[i][1]);
        const std::vector<uint8_t> fixed = Shot(aaShapes[i], false, aaShapes[i][1]);
        const std::vector<uint8_t> shaders = Shot(aaShapes[i], true, aaShapes[i][1]);
        ASSERT_EQ(fixed.size(), shaders.size());
        // Two empty pictures would have equal sizes and pass the count below with 0 <= 0.
        ASSERT_FALSE(fixed.empty());
        size_t nOff = 0;
        for (size_t k = 0; k < fixed.size(); ++k)
            nOff += std::abs((int)fixed[k] - (int)shaders[k]) > 8;
        // A 240 x 160 picture has 115200 channel values, so up to 576 may be further off than 8.
        EXPECT_LE(nOff, fixed.size() / 200) << nOff << " channel values differ by more than 8 (pictures in "
                                            << m_strDir << ")";
    }
}
} // namespace
