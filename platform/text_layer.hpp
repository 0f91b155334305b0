#pragma once
// The texts of a graphics screen as characters on the 25 x 80 grid, for
// the displays that cannot show the pixels well enough to read (block
// pictures in a terminal) and for snaps. The display notes every text and
// every filled box as it is drawn; what is still on the page when a frame
// is shown is laid out on whole cells, so that a later drawing over a text
// takes it away and a picture put back brings it back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/driver.hpp"

namespace dplane::platform {

// A rectangle of screen pixels, inclusive.
struct PixelRect {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};

class TextLayerNotes {
  public:
    // One text as drawn: its glyphs go in one by one with add_glyph.
    void begin_text(int x, int y, uint8_t colour);
    // cell: the glyph's pen box (advance x line height); ink: where the
    // glyph set pixels (screen coordinates, row-major, ink_w wide), only
    // those inside the clip. A glyph that set none is not noted.
    void add_glyph(uint8_t ch, const PixelRect& cell, const PixelRect& ink,
                   const std::vector<uint8_t>& ink_bits);
    void end_text(const uint8_t* page, int width);

    // Any solid fill, the screen's background too.
    void fill(const PixelRect& r, uint8_t colour);
    // A filled rectangle in one colour, after fill().
    void add_box(const PixelRect& r, uint8_t colour, int screen_w, int screen_h);

    void clear();
    bool empty() const { return texts_.empty() && boxes_.empty(); }

    // The layer of the page as it is now.
    void lay_out(const uint8_t* page, int width, int height, TextLayer& out) const;

    // Notes kept at most: a screen that writes the same place again and
    // again (readouts) replaces its own notes, so this is only a bound.
    static constexpr std::size_t MAX_TEXTS = 1024, MAX_BOXES = 256;

  private:
    struct Glyph {
        uint8_t ch = ' ';
        PixelRect cell, ink;
        std::size_t bits = 0;  // offset of the ink's bits in bits_ of its text
    };
    struct Text {
        int x = 0, y = 0;
        uint8_t colour = 0;
        std::vector<Glyph> glyphs;
        std::vector<uint8_t> bits;
    };
    struct Box {
        PixelRect r;
        uint8_t colour = 0;
    };

    static bool intact(const Text& t, const Glyph& g, const uint8_t* page, int width);
    bool text_shown(const Text& t, const uint8_t* page, int width) const;
    static bool box_shown(const Box& b, const uint8_t* page, int width);

    std::vector<Text> texts_;
    std::vector<Box> boxes_;
    Text open_;
    bool opened_ = false;
};

}  // namespace dplane::platform
