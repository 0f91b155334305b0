#include "platform/term/screen_encoder.hpp"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string_view>
#include <vector>

#include "model/cp866.hpp"
#include "platform/term/xterm_colours.hpp"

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
    if (v < 0) {
        out += '-';
        v = -v;
    }
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0) out += digits[--n];
}

void append_rgb(std::string& out, uint32_t rgb) {
    append_int(out, static_cast<int>((rgb >> 16) & 0xFF));
    out += ';';
    append_int(out, static_cast<int>((rgb >> 8) & 0xFF));
    out += ';';
    append_int(out, static_cast<int>(rgb & 0xFF));
}

// A 24-bit colour as "38;" or "48;" takes it, the shorter way.
void append_colour(std::string& out, const char* which, uint32_t rgb) {
    out += which;
    if (const int n = exact_xterm256(rgb); n >= 0) {
        out += "5;";
        append_int(out, n);
    } else {
        out += "2;";
        append_rgb(out, rgb);
    }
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

// A cell as the terminal gets it: colours masked as set_attr masks them.
// UNKNOWN matches no such cell.
Cell sent(const Cell& c) {
    return {c.ch, static_cast<uint8_t>(c.fg & 31), static_cast<uint8_t>(c.bg & 7)};
}
constexpr Cell UNKNOWN{0, 0xFF, 0xFF};

// A cell's colours as one number, to group cells by them.
int colour_of(const Cell& c) {
    return c.fg << 8 | c.bg;
}

std::size_t index_of(int row, int col) {
    return static_cast<std::size_t>((row - 1) * TEXT_COLS + (col - 1));
}

// A trailing run may hold this many cells that an erase gets wrong, sent
// again after it (a blinking blank at the end of a status line).
constexpr int MAX_ERASE_EXCEPTIONS = 2;
// Rows a scroll must save before it is used: it costs about one row.
constexpr int MIN_SCROLL_GAIN = 3;
// Changed cells beyond which only colour by colour is tried (half the
// screen).
constexpr std::size_t MAX_CHANGED_BOTH_WAYS = TEXT_ROWS * TEXT_COLS / 2;

std::string vertical(int n) {
    if (n > 0 && n <= 3) return std::string(static_cast<std::size_t>(n), '\n');
    return relative(n, 'A', 'B');
}

}  // namespace

std::vector<std::string> wrap_notice(std::string_view text, int cols, int rows) {
    cols = std::max(cols, 1);
    std::vector<std::string> lines;
    std::string line;
    int used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (i == j) break;
        std::string word(text.substr(i, j - i));
        i = j;
        int n = utf8_length(word);
        if (used > 0 && used + 1 + n <= cols) {
            line += ' ';
            line += word;
            used += 1 + n;
            continue;
        }
        if (used > 0) lines.push_back(std::move(line));
        // A word wider than the terminal is cut, counting characters.
        if (n > cols) {
            std::size_t k = 0;
            for (int c = 0; c < cols && k < word.size(); ++c) next_code_point(word, k);
            word.resize(k);
            n = cols;
        }
        line = std::move(word);
        used = n;
    }
    if (used > 0) lines.push_back(std::move(line));
    if (static_cast<int>(lines.size()) > std::max(rows, 1))
        lines.resize(static_cast<std::size_t>(std::max(rows, 1)));
    return lines;
}

char32_t cell_glyph(uint8_t ch) {
    if (ch < 0x20) return kLowGlyphs[ch];
    if (ch == 0x7F) return U'⌂';
    return cp866_to_unicode(ch);
}

namespace {

// Each cell's UTF-8, made once: a screen sends up to two thousand of them.
struct GlyphBytes {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<uint8_t, 256> size{};
    GlyphBytes() {
        for (std::size_t i = 0; i < 256; ++i) {
            std::string s;
            append_utf8(s, cell_glyph(static_cast<uint8_t>(i)));
            size[i] = static_cast<uint8_t>(std::min<std::size_t>(s.size(), 4));
            std::copy_n(s.begin(), size[i], bytes[i].begin());
        }
    }
};

void append_glyph(std::string& out, uint8_t ch) {
    static const GlyphBytes table;
    out.append(table.bytes[ch].data(), table.size[ch]);
}

}  // namespace

ScreenEncoder::ScreenEncoder(ColorDepth depth, TextCaps caps) : depth_(depth), caps_(caps) {}

