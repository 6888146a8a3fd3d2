// CMessageBox: layout, buttons under the stylus, fade and bounce, closing, the kinds without
// buttons, and the backdrop's part of the screen copy.
#include <cmath>

#include "engine/gles/C3DObject.h"
#include "tests/ui/DialogFixture.h"

namespace
{
const wchar_t szFirst[] = L"Do you really want to end";
const wchar_t szSecond[] = L"the game in progress?";

struct MessageBoxTest : DialogTest
{
    std::unique_ptr<CMessageBox> box;
    void SetUp() override
    {
        DialogTest::SetUp();
        box.reset(new CMessageBox(scene.ctx.get(), &scene.engine));
        ASSERT_EQ(K_OK, box->Load(&textures));
    }
    void TearDown() override
    {
        if (box)
            box->Unload();
        DialogTest::TearDown();
    }
    // The game's question: kind 1, "YES" and "NO", landscape, 15-point text.
    void ShowQuestion()
    {
        box->Show(szFirst, szSecond, 1, font.get(), 8, 0xBFFFFF00, 15, 15, &g_aszTestLabels[1]);
    }
    void OpenFully()
    {
        ASSERT_EQ(K_OK, box->Open());
        SetStep(0.5f);
        box->Update();
        box->Update();
        ASSERT_EQ(1.0f, box->GetProgress());
    }
    // Down coordinate of button i (box layout with 15-point text).
    float ButtonDown(int i) const
    {
        const float c = 15, h = 15; // every label and line is one line high
        const float y1 = h / 2 - box->GetBoxHeight() / 2 + c + box->GetCorner();
        const float y2 = y1 + h + c;
        return y2 + h + 2 * c + i * (h + 2 * c);
    }
};
} // namespace

TEST_F(MessageBoxTest, KindOneBoxSize)
{
    ShowQuestion();
    const float s = 15;
    const float h1 = Measure(szFirst, s, 1), h2 = Measure(szSecond, s, 1);
    const float hL0 = Measure(L"YES", s, 1), hL1 = Measure(L"NO", s, 1);
    EXPECT_FLOAT_EQ(9 * 15 + h1 + h2 + hL0 + hL1, box->GetBoxHeight());
    const float w = std::max(Measure(szFirst, s, 0), Measure(szSecond, s, 0)) + 2 * s;
    EXPECT_FLOAT_EQ(2 * s + w, box->GetBoxWidth());
    EXPECT_FLOAT_EQ(15, box->GetCorner());
    EXPECT_EQ(1, box->GetKind());
    EXPECT_EQ(MSGBOX_NONE_PRESSED, box->GetPressed());
}

// The frame's nine quads tile the box: corners k wide, turned a quarter in landscape, no centre.
TEST_F(MessageBoxTest, FrameQuadsTileTheBox)
{
    box->Show(szFirst, szSecond, 1, font.get(), 0, 0x80FFFF00, 15, 20, nullptr);
    const float BW = box->GetBoxWidth(), BH = box->GetBoxHeight(), k = box->GetCorner();
    EXPECT_FLOAT_EQ(20, k);
    C3DObject *pFrame = box->GetFrame();
    float p[3];
    pFrame->GetVertexPosition(p, 0); // upper-left, top-left corner
    EXPECT_FLOAT_EQ(-BW / 2, p[0]);
    EXPECT_FLOAT_EQ(-BH / 2, p[1]);
    pFrame->GetVertexPosition(p, 4 * 4 + 3); // body, bottom-right corner
    EXPECT_FLOAT_EQ(BW / 2 - k, p[0]);
    EXPECT_FLOAT_EQ(BH / 2 - k, p[1]);
    EXPECT_EQ(0x00FFFFFFu, pFrame->GetVertexColor(0)) << "white, hidden until the box opens";
    float uv[2];
    pFrame->GetVertexTexCoord(uv, 4 * 8 + 1);
    EXPECT_EQ(1.0f, uv[0]);
    EXPECT_EQ(0.0f, uv[1]);

    box->Show(szFirst, szSecond, 1, font.get(), 8, 0x80FFFF00, 15, 20, nullptr);
    pFrame->GetVertexPosition(p, 0); // landscape: (across, down) -> (down, -across)
    EXPECT_FLOAT_EQ(-BH / 2, p[0]);
    EXPECT_FLOAT_EQ(BW / 2, p[1]);
    // The button strip's vertices are screen points: they include the centre.
    box->GetButtonStrip()->GetVertexPosition(p, 0);
    EXPECT_FLOAT_EQ(SCENE_WIDTH / 2.0f - (2 * 20 + 20) / 2.0f, p[0]);
    EXPECT_FLOAT_EQ(SCENE_HEIGHT / 2.0f + (BW - k) / 2, p[1]);
}

