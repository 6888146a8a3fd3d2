// The board screen: the place's background, the difficulty stars, the stores and the piles with
// their shadows, glows, pulse and counts; the sprites of every screen; the hole hit test.
#include <cmath>
#include <cstring>
#include <cwchar>

#include "engine/C3DMath.h"
#include "engine/gles/C3DObject.h"
#include "engine/gles/C3DTexture.h"
#include "engine/text/CFontTTF.h"
#include "game/CKaltoWorld.h"
#include "game/KaltoBoard.h"
#include "game/KaltoPlaces.h"
#include "params/CParameterText.h"

namespace
{
const uint32_t COUNT_COLOR = 0xFFD8D800;
const uint8_t FLAGS_COUNT = 40;
const float COUNT_SIZE = 20.0f;
const float HOLE_HALF = 27.0f;
} // namespace

void CKaltoWorld::DrawFullScreen(C3DTexture *pTexture, bool bBlend)
{
    if (!m_pFullScreen)
        return;
    if (bBlend)
        m_pFullScreen->m_dwRenderFlags |= RENDER_ALPHA;
    else
        m_pFullScreen->m_dwRenderFlags &= ~RENDER_ALPHA;
    m_pFullScreen->SetTexture(pTexture, ALL_SUBOBJECTS, 0);
    m_pFullScreen->Draw(-1);
}

void CKaltoWorld::DrawSprite(C3DTexture *pTexture, float x, float y, uint32_t dwQuad, uint32_t dwAlpha, float fAngle,
                             float fScale)
{
    C3DMath *pMath = GetContext()->m_pMath;
    if (!m_pSprite || !pMath)
        return;
    // Rotation and scale first, then the position written in: a multiplied translation would
    // turn and scale the offset too.
    float *m = m_pSprite->m_matWorld;
    pMath->MatrixIdentity(m);
    if (fAngle != 0.0f)
        pMath->MatrixRotateZ(m, fAngle);
    if (fScale != 1.0f)
        pMath->MatrixScale(m, fScale, fScale, 1.0f);
    pMath->MatrixSetTranslationXYZ(m, x, y, 0.0f);
    m_pSprite->SetTexture(pTexture, ALL_SUBOBJECTS, 0);
    m_pSprite->SetAlpha(dwAlpha);
    m_pSprite->DrawOne(dwQuad);
}

void CKaltoWorld::DrawCount(int nCount, float x, float y)
{
    // Texts take the landscape position of a point.
    swprintf(m_szLine, K_MAX_PATH, L"%d", nCount);
    Text(m_szLine, KALTO_LOGICAL_HEIGHT - y, x, FLAGS_COUNT, COUNT_COLOR, COUNT_SIZE);
    // Between two persons the count is written again, turned for the player across the board.
    if (m_Replay.IsOpen() ? m_Replay.Level() < 0 : !m_Flow.OnePlayer())
        Text(m_szLine, KALTO_LOGICAL_HEIGHT - y, x, FLAGS_COUNT, COUNT_COLOR, -COUNT_SIZE);
}

bool CKaltoWorld::IsPlayableNow(int nHole) const
{
    return m_Rules.IsPersonTurn() && m_Rules.Phase() == KALTO_PHASE_AWAIT_MOVE && m_Rules.Holes()[nHole].bPlayable &&
           KaltoOnSide(nHole, m_Rules.TurnPlayerOne() != 0);
}

int CKaltoWorld::HitHole(float x, float y) const
{
    int nHit = -1;
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        const SHole &hole = m_Rules.Holes()[i];
        if (!hole.bPlayable || !KaltoOnSide(i, m_Rules.TurnPlayerOne() != 0))
            continue;
        // Holes of some places nearly touch: the last one hit wins.
        const float *vPos = m_Look.avHole[i];
        if (x > vPos[0] - HOLE_HALF && x < vPos[0] + HOLE_HALF && y > vPos[1] - HOLE_HALF && y < vPos[1] + HOLE_HALF)
            nHit = i;
    }
    return nHit;
}

void CKaltoWorld::DrawPile(int nHole, float x, float y)
{
    const SHole &hole = m_Rules.Holes()[nHole];
    const bool bSelected = nHole == m_Rules.SelectedHole();
    const bool bPlayable = IsPlayableNow(nHole);
    const int nGlowQuad = !bSelected && !bPlayable ? -1 : hole.bCapturesNothing ? KALTO_QUAD_GLOW_RED : KALTO_QUAD_GLOW;
    // Each playable hole breathes one radian ahead of the one before.
    const float fGlowScale =
        bSelected || !bPlayable ? 1.0f : 1.0f + 0.1f * std::sin((float)nHole + m_Look.fHighlightAngle);
    DrawSeedPile(hole.nSeeds, x, y, m_Look.afHoleAngle[nHole], nGlowQuad, fGlowScale, true);
}

