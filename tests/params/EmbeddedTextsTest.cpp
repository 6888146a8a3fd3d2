/*
 * Reads the two parameter texts built into the program through CParameterText and compares chosen
 * keys with the values the program relies on. One test looks at the raw bytes, the other two at
 * parsed values. A change to either text that touches a tested key has to be made here too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "params/CParameterText.h"
#include "params/EmbeddedTexts.h"

namespace
{

class EmbeddedTexts : public ::testing::Test
{
protected:
    // The test framework builds a new fixture for each test, so both readers start afresh over the
    // same global texts.
    CParameterText m_world{g_szWorldParams, g_dwWorldParamsSize};
    CParameterText m_game{g_szGameParams, g_dwGameParamsSize};

    std::wstring GameString(const wchar_t *szSection, const wchar_t *szKey)
    {
        wchar_t szOut[K_PARAM_BUFFER];
        // The result code decides, not the default "?" in the buffer, so a missing key shows up as
        // "(missing)" in the failure message.
        if (KFailed(m_game.GetString(szSection, szKey, L"?", szOut)))
            return L"(missing)";
        return szOut;
    }
};

TEST_F(EmbeddedTexts, BytesAreTheTextFiles)
{
    // Each text opens and closes with a rule of 72 slashes. The opening is 72 + 4 = 76 bytes with
    // its line end and an empty line, the closing 72 + 2 = 74.
    const std::string strSlashes(72, '/');
    for (const auto &text : {std::make_pair(g_szWorldParams, g_dwWorldParamsSize),
                             std::make_pair(g_szGameParams, g_dwGameParamsSize)})
    {
        const std::string str(text.first, text.second);
        // strlen needs a zero byte right after the counted ones, so this also pins down that the
        // array is terminated while its size leaves the terminator out.
        EXPECT_EQ(strlen(text.first), text.second); // no zero inside, none counted
        EXPECT_EQ(str.substr(0, 76), strSlashes + "\r\n\r\n");
        EXPECT_EQ(str.substr(str.size() - 74), strSlashes + "\r\n");
        EXPECT_EQ(str.find("\n\n"), std::string::npos); // CR LF throughout
    }
}

TEST_F(EmbeddedTexts, WorldValues)
{
    // Apart from the FOG lookup of VIEW_DEG_FIELD, the defaults passed here differ from the
    // expected values, so a missing key cannot pass by accident.
    EXPECT_EQ(m_world.GetByte(L"WORLD", L"COLOR_DEPTH", 16), 32);
    EXPECT_EQ(m_world.GetLong(L"LIGHT", L"LIGHT_1_TYPE", 0), 1);
    EXPECT_EQ(m_world.GetLong(L"GAMMA_CORRECTION", L"GAMMA_INITIAL", 0), 128);
    EXPECT_EQ(m_world.GetFloat(L"WORLD", L"VIEW_DEG_FIELD", 0.0f), 45.0f);
    // The key stands in the text, but not from the FOG header onwards, so the default 33 comes
    // back instead of the 45 found through WORLD.
    EXPECT_EQ(m_world.GetFloat(L"FOG", L"VIEW_DEG_FIELD", 33.0f), 33.0f);
    EXPECT_EQ(m_world.GetFloat(L"CAMERA", L"VIEW_NEAR_DISTANCE_SCREEN", 0.0f), -1000.0f);
    EXPECT_EQ(m_world.GetFloat(L"LIGHT", L"LIGHT_1_POS_Z", 0.0f), -5000.0f);
    EXPECT_EQ(m_world.GetFloat(L"LIGHT", L"LIGHT_1_AMBIENT", 0.0f), 0.03f);
    EXPECT_EQ(m_world.GetFloat(L"LIGHT", L"LIGHT_2_DIFFUSE", 0.0f), 0.04f);
    EXPECT_EQ(m_world.GetBool(L"LIGHT", L"LIGHT_2_ENABLE", 1), 0);
    // The tab-aligned fog keys.
    EXPECT_EQ(m_world.GetBool(L"FOG", L"FOG_ENABLE", 1), 0);
    EXPECT_EQ(m_world.GetFloat(L"FOG", L"FOG_START", 0.0f), 1000.0f);
    EXPECT_EQ(m_world.GetFloat(L"FOG", L"FOG_END", 0.0f), 2000.0f);
    EXPECT_EQ(m_world.GetByte(L"FOG", L"FOG_COLOR_R", 0), 212);
    EXPECT_EQ(m_world.GetByte(L"WIREFRAME", L"WIREFRAME_COLOR_G", 0), 150);
    EXPECT_EQ(m_world.GetByte(L"TEXT", L"COLOR_TEXT_B", 0), 255);
    EXPECT_EQ(m_world.GetFloat(L"POINT_SPRITE", L"MAX_SIZE", 0.0f), 7.0f);
    EXPECT_EQ(m_world.GetBool(L"STENCIL_SHADOW", L"SHOW_CONSTRUCT", 1), 0);
    // Key and section share one name; the header line itself must not be taken for the key.
    EXPECT_EQ(m_world.GetBool(L"STENCIL_SHADOW", L"STENCIL_SHADOW", 0), 1);
    EXPECT_EQ(m_world.GetLong(L"STENCIL_SHADOW", L"SHADOW_COLOR_FACTOR", 0), 30);
    // The text is read-only: the write is refused and the next read still gives 800.
    EXPECT_EQ(m_world.SetLong(L"WORLD", L"WIDTH", 640), K_FAIL);
    EXPECT_EQ(m_world.GetLong(L"WORLD", L"WIDTH", 0), 800);
}

TEST_F(EmbeddedTexts, GameValues)
{
    EXPECT_EQ(GameString(L"PATH", L"DATA_PATH"), L"./Data/");
    EXPECT_EQ(GameString(L"SOUNDS", L"AFRICAN_MUSIC_FILE_NAME"), L"AfricanFields.m4a");
    EXPECT_EQ(m_game.GetFloat(L"CAMERA", L"SPEED_FACTOR", 0.0f), 0.0006f);
    EXPECT_EQ(GameString(L"GENERAL", L"TOUCH_TEXTURE_FILE_NAME"), L"touch.png");
    EXPECT_EQ(GameString(L"GENERAL", L"BG_5_TEXTURE_FILE_NAME"), L"background.5.jpg");
    EXPECT_EQ(GameString(L"GENERAL", L"GRAIN_1_TEXTURE_FILE_NAME"), L"grainset.1.png");
    EXPECT_EQ(GameString(L"GENERAL", L"GRAIN_H12_TEXTURE_FILE_NAME"), L"grainset.h12.png");
    EXPECT_EQ(GameString(L"GENERAL", L"ARROW_RETURN_TEXTURE_FILE_NAME"), L"arrow.return.png");
    EXPECT_EQ(GameString(L"MESSAGE_BOX", L"DLG_LOWER_RIGHT_TEXTURE_FILE_NAME"), L"dlg_bottom_right.png");
    EXPECT_EQ(GameString(L"MESSAGE_BOX", L"DLG_BLANK_TEXTURE_FILE_NAME"), L"blank.png");
    EXPECT_EQ(GameString(L"SOUNDS", L"DROP_GRAINS_6_SOUND_FILE_NAME"), L"drop.grains.06.wav");
    wchar_t szOut[K_PARAM_BUFFER];
    // The prefix is joined to the value as it stands, with no separator added, so it has to bring
    // its own slash.
    EXPECT_EQ(m_game.GetPrefixedString(L"SOUNDS", L"WIN_SOUND_FILE_NAME", L"", szOut, 0, L"/x/Data/"), K_OK);
    EXPECT_STREQ(szOut, L"/x/Data/win.wav");
}

} // namespace
