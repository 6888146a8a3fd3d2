// The three stored files: layouts, round trips, damaged copies, and the saves that must never
// destroy the previous file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/rules/RulesTestUtil.h"
#include "tests/support/TempDirTest.h"

namespace
{
// Files are compared as whole byte vectors, so a stray, missing or shifted byte fails a test just
// as a wrong value does.
typedef std::vector<uint8_t> Bytes;

// Gives a test its own folder, m_strDir, and two spellings of a path in it: Wide for the calls of
// the rules under test, Narrow for the raw reads and writes that check them from outside. Both
// must get the same name to reach the same file.
class FilesTest : public TempDirTest
{
protected:
    void TearDown() override { ASSERT_TRUE(RemoveTree(m_strDir)); }

    std::string Narrow(const char *szName) const { return m_strDir + "/" + szName; }
    std::wstring Wide(const char *szName) const { return Widen(Narrow(szName)); }
    static Bytes Read(const std::string &strPath) { return ReadFileBytes(strPath); }
    // A fatal assertion returns only from this helper. If the write fails, the calling test is
    // marked failed but still runs on with whatever the file held before.
    static void Write(const std::string &strPath, const Bytes &data) { ASSERT_TRUE(WriteWholeFile(strPath, data)); }
};

// Writes low byte first whatever the byte order of the machine: 0x3E800000 becomes 00 00 80 3E.
// Nothing checks the bounds, so at + 4 must not exceed the size of data.
void PutU32(Bytes &data, size_t at, uint32_t dw)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = (uint8_t)(dw >> (8 * i));
}

void PutF32(Bytes &data, size_t at, float f)
{
    // The bits are copied, not converted, so NaN and infinity reach the file unchanged; the
    // damaged-file cases depend on that.
    uint32_t dw;
    memcpy(&dw, &f, 4);
    PutU32(data, at, dw);
}

uint32_t GetU32(const Bytes &data, size_t at)
{
    // The top byte is widened to unsigned before its shift. A uint8_t is promoted to int, and 0x80
    // or more shifted left by 24 would not fit one; the three lower bytes do fit.
    return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | ((uint32_t)data[at + 3] << 24);
}

// The saved-game bytes of a fixture without going through a file. Tests use it both as raw
// material for altered copies and as a snapshot: equal bytes before and after a load mean that no
// saved field changed.
Bytes Encode(const SRulesFixture &f)
{
    Bytes data(CKaltoRules::SAVEGAME_BYTES);
    f.rules.EncodeGame(data.data(), f.host.look);
    return data;
}

// A game of two persons played for a few moves through the phases; stops in await-move.
void PlaySomeMoves(SRulesFixture &f, int nMoves)
{
    // Place 2 is what the round trip later expects at offset 14 and in the host's two place
    // values, so changing it here breaks SavedGameLayoutAndRoundTrip.
    SetPlace(f.flow, 2);
    SetNoGameInProgress(f.flow, 0);
    SetPhase(f.rules, f.flow, KALTO_PHASE_DEAL);
    f.rules.NewGame();
    while (f.rules.Phase() == KALTO_PHASE_DEAL)
        f.rules.StepPhase();
    for (int m = 0; m < nMoves; ++m)
    {
        // Player one owns holes 6 to 11, the other player 0 to 5.
        int nFirst = f.rules.TurnPlayerOne() ? KALTO_SIDE_HOLES : 0;
        // Takes the highest hole that SelectHole accepts, so no draw enters into it and the same
        // number of moves leads to the same board for the same rules. Tests that need a certain
        // kind of board, such as one with an empty hole, rest on this choice.
        for (int h = nFirst + KALTO_SIDE_HOLES - 1; h >= nFirst; --h)
            if (f.rules.SelectHole(h))
                break;
        f.FinishMove();
        // Stops the play if a move has ended the game, since the next selection needs the await
        // phase. The assertion leaves only this helper, not the test that called it.
        ASSERT_EQ(f.rules.Phase(), KALTO_PHASE_AWAIT_MOVE);
    }
}

