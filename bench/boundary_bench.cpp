#include <benchmark/benchmark.h>

#include <vector>

#include "dpart/boundary.hpp"
#include "model/state.hpp"

using namespace dplane;

namespace {

// n = 20 with break frequencies 0.5, 1, 1.5 and 2: the even part in K is
// (x - 0.25)(x - 1)(x - 2.25)(x - 4) times six factors (x + r), the odd part in T a constant.
State order20() {
    std::vector<double> ek{1.0};
    for (double r : {0.25, 1.0, 2.25, 4.0, -0.5, -1.5, -2.5, -3.5, -4.5, -5.5}) {
        std::vector<double> next(ek.size() + 1, 0.0);
        for (std::size_t k = 0; k < ek.size(); ++k) {
            next[k] -= r * ek[k];
            next[k + 1] += ek[k];
        }
        ek = next;
    }
    State s;
    for (std::size_t e = 0; e < ek.size(); ++e)
        s.KTCOEF.D(static_cast<int>(2 * e)) = static_cast<Real>(e % 2 ? -ek[e] : ek[e]);
    s.KTCOEF.E(1) = 1;
    for (int i = 0; i <= 20; ++i) s.KTCOEF.F(i) = 0.5f + 0.01f * static_cast<Real>(i);
    s.BNDTAB.n = 20;
    s.BNDTAB.m = 0;
    return s;
}

void BM_BoundaryOrder20(benchmark::State& st) {
    State s = order20();
    for (auto _ : st) {
        int rc = compute_boundary(s);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(s.BNDTAB.K(1));
    }
    st.counters["rc"] = compute_boundary(s);
    st.counters["breaks"] = s.BRKPTS.NBP;
    st.counters["points"] = s.BNDTAB.NPTS1 - 1;
}
BENCHMARK(BM_BoundaryOrder20)->Unit(benchmark::kMicrosecond);

}  // namespace
