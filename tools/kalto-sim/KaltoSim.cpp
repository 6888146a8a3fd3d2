/*
 * Runs the simulator's command line: RunKaltoSim picks a command by its first word, and the
 * command parses its own words, does the work and prints the answer to pOut. Bad input at any
 * depth throws SFailure, which RunKaltoSim turns into one line on pErr and an exit status.
 * Commands with a search budget pass their options through TakeSearchOption, then
 * FinishSearchOptions, then SetUpEngine; the order matters because the engine copies limits that
 * are complete only after the second step. SEngine owns the tables, the book and the two players'
 * searches, and the searches borrow the first two by raw pointer.
 */
#include "tools/kalto-sim/KaltoSim.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/CKaltoRules.h"
#include "game/KaltoBoard.h"
#include "game/KaltoHistory.h"
#include "game/KaltoLevels.h"
#include "game/KaltoPosition.h"
#include "game/KaltoRecord.h"
#include "game/KaltoAnalysis.h"
#include "game/KaltoBook.h"
#include "game/KaltoSearch.h"
#include "game/KaltoTables.h"
#include "platform/Platform.h"
#include "platform/PlatformFiles.h"
#include "tools/kalto-sim/KaltoPlain.h"
#include "tools/kalto-sim/KaltoSimBook.h"
#include "tools/kalto-sim/KaltoSimTune.h"
#include "tools/kalto-sim/KaltoUci.h"
#include "core/Helpers.h"