TEST_F(FilesTest, OptionsLayoutAndRoundTrip)
{
    SRulesFixture f;
    f.options.fMusicVolume = 0.3f;
    ASSERT_TRUE(CKaltoRules::SaveOptions(Wide("Kalto.options").c_str(), f.options));
    Bytes data = Read(Narrow("Kalto.options"));
    // Version 1 in the first byte, then the volume as a little-endian float at offset 1. With the
    // sound on there is no mute byte at all, so the size must stay five.
    Bytes expected(5, 0);
    expected[0] = 1;
    PutF32(expected, 1, 0.3f);
    EXPECT_EQ(data, expected);

    SRulesFixture g;
    CKaltoRules::LoadOptions(Wide("Kalto.options").c_str(), g.options);
    EXPECT_EQ(g.options.fMusicVolume, 0.3f);
    EXPECT_EQ(g.options.bMute, 0);

    // A silent game adds a sixth byte; a reader of five bytes still finds its volume.
    g.options.bMute = 1;
    ASSERT_TRUE(CKaltoRules::SaveOptions(Wide("Kalto.options").c_str(), g.options));
    expected.push_back(1);
    EXPECT_EQ(Read(Narrow("Kalto.options")), expected);
    SRulesFixture h;
    CKaltoRules::LoadOptions(Wide("Kalto.options").c_str(), h.options);
    EXPECT_EQ(h.options.bMute, 1);
    EXPECT_EQ(h.options.fMusicVolume, 0.3f);
    // Only a 1 there mutes.
    expected.back() = 7;
    // h was muted by the load before this one, so the load has to clear the flag and not merely
    // leave it alone when the byte is not 1.
    Write(Narrow("Kalto.options"), expected);
    CKaltoRules::LoadOptions(Wide("Kalto.options").c_str(), h.options);
    EXPECT_EQ(h.options.bMute, 0);
}

TEST_F(FilesTest, DamagedOptionsKeepTheDefault)
{
    // Builds a file of the right version and length, so that only the value of the float can
    // decide the outcome.
    auto Volume = [](float f) {
        Bytes data(5, 0);
        data[0] = 1;
        PutF32(data, 1, f);
        return data;
    };
    // Two outcomes are told apart. A file that cannot be read as a volume, NaN and infinity
    // included, leaves the default 0.5; a finite value out of range is clamped, 7 to 1 and -1 to
    // 0. The version 2 row holds a well-formed 1.0 after its first byte, so a reader that ignored
    // the version would give 1.0 and fail.
    struct SCase
    {
        const char *szWhat;
        Bytes data;
        float fExpected;
    } aCases[] = {
        { "empty", {}, 0.5f },
        { "version 2", { 2, 0, 0, 0x80, 0x3F }, 0.5f },
        { "short", { 1, 0, 0, 0x80 }, 0.5f },
        { "not a number", Volume(std::numeric_limits<float>::quiet_NaN()), 0.5f },
        { "infinite", Volume(std::numeric_limits<float>::infinity()), 0.5f },
        { "above 1", Volume(7.0f), 1.0f },
        { "below 0", Volume(-1.0f), 0.0f },
        { "quiet", Volume(0.0f), 0.0f },
    };
    for (const SCase &c : aCases)
    {
        Write(Narrow("Kalto.options"), c.data);
        // A new fixture for each case, so that 0.5 is the default and not a value left by the row
        // before.
        SRulesFixture f;
        CKaltoRules::LoadOptions(Wide("Kalto.options").c_str(), f.options);
        EXPECT_EQ(f.options.fMusicVolume, c.fExpected) << c.szWhat;
    }
    SRulesFixture f;
    CKaltoRules::LoadOptions(Wide("missing.options").c_str(), f.options);
    EXPECT_EQ(f.options.fMusicVolume, 0.5f);
}

TEST_F(FilesTest, HighScoresRoundTripKeepsAllFourTables)
{
    SRulesFixture f;
    for (int i = 0; i < KALTO_HIGH_SCORE_COUNT; ++i)
    {
        // Scores run from 28 to 47 without a repeat, and the first letters from A to T, so an
        // entry stored at a wrong index cannot pass unnoticed.
        SetScore(f.rules, i, 28 + i);
        f.rules.SetScoreNameChar(i, 0, (wchar_t)(L'A' + i));
        f.rules.SetScoreNameChar(i, 1, L'0' + i % 10);
        f.rules.SetScoreNameChar(i, 2, i == 19 ? 0x00E9 : L' ');   // written, read back as '?'
    }
    ASSERT_TRUE(f.rules.SaveHighScores(Wide("Kalto.high.score").c_str()));
    Bytes data = Read(Narrow("Kalto.high.score"));
    // One version byte and twenty entries of twelve: 1 + 20 * 12 = 241. An entry is a four-byte
    // score and four two-byte characters.
    ASSERT_EQ(data.size(), 241u);
    EXPECT_EQ(data[0], 3);
    // Entry 16 (the fourth table) at 1 + 16 * 12: score, then "Q6 " and a zero in UTF-16 LE.
    EXPECT_EQ(GetU32(data, 1 + 16 * 12), 44u);
    Bytes name(data.begin() + 1 + 16 * 12 + 4, data.begin() + 1 + 17 * 12);
    EXPECT_EQ(name, (Bytes{ 'Q', 0, '6', 0, ' ', 0, 0, 0 }));
    // The third character of entry 19, at 1 + 19 * 12 + 4 + 2 * 2 = 237. The file holds the
    // character itself; the question mark appears only on loading.
    EXPECT_EQ(data[1 + 19 * 12 + 8], 0xE9);
    EXPECT_EQ(data[1 + 19 * 12 + 9], 0x00);

    SRulesFixture g;
    g.rules.LoadHighScores(Wide("Kalto.high.score").c_str());
    for (int i = 0; i < KALTO_HIGH_SCORE_COUNT; ++i)
    {
        EXPECT_EQ(g.rules.HighScores()[i].nScore, f.rules.HighScores()[i].nScore);
        std::wstring strName = f.rules.HighScores()[i].szName;
        if (i == 19)
            strName[2] = L'?';
        EXPECT_EQ(std::wstring(g.rules.HighScores()[i].szName), strName);
    }
}

