/*
 * Runs the program's input and output without a screen or keyboard. Script text is parsed into a
 * flat list of key, mouse and snapshot items, and the first bad token discards the list. The
 * driver hands these items out one at a time through its poll methods, keeps the latest frame it
 * was shown, and writes that frame as a picture with text and attribute dumps when poll reaches a
 * snapshot item. Time is a counter moved on by the calls themselves, not by a real clock.
 */
#include "platform/headless.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "model/cp866.hpp"
#include "platform/keys.hpp"
#include "platform/render.hpp"

namespace dplane::platform {

namespace {

// A key is a scan code and a character code; the character is 0 for keys that type nothing, such
// as F1.
struct Named {
    const char* name;
    KeyEvent key;
};
constexpr Named kNamed[] = {
    {"Esc", {key::ESC, 27}},
    {"Enter", {key::ENTER, 13}},
    {"Backspace", {key::BACKSPACE, 8}},
    {"Space", {key::SPACE, 32}},
    {"Tab", {15, 9}},
    {"F1", {key::F1, 0}},
    {"F2", {key::F2, 0}},
    {"F3", {key::F3, 0}},
    {"F4", {key::F4, 0}},
    {"F5", {key::F5, 0}},
    {"F6", {key::F6, 0}},
    {"F7", {key::F7, 0}},
    {"F8", {key::F8, 0}},
    {"F9", {key::F9, 0}},
    {"F10", {key::F10, 0}},
    {"Up", {key::UP, 0}},
    {"Down", {key::DOWN, 0}},
    {"Left", {key::LEFT, 0}},
    {"Right", {key::RIGHT, 0}},
    {"Home", {key::HOME, 0}},
    {"End", {key::END, 0}},
    {"PgUp", {key::PGUP, 0}},
    {"PgDn", {key::PGDN, 0}},
    {"Alt+X", {key::ALT_X, 0}},
    {"Ctrl+E", {18, 5}},  // a picture or table of the screen for a report
    // Keypad digits with Num Lock: the cursor keys' scan codes, digits.
    {"KP0", {82, '0'}},
    {"KP1", {79, '1'}},
    {"KP2", {80, '2'}},
    {"KP3", {81, '3'}},
    {"KP4", {75, '4'}},
    {"KP5", {76, '5'}},
    {"KP6", {77, '6'}},
    {"KP7", {71, '7'}},
    {"KP8", {72, '8'}},
    {"KP9", {73, '9'}},
};

// The mouse's script words and how many numbers follow each.
struct MouseWord {
    const char* name;
    Mouse what;
    // At most 4, the size of the array the parser collects them in.
    int numbers;
};
constexpr MouseWord kMouse[] = {
    {"Click", Mouse::Click, 2},     {"DoubleClick", Mouse::DoubleClick, 2},
    {"WheelUp", Mouse::WheelUp, 2}, {"WheelDown", Mouse::WheelDown, 2},
    {"Drag", Mouse::Drag, 4},
};
// Far beyond every mode's pixels, so that a number of any length is refused
// before it overflows.
constexpr int kMaxCoordinate = 9999;

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// c is a code-page-866 code. The upper half is turned into a code point first, because
// russian_scan looks keys up by that; the event keeps the original code.
KeyEvent key_for_char(unsigned char c) {
    if (c < 0x80) return KeyEvent{ascii_scan(c), c};
    return KeyEvent{russian_scan(cp866_to_unicode(c)), c};
}

std::optional<KeyEvent> key_for_token(std::string_view token) {
    // Names are tried only for longer tokens, so a lone letter is always the key of that letter.
    if (token.size() > 1)
        for (const Named& n : kNamed)
            if (same_name(token, n.name)) return n.key;
    if (token.size() == 1) {
        auto c = static_cast<unsigned char>(token[0]);
        // Spaces and control codes are refused here; the space bar is written as Space or inside
        // quotes. A lone byte above 126 is not a complete UTF-8 character.
        if (c > 32 && c < 127) return key_for_char(c);
        return std::nullopt;
    }
    // A single non-ASCII character the code page has.
    if (utf8_length(token) == 1) {
        std::string cp = utf8_to_cp866(token);
        // A real question mark is one byte and was handled above, so '?' here can only mean that
        // the character did not convert.
        if (cp.size() == 1 && cp[0] != '?') return key_for_char(static_cast<unsigned char>(cp[0]));
    }
    return std::nullopt;
}

// Each item remembers its line. On an error out is left empty and the message starts with the line
// number reached.
bool parse_key_script(std::string_view text, KeyScript& out, std::string& error) {
    out.clear();
    error.clear();
    int line = 1;
    std::size_t i = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(line) + ": " + what;
        out.clear();
        return false;
    };
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    while (i < text.size()) {
        char c = text[i];
        // The one place that consumes a newline. The scans below stop in front of it, which keeps
        // the line count right.
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (space(c)) {
            ++i;
            continue;
        }
        // Starts a comment only where a token could begin; inside a token such as a#b it is an
        // ordinary character.
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (c == '"') {
            std::size_t end = i + 1;
            while (end < text.size() && text[end] != '"' && text[end] != '\n') ++end;
            // There are no escapes: the next quote closes the string, and it must be on the same
            // line. Each character becomes its own key item, and a token may follow the closing
            // quote directly.
            if (end < text.size() && text[end] == '"') {
                for (char ch : utf8_to_cp866(text.substr(i + 1, end - i - 1)))
                    out.push_back({ScriptItem::Kind::Key,
                                   key_for_char(static_cast<unsigned char>(ch)), line});
                i = end + 1;
                continue;
            }
            // A lone quote is the quote character itself.
            if (i + 1 == text.size() || space(text[i + 1])) {
                out.push_back({ScriptItem::Kind::Key, key_for_char('"'), line});
                ++i;
                continue;
            }
            return fail("unclosed quoted string");
        }
        std::size_t end = i;
        while (end < text.size() && !space(text[end])) ++end;
        std::string_view tok = text.substr(i, end - i);
        i = end;
        if (same_name(tok, "Snap")) {
            out.push_back({ScriptItem::Kind::Snap, {}, line});
            continue;
        }
        if (const auto* mw =
                std::find_if(std::begin(kMouse), std::end(kMouse),
                             [&](const MouseWord& m) { return same_name(tok, m.name); });
            mw != std::end(kMouse)) {
            // The numbers follow on the same line.
            std::array<int, 4> v{};
            for (int k = 0; k < mw->numbers; ++k) {
                while (i < text.size() && text[i] != '\n' && space(text[i])) ++i;
                std::size_t e = i;
                while (e < text.size() && text[e] >= '0' && text[e] <= '9') ++e;
                const bool ends = e == text.size() || space(text[e]) || text[e] == '#';
                // Four digits at most keep the value within 9999. Signs and decimal points fail as
                // well, since only digits are scanned and a number must end at a space, a # or the
                // end of the text.
                if (e == i || e - i > 4 || !ends)
                    return fail(std::string(mw->name) + " needs " +
                                (mw->numbers == 2 ? "X Y" : "X1 Y1 X2 Y2") + ", whole pixels 0.." +
                                std::to_string(kMaxCoordinate));
                for (std::size_t j = i; j < e; ++j) v[k] = v[k] * 10 + (text[j] - '0');
                i = e;
            }
            if (mw->what == Mouse::Drag) {
                // The event's own position is where the drag ends, and x0, y0 hold its start: Drag
                // 10 20 30 40 goes from 10,20 to 30,40.
                KeyEvent ev = mouse_event(Mouse::Drag, v[2], v[3]);
                ev.x0 = v[0];
                ev.y0 = v[1];
                out.push_back({ScriptItem::Kind::Key, ev, line});
                continue;
            }
            // A double click is the second click of two, as a mouse gives it.
            if (mw->what == Mouse::DoubleClick)
                out.push_back({ScriptItem::Kind::Key, mouse_event(Mouse::Click, v[0], v[1]), line});
            // A double click thus adds two items and takes two polls to deliver.
            out.push_back({ScriptItem::Kind::Key, mouse_event(mw->what, v[0], v[1]), line});
            continue;
        }
        std::optional<KeyEvent> k = key_for_token(tok);
        if (!k) return fail("unknown token '" + std::string(tok) + "'");
        out.push_back({ScriptItem::Kind::Key, *k, line});
    }
    return true;
}

// Reads the file under a size limit and passes the text to parse_key_script. Errors found here
// carry no line number.
bool load_key_script(const std::string& path, KeyScript& out, std::string& error) {
    out.clear();
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    // Checked before opening: a pipe would block the open, a device such as
    // /dev/zero never ends, and a folder opens and reads as nothing.
    std::error_code ec;
    // With an error code given this does not throw; a failed lookup yields a status that exists()
    // reports as false.
    const auto st = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(st)) return fail("cannot read " + path);
    if (std::filesystem::is_directory(st)) return fail("is a folder, not a key script");
    if (!std::filesystem::is_regular_file(st)) return fail("is not a regular file");

    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read " + path);
    // One byte past the limit tells an over-long file, even one that grows
    // while it is read. Read in pieces: a buffer of the whole limit would be
    // most of what a short run costs.
    std::string text;
    char piece[16384];
    while (text.size() <= KEY_SCRIPT_MAX_BYTES && in) {
        // Never asks for more than would bring the text to one byte past the limit.
        const std::size_t want = std::min(sizeof piece, KEY_SCRIPT_MAX_BYTES + 1 - text.size());
        in.read(piece, static_cast<std::streamsize>(want));
        // The last piece is usually short. That read sets the stream's fail state and ends the
        // loop, but gcount still tells how much arrived.
        text.append(piece, static_cast<std::size_t>(in.gcount()));
    }
    // bad() reports a real read error; reaching the end of the file does not set it.
    if (in.bad()) return fail("cannot read " + path);
    if (text.size() > KEY_SCRIPT_MAX_BYTES)
        return fail("is longer than " + std::to_string(KEY_SCRIPT_MAX_BYTES) +
                    " bytes; a key script is typed by hand");
    return parse_key_script(text, out, error);
}

