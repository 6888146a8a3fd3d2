// The X library ends the process on any protocol error it has no handler for. A window that
// someone else destroys (xdotool windowclose, a crashing window manager) makes every later
// request on it fail with BadWindow or BadDrawable, from SDL and from Mesa alike. While the
// windowed backend runs, such errors are noted (the window is gone, the game then ends through
// its normal shutdown) and other errors go to the handler that was there before.
#include <algorithm>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <SDL2/SDL_syswm.h>

#include "platform/PlatformInternal.h"

namespace
{
XErrorHandler g_pfnPrevious = nullptr;
bool g_bCatching = false;
std::vector<unsigned long> g_aGone;

int OnXError(Display *pDisplay, XErrorEvent *pEvent)
{
    if (pEvent->error_code == BadWindow || pEvent->error_code == BadDrawable)
    {
        PlatformX11NoteGone(pEvent->resourceid);
        return 0;
    }
    // Once a window is gone, the requests that still name it fail in more ways (a graphics
    // context or an image on it): none of them matters any more.
    if (!g_aGone.empty())
        return 0;
    return g_pfnPrevious ? g_pfnPrevious(pDisplay, pEvent) : 0;
}
} // namespace

void PlatformX11CatchErrors()
{
    if (g_bCatching)
        return;
    g_aGone.clear();
    g_pfnPrevious = XSetErrorHandler(OnXError);
    g_bCatching = true;
}

void PlatformX11ReleaseErrors()
{
    if (!g_bCatching)
        return;
    XSetErrorHandler(g_pfnPrevious);
    g_pfnPrevious = nullptr;
    g_bCatching = false;
    g_aGone.clear();
}

bool PlatformX11WindowGone(unsigned long nWindow)
{
    return nWindow && std::find(g_aGone.begin(), g_aGone.end(), nWindow) != g_aGone.end();
}

void PlatformX11NoteGone(unsigned long nWindow)
{
    if (nWindow && !PlatformX11WindowGone(nWindow))
        g_aGone.push_back(nWindow);
}

unsigned long PlatformX11DestroyedWindow(const void *pSysWmMsg)
{
    const SDL_SysWMmsg *pMsg = static_cast<const SDL_SysWMmsg *>(pSysWmMsg);
    if (!pMsg || pMsg->subsystem != SDL_SYSWM_X11 || pMsg->msg.x11.event.type != DestroyNotify)
        return 0;
    return pMsg->msg.x11.event.xdestroywindow.window;
}
