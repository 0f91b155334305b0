#pragma once
// What the terminal's terminfo entry says about it, read once at start.
#include <string>
#include <utility>
#include <vector>

#include "platform/driver.hpp"
#include "platform/term/screen_encoder.hpp"

namespace dplane::platform::term {

struct TermCaps {
    bool found = false;  // the entry exists
    int colors = -1;
    std::string smcup, rmcup;  // alternate screen on / off
    std::string smkx, rmkx;    // application keypad on / off
    std::vector<std::pair<std::string, KeyEvent>> keys;
    // The erases and scroll region the entry names in the forms the screen
    // encoder sends; all off without an entry.
    TextCaps text{false, false, false, false};
};

// The entry of $TERM for the terminal on fd; found = false without one.
TermCaps read_terminfo(int fd);

}  // namespace dplane::platform::term
