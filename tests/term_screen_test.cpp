// The text screen encoder checked by playing its output on a small model
// terminal: cells, colours, blink and cursor must come out as the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "model/cp866.hpp"
#include "platform/term/picture_encoder.hpp"
#include "platform/term/screen_encoder.hpp"

using namespace dplane::platform;
using namespace dplane::platform::term;

namespace {

// A model of an xterm-like terminal with autowrap off, as the driver sets
// it: the sequences the encoders may send and nothing else. Erased cells
// take the current colours (bce) or, on a terminal without it, the default
// ones, which no PC colour is.
class ModelTerminal {
  public:
    // A cell holds the colours as finally shown, in RGB, not the codes that set them. The same
    // comparison then works at every colour depth, whichever sequence a colour came by.
    struct Cell {
        char32_t ch = U' ';
        uint32_t fg = 0xAAAAAA, bg = 0x000000;
        bool blink = false;
    };

    // Among the sixteen VGA colours of ansi() the nearest to this is dark grey 0x555555, at 67*67
    // + 33*33 + 1 = 5579. That is a bright colour, which no background masked with & 7 can equal,
    // so a wrong erase shows up as a failed cell.
    static constexpr uint32_t DEFAULT_BG = 0x123456;

    // Rows and columns count from 1 throughout, as in the terminal's own sequences. The scroll
    // region starts as the whole screen, which is why bottom_ is set from rows.
    ModelTerminal(int rows, int cols, bool bce = true)
        : rows_(rows), cols_(cols), grid_(size_t(rows * cols)), bce_(bce), bottom_(rows) {}

