/*
 * Draws a frame into a pixel buffer, either as RGB or as palette indices, and writes such buffers
 * as PNG files. render_frame picks the text or the graphics routine by the frame's mode, and
 * CellRows decides the pixels of text cells for both kinds of image, so the two agree. Writing
 * goes through a palette encoder built on zlib; libpng is used only for RGB pictures with more
 * than 256 colours. Either way the bytes go to a temporary file first, and replace_with then moves
 * it to its real name.
 */
#include "platform/render.hpp"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

#include "platform/display.hpp"
#include "platform/fonts.hpp"

namespace dplane::platform {

namespace {

// Takes 0xRRGGBB apart into bytes in the order red, green, blue, whatever the byte order of the
// machine.
void put_rgb(uint8_t* p, uint32_t c) {
    p[0] = static_cast<uint8_t>(c >> 16);
    p[1] = static_cast<uint8_t>(c >> 8);
    p[2] = static_cast<uint8_t>(c);
}

constexpr int kCellW = 8, kCellH = 16;

// The 8 pixels of row y of a cell's glyph, 1 for the text colour: none while
// blinking text is in its hidden phase, all on the cursor's two bottom rows.
struct CellRows {
    const BitmapFont& font = text_font(kCellH);
    // Centres a font lower than the cell. For a height of 14 this is 1, and bits then asks for
    // rows -1 to 14, so font.row has to cope with rows outside the glyph.
    int off = (kCellH - font.height()) / 2;
    uint8_t bits(const TextFrame& t, const RenderOptions& opt, int r, int c, int y) const {
        const Cell& cell = t.at(r, c);
        const bool hidden = cell.fg >= 16 && !opt.blink_visible;
        const bool cursor = opt.cursor && t.cursor_on && r == t.cursor_row && c == t.cursor_col;
        // Tested before hidden, so the cursor stays solid on rows 14 and 15 even over text in its
        // dark phase.
        if (cursor && y >= kCellH - 2) return 0xFF;
        return hidden ? 0 : font.row(cell.ch, y - off);
    }
};

void render_text(const TextFrame& t, const RenderOptions& opt, RgbImage& out) {
    out.width = TEXT_COLS * kCellW;
    out.height = TEXT_ROWS * kCellH;
    // A buffer that already has this size is kept, so a caller drawing frame after frame into one
    // image avoids new allocations. Old contents do not matter, as the loops write each pixel.
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    const CellRows rows;
    for (int r = 1; r <= TEXT_ROWS; ++r) {
        for (int c = 1; c <= TEXT_COLS; ++c) {
            const Cell& cell = t.at(r, c);
            uint8_t fgb[3], bgb[3];
            // The mask drops the blink bit, so text colour 30 is drawn as 14; blinking acts only
            // through CellRows.
            put_rgb(fgb, PC_PALETTE[cell.fg & 15]);
            put_rgb(bgb, PC_PALETTE[cell.bg & 7]);
            for (int y = 0; y < kCellH; ++y) {
                const uint8_t bits = rows.bits(t, opt, r, c, y);
                uint8_t* p =
                    out.rgb.data() + (static_cast<std::size_t>((r - 1) * kCellH + y) * out.width +
                                      static_cast<std::size_t>((c - 1) * kCellW)) *
                                         3;
                // Bit 7 of the glyph row is the leftmost pixel.
                for (int x = 0; x < kCellW; ++x, p += 3)
                    std::memcpy(p, (bits >> (7 - x)) & 1 ? fgb : bgb, 3);
            }
        }
    }
}

void render_text(const TextFrame& t, const RenderOptions& opt, IndexedImage& out) {
    out.width = TEXT_COLS * kCellW;
    out.height = TEXT_ROWS * kCellH;
    out.index.resize(static_cast<std::size_t>(out.width) * out.height);
    // The indices stored below are the cell colours themselves, so the palette has to be
    // PC_PALETTE in its own order.
    out.palette = PC_PALETTE;
    const CellRows rows;
    for (int r = 1; r <= TEXT_ROWS; ++r) {
        for (int c = 1; c <= TEXT_COLS; ++c) {
            const Cell& cell = t.at(r, c);
            const auto fg = static_cast<uint8_t>(cell.fg & 15);
            const auto bg = static_cast<uint8_t>(cell.bg & 7);
            for (int y = 0; y < kCellH; ++y) {
                const uint8_t bits = rows.bits(t, opt, r, c, y);
                uint8_t* p = out.index.data() +
                             static_cast<std::size_t>((r - 1) * kCellH + y) * out.width +
                             static_cast<std::size_t>((c - 1) * kCellW);
                for (int x = 0; x < kCellW; ++x) p[x] = (bits >> (7 - x)) & 1 ? fg : bg;
            }
        }
    }
}

void render_graphics(const GraphicsFrame& g, RgbImage& out) {
    out.width = g.width;
    out.height = g.height;
    const auto n = static_cast<std::size_t>(g.width) * g.height;
    out.rgb.resize(n * 3);
    // A graphics frame without pixels is still a picture of its full size, all black, unlike a
    // missing frame, which gives 0 x 0.
    if (!g.pixels) {
        std::memset(out.rgb.data(), 0, out.rgb.size());
        return;
    }
    // Each colour is split into bytes once here instead of once for each pixel.
    std::array<std::array<uint8_t, 3>, 16> lut{};
    for (int i = 0; i < 16; ++i) put_rgb(lut[i].data(), g.rgb[i]);
    uint8_t* p = out.rgb.data();
    for (std::size_t i = 0; i < n; ++i, p += 3) std::memcpy(p, lut[g.pixels[i] & 15].data(), 3);
}

void render_graphics(const GraphicsFrame& g, IndexedImage& out) {
    out.width = g.width;
    out.height = g.height;
    const auto n = static_cast<std::size_t>(g.width) * g.height;
    out.index.resize(n);
    if (!g.pixels) {
        // With the palette all zero too, index 0 is black whatever colours the frame carries.
        out.palette = {};
        std::memset(out.index.data(), 0, n);
        return;
    }
    out.palette = g.rgb;
    // Through local pointers: a byte store may alias the vector itself,
    // which would keep the loop from being vectorised.
    const uint8_t* src = g.pixels;
    uint8_t* dst = out.index.data();
    // The mask keeps each index within the 16 palette entries.
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i] & 15;
}

// --- PNG files -------------------------------------------------------------

void put_be32(std::string& s, uint32_t v) {
    // PNG stores its numbers with the highest byte first: a width of 640 becomes 00 00 02 80.
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

void put_chunk(std::string& out, const char* type, std::string_view data) {
    put_be32(out, static_cast<uint32_t>(data.size()));
    // Taken after the length and before the type: a PNG chunk's checksum covers type and data but
    // not the length, and the length counts the data alone. Hence the 4 added below.
    const std::size_t at = out.size();
    out.append(type, 4);
    out.append(data);
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + at),
                           static_cast<uInt>(data.size() + 4));
    put_be32(out, static_cast<uint32_t>(crc));
}

