// CWorld: driver table and choice, device enumeration, stylus mapping, Load with the world
// parameters on the real OpenGL ES engine, and the frame step.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/CAudioEngine.h"
#include "engine/gles/C3DEngineGLESDriver.h"
#include "params/CParameterText.h"
#include "params/EmbeddedTexts.h"
#include "platform/Platform.h"
#include "tests/support/HeadlessTest.h"
#include "tests/support/TempFiles.h"
#include "world/CWorld.h"

namespace
{
// The initializer runs before main, so the environment is registered before gtest starts the
// tests.
const auto *g_pHeadless = AddHeadlessEnvironment(720, 480);

// Exposes what the tests look at.
class CTestWorld : public CWorld
{
public:
    using CWorld::ChooseDrivers;
    using CWorld::m_aSelected;
    using CWorld::m_pAudioEngine;
    using CWorld::m_pMath;
    using CWorld::m_pTimer;
    using CWorld::m_Input;
    // Fills the two driver entries that the flags 0x03010020 select: renderer B by 0x01000020 and
    // audio A by 0x02010000. Call it before Load, and again after Unload, which empties the driver
    // table.
    void InstallEngines()
    {
        InstallDriver(DRIVER_RENDERER_B, SDriver{EngineGLESDescribe, EngineGLESCreate, EngineGLESDestroy});
        InstallDriver(DRIVER_AUDIO_A, SDriver{AudioEngineOSDescribe, AudioEngineOSCreate, AudioEngineOSDestroy});
    }
};

// The number is a template argument because a driver entry is a plain function pointer with no
// room for data. Writing N to dwFlags lets a test tell which driver was chosen by describing it.
template <int N> KRESULT FakeDescribe(SDeviceInfo *pInfo)
{
    swprintf(pInfo->szName, 32, L"fake %d", N);
    pInfo->dwFlags = (uint32_t)N;
    return K_OK;
}
// A null engine is enough here, since the fakes are chosen and described but not loaded.
void *FakeCreate() { return nullptr; }
void FakeDestroy(void *) {}
template <int N> SDriver Fake() { return SDriver{FakeDescribe<N>, FakeCreate, FakeDestroy}; }

// Deletes what an earlier run left, because log messages are appended and a test may compare the
// whole file.
std::string TempLog(const char *szName)
{
    std::string strPath = ::testing::TempDir() + szName;
    remove(strPath.c_str());
    return strPath;
}
} // namespace

TEST(WorldDrivers, ChoiceFromFlags)
{
    CTestWorld world;
    ASSERT_TRUE(world.InstallDriver(DRIVER_RENDERER_A, Fake<1>()));
    ASSERT_TRUE(world.InstallDriver(DRIVER_RENDERER_B, Fake<2>()));
    ASSERT_TRUE(world.InstallDriver(DRIVER_RENDERER_C, Fake<3>()));
    ASSERT_TRUE(world.InstallDriver(DRIVER_AUDIO_A, Fake<4>()));
    ASSERT_TRUE(world.InstallDriver(DRIVER_AUDIO_B, Fake<5>()));
    ASSERT_TRUE(world.InstallDriver(DRIVER_INPUT, Fake<6>()));
    ASSERT_TRUE(world.InstallDriver(DRIVER_NETWORK, Fake<7>()));
    // InstallDriver takes one driver bit and finds the table entry from it, so a combination or a
    // class bit has to be refused.
    EXPECT_FALSE(world.InstallDriver(0x00000003, Fake<8>())); // two bits: no entry
    EXPECT_FALSE(world.InstallDriver(0x02000000, Fake<8>())); // a class bit: no entry

    // The slots are renderer, audio, input and network. A slot is filled when the flags hold both
    // its class bit and a driver bit: 0x03010020 is 0x01000000 with 0x20 for renderer B, and
    // 0x02000000 with 0x00010000 for audio A. The network driver's own bit is 0x01000000, the same
    // as the renderer class bit, so 0x09000000 selects network and, with no renderer bit set,
    // leaves slot 0 empty.
    struct
    {
        uint32_t dwFlags;
        int anExpected[4]; // fake number per selected slot, 0 for none
    } aCases[] = {
        {0x03010020, {2, 4, 0, 0}}, // what the program passes
        {0x01000028, {2, 0, 0, 0}}, // B overrides A
        {0x01000060, {3, 0, 0, 0}}, // C overrides B
        {0x01000008, {1, 0, 0, 0}},
        {0x00000020, {0, 0, 0, 0}}, // no class bit
        {0x02090000, {0, 5, 0, 0}}, // audio B overrides A
        {0x00010000, {0, 0, 0, 0}},
        {0x04100000, {0, 0, 6, 0}},
        {0x08000000, {0, 0, 0, 0}}, // network needs both its bits
        {0x09000000, {0, 0, 0, 7}}, // and selects no renderer
        {0x0F190068, {3, 5, 6, 7}},
    };
    for (const auto &c : aCases)
    {
        // Clears the previous case's choice, so a slot that stays empty is seen as empty.
        memset(world.m_aSelected, 0, sizeof(world.m_aSelected));
        world.ChooseDrivers(c.dwFlags);
        for (int i = 0; i < 4; ++i)
        {
            // Stays 0 for an empty slot, which matches the 0 in the table.
            int nGot = 0;
            if (world.m_aSelected[i].pfnDescribe)
            {
                SDeviceInfo info = {};
                world.m_aSelected[i].pfnDescribe(&info);
                nGot = (int)info.dwFlags;
            }
            EXPECT_EQ(c.anExpected[i], nGot) << std::hex << "flags 0x" << c.dwFlags << " slot " << i;
        }
    }
}