    // The grid, cursor, colours and margins last from call to call, so an update plays on top of
    // the frame before it. No half-read sequence is kept, so each call must hold whole escape
    // sequences and whole UTF-8 characters.
    void play(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B) {
                i = escape(bytes, i);
            } else if (b == '\r') {
                col_ = 1, ++i;
            } else if (b == '\n') {
                ++i;
                // A line feed at the bottom margin scrolls only when the region ends above the
                // last row. On the last row of the screen it is a failure, because a real terminal
                // would move the whole picture up. The column stays as it is.
                if (row_ == bottom_ && bottom_ < rows_) {
                    scroll(top_, bottom_, 1);
                } else {
                    ASSERT_LT(row_, rows_) << "a line feed would scroll";
                    ++row_;
                }
            } else if (b == '\b') {
                col_ = std::max(1, col_ - 1), ++i;
            } else {
                // The only control bytes let through are ESC, CR, LF and BS, all handled above. A
                // failed assertion leaves play() at once, so the rest of the bytes are not played.
                ASSERT_GE(b, 0x20) << "control byte " << int(b) << " sent";
                char32_t u = 0;
                // The lead byte tells how many continuation bytes follow, and the shifted mask
                // keeps its payload bits. For E2 96 91 extra is 2: E2 & 0F = 2, then 2 << 6 | 16 =
                // 96 and 96 << 6 | 11 = 2591 (hex), the light shade.
                int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
                u = extra == 0 ? b : b & (0x3F >> extra);
                ++i;
                for (int k = 0; k < extra; ++k, ++i) u = (u << 6) | (bytes[i] & 0x3F);
                Cell& c = at(row_, col_);
                // Reverse video is resolved while writing, so readers of the grid need not know of
                // it. Switching it later leaves cells already written alone.
                c = {u, reverse_ ? bg_ : fg_, reverse_ ? fg_ : bg_, blink_};
                // With autowrap off the cursor stays on the last column, and a further character
                // overwrites that cell instead of starting a new row.
                if (col_ < cols_) ++col_;
            }
        }
    }

    // There is no bounds check here: the caller keeps to 1..rows and 1..cols. On 80 columns, row 2
    // column 1 is index 80.
    const Cell& cell(int row, int col) const { return grid_[size_t((row - 1) * cols_ + col - 1)]; }
    int row() const { return row_; }
    int col() const { return col_; }
    bool cursor_visible() const { return cursor_visible_; }
    int erases() const { return erases_; }
    int scrolls() const { return scrolls_; }
    std::u32string line(int row) const {
        std::u32string s;
        for (int c = 1; c <= cols_; ++c) s += cell(row, c).ch;
        return s;
    }

  private:
    Cell& at(int row, int col) { return grid_[size_t((row - 1) * cols_ + col - 1)]; }

    // An erased cell keeps the current foreground and never blinks. The encoder must therefore set
    // the right colours before an erase and has to write a blinking blank as a character.
    Cell erased() const { return {U' ', fg_, bce_ ? bg_ : DEFAULT_BG, false}; }

    // Rows top..bottom moved up (dir 1) or down by one, a blank line in.
    void scroll(int top, int bottom, int dir) {
        // Counts single-row moves in either direction; the tests use it to tell a scroll from a
        // redraw that gives the same cells.
        ++scrolls_;
        const auto row = [this](int r) { return grid_.begin() + (r - 1) * cols_; };
        // Source and target overlap, so the direction of copying matters. Moving up copies from
        // the front and moving down from the back; the other way round, one row would be smeared
        // over the whole region.
        if (dir > 0)
            std::copy(row(top + 1), row(bottom + 1), row(top));
        else
            std::copy_backward(row(top), row(bottom), row(bottom + 1));
        const int fresh = dir > 0 ? bottom : top;
        // The row that comes in is filled by the same rule as an erase, so without bce it gets the
        // default background and must be painted by the encoder.
        std::fill(row(fresh), row(fresh + 1), erased());
    }

    // The VGA colours of the ANSI numbers, and the xterm 256-colour set.
    static uint32_t ansi(int n) {
        // These stand in ANSI order, where 1 is red and 4 is blue. The PC numbers in the frames
        // have those two the other way round.
        static constexpr uint32_t vga[16] = {
            0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
            0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
        if (n < 16) return vga[n];
        if (n >= 232) {
            // The 24 greys run from 8 at number 232 to 238 at number 255, in steps of 10.
            const uint32_t g = uint32_t(8 + 10 * (n - 232));
            return g << 16 | g << 8 | g;
        }
        n -= 16;
        auto lv = [](int v) { return uint32_t(v == 0 ? 0 : 55 + 40 * v); };
        // The 6 x 6 x 6 cube has the levels 0, 95, 135, 175, 215 and 255. Number 196 gives n =
        // 180, so red is 180 / 36 = 5, green 30 % 6 = 0 and blue 0: pure red, 0xFF0000.
        return lv(n / 36) << 16 | lv(n / 6 % 6) << 8 | lv(n % 6);
    }

    // Takes the index of the ESC byte and returns the index of the first byte after the sequence,
    // from where play() goes on.
    std::size_t escape(const std::string& s, std::size_t i) {
        ++i;
        if (i >= s.size()) return i;
        if (s[i] == '_') {  // APC string: skipped
            // The string runs up to ESC backslash, and both of those bytes are skipped too.
            // Without that end everything left is swallowed.
            const std::size_t end = s.find("\x1b\\", i);
            return end == std::string::npos ? s.size() : end + 2;
        }
        if (s[i] == '=' || s[i] == '>') return i + 1;
        // The counterpart of a line feed: at the top margin the region moves down by one,
        // elsewhere the cursor goes up and stops at row 1.
        if (s[i] == 'M') {  // reverse index
            if (row_ == top_)
                scroll(top_, bottom_, -1);
            else
                row_ = std::max(1, row_ - 1);
            return i + 1;
        }
        // The check does not stop the parse: an unknown introducer is reported, then read as if it
        // were a bracket.
        EXPECT_EQ(s[i], '[') << "unexpected escape";
        ++i;
        bool priv = false;
        if (i < s.size() && s[i] == '?') priv = true, ++i;
        std::vector<int> p;
        // -1 marks a number not written. An empty place before a semicolon is stored as 0, while
        // an empty last one stays -1 so that arg() can put in the default: ESC [ H gives {-1} and
        // so row 1, column 1.
        int cur = -1;
        for (; i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';'); ++i) {
            if (s[i] == ';') {
                p.push_back(cur < 0 ? 0 : cur);
                cur = -1;
            } else {
                cur = (cur < 0 ? 0 : cur * 10) + (s[i] - '0');
            }
        }
        p.push_back(cur);
        const char f = s[i++];
        auto arg = [&p](std::size_t k, int dflt) {
            return k < p.size() && p[k] >= 0 ? p[k] : dflt;
        };
        if (priv) {
            // Of the private modes only 25, the cursor's visibility, has an effect; the others are
            // read over without a failure.
            if (arg(0, 0) == 25) cursor_visible_ = f == 'h';
            return i;
        }
        switch (f) {
            case 'H':
                // The position counts from the top of the screen, not from the scroll region, and
                // is clamped to the screen.
                row_ = std::clamp(arg(0, 1), 1, rows_);
                col_ = std::clamp(arg(1, 1), 1, cols_);
                break;
            case 'A':
                row_ = std::max(1, row_ - arg(0, 1));
                break;
            case 'B':
                row_ = std::min(rows_, row_ + arg(0, 1));
                break;
            case 'C':
                col_ = std::min(cols_, col_ + arg(0, 1));
                break;
            case 'D':
                col_ = std::max(1, col_ - arg(0, 1));
                break;
            case 'K':
                // Only the form that erases from the cursor to the end of the line is expected.
                // The cursor does not move, so text written next lands on the first erased cell.
                EXPECT_EQ(arg(0, 0), 0);
                ++erases_;
                for (int c = col_; c <= cols_; ++c) at(row_, c) = erased();
                break;
            case 'X':
                ++erases_;
                // The count stops at the end of the row, so an erase never runs on into the next
                // one.
                for (int c = col_; c < col_ + arg(0, 1) && c <= cols_; ++c) at(row_, c) = erased();
                break;
            case 'r':
                // Without numbers the region is the whole screen again. Setting it homes the
                // cursor, as a real terminal does, so an encoder that still trusts its old cursor
                // position writes in the wrong place.
                top_ = arg(0, 1);
                bottom_ = arg(1, rows_);
                EXPECT_LT(top_, bottom_);
                row_ = col_ = 1;
                break;
            case 'J':
                EXPECT_EQ(arg(0, 0), 2);
                // The whole screen goes to grey on black, whatever the current colours and bce
                // are, and the cursor stays where it was.
                for (auto& c : grid_) c = {U' ', 0xAAAAAA, 0x000000, false};
                break;
            case 'm':
                sgr(p);
                break;
            default:
                ADD_FAILURE() << "unexpected final " << f;
        }
        return i;
    }

    // Takes the codes from left to right, as one sequence may carry several; the state they leave
    // applies to the characters and erases that follow.
    void sgr(std::vector<int>& p) {
        for (std::size_t k = 0; k < p.size(); ++k) {
            const int v = p[k] < 0 ? 0 : p[k];
            if (v == 0) {
                fg_ = 0xAAAAAA, bg_ = 0, blink_ = bold_ = reverse_ = false, fg_index_ = 7;
            } else if (v == 1 || v == 22) {
                bold_ = v == 1;
                // Bold brightens only the eight basic colours, whichever code comes first: both
                // 1;31 and 31;1 end at ansi(9), 0xFF5555. With fg_index_ at -1 the colour was
                // given exactly and bold leaves it alone.
                if (fg_index_ >= 0) fg_ = ansi(fg_index_ + (bold_ ? 8 : 0));
            } else if (v == 5 || v == 25) {
                blink_ = v == 5;
            } else if (v == 7 || v == 27) {
                reverse_ = v == 7;
            } else if (v >= 30 && v <= 37) {
                fg_index_ = v - 30;
                fg_ = ansi(fg_index_ + (bold_ ? 8 : 0));
            } else if (v >= 90 && v <= 97) {
                fg_index_ = -1;
                fg_ = ansi(v - 90 + 8);
            } else if (v >= 40 && v <= 47) {
                bg_ = ansi(v - 40);
            } else if ((v == 38 || v == 48) && k + 1 < p.size()) {
                // The operands are stepped over as well, or the loop would take them for codes of
                // their own: in 38;5;1 the 5 would turn on blink and the 1 bold.
                uint32_t c = 0;
                if (p[k + 1] == 5) {
                    c = ansi(p[k + 2]);
                    k += 2;
                } else {
                    c = uint32_t(p[k + 2]) << 16 | uint32_t(p[k + 3]) << 8 | uint32_t(p[k + 4]);
                    k += 4;
                }
                if (v == 38)
                    fg_ = c, fg_index_ = -1;
                else
                    bg_ = c;
            } else if (v == 39) {
                fg_ = 0xAAAAAA;
            } else if (v == 49) {
                bg_ = 0;
            }
        }
    }

    int rows_, cols_;
    std::vector<Cell> grid_;
    bool bce_;
    // The first and last row of the scroll region, both included.
    int top_ = 1, bottom_;
    int erases_ = 0, scrolls_ = 0;
    int row_ = 1, col_ = 1;
    bool cursor_visible_ = true;
    uint32_t fg_ = 0xAAAAAA, bg_ = 0;
    // The basic foreground 0..7 that bold may brighten, or -1 when the colour came from 90..97 or
    // from 38.
    int fg_index_ = 7;
    bool blink_ = false, bold_ = false, reverse_ = false;
};

