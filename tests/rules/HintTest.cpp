// The hint runner: the expert's hole, found on its worker thread, and requests that replace or
// withdraw one still thinking.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "game/CKaltoHint.h"
#include "game/KaltoTables.h"
#include "tests/rules/RulesTestUtil.h"
#include "tests/rules/SimRun.h"

namespace
{
SKaltoPosition Position(const std::vector<int> &values)
{
    return MakePosition(std::vector<int>(values.begin(), values.begin() + KALTO_HOLES), values[12], values[13],
                        values[14] == 1);
}

std::string Text(const std::vector<int> &values)
{
    std::string str;
    for (int n : values)
        str += (str.empty() ? "" : " ") + std::to_string(n);
    return str;
}

// Polls as the game does, a frame at a time, for at most about ten seconds.
int WaitForHole(const CKaltoHint &hint)
{
    for (int nFrame = 0; nFrame < 10000 && hint.IsThinking(); ++nFrame)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return hint.Poll();
}

// At the default budget of both.
TEST(HintTest, HoleIsTheSimulatorsExpertChoice)
{
    const std::vector<int> aPositions[] = {
        { 3, 5, 2, 0, 3, 4, 1, 1, 4, 4, 4, 1, 9, 7, 2 },
        { 1, 1, 4, 4, 4, 1, 3, 5, 2, 0, 3, 4, 7, 9, 1 },
        { 0, 6, 1, 2, 7, 0, 2, 1, 0, 5, 3, 1, 12, 8, 1 },
        { 6, 5, 4, 0, 1, 2, 3, 0, 2, 5, 4, 4, 6, 6, 1 },
        { 1, 0, 3, 6, 2, 1, 4, 4, 0, 7, 1, 3, 12, 4, 2 },
        { 3, 0, 2, 1, 1, 4, 2, 2, 1, 0, 3, 0, 14, 15, 2 },
    };
    CKaltoHint hint;
    SKaltoSearchLimits nodes;
    nodes.nMaxNodes = KALTO_EXPERT_NODES;
    hint.SetBudget(nodes);
    for (const std::vector<int> &values : aPositions)
    {
        // The simulator draws among equal best moves, the hint takes the first: these
        // positions have one best move, whatever the draw.
        std::set<std::string> answers;
        for (const char *szSeed : { "1", "2", "3", "4" })
        {
            SRun run = Sim({ "choose", "expert", szSeed, Text(values), "--nodes", std::to_string(KALTO_EXPERT_NODES) });
            ASSERT_EQ(run.nStatus, 0) << run.strErr;
            answers.insert(run.strOut);
        }
        ASSERT_EQ(answers.size(), 1u) << Text(values);
        int nExpected = std::stoi(*answers.begin());
        ASSERT_TRUE(hint.Ask(Position(values)));
        EXPECT_EQ(WaitForHole(hint), nExpected) << Text(values);
        EXPECT_FALSE(hint.IsThinking());
    }
    // No hint once the game is over.
    EXPECT_FALSE(hint.Ask(Position({ 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 25, 2 })));
    EXPECT_EQ(hint.Poll(), KALTO_NO_HOLE);
}

TEST(HintTest, NewRequestOrCancelEndsALongSearch)
{
    SKaltoSearchLimits endless;   // the whole depth, no node or time limit
    SKaltoSearchLimits quick;
    quick.nMaxNodes = 3000;
    SKaltoPosition start = Position({ 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 2 });
    CKaltoHint hint;
    ASSERT_TRUE(hint.Ask(start, endless));
    EXPECT_TRUE(hint.IsThinking());
    EXPECT_EQ(hint.Poll(), KALTO_NO_HOLE);
    ASSERT_TRUE(hint.Ask(start, quick));
    int nHole = WaitForHole(hint);
    EXPECT_GE(nHole, 0);
    EXPECT_LT(nHole, KALTO_SIDE_HOLES);

    ASSERT_TRUE(hint.Ask(start, endless));
    hint.Cancel();
    EXPECT_FALSE(hint.IsThinking());
    EXPECT_EQ(hint.Poll(), KALTO_NO_HOLE);
    // Asked again and left thinking: the destructor ends the search rather than waiting for it.
    ASSERT_TRUE(hint.Ask(start, endless));
}

// Tables serve only positions of their own rule set; tables offered later stand in for those
// of their rules that hold fewer seeds, from the next search on.
TEST(HintTest, TablesServeTheirOwnRulesAndLargerOnesAreTaken)
{
    CKaltoTables abapa;
    std::string strError;
    ASSERT_TRUE(abapa.Build(4, 1, nullptr, strError, KALTO_RULES_ABAPA)) << strError;
    CKaltoHint hint(&abapa);
    SKaltoSearchLimits quick;
    quick.nMaxNodes = 2000;
    hint.SetBudget(quick);
    SKaltoPosition pos = Position({ 1, 0, 3, 6, 2, 1, 4, 4, 0, 7, 1, 3, 12, 4, 2 });
    auto TablesAfterSearch = [&](int nRules) {
        pos.nRules = (uint8_t)nRules;
        EXPECT_TRUE(hint.Ask(pos));
        EXPECT_NE(KALTO_NO_HOLE, WaitForHole(hint));
        return hint.TablesSeeds();
    };
    EXPECT_EQ(-1, TablesAfterSearch(KALTO_RULES_KALTO));
    EXPECT_EQ(4, TablesAfterSearch(KALTO_RULES_ABAPA));

    for (int nSeeds : { 6, 5 })
    {
        std::unique_ptr<CKaltoTables> pOffered(new CKaltoTables());
        ASSERT_TRUE(pOffered->Build(nSeeds, 1, nullptr, strError, KALTO_RULES_ABAPA)) << strError;
        hint.OfferTables(std::move(pOffered));
        EXPECT_EQ(6, TablesAfterSearch(KALTO_RULES_ABAPA)) << nSeeds;
    }
    EXPECT_EQ(-1, TablesAfterSearch(KALTO_RULES_KALTO));
}
} // namespace
