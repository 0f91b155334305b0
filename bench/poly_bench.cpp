/*
 * Times the polynomial root finders: POLRT in double, POLRTS in float and roots::find. The inputs
 * are multiplied out from chosen roots or factors before the timed loop, so only the solving is
 * measured. Degrees 10 and 20 have distinct, stable roots, while the degree 8 case repeats a
 * single root. Coefficients run from the constant term upwards throughout.
 */
#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "numeric/poly.hpp"
#include "numeric/roots.hpp"

using namespace dplane;

namespace {

// Ascending coefficients of prod (s - z); a complex z stands for its pair.
std::vector<double> from_roots(const std::vector<std::complex<double>>& roots) {
    std::vector<double> c{1.0};
    for (auto z : roots) {
        // A pair z, conj z gives s^2 - 2 Re(z) s + |z|^2, and std::norm is already the squared
        // modulus: {-1, 1} becomes {2, 2, 1}. List only one root of a pair, or it is counted
        // twice.
        std::vector<double> f = z.imag() == 0 ? std::vector<double>{-z.real(), 1}
                                              : std::vector<double>{std::norm(z), -2 * z.real(), 1};
        // Degrees add, so the sizes add less one: {0.5, 1} times {2, 2, 1} gives {1, 3, 2.5, 1}.
        std::vector<double> n(c.size() + f.size() - 1, 0.0);
        for (std::size_t i = 0; i < c.size(); ++i)
            for (std::size_t j = 0; j < f.size(); ++j) n[i + j] += c[i] * f[j];
        c = n;
    }
    return c;
}

// Stable poles of a typical closed loop: real ones and lightly damped pairs.
std::vector<double> degree10() {
    return from_roots({-0.5, {-1, 1}, {-2, 0.5}, -1.5, {-0.2, 3}, -3.0, -4.0});
}

std::vector<double> degree20() {
    // Six real roots and seven pairs make 6 + 14 = 20; the first seven entries are those of
    // degree10.
    return from_roots({-0.5,
                       {-1, 1},
                       {-2, 0.5},
                       -1.5,
                       {-0.2, 3},
                       -3.0,
                       -4.0,
                       {-0.7, 0.4},
                       {-5, 2},
                       -6.0,
                       {-0.1, 1.5},
                       -8.0,
                       {-2.5, 4}});
}

template <class T>
void solve(benchmark::State& st, const std::vector<double>& coeffs) {
    // The conversion to T happens here, so the float runs solve rounded coefficients.
    std::vector<T> c(coeffs.begin(), coeffs.end()), wk(c.size()), re(c.size()), im(c.size());
    const int M = static_cast<int>(c.size()) - 1;
    int err = 0;
    for (auto _ : st) {
        if constexpr (std::is_same_v<T, double>)
            POLRT(c.data(), wk.data(), M, re.data(), im.data(), err);
        else
            POLRTS(c.data(), wk.data(), M, re.data(), im.data(), err);
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
    }
    // Each pass solves the same input and overwrites err, so checking after the loop keeps the
    // test out of the timing.
    if (err != 0) st.SkipWithError("root finder failed");
}

void BM_PolrtDegree10(benchmark::State& st) {
    solve<double>(st, degree10());
}
void BM_PolrtDegree20(benchmark::State& st) {
    solve<double>(st, degree20());
}
void BM_PolrtsDegree10(benchmark::State& st) {
    solve<float>(st, degree10());
}

}  // namespace

BENCHMARK(BM_PolrtDegree10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PolrtDegree20)->Unit(benchmark::kMicrosecond);  // target: under 100 us
BENCHMARK(BM_PolrtsDegree10)->Unit(benchmark::kMicrosecond);

namespace {

// The fallback: a multiple pole the Newton finder cannot solve.
void BM_FindMultipleDegree8(benchmark::State& st) {
    std::vector<double> c{1.0};
    for (int k = 0; k < 8; ++k) {
        std::vector<double> n(c.size() + 1, 0.0);
        for (std::size_t i = 0; i < c.size(); ++i) {
            // Multiplies by (s + 1): each coefficient stays at its power and is also added one
            // higher. Two passes give {1, 2, 1}, eight give 1, 8, 28, 56, 70 and back down, all
            // exact in double, so rounding doesn't split the eightfold root at -1.
            n[i] += c[i];
            n[i + 1] += c[i];
        }
        c = n;
    }
    std::vector<double> re(8), im(8);
    for (auto _ : st) {
        const roots::Found f = roots::find(c.data(), 8, re.data(), im.data());
        benchmark::DoNotOptimize(f);
    }
}

// Solves the same polynomial as BM_PolrtDegree20, so the two times compare directly.
void BM_FindDegree20(benchmark::State& st) {
    const std::vector<double> c = degree20();
    std::vector<double> re(20), im(20);
    for (auto _ : st) {
        const roots::Found f = roots::find(c.data(), 20, re.data(), im.data());
        benchmark::DoNotOptimize(f);
    }
}

}  // namespace

BENCHMARK(BM_FindMultipleDegree8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindDegree20)->Unit(benchmark::kMicrosecond);