// The PC colour nearest to what the model shows: the check that a colour
// came out as itself whatever the terminal's colour depth.
int nearest_pc(uint32_t rgb) {
    int best = 0;
    // A negative distance means that nothing has been compared yet, so the first colour is always
    // taken.
    long best_d = -1;
    for (int i = 0; i < 16; ++i) {
        long d = 0;
        for (int sh : {16, 8, 0}) {
            // The distance is the sum of squared differences of the three channels. A palette blue
            // of 0x0000AF is 5 away from the VGA 0x0000AA in one channel, so 25 in all, and still
            // counts as the same colour.
            const long x = long((rgb >> sh) & 0xFF) - long((PC_PALETTE[size_t(i)] >> sh) & 0xFF);
            d += x * x;
        }
        if (best_d < 0 || d < best_d) best = i, best_d = d;
    }
    return best;
}

// top, left: where the screen lies in a larger terminal, less one.
void expect_shows(const ModelTerminal& t, const TextFrame& f, const char* what, int top = 0,
                  int left = 0) {
    int bad = 0;
    for (int r = 1; r <= TEXT_ROWS; ++r)
        for (int c = 1; c <= TEXT_COLS; ++c) {
            const Cell& want = f.at(r, c);
            const auto& got = t.cell(r + top, c + left);
            // A PC foreground of 16 and up means the colour less 16, blinking. The foreground is
            // compared under blanks too, so an erase made with the wrong one fails although it
            // would not be seen.
            const bool ok = got.ch == cell_glyph(want.ch) && nearest_pc(got.fg) == (want.fg & 15) &&
                            nearest_pc(got.bg) == (want.bg & 7) && got.blink == (want.fg >= 16);
            // Only the first five bad cells are reported; a frame shifted by one column would
            // otherwise give up to 2000 messages.
            if (!ok && bad++ < 5)
                ADD_FAILURE() << what << ": cell " << r << "," << c << " char " << int(want.ch)
                              << " fg " << int(want.fg) << " bg " << int(want.bg);
        }
    EXPECT_EQ(t.cursor_visible(), f.cursor_on) << what;
    // A hidden cursor may stand anywhere, so its place is compared only when it shows.
    if (f.cursor_on) {
        EXPECT_EQ(t.row(), f.cursor_row + top) << what;
        EXPECT_EQ(t.col(), f.cursor_col + left) << what;
    }
}

