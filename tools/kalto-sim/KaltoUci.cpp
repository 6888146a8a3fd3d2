/*
 * Speaks a UCI-like line protocol from both ends: as an engine that answers commands with the
 * expert's search, and as a referee that plays the expert against another engine's process. On the
 * engine side the reading thread handles commands while one worker thread searches; the search,
 * its tables and the game history may change only when no worker runs, so commands that touch them
 * first join it. The referee talks to the other process through two pipes, with a deadline on its
 * waits for an answer, and keeps the game itself, so that every reply is checked against the
 * rules.
 */
#include "tools/kalto-sim/KaltoUci.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/KaltoAnalysis.h"
#include "game/KaltoBook.h"
#include "game/KaltoHistory.h"
#include "game/KaltoSearch.h"
#include "game/KaltoTables.h"

// Runs of blanks count as one separator, so no word is empty and a blank line gives an empty
// vector.
std::vector<std::string> KaltoWords(const std::string &strLine)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < strLine.size())
    {
        // The cast matters: isspace is undefined for negative values, which bytes above 127 can
        // have as plain char.
        while (i < strLine.size() && isspace((unsigned char)strLine[i]))
            ++i;
        size_t nStart = i;
        while (i < strLine.size() && !isspace((unsigned char)strLine[i]))
            ++i;
        if (i > nStart)
            words.push_back(strLine.substr(nStart, i - nStart));
    }
    return words;
}

namespace
{

// A whole decimal number from 0 to nMax; false for anything else.
bool ParseCount(const std::string &strText, uint64_t nMax, uint64_t &n)
{
    // Nineteen digits always fit in 64 bits, so the sum below cannot overflow before it is
    // compared with nMax. Signs and blanks are refused by the digit test.
    if (strText.empty() || strText.size() > 19)
        return false;
    n = 0;
    for (char c : strText)
    {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (uint64_t)(c - '0');
    }
    return n <= nMax;
}

std::string Lower(std::string str)
{
    for (char &c : str)
        c = (char)tolower((unsigned char)c);
    return str;
}

SKaltoPosition StartPosition(int nRules)
{
    SKaltoPosition pos = {};
    for (int i = 0; i < KALTO_HOLES; ++i)
        pos.aSeeds[i] = 4;
    pos.bTurnPlayerOne = 1;   // South begins
    pos.nRules = (uint8_t)nRules;
    KaltoPreparePosition(pos);
    return pos;
}

// The principal variation as protocol moves, from pos's mover; it starts with the move chosen.
std::string PvText(const SKaltoPosition &pos, const SKaltoSearchResult &result, int nHole)
{
    std::string strPv(1, KaltoHoleLetter(nHole));
    bool bOne = pos.bTurnPlayerOne != 0;
    // The move chosen need not be the variation's first one; the rest would then answer another
    // move, so only the chosen letter is given.
    if (result.pv.empty() || KaltoGameHole(pos, result.pv[0]) != nHole)
        return strPv;
    for (size_t i = 1; i < result.pv.size(); ++i)
    {
        // The variation numbers holes from each mover's own side, and the mover changes every ply.
        // With South to move, pv[1] = 3 is North's and stays 3, while pv[2] = 1 is South's and
        // becomes 1 + KALTO_SIDE_HOLES.
        bOne = !bOne;
        strPv += ' ';
        strPv += KaltoHoleLetter(bOne ? result.pv[i] + KALTO_SIDE_HOLES : result.pv[i]);
    }
    return strPv;
}

// ---- the engine --------------------------------------------------------------------------

class CUciEngine
{
public:
    CUciEngine(FILE *pOut, const std::string &strTablesFolder, const std::string &strBook)
        : m_pOut(pOut), m_strTablesFolder(strTablesFolder), m_strBook(strBook)
    {
        // A fixed seed, so that the same commands meet the same sequence of random draws in each
        // run.
        SeedRandom(m_random, 1);
        m_history.Start(StartPosition(m_nRules));
    }
    // A worker still running must be joined here: destroying a joinable std::thread ends the
    // program.
    ~CUciEngine() { Stop(); }

    // False on "quit".
    bool Command(const std::string &strLine);

private:
    // The hidden this pointer counts as argument 1, hence format 2 and values from 3.
    void Say(const char *szFormat, ...) __attribute__((format(printf, 2, 3)));
    void Stop();
    // Waits for a search with limits to give its answer: commands that come during one are
    // taken after it, in order.
    void Finish()
    {
        // Does not cancel, so it would wait for good on an infinite search; Command turns the
        // commands that lead here away while one runs.
        if (m_worker.joinable())
            m_worker.join();
    }
    void Prepare();
    // The commands that change the position, the options or the search.
    void Later(const std::vector<std::string> &words);
    void SetOption(const std::vector<std::string> &words);
    void Position(const std::vector<std::string> &words);
    void Go(const std::vector<std::string> &words);

