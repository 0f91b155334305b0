#pragma once
// Keys from physical positions: a key gives the scan code and the US-layout
// character of where it sits, whatever layout the desktop has active, the
// way a PC keyboard BIOS reports it. The program's command letters (E, Q, P,
// A, C, Y) and digits thus work under a Russian layout too.
#include <SDL_scancode.h>

#include <optional>

#include "platform/driver.hpp"

namespace dplane::platform::window {

struct Modifiers {
    bool shift = false, ctrl = false, alt = false;
    bool caps_lock = false, num_lock = false;
};

// The key event of a key press, or nothing for keys the program never sees
// (modifiers alone, locks, keys without a PC equivalent).
std::optional<KeyEvent> map_key(SDL_Scancode sc, Modifiers mods);

// Keys the window keeps for itself instead of handing them to the program.
enum class WindowAction { None, ToggleFullscreen, Screenshot };
WindowAction window_action(SDL_Scancode sc, Modifiers mods);

}  // namespace dplane::platform::window
