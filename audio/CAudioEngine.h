// The audio engine makes and owns the world's sounds; whatever is still listed at Unload is
// released there.
#pragma once
#include <cstdint>

#include "engine/C3DList.h"
#include "platform/KTypes.h"
#include "core/WorldTypes.h"

struct CWorldContext;
class CSound;

class CAudioEngine
{
public:
    CAudioEngine();
    virtual ~CAudioEngine();

    virtual KRESULT Load(CWorldContext *pContext, KWINDOW hWnd);
    virtual KRESULT Unload();
    virtual CSound *CreateSound(uint32_t dwFlags, uint32_t dwValue) = 0;
    virtual KRESULT DeleteSound(CSound *pSound) = 0;

    CWorldContext *m_pContext;
    C3DRefList m_listSounds;

protected:
    // What every driver's CreateSound does with the sound it made: store the flags and the
    // value, load it and list it; none (and the sound freed) when that fails.
    CSound *ListNewSound(CSound *pSound, uint32_t dwFlags, uint32_t dwValue);
    // What every driver's DeleteSound does: release the reference, and unload and free the
    // sound when it was the last.
    KRESULT ReleaseSound(CSound *pSound);
};

// "Default OS Audio": one sound at a time through the system sound player.
class CAudioEngineOS : public CAudioEngine
{
public:
    CSound *CreateSound(uint32_t dwFlags, uint32_t dwValue) override;
    KRESULT DeleteSound(CSound *pSound) override;
};

// Driver functions of "Default OS Audio" (flags 0x02010000).
constexpr uint32_t AUDIO_OS_DRIVER_FLAGS = 0x02010000;
KRESULT AudioEngineOSDescribe(SDeviceInfo *pInfo);
void *AudioEngineOSCreate();
void AudioEngineOSDestroy(void *pEngine);
