#include "platform/term/picture_encoder.hpp"

#include <chafa.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dplane::platform::term {

bool parse_graphics_mode(std::string_view name, GraphicsMode& mode) {
    if (name == "sixel") {
        mode = GraphicsMode::Sixel;
    } else if (name == "kitty") {
        mode = GraphicsMode::Kitty;
    } else if (name == "symbols") {
        mode = GraphicsMode::Symbols;
    } else {
        return false;
    }
    return true;
}

Placement place_picture(int term_rows, int term_cols, int cell_w, int cell_h, bool pixels) {
    const int avail_rows = std::max(1, pixels ? term_rows - 1 : term_rows);
    const int avail_cols = std::max(1, term_cols);
    // A cell is about twice as high as wide when the terminal does not say.
    const double aspect = (cell_w > 0 && cell_h > 0) ? double(cell_h) / cell_w : 2.0;
    Placement p;
    p.rows = avail_rows;
    p.cols = static_cast<int>(std::lround(avail_rows * aspect * 4.0 / 3.0));
    if (p.cols > avail_cols) {
        p.cols = avail_cols;
        p.rows = std::clamp(static_cast<int>(std::lround(avail_cols * 3.0 / (4.0 * aspect))), 1,
                            avail_rows);
    }
    p.cols = std::max(p.cols, 1);
    p.row = 1 + (avail_rows - p.rows) / 2;
    p.col = 1 + (avail_cols - p.cols) / 2;
    return p;
}

// The library's objects, kept for the run: the terminal description.
struct PictureEncoder::Chafa {
    ChafaTermInfo* info = nullptr;
    Chafa() { info = chafa_term_db_get_fallback_info(chafa_term_db_get_default()); }
    ~Chafa() {
        if (info) chafa_term_info_unref(info);
    }
};

PictureEncoder::PictureEncoder(GraphicsMode mode, ColorDepth depth, bool narrow_font)
    : mode_(mode), depth_(depth), narrow_font_(narrow_font), chafa_(std::make_unique<Chafa>()) {}

PictureEncoder::~PictureEncoder() = default;

std::string_view PictureEncoder::erase_sequence() const {
    return mode_ == GraphicsMode::Kitty ? "\x1b_Ga=d\x1b\\" : "";
}

namespace {

std::string cup(int row, int col) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// Nearest-pixel scaling to the exact size the terminal shows, so that the
// library does not blur the few flat colours of the screen.
std::vector<uint8_t> scaled_rgba(const GraphicsFrame& f, int w, int h) {
    std::vector<uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    std::vector<int> xs(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) xs[static_cast<std::size_t>(x)] = int(int64_t(x) * f.width / w);
    uint8_t* p = out.data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* row =
            f.pixels + static_cast<std::size_t>(int64_t(y) * f.height / h) * f.width;
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = f.rgb[row[xs[static_cast<std::size_t>(x)]] & 15];
            *p++ = static_cast<uint8_t>(rgb >> 16);
            *p++ = static_cast<uint8_t>(rgb >> 8);
            *p++ = static_cast<uint8_t>(rgb);
            *p++ = 255;
        }
    }
    return out;
}

}  // namespace

void PictureEncoder::encode(const GraphicsFrame& frame, int term_rows, int term_cols, int cell_w,
                            int cell_h, std::string& out) {
    out += erase_sequence();
    out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    if (frame.width <= 0 || frame.height <= 0 || !frame.pixels) return;

    const bool pixels = mode_ != GraphicsMode::Symbols;
    // Terminals that do not tell their cell size get a common one.
    const int cw = cell_w > 0 ? cell_w : 10, ch = cell_h > 0 ? cell_h : 20;
    const Placement p = place_picture(term_rows, term_cols, cw, ch, pixels);
    // Symbols: the library works on 8x8 pixels a cell.
    const int w = pixels ? p.cols * cw : p.cols * 8;
    const int h = pixels ? p.rows * ch : p.rows * 8;
    const std::vector<uint8_t> rgba = scaled_rgba(frame, w, h);

    ChafaCanvasConfig* cfg = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(cfg, p.cols, p.rows);
    chafa_canvas_config_set_cell_geometry(cfg, pixels ? cw : 8, pixels ? ch : 8);
    ChafaCanvasMode cm = CHAFA_CANVAS_MODE_TRUECOLOR;
    switch (depth_) {
        case ColorDepth::TrueColor:
            cm = CHAFA_CANVAS_MODE_TRUECOLOR;
            break;
        case ColorDepth::Palette256:
            cm = CHAFA_CANVAS_MODE_INDEXED_240;
            break;
        case ColorDepth::Ansi16:
            cm = CHAFA_CANVAS_MODE_INDEXED_16;
            break;
        case ColorDepth::Ansi8:
            cm = CHAFA_CANVAS_MODE_INDEXED_8;
            break;
    }
    if (pixels) cm = CHAFA_CANVAS_MODE_TRUECOLOR;
    chafa_canvas_config_set_canvas_mode(cfg, cm);
    chafa_canvas_config_set_pixel_mode(cfg, mode_ == GraphicsMode::Sixel ? CHAFA_PIXEL_MODE_SIXELS
                                            : mode_ == GraphicsMode::Kitty
                                                ? CHAFA_PIXEL_MODE_KITTY
                                                : CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_dither_mode(cfg, CHAFA_DITHER_MODE_NONE);
    ChafaSymbolMap* map = chafa_symbol_map_new();
    // The Linux console's font has the half blocks, not the quadrants.
    const auto tags =
        narrow_font_ ? (CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF)
                     : (CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_BLOCK);
    chafa_symbol_map_add_by_tags(map, static_cast<ChafaSymbolTags>(tags));
    chafa_canvas_config_set_symbol_map(cfg, map);
    chafa_symbol_map_unref(map);

    ChafaCanvas* canvas = chafa_canvas_new(cfg);
    chafa_canvas_config_unref(cfg);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), w, h, w * 4);
    GString* gs = chafa_canvas_print(canvas, chafa_->info);
    const std::string_view text(gs->str, gs->len);
    if (pixels) {
        out += cup(p.row, p.col);
        out += text;
    } else {
        // Rows are placed one by one: a line feed does not return the carriage.
        int r = p.row;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t nl = std::min(text.find('\n', start), text.size());
            if (nl > start) {
                out += cup(r, p.col);
                out += text.substr(start, nl - start);
            }
            ++r;
            start = nl + 1;
        }
    }
    out += "\x1b[0m";
    g_string_free(gs, TRUE);
    chafa_canvas_unref(canvas);
}

}  // namespace dplane::platform::term
