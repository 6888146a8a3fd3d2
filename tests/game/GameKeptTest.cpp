// A game is kept as it is played: the saved game and its move log are on the disk after every
// move, so a program killed at any moment offers the game as it stood after its last complete
// move, with its take-backs, its repetition count and its no-record mark. A move log that does
// not belong to the saved board is passed over with one log line.
#include <fstream>
#include <map>
#include <sstream>

#include "game/KaltoBoard.h"
#include "game/KaltoRecord.h"
#include "platform/Platform.h"
#include "tests/game/GameFixture.h"

namespace
{
const char *const KEPT[] = {"Kalto.savegame", "Kalto.moves"};

std::string ReadBytes(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteBytes(const std::filesystem::path &p, const std::string &s)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
}

struct SStood
{
    SKaltoPosition pos;
    std::vector<uint8_t> played;
    int nOccurrence;
    uint8_t bNoRecord;
};
} // namespace

class GameKept : public CGameFixture
{
protected:
    bool PersonToMove() const
    {
        return m_pWorld->Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && m_pWorld->Rules().IsPersonTurn() &&
               m_pWorld->GetDialog() == KALTO_DIALOG_NONE;
    }
    void Move()
    {
        ASSERT_TRUE(TapMove());
        ASSERT_TRUE(RunUntil([&] { return PersonToMove(); }));
    }
    SStood Stood()
    {
        const CKaltoHistory &h = Rules().History();
        return {Rules().Position().Get(), h.Played(), h.Last().nOccurrence, Rules().NoRecord()};
    }
    // What a program killed now leaves: the kept files as they are on the disk. The world then
    // ends (its unload writes them again) and they are put back as the kill left them.
    std::map<std::string, std::string> Kill()
    {
        std::map<std::string, std::string> files;
        for (const char *sz : KEPT)
            files[sz] = ReadBytes(m_dir / sz);
        StopWorld();
        for (const auto &f : files)
            WriteBytes(m_dir / f.first, f.second);
        return files;
    }
    void Restore()
    {
        ASSERT_EQ(K_OK, StartWorld());
        Frames(1);
        ASSERT_EQ(KALTO_DIALOG_RESTORE, m_pWorld->GetDialog());
        Answer(0);
        ASSERT_TRUE(RunUntil([&] { return PersonToMove(); }));
    }
    enum EMoment
    {
        SOWING,   // a move being sown
        CAPTURE,  // the person's turn after the first capture
        QUESTION, // the end-game question open, a hint asked before
    };
    void Reach(EMoment eMoment)
    {
        switch (eMoment)
        {
        case SOWING:
            TapMove();
            Frames(3);
            ASSERT_EQ(KALTO_PHASE_SOWING, Rules().Phase());
            break;
        case CAPTURE:
            for (int i = 0; i < 200 && Rules().Position().Get().aScores[0] + Rules().Position().Get().aScores[1] == 0; ++i)
                ASSERT_NO_FATAL_FAILURE(Move());
            ASSERT_GT(Rules().Position().Get().aScores[0] + Rules().Position().Get().aScores[1], 0);
            break;
        case QUESTION:
            Key('H');
            ASSERT_TRUE(RunUntil([&] { return m_pWorld->GetHintHole() >= 0; }));
            Key(VK_ESCAPE);
            ASSERT_TRUE(RunUntil([&] { return m_pWorld->GetDialog() == KALTO_DIALOG_END_GAME; }));
            break;
        }
    }
    void ExpectStands(const SStood &s)
    {
        const SKaltoPosition now = Rules().Position().Get();
        EXPECT_EQ(0, memcmp(s.pos.aSeeds, now.aSeeds, sizeof(now.aSeeds)));
        EXPECT_EQ(s.pos.aScores[0], now.aScores[0]);
        EXPECT_EQ(s.pos.aScores[1], now.aScores[1]);
        EXPECT_EQ(s.played, Rules().History().Played());
        EXPECT_EQ(s.nOccurrence, Rules().History().Last().nOccurrence);
        EXPECT_EQ(s.bNoRecord, Rules().NoRecord());
    }
};

// Killed while a move is sown, after a capture, with a question open, and after a restore: the
// next start offers the game after its last complete move, and takes moves back from there.
TEST_F(GameKept, AKilledProgramOffersTheGameAfterItsLastMove)
{
    struct SMoment
    {
        const char *szName;
        bool bOnePlayer;
        EMoment eMoment;
        bool bClosed; // closed as a window is, not killed: the sowing goes on
    } aMoments[] = {
        {"closed during a sowing", false, SOWING, true},
        {"during a sowing", false, SOWING, false},
        {"after a capture", false, CAPTURE, false},
        {"in a question, after a hint", true, QUESTION, false},
    };
    for (const SMoment &m : aMoments)
    {
        SCOPED_TRACE(m.szName);
        ASSERT_EQ(K_OK, StartWorld());
        StartGame(m.bOnePlayer, 1, 2);
        ASSERT_TRUE(RunUntil([&] { return PersonToMove(); }));
        for (int i = 0; i < 3; ++i)
            ASSERT_NO_FATAL_FAILURE(Move());
        Key(VK_BACK); // a take-back, kept as the mark of the game
        ASSERT_NO_FATAL_FAILURE(Move());
        ASSERT_NO_FATAL_FAILURE(Reach(m.eMoment));
        SStood stood = Stood();
        if (Rules().Phase() == KALTO_PHASE_SOWING)
        {
            // Killed, the move being sown is lost; closed, it is sown to its end after the restore.
            stood.pos = Rules().History().Last().pos;
            stood.nOccurrence = 1;
            if (m.bClosed)
                KaltoPlayMove(stood.pos, stood.played.back());
            else
                stood.played.pop_back();
        }
        if (m.bClosed)
            StopWorld();
        else
            Kill();
        ASSERT_NO_FATAL_FAILURE(Restore());
        ExpectStands(stood);

        // After the restore: a move, another kill, and the whole game is still there.
        ASSERT_NO_FATAL_FAILURE(Move());
        const SStood later = Stood();
        Kill();
        ASSERT_NO_FATAL_FAILURE(Restore());
        ExpectStands(later);
        const size_t nMoves = Rules().History().Played().size();
        Key(VK_BACK);
        EXPECT_LT(Rules().History().Played().size(), nMoves);
        StopWorld();
        for (const char *sz : KEPT)
            std::filesystem::remove(m_dir / sz);
    }
}

