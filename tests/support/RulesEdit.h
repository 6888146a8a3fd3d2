// Tests put the rules and the flow in the state a case needs through their own verbs: the
// board as a saved game restores it, the flow as a restore leaves it.
#pragma once

#include "game/CKaltoFlow.h"
#include "game/CKaltoRules.h"

template <class FEdit> void EditBoard(CKaltoRules &rules, FEdit edit)
{
    SKaltoStoredBoard board = rules.StoredBoard();
    edit(board);
    rules.RestoreBoard(board);
}

inline void SetStoreSeeds(CKaltoRules &rules, int nStore, int nSeeds)
{
    EditBoard(rules, [&](SKaltoStoredBoard &board) { board.anStoreSeeds[nStore] = (uint8_t)nSeeds; });
}

inline void SetScore(CKaltoRules &rules, int nEntry, uint32_t nScore)
{
    SHighScore entry = rules.HighScores()[nEntry];
    entry.nScore = nScore;
    rules.SetHighScore(nEntry, entry);
}

inline void SetScreen(CKaltoFlow &flow, int32_t nScreen)
{
    flow.Restore(flow.NoGameInProgress(), nScreen, flow.OnePlayer(), flow.Difficulty(), flow.Place());
}

inline void SetOnePlayer(CKaltoFlow &flow, bool bOnePlayer)
{
    flow.Restore(flow.NoGameInProgress(), flow.Screen(), bOnePlayer, flow.Difficulty(), flow.Place());
}

inline void SetDifficulty(CKaltoFlow &flow, int32_t nDifficulty)
{
    flow.Restore(flow.NoGameInProgress(), flow.Screen(), flow.OnePlayer(), nDifficulty, flow.Place());
}

inline void SetPlace(CKaltoFlow &flow, int32_t nPlace)
{
    flow.Restore(flow.NoGameInProgress(), flow.Screen(), flow.OnePlayer(), flow.Difficulty(), nPlace);
}

inline void SetNoGameInProgress(CKaltoFlow &flow, bool bNoGame)
{
    flow.Restore(bNoGame, flow.Screen(), flow.OnePlayer(), flow.Difficulty(), flow.Place());
}

// A game's board in the given phase (KALTO_PHASE_*), the rest of the board as it is.
inline void SetPhase(CKaltoRules &rules, CKaltoFlow &flow, int32_t nPhase)
{
    flow.Restore(flow.NoGameInProgress(), KALTO_SCREEN_BOARD, flow.OnePlayer(), flow.Difficulty(), flow.Place());
    EditBoard(rules, [&](SKaltoStoredBoard &board) { board.nPhase = nPhase; });
}

// The screen shown, a phase of the board standing for the board.
inline int32_t ShownScreen(const CKaltoRules &rules, const CKaltoFlow &flow)
{
    return flow.IsOnBoard() ? rules.Phase() : flow.Screen();
}
