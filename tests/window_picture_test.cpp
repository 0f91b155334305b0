// What the window scales is the headless snap's picture: the same pixels
// for text and graphics screens. Blinking changes only the blinking cells
// and the cursor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "platform/render.hpp"
#include "platform/window/picture.hpp"
#include "platform/window/scaler.hpp"
#include "platform/window/window.hpp"
#include "platform/window/window_driver.hpp"
#include "png_read.hpp"

namespace {
namespace fs = std::filesystem;
using namespace dplane::platform;
using namespace dplane::platform::window;

using dplane::testing_png::read_png;

// A text screen with every character and colour, some cells blinking.
TextFrame sample_text() {
    TextFrame t;
    for (int i = 0; i < TEXT_ROWS * TEXT_COLS; ++i)
        t.cells[std::size_t(i)] = Cell{uint8_t(i % 256), uint8_t(i / 7 % 16), uint8_t(i / 80 % 8)};
    t.cells[5 * TEXT_COLS + 3] = Cell{'A', 16 + 14, 1};  // row 6, column 4 blinks
    t.cells[24 * TEXT_COLS + 79] = Cell{0xDB, 31, 0};    // so does the last cell
    t.cursor_on = false;
    return t;
}

struct Graphics {
    std::vector<uint8_t> px;
    GraphicsFrame g;
    Frame f;
    Graphics(VideoMode mode, int w, int h) : px(std::size_t(w) * h) {
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 7 + i / w) % 16);
        g.width = w;
        g.height = h;
        g.pixels = px.data();
        for (int c = 0; c < 16; ++c) g.rgb[std::size_t(c)] = 0x0F0703u * uint32_t(c);
        f.mode = mode;
        f.graphics = &g;
    }
};

class WindowPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(DPLANE_BINARY_DIR) / "window_picture_test" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }
    // The headless driver's snap of the frame, read back.
    Picture snap_of(const Frame& f) {
        HeadlessDriver h({}, dir_.string());
        h.show(f);
        EXPECT_TRUE(h.snap());
        Picture p;
        EXPECT_TRUE(read_png(dir_ / "001.png", p));
        fs::remove(dir_ / "001.png");
        return p;
    }
    fs::path dir_;
};

// The window driver on SDL's offscreen video, hidden: offscreen even on a
// desktop, which the window tests on their own X server cover, so that
// nothing outside the test decides.
std::unique_ptr<WindowDriver> open_offscreen(Size size, std::string& why) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions o;
    o.hidden = true;
    o.size = size;
    return WindowDriver::open(o, &why);
}

TEST_F(WindowPicture, SameAsTheSnaps) {
    const TextFrame t = sample_text();
    Frame text;
    text.text = &t;
    Graphics vga(VideoMode::VGA, 640, 480), ega(VideoMode::EGA, 640, 350),
        cga2(VideoMode::CGA2, 640, 200), cga4(VideoMode::CGA4, 320, 200);
    for (const Frame* f : {&text, &vga.f, &ega.f, &cga2.f, &cga4.f}) {
        Picture pic;
        draw_picture(*f, BlinkPhase{}, pic);
        const Picture snap = snap_of(*f);
        ASSERT_GT(snap.width, 0);
        EXPECT_EQ(pic.width, snap.width);
        EXPECT_EQ(pic.height, snap.height);
        EXPECT_TRUE(pic == snap) << "mode " << int(f->mode);

        // The screenshot key's file is the snap too.
        ASSERT_TRUE(write_screen_png(*f, (dir_ / "shot.png").string()));
        Picture shot;
        ASSERT_TRUE(read_png(dir_ / "shot.png", shot));
        EXPECT_TRUE(shot == snap) << "mode " << int(f->mode);
    }
}

// Blinking text off hides the glyphs of cells 16..31 and nothing else; the
// cursor's phase shows it in its own cell only.
TEST_F(WindowPicture, BlinkTouchesOnlyWhatBlinks) {
    TextFrame t = sample_text();
    t.cursor_on = true;
    t.cursor_row = 10;  // a cell whose text and background colours differ
    t.cursor_col = 40;
    Frame f;
    f.text = &t;
    Picture on, text_off, cursor_off;
    draw_picture(f, BlinkPhase{true, true}, on);
    draw_picture(f, BlinkPhase{false, true}, text_off);
    draw_picture(f, BlinkPhase{true, false}, cursor_off);
    ASSERT_EQ(on.rgb.size(), std::size_t(640 * 400));
    auto cell_of = [](int x, int y) { return std::pair{y / 16 + 1, x / 8 + 1}; };
    int hidden = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::size_t i = std::size_t(y) * 640 + x;
            const auto [r, c] = cell_of(x, y);
            const Cell& cell = t.at(r, c);
            if (cell.fg >= 16) {
                const uint32_t bg = PC_PALETTE[cell.bg & 7];
                EXPECT_EQ(text_off.rgb[i], bg) << x << "," << y;
                hidden += on.rgb[i] != bg;
            } else {
                ASSERT_EQ(text_off.rgb[i], on.rgb[i]) << x << "," << y;
            }
            if (r != 10 || c != 40) {
                ASSERT_EQ(cursor_off.rgb[i], on.rgb[i]) << x << "," << y;
            }
        }
    EXPECT_GT(hidden, 0) << "the blinking glyphs were never shown";
    EXPECT_NE(cursor_off, on) << "no cursor drawn";

    const Blinking b = blinking(f);
    EXPECT_TRUE(b.text);
    EXPECT_TRUE(b.cursor);
    t = TextFrame{};
    t.cursor_on = false;
    EXPECT_FALSE(blinking(f).text);
    EXPECT_FALSE(blinking(f).cursor);
}