// --- the driver --------------------------------------------------------

HeadlessDriver::HeadlessDriver(KeyScript script, std::string snap_dir)
    : script_(std::move(script)), dir_(snap_dir.empty() ? "." : std::move(snap_dir)) {}

void HeadlessDriver::show(const Frame& frame) {
    frame_ = frame;
    ++shows_;
}

namespace {
// One hundredth of a second, the smallest step now can show, so a loop that waits on the clock
// sees it move with each call.
constexpr long long kTickMs = 10;
}

// Takes the snapshots that stand before the next key, then returns that key. Snapshots at the end
// of the script are taken by the call that returns false. A failed one is reported and the script
// goes on.
bool HeadlessDriver::poll(KeyEvent& ev) {
    ms_ += kTickMs;
    while (next_ < script_.size() && script_[next_].kind == ScriptItem::Kind::Snap) {
        ++next_;
        if (!snap())
            std::fprintf(stderr, "dplane: snap %03d could not be written in %s\n", snaps_,
                         dir_.c_str());
    }
    if (next_ >= script_.size()) {
        ev = KeyEvent{};
        return false;
    }
    ev = script_[next_++].key;
    return true;
}

bool HeadlessDriver::poll_busy(KeyEvent& ev) {
    ms_ += kTickMs;
    // Stops at a snapshot item without passing it, so the snapshot and the keys behind it wait for
    // the next poll.
    if (next_ >= script_.size() || script_[next_].kind != ScriptItem::Kind::Key) {
        ev = KeyEvent{};
        return false;
    }
    ev = script_[next_++].key;
    return true;
}

