#pragma once
// Pictures of frames: what the user sees, as RGB pixels, and PNG files.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/driver.hpp"

namespace dplane::platform {

// 8-bit RGB, 3 bytes a pixel, row-major.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

struct RenderOptions {
    bool blink_visible = true;  // phase of blinking text (16..31)
    bool cursor = false;        // draw the text cursor when it is on
};

// Text frames: 640 x 400, each cell 8 x 16 in the text font (glyph in the
// text colour 0..15, the rest in background 0..7). Graphics frames: the
// mode's pixels through the frame's colours. An empty frame gives 0 x 0.
RgbImage render(const Frame& frame, const RenderOptions& opt = {});
void render_into(const Frame& frame, const RenderOptions& opt, RgbImage& out);

// Palette indices, one byte a pixel, row-major, and the colours they stand
// for (0xRRGGBB; entries may repeat).
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> index;
    std::array<uint32_t, 16> palette{};
};

// The same picture as render, as indices: text frames through PC_PALETTE,
// graphics frames through the frame's colours.
void render_indexed(const Frame& frame, const RenderOptions& opt, IndexedImage& out);

// Writes the image as a PNG file, complete when it returns; false (and no
// partial file left) on failure. Pictures of up to 256 colours (all of the
// program's) are written with a palette, which is several times faster.
bool write_png(const std::string& path, const RgbImage& img);
bool write_png(const std::string& path, const IndexedImage& img);

// A snap of the frame: render_indexed, then write_png.
bool write_frame_png(const std::string& path, const Frame& frame, const RenderOptions& opt = {});

// Puts a file written under the name tmp in place of path, so that a failed
// write never leaves a truncated file under the real name; tmp is removed
// when that fails. written says whether writing tmp succeeded.
bool replace_with(const std::string& tmp, const std::string& path, bool written);

}  // namespace dplane::platform
