// The frequency characteristics' computation: 101 points of a 20th order,
// with its roots found first as a visit does, and the sweep alone.
#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "modelling/freq_core.hpp"

using namespace dplane;

namespace {

// Ascending coefficients of prod (s - z); a complex z stands for its pair.
std::vector<double> from_roots(const std::vector<std::complex<double>>& roots) {
    // Multiplies one factor per root into the constant 1. A real z gives s - z; a complex one
    // gives the real quadratic of the pair, with std::norm as the squared magnitude: {-1, 1}
    // becomes 2 + 2s + s^2. List just one root of each pair, or it is counted twice.
    std::vector<double> c{1.0};
    for (auto z : roots) {
        std::vector<double> f = z.imag() == 0 ? std::vector<double>{-z.real(), 1}
                                              : std::vector<double>{std::norm(z), -2 * z.real(), 1};
        std::vector<double> n(c.size() + f.size() - 1, 0.0);
        // Polynomial product: the terms of powers i and j add to power i + j, which keeps the
        // ascending order.
        for (std::size_t i = 0; i < c.size(); ++i)
            for (std::size_t j = 0; j < f.size(); ++j) n[i + j] += c[i] * f[j];
        c = n;
    }
    return c;
}

// Stable poles of a typical closed loop, a numerator of order m.
WorkCopy order20(int m) {
    const std::vector<double> den = from_roots({-0.5,
                                                {-1, 1},
                                                {-2, 0.5},
                                                -1.5,
                                                {-0.2, 3},
                                                -3.0,
                                                -4.0,
                                                {-0.7, 0.4},
                                                {-5, 2},
                                                -6.0,
                                                {-0.3, 6},
                                                -8.0,
                                                {-1.2, 1.7},
                                                -10.0});
    const std::vector<double> num = from_roots(
        {{-0.4, 0.3}, -2.5, {-1.1, 2.2}, -7.0, {-0.6, 4.5}, -9.0, {-3, 1}, -12.0, {-2, 5}});
    Coefs a, b;
    for (std::size_t i = 0; i < den.size(); ++i) a(static_cast<int>(i)) = static_cast<Real>(den[i]);
    for (int i = 0; i <= m; ++i) b(i) = static_cast<Real>(num[static_cast<std::size_t>(i)]);
    return make_work(a, b, 20, m);
}

void BM_Freq101Points(benchmark::State& st) {
    const WorkCopy w = order20(static_cast<int>(st.range(0)));
    // The range is worked out once, from an empty root set, and stays outside the timing.
    const ROOTS_t none;
    const freq::Range r = freq::default_range(w, none, freq::Kind::Logarithmic);
    for (auto _ : st) {
        // Fresh objects in each pass keep roots found in one pass from being carried into the
        // next, so the root finding stays in the measured time.
        ROOTS_t roots;
        CHARPT_t ch;
        benchmark::DoNotOptimize(freq::compute(w, r, freq::Kind::Logarithmic, roots, ch));
        // Makes the compiler treat the results in memory as used, so it cannot drop the work that
        // wrote them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Freq101Points)->Arg(0)->Arg(15)->Unit(benchmark::kMicrosecond);

void BM_FreqSweepOnly(benchmark::State& st) {
    const WorkCopy w = order20(static_cast<int>(st.range(0)));
    ROOTS_t roots;
    CHARPT_t ch;
    // roots is still empty here, so the range is the same as in BM_Freq101Points and the two
    // timings cover the same points.
    const freq::Range r = freq::default_range(w, roots, freq::Kind::Logarithmic);
    // Runs once untimed to fill roots, which the sweep takes as input. The loop then reuses them,
    // so the gap to BM_Freq101Points at the same argument shows the cost outside the sweep.
    freq::compute(w, r, freq::Kind::Logarithmic, roots, ch);
    for (auto _ : st) {
        freq::sweep(w, r, freq::Kind::Logarithmic, roots, ch);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FreqSweepOnly)->Arg(0)->Arg(15)->Unit(benchmark::kMicrosecond);

}  // namespace
