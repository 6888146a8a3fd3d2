// Sound objects of the audio engine: a name to play, flags, and a playing flag.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"
#include "core/WorldTypes.h"

struct CWorldContext;

// Creation flags of a sound.
constexpr uint32_t SOUND_LOOP = 0x1;  // loops when played; also the flag of its node in the engine's list
constexpr uint32_t SOUND_MUSIC = 0x2; // music kind: the OS driver cannot play it

class CSound
{
public:
    CSound();
    virtual ~CSound();

    virtual KRESULT Load(CWorldContext *pContext);
    virtual KRESULT Unload();
    virtual int32_t Play();
    virtual int32_t Stop();
    virtual void Reserved5();
    virtual KRESULT Reserved6();
    virtual void Reserved7(uint32_t dwValue);
    virtual KRESULT Reserved8();
    virtual void Reserved9(uint32_t dwValue);
    virtual KRESULT Reserved10();
    virtual void SetVolume(float fVolume);
    virtual int32_t IsLooping();
    virtual void Reserved13();
    virtual uint8_t IsPlaying();
    virtual void Reserved15();
    virtual void Reserved16();
    virtual void Reserved17(uint32_t dwA, uint32_t dwB, uint32_t dwC);
    virtual void Reserved18(uint32_t dwA, uint32_t dwB, uint32_t dwC);
    // Name from a memory image: only the file-name part of szName is kept.
    virtual KRESULT LoadAudioFromMemory(const void *pData, uint32_t dwSize, const wchar_t *szName);
    // Name from a pack entry: the entry's name.
    virtual KRESULT LoadAudioFromPacker(const SPackEntry *pEntry);
    // Name from a file path: the base class keeps the file-name part.
    virtual KRESULT LoadAudioFromFile(const wchar_t *szPath);
    virtual KRESULT Reserved22();

    CWorldContext *m_pContext;
    uint32_t m_dwFlags;
    uint32_t m_dwValue; // second argument of CreateSound, kept for the driver
    wchar_t m_szName[K_MAX_PATH];
    uint8_t m_bPlaying;

protected:
    // Copies szName when it fits; a name that does not fit is refused rather than cut, since a
    // cut path would name another file.
    KRESULT SetName(const wchar_t *szName);
};

// The "Default OS Audio" sound: plays its file through the system sound player.
class CSoundOS : public CSound
{
public:
    int32_t Play() override;
    int32_t Stop() override;
    KRESULT LoadAudioFromFile(const wchar_t *szPath) override;
};
