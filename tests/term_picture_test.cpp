// Pictures updated in place: what a series of frames leaves on the terminal
// must be what the last frame alone shows, and a change must be sent as the
// cells it touches. Symbols are played on libvterm; sixel and kitty output
// is decoded here, pixel by pixel.
#include <gtest/gtest.h>

#ifndef DPLANE_HAVE_VTERM

// Built in place of all the tests below when DPLANE_HAVE_VTERM is not defined, so a build without
// the library fails visibly instead of passing with no picture tested.
TEST(TermPicture, NeedsLibvterm) {
    FAIL() << "built without libvterm: 'sh tools/install-deps.sh test' installs libvterm-dev;"
              " configure again after it";
}

#else

#include <png.h>
#include <vterm.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/term/picture_encoder.hpp"

using namespace dplane::platform;
using namespace dplane::platform::term;

namespace {

// With the 80 by 25 grid used below this makes a terminal of 800 by 500 pixels. The decoders turn
// cells into pixels with the same constants that are passed to encode(), so the two always agree.
constexpr int CW = 10, CH = 20;  // the cell size the terminals tell

// One byte per pixel, a palette index, row after row. frame() lends a pointer into px, so the
// Picture must stay alive and px must not be reallocated while the frame is in use.
struct Picture {
    int w = 640, h = 480;
    // Sized for the default 640 by 480 and not from w and h: whoever changes those must assign px
    // again, as cases() does for its small picture.
    std::vector<uint8_t> px = std::vector<uint8_t>(std::size_t(640 * 480), 1);
    GraphicsFrame frame() const { return {w, h, px.data(), PC_PALETTE}; }
    // x1 and y1 are exclusive, and nothing is clipped: the rectangle has to lie inside the
    // picture.
    void fill(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) px[std::size_t(y * w + x)] = c;
    }
};

// A plot screen: bars with letter-like marks, a curve.
Picture plot() {
    Picture p;
    p.fill(0, 0, 640, 16, 7);
    p.fill(0, 464, 640, 480, 7);
    for (int x = 0; x < 640; ++x) {
        if (x % 8 < 5) p.px[std::size_t(6 * 640 + x)] = 0;
        // The remainder is taken before the multiplication by 640, so it limits the row. The curve
        // runs from row 240 at x = 320 to row 240 + 102400 / 900 = 353 at the left edge, clear of
        // the bottom bar at 464.
        p.px[std::size_t((240 + (x - 320) * (x - 320) / 900) % 460 * 640 + x)] = 14;
    }
    return p;
}

// The frames a case shows in turn, each a change of the one before.
struct Case {
    const char* name;
    std::vector<Picture> frames;
};

std::vector<Case> cases() {
    const Picture base = plot();
    Picture cross = base, step = base, box = base, two = base, small = base;
    // A cross 7 pixels wide and high around (203, 297). In step it stands 4 pixels further right,
    // so the two overlap in part: going from one to the other must restore background as well as
    // draw.
    cross.fill(200, 297, 207, 298, 12);
    cross.fill(203, 294, 204, 301, 12);
    step.fill(204, 297, 211, 298, 12);
    step.fill(207, 294, 208, 301, 12);
    // The second fill is one pixel smaller on each side, which leaves a thin frame in colour 15.
    // The box hides part of the curve, so taking it away must bring the curve back.
    box.fill(230, 200, 410, 260, 15);
    box.fill(231, 201, 409, 259, 3);
    two.fill(8, 2, 90, 14, 4);        // the top bar
    two.fill(500, 466, 630, 478, 4);  // and the bottom one
    // Only the height differs from the other frames. The tests below recognise a mode change by
    // comparing h, and expect a whole picture there.
    small.w = 640;
    small.h = 350;
    small.px.assign(std::size_t(640 * 350), 2);
    // Each series but "both bars" ends on its first frame, and that one ends on its second, so
    // leftovers of the frames between would show.
    return {{"cursor step", {base, cross, step, base}},
            {"box comes and goes", {base, box, base}},
            {"both bars", {base, two, box, two}},
            {"mode change", {base, small, base}}};
}

// ---- symbols on libvterm ----