TEST_F(MessageBoxTest, StylusSlidesOffAndOntoButtons)
{
    ShowQuestion();
    OpenFully();
    struct
    {
        float fAcross, fDown;
        bool bDown;
        uint8_t byPressed;
    } aSteps[] = {
        {0, ButtonDown(0), true, 0},       // held on YES
        {0, ButtonDown(1) + 40, true, 255}, // slid off both
        {0, ButtonDown(1), true, 1},       // onto NO while held
        {0, ButtonDown(0), true, 0},       // back onto YES
        {box->GetBoxWidth() / 2, ButtonDown(0), true, 255}, // off the side
        {0, ButtonDown(1), false, 255},    // a stylus that is not held selects nothing
    };
    for (size_t i = 0; i < sizeof(aSteps) / sizeof(aSteps[0]); ++i)
    {
        StylusAt(aSteps[i].fAcross, aSteps[i].fDown, true, aSteps[i].bDown);
        box->Update();
        EXPECT_EQ(aSteps[i].byPressed, box->GetPressed()) << "step " << i;
    }
    // Released on the button, the press stays: the caller closes the box on it.
    StylusAt(0, ButtonDown(1), true, true);
    box->Update();
    StylusAt(0, ButtonDown(1), true, false);
    box->Update();
    EXPECT_EQ(1, box->GetPressed());
    box->Draw();
    EXPECT_NE(0u, box->GetButtonStrip()->m_dwRenderFlags & 0x2) << "the last button drawn is the pressed one: lit";
}

TEST_F(MessageBoxTest, TapWhileClosingChangesNothing)
{
    ShowQuestion();
    OpenFully();
    StylusAt(0, ButtonDown(0), true, true);
    box->Update();
    ASSERT_EQ(0, box->GetPressed());
    box->Close();
    for (float fDown : {ButtonDown(1), ButtonDown(1) + 40})
    {
        StylusAt(0, fDown, true, true);
        box->Update();
        EXPECT_EQ(0, box->GetPressed());
    }
    // A new opening forgets the press.
    box->Open();
    EXPECT_EQ(MSGBOX_NONE_PRESSED, box->GetPressed());
}

TEST_F(MessageBoxTest, FadesInAndOutAndFinishesOnlyAtZero)
{
    ShowQuestion();
    ASSERT_EQ(K_OK, box->Open());
    EXPECT_EQ(0u, box->GetButtonStrip()->GetVertexColor(0) >> 24) << "Show hides everything";
    SetStep(0.25f);
    box->Update();
    EXPECT_FLOAT_EQ(0.25f, box->GetProgress());
    EXPECT_EQ(0xBFu, box->GetFrame()->GetVertexColor(0) >> 24) << "the frame is opaque at once";
    EXPECT_EQ(63u, box->GetButtonStrip()->GetVertexColor(0) >> 24);
    EXPECT_EQ(63u, box->GetBackground()->GetVertexColor(0) >> 24);
    for (int i = 0; i < 4; ++i)
        box->Update();
    EXPECT_EQ(1.0f, box->GetProgress());
    EXPECT_EQ(0xBFu, box->GetButtonStrip()->GetVertexColor(0) >> 24) << "never above the colour's alpha";
    EXPECT_EQ(0, box->IsFinished());

    box->Close();
    SetStep(0.4f);
    const float afProgress[] = {0.6f, 0.2f, 0.0f};
    for (float f : afProgress)
    {
        box->Update();
        EXPECT_NEAR(f, box->GetProgress(), 1e-6f);
        EXPECT_EQ(f == 0.0f ? 1 : 0, box->IsFinished()) << f;
        EXPECT_EQ((uint32_t)(int)(box->GetProgress() * 255), box->GetFrame()->GetVertexColor(0) >> 24);
    }
}

