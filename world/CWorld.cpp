/*
 * Owns the shared context, the engines and the input state of a running program, and drives its
 * frames. SetParameters and InstallDriver come before Load, which selects drivers, creates their
 * engines and fills the context that they share. Run then takes turns between the message queue
 * and FrameStep, which calls Update and Draw; derived worlds put their content there. Unload
 * destroys the engines through the drivers that made them and empties the driver tables, so
 * drivers must be installed again before another Load.
 */
#include "world/CWorld.h"

#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "audio/CAudioEngine.h"
#include "engine/C3DEngine.h"
#include "engine/C3DMath.h"
#include "engine/C3DView.h"
#include "engine/image/ImageDecoder.h"
#include "platform/PlatformFiles.h"
#include "params/CParameterText.h"
#include "platform/Platform.h"
#include "core/FrameTimer.h"
#include "core/Helpers.h"
#include "core/Log.h"

// Both base engines report success without doing any work.
CInputEngine::~CInputEngine() {}
KRESULT CInputEngine::Load(CWorldContext *, KWINDOW) { return K_OK; }
KRESULT CInputEngine::Unload() { return K_OK; }
CNetworkEngine::~CNetworkEngine() {}
KRESULT CNetworkEngine::Load(CWorldContext *, KWINDOW) { return K_OK; }
KRESULT CNetworkEngine::Unload() { return K_OK; }

// Turns a single driver bit into its index in m_aDrivers: the low eight bits give 0 to 7, the four
// from 0x10000 give 8 to 11, and three separate bits give 12 to 14. For example, 0x40000 is
// 0x10000 shifted by 2 and gives 10. Zero or a combination such as 0x3 equals none of them and
// gives -1.
int DriverEntry(uint32_t dwDriverBit)
{
    for (int i = 0; i < 8; ++i)
        if (dwDriverBit == (1u << i))
            return i;
    for (int i = 0; i < 4; ++i)
        if (dwDriverBit == (0x10000u << i))
            return 8 + i;
    if (dwDriverBit == 0x100000u)
        return 12;
    if (dwDriverBit == 0x200000u)
        return 13;
    if (dwDriverBit == 0x1000000u)
        return 14;
    return -1;
}

// A constructor cannot report a failed allocation: m_pContext then stays null, and SetParameters
// and Load return K_FAIL because of it.
CWorld::CWorld()
    : m_pContext(nullptr), m_p3DEngine(nullptr), m_pAudioEngine(nullptr), m_pInputEngine(nullptr),
      m_pNetworkEngine(nullptr), m_pMath(nullptr), m_pTimer(nullptr), m_szPackFile{}
{
    memset(m_aDrivers, 0, sizeof(m_aDrivers));
    memset(m_aSelected, 0, sizeof(m_aSelected));
    m_pContext = new (std::nothrow) CWorldContext;
    if (!m_pContext)
        return;
    memset(m_pContext, 0, sizeof(*m_pContext));
    // The context points at the world's own input state, so whatever OnMessage stores is visible
    // through the context at once.
    m_pContext->m_pInput = &m_Input;
    // Stack use is measured from here down.
    m_pContext->m_pStackBase = __builtin_frame_address(0);
    // TakeStylusPosition divides by these scales, so they must not stay at the zero left by the
    // memset.
    m_pContext->m_vDisplayScale[0] = m_pContext->m_vDisplayScale[1] = m_pContext->m_vDisplayScale[2] = 1.0f;
    swprintf(m_pContext->m_szBuild, 32, L"%s %s", __DATE__, __TIME__);
    m_pContext->m_dwVersion = 0x30000;
    m_pContext->m_dwErrorCode = 0;
}

// The engines are not destroyed here. Unload does that, and has to run while the context, the
// maths object and the timer still exist.
CWorld::~CWorld()
{
    delete m_pMath;
    m_pMath = nullptr;
    delete m_pTimer;
    m_pTimer = nullptr;
    if (m_pContext)
    {
        m_pContext->m_pMath = nullptr;
        m_pContext->m_pTimer = nullptr;
        // The log's path lives in the context, so this last line is written before the context is
        // deleted.
        wchar_t szSize[64];
        FormatSize(m_pContext->m_dwStackDepthMax, szSize, 64, 1024.0);
        LogMessage(m_pContext->m_szLogFile, 1, L"# Stack depth max = %ls (%u %ls)\n", szSize,
                   m_pContext->m_dwStackDepthMax, L"o");
        delete m_pContext;
        m_pContext = nullptr;
    }
}

