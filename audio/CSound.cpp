/*
 * Keeps what a sound needs to be played, and in CSoundOS hands its name to the system sound
 * player. The base class makes no sound: Play and Stop only change the flag. The loaders check
 * their argument, call the virtual Unload so that a derived class drops its old data, and then
 * store the new name.
 */
#include "audio/CSound.h"

#include <cwchar>

#include "platform/Platform.h"
#include "core/Helpers.h"

CSound::CSound() : m_pContext(nullptr), m_dwFlags(0), m_dwValue(0), m_bPlaying(0) { m_szName[0] = 0; }

CSound::~CSound() {}

KRESULT CSound::Load(CWorldContext *pContext)
{
    m_pContext = pContext;
    return K_OK;
}

KRESULT CSound::Unload() { return K_OK; }

int32_t CSound::Play()
{
    m_bPlaying = 1;
    return 0;
}

int32_t CSound::Stop()
{
    m_bPlaying = 0;
    return 0;
}

void CSound::Reserved5() {}
KRESULT CSound::Reserved6() { return K_OK; }
void CSound::Reserved7(uint32_t) {}
KRESULT CSound::Reserved8() { return K_OK; }
void CSound::Reserved9(uint32_t) {}
KRESULT CSound::Reserved10() { return K_OK; }
void CSound::SetVolume(float) {}
int32_t CSound::IsLooping() { return (m_dwFlags & SOUND_LOOP) ? 1 : 0; }
void CSound::Reserved13() {}
uint8_t CSound::IsPlaying() { return m_bPlaying; }
void CSound::Reserved15() {}
void CSound::Reserved16() {}
void CSound::Reserved17(uint32_t, uint32_t, uint32_t) {}
void CSound::Reserved18(uint32_t, uint32_t, uint32_t) {}
KRESULT CSound::Reserved22() { return K_FAIL; }

KRESULT CSound::SetName(const wchar_t *szName)
{
    // A length equal to K_MAX_PATH is refused too, to leave room for the terminator. On failure
    // the old name stays.
    if (!szName || wcslen(szName) >= (size_t)K_MAX_PATH)
        return K_FAIL;
    wcscpy(m_szName, szName);
    return K_OK;
}

KRESULT CSound::LoadAudioFromMemory(const void *pData, uint32_t dwSize, const wchar_t *szName)
{
    if (!szName)
        return K_FAIL;
    Unload();
    return SetName(FileNamePart(szName));
}

KRESULT CSound::LoadAudioFromPacker(const SPackEntry *pEntry)
{
    if (!pEntry)
        return K_FAIL;
    Unload();
    wchar_t szName[K_MAX_PATH];
    wcsncpy(szName, pEntry->szName, K_MAX_PATH - 1);
    // wcsncpy writes no terminator when the name fills the whole count.
    szName[K_MAX_PATH - 1] = 0;
    return SetName(szName);
}

KRESULT CSound::LoadAudioFromFile(const wchar_t *szPath)
{
    if (!szPath)
        return K_FAIL;
    Unload();
    return SetName(FileNamePart(szPath));
}

int32_t CSoundOS::Play()
{
    m_bPlaying = 1;
    // Music needs a player this driver does not have: only the flag changes.
    if (m_dwFlags & SOUND_MUSIC)
        return 1;
    uint32_t dwFlags = SND_FILENAME | SND_NODEFAULT | SND_ASYNC;
    // SND_LOOP works only together with SND_ASYNC, which is set above.
    if (IsLooping())
        dwFlags |= SND_LOOP;
    return PlatformPlaySound(m_szName, dwFlags);
}

int32_t CSoundOS::Stop()
{
    m_bPlaying = 0;
    if (m_dwFlags & SOUND_MUSIC)
        return 0;
    // No name is passed, so the call is not tied to this object's own file.
    return PlatformPlaySound(nullptr, 0);
}

KRESULT CSoundOS::LoadAudioFromFile(const wchar_t *szPath)
{
    if ((m_dwFlags & SOUND_MUSIC) || !szPath || wcslen(szPath) >= (size_t)K_MAX_PATH)
        return K_FAIL;
    Unload();
    // The whole path is kept, unlike in the base, because Play passes it on as a file name.
    return SetName(szPath);
}
