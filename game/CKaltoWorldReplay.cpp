// The replay screen: a game played, on its place's board, one move a step. It is drawn over the
// screen it was opened from (the end screen, or the menu for kalto --replay FILE), which the
// flow keeps, so leaving it shows that screen again; nothing of the game in progress or of the
// stored files changes while it shows.
#include <string>

#include "game/CKaltoWorld.h"
#include "game/KaltoPlaces.h"
#include "game/KaltoRecord.h"

namespace
{
// Each pile keeps its own turn while the game is looked at: the golden angle apart.
const float PILE_ANGLE = 2.3999632f;
const char *const LEVEL_NAMES[] = {"easy", "medium", "hard", "expert"};
// A computer whose level the record does not name: no stars.
const int UNKNOWN_LEVEL = 99;

int PlaceOfName(const std::string &strName)
{
    for (int k = 0; k < KALTO_PLACE_COUNT; ++k)
        if (strName == g_aPlaces[k].szName)
            return k;
    return 0;
}

// The computer's level from a player's tag, -1 for a person.
int LevelOfName(const std::string &strName)
{
    if (strName.empty() || strName == "person")
        return -1;
    for (int k = 0; k < 4; ++k)
        if (strName == LEVEL_NAMES[k])
            return k;
    return UNKNOWN_LEVEL;
}
} // namespace

bool CKaltoWorld::OpenRecord(const SKaltoRecord &rec)
{
    OpenReplay(rec.start, rec.aMoves.data(), rec.aMoves.size(), PlaceOfName(rec.Tag("Place")),
               LevelOfName(rec.Tag("Player2")));
    return m_Replay.IsOpen();
}

void CKaltoWorld::OpenEndedGame()
{
    OpenReplay(m_RecordStart, m_aRecordMoves.data(), m_aRecordMoves.size(), m_Flow.Place(),
               m_Flow.OnePlayer() ? m_Flow.Difficulty() : -1);
}

void CKaltoWorld::OpenReplay(const SKaltoPosition &start, const uint8_t *pMoves, size_t nMoves, int nPlace,
                             int nLevel)
{
    if (!m_Replay.Open(start, pMoves, nMoves, nPlace, nLevel))
        return;
    // The board of the game just ended has its place's background already.
    m_nReplayBackground = !m_bBackgroundPending && m_Replay.Place() == m_Flow.Place() ? m_Replay.Place() : -1;
    UsePlaceShadow(m_Replay.Place());
}

void CKaltoWorld::LeaveReplay()
{
    m_Replay.Close();
    UsePlaceShadow(m_Flow.Place());
}

void CKaltoWorld::UsePlaceShadow(int nPlace)
{
    const SPlacePositions &place = g_aPlaces[nPlace >= 0 && nPlace < KALTO_PLACE_COUNT ? nPlace : 0];
    m_afShadowOffset[0] = place.shadow.x;
    m_afShadowOffset[1] = place.shadow.y;
    m_dwShadowAlpha = place.byShadowAlpha;
}

void CKaltoWorld::UpdateReplay(float fFrameTime)
{
    const uint32_t dwHeard = m_Replay.Update(fFrameTime);
    if (dwHeard & KALTO_REPLAY_TAKE)
        m_Rules.PlayRandomSound(KALTO_SOUND_TAKE);
    if (dwHeard & (KALTO_REPLAY_DROP_ONE | KALTO_REPLAY_DROP_MANY))
        m_Rules.PlayRandomSound(dwHeard & KALTO_REPLAY_DROP_MANY ? KALTO_SOUND_DROP_MANY : KALTO_SOUND_DROP_ONE);
}

void CKaltoWorld::DrawReplay()
{
    const int nPlace = m_Replay.Place();
    if (m_nReplayBackground != nPlace)
    {
        LoadBackground(nPlace);
        m_nReplayBackground = nPlace;
        // The game's own board loads its place's again.
        m_bBackgroundPending = 1;
    }
    DrawFullScreen(m_pGameBackground, false);
    if (m_Replay.Level() >= 0)
        DrawStars(m_Replay.Level());

    const SPlacePositions &place = g_aPlaces[nPlace];
    for (int s = 0; s < 2; ++s)
        DrawSeedPile(m_Replay.Score(s), place.aStores[s].x, place.aStores[s].y, PILE_ANGLE * (float)(KALTO_HOLES + s),
                     -1, 1.0f, false);
    for (int s = 0; s < 2; ++s)
        if (m_Replay.Score(s) > 0)
            DrawCount(m_Replay.Score(s), place.aStores[s].x, place.aStores[s].y);
    // Captured seeds glide to their store as in play; the hole being sown glows.
    const float t = m_Replay.IsGliding() ? m_Replay.StepTimer() : 0.0f;
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        float x = place.aHoles[i].x, y = place.aHoles[i].y;
        const int nStore = m_Replay.GlideStore(i);
        if (nStore >= 0)
        {
            x += (place.aStores[nStore].x - x) * t;
            y += (place.aStores[nStore].y - y) * t;
        }
        DrawSeedPile(m_Replay.Seeds(i), x, y, PILE_ANGLE * (float)i, i == m_Replay.SownHole() ? KALTO_QUAD_GLOW : -1,
                     1.0f, true);
    }
    DrawLayout(KALTO_LAYOUT_REPLAY);
}