// The parameter readers are kept as pointers, so they must live at least until Load has read them.
// The pack is optional: without a file name or a lookup function the call succeeds with no pack
// opened. If a requested pack cannot be opened the result is K_FAIL, but the readers, lookups and
// log path stay set.
KRESULT CWorld::SetParameters(CParameterText *pWorldParams, CParameterText *pGameParams,
                              PFN_ADDRESS_LOOKUP pfnAddressLookup, const wchar_t *szPackFile,
                              PFN_PACK_LOOKUP pfnPackLookup, const wchar_t *szLogFile)
{
    if (!m_pContext)
        return K_FAIL;
    m_pContext->m_pWorldParams = pWorldParams;
    m_pContext->m_pGameParams = pGameParams;
    m_pContext->m_pfnAddressLookup = pfnAddressLookup;
    m_pContext->m_pfnPackLookup = pfnPackLookup;
    if (szLogFile)
    {
        // wcsncpy writes no terminator when the source fills the whole count, so the last element
        // is set by hand. A longer path is cut.
        wcsncpy(m_pContext->m_szLogFile, szLogFile, K_MAX_PATH - 1);
        m_pContext->m_szLogFile[K_MAX_PATH - 1] = 0;
        // A picture that does not decode says why, once, in the same log.
        SetImageLogFile(m_pContext->m_szLogFile);
    }
    if (!szPackFile || !pfnPackLookup)
        return K_OK;
    // A repeated call closes the earlier pack first, otherwise its stream would be lost when the
    // new one is opened.
    if (m_pContext->m_PackEntry.pStream)
    {
        fclose(m_pContext->m_PackEntry.pStream);
        m_pContext->m_PackEntry.pStream = nullptr;
    }
    wcsncpy(m_szPackFile, szPackFile, K_MAX_PATH - 1);
    m_szPackFile[K_MAX_PATH - 1] = 0;
    // A FIFO or a device in its place would hold the start or never end.
    std::string strWhy;
    const EPlatformOpen eOpen = PlatformOpenRegular(szPackFile, &m_pContext->m_PackEntry.pStream, nullptr, &strWhy);
    if (eOpen != PLATFORM_OPENED)
    {
        // An unreadable pack gets an extra line with the reason; the general failure line below
        // follows in every case.
        if (eOpen == PLATFORM_UNREADABLE)
            LogMessage(m_pContext->m_szLogFile, 1, L"# CWorld::SetParameters the pack \"%ls\" cannot be read: %hs\n",
                       szPackFile, strWhy.c_str());
        LogMessage(m_pContext->m_szLogFile, 1, L"# CWorld::SetParameters failed! (\"%ls\")\n", szPackFile);
        return K_FAIL;
    }
    return K_OK;
}

// Copies the driver into the table. A second driver for the same bit replaces the first, and
// neither has any effect until Load makes its selection.
bool CWorld::InstallDriver(uint32_t dwDriverBit, const SDriver &driver)
{
    int n = DriverEntry(dwDriverBit);
    if (n < 0)
        return false;
    m_aDrivers[n] = driver;
    return true;
}

// Describes the installed drivers of the requested classes and returns how many entries were
// written. Slots without a driver are skipped, so the entries lie next to each other from index 0.
// Once dwCapacity is reached, further drivers are left out without a sign to the caller.
uint32_t CWorld::vEnumDevices(SDeviceInfo *pDevices, uint32_t dwCapacity, uint32_t dwClassMask)
{
    if (!pDevices)
        return 0;
    memset(pDevices, 0, sizeof(SDeviceInfo) * dwCapacity);
    uint32_t n = 0;
    auto describe = [&](uint32_t dwBit) {
        const SDriver &d = m_aDrivers[DriverEntry(dwBit)];
        if (d.pfnDescribe && n < dwCapacity)
        {
            d.pfnDescribe(&pDevices[n]);
            ++n;
        }
    };
    if (dwClassMask & DEVICE_CLASS_RENDERER)
    {
        describe(DRIVER_RENDERER_A);
        describe(DRIVER_RENDERER_B);
        describe(DRIVER_RENDERER_C);
    }
    if (dwClassMask & DEVICE_CLASS_AUDIO)
    {
        describe(DRIVER_AUDIO_A);
        describe(DRIVER_AUDIO_B);
    }
    if (dwClassMask & DEVICE_CLASS_INPUT)
        describe(DRIVER_INPUT);
    if (dwClassMask & DEVICE_CLASS_NETWORK)
        describe(DRIVER_NETWORK);
    return n;
}