TEST_F(FilesTest, DamagedHighScoresAreReset)
{
    SRulesFixture good;
    SetScore(good.rules, 0, 40);
    ASSERT_TRUE(good.rules.SaveHighScores(Wide("Kalto.high.score").c_str()));
    Bytes valid = Read(Narrow("Kalto.high.score"));

    // A wrong version with a good body, a file one byte short and an empty one. None may be read
    // in part: the whole table goes back to zero scores and the name AAA.
    Bytes version2 = valid;
    version2[0] = 2;
    Bytes shortFile(valid.begin(), valid.end() - 1);
    for (const Bytes &data : { version2, shortFile, Bytes{} })
    {
        Write(Narrow("Kalto.high.score"), data);
        SRulesFixture f;
        // A score set beforehand shows that the load really resets the table. Without it, a load
        // that did nothing would pass as well.
        SetScore(f.rules, 3, 9);
        f.rules.LoadHighScores(Wide("Kalto.high.score").c_str());
        for (const SHighScore &entry : f.rules.HighScores())
        {
            EXPECT_EQ(entry.nScore, 0u);
            EXPECT_EQ(std::wstring(entry.szName), L"AAA");
        }
        // Rewritten as version 3 on the next save.
        ASSERT_TRUE(f.rules.SaveHighScores(Wide("Kalto.high.score").c_str()));
        EXPECT_EQ(Read(Narrow("Kalto.high.score"))[0], 3);
    }
    // A file that does not open leaves the table.
    SRulesFixture f;
    // The same score as above, with the opposite result: a missing file is no damaged file, so the
    // 9 has to survive.
    SetScore(f.rules, 3, 9);
    f.rules.LoadHighScores(Wide("missing").c_str());
    EXPECT_EQ(f.rules.HighScores()[3].nScore, 9u);
}

TEST_F(FilesTest, HighScoreNameIsAtMostThreeCharacters)
{
    SRulesFixture f;
    ASSERT_TRUE(f.rules.SaveHighScores(Wide("Kalto.high.score").c_str()));
    Bytes data = Read(Narrow("Kalto.high.score"));
    for (int i = 0; i < KALTO_HIGH_SCORE_COUNT; ++i)
    {
        size_t at = 1 + i * 12 + 4;
        const char acName[4] = { 'X', 'Y', 'Z', 'W' };   // no terminating zero in the file
        // Fills all four character slots, so a reader that looked for a terminating zero would run
        // past the name. The load must drop the W and end the string itself.
        for (int c = 0; c < 4; ++c)
        {
            data[at + 2 * c] = (uint8_t)acName[c];
            data[at + 2 * c + 1] = 0;
        }
    }
    Write(Narrow("Kalto.high.score"), data);
    f.rules.LoadHighScores(Wide("Kalto.high.score").c_str());
    for (int i = 0; i < KALTO_HIGH_SCORE_COUNT; ++i)
        EXPECT_EQ(std::wstring(f.rules.HighScores()[i].szName), L"XYZ");
}

TEST(HighScoreTest, AddHighScoreInsertsAndShiftsNames)
{
    // Expected places in the table 30, 25, 20, 15, 10. A tie ranks below the score already there:
    // 25 goes to position 2, and 10 equals the last entry and is not entered, while 11 takes
    // position 4 and pushes the 10 out.
    struct SCase
    {
        int nScore;
        int nPosition;   // -1: not entered
    } aCases[] = { { 27, 1 }, { 25, 2 }, { 10, -1 }, { 11, 4 }, { 31, 0 }, { 5, -1 } };
    for (const SCase &c : aCases)
    {
        SRulesFixture f;
        SetDifficulty(f.flow, KALTO_LEVEL_MEDIUM);
        const uint32_t anScores[5] = { 30, 25, 20, 15, 10 };
        const wchar_t *aszNames[5] = { L"BOB", L"EVE", L"IAN", L"JOE", L"KIM" };
        for (int i = 0; i < 5; ++i)
        {
            SHighScore entry = { anScores[i], {} };
            wcscpy(entry.szName, aszNames[i]);
            f.rules.SetHighScore(KALTO_HIGH_SCORE_ENTRIES + i, entry);
        }
        // Points into the rules' own storage, so the checks below see what AddHighScore changed
        // without fetching the table again.
        const SHighScore *pTable = &f.rules.HighScores()[KALTO_HIGH_SCORE_ENTRIES];
        // The score to be entered is read from player one's store, so it must be set before
        // AddHighScore.
        SetStoreSeeds(f.rules, KALTO_STORE_ONE, (uint8_t)c.nScore);
        f.rules.AddHighScore();
        if (c.nPosition < 0)
        {
            EXPECT_EQ(f.rules.NewRecord(), KALTO_NO_RECORD);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(pTable[i].nScore, anScores[i]);
            continue;
        }
        // Record numbers go up by 16 a level, while the array goes up by 5. For the medium level,
        // position 2 is record 18 but entry 7; the two must not be mixed.
        EXPECT_EQ(f.rules.NewRecord(), 16 + c.nPosition);
        // i walks the new table and k the old one, and k stands still at the inserted entry. For
        // 27 at position 1, new entry 2 is compared with old entry 1, which is 25 and EVE; the old
        // last entry is never reached, as it has dropped out.
        for (int i = 0, k = 0; i < 5; ++i)
        {
            if (i == c.nPosition)
            {
                EXPECT_EQ(pTable[i].nScore, (uint32_t)c.nScore);
                EXPECT_EQ(std::wstring(pTable[i].szName), L"AAA");
                continue;
            }
            EXPECT_EQ(pTable[i].nScore, anScores[k]) << c.nScore << " at " << i;
            EXPECT_EQ(std::wstring(pTable[i].szName), aszNames[k]);
            ++k;
        }
        // The other tables are untouched.
        EXPECT_EQ(f.rules.HighScores()[0].nScore, 0u);
        EXPECT_EQ(f.rules.HighScores()[10].nScore, 0u);
    }
}

