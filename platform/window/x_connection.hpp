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

  private:
    void* display_ = nullptr;
    int fd_ = -1;
    // XFlush and XEventsQueued, from the Xlib SDL has loaded (the program
    // links no X); cast back to their own types where they are called.
    using AnyFunction = void (*)();
    AnyFunction flush_ = nullptr, queued_ = nullptr;
};

}  // namespace dplane::platform::window
