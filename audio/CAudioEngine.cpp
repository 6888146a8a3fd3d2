/*
 * Holds the sounds of an audio engine in a reference list and ties their lifetime to it. A driver
 * creates its own kind of sound and hands it to the shared code, which loads and lists it;
 * deletion goes back through the same list. Load has to come first, because new sounds are loaded
 * with the context it stores.
 */
#include "audio/CAudioEngine.h"

#include <cwchar>
#include <new>

#include "audio/CSound.h"
#include "core/CWorldContext.h"
#include "core/Log.h"

CAudioEngine::CAudioEngine() : m_pContext(nullptr) {}

CAudioEngine::~CAudioEngine() {}

KRESULT CAudioEngine::Load(CWorldContext *pContext, KWINDOW hWnd)
{
    m_pContext = pContext;
    return K_OK;
}

// Frees the listed sounds directly, without ReleaseSound, so pointers still held elsewhere are
// invalid afterwards.
KRESULT CAudioEngine::Unload()
{
    CSound *pSound = (CSound *)m_listSounds.GetFirst();
    while (pSound)
    {
        pSound->Unload();
        delete pSound;
        pSound = (CSound *)m_listSounds.ReleaseCurrent(true);
    }
    if (m_listSounds.GetFirst() && m_pContext)
        LogMessage(m_pContext->m_szLogFile, 1, L"# C3DEngine::m_plistObjects detected memory leaks !\n");
    return K_OK;
}

CSound *CAudioEngine::ListNewSound(CSound *pSound, uint32_t dwFlags, uint32_t dwValue)
{
    if (!pSound)
        return nullptr;
    // Set before Load, so the sound can already read them there.
    pSound->m_dwFlags = dwFlags;
    pSound->m_dwValue = dwValue;
    // Not listed yet, so DeleteSound would keep it: free it here.
    if (KFailed(pSound->Load(m_pContext)))
    {
        delete pSound;
        return nullptr;
    }
    if (!m_listSounds.AddTailRef(pSound, dwFlags & SOUND_LOOP))
    {
        // Loaded by now, so it has to be unloaded before it is freed, unlike after the failed Load
        // above.
        pSound->Unload();
        delete pSound;
        return nullptr;
    }
    return pSound;
}

// K_OK does not mean the sound is gone: it is also returned when the sound is kept. When it is
// freed, the result is that of its own Unload.
KRESULT CAudioEngine::ReleaseSound(CSound *pSound)
{
    if (!pSound)
        return K_FAIL;
    if (!m_listSounds.Release(pSound, false))
    {
        // Still in use elsewhere, or never listed: keep it.
        return K_OK;
    }
    KRESULT r = pSound->Unload();
    delete pSound;
    return r;
}

CSound *CAudioEngineOS::CreateSound(uint32_t dwFlags, uint32_t dwValue)
{
    return ListNewSound(new (std::nothrow) CSoundOS(), dwFlags, dwValue);
}

KRESULT CAudioEngineOS::DeleteSound(CSound *pSound) { return ReleaseSound(pSound); }

KRESULT AudioEngineOSDescribe(SDeviceInfo *pInfo)
{
    if (!pInfo)
        return K_FAIL;
    // Date and time take 11 + 1 + 8 = 20 characters, which fits the 32.
    swprintf(pInfo->szBuild, 32, L"%s %s", __DATE__, __TIME__);
    swprintf(pInfo->szName, 32, L"%ls", L"Default OS Audio");
    pInfo->hModule = nullptr;
    pInfo->dwFlags = AUDIO_OS_DRIVER_FLAGS;
    return K_OK;
}

void *AudioEngineOSCreate()
{
    // Converted to the base class before it becomes a void pointer, because AudioEngineOSDestroy
    // casts it back to that type; the virtual destructor does the rest.
    CAudioEngine *pEngine = new (std::nothrow) CAudioEngineOS();
    return pEngine;
}

void AudioEngineOSDestroy(void *pEngine)
{
    delete static_cast<CAudioEngine *>(pEngine);
}
