// The screen encoder's output played on a real terminal emulator (libvterm):
// after every update the emulator's cells, colours and cursor must be the
// frame's, at every colour depth, and after the terminal is resized.
#include <gtest/gtest.h>

#ifndef DPLANE_HAVE_VTERM

// libvterm-dev is one of the test packages: a build without it is a set-up
// to mend, not a reason to leave the encoder untried.
TEST(TermVterm, NeedsLibvterm) {
    FAIL() << "built without libvterm: 'sh tools/install-deps.sh test' installs libvterm-dev;"
              " configure again after it";
}

#else

#include <vterm.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/cp866.hpp"
#include "platform/term/screen_encoder.hpp"

using namespace dplane::platform;
using namespace dplane::platform::term;

namespace {

// The standard PC palette, written out here rather than taken from the
// encoder, which is what is checked.
constexpr std::array<uint32_t, 16> kPc = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// ANSI colour number (red first) to PC colour number (blue first).
constexpr std::array<int, 8> kFromAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// The xterm 256-colour set for the indices above the 16 themed ones.
uint32_t xterm256(int n) {
    if (n >= 232) {
        const auto g = uint32_t(8 + 10 * (n - 232));
        return g << 16 | g << 8 | g;
    }
    n -= 16;
    auto level = [](int v) { return uint32_t(v == 0 ? 0 : 55 + 40 * v); };
    return level(n / 36) << 16 | level(n / 6 % 6) << 8 | level(n % 6);
}

// The PC colour within a few steps of an RGB value, or -1.
int pc_near(uint32_t rgb) {
    for (int i = 0; i < 16; ++i) {
        int worst = 0;
        for (int sh : {16, 8, 0})
            worst = std::max(
                worst, std::abs(int((rgb >> sh) & 0xFF) - int((kPc[std::size_t(i)] >> sh) & 0xFF)));
        if (worst <= 0x18) return i;
    }
    return -1;
}

// The PC colour an emulator cell's colour stands for, read the way a
// terminal of that depth takes it; -1 for the default colours and for
// anything the depth should never be sent.
int pc_colour(const VTermColor& c, bool bold, ColorDepth depth) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_RGB(&c)) {
        if (depth != ColorDepth::TrueColor) return -1;
        const uint32_t rgb = uint32_t(c.rgb.red) << 16 | uint32_t(c.rgb.green) << 8 | c.rgb.blue;
        for (int i = 0; i < 16; ++i)
            if (kPc[std::size_t(i)] == rgb) return i;
        return -1;
    }
    const int idx = c.indexed.idx;
    switch (depth) {
        case ColorDepth::Ansi8:
            return idx < 8 ? kFromAnsi[std::size_t(idx)] + (bold ? 8 : 0) : -1;
        case ColorDepth::Ansi16:
            return idx < 16 ? kFromAnsi[std::size_t(idx & 7)] + (idx & 8) : -1;
        case ColorDepth::Palette256:
            // The first sixteen follow the terminal's theme.
            return idx >= 16 ? pc_near(xterm256(idx)) : -1;
        case ColorDepth::TrueColor:
            // The cube's index only where it is the PC colour exactly.
            if (idx < 16) return -1;
            for (int i = 0; i < 16; ++i)
                if (kPc[std::size_t(i)] == xterm256(idx)) return i;
            return -1;
    }
    return -1;
}

// A libvterm instance with what a test asks of it.
class Emulator {
  public:
    Emulator(int rows, int cols) : vt_(vterm_new(rows, cols), &vterm_free) {
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_set_callbacks(screen_, &kCallbacks, this);
        vterm_screen_reset(screen_, 1);
        // What the driver sends on entry that bears on cells: no autowrap.
        feed("\x1b[?7l");
    }

    void feed(const std::string& bytes) {
        feeding_ = true;
        vterm_input_write(vt_.get(), bytes.data(), bytes.size());
        vterm_screen_flush_damage(screen_);
        feeding_ = false;
    }
    void resize(int rows, int cols) { vterm_set_size(vt_.get(), rows, cols); }

