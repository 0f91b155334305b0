// The browser's keydown events as the program sees them: each key of the key
// scripts, sent as Chromium sends it, must give the event the headless
// driver plays for its name; then what only a browser sends.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/headless.hpp"
#include "platform/web/keymap.hpp"

namespace {
using dplane::KeyEvent;
using namespace dplane::platform;
using web::Modifiers;

struct Sent {
    const char* code;
    const char* key;
    Modifiers mods;
};

constexpr Modifiers NONE{}, SHIFT{.shift = true}, CTRL{.ctrl = true}, ALT{.alt = true},
    CAPS{.caps_lock = true};

struct Named {
    const char* name;  // as a key script writes it
    Sent sent;         // what a US keyboard's key gives in the browser
};
const Named kScriptKeys[] = {
    {"Esc", {"Escape", "Escape", NONE}},
    {"Enter", {"Enter", "Enter", NONE}},
    {"Backspace", {"Backspace", "Backspace", NONE}},
    {"Space", {"Space", " ", NONE}},
    {"Tab", {"Tab", "Tab", NONE}},
    {"F1", {"F1", "F1", NONE}},
    {"F5", {"F5", "F5", NONE}},
    {"F10", {"F10", "F10", NONE}},
    {"Up", {"ArrowUp", "ArrowUp", NONE}},
    {"Down", {"ArrowDown", "ArrowDown", NONE}},
    {"Left", {"ArrowLeft", "ArrowLeft", NONE}},
    {"Right", {"ArrowRight", "ArrowRight", NONE}},
    {"Home", {"Home", "Home", NONE}},
    {"End", {"End", "End", NONE}},
    {"PgUp", {"PageUp", "PageUp", NONE}},
    {"PgDn", {"PageDown", "PageDown", NONE}},
    {"Alt+X", {"KeyX", "x", ALT}},
    {"KP0", {"Numpad0", "0", NONE}},
    {"KP1", {"Numpad1", "1", NONE}},
    {"KP5", {"Numpad5", "5", NONE}},
    {"KP6", {"Numpad6", "6", NONE}},
    {"KP9", {"Numpad9", "9", NONE}},
    {"a", {"KeyA", "a", NONE}},
    {"E", {"KeyE", "E", SHIFT}},
    {"q", {"KeyQ", "q", NONE}},
    {"0", {"Digit0", "0", NONE}},
    {"7", {"Digit7", "7", NONE}},
    {".", {"Period", ".", NONE}},
    {"-", {"Minus", "-", NONE}},
    {"+", {"Equal", "+", SHIFT}},
    {"*", {"Digit8", "*", SHIFT}},
    {"/", {"Slash", "/", NONE}},
};

KeyEvent script_key(const std::string& name) {
    KeyScript script;
    std::string error;
    EXPECT_TRUE(parse_key_script(name, script, error)) << name << ": " << error;
    EXPECT_EQ(script.size(), 1u) << name;
    return script.empty() ? KeyEvent{} : script.front().key;
}

TEST(WebKeys, EveryKeyOfTheKeyScriptsGivesTheScriptsEvent) {
    for (const Named& n : kScriptKeys) {
        const auto got = web::map_key(n.sent.code, n.sent.key, n.sent.mods);
        ASSERT_TRUE(got) << n.name;
        const KeyEvent want = script_key(n.name);
        EXPECT_EQ(got->scan, want.scan) << n.name;
        EXPECT_EQ(got->ascii, want.ascii) << n.name;
    }
}

struct Case {
    const char* what;
    Sent sent;
    std::optional<KeyEvent> want;
};
std::optional<KeyEvent> K(int scan, int ascii) {
    return KeyEvent{scan, ascii};
}
const Case kBrowserOnly[] = {
    // The browser has applied Num Lock: off, the keypad moves the cursor.
    {"keypad 6 without Num Lock", {"Numpad6", "ArrowRight", NONE}, K(77, 0)},
    {"keypad 7 without Num Lock", {"Numpad7", "Home", NONE}, K(71, 0)},
    {"keypad 5 without Num Lock", {"Numpad5", "Clear", NONE}, std::nullopt},
    {"keypad point as a comma", {"NumpadDecimal", ",", NONE}, K(83, '.')},
    {"keypad Enter", {"NumpadEnter", "Enter", NONE}, K(28, 13)},
    {"keypad plus", {"NumpadAdd", "+", NONE}, K(78, '+')},
    // Keys by position: a Russian layout types the same Latin letters.
    {"the key of Q under a Russian layout", {"KeyQ", "й", NONE}, K(16, 'q')},
    {"Caps Lock", {"KeyE", "E", CAPS}, K(18, 'E')},
    {"Shift with Caps Lock",
     {"KeyE", "e", Modifiers{.shift = true, .caps_lock = true}},
     K(18, 'e')},
    {"Ctrl+letter", {"KeyC", "c", CTRL}, K(46, 3)},
    {"Alt+digit", {"Digit1", "1", ALT}, K(120, 0)},
    {"Shift+F1", {"F1", "F1", SHIFT}, K(84, 0)},
    {"Alt+Shift+X still ends", {"KeyX", "X", Modifiers{.shift = true, .alt = true}}, K(45, 0)},
    // The browser keeps these: full screen, its tools, lone modifiers.
    {"F11", {"F11", "F11", NONE}, std::nullopt},
    {"F12", {"F12", "F12", NONE}, std::nullopt},
    {"Shift alone", {"ShiftLeft", "Shift", SHIFT}, std::nullopt},
    {"Ctrl+digit", {"Digit1", "1", CTRL}, std::nullopt},
    {"an unknown code", {"", "Unidentified", NONE}, std::nullopt},
};

TEST(WebKeys, WhatOnlyABrowserSends) {
    for (const Case& c : kBrowserOnly) {
        const auto got = web::map_key(c.sent.code, c.sent.key, c.sent.mods);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(got->scan, c.want->scan) << c.what;
            EXPECT_EQ(got->ascii, c.want->ascii) << c.what;
        }
    }
}

// The blink of the text screen at the window's rates: text 16 of 70 Hz
// frames on and 16 off, the cursor 8 and 8; the next change is when the
// phase of what blinks flips.
TEST(WebKeys, BlinkPhasesAndTheirChanges) {
    EXPECT_EQ(web::blink_phase(0), (web::BlinkPhase{true, true}));
    EXPECT_EQ(web::blink_phase(114), (web::BlinkPhase{true, true}));   // frame 7
    EXPECT_EQ(web::blink_phase(115), (web::BlinkPhase{true, false}));  // frame 8
    EXPECT_EQ(web::blink_phase(229), (web::BlinkPhase{false, true}));  // frame 16
    EXPECT_EQ(web::blink_phase(458), (web::BlinkPhase{true, true}));   // frame 32
    EXPECT_EQ(web::next_blink_change(0, true, true), 115);
    EXPECT_EQ(web::next_blink_change(0, true, false), 229);
    EXPECT_EQ(web::next_blink_change(229, true, false), 458);
    EXPECT_EQ(web::next_blink_change(5, false, false), -1);
    for (long long ms = 0; ms < 2000; ms += 7) {
        const long long at = web::next_blink_change(ms, true, true);
        ASSERT_GT(at, ms);
        EXPECT_NE(web::blink_phase(at).cursor_on, web::blink_phase(ms).cursor_on) << ms;
        EXPECT_EQ(web::blink_phase(at - 1).cursor_on, web::blink_phase(ms).cursor_on) << ms;
    }
}

}  // namespace