// The expert's records go to its own table and file; Kalto.high.score keeps its layout and its
// fourth table, and a damaged expert file resets the expert's table alone.
TEST_F(FilesTest, ExpertScoresKeepAFileOfTheirOwn)
{
    SRulesFixture f;
    SetScore(f.rules, 15, 7);   // the file's fourth table, kept as read
    SetDifficulty(f.flow, KALTO_LEVEL_EXPERT);
    SetStoreSeeds(f.rules, KALTO_STORE_ONE, 26);
    f.rules.AddHighScore();
    // The record number comes from the level, whereas the entry written below is found through
    // KALTO_EXPERT_TABLE. They are separate numberings.
    EXPECT_EQ(f.rules.NewRecord(), KALTO_LEVEL_EXPERT * 16);
    for (int c = 0; c < 3; ++c)
        f.rules.SetScoreNameChar(KALTO_EXPERT_TABLE * KALTO_HIGH_SCORE_ENTRIES, c, L"JIM"[c]);
    ASSERT_TRUE(f.rules.SaveHighScores(Wide("Kalto.high.score").c_str()));
    ASSERT_TRUE(f.rules.SaveExpertScores(Wide("Kalto.expert.score").c_str()));
    Bytes scores = Read(Narrow("Kalto.high.score")), expert = Read(Narrow("Kalto.expert.score"));
    ASSERT_EQ(scores.size(), 241u);
    // One table only: 1 + 5 * 12 = 61, with a version byte of its own that is 1 where the other
    // file has 3. The best score starts at offset 1 and its name at offset 5.
    ASSERT_EQ(expert.size(), 61u);
    EXPECT_EQ(expert[0], 1);
    EXPECT_EQ(expert[1], 26);
    EXPECT_EQ(expert[5], 'J');
    EXPECT_EQ(scores[1 + 15 * 12], 7);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(scores[1 + i * 12], 0) << i;

    SRulesFixture g;
    EXPECT_EQ(g.rules.LoadHighScores(Wide("Kalto.high.score").c_str()), KALTO_FILE_READ);
    EXPECT_EQ(g.rules.LoadExpertScores(Wide("Kalto.expert.score").c_str()), KALTO_FILE_READ);
    // A reference into g's table, kept on purpose: after the damaged load below it must show the
    // reset score.
    const SHighScore &best = g.rules.HighScores()[KALTO_EXPERT_TABLE * KALTO_HIGH_SCORE_ENTRIES];
    EXPECT_EQ(best.nScore, 26u);
    EXPECT_EQ(std::wstring(best.szName), L"JIM");
    EXPECT_EQ(g.rules.HighScores()[15].nScore, 7u);

    // Forty bytes still hold three complete entries, 1 + 3 * 12 = 37, among them the 26 of JIM.
    // The load must give up all of them and not keep the readable part.
    expert.resize(40);
    Write(Narrow("Kalto.expert.score"), expert);
    EXPECT_EQ(g.rules.LoadExpertScores(Wide("Kalto.expert.score").c_str()), KALTO_FILE_DAMAGED);
    EXPECT_EQ(best.nScore, 0u);
    EXPECT_EQ(g.rules.HighScores()[15].nScore, 7u);
}

