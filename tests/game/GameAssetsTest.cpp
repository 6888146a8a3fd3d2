// The game's load and unload: what a missing key or picture does, the logical screen at every
// device size, damaged stored files, and a clean engine after a normal game.
#include <filesystem>
#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/C3DEngine.h"
#include "engine/gles/C3DTextureGLES.h"
#include "tests/game/GameFixture.h"

namespace fs = std::filesystem;

// One way for the load to fail: the key taken out of the game text, and the text the log must then
// contain.
struct SMissingKey
{
    const char *szName;
    const char *szKey;
    const char *szLogLine; // null: fails without a line
};

// CGameFixture is a plain fixture, so the parameter comes in through WithParamInterface beside it.
class GameMissingKeys : public CGameFixture, public ::testing::WithParamInterface<SMissingKey>
{
};

TEST_P(GameMissingKeys, LoadFailsWithItsLogLine)
{
    const SMissingKey &c = GetParam();
    EXPECT_NE(K_OK, StartWorld(GameTextWithout(c.szKey)));
    const std::string strLog = ReadLog();
    // Without an expected line the log must not hold the word "failed" at all, so a load that
    // starts reporting this case breaks the test too.
    if (c.szLogLine)
        EXPECT_NE(std::string::npos, strLog.find(c.szLogLine)) << strLog;
    else
        EXPECT_EQ(std::string::npos, strLog.find("failed")) << strLog;
}

// The generator uses szName because gtest allows only letters and digits in a test name, and the
// keys contain underscores. The effect's line ends at the opening quote, so it matches whatever
// file name follows.
INSTANTIATE_TEST_SUITE_P(
    Keys, GameMissingKeys,
    ::testing::Values(SMissingKey{"Background", "BG_3_TEXTURE_FILE_NAME", nullptr},
                      SMissingKey{"Seeds", "GRAIN_H7_TEXTURE_FILE_NAME",
                                  "# LoadTextureFromParam::LoadTextureFromPacker failed! (\"\")\n"},
                      SMissingKey{"Photo", "PLACE_2_TEXTURE_FILE_NAME",
                                  "# LoadTextureFromParam::LoadTextureFromPacker failed! (\"\")\n"},
                      SMissingKey{"Effect", "TAKE_GRAINS_2_SOUND_FILE_NAME",
                                  "# CKaltoWorld::Load::LoadAudioFromFile failed! (\""}),
    [](const ::testing::TestParamInfo<SMissingKey> &info) { return std::string(info.param.szName); });

TEST_F(CGameFixture, APictureMissingFromThePackIsNamedInTheLog)
{
    // The key is taken out before it is added again, so the appended line is its only value. The
    // key is then present and just the picture is missing, which is why the log must give the
    // name.
    std::string strText = GameTextWithout("ARROW_LEFT_TEXTURE_FILE_NAME");
    strText += "[GENERAL]\nARROW_LEFT_TEXTURE_FILE_NAME = arrow.nowhere.png\n";
    EXPECT_NE(K_OK, StartWorld(strText));
    EXPECT_NE(std::string::npos,
              ReadLog().find("# LoadTextureFromParam::LoadTextureFromPacker failed! (\"arrow.nowhere.png\")\n"));
}

TEST_F(CGameFixture, TheTouchMarkerPictureUsesTheObjectLoaderLine)
{
    // The same replacement as for the arrow, but this picture goes through another loader, whose
    // own prefix must appear in the log.
    std::string strText = GameTextWithout("TOUCH_TEXTURE_FILE_NAME");
    strText += "[GENERAL]\nTOUCH_TEXTURE_FILE_NAME = none.png\n";
    EXPECT_NE(K_OK, StartWorld(strText));
    EXPECT_NE(std::string::npos,
              ReadLog().find("# Load3DObjectTextureFromParam::LoadTextureFromPacker failed! (\"none.png\")\n"));
}

TEST_F(CGameFixture, KeysWithDefaultsMayBeMissing)
{
    // The dialog pictures, the arrows and the win sound have defaults that the pack holds.
    std::string strText = GameTextWithout("DLG_BODY_TEXTURE_FILE_NAME");
    strText = strText.substr(0, strText.find("ARROW_STOP")) + strText.substr(strText.find("ARROW_LEFT"));
    ASSERT_EQ(K_OK, StartWorld(strText));
    // Nor does the game text name the music: its default is the generated piece.
    EXPECT_TRUE(m_pWorld->IsMusicAvailable());
}

