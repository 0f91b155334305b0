#pragma once

#include "platform/window/sdl_library.hpp"

namespace dplane::platform::window {

// The X server connection under an SDL window, for waiting on it in one
// system call where SDL's own wait asks the server several times a key.
// Kept apart so that Xlib's macros stay out of the driver.
class XConnection {
  public:
    // Empty unless SDL shows the window through X.
    static XConnection of(const SdlApi& sdl, SDL_Window* window);

    explicit operator bool() const { return display_ != nullptr; }

    // Sleeps until the connection has something to read, a signal comes or
    // timeout_ms pass (-1: no limit); at once if Xlib already holds events
    // that SDL has not taken (a reply waited for may bring them along).
    void wait(int timeout_ms) const;

    // Whether a window manager runs that says it takes full-screen
    // requests: without one nothing would ever make the window larger.
    bool full_screen_offered() const;
    // The window's size as the server has it; false when it cannot say.
    bool window_size(int& w, int& h) const;

    // The Xlib functions called, from the copy SDL has loaded for its
    // window: the program links no X.
    struct Xlib;

  private:
    const Xlib* xlib_ = nullptr;
    void* display_ = nullptr;
    int fd_ = -1;
    unsigned long window_ = 0;
};

}  // namespace dplane::platform::window
