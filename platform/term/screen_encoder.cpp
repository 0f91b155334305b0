#include "platform/term/screen_encoder.hpp"

#include <algorithm>

#include "model/cp866.hpp"

namespace dplane::platform::term {
namespace {

// The PC shows these glyphs for the codes below the blank.
constexpr std::array<char16_t, 32> kLowGlyphs = {
    u' ', u'☺', u'☻', u'♥', u'♦', u'♣', u'♠', u'•', u'◘', u'○', u'◙', u'♂', u'♀', u'♪', u'♫', u'☼',
    u'►', u'◄', u'↕', u'‼', u'¶', u'§', u'▬', u'↨', u'↑', u'↓', u'→', u'←', u'∟', u'↔', u'▲', u'▼'};

// PC colour order (blue first) to the ANSI order (red first).
constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC colours in the 256-colour set: the 6x6x6 cube and the grey ramp
// hold each of them within a few steps; 16 rather than 0 for black, since
// the first sixteen follow the terminal's theme.
constexpr std::array<int, 16> k256 = {16,  19, 34, 37, 124, 127, 130, 248,
                                      240, 63, 83, 87, 203, 207, 227, 231};

void append_int(std::string& out, int v) {
    out += std::to_string(v);
}

void append_rgb(std::string& out, uint32_t rgb) {
    append_int(out, static_cast<int>((rgb >> 16) & 0xFF));
    out += ';';
    append_int(out, static_cast<int>((rgb >> 8) & 0xFF));
    out += ';';
    append_int(out, static_cast<int>(rgb & 0xFF));
}

std::string cup(int row, int col) {
    std::string s = "\x1b[";
    if (row != 1 || col != 1) {
        append_int(s, row);
        if (col != 1) {
            s += ';';
            append_int(s, col);
        }
    }
    s += 'H';
    return s;
}

std::string relative(int n, char up, char down) {
    if (n == 0) return {};
    std::string s = "\x1b[";
    const int a = n < 0 ? -n : n;
    if (a > 1) append_int(s, a);
    s += n < 0 ? up : down;
    return s;
}

std::string vertical(int n) {
    if (n > 0 && n <= 3) return std::string(static_cast<std::size_t>(n), '\n');
    return relative(n, 'A', 'B');
}

}  // namespace

char32_t cell_glyph(uint8_t ch) {
    if (ch < 0x20) return kLowGlyphs[ch];
    if (ch == 0x7F) return U'⌂';
    return cp866_to_unicode(ch);
}

ScreenEncoder::ScreenEncoder(ColorDepth depth) : depth_(depth) {}

void ScreenEncoder::set_size(int rows, int cols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == rows_ && cols == cols_) return;
    rows_ = rows;
    cols_ = cols;
    invalidate();
}

void ScreenEncoder::invalidate() {
    valid_ = false;
    notice_shown_ = false;
    cursor_visible_ = -1;
    sgr_ = {};
    cur_ = {};
}

void ScreenEncoder::set_attr(std::string& out, Sgr& sgr, uint8_t fg, uint8_t bg) const {
    fg &= 31;
    bg &= 7;
    if (sgr.known && sgr.fg == fg && sgr.bg == bg) return;
    const bool blink = fg >= 16, was_blink = sgr.fg >= 16;
    const int c = fg & 15, was_c = sgr.fg & 15;
    std::string p;
    auto add = [&p](const std::string& s) {
        if (!p.empty()) p += ';';
        p += s;
    };
    if (!sgr.known) add("0");
    if (!sgr.known ? blink : blink != was_blink) add(blink ? "5" : "25");
    if (!sgr.known || c != was_c) {
        std::string s;
        switch (depth_) {
            case ColorDepth::TrueColor:
                s = "38;2;";
                append_rgb(s, PC_PALETTE[c]);
                break;
            case ColorDepth::Palette256:
                s = "38;5;";
                append_int(s, k256[c]);
                break;
            case ColorDepth::Ansi16:
                append_int(s, (c < 8 ? 30 : 90) + kAnsi[c & 7]);
                break;
            case ColorDepth::Ansi8: {
                const bool bright = c >= 8, was_bright = sgr.known && was_c >= 8;
                if (bright != was_bright) add(bright ? "1" : "22");
                append_int(s, 30 + kAnsi[c & 7]);
                break;
            }
        }
        add(s);
    }
    if (!sgr.known || bg != sgr.bg) {
        std::string s;
        switch (depth_) {
            case ColorDepth::TrueColor:
                s = "48;2;";
                append_rgb(s, PC_PALETTE[bg]);
                break;
            case ColorDepth::Palette256:
                s = "48;5;";
                append_int(s, k256[bg]);
                break;
            default:
                append_int(s, 40 + kAnsi[bg]);
                break;
        }
        add(s);
    }
    out += "\x1b[";
    out += p;
    out += 'm';
    sgr = {true, fg, bg};
}