TEST(WorldDrivers, EnumeratesInstalledDrivers)
{
    CTestWorld world;
    SDeviceInfo aDevices[10];
    EXPECT_EQ(0u, world.vEnumDevices(aDevices, 10, DEVICE_CLASS_ALL));

    world.InstallEngines();
    // The flags of a device join its class bit and its driver bit, and the mask filters by class.
    // The renderer comes before the audio driver.
    struct
    {
        uint32_t dwMask;
        uint32_t dwCount;
        uint32_t adwFlags[2];
    } aCases[] = {
        {DEVICE_CLASS_ALL, 2, {0x01000020, 0x02010000}},
        {DEVICE_CLASS_RENDERER, 1, {0x01000020}},
        {DEVICE_CLASS_AUDIO, 1, {0x02010000}},
        {DEVICE_CLASS_INPUT | DEVICE_CLASS_NETWORK, 0, {}},
    };
    for (const auto &c : aCases)
    {
        // A non-zero fill makes a record that was not written differ from one that was cleared.
        memset(aDevices, 0xAB, sizeof(aDevices));
        ASSERT_EQ(c.dwCount, world.vEnumDevices(aDevices, 10, c.dwMask)) << std::hex << c.dwMask;
        for (uint32_t i = 0; i < c.dwCount; ++i)
            EXPECT_EQ(c.adwFlags[i], aDevices[i].dwFlags);
        EXPECT_EQ(0u, aDevices[9].dwFlags); // every record is cleared
    }
    // Enumerates again because the last case matched no device and left the records cleared.
    world.vEnumDevices(aDevices, 10, DEVICE_CLASS_ALL);
    EXPECT_STREQ(L"OpenGLES 1.1", aDevices[0].szName);
    EXPECT_STREQ(L"Default OS Audio", aDevices[1].szName);
    // The build text is not fixed, so it is enough that it is not empty.
    EXPECT_NE(0, aDevices[1].szBuild[0]);

    // A capacity below the number of drivers fills what fits and nothing beyond.
    memset(aDevices, 0xAB, sizeof(aDevices));
    EXPECT_EQ(1u, world.vEnumDevices(aDevices, 1, DEVICE_CLASS_ALL));
    EXPECT_EQ(0x01000020u, aDevices[0].dwFlags);
    EXPECT_EQ(0xABABABABu, aDevices[1].dwFlags);
}