namespace
{
// Fail gives this status to every refusal, internal errors included; an output that cannot be
// written ends with 1 instead.
const int EXIT_USAGE = 2;

// The expert plays through the search; the game's own levels stop at hard. The reference
// alphabeta:D is LEVEL_PLAIN + D.
const int LEVEL_EXPERT = KALTO_LEVEL_HARD + 1;
// Has to stay above LEVEL_EXPERT, since ChooseFor takes any level greater than this as a plain
// search: alphabeta:6 becomes 106, and the depth comes back as 106 - 100.
const int LEVEL_PLAIN = 100;
const int PLAIN_MAX_DEPTH = 30;
// A count of nodes rather than a time, so that a review without a budget runs on one thread and
// can be repeated.
const uint64_t REVIEW_NODES = 200000;

// The defaults in this text are written out by hand. A change to REVIEW_NODES, to the starting
// values in CmdPlay and CmdTables or to the 1000 ms in CmdBook has to be made here as well.
const char *const g_szUsage =
    "usage: kalto-sim perft D\n"
    "       kalto-sim moves POS\n"
    "       kalto-sim move POS HOLE\n"
    "       kalto-sim choose LEVEL SEED POS [BUDGET] [TABLES]\n"
    "       kalto-sim play --games N --seed S --one LEVEL --two LEVEL [--max-moves M]\n"
    "                      [BUDGET] [TABLES] [--from POS]\n"
    "       kalto-sim tables [--seeds N] [--out FILE] [--threads T] [--rules R]\n"
    "       kalto-sim book [--plies P] [--margin S] [--positions N] [--out FILE] [--threads T]\n"
    "                      [BUDGET] [TABLES]\n"
    "       kalto-sim tune [--games N] [--seed S] [--nodes N] [--threads T] [--weights S,T,M,H]\n"
    "       kalto-sim analyse POS [BUDGET] [TABLES]\n"
    "       kalto-sim review FILE [BUDGET] [TABLES]\n"
    "       kalto-sim uci\n"
    "       kalto-sim match --engine COMMAND [--games N] [--seed S] [--max-moves M] [BUDGET]\n"
    "                      [TABLES] [--rules R]\n"
    "POS: 15 integers, one argument or fifteen: the seeds of holes 0-11 (0-5 are player\n"
    "two's, 6-11 player one's), player one's score, player two's score, the player to move\n"
    "(1 or 2). LEVEL: easy, medium, hard, expert or alphabeta:D (a plain alpha-beta search\n"
    "D moves deep that counts only the seeds captured, to measure the others against);\n"
    "expert:S,T,M,H weighs its evaluation otherwise (eighths of a seed: seeds on its side,\n"
    "holes of 1-2 to aim at, mobility, holes of 12 or more; default 0,5,13,15).\n"
    "BUDGET: --time-ms T a move (default 100), --nodes N (a match then replays from its seed)\n"
    "or --depth D. TABLES: the largest tables file in the user's data folder\n"
    "($XDG_DATA_HOME/kalto/, else ~/.local/share/kalto/) is used unless --tables FILE names\n"
    "another or --no-tables turns them off. --hash MB: the size of the search's transposition\n"
    "table (default 128; a power of two at most). --threads N: threads searching together (default\n"
    "the machine's cores up to 8 with --time-ms, 1 with --nodes or --depth, which then replay).\n"
    "--rules kalto|abapa: the rules played (default\n"
    "kalto, ours: a side that cannot be fed gives every seed left to the player whose side is\n"
    "empty; abapa, the tournament rules: each player keeps the seeds on their side, and a\n"
    "position that comes back ends the game the same way); tables are kept per rules\n"
    "(endgame-N.tbl, endgame-abapa-N.tbl).\n"
    "BOOK: the expert plays the opening book's moves where it holds the position: the book of the\n"
    "game's Data folder beside the program (Data/kalto.book) unless --book FILE names another or\n"
    "--no-book turns it off.\n"
    "play: the first mover is drawn by the coin toss of a new game; the remaining-seeds question is\n"
    "answered YES; a position standing for the third time since the last capture ends the game\n"
    "(the seeds left on the board go to nobody); games still going at the move limit (default\n"
    "1000) count as unfinished. --from: every game starts from POS instead of a deal.\n"
    "Equal best moves of the expert and of alphabeta:D are drawn by the game's generator.\n"
    "tables: the exact value of every board of up to N seeds (default 16, at most 22) for the\n"
    "player to move, on T threads (default 4), written to FILE (default the user's data folder,\n"
    "endgame-N.tbl); progress and the time left go to stderr. FILE is written beside itself and\n"
    "renamed over the old one when complete (a link is followed); a FIFO or a character device\n"
    "is written in place; a read-only FILE, a folder or any other kind of file is refused and\n"
    "nothing is written.\n"
    "analyse: values are what the player to move can still secure over the opponent (seeds\n"
    "still to capture, scores aside); exact when proven, else an estimate; then the depth, the\n"
    "nodes and their rate a second.\n"
    "review FILE: a game record as the game keeps them (docs/game-records.md), or one hole a\n"
    "line from the start position (# starts a comment; the first hole tells who began). Each\n"
    "move is shown with the mover's value before it and what the move secures (its capture less\n"
    "the value of what it leaves), the best move when one was better, and \"mistake\" when it\n"
    "gives away 4 seeds or more. Default --nodes 200000 a position.\n"
    "uci: the expert as an engine of the Oware programs' protocol (an adapted UCI) on the\n"
    "standard streams; docs/engine-protocol.md gives its commands and its notation.\n"
    "match: the expert against another engine of that protocol, started as COMMAND (the program\n"
    "and its arguments, split at blanks; no shell), in pairs of games from the start, each pair\n"
    "with both colours (default 2 games, seed 1); the engine gets go movetime T (--time-ms,\n"
    "default 100) and the expert the same budget; every reply is checked, and an illegal or\n"
    "missing move loses the game for the engine.\n"
    "book: searches every position reached in at most P plies (default 10) from the start: all\n"
    "the moves of the first two plies, then the moves that give away at most S seeds (default 2)\n"
    "along the line, the lines that give away least first, up to N positions (default 3000); each\n"
    "on one of T threads (default 6) for the budget (default --time-ms 1000); writes FILE (default\n"
    "the Data folder's book) and prints its size and time; progress and the time left go to stderr.\n"
    "tune: the expert (weights S,T,M,H, default its own) plays N games (default 2000) against\n"
    "itself from openings of 4 random moves, at N nodes a move (default 4000), on T threads\n"
    "(default 6); a logistic model of each quiet position's result is fitted to the positions of\n"
    "four games in five and judged on the fifth's: the log-loss and the squared error of the\n"
    "weights given and of the fitted ones, and the fitted weights.\n";

// What every refusal throws. Commands hold files and engines in local objects, so the throw also
// cleans those up on its way to RunKaltoSim, the one place that catches it.
struct SFailure
{
    std::string strMessage;
    int nStatus;
};

// Being noreturn, it may stand as the last statement of a function with a result, as in
// ParseLevel, and code after a failed check may count on the check having passed.
[[noreturn]] void Fail(const std::string &strMessage)
{
    throw SFailure{ strMessage, EXIT_USAGE };
}

// An output that was not written: status 1, as the other programs end.
[[noreturn]] void FailOutput(const std::string &strMessage)
{
    throw SFailure{ strMessage, 1 };
}

// Splits every argument at blanks, so a position may come as one argument or as fifteen.
std::vector<std::string> Tokens(int argc, char **argv, int nFirst)
{
    std::vector<std::string> tokens;
    for (int i = nFirst; i < argc; ++i)
    {
        const char *p = argv[i];
        while (*p)
        {
            while (*p == ' ' || *p == '\t' || *p == '\n')
                ++p;
            const char *pStart = p;
            while (*p && *p != ' ' && *p != '\t' && *p != '\n')
                ++p;
            // Blanks at the end of an argument leave p at pStart, so no empty word is added: \"4 4
            // 4 \" gives three words, and an empty argument gives none.
            if (p > pStart)
                tokens.emplace_back(pStart, p);
        }
    }
    return tokens;
}

// A decimal integer from 0 to nMax; strWhat names it in the error.
long ParseNumber(const std::string &strText, long nMax, const std::string &strWhat)
{
    // The digits are checked by hand before any conversion, because strtoull would skip leading
    // blanks, take a sign of its own and stop silently at a trailing letter, reading \"12x\" as
    // 12.
    const char *p = strText.c_str();
    bool bNegative = *p == '-';
    const char *pDigits = (bNegative || *p == '+') ? p + 1 : p;
    if (!*pDigits)
        Fail(strWhat + " is not a number: \"" + strText + "\"");
    for (const char *q = pDigits; *q; ++q)
        if (*q < '0' || *q > '9')
            Fail(strWhat + " is not a number: \"" + strText + "\"");
    // A minus sign is let through as far as here only to give a clearer message: \"-5\" is called
    // negative rather than not a number, and \"-0\" passes as 0. A huge negative number saturates
    // in strtoul, so it is still not 0 and is refused too.
    if (bNegative && strtoul(pDigits, nullptr, 10) != 0)
        Fail(strWhat + " is negative: " + strText);
    // strtoull sets errno when the number overflows but does not clear it when it succeeds, so an
    // old ERANGE would otherwise refuse a good number.
    errno = 0;
    unsigned long long n = strtoull(pDigits, nullptr, 10);
    if (errno == ERANGE || n > (unsigned long long)nMax)
        Fail(strWhat + " is too large: " + strText + " (at most " + std::to_string(nMax) + ")");
    return (long)n;
}

// --nodes of every command: a search of no nodes would never answer.
uint64_t ParseNodes(const std::string &strText)
{
    const uint64_t nNodes = (uint64_t)ParseNumber(strText, 1000000000000L, "the number of nodes");
    if (nNodes < 1)
        Fail("the number of nodes must be at least 1");
    return nNodes;
}

// Reads the position from word nFirst to the end, so nothing may follow it. nFirst must not be
// greater than the number of words, or the unsigned subtraction wraps round; CmdChoose makes sure
// of two words before it passes 2.
SKaltoPosition ParsePosition(const std::vector<std::string> &tokens, size_t nFirst)
{
    static const char *const s_aszNames[3] = { "player one's score", "player two's score", "the player to move" };
    if (tokens.size() - nFirst != 15)
        Fail("a position has 15 integers, got " + std::to_string(tokens.size() - nFirst));
    SKaltoPosition pos = {};
    int nTotal = 0;
    // Words 0-11 are the holes and words 12 and 13 the two scores, so i - KALTO_HOLES picks both
    // the score and its name. Each number is at most KALTO_SEEDS and therefore fits the byte it is
    // stored in.
    for (int i = 0; i < 14; ++i)
    {
        std::string strWhat = i < KALTO_HOLES ? "hole " + std::to_string(i) : s_aszNames[i - KALTO_HOLES];
        long n = ParseNumber(tokens[nFirst + i], KALTO_SEEDS, strWhat);
        nTotal += (int)n;
        if (i < KALTO_HOLES)
            pos.aSeeds[i] = (uint8_t)n;
        else
            pos.aScores[i - KALTO_HOLES] = (uint8_t)n;
    }
    long nPlayer = ParseNumber(tokens[nFirst + 14], 2, s_aszNames[2]);
    if (nPlayer < 1)
        Fail("the player to move must be 1 or 2, got " + tokens[nFirst + 14]);
    // Every seed is either on the board or captured. Twelve holes of 4 with scores 0 and 0 make 48
    // and pass; the same holes with a score of 1 make 49 and are refused.
    if (nTotal != KALTO_SEEDS)
        Fail("holes and scores hold " + std::to_string(nTotal) + " seeds, not 48");
    pos.bTurnPlayerOne = nPlayer == 1;
    // The fields that follow from the seeds and the turn, such as bOver, are filled in last, once
    // all of the input is in place. Callers test bOver right after parsing.
    KaltoPreparePosition(pos);
    return pos;
}

// expert:S,T,M,H gives the expert other weights of its evaluation (eighths of a seed), for
// matches that tune them.
int ParseLevel(const std::string &strLevel, SKaltoEvalWeights *pWeights = nullptr)
{
    if (strLevel.compare(0, 7, "expert:") == 0)
    {
        std::vector<std::string> parts;
        size_t nStart = 7, nComma;
        // Each comma closes one part and the rest after the last comma is added below the loop, so
        // three commas give four parts. \"expert:1,,2,3\" also has four, and its empty one is then
        // refused by ParseNumber.
        while ((nComma = strLevel.find(',', nStart)) != std::string::npos)
        {
            parts.push_back(strLevel.substr(nStart, nComma - nStart));
            nStart = nComma + 1;
        }
        parts.push_back(strLevel.substr(nStart));
        if (parts.size() != 4)
            Fail("expert:S,T,M,H takes four weights, got \"" + strLevel + "\"");
        // The order of the pointers is the order of S,T,M,H on the command line. The caller's
        // weights are written only when all four numbers have passed; for a plain \"expert\" they
        // are left as they were.
        SKaltoEvalWeights weights;
        int *apn[4] = { &weights.nSideSeeds, &weights.nTargets, &weights.nMobility, &weights.nHoard };
        for (int i = 0; i < 4; ++i)
            *apn[i] = (int)ParseNumber(parts[i], 64, "a weight of " + strLevel);
        if (pWeights)
            *pWeights = weights;
        return LEVEL_EXPERT;
    }
    if (strLevel.compare(0, 10, "alphabeta:") == 0)
    {
        // A depth from 1 to PLAIN_MAX_DEPTH gives levels 101 to 130. Depth 0 has to be refused, as
        // it would return LEVEL_PLAIN itself, which ChooseFor does not take for a plain search.
        int nDepth = (int)ParseNumber(strLevel.substr(10), PLAIN_MAX_DEPTH, "the depth of " + strLevel);
        if (nDepth < 1)
            Fail("the depth of " + strLevel + " must be at least 1");
        return LEVEL_PLAIN + nDepth;
    }
    if (strLevel == "easy")
        return KALTO_LEVEL_EASY;
    if (strLevel == "medium")
        return KALTO_LEVEL_MEDIUM;
    if (strLevel == "hard")
        return KALTO_LEVEL_HARD;
    if (strLevel == "expert")
        return LEVEL_EXPERT;
    Fail("unknown level \"" + strLevel + "\" (easy, medium, hard, expert or alphabeta:D)");
}

// Writes the fifteen integers in the order ParsePosition reads them, so a printed position can be
// given to another command. A finished game is the exception: it prints 0 for the player to move,
// which ParsePosition refuses.
void PrintPosition(FILE *pOut, const SKaltoPosition &pos)
{
    for (int i = 0; i < KALTO_HOLES; ++i)
        fprintf(pOut, "%d ", pos.aSeeds[i]);
    fprintf(pOut, "%d %d %d\n", pos.aScores[0], pos.aScores[1], pos.bOver ? 0 : (pos.bTurnPlayerOne ? 1 : 2));
}

// The tables and the search: loaded once for a whole match or review.
struct SEngine
{
    // The order of these members matters. They are destroyed from last to first, so the searches
    // in apSearch go before the book and the tables whose raw pointers they were given.
    std::unique_ptr<CKaltoTables> pTables;
    std::unique_ptr<CKaltoBook> pBook;
    // Each player's own search and weights, so two experts keep apart what they learn.
    std::unique_ptr<CKaltoSearch> apSearch[2];
    SKaltoEvalWeights aWeights[2];
    // FinishSearchOptions settles these for the commands; the constructor's time limit holds only
    // until SetUpEngine copies the parsed limits over it.
    SKaltoSearchLimits limits;   // the expert's budget a move
    int nTableBits = CKaltoSearch::TableBitsFor(KALTO_EXPERT_HASH_MB);
    std::vector<SKaltoPosition> gameLine;   // the game's positions since its last capture, before this one
    SEngine() { limits.nTimeMs = KALTO_EXPERT_TIME_MS; }
};

// The best within the budget; equal best moves are drawn with one draw, as the levels draw.
int ChooseExpert(SEngine &engine, const SKaltoPosition &pos, SRandomState &random)
{
    int nSide = pos.bTurnPlayerOne ? 0 : 1;
    std::unique_ptr<CKaltoSearch> &pSearch = engine.apSearch[nSide];
    // Each side's search is made on its first move and then kept for the whole run, over all the
    // games of a match. It takes the tables, table size, weights and book as they are at that
    // moment, so SetUpEngine has to come first and later changes to the weights do not reach it.
    if (!pSearch)
    {
        pSearch.reset(new CKaltoSearch(engine.pTables.get(), engine.nTableBits));
        pSearch->SetWeights(engine.aWeights[nSide]);
        pSearch->SetBook(engine.pBook.get());
    }
    int nHole = pSearch->ChooseMove(pos, engine.limits, &random, &engine.gameLine);
    // The callers turn finished positions away before they ask for a move, so having none here is
    // an error of the program and not of the input.
    if (nHole == KALTO_NO_HOLE)
        Fail("internal error: the expert found no move");
    return nHole;
}

// A level plays holes 0-5; player one's holes are reached through the mirrored board.
int ChooseFor(int nLevel, const SKaltoPosition &pos, SRandomState &random, SEngine &engine)
{
    // The order of these tests tells the three kinds of level apart: the expert by its exact
    // number, the plain search by any number above LEVEL_PLAIN, and what is left goes to the
    // game's own ChooseMove.
    if (nLevel == LEVEL_EXPERT)
        return ChooseExpert(engine, pos, random);
    if (nLevel > LEVEL_PLAIN)
        return KaltoPlainChoose(pos, nLevel - LEVEL_PLAIN, random);
    // Mirrored in a copy, because KaltoMirror changes the position it is given and the caller
    // still needs the real one.
    SKaltoPosition view = pos;
    bool bPlayerOne = pos.bTurnPlayerOne != 0;
    if (bPlayerOne)
        KaltoMirror(view);
    SHole aHoles[KALTO_HOLES] = {};
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        aHoles[i].nSeeds = view.aSeeds[i];
        aHoles[i].bPlayable = view.aPlayable[i];
        aHoles[i].bCapturesNothing = view.aCapturesNothing[i];
    }
    int nHole = ChooseMove(nLevel, aHoles, random);
    // Undoes the mirroring for player one: a choice of hole 2 on the mirrored board is hole 8 of
    // the game. Player two's holes are 0-5 already.
    return bPlayerOne ? nHole + KALTO_SIDE_HOLES : nHole;
}

