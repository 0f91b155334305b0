// The pole panel's update per cursor step and a root locus, both at order 20.
#include <benchmark/benchmark.h>

#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "region/plot.hpp"
#include "region/plot_poles.hpp"
#include "region/poles_core.hpp"
#include "region/shift_core.hpp"

namespace {

using namespace dplane;

// Q = (Ts + 1)(s + 1)^19 + K.
void lag20(State& s) {
    init_start_values(s);
    set_default_colours(s);
    s.KTCOEF.B(0) = 1;
    // Runs through C(19, i) as 1, 19, 171 and so on. Multiplying before dividing keeps each step a
    // whole number, so nothing is rounded.
    double binom = 1;
    for (int i = 0; i < 20; ++i) {
        s.KTCOEF.F(i) = static_cast<Real>(binom);
        // The same coefficient goes one power higher here, because the T part of (Ts + 1)(s +
        // 1)^19 is s(s + 1)^19; F holds the part free of T.
        s.KTCOEF.E(i + 1) = static_cast<Real>(binom);
        binom = binom * (19 - i) / (i + 1);
    }
    s.BNDTAB.n = 20;
    s.BNDTAB.m = 0;
    s.KTWIN.Kmin = -1;
    s.KTWIN.Kmax = 5;
    s.KTWIN.Tmin = 0;
    s.KTWIN.Tmax = 4;
}

// One step: the poles at the new point found and the panel drawn.
void BM_PanelStep(benchmark::State& st) {
    State s;
    lag20(s);
    platform::HeadlessDriver drv;
    platform::Display d(drv);
    d.register_fonts("*.FON");
    d.set_video_mode(platform::VideoMode::VGA);
    d.set_font("COURIER h10 w8 f");
    const regplot::Look look = regplot::look_of(s);
    regplot::PolePanel panel;
    panel.toggle();
    const PlotRect r{76, 608, 5, 445};
    int k = 0;
    for (auto _ : st) {
        // K walks from 0.50 to 2.49 in steps of 0.01 and then starts over, so successive
        // iterations never ask for the same point.
        s.PLOT.K = 0.5f + 0.01f * static_cast<Real>(k++ % 200);
        s.PLOT.T = 1.5f;
        panel.draw(d, s, look, r);
        benchmark::DoNotOptimize(panel.poles().data());
    }
}
BENCHMARK(BM_PanelStep)->Unit(benchmark::kMicrosecond);

void BM_Locus500(benchmark::State& st) {
    State s;
    lag20(s);
    // Built once ahead of the loop, so the timing covers the locus alone.
    const KtPoly q = kt_poly(s.KTCOEF, 20, 0);
    for (auto _ : st) {
        const Locus l = root_locus(q, LocusParam::K, 1.5, -1, 5, 500);
        benchmark::DoNotOptimize(l.z.data());
        st.counters["fresh"] = l.fresh;
    }
}
BENCHMARK(BM_Locus500)->Unit(benchmark::kMillisecond);

void BM_LocusT500(benchmark::State& st) {
    State s;
    lag20(s);
    const KtPoly q = kt_poly(s.KTCOEF, 20, 0);
    for (auto _ : st) {
        // K is held at 2 while T sweeps the window's 0..4. At T = 0 the s^20 term vanishes and the
        // degree drops to 19, a case the K sweep at T = 1.5 doesn't meet.
        const Locus l = root_locus(q, LocusParam::T, 2.0, 0, 4, 500);
        benchmark::DoNotOptimize(l.z.data());
        st.counters["fresh"] = l.fresh;
    }
}
BENCHMARK(BM_LocusT500)->Unit(benchmark::kMillisecond);

}  // namespace