class Vterm {
  public:
    // The screen obtained below belongs to the VTerm and goes with it, so only vt_ needs a
    // deleter.
    Vterm(int rows, int cols) : vt_(vterm_new(rows, cols), &vterm_free) {
        // Must be set before any output is fed, or the bytes of a multi-byte glyph would be taken
        // as separate characters.
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_reset(screen_, 1);
        // Turns automatic wrapping off: text running past the last column then stays on its row
        // instead of moving on to the next one and perhaps scrolling the screen.
        feed("\x1b[?7l");
    }
    void feed(const std::string& s) {
        vterm_input_write(vt_.get(), s.data(), s.size());
        vterm_screen_flush_damage(screen_);
    }
    // What a cell shows: its glyph, its background and, when a glyph shows
    // it, its text colour.
    std::string shows(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        // The default colours are tested first because libvterm keeps that mark as a flag beside
        // the colour type; a default colour would otherwise be reported by its value. The "#"
        // keeps an indexed colour apart from an RGB one.
        auto colour = [](VTermColor v) {
            if (VTERM_COLOR_IS_DEFAULT_FG(&v) || VTERM_COLOR_IS_DEFAULT_BG(&v))
                return std::string("d");
            if (VTERM_COLOR_IS_RGB(&v))
                return std::to_string(v.rgb.red) + "," + std::to_string(v.rgb.green) + "," +
                       std::to_string(v.rgb.blue);
            std::string n = "#";
            n += std::to_string(v.indexed.idx);
            return n;
        };
        // A cell never written holds 0 and counts as a blank, so an erased cell and one with a
        // written space compare equal.
        const char32_t ch = c.chars[0] ? c.chars[0] : U' ';
        std::string s = std::to_string(uint32_t(ch)) + " bg " + colour(c.bg);
        // The text colour of a blank cannot be seen, so it is left out and does not count as a
        // difference.
        if (ch != U' ') s += " fg " + colour(c.fg) + (c.attrs.bold ? " bold" : "");
        return s;
    }

  private:
    std::unique_ptr<VTerm, decltype(&vterm_free)> vt_;
    VTermScreen* screen_ = nullptr;
};

// One encoder and one terminal live through the whole series, while each frame is also drawn by a
// new encoder on a new terminal. The two screens are compared cell by cell, so a cell the change
// forgot to update is found at the frame where it went stale.
TEST(TermPicture, SymbolChangesLeaveWhatAWholePictureShows) {
    for (const ColorDepth depth :
         {ColorDepth::TrueColor, ColorDepth::Palette256, ColorDepth::Ansi16, ColorDepth::Ansi8})
        for (const Case& k : cases()) {
            SCOPED_TRACE(std::string(k.name) + ", depth " + std::to_string(int(depth)));
            PictureEncoder enc(GraphicsMode::Symbols, depth, depth == ColorDepth::Ansi8);
            Vterm step(25, 80);
            std::size_t biggest_change = 0;
            for (std::size_t i = 0; i < k.frames.size(); ++i) {
                std::string out;
                enc.encode(k.frames[i].frame(), 25, 80, CW, CH, out);
                step.feed(out);
                const bool resized = i > 0 && k.frames[i].h != k.frames[i - 1].h;
                // The first frame and a mode change are sent whole, so they are kept out of the
                // size limit checked at the end.
                if (i > 0 && !resized) biggest_change = std::max(biggest_change, out.size());
                EXPECT_EQ(out.find("\x1b[2J") != std::string::npos, i == 0 || resized)
                    << "frame " << i << ": whole only at first and after a mode change";

                PictureEncoder fresh(GraphicsMode::Symbols, depth, depth == ColorDepth::Ansi8);
                std::string whole;
                fresh.encode(k.frames[i].frame(), 25, 80, CW, CH, whole);
                Vterm once(25, 80);
                once.feed(whole);
                // Counts differing cells so that only the first three of a frame are reported; a
                // badly wrong frame would otherwise print up to 2000 failures.
                int bad = 0;
                for (int r = 0; r < 25; ++r)
                    for (int c = 0; c < 80; ++c)
                        if (step.shows(r, c) != once.shows(r, c) && bad++ < 3)
                            ADD_FAILURE()
                                << "frame " << i << " cell " << r + 1 << "," << c + 1 << ": "
                                << step.shows(r, c) << " not " << once.shows(r, c);
            }
            // The screen has 2000 cells, so this allows about one byte for each: too little to
            // redraw them all with multi-byte glyphs.
            EXPECT_LE(biggest_change, 2048u);
        }
}

