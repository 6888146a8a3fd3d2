/*
 * Joins the engine's sound objects to one CAudioMixer, which the platform's audio device drives
 * through the MixFrames callback. Load must succeed before files are read, because decoding needs
 * the device's rate. A sound keeps its decoded frames and Play lends the mixer a bare pointer to
 * them, so the frames must be released from the mixer before they are freed. The sounds call the
 * mixer from outside the callback and hold the device's lock for each such call.
 */
#include "audio/CAudioEngineMix.h"

#include <cwchar>
#include <new>

#include "core/CWorldContext.h"
#include "core/Log.h"
#include "platform/Platform.h"

namespace
{
// The device's lock for as long as it lives.
class CDeviceLock
{
public:
    CDeviceLock() { PlatformLockAudioDevice(); }
    ~CDeviceLock() { PlatformUnlockAudioDevice(); }
};
} // namespace

CAudioEngineMix::CAudioEngineMix() : m_pMixer(nullptr), m_nRate(0) {}

CAudioEngineMix::~CAudioEngineMix()
{
    if (m_pMixer)
        PlatformSetAudioMix(nullptr, nullptr);
    delete m_pMixer;
}

void CAudioEngineMix::MixFrames(void *pUser, int16_t *pFrames, int nFrames)
{
    // The mixer is not checked for null: the callback is set only once a mixer exists and is taken
    // off before the mixer is deleted.
    static_cast<CAudioEngineMix *>(pUser)->m_pMixer->Mix(pFrames, nFrames);
}

KRESULT CAudioEngineMix::Load(CWorldContext *pContext, KWINDOW hWnd)
{
    CAudioEngine::Load(pContext, hWnd);
    // A repeated Load keeps the present mixer, and with it whatever is playing.
    if (m_pMixer)
        return K_OK;
    if (!PlatformOpenAudioDevice(&m_nRate))
        return K_FAIL;
    m_pMixer = new (std::nothrow) CAudioMixer(m_nRate);
    if (!m_pMixer)
        return K_FAIL;
    PlatformSetAudioMix(&CAudioEngineMix::MixFrames, this);
    if (pContext)
        LogMessage(pContext->m_szLogFile, 1, L"# CAudioEngineMix::Load music and effects mixed at %d Hz\n", m_nRate);
    return K_OK;
}

KRESULT CAudioEngineMix::Unload()
{
    // From here on the device no longer mixes, so the sounds may let their frames go.
    if (m_pMixer)
        PlatformSetAudioMix(nullptr, nullptr);
    // The mixer must outlive this call, since a sound unloaded during it still asks for the mixer
    // to release its frames.
    KRESULT r = CAudioEngine::Unload();
    delete m_pMixer;
    m_pMixer = nullptr;
    return r;
}

CSound *CAudioEngineMix::CreateSound(uint32_t dwFlags, uint32_t dwValue)
{
    return ListNewSound(new (std::nothrow) CSoundMix(this), dwFlags, dwValue);
}

KRESULT CAudioEngineMix::DeleteSound(CSound *pSound) { return ReleaseSound(pSound); }

CSoundMix::CSoundMix(CAudioEngineMix *pEngine) : m_pEngine(pEngine), m_nRate(0), m_fVolume(1.0f) {}

CSoundMix::~CSoundMix() { Unload(); }

KRESULT CSoundMix::Unload()
{
    if (!m_aFrames.empty() && m_pEngine->GetMixer())
    {
        CDeviceLock lock;
        m_pEngine->GetMixer()->Release(m_aFrames.data());
    }
    // Swapping with an empty vector gives the memory back, which clear() would not. It comes after
    // the locked Release, when no voice points at the frames.
    std::vector<int16_t>().swap(m_aFrames);
    return K_OK;
}

float CSoundMix::Gain() const { return IsMusic() ? MusicGainForVolume(m_fVolume) : m_fVolume; }

