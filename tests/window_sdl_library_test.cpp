// SDL opened at run time: every function the window calls is found in the
// system's library, and is the very function a program linked with SDL
// calls; a missing library or a library without them gives the reason.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/window/sdl_library.hpp"

using dplane::platform::window::SdlLibrary;
using dplane::platform::window::system_sdl;

TEST(SdlLibrary, FindsEveryFunctionOfTheSystemsSdl) {
    const SdlLibrary& sdl = system_sdl();
    ASSERT_NE(sdl.api(), nullptr) << sdl.error();
    // This test links SDL itself, so its addresses are the oracle.
#define DPLANE_SDL_SAME(name) EXPECT_EQ(sdl.api()->name, &::SDL_##name) << #name;
    DPLANE_SDL_FUNCTIONS(DPLANE_SDL_SAME)
#undef DPLANE_SDL_SAME
    EXPECT_EQ(&system_sdl(), &sdl);  // opened once
}

TEST(SdlLibrary, SaysWhyWhenItCannotBeUsed) {
    const struct {
        const char* file;
        std::string says;
    } cases[] = {
        {"libdplane-no-such-library.so.0", "libdplane-no-such-library.so.0"},
        // A library that is there but is no SDL: the first function missing.
        {"libz.so.1", "SDL_CreateRGBSurfaceWithFormat is missing"},
    };
    for (const auto& c : cases) {
        const SdlLibrary lib(c.file);
        EXPECT_EQ(lib.api(), nullptr) << c.file;
        EXPECT_NE(lib.error().find(c.says), std::string::npos) << c.file << ": " << lib.error();
    }
}