// Copies the requested drivers from the table of installed ones into the selected slots. The three
// renderers share one slot and so do the two audio drivers, so the last match wins: with the bits
// of renderers A and B both set, B is used. An entry is copied even if nothing was installed
// there; Load tests it with IsComplete.
void CWorld::ChooseDrivers(uint32_t f)
{
    auto choose = [&](int nSlot, uint32_t dwMask, uint32_t dwBit) {
        // All bits of the mask must be present, so a driver bit without its class bit selects
        // nothing.
        if ((f & dwMask) == dwMask)
            m_aSelected[nSlot] = m_aDrivers[DriverEntry(dwBit)];
    };
    if (f & DEVICE_CLASS_RENDERER)
    {
        choose(SELECTED_RENDERER, DEVICE_CLASS_RENDERER | DRIVER_RENDERER_A, DRIVER_RENDERER_A);
        choose(SELECTED_RENDERER, DEVICE_CLASS_RENDERER | DRIVER_RENDERER_B, DRIVER_RENDERER_B);
        choose(SELECTED_RENDERER, DEVICE_CLASS_RENDERER | DRIVER_RENDERER_C, DRIVER_RENDERER_C);
    }
    if (f & DEVICE_CLASS_AUDIO)
    {
        choose(SELECTED_AUDIO, DEVICE_CLASS_AUDIO | DRIVER_AUDIO_A, DRIVER_AUDIO_A);
        choose(SELECTED_AUDIO, DEVICE_CLASS_AUDIO | DRIVER_AUDIO_B, DRIVER_AUDIO_B);
    }
    choose(SELECTED_INPUT, DEVICE_CLASS_INPUT | DRIVER_INPUT, DRIVER_INPUT);
    choose(SELECTED_NETWORK, DEVICE_CLASS_RENDERER | DEVICE_CLASS_NETWORK, DRIVER_NETWORK);
}

namespace
{
// Reads four keys, the prefix followed by _A, _R, _G and _B, and packs them as 0xAARRGGBB. A
// missing key keeps the default passed in for its channel: the fog's 255, 212, 221, 238 give
// 0xFFD4DDEE.
uint32_t ReadColor(CParameters *p, const wchar_t *szSection, const wchar_t *szPrefix, int32_t a, int32_t r,
                   int32_t g, int32_t b)
{
    wchar_t szKey[64];
    swprintf(szKey, 64, L"%ls_A", szPrefix);
    a = p->GetLong(szSection, szKey, a);
    swprintf(szKey, 64, L"%ls_R", szPrefix);
    r = p->GetLong(szSection, szKey, r);
    swprintf(szKey, 64, L"%ls_G", szPrefix);
    g = p->GetLong(szSection, szKey, g);
    swprintf(szKey, 64, L"%ls_B", szPrefix);
    b = p->GetLong(szSection, szKey, b);
    // Each channel keeps its own byte, so a value out of 0..255 cannot spill into the next one.
    return ((uint32_t)(a & 0xFF) << 24) | ((uint32_t)(r & 0xFF) << 16) | ((uint32_t)(g & 0xFF) << 8) |
           (uint32_t)(b & 0xFF);
}

// The tables of defaults are filled by position, so the order of these fields matters: specular
// comes before ambient, for the light as well as for the material.
struct SLightDefaults
{
    float fPosX, fPosY, fPosZ, fDiffuse, fSpecular, fAmbient, fMatDiffuse, fMatSpecular, fMatAmbient;
};

void ReadLight(CParameters *p, int n, const SLightDefaults &def, SLight &light)
{
    wchar_t szKey[64];
    // Returns the one shared buffer, so a key is good only until the next call. Each statement
    // below therefore builds one key and uses it at once.
    auto key = [&](const wchar_t *szFormat) {
        swprintf(szKey, 64, szFormat, n);
        return szKey;
    };
    light.bEnable = p->GetBool(L"LIGHT", key(L"LIGHT_%d_ENABLE"), 1);
    light.bEnabled = light.bEnable;
    light.nType = p->GetLong(L"LIGHT", key(L"LIGHT_%d_TYPE"), 1);
    light.fPosX = p->GetFloat(L"LIGHT", key(L"LIGHT_%d_POS_X"), def.fPosX);
    light.fPosY = p->GetFloat(L"LIGHT", key(L"LIGHT_%d_POS_Y"), def.fPosY);
    light.fPosZ = p->GetFloat(L"LIGHT", key(L"LIGHT_%d_POS_Z"), def.fPosZ);
    light.fDiffuse = p->GetFloat(L"LIGHT", key(L"LIGHT_%d_DIFFUSE"), def.fDiffuse);
    light.fSpecular = p->GetFloat(L"LIGHT", key(L"LIGHT_%d_SPECULAR"), def.fSpecular);
    light.fAmbient = p->GetFloat(L"LIGHT", key(L"LIGHT_%d_AMBIENT"), def.fAmbient);
    light.fMaterialDiffuse = p->GetFloat(L"LIGHT", key(L"MATERIAL_%d_DIFFUSE"), def.fMatDiffuse);
    light.fMaterialSpecular = p->GetFloat(L"LIGHT", key(L"MATERIAL_%d_SPECULAR"), def.fMatSpecular);
    light.fMaterialAmbient = p->GetFloat(L"LIGHT", key(L"MATERIAL_%d_AMBIENT"), def.fMatAmbient);
}
} // namespace

