// kaltotool image: the printed line is what the engine's decoders hand over, through the
// file path and the memory path, and --out writes a picture that decodes back to the same pixels;
// a pack entry (PAK NAME) prints the same line as the same picture in a file.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "tests/image/ImageFixtures.h"
#include "tests/pack/PackTestUtil.h"

namespace
{
// nExit stays at -1 when the shell could not be started or the tool ended by a signal, so a crash
// cannot pass for one of the exit codes 0, 1 and 2 that the tests expect.
struct SRun
{
    int nExit;
    std::string strOut;
};

// The command line goes through the shell that popen starts, so strArgs is split at spaces and a
// path that holds one must come quoted. Only stdout reaches the pipe; stderr goes to strErrFile,
// which lets a test check the two streams apart.
SRun RunTool(const std::string &strArgs, const std::string &strErrFile = "/dev/null")
{
    std::string strCommand = std::string(KALTOTOOL_PATH) + " image " + strArgs + " 2>" + strErrFile;
    SRun run{-1, ""};
    FILE *p = popen(strCommand.c_str(), "r");
    if (!p)
        return run;
    char sz[256];
    // fgets hands over at most 255 characters at a time; appending joins a longer line again and
    // keeps its newline.
    while (fgets(sz, sizeof(sz), p))
        run.strOut += sz;
    // pclose waits for the process and returns a wait status, not the exit code, so the code has
    // to be taken out with WEXITSTATUS, which has a meaning only if WIFEXITED holds.
    int nStatus = pclose(p);
    run.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return run;
}

// Builds the expected line from a decode made inside the test: width, height, bits, then the
// CRC-32 of the pixel bytes as eight hex digits with leading zeros. The newline belongs to it,
// because RunTool keeps the one the tool prints.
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
    // The names must begin with the five characters "tool.", since the loop cuts that many off to
    // name its output. Pattern's third argument has to match the pixel size, such as 4 for the
    // 32-bit TGA.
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
        // Widening char by char is right for ASCII paths only; a UTF-8 sequence would become
        // several wrong characters.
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
        // The memory run is held against the memory decode, not the file decode, so each path is
        // checked against its own decoder call.
        run = RunTool(strPath + " --from-memory");
        EXPECT_EQ(run.nExit, 0) << c.szName;
        EXPECT_EQ(run.strOut, LineFor(fromMemory.decoded)) << c.szName;

        // The written picture has the first row at the bottom, so it decodes to the same bytes.
        // (Not "tool.tga.png": that name would be read as a TGA.)
        std::string strOut = strDir + "/out_" + std::string(c.szName).substr(5) + ".png";
        // For tool.tga the output is out_tga.png, so the four pictures do not overwrite each
        // other.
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
    // 0x89 is the first byte of the PNG signature, but the seven bytes after it do not match.
    ASSERT_TRUE(WriteWholeFile(strDir + "/bad.png", Bytes(40, 0x89)));
    // A raw picture has no header; the one that decodes in the test above has 256 x 256 x 3 =
    // 196608 bytes, far more than 100.
    ASSERT_TRUE(WriteWholeFile(strDir + "/short.raw", Bytes(100, 1)));
    // The contents are a good TGA, so it is the .bmp name that makes the tool refuse it.
    ASSERT_TRUE(WriteWholeFile(strDir + "/picture.bmp", MakeTga(2, 2, 24, Pattern(2, 2, 3))));
    for (const std::string &strArgs :
         {strDir + "/bad.png", strDir + "/bad.png --from-memory", strDir + "/short.raw", strDir + "/picture.bmp",
          strDir + "/missing.tga"})
    {
        SRun run = RunTool(strArgs);
        EXPECT_EQ(run.nExit, 1) << strArgs;
        EXPECT_EQ(run.strOut, "") << strArgs;
    }
    // A call without arguments is a usage error and has its own code, 2, apart from the 1 for a
    // picture that fails.
    EXPECT_EQ(RunTool("").nExit, 2);
}

TEST(ToolImage, FileNamesBeyondAscii)
{
    // The argument's UTF-8 must reach the same file as the decoders open it.
    const std::string strDir = TempDir();
    const Bytes vTga = MakeTga(3, 2, 24, Pattern(3, 2, 3));
    ASSERT_TRUE(WriteWholeFile(strDir + "/plain.tga", vTga));
    ASSERT_TRUE(WriteWholeFile(strDir + "/gr\xC3\xBCn \xE2\x82\xAC.tga", vTga));
    // The same bytes under an ASCII name give the line to compare with, so a difference can come
    // only from the handling of the name.
    const SRun plain = RunTool(strDir + "/plain.tga");
    ASSERT_EQ(plain.nExit, 0);
    for (const char *szFlags : {"", " --from-memory"})
    {
        // The single quotes keep the space in the name from splitting it into two arguments, the
        // second of which would be taken for an entry name.
        SRun run = RunTool("'" + strDir + "/gr\xC3\xBCn \xE2\x82\xAC.tga'" + szFlags);
        EXPECT_EQ(run.nExit, 0) << szFlags;
        EXPECT_EQ(run.strOut, plain.strOut) << szFlags;
    }
}

