// Runs the real program headless in a temporary copy of its folder and checks its exit status,
// its log, its error stream and its screenshot.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "params/CParameterText.h"
#include "params/EmbeddedTexts.h"
#include "tests/support/TempFiles.h"

namespace fs = std::filesystem;

namespace
{
bool StartsWith(const std::string &s, const std::string &prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool EndsWith(const std::string &s, const std::string &suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct SRun
{
    int nStatus = -1;     // exit status, -1 when it did not exit normally
    bool bSignal = false; // ended by a signal (a crash)
    std::string strErr;
    std::string strLog;
    bool bLog = false;
};

// A fresh folder with the program and its data, as the build lays them out.
class AppRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string strTemplate = fs::canonical(::testing::TempDir()).string() + "/kalto_app_XXXXXX";
        std::vector<char> buf(strTemplate.begin(), strTemplate.end());
        buf.push_back(0);
        ASSERT_NE(nullptr, mkdtemp(buf.data()));
        m_dir = buf.data();
        fs::copy_file(KALTO_EXE, m_dir / "kalto");
        fs::copy(KALTO_DATA, m_dir / "Data", fs::copy_options::recursive);
        // A copy run by hand from the build folder leaves its stored files there: start afresh.
        for (const char *sz : {"Kalto.options", "Kalto.savegame", "Kalto.high.score"})
            fs::remove(m_dir / "Data" / sz);
        ASSERT_TRUE(fs::exists(m_dir / "Data" / "Kalto.res.pak"));
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(m_dir);
    }

    SRun Run(const std::string &strArgs, const std::string &strEnv = "")
    {
        fs::path err = m_dir / "stderr.txt";
        std::string strCommand = "cd '" + m_dir.string() + "' && " + strEnv + " ./kalto " + strArgs + " >/dev/null 2>'" +
                                 err.string() + "'";
        int n = std::system(strCommand.c_str());
        SRun run;
        if (WIFEXITED(n))
        {
            run.nStatus = WEXITSTATUS(n);
            // The shell reports a child killed by a signal as 128 + the signal.
            run.bSignal = run.nStatus > 128;
        }
        else
            run.bSignal = true;
        run.strErr = ReadWholeFile(err.string());
        run.bLog = fs::exists(m_dir / "Kalto.log");
        if (run.bLog)
            run.strLog = ReadWholeFile((m_dir / "Kalto.log").string());
        return run;
    }

    fs::path m_dir;
};

// RGB rows of a PNG file, or an empty vector.
std::vector<uint8_t> ReadPng(const fs::path &path, uint32_t *pWidth, uint32_t *pHeight)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    *pWidth = image.width;
    *pHeight = image.height;
    return pixels;
}
} // namespace

TEST_F(AppRun, HeadlessRunLogsAndShowsTheMenu)
{
    SRun run = Run("--headless --frames 120 --screenshot out.png");
    ASSERT_EQ(0, run.nStatus) << run.strErr;
    ASSERT_TRUE(run.bLog);
    const std::string &log = run.strLog;
    EXPECT_TRUE(StartsWith(log, "# STARTED...\n# RES__PACKER build\n")) << log;
    EXPECT_NE(std::string::npos, log.find("# \"Kalto (v1,004)\"\n")) << log;
    EXPECT_NE(std::string::npos, log.find("# RunApplication opening book of ")) << log;
    EXPECT_NE(std::string::npos, log.find("# C3DEngineGLES::Load... eglInitialize, versMajor=1, versMinor=")) << log;
    // The 720 x 480 window is landscape: orientation 4, the size in screen orientation.
    EXPECT_NE(std::string::npos, log.find("# 480 x 320 : 32 fullscreen\n")) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("# Stack depth max = [0-9.]+ [KMGT]?o \\([0-9]+ o\\)\n# ENDED\\.\n$")))
        << log;
    EXPECT_EQ(std::string::npos, log.find("failed")) << log;
    EXPECT_EQ(std::string::npos, log.find("leaks")) << log;
    // Every log line also went to the error stream (between the sounds a player hears).
    std::string strErr;
    std::istringstream err(run.strErr);
    for (std::string strLine; std::getline(err, strLine);)
        if (strLine.rfind("[sound] ", 0) != 0)
            strErr += strLine + "\n";
    EXPECT_NE(std::string::npos, strErr.find(log)) << run.strErr;
    EXPECT_NE(std::string::npos, run.strErr.find("[sound] AfricanFields.light.wav loop\n")) << run.strErr;

    CParameterText world(g_szWorldParams, g_dwWorldParamsSize);
    uint8_t abyClear[3] = {(uint8_t)world.GetLong(L"LIGHT", L"COLOR_CLEAR_R", 150),
                           (uint8_t)world.GetLong(L"LIGHT", L"COLOR_CLEAR_G", 150),
                           (uint8_t)world.GetLong(L"LIGHT", L"COLOR_CLEAR_B", 150)};
    uint32_t dwWidth = 0, dwHeight = 0;
    std::vector<uint8_t> pixels = ReadPng(m_dir / "out.png", &dwWidth, &dwHeight);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(720u, dwWidth);
    EXPECT_EQ(480u, dwHeight);
    // The menu's background covers the whole window: the clear colour is left only where a
    // picture happens to have it.
    size_t nClear = 0;
    for (size_t i = 0; i < pixels.size(); i += 3)
        if (pixels[i] == abyClear[0] && pixels[i + 1] == abyClear[1] && pixels[i + 2] == abyClear[2])
            ++nClear;
    EXPECT_LT(nClear, pixels.size() / 3 / 100);

    // The next run empties the log first.
    SRun second = Run("--headless --frames 1");
    ASSERT_EQ(0, second.nStatus) << second.strErr;
    EXPECT_TRUE(StartsWith(second.strLog, "# STARTED...\n")) << second.strLog;
    EXPECT_EQ(second.strLog.find("# STARTED"), second.strLog.rfind("# STARTED"));
}