    FILE *m_pOut;
    std::string m_strTablesFolder;
    std::string m_strBook;   // the Data folder's book, read when Book is set
    // Reader and worker both write answers; the lock keeps their lines whole.
    std::mutex m_outLock;

    // Options.
    int m_nThreads = 1;
    int m_nHashMB = KALTO_EXPERT_HASH_MB;
    int m_nRules = KALTO_RULES_KALTO;
    std::string m_strTables = "<auto>";
    bool m_bBook = false;

    // The search holds bare pointers to the tables and the book. It is declared after them and so
    // destroyed before them.
    std::unique_ptr<CKaltoTables> m_pTables;
    std::unique_ptr<CKaltoBook> m_pBook;
    std::unique_ptr<CKaltoSearch> m_pSearch;
    bool m_bDirty = true;   // tables or table size changed: set up again before the next search

    CKaltoHistory m_history;
    SRandomState m_random;

    std::thread m_worker;
    std::atomic<bool> m_bCancel{ false };
    std::atomic<bool> m_bRelease{ false };   // "go infinite" waits for stop before its answer
};

void CUciEngine::Say(const char *szFormat, ...)
{
    // Held over text, line end and flush together. The flush is needed because a program at the
    // other end of a pipe waits for the line.
    std::lock_guard<std::mutex> lock(m_outLock);
    va_list args;
    va_start(args, szFormat);
    vfprintf(m_pOut, szFormat, args);
    va_end(args);
    fputc('\n', m_pOut);
    fflush(m_pOut);
}

void CUciEngine::Stop()
{
    if (!m_worker.joinable())
        return;
    // Both flags are needed: the first ends the search, the second the worker's wait after an
    // infinite one. The worker still prints its bestmove before the join returns.
    m_bCancel = true;
    m_bRelease = true;
    m_worker.join();
}

// Sets up tables, search and book when an option has changed since the last time. It replaces
// m_pSearch, so no worker may be running.
void CUciEngine::Prepare()
{
    if (!m_bDirty)
        return;
    // Cleared before the attempt, so tables or a book that cannot be read are reported once and
    // not tried again until an option changes.
    m_bDirty = false;
    // The old search still points to these tables until it is replaced below; nothing may search
    // in between.
    m_pTables.reset();
    std::string strPath = m_strTables;
    if (strPath == "<auto>")
        strPath = m_strTablesFolder.empty() ? "" : CKaltoTables::FindLargest(m_strTablesFolder, m_nRules);
    else if (strPath == "<none>")
        strPath.clear();
    if (!strPath.empty())
    {
        // Read into a local object first, so that m_pTables is set only to tables that were read
        // whole and belong to the current rules.
        std::unique_ptr<CKaltoTables> pTables(new CKaltoTables());
        std::string strError;
        if (!pTables->Read(strPath, strError))
            Say("info string no tables: %s", strError.c_str());
        else if (pTables->Rules() != m_nRules)
            Say("info string no tables: %s holds tables of the %s rules", strPath.c_str(), KaltoRulesName(pTables->Rules()));
        else
            m_pTables = std::move(pTables);
    }
    try
    {
        m_pSearch.reset(new CKaltoSearch(m_pTables.get(), CKaltoSearch::TableBitsFor(m_nHashMB)));
    }
    catch (const std::bad_alloc &)
    {
        Say("info string not enough memory for a hash of %d MB; 16 MB taken", m_nHashMB);
        // The smaller table applies to this set-up only; m_nHashMB keeps the size asked for, and
        // the next set-up tries it again.
        m_pSearch.reset(new CKaltoSearch(m_pTables.get(), CKaltoSearch::TableBitsFor(16)));
    }
    m_pBook.reset();
    if (m_bBook && !m_strBook.empty())
    {
        std::unique_ptr<CKaltoBook> pBook(new CKaltoBook());
        std::string strError;
        if (!pBook->Read(m_strBook, strError))
            Say("info string no book: %s", strError.c_str());
        else if (pBook->Rules() == m_nRules)
            m_pBook = std::move(pBook);
    }
    // Must follow the creation of the new search; a null pointer leaves it without a book.
    m_pSearch->SetBook(m_pBook.get());
}

void CUciEngine::SetOption(const std::vector<std::string> &words)
{
    // setoption name NAME [value VALUE]; names may hold blanks and are matched without case.
    std::string strName, strValue;
    bool bValue = false;
    for (size_t i = 2; i < words.size(); ++i)
    {
        // The first word "value" ends the name, and later ones belong to the value: "setoption
        // name Hash value 64" gives "Hash" and "64".
        if (!bValue && words[i] == "value")
        {
            bValue = true;
            continue;
        }
        std::string &str = bValue ? strValue : strName;
        str += (str.empty() ? "" : " ") + words[i];
    }
    if (words.size() < 3 || words[1] != "name" || strName.empty())
    {
        Say("info string setoption needs: setoption name NAME value VALUE");
        return;
    }
    const std::string strKey = Lower(strName);
    uint64_t n;
    if (strKey == "threads")
    {
        if (!ParseCount(strValue, 64, n) || n < 1)
            return Say("info string Threads takes 1 to 64");
        m_nThreads = (int)n;
    }
    else if (strKey == "hash")
    {
        if (!ParseCount(strValue, 16384, n) || n < 1)
            return Say("info string Hash takes 1 to 16384 (MB)");
        m_nHashMB = (int)n;
        // Only marked here: several options in a row then cost one set-up, at the next isready,
        // ucinewgame or go.
        m_bDirty = true;
    }
    else if (strKey == "rules")
    {
        int nRules = KaltoRulesFromName(Lower(strValue).c_str());
        if (nRules < 0)
            return Say("info string Rules takes kalto or abapa");
        // Naming the current rules again keeps the game. A real change starts a new one, and
        // tables and book have to match the new rules too.
        if (nRules != m_nRules)
        {
            m_nRules = nRules;
            m_bDirty = true;
            m_history.Start(StartPosition(m_nRules));
        }
    }
    else if (strKey == "tables")
    {
        m_strTables = strValue.empty() ? "<none>" : strValue;
        m_bDirty = true;
    }
    else if (strKey == "book")
    {
        std::string strLower = Lower(strValue);
        if (strLower != "true" && strLower != "false")
            return Say("info string Book takes true or false");
        m_bBook = strLower == "true";
        m_bDirty = true;
    }
    else
        Say("info string no option %s", strName.c_str());
}

void CUciEngine::Position(const std::vector<std::string> &words)
{
    // position startpos [moves ...] | position fen DIAGRAM [moves ...]; a bad one changes nothing.
    SKaltoPosition pos;
    // Index of the first word after the position itself: 2 after startpos, 3 after a diagram.
    size_t i = 2;
    if (words.size() >= 2 && words[1] == "startpos")
        pos = StartPosition(m_nRules);
    else if (words.size() >= 3 && words[1] == "fen")
    {
        std::string strWhy;
        if (!KaltoParseDiagram(words[2], &pos, &strWhy, m_nRules))
            return Say("info string bad position: %s", strWhy.c_str());
        i = 3;
    }
    else
        return Say("info string position needs startpos or fen DIAGRAM");
    // The moves are played on a local history, so a bad one halfway leaves the engine's game as it
    // was.
    CKaltoHistory history;
    history.Start(pos);
    if (i < words.size())
    {
        if (words[i] != "moves")
            return Say("info string bad position: \"%s\" where moves should follow", words[i].c_str());
        for (++i; i < words.size(); ++i)
        {
            // A move is a single letter; a longer word becomes -1 and is refused below.
            int nHole = words[i].size() == 1 ? KaltoLetterHole(words[i][0]) : -1;
            if (history.Last().pos.bOver || nHole < 0 || !history.Play(nHole))
                return Say("info string bad position: move %s may not be played", words[i].c_str());
        }
    }
    m_history = history;
}

void CUciEngine::Go(const std::vector<std::string> &words)
{
    SKaltoSearchLimits limits;
    uint64_t anTime[2] = { 0, 0 }, anInc[2] = { 0, 0 }, nMovesToGo = 0, n;
    bool abTime[2] = { false, false }, bInfinite = false, bLimit = false;
    for (size_t i = 1; i < words.size(); ++i)
    {
        const std::string &strKey = words[i];
        if (strKey == "infinite")
        {
            bInfinite = true;
            continue;
        }
        if (strKey == "ponder")
            continue;
        // Looks ahead at the next word; the result counts only for the keywords below that take a
        // number, which then skip it.
        const bool bValue = i + 1 < words.size() && ParseCount(words[i + 1], 1000000000000ull, n);
        if (strKey == "movetime" || strKey == "depth" || strKey == "nodes" || strKey == "wtime" || strKey == "btime" ||
            strKey == "winc" || strKey == "binc" || strKey == "movestogo")
        {
            if (!bValue)
                return Say("info string go %s needs a whole number", strKey.c_str());
            ++i;
            // Clamped to a day before the cast, as n may be far too big for an int. A time of 0
            // becomes 1, because 0 in nTimeMs stands for no time given.
            if (strKey == "movetime")
                limits.nTimeMs = (int)std::max<uint64_t>(1, std::min<uint64_t>(n, 86400000)), bLimit = true;
            else if (strKey == "depth")
                limits.nMaxDepth = (int)std::max<uint64_t>(1, std::min<uint64_t>(n, 64)), bLimit = true;
            else if (strKey == "nodes")
                limits.nMaxNodes = std::max<uint64_t>(1, n), bLimit = true;
            else if (strKey == "movestogo")
                nMovesToGo = n;
            else
            {
                // w* is South's (it begins, as white does), b* North's.
                int k = strKey[0] == 'w' ? 0 : 1;
                (strKey[1] == 't' ? anTime[k] : anInc[k]) = n;
                // The second letter tells wtime and btime from winc and binc. An increment alone
                // does not count as a clock.
                if (strKey[1] == 't')
                    abTime[k] = true;
            }
        }
        else
            Say("info string go: unknown word %s", strKey.c_str());
    }
    const SKaltoPosition &pos = m_history.Last().pos;
    const int k = pos.bTurnPlayerOne ? 0 : 1;
    // Only the mover's clock matters, and an explicit movetime goes before it.
    if (abTime[k] && !limits.nTimeMs)
    {
        // A share of the clock: what is left over the moves to go (30 when not told), with most of
        // the increment, never more than half of what is left.
        uint64_t nShare = anTime[k] / (nMovesToGo ? nMovesToGo : 30) + anInc[k] * 3 / 4;
        nShare = std::min(nShare, anTime[k] / 2);
        limits.nTimeMs = (int)std::max<uint64_t>(1, std::min<uint64_t>(nShare, 86400000));
        bLimit = true;
    }
    // A bare go gets the expert's usual time, so that it comes to an end.
    if (!bLimit && !bInfinite)
        limits.nTimeMs = KALTO_EXPERT_TIME_MS;
    Prepare();
    // Both flags are set before the thread starts: a cancel left from the last stop would end the
    // new search at once. m_bRelease also tells Command whether other commands may wait for this
    // search.
    m_bCancel = false;
    m_bRelease = !bInfinite;
    limits.pCancel = &m_bCancel;
    // The worker gets its own copies. Only pCancel still points into this object, which outlives
    // the worker because the destructor joins it.
    const SKaltoPosition root = pos;
    const std::vector<SKaltoPosition> line = KaltoSinceLastCapture(m_history);
    // Assigning to a thread that is still joinable ends the program; Later has joined the previous
    // worker before calling Go.
    m_worker = std::thread([this, root, line, limits]() {
        SKaltoSearchResult result;
        int nHole = m_pSearch->ChooseMove(root, limits, &m_random, &line, &result);
        // An infinite search answers only when it is stopped.
        while (!m_bRelease)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Reached after the wait, so even a position without a move is answered only on stop when
        // the search is infinite.
        if (nHole == KALTO_NO_HOLE)
            return Say("bestmove (none)");
        // From search units to hundredths of a seed: with 8 units to a seed a score of 12 becomes
        // 150.
        const int nScore = result.moves.empty() ? 0 : result.moves[0].nScore * 100 / CKaltoSearch::SCALE;
        const uint64_t nMs = (uint64_t)(result.dSeconds * 1000.0);
        const uint64_t nNps = result.dSeconds > 0.0 ? (uint64_t)((double)result.nNodes / result.dSeconds) : 0;
        Say("info depth %d score cp %d nodes %llu nps %llu time %llu pv %s", result.nDepth, nScore,
            (unsigned long long)result.nNodes, (unsigned long long)nNps, (unsigned long long)nMs,
            PvText(root, result, nHole).c_str());
        Say("bestmove %c", KaltoHoleLetter(nHole));
    });
}

bool CUciEngine::Command(const std::string &strLine)
{
    std::vector<std::string> words = KaltoWords(strLine);
    if (words.empty())
        return true;
    const std::string &strCommand = words[0];
    // The order of these tests matters. Quit, stop and isready have to work during an infinite
    // search, which makes the later test turn away setoption, position, go and the like. During a
    // search with limits those go to Later and wait for its end.
    if (strCommand == "quit")
    {
        Stop();
        return false;
    }
    if (strCommand == "stop")
        Stop();
    else if (strCommand == "isready")
    {
        // Answered at once during a search, but without the set-up, since that would replace the
        // search the worker is using. Go makes up for it later.
        if (!m_worker.joinable())
            Prepare();
        Say("readyok");
    }
    else if (strCommand == "debug" || strCommand == "register" || strCommand == "ponderhit")
        return true;
    else if (m_worker.joinable() && !m_bRelease)
        Say("info string %s must wait until the search is stopped", strCommand.c_str());
    else if (strCommand == "uci")
    {
        Say("id name Kalto expert");
        Say("id author the Kalto developers");
        Say("option name Threads type spin default 1 min 1 max 64");
        Say("option name Hash type spin default %d min 1 max 16384", KALTO_EXPERT_HASH_MB);
        Say("option name Rules type combo default kalto var kalto var abapa");
        Say("option name Tables type string default <auto>");
        Say("option name Book type check default false");
        Say("uciok");
    }
    else
        Later(words);
    return true;
}

void CUciEngine::Later(const std::vector<std::string> &words)
{
    // Joining first gives the order the sender expects: the bestmove of the running search comes
    // out before this command takes effect.
    Finish();
    const std::string &strCommand = words[0];
    if (strCommand == "ucinewgame")
    {
        // Also makes sure that a search exists: before the first set-up m_pSearch is null.
        Prepare();
        m_pSearch->Clear();
        m_history.Start(StartPosition(m_nRules));
    }
    else if (strCommand == "setoption")
        SetOption(words);
    else if (strCommand == "position")
        Position(words);
    else if (strCommand == "go")
        Go(words);
    else
        Say("info string unknown command: %s", strCommand.c_str());
}

// ---- the match ----------------------------------------------------------------------------

// The other engine's process and its two pipes.
class CEngineProcess
{
public:
    // Lets every early return of the match end the process without code of its own.
    ~CEngineProcess() { End(); }

