// kaltotool mesh and shape: the printed geometry, --save, and the one-line failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/mesh/C3DObjectRaw.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDirTest.h"

namespace
{
// Runs the program at KALTOTOOL_PATH and judges it by what comes back: each test passes an
// argument list through RunTool and checks the exit code, stdout and stderr. Mesh files are
// written to and read from the fixture's m_strDir. A good run exits with 0 and prints exact
// geometry text; a bad one exits with 1, prints nothing on stdout and puts one line on stderr.
SProgramRun RunTool(const std::vector<std::string> &aArgs, const std::string &strDir)
{
    return RunProgram(KALTOTOOL_PATH, aArgs, strDir);
}

using ToolMeshTest = TempDirTest;

TEST_F(ToolMeshTest, MeshPrintsGeometryAndSaves)
{
    C3DObjectRaw raw;
    FillTwoPartMesh(&raw);
    wcscpy(raw.GetMesh()->pszTextureNames[1], L"wood.tga");
    ASSERT_EQ(raw.SaveToFile(Widen(m_strDir + "/in.3dx").c_str()), K_OK);
    raw.Release();
    // The first line holds totals that the part lines must add up to: 2 parts, 4 + 3 = 7 and 6 + 3
    // = 9. Part 1 starts at 4 and 6, just where part 0 ends.
    const std::string strExpected = "2 7 9\n0 0 4 0 6 2 0 1 -\n1 4 3 6 3 1 1 2 wood.tga\n";

    SProgramRun run = RunTool({"mesh", m_strDir + "/in.3dx", "--save", m_strDir + "/out.3DX"}, m_strDir);
    EXPECT_EQ(run.nExit, 0) << run.strErr;
    EXPECT_EQ(run.strOut, strExpected);
    EXPECT_EQ(run.strErr, "");
    // Reading the saved file back must give the same text, which shows that --save kept the
    // geometry and the texture name.
    run = RunTool({"mesh", m_strDir + "/out.3DX"}, m_strDir);
    EXPECT_EQ(run.nExit, 0);
    EXPECT_EQ(run.strOut, strExpected);
}

TEST_F(ToolMeshTest, ShapePrintsGeometry)
{
    struct SCase
    {
        std::vector<std::string> aArgs;
        const char *szOut;
    };
    // The terrain numbers can be worked out by hand: 4 cells a side give 5 x 5 = 25 vertices and 4
    // x 4 x 2 = 32 triangles, so 96 indices.
    const SCase aCases[] = {
        {{"shape", "sphere", "1.5", "3", "0xFF808080"}, "1 14 36\n0 0 14 0 36 12 1 0 -\n"},
        {{"shape", "4", "2", "1", "4", "2"}, "1 15 48\n0 0 15 0 48 16 1 0 -\n"},
        {{"shape", "cone", "1", "8"}, "1 10 10\n0 0 10 0 10 8 2 0 -\n"},
        {{"shape", "band", "1", "1", "1", "0", "3"}, "1 6 6\n0 0 6 0 6 4 0 0 -\n"},
        {{"shape", "terrain", "100", "4", "0", "10"}, "1 25 96\n0 0 25 0 96 32 1 1 -\n"},
    };
    for (const SCase &c : aCases)
    {
        SProgramRun run = RunTool(c.aArgs, m_strDir);
        EXPECT_EQ(run.nExit, 0) << c.aArgs[1] << ": " << run.strErr;
        EXPECT_EQ(run.strOut, c.szOut) << c.aArgs[1];
        EXPECT_EQ(run.strErr, "") << c.aArgs[1];
    }
}

TEST_F(ToolMeshTest, FailuresSayWhyOnOneLine)
{
    ASSERT_TRUE(WriteWholeFile(m_strDir + "/bad.3dx", std::string("not a mesh at all, no")));
    const std::vector<std::vector<std::string>> aCases = {
        {"mesh", m_strDir + "/bad.3dx"},
        {"mesh", m_strDir + "/missing.obj"},
        {"mesh", m_strDir + "/model.ply"},
        {"shape", "cube"},
        {"shape", "sphere", "one"},
        {"shape", "sphere", "1", "3", "red"},
        {"shape", "grid", "1", "1", "70000", "70000"},
        // Numbers that are not finite would make a mesh of NaN floats.
        {"shape", "sphere", "nan", "3"},
        {"shape", "box", "inf", "1", "1"},
        {"shape", "cone", "1", "-INFINITY"},
    };
    for (const auto &aArgs : aCases)
    {
        SProgramRun run = RunTool(aArgs, m_strDir);
        EXPECT_EQ(run.nExit, 1) << aArgs[1];
        EXPECT_EQ(run.strOut, "") << aArgs[1];
        // This has to come before the newline check: on an empty string find gives npos and size()
        // - 1 wraps round to the same value, so that check would pass.
        ASSERT_FALSE(run.strErr.empty()) << aArgs[1];
        EXPECT_EQ(run.strErr.find('\n'), run.strErr.size() - 1) << run.strErr;
    }
}
} // namespace
