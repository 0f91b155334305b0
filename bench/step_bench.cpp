// The step response of an order-20 system: poles, residues, the default
// interval and the 101 values, as the study computes them on entry; and the
// quality figures of its closed loop.
#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "modelling/step_core.hpp"
#include "modelling/step_metrics.hpp"

using namespace dplane;

namespace {

// D(s) of twenty distinct poles: ten real, five complex pairs.
WorkCopy order20() {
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
    WorkCopy w;
    w.n = 20;
    w.m = 2;
    for (int i = 0; i <= 20; ++i) w.a(i) = c[static_cast<std::size_t>(i)].real();
    w.b(0) = 10;
    w.b(1) = 3;
    w.b(2) = 1;
    return w;
}

void BM_StepOrder20(benchmark::State& state) {
    const WorkCopy w = order20();
    ROOTS_t roots;
    CHARPT_t ch;
    for (auto _ : state) {
        const step::Response r = step::analyse(w, roots);
        step::values(r, step::default_grid(r), ch);
        benchmark::DoNotOptimize(ch);
        if (r.status != step::Status::Ok) state.SkipWithError("the poles were refused");
    }
}
BENCHMARK(BM_StepOrder20)->Unit(benchmark::kMicrosecond);

// The F8 figures of the same system's closed loop: final value, overshoot,
// peak, rise and settling times.
void BM_MetricsOrder20(benchmark::State& state) {
    WorkCopy w = order20();
    toggle_loop(w);
    ROOTS_t roots;
    const step::Response r = step::analyse(w, roots);
    if (r.status != step::Status::Ok) state.SkipWithError("the poles were refused");
    for (auto _ : state) {
        const step::Metrics m = step::metrics(r);
        benchmark::DoNotOptimize(m);
        if (m.status != step::MetricsStatus::Ok) state.SkipWithError("no figures");
    }
}
BENCHMARK(BM_MetricsOrder20)->Unit(benchmark::kMicrosecond);

}  // namespace