// Fills the context from the world's parameters. Several values are stored twice, once as the live
// setting and once in a Cfg or Saved copy; such pairs get the same configured value here. Load
// calls this after the engines have loaded, so whatever a derived world set in these fields before
// CWorld::Load is overwritten.
void CWorld::ReadParameters()
{
    CWorldContext *c = m_pContext;
    // Without a reader every key takes its default.
    CParameters defaults;
    CParameters *p = c->m_pWorldParams ? static_cast<CParameters *>(c->m_pWorldParams) : &defaults;

    c->m_Fog.bFogEnableState = c->m_Fog.bFogEnable = p->GetBool(L"FOG", L"FOG_ENABLE", 1);
    c->m_Fog.fFogStart = p->GetFloat(L"FOG", L"FOG_START", 1000.0f);
    c->m_Fog.fFogEnd = p->GetFloat(L"FOG", L"FOG_END", 2000.0f);
    c->m_Fog.fFogDensity = p->GetFloat(L"FOG", L"FOG_DENSITY", 1.0f);
    c->m_Fog.dwFogColor = ReadColor(p, L"FOG", L"FOG_COLOR", 255, 212, 221, 238);
    c->m_SavedFog = c->m_Fog;

    c->m_fViewNear = p->GetFloat(L"CAMERA", L"VIEW_NEAR_DISTANCE", 1.0f);
    c->m_fViewFar = p->GetFloat(L"CAMERA", L"VIEW_FAR_DISTANCE", 20000.0f);
    c->m_fScreenNear = p->GetFloat(L"CAMERA", L"VIEW_NEAR_DISTANCE_SCREEN", -1000.0f);
    c->m_fScreenFar = p->GetFloat(L"CAMERA", L"VIEW_FAR_DISTANCE_SCREEN", 1000.0f);
    c->m_fFieldOfView = p->GetFloat(L"CAMERA", L"VIEW_DEG_FIELD", 45.0f);

    static const SLightDefaults s_aLightDefaults[2] = {
        {-5000.0f, 0.0f, -2000.0f, 1.0f, 0.6f, 0.3f, 1.0f, 12.0f, 1.0f},
        {-10000.0f, 8000.0f, -10000.0f, 1.0f, 0.6f, 0.3f, 1.0f, 1.0f, 1.0f},
    };
    for (int i = 0; i < 2; ++i)
    {
        // The keys count from 1 and the array from 0: LIGHT_1_POS_X belongs to m_aLights[0].
        ReadLight(p, i + 1, s_aLightDefaults[i], c->m_aLights[i]);
        c->m_aSavedLights[i] = c->m_aLights[i];
    }

    c->m_bLightingEnable = c->m_bLightingEnableCfg = p->GetBool(L"LIGHT", L"LIGHTING_ENABLE", 1);
    c->m_dwClearColor = ReadColor(p, L"LIGHT", L"COLOR_CLEAR", 0, 150, 150, 150);
    c->m_dwAmbientColor = ReadColor(p, L"LIGHT", L"AMBIENT_COLOR", 0, 127, 127, 127);
    c->m_bSpecularEnable = c->m_bSpecularEnableCfg = p->GetBool(L"LIGHT", L"SPECULAR_ENABLE", 1);
    c->m_bAlphaEnable = c->m_bAlphaEnableCfg = p->GetBool(L"LIGHT", L"ALPHA_ENABLE", 1);

    c->m_bWireframe = p->GetBool(L"WIREFRAME", L"RENDER_WIREFRAME_ENABLE", 0);
    c->m_dwWireframeColor = ReadColor(p, L"WIREFRAME", L"WIREFRAME_COLOR", 0, 0, 150, 0);

    c->m_bText = p->GetBool(L"TEXT", L"TEXT_ENABLE", 0);
    c->m_dwTextColor = ReadColor(p, L"TEXT", L"COLOR_TEXT", 0, 0, 255, 255);

    c->m_dwGammaInitial = (uint32_t)p->GetLong(L"GAMMA_CORRECTION", L"GAMMA_INITIAL", 128);
    c->m_adwGammaCorrect[0] = (uint32_t)p->GetLong(L"GAMMA_CORRECTION", L"GAMMA_CORRECT_RED", 0);
    c->m_adwGammaCorrect[1] = (uint32_t)p->GetLong(L"GAMMA_CORRECTION", L"GAMMA_CORRECT_GREEN", 0);
    c->m_adwGammaCorrect[2] = (uint32_t)p->GetLong(L"GAMMA_CORRECTION", L"GAMMA_CORRECT_BLUE", 0);

    c->m_fPointSpriteMin = p->GetFloat(L"POINT_SPRITE", L"MIN_SIZE", 0.0f);
    c->m_fPointSpriteMax = p->GetFloat(L"POINT_SPRITE", L"MAX_SIZE", 100.0f);

    c->m_Fog.byTrail1 = 1;
    c->m_Fog.dwTrail2 = 0;
    c->m_Fog.byTrail3 = 1;
    c->m_bStencilShadow = c->m_bStencilShadowCfg = p->GetBool(L"STENCIL_SHADOW", L"STENCIL_SHADOW", 1);
    // These two switches have no key of their own and start switched on.
    c->m_bDepthWrite = c->m_bDepthWriteCfg = 1;
    c->m_bFurtherSwitch = c->m_bFurtherSwitchCfg = 1;
}

