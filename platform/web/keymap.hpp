#pragma once
// Keys of a browser's keydown events, by the physical position the event's
// `code` names, as the window maps them: the scan code and US-layout
// character of where the key sits, whatever layout is active. The event's
// `key` only tells the keypad's digits from its cursor keys, as the browser
// has already applied Num Lock to it.
#include <optional>
#include <string_view>

#include "platform/driver.hpp"

namespace dplane::platform::web {

struct Modifiers {
    bool shift = false, ctrl = false, alt = false, caps_lock = false;
};

// The key event of a keydown, or nothing for keys the program never sees
// (modifiers alone, locks, F11 and F12, which the browser keeps).
std::optional<KeyEvent> map_key(std::string_view code, std::string_view key, Modifiers mods);

// Blinking at the rates of the old adapters, as in the window: characters
// for 16 frames of a 70 Hz display on and 16 off, the cursor twice as fast.
struct BlinkPhase {
    bool text_on = true, cursor_on = true;
    friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};
BlinkPhase blink_phase(long long ms);
// The first millisecond after ms at which what blinks changes; -1 for none.
long long next_blink_change(long long ms, bool text_blinks, bool cursor_blinks);

}  // namespace dplane::platform::web
