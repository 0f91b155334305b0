// G14.8 writing and reading, the commonest number form of screens and files.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/format.hpp"

namespace {

// A spread of magnitudes and signs, half of them floats widened.
std::vector<double> values() {
    std::vector<double> v;
    // The fixed seed gives the same values in each run, so timings can be compared. It must not be
    // zero, or the xorshift steps would stay at zero.
    uint64_t s = 88172645463325252ULL;
    for (int i = 0; i < 4096; ++i) {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        // The upper 53 bits give u from 0 up to but not including 1, so sizes run from 1e-12 to
        // just under 1e12; u = 0.5 gives 1. The sign uses the lowest bit, which u has dropped.
        const double u = static_cast<double>(s >> 11) * 0x1p-53;
        double x = std::pow(10.0, 24.0 * u - 12.0) * ((s & 1) ? -1 : 1);
        if (i % 2) x = static_cast<float>(x);
        v.push_back(x);
    }
    return v;
}

void WriteG14_8(benchmark::State& state) {
    const auto v = values();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index over the 4096 values; it works only while their count is a
        // power of two.
        std::string s = dplane::fmt::G(v[i++ & 4095], 14, 8);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WriteG14_8);

void ReadG14_8(benchmark::State& state) {
    // The texts are made before the timed loop, so formatting does not count.
    std::vector<std::string> fields;
    for (double x : values()) fields.push_back(dplane::fmt::G(x, 14, 8));
    size_t i = 0;
    for (auto _ : state) {
        float f = 0;
        benchmark::DoNotOptimize(dplane::fmt::read_real(fields[i++ & 4095], f));
        benchmark::DoNotOptimize(f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadG14_8);

void ReadG14_8Double(benchmark::State& state) {
    std::vector<std::string> fields;
    for (double x : values()) fields.push_back(dplane::fmt::G(x, 14, 8));
    size_t i = 0;
    for (auto _ : state) {
        double d = 0;
        benchmark::DoNotOptimize(dplane::fmt::read_real(fields[i++ & 4095], d));
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadG14_8Double);

}  // namespace
