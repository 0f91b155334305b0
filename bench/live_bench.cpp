// The live view's cost per cursor step for a W(s) of order 20: the studies at
// the new point alone, and with the side of the screen drawn where it
// changed, alternating between two neighbouring points.
#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "model/state.hpp"
#include "platform/display.hpp"
#include "region/live_core.hpp"
#include "region/plot.hpp"
#include "region/plot_live.hpp"

using namespace dplane;

namespace {

class Silent : public platform::Driver {
  public:
    void show(const platform::Frame&) override {}
    bool poll(KeyEvent&) override { return false; }
    void wait(int) override {}
    platform::TimeOfDay now() override { return {12, 0, 0, 0}; }
    bool input_closed() const override { return true; }
};

// W(s) = (K + T s) / D(s), D of twenty distinct poles, stable near K = 1, T = 1.
State order20() {
    const std::vector<std::complex<double>> poles{
        -0.5,      -1.1,        {-0.2, 0.7},  {-0.2, -0.7}, -1.7,        {-0.6, 1.9},  {-0.6, -1.9},
        -2.3,      {-1.3, 0.4}, {-1.3, -0.4}, -2.9,         {-0.9, 2.8}, {-0.9, -2.8}, -3.4,
        {-2, 1.1}, {-2, -1.1},  -4.2,         -4.7,         -5.1,        -6.0};
    std::vector<std::complex<double>> c{1.0};
    for (auto r : poles) {
        std::vector<std::complex<double>> next(c.size() + 1);
        for (std::size_t k = 0; k < c.size(); ++k) {
            next[k + 1] += c[k];
            next[k] -= r * c[k];
        }
        c = next;
    }
    State s;
    init_start_values(s);
    set_default_colours(s);
    for (int i = 0; i <= 20; ++i)
        s.KTCOEF.F(i) = static_cast<Real>(c[static_cast<std::size_t>(i)].real());
    s.KTCOEF.B(0) = 1;
    s.KTCOEF.C(1) = 1;
    s.BNDTAB.n = 20;
    s.BNDTAB.m = 1;
    s.PLOT.K = 1;
    s.PLOT.T = 1;
    return s;
}

constexpr Real STEP = 0.01f;  // a cursor step's change of K

void BM_LivePointOrder20(benchmark::State& state) {
    const State s = order20();
    const live::Point first = live::at(s.KTCOEF, 20, 1, 1, 1, nullptr);
    int i = 0;
    for (auto _ : state) {
        const Real K = 1 + STEP * static_cast<Real>(++i % 2);
        const live::Point p = live::at(s.KTCOEF, 20, 1, K, 1, &first.grid);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_LivePointOrder20)->Unit(benchmark::kMicrosecond);

void BM_LiveCursorStepOrder20(benchmark::State& state) {
    State s = order20();
    Silent drv;
    platform::Display d(drv);
    d.register_fonts("*.FON");
    d.set_video_mode(platform::VideoMode::VGA);
    d.set_font("COURIER h10 w8 f");
    const regplot::Look look = regplot::look_of(s);
    regplot::LiveView v;
    v.toggle();
    v.draw(d, s, look, PlotRect{}, 480);
    int i = 0;
    for (auto _ : state) {
        s.PLOT.K = 1 + STEP * static_cast<Real>(++i % 2);
        v.update(d, s, look);
        d.show();
    }
    if (v.point()->verdict != live::Verdict::Stable) state.SkipWithError("not a stable point");
}
BENCHMARK(BM_LiveCursorStepOrder20)->Unit(benchmark::kMicrosecond);

}  // namespace
