// The window's kept size: the normal size and, on its own line, the maximised state; a file of
// one line from before reads as a window not maximised.
#include <gtest/gtest.h>

#include "app/WindowSizeFile.h"
#include "tests/support/TempFiles.h"

TEST(WindowSizeFile, ReadsOldAndNewFilesAndRefusesDamagedOnes)
{
    CTempDir dir("kalto-window-");
    ASSERT_TRUE(dir.Made());
    const std::string strPath = dir.Path("Kalto.window");
    const std::wstring strWide = Widen(strPath);
    struct
    {
        const char *szText;
        bool bRead, bMaximised;
    } aCases[] = {
        {"1000x700\n", true, false},          {"1000x700", true, false},
        {"1000x700\nmaximised\n", true, true}, {"1000x700\nmaximised", false, false},
        {"1000x700\nmaximized\n", false, false}, {"1000x700\n\n", false, false},
        {"1000x700\nmaximised\nmore\n", false, false},
    };
    for (const auto &t : aCases)
    {
        SCOPED_TRACE(t.szText);
        ASSERT_TRUE(WriteWholeFile(strPath, t.szText));
        int w = 0, h = 0;
        bool bMaximised = true, bDamaged = true;
        EXPECT_EQ(t.bRead, ReadWindowSizeFile(strWide.c_str(), &w, &h, &bMaximised, &bDamaged));
        EXPECT_EQ(!t.bRead, bDamaged);
        EXPECT_EQ(t.bMaximised, bMaximised);
        if (t.bRead)
        {
            EXPECT_EQ(1000, w);
            EXPECT_EQ(700, h);
        }
    }
    // Written back as read.
    for (bool bMaximised : {false, true})
    {
        ASSERT_TRUE(WriteWindowSizeFile(strWide.c_str(), 960, 640, bMaximised));
        EXPECT_EQ(bMaximised ? "960x640\nmaximised\n" : "960x640\n", ReadWholeFile(strPath));
    }
}
