/*
 * Turns a 16-colour frame into the bytes that make a terminal show it, as sixel images, kitty
 * images or coloured block characters. encode() settles place and cell size, decides whether the
 * picture must go whole, lets scale() bring next_ up to date, and then sends either everything or
 * the cells that differ from shown_. What the terminal holds is remembered between calls in geom_,
 * rgb_, shown_, layer_, glyphs_ and overlays_, so the output of successive calls must reach the
 * terminal complete and in order. Free functions ahead of the class compute placements, cell
 * masks, nearest colours and the symbol for a cell.
 */
#include "platform/term/picture_encoder.hpp"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "model/cp866.hpp"
#include "platform/term/xterm_colours.hpp"

namespace dplane::platform::term {

// Names match exactly, in lower case. On false, mode keeps the value the caller gave it, so a
// default set beforehand survives an unknown name.
bool parse_graphics_mode(std::string_view name, GraphicsMode& mode) {
    if (name == "sixel") {
        mode = GraphicsMode::Sixel;
    } else if (name == "kitty") {
        mode = GraphicsMode::Kitty;
    } else if (name == "symbols") {
        mode = GraphicsMode::Symbols;
    } else {
        return false;
    }
    return true;
}

// Fits a 4:3 picture into the terminal, centred, with rows and columns from 1. Example: 25 x 80
// cells of 10 x 20 pixels with pixels set leave 24 rows; 24 * 2.0 * 4 / 3 gives 64 columns, so the
// picture starts at row 1, column 1 + (80 - 64) / 2 = 9. Pixel pictures leave the last row free,
// since an image that reaches it can make a terminal scroll.
Placement place_picture(int term_rows, int term_cols, int cell_w, int cell_h, bool pixels) {
    const int avail_rows = std::max(1, pixels ? term_rows - 1 : term_rows);
    const int avail_cols = std::max(1, term_cols);
    // A cell is about twice as high as wide when the terminal does not say.
    const double aspect = (cell_w > 0 && cell_h > 0) ? double(cell_h) / cell_w : 2.0;
    Placement p;
    p.rows = avail_rows;
    p.cols = static_cast<int>(std::lround(avail_rows * aspect * 4.0 / 3.0));
    // Too wide at full height, so the width decides instead. Example: 49 usable rows and 60
    // columns at aspect 2.0 ask for 131 columns; the picture becomes 60 wide and 60 * 3 / 8 =
    // 22.5, rounded to 23, rows high.
    if (p.cols > avail_cols) {
        p.cols = avail_cols;
        p.rows = std::clamp(static_cast<int>(std::lround(avail_cols * 3.0 / (4.0 * aspect))), 1,
                            avail_rows);
    }
    // One row of very flat cells can round to zero columns; a later division by the column count
    // needs at least one.
    p.cols = std::max(p.cols, 1);
    p.row = 1 + (avail_rows - p.rows) / 2;
    p.col = 1 + (avail_cols - p.cols) / 2;
    return p;
}

// Maps a terminal cell to the pixel of a w x h screen under the cell's centre; x and y are written
// only when the cell lies in the picture. The doubled offset plus one is the centre in half cells:
// with w = 640 and 64 columns, the first column gives 640 / 128 = 5 and the last 127 * 640 / 128 =
// 635. The 64-bit products keep large sizes from overflowing.
bool screen_pixel(const Placement& p, int w, int h, int row, int col, int& x, int& y) {
    if (p.rows < 1 || p.cols < 1 || row < p.row || col < p.col || row >= p.row + p.rows ||
        col >= p.col + p.cols)
        return false;
    x = static_cast<int>((2LL * (col - p.col) + 1) * w / (2LL * p.cols));
    y = static_cast<int>((2LL * (row - p.row) + 1) * h / (2LL * p.rows));
    return true;
}

// Text is not scaled: a larger terminal centres the screen, with an odd spare row or column going
// below or to the right, and a smaller one shows its top left part. Sizes below 1 still give one
// cell.
Placement place_screen(int term_rows, int term_cols) {
    Placement p;
    p.rows = std::clamp(term_rows, 1, TEXT_ROWS);
    p.cols = std::clamp(term_cols, 1, TEXT_COLS);
    p.row = 1 + std::max(term_rows - TEXT_ROWS, 0) / 2;
    p.col = 1 + std::max(term_cols - TEXT_COLS, 0) / 2;
    return p;
}

// The background is set before the erase because terminals with background colour erase fill the
// cleared cells with the current one. The leading 0 drops attributes left by earlier output.
std::string_view black_clear(ColorDepth depth) {
    switch (depth) {
        case ColorDepth::TrueColor:
        case ColorDepth::Palette256:
            // 16, not 0: the first sixteen follow the terminal's theme.
            return "\x1b[0;48;5;16m\x1b[H\x1b[2J";
        case ColorDepth::Ansi16:
        case ColorDepth::Ansi8:
            break;
    }
    return "\x1b[0;40m\x1b[H\x1b[2J";
}

namespace {

// Symbols work on 8 x 8 pixels a cell.
constexpr int SYMBOL_CELL = 8;
// Terminals that do not tell their cell size get a common one.
constexpr int DEFAULT_CELL_W = 10, DEFAULT_CELL_H = 20;
// A change of more than half the picture's cells is sent as the whole picture.
bool mostly(long area, const Placement& p) {
    // Exactly half does not count: of 24 x 64 = 1536 cells, 768 still go as blocks and 769 send
    // the whole picture.
    return 2 * area > long(p.rows) * p.cols;
}
// Base64 characters in one kitty command.
constexpr std::size_t KITTY_CHUNK = 4096;

// Both orders use one bit each for red, green and blue, but with red and blue swapped: PC 1 (blue)
// is ANSI 4 and PC 4 (red) is ANSI 1. Indexed with the low three bits; brightness is added by the
// caller.
constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour to ANSI

// The pixels of a cell a symbol paints in its text colour: bit y*8+x.
constexpr uint64_t rows_mask(int y0, int y1) {
    uint64_t m = 0;
    // Each pixel row is one byte of the mask, row 0 the lowest; y1 is exclusive, so rows_mask(7,
    // 8) is the bottom row alone.
    for (int y = y0; y < y1; ++y) m |= uint64_t(0xFF) << (8 * y);
    return m;
}
constexpr uint64_t cols_mask(int x0, int x1) {
    uint64_t m = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = x0; x < x1; ++x) m |= uint64_t(1) << (8 * y + x);
    return m;
}
// A quadrant is where a half of the rows and a half of the columns overlap, 16 pixels each.
constexpr uint64_t UL = rows_mask(0, 4) & cols_mask(0, 4), UR = rows_mask(0, 4) & cols_mask(4, 8),
                   LL = rows_mask(4, 8) & cols_mask(0, 4), LR = rows_mask(4, 8) & cols_mask(4, 8);

// Pixels outside the mask take the background colour. Opposite shapes need no entry of their own,
// since choose() tries each pair of colours both ways round.
struct Symbol {
    char32_t ch;
    uint64_t mask;
};

// The half blocks, which every terminal font has (the Linux console's too).
constexpr Symbol kHalves[] = {{U'▀', rows_mask(0, 4)},
                              {U'▄', rows_mask(4, 8)},
                              {U'▌', cols_mask(0, 4)},
                              {U'▐', cols_mask(4, 8)}};
// Quadrants and eighths, for fonts with the whole block range.
constexpr Symbol kBlocks[] = {{U'▀', rows_mask(0, 4)},
                              {U'▄', rows_mask(4, 8)},
                              {U'▌', cols_mask(0, 4)},
                              {U'▐', cols_mask(4, 8)},
                              {U'▖', LL},
                              {U'▗', LR},
                              {U'▘', UL},
                              {U'▝', UR},
                              {U'▚', UL | LR},
                              {U'▞', UR | LL},
                              {U'▁', rows_mask(7, 8)},
                              {U'▂', rows_mask(6, 8)},
                              {U'▃', rows_mask(5, 8)},
                              {U'▅', rows_mask(3, 8)},
                              {U'▆', rows_mask(2, 8)},
                              {U'▇', rows_mask(1, 8)},
                              {U'▔', rows_mask(0, 1)},
                              {U'▏', cols_mask(0, 1)},
                              {U'▎', cols_mask(0, 2)},
                              {U'▍', cols_mask(0, 3)},
                              {U'▋', cols_mask(0, 5)},
                              {U'▊', cols_mask(0, 6)},
                              {U'▉', cols_mask(0, 7)},
                              {U'▕', cols_mask(7, 8)}};

// Colours alone: the cell's commonest one.
constexpr Symbol kNoSymbols[] = {{U' ', 0}};

void append_int(std::string& s, long v) {
    s += std::to_string(v);
}

void cup(std::string& out, int row, int col) {
    out += "\x1b[";
    append_int(out, row);
    out += ';';
    append_int(out, col);
    out += 'H';
}

// The colour of xterm palette entry n, which must be 16..255: a 6 x 6 x 6 cube from 16, then greys
// from 232. Example: 196 - 16 = 180 gives levels 5, 0, 0, that is 0xFF0000; 232 gives the grey
// 0x080808.
uint32_t xterm256(int n) {
    if (n >= 232) {
        const auto g = uint32_t(8 + 10 * (n - 232));
        return g << 16 | g << 8 | g;
    }
    n -= 16;
    auto level = [](int v) { return uint32_t(v == 0 ? 0 : 55 + 40 * v); };
    return level(n / 36) << 16 | level(n / 6 % 6) << 8 | level(n % 6);
}

// Squared distance over the three channels. Comparing needs no square root, and the largest value,
// 3 * 255 * 255 = 195075, fits a long easily.
long distance2(uint32_t a, uint32_t b) {
    long d = 0;
    for (int sh : {16, 8, 0}) {
        const long x = long((a >> sh) & 0xFF) - long((b >> sh) & 0xFF);
        d += x * x;
    }
    return d;
}

// The nearest of colours first..last-1 given by rgb_of.
template <class F>
int nearest(uint32_t rgb, int first, int last, F rgb_of) {
    int best = first;
    // A negative distance marks that nothing was measured yet. The strict comparison below keeps
    // the lowest index among equals, so the same colour maps the same way each time.
    long best_d = -1;
    for (int i = first; i < last; ++i) {
        const long d = distance2(rgb, rgb_of(i));
        if (best_d < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// The symbol, text and background colour that draw the cell best. Each
// colour counts in proportion to its share of the cell, so that a thin line
// or a letter's stroke is drawn rather than lost in its background; the
// colours stay the screen's own, never a blend.
template <std::size_t N>
void choose(const uint8_t* px, int stride, const Symbol (&table)[N], char32_t& ch, uint8_t& fg,
            uint8_t& bg) {
    // One 64-bit mask per colour, laid out as the symbol masks are, so that counting the pixels a
    // symbol gets right is one AND and one popcount. present has a bit for each colour in the
    // cell.
    std::array<uint64_t, 16> cm{};
    unsigned present = 0;
    for (int y = 0; y < SYMBOL_CELL; ++y) {
        const uint8_t* row = px + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < SYMBOL_CELL; ++x) {
            const unsigned c = row[x] & 15u;
            cm[c] |= uint64_t(1) << (8 * y + x);
            present |= 1u << c;
        }
    }
    // The most common colour as a space is the baseline.
    int most = -1;
    // Clearing the lowest set bit visits the colours in rising order; among equally common ones
    // the lowest number wins.
    for (unsigned m = present; m; m &= m - 1) {
        const auto c = static_cast<uint8_t>(std::countr_zero(m));
        if (std::popcount(cm[c]) > most) {
            most = std::popcount(cm[c]);
            fg = bg = c;
        }
    }
    ch = U' ';
    // A cell of one colour is finished as a space, with fg and bg both that colour.
    if (std::has_single_bit(present)) return;
    // A space scores 1.0, the full share of its background, so a symbol must do better to be
    // taken. The best possible score is 2.0, both colours drawn exactly.
    double best = 1.0;
    for (unsigned mf = present; mf; mf &= mf - 1) {
        const auto f = static_cast<uint8_t>(std::countr_zero(mf));
        const double wf = 1.0 / std::popcount(cm[f]);
        for (unsigned mb = present; mb; mb &= mb - 1) {
            const auto b = static_cast<uint8_t>(std::countr_zero(mb));
            if (b == f) continue;
            const double wb = 1.0 / std::popcount(cm[b]);
            for (const Symbol& s : table) {
                // Example: a white bottom row on black has 8 white and 56 black pixels. The lowest
                // eighth in white scores 8/8 + 56/56 = 2.0; the upper half in black scores 32/56 +
                // 8/8, about 1.57, and loses although it is nearly right for the white.
                const double score =
                    wf * std::popcount(cm[f] & s.mask) + wb * std::popcount(cm[b] & ~s.mask);
                // The margin keeps rounding noise from deciding between equal scores: the first
                // one found stays, which depends on the order of the table.
                if (score > best + 1e-9) {
                    best = score;
                    ch = s.ch;
                    fg = f;
                    bg = b;
                }
            }
        }
    }
}

// Appends to out without clearing it. One or two bytes left over are padded with '=' to a group of
// four: the single byte 0x4D becomes "TQ==".
void base64(const uint8_t* p, std::size_t n, std::string& out) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.reserve(out.size() + (n + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i < n) {
        const uint32_t v = uint32_t(p[i]) << 16 | (i + 1 < n ? uint32_t(p[i + 1]) << 8 : 0);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < n ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
}

// One run of equal sixel characters.
void sixel_run(std::string& out, char c, int n) {
    // The repeat form costs at least three characters, so it starts to pay at four; a run of three
    // is as short written out.
    if (n >= 4) {
        out += '!';
        append_int(out, n);
        out += c;
    } else {
        out.append(static_cast<std::size_t>(n), c);
    }
}

}  // namespace

// The flag picks between two symbol sets. The other constructor also takes a set that is neither
// of them, and symbols() then draws such cells as coloured spaces.
PictureEncoder::PictureEncoder(GraphicsMode mode, ColorDepth depth, bool narrow_font)
    : PictureEncoder(mode, depth, narrow_font ? SymbolSet::Halves : SymbolSet::Blocks) {}

PictureEncoder::PictureEncoder(GraphicsMode mode, ColorDepth depth, SymbolSet symbols)
    : mode_(mode), depth_(depth), symbol_set_(symbols) {}

PictureEncoder::~PictureEncoder() = default;

// Empty for sixel and symbols, whose output the clear that follows in encode() removes. q=2 keeps
// the terminal from answering, as an answer would arrive among the typed keys.
std::string_view PictureEncoder::erase_sequence() const {
    // The images go with their placements: the terminal keeps no memory of them.
    return mode_ == GraphicsMode::Kitty ? "\x1b_Ga=d,d=A,q=2\x1b\\" : "";
}

// Nearest-pixel scaling to the exact size the terminal shows: the few flat
// colours of the screen stay flat and its letters keep their edges.
// Only the rows whose source rows changed since the last frame are scaled
// again: a cursor step or a box touches a few of the picture's rows.
void PictureEncoder::scale(const GraphicsFrame& f, bool whole) {
    const int w = geom_.width(), h = geom_.height();
    const std::size_t sw = static_cast<std::size_t>(f.width);
    const std::size_t src_size = sw * static_cast<std::size_t>(f.height);
    const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Buffers of another size cannot be compared row by row, so they force a full scaling even if
    // the caller did not ask for one. Equal sizes with different proportions are caught by
    // encode(), which compares the geometry.
    whole = whole || next_.size() != size || src_.size() != src_size;
    next_.resize(size);
    rescaled_.assign(static_cast<std::size_t>(h), whole ? 1 : 0);
    std::vector<uint8_t> src_changed(static_cast<std::size_t>(f.height), whole ? 1 : 0);
    if (whole) {
        src_.assign(f.pixels, f.pixels + src_size);
    } else {
        // src_ is the previous frame's pixels. Copying a row as soon as it differs leaves src_
        // equal to this frame at the end of the loop.
        for (std::size_t sy = 0; sy < static_cast<std::size_t>(f.height); ++sy) {
            const uint8_t* from = f.pixels + sy * sw;
            uint8_t* to = src_.data() + sy * sw;
            if (std::memcmp(from, to, sw) == 0) continue;
            std::memcpy(to, from, sw);
            src_changed[sy] = 1;
        }
    }
    std::vector<int> xs(static_cast<std::size_t>(w));
    // The source column of each picture column is worked out once for all rows. Example: 640
    // source pixels on 320 columns take 0, 2, 4 and so on; the index stays below f.width because x
    // is below w.
    for (int x = 0; x < w; ++x) xs[static_cast<std::size_t>(x)] = int(int64_t(x) * f.width / w);
    int last_sy = -1;
    for (int y = 0; y < h; ++y) {
        const int sy = int(int64_t(y) * f.height / h);
        if (!src_changed[static_cast<std::size_t>(sy)]) continue;
        rescaled_[static_cast<std::size_t>(y)] = 1;
        uint8_t* dst = next_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        // When the picture is enlarged, neighbouring rows share a source row. The row above was
        // filled in this same pass from that source row, so a copy is enough; last_sy starts at
        // -1, so this cannot happen at y = 0.
        if (sy == last_sy) {
            std::memcpy(dst, dst - w, static_cast<std::size_t>(w));
            continue;
        }
        last_sy = sy;
        const uint8_t* row = f.pixels + static_cast<std::size_t>(sy) * sw;
        // Masking to 0..15 is what later code relies on: sixel() shifts and indexes by the pixel
        // value, and png16() packs two pixels into a byte.
        for (int x = 0; x < w; ++x)
            dst[x] = static_cast<uint8_t>(row[xs[static_cast<std::size_t>(x)]] & 15);
    }
}

// Needs shown_ and next_ of one size and rescaled_ from scale() for this frame; encode() therefore
// calls it only when the picture does not go whole. Comparing the full row first spares the cell
// loop where scaling gave the same pixels.
void PictureEncoder::changed_cells() {
    const int w = geom_.width(), h = geom_.height(), cols = geom_.place.cols;
    dirty_.assign(static_cast<std::size_t>(geom_.place.rows * cols), 0);
    for (int y = 0; y < h; ++y) {
        // The rows not scaled again are as the terminal shows them.
        if (!rescaled_[static_cast<std::size_t>(y)]) continue;
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        const uint8_t *a = shown_.data() + at, *b = next_.data() + at;
        if (std::memcmp(a, b, static_cast<std::size_t>(w)) == 0) continue;
        // The flags of the cell row that holds pixel row y: with cells 20 high and 64 columns, y =
        // 45 is in cell row 2, whose flags start at 128.
        uint8_t* d = dirty_.data() + static_cast<std::size_t>(y / geom_.cell_h * cols);
        for (int c = 0, x = 0; c < cols; ++c, x += geom_.cell_w)
            if (!d[c] && std::memcmp(a + x, b + x, static_cast<std::size_t>(geom_.cell_w)) != 0)
                d[c] = 1;
    }
}

// The changed cells as blocks: each run of rows with changes becomes one
// block as wide as their changes, so that a change at the top and one at
// the bottom do not take everything between along.
std::vector<PictureEncoder::CellRect> PictureEncoder::changed_rects() const {
    // Ends are exclusive. Example: changes in row 3 at columns 5 and 6 and in row 4 at column 2
    // give one block, rows 3..5 and columns 2..7. Blocks come out from top to bottom and share no
    // row, so their areas add up without counting a cell twice.
    std::vector<CellRect> rects;
    const int rows = geom_.place.rows, cols = geom_.place.cols;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* d = dirty_.data() + static_cast<std::size_t>(r * cols);
        // An empty span to begin with: c1 stays 0 when the row has no change, and such a row ends
        // the current block.
        int c0 = cols, c1 = 0;
        for (int c = 0; c < cols; ++c)
            if (d[c]) {
                c0 = std::min(c0, c);
                c1 = c + 1;
            }
        if (c1 == 0) continue;
        if (!rects.empty() && rects.back().row1 == r) {
            CellRect& last = rects.back();
            last.row1 = r + 1;
            last.col0 = std::min(last.col0, c0);
            last.col1 = std::max(last.col1, c1);
        } else {
            rects.push_back({r, c0, r + 1, c1});
        }
    }
    return rects;
}

// What a code means depends on the depth: the 24-bit colour itself, an xterm palette index, or a
// PC colour number that symbols() turns into ANSI order. It must run again whenever rgb_ or the
// depth's palette input changes, which encode() does on a whole picture.
void PictureEncoder::map_colours() {
    for (std::size_t i = 0; i < 16; ++i) {
        const uint32_t rgb = rgb_[i] & 0xFFFFFF;
        switch (depth_) {
            case ColorDepth::TrueColor:
                fg_code_[i] = bg_code_[i] = static_cast<int>(rgb);
                break;
            case ColorDepth::Palette256:
                // The first sixteen follow the terminal's theme.
                fg_code_[i] = bg_code_[i] = nearest(rgb, 16, 256, xterm256);
                break;
            case ColorDepth::Ansi16:
            case ColorDepth::Ansi8: {
                auto pc = [](int k) { return PC_PALETTE[static_cast<std::size_t>(k)]; };
                fg_code_[i] = nearest(rgb, 0, 16, pc);
                // Bright backgrounds are text attributes the console lacks.
                bg_code_[i] = depth_ == ColorDepth::Ansi8 ? nearest(rgb, 0, 8, pc) : fg_code_[i];
                break;
            }
        }
    }
}

void PictureEncoder::encode(const GraphicsFrame& frame, int term_rows, int term_cols, int cell_w,
                            int cell_h, std::string& out) {
    // Nothing to show: the terminal is cleared, and with valid_ false the next real frame goes
    // whole instead of being compared with a picture no longer there.
    if (frame.width <= 0 || frame.height <= 0 || !frame.pixels) {
        out += erase_sequence();
        out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
        valid_ = false;
        return;
    }
    const bool pixels = mode_ != GraphicsMode::Symbols;
    Geometry g;
    g.cells_known = cell_w > 0 && cell_h > 0;
    const int cw = g.cells_known ? cell_w : DEFAULT_CELL_W;
    const int ch = g.cells_known ? cell_h : DEFAULT_CELL_H;
    g.place = pixels ? place_picture(term_rows, term_cols, cw, ch, pixels)
                     : place_screen(term_rows, term_cols);
    // Symbols scale the screen to 8 x 8 pixels a cell, whatever the terminal's real cells are, as
    // the symbol masks cover just that size. For images the cell size must be in the terminal's
    // own pixels.
    g.cell_w = pixels ? cw : SYMBOL_CELL;
    g.cell_h = pixels ? ch : SYMBOL_CELL;
    g.src_w = frame.width;
    g.src_h = frame.height;

    // Blocks can only patch a picture that is there with the same place, cell size, source size
    // and palette. Pixels are palette numbers, so a palette change would otherwise pass unnoticed
    // where no number changed.
    const bool whole = !valid_ || !(g == geom_) || frame.rgb != rgb_;
    // scale() and the methods after it read the size from geom_, so it is set first; the decision
    // above needed the old one.
    geom_ = g;
    scale(frame, whole);
    if (whole) {
        out += erase_sequence();
        out += "\x1b[?25l";
        out += black_clear(depth_);
        rgb_ = frame.rgb;
        map_colours();
        // The erase sequence has removed the images, and the clear has removed the characters, so
        // the records of both start afresh at the new size.
        overlays_.clear();
        glyphs_.assign(static_cast<std::size_t>(g.place.rows * g.place.cols), Glyph{});
    } else {
        // Compares with shown_, which still holds the previous picture; that is why shown_ is
        // updated only at the end.
        changed_cells();
    }

    switch (mode_) {
        case GraphicsMode::Symbols:
            if (!whole) {
                // Texts may move where no pixel did (a line pushed off a row
                // another has taken).
                static const TextLayer none{};
                const TextLayer& now = frame.layer ? *frame.layer : none;
                const int rows = g.place.rows, cols = g.place.cols;
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c)
                        if (now.at(r + 1, c + 1) != layer_.at(r + 1, c + 1))
                            dirty_[static_cast<std::size_t>(r * cols + c)] = 1;
            }
            // After the comparison above, which needs the old texts, and before symbols(), which
            // draws from layer_. A frame without a layer empties it, so old texts do not stay.
            if (frame.layer)
                layer_ = *frame.layer;
            else
                layer_.cells.fill(Cell{0, 0, 0});
            symbols(whole, out);
            break;
        case GraphicsMode::Sixel: {
            const CellRect all{0, 0, g.place.rows, g.place.cols};
            if (whole) {
                sixel(all, out);
                break;
            }
            // With no changes the list is empty and nothing is written.
            const std::vector<CellRect> rects = changed_rects();
            const long area = area_of(rects);
            // Bands of a picture whose cells the terminal did not measure
            // could land between its rows; such a picture goes whole.
            if (!rects.empty() && (!g.cells_known || mostly(area, g.place)))
                sixel(all, out);
            else
                for (const CellRect& r : rects) sixel(r, out);
            break;
        }
        case GraphicsMode::Kitty:
            // A whole picture gets an empty list, because dirty_ was not rebuilt for this frame
            // and may describe an older one.
            kitty(whole, whole ? std::vector<CellRect>{} : changed_rects(), out);
            break;
    }
    // next_ stays the frame as scaled, for the next frame's rows to go into.
    if (whole || shown_.size() != next_.size()) {
        shown_ = next_;
    } else {
        const std::size_t w = static_cast<std::size_t>(geom_.width());
        // The rows not scaled again are already equal in both buffers, so copying the others makes
        // shown_ match the whole of next_.
        for (std::size_t y = 0; y < rescaled_.size(); ++y)
            if (rescaled_[y]) std::memcpy(shown_.data() + y * w, next_.data() + y * w, w);
    }
    valid_ = true;
}

// Writes the cells row by row and tracks cursor and colours, so that neighbouring cells of one
// colour cost just their characters. Both start as unknown on every call, since other output may
// come between two of them.
void PictureEncoder::symbols(bool whole, std::string& out) {
    const int rows = geom_.place.rows, cols = geom_.place.cols, w = geom_.width();
    int at_row = -1, at_col = -1;                 // where the cursor is, within the picture
    int cur_fg = -1, cur_bg = -1, cur_bold = -1;  // the terminal's colours: -1 not known
    std::string sgr;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * cols + c);
            if (!whole && !dirty_[i]) continue;
            Glyph gl;
            const uint8_t* px =
                next_.data() +
                static_cast<std::size_t>(r) * SYMBOL_CELL * static_cast<std::size_t>(w) +
                static_cast<std::size_t>(c) * SYMBOL_CELL;
            // A text cell takes precedence over the pixels under it; character 0 means no text.
            // The layer counts rows and columns from 1.
            if (const Cell& text = layer_.at(r + 1, c + 1); text.ch != 0) {
                gl.ch = cell_glyph(text.ch);
                gl.fg = text.fg & 15;
                gl.bg = text.bg & 15;
            } else if (symbol_set_ == SymbolSet::Halves) {
                choose(px, w, kHalves, gl.ch, gl.fg, gl.bg);
            } else if (symbol_set_ == SymbolSet::Blocks) {
                choose(px, w, kBlocks, gl.ch, gl.fg, gl.bg);
            } else {
                choose(px, w, kNoSymbols, gl.ch, gl.fg, gl.bg);
            }
            // Changed pixels often lead to the same symbol and colours. Skipping it leaves the
            // cursor where it was, so the next drawn cell gets a position of its own.
            if (!whole && gl == glyphs_[i]) continue;
            glyphs_[i] = gl;
            if (at_row != r || at_col != c) cup(out, geom_.place.row + r, geom_.place.col + c);
            // A space shows no text colour: it keeps whatever is set.
            const int fg = gl.ch == U' ' ? cur_fg : fg_code_[gl.fg];
            const int bg = bg_code_[gl.bg];
            sgr.clear();
            // Joins parameters with ';' into one colour command; a negative v adds s alone.
            auto add = [&sgr](std::string_view s, long v) {
                if (!sgr.empty()) sgr += ';';
                sgr += s;
                if (v >= 0) append_int(sgr, v);
            };
            // s is "38;2;" or "48;2;". Where the colour is exactly a palette entry, the first
            // three characters are kept and "5;" with its index follows, which is shorter than
            // three channel values.
            auto add_rgb = [&sgr](std::string_view s, int rgb) {
                if (!sgr.empty()) sgr += ';';
                if (const int n = exact_xterm256(static_cast<uint32_t>(rgb)); n >= 0) {
                    sgr += s.substr(0, 3);
                    sgr += "5;";
                    append_int(sgr, n);
                    return;
                }
                sgr += s;
                append_int(sgr, (rgb >> 16) & 0xFF);
                sgr += ';';
                append_int(sgr, (rgb >> 8) & 0xFF);
                sgr += ';';
                append_int(sgr, rgb & 0xFF);
            };
            // A space before any text colour was set gives fg = -1: nothing is sent, and the
            // colour stays unknown for the next visible character.
            if (fg != cur_fg || cur_fg < 0) {
                if (fg >= 0) {
                    switch (depth_) {
                        case ColorDepth::TrueColor:
                            add_rgb("38;2;", fg);
                            break;
                        case ColorDepth::Palette256:
                            add("38;5;", fg);
                            break;
                        case ColorDepth::Ansi16:
                            // Example: PC colour 12 is bright red, 90 + kAnsi[4] = 91; its dark
                            // form, 4, gives 31.
                            add("", (fg < 8 ? 30 : 90) + kAnsi[static_cast<std::size_t>(fg & 7)]);
                            break;
                        case ColorDepth::Ansi8: {
                            // Eight-colour terminals get the bright half through bold: colour 12
                            // becomes 1;31 and colour 4 becomes 22;31. cur_bold starts at -1, so
                            // the first visible character states it either way.
                            const int bold = fg >= 8 ? 1 : 0;
                            if (bold != cur_bold) add(bold ? "1" : "22", -1);
                            cur_bold = bold;
                            add("", 30 + kAnsi[static_cast<std::size_t>(fg & 7)]);
                            break;
                        }
                    }
                    cur_fg = fg;
                }
            }
            if (bg != cur_bg) {
                switch (depth_) {
                    case ColorDepth::TrueColor:
                        add_rgb("48;2;", bg);
                        break;
                    case ColorDepth::Palette256:
                        add("48;5;", bg);
                        break;
                    case ColorDepth::Ansi16:
                        add("", (bg < 8 ? 40 : 100) + kAnsi[static_cast<std::size_t>(bg & 7)]);
                        break;
                    case ColorDepth::Ansi8:
                        // map_colours() picks backgrounds from 0..7 at this depth, so no
                        // brightness is lost here.
                        add("", 40 + kAnsi[static_cast<std::size_t>(bg & 7)]);
                        break;
                }
                cur_bg = bg;
            }
            if (!sgr.empty()) {
                out += "\x1b[";
                out += sgr;
                out += 'm';
            }
            dplane::append_utf8(out, gl.ch);
            // The terminal moves one cell right after a character. At the end of a row the next
            // cell has another row number, so it is reached by a cursor command and not by the
            // terminal's line wrap.
            at_row = r;
            at_col = c + 1;
        }
    }
    // Leaves the terminal without colours for whoever writes next, which is also why the next call
    // cannot assume any.
    out += "\x1b[0m";
}

