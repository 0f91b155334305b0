// The region labels of the plot: the walls against the pixels the plot
// draws, the regions and their label points, the root counts against the
// Routh array, and F8 on the headless screen in every video mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "dpart/boundary.hpp"
#include "dpart/modes.hpp"
#include "kt_examples.hpp"
#include "model/ktform.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "region/labels_core.hpp"
#include "region/plot.hpp"
#include "region/plot_core.hpp"
#include "region/plot_labels.hpp"
#include "region_script.hpp"
#include "ui/kit.hpp"
#include "verdict_oracle.hpp"

using namespace dplane;
using namespace dplane::testing_region;

namespace {

constexpr int W = 640;
constexpr PlotRect VGA_RECT{76, 608, 5, 445};
constexpr int CURVE = 2, BG = 15, GRID = 0;  // the default graph colours

// Labels in the 8 x 10 font of the plot at 640 x 480, nothing kept clear.
LabelLayout vga_layout() {
    LabelLayout l;
    l.rect = VGA_RECT;
    return l;
}

// --- systems -----------------------------------------------------------

// Q = T s^3 + (T + 1) s^2 + s + K, its boundary K = 1 + 1/T made dense where
// a window of a few units shows it; the view kept with the given window.
State textbook(Real Kmin, Real Kmax, Real Tmin, Real Tmax) {
    State s = testing_kt::textbook();
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = 1;
    EXPECT_EQ(compute_boundary(s), BND_OK);
    compute_range(s, 1, 0.3f, 3.0f, 999);
    s.BNDTAB.NPTS1 = 1001;
    s.KTWIN.Kmin = Kmin;
    s.KTWIN.Kmax = Kmax;
    s.KTWIN.Tmin = Tmin;
    s.KTWIN.Tmax = Tmax;
    s.PLOTFL.w(2) = 1;
    s.PLOT.K = Kmax;  // the cursor in the top-right corner, off the labels
    s.PLOT.T = Tmax;
    return s;
}

// Q = s^3 + (K - T) s^2 + T s + 1: the boundary K = T + 1/T, and the
// singular line K = T of the s^2 row, across which the count stays 2.
State split(Real Kmin, Real Kmax, Real Tmin, Real Tmax) {
    State s;
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = 1;
    s.KTCOEF.D(2) = 1;
    s.KTCOEF.E(2) = -1;
    s.KTCOEF.E(1) = 1;
    s.KTCOEF.F(3) = 1;
    s.KTCOEF.F(0) = 1;
    s.BNDTAB.n = 3;
    s.BNDTAB.m = 0;
    EXPECT_EQ(compute_boundary(s), BND_OK);
    compute_range(s, 1, 0.2f, 4.0f, 999);
    s.BNDTAB.NPTS1 = 1001;
    s.KTWIN.Kmin = Kmin;
    s.KTWIN.Kmax = Kmax;
    s.KTWIN.Tmin = Tmin;
    s.KTWIN.Tmax = Tmax;
    s.PLOTFL.w(2) = 1;
    s.PLOT.K = Kmax;
    s.PLOT.T = Tmax;
    return s;
}

// Q = s + 1, stable everywhere, with a boundary of our own: segments from
// (K1, T1) to (K2, T2), the pen lifted between them; window 0..Kmax x 0..1.
struct Seg {
    Real K1, T1, K2, T2;
};
State strokes(const std::vector<Seg>& segs, Real Kmax = 10) {
    State s;
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = 1;
    s.KTCOEF.F(1) = 1;
    s.KTCOEF.F(0) = 1;
    s.BNDTAB.n = 1;
    s.BNDTAB.m = 0;
    char_poly(s.KTCOEF, 1, 0, s.CHPOLY);
    int i = 0;
    double sign = 1;
    for (const Seg& g : segs) {
        for (int end = 0; end < 2; ++end) {
            ++i;
            s.BNDTAB.K(i) = end ? g.K2 : g.K1;
            s.BNDTAB.T(i) = end ? g.T2 : g.T1;
            s.BNDTAB.JAC(i) = sign;
        }
        sign = -sign;
    }
    s.BNDTAB.NPTS1 = i + 1;
    s.KTWIN.Kmin = s.KTWIN.Tmin = 0;
    s.KTWIN.Kmax = Kmax;
    s.KTWIN.Tmax = 1;
    s.PLOTFL.w(2) = 1;
    s.PLOT.K = Kmax;
    s.PLOT.T = 1;
    return s;
}

// The strokes as the pen draws them, as the walls of their labels: Q has no
// boundary of its own.
std::vector<PenStep> stroke_steps(const BNDTAB_t& b) {
    std::vector<PenStep> steps;
    for (int i = 1; i + 1 < b.NPTS1; i += 2) {
        steps.push_back({true, b.K(i), b.T(i)});
        steps.push_back({false, b.K(i + 1), b.T(i + 1)});
    }
    return steps;
}
std::vector<uint8_t> stroke_walls(const State& s, const PlotRect& r) {
    return wall_pixels(s, r, stroke_steps(s.BNDTAB));
}
std::vector<RegionLabel> stroke_labels(const State& s, const LabelLayout& l) {
    PLOTST_t p;
    set_scale(p, s.KTWIN, l.rect);
    return region_labels(l, s.BNDTAB.n, stroke_walls(s, l.rect),
                         root_map(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, s.KTWIN, p, l.rect));
}

// --- independent checks --------------------------------------------------

// The characteristic polynomial at (K, T), highest power first.
std::vector<double> char_at(const State& s, double K, double T) {
    const KTCOEF_t& c = s.KTCOEF;
    std::vector<double> a;
    for (int i = s.BNDTAB.n; i >= 0; --i) {
        double v = c.D(i) * K + c.E(i) * T + c.F(i);
        if (i <= s.BNDTAB.m) v += c.B(i) * K + c.C(i) * T + c.A(i);
        a.push_back(v);
    }
    return a;
}

// Roots in the right half-plane: the sign changes down the first column of
// the Routh array; -1 when the column holds a 0.
int routh(std::vector<double> a) {
    while (a.size() > 1 && a.front() == 0) a.erase(a.begin());
    const std::size_t n = a.size() - 1;
    if (n == 0) return a[0] != 0 ? 0 : -1;
    const std::size_t cols = n / 2 + 1;
    std::vector<std::vector<double>> r(n + 1, std::vector<double>(cols + 1, 0.0));
    for (std::size_t i = 0; i <= n; ++i) r[i % 2][i / 2] = a[i];
    for (std::size_t k = 2; k <= n; ++k) {
        if (r[k - 1][0] == 0) return -1;
        for (std::size_t j = 0; j < cols; ++j)
            r[k][j] = (r[k - 1][0] * r[k - 2][j + 1] - r[k - 2][0] * r[k - 1][j + 1]) / r[k - 1][0];
    }
    int changes = 0;
    for (std::size_t k = 0; k <= n; ++k) {
        if (r[k][0] == 0) return -1;
        if (k > 0 && (r[k][0] > 0) != (r[k - 1][0] > 0)) ++changes;
    }
    return changes;
}

std::size_t at(int x, int y, int w) {
    return static_cast<std::size_t>(y) * std::size_t(w) + static_cast<std::size_t>(x);
}

// Every label's box inside the rectangle, off its outline, the walls and
// the kept-clear boxes, and apart from every other; its pixel in the middle
// of its box, its K and T the cursor's at that pixel; its text its count.
void check_layout(const State& s, const LabelLayout& l, const std::vector<RegionLabel>& labels,
                  const std::vector<uint8_t>& wall) {
    const PlotRect& r = l.rect;
    const int w = r.xr - r.xl + 1;
    PLOTST_t p;
    set_scale(p, s.KTWIN, r);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const RegionLabel& a = labels[i];
        SCOPED_TRACE(a.text + " at " + std::to_string(a.x) + ", " + std::to_string(a.y));
        EXPECT_GT(a.box.x1, r.xl);
        EXPECT_LT(a.box.x2, r.xr);
        EXPECT_GT(a.box.y1, r.yt);
        EXPECT_LT(a.box.y2, r.yb);
        EXPECT_EQ(a.box.x2 - a.box.x1 + 1, int(a.text.size()) * l.char_w + 2 * l.margin);
        EXPECT_EQ(a.box.y2 - a.box.y1 + 1, l.char_h + 2 * l.margin);
        EXPECT_LE(std::abs(a.box.x1 + a.box.x2 - 2 * a.x), 1);
        EXPECT_LE(std::abs(a.box.y1 + a.box.y2 - 2 * a.y), 1);
        EXPECT_EQ(a.text, "D(" + std::to_string(a.roots) + ")");
        int hits = 0;
        for (int y = a.box.y1; y <= a.box.y2; ++y)
            for (int x = a.box.x1; x <= a.box.x2; ++x) {
                hits += wall[at(x - r.xl, y - r.yt, w)];
                for (const PixelBox& k : l.keep_clear)
                    hits += x >= k.x1 && x <= k.x2 && y >= k.y1 && y <= k.y2;
            }
        EXPECT_EQ(hits, 0);
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            const PixelBox &b = a.box, &c = labels[j].box;
            EXPECT_TRUE(b.x2 < c.x1 || c.x2 < b.x1 || b.y2 < c.y1 || c.y2 < b.y1) << j;
        }
        EXPECT_EQ(a.K, positive_zero(static_cast<Real>(a.x - r.xl) * p.dK + s.KTWIN.Kmin));
        EXPECT_EQ(a.T, positive_zero(s.KTWIN.Tmax - static_cast<Real>(a.y - r.yt) * p.dT));
    }
}