// Positional words and --name value pairs, in any order.
struct SOptions
{
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> named;
};

// Options that stand alone, without a value.
bool IsFlag(const std::string &strArg)
{
    // A new option without a value has to be added here, or SplitOptions takes the word after it
    // as its value and that word is lost to the command.
    return strArg == "--no-tables" || strArg == "--no-book";
}

SOptions SplitOptions(int argc, char **argv, int nFirst)
{
    // An option's value is taken whole (a path may hold blanks); the rest is split into words.
    SOptions options;
    // Words that do not begin with two dashes, and a bare \"--\", count as positional. So \"-1\"
    // inside a position gets as far as ParseNumber, which gives the reason for refusing it.
    for (int i = nFirst; i < argc; ++i)
    {
        std::string strArg = argv[i];
        if (IsFlag(strArg))
            options.named.emplace_back(strArg, "");
        else if (strArg.size() > 2 && strArg.compare(0, 2, "--") == 0)
        {
            if (i + 1 >= argc)
                Fail("option " + strArg + " needs a value");
            // The increment steps over the value, so a value is never examined as an option
            // itself, even when it begins with two dashes.
            options.named.emplace_back(strArg, argv[++i]);
        }
        else
        {
            // The bounds i and i + 1 make Tokens split this one argument only, so a quoted
            // position and fifteen loose numbers end up as the same words.
            std::vector<std::string> words = Tokens(i + 1, argv, i);
            options.positional.insert(options.positional.end(), words.begin(), words.end());
        }
    }
    return options;
}

// The search budget and the tables, as every command that searches takes them.
struct SSearchOptions
{
    SKaltoSearchLimits limits;
    // Counts the uses of --depth, --time-ms and --nodes, not the different ones: giving --nodes
    // twice makes 2 and is refused like two kinds of budget.
    int nBudgets = 0;
    std::string strTables;   // empty: the largest tables file of the user's data folder
    bool bNoTables = false;
    std::string strBook;     // empty: the Data folder's book
    bool bNoBook = false;
    int nHashMB = KALTO_EXPERT_HASH_MB;
    int nThreads = 0;   // 0: the default
    int nRules = KALTO_RULES_KALTO;
};

int ParseRules(const std::string &strName)
{
    int nRules = KaltoRulesFromName(strName.c_str());
    if (nRules < 0)
        Fail("unknown rules \"" + strName + "\" (kalto or abapa)");
    return nRules;
}

// False when the option is none of these.
bool TakeSearchOption(const std::pair<std::string, std::string> &option, SSearchOptions &search)
{
    // Only the three budget options run on to the count at the end of the function; the others
    // return from their own branch. A new option that is not a budget must return too, or it would
    // clash with a real budget and suppress the default one.
    if (option.first == "--depth")
    {
        search.limits.nMaxDepth = (int)ParseNumber(option.second, 100, "the depth");
        if (search.limits.nMaxDepth < 1)
            Fail("the depth must be at least 1");
    }
    else if (option.first == "--time-ms")
    {
        search.limits.nTimeMs = (int)ParseNumber(option.second, 86400000L, "the time");
        if (search.limits.nTimeMs < 1)
            Fail("the time must be at least 1 ms");
    }
    else if (option.first == "--nodes")
    {
        search.limits.nMaxNodes = ParseNodes(option.second);
    }
    else if (option.first == "--tables")
    {
        search.strTables = option.second;
        return true;
    }
    else if (option.first == "--no-tables")
    {
        search.bNoTables = true;
        return true;
    }
    else if (option.first == "--book")
    {
        search.strBook = option.second;
        return true;
    }
    else if (option.first == "--no-book")
    {
        search.bNoBook = true;
        return true;
    }
    else if (option.first == "--threads")
    {
        search.nThreads = (int)ParseNumber(option.second, 64, "the number of threads");
        if (search.nThreads < 1)
            Fail("the number of threads must be at least 1");
        return true;
    }
    else if (option.first == "--rules")
    {
        search.nRules = ParseRules(option.second);
        return true;
    }
    else if (option.first == "--hash")
    {
        search.nHashMB = (int)ParseNumber(option.second, 16384, "the table size");
        if (search.nHashMB < 1)
            Fail("the table size must be at least 1 MB");
        return true;
    }
    else
        return false;
    // Reached by --depth, --time-ms and --nodes alone. FinishSearchOptions reads the count to
    // refuse a second budget or to put in the default when it is 0.
    ++search.nBudgets;
    return true;
}

// One budget at most; without one, the default.
void FinishSearchOptions(SSearchOptions &search, const SKaltoSearchLimits &defaults)
{
    if (search.nBudgets > 1)
        Fail("give one of --depth, --time-ms and --nodes");
    if (!search.strTables.empty() && search.bNoTables)
        Fail("give --tables or --no-tables, not both");
    if (!search.strBook.empty() && search.bNoBook)
        Fail("give --book or --no-book, not both");
    if (search.nBudgets == 0)
    {
        // The defaults replace the whole struct, so bAllMoves, which is no budget, is carried
        // across by hand. This has to come before the threads are chosen below, since that choice
        // looks at the budget: a default of 100 ms gets the machine's threads, while the review's
        // default of nodes gets one. A number given with --threads wins in both cases.
        bool bAllMoves = search.limits.bAllMoves;
        search.limits = defaults;
        search.limits.bAllMoves = bAllMoves;
    }
    // A budget of nodes or of depth replays the same on one thread; a time runs on them all.
    search.limits.nThreads = search.nThreads ? search.nThreads
                                             : (search.limits.nTimeMs && !search.limits.nMaxNodes ? KaltoDefaultThreads() : 1);
}

// For commands whose only options are those of the search. Commands with options of their own call
// TakeSearchOption for each option and FinishSearchOptions once after the last.
SSearchOptions ParseSearchOptions(const SOptions &options, const SKaltoSearchLimits &defaults)
{
    SSearchOptions search;
    for (const auto &option : options.named)
        if (!TakeSearchOption(option, search))
            Fail("unknown option " + option.first);
    FinishSearchOptions(search, defaults);
    return search;
}

