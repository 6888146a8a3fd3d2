// One copy of the game at a time: an advisory lock on a file beside the stored files, held for
// the rest of the process. The system releases it when the process ends, however it ends, so a
// lock file left by a killed copy never blocks the next start.
#pragma once
#include <string>

enum EPlatformLock
{
    PLATFORM_LOCK_TAKEN,  // this process holds the lock now
    PLATFORM_LOCK_HELD,   // another process holds it (*pnHolder: its process id, 0 when unknown)
    PLATFORM_LOCK_FAILED, // no lock could be taken (*pstrWhy says why); nothing is known of others
};

// Takes the lock on the file at szPath, making it when it is missing; a holder writes its
// process id into it. Only a regular file is locked: a link, FIFO or folder there is refused.
EPlatformLock PlatformLockFile(const char *szPath, long *pnHolder, std::string *pstrWhy);

// Asks the window system to bring the windows of process nPid to the front; false when there
// is no window system or the process shows no window.
bool PlatformRaiseProcessWindows(long nPid);