TEST_F(FilesTest, SavedGameLayoutAndRoundTrip)
{
    SRulesFixture f;
    PlaySomeMoves(f, 3);
    // Selects a hole on the side to move, with a second choice if the first is refused. The hole
    // needs at least two seeds, or the single step below would finish the sowing and the phase
    // checked later would differ.
    ASSERT_TRUE(f.rules.SelectHole(f.rules.TurnPlayerOne() ? 9 : 3) || f.rules.SelectHole(f.rules.TurnPlayerOne() ? 10 : 4));
    f.rules.StepPhase();   // one seed sown: a sowing in progress
    // 0.25 has an exact binary form, so its stored bits can be compared with a constant.
    f.rules.SetStepTimer(0.25f);
    f.host.look.fHighlightAngle = 1.5f;
    SetOnePlayer(f.flow, 1);
    SetDifficulty(f.flow, KALTO_LEVEL_MEDIUM);
    ASSERT_TRUE(f.rules.SaveGame(Wide("Kalto.savegame").c_str(), f.host.look));
    Bytes data = Read(Narrow("Kalto.savegame"));
    // A head of 42 bytes and twelve holes of eight: 42 + 12 * 8 = 138. Within a hole the seeds
    // come first, then the taken, playable and void flags, then a four-byte angle.
    ASSERT_EQ(data.size(), 138u);
    EXPECT_EQ(GetU32(data, 0), 1u);
    EXPECT_EQ(data[4], 0);
    EXPECT_EQ(GetU32(data, 5), (uint32_t)KALTO_PHASE_SOWING);
    EXPECT_EQ(data[9], 1);
    EXPECT_EQ(GetU32(data, 10), 1u);
    EXPECT_EQ(GetU32(data, 14), 2u);
    EXPECT_EQ(data[18], 1);
    EXPECT_EQ(GetU32(data, 19), 0x3E800000u);   // 0.25f
    EXPECT_EQ(data[27], f.rules.TurnPlayerOne());
    EXPECT_EQ(data[28], f.rules.SelectedHole());
    EXPECT_EQ(data[30], f.rules.Stores()[KALTO_STORE_ONE].nSeeds);
    for (int i = 0; i < KALTO_HOLES; ++i)
        EXPECT_EQ(data[42 + 8 * i], f.rules.Holes()[i].nSeeds);

    SRulesFixture g(99);
    ASSERT_TRUE(g.rules.HasResumableGame(Wide("Kalto.savegame").c_str()));
    ASSERT_TRUE(g.rules.LoadGame(Wide("Kalto.savegame").c_str(), g.host.look));
    // Encoding the restored game again covers the bytes that have no check of their own above.
    EXPECT_EQ(Encode(g), data);
    // Loading must also pass the place on to the host, which keeps it for the positions and for
    // the background separately.
    EXPECT_EQ(g.host.nPositionsPlace, 2);
    EXPECT_EQ(g.host.nBackgroundPlace, 2);
    EXPECT_FLOAT_EQ(g.host.look.afHoleAngle[5], f.host.look.afHoleAngle[5]);

    // The sowing goes on from where it was.
    f.FinishMove();
    // Both games finish the same sowing. Equal boards, stores and turn show that the saved fields
    // are enough to go on from the middle of a move.
    g.FinishMove();
    EXPECT_EQ(g.Counts(), f.Counts());
    EXPECT_EQ(g.rules.Stores()[0].nSeeds, f.rules.Stores()[0].nSeeds);
    EXPECT_EQ(g.rules.Stores()[1].nSeeds, f.rules.Stores()[1].nSeeds);
    EXPECT_EQ(g.rules.TurnPlayerOne(), f.rules.TurnPlayerOne());
}