// --- the screen ----------------------------------------------------------

// The visible page at every key of the plot opened from the table (the view
// kept), ending with Esc.
std::vector<std::vector<uint8_t>> run_plot(State& s, const std::string& keys) {
    NoModes modes;
    PlotRun r = run_region_plot(s, keys + " Esc", PlotFrom::Table, modes);
    EXPECT_FALSE(r.ended);
    std::vector<std::vector<uint8_t>> pages;
    for (Shot& sh : r.shots) pages.push_back(std::move(sh.px));
    return pages;
}

// The labels the screen shows for a state, with the font the plot uses.
struct Shown {
    LabelLayout layout;
    std::vector<RegionLabel> labels;
};
Shown shown_labels(const State& s, const PlotRect& r) {
    platform::HeadlessDriver drv;
    platform::Display d(drv);
    plot_mode(d, 480);
    Shown sh;
    sh.layout = regplot::label_layout(r, d.graphics_text_width("0"));
    sh.labels = region_labels(s, sh.layout);
    return sh;
}

// `base` with the labels drawn on it as they must look: each box in the
// background colour, its text in the grid colour inset by the margin.
std::vector<uint8_t> with_labels(const std::vector<uint8_t>& base, int height, const Shown& sh,
                                 int box, int ink) {
    platform::HeadlessDriver drv;
    platform::Display d(drv);
    plot_mode(d, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < W; ++x) {
            d.set_colour(base[at(x, y, W)]);
            d.set_pixel(x, y);
        }
    for (const RegionLabel& l : sh.labels) {
        d.set_colour(box);
        d.rectangle(true, l.box.x1, l.box.y1, l.box.x2, l.box.y2);
        d.set_colour(ink);
        d.move_to(l.box.x1 + sh.layout.margin, l.box.y1 + sh.layout.margin);
        d.output_graphics_text(l.text);
    }
    const uint8_t* p = d.page_pixels(0);
    return {p, p + W * height};
}

