// Speed of the display primitives the screens lean on.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "platform/render.hpp"
#include "ui/kit.hpp"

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

namespace {

// A folder for the snaps, removed at the end.
struct SnapDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("dplane-bench-" + std::to_string(::getpid()));
    SnapDir() { std::filesystem::create_directories(path); }
    ~SnapDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// A plot-like graphics screen: a filled area, a grid, a curve and text rows.
void draw_plot(Display& d) {
    d.set_video_mode(VideoMode::VGA);
    d.set_colour(1);
    d.rectangle(true, 0, 0, 639, 479);
    d.set_colour(3);
    d.set_fill_mask(HALF_MASK);
    d.rectangle(true, 60, 40, 600, 420);
    d.set_fill_mask(SOLID_MASK);
    d.set_colour(7);
    for (int x = 60; x <= 600; x += 45) d.line(x, 40, x, 420);
    for (int y = 40; y <= 420; y += 38) d.line(60, y, 600, y);
    d.set_colour(14);
    d.move_to(60, 420);
    for (int x = 60; x <= 600; x += 3) d.line_to(x, 230 + (x * 37 % 190) - 95);
    d.set_text_colour(15);
    d.set_text_position(1, 1);
    d.output_text(" Область устойчивости: параметры K и T, шаг 0.05");
    d.set_text_position(25, 1);
    d.output_text(" F1 помощь  Esc выход  стрелки: курсор");
}

}  // namespace

// One snap as a key script's Snap writes it: picture and files.
static void BM_GraphicsSnap(benchmark::State& state) {
    SnapDir dir;
    HeadlessDriver drv({}, dir.path.string());
    Display d{drv};
    draw_plot(d);
    d.show();
    for (auto _ : state) benchmark::DoNotOptimize(drv.snap());
}
BENCHMARK(BM_GraphicsSnap)->Unit(benchmark::kMillisecond);

// An RGB picture whose palette write_png finds.
static void BM_GraphicsScreenshotFromRgb(benchmark::State& state) {
    SnapDir dir;
    HeadlessDriver drv;
    Display d{drv};
    draw_plot(d);
    const std::string file = (dir.path / "shot.png").string();
    for (auto _ : state) benchmark::DoNotOptimize(write_png(file, render(d.frame())));
}
BENCHMARK(BM_GraphicsScreenshotFromRgb)->Unit(benchmark::kMillisecond);

static void BM_TextSnap(benchmark::State& state) {
    SnapDir dir;
    HeadlessDriver drv({}, dir.path.string());
    Display d{drv};
    d.set_background_colour(1);
    d.clear_screen();
    d.set_text_colour(15);
    for (int r = 1; r <= 25; ++r) {
        d.set_text_position(r, 1);
        d.output_text("│    Программа производит построение области устойчивоcти САУ");
    }
    d.show();
    for (auto _ : state) benchmark::DoNotOptimize(drv.snap());
}
BENCHMARK(BM_TextSnap)->Unit(benchmark::kMillisecond);

namespace {

// A driver on a simulated clock: a wait with a timeout lets that much time
// pass, a wait without one lets time pass up to the next key. Every return
// from a wait without a key is a wake-up the program caused.
struct SimDriver : Driver {
    long long now_ms = 0, key_at_ms = -1;                // -1: no key ever
    long long wakeups = 0, late_wakeups = 0, waits = 0;  // late: after the first second
    void show(const Frame&) override {}
    bool poll(KeyEvent& ev) override {
        if (key_at_ms < 0 || now_ms < key_at_ms) return false;
        key_at_ms = -1;
        ev = KeyEvent{key::ESC, 27};
        return true;
    }
    void wait(int timeout_ms) override {
        ++waits;
        const bool key_first =
            key_at_ms >= 0 && (timeout_ms < 0 || key_at_ms <= now_ms + timeout_ms);
        if (key_first) {
            now_ms = std::max(now_ms, key_at_ms);
            return;
        }
        if (timeout_ms < 0) return;  // nothing would ever wake it: a fault the counters show
        now_ms += timeout_ms;
        ++wakeups;
        if (now_ms > 1000) ++late_wakeups;
    }
    TimeOfDay now() override {
        const long long cs = 12LL * 360000 + now_ms / 10;
        return {int(cs / 360000), int(cs / 6000 % 60), int(cs / 100 % 60), int(cs % 100)};
    }
};

constexpr long long kIdleMs = 10'000;  // how long the user lets the screen be

}  // namespace

// The cost of one empty poll_key, as a loop that polls between steps pays it.
static void BM_PollKeyEmpty(benchmark::State& state) {
    SimDriver drv;
    Display d{drv};
    KeyEvent ev;
    for (auto _ : state) {
        d.output_text("");  // a computation's step: no key wait, no drawing slowed
        benchmark::DoNotOptimize(d.poll_key(ev));
    }
}
BENCHMARK(BM_PollKeyEmpty);

// Wake-ups a second of a screen idle in KEYWAIT for 10 s (the target: 0).
static void BM_IdleKeywaitWakeups(benchmark::State& state) {
    long long wakeups = 0;
    for (auto _ : state) {
        SimDriver drv;
        drv.key_at_ms = kIdleMs;
        Display d{drv};
        int32_t scan = 0, ascii = 0;
        dplane::ui::KEYWAIT(d, scan, ascii);
        wakeups = drv.wakeups;
    }
    state.counters["wakeups_per_s"] = double(wakeups) * 1000.0 / double(kIdleMs);
}
BENCHMARK(BM_IdleKeywaitWakeups)->Iterations(1);

// The same for a loop of KEYPOLL, as the menu bar waits.
static void BM_IdleKeypollLoopWakeups(benchmark::State& state) {
    long long wakeups = 0, late = 0;
    for (auto _ : state) {
        SimDriver drv;
        drv.key_at_ms = kIdleMs;
        Display d{drv};
        int32_t scan = 0, ascii = 0;
        while (scan == 0 && ascii == 0) dplane::ui::KEYPOLL(d, scan, ascii);
        wakeups = drv.wakeups;
        late = drv.late_wakeups;
    }
    // The loop's first probes come in its first tenth of a second; then none.
    state.counters["wakeups_per_s"] = double(wakeups) * 1000.0 / double(kIdleMs);
    state.counters["after_1s_per_s"] = double(late) * 1000.0 / double(kIdleMs - 1000);
}
BENCHMARK(BM_IdleKeypollLoopWakeups)->Iterations(1);
