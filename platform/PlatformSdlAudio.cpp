// The windowed backend's sound player and mixing device, on SDL2 audio, and the WAV reader of
// both backends.
// Implements: the player plays one WAV at a time, asynchronously, optionally looping; a new sound
//   replaces the one that plays; no sound stops. Each file is decoded once (SDL_LoadWAV),
//   converted to the device format and kept by path, so a repeated sound starts at once. The
//   mixing device is one SDL device of stereo 16-bit frames (44100 a second unless the device
//   wants another rate) that asks the mix function it is given, paused while it has none or the
//   window is hidden. WAV files of any layout SDL reads are converted to stereo 16-bit frames
//   (at their own rate unless it is above the one asked for).
// Does not implement: volume in the player, the system's default sound, formats other than WAV.
//   Without an audio device nothing is played; that is said once on stderr (for the player and
//   the mixing device together) and existing files still count as played.
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/PlatformInternal.h"

namespace
{
// The mixing device; at most one, opened at the first ask.
struct SMixDevice
{
    bool bTried = false;
    bool bSubsystem = false;
    SDL_AudioDeviceID device = 0;
    int nRate = 0;
    PFN_AUDIO_MIX pfnMix = nullptr;
    void *pUser = nullptr;
    bool bHidden = false;
};
SMixDevice g_mix;
// Whether "no audio" was said already, by the player or the mixing device.
bool g_bSaidNoAudio = false;

void SayNoAudio(const char *szWhat)
{
    if (!g_bSaidNoAudio)
        fprintf(stderr, "kalto: %s (%s); sounds are not played.\n", szWhat, SDL_GetError());
    g_bSaidNoAudio = true;
}

// Runs on SDL's audio thread, under the device lock.
void MixCallback(void *, Uint8 *pStream, int nLength)
{
    if (g_mix.pfnMix)
        g_mix.pfnMix(g_mix.pUser, (int16_t *)pStream, nLength / 4);
    else
        memset(pStream, 0, (size_t)nLength);
}

void UpdatePause()
{
    if (g_mix.device)
        SDL_PauseAudioDevice(g_mix.device, g_mix.bHidden || !g_mix.pfnMix ? 1 : 0);
}
} // namespace

class CSdlSoundPlayer
{
public:
    ~CSdlSoundPlayer()
    {
        if (m_device)
            SDL_CloseAudioDevice(m_device);
        for (auto &entry : m_cache)
            SDL_free(entry.second.pData);
        if (m_bSubsystem)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int Play(const wchar_t *szPath, const char *szNarrowPath, uint32_t dwFlags)
    {
        if (!szPath)
        {
            SetCurrent(nullptr, false);
            return 1;
        }
        if (!OpenDevice())
            return PlatformFileReadable(szNarrowPath) ? 1 : 0;
        auto it = m_cache.find(szPath);
        if (it == m_cache.end())
        {
            SSound sound;
            if (!Decode(szNarrowPath, &sound))
                return 0;
            it = m_cache.emplace(szPath, sound).first;
        }
        SetCurrent(&it->second, (dwFlags & SND_LOOP) != 0);
        return 1;
    }

private:
    struct SSound
    {
        Uint8 *pData;
        Uint32 nLength;
    };

    bool OpenDevice()
    {
        if (m_bTried)
            return m_device != 0;
        m_bTried = true;
        // The mixing device found none already.
        if (g_mix.bTried && !g_mix.device)
            return false;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            SayNoAudio("no audio");
            return false;
        }
        m_bSubsystem = true;
        SDL_AudioSpec want;
        SDL_zero(want);
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &CSdlSoundPlayer::Callback;
        want.userdata = this;
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &m_have, SDL_AUDIO_ALLOW_ANY_CHANGE);
        if (!m_device)
        {
            SayNoAudio("no audio device");
            return false;
        }
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    bool Decode(const char *szPath, SSound *pSound)
    {
        SDL_AudioSpec spec;
        Uint8 *pWav = nullptr;
        Uint32 nWav = 0;
        // SDL would wait on a FIFO for ever.
        if (!PlatformFileReadable(szPath) || !SDL_LoadWAV(szPath, &spec, &pWav, &nWav))
            return false;
        SDL_AudioCVT cvt;
        int nBuild = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, m_have.format, m_have.channels,
                                       m_have.freq);
        if (nBuild < 0)
        {
            SDL_FreeWAV(pWav);
            return false;
        }
        size_t nCapacity = (size_t)nWav * (size_t)(cvt.len_mult > 0 ? cvt.len_mult : 1);
        Uint8 *pData = (Uint8 *)SDL_malloc(nCapacity > 0 ? nCapacity : 1);
        if (!pData)
        {
            SDL_FreeWAV(pWav);
            return false;
        }
        memcpy(pData, pWav, nWav);
        SDL_FreeWAV(pWav);
        Uint32 nLength = nWav;
        if (nBuild > 0)
        {
            cvt.buf = pData;
            cvt.len = (int)nWav;
            if (SDL_ConvertAudio(&cvt) != 0)
            {
                SDL_free(pData);
                return false;
            }
            nLength = (Uint32)cvt.len_cvt;
        }
        // Whole sample frames only, so a loop never shifts the channels.
        Uint32 nFrame = (Uint32)(SDL_AUDIO_BITSIZE(m_have.format) / 8) * m_have.channels;
        if (nFrame > 0)
            nLength -= nLength % nFrame;
        pSound->pData = pData;
        pSound->nLength = nLength;
        return true;
    }

    void SetCurrent(const SSound *pSound, bool bLoop)
    {
        if (!m_device)
            return;
        SDL_LockAudioDevice(m_device);
        m_pCurrent = pSound && pSound->nLength > 0 ? pSound : nullptr;
        m_nPosition = 0;
        m_bLoop = bLoop;
        SDL_UnlockAudioDevice(m_device);
    }

    // Runs on SDL's audio thread, under the device lock.
    static void Callback(void *pUser, Uint8 *pStream, int nLength)
    {
        CSdlSoundPlayer *p = (CSdlSoundPlayer *)pUser;
        memset(pStream, p->m_have.silence, (size_t)nLength);
        while (nLength > 0 && p->m_pCurrent)
        {
            Uint32 nLeft = p->m_pCurrent->nLength - p->m_nPosition;
            Uint32 n = nLeft < (Uint32)nLength ? nLeft : (Uint32)nLength;
            memcpy(pStream, p->m_pCurrent->pData + p->m_nPosition, n);
            pStream += n;
            nLength -= (int)n;
            p->m_nPosition += n;
            if (p->m_nPosition >= p->m_pCurrent->nLength)
            {
                p->m_nPosition = 0;
                if (!p->m_bLoop)
                    p->m_pCurrent = nullptr;
            }
        }
    }

    std::map<std::wstring, SSound, std::less<>> m_cache;
    bool m_bTried = false;
    bool m_bSubsystem = false;
    SDL_AudioDeviceID m_device = 0;
    SDL_AudioSpec m_have{};
    const SSound *m_pCurrent = nullptr;
    Uint32 m_nPosition = 0;
    bool m_bLoop = false;
};

