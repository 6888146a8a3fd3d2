// How games end and what they leave behind: the repetition box, the saved game after an end,
// dialogs asked in one frame, taking moves back and the hint.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/ui/CMessageBox.h"
#include "game/KaltoSearch.h"
#include "platform/Platform.h"
#include "tests/game/GameFixture.h"
#include "tests/rules/RulesTestUtil.h"

namespace fs = std::filesystem;

namespace
{
size_t FileSize(const fs::path &p) { return fs::exists(p) ? (size_t)fs::file_size(p) : (size_t)-1; }

bool SameBoard(const SKaltoPosition &a, const SKaltoPosition &b)
{
    return memcmp(a.aSeeds, b.aSeeds, sizeof(a.aSeeds)) == 0 && a.aScores[0] == b.aScores[0] &&
           a.aScores[1] == b.aScores[1] && a.bTurnPlayerOne == b.bTurnPlayerOne &&
           memcmp(a.aPlayable, b.aPlayable, sizeof(a.aPlayable)) == 0 &&
           memcmp(a.aCapturesNothing, b.aCapturesNothing, sizeof(a.aCapturesNothing)) == 0;
}
} // namespace

class GameEndings : public CGameFixture
{
protected:
    // A game of the mode on a dealt board, then the given position on it.
    void StartOn(bool bOnePlayer, const SKaltoPosition &pos)
    {
        ASSERT_EQ(K_OK, StartWorld());
        StartGame(bOnePlayer, 0, 0);
        ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
        Rules().SetPosition(pos);
        Rules().StartHistory(pos);
    }
    bool PersonToMove() const
    {
        return m_pWorld->Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && m_pWorld->Rules().IsPersonTurn() &&
               m_pWorld->GetDialog() == KALTO_DIALOG_NONE;
    }
    void CheckRedo(bool bOnePlayer);
    // Taps a move and waits for the person's next turn (the computer's reply included).
    void Move()
    {
        ASSERT_TRUE(TapMove());
        ASSERT_TRUE(RunUntil([&] { return PersonToMove(); }));
    }
};

// Two lone seeds circle in a restored game: the third standing of a position ends it with a box
// that gives the scores, the end screen follows, and nothing is left to restore.
TEST_F(GameEndings, CirclingSeedsEndByRepetitionAndLeaveNothingToRestore)
{
    StartOn(false, MakePosition({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, 24, 22, true));
    StopWorld();
    ASSERT_EQ(K_OK, StartWorld());
    Frames(1);
    ASSERT_EQ(KALTO_DIALOG_RESTORE, m_pWorld->GetDialog());
    const auto nSaved = FileSize(m_dir / "Kalto.savegame");
    ASSERT_GT(nSaved, 0u);
    Answer(0);
    // Until it ends, the restored game keeps its file: a program killed now loses nothing.
    Frames(2);
    EXPECT_EQ(nSaved, FileSize(m_dir / "Kalto.savegame"));

    int nMoves = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (m_pWorld->GetDialog() == KALTO_DIALOG_REPETITION)
                return true;
            if (PersonToMove() && TapMove())
                ++nMoves;
            return false;
        },
        20000));
    EXPECT_EQ(24, nMoves);
    EXPECT_NE(nullptr, wcsstr(m_pWorld->GetDialogText(), L"player one : 24\nplayer two : 22"));
    Answer(0);
    ASSERT_TRUE(RunUntil([&] { return Flow().Screen() == KALTO_SCREEN_END; }));
    EXPECT_EQ(24, Rules().Stores()[KALTO_STORE_ONE].nSeeds);
    EXPECT_EQ(22, Rules().Stores()[KALTO_STORE_TWO].nSeeds);
    EXPECT_EQ(0u, FileSize(m_dir / "Kalto.savegame"));
    Frames(1);
    Shot("repetition-end");

    StopWorld();
    ASSERT_EQ(K_OK, StartWorld());
    Frames(2);
    EXPECT_EQ(KALTO_DIALOG_NONE, m_pWorld->GetDialog());
}

// One player, easy, back, back, quit: no game was dealt, so the next start asks nothing.
TEST_F(GameEndings, ALevelChosenAndLeftIsNoGameToRestore)
{
    ASSERT_EQ(K_OK, StartWorld());
    Tap(Taps::ONE_PLAYER[0], Taps::ONE_PLAYER[1]);
    Tap(100, 240);
    ASSERT_EQ(KALTO_SCREEN_PLACE, Flow().Screen());
    Tap(Taps::BACK[0], Taps::BACK[1]);
    Tap(Taps::BACK[0], Taps::BACK[1]);
    ASSERT_EQ(KALTO_SCREEN_MENU, Flow().Screen());
    StopWorld();
    ASSERT_EQ(K_OK, StartWorld());
    Frames(2);
    EXPECT_EQ(KALTO_DIALOG_NONE, m_pWorld->GetDialog());
}

