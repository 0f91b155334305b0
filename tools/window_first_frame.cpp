// Start-up time of a program in a window: from starting it to the first
// picture in its window (a top-level window named DPLANE with any pixel not
// black), on the X server of DISPLAY. Prints milliseconds, or -1 after 5 s.
//   g++ -O2 tools/window_first_frame.cpp -o window_first_frame -lX11
//   DISPLAY=:1 ./window_first_frame build/app/dplane --display=window
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// A window may go between listing it and reading it; that is no failure.
int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

bool painted(Display* d) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return false;
    bool got = false;
    for (unsigned i = 0; i < n && !got; ++i) {
        char* name = nullptr;
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable &&
            XFetchName(d, kids[i], &name) && name && std::strcmp(name, "DPLANE") == 0) {
            if (XImage* im = XGetImage(d, kids[i], 0, 0, unsigned(a.width), unsigned(a.height),
                                       AllPlanes, ZPixmap)) {
                for (int y = 0; y < a.height && !got; y += 2)
                    for (int x = 0; x < a.width && !got; x += 2) got = XGetPixel(im, x, y) != 0;
                XDestroyImage(im);
            }
        }
        if (name) XFree(name);
    }
    if (kids) XFree(kids);
    return got;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_first_frame PROGRAM [ARG...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    XSetErrorHandler(ignore_errors);
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    double ms = -1;
    while (Clock::now() - t0 < std::chrono::seconds(5)) {
        if (painted(d)) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            break;
        }
        usleep(200);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::printf("%.1f\n", ms);
    XCloseDisplay(d);
    return ms < 0;
}