// Brings the world up in a fixed order: drivers, engine objects, maths, timer, matrices, engine
// loading, parameters, view. A failure returns at once and leaves what was already created in the
// members, so the caller still has to call Unload, as the viewer does after a failed load.
KRESULT CWorld::Load(KWINDOW hWnd, uint32_t dwWidth, uint32_t dwHeight, uint8_t byColorDepth, uint8_t bFullscreen,
                     int32_t nOrientation, uint8_t bDesktop, uint32_t dwDriverFlags)
{
    CWorldContext *c = m_pContext;
    if (!c)
        return K_FAIL;
    // The swap is for the log line only: with orientation 3, a 240 by 320 window is logged as 320
    // x 240, while the context keeps width 240 and height 320.
    bool bLandscape = nOrientation == 3 || nOrientation == 4;
    LogMessage(c->m_szLogFile, 1, L"# %u x %u : %u %ls\n", bLandscape ? dwHeight : dwWidth,
               bLandscape ? dwWidth : dwHeight, (unsigned)byColorDepth, bFullscreen ? L"fullscreen" : L"windowed");

    ChooseDrivers(dwDriverFlags);

    c->m_wWidth = (uint16_t)dwWidth;
    c->m_wHeight = (uint16_t)dwHeight;
    c->m_byColorDepth = byColorDepth;
    c->m_bFullscreen = bFullscreen;
    c->m_nOrientation = nOrientation;
    c->m_bDesktop = bDesktop;
    c->m_hWnd = hWnd;

    // The renderer is required; the other engines are optional.
    if (m_p3DEngine)
        return K_FAIL;
    const SDriver &renderer = m_aSelected[SELECTED_RENDERER];
    if (!renderer.IsComplete())
        return K_FAIL;
    if (KFailed(renderer.pfnDescribe(&c->m_aDevices[0])))
        return K_FAIL;
    // The pointer passes through void *, so a driver's create function has to convert its object
    // to C3DEngine * before returning it; otherwise this cast could yield a wrong address.
    m_p3DEngine = static_cast<C3DEngine *>(renderer.pfnCreate());
    if (!m_p3DEngine)
        return K_FAIL;

    // The selected slot number is also the index into m_aDevices. An incomplete driver is passed
    // over, but one that is complete and then fails to describe or create its engine ends the
    // load.
    for (int i = SELECTED_AUDIO; i <= SELECTED_NETWORK; ++i)
    {
        const SDriver &d = m_aSelected[i];
        if (!d.IsComplete())
            continue;
        if (KFailed(d.pfnDescribe(&c->m_aDevices[i])))
            return K_FAIL;
        void *pEngine = d.pfnCreate();
        if (!pEngine)
            return K_FAIL;
        if (i == SELECTED_AUDIO)
            m_pAudioEngine = static_cast<CAudioEngine *>(pEngine);
        else if (i == SELECTED_INPUT)
            m_pInputEngine = static_cast<CInputEngine *>(pEngine);
        else
            m_pNetworkEngine = static_cast<CNetworkEngine *>(pEngine);
    }

    // The maths object and the timer outlive Unload and are freed by the destructor, so a second
    // Load uses the same maths object and starts the same timer again.
    if (!m_pMath)
        m_pMath = new (std::nothrow) C3DMath();
    if (!m_pMath)
        return K_FAIL;
    c->m_pMath = m_pMath;

    if (!m_pTimer)
        m_pTimer = new (std::nothrow) CFrameTimer();
    if (!m_pTimer || KFailed(m_pTimer->Start(c)))
        return K_FAIL;
    c->m_pTimer = m_pTimer;

    m_pMath->MatrixIdentity(c->m_matProjection);
    m_pMath->MatrixIdentity(c->m_matScreen);
    m_pMath->MatrixIdentity(c->m_matCamera);
    // The view matrix is the inverse of the camera matrix: it starts as a copy and is then
    // inverted in place.
    memcpy(c->m_matView, c->m_matCamera, sizeof(c->m_matView));
    m_pMath->MatrixInvert(c->m_matView);

    // The engines receive the context only now, when the maths object, the timer and the starting
    // matrices are already in it.
    KRESULT r = m_p3DEngine->Load(c, hWnd);
    if (KFailed(r))
        return r;

    if (m_pAudioEngine && KFailed(r = m_pAudioEngine->Load(c, hWnd)))
    {
        LogMessage(c->m_szLogFile, 1, L"# CWorld::Load m_pAudioEngine->Load failed!\n");
        return r;
    }
    if (m_pInputEngine && KFailed(r = m_pInputEngine->Load(c, hWnd)))
    {
        LogMessage(c->m_szLogFile, 1, L"# CWorld::Load m_pInputEngine->Load failed!\n");
        return r;
    }
    if (m_pNetworkEngine && KFailed(r = m_pNetworkEngine->Load(c, hWnd)))
    {
        LogMessage(c->m_szLogFile, 1, L"# CWorld::Load m_pNetworkEngine->Load failed!\n");
        return r;
    }

    // SetFog and SetLights are passed no fog or light values, so the context has to be filled
    // first. A derived world that changes its lights afterwards calls SetLights again, as the
    // viewer does.
    ReadParameters();

    if (KFailed(m_p3DEngine->SetFog()) || KFailed(m_p3DEngine->SetLights(-1)))
        return K_FAIL;

    C3DView *pView = m_p3DEngine->m_pView;
    if (!pView)
        return K_FAIL;
    CParameters defaults;
    CParameters *p = c->m_pWorldParams ? static_cast<CParameters *>(c->m_pWorldParams) : &defaults;
    if (p->GetBool(L"GAMMA_CORRECTION", L"GAMMA_CORRECTION_ENABLE", 0))
        pView->ApplyGamma();
    pView->ResetView();
    pView->SetOrientation(c->m_nOrientation);

    SeedRandom(0);
    return K_OK;
}