// The last seed of a move brings the remaining-seeds question in the update of the same frame
// whose draw takes a tap on the stop arrow: both questions come, in that order.
TEST_F(GameEndings, AQuestionAskedInTheFrameOfAStopTapIsNotLost)
{
    StartOn(false, MakePosition({2, 2, 2, 2, 2, 2, 1, 0, 0, 0, 0, 0}, 30, 5, true));
    ASSERT_TRUE(Rules().SelectHole(6));
    Rules().SetStepTimer(1.0f); // the single seed is sown at the next update
    Message(WM_LBUTTONDOWN, Taps::BOARD_STOP[0], Taps::BOARD_STOP[1]);
    m_pWorld->FrameStep();
    Message(WM_LBUTTONUP, Taps::BOARD_STOP[0], Taps::BOARD_STOP[1]);
    ASSERT_EQ(KALTO_DIALOG_REMAINING, m_pWorld->GetDialog());
    // "YES"; the end-game question opens as this box closes.
    CMessageBox *pBox = m_pWorld->GetMessageBox();
    ASSERT_TRUE(RunUntil([&] { return pBox->GetProgress() >= 1.0f; }, 400));
    float x = 0, y = 0;
    ASSERT_TRUE(pBox->GetButtonPoint(0, &x, &y));
    Tap(x, y);
    ASSERT_TRUE(RunUntil([&] { return m_pWorld->GetDialog() == KALTO_DIALOG_END_GAME; }, 400));
    Answer(1);
    EXPECT_EQ(KALTO_PHASE_AWAIT_MOVE, Rules().Phase());
    Frames(3);
    EXPECT_EQ(KALTO_DIALOG_NONE, m_pWorld->GetDialog());
}

// Between two persons every move comes back, down to the first and no further; a sowing in
// progress is finished and taken back as one move.
TEST_F(GameEndings, TwoPersonsTakeEveryMoveBack)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(false, 0, 2);
    ASSERT_TRUE(RunUntil([&] { return PersonToMove(); }));
    std::vector<SKaltoPosition> positions;
    for (int i = 0; i < 8; ++i)
    {
        positions.push_back(Rules().Position().Get());
        ASSERT_NO_FATAL_FAILURE(Move());
    }
    positions.push_back(Rules().Position().Get());
    int nFullest = -1;
    for (int h = 0; h < KALTO_HOLES; ++h)
        if (Rules().CanSelectHole(h) && (nFullest < 0 || Rules().Holes()[h].nSeeds > Rules().Holes()[nFullest].nSeeds))
            nFullest = h;
    ASSERT_GE(Rules().Holes()[nFullest].nSeeds, 3);
    Tap(Look().avHole[nFullest][0], Look().avHole[nFullest][1]);
    ASSERT_EQ(KALTO_PHASE_SOWING, Rules().Phase());
    Key(VK_BACK);
    ASSERT_EQ(KALTO_PHASE_AWAIT_MOVE, Rules().Phase());
    EXPECT_TRUE(SameBoard(positions.back(), Rules().Position().Get()));
    positions.pop_back();
    for (size_t k = positions.size(); k-- > 0;)
    {
        if (k % 2)
            Key(VK_BACK);
        else
        {
            KeyMessage(WM_KEYDOWN, VK_CONTROL, 1);
            Key('Z');
            KeyMessage(WM_KEYUP, VK_CONTROL, 1 | KEY_WAS_DOWN | KEY_RELEASED);
        }
        ASSERT_TRUE(SameBoard(positions[k], Rules().Position().Get())) << "move " << k;
        EXPECT_EQ(1, Rules().History().Last().nOccurrence);
    }
    Key(VK_BACK);
    EXPECT_TRUE(SameBoard(positions[0], Rules().Position().Get()));
    EXPECT_EQ(0, Rules().History().Moves());
}