// The block's pixels as one sixel image at its cell. Pixels below the block
// in its last six-row band are left out rather than painted: the image
// covers its cells exactly, whatever the cell height.
void PictureEncoder::sixel(const CellRect& r, std::string& out) const {
    const int stride = geom_.width();
    const int x0 = r.col0 * geom_.cell_w, y0 = r.row0 * geom_.cell_h;
    const int w = (r.col1 - r.col0) * geom_.cell_w, h = (r.row1 - r.row0) * geom_.cell_h;
    if (w <= 0 || h <= 0) return;
    cup(out, geom_.place.row + r.row0, geom_.place.col + r.col0);
    // The second parameter, 1, makes pixels without a colour keep what is on the screen. The
    // raster attributes that follow give square pixels and the exact width and height.
    out += "\x1bP0;1;0q\"1;1;";
    append_int(out, w);
    out += ';';
    append_int(out, h);
    // Only colours that occur in the block are defined; the definitions come before the first
    // pixel that uses them.
    unsigned used = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = next_.data() +
                           static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(stride) +
                           static_cast<std::size_t>(x0);
        for (int x = 0; x < w; ++x) used |= 1u << p[x];
    }
    for (unsigned m = used; m; m &= m - 1) {
        const int c = std::countr_zero(m);
        const uint32_t rgb = rgb_[static_cast<std::size_t>(c)];
        out += '#';
        append_int(out, c);
        out += ";2";
        for (int sh : {16, 8, 0}) {
            out += ';';
            // Sixel channels run from 0 to 100; adding 127 rounds to the nearest. Example: 170
            // gives (17000 + 127) / 255 = 67.
            append_int(out, (long((rgb >> sh) & 0xFF) * 100 + 127) / 255);
        }
    }
    // One line of w bytes for each of the 16 colours. A byte holds the six pixels of one column in
    // that colour, the top one in bit 0.
    std::vector<uint8_t> bits(static_cast<std::size_t>(16 * w));
    for (int by = 0; by < h; by += 6) {
        // The last band may be shorter: a block 20 pixels high ends with a band at 18 that has 2
        // rows, and its other four bits stay 0.
        const int n = std::min(6, h - by);
        unsigned present = 0;
        for (int k = 0; k < n; ++k) {
            const uint8_t* p =
                next_.data() +
                static_cast<std::size_t>(y0 + by + k) * static_cast<std::size_t>(stride) +
                static_cast<std::size_t>(x0);
            for (int x = 0; x < w; ++x) {
                bits[static_cast<std::size_t>(p[x] * w + x)] |= static_cast<uint8_t>(1u << k);
                present |= 1u << p[x];
            }
        }
        bool first = true;
        for (unsigned m = present; m; m &= m - 1) {
            const int c = std::countr_zero(m);
            uint8_t* line = bits.data() + static_cast<std::size_t>(c * w);
            // Returns to the start of the same band, so the next colour is laid over the ones
            // before it.
            if (!first) out += '$';
            first = false;
            out += '#';
            append_int(out, c);
            // Empty columns at the right end need no characters. Those before or between painted
            // ones must stay, as they move the position along.
            int end = w;
            while (end > 0 && line[end - 1] == 0) --end;
            for (int x = 0; x < end;) {
                int e = x + 1;
                while (e < end && line[e] == line[x]) ++e;
                // Six bits give 0..63, written as the characters from '?' to '~'.
                sixel_run(out, static_cast<char>('?' + line[x]), e - x);
                x = e;
            }
            // Clears just the colours this band used, which leaves the buffer zero for the next
            // band.
            std::fill(line, line + w, uint8_t{0});
        }
        if (by + 6 < h) out += '-';
    }
    out += "\x1b\\";
}

