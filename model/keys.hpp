#pragma once
// Key events as the program sees them: the PC scan code and the ASCII code
// (0 for keys without a character). The codes are data that screens and
// bookkeeping alike compare against, so they live below the display layer.
#include <cstdint>

namespace dplane {

// A key press; both codes 0 means no key.
struct KeyEvent {
    int32_t scan = 0;
    int32_t ascii = 0;
    constexpr bool is(int32_t want_scan, int32_t want_ascii) const {
        return scan == want_scan && ascii == want_ascii;
    }
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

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