int32_t CSoundMix::Play()
{
    // The flag records the request, not the result: it is set even when there is no mixer or no
    // frames.
    m_bPlaying = 1;
    // The music always loops: it is the game's background.
    const bool bLoop = IsMusic() || IsLooping();
    CAudioMixer *pMixer = m_pEngine->GetMixer();
    const bool bPlayed = pMixer && !m_aFrames.empty();
    if (bPlayed)
    {
        CDeviceLock lock;
        pMixer->Start(Channel(), m_aFrames.data(), GetFrameCount(), m_nRate, bLoop, Gain());
    }
    PlatformNoteSound(m_szName, bLoop, bPlayed);
    return bPlayed ? 1 : 0;
}

int32_t CSoundMix::Stop()
{
    m_bPlaying = 0;
    CAudioMixer *pMixer = m_pEngine->GetMixer();
    if (pMixer)
    {
        CDeviceLock lock;
        // Stop on any effect silences the effect playing; the music stops only itself.
        if (!IsMusic() || (!m_aFrames.empty() && pMixer->Source(MIX_MUSIC) == m_aFrames.data()))
            pMixer->Stop(Channel());
    }
    PlatformNoteSound(nullptr, false, true);
    return 1;
}

void CSoundMix::SetVolume(float fVolume)
{
    m_fVolume = fVolume < 0.0f ? 0.0f : (fVolume > 1.0f ? 1.0f : fVolume);
    // NaN fails both comparisons above and would pass through the clamp. It is the one value
    // unequal to itself, so this test turns it into silence.
    if (fVolume != fVolume)
        m_fVolume = 0.0f;
    CAudioMixer *pMixer = m_pEngine->GetMixer();
    if (pMixer && !m_aFrames.empty())
    {
        CDeviceLock lock;
        // Sounds of one kind share a channel, so the gain moves only if the channel holds this
        // sound's frames. Otherwise the volume waits for the next Play.
        if (pMixer->Source(Channel()) == m_aFrames.data())
            pMixer->SetGain(Channel(), Gain());
    }
}

KRESULT CSoundMix::LoadAudioFromFile(const wchar_t *szPath)
{
    // SetName has the same length limit, so checking it here means the last step cannot fail after
    // the old frames are gone.
    if (!szPath || wcslen(szPath) >= (size_t)K_MAX_PATH)
        return K_FAIL;
    std::vector<int16_t> aFrames;
    int nRate = 0;
    const bool bRead = m_pEngine->GetRate() > 0 && PlatformDecodeWav(szPath, m_pEngine->GetRate(), &aFrames, &nRate);
    // Without its music the game goes on silent in the background; an effect that cannot be
    // read is only not heard.
    if (!bRead && IsMusic())
        return K_FAIL;
    // Unloading waits until decoding is over, so music that fails to load keeps its earlier frames
    // and name.
    Unload();
    m_aFrames.swap(aFrames);
    m_nRate = nRate;
    return SetName(szPath);
}

bool AudioEngineMixAvailable() { return PlatformOpenAudioDevice(nullptr); }

KRESULT AudioEngineMixDescribe(SDeviceInfo *pInfo)
{
    if (!pInfo)
        return K_FAIL;
    swprintf(pInfo->szBuild, 32, L"%s %s", __DATE__, __TIME__);
    swprintf(pInfo->szName, 32, L"%ls", L"Default OS Audio");
    pInfo->hModule = nullptr;
    pInfo->dwFlags = AUDIO_OS_DRIVER_FLAGS;
    return K_OK;
}

// The cast to the base comes before the pointer becomes void, because AudioEngineMixDestroy casts
// it back to that same base type.
void *AudioEngineMixCreate() { return static_cast<CAudioEngine *>(new (std::nothrow) CAudioEngineMix()); }

void AudioEngineMixDestroy(void *pEngine) { delete static_cast<CAudioEngine *>(pEngine); }