// One kitty image of the block at its cell, placed without moving the
// cursor. It goes as a 16-colour PNG: four bits a pixel deflate several
// times faster than the 24-bit pixels and come out smaller.
void PictureEncoder::kitty_image(const CellRect& r, uint32_t id, int z, std::string& out) {
    const int stride = geom_.width();
    const int x0 = r.col0 * geom_.cell_w, y0 = r.row0 * geom_.cell_h;
    const int w = (r.col1 - r.col0) * geom_.cell_w, h = (r.row1 - r.row0) * geom_.cell_h;
    if (w <= 0 || h <= 0) return;
    // Comes before any output, so a failed compression leaves out as it was, without even a cursor
    // move.
    if (!png16(x0, y0, w, h, stride)) return;
    std::string data;
    base64(zbuf_.data(), zbuf_.size(), data);

    cup(out, geom_.place.row + r.row0, geom_.place.col + r.col0);
    // The chunk size is a multiple of four, so no base64 group is split. Example: 10000 characters
    // go as 4096, 4096 and 1808, with m=1, m=1 and m=0.
    for (std::size_t at = 0; at < data.size() || at == 0; at += KITTY_CHUNK) {
        const bool more = at + KITTY_CHUNK < data.size();
        out += "\x1b_G";
        // Only the first command describes the image; the later ones carry nothing but m and data.
        // c and r state its size in cells, so it fills them even if the real cells differ from the
        // size assumed. C=1 keeps the cursor still and q=2 suppresses answers.
        if (at == 0) {
            out += "a=T,f=100,c=";
            append_int(out, r.col1 - r.col0);
            out += ",r=";
            append_int(out, r.row1 - r.row0);
            out += ",i=";
            append_int(out, long(id));
            out += ",p=1,z=";
            append_int(out, z);
            out += ",q=2,C=1,";
        }
        out += more ? "m=1;" : "m=0;";
        out.append(data, at, KITTY_CHUNK);
        out += "\x1b\\";
    }
}

