// The GL case table drawn by GLES 1.1 and by the engine's shader layer on ES 2.0 agrees case by
// case. A case that disagrees leaves both pictures beside the test as PNG files.
#include <gtest/gtest.h>

#include "tests/glcases/GLCaseContext.h"
#include "tests/glcases/GLCases.h"
#include "tests/support/HeadlessGL.h"

namespace
{
SGLCaseContext g_Fixed, g_Shaders;

std::vector<uint8_t> TopFirstRGB(const std::vector<uint8_t> &rgba)
{
    std::vector<uint8_t> rgb;
    for (int y = GL_CASE_SIZE - 1; y >= 0; --y)
        for (int x = 0; x < GL_CASE_SIZE; ++x)
            rgb.insert(rgb.end(), &rgba[4 * (y * GL_CASE_SIZE + x)], &rgba[4 * (y * GL_CASE_SIZE + x) + 3]);
    return rgb;
}

class GLCaseTable : public ::testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(g_Fixed.Create(false));
        ASSERT_TRUE(g_Shaders.Create(true));
    }
    static void TearDownTestSuite()
    {
        g_Shaders.Destroy();
        g_Fixed.Destroy();
    }
};

TEST_P(GLCaseTable, ShaderLayerAgreesWithGLES1)
{
    const SGLCase &c = g_aGLCases[GetParam()];
    ASSERT_TRUE(g_Fixed.MakeCurrent());
    const std::vector<uint8_t> fixed = RunGLCase(c);
    const std::vector<uint8_t> clear = RunGLCase(g_aGLCases[0]);
    ASSERT_TRUE(g_Shaders.MakeCurrent());
    const std::vector<uint8_t> shaders = RunGLCase(c);
    const SGLCaseDiff d = CompareGLCase(fixed, shaders);
    const bool bOk = GLCaseAgrees(d);
    if (!bOk)
    {
        WritePngRGB(std::string(c.szName) + ".gles1.png", GL_CASE_SIZE, GL_CASE_SIZE, TopFirstRGB(fixed));
        WritePngRGB(std::string(c.szName) + ".shaders.png", GL_CASE_SIZE, GL_CASE_SIZE, TopFirstRGB(shaders));
    }
    EXPECT_TRUE(bOk) << d.nOff << " pixels off, largest difference " << d.nMost;
    // Every case but the first draws something: a case GL ignores on both paths proves nothing.
    if (GetParam() != 0)
    {
        EXPECT_GT(CompareGLCase(fixed, clear).nOff, 0) << "draws nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GLCaseTable, ::testing::Range(0, g_nGLCases),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(g_aGLCases[info.param].szName);
                         });
} // namespace
