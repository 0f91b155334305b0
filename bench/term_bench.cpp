// Bytes and time the terminal driver spends on a whole screen and on the
// change one key makes in a menu.
#include <benchmark/benchmark.h>

#include <string>

#include "model/cp866.hpp"
#include "platform/term/screen_encoder.hpp"

using namespace dplane::platform;
using namespace dplane::platform::term;

namespace {

// A menu screen: the background pattern, a table, a bar with one item lit.
TextFrame menu(int lit) {
    TextFrame f;
    for (auto& c : f.cells) c = {0xB0, 7, 3};
    for (int r = 5; r <= 20; ++r)
        for (int c = 10; c <= 70; ++c)
            f.cells[std::size_t((r - 1) * 80 + c - 1)] = {uint8_t('0' + (r * c) % 10), 15, 1};
    const std::string items = dplane::utf8_to_cp866(
        " Ввод     Расчет    Таблица   График    Файл      Выход                          ");
    for (int c = 1; c <= 80; ++c) {
        const bool on = (c - 1) / 10 == lit;
        f.cells[std::size_t(c - 1)] = {uint8_t(items[std::size_t(c - 1)]), uint8_t(on ? 0 : 15),
                                       uint8_t(on ? 7 : 5)};
    }
    f.cursor_on = false;
    return f;
}

void BM_FullRedraw(benchmark::State& state) {
    const auto depth = static_cast<ColorDepth>(state.range(0));
    ScreenEncoder enc(depth);
    const TextFrame f = menu(0);
    std::string out;
    for (auto _ : state) {
        out.clear();
        enc.invalidate();
        enc.encode(f, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_FullRedraw)
    ->Arg(int(ColorDepth::TrueColor))
    ->Arg(int(ColorDepth::Palette256))
    ->Arg(int(ColorDepth::Ansi16));

void BM_MenuKey(benchmark::State& state) {
    ScreenEncoder enc(ColorDepth::TrueColor);
    const TextFrame a = menu(0), b = menu(1);
    std::string out;
    enc.encode(a, out);
    bool flip = false;
    for (auto _ : state) {
        out.clear();
        enc.encode(flip ? a : b, out);
        flip = !flip;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_MenuKey);

// One cell at a time, alternately at two places far apart.
void BM_OneCell(benchmark::State& state) {
    ScreenEncoder enc(ColorDepth::TrueColor);
    TextFrame f = menu(0);
    std::string out;
    enc.encode(f, out);
    const std::size_t at[2] = {12 * 80 + 40, 2 * 80 + 69};
    std::size_t i = 0;
    for (auto _ : state) {
        Cell& c = f.cells[at[i++ % 2]];
        c.ch = c.ch == 'X' ? 'Y' : 'X';
        out.clear();
        enc.encode(f, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_OneCell);

}  // namespace