    // An erased cell holds no character; it shows a blank.
    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
        if (c.chars[0] == 0) {
            c.chars[0] = U' ';
            c.width = 1;
        }
        return c;
    }
    // Row and column of the cursor, 1-based.
    std::pair<int, int> cursor() const {
        VTermPos p{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &p);
        return {p.row + 1, p.col + 1};
    }
    bool cursor_visible() const { return cursor_visible_; }
    int scrolled() const { return scrolled_; }

  private:
    static int on_prop(VTermProp prop, VTermValue* val, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE)
            static_cast<Emulator*>(user)->cursor_visible_ = val->boolean != 0;
        return 1;
    }
    static int on_pushline(int, const VTermScreenCell*, void* user) {
        auto* self = static_cast<Emulator*>(user);
        if (self->feeding_) ++self->scrolled_;
        return 1;
    }
    static constexpr VTermScreenCallbacks kCallbacks = {
        nullptr, nullptr, nullptr, &Emulator::on_prop, nullptr, nullptr, &Emulator::on_pushline,
        nullptr};

    std::unique_ptr<VTerm, decltype(&vterm_free)> vt_;
    VTermScreen* screen_ = nullptr;
    bool cursor_visible_ = true;
    bool feeding_ = false;
    int scrolled_ = 0;
};

// The characters frames are made of, each with the code-page byte it is
// stored as: Latin, Cyrillic, box drawing, the shades, the squared sign,
// and control codes, which the PC shows as glyphs.
struct Glyphs {
    std::vector<uint8_t> bytes;
    std::array<char32_t, 256> unicode{};  // 0: not one of them
};

Glyphs make_glyphs() {
    Glyphs g;
    const std::u32string text =
        U" AZaz0123456789.,:;=*+-()<>[]?!"
        U"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё"
        U"─│┌┐└┘├┤┬┴┼═║╔╗╚╝╠╣╦╩╬╒╕╘╛╓╖╙╜░▒▓█▄▀²√·°";
    for (char32_t u : text) {
        const uint8_t b = dplane::unicode_to_cp866(u);
        EXPECT_EQ(dplane::cp866_to_unicode(b), u) << "no byte for U+" << std::hex << uint32_t(u);
        g.bytes.push_back(b);
        g.unicode[b] = u;
    }
    for (auto [b, u] : {std::pair<uint8_t, char32_t>{0x10, U'►'}, {0x1E, U'▲'}, {0x7F, U'⌂'}}) {
        g.bytes.push_back(b);
        g.unicode[b] = u;
    }
    return g;
}

std::string utf8(char32_t u) {
    std::string s;
    dplane::append_utf8(s, u);
    return s;
}

std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t u : s) dplane::append_utf8(out, u);
    return out;
}

// Compares the emulator with the frame at the top left; failures name the
// first few cells that differ.
// Where the 80 x 25 screen lies in a terminal of rows x cols, less one:
// centred, the odd row or column below and to the right.
int top_of(int rows) {
    return rows > TEXT_ROWS ? (rows - TEXT_ROWS) / 2 : 0;
}
int left_of(int cols) {
    return cols > TEXT_COLS ? (cols - TEXT_COLS) / 2 : 0;
}

void expect_shows(const Emulator& em, const TextFrame& f, const Glyphs& g, ColorDepth depth,
                  const std::string& what, int rows = TEXT_ROWS, int cols = TEXT_COLS) {
    int bad = 0;
    const int top = top_of(rows), left = left_of(cols);
    for (int r = 1; r <= TEXT_ROWS; ++r)
        for (int c = 1; c <= TEXT_COLS; ++c) {
            const Cell& want = f.at(r, c);
            const VTermScreenCell got = em.cell(r + top, c + left);
            const int fg = pc_colour(got.fg, got.attrs.bold, depth);
            const int bg = pc_colour(got.bg, false, depth);
            // Bright text is bright, not bold; only the 8-colour console
            // has nothing but bold for it.
            const bool bold = depth == ColorDepth::Ansi8 && (want.fg & 15) >= 8;
            const bool ok = got.chars[0] == g.unicode[want.ch] && got.width == 1 &&
                            fg == (want.fg & 15) && bg == (want.bg & 7) &&
                            bool(got.attrs.blink) == (want.fg >= 16) &&
                            bool(got.attrs.bold) == bold && !got.attrs.reverse &&
                            !got.attrs.underline && !got.attrs.italic;
            if (!ok && bad++ < 5)
                ADD_FAILURE() << what << ": cell " << r << "," << c << " wants "
                              << utf8(g.unicode[want.ch]) << " fg " << int(want.fg) << " bg "
                              << int(want.bg) << ", shows " << utf8(got.chars[0]) << " fg " << fg
                              << " bg " << bg << (got.attrs.blink ? " blink" : "")
                              << (got.attrs.bold ? " bold" : "");
        }
    EXPECT_EQ(em.cursor_visible(), f.cursor_on) << what;
    if (f.cursor_on) {
        EXPECT_EQ(em.cursor(), std::make_pair(f.cursor_row + top, f.cursor_col + left)) << what;
    }
    EXPECT_EQ(em.scrolled(), 0) << what << ": the terminal scrolled";
}

