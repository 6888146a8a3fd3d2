// Game records: what the game writes reads back as the same game, and a bad record is refused
// naming the line of its tag or the number of its move.
#include <gtest/gtest.h>

#include <string>

#include "game/KaltoHistory.h"
#include "game/KaltoRecord.h"
#include "tests/rules/SimRun.h"
#include "tests/support/TempFiles.h"

namespace
{
SKaltoPosition Deal(bool bPlayerOneFirst)
{
    SKaltoPosition pos = {};
    for (int i = 0; i < KALTO_HOLES; ++i)
        pos.aSeeds[i] = 4;
    pos.bTurnPlayerOne = bPlayerOneFirst;
    KaltoPreparePosition(pos);
    return pos;
}

// A whole game of the first playable hole after a few of the last, from pos: its moves and end.
std::vector<uint8_t> PlayOut(const SKaltoPosition &pos, SKaltoPosition *pEnd)
{
    CKaltoHistory history;
    history.Start(pos);
    std::vector<uint8_t> moves;
    for (int k = 0; !history.Last().pos.bOver && k < 2000; ++k)
    {
        const SKaltoPosition &now = history.Last().pos;
        int nPick = -1;
        for (int h = 0; h < KALTO_HOLES; ++h)
            if (KaltoCanPlay(now, h) && (nPick < 0 || k % 3 == 0))
                nPick = h;
        moves.push_back((uint8_t)nPick);
        history.Play(nPick);
    }
    *pEnd = history.Last().pos;
    return moves;
}
} // namespace

TEST(RecordTest, LettersAndDiagramsNameHolesAsOtherProgramsDo)
{
    EXPECT_EQ('A', KaltoHoleLetter(6));
    EXPECT_EQ('F', KaltoHoleLetter(11));
    EXPECT_EQ('a', KaltoHoleLetter(0));
    EXPECT_EQ('f', KaltoHoleLetter(5));
    for (int h = 0; h < KALTO_HOLES; ++h)
        EXPECT_EQ(h, KaltoLetterHole(KaltoHoleLetter(h)));
    EXPECT_EQ(-1, KaltoLetterHole('G'));
    EXPECT_EQ("4-4-4-4-4-4-4-4-4-4-4-4-0-0-S", KaltoDiagram(Deal(true)));

    SKaltoPosition pos = {};
    ASSERT_TRUE(KaltoParseDiagram("1-0-0-0-0-2-0-0-0-0-3-0-20-22-N", &pos));
    EXPECT_EQ(1, pos.aSeeds[6]);
    EXPECT_EQ(2, pos.aSeeds[11]);
    EXPECT_EQ(3, pos.aSeeds[4]);
    EXPECT_EQ(20, pos.aScores[0]);
    EXPECT_FALSE(pos.bTurnPlayerOne);
    EXPECT_EQ("1-0-0-0-0-2-0-0-0-0-3-0-20-22-N", KaltoDiagram(pos));
    for (const char *sz : {"4-4-4-4-4-4-4-4-4-4-4-4-0-1-S", "4-4-4-4-4-4-4-4-4-4-4-4-0-0", "4-4-4-4-4-4-4-4-4-4-4-4-0-0-X",
                           "4-4-4-4-4-4-4-4-4-4-4-4-0-0-S-", "48-0-0-0-0-0-0-0-0-0-0-0-0-0-SS", ""})
        EXPECT_FALSE(KaltoParseDiagram(sz, &pos)) << sz;
}

