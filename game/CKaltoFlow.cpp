/*
 * Moves the game between screens by setting m_nScreen, together with the mode, level or place a
 * choice brings. One player goes from the menu to the level and then the place, two players
 * straight to the place, and choosing the place opens the board. EndGame and then LeaveGameOver
 * lead off it. No function here refuses a call made from the wrong screen, so callers keep the
 * order.
 */
#include "game/CKaltoFlow.h"

CKaltoFlow::CKaltoFlow()
    : m_nScreen(KALTO_SCREEN_MENU), m_bOnePlayer(0), m_nDifficulty(KALTO_LEVEL_EASY), m_nPlace(0),
      m_bNoGameInProgress(1)
{
}

void CKaltoFlow::ChooseOnePlayer()
{
    m_bOnePlayer = 1;
    m_nScreen = KALTO_SCREEN_DIFFICULTY;
}

void CKaltoFlow::ChooseTwoPlayers()
{
    m_bOnePlayer = 0;
    m_nScreen = KALTO_SCREEN_PLACE;
}

void CKaltoFlow::ShowHighScores() { m_nScreen = KALTO_SCREEN_HIGH_SCORE; }

void CKaltoFlow::ShowRules() { m_nScreen = KALTO_SCREEN_RULES; }

void CKaltoFlow::ShowMenu() { m_nScreen = KALTO_SCREEN_MENU; }

void CKaltoFlow::ChooseLevel(int32_t nLevel)
{
    m_nDifficulty = nLevel;
    m_nScreen = KALTO_SCREEN_PLACE;
}

void CKaltoFlow::ChoosePlace(int32_t nPlace)
{
    m_bNoGameInProgress = 0;
    m_nScreen = KALTO_SCREEN_BOARD;
    m_nPlace = nPlace;
}

void CKaltoFlow::ChooseTab(int32_t nLevel) { m_nDifficulty = nLevel; }

void CKaltoFlow::Back()
{
    // Two players never saw the difficulty screen, so from the place they return to the menu.
    m_nScreen = m_nScreen == KALTO_SCREEN_PLACE && m_bOnePlayer ? KALTO_SCREEN_DIFFICULTY : KALTO_SCREEN_MENU;
}

void CKaltoFlow::LeaveEndScreen(bool bRecord) { m_nScreen = bRecord ? KALTO_SCREEN_HIGH_SCORE : KALTO_SCREEN_MENU; }

void CKaltoFlow::EndGame() { m_bNoGameInProgress = 1; }

void CKaltoFlow::LeaveGameOver(bool bScored) { m_nScreen = bScored ? KALTO_SCREEN_END : KALTO_SCREEN_MENU; }

void CKaltoFlow::Restore(uint8_t bNoGameInProgress, int32_t nScreen, uint8_t bOnePlayer, int32_t nDifficulty,
                         int32_t nPlace)
{
    m_bNoGameInProgress = bNoGameInProgress;
    m_nScreen = nScreen;
    m_bOnePlayer = bOnePlayer;
    m_nDifficulty = nDifficulty;
    m_nPlace = nPlace;
}
