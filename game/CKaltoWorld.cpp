#include "game/CKaltoWorld.h"

#include <cmath>
#include <cwchar>

#include "audio/CAudioEngine.h"
#include "engine/gles/C3DEngineGLESDriver.h"
#include "world/Helpers.h"

CKaltoWorld::CKaltoWorld() {}

CKaltoWorld::~CKaltoWorld() {}

void CKaltoWorld::InstallDrivers()
{
    InstallDriver(DRIVER_RENDERER_B, SDriver{EngineGLESDescribe, EngineGLESCreate, EngineGLESDestroy});
    InstallDriver(DRIVER_AUDIO_A, SDriver{AudioEngineOSDescribe, AudioEngineOSCreate, AudioEngineOSDestroy});
}

KRESULT CKaltoWorld::Load(KWINDOW hWnd, uint32_t dwWidth, uint32_t dwHeight, uint8_t byColorDepth,
                          uint8_t bFullscreen, int32_t nOrientation, uint8_t bDesktop, uint32_t dwDriverFlags)
{
    CWorldContext *c = GetContext();
    if (!c || dwWidth == 0 || dwHeight == 0)
        return K_FAIL;
    // Device pixels per logical point; the stylus and the framebuffer copies divide by it.
    float fScaleX = (float)dwWidth / KALTO_LOGICAL_WIDTH;
    float fScaleY = (float)dwHeight / KALTO_LOGICAL_HEIGHT;
    c->m_vDisplayScale[0] = fScaleX;
    c->m_vDisplayScale[1] = fScaleY;
    c->m_vDisplayScale[2] = 1.0f;
    uint32_t dwLogicalWidth = (uint32_t)std::floor((float)dwWidth / fScaleX);
    uint32_t dwLogicalHeight = (uint32_t)std::floor((float)dwHeight / fScaleY);
    if (KFailed(CWorld::Load(hWnd, dwLogicalWidth, dwLogicalHeight, byColorDepth, bFullscreen, nOrientation,
                             bDesktop, dwDriverFlags)))
        return K_FAIL;
    // Sound file names are read with the data folder in front of them.
    wchar_t szFolder[K_MAX_PATH];
    if (GetProgramFolder(szFolder, K_MAX_PATH))
        swprintf(c->m_szDataFolder, K_MAX_PATH, L"%ls/%ls/", szFolder, L"Data");
    return K_OK;
}

KRESULT CKaltoWorld::Unload() { return CWorld::Unload(); }

KRESULT CKaltoWorld::OnMessage(const SMessage &msg)
{
    // The base only records the stylus; its result is not the game's.
    CWorld::OnMessage(msg);
    return K_OK;
}

KRESULT CKaltoWorld::Update() { return CWorld::Update(); }

KRESULT CKaltoWorld::Draw() { return K_OK; }
