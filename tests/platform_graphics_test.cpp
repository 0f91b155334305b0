// Pixel-exact checks of the graphics primitives of the virtual display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/display.hpp"
#include "platform/fonts.hpp"
#include "platform/headless.hpp"
#include "platform/render.hpp"
#include "png_read.hpp"

using namespace dplane::platform;

namespace {

class Gfx : public ::testing::Test {
  protected:
    HeadlessDriver drv;
    Display d{drv};
    void SetUp() override { ASSERT_TRUE(d.set_video_mode(VideoMode::VGA)); }

    int px(int x, int y) const { return d.page_pixels(d.active_page())[y * d.width() + x]; }
    // Rows of the screen rectangle, '.' for 0 and the hex digit otherwise.
    std::vector<std::string> rows(int x1, int y1, int x2, int y2) const {
        std::vector<std::string> r;
        for (int y = y1; y <= y2; ++y) {
            std::string s;
            for (int x = x1; x <= x2; ++x) s += px(x, y) ? "0123456789ABCDEF"[px(x, y)] : '.';
            r.push_back(s);
        }
        return r;
    }
    long count(int colour) const {
        long n = 0;
        const uint8_t* p = d.page_pixels(d.active_page());
        for (int i = 0; i < d.width() * d.height(); ++i) n += p[i] == colour;
        return n;
    }
};

TEST_F(Gfx, BresenhamPixelsAndEndpoints) {
    struct Case {
        int x1, y1, x2, y2;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {0, 0, 5, 2, {"FF....", "..FF..", "....FF"}},
        {5, 2, 0, 0, {"FF....", "..FF..", "....FF"}},
        {0, 0, 2, 2, {"F..", ".F.", "..F"}},
        {1, 0, 1, 2, {".F.", ".F.", ".F."}},
        {3, 1, 3, 1, {"....", "...F"}},
    };
    for (const Case& c : cases) {
        d.clear_screen();
        d.move_to(c.x1, c.y1);
        d.line_to(c.x2, c.y2);
        const int w = static_cast<int>(c.want[0].size()), h = static_cast<int>(c.want.size());
        EXPECT_EQ(rows(0, 0, w - 1, h - 1), c.want)
            << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(count(15), [&] {
            long n = 0;
            for (auto& r : c.want) n += std::count(r.begin(), r.end(), 'F');
            return n;
        }());
        EXPECT_EQ(d.pos_x(), c.x2);
        EXPECT_EQ(d.pos_y(), c.y2);
    }
}

TEST_F(Gfx, LineStyleRunsOnAlongPolyline) {
    d.set_colour(2);
    d.set_line_style(0xF0F0);
    d.move_to(0, 0);
    d.line_to(5, 0);
    d.line_to(10, 0);  // goes on from bit 6, the joint pixel not counted twice
    d.line_to(10, 4);
    EXPECT_EQ(rows(0, 0, 10, 4),
              (std::vector<std::string>{"2222....222", "..........2", "...........", "...........",
                                        "..........."}));
    // A move restarts the pattern.
    d.clear_screen();
    d.move_to(0, 0);
    d.line_to(5, 0);
    d.move_to(0, 1);
    d.line_to(5, 1);
    EXPECT_EQ(rows(0, 0, 5, 1), (std::vector<std::string>{"2222..", "2222.."}));
    // A lone line starts its own phase and leaves the chain's phase alone.
    d.clear_screen();
    d.move_to(0, 0);
    d.line_to(2, 0);
    d.line(0, 2, 5, 2);
    d.line_to(6, 0);
    EXPECT_EQ(rows(0, 0, 6, 2), (std::vector<std::string>{"2222...", ".......", "2222..."}));
}

TEST_F(Gfx, RectangleOutlineAndMaskFill) {
    d.set_colour(9);
    d.rectangle(false, 4, 3, 1, 1);  // corners in either order
    EXPECT_EQ(rows(0, 0, 5, 4),
              (std::vector<std::string>{"......", ".9999.", ".9..9.", ".9999.", "......"}));
    // The mask is aligned to the screen, not to the rectangle or viewport;
    // 0 bits leave what is there.
    d.clear_screen();
    d.set_colour(1);
    d.rectangle(true, 0, 0, 9, 1);
    d.set_viewport(3, 0, 639, 479);
    d.set_fill_mask(HALF_MASK);
    d.set_colour(4);
    d.rectangle(true, 0, 0, 5, 3);
    d.set_viewport(0, 0, 639, 479);
    EXPECT_EQ(rows(0, 0, 9, 3),
              (std::vector<std::string>{"1111414141", "1114141411", "....4.4.4.", "...4.4.4.."}));
    // A fill mask with a zero row draws nothing there.
    d.clear_screen();
    d.set_fill_mask({0xFF, 0x00, 0x81, 0, 0, 0, 0, 0});
    d.rectangle(true, 0, 0, 7, 2);
    EXPECT_EQ(rows(0, 0, 7, 2), (std::vector<std::string>{"44444444", "........", "4......4"}));
}

TEST_F(Gfx, PixelsClipAndViewport) {
    d.set_clip_region(10, 10, 5, 5);
    d.set_colour(3);
    d.move_to(0, 0);
    d.line_to(20, 20);
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(px(i, i), i >= 5 && i <= 10 ? 3 : 0) << i;
    d.set_pixel(4, 4);
    EXPECT_EQ(px(4, 4), 0);

    d.set_viewport(100, 50, 199, 149);
    d.set_pixel(0, 0);
    d.set_pixel(100, 0);  // beyond the viewport: clipped
    EXPECT_EQ(px(100, 50), 3);
    EXPECT_EQ(px(200, 50), 0);
    EXPECT_EQ(d.get_pixel(0, 0), 3);
    EXPECT_EQ(d.get_pixel(-101, 0), -1);
    d.set_colour(99);  // above the top colour
    EXPECT_EQ(d.colour(), 15);
    d.rectangle(true, -50, -50, 500, 500);
    EXPECT_EQ(count(15), 100L * 100);
    EXPECT_EQ(px(99, 50), 0);
    EXPECT_EQ(px(199, 149), 15);
}

// A wall of colour 1 as a diagonal line, and walls with gaps the scanline
// must get around.
TEST_F(Gfx, FloodFillStopsAtDiagonalWalls) {
    d.set_clip_region(0, 0, 19, 19);
    d.set_colour(1);
    d.move_to(0, 19);
    d.line_to(19, 0);  // diagonally connected only
    d.set_colour(4);
    d.flood_fill(2, 2, 1);
    EXPECT_EQ(count(4), 190);  // x + y < 19
    EXPECT_EQ(px(17, 17), 0);
    EXPECT_EQ(px(0, 0), 4);
    EXPECT_EQ(px(20, 0), 0);  // the clip bounds it too
}

TEST_F(Gfx, FloodFillReachesEveryCorner) {
    // A comb: the area winds down and up around teeth from both sides.
    d.set_colour(1);
    d.rectangle(false, 0, 0, 40, 20);
    for (int x = 5; x < 40; x += 10) d.line(x, 0, x, 15);
    for (int x = 10; x < 40; x += 10) d.line(x, 5, x, 20);
    const long walls = count(1);
    d.set_colour(6);
    d.flood_fill(1, 1, 1);
    EXPECT_EQ(count(6), 41L * 21 - walls);
    EXPECT_EQ(rows(0, 0, 40, 20), [&] {
        std::vector<std::string> r;
        for (int y = 0; y <= 20; ++y) {
            std::string s;
            for (int x = 0; x <= 40; ++x) s += px(x, y) == 1 ? '1' : '6';
            r.push_back(s);
        }
        return r;
    }());
    EXPECT_EQ(px(41, 10), 0);
}

TEST_F(Gfx, FloodFillWithMaskTerminatesOverItsOwnColour) {
    d.set_colour(1);
    d.rectangle(false, 0, 0, 30, 30);
    d.set_colour(5);
    d.set_fill_mask(HALF_MASK);
    d.flood_fill(10, 10, 1);
    const long once = count(5);
    EXPECT_EQ(once, (29L * 29 + 1) / 2);
    d.flood_fill(10, 10, 1);  // the seed pixel is already the fill colour
    EXPECT_EQ(count(5), once);
    // Fill colour = border colour, as the stability marking does: the area is
    // found before painting, so it is filled exactly and goes no further.
    d.set_colour(1);
    d.flood_fill(10, 10, 1);
    EXPECT_EQ(count(1), 120L + (29L * 29 + 1) / 2);
    EXPECT_EQ(px(31, 10), 0);
    // A seed on the border colour, or outside the clip, fills nothing.
    d.set_fill_mask(SOLID_MASK);
    d.flood_fill(0, 0, 1);
    d.set_clip_region(100, 100, 200, 200);
    d.flood_fill(50, 50, 1);
    EXPECT_EQ(count(0), 640L * 480 - 120 - (29L * 29 + 1) / 2);
}

TEST_F(Gfx, FloodFillWholeScreen) {
    d.set_colour(2);
    d.flood_fill(320, 240, 15);
    EXPECT_EQ(count(2), 640L * 480);
}

TEST_F(Gfx, ImagesPsetAndXor) {
    d.set_colour(12);
    d.line(0, 0, 6, 6);
    d.line(6, 0, 0, 6);
    Image cross;
    EXPECT_EQ(d.image_size(6, 6, 0, 0), 49u + 8u);
    d.get_image(0, 0, 6, 6, cross);
    ASSERT_EQ(cross.width, 7);
    ASSERT_EQ(cross.height, 7);
    d.clear_screen();
    d.set_colour(3);
    d.set_fill_mask(HALF_MASK);
    d.rectangle(true, 100, 100, 120, 120);
    const std::vector<std::string> before = rows(98, 98, 122, 122);
    d.put_image(104, 104, cross, PutMode::XOR);
    EXPECT_EQ(px(104, 104), 3 ^ 12);  // (104,104): mask bit set
    EXPECT_EQ(px(105, 105), 3 ^ 12);
    EXPECT_EQ(px(105, 104), 0);
    d.put_image(104, 104, cross, PutMode::XOR);
    EXPECT_EQ(rows(98, 98, 122, 122), before);
    d.put_image(104, 104, cross, PutMode::PSET);
    EXPECT_EQ(px(105, 104), 0);
    EXPECT_EQ(px(104, 105), 0);  // PSET writes the image's zeros too
    EXPECT_EQ(px(106, 106), 12);
    // Off the edges: clipped, no fault; an image of off-screen pixels is 0.
    d.put_image(636, 476, cross, PutMode::XOR);
    d.put_image(INT_MAX - 2, INT_MIN, cross, PutMode::PSET);
    EXPECT_EQ(px(639, 479), 12);
    Image off;
    d.get_image(-3, -3, 1, 1, off);
    EXPECT_EQ(off.pixels[0], 0);
    d.get_image(INT_MIN, INT_MIN, INT_MAX, INT_MAX, off);
    EXPECT_EQ(off.width, 0);
}

TEST_F(Gfx, WindowCoordinatesAndFarPoints) {
    d.set_viewport(100, 100, 200, 150);  // 101 x 51 pixels
    d.set_window(true, -50, -10, 50, 10);
    int x = 0, y = 0;
    ASSERT_TRUE(d.window_to_pixel(-50, -10, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 50);
    ASSERT_TRUE(d.window_to_pixel(50, 10, x, y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 0);
    ASSERT_TRUE(d.window_to_pixel(0, 0, x, y));
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 25);
    d.set_colour(7);
    d.set_pixel_w(0, 0);
    EXPECT_EQ(px(150, 125), 7);

    // A line to a boundary point at 1e30 runs to the viewport edge.
    d.move_to_w(0, 0);
    d.line_to_w(1e30, 0);
    for (int sx = 150; sx <= 200; ++sx) EXPECT_EQ(px(sx, 125), 7) << sx;
    EXPECT_EQ(px(201, 125), 0);
    d.line_to_w(-1e300, -1e300);  // from far away, through the viewport
    d.line_to_w(0, std::numeric_limits<double>::infinity());
    d.line_to_w(std::nan(""), 0);
    d.line_to_w(0, 0);

    // A degenerate window maps to NaN: nothing is drawn, nothing fails.
    const long drawn = count(7);
    d.set_window(false, 1, 1, 1, 1);
    EXPECT_FALSE(d.window_to_pixel(2, 2, x, y));
    d.move_to_w(0, 0);
    d.line_to_w(5, 5);
    d.flood_fill_w(0, 0, 7);
    d.set_pixel_w(3, 3);
    EXPECT_EQ(count(7), drawn);
}

TEST_F(Gfx, HugeIntegerLinesAreClipped) {
    d.set_colour(5);
    d.line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(px(0, 0), 5);
    EXPECT_EQ(px(300, 300), 5);
    EXPECT_EQ(px(479, 479), 5);
    EXPECT_EQ(count(5), 480);
    d.clear_screen();
    d.line(-1000000, 240, 1000000, 240);
    EXPECT_EQ(count(5), 640);
    d.rectangle(false, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    d.rectangle(true, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(count(5), 640L * 480);
    // A clip region wholly off the screen leaves nothing to draw on.
    d.clear_screen();
    d.set_clip_region(700, 500, 800, 600);
    d.line(INT_MIN, 0, INT_MAX, 0);
    d.rectangle(true, 0, 0, 639, 479);
    d.flood_fill(0, 0, 1);
    d.set_pixel(0, 0);
    EXPECT_EQ(count(0), 640L * 480);
}

TEST_F(Gfx, PagesAndPalettes) {
    d.set_active_page(1);
    d.set_colour(4);
    d.set_pixel(0, 0);
    Frame f = d.frame();
    ASSERT_NE(f.graphics, nullptr);
    EXPECT_EQ(f.graphics->pixels[0], 0);  // page 0 is shown
    d.set_visual_page(1);
    f = d.frame();
    EXPECT_EQ(f.graphics->pixels[0], 4);
    EXPECT_EQ(f.graphics->rgb[4], 0xAA0000u);
    d.set_background_colour(1);
    EXPECT_EQ(d.frame().graphics->rgb[0], 0x0000AAu);

    ASSERT_TRUE(d.set_video_mode(VideoMode::CGA4));
    EXPECT_EQ(d.width(), 320);
    EXPECT_EQ(d.max_colour(), 3);
    d.set_colour(15);
    EXPECT_EQ(d.colour(), 3);
    d.select_palette(1);
    EXPECT_EQ(d.frame().graphics->rgb[1], 0x55FFFFu);
    EXPECT_EQ(d.frame().graphics->rgb[3], 0xFFFFFFu);
    ASSERT_TRUE(d.set_video_mode(VideoMode::CGA2));
    EXPECT_EQ(d.max_colour(), 1);
    EXPECT_EQ(d.frame().graphics->rgb[1], 0xFFFFFFu);
}

TEST(GfxModes, RefusedModeChangesNothing) {
    HeadlessDriver drv;
    drv.refuse(VideoMode::VGA);
    Display d{drv};
    EXPECT_FALSE(d.set_video_mode(VideoMode::VGA));
    EXPECT_EQ(d.video_mode(), VideoMode::Text);
    EXPECT_TRUE(d.set_video_mode(VideoMode::EGA));
    EXPECT_EQ(d.height(), 350);
    // Graphics operations in text mode do nothing and do not fail.
    EXPECT_TRUE(d.set_video_mode(VideoMode::Text));
    d.line(0, 0, 100, 100);
    d.flood_fill(1, 1, 15);
    d.rectangle(true, 0, 0, 10, 10);
    EXPECT_EQ(d.get_pixel(0, 0), -1);
}

TEST_F(Gfx, TextOnTheGridInGraphicsModes) {
    struct Case {
        VideoMode mode;
        int row_px, cols;
    };
    for (const Case& c : {Case{VideoMode::VGA, 19, 80}, Case{VideoMode::EGA, 14, 80},
                          Case{VideoMode::CGA2, 8, 80}, Case{VideoMode::CGA4, 8, 40}}) {
        ASSERT_TRUE(d.set_video_mode(c.mode));
        d.set_colour(1);
        d.rectangle(true, 0, 0, d.width() - 1, d.height() - 1);
        d.set_text_colour(30);  // above the top colour: the top colour
        d.set_text_position(2, 3);
        d.output_text("█");  // the full block fills its glyph rows
        const int top = d.max_colour();
        int glyph_rows = 0;
        for (int y = c.row_px; y < 2 * c.row_px; ++y) {
            bool full = true;
            for (int x = 16; x < 24; ++x) full = full && px(x, y) == top;
            glyph_rows += full;
            for (int x = 16; x < 24; ++x) EXPECT_TRUE(px(x, y) == top || px(x, y) == 0);
        }
        EXPECT_GE(glyph_rows, c.row_px >= 14 ? 14 : 8);
        EXPECT_EQ(px(15, c.row_px), 1);  // outside the cell: untouched
        EXPECT_EQ(px(24, c.row_px), 1);
        EXPECT_EQ(px(16, c.row_px - 1), 1);
        // Columns beyond the mode's width are dropped.
        d.set_text_position(25, c.cols);
        d.output_text("ab");
        EXPECT_EQ(d.text_row(), 25);
    }
}

TEST_F(Gfx, GraphicsFonts) {
    EXPECT_LT(d.set_font("t'roman' h56w28b"), 0);  // nothing registered yet
    d.move_to(10, 10);
    d.output_graphics_text("D");
    EXPECT_EQ(count(0), 640L * 480);
    ASSERT_GT(d.register_fonts("*.FON"), 0);
    ASSERT_GE(d.set_font("t'roman' h56w28b"), 0);
    d.set_colour(1);
    d.rectangle(true, 0, 0, 100, 100);
    d.set_colour(4);
    d.output_graphics_text("D");
    EXPECT_GT(count(4), 200);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (px(x, y) == 4) {
                EXPECT_GE(y, 10);
                EXPECT_LT(y, 10 + 56);
                EXPECT_GE(x, 10);
            }
    EXPECT_EQ(count(0), 640L * 480 - 101 * 101);  // no cell background
    EXPECT_EQ(d.pos_x(), 10);

    ASSERT_GE(d.set_font("COURIER h10 w8 f"), 0);
    const int w0 = d.graphics_text_width("0");
    EXPECT_GE(w0, 7);
    EXPECT_LE(w0, 9);
    EXPECT_EQ(d.graphics_text_width("0.5 K"), 5 * w0);
    EXPECT_EQ(d.graphics_text_width("Ошибка"), 6 * w0);
    EXPECT_LT(d.set_font("t'nosuch' h10"), 0);
    EXPECT_GE(d.set_font("t'nosuch' h10b"), 0);
    // Only the named family was registered.
    HeadlessDriver drv2;
    Display d2{drv2};
    ASSERT_TRUE(d2.set_video_mode(VideoMode::VGA));
    EXPECT_GT(d2.register_fonts("COURBR.FON"), 0);
    EXPECT_LT(d2.set_font("t'roman' h20w14"), 0);
    EXPECT_GE(d2.set_font("COURIER h10 w8 f"), 0);
    // Far positions draw nothing and do not fail.
    d.move_to(INT_MAX, INT_MIN);
    d.output_graphics_text("far");
}

// Glyphs kept across selections are those a fresh set of fonts renders at
// the same size: selecting one font after another must not leave a face at
// the other's size, nor hand out the other's glyphs.
TEST(GraphicsFonts, KeptGlyphsAreThoseOfAFreshRender) {
    const char* fonts[] = {"t'roman' h56w28b", "t'roman' h36w18b", "COURIER h10 w8 f",
                           "t'roman' h22w10", "COURIER h10 w6"};
    const std::u32string text = U"DPLanex0KТЯ";
    dplane::platform::GraphicsFonts kept;
    ASSERT_GT(kept.register_fonts("*.FON"), 0);
    // Each font twice, the others between: the second round comes from the
    // kept glyphs.
    for (int round = 0; round < 2; ++round) {
        for (const char* f : fonts) {
            ASSERT_GE(kept.select(f), 0) << f;
            dplane::platform::GraphicsFonts fresh;
            ASSERT_GT(fresh.register_fonts("*.FON"), 0);
            ASSERT_GE(fresh.select(f), 0) << f;
            EXPECT_EQ(kept.ascent(), fresh.ascent()) << f;
            for (char32_t c : text) {
                const dplane::platform::MonoGlyph* a = kept.glyph(c);
                const dplane::platform::MonoGlyph* b = fresh.glyph(c);
                ASSERT_TRUE(a && b) << f;
                EXPECT_EQ(a->advance, b->advance) << f << " " << uint32_t(c);
                EXPECT_EQ(a->left, b->left) << f << " " << uint32_t(c);
                EXPECT_EQ(a->top, b->top) << f << " " << uint32_t(c);
                EXPECT_EQ(a->width, b->width) << f << " " << uint32_t(c);
                EXPECT_EQ(a->bits, b->bits) << f << " " << uint32_t(c) << " round " << round;
            }
        }
    }
}

// --- pictures as PNG files -------------------------------------------------

namespace fs = std::filesystem;

class Png : public ::testing::Test {
  protected:
    fs::path dir = fs::temp_directory_path() / ("dplane-png-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // The file read back, against the picture as the renderer draws it.
    static dplane::platform::window::Picture expected(const RgbImage& img) {
        dplane::platform::window::Picture p{img.width, img.height, {}};
        for (std::size_t i = 0; i + 2 < img.rgb.size(); i += 3)
            p.rgb.push_back(uint32_t(img.rgb[i]) << 16 | uint32_t(img.rgb[i + 1]) << 8 |
                            img.rgb[i + 2]);
        return p;
    }
    dplane::platform::window::Picture read(const fs::path& path) const {
        dplane::platform::window::Picture p;
        EXPECT_TRUE(dplane::testing_png::read_png(path, p)) << path;
        return p;
    }
    // IHDR's bit depth and colour type (3: palette, 2: RGB).
    static std::pair<int, int> depth_and_type(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        char h[26] = {};
        in.read(h, sizeof h);
        return {uint8_t(h[24]), uint8_t(h[25])};
    }
};

// Snaps of every kind of screen read back as exactly what the renderer
// draws (a changed palette, blinking text, both text colour ranges), in 16
// palette colours.
TEST_F(Png, FramesReadBackAsRendered) {
    HeadlessDriver drv;
    Display d{drv};
    struct Case {
        const char* name;
        VideoMode mode;
    };
    for (const Case& c :
         {Case{"text", VideoMode::Text}, Case{"VGA", VideoMode::VGA}, Case{"EGA", VideoMode::EGA},
          Case{"CGA 4", VideoMode::CGA4}, Case{"CGA 2", VideoMode::CGA2}}) {
        ASSERT_TRUE(d.set_video_mode(c.mode));
        d.set_background_colour(3);
        d.clear_screen();
        for (int k = 0; k < 32; ++k) {
            d.set_text_colour(k);
            d.set_text_position(1 + k % 25, 1 + 2 * k);
            d.output_text("Яz");
        }
        d.set_colour(9);
        d.rectangle(true, 10, 100, 300, 190);
        d.set_colour(14);
        d.line(0, 0, d.width() - 1, d.height() - 1);
        const fs::path file = dir / (std::string(c.name) + ".png");
        ASSERT_TRUE(write_frame_png(file.string(), d.frame())) << c.name;
        EXPECT_EQ(read(file), expected(render(d.frame()))) << c.name;
        EXPECT_EQ(depth_and_type(file), (std::pair{4, 3})) << c.name;
    }
}

// write_png of an RGB picture: a palette when the colours fit in one, RGB
// otherwise; the same pixels either way. Bad sizes write nothing.
TEST_F(Png, RgbPicturesOfAnyColourCount) {
    struct Case {
        const char* name;
        int colours;
        std::pair<int, int> depth_type;
    };
    const Case cases[] = {
        {"one colour", 1, {4, 3}},    {"16 colours", 16, {4, 3}},   {"17 colours", 17, {8, 3}},
        {"256 colours", 256, {8, 3}}, {"257 colours", 257, {8, 2}}, {"many", 5000, {8, 2}},
    };
    for (const Case& c : cases) {
        RgbImage img{101, 53, {}};  // odd width: the last 4-bit byte is half full
        for (int i = 0; i < img.width * img.height; ++i) {
            const uint32_t v = uint32_t(i % c.colours) * 2654435761u;
            img.rgb.push_back(uint8_t(v >> 24));
            img.rgb.push_back(uint8_t(v >> 16));
            img.rgb.push_back(uint8_t(v >> 8));
        }
        const fs::path file = dir / "rgb.png";
        ASSERT_TRUE(write_png(file.string(), img)) << c.name;
        EXPECT_EQ(read(file), expected(img)) << c.name;
        EXPECT_EQ(depth_and_type(file), c.depth_type) << c.name;
    }
    for (const RgbImage& bad : {RgbImage{}, RgbImage{10, 10, std::vector<uint8_t>(299)},
                                RgbImage{-4, 10, {}}, RgbImage{100000, 1, {}}}) {
        EXPECT_FALSE(write_png((dir / "bad.png").string(), bad));
        EXPECT_FALSE(fs::exists(dir / "bad.png"));
    }
    EXPECT_FALSE(write_png((dir / "bad.png").string(), IndexedImage{}));
    EXPECT_FALSE(write_frame_png((dir / "bad.png").string(), Frame{}));
    EXPECT_FALSE(write_png((dir / "missing" / "x.png").string(), render(Frame{})));
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".tmp");
}

}  // namespace