SKaltoSearchLimits TimeLimit(int nTimeMs)
{
    SKaltoSearchLimits limits;
    limits.nTimeMs = nTimeMs;
    return limits;
}

// The user's data folder of the game (XDG_DATA_HOME/kalto/), where tables are kept; empty
// when there is no home folder. bMake creates it, and fails when it cannot.
std::string UserTablesFolder(bool bMake = false)
{
    wchar_t szFolder[K_MAX_PATH], szReason[256];
    char szNarrow[K_MAX_PATH * 4];
    // Four bytes for each wide character leave room for the longest UTF-8 form. CmdTables appends
    // a file name straight to the result, so the folder has to come back with its closing slash.
    if (!GetUserFolder("XDG_DATA_HOME", ".local/share", L"kalto", szFolder, K_MAX_PATH) ||
        !PlatformToUtf8(szFolder, szNarrow, sizeof(szNarrow)))
    {
        // Only a caller that means to write needs the folder. The readers take the empty string as
        // \"no folder\" and go on without one.
        if (bMake)
            Fail("no data folder to keep tables in (no home folder); give --out FILE");
        return "";
    }
    if (bMake && !MakeWritableFolder(szFolder, szReason, sizeof(szReason) / sizeof(szReason[0])))
    {
        char szWhy[1024];
        PlatformToUtf8(szReason, szWhy, sizeof(szWhy));
        Fail(std::string("cannot make the data folder ") + szNarrow + ": " + szWhy);
    }
    return szNarrow;
}

// Where the notes of a run go that neither fail it nor answer it (the error stream of the run).
FILE *g_pNotes = stderr;

// The book of the game's Data folder: beside the program in a build, in the package's folder
// for an installed copy (kalto-sim lies in PREFIX/games, the game in PREFIX/lib/kalto).
std::string DataFolderBook()
{
    wchar_t szFolder[K_MAX_PATH];
    char szNarrow[K_MAX_PATH * 4];
    if (!GetProgramFolder(szFolder, K_MAX_PATH) || !PlatformToUtf8(szFolder, szNarrow, sizeof(szNarrow)))
        return "";
    for (const char *szBeside : { "/Data/", "/../lib/kalto/Data/" })
    {
        std::string strPath = std::string(szNarrow) + szBeside + CKaltoBook::FileName();
        FILE *pFile = nullptr;
        // The search stops at the first path that is not missing, even one that could not be
        // opened. The caller's own read then reports what is wrong with that file, and it is not
        // silently replaced by the book of the other folder.
        if (PlatformOpenRegular(strPath.c_str(), &pFile, nullptr, nullptr) != PLATFORM_MISSING)
        {
            // Only the presence of the file was asked for, so the handle is closed again; it is
            // null when the file is there but could not be opened.
            if (pFile)
                fclose(pFile);
            return strPath;
        }
    }
    return "";
}

// The book the options name: a file, none, or the Data folder's (passed over with a note when
// it is damaged, as the game passes it over).
void SetUpBook(SEngine &engine, const SSearchOptions &search)
{
    if (search.bNoBook)
        return;
    // An empty strBook means that the user named no file. The tests below go back to it, because a
    // book that was asked for must work or end the run, while the Data folder's may be left out.
    std::string strPath = search.strBook.empty() ? DataFolderBook() : search.strBook;
    if (strPath.empty())
        return;
    std::unique_ptr<CKaltoBook> pBook(new CKaltoBook());
    std::string strError;
    if (!pBook->Read(strPath, strError))
    {
        if (!search.strBook.empty())
            Fail(strError);
        fprintf(g_pNotes, "kalto-sim: %s: passed over\n", strError.c_str());
        return;
    }
    if (pBook->Rules() != search.nRules)
    {
        // A book of other rules that was merely found is left out without a note, since nothing is
        // wrong with it; one named with --book ends the run.
        if (!search.strBook.empty())
            Fail(strPath + " is a book of the " + KaltoRulesName(pBook->Rules()) + " rules, not " +
                 KaltoRulesName(search.nRules));
        return;
    }
    // The engine gets the book only here, after every check, so each early return above leaves
    // pBook null and the searches are given no book.
    engine.pBook = std::move(pBook);
}

// The budget the options give, and the tables they name: a file, none, or the largest of the
// user's data folder.
void SetUpEngine(SEngine &engine, const SSearchOptions &search)
{
    engine.limits = search.limits;
    engine.nTableBits = CKaltoSearch::TableBitsFor(search.nHashMB);
    // Has to stand before the test of bNoTables, whose return would otherwise leave out the book
    // together with the tables.
    SetUpBook(engine, search);
    if (search.bNoTables)
        return;
    engine.pTables.reset(new CKaltoTables());
    if (search.strTables.empty())
    {
        // Of the data folder's files, a damaged one is passed over for the next largest.
        std::vector<std::string> aPassedOver;
        // When no file of the folder serves, the empty tables object is dropped again, so that a
        // null pointer means \"no tables\" to everything that borrows it. The notes are printed in
        // either case, so a damaged file is named even when a smaller one was read instead.
        if (!engine.pTables->ReadLargest(UserTablesFolder(), &aPassedOver, search.nRules))
            engine.pTables.reset();
        for (const std::string &strWhy : aPassedOver)
            fprintf(g_pNotes, "kalto-sim: %s: passed over\n", strWhy.c_str());
        return;
    }
    const std::string &strPath = search.strTables;
    std::string strError;
    // Unlike a file found in the data folder, one named with --tables is never passed over: damage
    // or other rules end the run here, before any move is searched.
    if (!engine.pTables->Read(strPath, strError))
        Fail(strError);
    if (engine.pTables->Rules() != search.nRules)
        Fail(strPath + " holds tables of the " + KaltoRulesName(engine.pTables->Rules()) + " rules, not " +
             KaltoRulesName(search.nRules) + " (kalto-sim tables --rules " + KaltoRulesName(search.nRules) +
             " builds them)");
}

const char *Proof(bool bExact)
{
    return bExact ? "exact" : "estimate";
}

int CmdPerft(const std::vector<std::string> &tokens, FILE *pOut)
{
    if (tokens.size() != 1)
        Fail("perft takes one depth");
    int nDepth = (int)ParseNumber(tokens[0], 30, "the depth");
    // The start of every game: four seeds in each of twelve holes, 48 in all, nothing captured and
    // player one to move.
    SKaltoPosition start = {};
    for (int i = 0; i < KALTO_HOLES; ++i)
        start.aSeeds[i] = 4;
    start.bTurnPlayerOne = 1;
    KaltoPreparePosition(start);
    for (int d = 1; d <= nDepth; ++d)
    {
        // Each depth is counted afresh from the start and flushed at once, so the finished counts
        // can be read while a deeper and much longer one is still running. Depth 0 prints nothing.
        fprintf(pOut, "depth %d: %llu\n", d, (unsigned long long)KaltoPerft(start, d));
        fflush(pOut);
    }
    return 0;
}

int CmdMoves(const std::vector<std::string> &tokens, FILE *pOut)
{
    SKaltoPosition pos = ParsePosition(tokens, 0);
    bool bAny = false;
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        // bAny does two jobs: it puts a blank before each hole but the first, and it tells the end
        // of the function to print \"-\" when there was none. A line might read \"6 8* 9\", the
        // star marking a hole whose aCapturesNothing is set.
        if (!KaltoCanPlay(pos, i))
            continue;
        fprintf(pOut, "%s%d%s", bAny ? " " : "", i, pos.aCapturesNothing[i] ? "*" : "");
        bAny = true;
    }
    fprintf(pOut, "%s\n", bAny ? "" : "-");
    return 0;
}

int CmdMove(const std::vector<std::string> &tokens, FILE *pOut)
{
    if (tokens.size() != 16)
        Fail("move takes a position (15 integers) and a hole, got " + std::to_string(tokens.size()) + " integers");
    // The hole comes last, so the fifteen words before it are the position. The count of 16 was
    // checked first, which keeps the errors of ParsePosition about the integers themselves.
    std::vector<std::string> posTokens(tokens.begin(), tokens.end() - 1);
    SKaltoPosition pos = ParsePosition(posTokens, 0);
    int nHole = (int)ParseNumber(tokens.back(), KALTO_HOLES - 1, "the hole");
    // Asked before the move is tried, so that a finished game is reported as such and not as a bad
    // choice of hole.
    if (pos.bOver)
        Fail("the game is over: no hole may be played");
    if (!KaltoPlayMove(pos, nHole))
        Fail("hole " + std::to_string(nHole) + " may not be played by player " + (pos.bTurnPlayerOne ? "one" : "two"));
    PrintPosition(pOut, pos);
    return 0;
}

