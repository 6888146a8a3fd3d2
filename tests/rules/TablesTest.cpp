// The endgame tables against an independent solver, their own consistency, and the file
// checks. The solver below plays moves only through KaltoPlayMove on whole positions and finds
// boards by their counts in a map: it shares neither the move lines nor the ranking of the
// tables.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/KaltoBoard.h"
#include "tests/support/TempFiles.h"
#include "game/KaltoAnalysis.h"
#include "game/KaltoTables.h"

namespace
{
// Checks the endgame tables in four ways: ranking numbers boards without gaps, values agree with a
// solver written here, values satisfy the move equation, and files survive a round trip or are
// refused. Boards are seen from the mover's side, the mover's holes first, and a value is what the
// mover gains less what the opponent gains from there on. The solver works up from the empty
// board, since a capture leads to a layer of fewer seeds. The tests share built tables through a
// cache keyed by seed count.
typedef std::array<uint8_t, KALTO_HOLES> TBoard;

// Player two to move on the board, scores zero.
SKaltoPosition TwoToMove(const TBoard &board)
{
    SKaltoPosition pos = {};
    for (int i = 0; i < KALTO_HOLES; ++i)
        pos.aSeeds[i] = board[i];
    pos.bTurnPlayerOne = 0;
    KaltoPreparePosition(pos);
    return pos;
}

int Seeds(const TBoard &board)
{
    int n = 0;
    for (uint8_t by : board)
        n += by;
    return n;
}

// Gives hole nHole each count from 0 to nLeft and recurses with the rest. Seeds left over after
// the last hole are dropped, so boards below the limit come out too: with nLeft 1 the result is
// the empty board and one board per hole.
void Enumerate(TBoard &board, int nHole, int nLeft, std::vector<TBoard> &out)
{
    if (nHole == KALTO_HOLES)
    {
        out.push_back(board);
        return;
    }
    for (int v = 0; v <= nLeft; ++v)
    {
        board[nHole] = (uint8_t)v;
        Enumerate(board, nHole + 1, nLeft - v, out);
    }
    board[nHole] = 0;
}

// Values of every board of up to nSeeds seeds, player two to move, by plain fixpoints: for
// each threshold t, grow the boards whose mover can force t (a move gains t, or reaches a
// board whose mover must lose t) and those whose mover must lose t, until nothing changes.
std::map<TBoard, int> SolveByFixpoints(int nSeeds)
{
    std::vector<TBoard> boards;
    TBoard board = {};
    Enumerate(board, 0, nSeeds, boards);
    std::map<TBoard, int> values;
    // Layers go up in seed count, so values.at below finds the smaller boards already solved.
    for (int n = 0; n <= nSeeds; ++n)
    {
        struct SNode
        {
            TBoard board;
            std::vector<int> exits;     // values of the moves that leave the layer
            std::vector<TBoard> inside; // boards reached within it
            std::vector<int> next;
            bool bTerminal = false;
            int nValue = 0;
        };
        std::vector<SNode> nodes;
        std::map<TBoard, int> index;
        for (const TBoard &b : boards)
            if (Seeds(b) == n)
            {
                index[b] = (int)nodes.size();
                nodes.push_back(SNode());
                nodes.back().board = b;
            }
        // The index must hold the whole layer first, as a move may reach a board that comes later
        // in it.
        for (SNode &node : nodes)
        {
            SKaltoPosition pos = TwoToMove(node.board);
            if (pos.bOver)
            {
                // The player whose side is empty receives what is left.
                bool bMoverEmpty = KaltoSideTotal(pos.aSeeds, false) == 0;
                node.bTerminal = true;
                node.nValue = bMoverEmpty ? n : -n;
                continue;
            }
            for (int h = 0; h < KALTO_SIDE_HOLES; ++h)
            {
                if (!KaltoCanPlay(pos, h))
                    continue;
                SKaltoPosition next = pos;
                EXPECT_TRUE(KaltoPlayMove(next, h)) << "hole " << h;
                // Scores started at zero, so their difference is the move's gain; the mover,
                // player two, has index 1.
                int nGain = next.aScores[1] - next.aScores[0];
                if (next.bOver)
                {
                    node.exits.push_back(nGain);
                    continue;
                }
                // Player one is to play now. Turning the board by half puts that player's holes
                // first, the form in which the map and the index are keyed.
                TBoard child;
                for (int i = 0; i < KALTO_HOLES; ++i)
                    child[i] = next.aSeeds[(i + KALTO_SIDE_HOLES) % KALTO_HOLES];
                // The child's value belongs to the opponent and is subtracted: a gain of 2 into a
                // board worth 3 to the other side makes -1. A child with the same seed count is
                // stored without a gain, because no seed has left the board.
                if (Seeds(child) < n)
                    node.exits.push_back(nGain - values.at(child));
                else
                    node.next.push_back(index.at(child));
            }
        }
        std::vector<char> decided(nodes.size(), 0);
        for (size_t i = 0; i < nodes.size(); ++i)
            decided[i] = nodes[i].bTerminal;
        // Thresholds fall from n and decided keeps the first hit, so a board gets the largest t
        // that can be forced. A board worth 3 in layer 5 fails t = 5 and 4, is set at 3 and is
        // passed over at 2 and 1. A board that fails every t keeps 0.
        for (int t = n; t >= 1; --t)
        {
            std::vector<char> win(nodes.size(), 0), lose(nodes.size(), 0);
            // Both sets start empty, and a board enters through its exits or through boards
            // already in them. Boards that can merely circle among themselves enter neither, which
            // is how they come to be worth 0.
            for (bool bChanged = true; bChanged;)
            {
                bChanged = false;
                for (size_t i = 0; i < nodes.size(); ++i)
                {
                    const SNode &node = nodes[i];
                    if (node.bTerminal)
                    {
                        win[i] = node.nValue >= t;
                        lose[i] = node.nValue <= -t;
                        continue;
                    }
                    // One good move is enough to win, while losing needs every move to be bad,
                    // hence the different starting values. Without moves bLose would stay true, so
                    // this relies on a board that is not over having one.
                    bool bWin = false, bLose = true;
                    for (int v : node.exits)
                    {
                        bWin |= v >= t;
                        bLose &= v <= -t;
                    }
                    for (int j : node.next)
                    {
                        bWin |= lose[j] != 0;
                        bLose &= win[j] != 0;
                    }
                    if (bWin != (win[i] != 0) || bLose != (lose[i] != 0))
                    {
                        win[i] = bWin;
                        lose[i] = bLose;
                        bChanged = true;
                    }
                }
            }
            for (size_t i = 0; i < nodes.size(); ++i)
                if (!decided[i] && (win[i] || lose[i]))
                {
                    nodes[i].nValue = win[i] ? t : -t;
                    decided[i] = 1;
                }
        }
        for (const SNode &node : nodes)
            values[node.board] = node.nValue;
    }
    return values;
}

// Builds the tables for a seed count on first use and keeps them for later tests. References stay
// valid as more counts are added, since a std::map does not move its elements.
const CKaltoTables &Tables(int nSeeds)
{
    static std::map<int, CKaltoTables> s_tables;
    auto it = s_tables.find(nSeeds);
    if (it == s_tables.end())
    {
        std::string strError;
        it = s_tables.emplace(nSeeds, CKaltoTables()).first;
        EXPECT_TRUE(it->second.Build(nSeeds, 2, nullptr, strError)) << strError;
    }
    return it->second;
}

// Walks a layer in order and expects consecutive ranks that start where the smaller layers end.
// For one seed, the empty board has taken rank 0, so the first board must have rank 1.
TEST(TablesTest, RankingNumbersEveryBoardOnce)
{
    for (int n : { 0, 1, 5, 9 })
    {
        uint8_t aBoard[KALTO_HOLES];
        KaltoUnrankLayer(n, 0, aBoard);
        uint64_t nExpected = KaltoBoardCount(n - 1);
        uint64_t nVisited = 0;
        do
        {
            ASSERT_EQ(KaltoBoardSeeds(aBoard), n);
            ASSERT_EQ(KaltoRank(aBoard), nExpected) << "seeds " << n;
            // KaltoUnrankLayer takes the place within the layer, not the overall rank, hence
            // nVisited.
            if (nVisited % 97 == 0)
            {
                uint8_t aAgain[KALTO_HOLES];
                KaltoUnrankLayer(n, nVisited, aAgain);
                ASSERT_EQ(memcmp(aAgain, aBoard, KALTO_HOLES), 0);
            }
            ++nExpected;
            ++nVisited;
        } while (KaltoNextInLayer(aBoard));
        EXPECT_EQ(nVisited, KaltoLayerSize(n));
    }
    // Boards of at most n seeds over 12 holes number C(n + 12, 12): here C(28, 12) and C(32, 12).
    EXPECT_EQ(KaltoBoardCount(16), 30421755u);
    EXPECT_EQ(KaltoBoardCount(20), 225792840u);
}

TEST(TablesTest, ValuesMatchAnIndependentSolver)
{
    const int N = 8;
    std::map<TBoard, int> expected = SolveByFixpoints(N);
    const CKaltoTables &tables = Tables(N);
    ASSERT_EQ(expected.size(), tables.Entries());
    int nWrong = 0, nCircling = 0;
    for (const auto &entry : expected)
    {
        int v = tables.Value(entry.first.data());
        if (v != entry.second && ++nWrong <= 5)
        {
            std::string strBoard;
            for (uint8_t by : entry.first)
                strBoard += std::to_string(by) + " ";
            ADD_FAILURE() << "board " << strBoard << ": tables " << v << ", solver " << entry.second;
        }
    }
    EXPECT_EQ(nWrong, 0);
    // Some boards do circle for ever at 0 while captures remain on the board.
    for (const auto &entry : expected)
        nCircling += entry.second == 0 && Seeds(entry.first) >= 4;
    EXPECT_GT(nCircling, 0);
}

// Every sampled entry is the best, over the moves the rules allow, of what the move gains less
// the value of the position it leaves, for either player to move (the mirror).
TEST(TablesTest, ValuesAreConsistentWithTheMoves)
{
    const int N = 10;
    const CKaltoTables &tables = Tables(N);
    std::mt19937 random(14);
    int nChecked = 0;
    for (int nSample = 0; nSample < 20000; ++nSample)
    {
        int n = 1 + (int)(random() % N);
        SKaltoPosition pos = {};
        KaltoUnrankLayer(n, random() % KaltoLayerSize(n), pos.aSeeds);
        pos.bTurnPlayerOne = random() & 1;
        pos.aScores[0] = pos.aScores[1] = 0;
        KaltoPreparePosition(pos);
        uint8_t aView[KALTO_HOLES];
        KaltoViewOf(pos, aView);
        int nValue = tables.Value(aView);
        if (pos.bOver)
            continue;
        // Lower than any real result: with 10 seeds, a gain less a child's value cannot fall below
        // -20.
        int nBest = -1000;
        for (int h = 0; h < KALTO_HOLES; ++h)
        {
            if (!KaltoCanPlay(pos, h))
                continue;
            SKaltoPosition next = pos;
            KaltoPlayMove(next, h);
            int nMover = pos.bTurnPlayerOne ? 0 : 1;
            int nGain = (next.aScores[nMover] - pos.aScores[nMover]) - (next.aScores[1 - nMover] - pos.aScores[1 - nMover]);
            // Stays 0 when the move ends the game, as the final division is already in the scores.
            int nChild = 0;
            if (!next.bOver)
            {
                uint8_t aChild[KALTO_HOLES];
                KaltoViewOf(next, aChild);
                nChild = tables.Value(aChild);
            }
            nBest = std::max(nBest, nGain - nChild);
        }
        ASSERT_EQ(nValue, nBest) << "sample " << nSample;
        ++nChecked;
    }
    // Finished positions are skipped above; this makes sure that over three quarters of the
    // samples were compared.
    EXPECT_GT(nChecked, 15000);
}

TEST(TablesTest, FileRoundTripAndRefusals)
{
    CTempDir dir("kalto-tables");
    ASSERT_TRUE(dir.Made());
    std::string strPath = dir.Path("six.tbl");
    std::string strError;
    ASSERT_TRUE(Tables(6).Write(strPath, strError)) << strError;
    CKaltoTables read;
    ASSERT_TRUE(read.Read(strPath, strError)) << strError;
    EXPECT_EQ(read.Seeds(), 6);
    EXPECT_EQ(read.Checksum(), Tables(6).Checksum());
    std::string strGood = ReadWholeFile(strPath);
    // One byte per board follows the header: C(18, 12) = 18564 for six seeds.
    ASSERT_EQ(strGood.size(), CKaltoTables::HEADER_BYTES + KaltoBoardCount(6));

    struct SCase
    {
        const char *szName;
        std::string strData;
        const char *szMessage;
    };
    std::string strFlipped = strGood;
    strFlipped[strFlipped.size() / 2] ^= 1;
    std::string strVersion = strGood;
    strVersion[8] = 2;
    std::string strSeeds = strGood;
    // The header now claims seven seeds, which would need 50388 boards, over the data of six.
    strSeeds[12] = 7;
    std::vector<SCase> cases = {
        { "flipped byte", strFlipped, "checksum" },
        { "truncated", strGood.substr(0, strGood.size() - 10), "damaged" },
        { "grown", strGood + "x", "damaged" },
        { "other seeds", strSeeds, "damaged" },
        { "version", strVersion, "version 2" },
        { "foreign", "PNG\r\n this is not a table at all, but long enough", "not a tables file" },
        { "empty", "", "not a tables file" },
    };
    for (const SCase &c : cases)
    {
        std::string strBad = dir.Path("bad.tbl");
        ASSERT_TRUE(WriteWholeFile(strBad, c.strData));
        CKaltoTables bad;
        EXPECT_FALSE(bad.Read(strBad, strError)) << c.szName;
        EXPECT_NE(strError.find(c.szMessage), std::string::npos) << c.szName << ": " << strError;
        // After a refusal the object must report -1, not a seed count taken from the bad header.
        EXPECT_EQ(bad.Seeds(), -1) << c.szName;
    }
    CKaltoTables missing;
    EXPECT_FALSE(missing.Read(dir.Path("none.tbl"), strError));
    EXPECT_NE(strError.find("cannot open"), std::string::npos) << strError;
}
} // namespace
