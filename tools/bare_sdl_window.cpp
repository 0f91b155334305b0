// What a window with one frame costs SDL alone: the yardstick for the
// program's start-up in a window (see window_first_frame.cpp).
//   g++ -O2 tools/bare_sdl_window.cpp -o bare_sdl_window $(pkg-config --cflags --libs sdl2)
#include <SDL.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const int w = argc > 1 ? std::atoi(argv[1]) : 640, h = argc > 2 ? std::atoi(argv[2]) : 480;
    // The window's own pixels, as the program has them on X: no GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* win = SDL_CreateWindow("DPLANE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       w > 0 ? w : 640, h > 0 ? h : 480, 0);
    // The frame, again whenever the X server asks for it: what the server
    // shows before the window is mapped is lost.
    auto frame = [win] {
        SDL_Surface* s = SDL_GetWindowSurface(win);
        if (!s) return false;
        SDL_FillRect(s, nullptr, 0xFFFFFF);
        return SDL_UpdateWindowSurface(win) == 0;
    };
    if (!win || !frame()) return 1;
    for (SDL_Event e; SDL_WaitEvent(&e) && e.type != SDL_QUIT;)
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) frame();
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