// Against the computer a take-back returns to the person's turn, its reply and the move both;
// the game then enters no record, and its end screen says why.
TEST_F(GameEndings, TakingBackAgainstTheComputerEntersNoRecord)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(true, 1, 3);
    ASSERT_TRUE(RunUntil([&] { return PersonToMove(); }));
    const SKaltoPosition first = Rules().Position().Get();
    ASSERT_NO_FATAL_FAILURE(Move());
    const SKaltoPosition second = Rules().Position().Get();
    ASSERT_NO_FATAL_FAILURE(Move());
    Key(VK_BACK);
    EXPECT_TRUE(SameBoard(second, Rules().Position().Get()));
    EXPECT_TRUE(PersonToMove());
    Key(VK_BACK);
    EXPECT_TRUE(SameBoard(first, Rules().Position().Get()));
    Key(VK_BACK); // the person's first turn stays, whoever began
    EXPECT_TRUE(SameBoard(first, Rules().Position().Get()));

    WinAndEnd(30, 10);
    EXPECT_EQ(KALTO_NO_RECORD, Rules().NewRecord());
    EXPECT_EQ(0u, Rules().HighScores()[KALTO_LEVEL_MEDIUM * KALTO_HIGH_SCORE_ENTRIES].nScore);
    EXPECT_EQ(KALTO_NO_RECORD_TAKEN_BACK, Rules().NoRecord());
    Frames(1);
    Shot("no-record");
}

// What is taken back is redone as it stood (Ctrl+Y, Shift+Ctrl+Z), against the computer its reply
// too; a new move forgets what could be redone.
void GameEndings::CheckRedo(bool bOnePlayer)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(bOnePlayer, 0, 1);
    ASSERT_TRUE(RunUntil([&] { return PersonToMove(); }));
    std::vector<SKaltoPosition> positions{Rules().Position().Get()};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NO_FATAL_FAILURE(Move());
        positions.push_back(Rules().Position().Get());
    }
    const std::vector<uint8_t> played = Rules().History().Played();
    Key(VK_BACK);
    Key(VK_BACK);
    ASSERT_TRUE(SameBoard(positions[1], Rules().Position().Get()));
    auto redo = [&](bool bShiftZ) {
        KeyMessage(WM_KEYDOWN, VK_CONTROL, 1);
        if (bShiftZ)
            ShiftKey('Z');
        else
            Key('Y');
        KeyMessage(WM_KEYUP, VK_CONTROL, 1 | KEY_WAS_DOWN | KEY_RELEASED);
    };
    redo(false);
    EXPECT_TRUE(SameBoard(positions[2], Rules().Position().Get()));
    redo(true);
    EXPECT_TRUE(SameBoard(positions[3], Rules().Position().Get()));
    EXPECT_TRUE(PersonToMove());
    EXPECT_EQ(played, Rules().History().Played());
    redo(false); // nothing more to redo
    EXPECT_TRUE(SameBoard(positions[3], Rules().Position().Get()));

    Key(VK_BACK);
    ASSERT_NO_FATAL_FAILURE(Move());
    const SKaltoPosition afterNew = Rules().Position().Get();
    redo(false);
    EXPECT_TRUE(SameBoard(afterNew, Rules().Position().Get()));
    EXPECT_EQ(KALTO_NO_RECORD_TAKEN_BACK, Rules().NoRecord());
}

TEST_F(GameEndings, RedoBetweenTwoPersons) { CheckRedo(false); }
TEST_F(GameEndings, RedoAgainstTheComputer) { CheckRedo(true); }

// The computer's first move, being sown, has no turn of the person before it: Backspace leaves
// it sowing as it was instead of finishing it for nothing.
TEST_F(GameEndings, TheComputersFirstMoveIsNotFinishedByATakeBack)
{
    StartOn(true, MakePosition({4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 0, 0, false));
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_SOWING; }));
    EXPECT_FALSE(Rules().CanTakeBack());
    Key(VK_BACK);
    EXPECT_EQ(KALTO_PHASE_SOWING, Rules().Phase());
}

// Backspace while the game's last move is being sown takes that move back like any other: the
// board is the one before it, the game goes on and enters no record. Played to its end, the
// same move ends the game.
TEST_F(GameEndings, TheLastMoveIsTakenBackWhileItIsSown)
{
    // Player one's lone seed takes player two's last one for 25.
    const SKaltoPosition before = MakePosition({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 23, 23, true);
    StartOn(false, before);
    ASSERT_TRUE(TapMove());
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_SOWING; }));
    ASSERT_TRUE(Rules().CanTakeBack());
    Key(VK_BACK);
    EXPECT_EQ(KALTO_PHASE_AWAIT_MOVE, Rules().Phase());
    EXPECT_TRUE(SameBoard(before, Rules().Position().Get()));
    EXPECT_EQ(KALTO_NO_RECORD_TAKEN_BACK, Rules().NoRecord());
    EXPECT_EQ(0, Rules().History().Moves());
    Frames(30);
    EXPECT_EQ(KALTO_PHASE_AWAIT_MOVE, Rules().Phase()) << "the move went on after it was taken back";

    ASSERT_TRUE(TapMove());
    EXPECT_TRUE(RunUntil([&] { return Rules().Phase() >= KALTO_PHASE_GAME_OVER; }, 2000));
}