TEST_F(AppRun, NoBookLeavesTheOpeningBookUnread)
{
    SRun run = Run("--headless --no-book --frames 5");
    ASSERT_EQ(0, run.nStatus) << run.strErr;
    EXPECT_NE(std::string::npos, run.strLog.find("# RunApplication no opening book: --no-book\n")) << run.strLog;
    EXPECT_EQ(std::string::npos, run.strLog.find("# RunApplication opening book of ")) << run.strLog;
}

TEST_F(AppRun, MissingPackEndsWithItsPath)
{
    fs::remove(m_dir / "Data" / "Kalto.res.pak");
    SRun run = Run("--headless --frames 10");
    EXPECT_FALSE(run.bSignal);
    EXPECT_NE(0, run.nStatus);
    std::string strLine = "# CWorld::SetParameters failed! (\"" + (m_dir / "Data" / "Kalto.res.pak").string() + "\")\n";
    EXPECT_NE(std::string::npos, run.strErr.find(strLine)) << run.strErr;
    EXPECT_EQ("# STARTED...\n# RES__PACKER build\n" + strLine, run.strLog);
}

TEST_F(AppRun, EndingsThatAreNotCrashes)
{
    std::ofstream(m_dir / "bad.txt") << "wait 2\ntap 10\n";
    std::ofstream(m_dir / "rotate.txt") << "wait 3\nrotate\n";
    struct
    {
        const char *szCase;
        std::string strArgs, strEnv;
        int nStatus;
        bool bLog;          // a log is written (the run started)
        const char *szErr;  // part of the error stream
        const char *szLog;  // part of the log
        bool bEnded;        // the log ends with the normal shutdown
    } aCases[] = {
        {"bad script line", "--headless --script bad.txt", "", 2, false, "bad.txt:2", nullptr, false},
        {"unknown option", "--headless --nonsense", "", 2, false, "--nonsense", nullptr, false},
        {"unknown test scene", "--headless --demo nothing", "", 2, false, "\"nothing\"", nullptr, false},
        {"EGL platform that does not exist", "--headless --frames 10", "EGL_PLATFORM=nowhere", 1, true,
         "[Error] Installation incorrect or insufficient memory.\n\nThe application will now exit.",
         "# pWorld->Load(0x", false},
        // The load size is the portrait one, short side first, whichever way the screen lies.
        {"EGL failure on a landscape 360 x 240 screen", "--headless --size 360x240 --frames 10",
         "EGL_PLATFORM=nowhere", 1, true, "[Error] Installation incorrect", ", 240x360:1) failed!\n", false},
        {"EGL failure on a portrait 240 x 360 screen", "--headless --size 240x360 --frames 10",
         "EGL_PLATFORM=nowhere", 1, true, "[Error] Installation incorrect", ", 240x360:1) failed!\n", false},
        // Another shape loads its picture's size: 320 x 240 holds a picture of 320 x 213.
        {"EGL failure on a landscape 320 x 240 screen", "--headless --size 320x240 --frames 10",
         "EGL_PLATFORM=nowhere", 1, true, "[Error] Installation incorrect", ", 213x320:1) failed!\n", false},
        {"screen rotation", "--headless --script rotate.txt", "", 0, true,
         "[Notice] This application will not work on a rotated screen.\nThe application will now exit.",
         "# ENDED.\n", true},
    };
    for (const auto &c : aCases)
    {
        fs::remove(m_dir / "Kalto.log");
        SRun run = Run(c.strArgs, c.strEnv);
        EXPECT_FALSE(run.bSignal) << c.szCase;
        EXPECT_EQ(c.nStatus, run.nStatus) << c.szCase << "\n" << run.strErr;
        EXPECT_EQ(c.bLog, run.bLog) << c.szCase;
        EXPECT_NE(std::string::npos, run.strErr.find(c.szErr)) << c.szCase << "\n" << run.strErr;
        if (c.szLog)
        {
            EXPECT_NE(std::string::npos, run.strLog.find(c.szLog)) << c.szCase << "\n" << run.strLog;
        }
        if (c.bEnded)
        {
            EXPECT_TRUE(EndsWith(run.strLog, "# ENDED.\n")) << c.szCase << "\n" << run.strLog;
        }
    }
}

