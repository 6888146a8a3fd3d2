// The screen machine of the game: the screen shown (the menus, the board of a game, the end
// screen), the mode, level and place of the game, whether one is in progress, and every move
// between screens. The screens ask it for their moves, the rules for the end of a game (the
// play phases on the board are the rules' own), and the saved game keeps it beside the board;
// nothing else writes it.
#pragma once

#include <cstdint>

#include "game/KaltoTypes.h"

class CKaltoFlow
{
public:
    CKaltoFlow();

    bool IsOnBoard() const { return m_nScreen == KALTO_SCREEN_BOARD; }

    // The menus.
    void ChooseOnePlayer();         // main menu to the levels
    void ChooseTwoPlayers();        // main menu to the places
    void ShowHighScores();
    void ShowRules();
    void ChooseLevel(int32_t nLevel);   // to the places; the game begins with the place
    // To the board of a game on the place; the caller then deals the new board.
    void ChoosePlace(int32_t nPlace);
    void ChooseTab(int32_t nLevel);     // the high-score table shown (and the next game's level)
    // The return arrow of a menu screen: back to the main menu, the places to the levels in a
    // game against the computer.
    void Back();
    // The end screen's arrow: to the high scores to see a new record, else to the main menu.
    void LeaveEndScreen(bool bRecord);
    void ShowMenu();

    // The game has ended: nothing in progress any more (the board shows it until the rules
    // leave it).
    void EndGame();
    // After the game-over wait: the end screen when anyone scored, else the main menu.
    void LeaveGameOver(bool bScored);

    // The place the world draws at its start, shown until a game chooses one.
    void SetStartPlace(int32_t nPlace) { m_nPlace = nPlace; }

    // A saved game's state, in the file's order (a game's on the board screen).
    void Restore(uint8_t bNoGameInProgress, int32_t nScreen, uint8_t bOnePlayer, int32_t nDifficulty,
                 int32_t nPlace);

    int32_t Screen() const { return m_nScreen; }
    uint8_t OnePlayer() const { return m_bOnePlayer; }
    int32_t Difficulty() const { return m_nDifficulty; }
    int32_t Place() const { return m_nPlace; }
    uint8_t NoGameInProgress() const { return m_bNoGameInProgress; }

private:
    int32_t m_nScreen;
    uint8_t m_bOnePlayer;           // a game against the computer
    int32_t m_nDifficulty;          // the computer's level
    int32_t m_nPlace;               // the place of the game, 0-4
    uint8_t m_bNoGameInProgress;    // nothing to save on exit
};
