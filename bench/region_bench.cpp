// The region plot at 640 x 480: a full redraw with twenty stable regions
// filled, one cursor step (the cross put twice by XOR and the readouts
// written again), and the labelling of the regions of a full plot, alone and
// in a redraw with the labels on. The screen runs through its own keys, on a
// driver that hands out keys and shows nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "dpart/boundary.hpp"
#include "dpart/modes.hpp"
#include "model/ktform.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "region/labels_core.hpp"
#include "region/plot.hpp"
#include "region/plot_core.hpp"
#include "region/trace_core.hpp"
#include "region/verdict_core.hpp"
#include "ui/kit.hpp"

using namespace dplane;

namespace {

class Keys : public platform::Driver {
  public:
    explicit Keys(std::vector<KeyEvent> keys) : keys_(std::move(keys)) {}
    void show(const platform::Frame&) override {}
    bool poll(KeyEvent& ev) override {
        if (next_ >= keys_.size()) return false;
        ev = keys_[next_++];
        return true;
    }
    void wait(int) override {}
    platform::TimeOfDay now() override { return {12, 0, 0, 0}; }
    bool input_closed() const override { return next_ >= keys_.size(); }

  private:
    std::vector<KeyEvent> keys_;
    std::size_t next_ = 0;
};

// F5 opens nothing, so that it is a full redraw alone.
class NoModes : public ModeCalls {
  public:
    void region_plot(platform::Display&, State&, DLGCOL_t&, FixedText<80>&, PlotFrom) override {}
    void model(platform::Display&, State&, const PlainSystem&) override {}
};

// Q = s + 1, stable everywhere, with a boundary of 21 vertical strokes over
// the window 0..22 x 0..1 and the 20 strips right of the first stroke found
// stable: a view kept from an earlier visit from the table.
State twenty_regions() {
    State s;
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = 1;
    s.KTCOEF.F(1) = 1;
    s.KTCOEF.F(0) = 1;
    s.BNDTAB.n = 1;
    char_poly(s.KTCOEF, 1, 0, s.CHPOLY);
    int i = 0;
    for (int k = 1; k <= 21; ++k) {
        const double sign = k % 2 ? 1 : -1;
        for (Real T : {0.0f, 1.0f}) {
            ++i;
            s.BNDTAB.K(i) = static_cast<Real>(k);
            s.BNDTAB.T(i) = T;
            s.BNDTAB.JAC(i) = sign;
        }
    }
    s.BNDTAB.NPTS1 = i + 1;
    s.KTWIN.Kmin = s.KTWIN.Tmin = 0;
    s.KTWIN.Kmax = 22;
    s.KTWIN.Tmax = 1;
    s.PLOTFL.w(2) = 1;
    s.PLOT.K = 0.5f;
    s.PLOT.T = 0.5f;
    for (int k = 1; k <= MAXSTAB; ++k) {
        s.PLOT.STABPT.K(k) = static_cast<Real>(k) + 0.5f;
        s.PLOT.STABPT.T(k) = 0.5f;
    }
    s.PLOT.STABPT.N = MAXSTAB;
    s.PLOT.filled = true;
    return s;
}

// W(s) = K / (s (Ts + 1)(s + 1)) as the D-partition computes it: a boundary
// of 51 points, the singular lines K = 0 and T = 0 on the edge of its
// window, five regions of one, none and two roots; opened from the results
// menu, the window the boundary's own.
State textbook() {
    State s;
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = 1;
    s.KTCOEF.B(0) = 1;
    s.KTCOEF.E(3) = 1;
    s.KTCOEF.E(2) = 1;
    s.KTCOEF.F(2) = 1;
    s.KTCOEF.F(1) = 1;
    s.BNDTAB.n = 3;
    s.BNDTAB.m = 0;
    compute_boundary(s);
    // Made dense where the boundary bends, 1000 points in all, and seen
    // with the singular lines inside.
    compute_range(s, 1, 0.3f, 3.0f, 999);
    s.BNDTAB.NPTS1 = 1001;
    s.KTWIN.Kmin = -2;
    s.KTWIN.Kmax = 5;
    s.KTWIN.Tmin = -1;
    s.KTWIN.Tmax = 5;
    s.PLOTFL.w(2) = 1;
    return s;
}

// W(s) = K / ((Ts + 1)(s + 1)^(n - 1)), n = 3 or 20, in the window K -1..9,
// T 0..2 at 640 x 480 (T = 0 is the bottom row, where the order drops).
State lag_chain(int n) {
    State s;
    init_start_values(s);
    s.VIDEO = 1;
    s.KTCOEF.B(0) = 1;
    double binom = 1;  // C(n - 1, i)
    for (int i = 0; i < n; ++i) {
        s.KTCOEF.F(i) = static_cast<Real>(binom);
        s.KTCOEF.E(i + 1) = static_cast<Real>(binom);
        binom = binom * (n - 1 - i) / (i + 1);
    }
    s.BNDTAB.n = n;
    s.BNDTAB.m = 0;
    s.KTWIN.Kmin = -1;
    s.KTWIN.Kmax = 9;
    s.KTWIN.Tmin = 0;
    s.KTWIN.Tmax = 2;
    set_scale(s.PLOT, s.KTWIN, PlotRect{});
    return s;
}

// One visit of the plot with `n` presses of `key` (after `first`), then
// Esc: the time per key, the visit's own set-up spread over them.
void visit(benchmark::State& st, KeyEvent key, State (*make)() = twenty_regions,
           std::vector<KeyEvent> first = {}) {
    const auto n = static_cast<std::size_t>(st.range(0));
    std::vector<KeyEvent> keys = std::move(first);
    keys.insert(keys.end(), n, key);
    keys.push_back({key::ESC, asc::ESC});
    State s = make();
    NoModes modes;
    for (auto _ : st) {
        Keys drv(keys);
        platform::Display d(drv);
        d.register_fonts("*.FON");
        REGPLOT(d, s, s.MAIN.MENUCOL, s.MAIN.FNAME, PlotFrom::Table, modes);
        benchmark::DoNotOptimize(s.PLOT.x);
    }
    st.counters["per_key"] =
        benchmark::Counter(static_cast<double>(n) * double(st.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// F5 with nothing behind it: the mode set, the frame, the grid and labels,
// the boundary, the twenty fills, the cursor and the status bar.
static void BM_PlotFullRedraw(benchmark::State& st) {
    visit(st, {key::F5, asc::NONE});
}
BENCHMARK(BM_PlotFullRedraw)->Arg(50)->Unit(benchmark::kMillisecond);

// Right: the cross erased and drawn again by XOR, K and T from the pixel,
// the readouts written again.
static void BM_PlotCursorStep(benchmark::State& st) {
    visit(st, {key::RIGHT, asc::NONE});
}
BENCHMARK(BM_PlotCursorStep)->Arg(5000)->Unit(benchmark::kMillisecond);

// The labels of a full plot in mode 1: the walls put down, the regions and
// their distances found, a point chosen and its roots counted in each.
static void BM_RegionLabels(benchmark::State& st) {
    State s = st.range(0) ? textbook() : twenty_regions();
    LabelLayout l;
    l.rect = PlotRect{};
    std::size_t labels = 0;
    for (auto _ : st) {
        const std::vector<RegionLabel> r = region_labels(s, l);
        labels = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    st.counters["labels"] = static_cast<double>(labels);
}
// 0: the twenty-two strips, too narrow for a label each; 1: the computed
// boundary of a third-order system.
BENCHMARK(BM_RegionLabels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// F5 with the labels on: every redraw sets the view up again, so finds the
// labels again and draws them.
static void BM_PlotRedrawWithLabels(benchmark::State& st) {
    visit(st, {key::F5, asc::NONE}, textbook, {{key::F8, asc::NONE}});
}
BENCHMARK(BM_PlotRedrawWithLabels)->Arg(20)->Unit(benchmark::kMillisecond);

namespace {

// An order-20 system: Q = (s + 1)^20 with K on the free term and T on s,
// its boundary computed; opened from the results menu, its own window.
State order_twenty() {
    State s;
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = 1;
    double c = 1;  // binomial coefficients of (s + 1)^20
    for (int i = 0; i <= 20; ++i) {
        s.KTCOEF.F(i) = static_cast<Real>(c);
        c = c * (20 - i) / (i + 1);
    }
    s.KTCOEF.D(0) = 1;
    s.KTCOEF.E(1) = 1;
    s.BNDTAB.n = 20;
    s.BNDTAB.m = 0;
    compute_boundary(s);
    bounding_window(s.BNDTAB, s.KTWIN);
    s.PLOTFL.w(2) = 1;
    return s;
}

}  // namespace

// The boundary traced for the window of an order-20 system.
static void BM_TraceOrder20(benchmark::State& st) {
    const State s = order_twenty();
    std::size_t n = 0;
    for (auto _ : st) {
        const std::vector<TracePoint> t = trace_boundary(s.CHPOLY, 20, s.KTWIN, PlotRect{});
        n = t.size();
        benchmark::DoNotOptimize(t.data());
    }
    st.counters["vertices"] = static_cast<double>(n);
}
BENCHMARK(BM_TraceOrder20)->Unit(benchmark::kMillisecond);

// F5 on the plot of the order-20 system: a full redraw, the trace included.
static void BM_PlotFullRedrawOrder20(benchmark::State& st) {
    visit(st, {key::F5, asc::NONE}, order_twenty);
}
BENCHMARK(BM_PlotFullRedrawOrder20)->Arg(20)->Unit(benchmark::kMillisecond);
// The verdict of every pixel of the 533 x 441 rectangle: the Routh array of
// the closed loop at each pixel's K and T.
static void BM_RootMap(benchmark::State& st) {
    const State s = lag_chain(static_cast<int>(st.range(0)));
    std::size_t stable = 0;
    for (auto _ : st) {
        const RootMap map = root_map(s, PlotRect{});
        stable = static_cast<std::size_t>(std::count(map.roots.begin(), map.roots.end(), 0));
        benchmark::DoNotOptimize(map.roots.data());
    }
    st.counters["stable_px"] = static_cast<double>(stable);
    st.counters["per_px"] =
        benchmark::Counter(static_cast<double>(PlotRect{}.xr - PlotRect{}.xl + 1) *
                               (PlotRect{}.yb - PlotRect{}.yt + 1) * double(st.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RootMap)->Arg(3)->Arg(20)->Unit(benchmark::kMillisecond);

// The fill of all the stored stable points over a map made once: the
// twenty strips, each grown from its point.
static void BM_StableFill(benchmark::State& st) {
    State s = twenty_regions();
    set_scale(s.PLOT, s.KTWIN, PlotRect{});
    const RootMap map = root_map(s, PlotRect{});
    for (auto _ : st) {
        const PixelMask mask = stable_fill(map, s.PLOT.STABPT);
        benchmark::DoNotOptimize(mask.data());
    }
}
BENCHMARK(BM_StableFill)->Unit(benchmark::kMillisecond);
