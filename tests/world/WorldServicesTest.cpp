// Log, size formatter, MT19937 and the frame timer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/TempFiles.h"
#include "core/CWorldContext.h"
#include "core/FrameTimer.h"
#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Random.h"

// Checks the small services under the world against fixed values: size text, log file, random
// generator, frame timer and path, number and trigonometry helpers. The log tests write through a
// wide path and read the same file back through a narrow one. The generator and timer tests keep
// their state in local objects, and the timer is fed counter values by hand, so no result depends
// on a real clock.
TEST(FormatSize, DivisorOf1024)
{
    // A unit is left only above 1024 of it: 1024 stays in bytes, while 1536 / 1024 gives 1.5 Ko.
    // Likewise 2^50 is still 1024 To, and 2^60 falls back to the plain byte count.
    struct
    {
        uint64_t qwCount;
        const wchar_t *szText;
    } aCases[] = {
        {0, L"0.0 o"},         {50, L"50.0 o"},      {512, L"512 o"},      {1024, L"1024 o"},
        {1536, L"1.5 Ko"},     {102400, L"100 Ko"},  {3000000, L"2.9 Mo"}, {1ull << 40, L"1024 Go"},
        {1ull << 50, L"1024 To"}, {1ull << 60, L"1152921504606846976 o"},
    };
    for (const auto &c : aCases)
    {
        wchar_t sz[64];
        FormatSize(c.qwCount, sz, 64, 1024.0);
        EXPECT_STREQ(c.szText, sz) << c.qwCount;
    }
}

TEST(Log, TextIsLiteralCutAndAppended)
{
    // A "%" in the path or in an argument must reach the file as it is.
    const std::string strPath = ::testing::TempDir() + "log_100%s%n.log";
    const std::wstring strPathW(strPath.begin(), strPath.end());
    auto read = [&] { return ReadWholeFile(strPath); };
    {
        // The temporary stream closes at the end of the statement, so the old text is on disk
        // before LogCreate has to empty the file.
        std::ofstream(strPath) << "old run\n";
    }
    LogCreate(strPathW.c_str());
    EXPECT_EQ("", read());

    LogMessage(strPathW.c_str(), 1, L"# \"%ls\"\n", L"50%s %d%n");
    LogMessage(strPathW.c_str(), 0, L"# dropped\n");
    LogMessage(nullptr, 1, L"# dropped\n");
    EXPECT_EQ("# \"50%s %d%n\"\n", read());

    LogCreate(strPathW.c_str());
    const std::wstring strLong(2000, L'x');
    // The message has 2 + 2000 + 1 characters but 1023 reach the file, so the closing newline is
    // lost with the tail.
    LogMessage(strPathW.c_str(), 1, L"# %ls\n", strLong.c_str());
    EXPECT_EQ("# " + std::string(1021, 'x'), read());
    remove(strPath.c_str());
}

TEST(Log, NonAsciiPathIsTheFileOfThatName)
{
    // Paths come from the executable's folder as UTF-8; the log must land in that same file.
    const std::string strDir = ::testing::TempDir();
    const std::string strPath = strDir + "journal-\xc3\xa9t\xc3\xa9-\xe6\xa3\x8b.log";
    const std::wstring strPathW = std::wstring(strDir.begin(), strDir.end()) + L"journal-\u00e9t\u00e9-\u68cb.log";
    // A file left by an earlier run would let the open below succeed even if the log went
    // elsewhere.
    remove(strPath.c_str());
    LogCreate(strPathW.c_str());
    LogMessage(strPathW.c_str(), 1, L"# %ls\n", L"\u00e9");
    std::ifstream in(strPath, std::ios::binary);
    ASSERT_TRUE(in.good());
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ("# \xc3\xa9\n", ss.str());
    remove(strPath.c_str());
}