// H rings the expert's hole without playing it, while the frames go on; the hinted game enters
// no record either.
// At the expert level, H pressed while the computer thinks is kept: the ring comes when the
// person's turn does, at the hole the expert gives for that position.
TEST_F(GameEndings, AHintAskedDuringTheComputersTurnIsAnsweredOnThePersons)
{
    ASSERT_EQ(K_OK, StartWorld());
    SKaltoSearchLimits limits;
    limits.nMaxNodes = KALTO_EXPERT_NODES;
    m_pWorld->Hint().SetBudget(limits);
    StartGame(true, KALTO_LEVEL_EXPERT, 1);
    ASSERT_TRUE(RunUntil([&] { return PersonToMove(); }));
    ASSERT_TRUE(TapMove());
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && !Rules().IsPersonTurn(); }));
    const SKaltoPosition computers = Rules().Position().Get();
    const std::vector<SKaltoPosition> before = KaltoSinceLastCapture(Rules().History());
    Key('H');
    EXPECT_EQ(-1, m_pWorld->GetHintHole());
    // The computer plays one of the expert's best holes.
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_SOWING; }, 4000));
    CKaltoSearch search(nullptr);
    EXPECT_NE(0u, search.BestMoves(computers, limits, &before) & (1u << Rules().SelectedHole()));
    ASSERT_TRUE(RunUntil([&] { return m_pWorld->GetHintHole() >= 0; }, 4000));
    EXPECT_TRUE(PersonToMove());
    Frames(1);
    Shot("expert-hint");
    search.Clear();
    const std::vector<SKaltoPosition> line = KaltoSinceLastCapture(Rules().History());
    EXPECT_EQ(search.ChooseMove(Rules().Position().Get(), limits, nullptr, &line), m_pWorld->GetHintHole());
    EXPECT_EQ(KALTO_NO_RECORD_HINT, Rules().NoRecord());
}

TEST_F(GameEndings, TheHintRingsTheExpertsHole)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(true, 2, 1);
    ASSERT_TRUE(RunUntil([&] { return PersonToMove(); }));
    ASSERT_NO_FATAL_FAILURE(Move());
    const SKaltoPosition pos = Rules().Position().Get();
    SKaltoSearchLimits limits;
    limits.nMaxNodes = KALTO_EXPERT_NODES;
    m_pWorld->Hint().SetBudget(limits);
    Key('H');
    ASSERT_TRUE(RunUntil([&] { return m_pWorld->GetHintHole() >= 0; }, 2000));
    EXPECT_TRUE(SameBoard(pos, Rules().Position().Get()));
    EXPECT_EQ(KALTO_PHASE_AWAIT_MOVE, Rules().Phase());
    CKaltoSearch search(nullptr);
    EXPECT_EQ(search.ChooseMove(pos, limits), m_pWorld->GetHintHole());
    Frames(1);
    Shot("hint");
    ASSERT_NO_FATAL_FAILURE(Move());
    EXPECT_EQ(-1, m_pWorld->GetHintHole());

    WinAndEnd(30, 10);
    EXPECT_EQ(KALTO_NO_RECORD, Rules().NewRecord());
    EXPECT_EQ(KALTO_NO_RECORD_HINT, Rules().NoRecord());
}

// The expert's pause is the levels' pause: a search that outlasts it is played at the frame
// its answer comes, not a whole pause later.
TEST_F(GameEndings, TheExpertPlaysAsSoonAsItsSearchOutlastingThePauseEnds)
{
    ASSERT_EQ(K_OK, StartWorld());
    SKaltoSearchLimits limits;
    limits.nTimeMs = 300;   // many times the pause's frames, as these run without waiting
    m_pWorld->Hint().SetBudget(limits);
    StartGame(true, KALTO_LEVEL_EXPERT, 1);
    ASSERT_TRUE(RunUntil([&] { return PersonToMove(); }));
    ASSERT_TRUE(TapMove());
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && !Rules().IsPersonTurn(); }));
    Frames(1);
    ASSERT_TRUE(m_pWorld->Hint().IsThinking());
    for (int i = 0; i < 20000 && m_pWorld->Hint().IsThinking(); ++i)
    {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int nFrames = 0;
    while (Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && nFrames < 100)
    {
        Frames(1);
        ++nFrames;
    }
    EXPECT_EQ(KALTO_PHASE_SOWING, Rules().Phase());
    EXPECT_LE(nFrames, 1);
}