TEST_F(FilesTest, WhichSavedGamesAreOffered)
{
    SRulesFixture f;
    PlaySomeMoves(f, 2);
    Bytes valid = Encode(f);
    // Works on a copy, so one case cannot spoil the valid bytes for the next.
    auto With = [&](size_t at, uint8_t by) {
        Bytes data = valid;
        data[at] = by;
        return data;
    };
    // Earlier builds saved a level or a place chosen and left as a game in progress.
    Bytes place = valid, level = valid;
    PutU32(place, 5, KALTO_SCREEN_PLACE);
    PutU32(level, 5, KALTO_SCREEN_DIFFICULTY);
    Bytes over = valid, end = valid, version2 = valid;
    PutU32(over, 5, KALTO_PHASE_GAME_OVER);
    PutU32(end, 5, KALTO_SCREEN_END);
    PutU32(version2, 0, 2);
    // Each row reaches a decision by another field. The screen takes bytes 5 to 8, so eight bytes
    // are one too few to read it; a 1 at offset 4 means that no game is in progress.
    struct SCase
    {
        const char *szWhat;
        Bytes data;
        bool bOffered;
    } aCases[] = {
        { "in play", valid, true },
        { "place screen", place, false },
        { "difficulty screen", level, false },
        { "empty", {}, false },
        { "too short for the screen", Bytes(valid.begin(), valid.begin() + 8), false },
        { "no game in progress", With(4, 1), false },
        { "game over", over, false },
        { "end screen", end, false },
        { "version 2", version2, false },
    };
    for (const SCase &c : aCases)
    {
        Write(Narrow("Kalto.savegame"), c.data);
        SRulesFixture g;
        EXPECT_EQ(g.rules.HasResumableGame(Wide("Kalto.savegame").c_str()), c.bOffered) << c.szWhat;
    }
    EXPECT_FALSE(f.rules.HasResumableGame(Wide("missing").c_str()));

    SRulesFixture g;
    // A version other than 1 restores nothing and is no failure.
    Write(Narrow("Kalto.savegame"), version2);
    SRulesFixture h;
    Bytes before = Encode(h);
    // True here means only that nothing went wrong, not that a game was restored. A caller who
    // needs to know whether there is one has to ask HasResumableGame, which says no for this same
    // file.
    EXPECT_TRUE(h.rules.LoadGame(Wide("Kalto.savegame").c_str(), h.host.look));
    EXPECT_EQ(Encode(h), before);

    // Declining leaves an empty file, which is not offered again.
    Write(Narrow("Kalto.savegame"), valid);
    ASSERT_TRUE(g.rules.ClearSavedGame(Wide("Kalto.savegame").c_str()));
    EXPECT_TRUE(Read(Narrow("Kalto.savegame")).empty());
    struct stat st;
    // The file must still exist with no bytes in it: declining a game empties the file and does
    // not delete it.
    ASSERT_EQ(stat(Narrow("Kalto.savegame").c_str(), &st), 0);
    EXPECT_FALSE(g.rules.HasResumableGame(Wide("Kalto.savegame").c_str()));
}