TEST_F(CGameFixture, ANormalGameLeavesNothingForTheEngineToRelease)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(true, 0, 3);
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    Tap(Taps::BOARD_STOP[0], Taps::BOARD_STOP[1]);
    Answer(1);
    StopWorld();
    const std::string strLog = ReadLog();
    EXPECT_EQ(std::string::npos, strLog.find("leaks")) << strLog;
    EXPECT_EQ(std::string::npos, strLog.find("failed")) << strLog;
}

// Start-up shows its first frame without decoding the pictures that frame does not draw: they
// wait in the pack until drawn, or until the first frame has been shown.
TEST_F(CGameFixture, PicturesTheFirstFrameDoesNotDrawWaitUntilItIsShown)
{
    ASSERT_EQ(K_OK, StartWorld());
    struct SCount
    {
        int nUploaded = 0, nWaiting = 0;
    };
    auto count = [&] {
        SCount n;
        C3DRefList &list = m_pWorld->Get3DEngine()->m_plistTextures;
        for (void *p = list.GetFirst(); p; p = list.GetNext())
        {
            const C3DTextureGLES *t = static_cast<const C3DTextureGLES *>(p);
            if (!t->m_szName[0]) // the font's atlas, the boxes' copies
                continue;
            n.nUploaded += t->m_bPending ? 0 : 1;
            n.nWaiting += t->m_bPending ? 1 : 0;
        }
        return n;
    };
    const SCount loaded = count();
    EXPECT_EQ(0, loaded.nUploaded);
    EXPECT_GT(loaded.nWaiting, 40);
    // The hidden frames before the window is shown draw the menu: its pictures only.
    ASSERT_EQ(K_OK, m_pWorld->PrepareFrames());
    const SCount drawn = count();
    EXPECT_GT(drawn.nUploaded, 0);
    EXPECT_LT(drawn.nUploaded, 8);
    // Once a frame is shown, every picture.
    Frames(1);
    EXPECT_EQ(0, count().nWaiting);
    EXPECT_EQ(loaded.nWaiting, count().nUploaded);
    // A picture loaded from here on is uploaded at once.
    C3DTexture *pLater = m_pWorld->Get3DEngine()->CreateTexture(0, 0);
    CWorldContext *c = m_pWorld->GetContext();
    ASSERT_EQ(K_OK, c->m_pfnPackLookup(L"blank.png", &c->m_PackEntry));
    ASSERT_EQ(K_OK, pLater->LoadTextureFromPacker(&c->m_PackEntry, 0));
    EXPECT_FALSE(static_cast<C3DTextureGLES *>(pLater)->m_bPending);
    EXPECT_GT(pLater->m_wWidth, 0);
    m_pWorld->Get3DEngine()->DeleteTexture(pLater);
}

TEST_F(CGameFixture, DamagedStoredFilesGiveTheDefaults)
{
    {
        std::ofstream(m_dir / "Kalto.options", std::ios::binary) << "\x02garbage";
        std::ofstream(m_dir / "Kalto.high.score", std::ios::binary) << "\x03short";
        std::ofstream(m_dir / "Kalto.savegame", std::ios::binary) << "\x01\x00";
    }
    ASSERT_EQ(K_OK, StartWorld());
    Frames(2);
    EXPECT_FLOAT_EQ(0.5f, m_pWorld->Options().fMusicVolume);
    EXPECT_STREQ(L"AAA", Rules().HighScores()[0].szName);
    EXPECT_EQ(KALTO_DIALOG_NONE, m_pWorld->GetDialog());
    StopWorld();
    // Written back whole.
    EXPECT_EQ(241u, fs::file_size(m_dir / "Kalto.high.score"));
    EXPECT_EQ(5u, fs::file_size(m_dir / "Kalto.options"));
}

namespace
{
// What the world makes of the window pixel (px, py): its context set up as the game's load does
// for a window of w x h pixels (landscape when wider than high).
void StylusAt(int w, int h, int px, int py, float *pX, float *pY)
{
    CWorld world;
    CWorldContext *c = world.GetContext();
    const bool bLandscape = w > h;
    const uint32_t dwFirst = (uint32_t)(bLandscape ? h : w), dwSecond = (uint32_t)(bLandscape ? w : h);
    c->m_vDisplayScale[0] = (float)dwFirst / 320.0f;
    c->m_vDisplayScale[1] = (float)dwSecond / 480.0f;
    c->m_wWidth = (uint16_t)CKaltoWorld::LogicalSize(dwFirst, c->m_vDisplayScale[0]);
    c->m_wHeight = (uint16_t)CKaltoWorld::LogicalSize(dwSecond, c->m_vDisplayScale[1]);
    c->m_nOrientation = bLandscape ? 4 : 1;
    SMessage msg = {nullptr, 0x200 /* mouse move */, 0, (uint32_t)px | ((uint32_t)py << 16), {0, 0, 0}};
    world.OnMessage(msg);
    *pX = c->m_pInput->fStylusX;
    *pY = c->m_pInput->fStylusY;
}
} // namespace

