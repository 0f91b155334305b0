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

// Writes the image as a PNG file, complete when it returns; false (and no
// partial file left) on failure.
bool write_png(const std::string& path, const RgbImage& img);

// Puts a file written under the name tmp in place of path, so that a failed
// write never leaves a truncated file under the real name; tmp is removed
// when that fails. written says whether writing tmp succeeded.
bool replace_with(const std::string& tmp, const std::string& path, bool written);

}  // namespace dplane::platform