void CKaltoWorld::DrawSeedPile(int n, float x, float y, float fAngle, int nGlowQuad, float fGlowScale, bool bCount)
{
    const int p = n < 12 ? n : 12;
    if (p <= 0 || !m_pSprite)
        return;
    C3DTexture *pSeeds = m_apSeeds[p - 1];
    if (nGlowQuad < 0)
        DrawSprite(pSeeds, x + m_afShadowOffset[0], y + m_afShadowOffset[1], KALTO_QUAD_SHADOW, m_dwShadowAlpha,
                   fAngle);
    else
        DrawSprite(m_apSeedsHighlighted[p - 1], x, y, (uint32_t)nGlowQuad, 255, fAngle, fGlowScale);
    DrawSprite(pSeeds, x, y, KALTO_QUAD_PLAIN, 255, fAngle);
    if (bCount && n >= 7)
        DrawCount(n, x, y);
}

void CKaltoWorld::LoadPendingBackground()
{
    if (!m_bBackgroundPending)
        return;
    m_bBackgroundPending = 0;
    LoadBackground(m_Flow.Place());
}

void CKaltoWorld::LoadBackground(int nPlace)
{
    wchar_t szKey[64];
    nPlace = (nPlace >= 0 && nPlace < KALTO_PLACE_COUNT) ? nPlace : 0;
    swprintf(szKey, 64, L"BG_%d_TEXTURE_FILE_NAME", nPlace + 1);
    // A background that does not load leaves the board on the last one.
    LoadTextureFromParam(m_pGameBackground, L"GENERAL", szKey, nullptr);
}

void CKaltoWorld::DrawStars(int32_t nLevel)
{
    static const float s_afStarY[4][4] = {{240}, {225, 255}, {210, 240, 270}, {195, 225, 255, 285}};
    if (nLevel >= KALTO_LEVEL_EASY && nLevel <= KALTO_LEVEL_EXPERT)
        for (int k = 0; k <= nLevel; ++k)
            DrawSprite(m_apPictures[KALTO_PIC_STAR], 15.0f, s_afStarY[nLevel][k], KALTO_QUAD_PLAIN, 255, 0.0f, 0.5f);
}

void CKaltoWorld::DrawBoard(bool bCollect)
{
    LoadPendingBackground();
    DrawFullScreen(m_pGameBackground, false);

    if (m_Flow.OnePlayer())
        DrawStars(m_Flow.Difficulty());

    for (int s = 0; s < 2; ++s)
    {
        const SStore &store = m_Rules.Stores()[s];
        if (store.nSeeds == 0)
            continue;
        C3DTexture *pSeeds = m_apSeeds[(store.nSeeds < 12 ? store.nSeeds : 12) - 1];
        const float *vPos = m_Look.avStore[s];
        DrawSprite(pSeeds, vPos[0] + m_afShadowOffset[0], vPos[1] + m_afShadowOffset[1], KALTO_QUAD_SHADOW,
                   m_dwShadowAlpha, m_Look.afStoreAngle[s]);
        DrawSprite(pSeeds, vPos[0], vPos[1], KALTO_QUAD_PLAIN, 255, m_Look.afStoreAngle[s]);
    }
    for (int s = 0; s < 2; ++s)
        if (m_Rules.Stores()[s].nSeeds > 0)
            DrawCount(m_Rules.Stores()[s].nSeeds, m_Look.avStore[s][0], m_Look.avStore[s][1]);

    // Captured seeds glide to the mover's store while the collect step waits.
    const float *vMover = m_Look.avStore[m_Rules.TurnPlayerOne() ? KALTO_STORE_ONE : KALTO_STORE_TWO];
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        const SHole &hole = m_Rules.Holes()[i];
        if (hole.nSeeds == 0)
            continue;
        float x = m_Look.avHole[i][0], y = m_Look.avHole[i][1];
        if (bCollect && hole.bTaken)
        {
            const float t = m_Rules.StepTimer();
            x += (vMover[0] - x) * t;
            y += (vMover[1] - y) * t;
        }
        DrawPile(i, x, y);
    }
    DrawHintRing();

    DrawLayout(KALTO_LAYOUT_BOARD);
}