namespace {

// High byte first, the order PNG uses for its numbers.
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int sh : {24, 16, 8, 0}) v.push_back(static_cast<uint8_t>(x >> sh));
}

// Appends a PNG chunk whose body is already at v[body..].
void close_chunk(std::vector<uint8_t>& v, std::size_t body) {
    // body must be what open_chunk() returned, with nothing but this chunk's data added since. The
    // length goes into the four bytes at body - 8 and counts the data alone, while the checksum
    // covers the type at body - 4 as well.
    const auto len = static_cast<uint32_t>(v.size() - body);
    for (int k = 0, sh = 24; k < 4; ++k, sh -= 8)
        v[body - 8 + static_cast<std::size_t>(k)] = static_cast<uint8_t>(len >> sh);
    put32(v, static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), v.data() + body - 4, len + 4)));
}

// Writes a length of 0 to be filled in by close_chunk(), then the four letters of the type without
// the string's final zero.
std::size_t open_chunk(std::vector<uint8_t>& v, const char (&type)[5]) {
    put32(v, 0);
    v.insert(v.end(), type, type + 4);
    return v.size();
}

}  // namespace

// The block of the scaled picture as a PNG of 16 palette colours in zbuf_;
// false when zlib fails.
bool PictureEncoder::png16(int x0, int y0, int w, int h, int stride) {
    // Two pixels a byte, rounded up: a width of 5 takes 3 bytes and the filter byte, 4 in all.
    const std::size_t row_bytes = 1 + (static_cast<std::size_t>(w) + 1) / 2;  // filter byte first
    rgb_buf_.resize(row_bytes * static_cast<std::size_t>(h));
    uint8_t* q = rgb_buf_.data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = next_.data() +
                           static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(stride) +
                           static_cast<std::size_t>(x0);
        *q++ = 0;
        int x = 0;
        for (; x + 1 < w; x += 2) *q++ = static_cast<uint8_t>(p[x] << 4 | p[x + 1]);
        // An odd last pixel sits in the high half of its byte; the low half is padding.
        if (x < w) *q++ = static_cast<uint8_t>(p[x] << 4);
    }

    std::vector<uint8_t>& v = zbuf_;
    static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    v.assign(std::begin(kSignature), std::end(kSignature));
    std::size_t at = open_chunk(v, "IHDR");
    put32(v, static_cast<uint32_t>(w));
    put32(v, static_cast<uint32_t>(h));
    v.insert(v.end(), {4, 3, 0, 0, 0});  // 4 bits, palette, deflate, no filter, no interlace
    close_chunk(v, at);
    at = open_chunk(v, "PLTE");
    // The 16 entries in the order of rgb_, so that the pixel values serve as palette indexes
    // unchanged.
    for (uint32_t rgb : rgb_)
        v.insert(v.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                           static_cast<uint8_t>(rgb)});
    close_chunk(v, at);

    at = open_chunk(v, "IDAT");
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // The bound is room enough for the whole result, so a single deflate call can finish. The
    // vector must reach that size before next_out points into it, as growing it later could move
    // the data.
    const uLong bound = deflateBound(&zs, static_cast<uLong>(rgb_buf_.size()));
    v.resize(at + bound);
    zs.next_in = rgb_buf_.data();
    zs.avail_in = static_cast<uInt>(rgb_buf_.size());
    zs.next_out = v.data() + at;
    zs.avail_out = static_cast<uInt>(bound);
    const bool done = deflate(&zs, Z_FINISH) == Z_STREAM_END;
    const uLong n = zs.total_out;
    // Runs before the result is checked, so zlib's memory is freed on failure too; the length was
    // read beforehand.
    deflateEnd(&zs);
    if (!done) return false;
    // Cuts the spare room off first, since close_chunk() takes the chunk's length from the
    // vector's end.
    v.resize(at + n);
    close_chunk(v, at);
    close_chunk(v, open_chunk(v, "IEND"));
    return true;
}