// The words of the model terminal's rows, in order, with the columns each
// row's text takes.
std::u32string words_of(const ModelTerminal& t, int rows, int cols, bool& centred) {
    std::u32string all;
    centred = true;
    for (int r = 1; r <= rows; ++r) {
        const std::u32string l = t.line(r);
        const auto first = l.find_first_not_of(U' ');
        if (first == std::u32string::npos) continue;
        const auto last = l.find_last_not_of(U' ');
        // The blanks on the two sides may differ by one, since an odd remainder cannot be halved:
        // 25 characters in 70 columns leave 22 and 23.
        const int left = int(first), right = cols - 1 - int(last);
        if (std::abs(left - right) > 1) centred = false;
        if (!all.empty()) all += U' ';
        // Lines are joined by one space, so a text wrapped at its spaces reads the same at every
        // width. Blank rows are skipped, and a wholly blank screen gives an empty text.
        all += l.substr(first, last - first + 1);
    }
    return all;
}

TextFrame random_frame(std::mt19937& rng) {
    TextFrame f;
    // Characters cover all 256 byte values, control codes included, and foregrounds run to 31, so
    // about half of the cells blink.
    for (auto& c : f.cells) c = {uint8_t(rng() % 256), uint8_t(rng() % 32), uint8_t(rng() % 8)};
    f.cursor_on = rng() % 2;
    f.cursor_row = int(rng() % TEXT_ROWS) + 1;
    f.cursor_col = int(rng() % TEXT_COLS) + 1;
    return f;
}

// A menu screen: background pattern, a bar in row 1 with one item lit.
TextFrame menu_frame(int lit) {
    TextFrame f;
    for (auto& c : f.cells) c = {0xB0, 7, 3};
    // In CP866 one character is one byte, so a byte index is a screen column. The line has to fill
    // all 80 columns, because the loop below indexes it for each of them.
    const std::string items = dplane::utf8_to_cp866(
        " Ввод     Расчет    Таблица   График    Файл      Выход                          ");
    for (int c = 1; c <= TEXT_COLS; ++c) {
        // Each item is ten columns wide: columns 1..10 give item 0, columns 11..20 item 1.
        const bool on = (c - 1) / 10 == lit;
        f.cells[size_t(c - 1)] = {uint8_t(items[size_t(c - 1)]), uint8_t(on ? 0 : 15),
                                  uint8_t(on ? 7 : 5)};
    }
    f.cursor_on = false;
    return f;
}

TEST(TermScreen, FramesPlayBackExactlyAtEveryDepth) {
    for (ColorDepth depth :
         {ColorDepth::TrueColor, ColorDepth::Palette256, ColorDepth::Ansi16, ColorDepth::Ansi8}) {
        SCOPED_TRACE(int(depth));
        // The seed is set anew for each depth, so all depths see the same frames and a failure at
        // one of them can be repeated.
        std::mt19937 rng(7);
        ScreenEncoder enc(depth);
        ModelTerminal term(TEXT_ROWS, TEXT_COLS);
        TextFrame f = random_frame(rng);
        std::string out;
        enc.encode(f, out);
        term.play(out);
        expect_shows(term, f, "first frame");
        // A run of updates of every size: a cell, a row, a block, the cursor.
        for (int step = 0; step < 40; ++step) {
            // The number of cells redrawn goes in turn through 1, 80 and twice a random 0..399. A
            // cell may be drawn more than once, so these are upper limits.
            const int n = step % 4 == 0 ? 1 : step % 4 == 1 ? 80 : int(rng() % 400);
            for (int k = 0; k < n; ++k)
                f.cells[rng() % f.cells.size()] = {uint8_t(rng() % 256), uint8_t(rng() % 32),
                                                   uint8_t(rng() % 8)};
            if (step % 5 == 0) {
                f.cursor_on = !f.cursor_on;
                f.cursor_row = int(rng() % TEXT_ROWS) + 1;
                f.cursor_col = int(rng() % TEXT_COLS) + 1;
            }
            out.clear();
            enc.encode(f, out);
            term.play(out);
            // The whole screen is compared after each update, so a cell that the encoder left out
            // or spoiled by the way is found, and errors cannot hide until a full redraw.
            expect_shows(term, f, "update");
        }
        // Nothing changed: nothing sent.
        out.clear();
        enc.encode(f, out);
        EXPECT_EQ(out, "");
    }
}

TEST(TermScreen, SmallChangesSendFewBytes) {
    ScreenEncoder enc(ColorDepth::TrueColor);
    ModelTerminal term(TEXT_ROWS, TEXT_COLS);
    std::string out;
    TextFrame f = menu_frame(0);
    enc.encode(f, out);
    term.play(out);
    const std::size_t full = out.size();

    // One cell in the middle of the screen.
    f.cells[12 * 80 + 40].ch = 'X';
    out.clear();
    enc.encode(f, out);
    term.play(out);
    expect_shows(term, f, "one cell");
    EXPECT_LE(out.size(), 12u) << "a CUP and the character";

    // The menu highlight moves on by one item.
    TextFrame g = menu_frame(1);
    // The new frame is built from nothing, so the letter has to be put in again; otherwise its
    // cell would count as a second change.
    g.cells[12 * 80 + 40].ch = 'X';
    out.clear();
    enc.encode(g, out);
    term.play(out);
    expect_shows(term, g, "menu key");
    // Twenty cells change, the item left and the item entered, each with its own colours.
    EXPECT_LT(out.size(), 200u);
    EXPECT_GT(full, 10 * out.size());
}

