// Speed of the display primitives the screens lean on.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/display.hpp"
#include "platform/headless.hpp"

using namespace dplane::platform;

// The stability marking's case: the whole 640x480 screen with the 50 % mask.
static void BM_FloodFillWholeScreenHalfMask(benchmark::State& state) {
    HeadlessDriver drv;
    Display d{drv};
    d.set_video_mode(VideoMode::VGA);
    d.set_fill_mask(HALF_MASK);
    int colour = 1;
    for (auto _ : state) {
        d.set_colour(colour);
        d.flood_fill(320, 240, 15);
        colour = colour % 14 + 1;  // never the border colour
        benchmark::DoNotOptimize(d.page_pixels(0));
    }
}
BENCHMARK(BM_FloodFillWholeScreenHalfMask)->Unit(benchmark::kMicrosecond);

// A menu screen redrawn in full and shown, as a key loop does.
static void BM_TextScreenRedrawAndShow(benchmark::State& state) {
    HeadlessDriver drv;
    Display d{drv};
    const std::string row =
        "│    Программа производит построение области устойчивоcти САУ на плоскости     ║";
    KeyEvent ev;
    for (auto _ : state) {
        d.set_background_colour(1);
        d.clear_screen();
        d.set_text_colour(15);
        d.set_text_position(1, 1);
        for (int r = 0; r < 25; ++r) d.output_text(row);
        d.poll_key(ev);
    }
}
BENCHMARK(BM_TextScreenRedrawAndShow)->Unit(benchmark::kMicrosecond);
