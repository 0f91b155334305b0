#include <benchmark/benchmark.h>

#include "app/title.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"

using namespace dplane;

namespace {

platform::KeyScript one_key() {
    return {{platform::ScriptItem::Kind::Key, {57, 32}, 1}};
}

// Shows every frame, as a terminal or a window does; the plain headless
// driver skips the title picture when a key comes first.
class ShowingDriver : public platform::HeadlessDriver {
  public:
    using HeadlessDriver::HeadlessDriver;
    bool next_frame_seen() const override { return true; }
};

}  // namespace

// The whole graphic title picture (fills, glyphs, curves, flood fills), by
// video-mode index.
static void BM_DrawGraphicTitle(benchmark::State& st) {
    platform::HeadlessDriver driver;
    if (st.range(0) >= 2) driver.refuse(platform::VideoMode::VGA);
    if (st.range(0) >= 3) driver.refuse(platform::VideoMode::EGA);
    platform::Display d(driver);
    State s;
    app::start_up(d, s);
    d.register_fonts("*.FON");
    d.set_active_page(1);
    app::draw_graphic_title(d, s);  // glyph caches warm, as after the first draw
    for (auto _ : st) {
        app::draw_graphic_title(d, s);
        benchmark::DoNotOptimize(d.page_pixels(1)[0]);
    }
}
BENCHMARK(BM_DrawGraphicTitle)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

// From nothing to the graphic title on the screen: state, settings, mode,
// fonts, the picture, the show when the key is read.
static void BM_StartUpToFirstScreen(benchmark::State& st) {
    for (auto _ : st) {
        ShowingDriver driver(one_key());
        platform::Display d(driver);
        auto s = std::make_unique<State>();
        app::start_up(d, *s);
        app::graphic_title(d, *s);
        benchmark::DoNotOptimize(driver.shows());
    }
}
BENCHMARK(BM_StartUpToFirstScreen)->Unit(benchmark::kMillisecond);

// The same for a key script that leaves the title at once: no picture.
static void BM_StartUpLeavingAtOnce(benchmark::State& st) {
    for (auto _ : st) {
        platform::HeadlessDriver driver(one_key());
        platform::Display d(driver);
        auto s = std::make_unique<State>();
        app::start_up(d, *s);
        app::graphic_title(d, *s);
        benchmark::DoNotOptimize(driver.shows());
    }
}
BENCHMARK(BM_StartUpLeavingAtOnce)->Unit(benchmark::kMillisecond);

// The text title drawn and shown.
static void BM_TextTitle(benchmark::State& st) {
    platform::HeadlessDriver driver;
    platform::Display d(driver);
    State s;
    set_default_colours(s);
    for (auto _ : st) {
        app::draw_text_title(d, s);
        d.show();
    }
}
BENCHMARK(BM_TextTitle)->Unit(benchmark::kMicrosecond);
