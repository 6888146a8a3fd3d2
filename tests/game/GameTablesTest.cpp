// The expert's endgame tables in the game: built in the background when the expert is first
// chosen, written beside the stored files and handed to the expert; read at the next start
// rather than built again, built anew when the file is damaged; a build stopped by quitting
// leaves no file behind.
#include <chrono>
#include <fstream>
#include <thread>

#include "game/KaltoTables.h"
#include "tests/game/GameFixture.h"

namespace fs = std::filesystem;

namespace
{
size_t CountOf(const std::string &strText, const std::string &strPart)
{
    size_t n = 0;
    for (size_t at = strText.find(strPart); at != std::string::npos; at = strText.find(strPart, at + 1))
        ++n;
    return n;
}
} // namespace

class GameTables : public CGameFixture
{
protected:
    static constexpr int SEEDS = 8;

    std::string TablesPath() const { return (m_dir / CKaltoTables::DefaultName(SEEDS)).string(); }
    void ChooseExpert()
    {
        Tap(Taps::ONE_PLAYER[0], Taps::ONE_PLAYER[1]);
        Tap(270, 240);
        ASSERT_EQ(KALTO_LEVEL_EXPERT, Flow().Difficulty());
    }
    // Frames go on, as the game's do, until the tables' thread has ended and its tables are taken.
    bool WaitForTables()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end)
        {
            if (!m_pWorld->TableKeeper(KALTO_RULES_KALTO).IsBusy())
            {
                Frames(1);
                return true;
            }
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The expert's tables once it has searched a move of its own.
    int ExpertsTables()
    {
        Tap(130, 280);   // a place
        EXPECT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && Rules().IsPersonTurn(); }));
        EXPECT_TRUE(TapMove());
        EXPECT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && !Rules().IsPersonTurn(); }));
        EXPECT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_SOWING; }, 4000));
        return m_pWorld->Hint().TablesSeeds();
    }
    // A new start, with no game to restore.
    KRESULT Restart()
    {
        StopWorld();
        fs::remove(m_dir / "Kalto.savegame");
        return StartWorld();
    }
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> aNames;
        for (const fs::directory_entry &e : fs::directory_iterator(m_dir))
            if (e.path().filename().string().rfind("endgame-", 0) == 0)
                aNames.push_back(e.path().filename().string());
        return aNames;
    }
};

TEST_F(GameTables, ChoosingTheExpertBuildsTablesOnceAndTheExpertUsesThem)
{
    m_nTablesToBuild = SEEDS;
    SKaltoSearchLimits limits;
    limits.nMaxNodes = 3000;
    ASSERT_EQ(K_OK, StartWorld());
    m_pWorld->Hint().SetBudget(limits);
    // Nothing is built before the expert is chosen.
    Tap(Taps::ONE_PLAYER[0], Taps::ONE_PLAYER[1]);
    Tap(Taps::BACK[0], Taps::BACK[1]);
    EXPECT_FALSE(m_pWorld->TableKeeper(KALTO_RULES_KALTO).IsStarted());
    ASSERT_NO_FATAL_FAILURE(ChooseExpert());
    EXPECT_TRUE(m_pWorld->TableKeeper(KALTO_RULES_KALTO).IsStarted());
    ASSERT_TRUE(WaitForTables());
    CKaltoTables built;
    std::string strError;
    ASSERT_TRUE(built.Read(TablesPath(), strError)) << strError;
    EXPECT_EQ(SEEDS, built.Seeds());
    EXPECT_EQ(SEEDS, ExpertsTables());
    EXPECT_EQ(1u, CountOf(ReadLog(), "endgame tables of 8 seeds built in")) << ReadLog();
    const fs::file_time_type written = fs::last_write_time(TablesPath());

    // The next start reads the sound file and builds nothing.
    ASSERT_EQ(K_OK, Restart());
    m_pWorld->Hint().SetBudget(limits);
    ASSERT_NO_FATAL_FAILURE(ChooseExpert());
    ASSERT_TRUE(WaitForTables());
    EXPECT_EQ(SEEDS, ExpertsTables());
    EXPECT_EQ(1u, CountOf(ReadLog(), "# CKaltoTableKeeper building")) << ReadLog();
    EXPECT_EQ(written, fs::last_write_time(TablesPath()));

    // A damaged file is passed over and built again.
    StopWorld();
    {
        std::fstream file(TablesPath(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(CKaltoTables::HEADER_BYTES + 100);
        file.put(9);
    }
    ASSERT_FALSE(built.Read(TablesPath(), strError));
    ASSERT_EQ(K_OK, Restart());
    ASSERT_NO_FATAL_FAILURE(ChooseExpert());
    ASSERT_TRUE(WaitForTables());
    EXPECT_TRUE(built.Read(TablesPath(), strError)) << strError;
    EXPECT_EQ(2u, CountOf(ReadLog(), "# CKaltoTableKeeper building")) << ReadLog();
    EXPECT_EQ(1u, CountOf(ReadLog(), "checksum does not match")) << ReadLog();
}

// While the game's own tables (16 seeds, many seconds) are built the game plays on, the board
// telling the progress; quitting then stops the build (the log says so, not that it was built)
// and leaves neither a tables file nor a temporary one.
TEST_F(GameTables, QuittingDuringTheBuildLeavesNoFile)
{
    m_nTablesToBuild = 16;
    ASSERT_EQ(K_OK, StartWorld());
    ASSERT_NO_FATAL_FAILURE(ChooseExpert());
    Frames(20);
    EXPECT_TRUE(m_pWorld->TableKeeper(KALTO_RULES_KALTO).IsBusy());
    // The loop is woken while the build runs, though the place screen stands still.
    EXPECT_LE(m_pWorld->TimeToNextChange(), 500u);
    // The game goes on meanwhile; the board says, small, how far the build is.
    Tap(130, 280);
    ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE; }));
    const SKaltoScreen &board = g_aKaltoScreens[KALTO_LAYOUT_BOARD];
    const SKaltoScreenItem *pLine = nullptr;
    for (int i = 0; i < board.nItems; ++i)
        if (board.pItems[i].byText == KALTO_TEXT_TABLES)
            pLine = &board.pItems[i];
    ASSERT_NE(nullptr, pLine);
    EXPECT_TRUE(m_pWorld->IsShown(*pLine));
    EXPECT_EQ(0u, std::wstring(m_pWorld->ItemText(*pLine)).rfind(L"endgame tables: ", 0)) << m_pWorld->ItemText(*pLine);
    Shot("tables-line");
    StopWorld();
    EXPECT_EQ(std::vector<std::string>(), Leftovers());
    EXPECT_EQ(1u, CountOf(ReadLog(), "endgame tables of 16 seeds stopped with the game")) << ReadLog();
}
