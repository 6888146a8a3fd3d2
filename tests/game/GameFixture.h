// The real game world on the headless platform, driven the way the program drives it: window
// messages for the stylus and one frame step per frame, with its stored files in a folder of
// its own.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/RulesEdit.h"
#include "game/CKaltoWorld.h"
#include "params/CParameterText.h"

class CGameFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and loads a world: the game text as given (empty: the program's own); the audio
    // engine is the program's, or one whose music loads.
    KRESULT StartWorld(const std::string &strGameText = "", bool bMusic = false);
    void StopWorld();

    void Frames(int n);
    // Writes the last frame as NAME.png when KALTO_TEST_SHOTS names a folder.
    void Shot(const std::string &strName);
    // Stylus down at the logical point, one frame, stylus up, one more frame.
    void Tap(float x, float y);
    void Message(uint32_t message, float x, float y);
    // Runs frames until the predicate holds or the frame budget is spent; false then.
    template <class F> bool RunUntil(F pred, int nMaxFrames = 4000)
    {
        for (int i = 0; i < nMaxFrames; ++i)
        {
            if (pred())
                return true;
            if (KFailed(m_pWorld->FrameStep()))
                return pred();
        }
        return pred();
    }
    // A key pressed (with the character it types, if any), one frame, released, one more frame.
    void Key(uint32_t dwKey, wchar_t chTyped = 0);
    void ShiftKey(uint32_t dwKey);
    void KeyMessage(uint32_t message, uint32_t wParam, uint32_t lParam);
    // Waits for the message box to open, then taps its button (0 "YES", 1 "NO").
    void Answer(int nButton);
    // The same with a key, the dialog then closes.
    void AnswerByKey(uint32_t dwKey);

    // Menus to a game against the computer at a level on a place (or between two persons).
    void StartGame(bool bOnePlayer, int nLevel, int nPlace);
    // Plays the person's moves until the game ends: by taps on a random playable hole of the
    // side to move, or by keys only (its number key and the focus ring in turn); the
    // remaining-seeds question is answered likewise. After 300 moves the game is ended with the
    // end-game button, as the last seeds may circle.
    bool PlayToEnd(bool bAnswerYes = true, int nMaxFrames = 40000, bool bByKeys = false);
    int RandomPlayableHole();
    bool TapMove();
    bool KeyMove(int nMove);
    // A game between two persons left in progress, and the next start that asks to restore it.
    void RestartWithAGameToRestore();
    // Ends the game with these scores and waits for the end screen.
    void WinAndEnd(int nOne, int nTwo);
    // The sounds played since the last call, by file name.
    std::vector<std::string> TakeSounds();
    std::string ReadLog() const;

    CKaltoRules &Rules() { return m_pWorld->Rules(); }
    CKaltoFlow &Flow() { return m_pWorld->Flow(); }
    SKaltoBoardLook &Look() { return m_pWorld->Look(); }

    std::filesystem::path m_dir;
    std::string m_strGameText;
    std::unique_ptr<CParameterText> m_pWorldText;
    std::unique_ptr<CParameterText> m_pGameText;
    std::unique_ptr<CKaltoWorld> m_pWorld;
    KWINDOW m_hWnd = nullptr;
    bool m_bLoaded = false;
    // Every presented frame is read back (set before SetUp), for PlatformSaveScreenshot.
    bool m_bKeepFrames = false;
    std::mt19937 m_moves; // the person's choices
    // Run by StartWorld between the load and the first update, as the program opens a record.
    std::function<void()> m_fnAfterLoad;
    int m_nWidth = 720, m_nHeight = 480;
    // The endgame tables the expert builds when it first plays: none unless a test asks. Tables
    // are looked for only in the test's folder.
    int m_nTablesToBuild = 0;
    std::string m_strShots;
};

// The program's game text with every line that holds the key removed.
std::string GameTextWithout(const std::string &strKey);
// Whether a music object was played (its volume and playing flag), for the music-capable engine.
struct SMusicState
{
    int nPlays = 0;
    int nStops = 0;
    float fVolume = -1.0f;
};
SMusicState &MusicState();

// The logical points of the buttons.
namespace Taps
{
constexpr float ONE_PLAYER[2] = {85, 240};
constexpr float TWO_PLAYERS[2] = {135, 240};
constexpr float HIGH_SCORE[2] = {185, 240};
constexpr float GAME_RULES[2] = {235, 240};
constexpr float MUSIC_VOLUME[2] = {285, 240};
constexpr float FORWARD[2] = {280, 35};   // right arrow, menu's stop arrow
constexpr float BACK[2] = {280, 440};     // return arrow, developer logo
constexpr float LEFT[2] = {280, 240};
constexpr float BOARD_STOP[2] = {290, 450};
// The end screen's button to see the game again (below a new record's name: REPLAY_NAMED), and
// the replay's arrows.
constexpr float REPLAY[2] = {290, 240};
constexpr float REPLAY_NAMED[2] = {253, 240};
constexpr float REPLAY_BACK[2] = {290, 115};
constexpr float REPLAY_ON[2] = {290, 35};
constexpr float REPLAY_LEAVE[2] = {290, 450};
} // namespace Taps