TEST(TermPicture, SymbolsDrawThinLinesAndKeepTheirColours) {
    // A one-pixel line across a flat background is drawn, in its own colour.
    Picture p;
    p.fill(0, 240, 640, 241, 14);
    PictureEncoder enc(GraphicsMode::Symbols, ColorDepth::TrueColor, false);
    std::string out;
    enc.encode(p.frame(), 25, 80, CW, CH, out);
    std::set<std::string> colours;
    // "8;2;" is the common tail of 38;2; and 48;2;, so text and background colours are both
    // collected. From "38;2;0;0;170m" the inner loop takes three numbers and stores "0;0;170".
    for (std::size_t at = out.find("8;2;"); at != std::string::npos;
         at = out.find("8;2;", at + 1)) {
        std::size_t j = at + 4;
        std::string rgb;
        for (int k = 0; k < 3; ++k, ++j) {
            const std::size_t from = j;
            while (j < out.size() && out[j] >= '0' && out[j] <= '9') ++j;
            if (k) rgb += ';';
            rgb.append(out, from, j - from);
        }
        colours.insert(rgb);
    }
    // Exactly palette entries 1 and 14, background and line. A blend of the two, as averaging the
    // pixels would give, would add a third colour to the set.
    EXPECT_EQ(colours, (std::set<std::string>{"0;0;170", "255;255;85"}));
}

// Four outputs from one encoder: the first picture, the same again, the same on a larger cell
// grid, and the same after invalidate(). The last two must start over with a cleared screen even
// though no pixel of the frame changed.
TEST(TermPicture, ResizeSendsTheWholePicture) {
    const Picture p = plot();
    for (GraphicsMode mode : {GraphicsMode::Symbols, GraphicsMode::Sixel, GraphicsMode::Kitty}) {
        PictureEncoder enc(mode, ColorDepth::TrueColor, false);
        std::string a, b, c, d;
        enc.encode(p.frame(), 25, 80, CW, CH, a);
        enc.encode(p.frame(), 25, 80, CW, CH, b);
        enc.encode(p.frame(), 30, 100, CW, CH, c);
        enc.invalidate();
        enc.encode(p.frame(), 30, 100, CW, CH, d);
        SCOPED_TRACE(int(mode));
        EXPECT_EQ(b.find("\x1b[2J"), std::string::npos);
        EXPECT_LT(b.size(), 8u) << "an unchanged picture sends nothing";
        EXPECT_NE(c.find("\x1b[2J"), std::string::npos);
        EXPECT_NE(d.find("\x1b[2J"), std::string::npos);
        // rfind with position 0 can only match at the start, so this says that the output begins
        // with the erase sequence.
        EXPECT_EQ(c.rfind(enc.erase_sequence(), 0), 0u);
    }
}

// ---- sixel and kitty, decoded ----

// The terminal's pixels, as palette indices (-1: never painted), with what
// the last output painted.
struct Canvas {
    // painted starts empty and paint() writes into it unchecked, so play_sixel() and Kitty::show()
    // give it its size before they paint.
    int w = 80 * CW, h = 25 * CH;
    std::vector<int> px = std::vector<int>(std::size_t(80 * CW * 25 * CH), -1);
    std::vector<bool> painted;
    void paint(int x, int y, int c) {
        // A pixel outside is reported and dropped before it can index past px, and the test goes
        // on.
        if (x < 0 || y < 0 || x >= w || y >= h) {
            ADD_FAILURE() << "paints outside the terminal at " << x << "," << y;
            return;
        }
        px[std::size_t(y * w + x)] = c;
        painted[std::size_t(y * w + x)] = true;
    }
};

// Reads decimal digits from s[i] and leaves i on the first character that is not one. Without
// digits it returns 0 and i stays, so callers step over separators themselves.
int number(const std::string& s, std::size_t& i) {
    int v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
    return v;
}

