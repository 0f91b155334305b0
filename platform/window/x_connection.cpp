#include "platform/window/x_connection.hpp"

#include <dlfcn.h>
#include <poll.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace dplane::platform::window {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
using Flush = decltype(&XFlush);
using EventsQueued = decltype(&XEventsQueued);
}  // namespace
#endif

XConnection XConnection::of(const SdlApi& sdl, SDL_Window* window) {
    XConnection c;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || sdl.GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return c;
    // Without SDL's Xlib to call, the wait stays SDL's own.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!xlib) return c;
    c.flush_ = reinterpret_cast<AnyFunction>(dlsym(xlib, "XFlush"));
    c.queued_ = reinterpret_cast<AnyFunction>(dlsym(xlib, "XEventsQueued"));
    // That reference was ours alone; SDL's keeps the library loaded.
    dlclose(xlib);
    if (!c.flush_ || !c.queued_) return XConnection{};
    c.display_ = info.info.x11.display;
    c.fd_ = ConnectionNumber(info.info.x11.display);
#else
    (void)sdl;
    (void)window;
#endif
    return c;
}

void XConnection::wait(int timeout_ms) const {
#if defined(SDL_VIDEO_DRIVER_X11)
    auto* dpy = static_cast<Display*>(display_);
    if (!dpy) return;
    // Requests SDL has queued (a title, a size) go out before the sleep.
    reinterpret_cast<Flush>(flush_)(dpy);
    if (reinterpret_cast<EventsQueued>(queued_)(dpy, QueuedAlready) > 0) return;
    pollfd p{fd_, POLLIN, 0};
    poll(&p, 1, timeout_ms < 0 ? -1 : timeout_ms);
#else
    (void)timeout_ms;
#endif
}

}  // namespace dplane::platform::window