// Everything round the centred screen is blank and black.
void expect_margin_black(const Emulator& em, int rows, int cols, ColorDepth depth,
                         const std::string& what) {
    int bad = 0;
    const int top = top_of(rows), left = left_of(cols);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (r > top && r <= top + TEXT_ROWS && c > left && c <= left + TEXT_COLS) continue;
            const VTermScreenCell got = em.cell(r, c);
            const bool ok =
                (got.chars[0] == 0 || got.chars[0] == U' ') && pc_colour(got.bg, false, depth) == 0;
            if (!ok && bad++ < 5)
                ADD_FAILURE() << what << ": cell " << r << "," << c << " shows "
                              << utf8(got.chars[0]);
        }
}

// Random changes of the kinds screens make: scattered cells, a lit menu
// item (same text, new colours), a framed box, a text run, characters of a
// number field (gaps of unchanged cells between), the whole screen, or only
// the cursor.
class Updates {
  public:
    Updates(const Glyphs& g, unsigned seed) : g_(g), rng_(seed) {}

    void apply(TextFrame& f) {
        switch (pick(7)) {
            case 0:
                for (int n = pick(30) + 1; n > 0; --n)
                    f.cells[std::size_t(pick(TEXT_ROWS * TEXT_COLS))] = random_cell();
                break;
            case 5: {
                const int r = pick(TEXT_ROWS) + 1, c = pick(TEXT_COLS - 14) + 1;
                for (int k = 0; k < 14; ++k)
                    if (pick(3) == 0) at(f, r, c + k).ch = uint8_t('0' + pick(10));
                break;
            }
            case 1: {
                const int r = pick(TEXT_ROWS) + 1, c = pick(TEXT_COLS - 10) + 1;
                const auto fg = colour(32), bg = colour(16);
                for (int k = 0; k < 10; ++k) {
                    Cell& cell = at(f, r, c + k);
                    cell.fg = fg;
                    cell.bg = bg;
                }
                break;
            }
            case 2: {
                const int r1 = pick(TEXT_ROWS - 2) + 1, c1 = pick(TEXT_COLS - 2) + 1;
                const int r2 = r1 + 2 + pick(TEXT_ROWS - r1 - 1);
                const int c2 = c1 + 2 + pick(TEXT_COLS - c1 - 1);
                const auto fg = colour(32), bg = colour(8);
                for (int r = r1; r <= std::min(r2, TEXT_ROWS); ++r)
                    for (int c = c1; c <= std::min(c2, TEXT_COLS); ++c) {
                        const bool top = r == r1, bottom = r == r2, left = c == c1, right = c == c2;
                        char32_t u = U' ';
                        if ((top || bottom) && (left || right))
                            u = top ? (left ? U'┌' : U'┐') : (left ? U'└' : U'┘');
                        else if (top || bottom)
                            u = U'─';
                        else if (left || right)
                            u = U'│';
                        at(f, r, c) = {dplane::unicode_to_cp866(u), fg, bg};
                    }
                // Its shadow.
                for (int c = c1 + 1; c <= std::min(c2 + 1, TEXT_COLS) && r2 < TEXT_ROWS; ++c)
                    at(f, r2 + 1, c) = {0xB0, 8, 0};
                break;
            }
            case 3: {
                const std::string text = dplane::utf8_to_cp866("Режим построения ²  Выход");
                const int r = pick(TEXT_ROWS) + 1, c = pick(TEXT_COLS) + 1;
                const auto fg = colour(32), bg = colour(8);
                for (std::size_t k = 0; k < text.size() && c + int(k) <= TEXT_COLS; ++k)
                    at(f, r, c + int(k)) = {uint8_t(text[k]), fg, bg};
                break;
            }
            case 4:
                if (pick(4) == 0) {
                    const Cell fill{0xB0, colour(16), colour(8)};
                    for (auto& c : f.cells) c = fill;
                }
                break;
            default:
                break;
        }
        if (pick(3) == 0) f.cursor_on = !f.cursor_on;
        if (pick(2) == 0) {
            // The corners and edges as often as not.
            const int r = pick(4), c = pick(4);
            f.cursor_row = r == 0 ? 1 : r == 1 ? TEXT_ROWS : pick(TEXT_ROWS) + 1;
            f.cursor_col = c == 0 ? 1 : c == 1 ? TEXT_COLS : pick(TEXT_COLS) + 1;
        }
    }

    Cell random_cell() {
        return {g_.bytes[std::size_t(pick(int(g_.bytes.size())))], colour(32), colour(8)};
    }

