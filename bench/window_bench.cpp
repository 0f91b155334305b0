// Frame times of the window driver: a full text screen, a 640 x 480 graphics
// screen scaled (whole multiple and not), a blinking cursor, and an
// unchanged frame shown again (what a polling menu costs). Runs on the
// desktop when there is one, else on SDL's offscreen video driver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/window/window.hpp"
#include "platform/window/window_driver.hpp"

namespace {
using namespace dplane::platform;
using namespace dplane::platform::window;

std::unique_ptr<WindowDriver> open_window(benchmark::State& state, Size size) {
    if (!graphical_display_present()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions o;
    o.size = size;
    o.hidden = true;
    std::string why;
    auto w = WindowDriver::open(o, &why);
    if (!w) state.SkipWithError(("no window: " + why).c_str());
    return w;
}

TextFrame text_screen(uint8_t base) {
    TextFrame t;
    t.cursor_on = false;
    for (int i = 0; i < TEXT_ROWS * TEXT_COLS; ++i)
        t.cells[std::size_t(i)] =
            Cell{uint8_t(base + i % 64), uint8_t(i % 16), uint8_t((i / 80) % 8)};
    return t;
}

void BM_TextScreenShow(benchmark::State& state) {
    auto w = open_window(state, Size{int(state.range(0)), int(state.range(1))});
    if (!w) return;
    // Two screens that differ in every cell: each show draws all of it.
    const TextFrame a = text_screen('A'), b = text_screen('a');
    Frame fa, fb;
    fa.text = &a;
    fb.text = &b;
    bool flip = false;
    for (auto _ : state) {
        w->show(flip ? fa : fb);
        flip = !flip;
    }
}
BENCHMARK(BM_TextScreenShow)->Args({1280, 960})->Args({1500, 1125})->Unit(benchmark::kMillisecond);

void BM_GraphicsShow(benchmark::State& state) {
    auto w = open_window(state, Size{int(state.range(0)), int(state.range(1))});
    if (!w) return;
    std::vector<uint8_t> pa(640 * 480), pb(640 * 480);
    for (std::size_t i = 0; i < pa.size(); ++i) {
        pa[i] = uint8_t((i / 7) % 16);
        pb[i] = uint8_t((i / 5) % 16);
    }
    GraphicsFrame ga{640, 480, pa.data(), {}}, gb{640, 480, pb.data(), {}};
    for (int c = 0; c < 16; ++c) ga.rgb[std::size_t(c)] = gb.rgb[std::size_t(c)] = 0x111111u * c;
    Frame fa, fb;
    fa.mode = fb.mode = VideoMode::VGA;
    fa.graphics = &ga;
    fb.graphics = &gb;
    bool flip = false;
    for (auto _ : state) {
        w->show(flip ? fa : fb);
        flip = !flip;
    }
}
BENCHMARK(BM_GraphicsShow)->Args({1280, 960})->Args({1500, 1125})->Unit(benchmark::kMillisecond);

// The cursor turning on and off: only its rows are drawn again.
void BM_CursorBlink(benchmark::State& state) {
    auto w = open_window(state, Size{1280, 960});
    if (!w) return;
    TextFrame on = text_screen('A'), off = on;
    on.cursor_on = true;
    off.cursor_on = false;
    on.cursor_row = off.cursor_row = 12;
    Frame fa, fb;
    fa.text = &on;
    fb.text = &off;
    bool flip = false;
    for (auto _ : state) {
        w->show(flip ? fa : fb);
        flip = !flip;
    }
}
BENCHMARK(BM_CursorBlink)->Unit(benchmark::kMicrosecond);

void BM_UnchangedShow(benchmark::State& state) {
    auto w = open_window(state, Size{1280, 960});
    if (!w) return;
    const TextFrame t = text_screen('A');
    Frame f;
    f.text = &t;
    w->show(f);
    for (auto _ : state) w->show(f);
}
BENCHMARK(BM_UnchangedShow)->Unit(benchmark::kMicrosecond);

}  // namespace

// A menu arrow on a text screen: the bar's highlight moves along row 3 and
// the hint in row 25 changes; the rows between stay as they were.
void BM_MenuArrow(benchmark::State& state) {
    auto w = open_window(state, Size{1280, 960});
    if (!w) return;
    TextFrame a = text_screen('A');
    for (Cell& c : a.cells) c.fg = uint8_t(c.fg & 15);  // nothing blinks
    TextFrame b = a;
    for (int col = 1; col <= TEXT_COLS; ++col) {
        Cell& bar = b.cells[std::size_t(2 * TEXT_COLS + col - 1)];
        bar.bg = col >= 12 && col < 24 ? 3 : 0;
        Cell& hint = b.cells[std::size_t(24 * TEXT_COLS + col - 1)];
        hint.ch = uint8_t('a' + col % 26);
    }
    Frame fa, fb;
    fa.text = &a;
    fb.text = &b;
    bool flip = false;
    w->show(fa);
    for (auto _ : state) {
        w->show(flip ? fa : fb);
        flip = !flip;
    }
}
BENCHMARK(BM_MenuArrow)->Unit(benchmark::kMicrosecond);