void ScreenEncoder::set_size(int rows, int cols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == rows_ && cols == cols_) return;
    rows_ = rows;
    cols_ = cols;
    top_ = std::max(rows_ - TEXT_ROWS, 0) / 2;
    left_ = std::max(cols_ - TEXT_COLS, 0) / 2;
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
    // Straight into out: this runs for every colour change of a screen.
    out += "\x1b[";
    const std::size_t open = out.size();
    auto sep = [&out, open] {
        if (out.size() != open) out += ';';
    };
    if (!sgr.known) out += '0';
    if (!sgr.known ? blink : blink != was_blink) {
        sep();
        out += blink ? "5" : "25";
    }
    if (!sgr.known || c != was_c) {
        switch (depth_) {
            case ColorDepth::TrueColor:
                sep();
                append_colour(out, "38;", PC_PALETTE[c]);
                break;
            case ColorDepth::Palette256:
                sep();
                out += "38;5;";
                append_int(out, k256[c]);
                break;
            case ColorDepth::Ansi16:
                sep();
                append_int(out, (c < 8 ? 30 : 90) + kAnsi[c & 7]);
                break;
            case ColorDepth::Ansi8: {
                const bool bright = c >= 8, was_bright = sgr.known && was_c >= 8;
                if (bright != was_bright) {
                    sep();
                    out += bright ? "1" : "22";
                }
                sep();
                append_int(out, 30 + kAnsi[c & 7]);
                break;
            }
        }
    }
    if (!sgr.known || bg != sgr.bg) {
        sep();
        switch (depth_) {
            case ColorDepth::TrueColor:
                append_colour(out, "48;", PC_PALETTE[bg]);
                break;
            case ColorDepth::Palette256:
                out += "48;5;";
                append_int(out, k256[bg]);
                break;
            default:
                append_int(out, 40 + kAnsi[bg]);
                break;
        }
    }
    out += 'm';
    sgr = {true, fg, bg};
}

std::string ScreenEncoder::cell_bytes(const Cell& c, Sgr& sgr) const {
    std::string s;
    set_attr(s, sgr, c.fg, c.bg);
    append_glyph(s, c.ch);
    return s;
}

void ScreenEncoder::move(std::string& out, int row, int col) {
    if (cur_.row == row && cur_.col == col) return;
    std::string best = cup(row + top_, col + left_);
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
        cr += relative(col + left_ - 1, 'D', 'C');
        consider(cr);
    }
    out += best;
    cur_ = {row, col};
}

void ScreenEncoder::put_cell(std::string& out, const Cell& c, int row, int col) {
    move(out, row, col);
    set_attr(out, sgr_, c.fg, c.bg);
    append_glyph(out, c.ch);
    // At the right margin the cursor stays put (no autowrap) on some
    // terminals and not on others: take it as unknown.
    cur_.col = col + left_ >= cols_ ? 0 : col + 1;
}

void ScreenEncoder::full_redraw(const TextFrame& frame, std::string& out) {
    out += "\x1b[?25l";
    sgr_ = {};
    // The margin round the screen is black. An erase paints the current
    // background only where the terminal has bce; elsewhere the margin is
    // written as blanks.
    set_attr(out, sgr_, 7, 0);
    out += "\x1b[H\x1b[2J";
    if (!caps_.bce && (rows_ > TEXT_ROWS || cols_ > TEXT_COLS)) {
        const std::string line(static_cast<std::size_t>(cols_), ' ');
        for (int r = 1; r <= rows_; ++r) {
            out += cup(r, 1);
            if (r <= top_ || r > top_ + TEXT_ROWS) {
                out += line;
            } else {
                out.append(static_cast<std::size_t>(left_), ' ');
                out += cup(r, left_ + TEXT_COLS + 1);
                out.append(static_cast<std::size_t>(cols_ - left_ - TEXT_COLS), ' ');
            }
        }
        cur_ = {};
    } else {
        cur_ = top_ == 0 && left_ == 0 ? Cursor{1, 1} : Cursor{};
    }
    cursor_visible_ = 0;
    shown_.fill(UNKNOWN);
    for (int r = 1; r <= TEXT_ROWS; ++r) update_row(frame, r, out);
    valid_ = true;
    notice_shown_ = false;
}

bool ScreenEncoder::row_is(const TextFrame& frame, int row, int shown_row) const {
    for (int c = 1; c <= TEXT_COLS; ++c)
        if (sent(frame.at(row, c)) != shown_[index_of(shown_row, c)]) return false;
    return true;
}

