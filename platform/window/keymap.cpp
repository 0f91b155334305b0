/*
 * Turns an SDL key press into the scan code and character pair of a PC keyboard. map_key first
 * drops the presses that window_action claims, then searches the control, typing and keypad tables
 * in turn, and a switch handles the rest. The first match decides the result, so a key belongs in
 * one place only. Nothing is kept between calls: the result depends on the key and the modifiers
 * passed in.
 */
#include "platform/window/keymap.hpp"

#include <array>
#include <cstdint>

#include "platform/keys.hpp"

namespace dplane::platform::window {
namespace {

// Keys that type a character on the main block, by their positions; the
// characters on them come with the scan code.
struct PcKey {
    SDL_Scancode sc;
    int32_t scan;
};
// The size must match the list: a spare entry would be zero-filled and so match
// SDL_SCANCODE_UNKNOWN, which is 0. Two SDL keys share scan 43 and therefore type the same
// characters.
constexpr std::array<PcKey, 48> kTyping{{
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
}};

// The keypad: with Num Lock (or Shift without it) the digit, else the
// cursor key at the same scan code. Keypad 5 has no cursor meaning.
struct PadKey {
    SDL_Scancode sc;
    uint8_t scan;
    char digit;
};
constexpr std::array<PadKey, 11> kPad{{
    {SDL_SCANCODE_KP_7, 71, '7'},
    {SDL_SCANCODE_KP_8, 72, '8'},
    {SDL_SCANCODE_KP_9, 73, '9'},
    {SDL_SCANCODE_KP_4, 75, '4'},
    {SDL_SCANCODE_KP_5, 76, '5'},
    {SDL_SCANCODE_KP_6, 77, '6'},
    {SDL_SCANCODE_KP_1, 79, '1'},
    {SDL_SCANCODE_KP_2, 80, '2'},
    {SDL_SCANCODE_KP_3, 81, '3'},
    {SDL_SCANCODE_KP_0, 82, '0'},
    {SDL_SCANCODE_KP_PERIOD, 83, '.'},
}};

// Keys without a character: scan codes plain, with Shift, Ctrl and Alt
// (0 where the BIOS reports nothing).
struct ControlKey {
    SDL_Scancode sc;
    uint8_t plain, shift, ctrl, alt;
};
// The function keys run in steps: F1 is 59, then 84, 94 and 104. The cursor keys have the same
// code with and without Shift.
constexpr std::array<ControlKey, 20> kControl{{
    {SDL_SCANCODE_F1, 59, 84, 94, 104},      {SDL_SCANCODE_F2, 60, 85, 95, 105},
    {SDL_SCANCODE_F3, 61, 86, 96, 106},      {SDL_SCANCODE_F4, 62, 87, 97, 107},
    {SDL_SCANCODE_F5, 63, 88, 98, 108},      {SDL_SCANCODE_F6, 64, 89, 99, 109},
    {SDL_SCANCODE_F7, 65, 90, 100, 110},     {SDL_SCANCODE_F8, 66, 91, 101, 111},
    {SDL_SCANCODE_F9, 67, 92, 102, 112},     {SDL_SCANCODE_F10, 68, 93, 103, 113},
    {SDL_SCANCODE_HOME, 71, 71, 119, 151},   {SDL_SCANCODE_UP, 72, 72, 141, 152},
    {SDL_SCANCODE_PAGEUP, 73, 73, 132, 153}, {SDL_SCANCODE_LEFT, 75, 75, 115, 155},
    {SDL_SCANCODE_RIGHT, 77, 77, 116, 157},  {SDL_SCANCODE_END, 79, 79, 117, 159},
    {SDL_SCANCODE_DOWN, 80, 80, 145, 160},   {SDL_SCANCODE_PAGEDOWN, 81, 81, 118, 161},
    {SDL_SCANCODE_INSERT, 82, 82, 146, 162}, {SDL_SCANCODE_DELETE, 83, 83, 147, 163},
}};

KeyEvent ev(int scan, int ascii) {
    return KeyEvent{scan, ascii};
}

}  // namespace

std::optional<KeyEvent> map_key(SDL_Scancode sc, Modifiers m) {
    // Without this check Alt+Enter would fall through to the switch and also reach the program as
    // a carriage return.
    if (window_action(sc, m) != WindowAction::None) return std::nullopt;

    for (const auto& k : kControl) {
        if (k.sc != sc) continue;
        // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift: Ctrl+Shift+F1 gives
        // 94.
        const int scan = m.alt ? k.alt : m.ctrl ? k.ctrl : m.shift ? k.shift : k.plain;
        return ev(scan, 0);
    }
    for (const auto& k : kTyping) {
        if (k.sc != sc) continue;
        const KeyCaps caps = key_caps(k.scan);
        // Decided by the unshifted character, as Caps Lock and the Ctrl codes apply to letters
        // only.
        const bool letter = caps.plain >= 'a' && caps.plain <= 'z';
        if (m.alt) {
            if (letter) return ev(k.scan, 0);
            // Alt with the top row gives the extended codes 120..131.
            if (k.scan >= 2 && k.scan <= 13) return ev(k.scan + 118, 0);
            return std::nullopt;
        }
        if (m.ctrl) {
            // Ctrl+A to Ctrl+Z become 1 to 26, so Ctrl+C gives 3 with the scan code of C.
            if (letter) return ev(k.scan, caps.plain - 'a' + 1);
            return std::nullopt;
        }
        // Shift and Caps Lock cancel out on a letter; on digits and punctuation Shift alone
        // counts.
        const bool upper = letter ? (m.shift != m.caps_lock) : m.shift;
        // The cast keeps a character above 127 from turning negative where char is signed.
        return ev(k.scan, static_cast<unsigned char>(upper ? caps.shifted : caps.plain));
    }
    for (const auto& k : kPad) {
        if (k.sc != sc) continue;
        if (m.alt || m.ctrl) return std::nullopt;
        // Exactly one of Num Lock and Shift gives the digit; both together give the cursor key, as
        // neither does.
        if (m.num_lock != m.shift) return ev(k.scan, static_cast<unsigned char>(k.digit));
        if (k.scan == key::KP5) return std::nullopt;
        // Character 0 makes this the same event as the separate cursor key: keypad 7 gives 71 and
        // 0, just like Home.
        return ev(k.scan, 0);
    }

    switch (sc) {
        case SDL_SCANCODE_ESCAPE:
            return ev(1, 27);
        case SDL_SCANCODE_BACKSPACE:
            if (m.alt) return ev(14, 0);
            return ev(14, m.ctrl ? 127 : 8);
        case SDL_SCANCODE_TAB:
            if (m.alt || m.ctrl) return std::nullopt;
            // Shift+Tab keeps scan code 15 and is told from Tab by its character, 0 instead of 9.
            return ev(15, m.shift ? 0 : 9);
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            // Alt never gets here, since window_action has already taken it with either Enter key.
            return ev(28, m.ctrl ? 10 : 13);
        case SDL_SCANCODE_SPACE:
            return ev(57, 32);
        // The keypad operators and Space ignore the modifiers. This one shares scan code 53 with
        // the main slash key.
        case SDL_SCANCODE_KP_DIVIDE:
            return ev(53, '/');
        case SDL_SCANCODE_KP_MULTIPLY:
            return ev(55, '*');
        case SDL_SCANCODE_KP_MINUS:
            return ev(74, '-');
        case SDL_SCANCODE_KP_PLUS:
            return ev(78, '+');
        default:
            return std::nullopt;
    }
}

WindowAction window_action(SDL_Scancode sc, Modifiers m) {
    if (sc == SDL_SCANCODE_F11) return WindowAction::ToggleFullscreen;
    // Other modifiers held along with Alt make no difference.
    if (m.alt && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER))
        return WindowAction::ToggleFullscreen;
    if (sc == SDL_SCANCODE_F12) return WindowAction::Screenshot;
    return WindowAction::None;
}

}  // namespace dplane::platform::window
