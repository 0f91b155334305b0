/*
 * Paints a text or graphics frame into a picture of 24-bit colours. For text, cell_look packs all
 * that affects a cell's pixels into one number and draw_cell paints from that number alone, so
 * equal looks at the same place give equal pixels. Graphics rows go through a 16-entry colour
 * table instead. draw_picture sizes the picture first, because both painters return without
 * drawing when its dimensions don't match.
 */
#include "platform/window/picture.hpp"

#include <algorithm>

#include "platform/fonts.hpp"
#include "platform/render.hpp"

namespace dplane::platform::window {
namespace {

// These flags sit above the packed cell: character in bits 0 to 7, foreground in 8 to 11,
// background in 12 to 14.
constexpr Look HIDDEN = 1u << 15, CURSOR = 1u << 16;
constexpr uint32_t RGB_MASK = 0xFFFFFFu;

}  // namespace

Look cell_look(const TextFrame& t, int row, int col, BlinkPhase phase) {
    const Cell& c = t.at(row, col);
    Look look = Look(c.ch) | Look(c.fg & 15) << 8 | Look(c.bg & 7) << 12;
    // A foreground of 16 or more means blinking. Character 65 with foreground 30 on background 1
    // packs to 0x1E41, or 0x9E41 in the off phase.
    if (c.fg >= 16 && !phase.text_on) look |= HIDDEN;
    if (phase.cursor_on && t.cursor_on && row == t.cursor_row && col == t.cursor_col)
        look |= CURSOR;
    return look;
}

// Rows and columns count from 1. The caller must already have sized pic.rgb to width times height,
// as only the dimensions are checked.
void draw_cell(Look look, int row, int col, Picture& pic) {
    if (pic.width != TEXT_WIDTH || pic.height != TEXT_HEIGHT || row < 1 || row > TEXT_ROWS ||
        col < 1 || col > TEXT_COLS)
        return;
    const BitmapFont& font = text_font(CELL_H);
    // Centres a font shorter than the cell; y - off then runs below 0 and past the last glyph row,
    // so font.row must accept such rows.
    const int off = (CELL_H - font.height()) / 2;
    const auto ch = uint8_t(look & 0xFF);
    const uint32_t fg = PC_PALETTE[(look >> 8) & 15] & RGB_MASK;
    const uint32_t bg = PC_PALETTE[(look >> 12) & 7] & RGB_MASK;
    uint32_t* p =
        pic.rgb.data() + std::ptrdiff_t((row - 1) * CELL_H) * TEXT_WIDTH + (col - 1) * CELL_W;
    for (int y = 0; y < CELL_H; ++y, p += TEXT_WIDTH) {
        uint8_t bits = look & HIDDEN ? 0 : font.row(ch, y - off);
        // Set after the glyph bits, so the cursor's two bottom lines show even while a blinking
        // character is hidden.
        if (look & CURSOR && y >= CELL_H - 2) bits = 0xFF;
        for (int x = 0; x < CELL_W; ++x) p[x] = (bits >> (7 - x)) & 1 ? fg : bg;
    }
}

// Paints rows top up to but not including bottom, clamped to the frame; without pixel data they
// turn black.
void draw_graphics_rows(const GraphicsFrame& g, int top, int bottom, Picture& pic) {
    if (pic.width != g.width || pic.height != g.height) return;
    top = std::max(top, 0);
    bottom = std::min(bottom, g.height);
    const std::size_t w = std::size_t(std::max(g.width, 0));
    uint32_t* out = pic.rgb.data();
    if (!g.pixels) {
        for (int y = top; y < bottom; ++y) std::fill_n(out + std::size_t(y) * w, w, 0u);
        return;
    }
    std::array<uint32_t, 16> lut{};
    for (std::size_t i = 0; i < lut.size(); ++i) lut[i] = g.rgb[i] & RGB_MASK;
    for (int y = top; y < bottom; ++y) {
        const uint8_t* s = g.pixels + std::size_t(y) * w;
        uint32_t* d = out + std::size_t(y) * w;
        // The mask keeps the index inside the 16 entries whatever the source byte holds.
        for (std::size_t x = 0; x < w; ++x) d[x] = lut[s[x] & 15];
    }
}

void draw_picture(const Frame& frame, BlinkPhase phase, Picture& out) {
    if (frame.mode == VideoMode::Text && frame.text) {
        out.width = TEXT_WIDTH;
        out.height = TEXT_HEIGHT;
        out.rgb.assign(std::size_t(TEXT_WIDTH) * TEXT_HEIGHT, 0);
        for (int r = 1; r <= TEXT_ROWS; ++r)
            for (int c = 1; c <= TEXT_COLS; ++c)
                draw_cell(cell_look(*frame.text, r, c, phase), r, c, out);
    } else if (frame.mode != VideoMode::Text && frame.graphics && frame.graphics->width > 0 &&
               frame.graphics->height > 0) {
        const GraphicsFrame& g = *frame.graphics;
        out.width = g.width;
        out.height = g.height;
        out.rgb.assign(std::size_t(g.width) * std::size_t(g.height), 0);
        draw_graphics_rows(g, 0, g.height, out);
    } else {
        // A missing or empty frame, or one whose mode doesn't match its content, leaves an empty
        // picture rather than the previous one.
        out = Picture{};
    }
}

Blinking blinking(const Frame& frame) {
    Blinking b;
    if (!frame.text) return b;
    // Uses the same threshold as cell_look, so the two agree on which cells blink.
    for (const Cell& c : frame.text->cells) b.text = b.text || c.fg >= 16;
    b.cursor = frame.text->cursor_on;
    return b;
}

bool write_screen_png(const Frame& frame, const std::string& path) {
    return write_frame_png(path, frame);
}

}  // namespace dplane::platform::window
