#include <benchmark/benchmark.h>

#include "modelling/closing.hpp"
#include "modelling/errcoef_core.hpp"

using namespace dplane;

namespace {

// A closed loop of order 20 with m = 19: the largest Фe the screens take.
WorkCopy order20() {
    Coefs den, num;
    for (int i = 0; i <= 20; ++i) den(i) = static_cast<Real>(1 + (i * 7) % 11);
    for (int i = 0; i <= 19; ++i) num(i) = static_cast<Real>((i * 5) % 9) - 4.0f;
    WorkCopy w = make_work(den, num, 20, 19);
    toggle_loop(w);
    return w;
}

// Фe and its 21 coefficients, as the Enter on the first screen computes them.
void series(benchmark::State& st) {
    const WorkCopy w = order20();
    for (auto _ : st) {
        const ErrorSeries s = error_series(error_tf(w));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(series);

// The records of one save, with their 63 formatted numbers.
void records(benchmark::State& st) {
    const ErrorTf f = error_tf(order20());
    const ErrorSeries s = error_series(f);
    for (auto _ : st) {
        auto r = errcoef_records(f, s);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(records);

}  // namespace