// The CSI sequence at s[i], i then past it: a cursor position moves row and
// col; true when it clears the screen.
bool play_csi(const std::string& s, std::size_t& i, int& row, int& col) {
    std::size_t j = i + 2;
    const int a = number(s, j);
    bool cleared = false;
    // "\x1b[3;5H" sets row 3 and column 5, both counted from 1. A position without a ';' leaves
    // row and col as they were.
    if (j < s.size() && s[j] == ';') {
        ++j;
        const int b = number(s, j);
        if (j < s.size() && s[j] == 'H') {
            row = a;
            col = b;
        }
    } else if (a == 2 && j < s.size() && s[j] == 'J') {
        cleared = true;
    }
    // Steps over one character after the numbers, the final byte of the forms handled here. Of
    // "\x1b[?25l" only "\x1b[?" is consumed; the callers then skip the rest byte by byte.
    i = j + 1;
    return cleared;
}

// Plays cursor moves and sixel images; colour registers are taken as the
// palette indices the encoder names them by, after checking their colour.
void play_sixel(const std::string& s, Canvas& cv) {
    // painted describes this output alone, while px carries over from one output to the next as a
    // real screen does.
    cv.painted.assign(cv.px.size(), false);
    int row = 1, col = 1;
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "\x1b[") == 0) {
            if (play_csi(s, i, row, col)) std::fill(cv.px.begin(), cv.px.end(), -1);
            continue;
        }
        if (s.compare(i, 2, "\x1bP") != 0) {
            ++i;
            continue;
        }
        const std::size_t end = s.find("\x1b\\", i);
        ASSERT_NE(end, std::string::npos);
        // Skips the parameters between the introducer and 'q'; the picture data begins after it.
        std::size_t j = s.find('q', i) + 1;
        // Cursor positions count from 1: row 3, column 5 puts the image at x 40, y 40.
        const int x0 = (col - 1) * CW, top = (row - 1) * CH;
        int x = 0, y = 0, reg = 0, ph = 0, pv = 0;
        while (j < end) {
            const char c = s[j];
            if (c == '"') {  // "aspect;aspect;width;height
                int v[4] = {};
                // The first step skips the quote and the later ones a ';', so "1;1;90;40 fills v
                // with 1, 1, 90 and 40.
                for (int& a : v) {
                    ++j;
                    a = number(s, j);
                }
                EXPECT_EQ(v[0], v[1]) << "square pixels";
                ph = v[2];
                pv = v[3];
                continue;
            }
            if (c == '#') {
                ++j;
                reg = number(s, j);
                // With parameters the register is defined as well as selected: "#1;2;0;0;67" is
                // register 1, colour system 2, then three percentages. A bare "#1" only selects
                // it.
                if (j < end && s[j] == ';') {
                    ++j;
                    number(s, j);
                    int pct[3];
                    for (int& p : pct) {
                        ++j;
                        p = number(s, j);
                    }
                    const uint32_t rgb = PC_PALETTE[std::size_t(reg & 15)];
                    // Sixel gives channels in whole percent. 170 of 255 is 66.7, so the tolerance
                    // of 1 accepts it rounded either way.
                    EXPECT_NEAR(pct[0], ((rgb >> 16) & 255) * 100 / 255.0, 1.0);
                    EXPECT_NEAR(pct[2], (rgb & 255) * 100 / 255.0, 1.0);
                }
                continue;
            }
            // A repeat count: "!12~" stands for twelve columns of "~". Without "!" the character
            // counts once.
            int n = 1;
            if (c == '!') {
                ++j;
                n = number(s, j);
            }
            const char d = s[j++];
            if (d == '$') {
                // Back to the left edge of the same band, so that another colour can be laid over
                // it; '-' below also moves down by the band's six rows.
                x = 0;
            } else if (d == '-') {
                x = 0;
                y += 6;
            } else if (d >= '?' && d <= '~') {
                // The character less '?' is a mask of six pixels with bit 0 on top: 'A' gives 2
                // and paints only the second row. A bit that is not set leaves the pixel below it
                // as it was.
                for (int k = 0; k < n; ++k, ++x)
                    for (int b = 0; b < 6; ++b)
                        if ((d - '?') >> b & 1) {
                            EXPECT_TRUE(x < ph && y + b < pv) << "outside the raster";
                            cv.paint(x0 + x, top + y + b, reg);
                        }
            }
        }
        i = end + 2;
    }
}

