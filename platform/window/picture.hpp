#pragma once
// What the window scales: the frame drawn as a headless snapshot draws it,
// the same pixels, at one phase of the text screen's blinking; drawn a cell
// or a row at a time so that a change costs only what it touches.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/driver.hpp"
#include "platform/window/layout.hpp"

namespace dplane::platform::window {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, row-major
    friend bool operator==(const Picture&, const Picture&) = default;
};

// A text screen's picture: cells of 8 x 16 pixels.
inline constexpr int CELL_W = 8, CELL_H = 16;
inline constexpr int TEXT_WIDTH = TEXT_COLS * CELL_W, TEXT_HEIGHT = TEXT_ROWS * CELL_H;

// What one text cell shows at a blink phase; equal looks are equal pixels.
// NO_LOOK is no cell's look: a cell not drawn yet.
using Look = uint32_t;
inline constexpr Look NO_LOOK = 0xFFFFFFFFu;
Look cell_look(const TextFrame& t, int row, int col, BlinkPhase phase);
// Draws a cell (1-based row and column) into a text screen's picture.
void draw_cell(Look look, int row, int col, Picture& pic);
// Draws rows [top, bottom) of a graphics frame into a picture of its size.
void draw_graphics_rows(const GraphicsFrame& g, int top, int bottom, Picture& pic);

// The whole frame at this blink phase. With both phases on it is exactly
// what the renderer draws; an empty frame gives 0 x 0.
void draw_picture(const Frame& frame, BlinkPhase phase, Picture& out);

// Whether anything on the frame blinks: text colours 16..31, the cursor.
struct Blinking {
    bool text = false, cursor = false;
};
Blinking blinking(const Frame& frame);

// Writes the screen as a PNG file, drawn as a snapshot draws it (blinking
// text shown, no cursor); false (and no file left) on failure.
bool write_screen_png(const Frame& frame, const std::string& path);

}  // namespace dplane::platform::window
