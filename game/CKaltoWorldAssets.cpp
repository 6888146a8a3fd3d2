// The game's assets: font, screen objects, pictures from the pack, dialogs and sounds, made in
// the order the game has always made them, and given back (with the stored files written) at
// unload.
#include <cstring>
#include <cwchar>
#include <new>

#include "audio/CAudioEngine.h"
#include "audio/CSound.h"
#include "engine/C3DEngine.h"
#include "engine/C3DMath.h"
#include "engine/gles/C3DIndexBuffer.h"
#include "engine/gles/C3DObject.h"
#include "engine/gles/C3DTexture.h"
#include "engine/text/CFontTTF.h"
#include "engine/text/EmbeddedFont.h"
#include "engine/ui/CMessageBox.h"
#include "game/CKaltoWorld.h"
#include "params/CParameterText.h"
#include "platform/Platform.h"
#include "core/Log.h"

namespace
{
const uint32_t SCREEN_OBJECT_TYPE = 0x1010;
const uint32_t FULL_SCREEN_RENDER = 0xC09;
// The full-screen flags with bit 0x20000 added. The touch marker, the hint's ring and the sprite
// are all made with this set.
const uint32_t SPRITE_RENDER = 0x20C09;
const uint32_t TEXTURE_CREATION = 1;
const uint32_t TEXTURE_FLAGS = 0x52;

// The quarter turn of every picture: (u, v) of the corners (-, -), (+, -), (-, +), (+, +).
const float g_afTurnedUV[8] = {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// Each row is a setting's key and the file name used when the key is absent. Row i is loaded into
// m_apPictures[i], so the rows must keep the order of the picture constants that index that array.
const wchar_t *const g_aszPictureKeys[KALTO_PIC_COUNT][2] = {
    {L"LOGO_DEV_TEXTURE_FILE_NAME", L"logo_dev.png"},
    {L"ARROW_STOP_TEXTURE_FILE_NAME", L"arrow.stop.png"},
    {L"ARROW_LEFT_TEXTURE_FILE_NAME", L"arrow.left.png"},
    {L"ARROW_RIGHT_TEXTURE_FILE_NAME", L"arrow.right.png"},
    {L"ARROW_RETURN_TEXTURE_FILE_NAME", L"arrow.return.png"},
    {L"ARROW_STAR_TEXTURE_FILE_NAME", L"arrow.star.png"},
};

// Row i fills both m_apDialogPictures[i] and textures.apTextures[i], so the order must match the
// indices the dialogs use. The header gives m_apDialogPictures 14 slots, which DLG_TEX_COUNT must
// not exceed.
const wchar_t *const g_aszDialogKeys[DLG_TEX_COUNT][2] = {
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

// The effect sounds in the order they are loaded and given back; a group of more than one sound
// numbers its keys from 1.
struct SEffectKeys
{
    int nGroup;
    // Used as a swprintf format with the sound's number as its argument. A key without %d ignores
    // that number, so the lose and win rows pass through the same code.
    const wchar_t *szKey;
    // With null here the key has to be found in the game text. Otherwise ReadString returns false,
    // LoadEffect reports failure and the whole load stops.
    const wchar_t *szDefault;
};
// LoadAssets and UnloadAssets both walk this table, so a group added here is loaded and given back
// without other changes to either, provided EffectGroup knows it.
const SEffectKeys g_aEffects[] = {
    {KALTO_SOUND_DROP_ONE, L"DROP_GRAIN_%d_SOUND_FILE_NAME", nullptr},
    {KALTO_SOUND_DROP_MANY, L"DROP_GRAINS_%d_SOUND_FILE_NAME", nullptr},
    {KALTO_SOUND_TAKE, L"TAKE_GRAINS_%d_SOUND_FILE_NAME", nullptr},
    {KALTO_SOUND_LOSE, L"LOSE_SOUND_FILE_NAME", L"lose.wav"},
    {KALTO_SOUND_WIN, L"WIN_SOUND_FILE_NAME", L"win.wav"},
};

// Reads a string; without a reader every key answers its default (none: not found).
bool ReadString(CWorldContext *c, const wchar_t *szSection, const wchar_t *szKey, const wchar_t *szDefault,
                wchar_t *szOut, const wchar_t *szPrefix = nullptr)
{
    // An empty set of parameters takes the place of a missing reader, so the lookup below needs no
    // separate path.
    CParameters defaults;
    CParameters *p = c->m_pGameParams ? static_cast<CParameters *>(c->m_pGameParams) : &defaults;
    bool bFound = !KFailed(p->GetPrefixedString(szSection, szKey, szDefault, szOut, 0, szPrefix));
    // Returning false leaves szOut without a usable value. Callers must test the result unless
    // they pass a default, in which case the answer is always true.
    if (!bFound && !szDefault)
        return false;
    // Without a reader the prefixed default is put together here: prefix "data/" and default
    // "lose.wav" give "data/lose.wav". Up to K_MAX_PATH characters are written, so szOut must have
    // that much room.
    if (!bFound && !c->m_pGameParams)
        swprintf(szOut, K_MAX_PATH, L"%ls%ls", szPrefix ? szPrefix : L"", szDefault);
    return true;
}
} // namespace

// Only logs. The callers decide that the load fails, and they pass the name they last read into
// the context's text buffer.
void CKaltoWorld::NotePackFailure(const wchar_t *szEntry)
{
    LogMessage(GetContext()->m_szLogFile, 1, L"# CKaltoWorld::Load the entry \"%ls\" of the pack \"%ls\" is missing or "
                                             L"damaged!\n", szEntry, m_szPackFile);
}

// The name goes through c->m_szText and the entry through c->m_PackEntry, both shared scratch
// space that the next asset overwrites. A null texture, an unread name, a missing lookup function,
// an unknown entry and a failed load all end in the same two log lines and K_FAIL.
KRESULT CKaltoWorld::LoadTextureFromParam(C3DTexture *pTexture, const wchar_t *szSection, const wchar_t *szKey,
                                          const wchar_t *szDefault)
{
    CWorldContext *c = GetContext();
    bool bRead = ReadString(c, szSection, szKey, szDefault, c->m_szText);
    // Emptied so that the log below does not name the picture read before this one.
    if (!bRead)
        c->m_szText[0] = 0;
    // The order of the tests matters: the lookup fills m_PackEntry, which LoadTextureFromPacker
    // then reads, and the lookup pointer is tested before it is called.
    if (!pTexture || !bRead || !c->m_pfnPackLookup || KFailed(c->m_pfnPackLookup(c->m_szText, &c->m_PackEntry)) ||
        KFailed(pTexture->LoadTextureFromPacker(&c->m_PackEntry, 0)))
    {
        LogMessage(c->m_szLogFile, 1, L"# LoadTextureFromParam::LoadTextureFromPacker failed! (\"%ls\")\n",
                   c->m_szText);
        NotePackFailure(c->m_szText);
        return K_FAIL;
    }
    return K_OK;
}

// The caller owns the texture returned and must hand it to the engine's DeleteTexture. Null means
// that either the creation or the load failed.
C3DTexture *CKaltoWorld::NewTextureFromParam(const wchar_t *szSection, const wchar_t *szKey, const wchar_t *szDefault)
{
    C3DTexture *pTexture = m_p3DEngine->CreateTexture(TEXTURE_CREATION, TEXTURE_FLAGS);
    if (!pTexture)
        return nullptr;
    if (KFailed(LoadTextureFromParam(pTexture, szSection, szKey, szDefault)))
    {
        // No member points to this texture yet, so UnloadAssets could not find it. It has to be
        // given back here.
        m_p3DEngine->DeleteTexture(pTexture);
        return nullptr;
    }
    return pTexture;
}

// Builds one object of dwQuads textured quads, each a subobject of its own so that it can be drawn
// alone. pHalfSizes and pColors must hold dwQuads values each. The object is stored in *ppObject
// before anything can fail, so that UnloadAssets deletes it even when the construction was not
// finished.
KRESULT CKaltoWorld::MakeScreenQuads(C3DObject **ppObject, uint32_t dwRenderFlags, uint32_t dwQuads,
                                     const float *pHalfSizes, const uint32_t *pColors)
{
    C3DObject *pObject = m_p3DEngine->CreateObject(SCREEN_OBJECT_TYPE, dwRenderFlags);
    *ppObject = pObject;
    // Four vertices and four indices for each quad: the sprite's 4 quads need 16 of each. The
    // vertices can be written only between Lock and the Unlock at the end.
    if (!pObject || KFailed(pObject->InitConstruct(dwQuads, 4 * dwQuads, 4 * dwQuads)) || KFailed(pObject->Lock()))
        return K_FAIL;
    pObject->SetDefaultIndices();
    for (uint32_t q = 0; q < dwQuads; ++q)
    {
        // A half size of 0 stands for the full-screen picture, from (0, 0) to the logical size.
        const float h = pHalfSizes[q];
        const float x0 = h > 0 ? -h : 0.0f, y0 = h > 0 ? -h : 0.0f;
        const float x1 = h > 0 ? h : (float)GetContext()->m_wWidth, y1 = h > 0 ? h : (float)GetContext()->m_wHeight;
        // The corners run in a Z, which is the order a two-triangle strip needs and the order of
        // the pairs in g_afTurnedUV. A half size of 27 gives (-27, -27), (27, -27), (-27, 27),
        // (27, 27). Changing one order without the other would twist the picture.
        const float afCorner[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
        for (uint32_t k = 0; k < 4; ++k)
            pObject->SetVertex(4 * q + k, afCorner[k][0], afCorner[k][1], 0.0f, pColors[q], g_afTurnedUV[2 * k],
                               g_afTurnedUV[2 * k + 1], 0.0f, 0.0f, 0.0f, 0);
        // Quad q becomes subobject q and starts at entry 4 * q, so quad 2 starts at 8. Its four
        // entries make two triangles.
        pObject->SetSubObject(q, 0, 4, 4 * q, 4, 2, PRIMITIVE_TRIANGLE_STRIP, CULL_NONE, (uint32_t)-1);
    }
    return pObject->Unlock(true);
}

// When the file cannot be loaded, the sound is still returned, with *pResult set to K_FAIL, so
// that the caller can store it and the unload can delete it. *pResult is written only on failure,
// so the caller must set it to K_OK first.
CSound *CKaltoWorld::LoadEffect(const wchar_t *szKey, const wchar_t *szDefault, KRESULT *pResult)
{
    CWorldContext *c = GetContext();
    CSound *pSound = m_pAudioEngine->CreateSound(0, 0);
    if (!pSound)
    {
        *pResult = K_FAIL;
        return nullptr;
    }
    // Cleared so that an out-of-memory code left by an earlier load is not blamed on this file.
    c->m_dwErrorCode = 0;
    bool bRead = ReadString(c, L"SOUNDS", szKey, szDefault, c->m_szText, c->m_szDataFolder);
    if (!bRead || KFailed(pSound->LoadAudioFromFile(c->m_szText)))
    {
        if (c->m_dwErrorCode == KALTO_ERROR_OUT_OF_MEMORY)
            LogMessage(c->m_szLogFile, 1, L"# CKaltoWorld::Load::LoadAudioFromFile failed with OUT OF MEMORY! (\"%ls\")\n",
                       c->m_szText);
        LogMessage(c->m_szLogFile, 1, L"# CKaltoWorld::Load::LoadAudioFromFile failed! (\"%ls\")\n", c->m_szText);
        *pResult = K_FAIL;
    }
    return pSound;
}

// Makes the assets one after the other and stops at the first failure, except that missing music
// is tolerated. What was made before a failure stays in the members, where UnloadAssets finds it
// by testing each pointer.
KRESULT CKaltoWorld::LoadAssets()
{
    CWorldContext *c = GetContext();
    if (!m_p3DEngine || !m_pAudioEngine)
        return K_FAIL;
    CParameters defaults;
    CParameters *pParams = c->m_pGameParams ? static_cast<CParameters *>(c->m_pGameParams) : &defaults;
    m_fSpeedFactor = pParams->GetFloat(L"CAMERA", L"SPEED_FACTOR", 1.0f);

    m_pFont = new (std::nothrow) CFontTTF(c, m_p3DEngine);
    if (!m_pFont || KFailed(m_pFont->Load()))
        return K_FAIL;
    // The font comes from memory compiled into the program, so text does not depend on the pack or
    // on any font file.
    if (KFailed(m_pFont->MakeFontTTFFromAddress(L"", g_abEmbeddedFont, g_dwEmbeddedFontSize, 32, 3)))
    {
        LogMessage(c->m_szLogFile, 1, L"# LoadFontTTFFromParam::MakeFontTTFFromAddress failed!\n");
        return K_FAIL;
    }

    // A half size of zero selects the full-screen branch of MakeScreenQuads.
    const float fFull = 0.0f;
    const uint32_t dwWhite = 0xFFFFFFFF;
    if (KFailed(MakeScreenQuads(&m_pFullScreen, FULL_SCREEN_RENDER, 1, &fFull, &dwWhite)))
        return K_FAIL;
    // Only the texture is made here. No picture is put into it during this method.
    m_pGameBackground = m_p3DEngine->CreateTexture(TEXTURE_CREATION, TEXTURE_FLAGS);
    if (!m_pGameBackground)
        return K_FAIL;

    // The five backgrounds must be in the pack; each is loaded when its place is first played.
    for (int n = 1; n <= 5; ++n)
    {
        wchar_t szKey[64];
        swprintf(szKey, 64, L"BG_%d_TEXTURE_FILE_NAME", n);
        // There is no default, so all five names must come from the game text. Without a reader
        // the load ends here. The entry found is not used: the lookup only proves that it exists,
        // so a missing background shows at the start and not in the middle of play.
        if (!ReadString(c, L"GENERAL", szKey, nullptr, c->m_szText) || !c->m_pfnPackLookup ||
            KFailed(c->m_pfnPackLookup(c->m_szText, &c->m_PackEntry)))
        {
            NotePackFailure(c->m_szText);
            return K_FAIL;
        }
    }

    m_pMenuBackground = NewTextureFromParam(L"GENERAL", L"MG_TEXTURE_FILE_NAME", L"menuground.jpg");
    if (!m_pMenuBackground)
        return K_FAIL;

    // Half the side in logical points, which makes the marker 60 x 60.
    const float fTouch = 30.0f;
    const uint32_t dwTouchColor = 0xFFF2FC56;
    if (KFailed(MakeScreenQuads(&m_pTouch, SPRITE_RENDER, 1, &fTouch, &dwTouchColor)))
        return K_FAIL;
    bool bTouch = ReadString(c, L"GENERAL", L"TOUCH_TEXTURE_FILE_NAME", L"touch.png", c->m_szText);
    if (!bTouch || !c->m_pfnPackLookup || KFailed(c->m_pfnPackLookup(c->m_szText, &c->m_PackEntry)) ||
        KFailed(m_pTouch->LoadTextureFromPacker(TEXTURE_CREATION, TEXTURE_FLAGS, &c->m_PackEntry, ALL_SUBOBJECTS, 0)))
    {
        LogMessage(c->m_szLogFile, 1, L"# Load3DObjectTextureFromParam::LoadTextureFromPacker failed! (\"%ls\")\n",
                   c->m_szText);
        NotePackFailure(c->m_szText);
        return K_FAIL;
    }
    // The hint's ring: the marker's picture, larger and blue, so that it is never taken for the
    // keyboard's yellow focus ring.
    const float fHint = 40.0f;
    const uint32_t dwHintColor = 0xFF4FC3FF;
    if (KFailed(MakeScreenQuads(&m_pHintRing, SPRITE_RENDER, 1, &fHint, &dwHintColor)))
        return K_FAIL;
    // The name is still in m_szText from the touch marker, and the lookup pointer was tested
    // there. Reading another setting between the two blocks would give the ring the wrong picture.
    // The entry is loaded a second time so that the ring has a picture of its own to release.
    if (KFailed(c->m_pfnPackLookup(c->m_szText, &c->m_PackEntry)) ||
        KFailed(m_pHintRing->LoadTextureFromPacker(TEXTURE_CREATION, TEXTURE_FLAGS, &c->m_PackEntry, ALL_SUBOBJECTS, 0)))
    {
        NotePackFailure(c->m_szText);
        return K_FAIL;
    }

    // Sizes and colours follow the KALTO_QUAD_ constants: plain, shadow, glow, red glow. The glows
    // are 15 percent larger than the seeds (27 x 1.15 = 31.05), so that they show around them.
    const float afSprite[4] = {27.0f, 27.0f, 31.05f, 31.05f};
    const uint32_t adwSprite[4] = {0xFFFFFFFF, 0x00000000, 0xFFFFFFFF, 0xFFFF3F3F};
    if (KFailed(MakeScreenQuads(&m_pSprite, SPRITE_RENDER, 4, afSprite, adwSprite)))
        return K_FAIL;

    for (int n = 1; n <= 12; ++n)
    {
        wchar_t szKey[64];
        swprintf(szKey, 64, L"GRAIN_%d_TEXTURE_FILE_NAME", n);
        // Slot n - 1 holds the picture of n seeds: GRAIN_3 goes into m_apSeeds[2], and its
        // highlighted twin GRAIN_H3 into m_apSeedsHighlighted[2]. Neither has a default, so a
        // missing key fails the load.
        if (!(m_apSeeds[n - 1] = NewTextureFromParam(L"GENERAL", szKey, nullptr)))
            return K_FAIL;
        swprintf(szKey, 64, L"GRAIN_H%d_TEXTURE_FILE_NAME", n);
        if (!(m_apSeedsHighlighted[n - 1] = NewTextureFromParam(L"GENERAL", szKey, nullptr)))
            return K_FAIL;
    }
    for (int n = 1; n <= 5; ++n)
    {
        wchar_t szKey[64];
        swprintf(szKey, 64, L"PLACE_%d_TEXTURE_FILE_NAME", n);
        if (!(m_apPhotos[n - 1] = NewTextureFromParam(L"GENERAL", szKey, nullptr)))
            return K_FAIL;
    }
    for (int i = 0; i < KALTO_PIC_COUNT; ++i)
        if (!(m_apPictures[i] = NewTextureFromParam(L"GENERAL", g_aszPictureKeys[i][0], g_aszPictureKeys[i][1])))
            return K_FAIL;

    SMessageBoxTextures textures;
    // All the dialog textures are created before any is loaded. If a load below fails, they are
    // already in the member array, and the unload gives them back.
    for (int i = 0; i < DLG_TEX_COUNT; ++i)
        if (!(m_apDialogPictures[i] = m_p3DEngine->CreateTexture(TEXTURE_CREATION, TEXTURE_FLAGS)))
            return K_FAIL;
    for (int i = 0; i < DLG_TEX_COUNT; ++i)
    {
        if (KFailed(LoadTextureFromParam(m_apDialogPictures[i], L"MESSAGE_BOX", g_aszDialogKeys[i][0],
                                         g_aszDialogKeys[i][1])))
            return K_FAIL;
        // Both dialogs are loaded from this one set, so the pictures must outlive the two of them.
        textures.apTextures[i] = m_apDialogPictures[i];
    }
    m_pMessageBox = new (std::nothrow) CMessageBox(c, m_p3DEngine);
    if (!m_pMessageBox || KFailed(m_pMessageBox->Load(&textures)))
        return K_FAIL;
    m_pVolumeDialog = new (std::nothrow) CMessageBoxSlider(c, m_p3DEngine);
    if (!m_pVolumeDialog || KFailed(m_pVolumeDialog->Load(&textures)))
        return K_FAIL;

    // Failing to create the sound ends the load, but failing to read its file does not: the game
    // then runs without music.
    m_pMusic = m_pAudioEngine->CreateSound(SOUND_MUSIC, 1);
    if (!m_pMusic)
        return K_FAIL;
    c->m_dwErrorCode = 0;
    ReadString(c, L"SOUNDS", L"avoid", L"AfricanFields.light.wav", c->m_szText, c->m_szDataFolder);
    if (KFailed(m_pMusic->LoadAudioFromFile(c->m_szText)))
    {
        // Only cleared here. Nothing in this method sets it, so it must already be 1 when the load
        // begins for the music to count as available.
        m_bMusicAvailable = 0;
        if (c->m_dwErrorCode == KALTO_ERROR_OUT_OF_MEMORY)
            LogMessage(c->m_szLogFile, 1,
                       L"# CKaltoWorld::Load::LoadAudioFromFile failed with OUT OF MEMORY! (\"%ls\")\n", c->m_szText);
    }

    for (const SEffectKeys &effect : g_aEffects)
    {
        int nCount = 0;
        CSound **apSounds = EffectGroup(effect.nGroup, &nCount);
        for (int n = 1; n <= nCount; ++n)
        {
            wchar_t szKey[64];
            swprintf(szKey, 64, effect.szKey, n);
            KRESULT r = K_OK;
            // Stored before the result is tested, so that a sound whose file failed is still given
            // back by UnloadAssets.
            apSounds[n - 1] = LoadEffect(szKey, effect.szDefault, &r);
            if (KFailed(r))
                return K_FAIL;
        }
    }

    // The web page of the developer logo (a setting of the game text).
    ReadString(c, L"GENERAL", L"DEV_WEB_PAGE", L"https://kalto.example.org/", m_szAddress);

    // Comes last for two reasons: it sets the volume of the music loaded above and may start it,
    // and it marks the stored files as read, which must not happen when an asset failed to load.
    LoadStoredFiles();
    return K_OK;
}

namespace
{
// Says what became of a stored file that was not read as it is; true when the game may write it
// back at its end.
bool NoteStoredRead(const wchar_t *szLog, const wchar_t *szFile, EKaltoFileRead eRead, const std::string &strWhy)
{
    if (eRead == KALTO_FILE_UNREADABLE)
        LogMessage(szLog, 1, L"# CKaltoWorld::LoadStoredFiles \"%ls\" cannot be read (%hs): it is left as it is "
                             L"and not saved this time\n", szFile, strWhy.c_str());
    else if (eRead == KALTO_FILE_DAMAGED)
        LogMessage(szLog, 1, L"# CKaltoWorld::LoadStoredFiles \"%ls\" %hs\n", szFile, strWhy.c_str());
    // A missing or damaged file may be replaced at the end, and a missing one is not even logged.
    // Only a file that could not be read is protected.
    return eRead != KALTO_FILE_UNREADABLE;
}
} // namespace

// Reads the options, both score files and the state of the saved game, and notes for each whether
// SaveStoredFiles may write it back. The options come first because the silence and the music
// volume are taken from them.
void CKaltoWorld::LoadStoredFiles()
{
    const wchar_t *szLog = GetContext()->m_szLogFile;
    std::string strWhy;
    // NoteStoredRead takes strWhy by reference, so it sees the reason written by the load in the
    // same call. Passed by value, the string could be copied before the load had filled it.
    m_bKeepOptions = NoteStoredRead(szLog, m_szOptionsFile, CKaltoRules::LoadOptions(m_szOptionsFile, m_Options, &strWhy), strWhy);
    m_bKeepHighScores =
        NoteStoredRead(szLog, m_szHighScoreFile, m_Rules.LoadHighScores(m_szHighScoreFile, &strWhy), strWhy);
    m_bKeepExpertScores =
        NoteStoredRead(szLog, m_szExpertScoreFile, m_Rules.LoadExpertScores(m_szExpertScoreFile, &strWhy), strWhy);
    // Either source is enough: muting in the platform's options silences the game even when the
    // options file says otherwise.
    m_bSilent = m_Options.bMute || PlatformGetOptions().bMute;
    if (m_bMusicAvailable && m_pMusic)
    {
        // Set even when the game is silent, so the sound already has the player's volume although
        // it is not started.
        m_pMusic->SetVolume(m_Options.fMusicVolume);
        if (m_Options.fMusicVolume > 0.0f && !m_bSilent)
            m_pMusic->Play();
    }
    // Starts as missing, which lets the saved game be written later unless HasResumableGame
    // reports a file that cannot be read.
    EKaltoFileRead eGame = KALTO_FILE_MISSING;
    // Only a flag is raised. No question is asked during the load.
    if (m_Rules.HasResumableGame(m_szSaveGameFile, &eGame, &strWhy))
        m_bAskRestore = 1;
    m_bKeepSaveGame = NoteStoredRead(szLog, m_szSaveGameFile, eGame, strWhy);
    m_bStoredFilesRead = 1;
}

void CKaltoWorld::NoteNotSaved(const wchar_t *szFile, const std::string &strWhy)
{
    LogMessage(GetContext()->m_szLogFile, 1, L"# CKaltoWorld::SaveStoredFiles \"%ls\" not saved! (%hs)\n", szFile,
               strWhy.c_str());
}

// Each file has its own permission and its own log line, so one that cannot be written does not
// keep the others from being saved.
void CKaltoWorld::SaveStoredFiles()
{
    if (!m_bStoredFilesRead)
        return;
    std::string strWhy;
    if (m_bKeepOptions && !CKaltoRules::SaveOptions(m_szOptionsFile, m_Options, &strWhy))
        NoteNotSaved(m_szOptionsFile, strWhy);
    if (m_bKeepHighScores && !m_Rules.SaveHighScores(m_szHighScoreFile, &strWhy))
        NoteNotSaved(m_szHighScoreFile, strWhy);
    if (m_bKeepExpertScores && !m_Rules.SaveExpertScores(m_szExpertScoreFile, &strWhy))
        NoteNotSaved(m_szExpertScoreFile, strWhy);
    // The saved game is written only while a game is in progress, together with the look of its
    // board. With none in progress the file is left as it stands.
    if (m_bKeepSaveGame && !m_Flow.NoGameInProgress() && !m_Rules.SaveGame(m_szSaveGameFile, m_Look, &strWhy))
        NoteNotSaved(m_szSaveGameFile, strWhy);
}

// Copes with a load that stopped halfway, since each pointer is tested or may be deleted when
// null. The order is dialogs, then screen objects, then textures, then sounds, so that whatever
// uses a picture goes before the picture itself.
KRESULT CKaltoWorld::UnloadAssets()
{
    // The dialogs give back the references they took on the dialog pictures.
    if (m_pFont)
        m_pFont->Unload();
    if (m_pMessageBox)
        m_pMessageBox->Unload();
    if (m_pVolumeDialog)
        m_pVolumeDialog->Unload();
    delete m_pFont;
    delete m_pMessageBox;
    delete m_pVolumeDialog;
    m_pFont = nullptr;
    m_pMessageBox = nullptr;
    m_pVolumeDialog = nullptr;

    if (m_p3DEngine)
    {
        // The full-screen picture and the sprite only name the game's pictures: their stages are
        // emptied first, so deleting them releases none. The marker and the hint's ring own their
        // own pictures.
        C3DObject *apObjects[4] = {m_pFullScreen, m_pSprite, m_pTouch, m_pHintRing};
        for (int i = 0; i < 4; ++i)
        {
            if (!apObjects[i])
                continue;
            // Relies on the order of apObjects: the first two borrow their pictures, the last two
            // own theirs. An object added to the array must go on the right side of this limit.
            if (i < 2)
                apObjects[i]->SetTexture(nullptr, ALL_SUBOBJECTS, 0);
            m_p3DEngine->DeleteObject(apObjects[i]);
        }
        m_pFullScreen = m_pSprite = m_pTouch = m_pHintRing = nullptr;

        C3DTexture **appTextures[] = {&m_pGameBackground, &m_pMenuBackground};
        for (C3DTexture **pp : appTextures)
        {
            if (*pp)
                m_p3DEngine->DeleteTexture(*pp);
            *pp = nullptr;
        }
        C3DTexture **apTables[] = {m_apSeeds, m_apSeedsHighlighted, m_apPhotos, m_apPictures, m_apDialogPictures};
        // Paired with apTables by position. A table added above needs its count here and a higher
        // limit in the loop below.
        const int anCounts[] = {12, 12, 5, KALTO_PIC_COUNT, DLG_TEX_COUNT};
        for (int t = 0; t < 5; ++t)
            for (int i = 0; i < anCounts[t]; ++i)
            {
                if (apTables[t][i])
                    m_p3DEngine->DeleteTexture(apTables[t][i]);
                apTables[t][i] = nullptr;
            }
    }

    // Only the sounds can change this result. Failures in giving back dialogs, objects or textures
    // are not reported.
    KRESULT r = K_OK;
    if (m_pAudioEngine)
    {
        if (m_pMusic)
            m_pAudioEngine->DeleteSound(m_pMusic);
        m_pMusic = nullptr;
        for (const SEffectKeys &effect : g_aEffects)
        {
            int nCount = 0;
            CSound **apSounds = EffectGroup(effect.nGroup, &nCount);
            for (int i = 0; i < nCount; ++i)
            {
                // The win sound is the last one given back; its failure is the unload's.
                if (apSounds[i] && KFailed(m_pAudioEngine->DeleteSound(apSounds[i])) &&
                    effect.nGroup == KALTO_SOUND_WIN)
                    r = K_FAIL;
                apSounds[i] = nullptr;
            }
        }
    }
    return r;
}
