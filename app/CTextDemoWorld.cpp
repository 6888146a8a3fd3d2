#include "app/CTextDemoWorld.h"

#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>

#include "engine/C3DEngine.h"
#include "engine/gles/C3DTexture.h"
#include "engine/text/EmbeddedFont.h"
#include "engine/ui/TextDemoScene.h"
#include "params/CParameterText.h"
#include "world/Log.h"

namespace
{
// The dialog pictures in the order of the textures record, with the game's default names.
const wchar_t *const g_aszDialogPictures[DLG_TEX_COUNT][2] = {
    {L"DLG_UPPER_LEFT_TEXTURE_FILE_NAME", L"dlg_up_left.png"},
    {L"DLG_UPPER_TEXTURE_FILE_NAME", L"dlg_up.png"},
    {L"DLG_UPPER_RIGHT_TEXTURE_FILE_NAME", L"dlg_up_right.png"},
    {L"DLG_LEFT_TEXTURE_FILE_NAME", L"dlg_left.png"},
    {L"DLG_BODY_TEXTURE_FILE_NAME", L"dlg_body.png"},
    {L"DLG_RIGHT_TEXTURE_FILE_NAME", L"dlg_right.png"},
    {L"DLG_LOWER_LEFT_TEXTURE_FILE_NAME", L"dlg_bottom_left.png"},
    {L"DLG_LOWER_TEXTURE_FILE_NAME", L"dlg_bottom.png"},
    {L"DLG_LOWER_RIGHT_TEXTURE_FILE_NAME", L"dlg_bottom_right.png"},
    {L"BUTTON_LEFT_TEXTURE_FILE_NAME", L"button_left.png"},
    {L"BUTTON_BODY_TEXTURE_FILE_NAME", L"button_body.png"},
    {L"BUTTON_RIGHT_TEXTURE_FILE_NAME", L"button_right.png"},
    {L"DLG_BACKGROUND_TEXTURE_FILE_NAME", L"dlg_background.png"},
    {L"DLG_BLANK_TEXTURE_FILE_NAME", L"blank.png"},
};
} // namespace

CTextDemoWorld::CTextDemoWorld() : m_pFont(nullptr), m_pBox(nullptr), m_Textures{}, m_dwFrame(0), m_fSpeedFactor(1)
{
}

CTextDemoWorld::~CTextDemoWorld()
{
    delete m_pFont;
    delete m_pBox;
}

KRESULT CTextDemoWorld::Load(KWINDOW hWnd, uint32_t dwWidth, uint32_t dwHeight, uint8_t byColorDepth,
                             uint8_t bFullscreen, int32_t nOrientation, uint8_t bDesktop, uint32_t dwDriverFlags)
{
    CWorldContext *c = m_pContext;
    KRESULT r = CKaltoWorld::Load(hWnd, dwWidth, dwHeight, byColorDepth, bFullscreen, nOrientation, bDesktop,
                                  dwDriverFlags);
    if (KFailed(r))
        return r;
    if (c->m_pGameParams)
        m_fSpeedFactor = c->m_pGameParams->GetFloat(L"CAMERA", L"SPEED_FACTOR", 1.0f);

    C3DEngine *pEngine = Get3DEngine();
    m_pFont = new (std::nothrow) CFontTTF(c, pEngine);
    if (!m_pFont || KFailed(m_pFont->Load()))
        return K_FAIL;
    if (KFailed(m_pFont->MakeFontTTFFromAddress(L"", g_abEmbeddedFont, g_dwEmbeddedFontSize, 32, 3)))
    {
        LogMessage(c->m_szLogFile, 1, L"# LoadFontTTFFromParam::MakeFontTTFFromAddress failed!\n");
        return K_FAIL;
    }

    for (int i = 0; i < DLG_TEX_COUNT; ++i)
    {
        wchar_t szName[K_MAX_PATH] = L"";
        if (c->m_pGameParams)
            c->m_pGameParams->GetString(L"MESSAGE_BOX", g_aszDialogPictures[i][0], g_aszDialogPictures[i][1], szName);
        else
            wcsncpy(szName, g_aszDialogPictures[i][1], K_MAX_PATH - 1);
        C3DTexture *t = nullptr;
        if (c->m_pfnPackLookup && !KFailed(c->m_pfnPackLookup(szName, &c->m_PackEntry)))
            t = pEngine->GetTextureFromPacker(1, 0x52, &c->m_PackEntry);
        if (!t)
        {
            LogMessage(c->m_szLogFile, 1, L"# LoadTextureFromParam::LoadTextureFromPacker failed! (\"%ls\")\n", szName);
            return K_FAIL;
        }
        m_Textures.apTextures[i] = t;
    }
    m_pBox = new (std::nothrow) CMessageBox(c, pEngine);
    if (!m_pBox || KFailed(m_pBox->Load(&m_Textures)))
        return K_FAIL;
    return K_OK;
}

KRESULT CTextDemoWorld::Unload()
{
    if (m_pFont)
        m_pFont->Unload();
    // The box gives the dialog pictures back with its objects.
    if (m_pBox)
        m_pBox->Unload();
    delete m_pFont;
    delete m_pBox;
    m_pFont = nullptr;
    m_pBox = nullptr;
    return CKaltoWorld::Unload();
}

KRESULT CTextDemoWorld::Update()
{
    KRESULT r = CKaltoWorld::Update();
    // The game's pacing: its speed factor scales the frame time of every animation.
    m_pContext->m_dFrameTime *= m_fSpeedFactor;
    return r;
}

KRESULT CTextDemoWorld::Draw()
{
    TextDemoFrame(m_pContext, m_pFont, m_pBox, m_dwFrame++);
    return K_OK;
}