// Rows that moved by one within a block (a table scrolled by a line) are
// moved by the terminal: a scroll region over the block, one index or
// reverse index, the region reset. The line scrolled in is unknown.
void ScreenEncoder::scroll(const TextFrame& frame, std::string& out) {
    struct Move {
        int top = 0, bottom = 0, dir = 0, gain = 0;
    } best;
    for (const int dir : {1, -1}) {
        // dir 1: frame row r is shown row r + 1 (the content went up).
        auto moved = [&](int r) {
            return dir > 0 ? row_is(frame, r, r + 1) : row_is(frame, r + 1, r);
        };
        for (int r = 1; r < TEXT_ROWS;) {
            if (!moved(r)) {
                ++r;
                continue;
            }
            const int top = r;
            int gain = 0;
            for (; r < TEXT_ROWS && moved(r); ++r) {
                const int lands = dir > 0 ? r : r + 1;
                if (!row_is(frame, lands, lands)) ++gain;
            }
            const int bottom = r;
            const int fresh = dir > 0 ? bottom : top;
            if (row_is(frame, fresh, fresh)) --gain;
            if (gain > best.gain) best = {top, bottom, dir, gain};
        }
    }
    if (best.gain < MIN_SCROLL_GAIN) return;
    if (cols_ > TEXT_COLS) {
        // The line scrolled in takes the current background across the
        // terminal's width: black, as the margin beside the screen.
        set_attr(out, sgr_, 7, 0);
    }
    out += "\x1b[";
    append_int(out, best.top + top_);
    out += ';';
    append_int(out, best.bottom + top_);
    out += 'r';
    out += cup((best.dir > 0 ? best.bottom : best.top) + top_, 1);
    out += best.dir > 0 ? "\n" : "\x1bM";
    out += "\x1b[r";
    cur_ = {};  // setting the region moves the cursor
    const auto row_at = [this](int r) {
        return shown_.begin() + static_cast<std::ptrdiff_t>(index_of(r, 1));
    };
    if (best.dir > 0) {
        std::copy(row_at(best.top + 1), row_at(best.bottom + 1), row_at(best.top));
        std::fill(row_at(best.bottom), row_at(best.bottom + 1), UNKNOWN);
    } else {
        std::copy_backward(row_at(best.top), row_at(best.bottom), row_at(best.bottom + 1));
        std::fill(row_at(best.top), row_at(best.top + 1), UNKNOWN);
    }
}

// The changed cells of a row; blanks at its end may go by one erase to the
// end of the line instead, whichever is fewer bytes.
void ScreenEncoder::update_row(const TextFrame& frame, int row, std::string& out) {
    // Where an erase may start: in the run of blanks at the end of the row,
    // or in a longer one that holds a few other cells, sent after it.
    std::array<int, 2> erase_at{};
    // An erase reaches the terminal's last column, which is beyond the
    // screen's in a wider one.
    if (caps_.erase_line && caps_.bce && cols_ == TEXT_COLS) {
        // The blank of the run: the last cell that an erase can make.
        Cell blank = UNKNOWN;
        for (int c = TEXT_COLS; c > TEXT_COLS - MAX_ERASE_EXCEPTIONS - 1 && c >= 1; --c) {
            const Cell cell = sent(frame.at(row, c));
            if (cell.ch == ' ' && cell.fg < 16) {
                blank = cell;
                break;
            }
        }
        for (std::size_t k = 0; k < erase_at.size() && blank != UNKNOWN; ++k) {
            const int allowed = k == 0 ? 0 : MAX_ERASE_EXCEPTIONS;
            int start = TEXT_COLS + 1, exceptions = 0;
            for (int c = TEXT_COLS; c >= 1; --c) {
                if (sent(frame.at(row, c)) == blank)
                    start = c;
                else if (++exceptions > allowed)
                    break;
            }
            for (int c = start; c <= TEXT_COLS; ++c)
                if (sent(frame.at(row, c)) != shown_[index_of(row, c)]) {
                    erase_at[k] = c;
                    break;
                }
        }
    }
    if (erase_at[0] == 0 && erase_at[1] == 0) {
        write_row(frame, row, 0, out);
        return;
    }
    // Each way tried from the same state; the fewest bytes win.
    struct Way {
        std::string bytes;
        Sgr sgr;
        Cursor cur;
        std::array<Cell, TEXT_COLS> cells;
    };
    const auto first = shown_.begin() + static_cast<std::ptrdiff_t>(index_of(row, 1));
    const Sgr sgr = sgr_;
    const Cursor cur = cur_;
    std::array<Cell, TEXT_COLS> before;
    std::copy(first, first + TEXT_COLS, before.begin());
    Way best;
    bool have = false;
    for (const int at : {0, erase_at[0], erase_at[1]}) {
        if (have && (at == 0 || (at == erase_at[1] && at == erase_at[0]))) continue;
        sgr_ = sgr;
        cur_ = cur;
        std::copy(before.begin(), before.end(), first);
        std::string bytes;
        write_row(frame, row, at, bytes);
        if (have && bytes.size() >= best.bytes.size()) continue;
        best.bytes = std::move(bytes);
        best.sgr = sgr_;
        best.cur = cur_;
        std::copy(first, first + TEXT_COLS, best.cells.begin());
        have = true;
    }
    sgr_ = best.sgr;
    cur_ = best.cur;
    std::copy(best.cells.begin(), best.cells.end(), first);
    out += best.bytes;
}