// The boundary table as the program shows it: a box over rows 1..24, data
// rows 4..23 with one lit, the key line below with blanks to its end and a
// blinking blank in the last column.
TextFrame table_frame(int first, int lit, const std::string& status) {
    TextFrame f;
    auto put = [&f](int r, int c, const std::string& utf8, uint8_t fg, uint8_t bg) {
        // Converted first, so that a frame character of three UTF-8 bytes takes one cell. What
        // would run past column 80 is cut off and does not spill into the next row.
        const std::string cp = dplane::utf8_to_cp866(utf8);
        for (std::size_t k = 0; k < cp.size() && c + int(k) <= TEXT_COLS; ++k)
            f.cells[size_t((r - 1) * TEXT_COLS + c - 1) + k] = {uint8_t(cp[k]), fg, bg};
    };
    for (auto& c : f.cells) c = {' ', 15, 1};
    put(1, 2, "┌────────────────┬────────────────┬────────────────┬────────────────┐", 15, 1);
    put(2, 2, "│       W        │       K        │        T       │     Якобиан    │", 15, 1);
    put(3, 2, "├────────────────┼────────────────┼────────────────┼────────────────┤", 15, 1);
    for (int r = 4; r <= 23; ++r) {
        // A row's text depends only on n, so raising first by one gives each row the text that
        // stood one row below it. That is the movement the encoder can turn into a scroll.
        const int n = first + r - 4;
        // A row has 5 frame characters of 3 bytes each and 64 others, 79 bytes in all, which fits
        // with room to spare.
        char buf[96];
        std::snprintf(buf, sizeof buf, "│  %8.5f      │  %9.5f     │  %8.4f      │  %9.4f     │",
                      0.01923 * n, -0.0012 * n * n, 0.37 * n, 1.0 - 0.05 * n);
        put(r, 2, buf, 15, 1);
        if (r - 4 == lit)
            for (int c = 3; c <= 70; ++c)
                f.cells[size_t((r - 1) * TEXT_COLS + c - 1)]
                    .fg = 0,
                 f.cells[size_t((r - 1) * TEXT_COLS + c - 1)].bg = 7;
    }
    put(24, 2, "└────────────────┴────────────────┴────────────────┴────────────────┘", 15, 1);
    put(25, 1, std::string(80, ' '), 7, 0);
    put(25, 2, status, 7, 0);
    // Colour 31 is white with blink. An erase cannot make a blinking cell, so this one has to
    // survive or be written again when the blanks before it are erased.
    f.cells[24 * TEXT_COLS + 79] = {' ', 31, 0};
    f.cursor_on = false;
    return f;
}

// The results menu: a bar in row 3 with one item lit and the item's hint
// in row 25, blanks after it.
TextFrame bar_frame(int lit) {
    static const char* const hints[] = {" Пpоизводится вывод на экран графика",
                                        " Вывод таблицы значений", " Сохранение результатов",
                                        " Особые прямые", " Выход в предыдущее меню"};
    TextFrame f;
    for (auto& c : f.cells) c = {0xB0, 7, 3};
    const std::string items =
        dplane::utf8_to_cp866("│График Таблица Сохр.рез. Особые прям. Точки разр. Анализ Выход ║");
    // Offsets in the bar's text where each item begins; they must be kept in step with the string
    // above.
    static constexpr int starts[] = {1, 8, 16, 26, 39, 51, 58};
    for (std::size_t k = 0; k < items.size(); ++k) {
        const int col = 7 + int(k);
        // The last start not beyond k names the item: k = 10 lies between 8 and 16, so upper_bound
        // stops at index 2 and the item is 1. The left border, k = 0, gives -1 and is never lit.
        const int item = int(std::upper_bound(std::begin(starts), std::end(starts), int(k)) -
                             std::begin(starts)) -
                         1;
        const bool on = item == lit && k > 0 && k + 1 < items.size() && items[k] != ' ';
        f.cells[size_t(2 * TEXT_COLS + col - 1)] = {uint8_t(items[k]), uint8_t(on ? 15 : 0),
                                                    uint8_t(on ? 5 : 7)};
    }
    const std::string hint = dplane::utf8_to_cp866(hints[lit % 5]);
    for (int c = 1; c <= TEXT_COLS; ++c)
        f.cells[size_t(24 * TEXT_COLS + c - 1)] = {
            uint8_t(c <= int(hint.size()) ? hint[size_t(c - 1)] : ' '), 7, 0};
    f.cells[24 * TEXT_COLS + 79] = {' ', 31, 0};
    f.cursor_on = false;
    return f;
}

