#include "platform/text_layer.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numeric>

namespace dplane::platform {

namespace {

// Two texts whose tops are closer than this are one line (a bar's key names
// written over its descriptions).
constexpr int SAME_LINE_PX = 3;
// Rows a text may move to when its own is taken, nearest first.
constexpr std::array<int, 5> ROW_TRIES = {0, 1, -1, 2, -2};
// The share of a glyph's ink that must still be its colour.
constexpr int KEPT_NUM = 3, KEPT_DEN = 5;

std::size_t cell_index(int row0, int col0) {
    return static_cast<std::size_t>(row0 * TEXT_COLS + col0);
}

// The grid row or column (0-based) of a pixel coordinate.
int grid_of(double v, double cell, int cells) {
    return std::clamp(static_cast<int>(std::floor(v / cell)), 0, cells - 1);
}

// The cells [first, last] that a pixel span covers by at least half a cell.
void cells_covered(int p1, int p2, double cell, int cells, int& first, int& last) {
    first = cells;
    last = -1;
    const int lo = grid_of(p1, cell, cells), hi = grid_of(p2, cell, cells);
    for (int c = lo; c <= hi; ++c) {
        const double a = std::max<double>(p1, c * cell),
                     b = std::min<double>(p2 + 1, (c + 1) * cell);
        if (b - a >= cell / 2) {
            first = std::min(first, c);
            last = std::max(last, c);
        }
    }
}

}  // namespace

void TextLayerNotes::begin_text(int x, int y, uint8_t colour) {
    open_ = Text{x, y, colour, {}, {}};
    opened_ = true;
}

void TextLayerNotes::add_glyph(uint8_t ch, const PixelRect& cell, const PixelRect& ink,
                               const std::vector<uint8_t>& ink_bits) {
    if (!opened_) return;
    const bool inked = std::find(ink_bits.begin(), ink_bits.end(), 1) != ink_bits.end();
    // Blanks are kept for the gaps between words; other glyphs that set no
    // pixel were clipped away.
    if (!inked && ch != ' ') return;
    Glyph g{ch, cell, inked ? ink : PixelRect{}, open_.bits.size()};
    if (!inked) {
        open_.glyphs.push_back(g);
        return;
    }
    open_.bits.insert(open_.bits.end(), ink_bits.begin(), ink_bits.end());
    open_.glyphs.push_back(g);
}

bool TextLayerNotes::intact(const Text& t, const Glyph& g, const uint8_t* page, int width) {
    if (g.ch == ' ') return false;  // shown only between glyphs that are
    const int w = g.ink.x2 - g.ink.x1 + 1;
    int ink = 0, kept = 0;
    for (int y = g.ink.y1; y <= g.ink.y2; ++y) {
        const uint8_t* bits = t.bits.data() + g.bits + static_cast<std::size_t>(y - g.ink.y1) * w;
        const uint8_t* row = page + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < w; ++x)
            if (bits[x]) {
                ++ink;
                kept += row[g.ink.x1 + x] == t.colour;
            }
    }
    // A bar or a cursor drawn over an edge of a glyph leaves it readable.
    return ink > 0 && kept * KEPT_DEN >= ink * KEPT_NUM;
}

void TextLayerNotes::fill(const PixelRect& r, uint8_t colour) {
    // A fill in a text's own colour hides it though its pixels stay.
    for (Text& t : texts_) {
        if (t.colour != colour) continue;
        std::erase_if(t.glyphs, [&](const Glyph& g) {
            const int cx = (g.cell.x1 + g.cell.x2) / 2, cy = (g.cell.y1 + g.cell.y2) / 2;
            return cx >= r.x1 && cx <= r.x2 && cy >= r.y1 && cy <= r.y2;
        });
    }
    std::erase_if(texts_, [](const Text& t) { return t.glyphs.empty(); });
}

bool TextLayerNotes::text_shown(const Text& t, const uint8_t* page, int width) const {
    return std::any_of(t.glyphs.begin(), t.glyphs.end(),
                       [&](const Glyph& g) { return intact(t, g, page, width); });
}