// Out-of-range fields and impossible boards are never restored, whatever else the file holds.
TEST_F(FilesTest, DamagedSavedGamesAreNeverRestored)
{
    SRulesFixture play;
    PlaySomeMoves(play, 4);
    Bytes await = Encode(play);
    bool bOne = play.rules.TurnPlayerOne();
    int nOwnFirst = bOne ? KALTO_SIDE_HOLES : 0;
    // Looks for an own hole with two seeds or more, so that one step leaves a seed to sow and the
    // copy is taken in the middle of the move.
    int nOwn = -1;
    for (int h = nOwnFirst; h < nOwnFirst + KALTO_SIDE_HOLES && nOwn < 0; ++h)
        if (play.rules.Holes()[h].nSeeds >= 2)
            nOwn = h;
    ASSERT_GE(nOwn, 0);
    ASSERT_TRUE(play.rules.SelectHole(nOwn));
    play.rules.StepPhase();
    Bytes sowing = Encode(play);

    SRulesFixture dealing;
    SetNoGameInProgress(dealing.flow, 0);
    SetPhase(dealing.rules, dealing.flow, KALTO_PHASE_DEAL);
    dealing.rules.NewGame();
    // Three steps stop the deal part-way. The deal cases below count on hole 1 being dealt already
    // and hole 5 not yet.
    for (int i = 0; i < 3; ++i)
        dealing.rules.StepPhase();
    Bytes deal = Encode(dealing);

    // Offset of a hole's seed count: hole 5 is at 42 + 8 * 5 = 82.
    auto Seeds = [](size_t nHole) { return 42 + 8 * nHole; };
    // Empties hole a into hole b (48 stay).
    auto Shift = [&](Bytes data, int a, int b) {
        // Keeping the total matters: the copy must be refused for where its seeds lie, not for a
        // wrong sum. a and b must differ, or the hole would be doubled, then cleared, and the sum
        // lost.
        data[Seeds(b)] = (uint8_t)(data[Seeds(b)] + data[Seeds(a)]);
        data[Seeds(a)] = 0;
        return data;
    };
    auto Byte = [](Bytes data, size_t at, uint8_t by) {
        data[at] = by;
        return data;
    };
    auto Word = [](Bytes data, size_t at, uint32_t dw) {
        PutU32(data, at, dw);
        return data;
    };
    auto Float = [](Bytes data, size_t at, float f) {
        PutF32(data, at, f);
        return data;
    };
    // The first hole that holds seeds. The 47-seed case takes one away, and from an empty hole
    // that would wrap to 255 and test something else.
    int nFull = -1;
    for (int h = 0; h < KALTO_HOLES && nFull < 0; ++h)
        if (await[Seeds(h)] > 0)
            nFull = h;
    // The player to move with no seed at all.
    Bytes starved = await;
    for (int h = nOwnFirst; h < nOwnFirst + KALTO_SIDE_HOLES; ++h)
    {
        // Each hole gives its seeds to the one six further on, so hole 8 empties into hole 2. The
        // total stays right and only the rule that the mover must have a seed is broken.
        int nOther = (h + KALTO_SIDE_HOLES) % KALTO_HOLES;
        starved[Seeds(nOther)] = (uint8_t)(starved[Seeds(nOther)] + starved[Seeds(h)]);
        starved[Seeds(h)] = 0;
    }
    // The hole being sown emptied, its seeds elsewhere.
    int s = sowing[28];
    // NaN is false in every ordered comparison, so a check that only asks whether a value is too
    // small or too large would let it through.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();

    // Each row aims at one rule in an otherwise good copy. The -1 rows are written as 0xFFFFFFFF
    // and catch a signed field checked only from above. The extra seed of the 49 row sits in a
    // store, so the stores must count in the total as well as the holes.
    struct SCase
    {
        const char *szWhat;
        Bytes data;
    } aCases[] = {
        { "place 5", Word(await, 14, 5) },
        { "place -1", Word(await, 14, 0xFFFFFFFFu) },
        { "screen 11", Word(await, 5, 11) },
        { "screen -1", Word(await, 5, 0xFFFFFFFFu) },
        { "difficulty 4", Word(await, 10, 4) },
        { "difficulty -1", Word(await, 10, 0xFFFFFFFFu) },
        { "selected hole 12", Byte(await, 28, 12) },
        { "one-player flag 2", Byte(await, 9, 2) },
        { "turn flag 2", Byte(await, 27, 2) },
        { "remaining-asked flag 255", Byte(await, 29, 255) },
        { "side-empty flag 2", Byte(await, 37, 2) },
        { "taken flag 2", Byte(await, 43, 2) },
        { "playable flag 7", Byte(await, 44 + 8 * 3, 7) },
        { "void flag 2", Byte(await, 45 + 8 * 11, 2) },
        { "step timer NaN", Float(await, 19, fNaN) },
        { "step timer 2", Float(await, 19, 2.0f) },
        { "step timer negative", Float(await, 19, -0.5f) },
        { "highlight angle infinite", Float(await, 23, fInf) },
        { "store angle NaN", Float(await, 38, fNaN) },
        { "hole angle NaN", Float(await, 46 + 8 * 7, fNaN) },
        { "47 seeds", Byte(await, Seeds(nFull), (uint8_t)(await[Seeds(nFull)] - 1)) },
        { "49 seeds", Byte(await, 30, (uint8_t)(await[30] + 1)) },
        { "255 seeds", Byte(await, Seeds(0), 255) },
        { "player to move has nothing", starved },
        { "sow offset after a move", Byte(await, 18, 3) },
        { "sowing an empty hole", Shift(sowing, s, (s + 6) % 12) },
        { "sowing no hole", Byte(sowing, 28, 255) },
        { "sowing the other side's hole", Byte(sowing, 28, (uint8_t)((s + 6) % 12)) },
        // The first seed went to the hole after the start hole, which now holds none.
        { "sowing seed missing", Shift(sowing, (s + 1) % 12, (s + 3) % 12) },
        { "deal: seeds in an undealt hole", Byte(deal, Seeds(5), 4) },
        { "deal: 5 seeds in a dealt hole", Byte(deal, Seeds(1), 5) },
        { "deal: a score", Byte(deal, 36, 1) },
        { "deal: offset 12", Byte(deal, 18, 12) },
    };
    for (const SCase &c : aCases)
    {
        Write(Narrow("Kalto.savegame"), c.data);
        SRulesFixture g;
        Bytes before = Encode(g);
        // The offer and the load must both refuse. The snapshot adds that a refused load changes
        // no saved field, so the checks have to be complete before anything is stored.
        EXPECT_FALSE(g.rules.HasResumableGame(Wide("Kalto.savegame").c_str())) << c.szWhat;
        EXPECT_FALSE(g.rules.LoadGame(Wide("Kalto.savegame").c_str(), g.host.look)) << c.szWhat;
        EXPECT_EQ(Encode(g), before) << c.szWhat;
        EXPECT_EQ(g.flow.Screen(), KALTO_SCREEN_MENU) << c.szWhat;
    }
    // The undamaged copies restore.
    for (const Bytes &data : { await, sowing, deal })
    {
        // The counterpart to the rows above: without it, a loader that refused every file would
        // pass.
        Write(Narrow("Kalto.savegame"), data);
        SRulesFixture g;
        EXPECT_TRUE(g.rules.HasResumableGame(Wide("Kalto.savegame").c_str()));
        EXPECT_TRUE(g.rules.LoadGame(Wide("Kalto.savegame").c_str(), g.host.look));
    }
}

