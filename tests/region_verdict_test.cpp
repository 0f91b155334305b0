// The per-pixel verdict of the region plot: the Routh count against
// polynomials of known roots, the root map against Hurwitz minors in long
// double, and the stable regions grown over it against the true stable
// regions of four systems, pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dpart/boundary.hpp"
#include "kt_examples.hpp"
#include "model/ktform.hpp"
#include "region/plot_core.hpp"
#include "region/verdict_core.hpp"
#include "verdict_oracle.hpp"

using namespace dplane;
using namespace dplane::testing_verdict;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr PlotRect VGA{76, 608, 5, 445};

// The polynomial of the given roots (a complex root stands for its pair),
// times `lead`, lowest power first; and how many roots lie on the right.
struct Known {
    std::vector<double> c;
    int right = 0;
};
// Builds the product one factor at a time in long double. A root on the imaginary axis adds
// nothing to `right`, since both tests ask for a real part above 0.
Known from_roots(const std::vector<std::complex<long double>>& roots, long double lead = 1) {
    std::vector<long double> p{lead};
    Known k;
    const auto times = [&p](std::vector<long double> f) {  // f lowest first
        std::vector<long double> r(p.size() + f.size() - 1, 0);
        // Plain convolution: the product of lengths a and b has length a + b - 1, and the power
        // s^i times s^j lands in slot i + j.
        for (std::size_t i = 0; i < p.size(); ++i)
            for (std::size_t j = 0; j < f.size(); ++j) r[i + j] += p[i] * f[j];
        p = r;
    };
    for (const auto& z : roots) {
        if (z.imag() == 0) {
            times({-z.real(), 1});
            k.right += z.real() > 0;
        } else {
            // The pair z, conj(z) gives s^2 - 2 Re(z) s + |z|^2, and std::norm is already the
            // squared modulus. For 1 + 2i the factor is {5, -2, 1}, and it adds 2 to the count.
            times({std::norm(z), -2 * z.real(), 1});
            k.right += z.real() > 0 ? 2 : 0;
        }
    }
    // Rounded to double once, after the last factor, so the rounding of the single steps stays at
    // long double level.
    for (long double v : p) k.c.push_back(static_cast<double>(v));
    return k;
}

// Poles of the Butterworth filter of order n, on the unit circle in the left
// half, a pair (or the real pole) taken across to the right now and then.
Known butterworth(int n) {
    std::vector<std::complex<long double>> roots;
    const long double pi = std::acos(-1.0L);
    // Only the poles of the upper half plane are made here, as from_roots adds each conjugate. The
    // angle stays strictly between pi/2 and pi, so no pole of this loop is taken for a real one.
    for (int k = 0; k < n / 2; ++k) {
        const long double th = pi / 2 + pi * (2 * k + 1) / (2 * n);
        std::complex<long double> z = std::polar(1.0L, th);
        // -conj(z) changes the sign of the real part alone, so the pole stays on the unit circle.
        // For n = 3, k = 0 the pole at 120 degrees moves to 60 degrees; the real pole is then -1,
        // which makes 2 roots on the right.
        if ((k + n) % 3 == 0) z = -std::conj(z);
        roots.push_back(z);
    }
    if (n % 2) roots.push_back(n % 4 == 1 ? 1.0L : -1.0L);
    return from_roots(roots);
}

// --- the single count -----------------------------------------------------