    bool Start(const std::string &strCommand, std::string &strWhy);
    bool Send(const std::string &strLine);
    // The next line within nTimeoutMs; false at the end of its output or when the time is up
    // (bTimedOut tells which).
    bool ReadLine(std::string &strLine, int nTimeoutMs, bool &bTimedOut);
    // Lines until one that starts with strWord; false when it does not come in time.
    bool WaitFor(const std::string &strWord, int nTimeoutMs, std::string *pLine = nullptr);
    void End();

private:
    // -1 marks what is not open or not running, so End can be called again without doing anything
    // twice.
    pid_t m_pid = -1;
    // Named from the engine's side: m_fdIn is written here and read by the engine, m_fdOut the
    // other way round.
    int m_fdIn = -1, m_fdOut = -1;
    // Bytes received but not yet returned as a line; one read may bring several lines or a part of
    // one.
    std::string m_strBuffer;
};

bool CEngineProcess::Start(const std::string &strCommand, std::string &strWhy)
{
    // Split at blanks without a shell, so quotes have no meaning and an argument cannot hold a
    // blank.
    std::vector<std::string> words = KaltoWords(strCommand);
    if (words.empty())
    {
        strWhy = "the engine command is empty";
        return false;
    }
    // In each pair [0] is read and [1] written. The third pipe reports a failed exec: it closes by
    // itself when exec succeeds, so the parent reads either an error number or the end.
    int aToEngine[2], aFromEngine[2], aExec[2];
    if (pipe(aToEngine) != 0 || pipe(aFromEngine) != 0 || pipe2(aExec, O_CLOEXEC) != 0)
    {
        strWhy = std::string("cannot make pipes: ") + strerror(errno);
        return false;
    }
    std::vector<char *> argv;
    // These pointers lead into words, which must not change before the exec. The null at the end
    // is what execvp takes as the end of the list.
    for (std::string &word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0)
    {
        // The engine's standard input and output become the pipes; its error output stays the one
        // of kalto-sim.
        dup2(aToEngine[0], 0);
        dup2(aFromEngine[1], 1);
        close(aToEngine[0]);
        close(aToEngine[1]);
        close(aFromEngine[0]);
        close(aFromEngine[1]);
        close(aExec[0]);
        execvp(argv[0], argv.data());
        // Saved at once, as later calls may change errno; execvp returns only when it has failed.
        int nError = errno;
        ssize_t nIgnored = write(aExec[1], &nError, sizeof(nError));
        (void)nIgnored;
        // Unlike exit this does not flush the stream buffers copied from the parent, whose text
        // would otherwise come out twice.
        _exit(127);
    }
    // The parent must give up the child's ends. While it held a write end itself, neither the read
    // of aExec nor a later read of the engine's output would see the end.
    close(aToEngine[0]);
    close(aFromEngine[1]);
    close(aExec[1]);
    m_fdIn = aToEngine[1];
    m_fdOut = aFromEngine[0];
    if (m_pid < 0)
    {
        close(aExec[0]);
        strWhy = std::string("cannot start the engine: ") + strerror(errno);
        return false;
    }
    int nError = 0;
    ssize_t n;
    while ((n = read(aExec[0], &nError, sizeof(nError))) < 0 && errno == EINTR)
        ;
    close(aExec[0]);
    // An error number came, so the child is already leaving with 127; End collects it and closes
    // the pipes.
    if (n > 0)
    {
        strWhy = "cannot run " + words[0] + ": " + strerror(nError);
        End();
        return false;
    }
    return true;
}

bool CEngineProcess::Send(const std::string &strLine)
{
    std::string strOut = strLine + "\n";
    size_t nDone = 0;
    // A write may take only part of the line, so it goes on from where the last one stopped. A
    // signal in between is not an error.
    while (nDone < strOut.size())
    {
        ssize_t n = write(m_fdIn, strOut.data() + nDone, strOut.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        nDone += (size_t)n;
    }
    return true;
}

bool CEngineProcess::ReadLine(std::string &strLine, int nTimeoutMs, bool &bTimedOut)
{
    bTimedOut = false;
    // Fixed once, so that interrupted waits and partial lines do not stretch the time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;)
    {
        // The buffer is looked at before the clock: a line that is already here is returned even
        // when no time is left.
        size_t nEnd = m_strBuffer.find('\n');
        if (nEnd != std::string::npos)
        {
            strLine = m_strBuffer.substr(0, nEnd);
            // Lines that end in CR LF are taken as well.
            if (!strLine.empty() && strLine.back() == '\r')
                strLine.pop_back();
            m_strBuffer.erase(0, nEnd + 1);
            return true;
        }
        int nLeft = (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (nLeft <= 0)
        {
            bTimedOut = true;
            return false;
        }
        pollfd fd = { m_fdOut, POLLIN, 0 };
        int nReady = poll(&fd, 1, nLeft);
        if (nReady < 0 && errno == EINTR)
            continue;
        // Time is up by poll's count; the check at the top of the loop decides and sets bTimedOut.
        if (nReady == 0)
            continue;
        char aBuffer[4096];
        ssize_t n = read(m_fdOut, aBuffer, sizeof(aBuffer));
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the engine's output. bTimedOut stays false, which is how callers tell it from
        // a slow engine.
        if (n <= 0)
            return false;
        m_strBuffer.append(aBuffer, (size_t)n);
        // An engine that never ends a line must not fill the memory.
        if (m_strBuffer.size() > (1u << 20))
            return false;
    }
}

bool CEngineProcess::WaitFor(const std::string &strWord, int nTimeoutMs, std::string *pLine)
{
    // One deadline for all lines: an engine that keeps sending info lines does not get more time
    // with each of them.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    std::string strLine;
    for (;;)
    {
        int nLeft = (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        bool bTimedOut;
        // Past the deadline lines already buffered are still looked through, because ReadLine
        // checks its buffer first.
        if (!ReadLine(strLine, std::max(nLeft, 0), bTimedOut))
            return false;
        std::vector<std::string> words = KaltoWords(strLine);
        // The whole first word has to match; lines that begin otherwise are dropped.
        if (!words.empty() && words[0] == strWord)
        {
            if (pLine)
                *pLine = strLine;
            return true;
        }
    }
}

void CEngineProcess::End()
{
    if (m_fdIn >= 0)
    {
        // The result does not matter, as the engine may be gone already. Closing its input
        // afterwards also ends engines that stop at the end of input.
        Send("quit");
        close(m_fdIn);
        m_fdIn = -1;
    }
    if (m_pid > 0)
    {
        // A moment to quit on its own, then it is ended.
        int nStatus;
        // Up to 100 waits of 10 ms, about a second. A result of 0 means still running.
        for (int i = 0; i < 100 && waitpid(m_pid, &nStatus, WNOHANG) == 0; ++i)
            usleep(10000);
        // If the loop has already collected the child this returns -1 and not 0, so no signal goes
        // to a process number that is no longer ours.
        if (waitpid(m_pid, &nStatus, WNOHANG) == 0)
        {
            kill(m_pid, SIGKILL);
            // Waits without a limit, as SIGKILL cannot be ignored, and leaves no dead process
            // entry behind.
            waitpid(m_pid, &nStatus, 0);
        }
        m_pid = -1;
    }
    // Closed last, so that an engine still writing while it quits does not hit a broken pipe.
    if (m_fdOut >= 0)
    {
        close(m_fdOut);
        m_fdOut = -1;
    }
}

const int HANDSHAKE_MS = 10000;
} // namespace

int KaltoUciRun(FILE *pIn, FILE *pOut, const std::string &strTablesFolder, const std::string &strBook)
{
    CUciEngine engine(pOut, strTablesFolder, strBook);
    std::string strLine;
    // An int, so that EOF differs from every byte value.
    int c;
    for (;;)
    {
        strLine.clear();
        while ((c = fgetc(pIn)) != EOF && c != '\n')
            if (strLine.size() < 65536)   // a runaway line is cut, not kept whole
                strLine += (char)c;
        // A last line without a line end is still carried out before the loop stops. A search left
        // running at the end of input is stopped by the engine's destructor.
        if (!engine.Command(strLine) || c == EOF)
            break;
    }
    return 0;
}

int KaltoMatchRun(const SKaltoMatchOptions &options, FILE *pOut, FILE *pErr)
{
    // A write to an engine that has ended must fail, not end kalto-sim.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    // Puts the old handler back on every return. It stands before the engine and so is destroyed
    // after it: the "quit" sent by the engine's destructor is still covered.
    struct SRestore
    {
        struct sigaction *p;
        ~SRestore() { sigaction(SIGPIPE, p, nullptr); }
    } restore{ &previous };

    CEngineProcess engine;
    std::string strWhy, strLine;
    if (!engine.Start(options.strEngine, strWhy))
    {
        fprintf(pErr, "kalto-sim: %s\n", strWhy.c_str());
        return 1;
    }
    std::string strName = "engine";
    bool bTimedOut;
    if (!engine.Send("uci"))
    {
        fprintf(pErr, "kalto-sim: the engine does not read its input\n");
        return 1;
    }
    for (;;)
    {
        // The time limit here is for each line, not for the whole greeting.
        if (!engine.ReadLine(strLine, HANDSHAKE_MS, bTimedOut))
        {
            fprintf(pErr, "kalto-sim: the engine %s before uciok\n", bTimedOut ? "did not answer" : "ended");
            return 1;
        }
        // Eight characters are the length of "id name ". An engine that sends none keeps the name
        // "engine".
        if (strLine.compare(0, 8, "id name ") == 0)
            strName = strLine.substr(8);
        if (KaltoWords(strLine) == std::vector<std::string>{ "uciok" })
            break;
    }
    if (options.nRules != KALTO_RULES_KALTO)
        engine.Send(std::string("setoption name Rules value ") + KaltoRulesName(options.nRules));

    CKaltoSearch search(options.pTables, options.nTableBits);
    search.SetBook(options.pBook);
    const SKaltoSearchLimits &limits = options.limits;
    // The engine's reply may take its time and a margin for a loaded machine.
    const int nReplyMs = options.nTimeMs * 2 + 5000;

    // The counters overlap: a forfeit is also an expert win, and a repetition is also counted
    // under its result.
    long nExpertWins = 0, nEngineWins = 0, nDraws = 0, nUnfinished = 0, nRepetitions = 0, nForfeits = 0;
    double dMoves = 0.0;
    SRandomState random;
    for (long g = 0; g < options.nGames; ++g)
    {
        // Each pair plays one opening with both colours: the expert's draws are the same.
        if (g % 2 == 0)
            SeedRandom(random, options.dwSeed + (uint32_t)(g / 2));
        const bool bExpertSouth = g % 2 == 0;
        search.Clear();
        // Waiting for readyok also clears the pipe: a late bestmove from a forfeited game is
        // skipped on the way to it.
        if (!engine.Send("ucinewgame") || !engine.Send("isready") || !engine.WaitFor("readyok", HANDSHAKE_MS))
        {
            fprintf(pErr, "kalto-sim: the engine did not get ready for game %ld\n", g + 1);
            return 1;
        }
        CKaltoHistory history;
        history.Start(StartPosition(options.nRules));
        // Each move is added with a blank before it. The engine gets the whole game from the start
        // at every turn, so it need not remember anything between them.
        std::string strMoves;
        long nMoves = 0;
        std::string strForfeit;
        bool bUnfinished = false;
        while (!history.Last().pos.bOver)
        {
            if (nMoves >= options.nMaxMoves)
            {
                bUnfinished = true;
                break;
            }
            const SKaltoPosition pos = history.Last().pos;
            int nHole;
            if ((pos.bTurnPlayerOne != 0) == bExpertSouth)
            {
                const std::vector<SKaltoPosition> line = KaltoSinceLastCapture(history);
                nHole = search.ChooseMove(pos, limits, &random, &line);
            }
            else
            {
                if (!engine.Send("position startpos" + (strMoves.empty() ? "" : " moves" + strMoves)) ||
                    !engine.Send("go movetime " + std::to_string(options.nTimeMs)))
                {
                    fprintf(pErr, "kalto-sim: the engine ended in game %ld\n", g + 1);
                    return 1;
                }
                std::string strBest;
                if (!engine.WaitFor("bestmove", nReplyMs, &strBest))
                {
                    // Covers an engine that has ended as well as a slow one. The stop makes a
                    // searching engine give its answer now, before the next game's isready.
                    strForfeit = "no move in time";
                    engine.Send("stop");
                    break;
                }
                std::vector<std::string> words = KaltoWords(strBest);
                // The second word must be a single letter. Anything else, a missing word included,
                // becomes -1 and forfeits the game.
                nHole = words.size() >= 2 && words[1].size() == 1 ? KaltoLetterHole(words[1][0]) : -1;
                if (nHole < 0 || !KaltoCanPlay(pos, nHole))
                {
                    strForfeit = "illegal move \"" + (words.size() >= 2 ? words[1] : std::string()) + "\"";
                    break;
                }
            }
            // The engine's move has passed KaltoCanPlay by now, so a failure here is put down to
            // the expert's choice.
            if (nHole == KALTO_NO_HOLE || !history.Play(nHole))
            {
                fprintf(pErr, "kalto-sim: internal error: the expert found no move\n");
                return 1;
            }
            strMoves += ' ';
            strMoves += KaltoHoleLetter(nHole);
            ++nMoves;
        }
        const SKaltoPosition &end = history.Last().pos;
        // Index 0 of aScores is South's, so the sides swap with the colour the expert plays.
        const int nExpert = end.aScores[bExpertSouth ? 0 : 1], nEngine = end.aScores[bExpertSouth ? 1 : 0];
        const bool bRepetition = history.EndsByRepetition();
        std::string strResult;
        if (!strForfeit.empty())
        {
            ++nForfeits;
            ++nExpertWins;
            strResult = "expert wins (engine forfeits: " + strForfeit + ")";
        }
        else if (bUnfinished)
        {
            ++nUnfinished;
            strResult = "unfinished";
        }
        else
        {
            // Only games played to their end count for the mean length; nFinished below leaves out
            // the same unfinished and forfeited ones.
            dMoves += (double)nMoves;
            nRepetitions += bRepetition;
            if (nExpert > nEngine)
                ++nExpertWins, strResult = "expert wins";
            else if (nEngine > nExpert)
                ++nEngineWins, strResult = "engine wins";
            else
                ++nDraws, strResult = "draw";
        }
        fprintf(pOut, "game %ld: expert %s %d engine %d moves %ld %s%s\n", g + 1, bExpertSouth ? "south" : "north",
                nExpert, nEngine, nMoves, strResult.c_str(), bRepetition && strForfeit.empty() ? " (repetition)" : "");
        fflush(pOut);
    }

    const long nGames = options.nGames;
    long nFinished = nGames - nUnfinished - nForfeits;
    // Shares are of all games, unfinished ones included: 3 of 8 gives 37.5. No games at all gives
    // 0.
    auto Share = [nGames](long n) { return nGames ? 100.0 * (double)n / (double)nGames : 0.0; };
    fprintf(pOut, "summary: %ld games, seed %u, move limit %ld, rules %s\n", nGames, options.dwSeed, options.nMaxMoves,
            KaltoRulesName(options.nRules));
    char szEngine[64];
    // The name is cut at 40 characters, so the label takes at most 55 and fits the buffer.
    snprintf(szEngine, sizeof(szEngine), "engine (%.40s) wins:", strName.c_str());
    fprintf(pOut, "  %-18s%8ld  %5.1f%%\n", "expert wins:", nExpertWins, Share(nExpertWins));
    fprintf(pOut, "  %-18s%8ld  %5.1f%%\n", szEngine, nEngineWins, Share(nEngineWins));
    fprintf(pOut, "  %-18s%8ld  %5.1f%%\n", "draws:", nDraws, Share(nDraws));
    fprintf(pOut, "  %-18s%8ld  %5.1f%%\n", "unfinished:", nUnfinished, Share(nUnfinished));
    fprintf(pOut, "  %-18s%8ld  %5.1f%%\n", "repetitions:", nRepetitions, Share(nRepetitions));
    fprintf(pOut, "  %-18s%8ld  %5.1f%%\n", "forfeits:", nForfeits, Share(nForfeits));
    fprintf(pOut, "  %-18s%8.1f moves (finished games)\n", "mean length:", nFinished > 0 ? dMoves / (double)nFinished : 0.0);
    return 0;
}
