#pragma once
// What the window scales: the frame drawn by the display's
// renderer, the same pixels as a headless snapshot, at one phase of the
// text screen's blinking.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/driver.hpp"
#include "platform/render.hpp"
#include "platform/window/layout.hpp"

namespace dplane::platform::window {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, row-major
    friend bool operator==(const Picture&, const Picture&) = default;
};

// The frame at this blink phase. With both phases on it is exactly what the
// renderer draws. scratch holds the renderer's image between calls.
void draw_picture(const Frame& frame, BlinkPhase phase, Picture& out, RgbImage& scratch);
inline void draw_picture(const Frame& frame, BlinkPhase phase, Picture& out) {
    RgbImage scratch;
    draw_picture(frame, phase, out, scratch);
}

// Whether anything on the frame blinks: text colours 16..31, the cursor.
struct Blinking {
    bool text = false, cursor = false;
};
Blinking blinking(const Frame& frame);

// Writes the screen as a PNG file, drawn as a snapshot draws it (blinking
// text shown, no cursor); false (and no file left) on failure.
bool write_screen_png(const Frame& frame, const std::string& path);

}  // namespace dplane::platform::window
