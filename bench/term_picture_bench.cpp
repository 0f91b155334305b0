// Bytes and time the terminal driver spends on a graphics screen: the whole
// picture, a cursor step of a few pixels and a 180 x 60 box coming and
// going, in each way a terminal shows pictures (80 x 25 cells of 10 x 20).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/term/picture_encoder.hpp"

using namespace dplane::platform;
using namespace dplane::platform::term;

namespace {

constexpr int W = 640, H = 480, ROWS = 25, COLS = 80, CELL_W = 10, CELL_H = 20;

// Letter-like marks, 8 x 16, in colour c at (x, y).
void text(std::vector<uint8_t>& px, int x, int y, int n, uint8_t c) {
    for (int k = 0; k < n; ++k)
        for (int dy = 2; dy < 14; ++dy)
            for (int dx = 1; dx < 7; ++dx)
                if (((k * 7 + dx * 3 + dy * 5) % 7) < 3)
                    px[std::size_t((y + dy) * W + x + k * 8 + dx)] = c;
}

// A plot screen: status bars with text at the top and bottom, axes, a curve.
std::vector<uint8_t> screen() {
    std::vector<uint8_t> px(std::size_t(W * H), 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < W; ++x)
            px[std::size_t(y * W + x)] = px[std::size_t((H - 1 - y) * W + x)] = 7;
    text(px, 8, 0, 70, 0);
    text(px, 8, H - 16, 70, 0);
    for (int x = 40; x < 600; ++x) px[std::size_t(400 * W + x)] = 15;
    for (int y = 40; y < 440; ++y) px[std::size_t(y * W + 320)] = 15;
    for (int x = 40; x < 600; ++x) {
        const int y = 240 + int(120.0 * (x - 320) * (x - 320) / (280.0 * 280.0)) - 60;
        px[std::size_t(y * W + x)] = 14;
    }
    return px;
}

void cross(std::vector<uint8_t>& px, int x, int y, uint8_t c) {
    for (int d = -3; d <= 3; ++d) {
        px[std::size_t(y * W + x + d)] = c;
        px[std::size_t((y + d) * W + x)] = c;
    }
}

void box(std::vector<uint8_t>& px, int x0, int y0) {
    for (int y = y0; y < y0 + 60; ++y)
        for (int x = x0; x < x0 + 180; ++x)
            px[std::size_t(y * W + x)] =
                (y == y0 || y == y0 + 59 || x == x0 || x == x0 + 179) ? 15 : 3;
    text(px, x0 + 10, y0 + 22, 20, 15);
}

GraphicsFrame frame(const std::vector<uint8_t>& px) {
    GraphicsFrame f{W, H, px.data(), PC_PALETTE};
    return f;
}

void BM_PictureWhole(benchmark::State& state) {
    PictureEncoder enc(static_cast<GraphicsMode>(state.range(0)), ColorDepth::TrueColor, false);
    const std::vector<uint8_t> px = screen();
    std::string out;
    for (auto _ : state) {
        out.clear();
        enc.invalidate();
        enc.encode(frame(px), ROWS, COLS, CELL_W, CELL_H, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}

// Two pictures shown in turn: each encode sends the change between them.
void alternate(benchmark::State& state, const std::vector<uint8_t>& a,
               const std::vector<uint8_t>& b) {
    PictureEncoder enc(static_cast<GraphicsMode>(state.range(0)), ColorDepth::TrueColor, false);
    std::string out;
    enc.encode(frame(a), ROWS, COLS, CELL_W, CELL_H, out);
    bool flip = false;
    for (auto _ : state) {
        out.clear();
        enc.encode(frame(flip ? a : b), ROWS, COLS, CELL_W, CELL_H, out);
        flip = !flip;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}

void BM_PictureCursorStep(benchmark::State& state) {
    std::vector<uint8_t> a = screen(), b = a;
    cross(a, 200, 300, 12);
    cross(b, 204, 300, 12);
    alternate(state, a, b);
}

void BM_PictureBox(benchmark::State& state) {
    const std::vector<uint8_t> a = screen();
    std::vector<uint8_t> b = a;
    box(b, 230, 200);
    alternate(state, a, b);
}

// Symbols, sixel, kitty.
void modes(benchmark::internal::Benchmark* b) {
    for (GraphicsMode m : {GraphicsMode::Symbols, GraphicsMode::Sixel, GraphicsMode::Kitty})
        b->Arg(int(m));
}
BENCHMARK(BM_PictureWhole)->Apply(modes);
BENCHMARK(BM_PictureCursorStep)->Apply(modes);
BENCHMARK(BM_PictureBox)->Apply(modes);

}  // namespace