TEST(ToolImage, PackEntriesPrintTheSameLineAsFiles)
{
    const std::string strDir = TempDir();
    const struct
    {
        const char *szName;
        Bytes vData;
    } aCases[] = {
        {"entry.tga", MakeTga(5, 3, 24, Pattern(5, 3, 3))},
        {"entry.png", MakePng({6, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}}, Pattern(6, 5, 4))},
        {"entry.jpg", MakeJpeg(17, 9, 3, Pattern(17, 9, 3))},
        {"entry.raw", Pattern(256, 256, 3, 2)},
    };
    // A text entry stands first, so the tool must find a picture by its name and cannot just take
    // the start of the pack.
    std::string strPack = Entry("readme.txt", "not a picture");
    // The string is built from a range because picture data holds zero bytes, at which a
    // construction from a char pointer would stop.
    for (const auto &c : aCases)
        strPack += Entry(c.szName, std::string(c.vData.begin(), c.vData.end()));
    const std::string strPak = strDir + "/entries.pak";
    ASSERT_TRUE(WriteWholeFile(strPak, strPack));
    for (const auto &c : aCases)
    {
        const std::string strFile = strDir + "/" + c.szName;
        ASSERT_TRUE(WriteWholeFile(strFile, c.vData));
        for (const char *szFlags : {"", " --from-memory"})
        {
            // The reference is the tool's own output for the loose file with the same flags, so
            // this test relies on the file path being right, which the first test checks.
            const SRun file = RunTool(strFile + szFlags);
            ASSERT_EQ(file.nExit, 0) << c.szName;
            const SRun entry = RunTool(strPak + " " + c.szName + szFlags);
            EXPECT_EQ(entry.nExit, 0) << c.szName << szFlags;
            EXPECT_EQ(entry.strOut, file.strOut) << c.szName << szFlags;
        }
        // The lookup the game makes: ASCII letters in any case.
        std::string strUpper = c.szName;
        // The cast matters because toupper is undefined for a negative char. entry.raw becomes
        // ENTRY.RAW, so the extension must be recognised in capitals as well as the entry found.
        for (char &ch : strUpper)
            ch = (char)toupper((unsigned char)ch);
        EXPECT_EQ(RunTool(strPak + " " + strUpper).strOut, RunTool(strFile).strOut) << strUpper;
    }
    // --out writes the entry's picture as for a file.
    const std::string strOut = strDir + "/entry_out.png";
    ASSERT_EQ(RunTool(strPak + " entry.png --out " + strOut).nExit, 0);
    EXPECT_EQ(RunTool(strOut).strOut, RunTool(strDir + "/entry.png").strOut);
}

TEST(ToolImage, MissingOrUndecodableEntriesExitWithOneAndOneLine)
{
    const std::string strDir = TempDir();
    const Bytes vPng = MakePng({8, 8, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}}, Pattern(8, 8, 1));
    // The last entry says it holds less than its picture, which follows in full.
    std::string strPack = Entry("good.png", std::string(vPng.begin(), vPng.end()));
    strPack += Entry("junk.tga", std::string(40, 'j'));
    strPack += RawEntry((uint32_t)vPng.size() - 5, 7, "cut.png", std::string(vPng.begin(), vPng.end()));
    const std::string strPak = strDir + "/broken.pak";
    ASSERT_TRUE(WriteWholeFile(strPak, strPack));
    const std::string strErr = strDir + "/err.txt";
    // Shows that the pack itself can be read, so the failures below come from the entry asked for.
    ASSERT_EQ(RunTool(strPak + " good.png").nExit, 0);
    // szSays is a part of the expected message. The name "good" is no entry either, yet the
    // message is about the format: the extension is judged before the entry is looked up.
    const struct
    {
        std::string strArgs;
        const char *szSays;
    } aCases[] = {
        {strPak + " missing.png", "holds no entry"},
        {strPak + " junk.tga", "not a TGA image"},
        {strPak + " cut.png", "not a PNG image"},
        {strPak + " cut.png --from-memory", "not a PNG image"},
        {strPak + " good", "unknown image format"},
        {strDir + "/no-such.pak good.png", "no-such.pak\": no such file"},
    };
    for (const auto &c : aCases)
    {
        // Without this, a run that never started would leave the message of the case before it to
        // be read again.
        remove(strErr.c_str());
        SRun run = RunTool(c.strArgs, strErr);
        EXPECT_EQ(run.nExit, 1) << c.strArgs;
        EXPECT_EQ(run.strOut, "") << c.strArgs;
        const std::string strText = ReadWholeFile(strErr);
        // One newline means one message; a second report of the same failure from a deeper layer
        // would make it two.
        EXPECT_EQ(std::count(strText.begin(), strText.end(), '\n'), 1) << c.strArgs << ": " << strText;
        EXPECT_NE(strText.find(c.szSays), std::string::npos) << c.strArgs << ": " << strText;
    }
    // A third name after pack and entry is a usage error, even though the entry itself is good.
    EXPECT_EQ(RunTool(strPak + " good.png extra").nExit, 2);
}