TEST(RouthRightRoots, CountsTheRootsOfKnownPolynomials) {
    using Z = std::complex<long double>;
    struct Case {
        const char* what;
        Known k;
    };
    // The cases with a negative lead hold the count to the roots alone: turning the sign of every
    // coefficient must not change it.
    const Case cases[] = {
        {"s - 1", from_roots({1.0L})},
        {"s + 2", from_roots({-2.0L})},
        {"-(s - 1)", from_roots({1.0L}, -1)},
        {"-(s + 1)(s + 2)", from_roots({-1.0L, -2.0L}, -1)},
        {"(s + 1)(s + 2)(s + 3)", from_roots({-1.0L, -2.0L, -3.0L})},
        {"(s - 1)(s + 2)(s - 3)", from_roots({1.0L, -2.0L, 3.0L})},
        {"(s + 2)^2 (s^2 - 2s + 5)", from_roots({-2.0L, -2.0L, Z(1, 2)})},
        {"a lightly damped pair", from_roots({Z(-1e-3L, 10), -0.5L})},
        {"a pair just across", from_roots({Z(1e-3L, 10), -0.5L})},
        {"roots of very different sizes", from_roots({-1e-3L, -1e3L, Z(2, 50), -7.0L})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(routh_right_roots(c.k.c, static_cast<int>(c.k.c.size()) - 1), c.k.right);
    }
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE("Butterworth order " + std::to_string(n));
        const Known k = butterworth(n);
        // Order n needs n + 1 coefficients. This checks the split into pairs and a real pole
        // before n is handed over as the degree.
        ASSERT_EQ(k.c.size(), std::size_t(n + 1));
        EXPECT_EQ(routh_right_roots(k.c, n), k.right);
    }
}

TEST(RouthRightRoots, RefusesWhatItCannotDecide) {
    struct Case {
        const char* what;
        std::vector<double> c;  // lowest power first
        int degree, roots;
    };
    // A count of -1 means undecided, which is not the same as 0 roots on the right. The degree
    // given is only an upper limit: zeros at the top lower it, and so does a short vector.
    // Coefficients above it are ignored, so {-1, 1, 1} at degree 1 is read as s - 1 and gives 1.
    const Case cases[] = {
        {"a constant", {3}, 0, 0},
        {"a negative constant", {-3}, 0, 0},
        {"zero", {0}, 0, -1},
        {"all zero", {0, 0, 0, 0}, 3, -1},
        {"nothing", {}, 0, -1},
        {"a degree below 0", {1, 1}, -1, -1},
        {"top zero: s - 1 of degree 3", {-1, 1, 0, 0}, 3, 1},
        {"top zero down to a constant", {2, 0, 0}, 2, 0},
        {"a degree beyond the coefficients", {1, 1}, 5, 0},
        {"a degree below the coefficients", {-1, 1, 1}, 1, 1},
        {"a root at 0", {0, 1, 1}, 2, -1},
        {"a pair on the axis: (s^2 + 1)(s + 1)", {1, 1, 1, 1}, 3, -1},
        {"a 0 down the column: s^4 + s^3 + 2s^2 + 2s + 1", {1, 2, 2, 1, 1}, 4, -1},
        {"a NaN", {1, NaN, 1}, 2, -1},
        {"an infinite top", {1, 1, INF}, 2, -1},
        {"a NaN above the degree is not looked at", {1, 1, NaN}, 1, 0},
        {"an entry beyond the range of a double", {1e300, 1e-300, 1e300, 1e-300}, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(routh_right_roots(c.c, c.degree), c.roots);
    }
}

// --- the map --------------------------------------------------------------

TEST(RootMap, EveryPixelHasTheCursorsKAndTAndTheTrueCount) {
    struct Case {
        const char* what;
        // A State can be moved but not copied, so each case holds a maker and the loop builds a
        // state of its own from it.
        std::function<State()> make;
    };
    const Case cases[] = {
        {"order 3", [] { return windowed(testing_kt::textbook(), -2, 5, -1, 5); }},
        {"order 20", [] { return windowed(lag_chain(20), -1, 9, 0, 2); }},
        {"order 8, a window far out", [] { return windowed(lag_chain(8), -300, 3000, -40, 70); }},
        {"one break",
         [] {
             State s = windowed(State{}, -5, 5, -2, 6);
             testing_kt::put_one_break(s);
             return s;
         }},
    };
    // A fixed seed picks the same pixels on every run. The generator is shared by the cases, so
    // adding or reordering cases changes the pixels of those after it.
    std::mt19937 rng(28);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const State s = c.make();
        const RootMap map = root_map(s, VGA);
        // Both edges of the rectangle belong to it: 608 - 76 + 1 = 533 columns and 445 - 5 + 1 =
        // 441 rows.
        ASSERT_EQ(map.roots.size(), std::size_t(533 * 441));
        // The cursor walked from the corner reaches each pixel with the
        // same K and T.
        PLOTST_t p = s.PLOT;
        p.x = static_cast<Real>(VGA.xl);
        p.y = static_cast<Real>(VGA.yt);
        for (int x : {VGA.xl, VGA.xl + 1, 300, VGA.xr})
            for (int y : {VGA.yt, VGA.yt + 1, 200, VGA.yb}) {
                // A fresh copy for each pixel: every move starts at the corner, and no step adds
                // to the one before. K and T are then compared for exact equality, not within a
                // tolerance.
                PLOTST_t q = p;
                move_cursor(q, s.KTWIN, VGA, x - VGA.xl, y - VGA.yt);
                EXPECT_EQ(map.K(x), q.K);
                EXPECT_EQ(map.T(y), q.T);
            }
        const Oracle o(s);
        int checked = 0;
        for (int k = 0; k < 400; ++k) {
            const int x = VGA.xl + static_cast<int>(rng() % 533);
            const int y = VGA.yt + static_cast<int>(rng() % 441);
            const int truth = o.count(map.K(x), map.T(y));
            // A pixel is compared only if the oracle gives the same count for it and its eight
            // neighbours. Next to a boundary curve rounding may put a pixel on either side, so a
            // difference there would say nothing. At the edge of the rectangle this asks for K and
            // T one pixel outside it.
            bool near = truth < 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    near = near || o.count(map.K(x + dx), map.T(y + dy)) != truth;
            if (near) continue;
            ++checked;
            EXPECT_EQ(map.at(x, y), truth) << x << ", " << y;
        }
        // Keeps the skipping above from emptying the test: more than 300 of the 400 samples must
        // really have been compared.
        EXPECT_GT(checked, 300);
    }
}

