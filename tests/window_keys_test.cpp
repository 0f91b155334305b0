// Keys by physical position: the program's key table, with the modifiers
// and lock states that change what a key gives.
#include <gtest/gtest.h>

#include "platform/window/keymap.hpp"

namespace {
using dplane::platform::KeyEvent;
using namespace dplane::platform::window;

// One row of the key table: a physical key with the modifiers held, and what map_key must return
// for that pair.
struct Case {
    // Streamed into each failed check, because the loop over the table gives no other hint of
    // which row failed.
    const char* what;
    SDL_Scancode sc;
    Modifiers mods;
    // Empty means map_key must return nothing at all, which differs from a key event whose ascii
    // is 0.
    std::optional<KeyEvent> want;
};

// Members not named in the braces keep their defaults, so each constant states only what is held
// or locked. C++ wants designators in declaration order, so reordering the members of Modifiers
// can stop these lines from compiling.
constexpr Modifiers NONE{}, SHIFT{.shift = true}, CTRL{.ctrl = true}, ALT{.alt = true},
    CAPS{.caps_lock = true}, NUM{.num_lock = true}, SHIFT_CAPS{.shift = true, .caps_lock = true},
    SHIFT_NUM{.shift = true, .num_lock = true};

// Returns the optional type of Case::want, so rows can mix K(...) with std::nullopt. An ascii of 0
// marks a key without a character, such as K(72, 0) for Up.
std::optional<KeyEvent> K(int scan, int ascii) {
    return KeyEvent{scan, ascii};
}

// Scan and ascii are both needed to tell keys apart. Keypad 8 gives 72 in either Num Lock state,
// with '8' when it is on and 0 when it is off. Shift changes only the ascii of a letter (18, 'e'
// to 18, 'E'), but it changes the scan of F1 from 59 to 84.
const Case kCases[] = {
    {"Esc", SDL_SCANCODE_ESCAPE, NONE, K(1, 27)},
    {"Enter", SDL_SCANCODE_RETURN, NONE, K(28, 13)},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, NUM, K(28, 13)},
    {"Backspace", SDL_SCANCODE_BACKSPACE, NONE, K(14, 8)},
    {"Space", SDL_SCANCODE_SPACE, NONE, K(57, 32)},
    {"F1", SDL_SCANCODE_F1, NONE, K(59, 0)},
    {"F1 with Num Lock", SDL_SCANCODE_F1, NUM, K(59, 0)},
    {"F10", SDL_SCANCODE_F10, NONE, K(68, 0)},
    {"Shift+F1 is not F1", SDL_SCANCODE_F1, SHIFT, K(84, 0)},
    {"Alt+F1 is not F1", SDL_SCANCODE_F1, ALT, K(104, 0)},
    {"semicolon is not F1", SDL_SCANCODE_SEMICOLON, NONE, K(39, ';')},
    {"Home", SDL_SCANCODE_HOME, NONE, K(71, 0)},
    {"Up", SDL_SCANCODE_UP, NONE, K(72, 0)},
    {"PgUp", SDL_SCANCODE_PAGEUP, NONE, K(73, 0)},
    {"Left", SDL_SCANCODE_LEFT, NONE, K(75, 0)},
    {"Right", SDL_SCANCODE_RIGHT, NONE, K(77, 0)},
    {"End", SDL_SCANCODE_END, NONE, K(79, 0)},
    {"Down", SDL_SCANCODE_DOWN, NONE, K(80, 0)},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, NONE, K(81, 0)},
    {"Shift+Down stays Down", SDL_SCANCODE_DOWN, SHIFT, K(80, 0)},
    {"Ctrl+Left is its own key", SDL_SCANCODE_LEFT, CTRL, K(115, 0)},
    {"Alt+X", SDL_SCANCODE_X, ALT, K(45, 0)},
    {"Alt+X with Caps Lock", SDL_SCANCODE_X, Modifiers{.alt = true, .caps_lock = true}, K(45, 0)},
    {"Alt+Shift+X", SDL_SCANCODE_X, Modifiers{.shift = true, .alt = true}, K(45, 0)},
    {"x", SDL_SCANCODE_X, NONE, K(45, 'x')},
    {"e", SDL_SCANCODE_E, NONE, K(18, 'e')},
    {"E with Shift", SDL_SCANCODE_E, SHIFT, K(18, 'E')},
    {"E with Caps Lock", SDL_SCANCODE_E, CAPS, K(18, 'E')},
    {"e with Shift and Caps Lock", SDL_SCANCODE_E, SHIFT_CAPS, K(18, 'e')},
    {"Q", SDL_SCANCODE_Q, SHIFT, K(16, 'Q')},
    {"P", SDL_SCANCODE_P, SHIFT, K(25, 'P')},
    {"a", SDL_SCANCODE_A, NONE, K(30, 'a')},
    {"C", SDL_SCANCODE_C, SHIFT, K(46, 'C')},
    {"y", SDL_SCANCODE_Y, NONE, K(21, 'y')},
    {"Ctrl+C", SDL_SCANCODE_C, CTRL, K(46, 3)},
    {"=", SDL_SCANCODE_EQUALS, NONE, K(13, '=')},
    {"+ is Shift and =", SDL_SCANCODE_EQUALS, SHIFT, K(13, '+')},
    {"1", SDL_SCANCODE_1, NONE, K(2, '1')},
    {"9", SDL_SCANCODE_9, NONE, K(10, '9')},
    {"0", SDL_SCANCODE_0, NONE, K(11, '0')},
    {"digits ignore Caps Lock", SDL_SCANCODE_5, CAPS, K(6, '5')},
    {"Shift+1", SDL_SCANCODE_1, SHIFT, K(2, '!')},
    {"minus", SDL_SCANCODE_MINUS, NONE, K(12, '-')},
    {"period", SDL_SCANCODE_PERIOD, NONE, K(52, '.')},
    {"keypad 7 with Num Lock", SDL_SCANCODE_KP_7, NUM, K(71, '7')},
    {"keypad 8 with Num Lock", SDL_SCANCODE_KP_8, NUM, K(72, '8')},
    {"keypad 0 with Num Lock", SDL_SCANCODE_KP_0, NUM, K(82, '0')},
    {"keypad point with Num Lock", SDL_SCANCODE_KP_PERIOD, NUM, K(83, '.')},
    {"keypad 5 with Num Lock", SDL_SCANCODE_KP_5, NUM, K(76, '5')},
    {"keypad 8 without Num Lock is Up", SDL_SCANCODE_KP_8, NONE, K(72, 0)},
    {"keypad 3 without Num Lock is PgDn", SDL_SCANCODE_KP_3, NONE, K(81, 0)},
    {"Shift reverses Num Lock", SDL_SCANCODE_KP_4, SHIFT_NUM, K(75, 0)},
    {"keypad 5 without Num Lock", SDL_SCANCODE_KP_5, NONE, std::nullopt},
    {"keypad minus", SDL_SCANCODE_KP_MINUS, NONE, K(74, '-')},
    {"Shift alone", SDL_SCANCODE_LSHIFT, SHIFT, std::nullopt},
    {"Alt alone", SDL_SCANCODE_LALT, ALT, std::nullopt},
    {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, NONE, std::nullopt},
    {"F11 stays with the window", SDL_SCANCODE_F11, NONE, std::nullopt},
    {"F12 stays with the window", SDL_SCANCODE_F12, NONE, std::nullopt},
    {"Alt+Enter stays with the window", SDL_SCANCODE_RETURN, ALT, std::nullopt},
    {"a key SDL does not know", SDL_SCANCODE_UNKNOWN, NONE, std::nullopt},
    {"a code past the known ones", static_cast<SDL_Scancode>(SDL_NUM_SCANCODES - 1), NONE,
     std::nullopt},
};

