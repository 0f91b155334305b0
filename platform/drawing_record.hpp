#pragma once
// What a graphics page is made of, for drawing it again as vectors: every
// drawing operation in order, and for every pixel the operation that set it
// last. An operation no pixel names any more is hidden and is left out; a
// pixel that no operation accounts for (an image put back, a single pixel,
// a scrolled text) is taken from the page as it is.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text_layer.hpp"

namespace dplane::platform {

// One glyph of a graphics text: its code point and its pen (screen x,
// baseline y).
struct RecordedGlyph {
    char32_t ch = 0;
    int x = 0, y = 0;
};

// A text in a graphics font: the face (GraphicsFonts' family) at the pixel
// size it was rendered with.
struct RecordedText {
    int family = 0;
    int x_px = 0, y_px = 0;
    std::vector<RecordedGlyph> glyphs;
};

struct DrawOp {
    enum class Kind : uint8_t {
        Line,  // x1..y2 the pixel ends, style and phase as stepped
        Fill,  // the rectangle x1..y2 through the fill mask
        Text,  // texts_[text]
        Cell,  // a character of the text grid: the cell x1..y2 in colour 0,
               // glyph ch on it
    };
    Kind kind = Kind::Line;
    uint8_t colour = 0;
    uint8_t ch = 0;      // Cell: code page 866
    bool first = true;   // Line: the start pixel drawn too
    uint16_t style = 0;  // Line
    unsigned phase = 0;  // Line: the style's phase at its first pixel
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    PixelRect clip;                 // screen pixels the operation could set
    std::array<uint8_t, 8> mask{};  // Fill
    uint32_t text = 0;              // Text: index into texts()
};

class DrawingRecord {
  public:
    static constexpr uint32_t NONE = 0;              // cleared, pixel value 0
    static constexpr uint32_t RASTER = 0xFFFFFFFFu;  // as on the page

    // A page of w x h pixels, all cleared; 0 x 0 in text mode.
    void reset(int w, int h);
    // All cleared (the page cleared to 0).
    void clear();

    // The id that the operation's pixels then carry (RASTER when it cannot
    // be kept).
    uint32_t add(const DrawOp& op);
    uint32_t add_text(DrawOp op, RecordedText text);
    // Appends a glyph to the last text added.
    void add_glyph(const RecordedGlyph& g);

    void own(std::size_t pixel, uint32_t id) { owner_[pixel] = id; }
    void own_span(std::size_t from, std::size_t n, uint32_t id);

    const std::vector<DrawOp>& ops() const { return ops_; }
    const std::vector<RecordedText>& texts() const { return texts_; }
    const std::vector<uint32_t>& owners() const { return owner_; }
    // Per operation, whether some pixel still names it.
    std::vector<bool> live() const;

    // Operations kept at most: past this the oldest hidden ones go first,
    // and a page that has nothing hidden takes further ones as pixels.
    static constexpr std::size_t MAX_OPS = 1u << 20;

  private:
    void compact();

    std::vector<DrawOp> ops_;
    std::vector<RecordedText> texts_;
    std::vector<uint32_t> owner_;
    std::size_t next_compact_ = FIRST_COMPACT;
    static constexpr std::size_t FIRST_COMPACT = 16384;
};

}  // namespace dplane::platform