// From the deal (either player first) and from a later position: the text reads back as the
// same moves to the same end, tags kept, with a Position tag only where the game did not deal.
TEST(RecordTest, AWrittenGameReadsBackAsTheSameGame)
{
    SKaltoPosition middle = {};
    ASSERT_TRUE(KaltoParseDiagram("0-3-0-5-1-2-2-0-6-1-0-4-12-12-S", &middle));
    const SKaltoPosition aStarts[] = {Deal(true), Deal(false), middle};
    for (int n = 0; n < 3; ++n)
    {
        SCOPED_TRACE(n);
        SKaltoRecord rec;
        rec.bDeal = n < 2;
        rec.start = aStarts[n];
        SKaltoPosition end;
        rec.aMoves = PlayOut(rec.start, &end);
        rec.SetTag("Event", "Kalto \"club\" night");
        rec.SetTag("Player1", "person");
        rec.SetTag("Player2", "hard");
        rec.SetTag("Result", std::to_string(end.aScores[0]) + "-" + std::to_string(end.aScores[1]));
        const std::string strText = KaltoRecordText(rec);
        EXPECT_EQ(n == 2, strText.find("[Position \"0-3-0-5-1-2-2-0-6-1-0-4-12-12-S\"]\n") != std::string::npos)
            << strText;
        for (size_t nAt = 0, nEnd; (nEnd = strText.find('\n', nAt)) != std::string::npos; nAt = nEnd + 1)
            EXPECT_LE(nEnd - nAt, 80u);
        ASSERT_TRUE(KaltoLooksLikeRecord(strText));

        SKaltoRecord back;
        SKaltoPosition backEnd;
        std::string strWhy;
        ASSERT_TRUE(KaltoParseRecord(strText, &back, &strWhy, &backEnd)) << strWhy << "\n" << strText;
        EXPECT_EQ(rec.aMoves, back.aMoves);
        for (const auto &tag : rec.aTags)
            EXPECT_EQ(tag.second, back.Tag(tag.first)) << tag.first;
        EXPECT_EQ(0, memcmp(end.aSeeds, backEnd.aSeeds, sizeof(end.aSeeds)));
        EXPECT_EQ(end.aScores[0], backEnd.aScores[0]);
        EXPECT_TRUE(backEnd.bOver);
    }
}

TEST(RecordTest, ABadRecordIsRefusedNamingWhere)
{
    struct SCase
    {
        const char *szText;
        const char *szWhy;
    } aCases[] = {
        {"[Event \"x\"]\n[Date 2027]\n\n1. C\n", "line 2: a tag is written"},
        {"[Event \"x\"]\n\n1. C d 2. C\n", "move 3 (C): player one may not play it"},
        {"1. C C\n", "move 2 (C): player two may not play it"},
        {"1. C d\n2. x\n", "line 2: \"x\" is no move"},
        {"[Position \"4-4-4-4-4-4-4-4-4-4-4-4-1-0-S\"]\n1. A\n", "seeds, not 48"},
        // Player one's last seed cannot feed player two: the game is over after it.
        {"[Position \"0-0-0-0-0-1-0-0-0-0-0-0-23-24-S\"]\n1. F a\n", "move 2 (a): the game is already over"},
    };
    for (const SCase &c : aCases)
    {
        SKaltoRecord rec;
        std::string strWhy;
        EXPECT_FALSE(KaltoParseRecord(c.szText, &rec, &strWhy)) << c.szText;
        EXPECT_NE(std::string::npos, strWhy.find(c.szWhy)) << strWhy;
    }
    // Comments, move numbers joined to their moves and the result are read as such.
    SKaltoRecord rec;
    std::string strWhy;
    ASSERT_TRUE(KaltoParseRecord("; kept by hand\n1.C {a good one} d ; reply\n2. A * \n", &rec, &strWhy)) << strWhy;
    EXPECT_EQ((std::vector<uint8_t>{8, 3, 6}), rec.aMoves);
}

// kalto-sim review reads a record as the same game as its list of holes.
TEST(RecordTest, ReviewReadsARecordAsItsHoles)
{
    CTempDir dir("kalto-record-");
    ASSERT_TRUE(dir.Made());
    ASSERT_TRUE(WriteWholeFile(dir.Path("holes.txt"), std::string("8\n3\n10\n1\n11\n")));
    ASSERT_TRUE(WriteWholeFile(dir.Path("record.txt"),
                               std::string("[Event \"Kalto\"]\n[Result \"*\"]\n\n1. C d 2. E b 3. F *\n")));
    SRun holes = Sim({"review", dir.Path("holes.txt"), "--depth", "4", "--no-tables"});
    SRun record = Sim({"review", dir.Path("record.txt"), "--depth", "4", "--no-tables"});
    ASSERT_EQ(0, holes.nStatus) << holes.strErr;
    ASSERT_EQ(0, record.nStatus) << record.strErr;
    EXPECT_EQ(holes.strOut, record.strOut);

    ASSERT_TRUE(WriteWholeFile(dir.Path("bad.txt"), std::string("1. C d 2. C\n")));
    SRun bad = Sim({"review", dir.Path("bad.txt"), "--depth", "2", "--no-tables"});
    EXPECT_EQ(2, bad.nStatus);
    EXPECT_NE(std::string::npos, bad.strErr.find("move 3 (C): player one may not play it")) << bad.strErr;
}
