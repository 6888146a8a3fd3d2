// The mixing audio engine: music and effects at once through the platform's mixing device.
// Implements: sounds decoded from their WAV files at load into stereo 16-bit frames at their own
//   rate (the mixer follows it; only a rate above the device's is converted); the music
//   kind loops on a channel of its own and follows SetVolume (through MusicGainForVolume), Play
//   and Stop; effects play one at a time as with the system sound player (a new one replaces
//   the one playing, Stop on an effect silences the effect) at their own volume (1 unless set);
//   the mix never clips (CAudioMixer). An effect whose file cannot be read loads (as with the
//   system sound player) and plays nothing; music that cannot be read fails its load, so the
//   game knows it has none.
// Does not implement: sounds from memory or from the pack (they keep only a name, as in the
//   base), more than one effect at a time.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/CAudioEngine.h"
#include "audio/CAudioMixer.h"
#include "audio/CSound.h"

class CAudioEngineMix : public CAudioEngine
{
public:
    CAudioEngineMix();
    ~CAudioEngineMix() override;

    // Fails when the platform has no mixing device.
    KRESULT Load(CWorldContext *pContext, KWINDOW hWnd) override;
    KRESULT Unload() override;
    CSound *CreateSound(uint32_t dwFlags, uint32_t dwValue) override;
    KRESULT DeleteSound(CSound *pSound) override;

    // The mixer, for the sounds (under the device's lock) and for tests that render it.
    CAudioMixer *GetMixer() const { return m_pMixer; }
    int GetRate() const { return m_nRate; }

private:
    static void MixFrames(void *pUser, int16_t *pFrames, int nFrames);

    CAudioMixer *m_pMixer;
    int m_nRate;
};

class CSoundMix : public CSound
{
public:
    explicit CSoundMix(CAudioEngineMix *pEngine);
    ~CSoundMix() override;

    KRESULT Unload() override;
    int32_t Play() override;
    int32_t Stop() override;
    void SetVolume(float fVolume) override;
    KRESULT LoadAudioFromFile(const wchar_t *szPath) override;

    // Frames decoded (stereo frames at their own rate).
    uint32_t GetFrameCount() const { return (uint32_t)(m_aFrames.size() / 2); }

private:
    bool IsMusic() const { return (m_dwFlags & SOUND_MUSIC) != 0; }
    EMixChannel Channel() const { return IsMusic() ? MIX_MUSIC : MIX_EFFECT; }
    float Gain() const;

    CAudioEngineMix *m_pEngine;
    std::vector<int16_t> m_aFrames;
    int m_nRate; // of the frames
    float m_fVolume;
};

// Driver functions of the mixing engine. It takes the audio slot of "Default OS Audio" (flags
// 0x02010000, the same name, which is what the platform choice looks for) where the platform
// has a mixing device (AudioEngineMixAvailable).
bool AudioEngineMixAvailable();
KRESULT AudioEngineMixDescribe(SDeviceInfo *pInfo);
void *AudioEngineMixCreate();
void AudioEngineMixDestroy(void *pEngine);