// A damaged log, one of another game and one a move behind: the board alone, one log line.
TEST_F(GameKept, AMoveLogOfAnotherBoardIsPassedOver)
{
    ASSERT_EQ(K_OK, StartWorld());
    StartGame(false, 0, 1);
    ASSERT_TRUE(RunUntil([&] { return PersonToMove(); }));
    ASSERT_NO_FATAL_FAILURE(Move());
    const std::string strBehind = ReadBytes(m_dir / "Kalto.moves");
    ASSERT_NO_FATAL_FAILURE(Move());
    ASSERT_NO_FATAL_FAILURE(Move());
    const SKaltoPosition pos = Rules().Position().Get();
    std::map<std::string, std::string> files = Kill();
    const std::string aLogs[] = {"\x01\x02garbage\n[Event", "[Event \"Kalto\"]\n\n1. C d *\n", strBehind};
    for (const std::string &strLog : aLogs)
    {
        WriteBytes(m_dir / "Kalto.savegame", files["Kalto.savegame"]);
        WriteBytes(m_dir / "Kalto.moves", strLog);
        WriteBytes(m_dir / "Kalto.log", "");
        ASSERT_NO_FATAL_FAILURE(Restore());
        EXPECT_EQ(0, memcmp(pos.aSeeds, Rules().Position().Get().aSeeds, sizeof(pos.aSeeds)));
        EXPECT_EQ(0, Rules().History().Moves());
        const std::string strLogged = ReadLog();
        size_t nLines = 0;
        for (size_t i = strLogged.find("does not belong to the saved game"); i != std::string::npos;
             i = strLogged.find("does not belong to the saved game", i + 1))
            ++nLines;
        EXPECT_EQ(1u, nLines) << strLogged;
        StopWorld();
    }
}

// Ctrl+S keeps the game so far as a record of games/ whose result is "*", and the board says
// where it went; a games/ that cannot be made says that it was not kept.
TEST_F(GameKept, CtrlSKeepsTheGameSoFarAsARecordAndSaysSo)
{
    struct SCase
    {
        const char *szName;
        bool bBlocked; // a file named games stands where the folder would be
    };
    for (const SCase &c : {SCase{"kept", false}, SCase{"games/ cannot be made", true}})
    {
        SCOPED_TRACE(c.szName);
        // Each case from the menu, with no game to restore.
        for (const char *sz : {"games", "Kalto.savegame", "Kalto.moves"})
            std::filesystem::remove_all(m_dir / sz);
        if (c.bBlocked)
            WriteBytes(m_dir / "games", "mine");
        ASSERT_EQ(K_OK, StartWorld());
        StartGame(false, 0, 0);
        ASSERT_TRUE(RunUntil([&] { return PersonToMove(); }));
        for (int k = 0; k < 3; ++k)
            ASSERT_NO_FATAL_FAILURE(Move());
        EXPECT_EQ(nullptr, m_pWorld->GetNotice());
        KeyMessage(WM_KEYDOWN, VK_CONTROL, 1);
        Key('S');
        KeyMessage(WM_KEYUP, VK_CONTROL, 1 | KEY_WAS_DOWN | KEY_RELEASED);
        ASSERT_NE(nullptr, m_pWorld->GetNotice());
        const std::wstring strNotice = m_pWorld->GetNotice();
        if (c.bBlocked)
        {
            EXPECT_EQ(L"The game could not be kept.", strNotice);
            EXPECT_EQ("mine", ReadBytes(m_dir / "games"));
            EXPECT_NE(std::string::npos, ReadLog().find("the game's record is not kept!"));
        }
        else
        {
            std::vector<std::filesystem::path> aRecords;
            for (const auto &e : std::filesystem::directory_iterator(m_dir / "games"))
                aRecords.push_back(e.path());
            ASSERT_EQ(1u, aRecords.size());
            EXPECT_EQ(L"Game kept: " + aRecords[0].filename().wstring(), strNotice);
            SKaltoRecord rec;
            std::string strWhy;
            SKaltoPosition end;
            ASSERT_TRUE(KaltoParseRecord(ReadBytes(aRecords[0]), &rec, &strWhy, &end)) << strWhy;
            EXPECT_EQ("*", rec.Tag("Result"));
            EXPECT_EQ("", rec.Tag("Ending")) << "a game still going has no ending";
            EXPECT_EQ(Rules().History().Played(), rec.aMoves);
            EXPECT_TRUE(KaltoSamePosition(Rules().Position().Get(), end));
        }
        // The line goes after a few seconds, and with the board.
        ASSERT_TRUE(RunUntil([&] { return m_pWorld->GetNotice() == nullptr; }, 400));
        StopWorld();
    }
}