TEST(LogicalScreen, TheWindowsCornersMapToTheLogicalCorners)
{
    const int aSizes[][2] = {{240, 320}, {480, 320},  {720, 480},   {800, 600},  {960, 640},
                             {1024, 768}, {1280, 720}, {1366, 768}, {1920, 1080}, {2560, 1440}};
    for (const auto &size : aSizes)
        for (int turn = 0; turn < 2; ++turn)
        {
            // The second turn swaps the sides, so each size is tried both as a landscape and as a
            // portrait window.
            const int w = turn ? size[1] : size[0], h = turn ? size[0] : size[1];
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            const bool bLandscape = w > h;
            for (int cx = 0; cx < 2; ++cx)
                for (int cy = 0; cy < 2; ++cy)
                {
                    float x = 0, y = 0;
                    // The last pixel is w - 1, not w, so the far corners fall slightly short of
                    // the logical edge; the tolerance below allows for that.
                    StylusAt(w, h, cx ? w - 1 : 0, cy ? h - 1 : 0, &x, &y);
                    // The landscape window shows the portrait screen turned: its left edge is
                    // the logical bottom, its top edge the logical left.
                    const float fExpectedX = bLandscape ? (cy ? 320.0f : 0.0f) : (cx ? 320.0f : 0.0f);
                    // In landscape the window's x runs against the logical y: in a 1280 x 720
                    // window, pixel (0, 0) belongs near (0, 480) and pixel (1279, 0) near (0, 0).
                    const float fExpectedY = bLandscape ? (cx ? 0.0f : 480.0f) : (cy ? 480.0f : 0.0f);
                    // These bounds have no tolerance: a position may fall short of an edge but
                    // must not pass it.
                    EXPECT_GE(x, 0.0f);
                    EXPECT_LE(x, 320.0f);
                    EXPECT_GE(y, 0.0f);
                    EXPECT_LE(y, 480.0f);
                    // Within a point, or within a pixel where one pixel spans more than a point.
                    const float fPoint = std::ceil(std::max({1.0f, 320.0f / (float)std::min(w, h),
                                                             480.0f / (float)std::max(w, h)}));
                    // At 240 x 320 a pixel spans up to 480 / 320 = 1.5 points, which rounds up to
                    // a tolerance of 2; at 1280 x 720 it spans less than one, so the tolerance is
                    // 1.
                    EXPECT_NEAR(fExpectedX, x, fPoint) << cx << cy;
                    EXPECT_NEAR(fExpectedY, y, fPoint) << cx << cy;
                }
        }
}

TEST(LogicalScreen, IsExactlyThreeHundredTwentyByFourHundredEightyAtEverySize)
{
    const int aSizes[][2] = {{240, 320}, {480, 320},  {720, 480},   {800, 600},   {960, 640},   {1024, 768},
                             {1280, 720}, {1366, 768}, {1920, 1080}, {2560, 1440}, {1600, 900}, {1280, 1024}};
    for (const auto &size : aSizes)
        for (int turn = 0; turn < 2; ++turn)
        {
            // The world is loaded with the size in the screen's portrait orientation.
            const uint32_t w = (uint32_t)std::min(size[0], size[1]), h = (uint32_t)std::max(size[0], size[1]);
            (void)turn;
            // The scale is a rounded float, so dividing the size by it can land a hair under 320
            // or 480. Plain truncation would then give 319 or 479, and the comparisons are
            // therefore exact.
            const float fScaleX = (float)w / 320.0f, fScaleY = (float)h / 480.0f;
            EXPECT_EQ(320u, CKaltoWorld::LogicalSize(w, fScaleX)) << w << "x" << h;
            EXPECT_EQ(480u, CKaltoWorld::LogicalSize(h, fScaleY)) << w << "x" << h;
        }
    // Runs each side length from 100 to 4000 against both axes, since the rounding error differs
    // from one length to the next.
    for (uint32_t d = 100; d <= 4000; ++d)
    {
        // ASSERT ends the sweep at the first bad length, where EXPECT could print thousands of
        // failures.
        ASSERT_EQ(320u, CKaltoWorld::LogicalSize(d, (float)d / 320.0f)) << d;
        ASSERT_EQ(480u, CKaltoWorld::LogicalSize(d, (float)d / 480.0f)) << d;
    }
}