int CmdChoose(int argc, char **argv, FILE *pOut)
{
    SOptions options = SplitOptions(argc, argv, 2);
    const std::vector<std::string> &tokens = options.positional;
    if (tokens.size() < 2)
        Fail("choose takes a level, a seed and a position");
    SEngine engine;
    int nLevel = ParseLevel(tokens[0], &engine.aWeights[0]);
    // ChooseExpert takes the weights of the side to move, and at this point the position has not
    // been read. Giving both sides the same weights makes the answer independent of whose turn it
    // is.
    engine.aWeights[1] = engine.aWeights[0];
    uint32_t dwSeed = (uint32_t)ParseNumber(tokens[1], 0xFFFFFFFFL, "the seed");
    SKaltoPosition pos = ParsePosition(tokens, 2);
    SSearchOptions search = ParseSearchOptions(options, TimeLimit(KALTO_EXPERT_TIME_MS));
    // The position carries its rules with it: KaltoPlainChoose has no other way to learn them than
    // pos.nRules.
    pos.nRules = (uint8_t)search.nRules;
    // The search options were parsed for every level, so a wrong one is refused even with easy,
    // but the files are read only for the one level that uses them.
    if (nLevel == LEVEL_EXPERT)
        SetUpEngine(engine, search);
    if (pos.bOver)
        Fail("the game is over: there is no move to choose");
    SRandomState random;
    SeedRandom(random, dwSeed);
    fprintf(pOut, "%d\n", ChooseFor(nLevel, pos, random, engine));
    return 0;
}

int CmdPlay(int argc, char **argv, FILE *pOut, FILE *pErr)
{
    // -1 stands for \"not given\", because 0 is a value the user may choose for the games and the
    // seed. The test after the options relies on it.
    long nGames = -1, nMaxMoves = 1000;
    long long nSeed = -1;
    int anLevel[2] = { -1, -1 };
    std::string astrLevel[2];
    SEngine engine;
    SOptions options = SplitOptions(argc, argv, 2);
    if (!options.positional.empty())
        Fail("play takes only options, got \"" + options.positional[0] + "\"");
    SSearchOptions search;
    SKaltoPosition from = {};
    bool bFrom = false;
    for (const auto &option : options.named)
    {
        const std::string &strOption = option.first, &strValue = option.second;
        // The options shared by the searching commands are tried first; the names below are looked
        // at only when it returns false.
        if (TakeSearchOption(option, search))
            continue;
        if (strOption == "--games")
            nGames = ParseNumber(strValue, 100000000L, "the number of games");
        else if (strOption == "--seed")
            nSeed = ParseNumber(strValue, 0xFFFFFFFFL, "the seed");
        else if (strOption == "--one")
            anLevel[0] = ParseLevel(astrLevel[0] = strValue, &engine.aWeights[0]);
        else if (strOption == "--two")
            anLevel[1] = ParseLevel(astrLevel[1] = strValue, &engine.aWeights[1]);
        else if (strOption == "--max-moves")
            nMaxMoves = ParseNumber(strValue, 100000000L, "the move limit");
        else if (strOption == "--from")
        {
            // Tokens expects an argument list, so the value is wrapped as a list of one. Taking
            // away the const does no harm here, as Tokens only reads the characters.
            char *apWords[1] = { const_cast<char *>(strValue.c_str()) };
            from = ParsePosition(Tokens(1, apWords, 0), 0);
            if (from.bOver)
                Fail("the game is over: there is no move to play from it");
            bFrom = true;
        }
        else
            Fail("unknown option " + strOption);
    }
    if (nGames < 0 || nSeed < 0 || anLevel[0] < 0 || anLevel[1] < 0)
        Fail("play needs --games, --seed, --one and --two");
    FinishSearchOptions(search, TimeLimit(KALTO_EXPERT_TIME_MS));
    // One expert is enough to need the files. Two of them share the tables and the book, while
    // each keeps its own search and weights in the engine.
    if (anLevel[0] == LEVEL_EXPERT || anLevel[1] == LEVEL_EXPERT)
        SetUpEngine(engine, search);

    SRandomState random;
    // Seeded once for the whole run and not for each game. The rules and both players draw from
    // this one generator, so game 5 comes out as before only when games 1 to 4 were played before
    // it with the same options.
    SeedRandom(random, (uint32_t)nSeed);
    CKaltoRulesHostNull host;
    CKaltoFlow flow;
    CKaltoRules rules(&host, &random, &flow);
    rules.SetNewGameRules((uint8_t)search.nRules);
    from.nRules = (uint8_t)search.nRules;
    // Both sides choose here, through the same levels the game has; the draws are the same
    // as when the rules ask the computer's level themselves.

    long anWins[2] = { 0, 0 }, nDraws = 0, nUnfinished = 0, nRepetitions = 0;
    double dMoves = 0.0;
    bool bProgress = nGames >= 1000;
    auto start = std::chrono::steady_clock::now();
    for (long g = 1; g <= nGames; ++g)
    {
        flow.Restore(0, KALTO_SCREEN_BOARD, 0, anLevel[1], 0);
        rules.NewGame();
        // The new game is set up first and then replaced by the given position. The history has to
        // start again from it as well, since the expert's gameLine is taken from rules.History().
        if (bFrom)
        {
            rules.SetPosition(from);
            rules.StartHistory(from);
        }
        long nMoves = 0;
        bool bUnfinished = false;
        // Drives the phases of the rules by hand: at KALTO_PHASE_AWAIT_MOVE a hole is chosen and
        // selected, and every other phase is stepped on until a move is wanted again or the game
        // is over.
        while (rules.IsPlayPhase() && rules.Phase() != KALTO_PHASE_GAME_OVER)
        {
            if (rules.Phase() == KALTO_PHASE_AWAIT_MOVE)
            {
                // Tested before a move is chosen, not after one is played. With --max-moves 60 a
                // game that ends by its 60th move still counts as finished, because it reaches the
                // game-over phase without waiting for a 61st.
                if (nMoves >= nMaxMoves)
                {
                    bUnfinished = true;
                    break;
                }
                ++nMoves;
                SKaltoPosition pos = rules.Position().Get();
                int nLevel = anLevel[rules.TurnPlayerOne() ? 0 : 1];
                // Refreshed before each move of an expert, as ChooseExpert hands it to the search
                // along with the position. The other levels never look at it.
                if (nLevel == LEVEL_EXPERT)
                    engine.gameLine = KaltoSinceLastCapture(rules.History());
                if (!rules.SelectHole(ChooseFor(nLevel, pos, random, engine)))
                    Fail(std::string("internal error: player ") + (pos.bTurnPlayerOne ? "one" : "two") +
                         " chose a hole that may not be played");
                continue;
            }
            rules.StepPhase();
        }
        // The loop above stops as soon as it sees the game-over phase, without stepping it. That
        // last step is taken here, before the stores are read for the result.
        if (!bUnfinished && rules.Phase() == KALTO_PHASE_GAME_OVER)
            rules.StepPhase();
        int a = rules.Stores()[KALTO_STORE_ONE].nSeeds, b = rules.Stores()[KALTO_STORE_TWO].nSeeds;
        const char *szResult;
        if (bUnfinished)
        {
            ++nUnfinished;
            szResult = "unfinished";
        }
        else
        {
            // Only finished games add to the length and to the repetitions, and so the mean
            // further down is divided by nFinished and not by nGames.
            dMoves += (double)nMoves;
            nRepetitions += rules.RepetitionEnd();
            if (a > b)
                ++anWins[0], szResult = "one wins";
            else if (b > a)
                ++anWins[1], szResult = "two wins";
            else
                ++nDraws, szResult = "draw";
        }
        fprintf(pOut, "game %ld: one %d two %d moves %ld %s%s\n", g, a, b, nMoves, szResult,
                rules.RepetitionEnd() ? " (repetition)" : "");
        // The carriage return writes each count over the one before. The last game is shown even
        // off the step of 1000, so 2500 games end at 2500/2500.
        if (bProgress && (g % 1000 == 0 || g == nGames))
            fprintf(pErr, "\rplayed %ld/%ld", g, nGames);
    }
    if (bProgress)
        fprintf(pErr, "\n");
    double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    long nFinished = nGames - nUnfinished;
    // The shares are taken of all the games, unfinished ones included, so wins, draws and
    // unfinished together make 100%: 8 wins in 10 games give 80.0. With --games 0 the share is 0
    // instead of a division by zero.
    auto Share = [nGames](long n) { return nGames ? 100.0 * (double)n / (double)nGames : 0.0; };
    fprintf(pOut, "summary: %ld games, seed %lld, move limit %ld\n", nGames, nSeed, nMaxMoves);
    // Labels padded to one width, whatever the level names, so the columns line up.
    char aszWins[2][40];
    snprintf(aszWins[0], sizeof(aszWins[0]), "one (%s) wins:", astrLevel[0].c_str());
    snprintf(aszWins[1], sizeof(aszWins[1]), "two (%s) wins:", astrLevel[1].c_str());
    fprintf(pOut, "  %-18s%8ld  %5.1f%%\n", aszWins[0], anWins[0], Share(anWins[0]));
    fprintf(pOut, "  %-18s%8ld  %5.1f%%\n", aszWins[1], anWins[1], Share(anWins[1]));
    fprintf(pOut, "  %-18s%8ld  %5.1f%%\n", "draws:", nDraws, Share(nDraws));
    fprintf(pOut, "  %-18s%8ld  %5.1f%%\n", "unfinished:", nUnfinished, Share(nUnfinished));
    fprintf(pOut, "  %-18s%8ld  %5.1f%%\n", "repetitions:", nRepetitions, Share(nRepetitions));
    fprintf(pOut, "  %-18s%8.1f moves (finished games)\n", "mean length:", nFinished ? dMoves / (double)nFinished : 0.0);
    // The time goes to pErr, so two runs that play the same games also write the same text to
    // pOut.
    fprintf(pErr, "kalto-sim: %ld games in %.2f s\n", nGames, dSeconds);
    return 0;
}
// The game holes of a line of view holes, the players alternating from pos's mover.
std::string GameLine(const SKaltoPosition &pos, const std::vector<int> &pv)
{
    // With player one to move, the view holes 2 and 3 become \" 8 3\": the first is on player
    // one's side and gets 6 added, the second is player two's own number. Each hole brings its own
    // blank in front, so an empty line prints as a bare \"pv\".
    std::string strLine;
    bool bPlayerOne = pos.bTurnPlayerOne != 0;
    for (int nHole : pv)
    {
        strLine += " " + std::to_string(bPlayerOne ? nHole + KALTO_SIDE_HOLES : nHole);
        bPlayerOne = !bPlayerOne;
    }
    return strLine;
}

