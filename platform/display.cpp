/*
 * Keeps an emulated PC screen in memory, as a grid of character cells in text mode or as two pages
 * of one-byte colour indices in graphics modes, and hands it to a Driver as frames. Drawing goes
 * to the active page while frame() shows the visual one, so a picture can be built unseen.
 * Graphics calls also tell a per-page DrawingRecord which operation owns the pixels they write,
 * and text drawing leaves notes for a text layer. set_video_mode must succeed before graphics
 * calls, because it sizes pages and records and resets pen, clip and viewport. The key calls show
 * a changed screen before they look for input, so a program polling for keys also refreshes its
 * display.
 */
#include "platform/display.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "model/cp866.hpp"
#include "numeric/raster.hpp"
#include "platform/fonts.hpp"

namespace dplane::platform {

namespace {

// The three foreground colours of the CGA 320x200 palettes 0..3.
constexpr std::array<std::array<uint8_t, 3>, 4> kCgaPalettes = {{
    {10, 12, 14},  // light green, light red, yellow
    {11, 13, 15},  // light cyan, light magenta, white
    {2, 4, 6},     // green, red, brown
    {3, 5, 7},     // cyan, magenta, light grey
}};

// Coordinates beyond this are drawn through the clipping path.
constexpr double kNear = raster::NEAR;

// Gives the pixel height of one text row, chosen so that 25 rows fit: 25 x 19 = 475 of VGA's 480
// lines, 25 x 14 = 350 for EGA and 25 x 8 = 200 for CGA.
int row_height(VideoMode m) {
    switch (m) {
        case VideoMode::VGA:
            return 19;
        case VideoMode::EGA:
            return 14;
        case VideoMode::CGA2:
        case VideoMode::CGA4:
            return 8;
        case VideoMode::Text:
            break;
    }
    // Text mode lands here: 400 lines at 16 a row make 25 rows.
    return 16;
}

// Takes a long long so that callers can form a sum that would overflow int before it is limited.
int clamp_int(long long v, int lo, int hi) {
    return static_cast<int>(std::clamp<long long>(v, lo, hi));
}

// NaN becomes 0 and the infinities become +-2.0e9. The limits lie inside int, since casting a
// double that int cannot hold is undefined.
int to_int(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -2.0e9, 2.0e9));
}

// Calls f with each code point of a UTF-8 text; malformed bytes give '?'.
template <class F>
void for_each_utf8(std::string_view s, F&& f) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i++]);
        if (c < 0x80) {
            f(char32_t{c});
            continue;
        }
        // The number of continuation bytes that must follow. A stray continuation byte, or 0xC0
        // and 0xC1, gives -1. Bytes from 0xF8 up come out as 2 here, which is why the next test
        // names them separately.
        int n = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
        if (n < 0 || c >= 0xF8) {
            f(U'?');
            continue;
        }
        // Keeps the payload bits of the lead byte: five for n = 1, four for n = 2, three for n =
        // 3. For C3 A9 this leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
        char32_t u = c & (0x3F >> n);
        bool bad = false;
        for (int k = 0; k < n; ++k) {
            // The byte that breaks a sequence is not consumed, so it is read again as a start: E2
            // 41 gives '?' and then 'A'.
            if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            u = (u << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
        }
        f(bad ? U'?' : u);
    }
}

}  // namespace

ModeInfo mode_info(VideoMode m) {
    switch (m) {
        case VideoMode::Text:
            return {640, 400, 16};
        case VideoMode::VGA:
            return {640, 480, 16};
        case VideoMode::EGA:
            return {640, 350, 16};
        case VideoMode::CGA2:
            return {640, 200, 2};
        case VideoMode::CGA4:
            return {320, 200, 4};
    }
    return {};
}

Display::Display(Driver& driver) : driver_(driver), fonts_(std::make_unique<GraphicsFonts>()) {
    // A blank cell is a space in colour 7 on background 0, the same as set_video_mode writes for
    // text mode.
    for (Cell& c : text_.cells) c = Cell{' ', 7, 0};
}

// Defaulted here, where fonts.hpp is included, because destroying the unique_ptr needs
// GraphicsFonts to be a complete type.
Display::~Display() = default;

