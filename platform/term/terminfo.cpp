#include "platform/term/terminfo.hpp"

// term.h defines macros named like common words; it stays in this file.
#include <curses.h>
#include <term.h>

namespace dplane::platform::term {
namespace {

std::string cap(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

}  // namespace

TermCaps read_terminfo(int fd) {
    TermCaps caps;
    int err = 0;
    if (setupterm(nullptr, fd, &err) != OK) return caps;
    caps.found = true;
    caps.colors = tigetnum(const_cast<char*>("colors"));
    caps.smcup = cap("smcup");
    caps.rmcup = cap("rmcup");
    caps.smkx = cap("smkx");
    caps.rmkx = cap("rmkx");
    // Only the ANSI forms count (a padding delay is no other form): the
    // encoder sends those.
    auto is = [](const std::string& got, std::string_view want) {
        return got.size() >= want.size() && got.compare(0, want.size(), want) == 0 &&
               (got.size() == want.size() || got.compare(want.size(), 2, "$<") == 0);
    };
    const int bce = tigetflag(const_cast<char*>("bce"));
    caps.text.bce = bce > 0;
    caps.text.erase_line = is(cap("el"), "\x1b[K");
    caps.text.erase_run = is(cap("ech"), "\x1b[%p1%dX");
    caps.text.scroll_region =
        is(cap("csr"), "\x1b[%i%p1%d;%p2%dr") && is(cap("ind"), "\n") && is(cap("ri"), "\x1bM");
    // The keypad's own entries (ka1, kb2, kent...) are left out: in
    // application mode those keys are digits, decoded as such.
    static constexpr std::pair<const char*, KeyEvent> names[] = {
        {"kf1", {key::F1, 0}},     {"kf2", {key::F2, 0}},      {"kf3", {key::F3, 0}},
        {"kf4", {key::F4, 0}},     {"kf5", {key::F5, 0}},      {"kf6", {key::F6, 0}},
        {"kf7", {key::F7, 0}},     {"kf8", {key::F8, 0}},      {"kf9", {key::F9, 0}},
        {"kf10", {key::F10, 0}},   {"kcuu1", {key::UP, 0}},    {"kcud1", {key::DOWN, 0}},
        {"kcub1", {key::LEFT, 0}}, {"kcuf1", {key::RIGHT, 0}}, {"khome", {key::HOME, 0}},
        {"kend", {key::END, 0}},   {"kpp", {key::PGUP, 0}},    {"knp", {key::PGDN, 0}},
        {"kich1", {82, 0}},        {"kdch1", {83, 0}},         {"kbs", {key::BACKSPACE, 8}}};
    for (const auto& [name, ev] : names) {
        std::string s = cap(name);
        // Only escape sequences, and the Backspace byte: a terminfo entry
        // must not turn a printable character into a key.
        if ((s.size() >= 2 && s[0] == '\x1b') || (name == std::string_view("kbs") && s.size() == 1))
            caps.keys.emplace_back(std::move(s), ev);
    }
    del_curterm(cur_term);
    return caps;
}

}  // namespace dplane::platform::term