TEST(WindowKeys, TableOfKeys) {
    for (const Case& c : kCases) {
        const auto got = map_key(c.sc, c.mods);
        if (c.want) {
            // ASSERT rather than EXPECT, since the next lines dereference got. The price is that
            // the first missing key ends the test and the later rows are not checked.
            ASSERT_TRUE(got.has_value()) << c.what;
            EXPECT_EQ(got->scan, c.want->scan) << c.what;
            EXPECT_EQ(got->ascii, c.want->ascii) << c.what;
        } else {
            // The streamed operands are evaluated only when the check fails, that is when got
            // holds a value, so reading got here never touches an empty optional.
            EXPECT_FALSE(got.has_value()) << c.what << " gave " << got->scan << "," << got->ascii;
        }
    }
}

// Every letter key gives its own scan code and the Latin letter of its
// position, small and capital, so a non-Latin layout still types Latin.
TEST(WindowKeys, LettersByPosition) {
    // Letters in the order of their places on a US keyboard. Scan codes rise by one along a row,
    // so a letter's code is the first of its row plus its index: 'e' is at index 2 of the first
    // row, 16 + 2 = 18.
    const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const int first_scan[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; rows[r][i]; ++i) {
            const char c = rows[r][i];
            // SDL numbers the letter scancodes alphabetically, unlike the scan codes expected
            // below: 'e' is SDL_SCANCODE_A + 4.
            const auto sc = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
            // Compares whole optionals, so a letter that gives no key fails here without being
            // dereferenced.
            EXPECT_EQ(map_key(sc, NONE), K(first_scan[r] + i, c)) << c;
            EXPECT_EQ(map_key(sc, SHIFT), K(first_scan[r] + i, c - 'a' + 'A')) << c;
        }
    }
}

// The other side of the "stays with the window" rows in kCases: the keys map_key withholds from
// the program must give an action here.
TEST(WindowKeys, WindowActions) {
    EXPECT_EQ(window_action(SDL_SCANCODE_F11, NONE), WindowAction::ToggleFullscreen);
    EXPECT_EQ(window_action(SDL_SCANCODE_RETURN, ALT), WindowAction::ToggleFullscreen);
    EXPECT_EQ(window_action(SDL_SCANCODE_KP_ENTER, ALT), WindowAction::ToggleFullscreen);
    EXPECT_EQ(window_action(SDL_SCANCODE_F12, NONE), WindowAction::Screenshot);
    // Enter without Alt must give no action, as map_key passes it to the program as 28, 13.
    EXPECT_EQ(window_action(SDL_SCANCODE_RETURN, NONE), WindowAction::None);
    EXPECT_EQ(window_action(SDL_SCANCODE_F1, NONE), WindowAction::None);
}

}  // namespace
