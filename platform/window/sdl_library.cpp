/*
 * Opens the SDL library and fills the function table by name; the table counts as usable only if
 * every lookup succeeded.
 */
#include "platform/window/sdl_library.hpp"

#include <dlfcn.h>

#include <type_traits>

namespace dplane::platform::window {

namespace {

std::string last_dl_error(const char* fallback) {
    const char* e = dlerror();
    return e ? e : fallback;
}

}  // namespace

SdlLibrary::SdlLibrary(const char* file) {
    // Clears any older error, so that a message read after dlopen belongs to this call.
    dlerror();
    handle_ = dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) {
        error_ = last_dl_error("cannot be opened");
        return;
    }
    auto find = [this](auto& fn, const char* name) {
        // The first missing function stops further lookups, so error_ keeps its name.
        if (!error_.empty()) return;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle_, name));
        if (!fn) error_ = std::string(name) + " is missing from the SDL library";
    };
#define DPLANE_SDL_FIND(name) find(api_.name, "SDL_" #name);
    DPLANE_SDL_FUNCTIONS(DPLANE_SDL_FIND)
#undef DPLANE_SDL_FIND
    ok_ = error_.empty();
}

SdlLibrary::~SdlLibrary() {
    // The handle is also open when only a function was missing.
    if (handle_) dlclose(handle_);
}

const SdlLibrary& system_sdl() {
    // Opened once, never changed after.
    static const SdlLibrary sdl(SYSTEM_SDL);
    return sdl;
}

}  // namespace dplane::platform::window