TEST(WorldInput, StylusMapping)
{
    CTestWorld world;
    CWorldContext *c = world.GetContext();
    ASSERT_NE(nullptr, c);
    // Orientations 1 and 2 divide each coordinate by its scale and drop the fraction: 10 / 1.5
    // gives 6. Orientations 3 and 4 turn the point: the stylus x comes from the window y, and the
    // stylus y is the height less the scaled window x, so x 300 at height 320 gives 20. The
    // fraction is dropped after the subtraction: x 719 gives 480 - 479.33 = 0.67, hence 0, where
    // cutting 479.33 first would give 1.
    struct
    {
        int32_t nOrientation;
        uint16_t wHeight;
        float fScaleX, fScaleY;
        uint32_t x, y;
        float fStylusX, fStylusY;
    } aCases[] = {
        {4, 320, 1.0f, 1.0f, 300, 10, 10.0f, 20.0f},
        {3, 320, 1.0f, 1.0f, 300, 10, 10.0f, 20.0f},
        {1, 480, 1.5f, 1.5f, 300, 10, 200.0f, 6.0f},
        {2, 480, 1.0f, 1.0f, 300, 10, 300.0f, 10.0f},
        {1, 480, 0.75f, 2.0f / 3.0f, 239, 319, 318.0f, 478.0f},
        // The 720 x 480 landscape window onto the 320 x 480 logical screen.
        {4, 480, 1.5f, 1.5f, 0, 0, 0.0f, 480.0f},
        {4, 480, 1.5f, 1.5f, 719, 479, 319.0f, 0.0f},
        {4, 480, 1.5f, 1.5f, 360, 240, 160.0f, 240.0f},
    };
    for (const auto &t : aCases)
    {
        // The context is set by hand, so the mapping is tested without Load or an engine.
        c->m_nOrientation = t.nOrientation;
        c->m_wHeight = t.wHeight;
        c->m_vDisplayScale[0] = t.fScaleX;
        c->m_vDisplayScale[1] = t.fScaleY;
        // The mouse position is packed as in Windows messages, y in the high 16 bits and x in the
        // low 16.
        SMessage msg = {nullptr, WM_MOUSEMOVE, 0, (t.y << 16) | t.x, {0, 0, 0}};
        // K_FAIL does not mean the message was ignored: the stylus position is updated all the
        // same.
        EXPECT_EQ(K_FAIL, world.OnMessage(msg));
        // An exact comparison holds because the results are whole numbers, which a float of this
        // size represents exactly.
        EXPECT_EQ(t.fStylusX, c->m_pInput->fStylusX) << t.nOrientation << ": " << t.x << "," << t.y;
        EXPECT_EQ(t.fStylusY, c->m_pInput->fStylusY) << t.nOrientation << ": " << t.x << "," << t.y;
    }
}

TEST(WorldInput, ButtonFlags)
{
    CTestWorld world;
    CWorldContext *c = world.GetContext();
    c->m_nOrientation = 1;
    c->m_wHeight = 480;
    // Sends one message at window position (10, 20) and hands back the world's answer.
    auto send = [&](uint32_t message) {
        SMessage msg = {HeadlessWindow(), message, 0, (20u << 16) | 10u, {0, 0, 0}};
        return world.OnMessage(msg);
    };
    // A release without a press is no tap.
    EXPECT_EQ(K_FAIL, send(WM_LBUTTONUP));
    EXPECT_EQ(0, c->m_pInput->abButtonReleased[0]);
    // A press sets two flags: Down is the held state, which the release clears again, and Pressed
    // marks the event until the next frame step.
    send(WM_LBUTTONDOWN);
    EXPECT_EQ(1, c->m_pInput->abButtonDown[0]);
    EXPECT_EQ(1, c->m_pInput->abButtonPressed[0]);
    EXPECT_EQ(10.0f, c->m_pInput->fStylusX);
    EXPECT_EQ(20.0f, c->m_pInput->fStylusY);
    send(WM_LBUTTONUP);
    EXPECT_EQ(0, c->m_pInput->abButtonDown[0]);
    EXPECT_EQ(1, c->m_pInput->abButtonReleased[0]);
    EXPECT_EQ(K_FAIL, send(WM_TIMER)); // the base answers every message with a failure
}

