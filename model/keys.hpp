#pragma once
// Key events as the program sees them: the PC scan code and the ASCII code
// (0 for keys without a character). The codes are data that screens and
// bookkeeping alike compare against, so they live below the display layer.
#include <cstdint>

namespace dplane {

// What the mouse did (Nothing: the event is a key; not None, which X11
// headers take for a macro). A double click comes as the second of two clicks,
// after a Click of its own; a drag (right button) is told when the button is
// let go.
enum class Mouse : uint8_t { Nothing, Click, DoubleClick, WheelUp, WheelDown, Drag };

// A key press, or a mouse event. A mouse event has both codes 0, so that no
// wait for a key takes it for one: it never counts as the "any key" that
// leaves a graph or a notice. Both codes 0 and no mouse means no event.
struct KeyEvent {
    int32_t scan = 0;
    int32_t ascii = 0;
    Mouse mouse = Mouse::Nothing;
    // The pointer in pixels of the screen shown (a text screen's 640 x 400:
    // the cell's 8 x 16 box); for a drag where it ended, (x0, y0) where it
    // began.
    int32_t x = 0, y = 0, x0 = 0, y0 = 0;
    bool is_mouse() const { return mouse != Mouse::Nothing; }
    constexpr bool is(int32_t want_scan, int32_t want_ascii) const {
        return scan == want_scan && ascii == want_ascii;
    }
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// A key alone, as the waits for a key give it: the two codes, which a
// screen may take apart (auto [scan, ascii] = ...).
struct Key {
    int32_t scan = 0;
    int32_t ascii = 0;
    constexpr bool is(int32_t want_scan, int32_t want_ascii) const {
        return scan == want_scan && ascii == want_ascii;
    }
    constexpr operator KeyEvent() const {  // a key is an event
        KeyEvent ev;
        ev.scan = scan;
        ev.ascii = ascii;
        return ev;
    }
};

inline KeyEvent mouse_event(Mouse what, int32_t x, int32_t y) {
    KeyEvent ev;
    ev.mouse = what;
    ev.x = ev.x0 = x;
    ev.y = ev.y0 = y;
    return ev;
}

// Scan codes the program tests.
namespace key {
inline constexpr int32_t ESC = 1, ENTER = 28, BACKSPACE = 14, SPACE = 57;
inline constexpr int32_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66,
                         F9 = 67, F10 = 68;
inline constexpr int32_t HOME = 71, UP = 72, PGUP = 73, LEFT = 75, RIGHT = 77, END = 79, DOWN = 80,
                         PGDN = 81;
inline constexpr int32_t E = 18, ALT_X = 45;      // E for the exponent; X with Alt ends the program
inline constexpr int32_t Y = 21, S = 31, N = 49;  // the answers Y and N, S to save
inline constexpr int32_t Q = 16, P = 25, A = 30, C = 46;  // the calculator's letters
inline constexpr int32_t DIGIT_1 = 2, DIGIT_0 = 11;       // the main row's 1..9, then 0
inline constexpr int32_t KP5 = 76;                        // the keypad's centre
}  // namespace key

// ASCII codes that come with those keys.
namespace asc {
inline constexpr int32_t NONE = 0, BACKSPACE = 8, ENTER = 13, ESC = 27;
}  // namespace asc

}  // namespace dplane
