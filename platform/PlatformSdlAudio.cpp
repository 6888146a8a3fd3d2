// The windowed backend's sound player, on SDL2 audio.
// Implements: one WAV at a time, asynchronous, optionally looping; a new sound replaces the one
//   that plays; no sound stops. Each file is decoded once (SDL_LoadWAV), converted to the device
//   format and kept by path, so a repeated sound starts at once.
// Does not implement: mixing of several sounds, volume, the system's default sound, formats
//   other than WAV. Without an audio device nothing is played; that is said once on stderr and
//   existing files still count as played.
#include <cstdio>
#include <cstring>
#include <map>

#include <SDL2/SDL.h>

#include "platform/PlatformInternal.h"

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
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            fprintf(stderr, "kalto: no audio (%s); sounds are not played.\n", SDL_GetError());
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
            fprintf(stderr, "kalto: no audio device (%s); sounds are not played.\n", SDL_GetError());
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
