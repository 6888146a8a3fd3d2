/*
 * Checks CPackWriter and WriteFileAtomic by comparing the bytes left on disk with packs that Entry
 * builds by hand. A pack goes through Open, then Add or AddFile, then Commit, and the target path
 * changes only at Commit. The tests work in the fixture's folder m_strDir, and FolderContents
 * shows afterwards that no working file stayed behind.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pack/PackLookup.h"
#include "pack/PackWriter.h"
#include "tests/pack/PackTestUtil.h"
#include "tests/support/TempDirTest.h"

namespace
{

// Sorted because readdir promises no order, so a test can compare the whole list. Skipping names
// that begin with a dot drops "." and "..", and a folder that cannot be opened gives an empty
// list.
std::vector<std::string> FolderContents(const std::string &strDir)
{
    std::vector<std::string> a;
    if (DIR *pDir = opendir(strDir.c_str()))
    {
        while (dirent *p = readdir(pDir))
            if (p->d_name[0] != '.')
                a.push_back(p->d_name);
        closedir(pDir);
    }
    std::sort(a.begin(), a.end());
    return a;
}

class PackWriterTest : public TempDirTest
{
};

TEST_F(PackWriterTest, WritesTheFormatTheLookupReads)
{
    const std::string strInput = m_strDir + "/input.bin";
    // The length is passed because the data begins with a zero byte, at which a plain literal
    // would end.
    WriteWholeFile(strInput, std::string("\0\x01\x02zz", 5));
    const std::string strPak = m_strDir + "/Kalto.res.pak";
    CPackWriter writer;
    ASSERT_EQ(writer.Open(strPak.c_str()), K_OK);
    ASSERT_EQ(writer.Add("touch.png", "TOUCH", 5), K_OK);
    // Null data is accepted only together with size 0; the failure test passes null with size 4
    // and gets K_FAIL.
    ASSERT_EQ(writer.Add("empty", nullptr, 0), K_OK);
    ASSERT_EQ(writer.AddFile("grainset.h12.png", strInput.c_str()), K_OK);
    ASSERT_EQ(writer.Commit(), K_OK);

    const std::string strExpected = Entry("touch.png", "TOUCH") + Entry("empty", "") +
                                    Entry("grainset.h12.png", std::string("\0\x01\x02zz", 5));
    EXPECT_EQ(ReadWholeFile(strPak), strExpected);
    EXPECT_EQ(FolderContents(m_strDir), (std::vector<std::string>{"Kalto.res.pak", "input.bin"}));

    struct stat st;
    ASSERT_EQ(stat(strPak.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IRGRP, 0u); // an ordinary data file, not a private temporary

    SPackEntry entry = {};
    entry.pStream = fopen(strPak.c_str(), "rb");
    // The name is stored in lower case and asked for in upper case, so the match must ignore case.
    // It is also the third entry, so the lookup has to step over two others, one of them without
    // data.
    ASSERT_EQ(PackLookup(L"GRAINSET.H12.PNG", &entry), K_OK);
    EXPECT_EQ(entry.dwSize, 5u);
    fclose(entry.pStream);
}

TEST_F(PackWriterTest, FailureLeavesTheOldPack)
{
    const std::string strPak = m_strDir + "/Kalto.res.pak";
    WriteWholeFile(strPak, "old pack");
    {
        CPackWriter writer;
        ASSERT_EQ(writer.Open(strPak.c_str()), K_OK);
        ASSERT_EQ(writer.Add("a", "1", 1), K_OK);
        // A failed add leaves the writer usable: the calls below still answer one by one.
        EXPECT_EQ(writer.AddFile("b", (m_strDir + "/missing").c_str()), K_FAIL);
        EXPECT_NE(writer.GetError().find("missing"), std::string::npos);
        EXPECT_EQ(writer.Add("", "1", 1), K_FAIL);
        EXPECT_EQ(writer.Add(std::string(265, 'n').c_str(), "1", 1), K_FAIL);
        EXPECT_EQ(writer.Add("c", nullptr, 4), K_FAIL);
        // Destroyed without Commit.
    }
    EXPECT_EQ(ReadWholeFile(strPak), "old pack");
    EXPECT_EQ(FolderContents(m_strDir), std::vector<std::string>{"Kalto.res.pak"});

    CPackWriter writer;
    EXPECT_EQ(writer.Add("a", "1", 1), K_FAIL); // not open
    EXPECT_EQ(writer.Commit(), K_FAIL);
    EXPECT_EQ(writer.Open((m_strDir + "/no/such/folder.pak").c_str()), K_FAIL);
}

// The limit counts the bytes of the name alone. With two 4-byte numbers before it and one data
// byte after it, this entry takes 4 + 4 + 264 + 1 = 273 bytes.
TEST_F(PackWriterTest, NameOf264BytesIsTheLongest)
{
    const std::string strPak = m_strDir + "/p.pak";
    CPackWriter writer;
    ASSERT_EQ(writer.Open(strPak.c_str()), K_OK);
    EXPECT_EQ(writer.Add(std::string(264, 'n').c_str(), "1", 1), K_OK);
    ASSERT_EQ(writer.Commit(), K_OK);
    EXPECT_EQ(ReadWholeFile(strPak), Entry(std::string(264, 'n'), "1"));
}

TEST_F(PackWriterTest, AtomicFileWrite)
{
    const std::string strOut = m_strDir + "/out.bin";
    std::string strError;
    ASSERT_EQ(WriteFileAtomic(strOut.c_str(), "abc", 3, &strError), K_OK);
    EXPECT_EQ(ReadWholeFile(strOut), "abc");
    // Writing nothing over "abc" must leave an empty file, which shows that the old content is
    // replaced and not kept or appended to.
    ASSERT_EQ(WriteFileAtomic(strOut.c_str(), nullptr, 0, &strError), K_OK);
    EXPECT_EQ(ReadWholeFile(strOut), "");
    EXPECT_EQ(WriteFileAtomic((m_strDir + "/no/x").c_str(), "abc", 3, &strError), K_FAIL);
    EXPECT_FALSE(strError.empty());
    EXPECT_EQ(FolderContents(m_strDir), std::vector<std::string>{"out.bin"});
}

} // namespace
