// The deep search: iterative deepening of a principal-variation alpha-beta search with
// aspiration windows, a transposition table of buckets that keep the deeper results, killer
// and history move ordering, and a capture search with an evaluation at its leaves; exact
// values come from the endgame tables wherever a board has few enough seeds. Boards are seen
// by the player to move (KaltoAnalysis.h); values are what that player can still secure over
// the opponent from here on.
//
// A board met again on the line counts 0: the line can circle for ever, and playing on from
// there cannot change what either side can secure. A value is exact when it rests only on the
// tables, on ends of game and on such returns; a line cut at the depth limit is estimated and
// makes the value an estimate. A result that leans on a return to a board above it holds only
// for that line, and is not remembered as exact.
//
// A search object owns everything it changes (its transposition table, its path and lines);
// the tables are only read. So each thread may run its own search over one set of tables, and
// another thread may end a search early through SKaltoSearchLimits::pCancel.
#pragma once

// A browser build without threads searches on one thread; nothing of std::thread is used then.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__) && !defined(KALTO_NO_THREADS)
#define KALTO_NO_THREADS
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/KaltoTypes.h"
#include "core/Random.h"

class CKaltoBook;
class CKaltoHistory;
class CKaltoTables;
struct SKaltoPosition;

// The expert's budget a move in kalto-sim, unless it is given another.
constexpr int KALTO_EXPERT_TIME_MS = 100;
// In the game, for the computer's move and the hint: within the thinking pause of the levels.
constexpr int KALTO_GAME_EXPERT_TIME_MS = 400;
// A fixed number of nodes, for runs whose move must be the same on any machine.
constexpr uint64_t KALTO_EXPERT_NODES = 20000;
// The transposition table's size unless it is given another, in megabytes.
constexpr int KALTO_EXPERT_HASH_MB = 128;
// The expert's threads unless it is given another number: the machine's cores, up to 8.
int KaltoDefaultThreads();

// The positions a game has stood in since its last capture, oldest first, the one it stands
// in now left out: the expert counts a return to one of them as a return.
std::vector<SKaltoPosition> KaltoSinceLastCapture(const CKaltoHistory &history);

// One of the holes of a mask of BestMoves, with one draw (the lowest without a generator).
int KaltoPickMove(uint32_t dwMoves, SRandomState *pRandom);

struct SKaltoSearchLimits
{
    int nMaxDepth = 64;
    uint64_t nMaxNodes = 0;   // 0: no limit; as the time
    int nTimeMs = 0;          // 0: no limit; the iteration it cuts short keeps a move it proved better
    // Set by another thread to end the search; the last finished iteration stands.
    const std::atomic<bool> *pCancel = nullptr;
    // Threads searching together (lazy SMP: they share the transposition table); 1 where
    // threads are not available. More than one makes a search within a number of nodes depend
    // on the threads' timing.
    int nThreads = 1;
    // Every root move gets its own value; otherwise only the best moves (and their ties) do,
    // the others are only shown to be worse.
    bool bAllMoves = true;
};

// The weights of the evaluation, in eighths of a seed: a logistic fit of the results of
// self-play games on their quiet positions (`kalto-sim tune --games 4000 --seed 31 --nodes 4000
// --threads 6`, 2027-01-04: the expert with 1,1,8,3 against itself from openings of 4 random
// moves; 132,521 positions of four games in five fitted, 33,313 of the fifth held out; held-out
// log-loss 0.6110 with 1,1,8,3, 0.6085 with these), kept as they scored 52 % against 1,1,8,3
// over 204 games at 100 ms a move with 16-seed tables.
struct SKaltoEvalWeights
{
    int nSideSeeds = 0;    // a seed in the mover's holes rather than the opponent's
    int nTargets = 5;      // a hole of 1-2 on the opponent's side (one sown seed makes it 2-3)
    int nMobility = 13;    // a hole the mover may play, less one of the opponent's holes that holds seeds
    int nHoard = 15;       // a hole of 12 or more seeds, which sows a whole round and comes back
};