// The language of the texts from --lang or the locale, seen in the rotated-screen notice that
// the program shows on its way out (its caption and text come from the catalogue).
TEST_F(AppRun, LangAndTheLocaleChooseTheLanguageOfTheTexts)
{
    std::ofstream(m_dir / "rotate.txt") << "wait 3\nrotate\n";
    const struct
    {
        const char *szCase;
        std::string strArgs, strEnv;
        const char *szErr;
        const char *szLog; // a line the log holds, or null for none about the language
    } aCases[] = {
        {"--lang", "--lang fr", "LANG=C.UTF-8", "[Avis] Cette application ne fonctionne pas", "texts in \"fr\""},
        {"--lang over the locale", "--lang de", "LANG=es_ES.UTF-8", "[Hinweis] Diese Anwendung", "texts in \"de\""},
        {"--lang with a locale name", "--lang pt_BR.UTF-8", "", "[Aviso] Este aplicativo", "texts in \"pt\""},
        {"--lang the game does not speak", "--lang xx", "LANG=fr_FR.UTF-8", "[Notice] This application",
         "--lang \"xx\" is not a language of the game"},
        {"LANG", "", "LANG=es_ES.UTF-8", "[Aviso] Esta aplicación", "texts in \"es\""},
        {"LANGUAGE over LANG", "", "LANG=fr_FR.UTF-8 LANGUAGE=nl:fr", "[Melding] Deze toepassing", "texts in \"nl\""},
        {"LC_ALL over LANG", "", "LANG=nl_NL.UTF-8 LC_ALL=de_DE.UTF-8", "[Hinweis]", "texts in \"de\""},
        {"the C locale", "", "LC_ALL=C LANGUAGE=fr", "[Notice] This application", nullptr},
    };
    for (const auto &c : aCases)
    {
        SRun run = Run("--headless --script rotate.txt " + c.strArgs,
                       "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " + c.strEnv);
        EXPECT_EQ(0, run.nStatus) << c.szCase << "\n" << run.strErr;
        EXPECT_NE(std::string::npos, run.strErr.find(c.szErr)) << c.szCase << "\n" << run.strErr;
        if (c.szLog)
            EXPECT_NE(std::string::npos, run.strLog.find(c.szLog)) << c.szCase << "\n" << run.strLog;
        else
            EXPECT_EQ(std::string::npos, run.strLog.find("# RunApplication texts in")) << c.szCase << "\n" << run.strLog;
    }
}

TEST_F(AppRun, MuteStartsSilent)
{
    // The menu's first button is played by key, which makes a sound unless muted.
    std::ofstream(m_dir / "keys.script") << "wait 5\nkey return\nwait 5\n";
    SRun run = Run("--headless --mute --script keys.script");
    ASSERT_EQ(0, run.nStatus) << run.strErr;
    EXPECT_EQ(std::string::npos, run.strErr.find("[sound]")) << run.strErr;
    run = Run("--headless --script keys.script");
    ASSERT_EQ(0, run.nStatus) << run.strErr;
    EXPECT_NE(std::string::npos, run.strErr.find("[sound] drop.one.grain.")) << run.strErr;
}

