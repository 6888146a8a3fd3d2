/*
 * Builds the drawing state the box and slider tests start from and tears it down again. SetUp goes
 * from scene to font to textures, since the later ones need the scene's context or engine, and
 * leaves a frame begun that TearDown ends. The stylus helper turns box coordinates into screen
 * points for the next Update.
 */
#include "tests/ui/DialogFixture.h"

#include <vector>

#include "engine/text/EmbeddedFont.h"
#include "tests/support/HeadlessTest.h"

const wchar_t *const g_aszTestLabels[4] = {L"OK", L"YES", L"NO", L"CANCEL"};

namespace
{
const auto *g_pEnv = AddHeadlessEnvironment(SCENE_WIDTH, SCENE_HEIGHT);

// 4 x 4 pictures with a gradient across u and v, so that a turned or mirrored piece shows.
std::vector<uint32_t> Gradient(uint32_t dwRGB, uint8_t byAlpha)
{
    std::vector<uint32_t> px(16);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            // The weights run from 4/7 to 7/7: red 0x70 (112) gives 64 at x = 0 and 112 at x = 3.
            // Blue stays constant.
            const uint32_t r = ((dwRGB >> 16) & 0xFF) * (4 + x) / 7, g = ((dwRGB >> 8) & 0xFF) * (4 + y) / 7;
            px[y * 4 + x] = (r << 24) | (g << 16) | ((dwRGB & 0xFF) << 8) | byAlpha;
        }
    return px;
}
} // namespace

void DialogTest::SetUp()
{
    ASSERT_TRUE(scene.Load());
    font.reset(new CFontTTF(scene.ctx.get(), &scene.engine));
    ASSERT_EQ(K_OK, font->Load());
    ASSERT_EQ(K_OK, font->MakeFontTTFFromAddress(L"", g_abEmbeddedFont, g_dwEmbeddedFontSize, 32, 3));
    for (int i = 0; i < DLG_TEX_COUNT; ++i)
    {
        // The comparisons rely on the order of the DLG_TEX_ values. Pixels are RGBA, so 0x00000090
        // is translucent black.
        std::vector<uint32_t> px;
        if (i <= DLG_TEX_LOWER_RIGHT)
            px = Gradient(i == DLG_TEX_BODY ? 0x2848A0 : 0x70A0F0, i == DLG_TEX_BODY ? 0xE0 : 0xFF);
        else if (i <= DLG_TEX_BUTTON_RIGHT)
            px = Gradient(0xF0A030, 0xFF);
        else if (i == DLG_TEX_BACKGROUND)
            px.assign(16, 0x00000090);
        else
            px.assign(16, 0xFF00FFFF);
        textures.apTextures[i] = scene.MakeTexture(4, 4, px.data());
        ASSERT_NE(nullptr, textures.apTextures[i]);
    }
    ASSERT_TRUE(scene.Begin());
}

void DialogTest::TearDown()
{
    scene.End();
    // Null when SetUp stopped before creating it; gtest still runs TearDown then.
    if (font)
        font->Unload();
}

void DialogTest::StylusAt(float fAcross, float fDown, bool bLandscape, bool bDown)
{
    CWorldContext *c = scene.ctx.get();
    const float W = c->m_wWidth, H = c->m_wHeight;
    // On 240 x 320, (10, 30) becomes (150, 150) in landscape and (130, 190) in portrait.
    input.fStylusX = bLandscape ? W / 2 + fDown : W / 2 + fAcross;
    input.fStylusY = bLandscape ? H / 2 - fAcross : H / 2 + fDown;
    input.abButtonDown[0] = bDown ? 1 : 0;
    c->m_pInput = &input;
}

float DialogTest::Measure(const wchar_t *sz, float s, int nIndex) const
{
    float a[3];
    font->MeasureText(a, sz, s, s);
    return a[nIndex];
}
