/*
 * Reads or builds endgame tables on one background thread, so that the caller need not wait for
 * the disk or the build. Start launches Run, which hands over the largest tables found in the
 * folders at once, then builds, stores and hands over larger ones if more seeds were asked for.
 * The caller polls IsPending and collects with TakeTables, possibly twice in one run. The mutex
 * guards the handed-over tables; the stop flag, busy flag and percentage are shared with the
 * thread directly.
 */
#include "game/CKaltoTableKeeper.h"

#include <chrono>
#include <cstdarg>
#include <cwchar>
#include <system_error>

#include "core/Log.h"
#include "game/KaltoBoard.h"
#include "game/KaltoSearch.h"
#include "game/KaltoTables.h"
#include "platform/Platform.h"

#ifndef KALTO_NO_THREADS
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

bool CKaltoTableKeeper::Available()
{
#ifdef KALTO_NO_THREADS
    return false;
#else
    return true;
#endif
}

CKaltoTableKeeper::CKaltoTableKeeper() = default;

CKaltoTableKeeper::~CKaltoTableKeeper()
{
    // The flag must be set before the join, which waits for Run to return; Run uses this object's
    // members to its end.
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool CKaltoTableKeeper::Start(const std::vector<std::string> &aFolders, int nSeeds, int nRules, int nThreads,
                              const std::wstring &strLog)
{
#ifdef KALTO_NO_THREADS
    (void)aFolders, (void)nSeeds, (void)nRules, (void)nThreads, (void)strLog;
    return false;
#else
    // The thread stays joinable after Run has returned, so one keeper starts at most once. Run
    // relies on the list having a first folder.
    if (m_thread.joinable() || aFolders.empty())
        return false;
    m_strLog = strLog;
    // Set before the thread exists: set afterwards, it could overwrite the false of a Run that had
    // already finished, and IsPending would stay true.
    m_bBusy = true;
    try
    {
        m_thread = std::thread(&CKaltoTableKeeper::Run, this, aFolders, nSeeds, nRules, nThreads);
    }
    catch (const std::system_error &)
    {
        m_bBusy = false;
        return false;
    }
    return true;
#endif
}

bool CKaltoTableKeeper::IsPending()
{
    // Under the lock: the thread hands its tables over before it stops being busy.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bBusy.load() || m_pReady;
}

std::unique_ptr<CKaltoTables> CKaltoTableKeeper::TakeTables()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The move leaves the member null, so a second call returns null until Hand is called again.
    return std::move(m_pReady);
}

void CKaltoTableKeeper::Hand(std::unique_ptr<CKaltoTables> pTables)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tables not taken yet give way to larger ones.
    m_pReady = std::move(pTables);
}

void CKaltoTableKeeper::Log(const wchar_t *szFormat, ...) const
{
    wchar_t szText[1024];
    va_list args;
    va_start(args, szFormat);
    if (vswprintf(szText, 1024, szFormat, args) < 0)
        szText[1023] = 0;
    va_end(args);
    // The text goes in as an argument, so a percent sign in a path is not taken for a format.
    LogMessage(m_strLog.c_str(), 1, L"%ls", szText);
}

void CKaltoTableKeeper::Run(std::vector<std::string> aFolders, int nSeeds, int nRules, int nThreads)
{
#ifndef KALTO_NO_THREADS
    // The frames and the expert's search go first; the threads of the build inherit this.
    setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), 10);
#endif
    const std::wstring strRules = PlatformFromUtf8(KaltoRulesName(nRules));
    // The largest of every folder's sound tables; a damaged file is passed over for the next.
    std::unique_ptr<CKaltoTables> pRead;
    std::vector<std::string> aPassedOver;
    for (const std::string &strFolder : aFolders)
    {
        std::unique_ptr<CKaltoTables> pFolder(new CKaltoTables());
        // Once stopping, the remaining folders are not read. On equal sizes the earlier folder
        // wins: of 8, 10 and 10 seeds, the second is kept.
        if (!m_bStop && pFolder->ReadLargest(strFolder, &aPassedOver, nRules) &&
            (!pRead || pFolder->Seeds() > pRead->Seeds()))
            pRead = std::move(pFolder);
    }
    for (const std::string &strWhy : aPassedOver)
        Log(L"# CKaltoTableKeeper passed over %ls\n", PlatformFromUtf8(strWhy.c_str()).c_str());
    // Taken now because Hand moves pRead away; -1 means nothing was read.
    const int nHave = pRead ? pRead->Seeds() : -1;
    if (pRead)
    {
        Log(L"# CKaltoTableKeeper endgame tables of %d seeds read (%ls rules)\n", nHave, strRules.c_str());
        Hand(std::move(pRead));
    }
    if (nSeeds <= 0 || nHave >= nSeeds || m_bStop)
    {
        m_bBusy = false;
        return;
    }

    Log(L"# CKaltoTableKeeper building the endgame tables of %d seeds (%ls rules) on %d threads\n", nSeeds, strRules.c_str(),
        nThreads);
    const auto start = std::chrono::steady_clock::now();
    m_nPercent = 0;
    std::unique_ptr<CKaltoTables> pBuilt(new CKaltoTables());
    SKaltoTablesControl control;
    control.pStop = &m_bStop;
    control.pPercent = &m_nPercent;
    std::string strError;
    std::thread progress;
    bool bBuilt = false;
    {
        // The log hears of the build every quarter.
        std::atomic<bool> bDone{ false };
        progress = std::thread([&] {
            int nLogged = 0;
            while (!bDone)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const int nPercent = m_nPercent.load();
                // Compares whole quarters: at 57 after 25 was logged, 2 > 1 logs 50. A jump from
                // 20 to 80 logs only 75.
                if (nPercent / 25 > nLogged / 25 && nPercent < 100)
                {
                    nLogged = nPercent / 25 * 25;
                    Log(L"# CKaltoTableKeeper endgame tables %d%% built\n", nLogged);
                }
            }
        });
        bBuilt = pBuilt->Build(nSeeds, nThreads, nullptr, strError, nRules, control);
        // Must precede the join, since the progress loop ends only on this flag.
        bDone = true;
        progress.join();
    }
    m_nPercent = -1;
    if (!bBuilt)
    {
        if (m_bStop)
            Log(L"# CKaltoTableKeeper the build of the endgame tables of %d seeds stopped with the game; it starts "
                L"again when the expert next plays\n",
                nSeeds);
        else
            Log(L"# CKaltoTableKeeper no endgame tables of %d seeds: %ls\n", nSeeds,
                PlatformFromUtf8(strError.c_str()).c_str());
        m_bBusy = false;
        return;
    }
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string strPath = aFolders.front() + CKaltoTables::DefaultName(nSeeds, nRules);
    if (pBuilt->Write(strPath, strError))
        Log(L"# CKaltoTableKeeper endgame tables of %d seeds built in %.1f s, kept in \"%ls\"\n", nSeeds, dSeconds,
            PlatformFromUtf8(strPath.c_str()).c_str());
    else
        Log(L"# CKaltoTableKeeper endgame tables of %d seeds built in %.1f s but not kept: %ls\n", nSeeds, dSeconds,
            PlatformFromUtf8(strError.c_str()).c_str());
    // Handed over even when the write failed: the tables then serve this run only.
    Hand(std::move(pBuilt));
    m_bBusy = false;
}