// Each engine is unloaded first, then destroyed by the driver that created it, and its pointer is
// cleared, so a second call finds no engine left. A derived world has to delete its own engine
// objects before calling this, while the renderer still exists.
KRESULT CWorld::Unload()
{
    if (m_p3DEngine)
    {
        m_p3DEngine->Unload();
        if (m_aSelected[SELECTED_RENDERER].pfnDestroy)
            m_aSelected[SELECTED_RENDERER].pfnDestroy(m_p3DEngine);
        m_p3DEngine = nullptr;
    }
    if (m_pAudioEngine)
    {
        m_pAudioEngine->Unload();
        if (m_aSelected[SELECTED_AUDIO].pfnDestroy)
            m_aSelected[SELECTED_AUDIO].pfnDestroy(m_pAudioEngine);
        m_pAudioEngine = nullptr;
    }
    if (m_pInputEngine)
    {
        m_pInputEngine->Unload();
        if (m_aSelected[SELECTED_INPUT].pfnDestroy)
            m_aSelected[SELECTED_INPUT].pfnDestroy(m_pInputEngine);
        m_pInputEngine = nullptr;
    }
    if (m_pNetworkEngine)
    {
        m_pNetworkEngine->Unload();
        if (m_aSelected[SELECTED_NETWORK].pfnDestroy)
            m_aSelected[SELECTED_NETWORK].pfnDestroy(m_pNetworkEngine);
        m_pNetworkEngine = nullptr;
    }
    // The destroy functions come from m_aSelected, so the tables can be emptied only after the
    // last engine is gone.
    memset(m_aDrivers, 0, sizeof(m_aDrivers));
    memset(m_aSelected, 0, sizeof(m_aSelected));
    if (m_pContext && m_pContext->m_pfnPackLookup && m_pContext->m_PackEntry.pStream)
    {
        fclose(m_pContext->m_PackEntry.pStream);
        m_pContext->m_PackEntry.pStream = nullptr;
    }
    return K_OK;
}