void TextLayerNotes::end_text(const uint8_t* page, int width) {
    if (!opened_) return;
    opened_ = false;
    // Blanks at the ends are no gap.
    while (!open_.glyphs.empty() && open_.glyphs.back().ch == ' ') open_.glyphs.pop_back();
    while (!open_.glyphs.empty() && open_.glyphs.front().ch == ' ')
        open_.glyphs.erase(open_.glyphs.begin());
    if (open_.glyphs.empty()) return;
    // A text written again at its place replaces the old one: once that is
    // gone from the page, or when the new one, in the same colour, puts a
    // glyph where it had one (a readout rewritten, where digits that stay
    // would keep the old one looking whole). Texts laid over each other's
    // gaps (a bar's key names over its descriptions) stay.
    std::erase_if(texts_, [&](const Text& t) {
        if (t.x != open_.x || t.y != open_.y) return false;
        if (t.colour == open_.colour)
            for (const Glyph& a : t.glyphs)
                for (const Glyph& b : open_.glyphs)
                    if (a.ch != ' ' && b.ch != ' ' && a.cell.x1 == b.cell.x1) return true;
        return !text_shown(t, page, width);
    });
    if (texts_.size() >= MAX_TEXTS) {
        std::erase_if(texts_, [&](const Text& t) { return !text_shown(t, page, width); });
        if (texts_.size() >= MAX_TEXTS) texts_.erase(texts_.begin());
    }
    texts_.push_back(std::move(open_));
    open_ = Text{};
}

void TextLayerNotes::add_box(const PixelRect& r, uint8_t colour, int screen_w, int screen_h) {
    const long long area = (r.x2 - r.x1 + 1LL) * (r.y2 - r.y1 + 1LL);
    // The screen's own background is no box.
    if (r.x2 < r.x1 || r.y2 < r.y1 || 2 * area > 1LL * screen_w * screen_h) return;
    std::erase_if(boxes_, [&](const Box& b) {
        return b.r.x1 >= r.x1 && b.r.x2 <= r.x2 && b.r.y1 >= r.y1 && b.r.y2 <= r.y2;
    });
    if (boxes_.size() >= MAX_BOXES) boxes_.erase(boxes_.begin());
    boxes_.push_back(Box{r, colour});
}

void TextLayerNotes::clear() {
    texts_.clear();
    boxes_.clear();
    opened_ = false;
}

bool TextLayerNotes::box_shown(const Box& b, const uint8_t* page, int width) {
    long long same = 0, all = 0;
    for (int y = b.r.y1; y <= b.r.y2; ++y) {
        const uint8_t* row = page + static_cast<std::size_t>(y) * width;
        for (int x = b.r.x1; x <= b.r.x2; ++x) same += row[x] == b.colour;
        all += b.r.x2 - b.r.x1 + 1;
    }
    return 2 * same >= all;
}