void HeadlessDriver::wait(int timeout_ms) {
    // Does not sleep. The timeout is added to the clock only once the script is used up; before
    // that the next item is already there.
    if (next_ < script_.size() || timeout_ms < 0) return;
    ms_ += timeout_ms;
}

TimeOfDay HeadlessDriver::now() {
    ms_ += kTickMs;
    const long long day = 24LL * 3600 * 100;
    // The clock starts from noon, counts hundredths and wraps at midnight. With ms_ at 61230, t is
    // 4320000 + 6123, which reads 12:01:01.23.
    const long long t = (12LL * 3600 * 100 + ms_ / 10) % day;
    TimeOfDay tod;
    tod.hours = static_cast<int>(t / 360000);
    tod.minutes = static_cast<int>(t / 6000 % 60);
    tod.seconds = static_cast<int>(t / 100 % 60);
    tod.hundredths = static_cast<int>(t % 100);
    return tod;
}

namespace {

// The data goes to a temporary file beside the target, and replace_with is told whether that write
// succeeded.
bool write_file(const std::string& path, const std::string& data) {
    const std::string tmp = path + ".tmp";
    bool written;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << data;
        // Flushed before the test, because an error in buffered output may not show until then.
        // The inner block closes the file before replace_with handles it.
        out.flush();
        written = static_cast<bool>(out);
    }
    return replace_with(tmp, path, written);
}

}  // namespace