void CWorld::TakeStylusPosition(uint32_t lParam)
{
    CWorldContext *c = m_pContext;
    float x = (float)(lParam & 0xFFFF);
    float y = (float)(lParam >> 16);
    if (c->m_nOrientation == 3 || c->m_nOrientation == 4)
    {
        // The height is multiplied by the scale because x is still in window pixels here; the
        // division follows below.
        float fTurned = (float)c->m_wHeight * c->m_vDisplayScale[1] - x;
        x = y;
        y = fTurned;
    }
    m_Input.fStylusX = std::floor(x / c->m_vDisplayScale[0]);
    m_Input.fStylusY = std::floor(y / c->m_vDisplayScale[1]);
}

// Turns mouse messages into the input state that Update reads on the next frame. The result is
// K_FAIL for handled messages too, so it does not tell whether a message was used.
KRESULT CWorld::OnMessage(const SMessage &msg)
{
    CWorldContext *c = m_pContext;
    if (!c)
        return K_FAIL;
    // Set for every message, including those the switch ignores, so that NextFrameDue asks for a
    // frame without waiting.
    m_bMessageSinceFrame = true;
    switch (msg.message)
    {
    case WM_MOUSEMOVE:
        TakeStylusPosition(msg.lParam);
        break;
    case WM_LBUTTONDOWN:
        PlatformSetCapture(msg.hWnd);
        TakeStylusPosition(msg.lParam);
        m_Input.abButtonDown[0] = 1;
        // Down lasts as long as the button is held, while pressed lasts until the end of the next
        // completed frame. A click that begins and ends between two frames therefore still shows
        // up as pressed and released, although down is 0 again.
        m_Input.abButtonPressed[0] = 1;
        break;
    case WM_LBUTTONUP:
        // The capture is kept while either of the other two buttons is still marked as down.
        if (!m_Input.abButtonDown[1] && !m_Input.abButtonDown[2])
            PlatformReleaseCapture();
        // A release counts only if its press was recorded here; a button that went down elsewhere
        // leaves no release behind.
        if (m_Input.abButtonDown[0])
            m_Input.abButtonReleased[0] = 1;
        m_Input.abButtonDown[0] = 0;
        break;
    default:
        break;
    }
    return K_FAIL;
}

// Refreshes the view before the scene begins. An override calls this first and then moves its own
// content, as the viewer does.
KRESULT CWorld::Update()
{
    if (m_p3DEngine && m_p3DEngine->m_pView)
        m_p3DEngine->m_pView->UpdateView();
    return K_OK;
}

