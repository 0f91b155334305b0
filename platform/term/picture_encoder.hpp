#pragma once
// Graphics screens as terminal pictures: sixel or kitty images where the
// terminal has them, coloured block symbols elsewhere.
#include <memory>
#include <string>
#include <string_view>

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
};

// The largest 4:3 area of the terminal, centred. cell_w and cell_h are the
// pixel size of a cell (0 when the terminal does not say). Pixel pictures
// leave the last row free: an image touching it would scroll the screen.
Placement place_picture(int term_rows, int term_cols, int cell_w, int cell_h, bool pixels);

class PictureEncoder {
  public:
    PictureEncoder(GraphicsMode mode, ColorDepth depth, bool narrow_font);
    ~PictureEncoder();
    PictureEncoder(const PictureEncoder&) = delete;
    PictureEncoder& operator=(const PictureEncoder&) = delete;

    GraphicsMode mode() const { return mode_; }

    // Appends the bytes that clear the terminal and show the frame.
    void encode(const GraphicsFrame& frame, int term_rows, int term_cols, int cell_w, int cell_h,
                std::string& out);

    // What removes the pictures from the terminal (kitty keeps its images
    // above the text until told).
    std::string_view erase_sequence() const;

  private:
    struct Chafa;
    GraphicsMode mode_;
    ColorDepth depth_;
    bool narrow_font_;
    std::unique_ptr<Chafa> chafa_;
};

}  // namespace dplane::platform::term