std::vector<uint8_t> unbase64(const std::string& s) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
        int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
        // Padding and other characters outside the alphabet are skipped.
        if (v < 0) continue;
        acc = acc << 6 | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // The cast keeps the newest whole byte, so old bits left in acc do no harm. "QU" is 16
            // and 20: 16 << 6 | 20 is 1044, and shifted right by the 4 bits left over that is 65.
            out.push_back(uint8_t(acc >> bits));
        }
    }
    return out;
}

// The kitty images the terminal holds, by id, and their placements.
struct Kitty {
    struct Image {
        int row = 0, col = 0, rows = 0, cols = 0, w = 0, h = 0, z = 0;
        std::vector<uint8_t> rgb;
    };
    std::map<uint32_t, Image> images;
    // compressed adds up the image payloads after base64 decoding, over all outputs played.
    std::size_t compressed = 0, commands = 0;

    void play(const std::string& s) {
        int row = 1, col = 1;
        std::map<std::string, std::string> keys;
        std::string data;
        for (std::size_t i = 0; i < s.size();) {
            if (s.compare(i, 2, "\x1b[") == 0) {
                // A clear is not played here: the images are deleted by id.
                play_csi(s, i, row, col);
                continue;
            }
            if (s.compare(i, 3, "\x1b_G") != 0) {
                ++i;
                continue;
            }
            const std::size_t end = s.find("\x1b\\", i);
            ASSERT_NE(end, std::string::npos);
            const std::string body = s.substr(i + 3, end - i - 3);
            i = end + 2;
            ++commands;
            // Keys stand before the ';' and the payload after it. A command without a payload has
            // no ';', hence the limits by body.size() below.
            const std::size_t semi = body.find(';');
            std::map<std::string, std::string> k;
            for (std::size_t a = 0; a < std::min(semi, body.size());) {
                const std::size_t comma = std::min(body.find(',', a), std::min(semi, body.size()));
                const std::size_t eq = body.find('=', a);
                k[body.substr(a, eq - a)] = body.substr(eq + 1, comma - eq - 1);
                a = comma + 1;
            }
            // Deletes are handled before anything is collected, so they never become part of an
            // image being transferred.
            if (k["a"] == "d") {
                if (k["d"] == "A")
                    images.clear();
                else if (k["d"] == "I")
                    images.erase(uint32_t(std::stoul(k["i"])));
                else
                    ADD_FAILURE() << "delete " << body;
                continue;
            }
            // An image may come in several chunks. The keys of the first one describe it and are
            // kept, later chunks only add data, and m=1 says that more follows.
            if (keys.empty()) keys = k;
            if (semi != std::string::npos) data += body.substr(semi + 1);
            if (k["m"] == "1") continue;
            EXPECT_EQ(keys["a"], "T");
            const bool png = keys["f"] == "100";
            if (!png) {
                EXPECT_EQ(keys["f"], "24");
                EXPECT_EQ(keys["o"], "z") << "compressed";
            }
            EXPECT_EQ(keys["C"], "1") << "the cursor stays";
            Image im;
            im.row = row;
            im.col = col;
            // std::stoi throws on an empty string, so a command that leaves out c, r or z fails
            // the test here.
            im.cols = std::stoi(keys["c"]);
            im.rows = std::stoi(keys["r"]);
            im.z = std::stoi(keys["z"]);
            const std::vector<uint8_t> z = unbase64(data);
            compressed += z.size();
            if (png) {
                png_image pi{};
                pi.version = PNG_IMAGE_VERSION;
                EXPECT_NE(png_image_begin_read_from_memory(&pi, z.data(), z.size()), 0);
                EXPECT_EQ(pi.format & PNG_FORMAT_FLAG_COLORMAP, PNG_FORMAT_FLAG_COLORMAP)
                    << "palette colours, not 24-bit pixels";
                // Has to be set after the check of the file's own format and before
                // PNG_IMAGE_SIZE, which depends on it. libpng then expands the palette to three
                // bytes per pixel.
                pi.format = PNG_FORMAT_RGB;
                im.w = int(pi.width);
                im.h = int(pi.height);
                im.rgb.resize(PNG_IMAGE_SIZE(pi));
                EXPECT_NE(png_image_finish_read(&pi, nullptr, im.rgb.data(), 0, nullptr), 0)
                    << pi.message;
                png_image_free(&pi);
            } else {
                im.w = std::stoi(keys["s"]);
                im.h = std::stoi(keys["v"]);
                im.rgb.resize(std::size_t(im.w * im.h * 3));
                // Holds the room available on the way in and the length written on the way out; a
                // payload that is too long or too short fails one of the two checks.
                uLongf n = uLongf(im.rgb.size());
                EXPECT_EQ(uncompress(im.rgb.data(), &n, z.data(), uLong(z.size())), Z_OK);
                EXPECT_EQ(n, im.rgb.size());
            }
            // The image must fill its cells exactly, so that no terminal has to scale it.
            EXPECT_EQ(im.w, im.cols * CW);
            EXPECT_EQ(im.h, im.rows * CH);
            // An image sent under an id already in use replaces the old one.
            images[uint32_t(std::stoul(keys["i"]))] = std::move(im);
            keys.clear();
            data.clear();
        }
    }

