// The least a program must do to show one frame in an SDL window: the
// yardstick for the start-up time of the program's own window.
#include <SDL.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int WIDTH = 1280, HEIGHT = 960;
constexpr Uint8 GREY = 0xAA;  // any colour but black

struct Video {
    bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    ~Video() {
        if (up) SDL_Quit();
    }
};
struct DestroyWindow {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};

int fail() {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
}

}  // namespace

int main(int, char**) {
    // The window's pixels go to the X server as the program's own do, with
    // no GL texture between.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const Video video;
    if (!video.up) return fail();
    const std::unique_ptr<SDL_Window, DestroyWindow> w(
        SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WIDTH, HEIGHT, 0));
    SDL_Surface* s = w ? SDL_GetWindowSurface(w.get()) : nullptr;
    if (!s) return fail();
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, GREY, GREY, GREY));
    SDL_UpdateWindowSurface(w.get());
    // Shown until the window is closed or the program is ended.
    for (SDL_Event e; SDL_WaitEvent(&e) && e.type != SDL_QUIT;) {
    }
    return 0;
}