TEST(Random, MatchesReferenceGenerator)
{
    // The first outputs of the reference MT19937 seeded with 5489.
    static const uint32_t s_aExpected[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    auto state = std::make_unique<SRandomState>();
    SeedRandom(*state, 5489);
    for (uint32_t dwExpected : s_aExpected)
        EXPECT_EQ(dwExpected, Random(*state));
    // The 10000th output of the reference generator.
    SeedRandom(*state, 5489);
    // MT19937 works in blocks of 624 words, so output 10000 is the 16th word of the 17th block and
    // depends on 16 earlier blocks.
    uint32_t r = 0;
    for (int i = 0; i < 10000; ++i)
        r = Random(*state);
    EXPECT_EQ(4123659995u, r);
}

TEST(Random, ZeroStateGivesZero)
{
    auto state = std::make_unique<SRandomState>();
    memset(state.get(), 0, sizeof(*state));
    for (int i = 0; i < 700; ++i) // across a regeneration
        ASSERT_EQ(0u, Random(*state));
}

TEST(FrameTimer, FrameTimeInThirtiethsOfASecond)
{
    auto context = std::make_unique<CWorldContext>();
    memset(context.get(), 0, sizeof(*context));
    CFrameTimer timer;
    timer.m_pContext = context.get();
    // At 3000000 counts a second, a thirtieth is 100000 counts; the first tick spans 200000, hence
    // 2.0.
    timer.m_qwFrequency = 3000000;
    timer.m_qwPrevious = 1000;

    timer.TickAt(1000 + 3000000 / 15); // 1/15 s
    EXPECT_DOUBLE_EQ(2.0, context->m_dFrameTime);
    EXPECT_DOUBLE_EQ(15.0, context->m_dFrameRate);

    timer.TickAt(1000 + 3000000 / 15 + 3000000 / 30);
    EXPECT_DOUBLE_EQ(1.0, context->m_dFrameTime);
    EXPECT_DOUBLE_EQ(30.0, context->m_dFrameRate);

    // No time, then a counter that went backwards: no step, the rate stays.
    timer.TickAt(timer.m_qwPrevious);
    EXPECT_DOUBLE_EQ(0.0, context->m_dFrameTime);
    EXPECT_DOUBLE_EQ(30.0, context->m_dFrameRate);
    // The backward value still becomes the new base, so the next tick is measured from 5 and not
    // from 301000.
    timer.TickAt(5);
    EXPECT_DOUBLE_EQ(0.0, context->m_dFrameTime);
    EXPECT_EQ(5, timer.m_qwPrevious);
}

TEST(Helpers, PathsAndStrings)
{
    EXPECT_STREQ(L"c.wav", FileNamePart(L"a/b\\c.wav"));
    EXPECT_STREQ(L"b/c.wav", FileNamePart(L"a\\b/c.wav")); // a backslash wins over a later slash
    EXPECT_STREQ(L"c.wav", FileNamePart(L"/data/c.wav"));
    EXPECT_STREQ(L"c.wav", FileNamePart(L"c.wav"));
    EXPECT_STREQ(L"", FileNamePart(L"dir/"));

    // Room for three characters and the terminator.
    char sz[4];
    NarrowString(L"abcdef", sz, sizeof(sz));
    EXPECT_STREQ("abc", sz);
    // 0x141 keeps its low byte 0x41, which is "A".
    NarrowString(L"\x141z", sz, sizeof(sz)); // low byte of each character
    EXPECT_STREQ("Az", sz);

    EXPECT_DOUBLE_EQ(-1000.5, WideToDouble(L"  -1000.5 // comment"));
    EXPECT_DOUBLE_EQ(0.0, WideToDouble(L"x"));
    std::wstring strLong(400, L'9');
    EXPECT_GT(WideToDouble(strLong.c_str()), 1e250); // cut to 259 digits, still read

    // Angles are in radians: pi/2, pi and pi/4.
    EXPECT_FLOAT_EQ(1.0f, SinF(1.5707963f));
    EXPECT_FLOAT_EQ(-1.0f, CosF(3.14159265f));
    EXPECT_FLOAT_EQ(1.0f, TanF(0.78539816f));
    EXPECT_FLOAT_EQ(0.78539816f, AtanF(1.0f));
}