TEST(WorldLoad, DefaultsWithoutAReader)
{
    CTestWorld world;
    world.InstallEngines();
    // No SetParameters call comes first, so the values below are the ones Load falls back on. The
    // arguments after the window are width, height, colour depth, fullscreen and orientation; the
    // last holds the driver flags.
    ASSERT_EQ(K_OK, world.Load(HeadlessWindow(), 320, 480, 32, 1, 1, 0, 0x03010020));
    const CWorldContext *c = world.GetContext();
    EXPECT_NE(nullptr, world.Get3DEngine());
    EXPECT_NE(nullptr, world.m_pAudioEngine);
    // The context points to the world's own math and timer objects, not to separate ones.
    EXPECT_EQ(world.m_pMath, c->m_pMath);
    EXPECT_EQ(world.m_pTimer, c->m_pTimer);
    // Load also enumerates the devices into the context, in the order renderer, audio.
    EXPECT_STREQ(L"OpenGLES 1.1", c->m_aDevices[0].szName);
    EXPECT_STREQ(L"Default OS Audio", c->m_aDevices[1].szName);
    EXPECT_EQ(320, c->m_wWidth);
    EXPECT_EQ(480, c->m_wHeight);
    EXPECT_EQ(HeadlessWindow(), c->m_hWnd);

    EXPECT_EQ(1, c->m_Fog.bFogEnableState);
    EXPECT_EQ(1, c->m_Fog.bFogEnable);
    EXPECT_EQ(1000.0f, c->m_Fog.fFogStart);
    EXPECT_EQ(2000.0f, c->m_Fog.fFogEnd);
    EXPECT_EQ(1.0f, c->m_Fog.fFogDensity);
    EXPECT_EQ(0xFFD4DDEEu, c->m_Fog.dwFogColor);
    EXPECT_EQ(1, c->m_Fog.byTrail1);
    EXPECT_EQ(0u, c->m_Fog.dwTrail2);
    EXPECT_EQ(1, c->m_Fog.byTrail3);
    EXPECT_EQ(0xFFD4DDEEu, c->m_SavedFog.dwFogColor);
    EXPECT_EQ(0, c->m_SavedFog.byTrail1); // saved before the trailing fields are set
    EXPECT_EQ(1.0f, c->m_fViewNear);
    EXPECT_EQ(20000.0f, c->m_fViewFar);
    EXPECT_EQ(-1000.0f, c->m_fScreenNear);
    EXPECT_EQ(1000.0f, c->m_fScreenFar);
    EXPECT_EQ(45.0f, c->m_fFieldOfView);

    const SLight &l1 = c->m_aLights[0], &l2 = c->m_aLights[1];
    EXPECT_EQ(1, l1.bEnable);
    EXPECT_EQ(1, l1.bEnabled);
    EXPECT_EQ(1, l1.nType);
    EXPECT_EQ(-5000.0f, l1.fPosX);
    EXPECT_EQ(0.0f, l1.fPosY);
    EXPECT_EQ(-2000.0f, l1.fPosZ);
    EXPECT_EQ(1.0f, l1.fDiffuse);
    EXPECT_EQ(0.6f, l1.fSpecular);
    EXPECT_EQ(0.3f, l1.fAmbient);
    EXPECT_EQ(1.0f, l1.fMaterialDiffuse);
    EXPECT_EQ(12.0f, l1.fMaterialSpecular);
    EXPECT_EQ(1.0f, l1.fMaterialAmbient);
    EXPECT_EQ(1, l2.bEnable);
    EXPECT_EQ(-10000.0f, l2.fPosX);
    EXPECT_EQ(8000.0f, l2.fPosY);
    EXPECT_EQ(-10000.0f, l2.fPosZ);
    EXPECT_EQ(1.0f, l2.fMaterialSpecular);
    // The saved lights hold the same values as the live ones once Load is done.
    EXPECT_EQ(-5000.0f, c->m_aSavedLights[0].fPosX);
    EXPECT_EQ(8000.0f, c->m_aSavedLights[1].fPosY);

    EXPECT_EQ(1, c->m_bLightingEnable);
    // Each switch checked here with a Cfg twin gets the same value in both from Load.
    EXPECT_EQ(1, c->m_bLightingEnableCfg);
    EXPECT_EQ(0x00969696u, c->m_dwClearColor);
    EXPECT_EQ(0x007F7F7Fu, c->m_dwAmbientColor);
    EXPECT_EQ(1, c->m_bSpecularEnable);
    EXPECT_EQ(1, c->m_bAlphaEnable);
    EXPECT_EQ(0, c->m_bWireframe);
    EXPECT_EQ(0x00009600u, c->m_dwWireframeColor);
    EXPECT_EQ(0, c->m_bText);
    EXPECT_EQ(0x0000FFFFu, c->m_dwTextColor);
    EXPECT_EQ(128u, c->m_dwGammaInitial);
    EXPECT_EQ(0u, c->m_adwGammaCorrect[2]);
    EXPECT_EQ(0.0f, c->m_fPointSpriteMin);
    EXPECT_EQ(100.0f, c->m_fPointSpriteMax);
    EXPECT_EQ(1, c->m_bStencilShadow);
    EXPECT_EQ(1, c->m_bStencilShadowCfg);
    EXPECT_EQ(1, c->m_bDepthWrite);
    EXPECT_EQ(1, c->m_bDepthWriteCfg);
    EXPECT_EQ(1, c->m_bFurtherSwitch);
    EXPECT_EQ(1, c->m_bFurtherSwitchCfg);
    EXPECT_NE(nullptr, c->m_pEglHandles);

    // The context outlives Unload, so c can still be read below to see that the handles were
    // reset.
    EXPECT_EQ(K_OK, world.Unload());
    EXPECT_EQ(nullptr, world.Get3DEngine());
    EXPECT_EQ(nullptr, world.m_pAudioEngine);
    EXPECT_EQ(nullptr, c->m_pEglHandles);
    // Drivers are cleared: another Load needs them installed again.
    SDeviceInfo aDevices[4];
    EXPECT_EQ(0u, world.vEnumDevices(aDevices, 4, DEVICE_CLASS_ALL));
    EXPECT_EQ(K_FAIL, world.Load(HeadlessWindow(), 320, 480, 32, 1, 1, 0, 0x03010020));
    // Unload must also cope with a world whose Load failed.
    world.Unload();
}

