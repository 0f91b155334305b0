// The frequency characteristics: the range, the 101 points against
// independent evaluations in long double, the continuous phase against an
// unwrapped reference, the guards at poles and zeros on the grid, the
// tables and records; then the screens run in-process with key scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "modelling/freq_core.hpp"
#include "modelling/model.hpp"
#include "modelling_script.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using freq::Kind;
using freq::Range;
using testing_ui::InTempDir;
namespace fs = std::filesystem;

namespace {

using LD = long double;
using CLD = std::complex<LD>;

// The position in the list is the power of s: coefs({2, 3, 1}) stands for 2 + 3s + s^2. Each
// double is rounded to Real on the way in.
Coefs coefs(std::initializer_list<double> by_power) {
    Coefs c;
    int i = 0;
    for (double v : by_power) c(i++) = static_cast<Real>(v);
    return c;
}

// The order is the list's length less one, whatever the last value is. A trailing zero therefore
// still counts: {1, 2, 0} gives order 2 with leading coefficient 0, which the root finder error
// cases rely on. Plain braced numbers choose this overload rather than the vector one.
WorkCopy work(std::initializer_list<double> den, std::initializer_list<double> num) {
    return make_work(coefs(den), coefs(num), static_cast<int>(den.size()) - 1,
                     static_cast<int>(num.size()) - 1);
}

// Product of (s - r) over the roots, by power.
std::vector<double> from_roots(const std::vector<std::complex<double>>& roots) {
    // Starts from the constant 1 and multiplies in one factor per pass. Roots -1 and -2 take p
    // from {1} to {1, 1} and then to {2, 3, 1}, that is s^2 + 3s + 2.
    std::vector<std::complex<double>> p{1.0};
    for (const auto& r : roots) {
        std::vector<std::complex<double>> q(p.size() + 1, 0.0);
        for (std::size_t i = 0; i < p.size(); ++i) {
            // Times s moves a coefficient up one power; times -r leaves it at its own. Both go
            // into q, because p must stay unchanged until the whole factor is done.
            q[i + 1] += p[i];
            q[i] -= r * p[i];
        }
        p = q;
    }
    std::vector<double> out;
    // The imaginary parts are dropped, so complex roots must be given in conjugate pairs; a lone
    // one would silently yield a different polynomial.
    for (const auto& c : p) out.push_back(c.real());
    return out;
}

// The same for computed coefficients, such as those of from_roots, whose length is not known from
// a literal. An argument that is already a vector brings the call here.
WorkCopy work(const std::vector<double>& den, const std::vector<double>& num) {
    Coefs a, b;
    for (std::size_t i = 0; i < den.size(); ++i) a(static_cast<int>(i)) = static_cast<Real>(den[i]);
    for (std::size_t i = 0; i < num.size(); ++i) b(static_cast<int>(i)) = static_cast<Real>(num[i]);
    return make_work(a, b, static_cast<int>(den.size()) - 1, static_cast<int>(num.size()) - 1);
}

// W(jw) in long double by Horner's rule from the working copy's values.
CLD w_of(const WorkCopy& w, LD x) {
    // s = jw. Both loops run from the highest power down to 0, so each step multiplies what is
    // gathered so far by s and adds the next lower coefficient. The working copy's own values are
    // used, so rounding of the inputs does not count as an error of the sweep.
    const CLD s(0, x);
    CLD n = 0, d = 0;
    for (int k = w.m; k >= 0; --k) n = n * s + static_cast<LD>(w.b(k));
    for (int k = w.n; k >= 0; --k) d = d * s + static_cast<LD>(w.a(k));
    return n / d;
}

// The phase of W(jw) in degrees, unwrapped along a fine grid from w = 0
// (where W is taken as real and positive) up to x.
LD unwrapped_phase(const WorkCopy& w, LD x, int steps = 4000) {
    // Only changes of the argument are summed, from 0 at w = 0. The result is the absolute phase
    // only if W(0) is positive; with x = 0 every step is zero and so is the result.
    LD phase = 0, last = std::arg(w_of(w, 0));
    for (int i = 1; i <= steps; ++i) {
        const LD a = std::arg(w_of(w, x * i / steps));
        // A step across the cut, say from 179 to -179 degrees, gives -358 and is brought back to
        // +2. This holds while the true change in one step stays under half a turn, which is what
        // the number of steps must ensure.
        LD d = a - last;
        while (d > std::numbers::pi_v<LD>) d -= 2 * std::numbers::pi_v<LD>;
        while (d < -std::numbers::pi_v<LD>) d += 2 * std::numbers::pi_v<LD>;
        phase += d;
        last = a;
    }
    return phase * 180 / std::numbers::pi_v<LD>;
}

// Within a few roundings of a real.
void expect_real(Real got, LD want, LD abs_tol, const char* what, int j) {
    // The relative part covers rounding of the result; the absolute part is needed where the
    // wanted value is at or near zero, as with the phase at w = 0 or Lm near A = 1.
    const LD tol = std::fabs(want) * 4e-7L + abs_tol;
    // A NaN fails here too, since no comparison with it holds.
    EXPECT_LE(std::fabs(static_cast<LD>(got) - want), tol) << what << " at point " << j;
}

// All that one run produces, so that a test can look at the range, the points, the roots and the
// error codes together.
struct Computed {
    Range r;
    CHARPT_t ch;
    ROOTS_t roots;
    freq::RootErrors e;
};

// The order matters: the default range is taken from the roots left by an earlier run, and only
// then does compute replace them with those of this system. Without the last argument it behaves
// as a first visit.
Computed run_core(const WorkCopy& w, Kind fm, const ROOTS_t& before = {}) {
    Computed c;
    c.roots = before;
    c.r = freq::default_range(w, c.roots, fm);
    c.e = freq::compute(w, c.r, fm, c.roots, c.ch);
    return c;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// ------------------------------------------------------------- the range

TEST(FreqRange, TheDefaultGridFromThePolesTheKindAndAPoleAtZero) {
    // Covers what decides the default grid: the kind, a pole at zero (a(0) = 0) and the imaginary
    // parts of the poles found earlier.
    struct Case {
        const char* what;
        WorkCopy w;
        Kind fm;
        double pim;  // the poles' imaginary parts left before, NaN for none
        bool log;
        Real WM, w0, wk;
        // The step is a hundredth of the span in the grid's own variable. A linear grid runs to 2
        // WM, so WM = 3 gives wk = 6 and h = 0.06; decades run from lg 0.01 = -2 to lg 1000 = 3,
        // so h = 5 / 100 = 0.05.
        double h;
    } cases[] = {
        {"1/(s+1), no roots before: WM = 10", work({1, 1}, {1}), Kind::Ordinary, kNaN, false, 10, 0,
         20, 0.2},
        {"FM = 2: decades", work({1, 1}, {1}), Kind::Logarithmic, kNaN, true, 10, 0.01f, 1000,
         0.05},
        {"a pole at zero: decades for FM = 1", work({0, 1, 1}, {1}), Kind::Ordinary, kNaN, true, 10,
         0.01f, 1000, 0.05},
        {"earlier poles: the largest imaginary part", work({4, 0, 1}, {1}), Kind::Ordinary, 3,
         false, 3, 0, 6, 0.06},
        {"an imaginary part of 100 or more: decades", work({4, 0, 1}, {1}), Kind::Ordinary, 150,
         true, 150, 0.01f, 1000, 0.05},
        {"only negative imaginary parts: WM = 10", work({4, 0, 1}, {1}), Kind::Ordinary, -3, false,
         10, 0, 20, 0.2},
        {"NaN left in the arrays: WM = 10", work({4, 0, 1}, {1}), Kind::Ordinary, kNaN * 1, false,
         10, 0, 20, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ROOTS_t roots;
        // NaN in pim means that the arrays stay untouched. The last case also carries NaN but
        // wants it stored in PIM, so it is told apart by the start of its title.
        if (!std::isnan(c.pim)) {
            roots.PIM(1) = c.pim;
            // The conjugate partner. With pim = -3 both entries are negative, so no positive
            // imaginary part remains and WM must fall back to 10.
            roots.PIM(2) = -std::fabs(c.pim);
            // The systems that get here have n = 2. Were this entry counted, WM would be 1e6 and
            // the linear cases would turn into decades.
            roots.PIM(3) = 1e6;  // beyond n: not looked at
        } else if (std::string(c.what).starts_with("NaN")) {
            roots.PIM(1) = kNaN;
        }
        const Range r = freq::default_range(c.w, roots, c.fm);
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(r.WM, c.WM);
        EXPECT_EQ(r.w0, c.w0);
        EXPECT_EQ(r.wk, c.wk);
        EXPECT_NEAR(r.h, c.h, 1e-7);
        // x0 is in the grid's variable, not in w: lg 0.01 on decades, w itself on a linear grid.
        EXPECT_EQ(r.x0, c.log ? -2.0 : 0.0);
    }
}

// Imaginary parts at the rounding of a multiple pole would give a range far
// below every pole: it comes from the poles' and zeros' sizes then, the same
// whatever the arrays held; a range that is merely short stays.
TEST(FreqRange, ATinyDefaultRangeComesFromTheRootsInstead) {
    struct Case {
        const char* what;
        WorkCopy w;
        double pim;
        Real w0, wk;
        bool log;
    } cases[] = {
        {"(s+1)^4 after imaginary parts of 2.6E-4", work({1, 4, 6, 4, 1}, {3}), 2.65e-4, 0.1f, 10,
         false},
        {"the same after none", work({1, 4, 6, 4, 1}, {3}), kNaN, 0, 20, false},
        {"poles at 0.5 and 20, a zero at 300", work({10, 20.5, 1}, {300, 1}), 1e-5, 0.01f, 10000,
         true},
        {"-10 +- 0.5j: short, not tiny", work({100.25, 20, 1}, {1}), 0.5, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Kind fm : {Kind::Ordinary}) {
            ROOTS_t roots;
            if (!std::isnan(c.pim)) {
                roots.PIM(1) = c.pim;
                roots.PIM(2) = -c.pim;
            }
            const Range r = freq::default_range(c.w, roots, fm);
            EXPECT_EQ(r.w0, c.w0);
            EXPECT_EQ(r.wk, c.wk);
            EXPECT_EQ(r.log, c.log);
            EXPECT_GT(freq::dialog_w0(r), 0);
            Range again;
            EXPECT_TRUE(freq::typed_range(freq::dialog_w0(r), r.wk, fm, false, again));
        }
    }
}

// A range is accepted only for 0 < w0 < wk. Decades are then chosen by any one of three things: wk
// of 100 or more, the logarithmic kind, or a pole at zero, which the caller passes as zp.
TEST(FreqRange, TypedRangesAreCheckedAndChooseTheirGrid) {
    struct Case {
        const char* what;
        Real w0, wk;
        Kind fm;
        bool zp;
        bool ok, log;
    } cases[] = {
        {"w0 = 0", 0, 1, Kind::Ordinary, false, false, false},
        {"w0 < 0", -1, 1, Kind::Ordinary, false, false, false},
        {"w0 = wk", 2, 2, Kind::Ordinary, false, false, false},
        {"w0 > wk", 3, 2, Kind::Ordinary, false, false, false},
        {"linear below 100", 0.5f, 50, Kind::Ordinary, false, true, false},
        {"decades from 100", 0.5f, 100, Kind::Ordinary, false, true, true},
        {"decades for FM = 2", 0.5f, 50, Kind::Logarithmic, false, true, true},
        {"decades with a pole at zero", 0.5f, 50, Kind::Ordinary, true, true, true},
        {"the largest reals", 1, std::numeric_limits<Real>::max(), Kind::Ordinary, false, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from a valid range, so that a refused entry can be seen to leave it alone; the
        // range dialog depends on that when it asks again.
        Range r = freq::default_range(work({1, 1}, {1}), {}, Kind::Ordinary);
        const Range before = r;
        ASSERT_EQ(freq::typed_range(c.w0, c.wk, c.fm, c.zp, r), c.ok);
        if (!c.ok) {
            EXPECT_EQ(r.w0, before.w0);
            EXPECT_EQ(r.wk, before.wk);
            continue;
        }
        EXPECT_EQ(r.log, c.log);
        // WM becomes the typed upper end itself, unlike the default linear range, where wk is
        // twice WM.
        EXPECT_EQ(r.WM, c.wk);
        // The grid runs from w0 to wk in 100 steps.
        CHARPT_t ch;
        // The system swept is 1/(s+1) in every case, also where zp is set: zp only steers the
        // choice of grid. Being of first order, it can be swept with empty roots.
        freq::sweep(work({1, 1}, {1}), r, c.fm, {}, ch);
        EXPECT_FLOAT_EQ(ch.PTARG(1), c.w0);
        // The tolerance grows with wk, since the cases reach from 50 up to the largest Real.
        EXPECT_NEAR(ch.PTARG(101), c.wk, 1e-5 * c.wk);
        // At the largest Real, w squared is beyond the range of Real, yet the amplitude has to
        // come out finite.
        for (int j = 1; j <= NCHPTS; ++j) ASSERT_TRUE(std::isfinite(ch.PTVAL(j))) << j;
    }
}

// -------------------------------------------------------------- the points

TEST(FreqPoints, FirstOrderWithoutEarlierRoots) {
    // W = 1/(1 + jw) has simple closed forms for every column. Point 6 is w = 5 * 0.2 = 1, where A
    // = 0.7071, FI = -45, U = 0.5 and V = -0.5.
    const WorkCopy w = work({1, 1}, {1});
    const Computed c = run_core(w, Kind::Ordinary);
    // Element 0 is no point but a flag: zero while the arguments are frequencies, nonzero once
    // they have been turned into lg w. The points are 1 to 101.
    EXPECT_EQ(c.ch.PTARG(0), 0);
    EXPECT_EQ(c.ch.PTARG(1), 0);
    EXPECT_EQ(c.ch.PTVAL(1), 1);
    EXPECT_EQ(c.ch.PTPH(1), 0);
    EXPECT_FLOAT_EQ(c.ch.PTARG(2), 0.2f);
    EXPECT_FLOAT_EQ(c.ch.PTARG(101), 20);
    for (int j = 1; j <= NCHPTS; ++j) {
        const LD x = c.ch.PTARG(j);
        expect_real(c.ch.PTVAL(j), 1 / std::sqrt(1 + x * x), 1e-12L, "A", j);
        expect_real(c.ch.PTPH(j), -std::atan(x) * 180 / std::numbers::pi_v<LD>, 1e-4L, "FI", j);
        expect_real(c.ch.PTRE(j), 1 / (1 + x * x), 1e-12L, "U", j);
        expect_real(c.ch.PTIM(j), -x / (1 + x * x), 1e-12L, "V", j);
    }
    // No root finding for n = 1: the arrays are as they were.
    EXPECT_EQ(c.roots.NP, 0);
    EXPECT_EQ(c.e.den, 0);
}

// The kind alone puts this system on decades; it has no pole at zero. Point 41 is w = 10^0 = 1,
// where W = (0.5 + j)/(1 + 3j), so Lm is about -9.03 and FI about -8.13.
TEST(FreqPoints, TheLogarithmicKindOnDecades) {
    const WorkCopy w = work({2, 3, 1}, {0.5, 1});  // (s + 0.5) / ((s + 1)(s + 2))
    const Computed c = run_core(w, Kind::Logarithmic);
    EXPECT_TRUE(c.r.log);
    EXPECT_EQ(c.e.den, 0);
    EXPECT_EQ(c.roots.NP, 2);
    for (int j = 1; j <= NCHPTS; ++j) {
        // The frequency is worked out from the grid's rule instead of being read from PTARG, so a
        // wrong grid cannot hide behind values that agree with it.
        const LD x = std::pow(10.0L, -2 + 0.05L * (j - 1));
        expect_real(c.ch.PTARG(j), x, 0, "w", j);
        const CLD W = w_of(w, x);
        expect_real(c.ch.PTVAL(j), 20 * std::log10(std::abs(W)), 1e-5L, "Lm", j);
        // The plain argument is enough here: the zero adds less than 90 degrees and the two poles
        // take away less than 180, so the phase never reaches the cut.
        expect_real(c.ch.PTPH(j), std::arg(W) * 180 / std::numbers::pi_v<LD>, 1e-4L, "FI", j);
    }
}

// W is infinite at w = 0, so even the ordinary kind must start at 0.01. At point 41, w = 1, the
// amplitude is 0.7071 and the phase -135.
TEST(FreqPoints, APoleAtZeroNeverMeetsWZero) {
    const WorkCopy w = work({0, 1, 1}, {1});  // 1 / (s (s + 1))
    const Computed c = run_core(w, Kind::Ordinary);
    EXPECT_TRUE(c.r.log);
    EXPECT_FLOAT_EQ(c.ch.PTARG(1), 0.01f);
    EXPECT_FLOAT_EQ(c.ch.PTARG(101), 1000);
    for (int j = 1; j <= NCHPTS; ++j) {
        const LD x = c.ch.PTARG(j);
        expect_real(c.ch.PTVAL(j), std::abs(w_of(w, x)), 1e-12L, "A", j);
        // -90 for the pole at zero, then down towards -180.
        expect_real(c.ch.PTPH(j), -90 - std::atan(x) * 180 / std::numbers::pi_v<LD>, 1e-4L, "FI",
                    j);
    }
}

// The phase must not be folded into one turn. The reference is unwrapped_phase, and each system
// here has W(0) > 0, as that function requires.
TEST(FreqPoints, ThePhaseRunsOnContinuously) {
    struct Case {
        const char* what;
        WorkCopy w;
        Real from, to;  // the phase at the first and the last point, about
    } cases[] = {
        {"1/(s+1)^2: 0 to nearly -180", work({1, 2, 1}, {1}), 0, -180},
        // Poles 1 +/- 2j: the phase climbs past +180 instead of jumping.
        {"a pole pair right of the axis", work({5, -2, 1}, {1}), 0, 180},
        // Zeros 0.5 +/- 3j over stable poles.
        {"a zero pair right of the axis",
         work(from_roots({{-1, 0}, {-2, 0}, {-3, 0}}), from_roots({{0.5, 3}, {0.5, -3}})), 0, -430},
        {"a third order with a complex pair",
         work(from_roots({{-0.2, 5}, {-0.2, -5}, {-1, 0}}), {5}), 0, -270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Computed k = run_core(c.w, Kind::Ordinary);
        // The phase is built from the roots, so a failed root search would make the comparisons
        // below meaningless.
        ASSERT_EQ(k.e.den, 0);
        for (int j = 1; j <= NCHPTS; ++j) {
            const LD x = k.ch.PTARG(j);
            expect_real(k.ch.PTPH(j), unwrapped_phase(c.w, x), 2e-3L, "FI", j);
            // A separate check that does not lean on the reference: a fold would show as a jump of
            // about 360 degrees between neighbours.
            if (j > 1) {
                EXPECT_LT(std::fabs(k.ch.PTPH(j) - k.ch.PTPH(j - 1)), 90) << j;
            }
        }
        EXPECT_NEAR(k.ch.PTPH(1), c.from, 1e-3);
        // The grid ends at w = 20, where the phase is still short of its limit: 1/(s+1)^2 has
        // reached about -174.3, not -180. Hence the wide margin.
        EXPECT_NEAR(k.ch.PTPH(101), c.to, 25);
    }
}

TEST(FreqPoints, OrderTenAgainstLongDouble) {
    // Poles and zeros in the left half plane; leading coefficients positive,
    // so the phase from the roots is the unwrapped argument of W.
    const std::vector<std::complex<double>> poles{{-0.5, 0},  {-1, 1.5},  {-1, -1.5}, {-2, 0},
                                                  {-0.3, 4},  {-0.3, -4}, {-3, 0},    {-1.5, 7},
                                                  {-1.5, -7}, {-6, 0}};
    // The roots are expanded in double and then rounded to Real, so the poles of the working copy
    // are only close to those listed. The reference uses the rounded coefficients as well.
    const WorkCopy w = work(from_roots(poles), from_roots({{-0.8, 0}, {-2, 3}, {-2, -3}}));
    for (Kind fm : {Kind::Ordinary, Kind::Logarithmic}) {
        SCOPED_TRACE(static_cast<int>(fm));
        const Computed c = run_core(w, fm);
        ASSERT_EQ(c.e.den, 0);
        ASSERT_EQ(c.e.num, 0);
        EXPECT_EQ(c.roots.NP, 10);
        EXPECT_EQ(c.roots.NZ, 3);
        // The first visit has no roots yet; the next takes WM from these.
        EXPECT_EQ(c.r.WM, 10);
        EXPECT_EQ(c.r.log, fm == Kind::Logarithmic);
        // The largest imaginary part among the poles is 7, from the pair -1.5 +/- 7j. The
        // tolerance allows for the found roots being approximate.
        EXPECT_NEAR(freq::default_range(w, c.roots, fm).WM, 7, 1e-5);
        // At the grid's own frequencies, in double, not their reals: W turns
        // fast near the poles.
        double g = c.r.x0;
        // Repeats the grid by adding h from x0. On decades g is lg w and has to be raised to a
        // power before use.
        for (int j = 1; j <= NCHPTS; ++j, g += c.r.h) {
            const LD x = c.r.log ? std::pow(10.0L, static_cast<LD>(g)) : g;
            expect_real(c.ch.PTARG(j), x, 0, "w", j);
            const CLD W = w_of(w, x);
            // U and V pass through zero while W itself does not, so the absolute part is scaled by
            // |W| rather than by the component.
            expect_real(c.ch.PTRE(j), W.real(), std::abs(W) * 1e-9L, "U", j);
            expect_real(c.ch.PTIM(j), W.imag(), std::abs(W) * 1e-9L, "V", j);
            const LD A = std::abs(W);
            expect_real(c.ch.PTVAL(j), fm == Kind::Logarithmic ? 20 * std::log10(A) : A, 1e-5L, "A",
                        j);
            // The longest walk is to w = 1000, where each of the 4000 steps is 0.25. That is still
            // less than the distance 0.3 of the nearest poles from the axis, so no step turns by
            // half a circle.
            expect_real(c.ch.PTPH(j), unwrapped_phase(w, x), 2e-3L, "FI", j);
        }
    }
}

TEST(FreqPoints, PolesAndZerosOnTheGridShowAsAsterisks) {
    // w0 = 0.5, wk = 1.28125: h = 1/128, and the 65th point is w = 1 exactly.
    Range r;
    ASSERT_TRUE(freq::typed_range(0.5f, 1.28125f, Kind::Ordinary, false, r));
    ASSERT_FALSE(r.log);
    struct Case {
        const char* what;
        WorkCopy w;
        Kind fm;
        bool pole;
    } cases[] = {
        {"an undamped pole", work({1, 0, 1}, {1}), Kind::Ordinary, true},
        {"an undamped pole, Lm", work({1, 0, 1}, {1}), Kind::Logarithmic, true},
        {"a zero of N: A = 0", work({1, 3, 3, 1}, {1, 0, 1}), Kind::Ordinary, false},
        {"a zero of N: Lm", work({1, 3, 3, 1}, {1, 0, 1}), Kind::Logarithmic, false},
        {"first order with N = 0 everywhere", work({1, 1}, {0}), Kind::Logarithmic, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHARPT_t ch;
        ROOTS_t roots;
        freq::compute(c.w, r, c.fm, roots, ch);
        ASSERT_EQ(ch.PTARG(65), 1.0f);
        for (int j = 1; j <= NCHPTS; ++j) {
            // At the pole itself the phase has no value either.
            EXPECT_EQ(std::isfinite(ch.PTPH(j)), !(c.pole && j == 65)) << j;
            for (Real v : {ch.PTARG(j), ch.PTVAL(j), ch.PTRE(j), ch.PTIM(j), ch.PTPH(j)}) {
                const std::string t = freq::cell(v);
                EXPECT_EQ(utf8_length(t), 12);
                EXPECT_EQ(t.find("NaN"), std::string::npos);
                EXPECT_EQ(t.find("Inf"), std::string::npos);
            }
        }
        const bool lm = c.fm == Kind::Logarithmic;
        const bool all = c.w.b(0) == 0;
        for (int j : {64, 65, 66}) {
            const bool hit = j == 65 || all;
            if (c.pole) {
                EXPECT_EQ(std::isfinite(ch.PTVAL(j)), !hit) << j;
                EXPECT_EQ(std::isfinite(ch.PTRE(j)), !hit) << j;
            } else {
                EXPECT_EQ(std::isfinite(ch.PTVAL(j)), !(hit && lm)) << j;
                EXPECT_TRUE(std::isfinite(ch.PTRE(j))) << j;
                if (hit && !lm) {
                    EXPECT_EQ(ch.PTVAL(j), 0);
                }
            }
            EXPECT_EQ(freq::cell(ch.PTVAL(j)) == std::string(12, '*'), !std::isfinite(ch.PTVAL(j)));
        }
    }
}

// An undamped pair on the grid: the amplitude skips the pole alone, and
// the phase of 1/(1 - w^2) is 0 below it and -180 above, as the limit from
// the left half-plane gives, whatever the sign of the rounding in the real
// parts the roots come with.
TEST(FreqPoints, APoleOnTheAxisTurnsThePhaseBy180Down) {
    Range r;
    ASSERT_TRUE(freq::typed_range(0.5f, 1.28125f, Kind::Ordinary, false, r));
    for (const double re : {0.0, 1e-17, -1e-17}) {
        SCOPED_TRACE(re);
        const WorkCopy w = work({1, 0, 1}, {1});
        ROOTS_t roots;
        roots.NP = 2;
        roots.PRE(1) = roots.PRE(2) = re;
        roots.PIM(1) = 1;
        roots.PIM(2) = -1;
        CHARPT_t ch;
        freq::sweep(w, r, Kind::Ordinary, roots, ch);
        for (int j = 1; j <= NCHPTS; ++j) {
            if (j == 65) continue;
            const double x = ch.PTARG(j);
            EXPECT_NEAR(ch.PTPH(j), x < 1 ? 0 : -180, 1e-4) << j;  // degrees by a real's pi
            EXPECT_NEAR(ch.PTVAL(j), 1 / std::fabs(1 - x * x), 1e-6 / std::fabs(1 - x * x)) << j;
        }
        EXPECT_EQ(freq::cell(ch.PTVAL(65)), std::string(12, '*'));
        EXPECT_EQ(freq::cell(ch.PTPH(65)), std::string(12, '*'));
    }
    // On the default grid of 1/(s^2+1) the pole falls at w = 1 up to the
    // rounding of the grid's sum: that point alone is skipped.
    const Computed c = run_core(work({1, 0, 1}, {1}), Kind::Ordinary);
    int skipped = 0;
    for (int j = 1; j <= NCHPTS; ++j) {
        if (!std::isfinite(c.ch.PTVAL(j))) {
            ++skipped;
            EXPECT_NEAR(c.ch.PTARG(j), 1, 1e-6);
        } else {
            EXPECT_LT(c.ch.PTVAL(j), 1e4) << j;
        }
    }
    EXPECT_EQ(skipped, 1);
}

TEST(FreqPoints, RootsTheNewtonFinderCannotGive) {
    // A leading coefficient 0 (possible from the D-partition's forms): the
    // roots of what is left, 1 + 2s over 1 + s, and no error.
    const Computed c = run_core(work({1, 2, 0}, {1, 1, 0}), Kind::Ordinary);
    EXPECT_TRUE(c.e.found());
    EXPECT_EQ(c.roots.NP, 1);
    EXPECT_EQ(c.roots.NZ, 1);
    for (int j = 1; j <= NCHPTS; ++j) {
        const double x = c.ch.PTARG(j);
        EXPECT_NEAR(c.ch.PTPH(j), (std::atan(x) - std::atan(2 * x)) * 180 / M_PI, 1e-4) << j;
    }
    // 1/(s+1)^8, where the Newton finder fails: -8 atan w, down to -720
    // nowhere near; the range from the poles' size, w0 > 0.
    std::vector<double> den{1};
    for (int i = 0; i < 8; ++i) {
        std::vector<double> next(den.size() + 1, 0);
        for (std::size_t k = 0; k < den.size(); ++k) {
            next[k] += den[k];
            next[k + 1] += den[k];
        }
        den = next;
    }
    const Computed e = run_core(work(den, {1}), Kind::Ordinary);
    EXPECT_TRUE(e.e.found());
    EXPECT_EQ(e.roots.NP, 8);
    for (int j = 1; j <= NCHPTS; ++j) {
        const double x = e.ch.PTARG(j);
        EXPECT_NEAR(e.ch.PTPH(j), -8 * std::atan(x) * 180 / M_PI, 1e-3) << j;
        EXPECT_NEAR(e.ch.PTVAL(j), std::pow(1 + x * x, -4), 1e-6) << j;
    }
    // No number among the coefficients: no roots, and the codes say so.
    const Computed n = run_core(work({1, kNaN, 1}, {1}), Kind::Ordinary);
    EXPECT_FALSE(n.e.found());
    EXPECT_NE(n.e.den, 0);
}

// ------------------------------------------------- tables and records

TEST(FreqTables, DecadesForTheGraphAndBackToTheSameW) {
    // The pole at zero gives decades from 0.01 to 1000 although the kind is the ordinary one, so
    // the arguments turn into lg w from -2 to 3.
    Computed c = run_core(work({0, 1, 1}, {1}), Kind::Ordinary);
    // The frequencies are copied before the conversion overwrites them. Raising 10 to a rounded lg
    // w need not give back the same Real, and the checks below ask for exact equality.
    const freq::Frequencies w = freq::frequencies(c.ch);
    const auto lines = freq::table_lines(c.ch, freq::Table::Amplitude);
    freq::to_decades(c.ch);
    EXPECT_NE(c.ch.PTARG(0), 0);
    EXPECT_FLOAT_EQ(c.ch.PTARG(1), -2);
    EXPECT_FLOAT_EQ(c.ch.PTARG(101), 3);
    // The flag in element 0 stops a second conversion, which would take the logarithm of values
    // that already are logarithms, here starting at -2.
    freq::to_decades(c.ch);  // once only
    EXPECT_FLOAT_EQ(c.ch.PTARG(1), -2);
    freq::to_frequencies(c.ch, w);
    EXPECT_EQ(c.ch.PTARG(0), 0);
    EXPECT_EQ(freq::frequencies(c.ch), w);
    EXPECT_EQ(freq::table_lines(c.ch, freq::Table::Amplitude), lines);
}

TEST(FreqTables, LinesShowThePointsOneFourToHundred) {
    CHARPT_t ch;
    // Each column gets values of its own, so a swapped column or a wrong point shows up at once in
    // the text.
    for (int j = 1; j <= NCHPTS; ++j) {
        ch.PTARG(j) = static_cast<Real>(j);
        ch.PTVAL(j) = static_cast<Real>(1000 + j);
        ch.PTPH(j) = static_cast<Real>(-j);
        ch.PTRE(j) = static_cast<Real>(0.5 * j);
        ch.PTIM(j) = static_cast<Real>(-0.25 * j);
    }
    const auto a = freq::table_lines(ch, freq::Table::Amplitude);
    const auto uv = freq::table_lines(ch, freq::Table::Nyquist);
    // Every third point from 1 to 100 makes 34 points, two to a line. Line i holds points 6i + 1
    // and 6i + 4; point 101 is computed but not listed.
    ASSERT_EQ(a.size(), 17u);
    ASSERT_EQ(uv.size(), 17u);
    EXPECT_EQ(a[0], "│" + fmt::G(1, 12, 4) + "│" + fmt::G(1001, 12, 4) + "│" + fmt::G(-1, 12, 4) +
                        "║" + fmt::G(4, 12, 4) + "│" + fmt::G(1004, 12, 4) + "│" +
                        fmt::G(-4, 12, 4) + "│");
    // substr counts bytes: the frame character takes 3 in UTF-8 and the number 12.
    EXPECT_EQ(a[16].substr(0, 3 + 12), "│" + fmt::G(97, 12, 4));
    EXPECT_NE(a[16].find(fmt::G(100, 12, 4)), std::string::npos);
    EXPECT_EQ(uv[1], "│" + fmt::G(7, 12, 4) + "│" + fmt::G(3.5, 12, 4) + "│" +
                         fmt::G(-1.75, 12, 4) + "║" + fmt::G(10, 12, 4) + "│" + fmt::G(5, 12, 4) +
                         "│" + fmt::G(-2.5, 12, 4) + "│");
    // Six cells of 12 and seven frame characters make 79; the heads and the bottom must match
    // this, or the frame breaks.
    for (const auto& l : a) EXPECT_EQ(utf8_length(l), 79);
    for (freq::Table t : {freq::Table::Amplitude, freq::Table::Nyquist})
        for (Kind fm : {Kind::Ordinary, Kind::Logarithmic})
            for (const auto& h : freq::table_head(t, fm)) EXPECT_EQ(utf8_length(h), 79);
    EXPECT_EQ(utf8_length(freq::TABLE_BOTTOM), 79);
}

TEST(FreqTables, SaveRecordsAgainstFixtures) {
    // (s + 2) / (s^2 + 0.5 s + 4): poles -0.25 +/- 1.98j.
    const WorkCopy w = work({4, 0.5, 1}, {2, 1});
    // Both kinds share the layout of 50 records and differ in the title, the amplitude's heading
    // and the numbers.
    for (Kind fm : {Kind::Ordinary, Kind::Logarithmic}) {
        const Computed c = run_core(w, fm);
        const auto r = freq::records(c.ch, fm);
        ASSERT_EQ(r.size(), 50u);
        EXPECT_EQ(utf8_length(freq::SAVE_TITLE_LM), 70);
        EXPECT_EQ(utf8_length(freq::SAVE_TITLE_A), 67);
        EXPECT_EQ(r[1], std::string(" ") +
                            (fm == Kind::Logarithmic ? freq::SAVE_TITLE_LM : freq::SAVE_TITLE_A));
        EXPECT_EQ(r[3], r[29]);  // the same frame
        EXPECT_NE(r[4].find(fm == Kind::Logarithmic ? "Lm(w)" : " A(w)"), std::string::npos);
        EXPECT_TRUE(r[30].ends_with("│     V(w)   │"));  // shifted one place
        EXPECT_EQ(r[27], fmt::X(16) + "Амплитудно-фазовая характеристика");
        // These are the edges of the two tables: the head from 3 and from 29, the 17 lines at 6 to
        // 22 and at 32 to 48, the bottoms at 23 and 49.
        for (int i : {3, 4, 5, 6, 22, 23, 29, 30, 31, 32, 48, 49})
            EXPECT_EQ(utf8_length(r[i]), 79) << i;
        std::string text;
        for (const auto& l : r) text += l + "\n";
        const fs::path p = fs::path(DPLANE_TEST_DATA) / "freq" /
                           (fm == Kind::Logarithmic ? "records_lm.txt" : "records_a.txt");
        // With DPLANE_REGEN set, the fixture is rewritten from the present output and the
        // comparison skipped. Such a run checks no text; one without the variable has to follow
        // it.
        if (std::getenv("DPLANE_REGEN")) {
            std::ofstream(p, std::ios::binary) << text;
            continue;
        }
        EXPECT_EQ(text, InTempDir::read(p));
    }
}

// ------------------------------------------------------------- screens

namespace {

using platform::TextFrame;
using testing_modelling::as_file;
using testing_modelling::at;
using testing_modelling::fresh;
using testing_modelling::Outcome;

// The modelling mode entered from the D-partition on W = num/den, straight
// to its menu; "АФЧХ " is its fifth item.
Outcome model(State& s, const WorkCopy& w, const std::string& keys) {
    s.BNDTAB.n = w.n;
    s.BNDTAB.m = w.m;
    Coefs den, num;
    for (int i = 0; i <= w.n; ++i) den(i) = static_cast<Real>(w.a(i));
    for (int i = 0; i <= w.m; ++i) num(i) = static_cast<Real>(w.b(i));
    return testing_modelling::run_model(s, den, num, keys);
}

// Four steps from the first item reach the fifth; Enter then opens the menu of kinds.
const std::string TO_FREQ = "Right Right Right Right Enter ";

void expect_fixture(const std::string& text, const std::string& name) {
    testing_modelling::expect_fixture("freq", text, name);
}

// The 17 lines of a table as a screen shows them from row 5.
std::vector<std::string> shown_lines(const TextFrame& f) {
    std::vector<std::string> out;
    for (int row = 5; row <= 21; ++row) out.push_back(at(f, row, 1, 79));
    return out;
}

// The computation on a state of its own, as the first visit makes it.
CHARPT_t expected(const WorkCopy& w, Kind fm, const Range* typed = nullptr) {
    // Empty roots make the default range that of a first visit, with WM = 10. A typed range
    // replaces it, as after the dialog.
    ROOTS_t roots;
    CHARPT_t ch;
    const Range r = typed ? *typed : freq::default_range(w, roots, fm);
    freq::compute(w, r, fm, roots, ch);
    return ch;
}

}  // namespace

TEST(FreqScreens, TheMenuAndTheTablesOfAFirstOrder) {
    State s = fresh();
    const WorkCopy w = work({1, 1}, {1});
    const Outcome r =
        model(s, w, TO_FREQ + "Enter  Right Enter Space  Right Right Right Enter Space  Esc Esc");
    EXPECT_FALSE(r.ended);
    // There is one frame for each key, taken as the key is awaited, so r.shots[k] shows the screen
    // after k keys. Here 5 keys lead to the kind menu and 6 to the study's menu. A key added to a
    // script shifts all later indices.
    ASSERT_EQ(r.shots.size(), 16u);
    // The kind menu over the modelling menu.
    const TextFrame& kind = r.shots[5];
    EXPECT_EQ(at(kind, 8, 35, 9), "АЧХ ЛАЧХ ");
    EXPECT_EQ(at(kind, 3, 2, 10), "│Ред.коэф.");
    EXPECT_EQ(at(kind, 25, 1, 66),
              " Вычисление обычных амплитудной и фазовой частотных характеристик ");
    // The study's menu.
    const TextFrame& menu = r.shots[6];
    expect_fixture(platform::frame_text(menu), "menu_a.txt");
    EXPECT_EQ(at(menu, 1, 1, 79),
              "                Режим вычисления частотных характеристик системы               ");
    // Background colours are compared modulo 8, while foreground colours are compared whole.
    EXPECT_EQ(menu.at(1, 1).bg, s.DLGCOL.c(6) % 8);
    // The table of A and FI: w = 0 .. 19.8 by 0.6.
    const TextFrame& table = r.shots[8];
    expect_fixture(platform::frame_text(table), "table_a.txt");
    EXPECT_EQ(at(table, 1, 23, 36), "Амплитудно-частотная характеристика ");
    EXPECT_EQ(table.at(1, 23).fg, s.COLORS.c(16));
    EXPECT_EQ(table.at(5, 1).fg, s.COLORS.c(15));
    EXPECT_EQ(table.at(5, 1).bg, s.COLORS.c(14) % 8);
    EXPECT_EQ(at(table, 23, 21, 37), "Для продолжения нажмите любую клавишу");
    EXPECT_EQ(at(table, 5, 1, 40), "│   0.000    │   1.000    │   0.000    ║");
    // The wanted table is computed apart from the screens, so the comparison covers the way from
    // the menu through the state to the display.
    const CHARPT_t want = expected(w, Kind::Ordinary);
    EXPECT_EQ(shown_lines(table), freq::table_lines(want, freq::Table::Amplitude));
    // The table of U and V.
    const TextFrame& uv = r.shots[13];
    EXPECT_EQ(at(uv, 1, 24, 33), "Амплитудно-фазовая характеристика");
    EXPECT_EQ(at(uv, 3, 1, 79), freq::table_head(freq::Table::Nyquist, Kind::Ordinary)[1]);
    EXPECT_EQ(shown_lines(uv), freq::table_lines(want, freq::Table::Nyquist));
    // Back in the modelling menu, the characteristics kept.
    EXPECT_EQ(at(r.shots[15], 1, 16, 20), "Режим моделирования ");
    EXPECT_EQ(s.CHARPT.PTVAL(1), 1);
}

TEST(FreqScreens, EscAndF1InTheKindMenuGoBack) {
    for (const char* k : {"Esc", "F1"}) {
        SCOPED_TRACE(k);
        State s = fresh();
        const Outcome r = model(s, work({1, 1}, {1}), TO_FREQ + k + " Esc");
        EXPECT_FALSE(r.ended);
        ASSERT_EQ(r.shots.size(), 7u);
        EXPECT_EQ(at(r.shots[6], 1, 16, 20), "Режим моделирования ");
        // Zero is what the new state holds; any computed grid would end at a positive frequency.
        EXPECT_EQ(s.CHARPT.PTARG(101), 0);  // nothing computed
    }
}

TEST(FreqScreens, AfterAGraphInDecadesTablesAndTheSaveShowW) {
    // Has to exist before the keys run, since the save writes f.txt under a relative name.
    InTempDir dir;
    State s = fresh();
    const WorkCopy w = work({4, 0.5, 1}, {2, 1});
    // ЛАЧХ; the graph, its key; the table; the save; out.
    const Outcome r = model(s, w,
                            TO_FREQ +
                                "Right Enter  Enter Space  Right Enter Space  "
                                "Right Right Right Right Enter \"f.txt\" Enter  Esc Esc");
    EXPECT_FALSE(r.ended);
    // Computed without any graph, so its arguments are still frequencies. The screen and the file
    // must match it although the graph turned the state's own into lg w.
    const CHARPT_t want = expected(w, Kind::Logarithmic);
    const TextFrame& table = r.shots[11];
    EXPECT_EQ(at(table, 1, 15, 51), "Логарифмическая амплитудно-частотная характеристика");
    EXPECT_EQ(at(table, 3, 1, 79), freq::table_head(freq::Table::Amplitude, Kind::Logarithmic)[1]);
    EXPECT_EQ(at(table, 5, 1, 13), "│  0.1000E-01");
    EXPECT_EQ(shown_lines(table), freq::table_lines(want, freq::Table::Amplitude));
    EXPECT_EQ(InTempDir::read("f.txt"), as_file(freq::records(want, Kind::Logarithmic)));
    EXPECT_EQ(s.CHARPT.PTARG(0), 0);
    s.FILES.out.close();

    // A graph and nothing after it: the arrays keep lg w, flagged.
    State g = fresh();
    model(g, w, TO_FREQ + "Right Enter  Enter Space  Esc Esc");
    EXPECT_NE(g.CHARPT.PTARG(0), 0);
    EXPECT_FLOAT_EQ(g.CHARPT.PTARG(1), -2);
    EXPECT_FLOAT_EQ(g.CHARPT.PTARG(101), 3);
    // A pole at zero puts even FM = 1 on decades, and its graph on lg w.
    State z = fresh();
    model(z, work({0, 1, 1}, {1}), TO_FREQ + "Enter  Enter Space  Esc Esc");
    EXPECT_NE(z.CHARPT.PTARG(0), 0);
    EXPECT_FLOAT_EQ(z.CHARPT.PTARG(1), -2);
}

TEST(FreqScreens, TheRangeDialogChecksAndTakesItsValues) {
    State s = fresh();
    const WorkCopy w = work({1, 1}, {1});
    const Outcome r = model(s, w,
                            TO_FREQ +
                                "Enter  Right Right Right Right Right Enter "
                                // w0 = 0: refused; then w0 = 2 over wk = 1: refused.
                                "\"0\" Enter Space  Down \"1\" Up \"2\" Enter Space "
                                // wk = 8; w0 = 5E-1 once the exponent has its digit.
                                "Down \"8\" Up \"5E-\" Enter \"1\" Enter "
                                // The table over the new range.
                                "Right Enter Space  Esc Esc");
    EXPECT_FALSE(r.ended);
    ASSERT_EQ(r.shots.size(), 35u);
    const TextFrame& box = r.shots[12];  // at the first typed key
    EXPECT_EQ(at(box, 8, 29, 23), "┌─────────────────────╖");
    // A grid from 0 offers its first frequency above it.
    EXPECT_EQ(at(box, 9, 29, 23), "│ w0 = " + fmt::G(0.2f, 14, 8) + " ║");
    EXPECT_EQ(at(box, 10, 29, 23), "│ wк = " + fmt::G(20.0f, 14, 8) + " ║");
    EXPECT_EQ(at(box, 11, 29, 23), "╘═════════════════════╝");
    EXPECT_EQ(box.at(9, 36).bg, s.DLGCOL.c(3) % 8);   // the active field
    EXPECT_EQ(box.at(10, 36).bg, s.DLGCOL.c(1) % 8);  // the other one
    EXPECT_EQ(box.at(12, 30).bg, s.DLGCOL.c(9) % 8);  // the shadow
    EXPECT_TRUE(box.cursor_on);
    const std::string ERR = "│ Ошибка: w0>=wк или w0<=0. Нажмите любую клавишу. ║";
    for (std::size_t k : {14u, 20u}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(at(r.shots[k], 14, 15, 52), ERR);
        EXPECT_EQ(at(r.shots[k], 13, 15, 52), "┌" + repeat("─", 50) + "╖");
    }
    // The box's place painted over with the pattern, the dialog still up.
    EXPECT_EQ(at(r.shots[15], 13, 15, 53), repeat("░", 53));
    EXPECT_EQ(at(r.shots[15], 16, 15, 53), repeat("░", 53));
    EXPECT_EQ(at(r.shots[15], 9, 29, 6), "│ w0 =");
    // The exponent sign holds Enter back: no error box, no computation.
    EXPECT_EQ(at(r.shots[28], 14, 15, 52), repeat("░", 52));
    const TextFrame& table = r.shots[32];
    Range typed;
    ASSERT_TRUE(freq::typed_range(0.5f, 8, Kind::Ordinary, false, typed));
    const CHARPT_t want = expected(w, Kind::Ordinary, &typed);
    EXPECT_EQ(at(table, 5, 1, 13), "│  0.5000    ");
    EXPECT_EQ(shown_lines(table), freq::table_lines(want, freq::Table::Amplitude));

    // Esc leaves the range as it was.
    State e = fresh();
    const Outcome esc =
        model(e, w,
              TO_FREQ +
                  "Enter  Right Right Right Right Right Enter \"3\" Esc  Right Enter "
                  "Space Esc Esc");
    EXPECT_EQ(at(esc.shots[esc.shots.size() - 3], 5, 1, 13), "│   0.000    ");
}

TEST(FreqScreens, RootsNotFoundAreSaidAndNoTableFollows) {
    State s = fresh();
    const Outcome r = model(s, work({1, kNaN, 1}, {1}), TO_FREQ + "Enter Space Esc");
    EXPECT_FALSE(r.ended);
    ASSERT_EQ(r.shots.size(), 8u);
    EXPECT_EQ(at(r.shots[6], 22, 1, 15), "  ОШИБКА В POLR");
    EXPECT_EQ(at(r.shots[6], 11, 14, 45), "│ Корни числителя или знаменателя не найдены!");
    EXPECT_EQ(at(r.shots[7], 1, 16, 50), "Режим моделирования основных характеристик системы");
    // None on a system whose roots are found, a zero leading coefficient
    // included.
    for (const WorkCopy& w : {work({1, 2, 1}, {1}), work({1, 2, 0}, {1, 1, 0})}) {
        State ok = fresh();
        const Outcome fine = model(ok, w, TO_FREQ + "Enter Esc Esc");
        EXPECT_EQ(at(fine.shots[6], 22, 1, 21), repeat("░", 21));
    }
}

// F8 opens the margins box over the menu, for the open loop only.
TEST(FreqScreens, F8ShowsTheMarginsOfTheOpenLoop) {
    // Looks for the text in every row of every frame, so the box may move without breaking the
    // checks that use it.
    auto shows = [](const Outcome& r, const std::string& text) {
        for (const auto& f : r.shots)
            for (int row = 1; row <= 25; ++row)
                if (at(f, row, 1, 80).find(text) != std::string::npos) return true;
        return false;
    };
    // W = 2 / (s (s + 1)(s + 2)). The phase is -180 at w = sqrt(2), where |W| = 2 / (1.414 * 1.732
    // * 2.449) = 1/3, so the gain margin is 3. These are the two numbers looked for below.
    const WorkCopy w = work({0, 2, 3, 1}, {2});
    {
        State s = fresh();
        const Outcome r = model(s, w, TO_FREQ + "Enter F8 Space Esc Esc");
        EXPECT_FALSE(r.ended);
        ASSERT_GE(r.shots.size(), 8u);
        EXPECT_NE(at(r.shots[7], 7, 1, 80).find("Запасы устойчивости разомкнутой системы"),
                  std::string::npos);
        EXPECT_TRUE(shows(r, "K=" + fmt::G(3, 12, 5)));
        EXPECT_TRUE(shows(r, fmt::G(std::sqrt(2.0), 12, 5)));
    }
    {
        State s = fresh();
        // The third item of the modelling menu is chosen first. After that F8 must answer with a
        // text that names the open loop, and the margin K = 3 must not appear in any frame.
        const Outcome r = model(s, w, "Right Right Enter " + TO_FREQ + "Enter F8 Space Esc Esc");
        EXPECT_FALSE(r.ended);
        EXPECT_TRUE(shows(r, "для разомкнутой системы"));
        EXPECT_FALSE(shows(r, "K=" + fmt::G(3, 12, 5)));
    }
}