    // The terminal's pixels, later images above, as palette indices.
    Canvas show() const {
        Canvas cv;
        cv.painted.assign(cv.px.size(), false);
        std::vector<const Image*> order;
        for (const auto& [id, im] : images) order.push_back(&im);
        // The map yields ids in rising order and the sort is stable, so images with the same z
        // stay ordered by id, the higher one on top.
        std::stable_sort(order.begin(), order.end(),
                         [](const Image* a, const Image* b) { return a->z < b->z; });
        for (const Image* im : order)
            for (int y = 0; y < im->h; ++y)
                for (int x = 0; x < im->w; ++x) {
                    const uint8_t* p = &im->rgb[std::size_t((y * im->w + x) * 3)];
                    const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                    const auto pc = std::find(PC_PALETTE.begin(), PC_PALETTE.end(), rgb);
                    EXPECT_NE(pc, PC_PALETTE.end()) << "the screen's colours exactly";
                    cv.paint((im->col - 1) * CW + x, (im->row - 1) * CH + y,
                             int(pc - PC_PALETTE.begin()));
                }
        return cv;
    }
};

// What was painted must be whole cells, only in cell rows that changed,
// and must take in every changed pixel.
void expect_covers_changes(const Canvas& before, const Canvas& after, const Canvas& painted) {
    int missed = 0, stray_rows = 0, split_cells = 0;
    for (int y = 0; y < after.h; ++y)
        for (int x = 0; x < after.w; ++x) {
            const std::size_t i = std::size_t(y * after.w + x);
            if (before.px[i] != after.px[i] && !painted.painted[i]) ++missed;
        }
    for (int r = 0; r < 25; ++r) {
        bool row_changed = false, row_painted = false;
        for (int c = 0; c < 80; ++c) {
            int n = 0;
            for (int y = r * CH; y < (r + 1) * CH; ++y)
                for (int x = c * CW; x < (c + 1) * CW; ++x) {
                    const std::size_t i = std::size_t(y * after.w + x);
                    // Counts the painted pixels of one cell: 0 and 10 * 20 = 200 are accepted,
                    // anything between is a split cell.
                    n += painted.painted[i];
                    row_changed |= before.px[i] != after.px[i];
                }
            if (n != 0 && n != CW * CH) ++split_cells;
            row_painted |= n != 0;
        }
        // Strict by row only: an unchanged cell may be sent when something else in its row
        // changed.
        if (row_painted && !row_changed) ++stray_rows;
    }
    EXPECT_EQ(missed, 0) << "changed pixels not sent";
    EXPECT_EQ(split_cells, 0) << "cells sent in part";
    EXPECT_EQ(stray_rows, 0) << "cell rows sent without a change";
}