namespace {

void delete_image(uint32_t id, std::string& out) {
    out += "\x1b_Ga=d,d=I,i=";
    append_int(out, long(id));
    out += ",q=2\x1b\\";
}

}  // namespace

// The terminal shows one base picture at depth 0 with smaller images laid over it for the changes.
// overlays_ lists those still there, in rising z, the latest last.
void PictureEncoder::kitty(bool whole, const std::vector<CellRect>& rects, std::string& out) {
    const CellRect all{0, 0, geom_.place.rows, geom_.place.cols};
    const long area = area_of(rects);
    // The base picture is sent again when the overlays would outnumber their ids, when the change
    // covers most of the picture, or when z has climbed so far that counting on could overflow.
    const bool replace = whole || overlays_.size() + rects.size() > KITTY_OVERLAY_IDS ||
                         mostly(area, geom_.place) ||
                         (!overlays_.empty() && overlays_.back().z >= (1 << 30));
    if (replace) {
        // The same id: the terminal swaps the picture, nothing flickers.
        kitty_image(all, KITTY_PICTURE_ID, 0, out);
        // The overlays lie above the new base picture, so they go only after it has arrived;
        // deleted earlier, they would bare the old one for a moment.
        for (const Overlay& o : overlays_) {
            delete_image(o.id, out);
        }
        overlays_.clear();
        return;
    }
    for (const CellRect& r : rects) {
        // Takes the lowest id not in use: with base + 1 and base + 3 taken, the new image gets
        // base + 2. The count checked above keeps the ids within the range set aside for overlays.
        uint32_t id = KITTY_PICTURE_ID + 1;
        while (std::any_of(overlays_.begin(), overlays_.end(),
                           [id](const Overlay& o) { return o.id == id; }))
            ++id;
        // The list is in rising z, and removals keep its order, so one more than the last puts the
        // new image above the rest.
        const int z = overlays_.empty() ? 1 : overlays_.back().z + 1;
        kitty_image(r, id, z, out);
        // What the new one covers goes, once it is shown.
        std::erase_if(overlays_, [&](const Overlay& o) {
            // Only an overlay wholly inside the new block is removed; one partly covered still
            // shows its remaining cells and stays underneath.
            const bool covered = o.at.row0 >= r.row0 && o.at.row1 <= r.row1 &&
                                 o.at.col0 >= r.col0 && o.at.col1 <= r.col1;
            if (covered) {
                delete_image(o.id, out);
            }
            return covered;
        });
        // Added after the removal, as the new block covers itself and would be deleted at once.
        overlays_.push_back({r, id, z});
    }
}

}  // namespace dplane::platform::term