// The row's changed cells; with erase_at, the line is erased from that
// column with the colours of the blank there first.
void ScreenEncoder::write_row(const TextFrame& frame, int r, int erase_at, std::string& out) {
    for (int c = 1; c <= TEXT_COLS; ++c) {
        const std::size_t i = index_of(r, c);
        if (c == erase_at) {
            int end = TEXT_COLS;  // the last column erased
            if (caps_.erase_run) {
                const Cell blank = sent(frame.at(r, c));
                end = c;
                while (end < TEXT_COLS && sent(frame.at(r, end + 1)) == blank) ++end;
            }
            erase(frame, r, c, end, out);
        }
        const Cell cell = sent(frame.cells[i]);
        if (cell == shown_[i]) continue;
        resend_gap(frame, r, c, -1, out);
        put_cell(out, cell, r, c);
        shown_[i] = cell;
    }
}

// Columns c..end of row r made the blank of column c: to the line's end, or
// as a count of characters before it.
void ScreenEncoder::erase(const TextFrame& frame, int r, int c, int end, std::string& out) {
    const Cell blank = sent(frame.at(r, c));
    move(out, r, c);
    set_attr(out, sgr_, blank.fg, blank.bg);
    if (end == TEXT_COLS) {
        out += "\x1b[K";
    } else {
        out += "\x1b[";
        append_int(out, end - c + 1);
        out += 'X';
    }
    std::fill(shown_.begin() + static_cast<std::ptrdiff_t>(index_of(r, c)),
              shown_.begin() + static_cast<std::ptrdiff_t>(index_of(r, end) + 1), blank);
}

// Before column c of row r is written: the cells between the cursor and it
// are sent again when that is no longer than moving over them, and (with
// only_colour) all of them are of that colour.
void ScreenEncoder::resend_gap(const TextFrame& frame, int r, int c, int only_colour,
                               std::string& out) {
    constexpr int MAX_REWRITE = 8;
    if (cur_.row != r || cur_.col == 0 || cur_.col >= c || c - cur_.col > MAX_REWRITE) return;
    for (int k = cur_.col; only_colour >= 0 && k < c; ++k)
        if (colour_of(sent(frame.at(r, k))) != only_colour) return;
    Sgr sgr = sgr_;
    std::string again;
    for (int k = cur_.col; k < c; ++k) again += cell_bytes(frame.at(r, k), sgr);
    std::string jump;
    const Cursor saved = cur_;
    move(jump, r, c);
    cur_ = saved;
    if (again.size() > jump.size()) return;
    for (int k = cur_.col; k < c; ++k) shown_[index_of(r, k)] = sent(frame.at(r, k));
    out += again;
    sgr_ = sgr;
    cur_.col = c;
}