// The search gets the mover's view of the board and the limits, nothing else. The scores therefore
// do not enter the values, and the rules have to be set on the search with SetRules beforehand.
SKaltoSearchResult Analyse(CKaltoSearch &search, const SKaltoPosition &pos, const SKaltoSearchLimits &limits)
{
    uint8_t aView[KALTO_HOLES];
    KaltoViewOf(pos, aView);
    return search.Search(aView, limits);
}

// A search of a depth alone past this many plies may run for minutes or hours (each two more
// plies cost about four times as much): it goes on from here one ply at a time, each finished
// depth shown on the error stream.
constexpr int ANALYSE_QUIET_DEPTH = 12;

int CmdAnalyse(int argc, char **argv, FILE *pOut, FILE *pErr)
{
    SOptions options = SplitOptions(argc, argv, 2);
    SKaltoPosition pos = ParsePosition(options.positional, 0);
    SSearchOptions analysis = ParseSearchOptions(options, TimeLimit(KALTO_EXPERT_TIME_MS));
    SEngine engine;
    SetUpEngine(engine, analysis);
    if (pos.bOver)
        Fail("the game is over: there is no move to analyse");
    CKaltoSearch search(engine.pTables.get(), engine.nTableBits);
    search.SetRules(analysis.nRules);
    SKaltoSearchLimits limits = analysis.limits;
    const int nDepth = limits.nMaxDepth;
    // True only when depth is the sole budget and goes past the quiet depth. A time or node limit
    // ends the search by itself, so it runs in one call.
    const bool bByDepth = !limits.nTimeMs && !limits.nMaxNodes && !limits.pCancel && nDepth > ANALYSE_QUIET_DEPTH;
    if (bByDepth)
        limits.nMaxDepth = ANALYSE_QUIET_DEPTH;
    SKaltoSearchResult result = Analyse(search, pos, limits);
    double dSeconds = result.dSeconds;
    // With --depth 15 the first search goes to 12 and this loop then asks for 13, 14 and 15,
    // reporting each finished depth before it starts the next. It ends early when the value is
    // proven, or when a search comes back with another depth than it was given, which raising the
    // limit would not help.
    while (bByDepth && !result.bExact && result.nDepth == limits.nMaxDepth && limits.nMaxDepth < nDepth)
    {
        fprintf(pErr, "kalto-sim: depth %d of %d: value %d, %.1f s\n", result.nDepth, nDepth, result.nValue, dSeconds);
        fflush(pErr);
        ++limits.nMaxDepth;
        result = Analyse(search, pos, limits);
        dSeconds += result.dSeconds;
    }
    fprintf(pOut, "value %d %s\n", result.nValue, Proof(result.bExact));
    for (const SKaltoRootMove &move : result.moves)
        fprintf(pOut, "move %d %d %s\n", KaltoGameHole(pos, move.nHole), move.nValue, Proof(move.bExact));
    fprintf(pOut, "pv%s\n", GameLine(pos, result.pv).c_str());
    // The rate belongs to the last search alone, nodes and seconds both from the same result.
    // dSeconds adds up all the rounds and serves only the progress lines.
    double dNps = result.dSeconds > 0.0 ? (double)result.nNodes / result.dSeconds : 0.0;
    fprintf(pOut, "depth %d nodes %llu nps %.0f\n", result.nDepth, (unsigned long long)result.nNodes, dNps);
    return 0;
}

// The holes of a game: a game record (tags and hole letters, as the game keeps them), or one
// hole number a line from the deal (# to the end of the line is a comment). *pStart gets where
// the first move is played.
std::vector<std::pair<int, int>> ReadMoves(const std::string &strPath, SKaltoPosition *pStart)
{
    // A regular file only: a FIFO in its place must not hold the review up.
    FILE *pFile = nullptr;
    std::string strWhy;
    // Fail throws, so the code below the switch is reached only with an open file.
    switch (PlatformOpenRegular(strPath.c_str(), &pFile, nullptr, &strWhy))
    {
    case PLATFORM_OPENED:
        break;
    case PLATFORM_MISSING:
        Fail("cannot open " + strPath + ": " + strerror(ENOENT));
        break;
    default:
        Fail("cannot open " + strPath + ": " + strWhy);
    }
    std::string strText;
    char aBuffer[4096];
    size_t nRead;
    while ((nRead = fread(aBuffer, 1, sizeof(aBuffer), pFile)) > 0)
        strText.append(aBuffer, nRead);
    // The error flag has to be read while the stream is still open. The failure is raised only
    // after fclose, so the file is closed on that path too.
    bool bError = ferror(pFile) != 0;
    fclose(pFile);
    if (bError)
        Fail("cannot read " + strPath);

    // Each pair is a number for messages and the hole played. In a record the number counts the
    // moves from 1; in a plain list it is the line of the file.
    std::vector<std::pair<int, int>> moves;
    if (KaltoLooksLikeRecord(strText))
    {
        SKaltoRecord record;
        if (!KaltoParseRecord(strText, &record, &strWhy))
            Fail(strPath + ": " + strWhy);
        for (size_t k = 0; k < record.aMoves.size(); ++k)
            moves.emplace_back((int)k + 1, record.aMoves[k]);
        *pStart = record.start;
        return moves;
    }

    int nLine = 0;
    for (size_t nAt = 0; nAt < strText.size();)
    {
        size_t nEnd = strText.find('\n', nAt);
        // A last line without a newline has nEnd at npos and runs to the end of the text. A
        // newline at the very end adds no empty line after it: \"8\\n2\\n\" is read as two lines.
        std::string strLine = strText.substr(nAt, nEnd == std::string::npos ? std::string::npos : nEnd - nAt);
        nAt = nEnd == std::string::npos ? strText.size() : nEnd + 1;
        // Counted before comments and blank lines are skipped, so the number in a message is the
        // one an editor shows.
        ++nLine;
        size_t nHash = strLine.find('#');
        // The comment is cut off before the line is split, so \"8 # forced\" holds one word and
        // passes the test for one hole a line.
        if (nHash != std::string::npos)
            strLine.erase(nHash);
        std::vector<std::string> words = KaltoWords(strLine);
        if (words.empty())
            continue;
        std::string strWhere = strPath + " line " + std::to_string(nLine);
        if (words.size() > 1)
            Fail(strWhere + ": one hole a line, got \"" + strLine + "\"");
        moves.emplace_back(nLine, (int)ParseNumber(words[0], KALTO_HOLES - 1, strWhere + ": the hole"));
    }
    *pStart = SKaltoPosition{};
    for (int i = 0; i < KALTO_HOLES; ++i)
        pStart->aSeeds[i] = 4;
    // A plain list does not say who began, so its first hole does: 8 is on player one's side and 2
    // on player two's. An empty list is not indexed here, and CmdReview refuses it afterwards.
    pStart->bTurnPlayerOne = !moves.empty() && moves[0].second >= KALTO_SIDE_HOLES;
    KaltoPreparePosition(*pStart);
    return moves;
}