TEST(RootMap, RowsWhereTheOrderDropsAndPixelsOnALine) {
    // K and T on a grid of powers of two: T = 0 exactly on row 225, K = 0 on
    // column 204. There Q = s^2 + s + K, and at K = 0 it has a root at 0.
    const State s =
        windowed(testing_kt::textbook(), -2, -2 + 532 / 64.0f, -220 / 128.0f, 220 / 128.0f);
    const RootMap map = root_map(s, VGA);
    ASSERT_FALSE(map.empty());
    const int y0 = VGA.yt + 220, x0 = VGA.xl + 128;
    // Both must be exactly 0, not merely small: with a tiny T the polynomial would keep its
    // third-order term, and the row would no longer test the drop in order.
    ASSERT_EQ(map.T(y0), 0);
    ASSERT_EQ(map.K(x0), 0);
    const Oracle o(s);
    for (int x = VGA.xl; x <= VGA.xr; ++x) {
        // For s^2 + s + K the product of the roots is K and their sum is -1. A negative K
        // therefore means one root on each side, and a positive K means both on the left. The
        // oracle is held to the same values before the map is.
        const int want = x < x0 ? 1 : x == x0 ? -1 : 0;
        ASSERT_EQ(o.count(map.K(x), 0), want) << x;
        EXPECT_EQ(map.at(x, y0), want) << x;
    }
    for (int y = VGA.yt; y <= VGA.yb; ++y) EXPECT_EQ(map.at(x0, y), -1) << y;  // the root at 0
    // Outside the rectangle, here one pixel to the left and one below, the answer is the same -1
    // as for an undecided pixel.
    EXPECT_EQ(map.at(VGA.xl - 1, y0), -1);
    EXPECT_EQ(map.at(VGA.xl, VGA.yb + 1), -1);
}