std::string ScreenEncoder::cell_bytes(const Cell& c, Sgr& sgr) const {
    std::string s;
    set_attr(s, sgr, c.fg, c.bg);
    append_utf8(s, cell_glyph(c.ch));
    return s;
}

void ScreenEncoder::move(std::string& out, int row, int col) {
    if (cur_.row == row && cur_.col == col) return;
    std::string best = cup(row, col);
    auto consider = [&best](std::string s) {
        if (s.size() < best.size()) best = std::move(s);
    };
    if (cur_.row != 0) {
        const int dr = row - cur_.row;
        if (cur_.col != 0) {
            const int dc = col - cur_.col;
            if (dr == 0) consider(dc == -1 ? std::string("\b") : relative(dc, 'D', 'C'));
            if (dc == 0) consider(vertical(dr));
        }
        std::string cr(1, '\r');
        cr += vertical(dr);
        cr += relative(col - 1, 'D', 'C');
        consider(cr);
    }
    out += best;
    cur_ = {row, col};
}

void ScreenEncoder::put_cell(std::string& out, const Cell& c, int row, int col) {
    move(out, row, col);
    out += cell_bytes(c, sgr_);
    // At the right margin the cursor stays put (no autowrap) on some
    // terminals and not on others: take it as unknown.
    cur_.col = col >= cols_ ? 0 : col + 1;
}

void ScreenEncoder::full_redraw(const TextFrame& frame, std::string& out) {
    out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    cursor_visible_ = 0;
    sgr_ = {};
    cur_ = {1, 1};
    for (int r = 1; r <= TEXT_ROWS; ++r)
        for (int c = 1; c <= TEXT_COLS; ++c) put_cell(out, frame.at(r, c), r, c);
    shown_ = frame.cells;
    valid_ = true;
    notice_shown_ = false;
}

void ScreenEncoder::small_notice(std::string& out) {
    out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    const std::string_view text = SMALL_TERMINAL_TEXT;
    // Cut to the width, counting characters, not bytes.
    int n = 0;
    std::size_t i = 0;
    for (; i < text.size() && n < cols_; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    out.append(text.substr(0, i));
    cursor_visible_ = 0;
    sgr_ = {};
    cur_ = {};
    valid_ = false;
    notice_shown_ = true;
}

void ScreenEncoder::cursor_state(std::string& out, const TextFrame& frame) {
    if (frame.cursor_on) {
        move(out, std::clamp(frame.cursor_row, 1, TEXT_ROWS),
             std::clamp(frame.cursor_col, 1, TEXT_COLS));
        if (cursor_visible_ != 1) out += "\x1b[?25h";
        cursor_visible_ = 1;
    } else {
        if (cursor_visible_ != 0) out += "\x1b[?25l";
        cursor_visible_ = 0;
    }
}

void ScreenEncoder::encode(const TextFrame& frame, std::string& out) {
    if (too_small()) {
        if (!notice_shown_) small_notice(out);
        return;
    }
    if (!valid_) {
        full_redraw(frame, out);
        cursor_state(out, frame);
        return;
    }
    // Up to this many unchanged cells are sent again when that is cheaper
    // than jumping over them.
    constexpr int MAX_REWRITE = 8;
    for (int r = 1; r <= TEXT_ROWS; ++r) {
        for (int c = 1; c <= TEXT_COLS; ++c) {
            const std::size_t i = static_cast<std::size_t>((r - 1) * TEXT_COLS + (c - 1));
            const Cell& cell = frame.cells[i];
            if (cell == shown_[i]) continue;
            if (cur_.row == r && cur_.col != 0 && cur_.col < c && c - cur_.col <= MAX_REWRITE) {
                Sgr sgr = sgr_;
                std::string again;
                for (int k = cur_.col; k < c; ++k) again += cell_bytes(frame.at(r, k), sgr);
                std::string jump;
                Cursor saved = cur_;
                move(jump, r, c);
                cur_ = saved;
                if (again.size() <= jump.size()) {
                    out += again;
                    sgr_ = sgr;
                    cur_.col = c;
                }
            }
            put_cell(out, cell, r, c);
            shown_[i] = cell;
        }
    }
    cursor_state(out, frame);
}

}  // namespace dplane::platform::term