TEST(WorldLoad, EmbeddedWorldTextAndTheSizeLine)
{
    std::string strLog = TempLog("world_load.log");
    std::wstring strLogW = Widen(strLog);
    // The worlds are given pointers to these two texts, so both are declared outside the loop and
    // outlive each world.
    CParameterText worldText(g_szWorldParams, g_dwWorldParamsSize);
    CParameterText gameText(g_szGameParams, g_dwGameParamsSize);

    // Orientation 4 logs the size turned, 320 x 480 as 480 x 320, while orientation 1 logs it as
    // passed.
    struct
    {
        uint32_t dwWidth, dwHeight;
        uint8_t byDepth, bFullscreen;
        int32_t nOrientation;
        const char *szLine;
    } aCases[] = {
        {320, 480, 32, 1, 4, "# 480 x 320 : 32 fullscreen\n"},
        {320, 480, 16, 0, 1, "# 320 x 480 : 16 windowed\n"},
    };
    for (const auto &t : aCases)
    {
        // A new world for each case, since Unload clears the drivers and the values of one case
        // must not reach the next.
        CTestWorld world;
        // Has to come before Load, which reads the parameters from these texts.
        ASSERT_EQ(K_OK, world.SetParameters(&worldText, &gameText, nullptr, nullptr, nullptr, strLogW.c_str()));
        world.InstallEngines();
        ASSERT_EQ(K_OK, world.Load(HeadlessWindow(), t.dwWidth, t.dwHeight, t.byDepth, t.bFullscreen,
                                   t.nOrientation, 0, 0x03010020));
        const CWorldContext *c = world.GetContext();
        // The values of the text in force, where they differ from the defaults.
        EXPECT_EQ(0, c->m_Fog.bFogEnable);
        EXPECT_EQ(0u, c->m_dwClearColor);
        EXPECT_EQ(0u, c->m_dwAmbientColor);
        EXPECT_EQ(1, c->m_bText);
        EXPECT_EQ(7.0f, c->m_fPointSpriteMax);
        EXPECT_EQ(1, c->m_aLights[0].nType); // the value carries a comment
        EXPECT_EQ(0.0f, c->m_aLights[0].fPosX);
        EXPECT_EQ(-5000.0f, c->m_aLights[0].fPosZ);
        EXPECT_EQ(2.0f, c->m_aLights[0].fDiffuse);
        EXPECT_EQ(0.03f, c->m_aLights[0].fAmbient);
        EXPECT_EQ(1.0f, c->m_aLights[0].fMaterialSpecular);
        EXPECT_EQ(0, c->m_aLights[1].bEnable);
        EXPECT_EQ(0.04f, c->m_aLights[1].fDiffuse);
        EXPECT_EQ(0x0000FFFFu, c->m_dwTextColor);
        EXPECT_EQ(t.byDepth, c->m_byColorDepth);
        EXPECT_EQ(t.nOrientation, c->m_nOrientation);
        world.Unload();
    }
    // Both cases append to one log, so it is read once at the end and searched for each line;
    // other messages may stand between them.
    std::string strText = ReadWholeFile(strLog);
    for (const auto &t : aCases)
        EXPECT_NE(std::string::npos, strText.find(t.szLine)) << strText;
}