struct SKaltoRootMove
{
    int nHole;       // 0-5, the mover's hole
    int nValue;      // in seeds; with !bAllMoves, only an upper bound below the best for a worse move
    bool bExact;
    int nScore;      // the search's own finer value; equal scores are equal moves
};

struct SKaltoSearchResult
{
    int nValue = 0;                      // in seeds, rounded where it is an estimate
    bool bExact = false;
    bool bOver = false;                  // the mover cannot play; nValue is what it receives
    std::vector<SKaltoRootMove> moves;   // best first, equal scores in hole order
    std::vector<int> pv;                 // holes 0-5, each seen by the player who plays it
    int nDepth = 0;                      // last finished iteration (0: from the tables)
    bool bBook = false;                  // the moves come from the opening book (nDepth: its search's)
    uint64_t nNodes = 0;
    double dSeconds = 0.0;

    int Ties() const;                    // how many moves share the best score
};

class CKaltoSearch
{
public:
    // pTables may be null. The transposition table holds 2^nTableBits entries of 16 bytes.
    explicit CKaltoSearch(const CKaltoTables *pTables, int nTableBits = TableBitsFor(KALTO_EXPERT_HASH_MB));

    // The table bits of the largest table within nMegabytes (at least 1).
    static constexpr int TableBitsFor(int nMegabytes)
    {
        int nBits = 16;   // 1 MB of 16-byte entries
        while (nBits < 30 && ((int64_t)2 << (nBits - 16)) <= nMegabytes)
            ++nBits;
        return nBits;
    }

    SKaltoSearchResult Search(const uint8_t aBoard[KALTO_HOLES], const SKaltoSearchLimits &limits);

    // The expert's move for the player to move in pos (a game hole, 0-11), within the limits;
    // KALTO_NO_HOLE when the game is over. Equal best moves are drawn with one draw of
    // pRandom (the first of them when it is null). A search cancelled before its first
    // iteration ends still gives a playable hole. pGameLine (may be null): the positions of the
    // game since its last capture, oldest first, pos not among them; a return to one of them
    // with the same player to move counts 0, as a return on the searched line does.
    // pResult (may be null) gets the search's result (empty when there was no choice to make).
    int ChooseMove(const SKaltoPosition &pos, const SKaltoSearchLimits &limits, SRandomState *pRandom = nullptr,
                   const std::vector<SKaltoPosition> *pGameLine = nullptr, SKaltoSearchResult *pResult = nullptr);
    // The same search without the draw: the game holes of the equal best moves, as bits (hole
    // h is bit h); 0 when the game is over.
    uint32_t BestMoves(const SKaltoPosition &pos, const SKaltoSearchLimits &limits,
                       const std::vector<SKaltoPosition> *pGameLine = nullptr, SKaltoSearchResult *pResult = nullptr);

    void SetWeights(const SKaltoEvalWeights &weights) { m_weights = weights; }
    // What the evaluation weighs, in the order of SKaltoEvalWeights, for a board seen by its
    // mover, who has nMoves moves: the evaluation is their sum by the weights, within the seeds
    // on the board, which it returns.
    static int EvalFeatures(const uint8_t aBoard[KALTO_HOLES], int nMoves, int anFeatures[4]);
    // The opening book ChooseMove and BestMoves play from where it holds the position (null:
    // none); by default the process's book (KaltoProcessBook). Search itself never reads it.
    void SetBook(const CKaltoBook *pBook) { m_pBook = pBook; }
    // The rule set of the boards searched (ChooseMove takes it from its position); tables, when
    // there are some, must be of the same rules.
    void SetRules(int nRules) { m_nRules = nRules; }
    // Forgets what earlier searches left (the transposition table, killers and history), so
    // that a search within a number of nodes gives what a new search object would.
    void Clear();

