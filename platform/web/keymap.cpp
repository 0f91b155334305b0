/*
 * Turns browser key codes and modifier states into pairs of scan code and character, and works out
 * blink phases from a millisecond count. map_key() searches three tables that have no code in
 * common, then tries a few single keys; character 0 marks a key or combination without one. The
 * blink functions keep no state: both count 70 Hz frames from time 0, so the phase and the time of
 * its next change agree.
 */
#include "platform/web/keymap.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/keys.hpp"

namespace dplane::platform::web {
namespace {

struct PcKey {
    std::string_view code;
    int32_t scan;
};
// Keys that type a character on the main block, by their positions.
constexpr std::array<PcKey, 47> kTyping{{
    {"Digit1", 2},     {"Digit2", 3},     {"Digit3", 4},       {"Digit4", 5},        {"Digit5", 6},
    {"Digit6", 7},     {"Digit7", 8},     {"Digit8", 9},       {"Digit9", 10},       {"Digit0", 11},
    {"Minus", 12},     {"Equal", 13},     {"KeyQ", 16},        {"KeyW", 17},         {"KeyE", 18},
    {"KeyR", 19},      {"KeyT", 20},      {"KeyY", 21},        {"KeyU", 22},         {"KeyI", 23},
    {"KeyO", 24},      {"KeyP", 25},      {"BracketLeft", 26}, {"BracketRight", 27}, {"KeyA", 30},
    {"KeyS", 31},      {"KeyD", 32},      {"KeyF", 33},        {"KeyG", 34},         {"KeyH", 35},
    {"KeyJ", 36},      {"KeyK", 37},      {"KeyL", 38},        {"Semicolon", 39},    {"Quote", 40},
    {"Backquote", 41}, {"Backslash", 43}, {"KeyZ", 44},        {"KeyX", 45},         {"KeyC", 46},
    {"KeyV", 47},      {"KeyB", 48},      {"KeyN", 49},        {"KeyM", 50},         {"Comma", 51},
    {"Period", 52},    {"Slash", 53},
}};

// The keypad: the digit when the browser reports one (Num Lock), else the
// cursor key at the same scan code; keypad 5 has no cursor meaning.
struct PadKey {
    std::string_view code;
    int32_t scan;
    char digit;
};
constexpr std::array<PadKey, 11> kPad{{
    {"Numpad7", 71, '7'},
    {"Numpad8", 72, '8'},
    {"Numpad9", 73, '9'},
    {"Numpad4", 75, '4'},
    {"Numpad5", 76, '5'},
    {"Numpad6", 77, '6'},
    {"Numpad1", 79, '1'},
    {"Numpad2", 80, '2'},
    {"Numpad3", 81, '3'},
    {"Numpad0", 82, '0'},
    {"NumpadDecimal", 83, '.'},
}};

// Keys without a character: scan codes plain, with Shift, Ctrl and Alt.
struct ControlKey {
    std::string_view code;
    // The code for each modifier state. Where Shift makes no difference the plain code is
    // repeated, as with Home: 71, 71, 119, 151.
    uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<ControlKey, 20> kControl{{
    {"F1", 59, 84, 94, 104},      {"F2", 60, 85, 95, 105},         {"F3", 61, 86, 96, 106},
    {"F4", 62, 87, 97, 107},      {"F5", 63, 88, 98, 108},         {"F6", 64, 89, 99, 109},
    {"F7", 65, 90, 100, 110},     {"F8", 66, 91, 101, 111},        {"F9", 67, 92, 102, 112},
    {"F10", 68, 93, 103, 113},    {"Home", 71, 71, 119, 151},      {"ArrowUp", 72, 72, 141, 152},
    {"PageUp", 73, 73, 132, 153}, {"ArrowLeft", 75, 75, 115, 155}, {"ArrowRight", 77, 77, 116, 157},
    {"End", 79, 79, 117, 159},    {"ArrowDown", 80, 80, 145, 160}, {"PageDown", 81, 81, 118, 161},
    {"Insert", 82, 82, 146, 162}, {"Delete", 83, 83, 147, 163},
}};

KeyEvent ev(int32_t scan, int32_t ascii) {
    return KeyEvent{scan, ascii};
}

}  // namespace

std::optional<KeyEvent> map_key(std::string_view code, std::string_view key, Modifiers m) {
    for (const auto& k : kControl) {
        if (k.code != code) continue;
        // Only one modifier counts: Alt before Ctrl before Shift, so Ctrl+Shift+F1 gives 94.
        return ev(m.alt ? k.alt : m.ctrl ? k.ctrl : m.shift ? k.shift : k.plain, 0);
    }
    for (const auto& k : kTyping) {
        if (k.code != code) continue;
        const KeyCaps caps = key_caps(k.scan);
        const bool letter = caps.plain >= 'a' && caps.plain <= 'z';
        if (m.alt) {
            // Alt with a letter keeps the scan code but carries no character, which tells it from
            // the letter typed alone.
            if (letter) return ev(k.scan, 0);
            // Alt with the top row gives the extended codes 120..131.
            if (k.scan >= 2 && k.scan <= 13) return ev(k.scan + 118, 0);
            return std::nullopt;
        }
        if (m.ctrl) {
            // Letters become control characters 1 to 26: Ctrl+C is 'c' - 'a' + 1 = 3.
            if (letter) return ev(k.scan, caps.plain - 'a' + 1);
            return std::nullopt;
        }
        // Shift and Caps Lock cancel each other on letters; on digits and punctuation Caps Lock
        // has no effect.
        const bool upper = letter ? (m.shift != m.caps_lock) : m.shift;
        return ev(k.scan, static_cast<unsigned char>(upper ? caps.shifted : caps.plain));
    }
    for (const auto& k : kPad) {
        if (k.code != code) continue;
        if (m.alt || m.ctrl) return std::nullopt;
        // Some layouts put a comma on the keypad's point; it is the same key.
        const bool digit =
            key.size() == 1 && ((key[0] >= '0' && key[0] <= '9') || key[0] == '.' || key[0] == ',');
        // The character comes from the table and not from the browser's key, so a reported comma
        // still gives '.'.
        if (digit) return ev(k.scan, static_cast<unsigned char>(k.digit));
        if (k.scan == 76) return std::nullopt;
        // With Num Lock off the browser names the key, such as "Home" for Numpad7, which is longer
        // than one character. The result is then 71 with character 0, the same as from the
        // separate Home key.
        return ev(k.scan, 0);
    }
    if (code == "Escape") return ev(1, 27);
    if (code == "Backspace") return m.alt ? ev(14, 0) : ev(14, m.ctrl ? 127 : 8);
    if (code == "Tab") {
        if (m.alt || m.ctrl) return std::nullopt;
        // Shift+Tab differs from Tab only in its character, 0 instead of 9.
        return ev(15, m.shift ? 0 : 9);
    }
    if (code == "Enter" || code == "NumpadEnter") return ev(28, m.ctrl ? 10 : 13);
    if (code == "Space") return ev(57, 32);
    if (code == "NumpadDivide") return ev(53, '/');
    if (code == "NumpadMultiply") return ev(55, '*');
    if (code == "NumpadSubtract") return ev(74, '-');
    if (code == "NumpadAdd") return ev(78, '+');
    return std::nullopt;
}

namespace {
constexpr long long HZ = 70;
constexpr long long CURSOR_FRAMES = 8, TEXT_FRAMES = 16;  // a half period each
long long frame_at(long long ms) {
    return ms * HZ / 1000;
}
// Rounds up, as the inverse of frame_at(), to the first millisecond that lies in the frame. Frame
// 8 starts at 115, because frame_at(114) is still 7; rounding down would wake the caller before
// the change.
long long frame_start(long long frame) {
    return (frame * 1000 + HZ - 1) / HZ;
}
}  // namespace

// Both are on at time 0, and negative times count as 0. The cursor goes off at 115 ms, the text at
// 229 ms.
BlinkPhase blink_phase(long long ms) {
    const long long f = frame_at(std::max(ms, 0LL));
    return BlinkPhase{(f / TEXT_FRAMES) % 2 == 0, (f / CURSOR_FRAMES) % 2 == 0};
}

long long next_blink_change(long long ms, bool text_blinks, bool cursor_blinks) {
    // The cursor's half period divides that of the text, so every change of the text falls on one
    // of the cursor's, and the shorter step serves both.
    const long long step = cursor_blinks ? CURSOR_FRAMES : text_blinks ? TEXT_FRAMES : 0;
    if (step == 0) return -1;
    // Goes to the next multiple of the step, so the result is later than ms even on a boundary:
    // with the cursor blinking, 100 gives 115 and 115 gives 229.
    return frame_start((frame_at(std::max(ms, 0LL)) / step + 1) * step);
}

}  // namespace dplane::platform::web
