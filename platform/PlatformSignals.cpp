// The signals that ask a program to end (SIGTERM from a logout or kill, SIGINT from Ctrl+C,
// SIGHUP when the terminal goes): caught while the game runs and turned into the window
// manager's close by the message queue, so the normal shutdown saves the game. A second one
// ends the program at once, as if nothing had been caught; so does one that arrives during the
// start, before the message queue is first asked: nothing is there to save yet, and a start held
// up in a call would only begin that call again.
#include <csignal>

#include "platform/PlatformInternal.h"

namespace
{
const int g_anSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int SIGNAL_COUNT = sizeof(g_anSignals) / sizeof(g_anSignals[0]);
struct sigaction g_aOld[SIGNAL_COUNT];
bool g_bCaught = false;
volatile sig_atomic_t g_nPending = 0;
volatile sig_atomic_t g_nReceived = 0;
volatile sig_atomic_t g_bLoopRunning = 0;

void OnEndSignal(int nSignal)
{
    if (!g_bLoopRunning)
    {
        // The action is the default again (SA_RESETHAND): the signal ends the program.
        raise(nSignal);
        return;
    }
    g_nPending = nSignal;
    g_nReceived = nSignal;
}
} // namespace

void PlatformCatchEndSignals(bool bCatch)
{
    if (bCatch == g_bCaught)
        return;
    if (bCatch)
    {
        g_nPending = 0;
        g_nReceived = 0;
        g_bLoopRunning = 0;
        struct sigaction sa = {};
        sa.sa_handler = OnEndSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND | SA_RESTART;
        for (int i = 0; i < SIGNAL_COUNT; ++i)
            sigaction(g_anSignals[i], &sa, &g_aOld[i]);
    }
    else
        for (int i = 0; i < SIGNAL_COUNT; ++i)
            sigaction(g_anSignals[i], &g_aOld[i], nullptr);
    g_bCaught = bCatch;
}

int PlatformEndSignalReceived() { return g_nReceived; }

bool PlatformTakeEndSignal()
{
    g_bLoopRunning = 1;
    if (!g_nPending)
        return false;
    g_nPending = 0;
    return true;
}
