#include "platform/window/x_connection.hpp"

#include <SDL_syswm.h>
#include <poll.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace dplane::platform::window {

XConnection XConnection::of(SDL_Window* window) {
    XConnection c;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        c.display_ = info.info.x11.display;
        c.fd_ = ConnectionNumber(info.info.x11.display);
        c.window_ = info.info.x11.window;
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
    if (XEventsQueued(dpy, QueuedAlready) > 0) return;
    pollfd p{fd_, POLLIN, 0};
    poll(&p, 1, timeout_ms < 0 ? -1 : timeout_ms);
#else
    (void)timeout_ms;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The first long of a window property of a type, or none.
bool property_window(Display* dpy, Window w, Atom prop, Window& out) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok = XGetWindowProperty(dpy, w, prop, 0, 1, False, XA_WINDOW, &type, &format, &n,
                                       &after, &data) == Success &&
                    type == XA_WINDOW && format == 32 && n == 1 && data;
    if (ok) out = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return ok;
}

}  // namespace
#endif

bool XConnection::full_screen_offered() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    auto* dpy = static_cast<Display*>(display_);
    if (!dpy) return true;  // not X: the platform's own rules
    const Window root = DefaultRootWindow(dpy);
    // A running manager names a window of its own on the root, which names
    // itself again.
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Window wm = 0, again = 0;
    if (!property_window(dpy, root, check, wm) || !property_window(dpy, wm, check, again) ||
        again != wm)
        return false;
    const Atom supported = XInternAtom(dpy, "_NET_SUPPORTED", False);
    const Atom wanted = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &n,
                           &after, &data) == Success &&
        type == XA_ATOM && format == 32 && data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < n && !found; ++i) found = atoms[i] == wanted;
    }
    if (data) XFree(data);
    return found;
#else
    return true;
#endif
}

bool XConnection::window_size(int& w, int& h) const {
#if defined(SDL_VIDEO_DRIVER_X11)
    auto* dpy = static_cast<Display*>(display_);
    if (!dpy || !window_) return false;
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(dpy, window_, &root, &x, &y, &width, &height, &border, &depth)) return false;
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
#else
    (void)w;
    (void)h;
    return false;
#endif
}

}  // namespace dplane::platform::window