int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

}  // namespace

// --- the walls ---------------------------------------------------------

TEST(RegionLabelWalls, AreExactlyThePixelsThePlotDrawsInTheCurveColour) {
    struct Case {
        const char* what;
        std::function<State()> make;
        int video;
    };
    const Case cases[] = {
        {"textbook, 0..5", [] { return textbook(0, 5, 0, 5); }, 1},
        {"textbook, lines inside", [] { return textbook(-2, 5, -1, 5); }, 1},
        {"textbook, 640 x 350", [] { return textbook(-2, 5, -1, 5); }, 2},
        // Ends millions of pixels off: the clipped path of the display.
        {"textbook, a tiny window on the curve",
         [] { return textbook(1.99f, 2.01f, 0.99f, 1.01f); }, 1},
        {"a singular line", [] { return split(0, 6, 0, 6); }, 1},
        {"a break frequency",
         [] {
             State s;
             init_start_values(s);
             set_default_colours(s);
             testing_kt::put_one_break(s);
             compute_boundary(s);
             s.KTWIN.Kmin = -10;
             s.KTWIN.Kmax = 10;
             s.KTWIN.Tmin = -1;
             s.KTWIN.Tmax = 5;
             s.PLOTFL.w(2) = 1;
             return s;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = c.make();
        s.VIDEO = c.video;
        const auto shots = run_plot(s, "");
        ASSERT_EQ(shots.size(), 1u);
        const PlotRect r{76, 608, 5, c.video == 1 ? 445 : 316};
        const std::vector<uint8_t> wall = wall_pixels(s, r);
        const int w = r.xr - r.xl + 1;
        ASSERT_EQ(wall.size(), std::size_t(w * (r.yb - r.yt + 1)));
        const int cx = static_cast<int>(s.PLOT.x), cy = static_cast<int>(s.PLOT.y);
        // The axis letters are written over the curves.
        const std::vector<PixelBox> letters = regplot::label_layout(r, 8).keep_clear;
        const auto on_letter = [&](int x, int y) {
            for (const PixelBox& b : letters)
                if (x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2) return true;
            return false;
        };
        int walls = 0, wrong = 0;
        for (int y = r.yt; y <= r.yb; ++y)
            for (int x = r.xl; x <= r.xr; ++x) {
                if (std::abs(x - cx) <= 3 && std::abs(y - cy) <= 3) continue;  // the cross
                if (on_letter(x, y)) continue;
                const bool drawn = shots[0][at(x, y, W)] == CURVE;
                const bool ours = wall[at(x - r.xl, y - r.yt, w)] != 0;
                walls += ours;
                wrong += drawn != ours;
            }
        EXPECT_GT(walls, 400);
        EXPECT_EQ(wrong, 0);
    }
}

// --- the counts ----------------------------------------------------------

TEST(RegionLabelCounts, AgreeWithTheRouthArrayAndTheStabilityTest) {
    struct Case {
        const char* what;
        std::function<State()> make;
        std::multiset<int> counts;  // of the labels, in any order
    };
    const Case cases[] = {
        // K < 0 one real root on the right; right of the curve a pair; below
        // T = 0 the leading coefficient turns: 1 for K > 0, 2 for K < 0.
        {"textbook, five regions", [] { return textbook(-2, 5, -1, 5); }, {0, 1, 1, 2, 2}},
        {"textbook, two regions", [] { return textbook(0, 5, 0, 5); }, {0, 2}},
        // K = T splits the unstable side of K = T + 1/T in two.
        {"a singular line", [] { return split(0, 6, 0, 6); }, {0, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const State st = c.make();
        const LabelLayout l = vga_layout();
        const std::vector<RegionLabel> labels = region_labels(st, l);
        check_layout(st, l, labels, wall_pixels(st, l.rect));
        std::multiset<int> counts;
        for (const RegionLabel& a : labels) {
            counts.insert(a.roots);
            EXPECT_EQ(a.roots, routh(char_at(st, a.K, a.T))) << a.K << ", " << a.T;
            EXPECT_EQ(a.roots == 0, point_stable(st.KTCOEF, st.BNDTAB.n, st.BNDTAB.m, a.K, a.T));
        }
        EXPECT_EQ(counts, c.counts);
    }
    // The two D(2) beside K = T lie on either side of it, each apart from
    // the stable side of the curve.
    const State s = split(0, 6, 0, 6);
    int left = 0, right = 0;
    for (const RegionLabel& a : region_labels(s, vga_layout())) {
        if (a.roots != 2) continue;
        (a.K < a.T ? left : right)++;
        if (a.K > a.T) {
            EXPECT_LT(a.K, a.T + 1 / a.T);
        }
    }
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 1);
}

TEST(RegionLabelCounts, NameEveryTrueRegionOnceWithItsOwnCount) {
    namespace tv = testing_verdict;
    struct Case {
        const char* what;
        std::function<State()> make;
        std::size_t at_least;  // true regions big enough for a label
    };
    const Case cases[] = {
        {"textbook, five regions", [] { return textbook(-2, 5, -1, 5); }, 5},
        // The table's chords cut across the true regions: each piece has
        // the count of where it lies, not of the side of the chord.
        {"K/(s(Ts+1)(s+1)), K 0..20, T 0..0.27",
         [] { return tv::windowed(tv::opened(testing_kt::textbook()), 0, 20, 0, 0.27f); }, 2},
        {"K/((Ts+1)(s+1)^2)", [] { return tv::opened(tv::lag_chain(3)); }, 2},
        {"(Ks+T)/(s^5+3s^4+(T+4)s^3+(K+2)s^2+s)", [] { return tv::opened(tv::fifth()); }, 2},
        {"two break frequencies",
         [] { return tv::windowed(tv::opened(tv::two_breaks()), -3, 6, -3, 6); }, 3},
        {"order 8", [] { return tv::windowed(tv::lag_chain(8), -1, 9, 0, 2); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const State s = c.make();
        const LabelLayout l = vga_layout();
        const std::vector<RegionLabel> labels = region_labels(s, l);
        check_layout(s, l, labels, wall_pixels(s, l.rect));
        PLOTST_t scale;
        set_scale(scale, s.KTWIN, l.rect);
        const RootMap map = root_map(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, s.KTWIN, scale, l.rect);
        tv::Truth truth(s, map);
        const std::vector<tv::Component> parts = truth.components(false);
        std::vector<int> named(parts.size() + 1, -1);  // by component: the count a label gave it
        for (const RegionLabel& a : labels) {
            SCOPED_TRACE(a.text + " at " + std::to_string(a.x) + ", " + std::to_string(a.y));
            EXPECT_FALSE(truth.near_count(a.x, a.y));
            EXPECT_EQ(a.roots, truth.count(a.x, a.y));
            EXPECT_EQ(a.roots, right_roots(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, a.K, a.T));
            const int part = truth.component_of(a.x, a.y);
            ASSERT_GE(part, 0);
            int& k = named[std::size_t(part)];
            EXPECT_TRUE(k < 0 || k == a.roots) << "another label names it D(" << k << ")";
            k = a.roots;
        }
        // A true region that holds the widest label's box with a pixel to
        // spare, clear of the walls and of the pixels next to another, has one.
        const std::vector<uint8_t> wall = wall_pixels(s, l.rect);
        const int w = map.width(), h = map.height();
        const int bw = 5 * l.char_w + 2 * l.margin + 2, bh = l.char_h + 2 * l.margin + 2;
        std::size_t big = 0;
        for (const tv::Component& p : parts) {
            std::vector<int> sum(std::size_t((w + 1) * (h + 1)), 0);
            const auto S = [&](int x, int y) -> int& { return sum[std::size_t(y * (w + 1) + x)]; };
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int X = l.rect.xl + x, Y = l.rect.yt + y;
                    const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                    const bool good = truth.component_of(X, Y) == p.id && !truth.near_count(X, Y) &&
                                      !wall[at(x, y, w)] && !edge;
                    S(x + 1, y + 1) = S(x, y + 1) + S(x + 1, y) - S(x, y) + good;
                }
            bool fits = false;
            for (int y = 0; y + bh <= h && !fits; ++y)
                for (int x = 0; x + bw <= w && !fits; ++x)
                    fits = S(x + bw, y + bh) - S(x, y + bh) - S(x + bw, y) + S(x, y) == bw * bh;
            if (!fits) continue;
            ++big;
            EXPECT_EQ(named[std::size_t(p.id)], p.count)
                << "the region of D(" << p.count << ") from " << p.seed.x << ", " << p.seed.y;
        }
        EXPECT_GE(big, c.at_least);
    }
}

TEST(RegionLabelCounts, RightRootsCountsOrRefuses) {
    struct Case {
        const char* what;
        std::vector<Real> q;  // the free part of Q by power, lowest first
        int n;
        int roots;
    };
    constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
    constexpr Real INF = std::numeric_limits<Real>::infinity();
    const Case cases[] = {
        {"a constant", {3}, 0, 0},
        {"zero", {0}, 0, -1},
        {"all zero of order 3", {0, 0, 0, 0}, 3, -1},
        {"s - 1", {-1, 1}, 1, 1},
        {"s + 1", {1, 1}, 1, 0},
        {"(s - 1)(s - 2)(s + 3)", {6, -7, 0, 1}, 3, 2},
        {"top zero: s - 1 of order 3", {-1, 1, 0, 0}, 3, 1},
        {"top zero down to a constant", {2, 0, 0}, 2, 0},
        {"(s + 1)^2 (s^2 - 2s + 5)", {5, 8, 2, 0, 1}, 4, 2},
        {"a NaN coefficient", {1, NaN, 1}, 2, -1},
        {"an infinite top", {1, 1, INF}, 2, -1},
        {"an order below 0", {1}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KTCOEF_t k;
        for (std::size_t i = 0; i < c.q.size(); ++i) k.F(int(i)) = c.q[i];
        EXPECT_EQ(right_roots(k, c.n, 0, 0, 0), c.roots);
    }
    // Over the whole textbook plane the count is 0 exactly where the
    // stability test finds the point stable.
    State s = textbook(-2, 5, -1, 5);
    for (Real K = -2; K <= 5; K += 0.173f)
        for (Real T = -1; T <= 5; T += 0.131f) {
            const int k = right_roots(s.KTCOEF, 3, 0, K, T);
            ASSERT_GE(k, 0) << K << ", " << T;
            EXPECT_EQ(k == 0, point_stable(s.KTCOEF, 3, 0, K, T)) << K << ", " << T;
            const int r = routh(char_at(s, K, T));
            if (r >= 0) {
                EXPECT_EQ(k, r) << K << ", " << T;
            }
        }
}

// --- the regions ---------------------------------------------------------

TEST(RegionLabelRegions, WallsSeparateAndSmallRegionsGoWithout) {
    struct Case {
        const char* what;
        std::function<State()> make;
        std::size_t labels;
    };
    constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
    const auto stroke = [](const std::function<void(State&)>& change) {
        return [change] {
            State s = strokes({{5, 0, 5, 1}});
            change(s);
            return s;
        };
    };
    const Case cases[] = {
        {"no boundary: one region", [] { return strokes({}); }, 1},
        {"one stroke",
         [] {
             return strokes({{5, 0, 5, 1}});
         },
         2},
        // A slanted line steps diagonally: only 4-connected pixels join.
        {"a diagonal",
         [] {
             return strokes({{0, 0, 10, 1}});
         },
         2},
        {"a steep diagonal",
         [] {
             return strokes({{4, 0, 6, 1}});
         },
         2},
        {"a strip 3 pixels wide",
         [] {
             return strokes({{5, 0, 5, 1}, {5.05f, 0, 5.05f, 1}});
         },
         2},
        {"a strip narrower than a label",
         [] {
             return strokes({{5, 0, 5, 1}, {5.6f, 0, 5.6f, 1}});
         },
         2},
        {"a strip wide enough",
         [] {
             return strokes({{5, 0, 5, 1}, {6, 0, 6, 1}});
         },
         3},
        {"a region too narrow beside the edge",
         [] {
             return strokes({{0.5f, 0, 0.5f, 1}});
         },
         1},
        {"a NaN window", stroke([NaN](State& s) { s.KTWIN.Kmin = NaN; }), 0},
        {"an infinite window",
         stroke([](State& s) { s.KTWIN.Kmax = std::numeric_limits<Real>::infinity(); }), 0},
        {"a window as wide as a real", stroke([](State& s) {
             s.KTWIN.Kmin = -3e38f;
             s.KTWIN.Kmax = 3e38f;
             widen_window(s.KTWIN);  // as the plot's set-up has it
         }),
         2},
        {"a NaN coefficient", stroke([NaN](State& s) { s.KTCOEF.F(0) = NaN; }), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LabelLayout l = vga_layout();
        const State st = c.make();
        const std::vector<uint8_t> walls = stroke_walls(st, l.rect);
        const std::vector<RegionLabel> labels = stroke_labels(st, l);
        EXPECT_EQ(labels.size(), c.labels);
        check_layout(st, l, labels, walls);
        for (const RegionLabel& a : labels) {
            EXPECT_EQ(a.text, "D(0)");
            EXPECT_TRUE(std::isfinite(a.K) && std::isfinite(a.T));
        }
    }
    // Alone in the plot the label goes to its middle.
    const std::vector<RegionLabel> one = stroke_labels(strokes({}), vga_layout());
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].x, (VGA_RECT.xl + VGA_RECT.xr) / 2.0, 2);
    EXPECT_NEAR(one[0].y, (VGA_RECT.yt + VGA_RECT.yb) / 2.0, 2);
    // Of order ten and more the box is sized for two digits everywhere: it
    // needs 5 * 8 + 2 * 2 pixels inside the outline, 4 * 8 + 2 * 2 below.
    struct Narrow {
        int n, xr;
        std::size_t labels;
    };
    for (const Narrow& c :
         {Narrow{10, 120, 0}, Narrow{10, 121, 1}, Narrow{9, 113, 1}, Narrow{9, 112, 0}}) {
        SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.xr));
        State s = strokes({});
        double binom = 1;  // (s + 1)^n, whose Routh array has no 0 to stop at
        for (int i = 0; i <= c.n; ++i) {
            s.KTCOEF.F(i) = static_cast<Real>(binom);
            binom = binom * (c.n - i) / (i + 1);
        }
        s.BNDTAB.n = c.n;
        LabelLayout l;
        l.rect = {76, c.xr, 5, 40};
        const std::vector<RegionLabel> labels = region_labels(s, l);
        EXPECT_EQ(labels.size(), c.labels);
        check_layout(s, l, labels, wall_pixels(s, l.rect));
    }
}

// --- the screen ----------------------------------------------------------

TEST(RegionLabelScreen, F8DrawsTheLabelsAndTakesThemOffAgain) {
    struct Case {
        const char* what;
        std::function<State()> make;
        int height, box, ink;
    };
    const Case cases[] = {
        {"640 x 480", [] { return textbook(-2, 5, -1, 5); }, 480, BG, GRID},
        {"two colours",
         [] {
             State s = textbook(-2, 5, -1, 5);
             s.VIDEO = 3;
             return s;
         },
         200, 0, 1},
        {"a singular line", [] { return split(0, 6, 0, 6); }, 480, BG, GRID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = c.make();
        // F8 on, the cursor moved both ways, the status line switched, a
        // redraw (F5 opens nothing here), F8 off.
        const auto sh = run_plot(s, "F8 Left Right F2 F2 F5 F8 F8");
        ASSERT_EQ(sh.size(), 9u);
        const PlotRect r{76, 608, 5, c.height == 480 ? 445 : 169};
        const Shown labels = shown_labels(s, r);
        ASSERT_GE(labels.labels.size(), 3u);
        EXPECT_EQ(differing(sh[1], with_labels(sh[0], c.height, labels, c.box, c.ink)), 0);
        for (std::size_t k : {3u, 5u, 6u}) EXPECT_EQ(differing(sh[k], sh[1]), 0) << k;
        EXPECT_EQ(differing(sh[7], sh[0]), 0);  // off: the plot as it was
        EXPECT_EQ(differing(sh[8], sh[1]), 0);  // on again, from the view's labels
        if (c.height == 200) {
            EXPECT_EQ(*std::max_element(sh[1].begin(), sh[1].end()), 1);
        }
    }
}

TEST(RegionLabelScreen, FillsAndNewWindowsKeepThemReadable) {
    for (int video : {1, 3}) {
        SCOPED_TRACE(video);
        // F6 in a stable region with the labels on: the hatching goes round
        // the boxes as if they had been drawn after it; taken off again, the
        // labels leave the plot as F6 alone makes it.
        State a = textbook(-2, 5, -1, 5), b = textbook(-2, 5, -1, 5), c = textbook(-2, 5, -1, 5);
        a.VIDEO = b.VIDEO = c.VIDEO = video;
        const std::string to_stable = "F4 \"1\" Down \"1\" Enter ";
        const auto on_first = run_plot(a, to_stable + "F8 F6 F8");
        const auto fill_first = run_plot(b, to_stable + "F6 F8");
        const auto no_labels = run_plot(c, to_stable + "F6");
        ASSERT_EQ(on_first.size(), fill_first.size() + 1);
        const std::size_t f6 = on_first.size() - 2;  // the screen after F6
        EXPECT_GT(differing(on_first[f6], on_first[f6 - 1]), 1000);
        EXPECT_EQ(differing(on_first[f6], fill_first.back()), 0);
        EXPECT_EQ(differing(on_first.back(), no_labels.back()), 0);
    }
    // In two colours a label's letters are of the curve's colour: F6 with
    // the cursor on one still fills the region.
    State probe = textbook(-2, 5, -1, 5);
    probe.VIDEO = 3;
    const PlotRect cga{76, 608, 5, 169};
    const auto labelled = run_plot(probe, "F8");
    const Shown lab = shown_labels(probe, cga);
    const auto stable = std::find_if(lab.labels.begin(), lab.labels.end(),
                                     [](const RegionLabel& l) { return l.roots == 0; });
    ASSERT_NE(stable, lab.labels.end());
    int gx = -1, gy = -1;
    for (int y = stable->box.y1; y <= stable->box.y2 && gx < 0; ++y)
        for (int x = stable->box.x1; x <= stable->box.x2 && gx < 0; ++x)
            if (labelled.back()[at(x, y, W)] == 1) gx = x, gy = y;
    ASSERT_GE(gx, 0);
    const double K = -2 + (gx - cga.xl) * 7.0 / (cga.xr - cga.xl);
    const double T = 5 - (gy - cga.yt) * 6.0 / (cga.yb - cga.yt);
    char move[80];
    std::snprintf(move, sizeof move, "F4 \"%.6f\" Down \"%.6f\" Enter ", K, T);
    State a = textbook(-2, 5, -1, 5), b = textbook(-2, 5, -1, 5);
    a.VIDEO = b.VIDEO = 3;
    const auto on_letter = run_plot(a, std::string("F8 ") + move + "F6");
    const auto fill_first = run_plot(b, std::string(move) + "F6 F8");
    EXPECT_EQ(a.PLOT.x, gx);
    EXPECT_EQ(a.PLOT.y, gy);
    EXPECT_EQ(differing(on_letter.back(), fill_first.back()), 0);

    // A new window from the scale box: the labels of that window.
    State s = textbook(0, 5, 0, 5);
    const auto sh = run_plot(s, "F8 F3 \"-2\" Down \"-1\" Enter");
    const PlotRect r = VGA_RECT;
    const Shown now = shown_labels(s, r);
    EXPECT_EQ(now.labels.size(), 5u);
    State plain = textbook(0, 5, 0, 5);
    plain.KTWIN = s.KTWIN;
    plain.PLOT.K = s.PLOT.K;
    plain.PLOT.T = s.PLOT.T;
    const auto without = run_plot(plain, "");
    EXPECT_EQ(differing(sh.back(), with_labels(without.back(), 480, now, BG, GRID)), 0);
}