// deflateEnd on every path.
struct Deflater {
    static constexpr int kLevel = 2;
    z_stream zs{};
    bool ok = false;
    // The 15 selects the full 32 KB window with a zlib header and trailer, the form PNG asks for
    // in IDAT.
    Deflater() {
        // A screen is long runs of a few colours: a fast level packs it
        // within a factor of two of the default level, in a quarter of the time.
        ok = deflateInit2(&zs, kLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        // A stream whose initialisation failed has nothing to end.
        if (ok) deflateEnd(&zs);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Packs everything in one call, for which deflateBound makes the output large enough; any
    // result but Z_STREAM_END is a failure. The stream is not reset afterwards, so one Deflater
    // serves for one pack.
    bool pack(const std::vector<uint8_t>& raw, std::string& out) {
        if (!ok) return false;
        out.resize(deflateBound(&zs, static_cast<uLong>(raw.size())));
        zs.next_in = const_cast<Bytef*>(raw.data());
        zs.avail_in = static_cast<uInt>(raw.size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        if (deflate(&zs, Z_FINISH) != Z_STREAM_END) return false;
        out.resize(zs.total_out);
        return true;
    }
};

// A palette PNG of 4 bits a pixel (up to 16 colours) or 8.
bool encode_indexed(int w, int h, const uint8_t* index, const uint32_t* palette, int colours,
                    std::string& png) {
    const int depth = colours <= 16 ? 4 : 8;
    // Rounded up, since each row starts on a new byte: 5 pixels at 4 bits take 3 bytes. The buffer
    // below adds one more a row for the filter type.
    const std::size_t row_bytes = depth == 4 ? (static_cast<std::size_t>(w) + 1) / 2 : w;
    std::vector<uint8_t> raw(static_cast<std::size_t>(h) * (row_bytes + 1));
    uint8_t* q = raw.data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = index + static_cast<std::size_t>(y) * w;
        *q++ = 0;  // no filter: it would cost time and gain little on runs
        if (depth == 8) {
            std::memcpy(q, p, static_cast<std::size_t>(w));
            q += w;
            continue;
        }
        int x = 0;
        // The left pixel goes into the high half of the byte: indices 3 and 10 give 0x3A. With an
        // odd width the last pixel stands alone in a high half, and the low half stays 0.
        for (; x + 1 < w; x += 2) *q++ = static_cast<uint8_t>((p[x] & 15) << 4 | (p[x + 1] & 15));
        if (x < w) *q++ = static_cast<uint8_t>((p[x] & 15) << 4);
    }
    std::string ihdr;
    put_be32(ihdr, static_cast<uint32_t>(w));
    put_be32(ihdr, static_cast<uint32_t>(h));
    ihdr += static_cast<char>(depth);
    ihdr += '\3';  // colour type: palette
    // Compression method, filter method and interlacing, all 0, which brings the header to the 13
    // bytes PNG requires.
    ihdr.append(3, '\0');
    std::string plte;
    // The palette must hold at least this many entries, and each index must be below the count.
    for (int i = 0; i < colours; ++i) {
        plte += static_cast<char>((palette[i] >> 16) & 0xFF);
        plte += static_cast<char>((palette[i] >> 8) & 0xFF);
        plte += static_cast<char>(palette[i] & 0xFF);
    }
    std::string idat;
    Deflater z;
    if (!z.pack(raw, idat)) return false;
    png.assign("\x89PNG\r\n\x1a\n", 8);
    // The order is fixed by PNG: IHDR first, PLTE before IDAT, IEND last.
    put_chunk(png, "IHDR", ihdr);
    put_chunk(png, "PLTE", plte);
    put_chunk(png, "IDAT", idat);
    put_chunk(png, "IEND", {});
    return true;
}

bool write_bytes(const std::string& path, const std::string& data) {
    const std::string tmp = path + ".tmp";
    bool written;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.flush();
        // Taken after the flush so that buffered bytes that could not be written count as a
        // failure; the stream then closes before the rename.
        written = static_cast<bool>(out);
    }
    return replace_with(tmp, path, written);
}

bool valid_size(int w, int h, std::size_t have, std::size_t per_pixel) {
    // Beyond any screen and far within PNG's and zlib's limits.
    constexpr int kMaxSide = 16384;
    // Also turns away the 0 x 0 image of an empty frame, so write_png returns false for it. The
    // size of the buffer is checked too, as the encoders read it without bounds: 640 x 400 in RGB
    // needs 768000 bytes.
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide &&
           have >= static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * per_pixel;
}

// The old way, for pictures of more than 256 colours.
bool write_rgb_png(const std::string& path, const RgbImage& img) {
    // Written under a temporary name and renamed, so that a failed write
    // never leaves a truncated picture under the real name.
    const std::string tmp = path + ".tmp";
    png_image pi;
    // libpng expects the structure zeroed before its version and sizes are filled in.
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

// RgbImage or IndexedImage: the drawing functions above exist for both.
template <class Image>
void render_frame(const Frame& frame, const RenderOptions& opt, Image& out) {
    // The mode and the matching content must both be there. A text mode frame that holds only
    // graphics counts as empty, and whatever the image held before is dropped.
    if (frame.mode == VideoMode::Text && frame.text) {
        render_text(*frame.text, opt, out);
    } else if (frame.mode != VideoMode::Text && frame.graphics) {
        render_graphics(*frame.graphics, out);
    } else {
        out = Image{};
    }
}

}  // namespace

void render_into(const Frame& frame, const RenderOptions& opt, RgbImage& out) {
    render_frame(frame, opt, out);
}

RgbImage render(const Frame& frame, const RenderOptions& opt) {
    RgbImage img;
    render_into(frame, opt, img);
    return img;
}

void render_indexed(const Frame& frame, const RenderOptions& opt, IndexedImage& out) {
    render_frame(frame, opt, out);
}

bool write_png(const std::string& path, const IndexedImage& img) {
    if (!valid_size(img.width, img.height, img.index.size(), 1)) return false;
    std::string png;
    return encode_indexed(img.width, img.height, img.index.data(), img.palette.data(),
                          static_cast<int>(img.palette.size()), png) &&
           write_bytes(path, png);
}

bool write_png(const std::string& path, const RgbImage& img) {
    if (!valid_size(img.width, img.height, img.rgb.size(), 3)) return false;
    // A picture of the program has 16 colours at most: find them, through a
    // small cache, since dithered areas alternate between two colours.
    std::array<uint32_t, 256> palette{};
    int colours = 0;
    // The cache starts filled with this value. Zeros would not do: black is 0 and would hit an
    // empty slot before it had a place in the palette.
    constexpr uint32_t kNone = 0xFFFFFFFF;  // no 24-bit colour
    std::array<uint32_t, 64> seen_colour;
    std::array<uint8_t, 64> seen_index{};
    seen_colour.fill(kNone);
    const std::size_t n = static_cast<std::size_t>(img.width) * img.height;
    std::vector<uint8_t> index(n);
    uint8_t* out = index.data();
    const uint8_t* p = img.rgb.data();
    for (std::size_t i = 0; i < n; ++i, p += 3) {
        const uint32_t c = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        // The product wraps at 32 bits and the shift keeps its top 6, so the slot is 0 to 63. Two
        // colours sharing a slot only cost another palette search, since the full colour is
        // compared.
        const std::size_t slot = (c * 2654435761u) >> 26;
        if (seen_colour[slot] != c) {
            const auto end = palette.cbegin() + colours;
            const auto hit = std::find(palette.cbegin(), end, c);
            if (hit == end) {
                // The index is one byte, so the 257th colour abandons the palette and the picture
                // is written as RGB from the start.
                if (colours == 256) return write_rgb_png(path, img);
                palette[static_cast<std::size_t>(colours++)] = c;
            }
            seen_colour[slot] = c;
            // For a new colour, hit is still the old end, which is the place just filled, so the
            // difference is right in both cases.
            seen_index[slot] = static_cast<uint8_t>(hit - palette.cbegin());
        }
        out[i] = seen_index[slot];
    }
    std::string png;
    // The number of colours found also sets the depth: up to 16 give 4 bits a pixel, 17 or more
    // give 8.
    return encode_indexed(img.width, img.height, index.data(), palette.data(), colours, png) &&
           write_bytes(path, png);
}

bool write_frame_png(const std::string& path, const Frame& frame, const RenderOptions& opt) {
    IndexedImage img;
    render_indexed(frame, opt, img);
    return write_png(path, img);
}

bool replace_with(const std::string& tmp, const std::string& path, bool written) {
    // The callers form tmp by adding to path, so both lie in one folder and the rename need not
    // cross file systems. If it fails, the file already under path is left alone and only tmp
    // goes.
    if (written && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
    std::remove(tmp.c_str());
    return false;
}

}  // namespace dplane::platform
