// Records shared between the world, the engines and the platform selection.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/KTypes.h"

class C3DMath;
class CFrameTimer;
class CParameterText;

// One enumerated or chosen driver.
struct SDeviceInfo
{
    wchar_t szBuild[32]; // "%ls %ls" of the driver's build date and time
    wchar_t szName[32];  // device name matched by the platform selection
    void *hModule;       // module that holds the driver
    uint32_t dwFlags;    // class bit | driver bit
};

// A driver: describe, create, destroy. Usable only when all three are set.
struct SDriver
{
    KRESULT (*pfnDescribe)(SDeviceInfo *pInfo);
    void *(*pfnCreate)();
    void (*pfnDestroy)(void *pEngine);
    bool IsComplete() const { return pfnDescribe && pfnCreate && pfnDestroy; }
};

// A pack entry found by the pack lookup: the stream stands at the entry's first data byte.
struct SPackEntry
{
    uint32_t dwSize;
    FILE *pStream;
    wchar_t szName[K_MAX_PATH];
};

struct SAddressEntry
{
    uint32_t dwSize;
    const void *pData;
};

typedef KRESULT (*PFN_PACK_LOOKUP)(const wchar_t *szName, SPackEntry *pEntry);
typedef KRESULT (*PFN_ADDRESS_LOOKUP)(const wchar_t *szName, SAddressEntry *pEntry);

// One GL light (m_aLights[0] is GL_LIGHT0).
struct SLight
{
    uint8_t bEnabled; // copy of bEnable, read by object draws for GL_LIGHT1
    uint8_t bEnable;  // read by SetLight
    int32_t nType;    // 1: at infinity (w = 0); other: positional (w = 1); 0 sends no spot direction
    float fPosX, fPosY, fPosZ;
    float fDirX, fDirY, fDirZ;
    float fDiffuse, fSpecular, fAmbient;
    float fMaterialDiffuse, fMaterialSpecular, fMaterialAmbient;
};

struct SFogBlock
{
    uint8_t bFogEnableState; // state in force
    uint8_t bFogEnable;      // configured value (m_bFogEnable)
    uint32_t dwFogColor;
    float fFogStart;
    float fFogEnd;
    float fFogDensity;
    uint8_t byTrail1;  // 1 after Load
    uint32_t dwTrail2; // 0 after Load
    uint8_t byTrail3;  // 1 after Load
};
