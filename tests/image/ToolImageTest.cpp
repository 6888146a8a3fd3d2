// kaltotool image: the printed line is what the engine's decoders hand over, through the
// file path and the memory path, and --out writes a picture that decodes back to the same pixels.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>

#include "tests/image/ImageFixtures.h"

namespace
{
struct SRun
{
    int nExit;
    std::string strOut;
};

SRun RunTool(const std::string &strArgs)
{
    std::string strCommand = std::string(KALTOTOOL_PATH) + " image " + strArgs + " 2>/dev/null";
    SRun run{-1, ""};
    FILE *p = popen(strCommand.c_str(), "r");
    if (!p)
        return run;
    char sz[256];
    while (fgets(sz, sizeof(sz), p))
        run.strOut += sz;
    int nStatus = pclose(p);
    run.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return run;
}

std::string LineFor(const SDecoded &d)
{
    char sz[64];
    uint32_t dwCrc = (uint32_t)crc32(0L, d.vPixels.data(), (uInt)d.vPixels.size());
    snprintf(sz, sizeof(sz), "%u %u %u %08x\n", d.dwWidth, d.dwHeight, d.dwBits, dwCrc);
    return sz;
}
} // namespace

TEST(ToolImage, PrintsWhatTheDecodersHandOver)
{
    const std::string strDir = TempDir();
    const struct
    {
        const char *szName;
        Bytes vData;
    } aCases[] = {
        {"tool.tga", MakeTga(7, 5, 32, Pattern(7, 5, 4))},
        {"tool.png", MakePng({9, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}}, Pattern(9, 4, 2))},
        {"tool.jpg", MakeJpeg(24, 16, 3, Pattern(24, 16, 3))},
        {"tool.raw", Pattern(256, 256, 3)},
    };
    for (const auto &c : aCases)
    {
        std::string strPath = strDir + "/" + c.szName;
        std::wstring strWide(strPath.begin(), strPath.end());
        ASSERT_TRUE(WriteWholeFile(strPath, c.vData));
        SCapture fromFile, fromMemory;
        ASSERT_EQ(DecodeImageFromFile(strWide.c_str(), 0, CaptureSink, &fromFile), K_OK) << c.szName;
        ASSERT_EQ(DecodeImageFromMemory(c.vData.data(), (uint32_t)c.vData.size(), 0, strWide.c_str(), CaptureSink,
                                        &fromMemory),
                  K_OK);

        SRun run = RunTool(strPath);
        EXPECT_EQ(run.nExit, 0) << c.szName;
        EXPECT_EQ(run.strOut, LineFor(fromFile.decoded)) << c.szName;
        run = RunTool(strPath + " --from-memory");
        EXPECT_EQ(run.nExit, 0) << c.szName;
        EXPECT_EQ(run.strOut, LineFor(fromMemory.decoded)) << c.szName;

        // The written picture has the first row at the bottom, so it decodes to the same bytes.
        // (Not "tool.tga.png": that name would be read as a TGA.)
        std::string strOut = strDir + "/out_" + std::string(c.szName).substr(5) + ".png";
        run = RunTool(strPath + " --out " + strOut);
        EXPECT_EQ(run.nExit, 0) << c.szName;
        SCapture back;
        std::wstring strOutWide(strOut.begin(), strOut.end());
        ASSERT_EQ(DecodeImageFromFile(strOutWide.c_str(), 0, CaptureSink, &back), K_OK) << c.szName;
        EXPECT_EQ(back.decoded.dwBits, fromFile.decoded.dwBits);
        EXPECT_EQ(back.decoded.vPixels, fromFile.decoded.vPixels) << c.szName;
    }
}

TEST(ToolImage, UndecodableFilesExitWithOne)
{
    const std::string strDir = TempDir();
    ASSERT_TRUE(WriteWholeFile(strDir + "/bad.png", Bytes(40, 0x89)));
    ASSERT_TRUE(WriteWholeFile(strDir + "/short.raw", Bytes(100, 1)));
    ASSERT_TRUE(WriteWholeFile(strDir + "/picture.bmp", MakeTga(2, 2, 24, Pattern(2, 2, 3))));
    for (const std::string &strArgs :
         {strDir + "/bad.png", strDir + "/bad.png --from-memory", strDir + "/short.raw", strDir + "/picture.bmp",
          strDir + "/missing.tga"})
    {
        SRun run = RunTool(strArgs);
        EXPECT_EQ(run.nExit, 1) << strArgs;
        EXPECT_EQ(run.strOut, "") << strArgs;
    }
    EXPECT_EQ(RunTool("").nExit, 2);
}

TEST(ToolImage, FileNamesBeyondAscii)
{
    // The argument's UTF-8 must reach the same file as the decoders open it.
    const std::string strDir = TempDir();
    const Bytes vTga = MakeTga(3, 2, 24, Pattern(3, 2, 3));
    ASSERT_TRUE(WriteWholeFile(strDir + "/plain.tga", vTga));
    ASSERT_TRUE(WriteWholeFile(strDir + "/gr\xC3\xBCn \xE2\x82\xAC.tga", vTga));
    const SRun plain = RunTool(strDir + "/plain.tga");
    ASSERT_EQ(plain.nExit, 0);
    for (const char *szFlags : {"", " --from-memory"})
    {
        SRun run = RunTool("'" + strDir + "/gr\xC3\xBCn \xE2\x82\xAC.tga'" + szFlags);
        EXPECT_EQ(run.nExit, 0) << szFlags;
        EXPECT_EQ(run.strOut, plain.strOut) << szFlags;
    }
}