CSdlSoundPlayer *PlatformCreateSdlSoundPlayer() { return new (std::nothrow) CSdlSoundPlayer(); }
void PlatformDestroySdlSoundPlayer(CSdlSoundPlayer *pPlayer) { delete pPlayer; }
int PlatformSdlPlaySound(CSdlSoundPlayer *pPlayer, const wchar_t *szPath, const char *szNarrowPath, uint32_t dwFlags)
{
    return pPlayer ? pPlayer->Play(szPath, szNarrowPath, dwFlags) : 0;
}

bool PlatformSdlOpenMixDevice(int *pnRate)
{
    if (!g_mix.bTried)
    {
        g_mix.bTried = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            SayNoAudio("no audio");
            return false;
        }
        g_mix.bSubsystem = true;
        SDL_AudioSpec want, have;
        SDL_zero(want);
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        // About 23 ms: a seed's drop is heard with the frame that shows it.
        want.samples = 1024;
        want.callback = MixCallback;
        g_mix.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (!g_mix.device)
        {
            SayNoAudio("no audio device");
            return false;
        }
        g_mix.nRate = have.freq;
    }
    if (pnRate)
        *pnRate = g_mix.nRate;
    return g_mix.device != 0;
}

void PlatformSdlCloseMixDevice()
{
    if (g_mix.device)
        SDL_CloseAudioDevice(g_mix.device);
    if (g_mix.bSubsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_mix = SMixDevice();
    g_bSaidNoAudio = false;
}

void PlatformSdlSetMix(PFN_AUDIO_MIX pfnMix, void *pUser)
{
    if (!g_mix.device)
        return;
    SDL_LockAudioDevice(g_mix.device);
    g_mix.pfnMix = pfnMix;
    g_mix.pUser = pUser;
    SDL_UnlockAudioDevice(g_mix.device);
    UpdatePause();
}

void PlatformSdlLockMixDevice(bool bLock)
{
    if (!g_mix.device)
        return;
    if (bLock)
        SDL_LockAudioDevice(g_mix.device);
    else
        SDL_UnlockAudioDevice(g_mix.device);
}

void PlatformSdlPauseMixDevice(bool bHidden)
{
    g_mix.bHidden = bHidden;
    UpdatePause();
}

bool PlatformDecodeWav(const wchar_t *szPath, int nMaxRate, std::vector<int16_t> *pFrames, int *pnRate)
{
    char szNarrow[4096];
    if (!szPath || !pFrames || !pnRate || nMaxRate <= 0 || !PlatformToUtf8(szPath, szNarrow, sizeof(szNarrow)))
        return false;
    // SDL would wait on a FIFO for ever.
    SDL_AudioSpec spec;
    Uint8 *pWav = nullptr;
    Uint32 nWav = 0;
    if (!PlatformFileReadable(szNarrow) || !SDL_LoadWAV(szNarrow, &spec, &pWav, &nWav))
        return false;
    // The rate is kept where it can be: the mixer follows it as it plays, and a long piece is
    // not converted at every start.
    const int nRate = spec.freq > nMaxRate ? nMaxRate : spec.freq;
    *pnRate = nRate;
    SDL_AudioCVT cvt;
    const int nBuild = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, nRate);
    // The conversion works in place in a buffer len_mult times the input; a file already in
    // the frames' form is taken as it is.
    Uint8 *pWork = nullptr;
    size_t nBytes = 0;
    if (nBuild == 0)
        nBytes = nWav;
    else if (nBuild > 0 && (pWork = (Uint8 *)SDL_malloc((size_t)nWav * (size_t)(cvt.len_mult > 0 ? cvt.len_mult : 1))))
    {
        memcpy(pWork, pWav, nWav);
        cvt.buf = pWork;
        cvt.len = (int)nWav;
        nBytes = SDL_ConvertAudio(&cvt) == 0 ? (size_t)cvt.len_cvt : 0;
    }
    // Whole frames only, so a loop never shifts the channels.
    const size_t nSamples = nBytes / 4 * 2;
    bool bDone = false;
    try
    {
        const int16_t *pSamples = (const int16_t *)(pWork ? pWork : pWav);
        pFrames->assign(pSamples, pSamples + nSamples);
        bDone = nSamples > 0;
    }
    catch (...)
    {
        pFrames->clear();
    }
    SDL_free(pWork);
    SDL_FreeWAV(pWav);
    return bDone;
}
