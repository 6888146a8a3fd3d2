// One frame of the game's question box over a drawn screen, compared with the reference
// picture beside this file. A frame that differs is written into the build folder.
#include <cstdlib>
#include <string>

#include "tests/ui/DialogFixture.h"

namespace
{
const char *const REFERENCE = KALTO_UI_REFERENCE_DIR "/messagebox_reference.png";
const char *const ACTUAL = KALTO_UI_ACTUAL_DIR "/messagebox_actual.png";

// Per channel a difference up to 12 is noise; at most 0.5 % of the pixels may differ by more.
bool CloseEnough(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, std::string *pWhy)
{
    if (a.size() != b.size())
    {
        *pWhy = "sizes differ";
        return false;
    }
    size_t nOff = 0;
    for (size_t i = 0; i < a.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            if (std::abs((int)a[i + k] - (int)b[i + k]) > 12)
            {
                ++nOff;
                break;
            }
    const size_t nPixels = a.size() / 3;
    *pWhy = std::to_string(nOff) + " of " + std::to_string(nPixels) + " pixels differ";
    return nOff * 200 <= nPixels;
}
} // namespace

TEST_F(DialogTest, MessageBoxMatchesTheReferencePicture)
{
    // The screen behind the box: a clear colour and a line of text.
    scene.ctx->m_dwClearColor = 0xFF305070;
    ASSERT_TRUE(scene.Begin());
    const float afPos[3] = {0, 30, 0};
    float afPen[3];
    font->DrawText(afPen, L"Kalto 1-2-3", afPos, 41, 0xFFFFFFFF, 28, 28, nullptr, nullptr, 0);

    CMessageBox box(scene.ctx.get(), &scene.engine);
    ASSERT_EQ(K_OK, box.Load(&textures));
    box.Show(L"End this game?", L"It is not saved.", 1, font.get(), 8, 0xBFFFFF00, 15, 15,
             &g_aszTestLabels[1]);
    ASSERT_EQ(K_OK, box.Open());
    ASSERT_EQ(K_OK, box.TakeBackdrop());
    SetStep(0.5f);
    box.Update();
    box.Update();
    // The stylus held on "YES": the pressed button is drawn lit.
    const float y1 = 7.5f - box.GetBoxHeight() / 2 + 15 + box.GetCorner();
    StylusAt(0, y1 + 30 + 45, true, true);
    box.Update();

    ASSERT_TRUE(scene.Begin());
    box.Draw();
    EXPECT_EQ(0, box.GetPressed());
    const std::vector<uint8_t> actual = scene.ReadRGB();
    box.Unload();

    int w = 0, h = 0;
    std::vector<uint8_t> expected;
    std::string strWhy = "no reference picture";
    const bool bMatch = ReadPngRGB(REFERENCE, &w, &h, &expected) && w == SCENE_WIDTH && h == SCENE_HEIGHT &&
                        CloseEnough(actual, expected, &strWhy);
    if (!bMatch)
    {
        ASSERT_TRUE(WritePngRGB(ACTUAL, SCENE_WIDTH, SCENE_HEIGHT, actual));
        FAIL() << strWhy << "; the frame drawn is " << ACTUAL << ", the reference " << REFERENCE;
    }
}
