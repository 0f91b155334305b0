#include "platform/window/picture.hpp"

#include "platform/render.hpp"

namespace dplane::platform::window {

void draw_picture(const Frame& frame, BlinkPhase phase, Picture& out, RgbImage& img) {
    render_into(frame, RenderOptions{.blink_visible = phase.text_on, .cursor = phase.cursor_on},
                img);
    out.width = img.width;
    out.height = img.height;
    const std::size_t n = std::size_t(img.width) * std::size_t(img.height);
    out.rgb.resize(img.rgb.size() >= 3 * n ? n : 0);
    const uint8_t* p = img.rgb.data();
    for (uint32_t& px : out.rgb) {
        px = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        p += 3;
    }
    if (out.rgb.empty()) out.width = out.height = 0;
}

Blinking blinking(const Frame& frame) {
    Blinking b;
    if (!frame.text) return b;
    for (const Cell& c : frame.text->cells) b.text = b.text || c.fg >= 16;
    b.cursor = frame.text->cursor_on;
    return b;
}

bool write_screen_png(const Frame& frame, const std::string& path) {
    return write_png(path, render(frame));
}

}  // namespace dplane::platform::window