// The window driver itself: what it scales after show() is the snap.
TEST_F(WindowPicture, DriverScalesTheSnap) {
    std::string why;
    auto win = open_offscreen(Size{800, 600}, why);
    ASSERT_TRUE(win) << "no SDL window: " << why;
    const TextFrame t = sample_text();  // cursor off: as the snap has it
    Frame text;
    text.text = &t;
    Graphics ega(VideoMode::EGA, 640, 350);
    for (const Frame* f : {&text, &ega.f}) {
        win->show(*f);
        const Picture snap = snap_of(*f);
        // Blinking cells may be in their off phase: compare the rest.
        Picture on;
        draw_picture(*f, BlinkPhase{}, on);
        ASSERT_EQ(win->picture().rgb.size(), snap.rgb.size());
        EXPECT_TRUE(on == snap);
        long differ = 0;
        for (std::size_t i = 0; i < snap.rgb.size(); ++i)
            differ += win->picture().rgb[i] != snap.rgb[i];
        EXPECT_LE(differ, 2 * 8 * 16) << "mode " << int(f->mode);
        EXPECT_EQ(win->placement().dest, (Rect{0, 0, 800, 600}));
    }
}

// The window after a run of small changes, each drawn in place, is the
// window drawn afresh from the last frame; and a change in two distant text
// rows sends those rows, not the screen between them.
TEST_F(WindowPicture, UpdatesInPlaceMatchAFreshDrawing) {
    std::string why;
    auto win = open_offscreen(Size{1280, 960}, why);
    ASSERT_TRUE(win) << "no SDL window: " << why;
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(1));
    ASSERT_TRUE(surface);
    ASSERT_EQ(surface->format->format, SDL_PIXELFORMAT_RGB888);

    auto fresh = [&](const Frame& f) {
        Picture pic;
        draw_picture(f, BlinkPhase{}, pic);
        const Placement p = place(pic.width, pic.height, surface->w, surface->h);
        Scaler s;
        s.configure(pic.width, pic.height, p);
        std::vector<uint32_t> px(std::size_t(surface->w) * surface->h, 0);
        s.scale(pic, 0, pic.height, px.data(), surface->w);
        return px;
    };
    auto shown = [&] {
        std::vector<uint32_t> px(std::size_t(surface->w) * surface->h);
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(surface->pixels) + std::ptrdiff_t(y) * surface->pitch);
            for (int x = 0; x < surface->w; ++x)
                px[std::size_t(y) * surface->w + x] = row[x] & 0xFFFFFF;
        }
        return px;
    };

    TextFrame menu = sample_text();
    for (Cell& c : menu.cells) c.fg &= 15;  // nothing blinks: one phase only
    TextFrame moved = menu;
    for (int col = 1; col <= TEXT_COLS; ++col) {
        moved.cells[std::size_t(2 * TEXT_COLS + col - 1)].bg = col >= 12 && col < 24 ? 3 : 0;
        moved.cells[std::size_t(24 * TEXT_COLS + col - 1)].ch = uint8_t('a' + col % 26);
    }
    Graphics vga(VideoMode::VGA, 640, 480), vga2(VideoMode::VGA, 640, 480);
    for (int y = 100; y < 103; ++y)
        for (int x = 0; x < 640; ++x) vga2.px[std::size_t(y) * 640 + x] = 15;
    vga2.px[479 * 640 + 5] = 1;
    Graphics ega(VideoMode::EGA, 640, 350);
    Frame fm, fmoved;
    fm.text = &menu;
    fmoved.text = &moved;

    struct Step {
        const char* what;
        const Frame* frame;
        int most_rows;  // window rows it may send; 0: any
    } steps[] = {
        {"text", &fm, 0},
        {"menu arrow", &fmoved, 2 * 42},
        {"and back", &fm, 2 * 42},
        {"graphics", &vga.f, 0},
        {"three lines and a pixel", &vga2.f, 2 * 4 + 4},
        {"another mode", &ega.f, 0},
        {"text again", &fmoved, 0},
    };
    for (const Step& st : steps) {
        const int64_t before = win->rows_drawn();
        win->show(*st.frame);
        if (st.most_rows) {
            EXPECT_LE(win->rows_drawn() - before, st.most_rows) << st.what;
        }
        EXPECT_TRUE(shown() == fresh(*st.frame)) << st.what;
    }
}

}  // namespace