TEST(RootMap, IsEmptyOrUnknownForWhatCannotBeWorkedOn) {
    constexpr Real RNAN = std::numeric_limits<Real>::quiet_NaN();
    // Makes a maker: a textbook state on the unit window with one thing changed. The inner lambda
    // captures `change` by value because it is called after unit has returned.
    const auto unit = [](const std::function<void(State&)>& change) {
        return [change] {
            State s = windowed(testing_kt::textbook(), 0, 1, 0, 1);
            change(s);
            return s;
        };
    };
    struct Case {
        const char* what;
        std::function<State()> make;
        PlotRect r;
        // Two ways of having no answer are kept apart. An empty map has no pixels at all, as with
        // a NaN scale; a NaN coefficient still gives a map of full size, with every pixel at -1.
        bool empty;
        int known;  // pixels of a known count, -1 for any
    };
    const Case cases[] = {
        {"a NaN coefficient", unit([RNAN](State& s) { s.KTCOEF.F(1) = RNAN; }), VGA, false, 0},
        {"a NaN scale", unit([RNAN](State& s) { s.PLOT.dK = RNAN; }), VGA, true, 0},
        {"an order beyond 20", unit([](State& s) { s.BNDTAB.n = 21; }), VGA, true, 0},
        {"a rectangle the wrong way round", unit([](State&) {}), PlotRect{10, 9, 0, 5}, true, 0},
        // The window's corner, K = 0, T = 1: T s^3 + 2 s^2 + s, a root at 0.
        {"one pixel", unit([](State&) {}), PlotRect{3, 3, 4, 4}, false, 0},
        {"K and T as large as a real",
         [] { return windowed(lag_chain(20), -1e38f, 1e38f, -1e38f, 1e38f); }, VGA, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RootMap map = root_map(c.make(), c.r);
        EXPECT_EQ(map.empty(), c.empty);
        // Checked for every case, including the huge window where the number of known pixels is
        // left open: whatever overflows, no value below -1 may appear.
        for (int8_t v : map.roots) ASSERT_GE(v, -1);
        if (c.known >= 0) {
            EXPECT_EQ(
                std::count_if(map.roots.begin(), map.roots.end(), [](int8_t v) { return v >= 0; }),
                c.known);
        }
    }
}

// --- the stable regions on a fixture --------------------------------------

// A map drawn as text: '.' count 0, a digit its count, '?' unknown.
RootMap drawn(const std::vector<std::string>& rows) {
    RootMap m;
    // The corner is at (10, 20) rather than (0, 0), so code that forgets the offset or swaps x and
    // y fails. The width comes from the first row, so there must be one, and all rows must be
    // equally long.
    m.rect = {10, 10 + static_cast<int>(rows[0].size()) - 1, 20,
              20 + static_cast<int>(rows.size()) - 1};
    for (const std::string& r : rows)
        for (char ch : r) m.roots.push_back(ch == '.' ? 0 : ch == '?' ? -1 : int8_t(ch - '0'));
    return m;
}

std::vector<std::string> shown(const RootMap& m, const PixelMask& mask) {
    std::vector<std::string> rows;
    for (int y = m.rect.yt; y <= m.rect.yb; ++y) {
        std::string r;
        for (int x = m.rect.xl; x <= m.rect.xr; ++x) r += mask[m.index(x, y)] ? '#' : '-';
        rows.push_back(r);
    }
    return rows;
}

TEST(StableFill, GrowsFromThePointOrItsNeighbours) {
    const RootMap map = drawn({
        "..122",
        "..12.",
        "111?.",
        ".1...",
        ".12.2",
        "22222",
        "22222",
    });
    // The regions expected: A at the top left, C on the right and D at the left edge. Zeros that
    // do not touch these belong to none of them, and AC is the union of two.
    const std::vector<std::string> A = {"##---", "##---", "-----", "-----",
                                        "-----", "-----", "-----"};
    const std::vector<std::string> C = {"-----", "----#", "----#", "--###",
                                        "---#-", "-----", "-----"};
    const std::vector<std::string> AC = {"##---", "##--#", "----#", "--###",
                                         "---#-", "-----", "-----"};
    const std::vector<std::string> D = {"-----", "-----", "-----", "#----",
                                        "#----", "-----", "-----"};
    const std::vector<std::string> none(7, "-----");
    struct Case {
        const char* what;
        int x, y;  // within the fixture
        std::vector<std::string> region, fill;
    };
    // The point (2, 2) touches A only at its corner, through (1, 1), and still fills it: all eight
    // neighbours of a point on a curve are tried. D lies two pixels away and stays out. A point
    // outside the map fills nothing, even when a count-0 pixel is next to it.
    const Case cases[] = {
        {"in a region", 0, 0, A, A},
        {"4-connected only", 0, 3, D, D},
        {"on a curve between two", 2, 2, none, AC},
        {"on a curve by one", 2, 0, none, A},
        {"unknown beside one", 3, 2, none, C},
        {"no count-0 neighbour", 2, 6, none, none},
        {"outside", -1, 0, none, none},
        {"outside, beside one", 5, 1, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int x = map.rect.xl + c.x, y = map.rect.yt + c.y;
        // stable_region starts from the pixel itself and gives nothing on a curve; add_stable_fill
        // also tries the neighbours. That is why a case carries both a region and a fill.
        EXPECT_EQ(shown(map, stable_region(map, x, y)), c.region);
        PixelMask mask;
        // The return value tells whether anything was painted. The mask is read below even when
        // nothing was, so the call must leave it covering the map in either case.
        EXPECT_EQ(add_stable_fill(map, x, y, mask), c.fill != none);
        EXPECT_EQ(shown(map, mask), c.fill);
    }
    // Added to what is there, the union.
    PixelMask mask;
    add_stable_fill(map, map.rect.xl, map.rect.yt + 3, mask);
    add_stable_fill(map, map.rect.xl + 4, map.rect.yt + 1, mask);
    EXPECT_EQ(shown(map, mask), (std::vector<std::string>{"-----", "----#", "----#", "#-###",
                                                          "#--#-", "-----", "-----"}));
}

TEST(StableFill, StoredPointsAtTheirPixels) {
    // A grid of powers of two: the pixel of (K, T) is exact.
    const State s = windowed(lag_chain(1), 0, 532 / 64.0f, 0, 440 / 128.0f);
    RootMap map = root_map(s, VGA);
    ASSERT_FALSE(map.empty());
    struct Case {
        const char* what;
        Real K, T;
        bool in;
        PlotPixel p;
    };
    const Real step = 1 / 64.0f, tstep = 1 / 128.0f;
    // Rows count downwards while T grows upwards, so 7 steps below the top value is row yt + 7.
    // Offsets round to the nearest pixel: 10.4 columns become 10 and 6.6 rows become 7. Half a
    // pixel beyond the left edge still counts as the edge, 0.6 does not.
    const Case cases[] = {
        {"a pixel", 10 * step, 440 * tstep - 7 * tstep, true, {VGA.xl + 10, VGA.yt + 7}},
        {"rounded", 10.4f * step, 440 * tstep - 6.6f * tstep, true, {VGA.xl + 10, VGA.yt + 7}},
        {"half a pixel left", -0.5f * step, 0, true, {VGA.xl, VGA.yb}},
        {"more than half left", -0.6f * step, 0, false, {}},
        {"above", 1, 441 * tstep, false, {}},
        {"far off", 1e30f, 1, false, {}},
        {"NaN", std::numeric_limits<Real>::quiet_NaN(), 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = point_pixel(map, c.K, c.T);
        // Stops the test on a mismatch, so the optional is never read below while empty.
        ASSERT_EQ(p.has_value(), c.in);
        if (c.in) {
            EXPECT_EQ(*p, c.p);
        }
    }
    // Q = Ts + 1 + K is stable over all the window (a constant on T = 0);
    // cut into two stable halves.
    for (int y = VGA.yt; y <= VGA.yb; ++y) map.roots[map.index(300, y)] = 1;
    const auto painted = [&map](const STABPT_t& pts) {
        const PixelMask m = stable_fill(map, pts);
        return std::count(m.begin(), m.end(), uint8_t{1});
    };
    // The points are numbered from 1, and N tells how many of them count. Each step below adds one
    // and keeps the earlier ones, so the painted totals build up.
    STABPT_t st;
    st.N = 0;
    EXPECT_EQ(painted(st), 0);
    const long left = (300 - VGA.xl) * 441L, right = (VGA.xr - 300) * 441L;
    st.N = 1;
    st.K(1) = 2;  // left of the cut
    st.T(1) = 1;
    EXPECT_EQ(painted(st), left);
    st.N = 2;
    st.K(2) = 100;  // off the window: nothing, not the edge's region
    st.T(2) = 1;
    EXPECT_EQ(painted(st), left);
    st.N = 3;
    st.K(3) = 8;
    st.T(3) = 1;
    EXPECT_EQ(painted(st), left + right);
    // The three points are still stored, but a negative N is taken as no points.
    st.N = -4;
    EXPECT_EQ(painted(st), 0);
}

// --- the stable regions of whole systems ----------------------------------

TEST(StableFill, PaintsTheTrueStableRegionsOfWholeSystems) {
    struct Case {
        const char* what;
        std::function<State()> make;
        // -1 leaves the number unchecked. Where it is given, it proves that the case still has the
        // break frequencies it is named for.
        int breaks;  // break frequencies the boundary has
    };
    const Case cases[] = {
        {"K/((Ts+1)(s+1)^2)", [] { return opened(lag_chain(3)); }, -1},
        {"(Ks+T)/(s^5+3s^4+(T+4)s^3+(K+2)s^2+s)", [] { return opened(fifth()); }, -1},
        {"K/(s(Ts+1)(s+1)), K 0..20, T 0..0.27",
         [] { return windowed(opened(testing_kt::textbook()), 0, 20, 0, 0.27f); }, 0},
        // Its own window runs to K = 22913, where the stable strip is under a pixel.
        {"two break frequencies", [] { return windowed(opened(two_breaks()), -3, 6, -3, 6); }, 2},
        {"the same, at a corner of the region",
         [] { return windowed(opened(two_breaks()), -1.5f, 0.5f, -2, 0); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const State s = c.make();
        if (c.breaks >= 0) {
            EXPECT_EQ(s.BRKPTS.NBP, c.breaks);
        }
        const RootMap map = root_map(s, VGA);
        ASSERT_FALSE(map.empty());
        Truth t(s, map);
        const std::vector<Component> parts = t.components(true);
        // Without this a system with no component would pass with the loop below never entered.
        ASSERT_FALSE(parts.empty());
        STABPT_t st;
        st.N = 0;
        for (const Component& part : parts) {
            SCOPED_TRACE("from " + std::to_string(part.seed.x) + ", " +
                         std::to_string(part.seed.y));
            const Real K = map.K(part.seed.x), T = map.T(part.seed.y);
            ASSERT_TRUE(point_stable(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, K, T));
            PixelMask mask;
            ASSERT_TRUE(add_stable_fill(map, part.seed.x, part.seed.y, mask));
            // The two checks bound the fill from both sides: nothing painted may count as unstable
            // here, and at least 95% of the component must be painted. Either one alone would
            // accept an empty mask or one that covers too much.
            EXPECT_EQ(t.unstable_far(mask), 0);
            EXPECT_GE(t.painted(mask, part), 0.95 * double(part.size));
            // Collects the seeds through the same table of stable points that stable_fill reads
            // after the loop.
            note_stable(st, K, T);
        }
        // All of them at once, as a redraw fills the stored points.
        const PixelMask all = stable_fill(map, st);
        EXPECT_EQ(t.unstable_far(all), 0);
        for (const Component& part : parts)
            EXPECT_GE(t.painted(all, part), 0.95 * double(part.size));
    }
}

}  // namespace
