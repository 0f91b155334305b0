#include "platform/render.hpp"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/display.hpp"
#include "platform/fonts.hpp"

namespace dplane::platform {

namespace {

void put_rgb(uint8_t* p, uint32_t c) {
    p[0] = static_cast<uint8_t>(c >> 16);
    p[1] = static_cast<uint8_t>(c >> 8);
    p[2] = static_cast<uint8_t>(c);
}

void render_text(const TextFrame& t, const RenderOptions& opt, RgbImage& out) {
    constexpr int CW = 8, CH = 16;
    out.width = TEXT_COLS * CW;
    out.height = TEXT_ROWS * CH;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    const BitmapFont& font = text_font(CH);
    const int off = (CH - font.height()) / 2;
    for (int r = 1; r <= TEXT_ROWS; ++r) {
        for (int c = 1; c <= TEXT_COLS; ++c) {
            const Cell& cell = t.at(r, c);
            const uint32_t fg = PC_PALETTE[cell.fg & 15];
            const uint32_t bg = PC_PALETTE[cell.bg & 7];
            const bool hidden = cell.fg >= 16 && !opt.blink_visible;
            const bool cursor = opt.cursor && t.cursor_on && r == t.cursor_row && c == t.cursor_col;
            uint8_t fgb[3], bgb[3];
            put_rgb(fgb, fg);
            put_rgb(bgb, bg);
            for (int y = 0; y < CH; ++y) {
                uint8_t bits = hidden ? 0 : font.row(cell.ch, y - off);
                if (cursor && y >= CH - 2) bits = 0xFF;
                uint8_t* p =
                    out.rgb.data() +
                    (static_cast<std::size_t>((r - 1) * CH + y) * out.width + (c - 1) * CW) * 3;
                for (int x = 0; x < CW; ++x, p += 3)
                    std::memcpy(p, (bits >> (7 - x)) & 1 ? fgb : bgb, 3);
            }
        }
    }
}

void render_graphics(const GraphicsFrame& g, RgbImage& out) {
    out.width = g.width;
    out.height = g.height;
    const auto n = static_cast<std::size_t>(g.width) * g.height;
    out.rgb.resize(n * 3);
    if (!g.pixels) {
        std::memset(out.rgb.data(), 0, out.rgb.size());
        return;
    }
    std::array<std::array<uint8_t, 3>, 16> lut{};
    for (int i = 0; i < 16; ++i) put_rgb(lut[i].data(), g.rgb[i]);
    uint8_t* p = out.rgb.data();
    for (std::size_t i = 0; i < n; ++i, p += 3) std::memcpy(p, lut[g.pixels[i] & 15].data(), 3);
}

}  // namespace

void render_into(const Frame& frame, const RenderOptions& opt, RgbImage& out) {
    if (frame.mode == VideoMode::Text && frame.text) {
        render_text(*frame.text, opt, out);
    } else if (frame.mode != VideoMode::Text && frame.graphics) {
        render_graphics(*frame.graphics, out);
    } else {
        out = RgbImage{};
    }
}

RgbImage render(const Frame& frame, const RenderOptions& opt) {
    RgbImage img;
    render_into(frame, opt, img);
    return img;
}

bool write_png(const std::string& path, const RgbImage& img) {
    if (img.width <= 0 || img.height <= 0 ||
        img.rgb.size() < static_cast<std::size_t>(img.width) * img.height * 3)
        return false;
    // Written under a temporary name and renamed, so that a failed write
    // never leaves a truncated picture under the real name.
    const std::string tmp = path + ".tmp";
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    pi.width = static_cast<png_uint_32>(img.width);
    pi.height = static_cast<png_uint_32>(img.height);
    pi.format = PNG_FORMAT_RGB;
    const bool written =
        png_image_write_to_file(&pi, tmp.c_str(), 0, img.rgb.data(), img.width * 3, nullptr);
    if (!written) png_image_free(&pi);
    return replace_with(tmp, path, written);
}

bool replace_with(const std::string& tmp, const std::string& path, bool written) {
    if (written && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
    std::remove(tmp.c_str());
    return false;
}

}  // namespace dplane::platform
