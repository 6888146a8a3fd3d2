/*
 * Converts a platform record in place: sizes and depths are looked up as rows of fixed tables, and
 * driver choices become indexes into the enumerated device list. Driver choices start as table
 * rows; ValidPlatform searches the devices for each row's name and overwrites the same field with
 * the device index. It must therefore run once per set of choices, since a second pass would read
 * device indexes as table rows.
 */
#include "world/PlatformSelect.h"

#include <cwchar>

#include "params/CParameterText.h"

const SDriverName g_aRenderers[RENDERER_COUNT] = {
    {L"DirectX 10.0", 0x10000, 0x01000004}, {L"DirectX 9.0", 0x10000, 0x01000002},
    {L"DirectX 8.1", 0x10000, 0x01000001},  {L"DirectX Mobile", 0x10000, 0x01000008},
    {L"OpenGL 1.2", 0x10000, 0x01000010},   {L"OpenGLES 1.1", 0x10000, 0x01000020},
    {L"Vantel3D vT3D", 0x10000, 0x01000040}, {L"PSP GU", 0x10000, 0x01000080},
};

// Match accepts row 0 without a device, so its text must stay equal to the literal compared there.
const SDriverName g_aAudioDevices[AUDIO_DEVICE_COUNT] = {
    {L"-Disabled-", 0, 0x02000000},          {L"Default OS Audio", 0x10000, 0x02010000},
    {L"DirectX Audio 8.1", 0x10000, 0x02020000}, {L"OpenAL 1.0", 0x10000, 0x02040000},
    {L"FMOD 3.75", 0x10000, 0x02080000},
};

const SDriverName g_aInputDevices[INPUT_DEVICE_COUNT] = {
    {L"-Disabled-", 0, 0x04000000},
    {L"Default OS Input", 0x10000, 0x04100000},
    {L"DirectX Input 8.1", 0x10000, 0x04200000},
};

const SDriverName g_aNetworkDevices[NETWORK_DEVICE_COUNT] = {
    {L"-Disabled-", 0, 0x08000000},
    {L"Default OS Network", 0x10000, 0x09000000},
};

const SResolution g_aResolutions[RESOLUTION_COUNT] = {
    {200, 200, L"200 x 200"},   {320, 200, L"320 x 200"},     {320, 240, L"320 x 240"},
    {320, 480, L"320 x 480"},   {480, 272, L"480 x 272"},     {480, 320, L"480 x 320"},
    {480, 360, L"480 x 360"},   {512, 512, L"512 x 512"},     {640, 480, L"640 x 480"},
    {800, 600, L"800 x 600"},   {1024, 768, L"1024 x 768"},   {1280, 1024, L"1280 x 1024"},
    {1440, 900, L"1440 x 900"}, {1600, 1200, L"1600 x 1200"},
};

const SColorDepth g_aColorDepths[COLOR_DEPTH_COUNT] = {
    {16, L"16 bits"},
    {32, L"32 bits"},
};

// The first equal row wins: 800 x 600 gives 9 and a depth of 32 gives 1. A size or depth without a
// row leaves its index field as it was, and the result is still K_OK.
KRESULT SelectPlatform(SPlatform *pPlatform)
{
    for (int i = 0; i < RESOLUTION_COUNT; ++i)
        if (g_aResolutions[i].wWidth == pPlatform->wWidth && g_aResolutions[i].wHeight == pPlatform->wHeight)
        {
            pPlatform->wResolution = (uint16_t)i;
            break;
        }
    for (int i = 0; i < COLOR_DEPTH_COUNT; ++i)
        if ((uint8_t)(g_aColorDepths[i].dwBits & 0xFF) == pPlatform->byColorDepth)
        {
            pPlatform->wColorDepth = (uint16_t)i;
            break;
        }
    return K_OK;
}

KRESULT AskPlatform(SPlatform *pPlatform, CParameters *pWorldParams) { return K_OK; }

namespace
{
// Index of the first device with this name, or -1.
int FindDevice(const wchar_t *szName, const SDeviceInfo *pDevices, uint32_t dwCount)
{
    // The limit of 32 is the length of SDeviceInfo::szName, so an unterminated full array is not
    // read past its end. With duplicate names the lowest index wins.
    for (uint32_t i = 0; i < dwCount; ++i)
        if (wcsncmp(pDevices[i].szName, szName, 32) == 0)
            return (int)i;
    return -1;
}

// A choice outside its table is as unusable as a missing device.
bool Match(uint16_t *pwChoice, const SDriverName *pTable, int nTableCount, bool bMayBeDisabled,
           const SDeviceInfo *pDevices, uint32_t dwCount)
{
    if (*pwChoice >= nTableCount)
        return false;
    const wchar_t *szName = pTable[*pwChoice].szName;
    // A disabled choice returns before the lookup and keeps its table row.
    if (bMayBeDisabled && wcscmp(szName, L"-Disabled-") == 0)
        return true;
    int n = FindDevice(szName, pDevices, dwCount);
    if (n < 0)
        return false;
    *pwChoice = (uint16_t)n;
    return true;
}
} // namespace

// Stops at the first failure with earlier fields already converted: if the audio device is
// missing, wRenderer holds a device index while wAudio, wInput and wNetwork still hold table rows.
KRESULT ValidPlatform(SPlatform *pPlatform, const SDeviceInfo *pDevices, uint32_t dwCount)
{
    if (!Match(&pPlatform->wRenderer, g_aRenderers, RENDERER_COUNT, false, pDevices, dwCount))
        return K_FAIL;
    if (!Match(&pPlatform->wAudio, g_aAudioDevices, AUDIO_DEVICE_COUNT, true, pDevices, dwCount))
        return K_FAIL;
    if (!Match(&pPlatform->wInput, g_aInputDevices, INPUT_DEVICE_COUNT, true, pDevices, dwCount))
        return K_FAIL;
    if (!Match(&pPlatform->wNetwork, g_aNetworkDevices, NETWORK_DEVICE_COUNT, true, pDevices, dwCount))
        return K_FAIL;
    return K_OK;
}

KRESULT SavePlatform(const SPlatform *pPlatform, CParameters *pWorldParams)
{
    if (!pWorldParams)
        return K_OK;
    pWorldParams->SetBool(L"WORLD", L"ASK_ME_ON_START", pPlatform->bAskMeOnStart);
    // Sizes and depth are stored as values, so the saved settings do not depend on table order.
    pWorldParams->SetLong(L"WORLD", L"WIDTH", pPlatform->wWidth);
    pWorldParams->SetLong(L"WORLD", L"HEIGHT", pPlatform->wHeight);
    pWorldParams->SetLong(L"WORLD", L"COLOR_DEPTH", pPlatform->byColorDepth);
    pWorldParams->SetBool(L"WORLD", L"FULLSCREEN", pPlatform->bFullscreen);
    pWorldParams->SetBool(L"WORLD", L"DESKTOP_ENABLE", pPlatform->bDesktop);
    return K_OK;
}
