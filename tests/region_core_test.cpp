/*
 * Checks the numeric core behind the plot of the (K, T) plane against values worked out by hand.
 * Boundary points go into a table, the table gives a window, and the window with a pixel rectangle
 * gives the scale that relates cursor pixels to K and T. The tests set that scale before they call
 * the cursor functions, which take the same PLOTST_t. Later tests cover the lines drawn for single
 * rows of the polynomial, the stability decision at a point, and the entry into the plot, which
 * joins these steps on one State.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "kt_examples.hpp"
#include "model/state.hpp"
#include "region/plot_core.hpp"

using namespace dplane;

namespace {

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real INF = std::numeric_limits<Real>::infinity();
constexpr Real BIG = std::numeric_limits<Real>::max();

struct Pt {
    Real K, T;
    double JAC = 1;
};

// Fills the table from index 1 and sets NPTS1 one past the last point, so loops run while i <
// NPTS1. Two points give NPTS1 = 3, and an empty list gives 1.
BNDTAB_t table(std::initializer_list<Pt> pts) {
    BNDTAB_t b;
    int i = 0;
    for (const Pt& p : pts) {
        ++i;
        b.K(i) = p.K;
        b.T(i) = p.T;
        b.JAC(i) = p.JAC;
    }
    b.NPTS1 = i + 1;
    return b;
}

KTWIN_t window(Real Kmin, Real Kmax, Real Tmin, Real Tmax) {
    KTWIN_t w;
    w.Kmin = Kmin;
    w.Kmax = Kmax;
    w.Tmin = Tmin;
    w.Tmax = Tmax;
    return w;
}

// The denominator as Q = QK*K + QT*T + Q0 by power, numerator zero (m = 0).
KTCOEF_t from_q(std::initializer_list<Real> qk, std::initializer_list<Real> qt,
                std::initializer_list<Real> q0) {
    // Coefficients that are not listed keep the initial value of KTCOEF_t; the polynomials named
    // in the cases hold only if that is zero. The list position is the power of s, so {2, 3, 1} in
    // q0 means s^2 + 3s + 2.
    KTCOEF_t c;
    int i = 0;
    for (Real v : qk) c.D(i++) = v;
    i = 0;
    for (Real v : qt) c.E(i++) = v;
    i = 0;
    for (Real v : q0) c.F(i++) = v;
    return c;
}

// One width with three heights: 532 pixel steps across, and 440, 311 or 164 down. The odd 311 puts
// the middle between two pixels.
constexpr PlotRect RECTS[] = {{76, 608, 5, 445}, {76, 608, 5, 316}, {76, 608, 5, 169}};

}  // namespace

// --- the window and the cursor --------------------------------------------------

TEST(RegionCore, BoundingWindowSkipsBadPointsAndNeverLeavesAZeroScale) {
    struct Case {
        std::string name;
        BNDTAB_t b;
        Real Kmin, Kmax, Tmin, Tmax;  // NaN: only checked to be open and finite
        // False where no finite width can span the points: from -BIG to BIG the difference
        // overflows to infinity, so the window has to give up some of them.
        bool holds_all = true;        // every finite point lies in the window
    };
    BNDTAB_t empty;
    empty.NPTS1 = 1;
    BNDTAB_t none;  // NPTS1 = 0
    // A point is dropped whole when either coordinate is not finite: {1, INF} does not pull Kmin
    // down to 1, which stays 2. A zero width is opened by 1% of the value on both sides, so 5
    // gives 4.95 to 5.05, and by 1 when the value is 0.
    const std::vector<Case> cases = {
        {"spread", table({{1, 2}, {3, -1}, {-2, 5}}), -2, 3, -1, 5},
        {"non-finite points, the first among them",
         table({{NaN, 1}, {1, INF}, {2, 3}, {4, 5}, {-INF, 0}, {9, NaN}}), 2, 4, 3, 5},
        {"one point", table({{5, 0}}), 4.95f, 5.05f, -1, 1},
        {"equal points", table({{2, -4}, {2, -4}, {2, -4}}), 1.98f, 2.02f, -4.04f, -3.96f},
        {"no finite point", table({{NaN, NaN}, {INF, 1}}), -1, 1, -1, 1},
        {"no point", empty, -1, 1, -1, 1},
        {"empty table", none, -1, 1, -1, 1},
        {"at the float limit", table({{BIG, -BIG}}), NaN, NaN, NaN, NaN},
        {"wider than a float", table({{-BIG, -BIG}, {BIG, BIG}}), NaN, NaN, NaN, NaN, false},
        {"subnormal", table({{1e-40f, -1e-42f}}), NaN, NaN, NaN, NaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KTWIN_t w;
        // Marker values: the window's other two fields must come through bounding_window
        // unchanged.
        w.Krange = 7;
        w.Trange = 8;
        bounding_window(c.b, w);
        EXPECT_EQ(w.Krange, 7);
        EXPECT_EQ(w.Trange, 8);
        // A NaN in Kmin switches off all four exact comparisons; the containment and scale checks
        // below still apply.
        if (!std::isnan(c.Kmin)) {
            EXPECT_FLOAT_EQ(w.Kmin, c.Kmin);
            EXPECT_FLOAT_EQ(w.Kmax, c.Kmax);
            EXPECT_FLOAT_EQ(w.Tmin, c.Tmin);
            EXPECT_FLOAT_EQ(w.Tmax, c.Tmax);
        }
        for (int i = 1; c.holds_all && i < c.b.NPTS1; ++i) {
            if (!std::isfinite(c.b.K(i)) || !std::isfinite(c.b.T(i))) continue;
            EXPECT_LE(w.Kmin, c.b.K(i));
            EXPECT_GE(w.Kmax, c.b.K(i));
            EXPECT_LE(w.Tmin, c.b.T(i));
            EXPECT_GE(w.Tmax, c.b.T(i));
        }
        // The division by the pixel count must leave a positive, finite step at every plot height.
        // This is where a subnormal width could shrink to 0 and a very wide one could become
        // infinite.
        for (const PlotRect& r : RECTS) {
            PLOTST_t p;
            set_scale(p, w, r);
            EXPECT_TRUE(std::isfinite(p.dK) && p.dK > 0) << p.dK;
            EXPECT_TRUE(std::isfinite(p.dT) && p.dT > 0) << p.dT;
            cursor_to_middle(p, w, r);
            EXPECT_TRUE(std::isfinite(p.K) && std::isfinite(p.T));
        }
    }
}

TEST(RegionCore, WidenLeavesAnOpenWindowAndOpensABadOne) {
    KTWIN_t open = window(-3, 7, 1, 2);
    widen_window(open);
    EXPECT_EQ(open.Kmin, -3);
    EXPECT_EQ(open.Kmax, 7);
    EXPECT_EQ(open.Tmin, 1);
    EXPECT_EQ(open.Tmax, 2);

    // The NaN end takes the value of the finite one, giving 4 to 4, which is then opened by 1%.
    // The T range has no finite end to start from and falls back to -1 to 1.
    KTWIN_t bad = window(NaN, 4, -INF, INF);
    widen_window(bad);
    EXPECT_FLOAT_EQ(bad.Kmin, 3.96f);  // a zero width at the finite end
    EXPECT_FLOAT_EQ(bad.Kmax, 4.04f);
    EXPECT_EQ(bad.Tmin, -1);
    EXPECT_EQ(bad.Tmax, 1);

    // Ends given in the wrong order are exchanged, not treated as a zero width, so the range
    // itself survives.
    KTWIN_t reversed = window(7, -3, 2, 1);  // Kmin, Kmax, Tmin, Tmax as typed
    widen_window(reversed);
    EXPECT_EQ(reversed.Kmin, -3);
    EXPECT_EQ(reversed.Kmax, 7);
    EXPECT_EQ(reversed.Tmin, 1);
    EXPECT_EQ(reversed.Tmax, 2);
}

TEST(RegionCore, MiddleAndNearestPixel) {
    // 608 - 76 = 532 and 445 - 5 = 440, so with this window x = 76 + K and y = 445 - T. The
    // expected pixels below rely on the default PlotRect having these edges.
    const KTWIN_t w = window(0, 532, 0, 440);  // one unit per pixel
    const PlotRect r;
    PLOTST_t p;
    set_scale(p, w, r);
    EXPECT_EQ(p.dK, 1);
    EXPECT_EQ(p.dT, 1);
    cursor_to_middle(p, w, r);
    EXPECT_EQ(p.x, 342);
    EXPECT_EQ(p.y, 225);
    EXPECT_EQ(p.K, 266);
    EXPECT_EQ(p.T, 220);

    struct Case {
        Real K, T;
        Real x, y;
    };
    // The two axes are handled independently: with K = NaN and T = 7, x goes to the middle, 342,
    // while y is still 445 - 7 = 438. Finite values are held at the edge even when they are far
    // too large for an int, as 1e30 is.
    const Case cases[] = {
        {10.5f, 100.5f, 87, 345},   // halves away from 0: 86.5 -> 87, 344.5 -> 345
        {10.4f, 100.6f, 86, 344},   //
        {0, 440, 76, 5},            // the corner pixel of (Kmin, Tmax)
        {532, 0, 608, 445},         //
        {-50, 1000, 76, 5},         // outside: held at the edge
        {1e30f, -1e30f, 608, 445},  //
        {INF, -INF, 342, 225},      // non-finite: the middle
        {NaN, 7, 342, 438},         //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.K) + ", " + std::to_string(c.T));
        p.K = c.K;
        p.T = c.T;
        cursor_from_kt(p, w, r);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        // NaN compares unequal to itself, so EXPECT_EQ would fail here even if K was left
        // untouched.
        if (!std::isnan(c.K)) {
            EXPECT_EQ(p.K, c.K);  // K and T are left as they are
        }
        EXPECT_EQ(p.T, c.T);
    }

    // An odd pixel height: the middle pixel is rounded down, its T is not.
    const PlotRect r2 = RECTS[1];
    const KTWIN_t w2 = window(0, 532, 0, 311);
    // 316 - 5 = 311 steps, again one unit each. The middle lies at 5 + 155.5 = 160.5, which gives
    // pixel 160, while T keeps the exact half, 155.5.
    set_scale(p, w2, r2);
    cursor_to_middle(p, w2, r2);
    EXPECT_EQ(p.y, 160);
    EXPECT_EQ(p.T, 155.5f);
}

TEST(RegionCore, CursorWrapsToTheOppositeEdge) {
    // Still one unit per pixel, but K starts at -100, so a conversion that forgot to add Kmin
    // would show up in the checks of K below.
    const KTWIN_t w = window(-100, 432, 0, 440);
    const PlotRect r;
    struct Case {
        Real x, y;
        int dx, dy;
        Real x2, y2;
    };
    // A step over an edge lands exactly on the opposite edge and the excess is dropped: 606 + 5 =
    // 611 passes 608 and gives 76, not 78. The edge pixel itself still belongs to the plot, so a
    // zero step at 608 stays there.
    const Case cases[] = {
        {100, 100, 5, 0, 105, 100}, {100, 100, 0, -1, 100, 99},  // inside
        {608, 100, 1, 0, 76, 100},  {606, 100, 5, 0, 76, 100},   // past xr
        {76, 100, -1, 0, 608, 100}, {78, 100, -5, 0, 608, 100},  // before xl
        {100, 445, 0, 1, 100, 5},   {100, 443, 0, 5, 100, 5},    // past yb
        {100, 5, 0, -1, 100, 445},  {100, 7, 0, -5, 100, 445},   // before yt
        {608, 445, 1, 1, 76, 5},    {608, 100, 0, 0, 608, 100},  // corner; no step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " by " +
                     std::to_string(c.dx) + ", " + std::to_string(c.dy));
        PLOTST_t p;
        set_scale(p, w, r);
        p.x = c.x;
        p.y = c.y;
        move_cursor(p, w, r, c.dx, c.dy);
        EXPECT_EQ(p.x, c.x2);
        EXPECT_EQ(p.y, c.y2);
        // The inverse of the pixel formula, taken at the wrapped position: K and T must follow the
        // cursor to its new edge. For x2 = 105 this gives K = -71.
        EXPECT_EQ(p.K, c.x2 - 76 - 100);
        EXPECT_EQ(p.T, 440 - (c.y2 - 5));
    }
}

// --- what is drawn -------------------------------------------------------------

TEST(RegionCore, SingularLineRows) {
    struct Row {
        Real qk, qt, q0;
    };
    struct Case {
        std::string name;
        std::vector<Row> rows;  // powers 0 .. n
        std::vector<int> lines;
    };
    // The sign of row 0 decides which later rows are skipped, and the last row is exempt. In the
    // five-row case, row 1 {1, 2, 3} is all >= 0 and skipped, row 2 has mixed signs and is drawn,
    // row 3 has neither a K nor a T term and so gives no line, and row 4 is drawn although it is
    // all >= 0. A row 0 that has no line of its own still sets the rule for the others.
    const std::vector<Case> cases = {
        {"n = 0", {{1, 1, 1}}, {0}},
        {"n = 0, degenerate", {{0, 0, 5}}, {}},
        {"n = 1: the top row is never passed over", {{1, 0, 1}, {1, 2, 3}}, {0, 1}},
        {"row 0 not all <= 0: rows all >= 0 passed over",
         {{1, 0, 1}, {1, 2, 3}, {-1, 1, 0}, {0, 0, -1}, {1, 1, 1}},
         {0, 2, 4}},
        {"row 0 all <= 0: rows all <= 0 passed over",
         {{-1, 0, -2}, {-1, -1, 0}, {1, 2, 3}, {0, 0, 1}},
         {0, 2}},
        {"degenerate row 0 still decides", {{0, 0, -1}, {-1, -2, -3}, {2, -1, 0}}, {2}},
        {"zero rows", {{1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, {0, 3}},
        {"non-finite ends dropped", {{1, 1, 0}, {1, -1, NaN}, {INF, 1, 1}}, {0}},
    };
    const KTWIN_t w = window(-1, 1, 0, 2);
    for (const Case& c : cases) {
        CHPOLY_t q;
        int n = static_cast<int>(c.rows.size()) - 1;
        for (int i = 0; i <= n; ++i) {
            q.QK(i) = c.rows[static_cast<std::size_t>(i)].qk;
            q.QT(i) = c.rows[static_cast<std::size_t>(i)].qt;
            q.Q0(i) = c.rows[static_cast<std::size_t>(i)].q0;
        }
        std::vector<int> got;
        // Comparing the row numbers as a vector checks their ascending order as well as the choice
        // of rows.
        for (const SingularLine& l : singular_lines(q, n, w)) got.push_back(l.row);
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(RegionCore, SingularLineEnds) {
    CHPOLY_t q;
    q.QK(0) = 1;  // K + 2T - 1 = 0: T = (1 - K) / 2 across the K range
    q.QT(0) = 2;
    q.Q0(0) = -1;
    q.QK(1) = 2;  // 2K - 4 = 0: K = 2 across the T range
    q.Q0(1) = -4;
    // The second line, K = 2, lies outside the K range -1 to 1 and is still returned with its true
    // K: the ends are not clipped to the window.
    const auto lines = singular_lines(q, 1, window(-1, 1, 0, 2));
    ASSERT_EQ(lines.size(), 2u);
    // A line runs from the Kmax end to the Kmin end: T = (1 - 1) / 2 = 0 first, then (1 + 1) / 2 =
    // 1. The line of constant K below runs from Tmax to Tmin in the same way.
    EXPECT_EQ(lines[0].K1, 1);
    EXPECT_EQ(lines[0].T1, 0);
    EXPECT_EQ(lines[0].K2, -1);
    EXPECT_EQ(lines[0].T2, 1);
    EXPECT_EQ(lines[1].K1, 2);
    EXPECT_EQ(lines[1].T1, 2);
    EXPECT_EQ(lines[1].K2, 2);
    EXPECT_EQ(lines[1].T2, 0);
}

// --- stability ------------------------------------------------------------------

TEST(RegionCore, PointStability) {
    struct Case {
        std::string name;
        KTCOEF_t c;
        int n, m;
        Real K, T;
        bool stable;
    };
    // At K = T = 2 the cubic term vanishes and s^2 + 3s + 2 = (s + 1)(s + 2) remains, which is
    // stable. At (1, 2) the leading coefficient is -1 against positive others, which is unstable.
    KTCOEF_t top_kt = from_q({0, 0, 0, 1}, {0, 0, 0, -1}, {2, 3, 1});  // (K - T)s^3 + s^2 + 3s + 2
    KTCOEF_t with_num = from_q({}, {}, {0, 1, 1});                     // s^2 + s + K
    // The K coefficient of the numerator at power 0. Were it left out, K = 1 would give s^2 + s,
    // with a root at 0, instead of the stable s^2 + s + 1.
    with_num.B(0) = 1;
    KTCOEF_t high_num = from_q({}, {}, {1, 1, 1});  // s^2 + s + 1, and -100 s above m
    // With m = 0 this entry lies above the numerator's order and must not count; with m = 1 it
    // turns the polynomial into s^2 - 99s + 1, which is unstable.
    high_num.A(1) = -100;
    // Positive coefficients are not enough: s^3 + s^2 + s + 2 fails because 1 * 1 < 1 * 2. A
    // nonzero constant has no roots and counts as stable, while the zero polynomial and non-finite
    // input count as unstable.
    const std::vector<Case> cases = {
        {"s^2 + 1: roots on the imaginary axis", from_q({}, {}, {1, 0, 1}), 2, 0, 0, 0, false},
        {"(s + 1)(s + 2)(s + 3)", from_q({}, {}, {6, 11, 6, 1}), 3, 0, 0, 0, true},
        {"(s - 1)(s + 2)(s + 3)", from_q({}, {}, {-6, 1, 4, 1}), 3, 0, 0, 0, false},
        {"s^3 + s^2 + s + 2: positive, not Hurwitz", from_q({}, {}, {2, 1, 1, 1}), 3, 0, 0, 0,
         false},
        {"textbook inside", testing_kt::textbook().KTCOEF, 3, 0, 1, 1, true},
        {"textbook beyond K = 1 + 1/T", testing_kt::textbook().KTCOEF, 3, 0, 3, 1, false},
        {"top term vanishes at K = T", top_kt, 3, 0, 2, 2, true},
        {"top term negative", top_kt, 3, 0, 1, 2, false},
        {"leading zeros", from_q({}, {}, {1, 1}), 4, 0, 0, 0, true},
        {"a root at 0", from_q({}, {}, {0, 1}), 1, 0, 0, 0, false},
        {"degree 0", from_q({}, {}, {5}), 2, 0, 0, 0, true},
        {"all zero", from_q({}, {}, {}), 2, 0, 0, 0, false},
        {"numerator counts", with_num, 2, 0, 1, 0, true},
        {"numerator's zero", with_num, 2, 0, 0, 0, false},
        {"numerator above m ignored", high_num, 2, 0, 0, 0, true},
        {"numerator up to m", high_num, 2, 1, 0, 0, false},
        {"NaN K", with_num, 2, 0, NaN, 0, false},
        {"infinite K", with_num, 2, 0, INF, 0, false},
        {"infinite coefficient", from_q({}, {}, {1, INF, 1}), 2, 0, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(point_stable(c.c, c.n, c.m, c.K, c.T), c.stable) << c.name;
}

TEST(RegionCore, StablePointsKeepTheFirstTwenty) {
    STABPT_t st;
    // One distinct point more than the list can hold. The extra one must be dropped, without
    // overwriting an entry or raising N.
    for (int i = 1; i <= MAXSTAB + 1; ++i)
        note_stable(st, static_cast<Real>(i), -static_cast<Real>(i));
    EXPECT_EQ(st.N, MAXSTAB);
    for (int i = 1; i <= MAXSTAB; ++i) {
        EXPECT_EQ(st.K(i), static_cast<Real>(i));
        EXPECT_EQ(st.T(i), -static_cast<Real>(i));
    }
}

TEST(RegionCore, FirstTestPointAndStableSide) {
    struct Case {
        std::string name;
        KTCOEF_t c;
        int n;
        int8_t kind;
        Real a, b;
        Pt last;
        Real K, T;  // the test point
        bool stable;
        int8_t side;
    };
    const KTCOEF_t textbook = testing_kt::textbook().KTCOEF;             // stable while K < 1 + 1/T
    const KTCOEF_t t_pos = from_q({1}, {0, 0, 1}, {0, 1});               // T s^2 + s + K
    const KTCOEF_t t_below3 = from_q({1}, {0, 0, -1}, {0, 1, 3});        // (3 - T)s^2 + s + K
    const KTCOEF_t k_pos = from_q({0, 0, 1}, {1}, {0, 1});               // K s^2 + s + T
    const KTCOEF_t k_below3 = from_q({0, 0, -1}, {1}, {0, 1, 3});        // (3 - K)s^2 + s + T
    const KTCOEF_t above = from_q({0, 0, -1}, {0, 0, 1}, {1, 1, -1});    // T > K + 1
    const KTCOEF_t above_m = from_q({0, 0, 1}, {0, 0, 1}, {1, 1, -1});   // T > 1 - K
    const KTCOEF_t below_m = from_q({0, 0, -1}, {0, 0, -1}, {1, 1, 1});  // T < 1 - K
    // The test point lies halfway between the last table point and the nearest point of the line:
    // T = b for kind 1, K = b for kind 2, T = aK + b for kind 3. For T = K + 1 and (0, 3) the
    // nearest point is (1, 2), so the test point is (0.5, 2.5). Side 0 means stable above the
    // line, or left of it for kind 2, and 1 the opposite; an unstable test point puts the stable
    // side across the line.
    const std::vector<Case> cases = {
        {"textbook, w = 10", textbook, 3, 1, 0, 0, {101, 0.01f}, 101, 0.005f, true, 0},
        {"T = 0, unstable below", t_pos, 2, 1, 0, 0, {2, -4}, 2, -2, false, 0},
        {"T = 3, stable below", t_below3, 2, 1, 0, 3, {2, 1}, 2, 2, true, 1},
        {"T = 3, unstable above", t_below3, 2, 1, 0, 3, {2, 5}, 2, 4, false, 1},
        {"K = 0, stable right", k_pos, 2, 2, 0, 0, {4, 2}, 2, 2, true, 1},
        {"K = 0, unstable left", k_pos, 2, 2, 0, 0, {-4, 2}, -2, 2, false, 1},
        {"K = 3, stable left", k_below3, 2, 2, 0, 3, {1, 2}, 2, 2, true, 0},
        {"T = K + 1, stable above", above, 2, 3, 1, 1, {0, 3}, 0.5f, 2.5f, true, 0},
        {"T = 1 - K, unstable below", above_m, 2, 3, -1, 1, {0, -1}, 0.5f, -0.5f, false, 0},
        {"T = 1 - K, stable below", below_m, 2, 3, -1, 1, {0, -1}, 0.5f, -0.5f, true, 1},
        {"level line as kind 3", t_pos, 2, 3, 0, 0, {2, 4}, 2, 2, true, 0},
        {"nearly level line", t_pos, 2, 3, 1e-38f, 0, {2, 4}, 2, 2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first point is a decoy: a test point computed from the wrong end of the table would
        // miss the expected values.
        BNDTAB_t b = table({{-7, -7}, c.last});
        SINGINF_t si;
        si.kind = c.kind;
        si.a = c.a;
        si.b = c.b;
        Real K = 0, T = 0;
        ASSERT_TRUE(first_test_point(b, si, K, T));
        EXPECT_NEAR(K, c.K, 1e-5);
        EXPECT_NEAR(T, c.T, 1e-5);
        bool st = point_stable(c.c, c.n, 0, K, T);
        EXPECT_EQ(st, c.stable);
        EXPECT_EQ(stable_side(si, K, T, st), c.side);

        State s;  // the same through the plot's entry
        s.KTCOEF = c.c;
        s.BNDTAB = b;
        // Set after the table is assigned, since copying b replaces its n too.
        s.BNDTAB.n = c.n;
        s.SINGINF = si;
        // A value that is neither side, so the check fails if plot_entry leaves the field alone.
        s.SINGINF.side = 5;
        plot_entry(s);
        EXPECT_EQ(s.SINGINF.side, c.side);
        EXPECT_EQ(s.PLOT.stable, c.stable);
        EXPECT_EQ(s.PLOT.STABPT.N, c.stable ? 1 : 0);
    }

    SINGINF_t none;  // kind 0 has no test point and side 1
    Real K = 0, T = 0;
    EXPECT_FALSE(first_test_point(table({{1, 1}}), none, K, T));
    SINGINF_t line;
    line.kind = 1;
    EXPECT_FALSE(first_test_point(table({}), line, K, T));  // nor has an empty boundary
    State s;
    s.BNDTAB = table({{1, 1}});
    s.SINGINF.side = 0;
    // A leftover flag from an earlier plot: without a test point it must not cause anything to be
    // added to the list.
    s.PLOT.stable = true;
    plot_entry(s);
    EXPECT_EQ(s.SINGINF.side, 1);
    EXPECT_EQ(s.PLOT.STABPT.N, 0);
}

TEST(RegionCore, EntryKeepsTheViewOnlyWhenBothFlagsSayso) {
    // T s^2 + s + K, T = 0 at infinity; the test point (2, 2) is stable.
    auto fresh = [] {
        State s;
        s.KTCOEF = from_q({1}, {0, 0, 1}, {0, 1});
        s.BNDTAB = table({{1, 3}, {2, 4}});
        s.BNDTAB.n = 2;
        s.SINGINF.kind = 1;
        s.KTWIN = window(-50, 50, -60, 60);
        // A count left from an earlier view. An entry that keeps the view adds its point as the
        // sixth; one that starts afresh clears the list first and ends with 1.
        s.PLOT.STABPT.N = 5;
        s.PLOT.filled = true;
        s.PLOT.K = 7;
        s.PLOT.x = 100;
        return s;
    };
    struct Case {
        int w1, w2;
        bool kept;
    };
    for (const Case& c :
         {Case{0, 0, false}, Case{1, 0, false}, Case{0, 1, false}, Case{1, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.w1) + std::to_string(c.w2));
        State s = fresh();
        s.PLOTFL.w(1) = c.w1;
        s.PLOTFL.w(2) = c.w2;
        EXPECT_EQ(plot_entry(s), c.kept);
        EXPECT_EQ(s.PLOT.K, 7);  // the cursor is not touched
        EXPECT_EQ(s.PLOT.x, 100);
        EXPECT_TRUE(s.PLOT.stable);
        EXPECT_EQ(s.PLOTFL.w(1), c.w1);
        if (c.kept) {
            EXPECT_EQ(s.KTWIN.Kmin, -50);
            EXPECT_EQ(s.KTWIN.Tmax, 60);
            EXPECT_TRUE(s.PLOT.filled);
            EXPECT_EQ(s.PLOTFL.w(2), 1);
            EXPECT_EQ(s.PLOT.STABPT.N, 6);
        } else {
            // The window now comes from the table: (1, 3) and (2, 4) give K from 1 to 2 and T from
            // 3 to 4.
            EXPECT_EQ(s.KTWIN.Kmin, 1);
            EXPECT_EQ(s.KTWIN.Kmax, 2);
            EXPECT_EQ(s.KTWIN.Tmin, 3);
            EXPECT_EQ(s.KTWIN.Tmax, 4);
            EXPECT_FALSE(s.PLOT.filled);
            // Cleared even if it was set on entry, as in the case 0, 1, whereas w(1) keeps its
            // value.
            EXPECT_EQ(s.PLOTFL.w(2), 0);
            EXPECT_EQ(s.PLOT.STABPT.N, 1);
        }
        EXPECT_EQ(s.PLOT.STABPT.K(s.PLOT.STABPT.N), 2);
        EXPECT_EQ(s.PLOT.STABPT.T(s.PLOT.STABPT.N), 2);
        // Coming back from the table finds the point there already.
        s.PLOTFL.w(1) = 1;
        s.PLOTFL.w(2) = 1;
        // Taken after the first entry, so two more entries with the view kept must recognise (2,
        // 2) and leave the count at 1 or 6.
        int n = s.PLOT.STABPT.N;
        plot_entry(s);
        plot_entry(s);
        EXPECT_EQ(s.PLOT.STABPT.N, n);
    }

    // A kept window that cannot be scaled is opened all the same.
    State s = fresh();
    s.PLOTFL.w(1) = 1;
    s.PLOTFL.w(2) = 1;
    // K has zero width at 3 and opens by 1% to 2.97 and 3.03; T has no finite end and becomes -1
    // to 1. Both flags are set, so this happens without falling back to the table's window.
    s.KTWIN = window(3, 3, NaN, INF);
    plot_entry(s);
    EXPECT_FLOAT_EQ(s.KTWIN.Kmin, 2.97f);
    EXPECT_FLOAT_EQ(s.KTWIN.Kmax, 3.03f);
    EXPECT_EQ(s.KTWIN.Tmin, -1);
    EXPECT_EQ(s.KTWIN.Tmax, 1);
}
