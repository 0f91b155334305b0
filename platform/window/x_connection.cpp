#include "platform/window/x_connection.hpp"

#include <dlfcn.h>
#include <poll.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <memory>
#include <type_traits>

namespace dplane::platform::window {

#if defined(SDL_VIDEO_DRIVER_X11)
#define DPLANE_XLIB_FUNCTIONS(F) \
    F(XEventsQueued)             \
    F(XFlush)                    \
    F(XFree)                     \
    F(XGetGeometry)              \
    F(XGetWindowProperty)        \
    F(XInternAtom)

struct XConnection::Xlib {
// A declaration, where parentheses round the name cannot go.
#define DPLANE_XLIB_MEMBER(name) \
    decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
    DPLANE_XLIB_FUNCTIONS(DPLANE_XLIB_MEMBER)
#undef DPLANE_XLIB_MEMBER
};

namespace {

// Found once, in the Xlib that SDL's X window has loaded (never loaded for
// this alone), and held so that it stays; null when it is not there.
const XConnection::Xlib* loaded_xlib() {
    static const auto xlib = []() -> std::unique_ptr<const XConnection::Xlib> {
        void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD | RTLD_NODELETE);
        if (!handle) return nullptr;
        auto x = std::make_unique<XConnection::Xlib>();
        bool all = true;
        auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            all = all && fn;
        };
#define DPLANE_XLIB_FIND(name) find(x->name, #name);
        DPLANE_XLIB_FUNCTIONS(DPLANE_XLIB_FIND)
#undef DPLANE_XLIB_FIND
        if (!all) return nullptr;
        return x;
    }();
    return xlib.get();
}

}  // namespace
#endif

XConnection XConnection::of(const SdlApi& sdl, SDL_Window* window) {
    XConnection c;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && sdl.GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        // Without Xlib to call, the wait stays SDL's own.
        c.xlib_ = loaded_xlib();
        if (!c.xlib_) return c;
        c.display_ = info.info.x11.display;
        c.fd_ = ConnectionNumber(info.info.x11.display);
        c.window_ = info.info.x11.window;
    }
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
    xlib_->XFlush(dpy);
    if (xlib_->XEventsQueued(dpy, QueuedAlready) > 0) return;
    pollfd p{fd_, POLLIN, 0};
    poll(&p, 1, timeout_ms < 0 ? -1 : timeout_ms);
#else
    (void)timeout_ms;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The first long of a window property of a type, or none.
bool property_window(const XConnection::Xlib& x, Display* dpy, Window w, Atom prop, Window& out) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok = x.XGetWindowProperty(dpy, w, prop, 0, 1, False, XA_WINDOW, &type, &format, &n,
                                         &after, &data) == Success &&
                    type == XA_WINDOW && format == 32 && n == 1 && data;
    if (ok) out = *reinterpret_cast<Window*>(data);
    if (data) x.XFree(data);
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
    const Atom check = xlib_->XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Window wm = 0, again = 0;
    if (!property_window(*xlib_, dpy, root, check, wm) ||
        !property_window(*xlib_, dpy, wm, check, again) || again != wm)
        return false;
    const Atom supported = xlib_->XInternAtom(dpy, "_NET_SUPPORTED", False);
    const Atom wanted = xlib_->XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (xlib_->XGetWindowProperty(dpy, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &n,
                                  &after, &data) == Success &&
        type == XA_ATOM && format == 32 && data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < n && !found; ++i) found = atoms[i] == wanted;
    }
    if (data) xlib_->XFree(data);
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
    if (!xlib_->XGetGeometry(dpy, window_, &root, &x, &y, &width, &height, &border, &depth))
        return false;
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
