#include <benchmark/benchmark.h>

#include "modelling/mikh_core.hpp"

using namespace dplane;

namespace {

// C(s) = (s + 1)^n: every root of X and Y real and simple.
WorkCopy binomial(int n) {
    WorkCopy w;
    w.n = n;
    w.m = 0;
    w.a(0) = 1;
    for (int k = 1; k <= n; ++k)
        for (int i = k; i >= 1; --i) w.a(i) += w.a(i - 1);
    w.b(0) = 1;
    return w;
}

// What the study computes on entry: C(s), the roots of X and Y, the curve.
void BM_MikhEntry(benchmark::State& st) {
    const WorkCopy w = binomial(static_cast<int>(st.range(0)));
    ROOTS_t r;
    CHARPT_t ch;
    for (auto _ : st) {
        const MikhPoly p = mikh_poly(w, MikhLoop::Closed);
        mikh_curve(p, mikh_roots(p, r), ch);
        benchmark::DoNotOptimize(ch);
    }
}
BENCHMARK(BM_MikhEntry)->Arg(6)->Arg(20);

// One save's records, as many lines of formatted numbers as the study writes.
void BM_MikhRecords(benchmark::State& st) {
    const MikhPoly p = mikh_poly(binomial(20), MikhLoop::Closed);
    ROOTS_t r;
    CHARPT_t ch;
    mikh_curve(p, mikh_roots(p, r), ch);
    for (auto _ : st) benchmark::DoNotOptimize(mikh_records(r, ch));
}
BENCHMARK(BM_MikhRecords);

}  // namespace