TEST(WorldLoad, IncompleteDrivers)
{
    {
        // A renderer without its destroy function cannot be used.
        CTestWorld world;
        world.InstallDriver(DRIVER_RENDERER_B, SDriver{EngineGLESDescribe, EngineGLESCreate, nullptr});
        // Load fails at once instead of creating an engine that it could not destroy later.
        EXPECT_EQ(K_FAIL, world.Load(HeadlessWindow(), 320, 480, 32, 1, 1, 0, 0x01000020));
        EXPECT_EQ(nullptr, world.Get3DEngine());
        world.Unload();
    }
    {
        // An incomplete audio driver only leaves the world without audio.
        CTestWorld world;
        world.InstallDriver(DRIVER_RENDERER_B, SDriver{EngineGLESDescribe, EngineGLESCreate, EngineGLESDestroy});
        world.InstallDriver(DRIVER_AUDIO_A, SDriver{AudioEngineOSDescribe, AudioEngineOSCreate, nullptr});
        // The flags ask for audio too, yet Load succeeds: the renderer is required and the audio
        // is optional.
        EXPECT_EQ(K_OK, world.Load(HeadlessWindow(), 320, 480, 32, 1, 1, 0, 0x03010020));
        EXPECT_NE(nullptr, world.Get3DEngine());
        EXPECT_EQ(nullptr, world.m_pAudioEngine);
        world.Unload();
    }
    {
        // No renderer named by the flags.
        CTestWorld world;
        world.InstallEngines();
        // The renderer is installed, but 0x02010000 has neither its class bit nor its driver bit,
        // so it is not selected and Load has nothing to draw with.
        EXPECT_EQ(K_FAIL, world.Load(HeadlessWindow(), 320, 480, 32, 1, 1, 0, 0x02010000));
        world.Unload();
    }
}

TEST(WorldFrame, StepClearsTheFrameFlagsAndTicks)
{
    CTestWorld world;
    world.InstallEngines();
    ASSERT_EQ(K_OK, world.Load(HeadlessWindow(), 320, 480, 32, 1, 4, 0, 0x03010020));
    CWorldContext *c = world.GetContext();
    // Seed 5489 must give the first output of the reference MT19937, which shows that the world
    // uses that generator with its own state.
    world.SeedRandom(5489);
    EXPECT_EQ(3499211612u, world.Random());

    // Set through the world's m_Input and read back through the context's m_pInput, so this also
    // checks that both are the same object.
    world.m_Input.abButtonPressed[0] = world.m_Input.abButtonReleased[0] = world.m_Input.abButtonDown[0] = 1;
    // Any non-zero count would do; the step has to reset it.
    c->m_dwVerticesDrawn = 7;
    ASSERT_EQ(K_OK, world.FrameStep());
    EXPECT_EQ(0, c->m_pInput->abButtonPressed[0]);
    EXPECT_EQ(0, c->m_pInput->abButtonReleased[0]);
    EXPECT_EQ(1, c->m_pInput->abButtonDown[0]); // held across frames
    EXPECT_EQ(0u, c->m_dwVerticesDrawn);
    // The headless clock advances by one step per presented frame (to its microsecond).
    ASSERT_EQ(K_OK, world.FrameStep());
    double dStep = PlatformGetOptions().dStepMs;
    // Frame time is in thirtieths of a second: a step of 20 ms would give 0.6 and a rate of 50.
    // The tolerance of 1e-4 is about 3.3 microseconds, enough for the clock's rounding.
    EXPECT_NEAR(dStep * 30.0 / 1000.0, c->m_dFrameTime, 1e-4);
    EXPECT_NEAR(1000.0 / dStep, c->m_dFrameRate, 0.01);
    EXPECT_GT(c->m_dwStackDepthMax, 0u);
    world.Unload();
}

TEST(WorldParameters, MissingPackNamesThePath)
{
    std::string strLog = TempLog("world_pack.log");
    std::wstring strLogW = Widen(strLog);
    std::wstring strPack = Widen(::testing::TempDir() + "no/such/Kalto.res.pak");
    CTestWorld world;
    // Passing a lookup function is what makes SetParameters use the pack path; the same path with
    // a null lookup succeeds below.
    EXPECT_EQ(K_FAIL, world.SetParameters(nullptr, nullptr, nullptr, strPack.c_str(),
                                          [](const wchar_t *, SPackEntry *) { return K_FAIL; }, strLogW.c_str()));
    std::string strExpected =
        "# CWorld::SetParameters failed! (\"" + ::testing::TempDir() + "no/such/Kalto.res.pak\")\n";
    // Compares the whole file, so exactly one message may have been logged, with the full path in
    // it.
    EXPECT_EQ(strExpected, ReadWholeFile(strLog));
    // Without a pack lookup the pack is not opened at all.
    EXPECT_EQ(K_OK, world.SetParameters(nullptr, nullptr, nullptr, strPack.c_str(), nullptr, strLogW.c_str()));
}
