// Choice of renderer, audio, input and network drivers, resolution, colour depth and orientation,
// made before the window exists and matched against the drivers the world enumerated.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"
#include "core/WorldTypes.h"

class CParameters;

struct SDriverName
{
    const wchar_t *szName;
    uint32_t dwVersion;
    uint32_t dwFlags;
};

struct SResolution
{
    uint16_t wWidth, wHeight;
    const wchar_t *szLabel;
};

struct SColorDepth
{
    uint32_t dwBits;
    const wchar_t *szLabel;
};

constexpr int RENDERER_COUNT = 8;
constexpr int AUDIO_DEVICE_COUNT = 5;
constexpr int INPUT_DEVICE_COUNT = 3;
constexpr int NETWORK_DEVICE_COUNT = 2;
constexpr int RESOLUTION_COUNT = 14;
constexpr int COLOR_DEPTH_COUNT = 2;

extern const SDriverName g_aRenderers[RENDERER_COUNT];
extern const SDriverName g_aAudioDevices[AUDIO_DEVICE_COUNT];
extern const SDriverName g_aInputDevices[INPUT_DEVICE_COUNT];
extern const SDriverName g_aNetworkDevices[NETWORK_DEVICE_COUNT];
extern const SResolution g_aResolutions[RESOLUTION_COUNT];
extern const SColorDepth g_aColorDepths[COLOR_DEPTH_COUNT];

struct SPlatform
{
    uint8_t bAskMeOnStart;
    uint16_t wInput;    // table index, then device index after ValidPlatform
    uint16_t wAudio;
    uint16_t wNetwork;
    uint16_t wRenderer;
    uint16_t wWidth, wHeight;
    uint16_t wResolution;
    uint8_t byColorDepth;
    uint16_t wColorDepth;
    uint8_t bFullscreen;
    uint8_t bDesktop;
    SDriver *pDrivers;
    int32_t nOrientation;
};

// Finds the resolution and colour-depth rows of the record; always 0.
KRESULT SelectPlatform(SPlatform *pPlatform);
// Interactive choice; nothing to ask on this system, so it changes nothing.
KRESULT AskPlatform(SPlatform *pPlatform, CParameters *pWorldParams);
// Turns the table choices into indexes of the enumerated devices; fails when one is missing.
KRESULT ValidPlatform(SPlatform *pPlatform, const SDeviceInfo *pDevices, uint32_t dwCount);
// Writes the choice back into [WORLD]; results are ignored.
KRESULT SavePlatform(const SPlatform *pPlatform, CParameters *pWorldParams);