bool HeadlessDriver::snap() {
    // Counted even when nothing can be written, so a file's number matches the place of its Snap
    // in the script: the third one is always 003.
    const int k = ++snaps_;
    if (!frame_.text && !frame_.graphics) return false;
    char name[16];
    std::snprintf(name, sizeof name, "%03d", k);
    const std::string base = dir_ + "/" + name;
    bool ok = write_frame_png(base + ".png", frame_);
    if (frame_.mode == VideoMode::Text && frame_.text) {
        // The write stands before "&& ok", so one failed file does not keep the others from being
        // tried.
        ok = write_file(base + ".txt", frame_text(*frame_.text)) && ok;
        ok = write_file(base + ".attr", frame_attr(*frame_.text)) && ok;
    } else if (frame_.graphics) {
        const TextFrame cells = layer_frame(*frame_.graphics);
        ok = write_file(base + ".txt", frame_text(cells)) && ok;
        ok = write_file(base + ".attr", frame_attr(cells)) && ok;
    }
    return ok;
}

// Reduces a graphics screen to the text grid, so that it can be dumped like a text screen. A
// text-layer cell with a character wins; elsewhere the picture is summed up as a blank in one
// colour.
TextFrame layer_frame(const GraphicsFrame& g) {
    TextFrame t;
    t.cursor_on = false;
    const TextLayer* layer = g.layer;
    for (int r = 0; r < TEXT_ROWS; ++r)
        for (int c = 0; c < TEXT_COLS; ++c) {
            Cell& cell = t.cells[static_cast<std::size_t>(r * TEXT_COLS + c)];
            if (layer && layer->at(r + 1, c + 1).ch != 0) {
                cell = layer->at(r + 1, c + 1);
                continue;
            }
            // The picture's commonest colour in the cell.
            std::array<int, 16> count{};
            if (g.pixels && g.width > 0 && g.height > 0) {
                // Both edges use the same rounding, so neighbouring cells neither overlap nor
                // leave gaps even when the size does not divide evenly. At 640 pixels and 80
                // columns, c = 3 covers x from 24 to 31.
                const int x1 = c * g.width / TEXT_COLS, x2 = (c + 1) * g.width / TEXT_COLS;
                const int y1 = r * g.height / TEXT_ROWS, y2 = (r + 1) * g.height / TEXT_ROWS;
                for (int y = y1; y < y2; ++y)
                    for (int x = x1; x < x2; ++x)
                        ++count[g.pixels[static_cast<std::size_t>(y) * g.width + x] & 15];
            }
            // On a tie the lowest colour number wins; with no pixels the counts stay zero and the
            // result is colour 0.
            const auto most =
                static_cast<uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
            cell = Cell{' ', most, most};
        }
    return t;
}

std::string frame_text(const TextFrame& t) {
    std::string s;
    s.reserve(TEXT_ROWS * (TEXT_COLS * 2 + 1));
    for (int r = 1; r <= TEXT_ROWS; ++r) {
        for (int c = 1; c <= TEXT_COLS; ++c) {
            const char32_t u = cp866_to_unicode(t.at(r, c).ch);
            // Control codes become spaces, so that none of them can break a line and each cell
            // stays one character wide.
            append_utf8(s, u < 0x20 || u == 0x7F ? U' ' : u);
        }
        s += '\n';
    }
    return s;
}

std::string frame_attr(const TextFrame& t) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(TEXT_ROWS * (TEXT_COLS * 3 + 1));
    for (int r = 1; r <= TEXT_ROWS; ++r) {
        for (int c = 1; c <= TEXT_COLS; ++c) {
            const Cell& cell = t.at(r, c);
            // Three hex digits a cell: bit 4 of the foreground, its low four bits, then the low
            // four of the background. A foreground of 0x1E on 1 gives 1E1, and column c starts at
            // offset 3 * (c - 1) in its line.
            s += hex[(cell.fg >> 4) & 1];
            s += hex[cell.fg & 15];
            s += hex[cell.bg & 15];
        }
        s += '\n';
    }
    return s;
}

}  // namespace dplane::platform
