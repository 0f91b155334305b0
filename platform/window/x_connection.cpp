/*
 * Takes the X display and its socket from an SDL window and sleeps in poll on that socket, or does
 * nothing in a build without X11.
 */
#include "platform/window/x_connection.hpp"

#include <SDL_syswm.h>
#include <poll.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace dplane::platform::window {

XConnection XConnection::of(SDL_Window* window) {
    XConnection c;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL checks this version before it fills info in, so it is set first.
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        c.display_ = info.info.x11.display;
        c.fd_ = ConnectionNumber(info.info.x11.display);
    }
#else
    (void)window;
#endif
    return c;
}

void XConnection::wait(int timeout_ms) const {
#if defined(SDL_VIDEO_DRIVER_X11)
    auto* dpy = static_cast<Display*>(display_);
    if (!dpy) return;
    // Requests SDL has queued (a title, a size) go out before the sleep.
    XFlush(dpy);
    // poll sees only unread bytes on the socket, not events Xlib has already read.
    if (XEventsQueued(dpy, QueuedAlready) > 0) return;
    pollfd p{fd_, POLLIN, 0};
    poll(&p, 1, timeout_ms < 0 ? -1 : timeout_ms);
#else
    (void)timeout_ms;
#endif
}

}  // namespace dplane::platform::window