void TextLayerNotes::lay_out(const uint8_t* page, int width, int height, TextLayer& out) const {
    out.cells.fill(Cell{0, 0, 0});
    if (!page || width <= 0 || height <= 0) return;
    const double ch = double(height) / TEXT_ROWS, cw = double(width) / TEXT_COLS;

    // The glyphs still on the page, each with its column and the colour
    // around it.
    struct Shown {
        int col = 0;
        bool blank = false;  // a gap between words: never over another text
        uint8_t ch = ' ', bg = 0;
        double cy = 0, cx = 0;  // the glyph cell's centre
    };
    struct Line {
        const Text* text;
        std::vector<Shown> glyphs;
        int row = 0;
    };
    std::vector<Line> lines;
    for (const Text& t : texts_) {
        Line l{&t, {}, 0};
        std::vector<Shown> gap;  // blanks since the last glyph shown
        for (const Glyph& g : t.glyphs) {
            const bool blank = g.ch == ' ';
            if (!blank && !intact(t, g, page, width)) {
                gap.clear();
                continue;
            }
            std::array<int, 16> count{};
            const int x1 = std::max(g.cell.x1, 0), x2 = std::min(g.cell.x2, width - 1);
            const int y1 = std::max(g.cell.y1, 0), y2 = std::min(g.cell.y2, height - 1);
            for (int y = y1; y <= y2; ++y)
                for (int x = x1; x <= x2; ++x)
                    ++count[page[static_cast<std::size_t>(y) * width + x] & 15];
            count[t.colour & 15] = 0;
            const auto most = std::max_element(count.begin(), count.end());
            if (*most == 0) {  // nothing but ink: the text cannot be seen
                gap.clear();
                continue;
            }
            Shown s;
            s.blank = blank;
            s.cx = (g.cell.x1 + g.cell.x2 + 1) / 2.0;
            s.cy = (g.cell.y1 + g.cell.y2 + 1) / 2.0;
            s.col = grid_of(s.cx, cw, TEXT_COLS);
            s.ch = g.ch;
            s.bg = static_cast<uint8_t>(most - count.begin());
            if (blank) {
                if (!l.glyphs.empty()) gap.push_back(s);
                continue;
            }
            l.glyphs.insert(l.glyphs.end(), gap.begin(), gap.end());
            gap.clear();
            l.glyphs.push_back(s);
        }
        if (!l.glyphs.empty()) lines.push_back(std::move(l));
    }
    // Top to bottom; a line whose row a line above has taken moves to the
    // nearest free one, so that every text stays whole and readable.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.text->y < b.text->y; });
    std::array<int, TEXT_ROWS * TEXT_COLS> owner;
    owner.fill(INT_MIN);
    for (Line& l : lines) {
        const int natural = grid_of(l.glyphs.front().cy, ch, TEXT_ROWS);
        const auto free_at = [&](int row) {
            return std::all_of(l.glyphs.begin(), l.glyphs.end(), [&](const Shown& s) {
                const int o = owner[cell_index(row, s.col)];
                return o == INT_MIN || std::abs(o - l.text->y) < SAME_LINE_PX;
            });
        };
        l.row = natural;
        for (int d : ROW_TRIES) {
            const int row = natural + d;
            if (row >= 0 && row < TEXT_ROWS && free_at(row)) {
                l.row = row;
                break;
            }
        }
        for (const Shown& s : l.glyphs) {
            int& o = owner[cell_index(l.row, s.col)];
            if (s.blank && o != INT_MIN) continue;
            o = l.text->y;
            out.cells[cell_index(l.row, s.col)] = Cell{s.ch, l.text->colour, s.bg};
        }
    }
    // Boxes on whole cells: the cells they cover by half or more and those
    // of their texts. Where a box covers only part of a cell, the cell is
    // the box's; a cell wholly inside shows the picture (lines and bars in
    // the box), and texts stay above all.
    struct Range {
        int r1 = 0, r2 = -1, c1 = 0, c2 = -1;
        uint8_t colour = 0;
        bool has(int r, int c) const { return r >= r1 && r <= r2 && c >= c1 && c <= c2; }
    };
    std::vector<Range> laid;
    for (const Box& b : boxes_) {
        if (!box_shown(b, page, width)) continue;
        int r1 = 0, r2 = 0, c1 = 0, c2 = 0;
        cells_covered(b.r.y1, b.r.y2, ch, TEXT_ROWS, r1, r2);
        cells_covered(b.r.x1, b.r.x2, cw, TEXT_COLS, c1, c2);
        for (const Line& l : lines)
            for (const Shown& s : l.glyphs) {
                if (s.cx < b.r.x1 || s.cx > b.r.x2 + 1 || s.cy < b.r.y1 || s.cy > b.r.y2 + 1)
                    continue;
                r1 = std::min(r1, l.row);
                r2 = std::max(r2, l.row);
                c1 = std::min(c1, s.col);
                c2 = std::max(c2, s.col);
            }
        // Cells the box only touches, outside its own: the box below shows
        // there, if one has them (a bar in a box straddling two rows).
        const int t1 = grid_of(b.r.y1, ch, TEXT_ROWS), t2 = grid_of(b.r.y2, ch, TEXT_ROWS);
        const int u1 = grid_of(b.r.x1, cw, TEXT_COLS), u2 = grid_of(b.r.x2, cw, TEXT_COLS);
        for (int r = t1; r <= t2; ++r)
            for (int c = u1; c <= u2; ++c) {
                if ((r >= r1 && r <= r2 && c >= c1 && c <= c2) ||
                    owner[cell_index(r, c)] != INT_MIN)
                    continue;
                for (auto a = laid.rbegin(); a != laid.rend(); ++a)
                    if (a->has(r, c)) {
                        out.cells[cell_index(r, c)] = Cell{' ', a->colour, a->colour};
                        break;
                    }
            }
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c) {
                Cell& cell = out.cells[cell_index(r, c)];
                if (owner[cell_index(r, c)] != INT_MIN) continue;
                const bool inside = b.r.x1 <= c * cw && (c + 1) * cw <= b.r.x2 + 1 &&
                                    b.r.y1 <= r * ch && (r + 1) * ch <= b.r.y2 + 1;
                if (inside)
                    cell = Cell{0, 0, 0};  // a later box may have claimed it
                else
                    cell = Cell{' ', b.colour, b.colour};
            }
        laid.push_back(Range{r1, r2, c1, c2, b.colour});
    }
}

}  // namespace dplane::platform
