// The world's shared data block: zero-filled at construction, every engine object points to it.
#pragma once
#include <cstdint>

#include "core/Random.h"
#include "core/WorldInput.h"
#include "core/WorldTypes.h"

// Gathers the settings, matrices, device records and per-frame results that the engine parts share
// through one pointer. It is plain data without methods: CFrameTimer writes its measurements here,
// and C3DEngine::Unload takes the log path from here. The struct declares no destructor, so
// whatever its raw pointers lead to must be released elsewhere, and copying the struct copies only
// those pointers.
struct CWorldContext
{
    float m_matProjection[16];
    float m_matScreen[16];
    float m_vDisplayScale[3];
    float m_matCamera[16];
    float m_matView[16];
    C3DMath *m_pMath;
    CFrameTimer *m_pTimer;
    CParameterText *m_pWorldParams;
    CParameterText *m_pGameParams;
    uint32_t m_dwVersion;
    wchar_t m_szBuild[32];
    uint32_t m_dwErrorCode;
    wchar_t m_szErrorText[K_MAX_PATH];
    wchar_t m_szLogFile[K_MAX_PATH];
    wchar_t m_szDataFolder[K_MAX_PATH];
    wchar_t m_szText[K_MAX_PATH];
    SAddressEntry m_AddressEntry;
    PFN_ADDRESS_LOOKUP m_pfnAddressLookup;
    SPackEntry m_PackEntry;
    PFN_PACK_LOOKUP m_pfnPackLookup;
    const SWorldInput *m_pInput;   // the world's input record (CWorld's own)
    uint16_t m_wWidth, m_wHeight;
    uint8_t m_byColorDepth;
    int32_t m_nOrientation;
    uint8_t m_bFullscreen;
    uint8_t m_bDesktop;
    KWINDOW m_hWnd;
    uint32_t m_dwGammaInitial;
    uint32_t m_adwGammaCorrect[3];
    float m_fPointSpriteMin, m_fPointSpriteMax;
    // State pairs: first byte the state in force, second the configured value.
    uint8_t m_bLightingEnable, m_bLightingEnableCfg;
    uint8_t m_bSpecularEnable, m_bSpecularEnableCfg;
    uint8_t m_bAlphaEnable, m_bAlphaEnableCfg;
    uint8_t m_bStencilShadow, m_bStencilShadowCfg;
    uint8_t m_bDepthWrite, m_bDepthWriteCfg;
    uint8_t m_bFurtherSwitch, m_bFurtherSwitchCfg;
    uint8_t m_bWireframe, m_bText;
    uint32_t m_dwTextColor;
    uint32_t m_dwClearColor;
    uint32_t m_dwAmbientColor;
    uint32_t m_dwWireframeColor;
    float m_fViewNear, m_fViewFar, m_fScreenNear, m_fScreenFar, m_fFieldOfView;
    float m_fAspect;
    // C3DEngine::SetLights limits its count to 2 to match this array; change both together.
    SLight m_aLights[2];
    SLight m_aSavedLights[2];
    SFogBlock m_Fog;
    SFogBlock m_SavedFog;
    double m_dFrameRate;
    // In units of 1 / m_dRateReference seconds, which are thirtieths with the timer's default.
    double m_dFrameTime;
    SDeviceInfo m_aDevices[4];
    void *m_pEglHandles;
    // Needs SeedRandom before the first draw: from an all-zero state Random returns only zeros.
    SRandomState m_Random;
    void *m_pStackBase;
    uint32_t m_dwStackDepthMax;
    uint32_t m_dwVerticesDrawn, m_dwIndicesDrawn, m_dwPrimitivesDrawn;
};