// On terminals with and without bce, erases and scroll regions: the
// table scrolled a row at a time down and up and the menu bar walked, each
// frame exact on the model; the bytes within what a key may cost; the
// erase used only where it is safe.
TEST(TermScreen, ScrolledTableAndErasedBlanksStayExact) {
    struct Term {
        const char* what;
        TextCaps caps;
    };
    const Term terms[] = {{"xterm-like", {}},
                          {"no erase characters", {true, true, false, true}},
                          {"no bce", {true, false, true, true}},
                          {"no scroll region", {true, true, true, false}},
                          {"none", {false, false, false, false}}};
    const std::vector<ColorDepth> all = {ColorDepth::TrueColor, ColorDepth::Palette256,
                                         ColorDepth::Ansi16, ColorDepth::Ansi8};
    for (const Term& t : terms)
        // The depths differ only in bytes: the other terminals at the
        // costliest one.
        for (ColorDepth depth : &t == terms ? all : std::vector{ColorDepth::TrueColor}) {
            SCOPED_TRACE(std::string(t.what) + " depth " + std::to_string(int(depth)));
            ScreenEncoder enc(depth, t.caps);
            // The model gets the same bce setting as the encoder is told, so an erase used where
            // the terminal lacks bce leaves the wrong background.
            ModelTerminal term(TEXT_ROWS, TEXT_COLS, t.caps.bce);
            // The frame encoded and played; the bytes it took.
            const auto send = [&](const TextFrame& f, const char* what) {
                std::string out;
                enc.encode(f, out);
                term.play(out);
                expect_shows(term, f, what);
                return out.size();
            };
            send(table_frame(1, 0, " F1-помощь, F2-гpафик, ESC-Выход"), "table");
            std::size_t worst_down = 0, worst_up = 0;
            // To the bottom row, then on: each key scrolls by one.
            for (int k = 1; k <= 30; ++k) {
                // The first 19 keys move only the lit row, from 1 to 19. From k = 20 it stays at
                // the bottom and first grows, up to 12 at k = 30, so only those keys count towards
                // worst_down.
                const int lit = std::min(k, 19), first = 1 + std::max(0, k - 19);
                const std::size_t bytes =
                    send(table_frame(first, lit, " Строка " + std::to_string(first + lit)), "Down");
                if (k > 19) worst_down = std::max(worst_down, bytes);
            }
            // Up to the top row and on: each key scrolls the other way.
            for (int k = 1; k <= 25; ++k) {
                // Goes on from first = 12. The lit row climbs to 0 by k = 19, then first falls
                // from 11 to 6 and the table scrolls down.
                const int lit = std::max(19 - k, 0), first = 12 - std::max(0, k - 19);
                const std::size_t bytes =
                    send(table_frame(first, lit, " Строка " + std::to_string(first + lit)), "Up");
                if (k > 19) worst_up = std::max(worst_up, bytes);
            }
            std::size_t worst_arrow = 0;
            for (int k = 0; k <= 8; ++k) {
                // Walks items 0 to 4 and back to 0. The first frame replaces the whole table, so
                // its bytes are not those of an arrow key and are left out.
                const std::size_t bytes = send(bar_frame(k <= 4 ? k : 8 - k), "menu arrow");
                if (k > 0) worst_arrow = std::max(worst_arrow, bytes);
            }
            if (t.caps.scroll_region) {
                EXPECT_GT(term.scrolls(), 0);
                EXPECT_LE(worst_down, 300u);
                EXPECT_LE(worst_up, 300u);
            } else {
                EXPECT_EQ(term.scrolls(), 0);
            }
            // An erase is allowed only with bce, even if the terminal knows the sequence: without
            // it the blanks would come out in the default colour.
            if (t.caps.erase_line && t.caps.bce) {
                EXPECT_GT(term.erases(), 0);
                EXPECT_LE(worst_arrow, 200u);
            } else {
                EXPECT_EQ(term.erases(), 0) << "the erase would paint the default background";
            }
        }
}

// Rows that merely look alike are not scrolled: unchanged rows stay, and a
// block that moved by one among them is the only thing scrolled.
TEST(TermScreen, ScrollOnlyWhereRowsMoved) {
    // Neither depth nor capabilities are given, so this runs on the encoder's defaults, and they
    // must allow scrolling for the count below to hold.
    ScreenEncoder enc;
    ModelTerminal term(TEXT_ROWS, TEXT_COLS);
    TextFrame f = menu_frame(0);  // rows 2..25 all one pattern
    std::string out;
    enc.encode(f, out);
    term.play(out);
    f.cells[10 * 80 + 5].ch = 'Z';
    out.clear();
    enc.encode(f, out);
    term.play(out);
    expect_shows(term, f, "one cell");
    EXPECT_EQ(term.scrolls(), 0);
    EXPECT_LE(out.size(), 12u);

    // A numbered block of rows 5..20, moved up by one.
    auto block = [](TextFrame& g, int first) {
        // The letter depends on first + r + c, so with first one higher, row r holds what row r +
        // 1 held. Only row 20 is new, and neighbouring rows are never equal.
        for (int r = 5; r <= 20; ++r)
            for (int c = 1; c <= 80; ++c)
                g.cells[size_t((r - 1) * 80 + c - 1)] = {uint8_t('A' + (first + r + c) % 26), 14,
                                                         1};
    };
    block(f, 0);
    out.clear();
    enc.encode(f, out);
    term.play(out);
    block(f, 1);
    out.clear();
    enc.encode(f, out);
    term.play(out);
    expect_shows(term, f, "block moved up");
    // Exactly one over the whole test, so drawing the block for the first time must not have
    // scrolled either.
    EXPECT_EQ(term.scrolls(), 1);
    // The new row takes 80 letters, which leaves under 40 bytes for the margins, the scroll, the
    // colours and the cursor moves.
    EXPECT_LT(out.size(), 120u);
}