KRESULT CWorld::Draw() { return K_OK; }

// Runs one frame: tick, Update, then Draw inside a scene. The tick comes first so that Update
// works with the new frame time. Any K_FAIL returned here makes Run end its loop.
KRESULT CWorld::FrameStep()
{
    CWorldContext *c = m_pContext;
    if (!c || !m_p3DEngine || !m_pTimer)
        return K_FAIL;
    // Cleared at the start of the frame, so a message handled while the frame is running still
    // asks for another one.
    m_bMessageSinceFrame = false;
    c->m_dwVerticesDrawn = c->m_dwIndicesDrawn = c->m_dwPrimitivesDrawn = 0;
    m_pTimer->Tick();
    if (KFailed(Update()))
        return K_FAIL;
    if (KFailed(m_p3DEngine->BeginScene()))
        return K_FAIL;
    if (m_p3DEngine->m_pView)
        m_p3DEngine->m_pView->LoadPerspective();
    // The result of Draw is not tested, so a scene that was begun goes on to EndScene even if
    // drawing failed.
    Draw();
    if (KFailed(m_p3DEngine->EndScene()))
        return K_FAIL;
    // Cleared only after Update and Draw have had their chance to see the presses and releases of
    // this frame.
    memset(m_Input.abButtonReleased, 0, sizeof(m_Input.abButtonReleased));
    memset(m_Input.abButtonPressed, 0, sizeof(m_Input.abButtonPressed));
    return K_OK;
}

// The base world reports a change at every moment, so Run asks for its frames without a pause.
uint32_t CWorld::TimeToNextChange() { return WORLD_CHANGE_NOW; }

// A message since the last frame overrides the world's own timing, so input is answered at once
// even if the next change is far off.
uint32_t CWorld::NextFrameDue() { return m_bMessageSinceFrame ? WORLD_CHANGE_NOW : TimeToNextChange(); }

// Handles one message or one frame per pass, and messages go first: the queue is emptied before a
// frame is considered. Returns on WM_QUIT or when a frame fails, without telling the caller which
// of the two it was.
void CWorld::Run()
{
    // A window shown, uncovered or resized has lost its picture: it is drawn again.
    bool bDamaged = false;
    SPlatformMessage msg;
    for (;;)
    {
        if (PlatformPeekMessage(&msg))
        {
            if (msg.message == WM_QUIT)
                return;
            PlatformTranslateMessage(&msg);
            PlatformDispatchMessage(&msg);
            continue;
        }
        if (m_pContext && PlatformTakeWindowDamage(m_pContext->m_hWnd))
            bDamaged = true;
        // When the wait returns false no frame is drawn and the queue is looked at again. bDamaged
        // stays set meanwhile, so the redraw is still owed on the next pass.
        if (!PlatformWaitForFrame(bDamaged ? WORLD_CHANGE_NOW : NextFrameDue()))
            continue;
        bDamaged = false;
        if (KFailed(FrameStep()))
            return;
    }
}

// Draws the content once outside the loop and ends the scene with EndSceneHidden instead of
// EndScene. There is no tick and no Update, and the button flags stay as they are, so the first
// real frame still sees them.
KRESULT CWorld::PrepareFrames()
{
    if (!m_pContext || !m_p3DEngine)
        return K_FAIL;
    if (KFailed(m_p3DEngine->BeginScene()))
        return K_FAIL;
    if (m_p3DEngine->m_pView)
        m_p3DEngine->m_pView->LoadPerspective();
    Draw();
    m_p3DEngine->EndSceneHidden();
    return K_OK;
}

// The :: prefix reaches the free functions; without it the name would find this member and the
// call would not match.
void CWorld::SeedRandom(uint32_t dwSeed)
{
    if (!m_pContext)
        return;
    // Seed 0 comes from the platform's tick count: the virtual clock of a headless run, so a
    // scripted run replays.
    if (dwSeed == 0)
        ::SeedRandomFromTicks(m_pContext->m_Random, PlatformGetTickCount());
    else
        ::SeedRandom(m_pContext->m_Random, dwSeed);
}

// Draws from the generator in the context, so the sequence depends on the last seed and on every
// draw made from that state. Without a context the result is 0.
uint32_t CWorld::Random() { return m_pContext ? ::Random(m_pContext->m_Random) : 0; }
