// CMessageBoxSlider: the knob from the value, rounding to the step, the ends of the track and
// the formatted value line.
#include <cwchar>

#include "engine/gles/C3DObject.h"
#include "tests/ui/DialogFixture.h"

namespace
{
struct SliderTest : DialogTest
{
    std::unique_ptr<CMessageBoxSlider> slider;
    void SetUp() override
    {
        DialogTest::SetUp();
        slider.reset(new CMessageBoxSlider(scene.ctx.get(), &scene.engine));
        ASSERT_EQ(K_OK, slider->Load(&textures));
    }
    void TearDown() override
    {
        if (slider)
            slider->Unload();
        DialogTest::TearDown();
    }
    // The game's volume dialog: kind 0 ("OK"), landscape, 15-point text.
    void ShowVolume(float fMin, float fMax, float fStep, float fValue)
    {
        slider->SetRange(fMin, fMax, fStep);
        slider->SetValue(fValue);
        slider->Show(L"Music volume", L"volume: %.0f %%", 0, font.get(), 8, 0xBFFFFF00, 15, 15, g_aszTestLabels);
        ASSERT_EQ(K_OK, slider->Open());
        SetStep(1);
        slider->Update();
    }
    float TrackDown() const
    {
        const float c = 15, h = 15;
        const float y1 = h / 2 - slider->GetBoxHeight() / 2 + c + slider->GetCorner();
        return y1 + h + c + h + 2 * c;
    }
    std::wstring ValueLine() const { return scene.ctx->m_szText; }
};
} // namespace

TEST_F(SliderTest, ValueIsRoundedUpToTheStepAndShown)
{
    ShowVolume(0, 100, 10, 45);
    EXPECT_EQ(50.0f, slider->GetValue());
    EXPECT_EQ(1, slider->GetKind()) << "always laid out with two rows";
    const float F2 = slider->GetTravel();
    EXPECT_NEAR(2 * F2 * 0.45f - F2, slider->GetKnobPosition(), 1e-4f);
    slider->Update(); // the stylus is not held: the knob stays
    slider->Draw();
    EXPECT_EQ(50.0f, slider->GetValue());
    EXPECT_EQ(L"volume: 50 %", ValueLine());
}

// Values that are already multiples of the step stay where they are through Show and Update, so
// opening the dialog again does not creep the value up.
TEST_F(SliderTest, MultiplesOfTheStepStay)
{
    for (float f : {0.0f, 10.0f, 30.0f, 40.0f, 50.0f, 60.0f, 70.0f, 90.0f, 100.0f})
    {
        ShowVolume(0, 100, 10, f);
        slider->Update();
        slider->Draw();
        EXPECT_EQ(f, slider->GetValue()) << f;
    }
}

TEST_F(SliderTest, TrackEndsGiveTheRangeEnds)
{
    // 95 is no multiple of 10: the right end is still exactly 95.
    ShowVolume(0, 95, 10, 20);
    const float F2 = slider->GetTravel();
    // Inside the track's touch area but past the knob's travel.
    const float R = slider->GetBoxWidth() / 2 - slider->GetCorner() / 2 - 1;
    ASSERT_GT(R, F2);
    struct
    {
        float fAcross;
        float fValue;
    } aCases[] = {{R, 95}, {F2, 95}, {-R, 0}, {-F2, 0}, {0, 50}, {F2 * 0.5f, 80}};
    for (const auto &c : aCases)
    {
        StylusAt(c.fAcross, TrackDown(), true, true);
        slider->Update();
        EXPECT_EQ(0, slider->GetPressed()) << c.fAcross;
        EXPECT_EQ(c.fValue, slider->GetValue()) << c.fAcross;
        EXPECT_LE(slider->GetKnobPosition(), F2);
        EXPECT_GE(slider->GetKnobPosition(), -F2);
    }
    // Let go: the value stays; the stylus off the track no longer moves the knob.
    StylusAt(F2, TrackDown() + 200, true, true);
    slider->Update();
    EXPECT_EQ(MSGBOX_NONE_PRESSED, slider->GetPressed());
    EXPECT_EQ(80, slider->GetValue());
}

TEST_F(SliderTest, NegativeValuesRoundDown)
{
    ShowVolume(-50, 50, 10, -15);
    EXPECT_EQ(-20.0f, slider->GetValue());
}

TEST_F(SliderTest, ButtonBelowTheTrack)
{
    ShowVolume(0, 100, 10, 50);
    const float c = 15, h = 15;
    StylusAt(0, TrackDown() + h + 2 * c, true, true);
    slider->Update();
    EXPECT_EQ(1, slider->GetPressed());
    slider->Close();
    StylusAt(0, TrackDown(), true, true);
    slider->Update();
    EXPECT_EQ(1, slider->GetPressed()) << "closing: the press stays";
    EXPECT_EQ(50, slider->GetValue());
}

TEST_F(SliderTest, KnobFadesWithTheButtons)
{
    slider->SetRange(0, 100, 10);
    slider->Show(L"Music volume", L"%.0f", 0, font.get(), 8, 0xBFFFFF00, 15, 15, nullptr);
    EXPECT_EQ(0u, slider->GetKnob()->GetVertexColor(0) >> 24);
    slider->Open();
    SetStep(0.5f);
    slider->Update();
    EXPECT_EQ(127u, slider->GetKnob()->GetVertexColor(0) >> 24);
}

// The value line's text is a format given the value as a double: only one floating-point
// conversion may be in it; any other text is shown as it is.
TEST_F(SliderTest, ValueLineFormats)
{
    // A line longer than the context's text buffer keeps what fits.
    const std::wstring strLong = std::wstring(300, L'v') + L"%.0f", strLongShown(K_MAX_PATH - 1, L'v');
    const std::wstring strWideShown(K_MAX_PATH - 1, L' ');
    struct
    {
        const wchar_t *szFormat;
        bool bFormat;
        const wchar_t *szShown;
    } aCases[] = {
        {L"volume: %.0f %%", true, L"volume: 50 %"},
        {L"%5.1f", true, L" 50.0"},
        {L"%lf", true, L"50.000000"},
        {L"no value", true, L"no value"},
        {L"%ls", false, L"%ls"},
        {L"%d", false, L"%d"},
        {L"%f %f", false, L"%f %f"},
        {L"%*f", false, L"%*f"},
        {L"50%", false, L"50%"},
        {strLong.c_str(), true, strLongShown.c_str()},
        {L"%400.0f", true, strWideShown.c_str()},
    };
    for (const auto &c : aCases)
    {
        EXPECT_EQ(c.bFormat, CMessageBoxSlider::IsValueFormat(c.szFormat)) << c.szFormat;
        slider->SetRange(0, 100, 10);
        slider->SetValue(50);
        slider->Show(L"Music volume", c.szFormat, 0, font.get(), 8, 0xBFFFFF00, 15, 15, nullptr);
        wmemset(scene.ctx->m_szText, L'X', K_MAX_PATH);
        slider->Draw();
        ASSERT_LT(wcsnlen(scene.ctx->m_szText, K_MAX_PATH), (size_t)K_MAX_PATH) << c.szFormat;
        EXPECT_EQ(std::wstring(c.szShown), ValueLine()) << c.szFormat;
    }
}

TEST_F(SliderTest, UnloadGivesTheObjectsBack)
{
    slider->Unload();
    EXPECT_EQ(nullptr, slider->GetKnob());
    size_t nObjects = 0;
    for (void *p = scene.engine.m_plistObjects.GetFirst(); p; p = scene.engine.m_plistObjects.GetNext())
        ++nObjects;
    EXPECT_EQ(1u, nObjects);
}