TEST(TermScreen, ResizeRedrawsAndSmallTerminalAsksToEnlarge) {
    std::mt19937 rng(3);
    ScreenEncoder enc(ColorDepth::Palette256);
    TextFrame f = random_frame(rng);
    std::string out;
    // This output is never played. It only gives the encoder an earlier frame, which it must no
    // longer rely on once the size changes.
    enc.encode(f, out);

    // Larger: the screen centred, the margin black.
    enc.set_size(30, 101);
    ModelTerminal big(30, 101);
    big.play(std::string(101 * 30, '#'));  // what was there before
    out.clear();
    enc.encode(f, out);
    big.play(out);
    // (30 - 25) / 2 = 2 rows and (101 - 80) / 2 = 10 columns lie before the screen, so it takes
    // rows 3..27 and columns 11..90. The points below lie in the margin, some right at its edge.
    expect_shows(big, f, "larger terminal", 2, 10);
    for (const auto& [r, c] :
         {std::pair{1, 1}, {2, 50}, {3, 10}, {3, 91}, {15, 1}, {28, 101}, {30, 50}}) {
        EXPECT_EQ(big.cell(r, c).ch, U' ') << r << "," << c;
        EXPECT_EQ(big.cell(r, c).bg, 0u) << r << "," << c;
    }

    // Smaller: only the request, once, whatever frames come, centred and
    // wrapped to the width, down to 20 x 3.
    ModelTerminal text(1, 200);
    // Played on a single wide row, the request comes back as code points without any wrapping,
    // which is the form words_of() gives.
    text.play(SMALL_TERMINAL_TEXT);
    const std::u32string line = text.line(1);
    const std::u32string want = line.substr(0, line.find_last_not_of(U' ') + 1);
    // Each size falls short in at least one direction; 24 x 80 lacks a single row and must still
    // get the request.
    for (const auto& [rows, cols] : {std::pair{20, 70}, {10, 40}, {25, 10}, {3, 20}, {24, 80}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
        enc.set_size(rows, cols);
        ModelTerminal small(rows, cols);
        out.clear();
        enc.encode(f, out);
        small.play(out);
        bool centred = false;
        EXPECT_EQ(words_of(small, rows, cols, centred), want);
        EXPECT_TRUE(centred);
        EXPECT_FALSE(small.cursor_visible());
        // The letter is switched so that the frame really differs from the last one; an empty
        // output then shows that changes are held back and not that there were none.
        f.cells[0].ch = f.cells[0].ch == 'Q' ? 'R' : 'Q';
        out.clear();
        enc.encode(f, out);
        EXPECT_EQ(out, "");
    }

    // Back to the full size: the frame again, whole.
    enc.set_size(25, 80);
    // The terminal is a fresh one, so everything must be sent again, including the changes to the
    // first cell made while it was too small.
    ModelTerminal back(25, 80);
    out.clear();
    enc.encode(f, out);
    back.play(out);
    expect_shows(back, f, "enlarged again");
}

TEST(TermScreen, NoCellSendsAControlByte) {
    ScreenEncoder enc;
    TextFrame f;
    // The 2000 cells run through all 256 byte values more than seven times, so each code meets the
    // encoder.
    for (int i = 0; i < TEXT_ROWS * TEXT_COLS; ++i) f.cells[size_t(i)].ch = uint8_t(i);
    std::string out;
    enc.encode(f, out);
    // Read as unsigned char, or on platforms with a signed char the bytes of UTF-8 would be
    // negative and pass for control bytes.
    for (unsigned char b : out)
        if (b < 0x20) {
            EXPECT_TRUE(b == 0x1B || b == '\r' || b == '\n' || b == '\b') << int(b);
        }
    EXPECT_EQ(cell_glyph(0xFD), U'²');
    EXPECT_EQ(cell_glyph(0xB0), U'░');
    EXPECT_EQ(cell_glyph(0), U' ');
}

TEST(TermPicture, FourByThreeFillingTheTerminal) {
    struct Size {
        int rows, cols, cw, ch;
        bool pixels;
    };
    for (const Size s :
         {Size{25, 80, 0, 0, false}, Size{50, 300, 8, 16, true}, Size{60, 80, 10, 20, false},
          Size{24, 80, 9, 18, true}, Size{1, 1, 0, 0, false}, Size{40, 200, 10, 10, true}}) {
        const Placement p = place_picture(s.rows, s.cols, s.cw, s.ch, s.pixels);
        // A pixel picture leaves the last row free, while block characters may use them all. A
        // terminal of one row still gets that row.
        const int avail = s.pixels ? std::max(1, s.rows - 1) : s.rows;
        // With an unknown cell size, given as 0, a cell counts as twice as high as it is wide.
        const double cw = s.cw ? s.cw : 1, ch = s.ch ? s.ch : 2;
        SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.cols));
        EXPECT_GE(p.row, 1);
        EXPECT_GE(p.col, 1);
        EXPECT_LE(p.row + p.rows - 1, avail);
        EXPECT_LE(p.col + p.cols - 1, s.cols);
        // Touches two opposite sides, and is 4:3 within a cell.
        EXPECT_TRUE(p.rows == avail || p.cols == s.cols);
        if (s.rows > 1) {
            // Whole cells cannot give 4:3 exactly, so the tolerance is about one cell: for 25 rows
            // of 1 x 2 it is 3 / 50 = 0.06, and 67 columns give 1.34.
            EXPECT_NEAR(p.cols * cw / (p.rows * ch), 4.0 / 3.0, (cw + ch) / (p.rows * ch));
        }
    }
}

