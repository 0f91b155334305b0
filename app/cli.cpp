/*
 * Turns the argument list into an Options value and supplies the help and version texts.
 * parse_args walks the arguments once from left to right and gives those that carry a value to
 * take_value, which may move the shared index past a separate value. A bad command line is
 * reported only as text in Options::error, so the caller has to test that field before it trusts
 * the others.
 */
#include "app/cli.hpp"

#include <string_view>

#ifndef DPLANE_VERSION
// Applies only when the build does not define the macro; app/title.cpp holds the same fallback, so
// change both together.
#define DPLANE_VERSION "0.1.0"
#endif

namespace dplane::app {

namespace {

// "--name=value" or "--name value"; false when arg is not this option.
bool take_value(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                std::string& value, std::string& error) {
    std::string_view a = args[i];
    if (a == name) {
        // True here means that the option was recognised, not that it has a value, so callers must
        // look at error first.
        if (i + 1 >= args.size()) {
            error = std::string(name) + " needs a value";
            return true;
        }
        // Moves the caller's index onto the value, and the loop's own ++i then steps past it. The
        // value is taken whatever it looks like: "--keys --help" makes "--help" the file name.
        value = args[++i];
        return true;
    }
    // The size test ensures that a[name.size()] exists, and the '=' keeps "--keysfile" from
    // matching "--keys". "--keys=" does match and gives an empty value.
    if (a.size() > name.size() && a.substr(0, name.size()) == name && a[name.size()] == '=') {
        value = std::string(a.substr(name.size() + 1));
        return true;
    }
    return false;
}

}  // namespace

Options parse_args(const std::vector<std::string>& args) {
    Options o;
    bool display_given = false;
    for (std::size_t i = 0; i < args.size() && o.error.empty(); ++i) {
        const std::string& a = args[i];
        std::string value;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            // display_given is needed because the default Auto also differs from Headless.
            // "--display=window --headless" fails, "--display=headless --headless" passes.
            if (display_given && o.display != DisplayChoice::Headless)
                o.error = "--headless contradicts the display chosen before";
            o.display = DisplayChoice::Headless;
            display_given = true;
        } else if (take_value(args, i, "--display", value, o.error)) {
            // Leaving now keeps the missing-value message from being replaced by the
            // unknown-display one.
            if (!o.error.empty()) break;
            DisplayChoice d;
            if (value == "terminal")
                d = DisplayChoice::Terminal;
            else if (value == "window")
                d = DisplayChoice::Window;
            else if (value == "headless")
                d = DisplayChoice::Headless;
            else {
                o.error = "unknown display '" + value + "' (terminal, window or headless)";
                break;
            }
            if (display_given && o.display != d) {
                o.error = "two different displays are asked for";
                break;
            }
            o.display = d;
            display_given = true;
        } else if (take_value(args, i, "--keys", value, o.error)) {
            // Only an empty value that was really given gets this message; a missing one has
            // already set error.
            if (o.error.empty() && value.empty()) o.error = "--keys needs a file name";
            o.keys = value;
        } else if (take_value(args, i, "--snap", value, o.error)) {
            if (o.error.empty() && value.empty()) o.error = "--snap needs a folder name";
            o.snaps = value;
        } else {
            o.error = "unknown argument '" + a + "'";
        }
    }
    // Tested after the walk, so that --keys may stand before --headless. Auto is refused here as
    // well.
    if (o.error.empty() && (!o.keys.empty() || !o.snaps.empty()) &&
        o.display != DisplayChoice::Headless)
        o.error = "--keys and --snap work with the headless display only (--headless)";
    return o;
}

std::string usage_text() {
    return "Usage: dplane [--display=terminal|window|headless]\n"
           "       dplane --headless [--keys FILE] [--snap DIR]\n"
           "       dplane --help | --version\n"
           "\n"
           "Without arguments dplane runs in a window when a graphical display is there\n"
           "(DISPLAY or WAYLAND_DISPLAY set), else in the terminal.\n"
           "In a terminal a lone Esc waits DPLANE_ESC_TIMEOUT_MS (default 25) ms for more;\n"
           "the terminal's character set is DPLANE_CHARSET, else the locale's (LANG ...).\n"
           "\n"
           "  --display=NAME  run on this display: terminal, window or headless\n"
           "  --headless      run in memory, with keys taken from the key script\n"
           "  --keys FILE     the key script: key names (Esc Enter Backspace Space F1..F10\n"
           "                  Up Down Left Right Home End PgUp PgDn Alt+X Ctrl+E KP1..KP9),\n"
           "                  single characters, quoted strings, Snap, the mouse (Click X Y,\n"
           "                  DoubleClick X Y, WheelUp X Y, WheelDown X Y, Drag X1 Y1 X2 Y2\n"
           "                  with the right button; pixels of the screen shown), and #\n"
           "                  comments; when the keys run out the program ends\n"
           "  --snap DIR      where Snap writes 001.png, 001.txt and 001.attr (the\n"
           "                  screen's characters and colours; a graphics screen's\n"
           "                  texts); default the current folder\n"
           "  --help          this text\n"
           "  --version       the version\n"
           "\n"
           "Exit status: 0 after a normal end, 1 when no display can be used, 2 for a bad\n"
           "command line or key script.\n";
}

std::string version_text() {
    return std::string("dplane ") + DPLANE_VERSION + "\n";
}

}  // namespace dplane::app