void ScreenEncoder::small_notice(std::string& out) {
    out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    const std::vector<std::string> lines = wrap_notice(SMALL_TERMINAL_TEXT, cols_, rows_);
    const int top = 1 + (rows_ - static_cast<int>(lines.size())) / 2;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        out += cup(top + static_cast<int>(k), 1 + (cols_ - utf8_length(lines[k])) / 2);
        out += lines[k];
    }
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
    if (caps_.scroll_region) scroll(frame, out);
    // Rows in turn from the first one whose first change is in the colours
    // set now: a key that changes a bar and the hint line below it may save
    // a colour change (the cursor is moved in any case).
    int start = 1;
    for (int r = 1; r <= TEXT_ROWS && sgr_.known; ++r) {
        const std::size_t i0 = index_of(r, 1);
        const auto row_end = frame.cells.begin() + static_cast<std::ptrdiff_t>(i0 + TEXT_COLS);
        const auto [f, sh] =
            std::mismatch(frame.cells.begin() + static_cast<std::ptrdiff_t>(i0), row_end,
                          shown_.begin() + static_cast<std::ptrdiff_t>(i0),
                          [](const Cell& a, const Cell& b) { return sent(a) == b; });
        if (f == row_end) continue;
        const Cell c = sent(*f);
        if (c.fg == sgr_.fg && c.bg == sgr_.bg) {
            start = r;
            break;
        }
    }
    // Row by row, or colour by colour: the fewer bytes win. Each leaves the
    // terminal showing the frame. Colour by colour wins on a new screen,
    // whose rows change colours many times: it alone is tried there.
    const auto changed = std::inner_product(
        frame.cells.begin(), frame.cells.end(), shown_.begin(), std::size_t{0}, std::plus<>(),
        [](const Cell& a, const Cell& b) { return std::size_t(sent(a) != b); });
    if (changed > MAX_CHANGED_BOTH_WAYS) {
        write_by_colour(frame, out);
        cursor_state(out, frame);
        return;
    }
    const Sgr sgr = sgr_;
    const Cursor cur = cur_;
    const auto before = shown_;
    std::string rows;
    for (int k = 0; k < TEXT_ROWS; ++k) update_row(frame, (start - 1 + k) % TEXT_ROWS + 1, rows);
    const Sgr rows_sgr = sgr_;
    const Cursor rows_cur = cur_;
    const auto rows_shown = shown_;
    sgr_ = sgr;
    cur_ = cur;
    shown_ = before;
    std::string colours;
    write_by_colour(frame, colours);
    if (colours.size() < rows.size()) {
        out += colours;
    } else {
        sgr_ = rows_sgr;
        cur_ = rows_cur;
        shown_ = rows_shown;
        out += rows;
    }
    cursor_state(out, frame);
}

// The changed cells one colour at a time, the current one first: a key
// that moves a highlight changes cells of two colours in two places, and
// each colour is set once. Blanks at the end of a row go by an erase.
void ScreenEncoder::write_by_colour(const TextFrame& frame, std::string& out) {
    // Fewer changed blanks than this are cheaper sent as they are.
    constexpr int MIN_ERASED = 3;
    // Where each row's erase starts, and its last column: the line's end,
    // or (erasing characters) before a few other cells that end the row,
    // such as a status line's last cell in another colour.
    std::array<int, TEXT_ROWS + 1> erase_at{}, erase_end{};
    if (caps_.erase_line && caps_.bce && cols_ == TEXT_COLS) {
        const auto plain_blank = [](const Cell& c) { return c.ch == ' ' && c.fg < 16; };
        for (int r = 1; r <= TEXT_ROWS; ++r) {
            // The run that saves most, of those ending in the last columns.
            int best_changed = 0;
            const int last_end = caps_.erase_run ? TEXT_COLS - MAX_ERASE_EXCEPTIONS : TEXT_COLS;
            for (int end = TEXT_COLS; end >= last_end; --end) {
                const Cell blank = sent(frame.at(r, end));
                if (!plain_blank(blank)) continue;
                int start = end;
                while (start > 1 && sent(frame.at(r, start - 1)) == blank) --start;
                int changed = 0, first = 0;
                for (int c = start; c <= end; ++c)
                    if (blank != shown_[index_of(r, c)] && ++changed == 1) first = c;
                // "\x1b[nX" is a byte or two longer than "\x1b[K".
                if (end < TEXT_COLS) changed -= 2;
                if (changed >= MIN_ERASED && changed > best_changed) {
                    best_changed = changed;
                    erase_at[static_cast<std::size_t>(r)] = first;
                    erase_end[static_cast<std::size_t>(r)] = end;
                }
            }
        }
    }
    for (;;) {
        // The colour to write: the current one while cells want it, else
        // the first changed cell's.
        int want = -1;
        for (std::size_t i = 0; i < shown_.size(); ++i) {
            const Cell cell = sent(frame.cells[i]);
            if (cell == shown_[i]) continue;
            if (want < 0) want = colour_of(cell);
            if (sgr_.known && cell.fg == sgr_.fg && cell.bg == sgr_.bg) {
                want = colour_of(cell);
                break;
            }
        }
        if (want < 0) return;
        for (int r = 1; r <= TEXT_ROWS; ++r) {
            for (int c = 1; c <= TEXT_COLS; ++c) {
                const std::size_t i = index_of(r, c);
                int& erase_from = erase_at[static_cast<std::size_t>(r)];
                if (erase_from == c && colour_of(sent(frame.cells[i])) == want) {
                    erase(frame, r, c, erase_end[static_cast<std::size_t>(r)], out);
                    erase_from = 0;
                }
                const Cell cell = sent(frame.cells[i]);
                if (cell == shown_[i] || colour_of(cell) != want) continue;
                resend_gap(frame, r, c, want, out);
                put_cell(out, cell, r, c);
                shown_[i] = cell;
            }
        }
    }
}

}  // namespace dplane::platform::term