// Block pictures fill the 80 x 25 frame of the screen, centred like it,
// the margin black.
TEST(TermPicture, SymbolsFillTheCentredScreen) {
    std::vector<uint8_t> px(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) px[size_t(y * 640 + x)] = x < 320 ? 4 : 1;
    GraphicsFrame g{640, 480, px.data(), {}};
    for (int i = 0; i < 16; ++i) g.rgb[size_t(i)] = PC_PALETTE[size_t(i)];
    PictureEncoder enc(GraphicsMode::Symbols, ColorDepth::TrueColor, false);
    std::string out;
    // 640 pixels over 80 columns are 8 a column, so the change of colour at x = 320 falls after 40
    // columns, between 50 and 51. No cell holds both colours, and the background alone can be
    // checked.
    enc.encode(g, 31, 100, 0, 0, out);
    ModelTerminal t(31, 100);
    t.play(std::string(31 * 100, '#'));
    t.play(out);
    // Rows 4..28 and columns 11..90: left half red, right half blue.
    for (int r : {4, 16, 28}) {
        EXPECT_EQ(nearest_pc(t.cell(r, 11).bg), 4) << r;
        EXPECT_EQ(nearest_pc(t.cell(r, 50).bg), 4) << r;
        EXPECT_EQ(nearest_pc(t.cell(r, 51).bg), 1) << r;
        EXPECT_EQ(nearest_pc(t.cell(r, 90).bg), 1) << r;
    }
    for (const auto& [r, c] : {std::pair{3, 50}, {29, 50}, {16, 10}, {16, 91}, {1, 1}, {31, 100}}) {
        EXPECT_EQ(t.cell(r, c).ch, U' ') << r << "," << c;
        EXPECT_EQ(t.cell(r, c).bg, 0u) << r << "," << c;
    }
}

TEST(TermPicture, PixelModesFillTheirPlaceExactly) {
    std::vector<uint8_t> px(640 * 350, 2);
    GraphicsFrame g{640, 350, px.data(), {}};
    g.rgb[2] = 0x00AA00;
    {
        // 80 x 25 cells of 10 x 20 pixels: 64 x 24 cells, 640 x 480 pixels,
        // whatever the shape of the mode's pixels.
        PictureEncoder enc(GraphicsMode::Sixel, ColorDepth::TrueColor, false);
        std::string out;
        enc.encode(g, 25, 80, 10, 20, out);
        // Rows are limited to 24, or 480 pixels; 4:3 then asks for 640 pixels, 64 columns. The 16
        // columns left over are halved, so the picture starts in column 9.
        EXPECT_NE(out.find("\x1b[1;9H\x1bP"), std::string::npos);
        // The size announced is that of the place on the screen: the 350 lines of the frame are
        // stretched to 480.
        EXPECT_NE(out.find("\"1;1;640;480"), std::string::npos);
        EXPECT_NE(out.find("\x1b\\"), std::string::npos);
    }
    {
        PictureEncoder enc(GraphicsMode::Kitty, ColorDepth::TrueColor, false);
        std::string out;
        enc.encode(g, 25, 80, 10, 20, out);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix. The erase must come before the new picture, or it would remove that one too.
        EXPECT_EQ(out.rfind(enc.erase_sequence(), 0), 0u) << "old pictures go first";
        EXPECT_NE(out.find("\x1b_Ga=T"), std::string::npos);
        EXPECT_NE(out.find("c=64,r=24"), std::string::npos);
    }
}

TEST(TermPicture, ModeNames) {
    GraphicsMode m = GraphicsMode::Symbols;
    EXPECT_TRUE(parse_graphics_mode("sixel", m));
    EXPECT_EQ(m, GraphicsMode::Sixel);
    EXPECT_TRUE(parse_graphics_mode("kitty", m));
    EXPECT_EQ(m, GraphicsMode::Kitty);
    EXPECT_TRUE(parse_graphics_mode("symbols", m));
    EXPECT_EQ(m, GraphicsMode::Symbols);
    // The name auto is not a mode of its own to this parser and is refused like an empty one.
    EXPECT_FALSE(parse_graphics_mode("auto", m));
    EXPECT_FALSE(parse_graphics_mode("", m));
}

}  // namespace