  private:
    int pick(int n) { return int(rng_() % unsigned(n)); }
    uint8_t colour(int n) { return uint8_t(pick(n)); }
    static Cell& at(TextFrame& f, int r, int c) {
        return f.cells[std::size_t((r - 1) * TEXT_COLS + (c - 1))];
    }

    const Glyphs& g_;
    std::mt19937 rng_;
};

class TermVterm : public ::testing::TestWithParam<ColorDepth> {};

TEST_P(TermVterm, EveryUpdateShowsTheFrame) {
    const ColorDepth depth = GetParam();
    const Glyphs g = make_glyphs();
    Updates updates(g, 11);
    ScreenEncoder enc(depth);
    Emulator em(TEXT_ROWS, TEXT_COLS);

    // A screen of one pattern at first, as most are, then one of anything.
    TextFrame f;
    for (auto& c : f.cells) c = {0xB0, 7, 3};
    f.cursor_row = 12;
    f.cursor_col = 40;
    std::string out;
    enc.encode(f, out);
    em.feed(out);
    expect_shows(em, f, g, depth, "first frame");

    for (int step = 1; step <= 300 && !HasFailure(); ++step) {
        updates.apply(f);
        out.clear();
        enc.encode(f, out);
        em.feed(out);
        expect_shows(em, f, g, depth, "update " + std::to_string(step));
        if (step == 150)
            for (auto& c : f.cells) c = updates.random_cell();
    }
}

TEST_P(TermVterm, ResizedTerminal) {
    const ColorDepth depth = GetParam();
    const Glyphs g = make_glyphs();
    Updates updates(g, 5);
    ScreenEncoder enc(depth);
    Emulator em(TEXT_ROWS, TEXT_COLS);
    TextFrame f;
    for (auto& c : f.cells) c = updates.random_cell();
    std::string out;
    enc.encode(f, out);
    em.feed(out);

    // Larger: the screen centred, the margin black, and it stays so
    // through updates and a further resize.
    for (const auto& [rows, cols] : {std::pair{40, 120}, {31, 101}}) {
        em.resize(rows, cols);
        enc.set_size(rows, cols);
        for (int step = 0; step <= 40 && !HasFailure(); ++step) {
            if (step > 0) updates.apply(f);
            out.clear();
            enc.encode(f, out);
            em.feed(out);
            const std::string what = std::to_string(rows) + "x" + std::to_string(cols) +
                                     " terminal, update " + std::to_string(step);
            expect_shows(em, f, g, depth, what, rows, cols);
            expect_margin_black(em, rows, cols, depth, what);
        }
    }

    // Smaller: the request alone, wrapped to the width and centred, and
    // nothing more whatever frames come.
    const std::u32string request = U"Увеличьте окно до 80×25 / Enlarge the terminal to 80×25";
    struct Small {
        int rows, cols;
    };
    for (const Small s : {Small{20, 60}, Small{24, 80}, Small{25, 30}, Small{3, 20}}) {
        const std::string what =
            "terminal of " + std::to_string(s.rows) + "x" + std::to_string(s.cols);
        em.resize(s.rows, s.cols);
        enc.set_size(s.rows, s.cols);
        for (int step = 0; step < 3; ++step) {
            if (step > 0) updates.apply(f);
            out.clear();
            enc.encode(f, out);
            em.feed(out);
        }
        std::u32string words;
        for (int r = 1; r <= s.rows; ++r) {
            std::u32string line;
            for (int c = 1; c <= s.cols; ++c) {
                const uint32_t got = em.cell(r, c).chars[0];
                line += got == 0 ? U' ' : char32_t(got);
            }
            const auto first = line.find_first_not_of(U' ');
            if (first == std::u32string::npos) continue;
            const auto last = line.find_last_not_of(U' ');
            EXPECT_LE(std::abs(int(first) - (s.cols - 1 - int(last))), 1)
                << what << ": row " << r << " is not centred";
            if (!words.empty()) words += U' ';
            words += line.substr(first, last - first + 1);
        }
        EXPECT_EQ(utf8(words), utf8(request)) << what;
        EXPECT_FALSE(em.cursor_visible()) << what;
        EXPECT_EQ(em.scrolled(), 0) << what;
    }

    // Large enough again: the latest frame, whole.
    em.resize(26, 90);
    enc.set_size(26, 90);
    f.cursor_on = true;
    out.clear();
    enc.encode(f, out);
    em.feed(out);
    expect_shows(em, f, g, depth, "enlarged again", 26, 90);
    expect_margin_black(em, 26, 90, depth, "enlarged again");
}

