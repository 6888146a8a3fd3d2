// The single-instance lock (flock on a file of our own) and raising the other copy's window
// through the window manager (_NET_ACTIVE_WINDOW on the windows whose _NET_WM_PID is its id).
// Not implemented: raising on Wayland without X11, and on the headless backend (no windows).
#include "platform/PlatformLock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef __EMSCRIPTEN__
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace
{
int g_nLockFile = -1; // kept open, and so locked, until the process ends

long ReadHolder(int nFile)
{
    char szText[32] = {};
    ssize_t n = pread(nFile, szText, sizeof(szText) - 1, 0);
    if (n <= 0)
        return 0;
    char *pEnd = nullptr;
    long nPid = strtol(szText, &pEnd, 10);
    return (pEnd != szText && nPid > 0) ? nPid : 0;
}

#ifndef __EMSCRIPTEN__
unsigned long WindowPid(Display *pDisplay, Window window, Atom atomPid)
{
    Atom type = None;
    int nFormat = 0;
    unsigned long nItems = 0, nAfter = 0;
    unsigned char *pData = nullptr;
    unsigned long nPid = 0;
    if (XGetWindowProperty(pDisplay, window, atomPid, 0, 1, False, XA_CARDINAL, &type, &nFormat, &nItems, &nAfter,
                           &pData) == Success &&
        pData && type == XA_CARDINAL && nFormat == 32 && nItems == 1)
        nPid = *reinterpret_cast<unsigned long *>(pData);
    if (pData)
        XFree(pData);
    return nPid;
}
#endif
} // namespace

EPlatformLock PlatformLockFile(const char *szPath, long *pnHolder, std::string *pstrWhy)
{
    if (pnHolder)
        *pnHolder = 0;
    if (g_nLockFile >= 0)
        return PLATFORM_LOCK_TAKEN;
    int nFile = open(szPath, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (nFile < 0)
    {
        if (pstrWhy)
            *pstrWhy = std::string(szPath) + ": " + strerror(errno);
        return PLATFORM_LOCK_FAILED;
    }
    struct stat st = {};
    if (fstat(nFile, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(nFile);
        if (pstrWhy)
            *pstrWhy = std::string(szPath) + ": not a regular file";
        return PLATFORM_LOCK_FAILED;
    }
    if (flock(nFile, LOCK_EX | LOCK_NB) != 0)
    {
        int nError = errno;
        if (nError == EWOULDBLOCK)
        {
            if (pnHolder)
                *pnHolder = ReadHolder(nFile);
            close(nFile);
            return PLATFORM_LOCK_HELD;
        }
        close(nFile);
        if (pstrWhy)
            *pstrWhy = std::string(szPath) + ": " + strerror(nError);
        return PLATFORM_LOCK_FAILED;
    }
    // Who holds it, for a second copy that wants to raise this one's window.
    char szPid[32];
    int nLength = snprintf(szPid, sizeof(szPid), "%ld\n", (long)getpid());
    if (ftruncate(nFile, 0) != 0 || pwrite(nFile, szPid, (size_t)nLength, 0) != nLength)
    {
        // The lock holds all the same; only the raising of this window is lost.
    }
    g_nLockFile = nFile;
    return PLATFORM_LOCK_TAKEN;
}

bool PlatformRaiseProcessWindows(long nPid)
{
#ifdef __EMSCRIPTEN__
    // A page has no other windows to raise.
    return false;
#else
    if (nPid <= 0 || !getenv("DISPLAY"))
        return false;
    Display *pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return false;
    Window root = DefaultRootWindow(pDisplay);
    Atom atomList = XInternAtom(pDisplay, "_NET_CLIENT_LIST", True);
    Atom atomPid = XInternAtom(pDisplay, "_NET_WM_PID", True);
    Atom atomActive = XInternAtom(pDisplay, "_NET_ACTIVE_WINDOW", False);
    bool bRaised = false;
    Atom type = None;
    int nFormat = 0;
    unsigned long nItems = 0, nAfter = 0;
    unsigned char *pData = nullptr;
    if (atomList != None && atomPid != None &&
        XGetWindowProperty(pDisplay, root, atomList, 0, 4096, False, XA_WINDOW, &type, &nFormat, &nItems, &nAfter,
                           &pData) == Success &&
        pData && type == XA_WINDOW && nFormat == 32)
    {
        const Window *aWindows = reinterpret_cast<const Window *>(pData);
        for (unsigned long i = 0; i < nItems; ++i)
        {
            if (WindowPid(pDisplay, aWindows[i], atomPid) != (unsigned long)nPid)
                continue;
            // Source 2: a request on the user's behalf, which window managers honour.
            XEvent event = {};
            event.xclient.type = ClientMessage;
            event.xclient.window = aWindows[i];
            event.xclient.message_type = atomActive;
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2;
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(pDisplay, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
            XMapRaised(pDisplay, aWindows[i]);
            bRaised = true;
        }
    }
    if (pData)
        XFree(pData);
    XCloseDisplay(pDisplay);
    return bRaised;
#endif
}
