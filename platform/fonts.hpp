#pragma once
// Glyphs: the bitmap text font of the 25 x 80 grid (a console font indexed by
// code-page-866 code) and the FreeType faces of the graphics fonts.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dplane::platform {

// An 8-pixel-wide bitmap font of 256 code-page-866 glyphs.
class BitmapFont {
  public:
    // Reads a PSF1 or PSF2 console font (gzip or plain) and maps each
    // code-page-866 code through its code point and the font's Unicode
    // table. An unreadable file gives an empty font, whose glyphs are blank.
    static BitmapFont load(const std::string& path);

    // Glyphs `first` lacks are taken from `second` (of the same height).
    static BitmapFont merge(BitmapFont first, const BitmapFont& second);
    // Builds the box lines that mix single and double strokes (╖ ╕ ╢ ...)
    // that the font lacks from its own single and double lines.
    void complete_box_lines();

    bool empty() const { return rows_.empty(); }
    bool has(uint8_t c) const { return have_[c]; }
    int height() const { return height_; }
    // Row r of the glyph of code c, most significant bit leftmost.
    uint8_t row(uint8_t c, int r) const {
        return empty() || r < 0 || r >= height_ ? 0 : rows_[c * height_ + r];
    }

  private:
    int height_ = 0;
    std::vector<uint8_t> rows_;  // 256 * height
    std::array<bool, 256> have_{};
};

// The text fonts, loaded once from the console-font folder: height 16, 14 or
// 8 (the nearest below for other heights). A VGA face with the full set of
// box-drawing lines, completed from a second one. Never fails; missing files
// give blank glyphs.
const BitmapFont& text_font(int height);

// The font file of a graphics family (GraphicsFonts::family()), and the
// scalable face that stands for the text grid's bitmap font.
std::string graphics_face_path(int family);
std::string text_grid_face_path();

// A glyph rendered without anti-aliasing: one byte (0/1) a pixel.
struct MonoGlyph {
    int width = 0, height = 0;
    int left = 0, top = 0;  // bitmap offset from the pen (top: above the baseline)
    int advance = 0;        // pixels
    std::vector<uint8_t> bits;
};

// The typefaces of the graphics text: roman (a serif face) and COURIER (a
// monospace face), rendered by FreeType at the asked pixel size.
class GraphicsFonts {
  public:
    GraphicsFonts();
    ~GraphicsFonts();
    GraphicsFonts(const GraphicsFonts&) = delete;
    GraphicsFonts& operator=(const GraphicsFonts&) = delete;

    int register_fonts(std::string_view pattern);
    int select(std::string_view options);  // font index, or negative
    bool selected() const;
    int ascent() const;       // pixels from the text's top to the baseline
    int line_height() const;  // pixels from the text's top to its bottom
    // The selected face and the pixel sizes its glyphs are rendered at
    // (the vector export sets the same outlines at the same size).
    int family() const;
    int x_pixels() const;
    int y_pixels() const;
    // Glyph of a code point in the selected font (cached); null without one.
    const MonoGlyph* glyph(char32_t c);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dplane::platform