int CmdReview(int argc, char **argv, FILE *pOut)
{
    SOptions options = SplitOptions(argc, argv, 2);
    if (options.positional.size() != 1)
        Fail("review takes one file of moves");
    const std::string &strPath = options.positional[0];
    SKaltoSearchLimits defaults;
    defaults.nMaxNodes = REVIEW_NODES;
    SSearchOptions analysis = ParseSearchOptions(options, defaults);
    SKaltoPosition start;
    std::vector<std::pair<int, int>> moves = ReadMoves(strPath, &start);
    if (moves.empty())
        Fail(strPath + " holds no moves");
    // The rules come from the options, whatever the file held. They are set before the history
    // starts, so the check and the analysis both use them.
    start.nRules = (uint8_t)analysis.nRules;
    // The whole record is checked before any analysis, so a bad line costs nothing.
    CKaltoHistory history;
    history.Start(start);
    for (const auto &move : moves)
    {
        std::string strWhere = strPath + " line " + std::to_string(move.first);
        // The last position in the history, taken afresh each time round, since Play adds the next
        // one. The history also knows the earlier positions, which is how an end by repetition is
        // noticed.
        const SKaltoPosition &pos = history.Last().pos;
        if (pos.bOver)
            Fail(strWhere + (history.EndsByRepetition() ? ": the game has ended by repetition" : ": the game is already over"));
        if (!history.Play(move.second))
            Fail(strWhere + ": hole " + std::to_string(move.second) + " may not be played by player " +
                 (pos.bTurnPlayerOne ? "one" : "two"));
    }

    SEngine engine;
    SetUpEngine(engine, analysis);
    CKaltoSearch search(engine.pTables.get(), engine.nTableBits);
    search.SetRules(analysis.nRules);
    SKaltoPosition pos = start;
    int nMistakes[2] = { 0, 0 };
    for (size_t k = 0; k < moves.size(); ++k)
    {
        int nHole = moves[k].second;
        // The moves are gone through a second time on a separate copy that begins at the same
        // start, and each position is searched before its move is played. The first pass has shown
        // that every hole may be played.
        SKaltoSearchResult result = Analyse(search, pos, analysis.limits);
        // The search numbers its moves from the mover's side, so each is turned into a game hole
        // before it is compared. pPlayed points into result and is good for this round only.
        const SKaltoRootMove *pPlayed = nullptr;
        for (const SKaltoRootMove &move : result.moves)
            if (KaltoGameHole(pos, move.nHole) == nHole)
                pPlayed = &move;
        if (!pPlayed)
            Fail("internal error: the analysis lost hole " + std::to_string(nHole));
        bool bOne = pos.bTurnPlayerOne != 0;
        fprintf(pOut, "%zu %s %d before %d %s after %d %s", k + 1, bOne ? "one" : "two", nHole, result.nValue,
                Proof(result.bExact), pPlayed->nValue, Proof(pPlayed->bExact));
        // A best move is named only when it beats the one played, so a move that ties with it gets
        // no remark. This relies on result.moves having its best move first.
        if (pPlayed->nValue < result.nValue)
            fprintf(pOut, " best %d", KaltoGameHole(pos, result.moves[0].nHole));
        // The loss is counted in seeds. From 5 before to 1 after it is 4 and the line says
        // \"mistake\"; from 5 to 2 it is 3, and only the better move is shown.
        if (result.nValue - pPlayed->nValue >= 4)
        {
            fprintf(pOut, " mistake");
            ++nMistakes[bOne ? 0 : 1];
        }
        fprintf(pOut, "\n");
        KaltoPlayMove(pos, nHole);
    }
    fprintf(pOut, "end one %d two %d %s mistakes one %d two %d\n", pos.aScores[0], pos.aScores[1],
            history.EndsByRepetition() ? "over by repetition" : (pos.bOver ? "over" : "going on"), nMistakes[0],
            nMistakes[1]);
    return 0;
}

int CmdMatch(int argc, char **argv, FILE *pOut, FILE *pErr)
{
    SOptions options = SplitOptions(argc, argv, 2);
    if (!options.positional.empty())
        Fail("match takes only options, got \"" + options.positional[0] + "\"");
    SKaltoMatchOptions match;
    SSearchOptions search;
    for (const auto &option : options.named)
    {
        const std::string &strOption = option.first, &strValue = option.second;
        if (TakeSearchOption(option, search))
            continue;
        if (strOption == "--engine")
            match.strEngine = strValue;
        else if (strOption == "--games")
            match.nGames = ParseNumber(strValue, 100000000L, "the number of games");
        else if (strOption == "--seed")
            match.dwSeed = (uint32_t)ParseNumber(strValue, 0xFFFFFFFFL, "the seed");
        else if (strOption == "--max-moves")
            match.nMaxMoves = ParseNumber(strValue, 100000000L, "the move limit");
        else
            Fail("unknown option " + strOption);
    }
    if (match.strEngine.empty())
        Fail("match needs --engine COMMAND");
    FinishSearchOptions(search, TimeLimit(KALTO_EXPERT_TIME_MS));
    SEngine engine;
    SetUpEngine(engine, search);
    match.limits = search.limits;
    // The other engine is always given a time. Under --nodes or --depth the expert has none, so
    // the engine gets the default time instead of 0.
    match.nTimeMs = search.limits.nTimeMs ? search.limits.nTimeMs : KALTO_EXPERT_TIME_MS;
    match.nRules = search.nRules;
    // Borrowed pointers: the engine above stays their owner and outlives the match, which is over
    // when KaltoMatchRun returns. Either may be null, when there are no tables or no book.
    match.pTables = engine.pTables.get();
    match.pBook = engine.pBook.get();
    match.nTableBits = engine.nTableBits;
    return KaltoMatchRun(match, pOut, pErr);
}