// Flags that disagree with the counts are recomputed, so an empty hole can never be sown.
TEST_F(FilesTest, RestoredFlagsFollowTheCounts)
{
    SRulesFixture play;
    PlaySomeMoves(play, 5);
    Bytes data = Encode(play);
    bool bOne = play.rules.TurnPlayerOne();
    int nEmpty = -1;
    // Ends with the last empty hole on the side to move. The assertion below guards the setup: if
    // a change to the rules leaves no such hole after five moves, the test has nothing to prove
    // and needs another number of moves.
    for (int h = 0; h < KALTO_HOLES; ++h)
        if (data[42 + 8 * h] == 0 && KaltoOnSide(h, bOne))
            nEmpty = h;
    ASSERT_GE(nEmpty, 0) << "the game left no empty hole on the side to move";
    // The false flags stay 0 or 1. A 2 or a 7 would be refused as out of range, and the load would
    // never get as far as recomputing them.
    for (int h = 0; h < KALTO_HOLES; ++h)
    {
        data[42 + 8 * h + 2] = 1;              // everything playable
        data[42 + 8 * h + 3] = (uint8_t)(h & 1); // void flags at random
    }
    Write(Narrow("Kalto.savegame"), data);
    SRulesFixture g;
    ASSERT_TRUE(g.rules.LoadGame(Wide("Kalto.savegame").c_str(), g.host.look));
    // The expected flags are worked out from the restored counts by KaltoPreparePosition, not read
    // from the file.
    SKaltoPosition pos = g.rules.Position().Get();
    KaltoPreparePosition(pos);
    for (int h = 0; h < KALTO_HOLES; ++h)
    {
        EXPECT_EQ(g.rules.Holes()[h].bPlayable, pos.aPlayable[h]) << h;
        EXPECT_EQ(g.rules.Holes()[h].bCapturesNothing, pos.aCapturesNothing[h]) << h;
    }
    EXPECT_FALSE(g.rules.SelectHole(nEmpty));
}

// A save that cannot complete leaves the previous file as it was.
TEST_F(FilesTest, FailedSaveKeepsThePreviousFile)
{
    SRulesFixture f;
    PlaySomeMoves(f, 1);
    f.options.fMusicVolume = 0.7f;
    ASSERT_TRUE(CKaltoRules::SaveOptions(Wide("Kalto.options").c_str(), f.options));
    ASSERT_TRUE(f.rules.SaveHighScores(Wide("Kalto.high.score").c_str()));
    ASSERT_TRUE(f.rules.SaveGame(Wide("Kalto.savegame").c_str(), f.host.look));
    // Taken before the limit is set, as the reference for what must survive the failed saves.
    Bytes options = Read(Narrow("Kalto.options"));
    Bytes scores = Read(Narrow("Kalto.high.score"));
    Bytes game = Read(Narrow("Kalto.savegame"));
    // A disk that takes no more than one byte a file: every save fails part-way, and says why.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered. The hard one keeps its value, because a process without
    // privileges could not raise it again afterwards.
    struct rlimit full = { 1, old.rlim_max };
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that the save can report, so this must come before the limit is set.
    void (*pfnOld)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    // Volume and score now differ from the saved ones, so a save that did overwrite its file would
    // show in the comparison.
    f.options.fMusicVolume = 0.1f;
    SetScore(f.rules, 0, 44);
    f.rules.StepPhase();
    std::string astrWhy[3];
    // The results are only collected here. A failing ASSERT at this point would leave the test
    // with the limit still in force for all that follows.
    const bool abSaved[3] = { CKaltoRules::SaveOptions(Wide("Kalto.options").c_str(), f.options, &astrWhy[0]),
                              f.rules.SaveHighScores(Wide("Kalto.high.score").c_str(), &astrWhy[1]),
                              f.rules.SaveGame(Wide("Kalto.savegame").c_str(), f.host.look, &astrWhy[2]) };
    // The limit goes first and the signal handling second, so there is no moment when a write
    // could raise the signal with its fatal default back in place.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, pfnOld);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(abSaved[i]);
        EXPECT_NE(astrWhy[i].find("cannot write"), std::string::npos) << astrWhy[i];
    }
    EXPECT_EQ(Read(Narrow("Kalto.options")), options);
    EXPECT_EQ(Read(Narrow("Kalto.high.score")), scores);
    EXPECT_EQ(Read(Narrow("Kalto.savegame")), game);

    // A folder that does not exist: nothing written, nothing reported beyond the result.
    EXPECT_FALSE(CKaltoRules::SaveOptions(Wide("no/such/folder/Kalto.options").c_str(), f.options));
    EXPECT_FALSE(CKaltoRules::SaveOptions(L"", f.options));
}

TEST_F(FilesTest, PathsBeyondAscii)
{
    SRulesFixture f;
    f.options.fMusicVolume = 0.9f;
    // The name is given as wide characters here and as UTF-8 bytes in the read below, so the test
    // fails if the save uses any other encoding for the file name.
    std::wstring strPath = Wide("") + L"K\u00e4lt\u00f6.options";
    ASSERT_TRUE(CKaltoRules::SaveOptions(strPath.c_str(), f.options));
    // A hex escape takes in every hex digit that follows. These end correctly because the next
    // characters are l and a dot; a letter from a to f there would be swallowed.
    EXPECT_EQ(Read(Narrow("K\xc3\xa4lt\xc3\xb6.options")).size(), 5u);
    SRulesFixture g;
    CKaltoRules::LoadOptions(strPath.c_str(), g.options);
    EXPECT_EQ(g.options.fMusicVolume, 0.9f);
}
} // namespace
