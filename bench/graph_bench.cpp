// The graph of a characteristic at 640 x 480: the amplitude and phase of 101
// points on two scales, from the mode switch to the key and back to text,
// on a driver that hands out the key and shows nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "model/state.hpp"
#include "modelling/graph.hpp"
#include "platform/display.hpp"

using namespace dplane;

namespace {

class OneKey : public platform::Driver {
  public:
    void show(const platform::Frame&) override {}
    bool poll(KeyEvent& ev) override {
        ev = {key::ESC, asc::ESC};
        return true;
    }
    void wait(int) override {}
    platform::TimeOfDay now() override { return {12, 0, 0, 0}; }
};

void BM_GraphTwoCurves(benchmark::State& state) {
    State s;
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = 1;
    std::vector<Real> lw, lm, fi;
    for (int i = 0; i <= 100; ++i) {
        const double l = -2 + 0.04 * i, w = std::pow(10.0, l);
        lw.push_back(static_cast<Real>(l));
        lm.push_back(static_cast<Real>(20 - 20 * std::log10(w * std::sqrt(1 + 4 * w * w))));
        fi.push_back(static_cast<Real>(-90 - std::atan(2 * w) * 57.29577951308232));
    }
    OneKey drv;
    platform::Display d(drv);
    d.register_fonts("*.FON");
    for (auto _ : state)
        GRAPH(d, s, 101, lw, lm, fi, GraphLayout::TwoCurves, GraphKind::Frequency,
              "                     ЛАЧХ и ЛФЧХ", "lg(w)", " Lm(w)", " FI(w)");
}
BENCHMARK(BM_GraphTwoCurves)->Unit(benchmark::kMillisecond);

}  // namespace