TEST_F(MessageBoxTest, BounceConstants)
{
    const struct
    {
        float p, f;
    } aCases[] = {{0, 0}, {0.2f, 0.3025f}, {1 / 2.75f, 1.0f}, {0.5f, 0.765625f}, {0.8f, 0.94f}, {0.95f, 0.9846f}, {1, 1}};
    for (const auto &c : aCases)
        EXPECT_NEAR(c.f, CMessageBox::Bounce(c.p), 2e-4f) << c.p;
    // The frame is scaled by it while opening, not while closing.
    ShowQuestion();
    box->Open();
    SetStep(0.2f);
    box->Update();
    box->Draw();
    EXPECT_NEAR(0.3025f, box->GetFrame()->m_pMatrix[0], 1e-4f);
    EXPECT_FLOAT_EQ(SCENE_WIDTH / 2.0f, box->GetFrame()->m_pMatrix[12]);
    box->Close();
    box->Draw();
    EXPECT_EQ(1.0f, box->GetFrame()->m_pMatrix[0]);
}

// A kind above 3 keeps the previous size and draws only the backdrop, background and frame.
TEST_F(MessageBoxTest, KindAboveThreeDrawsNoTextAndNoButtons)
{
    ShowQuestion();
    OpenFully();
    const float BW = box->GetBoxWidth(), BH = box->GetBoxHeight();
    scene.ctx->m_dwPrimitivesDrawn = 0;
    box->Draw();
    EXPECT_GT(scene.ctx->m_dwPrimitivesDrawn, 22u);

    // A taller line: the size stays, the corner follows the new line height.
    box->Show(L"A much longer first line than before", L"", 4, font.get(), 8, 0xBFFFFF00, 15, 20, nullptr);
    EXPECT_EQ(BW, box->GetBoxWidth());
    EXPECT_EQ(BH, box->GetBoxHeight());
    EXPECT_EQ(20.0f, box->GetCorner());
    OpenFully();
    scene.ctx->m_dwPrimitivesDrawn = 0;
    box->Draw();
    EXPECT_EQ(2u + 2u + 9u * 2u, scene.ctx->m_dwPrimitivesDrawn);
}

TEST_F(MessageBoxTest, BackdropUsesOnlyTheCopiedPart)
{
    CWorldContext c{};
    c.m_wWidth = 240;
    c.m_wHeight = 320;
    c.m_vDisplayScale[0] = c.m_vDisplayScale[1] = 1;
    struct
    {
        uint32_t dwKind;
        int32_t nOrientation;
        float afUV[8];
    } aCases[] = {
        {0x01000020, 1, {0, 0.375f, 0.9375f, 0.375f, 0, 1, 0.9375f, 1}},
        {0x01000020, 3, {0.625f, 0.0625f, 0.625f, 1, 0, 0.0625f, 0, 1}},
        {0x01000008, 1, {0, 0, 1, 0, 0, 1, 1, 1}},
        {0x00000020, 4, {1, 0, 1, 1, 0, 0, 0, 1}},
    };
    for (const auto &t : aCases)
    {
        c.m_aDevices[0].dwFlags = t.dwKind;
        c.m_nOrientation = t.nOrientation;
        float uv[8];
        CMessageBox::BackdropTexCoords(&c, uv);
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(t.afUV[i], uv[i]) << std::hex << t.dwKind << " " << t.nOrientation << " " << i;
    }
    // The loaded backdrop of the 240 x 320 scene carries the first case.
    float uv[2];
    box->GetBackdrop()->GetVertexTexCoord(uv, 1);
    EXPECT_FLOAT_EQ(0.9375f, uv[0]);
    EXPECT_FLOAT_EQ(0.375f, uv[1]);
    box->GetBackdrop()->GetVertexTexCoord(uv, 3);
    EXPECT_FLOAT_EQ(1.0f, uv[1]);
}

TEST_F(MessageBoxTest, LoadAndUnload)
{
    CMessageBox other(scene.ctx.get(), &scene.engine);
    EXPECT_EQ(K_FAIL, other.Load(nullptr));
    EXPECT_EQ(K_FAIL, CMessageBox(scene.ctx.get(), nullptr).Load(&textures));
    // Drawing a box that was never loaded does nothing.
    other.Draw();
    other.Update();

    box->Unload();
    box->Unload();
    EXPECT_EQ(nullptr, box->GetFrame());
    size_t nObjects = 0;
    for (void *p = scene.engine.m_plistObjects.GetFirst(); p; p = scene.engine.m_plistObjects.GetNext())
        ++nObjects;
    EXPECT_EQ(1u, nObjects) << "only the font's batch object is left";
}