// Straight from the system rather than the heap, whose reused blocks would
// have to be cleared by hand.
uint8_t* Display::ZeroedAllocator::allocate(std::size_t n) {
    // mmap refuses a length of zero, hence at least one byte. Anonymous mappings arrive filled
    // with zeros, which is what makes a new page blank.
    void* p = ::mmap(nullptr, std::max<std::size_t>(n, 1), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<uint8_t*>(p);
}

// The length must be raised to 1 just as in allocate, because munmap needs the extent of the
// mapping.
void Display::ZeroedAllocator::deallocate(uint8_t* p, std::size_t n) noexcept {
    ::munmap(p, std::max<std::size_t>(n, 1));
}

// --- modes and pages --------------------------------------------------------

bool Display::set_video_mode(VideoMode m) {
    // Nothing has been changed at this point, so a refused mode leaves the current screen and
    // state as they were.
    if (!driver_.supports(m)) return false;
    mode_ = m;
    info_ = mode_info(m);
    background_ = 0;
    palette_ = 1;
    active_ = visual_ = 0;
    win_top_ = win_left_ = 1;
    win_bottom_ = TEXT_ROWS;
    win_right_ = TEXT_COLS;
    row_ = col_ = 1;
    if (m == VideoMode::Text) {
        text_colour_ = 7;
        for (Cell& c : text_.cells) c = Cell{' ', 7, 0};
        text_.cursor_on = true;
        // Text mode gives up the pixel pages; page_pixels returns null for an empty page.
        for (auto& p : pages_) p = Page();
        for (auto& r : records_) r.reset(0, 0);
    } else {
        // Fresh pages each time, for their zeros (see ZeroedAllocator).
        const auto n = static_cast<std::size_t>(info_.width) * info_.height;
        // The empty page is assigned first so that the old mapping is released before the new one
        // is requested, rather than both being held at once.
        for (auto& p : pages_) {
            p = Page();
            p = Page(n);
        }
        for (auto& r : records_) r.reset(info_.width, info_.height);
    }
    for (auto& n : notes_) n.clear();
    colour_ = max_colour();
    // All sixteen pattern bits set, which makes a solid line.
    style_ = 0xFFFF;
    phase_ = 0;
    mask_ = SOLID_MASK;
    gx_ = gy_ = 0;
    chain_ = false;
    org_x_ = org_y_ = 0;
    vp_w_ = info_.width;
    vp_h_ = info_.height;
    // The clip holds absolute page pixels with both ends included. Drawing code writes whatever
    // passes the clip test without checking the page bounds again, so the clip must not reach
    // beyond the page.
    clip_ = {0, 0, info_.width - 1, info_.height - 1};
    window_set_ = false;
    // Has to follow the new mode, background and palette, since it builds the colours from all
    // three.
    update_rgb();
    touch();
    return true;
}

// Redirects drawing but leaves the shown picture alone, so no redraw is requested. Pen, clip and
// colour are shared by both pages and carry over. Numbers other than 0 and 1 are ignored.
void Display::set_active_page(int page) {
    if (page == 0 || page == 1) active_ = page;
}

void Display::set_visual_page(int page) {
    if (page == 0 || page == 1) {
        visual_ = page;
        touch();
    }
}

void Display::select_palette(int palette) {
    // Keeps the later index into kCgaPalettes valid.
    if (palette < 0 || palette > 3) return;
    palette_ = palette;
    update_rgb();
    touch();
}

// Rebuilds the table that turns pixel values into shown colours. Pixels store indices, so a change
// here recolours what is already drawn. In CGA4 with palette 1, the values 1, 2 and 3 show PC
// colours 11, 13 and 15; in CGA2 the value 1 shows colour 15. Value 0 shows the background colour
// in each mode.
void Display::update_rgb() {
    auto& rgb = gframe_.rgb;
    rgb = PC_PALETTE;
    rgb[0] = PC_PALETTE[static_cast<std::size_t>(std::clamp(background_, 0, 15))];
    if (mode_ == VideoMode::CGA2) {
        rgb[1] = PC_PALETTE[15];
    } else if (mode_ == VideoMode::CGA4) {
        for (int i = 0; i < 3; ++i) rgb[i + 1] = PC_PALETTE[kCgaPalettes[palette_][i]];
    }
}

// Returns null for a page number other than 0 or 1, and for an empty page, as in text mode.
const uint8_t* Display::page_pixels(int page) const {
    if ((page != 0 && page != 1) || pages_[page].empty()) return nullptr;
    return pages_[page].data();
}

// --- text ----------------------------------------------------------------

void Display::set_text_position(int row, int col) {
    // Positions are 1-based and relative to the text window: with a window over rows 5 to 10, row
    // is held to 1..6.
    row_ = std::clamp(row, 1, win_bottom_ - win_top_ + 1);
    col_ = std::clamp(col, 1, win_right_ - win_left_ + 1);
    touch();
}

// Stored unchecked. put_char brings it into range, wrapping it in text mode and clamping it in
// graphics.
void Display::set_text_colour(int c) {
    text_colour_ = c;
}

void Display::set_background_colour(int c) {
    background_ = c;
    // In graphics the background is what pixel value 0 shows, so the whole picture changes at
    // once. In text mode the colour is stored with each cell, so it applies to cells written
    // later.
    if (graphics()) {
        update_rgb();
        touch();
    }
}

void Display::show_cursor(bool on) {
    text_.cursor_on = on;
    touch();
}

// The corners may come in either order. Clamping after the swap keeps them ordered, so the window
// has at least one row and one column. The cursor goes to the window's first cell.
void Display::set_text_window(int top, int left, int bottom, int right) {
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
    win_top_ = std::clamp(top, 1, TEXT_ROWS);
    win_bottom_ = std::clamp(bottom, 1, TEXT_ROWS);
    win_left_ = std::clamp(left, 1, TEXT_COLS);
    win_right_ = std::clamp(right, 1, TEXT_COLS);
    row_ = col_ = 1;
    touch();
}

void Display::clear_screen() {
    // Clears the whole active page whatever the clip or text window. Notes and record go with the
    // pixels, since they would otherwise describe drawing that is gone.
    if (graphics()) {
        std::fill(pages_[active_].begin(), pages_[active_].end(), uint8_t{0});
        notes_[active_].clear();
        records_[active_].clear();
    } else {
        // The double remainder wraps negative values too: text colour 33 becomes 1 and -1 becomes
        // 31, while background 9 becomes 1.
        const Cell blank{' ', static_cast<uint8_t>(((text_colour_ % 32) + 32) % 32),
                         static_cast<uint8_t>(((background_ % 8) + 8) % 8)};
        text_.cells.fill(blank);
        // A new text screen: its table, if it has one, is named again.
        table_.reset();
    }
    row_ = col_ = 1;
    touch();
}

// Turns a screen pixel into a 1-based cell. In VGA, x = 20 and y = 100 give column 20 / 8 + 1 = 3
// and row 100 / 19 + 1 = 6. A point off the screen leaves row and col untouched, but a point below
// the last text row sets them and still returns false.
bool Display::cell_at(int x, int y, int& row, int& col) const {
    if (x < 0 || y < 0 || x >= info_.width || y >= info_.height) return false;
    row = y / row_height(mode_) + 1;
    col = x / 8 + 1;
    return row <= TEXT_ROWS && col <= TEXT_COLS;
}

void Display::put_cell_graphics(int row, int col, uint8_t ch, uint8_t fg) {
    const int x0 = (col - 1) * 8;
    const int rh = row_height(mode_);
    const int y0 = (row - 1) * rh;
    // A cell that does not fit whole is skipped. In the 320-pixel mode column 41 would start at x
    // = 320, while the text window can be wider than that.
    if (x0 + 8 > info_.width || y0 + rh > info_.height) return;
    // The 19-line VGA row borrows the 16-line font.
    const BitmapFont& font = text_font(rh >= 19 ? 16 : rh);
    // Centres the glyph in its row: (19 - 16) / 2 = 1 leaves one line above and two below, so
    // font.row is also asked for lines -1, 16 and 17, outside the glyph.
    const int off = (rh - font.height()) / 2;
    uint8_t* page = active_pixels();
    DrawOp op;
    op.kind = DrawOp::Kind::Cell;
    op.colour = fg;
    op.ch = ch;
    op.x1 = x0;
    op.y1 = y0;
    op.x2 = x0 + 7;
    op.y2 = y0 + rh - 1;
    // The cell is its own clip, because this text does not obey the drawing clip.
    op.clip = {op.x1, op.y1, op.x2, op.y2};
    DrawingRecord& rec = records_[active_];
    const uint32_t id = rec.add(op);
    ink_.assign(static_cast<std::size_t>(8 * rh), 0);
    for (int yy = 0; yy < rh; ++yy) {
        const uint8_t bits = font.row(ch, yy - off);
        uint8_t* p = page + static_cast<std::size_t>(y0 + yy) * info_.width + x0;
        // All eight pixels are claimed, not just the inked ones, since the cell's background is
        // written as 0 too.
        rec.own_span(static_cast<std::size_t>(y0 + yy) * info_.width + x0, 8, id);
        for (int xx = 0; xx < 8; ++xx) {
            // The top bit of the row is the leftmost pixel.
            const bool on = (bits >> (7 - xx)) & 1;
            p[xx] = on ? fg : 0;
            ink_[static_cast<std::size_t>(yy * 8 + xx)] = on;
        }
    }
    const PixelRect cell{x0, y0, x0 + 7, y0 + rh - 1};
    TextLayerNotes& notes = notes_[active_];
    // The notes are closed after the pixels are in place, because end_text is given the page.
    notes.begin_text(x0, y0, fg);
    notes.add_glyph(ch, cell, cell, ink_);
    notes.end_text(page, info_.width);
}

void Display::scroll_window() {
    if (graphics()) {
        const int rh = row_height(mode_);
        const int x0 = (win_left_ - 1) * 8;
        const int x1 = std::min(win_right_ * 8, info_.width);
        const int y0 = (win_top_ - 1) * rh;
        const int y1 = std::min(win_bottom_ * rh, info_.height);
        // The window may lie wholly to the right of a 320-pixel screen, in which case there is
        // nothing to move.
        if (x1 <= x0 || y1 <= y0) return;
        uint8_t* page = active_pixels();
        const auto w = static_cast<std::size_t>(x1 - x0);
        // Runs from the top down, so each source line is read before it is itself overwritten. The
        // moved pixels no longer match the operations that drew them, so they are owned as RASTER.
        // The last rh lines have no source and are cleared.
        for (int y = y0; y < y1; ++y) {
            records_[active_].own_span(static_cast<std::size_t>(y) * info_.width + x0, w,
                                       DrawingRecord::RASTER);
            uint8_t* dst = page + static_cast<std::size_t>(y) * info_.width + x0;
            if (y + rh < y1)
                std::memcpy(dst, dst + static_cast<std::size_t>(rh) * info_.width, w);
            else
                std::memset(dst, 0, w);
        }
        return;
    }
    const Cell blank{' ', static_cast<uint8_t>(((text_colour_ % 32) + 32) % 32),
                     static_cast<uint8_t>(((background_ % 8) + 8) % 8)};
    for (int r = win_top_; r <= win_bottom_; ++r)
        for (int c = win_left_; c <= win_right_; ++c) {
            Cell& dst = text_.cells[(r - 1) * TEXT_COLS + (c - 1)];
            // r is 1-based, so row index r in the array is already the row below.
            dst = r < win_bottom_ ? text_.cells[r * TEXT_COLS + (c - 1)] : blank;
        }
}

// Writes one cell at the cursor and moves on. Every code is drawn as a glyph; there is no handling
// of control characters. It does not mark the screen as changed, which its callers do once for a
// whole text.
void Display::put_char(uint8_t ch) {
    const int w = win_right_ - win_left_ + 1, h = win_bottom_ - win_top_ + 1;
    // Wrapping waits until the next character. After the last column col_ rests at w + 1, so
    // filling the bottom right cell does not scroll the window by itself.
    if (col_ > w) {
        col_ = 1;
        ++row_;
    }
    if (row_ > h) {
        scroll_window();
        row_ = h;
    }
    const int r = win_top_ + row_ - 1, c = win_left_ + col_ - 1;
    if (graphics()) {
        put_cell_graphics(r, c, ch,
                          static_cast<uint8_t>(std::clamp(text_colour_, 0, max_colour())));
    } else {
        text_.cells[(r - 1) * TEXT_COLS + (c - 1)] =
            Cell{ch, static_cast<uint8_t>(((text_colour_ % 32) + 32) % 32),
                 static_cast<uint8_t>(((background_ % 8) + 8) % 8)};
    }
    ++col_;
}

void Display::output_text(std::string_view utf8) {
    // Code points are turned into CP866 bytes because the cells hold one byte each.
    for_each_utf8(utf8, [&](char32_t u) { put_char(unicode_to_cp866(u)); });
    touch();
}

void Display::output_cp866(std::string_view cp) {
    for (char c : cp) put_char(static_cast<uint8_t>(c));
    touch();
}

// --- graphics -----------------------------------------------------------

void Display::set_colour(int c) {
    colour_ = std::clamp(c, 0, max_colour());
}

void Display::set_line_style(uint16_t pattern) {
    style_ = pattern;
    // The pattern starts from its first bit with the next line.
    phase_ = 0;
}

void Display::set_fill_mask(const FillMask& mask) {
    mask_ = mask;
}

// Ends the current chain of lines, so the next line_to draws its own start pixel and begins the
// pattern afresh.
void Display::move_to(int x, int y) {
    gx_ = x;
    gy_ = y;
    phase_ = 0;
    chain_ = false;
}

void Display::line_to(int x, int y) {
    // A chained line leaves out its start pixel, which the line before has drawn. After move_to(0,
    // 0), line_to(5, 0) and line_to(5, 5), the pixel (5, 0) is plotted once and uses up one
    // pattern bit rather than two.
    segment(gx_, gy_, x, y, !chain_);
    chain_ = true;
    gx_ = x;
    gy_ = y;
}

// The pen is held as a double because window coordinates can put it far outside int, or make it
// non-finite; to_int limits what is reported.
int Display::pos_x() const {
    return to_int(gx_);
}
int Display::pos_y() const {
    return to_int(gy_);
}

void Display::line(int x1, int y1, int x2, int y2) {
    // A single line starts the pattern anew but gives the phase back afterwards, so it does not
    // disturb a chain in progress. The pen stays where it was.
    const unsigned saved = phase_;
    phase_ = 0;
    segment(x1, y1, x2, y2, true);
    phase_ = saved;
}

void Display::plot_styled(int x, int y) {
    // Bit 15 comes first, so 0xF0F0 gives four pixels on and four off. Pixels under a 0 bit keep
    // their colour.
    const bool on = (style_ >> (15 - (phase_ & 15))) & 1;
    // Advances for clipped and blank pixels as well, so the pattern does not shift with the clip.
    // The low four bits are what select the pattern bit.
    ++phase_;
    if (on && x >= clip_.x1 && x <= clip_.x2 && y >= clip_.y1 && y <= clip_.y2) {
        const std::size_t i = static_cast<std::size_t>(y) * info_.width + x;
        pages_[active_][i] = static_cast<uint8_t>(colour_);
        records_[active_].own(i, op_);
    }
}

// Adds an operation with the current colour and clip, and leaves its id in op_. It must run before
// the pixels are painted, because plot_styled and fill_span claim them under op_.
uint32_t Display::record(DrawOp op) {
    op.colour = static_cast<uint8_t>(colour_);
    op.clip = {clip_.x1, clip_.y1, clip_.x2, clip_.y2};
    op_ = records_[active_].add(op);
    return op_;
}

// Absolute pixel coordinates, all within +-NEAR + the screen.
void Display::bresenham(int x1, int y1, int x2, int y2, bool first) {
    DrawOp op;
    op.kind = DrawOp::Kind::Line;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    op.first = first;
    op.style = style_;
    // Taken before stepping, as plot_styled moves phase_ on with each pixel.
    op.phase = phase_;
    record(op);
    raster::step_line(x1, y1, x2, y2, first, [this](int x, int y) { plot_styled(x, y); });
}

// A line between viewport pixel positions. `first`: the start pixel is
// drawn (a new line); otherwise the previous line of the chain drew it.
// Far ends are clipped first, in wide arithmetic; non-finite ends draw
// nothing.
void Display::segment(double x1, double y1, double x2, double y2, bool first) {
    // A clip region wholly off the screen ends up with its edges crossed, which means nothing can
    // be drawn.
    if (!graphics() || clip_.x1 > clip_.x2 || clip_.y1 > clip_.y2) return;
    touch();
    const auto seg = raster::pixel_segment(std::round(x1) + org_x_, std::round(y1) + org_y_,
                                           std::round(x2) + org_x_, std::round(y2) + org_y_,
                                           {clip_.x1, clip_.y1, clip_.x2, clip_.y2});
    if (!seg) return;
    // Keep the pattern's phase as if the hidden part had been drawn.
    phase_ += static_cast<unsigned>(std::fmod(seg->hidden, 16.0L));
    // Where the segment was cut, its new start is not the pixel the previous line ended on, so it
    // has to be drawn even in a chain.
    bresenham(seg->x1, seg->y1, seg->x2, seg->y2, first || seg->cut);
}

// Paints one row from x1 to x2, both included. The caller must pass absolute pixels within the
// clip with x1 <= x2, and must have recorded the operation first so that op_ is the right owner.
void Display::fill_span(int y, int x1, int x2) {
    const std::size_t row = static_cast<std::size_t>(y) * info_.width;
    uint8_t* p = pages_[active_].data() + row;
    // The 8x8 mask is tied to page coordinates rather than to the shape, so neighbouring fills
    // join without a seam. A mask row of 0xAA paints the even x positions.
    const uint8_t m = mask_[static_cast<std::size_t>(y & 7)];
    const auto c = static_cast<uint8_t>(colour_);
    DrawingRecord& rec = records_[active_];
    if (m == 0xFF) {
        std::memset(p + x1, c, static_cast<std::size_t>(x2 - x1 + 1));
        rec.own_span(row + static_cast<std::size_t>(x1), static_cast<std::size_t>(x2 - x1 + 1),
                     op_);
        return;
    }
    // Mask bits that are 0 leave the old pixels alone, so an empty row has nothing to do.
    if (m == 0) return;
    for (int x = x1; x <= x2; ++x)
        if ((m >> (7 - (x & 7))) & 1) {
            p[x] = c;
            rec.own(row + static_cast<std::size_t>(x), op_);
        }
}

// A filled rectangle, in screen pixels within the clip.
void Display::record_fill(int x1, int y1, int x2, int y2) {
    DrawOp op;
    op.kind = DrawOp::Kind::Fill;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    op.mask = mask_;
    record(op);
}

void Display::rectangle(bool filled, int x1, int y1, int x2, int y2) {
    if (!graphics()) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (filled) {
        // The sums are made in long long, as a coordinate near the end of int plus the origin
        // would overflow.
        const long long ax1 = std::max<long long>(x1 + 0LL + org_x_, clip_.x1);
        const long long ax2 = std::min<long long>(x2 + 0LL + org_x_, clip_.x2);
        const long long ay1 = std::max<long long>(y1 + 0LL + org_y_, clip_.y1);
        const long long ay2 = std::min<long long>(y2 + 0LL + org_y_, clip_.y2);
        if (ax1 <= ax2 && ay1 <= ay2)
            record_fill(static_cast<int>(ax1), static_cast<int>(ay1), static_cast<int>(ax2),
                        static_cast<int>(ay2));
        for (long long y = ay1; y <= ay2 && ax1 <= ax2; ++y)
            fill_span(static_cast<int>(y), static_cast<int>(ax1), static_cast<int>(ax2));
        // The text layer is told about solid fills; patterned ones are left out.
        if (mask_ == SOLID_MASK && ax1 <= ax2 && ay1 <= ay2) {
            const PixelRect box{static_cast<int>(ax1), static_cast<int>(ay1), static_cast<int>(ax2),
                                static_cast<int>(ay2)};
            notes_[active_].fill(box, static_cast<uint8_t>(colour_));
            notes_[active_].add_box(box, static_cast<uint8_t>(colour_), info_.width, info_.height);
        }
    } else {
        // The outline is one chain: the later sides skip the corner the side before has drawn, and
        // the pattern runs on round it. The phase is then restored, as in line.
        const unsigned saved = phase_;
        phase_ = 0;
        segment(x1, y1, x2, y1, true);
        segment(x2, y1, x2, y2, false);
        segment(x2, y2, x1, y2, false);
        segment(x1, y2, x1, y1, false);
        phase_ = saved;
    }
    touch();
}

void Display::set_pixel(int x, int y) {
    if (!graphics()) return;
    const long long ax = x + 0LL + org_x_, ay = y + 0LL + org_y_;
    if (ax >= clip_.x1 && ax <= clip_.x2 && ay >= clip_.y1 && ay <= clip_.y2) {
        const std::size_t i =
            static_cast<std::size_t>(ay) * info_.width + static_cast<std::size_t>(ax);
        pages_[active_][i] = static_cast<uint8_t>(colour_);
        // A lone pixel gets no operation of its own and is owned as RASTER.
        records_[active_].own(i, DrawingRecord::RASTER);
    }
    touch();
}

int Display::get_pixel(int x, int y) const {
    if (!graphics()) return -1;
    const long long ax = x + 0LL + org_x_, ay = y + 0LL + org_y_;
    // Reading is bounded by the page, not the clip, so pixels outside the viewport can be read.
    // Outside the page, as in text mode, the answer is -1.
    if (ax < 0 || ay < 0 || ax >= info_.width || ay >= info_.height) return -1;
    return pages_[active_]
                 [static_cast<std::size_t>(ay) * info_.width + static_cast<std::size_t>(ax)];
}

void Display::flood_fill(int x, int y, int border) {
    if (!graphics()) return;
    const long long ax = x + 0LL + org_x_, ay = y + 0LL + org_y_;
    // The seed must be inside the clip. Past this test it also fits in int, which makes the casts
    // below exact.
    if (ax < clip_.x1 || ax > clip_.x2 || ay < clip_.y1 || ay > clip_.y2) return;
    flood_abs(static_cast<int>(ax), static_cast<int>(ay), border);
}

// Scanline fill: the area is found first (spans of 4-connected pixels not of
// the border colour, within the clip), then painted, so that painting cannot
// change what the search sees.
void Display::flood_abs(int sx, int sy, int border) {
    const int W = info_.width;
    const uint8_t* pix = pages_[active_].data();
    // A seed on the border colour encloses no area.
    if (pix[static_cast<std::size_t>(sy) * W + sx] == border) return;
    fill_seen_.assign(static_cast<std::size_t>(W) * info_.height, 0);
    fill_stack_.clear();
    fill_spans_.clear();
    const int cx1 = clip_.x1, cx2 = clip_.x2, cy1 = clip_.y1, cy2 = clip_.y2;
    // A pixel is open while it is neither border nor part of a span already found; any colour but
    // the border counts as area.
    auto open = [&](std::size_t i) { return !fill_seen_[i] && pix[i] != border; };
    fill_stack_.push_back(static_cast<uint32_t>(sy) << 16 | static_cast<uint32_t>(sx));
    while (!fill_stack_.empty()) {
        const uint32_t e = fill_stack_.back();
        fill_stack_.pop_back();
        const int y = static_cast<int>(e >> 16), x = static_cast<int>(e & 0xFFFF);
        const std::size_t row = static_cast<std::size_t>(y) * W;
        // An entry may have been swallowed by another span since it was pushed, so it is checked
        // again.
        if (!open(row + x)) continue;
        int xl = x, xr = x;
        while (xl > cx1 && open(row + xl - 1)) --xl;
        while (xr < cx2 && open(row + xr + 1)) ++xr;
        std::memset(&fill_seen_[row + xl], 1, static_cast<std::size_t>(xr - xl + 1));
        // Packs row, left and right with ten bits for each x: y = 3, xl = 5, xr = 9 give 3 << 20 |
        // 5 << 10 | 9. This holds for x up to 1023, and the widest mode is 640; a wider one would
        // need another layout.
        fill_spans_.push_back(static_cast<uint32_t>(y) << 20 | static_cast<uint32_t>(xl) << 10 |
                              static_cast<uint32_t>(xr));
        for (int ny : {y - 1, y + 1}) {
            if (ny < cy1 || ny > cy2) continue;
            const std::size_t nrow = static_cast<std::size_t>(ny) * W;
            bool in = false;
            for (int i = xl; i <= xr; ++i) {
                const bool o = open(nrow + i);
                // One seed for each open run above or below is enough, since popping it widens it
                // to the full span, beyond xl and xr if need be.
                if (o && !in)
                    fill_stack_.push_back(static_cast<uint32_t>(ny) << 16 |
                                          static_cast<uint32_t>(i));
                in = o;
            }
        }
    }
    for (uint32_t s : fill_spans_) {
        const int y = static_cast<int>(s >> 20), xl = static_cast<int>((s >> 10) & 0x3FF),
                  xr = static_cast<int>(s & 0x3FF);
        // Each span is recorded as a fill one row high, just before it is painted, so that op_
        // names it.
        record_fill(xl, y, xr, y);
        fill_span(y, xl, xr);
    }
    touch();
}

// Takes screen pixels, not viewport ones. A region off the screen is left crossed, such as
// 700..800 becoming 700..639 at width 640, and the clip tests then let nothing through.
void Display::set_clip_region(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    clip_.x1 = std::max(x1, 0);
    clip_.y1 = std::max(y1, 0);
    clip_.x2 = std::min(x2, info_.width - 1);
    clip_.y2 = std::min(y2, info_.height - 1);
}

void Display::set_viewport(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // The limits keep the origin small enough for later sums with rounded coordinates.
    org_x_ = clamp_int(x1, -1000000, 1000000);
    org_y_ = clamp_int(y1, -1000000, 1000000);
    // Counts both edges, so 100..299 is 200 pixels wide. The 1LL keeps x2 + 1 from overflowing.
    vp_w_ = clamp_int(x2 + 1LL - x1, 1, 2000000);
    vp_h_ = clamp_int(y2 + 1LL - y1, 1, 2000000);
    // Replaces any clip region set before, so a narrower one has to be set after the viewport.
    set_clip_region(x1, y1, x2, y2);
    gx_ = gy_ = 0;
    chain_ = false;
}

// --- window coordinates -------------------------------------------------

void Display::set_window(bool y_up, double x1, double y1, double x2, double y2) {
    // The corners are stored unchecked. Equal edges make map_axis divide by zero, and
    // window_to_pixel and segment drop the non-finite result.
    window_set_ = true;
    window_up_ = y_up;
    wx1_ = x1;
    wy1_ = y1;
    wx2_ = x2;
    wy2_ = y2;
}

namespace {
// Maps a to 0 and b to pixels - 1: v = 5 in 0..10 over 101 pixels gives 5 * 100 / 10 = 50. With b
// below a the axis simply runs the other way.
double map_axis(double v, double a, double b, int pixels) {
    return (v - a) * (pixels - 1) / (b - a);
}
}  // namespace

// Gives viewport pixels, to which the drawing calls add the origin. With y up and a height of 200,
// the first window edge wy1_ lands on 199 and wy2_ on 0. Without a window the values are taken as
// pixels. On failure px and py are untouched.
bool Display::window_to_pixel(double x, double y, int& px, int& py) const {
    double fx = x, fy = y;
    if (window_set_) {
        fx = map_axis(x, wx1_, wx2_, vp_w_);
        fy = window_up_ ? (vp_h_ - 1) - map_axis(y, wy1_, wy2_, vp_h_)
                        : map_axis(y, wy1_, wy2_, vp_h_);
    }
    if (!std::isfinite(fx) || !std::isfinite(fy)) return false;
    px = to_int(std::round(fx));
    py = to_int(std::round(fy));
    return true;
}

void Display::move_to_w(double x, double y) {
    double fx = x, fy = y;
    if (window_set_) {
        fx = map_axis(x, wx1_, wx2_, vp_w_);
        fy = window_up_ ? (vp_h_ - 1) - map_axis(y, wy1_, wy2_, vp_h_)
                        : map_axis(y, wy1_, wy2_, vp_h_);
    }
    // Kept as a double rather than passed through window_to_pixel, so a far point is not squeezed
    // into int and a line from it keeps its slope.
    gx_ = std::round(fx);
    gy_ = std::round(fy);
    phase_ = 0;
    chain_ = false;
}

void Display::line_to_w(double x, double y) {
    // Start point, phase and chain state are read first, because move_to_w overwrites all of them.
    const double ox = gx_, oy = gy_;
    const unsigned phase = phase_;
    const bool first = !chain_;
    move_to_w(x, y);
    // Puts back the phase move_to_w cleared, so the pattern runs on along the chain.
    phase_ = phase;
    segment(ox, oy, gx_, gy_, first);
    chain_ = true;
}

void Display::set_pixel_w(double x, double y) {
    int px = 0, py = 0;
    if (window_to_pixel(x, y, px, py)) set_pixel(px, py);
}

void Display::flood_fill_w(double x, double y, int border) {
    int px = 0, py = 0;
    if (window_to_pixel(x, y, px, py)) flood_fill(px, py, border);
}

// --- images ------------------------------------------------------------

std::size_t Display::image_size(int x1, int y1, int x2, int y2) const {
    // Corners may come in any order and both are included: 0..9 by 0..4 needs 10 * 5 + 8 = 58
    // bytes. Beyond 4096 on a side the size is that of an image without pixels, in line with
    // get_image, which then returns an empty one.
    const long long w = std::llabs(x2 + 0LL - x1) + 1, h = std::llabs(y2 + 0LL - y1) + 1;
    if (w > 4096 || h > 4096) return 8;
    return static_cast<std::size_t>(w * h) + 8;
}

void Display::get_image(int x1, int y1, int x2, int y2, Image& out) const {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const long long w = x2 + 1LL - x1, h = y2 + 1LL - y1;
    if (w > 4096 || h > 4096 || !graphics()) {
        out = Image{};
        return;
    }
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    // Starts at 0, which is what the parts of the area off the page keep. The clip plays no part
    // in reading.
    out.pixels.assign(static_cast<std::size_t>(w * h), 0);
    const uint8_t* page = pages_[active_].data();
    for (int j = 0; j < out.height; ++j) {
        const long long ay = y1 + 0LL + org_y_ + j;
        if (ay < 0 || ay >= info_.height) continue;
        for (int i = 0; i < out.width; ++i) {
            const long long ax = x1 + 0LL + org_x_ + i;
            if (ax < 0 || ax >= info_.width) continue;
            out.pixels[static_cast<std::size_t>(j) * out.width + i] =
                page[static_cast<std::size_t>(ay) * info_.width + static_cast<std::size_t>(ax)];
        }
    }
}

void Display::put_image(int x, int y, const Image& img, PutMode mode) {
    if (!graphics() || img.width <= 0 || img.height <= 0 ||
        img.pixels.size() < static_cast<std::size_t>(img.width) * img.height)
        return;
    uint8_t* page = active_pixels();
    // The highest colour doubles as a bit mask for image values, which works because the modes
    // have 2, 4 or 16 colours.
    const auto top = static_cast<uint8_t>(max_colour());
    for (int j = 0; j < img.height; ++j) {
        const long long ay = y + 0LL + org_y_ + j;
        if (ay < clip_.y1 || ay > clip_.y2) continue;
        for (int i = 0; i < img.width; ++i) {
            const long long ax = x + 0LL + org_x_ + i;
            if (ax < clip_.x1 || ax > clip_.x2) continue;
            const std::size_t at =
                static_cast<std::size_t>(ay) * info_.width + static_cast<std::size_t>(ax);
            records_[active_].own(at, DrawingRecord::RASTER);
            uint8_t& p = page[at];
            const uint8_t v = img.pixels[static_cast<std::size_t>(j) * img.width + i] & top;
            // Putting the same image twice with XOR restores the page. The other modes all
            // overwrite.
            p = mode == PutMode::XOR ? static_cast<uint8_t>(p ^ v) : v;
        }
    }
    touch();
}

// --- graphics fonts -------------------------------------------------------

int Display::register_fonts(std::string_view pattern) {
    return fonts_->register_fonts(pattern);
}

int Display::set_font(std::string_view options) {
    return fonts_->select(options);
}

// Draws one glyph with its origin at the pen (screen x, baseline y) and
// moves the pen on.
void Display::graphics_glyph(char32_t ch, long long& pen, long long base) {
    // A missing glyph is skipped without moving the pen. Past the far right limit the rest is
    // dropped, while glyphs left of the clip still advance the pen towards it.
    const MonoGlyph* g = fonts_->glyph(ch);
    if (!g || pen > static_cast<long long>(kNear)) return;
    // With op_ at RASTER there is no recorded text to add the glyph to, but its pixels are still
    // drawn.
    if (op_ != DrawingRecord::RASTER)
        records_[active_].add_glyph({ch, static_cast<int>(pen), static_cast<int>(base)});
    uint8_t* page = active_pixels();
    const auto c = static_cast<uint8_t>(colour_);
    const long long gx = pen + g->left, gy = base - g->top;
    // The ink as drawn, within the clip, for the text layer.
    const long long ix1 = std::max<long long>(gx, clip_.x1);
    const long long ix2 = std::min<long long>(gx + g->width - 1, clip_.x2);
    const long long iy1 = std::max<long long>(gy, clip_.y1);
    const long long iy2 = std::min<long long>(gy + g->height - 1, clip_.y2);
    const bool noted = ix1 <= ix2 && iy1 <= iy2;
    // Sized to the clipped ink, so the index below counts from ix1 and iy1 rather than from the
    // glyph's own corner.
    if (noted) ink_.assign(static_cast<std::size_t>((ix2 - ix1 + 1) * (iy2 - iy1 + 1)), 0);
    for (int j = 0; j < g->height; ++j) {
        const long long ay = gy + j;
        if (ay < clip_.y1 || ay > clip_.y2) continue;
        for (int i = 0; i < g->width; ++i) {
            const long long ax = gx + i;
            if (ax < clip_.x1 || ax > clip_.x2) continue;
            // Unlike cell text, the background shows through where the glyph has no ink.
            if (g->bits[static_cast<std::size_t>(j) * g->width + i]) {
                const std::size_t at =
                    static_cast<std::size_t>(ay) * info_.width + static_cast<std::size_t>(ax);
                page[at] = c;
                records_[active_].own(at, op_);
                ink_[static_cast<std::size_t>((ay - iy1) * (ix2 - ix1 + 1) + (ax - ix1))] = 1;
            }
        }
    }
    // A glyph clipped away entirely leaves no note. The cell spans the advance and the line
    // height, each at least 1, so it is not empty even for a glyph with no advance.
    if (noted) {
        const long long top = base - fonts_->ascent();
        const int line = std::max(fonts_->line_height(), 1);
        const PixelRect cell{static_cast<int>(pen), static_cast<int>(top),
                             static_cast<int>(pen + std::max(g->advance, 1) - 1),
                             static_cast<int>(top + line - 1)};
        const PixelRect ink{static_cast<int>(ix1), static_cast<int>(iy1), static_cast<int>(ix2),
                            static_cast<int>(iy2)};
        notes_[active_].add_glyph(unicode_to_cp866(ch), cell, ink, ink_);
    }
    pen += g->advance;
}

// Opens the record and the notes for one run of text; it must come before the glyphs, which use
// op_, and be paired with note_text_end.
void Display::note_text_begin(long long pen, long long base) {
    DrawOp op;
    op.colour = static_cast<uint8_t>(colour_);
    op.clip = {clip_.x1, clip_.y1, clip_.x2, clip_.y2};
    RecordedText text;
    text.family = fonts_->family();
    text.x_px = fonts_->x_pixels();
    text.y_px = fonts_->y_pixels();
    op_ = records_[active_].add_text(op, std::move(text));
    notes_[active_].begin_text(static_cast<int>(pen), static_cast<int>(base - fonts_->ascent()),
                               static_cast<uint8_t>(colour_));
}

void Display::note_text_end() {
    notes_[active_].end_text(pages_[active_].data(), info_.width);
}

bool Display::graphics_text_start(long long& pen, long long& base) const {
    if (!graphics() || !fonts_->selected()) return false;
    // Written as a negated range test so that a NaN pen fails it too. The limits also make the
    // casts below valid.
    if (!(gx_ > -kNear && gx_ < kNear && gy_ > -kNear && gy_ < kNear)) return false;
    pen = static_cast<long long>(gx_) + org_x_;
    // The pen marks the top of the text, so the ascent is added to reach the baseline. Output
    // moves a local copy, and gx_ and gy_ stay where they were.
    base = static_cast<long long>(gy_) + org_y_ + fonts_->ascent();
    return true;
}

void Display::output_graphics_text(std::string_view utf8) {
    long long pen = 0, base = 0;
    if (!graphics_text_start(pen, base)) return;
    note_text_begin(pen, base);
    for_each_utf8(utf8, [&](char32_t u) { graphics_glyph(u, pen, base); });
    note_text_end();
    touch();
}

void Display::output_graphics_text_cp866(std::string_view cp) {
    long long pen = 0, base = 0;
    if (!graphics_text_start(pen, base)) return;
    note_text_begin(pen, base);
    // The fonts are looked up by code point, so each CP866 byte is converted first.
    for (char ch : cp) graphics_glyph(cp866_to_unicode(static_cast<uint8_t>(ch)), pen, base);
    note_text_end();
    touch();
}

// Adds up the advances and skips missing glyphs, as drawing does, so the result matches how far
// the pen would move. Without a selected font it is 0.
int Display::graphics_text_width(std::string_view utf8) const {
    if (!fonts_->selected()) return 0;
    long long w = 0;
    for_each_utf8(utf8, [&](char32_t u) {
        if (const MonoGlyph* g = fonts_->glyph(u)) w += g->advance;
    });
    return clamp_int(w, 0, std::numeric_limits<int>::max());
}

// --- showing and keys -----------------------------------------------------

Frame Display::frame() {
    // The frame points into this object's own buffers, so it is good only while they stay in
    // place; changing the mode replaces the pages.
    Frame f;
    f.mode = mode_;
    if (graphics()) {
        gframe_.width = info_.width;
        gframe_.height = info_.height;
        gframe_.pixels = pages_[visual_].data();
        notes_[visual_].lay_out(gframe_.pixels, info_.width, info_.height, layer_);
        gframe_.layer = &layer_;
        f.graphics = &gframe_;
    } else {
        const int w = win_right_ - win_left_ + 1;
        text_.cursor_row = win_top_ + row_ - 1;
        // col_ may rest one past the window while a wrap is pending, and the cursor is then shown
        // on the last column.
        text_.cursor_col = win_left_ + std::min(col_, w) - 1;
        f.text = &text_;
    }
    if (!notice_.empty()) lay_notice(f);
    return f;
}

void Display::show() {
    if (!dirty_) return;
    // Cleared before the call, so a change flagged while the driver is showing is kept for the
    // next round.
    dirty_ = false;
    driver_.show(frame());
}

namespace {

constexpr long long kDayCs = 24LL * 3600 * 100;

long long day_cs(const TimeOfDay& t) {
    // Out-of-range fields (a screen's own arithmetic) wrap round the day.
    const long long cs = ((t.hours * 60LL + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
    // The second remainder handles negative times. 23:59:59 with 150 hundredths is 8640050, which
    // wraps to 50.
    return (cs % kDayCs + kDayCs) % kDayCs;
}

}  // namespace

void Display::wake_at(TimeOfDay t) {
    wake_cs_ = day_cs(t);
}

void Display::wake_after(int ms) {
    // Rounds up so as not to wake early: 1 ms becomes 1 hundredth and 25 ms become 3. The cap
    // stays just under half a day, because wake_timeout takes anything further ahead as already
    // past.
    const long long cs = ms <= 0 ? 0 : std::min<long long>((ms + 9LL) / 10, kDayCs / 2 - 1);
    wake_cs_ = (day_cs(driver_.now()) + cs) % kDayCs;
}

// Returns -1 when no wake time is set, 0 when it has come, and otherwise the milliseconds left.
// Reporting 0 also clears the wake time, so it is reported once.
int Display::wake_timeout() {
    if (wake_cs_ < 0) return -1;
    const long long ahead = ((wake_cs_ - day_cs(driver_.now())) % kDayCs + kDayCs) % kDayCs;
    // Times of day carry no date, so a time just missed looks almost a full day ahead; half a day
    // divides past from future. Across midnight, from 8639900 to 100 is 200 hundredths, or 2000
    // ms.
    if (ahead == 0 || ahead >= kDayCs / 2) {
        wake_cs_ = -1;
        return 0;
    }
    return static_cast<int>(ahead * 10);
}

bool Display::poll_key(KeyEvent& ev) {
    const int64_t start = driver_.steady_us();
    // Read before show(), which clears dirty_.
    const bool drew = dirty_;
    show();
    bool got = driver_.poll(ev);
    if (got && take_export_key(ev)) got = false;
    if (!got) {
        if (start - last_poll_us_ > POLL_GAP_US) reset_wait_loop();  // work between polls
        if (drew) empty_polls_ = 0;
        // A first empty poll returns at once. A second in a row with nothing drawn suggests a loop
        // waiting for a key, so the call sleeps instead of spinning. Closed input is not waited
        // for.
        if (++empty_polls_ >= 2 && !driver_.input_closed()) {
            int timeout = wake_timeout();
            // The first few waits are kept short, so a loop that has other work to do soon gets
            // control back.
            if (probes_ < POLL_PROBES) {
                ++probes_;
                timeout = timeout < 0 ? POLL_PROBE_MS : std::min(timeout, POLL_PROBE_MS);
            }
            // A timeout of 0 means the wake time has come, and the caller should regain control
            // without a wait.
            if (timeout != 0) {
                driver_.wait(timeout);
                got = driver_.poll(ev);
                if (got && take_export_key(ev)) got = false;
            }
        }
    }
    if (got)
        reset_wait_loop();
    else
        ev = KeyEvent{};
    // Taken after any wait, so time slept here does not count as work between polls.
    last_poll_us_ = driver_.steady_us();
    return got;
}

// Polls without ever waiting here, and leaves the empty-poll count alone.
bool Display::poll_busy_key(KeyEvent& ev) {
    show();
    bool got = driver_.poll_busy(ev);
    if (got && take_export_key(ev)) got = false;
    if (got)
        reset_wait_loop();
    else
        ev = KeyEvent{};
    return got;
}

// Blocks until a key comes. It returns false, with ev blank, when input is closed or the wake time
// arrives. Keys still pending are delivered first, as the poll precedes both tests.
bool Display::wait_key(KeyEvent& ev) {
    for (;;) {
        show();
        if (driver_.poll(ev)) {
            reset_wait_loop();
            // The export key is used up here, and the loop goes round to show any change it made.
            if (take_export_key(ev)) continue;
            return true;
        }
        ev = KeyEvent{};
        if (driver_.input_closed()) return false;
        const int timeout = wake_timeout();
        if (timeout == 0) return false;
        driver_.wait(timeout);
    }
}

}  // namespace dplane::platform