// A table of numbered rows 4..23 in a box, one row lit, and a key line
// below it: blanks to its end, a blinking blank in the last column. Only
// characters of the glyph set.
TextFrame table(int first, int lit, int hint) {
    TextFrame f;
    for (auto& c : f.cells) c = {' ', 15, 1};
    auto put = [&f](int r, int c, const std::string& utf8, uint8_t fg, uint8_t bg) {
        const std::string cp = dplane::utf8_to_cp866(utf8);
        for (std::size_t k = 0; k < cp.size() && c + int(k) <= TEXT_COLS; ++k)
            f.cells[std::size_t((r - 1) * TEXT_COLS + c - 1) + k] = {uint8_t(cp[k]), fg, bg};
    };
    put(3, 2, "├────────────────┼────────────────┼────────────────┤", 15, 1);
    for (int r = 4; r <= 23; ++r) {
        const int n = first + r - 4;
        const std::string row = "│  " + std::to_string(n * 37 % 1000) + "  │   Строка " +
                                std::to_string(n) + "   │  " + std::to_string(n * n) + "  │";
        put(r, 2, row, r - 4 == lit ? 0 : 15, r - 4 == lit ? 7 : 1);
    }
    put(24, 2, "└────────────────┴────────────────┴────────────────┘", 15, 1);
    put(25, 1, std::string(80, ' '), 7, 0);
    const char* const hints[] = {" 1-помощь, 0-Выход", " Удалить строку",
                                 " Пометить строку для графика и таблицы значений"};
    put(25, 1, hints[hint % 3], 7, 0);
    f.cells[24 * TEXT_COLS + 79] = {' ', 31, 0};
    f.cursor_on = false;
    return f;
}

// The table scrolled by one row each way and key lines that shrink and
// grow, with random changes between, on terminals that have the erases and
// scroll regions: each frame exact, the region never scrolling the
// emulator's screen into its history, and in a wider terminal the rest
// beside the screen still blank in the default colours.
TEST_P(TermVterm, ScrolledTableAndErasedLines) {
    const ColorDepth depth = GetParam();
    const Glyphs g = make_glyphs();
    Updates updates(g, 23);
    for (const auto& [rows, cols] : {std::pair{TEXT_ROWS, TEXT_COLS}, {30, 100}}) {
        const std::string size = std::to_string(rows) + "x" + std::to_string(cols) + " ";
        ScreenEncoder enc(depth);
        enc.set_size(rows, cols);
        Emulator em(rows, cols);
        std::string out, all;
        int first = 1, lit = 0, step = 0;
        TextFrame f = table(first, lit, 0);
        enc.encode(f, out);
        em.feed(out);
        // Down to the last row and on, up to the first and on, twice over.
        const int moves[] = {1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
                             1,  1,  1,  1,  1,  1,  1,  1,  -1, -1, -1, -1, -1, -1, -1, -1, -1,
                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        for (int round = 0; round < 2 && !HasFailure(); ++round)
            for (const int m : moves) {
                lit += m;
                if (lit > 19) lit = 19, ++first;
                if (lit < 0) lit = 0, first = std::max(1, first - 1);
                f = table(first, lit, ++step / 4);
                // Now and then something else changes too.
                if (round == 1 && step % 3 == 0) updates.apply(f);
                out.clear();
                enc.encode(f, out);
                all += out;
                em.feed(out);
                expect_shows(em, f, g, depth, size + "step " + std::to_string(step), rows, cols);
                if (cols > TEXT_COLS) expect_margin_black(em, rows, cols, depth, size);
                if (HasFailure()) break;
            }
        EXPECT_NE(all.find("r\x1b["), std::string::npos) << size << "no scroll region used";
        if (cols == TEXT_COLS)
            EXPECT_TRUE(all.find("\x1b[K") != std::string::npos ||
                        all.find('X') != std::string::npos)
                << "no erase used";
        else
            EXPECT_EQ(all.find("\x1b[K"), std::string::npos) << "an erase reaches past the screen";
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, TermVterm,
                         ::testing::Values(ColorDepth::Ansi8, ColorDepth::Ansi16,
                                           ColorDepth::Palette256, ColorDepth::TrueColor),
                         [](const auto& p) {
                             switch (p.param) {
                                 case ColorDepth::Ansi8:
                                     return "Ansi8";
                                 case ColorDepth::Ansi16:
                                     return "Ansi16";
                                 case ColorDepth::Palette256:
                                     return "Palette256";
                                 case ColorDepth::TrueColor:
                                     break;
                             }
                             return "TrueColor";
                         });

}  // namespace

#endif