// One picture of every screen the menus reach and of the two questions, against references
// drawn by this program: a failing comparison leaves the picture it drew beside the reference.
// The shader path (the browser's) draws the same pictures as GLES 1.1.
class AppScreens : public AppRun, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(AppScreens, ScreensMatchTheirReferencePictures)
{
    const fs::path refs = fs::path(KALTO_SOURCE_DIR) / "tests/app/pictures";
    SRun run = Run("--headless --size 480x320 --script '" + (refs / "screens.script").string() + "'", GetParam());
    ASSERT_EQ(0, run.nStatus) << run.strErr;
    // The volume dialog from a fresh start; without its music the menu has no "Music volume".
    fs::remove(m_dir / "Data" / "Kalto.savegame");
    std::ofstream(m_dir / "volume.script") << "wait 5\ntap 285 240\nwait 60\nshot volume.png\n";
    run = Run("--headless --size 480x320 --script volume.script");
    ASSERT_EQ(0, run.nStatus) << run.strErr;
    fs::remove(m_dir / "Data" / "AfricanFields.light.wav");
    run = Run("--headless --size 480x320 --frames 5 --screenshot menu.nomusic.png");
    ASSERT_EQ(0, run.nStatus) << run.strErr;
    for (const char *szName :
         {"menu", "volume", "difficulty", "place", "rules", "highscore", "quit", "board", "endgame", "menu.nomusic"})
    {
        SCOPED_TRACE(szName);
        uint32_t w = 0, h = 0, rw = 0, rh = 0;
        std::vector<uint8_t> actual = ReadPng(m_dir / (std::string(szName) + ".png"), &w, &h);
        std::vector<uint8_t> expected = ReadPng(refs / (std::string(szName) + ".png"), &rw, &rh);
        ASSERT_FALSE(actual.empty());
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(rw, w);
        ASSERT_EQ(rh, h);
        size_t nOff = 0;
        for (size_t i = 0; i < actual.size(); ++i)
            if (std::abs((int)actual[i] - (int)expected[i]) > 8)
                ++nOff;
        const bool bSame = nOff <= actual.size() / 200;
        if (!bSame)
            fs::copy_file(m_dir / (std::string(szName) + ".png"), refs / (std::string(szName) + ".actual.png"),
                          fs::copy_options::overwrite_existing);
        EXPECT_TRUE(bSame) << nOff << " channel values differ by more than 8";
    }
}

INSTANTIATE_TEST_SUITE_P(GLPaths, AppScreens, ::testing::Values("", "KALTO_GL=es2"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(*info.param ? "Shaders" : "GLES1");
                         });

// At a size of other proportions the picture keeps its own (3:2), the largest that fits, with
// black bars beside it: the bars are black to the edge, the picture reaches its own edges where
// the scale does not divide evenly, and the round stores of the board stay round (stretched to
// the window they were 19 % wider than tall at 16:9).
TEST_F(AppRun, OtherSizesFitThePictureBetweenBars)
{
    CParameterText world(g_szWorldParams, g_dwWorldParamsSize);
    const uint8_t abyClear[3] = {(uint8_t)world.GetLong(L"LIGHT", L"COLOR_CLEAR_R", 150),
                                 (uint8_t)world.GetLong(L"LIGHT", L"COLOR_CLEAR_G", 150),
                                 (uint8_t)world.GetLong(L"LIGHT", L"COLOR_CLEAR_B", 150)};
    WriteWholeFile((m_dir / "board.txt").string(), "tap 135 240\ntap 90 200\nwait 120\nshot out.png\n");
    const struct
    {
        const char *szSize;
        bool bBoard; // the board's store measured too
    } aCases[] = {{"1024x768", false}, {"1366x768", false}, {"1280x720", true}, {"1920x1080", true}};
    for (const auto &c : aCases)
    {
        SCOPED_TRACE(c.szSize);
        fs::remove(m_dir / "Data" / "Kalto.savegame");
        SRun run = Run(std::string("--headless --size ") + c.szSize +
                       (c.bBoard ? " --script board.txt" : " --frames 3 --screenshot out.png"));
        ASSERT_EQ(0, run.nStatus) << run.strErr;
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> pixels = ReadPng(m_dir / "out.png", &w, &h);
        ASSERT_FALSE(pixels.empty());
        // The picture: 3:2, as wide or as tall as the surface, centred.
        const bool bWide = w * 2 > h * 3;
        const uint32_t pw = bWide ? (h * 3 + 1) / 2 : w, ph = bWide ? h : (w * 2 + 1) / 3;
        const uint32_t px = (w - pw) / 2, py = (h - ph) / 2;
        auto at = [&](uint32_t x, uint32_t y) { return &pixels[3 * ((size_t)y * w + x)]; };
        auto clear = [&](uint32_t x, uint32_t y) { return memcmp(at(x, y), abyClear, 3) == 0; };
        size_t nLitBar = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                if (x < px || x >= px + pw || y < py || y >= py + ph)
                    nLitBar += at(x, y)[0] + at(x, y)[1] + at(x, y)[2] > 6;
        EXPECT_EQ(nLitBar, 0u) << "bar pixels that are not black";
        // An edge row or column of the picture left to the clear colour is a strip it did not reach.
        for (uint32_t x : {px, px + pw - 1})
        {
            size_t n = 0;
            for (uint32_t y = py; y < py + ph; ++y)
                n += clear(x, y);
            EXPECT_LT(n, ph / 10) << "column " << x;
        }
        for (uint32_t y : {py, py + ph - 1})
        {
            size_t n = 0;
            for (uint32_t x = px; x < px + pw; ++x)
                n += clear(x, y);
            EXPECT_LT(n, pw / 10) << "row " << y;
        }
        if (!c.bBoard)
            continue;
        // The lower right store (at 87 %, 66 % of the picture) on the grass of the first place:
        // its wood reaches as far across as up and down.
        auto grass = [&](uint32_t x, uint32_t y) { return at(x, y)[1] > at(x, y)[0]; };
        const uint32_t cx = px + pw * 87 / 100, cy = py + ph * 66 / 100;
        ASSERT_FALSE(grass(cx, cy)) << "no store at its place";
        ASSERT_TRUE(grass(cx, py + ph * 95 / 100)) << "the board stands on another place than the grass";
        uint32_t l = cx, r = cx, t = cy, b = cy;
        while (l > px && !grass(l - 1, cy))
            --l;
        while (r + 1 < px + pw && !grass(r + 1, cy))
            ++r;
        while (t > py && !grass(cx, t - 1))
            --t;
        while (b + 1 < py + ph && !grass(cx, b + 1))
            ++b;
        const double dRatio = (double)(r - l + 1) / (double)(b - t + 1);
        EXPECT_NEAR(dRatio, 1.0, 0.06) << "the store is " << r - l + 1 << " wide and " << b - t + 1 << " tall";
    }
}