    enum
    {
        SCALE = 8   // score units a seed
    };

private:
    enum
    {
        MAX_PLY = 128,
        INF = 30000,
        NO_REPEAT = MAX_PLY + 1,
        BUCKET = 4
    };
    // Threads share the table without locks: an entry is two words, the second the board's
    // last four counts, the value, the depth (255: exact, good at any depth) and the info (bound
    // in 2 bits: 0 empty, 1 upper, 2 lower, 3 exact; move in 3 bits, 7 none; age in 3 bits), the
    // first the board's first eight counts xor the second. An entry half written by another
    // thread then fails its check and counts as empty.
    struct SEntry
    {
        std::atomic<uint64_t> nCheck;
        std::atomic<uint64_t> nData;
    };
    struct SFound
    {
        int nValue, nDepth, nInfo;
    };
    static bool Read(const SEntry &entry, uint64_t nKey0, uint32_t nKey1, SFound &found);
    struct alignas(64) SBucket
    {
        SEntry aEntries[BUCKET];
    };

    // nSince: the highest ply of a board above this one that the result leans on.
    int Node(const uint8_t aBoard[KALTO_HOLES], int nDepth, int nAlpha, int nBeta, int nPly, bool &bExact, int &nSince);
    // Captures only, from a board at the depth limit; the mover may also stop and be judged.
    int Quiesce(const uint8_t aBoard[KALTO_HOLES], int nAlpha, int nBeta);
    int Evaluate(const uint8_t aBoard[KALTO_HOLES], int nMoves) const;
    int TableValue(const uint8_t aBoard[KALTO_HOLES]) const;
    void Store(const uint8_t aBoard[KALTO_HOLES], int nDepth, int nValue, int nBound, bool bExact, int nMove);
    SBucket *BucketOf(const uint8_t aBoard[KALTO_HOLES], uint64_t &nKey0, uint32_t &nKey1);
    void CheckLimits();
    // The moves an iteration cut short has searched, over the last finished one's.
    static void TakePartial(const SKaltoSearchResult &iteration, SKaltoSearchResult &result);
    void ExtendFromTables(const uint8_t aBoard[KALTO_HOLES], std::vector<int> &pv) const;
    // One iteration over the root's moves in the order given; false when it was stopped.
    bool SearchRoot(int nDepth, int nAlpha, int nBeta, const struct SKaltoLine *pLines, const std::vector<int> &order,
                    SKaltoSearchResult &iteration);

    const CKaltoTables *m_pTables;
    int m_nTableSeeds;
    const CKaltoBook *m_pBook;
    struct SFree
    {
        void operator()(SBucket *p) const;
    };
    std::unique_ptr<SBucket[], SFree> m_pOwnBuckets;
    SBucket *m_pBuckets;   // this search's own, or those of the search it helps
    uint64_t m_nMask;
    // Lazy SMP: helpers search the same board on threads of their own, sharing the table.
    explicit CKaltoSearch(const CKaltoSearch &main, int nHelper);
    void RunHelpers(const uint8_t aBoard[KALTO_HOLES], const SKaltoSearchLimits &limits, int nHelpers);
    int m_nHelper = 0;   // 0 the main search; a helper's number otherwise
    SKaltoSearchResult m_helperResult;
    uint8_t m_nAge = 0;
    SKaltoEvalWeights m_weights;
    int m_nRules = 0;

    SKaltoSearchLimits m_limits;
    bool m_bMayStop = false;
    bool m_bStop = false;
    uint64_t m_nNodes = 0;
    std::chrono::steady_clock::time_point m_start;

    // The game before the root, newest first: each board seen by its mover, and whether that
    // is the root's mover.
    struct SGameBoard
    {
        uint8_t aBoard[KALTO_HOLES];
        int nSeeds;
        bool bRootMover;
    };
    std::vector<SGameBoard> m_gameLine;
    uint8_t m_aPath[MAX_PLY + 1][KALTO_HOLES];
    int m_anPathSeeds[MAX_PLY + 1];
    uint8_t m_aPV[MAX_PLY + 1][MAX_PLY + 1];
    int m_anPVLength[MAX_PLY + 1];
    uint8_t m_aKillers[MAX_PLY + 1][2];
    uint32_t m_anHistory[2][KALTO_SIDE_HOLES];
};