TEST(TermPicture, SixelSendsTheCellsOfTheChange) {
    for (const Case& k : cases()) {
        SCOPED_TRACE(k.name);
        PictureEncoder enc(GraphicsMode::Sixel, ColorDepth::TrueColor, false);
        Canvas step;
        for (std::size_t i = 0; i < k.frames.size(); ++i) {
            // Copied before the output is played, because play_sixel() draws into step itself.
            const Canvas before = step;
            std::string out;
            enc.encode(k.frames[i].frame(), 25, 80, CW, CH, out);
            play_sixel(out, step);
            PictureEncoder fresh(GraphicsMode::Sixel, ColorDepth::TrueColor, false);
            std::string whole;
            fresh.encode(k.frames[i].frame(), 25, 80, CW, CH, whole);
            Canvas once;
            play_sixel(whole, once);
            // Compared inside EXPECT_TRUE so that a failure does not try to print two vectors of
            // 400000 pixels.
            EXPECT_TRUE(step.px == once.px) << "frame " << i;
            const bool full = i == 0 || k.frames[i].h != k.frames[i - 1].h;
            EXPECT_EQ(out.find("\x1b[2J") != std::string::npos, full) << "frame " << i;
            if (!full) {
                expect_covers_changes(before, step, step);
                EXPECT_LE(out.size(), 2048u) << "frame " << i;
            }
        }
    }
}

TEST(TermPicture, KittyOverlaysTheChangeCompressed) {
    for (const Case& k : cases()) {
        SCOPED_TRACE(k.name);
        PictureEncoder enc(GraphicsMode::Kitty, ColorDepth::TrueColor, false);
        Kitty term;
        Canvas shown;
        for (std::size_t i = 0; i < k.frames.size(); ++i) {
            std::string out;
            enc.encode(k.frames[i].frame(), 25, 80, CW, CH, out);
            // A copy from before the output, needed below to tell new images from those already
            // there.
            const std::map<uint32_t, Kitty::Image> held = term.images;
            term.play(out);
            const Canvas now = term.show();
            Kitty fresh_term;
            PictureEncoder fresh(GraphicsMode::Kitty, ColorDepth::TrueColor, false);
            std::string whole;
            fresh.encode(k.frames[i].frame(), 25, 80, CW, CH, whole);
            fresh_term.play(whole);
            EXPECT_TRUE(now.px == fresh_term.show().px) << "frame " << i;
            EXPECT_EQ(fresh_term.images.size(), 1u);
            EXPECT_LE(term.images.size(), std::size_t(1 + KITTY_OVERLAY_IDS));
            const bool full = i == 0 || k.frames[i].h != k.frames[i - 1].h;
            EXPECT_EQ(out.rfind(enc.erase_sequence(), 0) == 0, full) << "frame " << i;
            if (!full) {
                // What this output added on top of what was held.
                Kitty added;
                // Ids are reused, so an image also counts as added when its id was held but its
                // pixels differ.
                for (const auto& [id, im] : term.images)
                    if (!held.count(id) || held.at(id).rgb != im.rgb) added.images[id] = im;
                expect_covers_changes(shown, now, added.show());
                EXPECT_LE(out.size(), 2048u) << "frame " << i;
            } else {
                EXPECT_TRUE(term.images.count(KITTY_PICTURE_ID));
            }
            shown = now;
        }
        // The limit is 46080 bytes for all frames of a case together, a twentieth of a single 640
        // by 480 frame at three bytes per pixel.
        EXPECT_LT(term.compressed, std::size_t(640 * 480 * 3 / 20)) << "compressed well";
    }
}

TEST(TermPicture, KittyReplacesThePictureWhenOverlaysPileUp) {
    Picture p = plot();
    PictureEncoder enc(GraphicsMode::Kitty, ColorDepth::TrueColor, false);
    Kitty term;
    for (int i = 0; i < 40; ++i) {
        // Squares of 5 pixels, 15 apart, from x 20 to x 605. They never overlap and p keeps them
        // all, so no new square covers an earlier one and the final picture needs all forty.
        p.fill(20 + i * 15, 100, 25 + i * 15, 105, uint8_t(9 + i % 6));
        std::string out;
        enc.encode(p.frame(), 25, 80, CW, CH, out);
        term.play(out);
        // Checked after every frame, since a limit passed for a moment and then restored would not
        // show at the end.
        ASSERT_LE(term.images.size(), std::size_t(1 + KITTY_OVERLAY_IDS)) << i;
    }
    Kitty fresh_term;
    PictureEncoder fresh(GraphicsMode::Kitty, ColorDepth::TrueColor, false);
    std::string whole;
    fresh.encode(p.frame(), 25, 80, CW, CH, whole);
    fresh_term.play(whole);
    EXPECT_TRUE(term.show().px == fresh_term.show().px);
}

}  // namespace

#endif