int CmdTables(int argc, char **argv, FILE *pOut, FILE *pErr)
{
    long nSeeds = 16, nThreads = 4;
    int nRules = KALTO_RULES_KALTO;
    std::string strOut;
    // Every option of this command has a value, so the arguments are read in pairs. A stray word
    // lands in the option's place and is refused as unknown.
    for (int i = 2; i < argc; i += 2)
    {
        std::string strOption = argv[i];
        if (i + 1 >= argc)
            Fail("option " + strOption + " needs a value");
        std::string strValue = argv[i + 1];
        if (strOption == "--seeds")
            nSeeds = ParseNumber(strValue, KALTO_TABLE_MAX_SEEDS, "the number of seeds");
        else if (strOption == "--out")
        {
            if (strValue.empty())
                Fail("--out needs a file name (leave the option out for the data folder)");
            strOut = strValue;
        }
        else if (strOption == "--threads")
            nThreads = ParseNumber(strValue, 64, "the number of threads");
        else if (strOption == "--rules")
            nRules = ParseRules(strValue);
        else
            Fail("unknown option " + strOption);
    }
    // The folder is created only when no --out was given. This waits until all options are read,
    // because the default file name depends on both the seeds and the rules.
    if (strOut.empty())
        strOut = UserTablesFolder(true) + CKaltoTables::DefaultName((int)nSeeds, nRules);
    if (nThreads < 1)
        Fail("the number of threads must be at least 1");
    // A file that cannot be written is found out before the long build, not after it.
    {
        // The braces end the probe before the build begins, so nothing is held open during the
        // long work. A stream is written in place, so it has no file beside it to try out.
        CPlatformOutput probe;
        std::string strWhy;
        if (!PlatformIsStream(strOut.c_str()) && !probe.Begin(strOut.c_str(), &strWhy))
            FailOutput(strWhy);
    }
    auto start = std::chrono::steady_clock::now();
    CKaltoTables tables;
    std::string strError;
    if (!tables.Build((int)nSeeds, (int)nThreads, pErr, strError, nRules))
        Fail(strError);
    if (!tables.Write(strOut, strError))
        FailOutput(strError);
    double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The size follows from one byte for each position plus the header.
    fprintf(pOut, "tables seeds %ld positions %zu bytes %zu seconds %.1f\n", nSeeds, tables.Entries(),
            tables.Entries() + CKaltoTables::HEADER_BYTES, dSeconds);
    return 0;
}
int CmdTune(int argc, char **argv, FILE *pOut, FILE *pErr)
{
    SOptions options = SplitOptions(argc, argv, 2);
    if (!options.positional.empty())
        Fail("tune takes only options, got \"" + options.positional[0] + "\"");
    SKaltoTuneOptions tune;
    for (const auto &option : options.named)
    {
        const std::string &strOption = option.first, &strValue = option.second;
        // --weights puts \"expert:\" before its value and passes it to ParseLevel, so 0,5,13,15
        // goes through the same checks of count and range as a level on the command line. The
        // level returned is not needed.
        if (strOption == "--games")
            tune.nGames = ParseNumber(strValue, 10000000L, "the number of games");
        else if (strOption == "--seed")
            tune.dwSeed = (uint32_t)ParseNumber(strValue, 0xFFFFFFFFL, "the seed");
        else if (strOption == "--nodes")
            tune.nNodes = ParseNodes(strValue);
        else if (strOption == "--threads")
            tune.nThreads = (int)ParseNumber(strValue, 64, "the number of threads");
        else if (strOption == "--weights")
            ParseLevel("expert:" + strValue, &tune.weights);
        else
            Fail("unknown option " + strOption);
    }
    // One game in five is kept out of the fit to judge it by, so with fewer than five there might
    // be nothing to judge with.
    if (tune.nGames < 5)
        Fail("tune needs at least 5 games (one in five is held out)");
    if (tune.nThreads < 1)
        Fail("the number of threads must be at least 1");
    SKaltoTuneReport report = KaltoTune(tune, pErr);
    const SKaltoEvalWeights &w = tune.weights;
    fprintf(pOut, "tune games %ld seed %u nodes %llu: %zu positions to fit, %zu held out\n", report.nGames, tune.dwSeed,
            (unsigned long long)tune.nNodes, report.nTrainPositions, report.nTestPositions);
    fprintf(pOut, "held out, weights %d,%d,%d,%d: log-loss %.4f squared error %.4f\n", w.nSideSeeds, w.nTargets,
            w.nMobility, w.nHoard, report.dLossBefore, report.dErrorBefore);
    fprintf(pOut, "held out, fitted %.2f,%.2f,%.2f,%.2f: log-loss %.4f squared error %.4f\n", report.adFitted[0],
            report.adFitted[1], report.adFitted[2], report.adFitted[3], report.dLossAfter, report.dErrorAfter);
    // The third set of weights is the fitted one in whole eighths, the only form that
    // expert:S,T,M,H accepts. Its own loss is printed because rounding may give away part of what
    // the fit gained.
    const SKaltoEvalWeights &r = report.rounded;
    fprintf(pOut, "held out, fitted in eighths %d,%d,%d,%d: log-loss %.4f squared error %.4f\n", r.nSideSeeds, r.nTargets,
            r.nMobility, r.nHoard, report.dLossRounded, report.dErrorRounded);
    return 0;
}

int CmdBook(int argc, char **argv, FILE *pOut, FILE *pErr)
{
    SOptions options = SplitOptions(argc, argv, 2);
    if (!options.positional.empty())
        Fail("book takes only options, got \"" + options.positional[0] + "\"");
    SKaltoBookBuild build;
    SSearchOptions search;
    std::string strOut;
    for (const auto &option : options.named)
    {
        const std::string &strOption = option.first, &strValue = option.second;
        // Has to be tested before TakeSearchOption, which also accepts --threads and would keep it
        // as the threads of a single search. Here it is the number of positions worked on side by
        // side.
        if (strOption == "--threads")
            build.nThreads = (int)ParseNumber(strValue, 64, "the number of threads");
        else if (TakeSearchOption(option, search))
            continue;
        else if (strOption == "--plies")
            build.nPlies = (int)ParseNumber(strValue, 40, "the number of plies");
        else if (strOption == "--margin")
            build.nMarginSeeds = (int)ParseNumber(strValue, KALTO_SEEDS, "the margin");
        else if (strOption == "--positions")
            build.nMaxPositions = (size_t)ParseNumber(strValue, (long)CKaltoBook::MAX_ENTRIES, "the number of positions");
        else if (strOption == "--out")
            strOut = strValue;
        else
            Fail("unknown option " + strOption);
    }
    if (build.nThreads < 1)
        Fail("the number of threads must be at least 1");
    // Tested before the flag is set further down; after that the command would refuse itself.
    if (!search.strBook.empty() || search.bNoBook)
        Fail("book builds a book and reads none: --book and --no-book do not apply");
    FinishSearchOptions(search, TimeLimit(1000));
    if (strOut.empty())
    {
        // DataFolderBook returns only a path where something already lies, so without --out this
        // command can replace a book but not make the first one.
        std::string strBook = DataFolderBook();
        if (strBook.empty())
            Fail("no book in the Data folder to rebuild; give --out FILE");
        strOut = strBook;
    }
    {
        // The same early test as for the tables: a file that cannot be written ends the run before
        // hours of searching, and the probe is gone again before the search starts.
        CPlatformOutput probe;
        std::string strWhy;
        if (!PlatformIsStream(strOut.c_str()) && !probe.Begin(strOut.c_str(), &strWhy))
            FailOutput(strWhy);
    }
    // Keeps SetUpEngine from reading the very book that is about to be replaced.
    search.bNoBook = true;
    SEngine engine;
    SetUpEngine(engine, search);
    build.limits = search.limits;
    build.pTables = engine.pTables.get();
    build.nRules = search.nRules;
    // Caps the transposition table at the size for 64 MB: the default of 128 MB comes down to it,
    // while a smaller --hash stays as given.
    build.nTableBits = std::min(engine.nTableBits, CKaltoSearch::TableBitsFor(64));
    auto start = std::chrono::steady_clock::now();
    CKaltoBook book;
    std::string strError;
    if (!KaltoBuildBook(build, book, pErr, strError))
        Fail(strError);
    if (!book.Write(strOut, strError))
        FailOutput(strError);
    double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fprintf(pOut, "book positions %zu plies %d bytes %zu seconds %.1f\n", book.Entries(), build.nPlies,
            CKaltoBook::HEADER_BYTES + book.Entries() * CKaltoBook::ENTRY_BYTES, dSeconds);
    return 0;
}
} // namespace

uint64_t KaltoPerft(const SKaltoPosition &pos, int nDepth)
{
    return CKaltoPosition(pos).Perft(nDepth);
}

// Returns the command's own status, or that of the failure that ended it. Whatever a command had
// already written to pOut by then stays there. Only SFailure is caught, so any other exception
// passes on to the caller.
int RunKaltoSim(int argc, char **argv, FILE *pOut, FILE *pErr)
{
    // Asking for help is a success and prints to pOut with status 0; giving no command at all
    // prints the same text to pErr and counts as wrong usage.
    if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))
    {
        fputs(g_szUsage, argc < 2 ? pErr : pOut);
        return argc < 2 ? EXIT_USAGE : 0;
    }
    std::string strCommand = argv[1];
    // Set before any command runs, because SetUpBook and SetUpEngine write their notes through it.
    // It is shared by the whole process, so two runs at the same time would send their notes to
    // one place.
    g_pNotes = pErr;
    try
    {
        if (strCommand == "perft")
            return CmdPerft(Tokens(argc, argv, 2), pOut);
        if (strCommand == "moves")
            return CmdMoves(Tokens(argc, argv, 2), pOut);
        if (strCommand == "move")
            return CmdMove(Tokens(argc, argv, 2), pOut);
        if (strCommand == "choose")
            return CmdChoose(argc, argv, pOut);
        if (strCommand == "play")
            return CmdPlay(argc, argv, pOut, pErr);
        if (strCommand == "tables")
            return CmdTables(argc, argv, pOut, pErr);
        if (strCommand == "book")
            return CmdBook(argc, argv, pOut, pErr);
        if (strCommand == "tune")
            return CmdTune(argc, argv, pOut, pErr);
        if (strCommand == "analyse")
            return CmdAnalyse(argc, argv, pOut, pErr);
        if (strCommand == "review")
            return CmdReview(argc, argv, pOut);
        if (strCommand == "uci")
        {
            if (argc > 2)
                Fail("uci takes no arguments (its options come as setoption)");
            // The only command that reads standard input. It is given the folder of the tables and
            // the path of the book, either of which may be empty.
            return KaltoUciRun(stdin, pOut, UserTablesFolder(), DataFolderBook());
        }
        if (strCommand == "match")
            return CmdMatch(argc, argv, pOut, pErr);
        Fail("unknown command \"" + strCommand + "\"");
    }
    catch (const SFailure &failure)
    {
        fprintf(pErr, "kalto-sim: %s\n", failure.strMessage.c_str());
        return failure.nStatus;
    }
}
