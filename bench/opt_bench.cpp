// A run's worth of quality estimates with their progress rows: 300
// evaluations for a tenth-order system on the headless driver, the table's
// window scrolling as on the run screen.
#include <benchmark/benchmark.h>

#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "region/optmode.hpp"

namespace {

// K / ((s + 1)^10 + T s - s): stable about (1, 1).
dplane::State tenth_order() {
    dplane::State s;
    dplane::init_start_values(s);
    dplane::set_default_colours(s);
    constexpr int binomial[11] = {1, 10, 45, 120, 210, 252, 210, 120, 45, 10, 1};
    s.BNDTAB.n = 10;
    s.BNDTAB.m = 0;
    for (int i = 0; i <= 10; ++i) s.KTCOEF.F(i) = static_cast<float>(binomial[i]);
    s.KTCOEF.F(1) -= 1;
    s.KTCOEF.E(1) = 1;
    s.KTCOEF.B(0) = 1;
    s.KTWIN = {10, -10, 10, -10, 1, 1};
    s.OPTSET.KIND = 2;
    s.OPTSET.STFLAG = 1;
    return s;
}

void BM_Qualest300(benchmark::State& st) {
    dplane::State s = tenth_order();
    dplane::platform::HeadlessDriver drv;
    dplane::platform::Display d(drv);
    d.set_text_window(6, 13, 21, 68);
    for (auto _ : st) {
        s.OPTSET.NEVAL = 0;
        double sum = 0;
        for (int k = 0; k < 300; ++k) {
            int32_t stop = 2;
            sum += dplane::QUALEST(d, s, s.MAIN.MENUCOL, 0.5 + k * 1e-4, 1.0 - k * 1e-4, stop);
        }
        benchmark::DoNotOptimize(sum);
        // Stable points inside the limits, mostly the static-error term.
        st.counters["mean_I"] = sum / 300;
    }
}
BENCHMARK(BM_Qualest300)->Unit(benchmark::kMillisecond);

}  // namespace
