// A loaded font and dialog pictures made from pixels, on a headless Mesa frame.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/text/CFontTTF.h"
#include "engine/ui/CMessageBox.h"
#include "tests/text/GLScene.h"

extern const wchar_t *const g_aszTestLabels[4];

struct DialogTest : ::testing::Test
{
    SGLScene scene;
    std::unique_ptr<CFontTTF> font;
    SMessageBoxTextures textures{};
    SWorldInput input{};   // the stylus the box reads, as a world would keep it

    void SetUp() override;
    void TearDown() override;

    // Frame time that moves the progress by t per Update.
    void SetStep(float t) { scene.ctx->m_dFrameTime = t / 100.0; }
    // The stylus at the box point (across, down) of a landscape (flags 8) or portrait box.
    void StylusAt(float fAcross, float fDown, bool bLandscape, bool bDown);
    // Label, first and second line heights as the box measures them.
    float Measure(const wchar_t *sz, float s, int nIndex) const;
};