// The keyboard's focus on a menu text shows as the ring the sprites and holes have, drawn just
// before the text's first letter: yellow where, without the focus, the background is.
TEST_F(AppRun, TheFocusedMenuTextHasTheRingBeforeIt)
{
    WriteWholeFile((m_dir / "keys.txt").string(),
                   "wait 40\nshot plain.png\nkey down\nkey down\nwait 10\nshot focus.png\n");
    SRun run = Run("--headless --script keys.txt");
    ASSERT_EQ(0, run.nStatus) << run.strErr;
    // The box before "High score", the menu's third text, at 720 x 480.
    auto ringPixels = [&](const char *szShot) {
        uint32_t w = 0, h = 0;
        const std::vector<uint8_t> pixels = ReadPng(m_dir / szShot, &w, &h);
        size_t n = 0;
        for (uint32_t y = 261; y < 293 && y < h; ++y)
            for (uint32_t x = 194; x < 230 && x < w; ++x)
            {
                const uint8_t *p = &pixels[3 * ((size_t)y * w + x)];
                n += p[0] > 178 && p[1] > 178 && p[2] < 128;
            }
        return n;
    };
    EXPECT_LT(ringPixels("plain.png"), 5u);
    EXPECT_GT(ringPixels("focus.png"), 60u);
}

// Scripted keys into a game, which the end of the run saves; at the next start the restore
// question declined by N and the quit question confirmed by Y end the program before the script.
TEST_F(AppRun, ScriptedKeysPlayTheGame)
{
    WriteWholeFile((m_dir / "keys.script").string(),
                   "wait 3\nkey return\nkey return\nkey return\nwait 40\nkey 1\nwait 5\n");
    SRun run = Run("--headless --script keys.script");
    ASSERT_EQ(0, run.nStatus) << run.strErr;
    const fs::path save = m_dir / "Data" / "Kalto.savegame";
    ASSERT_TRUE(fs::exists(save));
    EXPECT_EQ(138u, fs::file_size(save));

    WriteWholeFile((m_dir / "quit.script").string(),
                   "wait 30\nkey n\nwait 40\nkey escape\nwait 30\nkey y\nwait 200\nshot never.png\n");
    run = Run("--headless --script quit.script");
    ASSERT_EQ(0, run.nStatus) << run.strErr;
    EXPECT_EQ(0u, fs::file_size(save));
    EXPECT_FALSE(fs::exists(m_dir / "never.png")) << "the quit came before the script's end";
    EXPECT_TRUE(EndsWith(run.strLog, "# ENDED.\n")) << run.strLog;
}
