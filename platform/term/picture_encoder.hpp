#pragma once
// Graphics screens as terminal pictures: sixel or kitty images where the
// terminal has them, coloured block symbols elsewhere. The encoder keeps
// what it last sent, so that a change costs about its own size.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver.hpp"
#include "platform/term/screen_encoder.hpp"

namespace dplane::platform::term {

enum class GraphicsMode { Symbols, Sixel, Kitty };

// The mode named by DPLANE_TERM_GRAPHICS; false for "auto", empty or an
// unknown name, which leave the choice to detection.
bool parse_graphics_mode(std::string_view name, GraphicsMode& mode);

// Where a picture goes, in terminal cells (1-based).
struct Placement {
    int row = 1, col = 1, rows = 1, cols = 1;
    friend bool operator==(const Placement&, const Placement&) = default;
};

// The largest 4:3 area of the terminal, centred. cell_w and cell_h are the
// pixel size of a cell (0 when the terminal does not say). Pixel pictures
// leave the last row free: an image touching it would scroll the screen.
Placement place_picture(int term_rows, int term_cols, int cell_w, int cell_h, bool pixels);

// The 80 x 25 frame of the screen, centred in the terminal (its top left in
// one smaller than that); block pictures fill it, cell for cell.
Placement place_screen(int term_rows, int term_cols);

// The pixel of a w x h screen under terminal cell (row, col), 1-based, when
// the screen fills placement p: the middle of the cell's share of it; false
// for a cell outside p.
bool screen_pixel(const Placement& p, int w, int h, int row, int col, int& x, int& y);

// The block characters a picture may use: all of them, the half blocks
// (which every font has), or none (a character set without them: colours
// alone).
enum class SymbolSet { Blocks, Halves, Spaces };

// What clears the terminal to black, at a colour depth: the margin around
// the screen is black, whatever the terminal's own background.
std::string_view black_clear(ColorDepth depth);

// The kitty images the encoder owns: the whole picture, and small ones laid
// over it for the changes since.
inline constexpr uint32_t KITTY_PICTURE_ID = 0x44500;
inline constexpr uint32_t KITTY_OVERLAY_IDS = 16;

class PictureEncoder {
  public:
    PictureEncoder(GraphicsMode mode, ColorDepth depth, bool narrow_font);
    PictureEncoder(GraphicsMode mode, ColorDepth depth, SymbolSet symbols);
    ~PictureEncoder();
    PictureEncoder(const PictureEncoder&) = delete;
    PictureEncoder& operator=(const PictureEncoder&) = delete;

    GraphicsMode mode() const { return mode_; }

    // Appends the bytes that show the frame: only what changed while the
    // terminal still shows the last picture at the same place and size, else
    // the whole picture on a cleared screen. Block pictures write the
    // frame's text layer as characters.
    void encode(const GraphicsFrame& frame, int term_rows, int term_cols, int cell_w, int cell_h,
                std::string& out);

    // Where the last picture went.
    const Placement& placement() const { return geom_.place; }

    // Forget what the terminal shows (text came in between, a resize, a
    // resume): the next frame is sent whole.
    void invalidate() { valid_ = false; }

    // What removes the pictures from the terminal (kitty keeps its images
    // above the text until told).
    std::string_view erase_sequence() const;

  private:
    // A block of cells, 0-based within the picture, end exclusive.
    struct CellRect {
        int row0 = 0, col0 = 0, row1 = 0, col1 = 0;
    };
    static long area_of(const std::vector<CellRect>& rects) {
        long area = 0;
        for (const CellRect& r : rects) area += long(r.row1 - r.row0) * (r.col1 - r.col0);
        return area;
    }
    struct Geometry {
        Placement place;
        int cell_w = 0, cell_h = 0;  // pixels of one cell in the scaled picture
        int src_w = 0, src_h = 0;    // the frame's size
        bool cells_known = false;    // the terminal told its cell size
        friend bool operator==(const Geometry&, const Geometry&) = default;
        int width() const { return place.cols * cell_w; }
        int height() const { return place.rows * cell_h; }
    };
    struct Glyph {
        char32_t ch = U' ';
        uint8_t fg = 0, bg = 0;  // palette indices of the frame
        friend bool operator==(const Glyph&, const Glyph&) = default;
    };
    struct Overlay {
        CellRect at;
        uint32_t id = 0;
        int z = 0;  // later ones above
    };

    void scale(const GraphicsFrame& frame, bool whole);
    void changed_cells();
    std::vector<CellRect> changed_rects() const;
    void map_colours();

    void symbols(bool whole, std::string& out);
    void sixel(const CellRect& r, std::string& out) const;
    void kitty(bool whole, const std::vector<CellRect>& rects, std::string& out);
    void kitty_image(const CellRect& r, uint32_t id, int z, std::string& out);
    bool png16(int x0, int y0, int w, int h, int stride);

    GraphicsMode mode_;
    ColorDepth depth_;
    SymbolSet symbol_set_;
    bool valid_ = false;  // the terminal shows shown_ as geom_ places it
    Geometry geom_;
    std::array<uint32_t, 16> rgb_{};
    std::array<int, 16> fg_code_{}, bg_code_{};  // the palette as the terminal takes it
    std::vector<uint8_t> shown_, next_;          // scaled pictures, palette indices
    std::vector<uint8_t> src_;                   // the last frame's pixels
    std::vector<uint8_t> rescaled_;              // per row of next_: scaled again this time
    std::vector<uint8_t> dirty_;                 // per cell of the picture
    std::vector<Glyph> glyphs_;                  // symbols: what each cell shows
    TextLayer layer_{};                          // symbols: the text layer sent
    std::vector<Overlay> overlays_;              // kitty: laid over the picture, oldest first
    std::vector<uint8_t> rgb_buf_, zbuf_;        // kitty: the PNG's rows and file
};

}  // namespace dplane::platform::term
