#include "platform/window/picture.hpp"

namespace dplane::platform::window {

// Interim drawing until the display's renderer is in: graphics by palette,
// text cells as their background only.
void draw_picture(const Frame& frame, BlinkPhase, Picture& out) {
    out = Picture{};
    if (frame.text) {
        static constexpr uint32_t kBack[8] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA,
                                              0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA};
        out.width = TEXT_COLS * 8;
        out.height = TEXT_ROWS * 16;
        out.rgb.resize(std::size_t(out.width) * out.height);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.rgb[std::size_t(y) * out.width + x] =
                    kBack[frame.text->at(y / 16 + 1, x / 8 + 1).bg & 7];
    } else if (frame.graphics && frame.graphics->pixels) {
        const GraphicsFrame& g = *frame.graphics;
        out.width = g.width;
        out.height = g.height;
        out.rgb.resize(std::size_t(g.width) * g.height);
        for (std::size_t i = 0; i < out.rgb.size(); ++i) out.rgb[i] = g.rgb[g.pixels[i] & 15];
    }
}

Blinking blinking(const Frame& frame) {
    Blinking b;
    if (!frame.text) return b;
    for (const Cell& c : frame.text->cells) b.text = b.text || c.fg >= 16;
    b.cursor = frame.text->cursor_on;
    return b;
}

bool write_screen_png(const Frame&, const std::string&) {
    return false;
}

}  // namespace dplane::platform::window
