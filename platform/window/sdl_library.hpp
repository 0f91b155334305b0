#pragma once
// SDL2 opened at run time rather than linked: a program started in a
// terminal or headless then never loads it, nor the sound, Wayland, codec
// and D-Bus libraries that come with it. SDL's own header gives the types.
#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

namespace dplane::platform::window {

// Every SDL function the window calls; each member is named as the function
// without its prefix (SDL_BlitSurface is a macro of SDL_UpperBlit).
#define DPLANE_SDL_FUNCTIONS(F)   \
    F(CreateRGBSurfaceWithFormat) \
    F(CreateWindow)               \
    F(DestroyWindow)              \
    F(EventState)                 \
    F(FreeSurface)                \
    F(GetCurrentVideoDriver)      \
    F(GetDisplayBounds)           \
    F(GetDisplayUsableBounds)     \
    F(GetError)                   \
    F(GetPerformanceCounter)      \
    F(GetPerformanceFrequency)    \
    F(GetTicks64)                 \
    F(GetWindowFlags)             \
    F(GetWindowSize)              \
    F(GetWindowSurface)           \
    F(GetWindowWMInfo)            \
    F(InitSubSystem)              \
    F(LockSurface)                \
    F(PeepEvents)                 \
    F(PumpEvents)                 \
    F(Quit)                       \
    F(QuitSubSystem)              \
    F(SetHint)                    \
    F(SetWindowFullscreen)        \
    F(SetWindowMinimumSize)       \
    F(SetWindowSize)              \
    F(StopTextInput)              \
    F(UnlockSurface)              \
    F(UpdateWindowSurfaceRects)   \
    F(UpperBlit)                  \
    F(WaitEvent)                  \
    F(WaitEventTimeout)           \
    F(WasInit)

struct SdlApi {
// A declaration, where parentheses round the name cannot go.
#define DPLANE_SDL_MEMBER(name) \
    decltype(&::SDL_##name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
    DPLANE_SDL_FUNCTIONS(DPLANE_SDL_MEMBER)
#undef DPLANE_SDL_MEMBER
};

// One shared library opened with its functions found. It stays mapped after
// the object goes (SDL may leave threads of its helpers running).
class SdlLibrary {
  public:
    // Opens `file` (a name the dynamic loader looks up, or a path).
    explicit SdlLibrary(const char* file);
    ~SdlLibrary();
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;

    // Null when the library or one of its functions is missing.
    const SdlApi* api() const { return ok_ ? &api_ : nullptr; }
    // Why api() is null, in one line.
    const std::string& error() const { return error_; }

  private:
    void* handle_ = nullptr;
    SdlApi api_{};
    bool ok_ = false;
    std::string error_;
};

// The system's SDL 2 (the soname of Debian's libsdl2-2.0-0), opened on the
// first call and kept for the rest of the run.
inline constexpr const char* SYSTEM_SDL = "libSDL2-2.0.so.0";
const SdlLibrary& system_sdl();

}  // namespace dplane::platform::window
