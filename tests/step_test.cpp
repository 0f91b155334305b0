// The step response by residues: poles, residues, the interval and the
// values against a step response computed here independently (the matrix
// exponential of a companion form in long double), the expression and the
// saves, and the study's screens run on the headless driver.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/records.hpp"
#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "modelling/model.hpp"
#include "modelling/step_core.hpp"
#include "modelling/step_metrics.hpp"
#include "modelling_script.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using platform::TextFrame;
using testing_ui::InTempDir;
namespace fs = std::filesystem;

namespace {

using Complex = std::complex<double>;

// Coefficients go in ascending powers of s, so {5, 2, 1} is s^2 + 2s + 5. The degrees come from
// the vector sizes alone: {1, 2, 0} keeps n = 2 with a zero leading coefficient, which the
// LeadingZero case relies on. Neither vector may be empty, as that would give a degree of -1.
WorkCopy work(std::vector<double> den, std::vector<double> num) {
    WorkCopy w;
    w.n = static_cast<int>(den.size()) - 1;
    w.m = static_cast<int>(num.size()) - 1;
    for (int i = 0; i <= w.n; ++i) w.a(i) = den[static_cast<std::size_t>(i)];
    for (int i = 0; i <= w.m; ++i) w.b(i) = num[static_cast<std::size_t>(i)];
    return w;
}

// D(s) from its roots, by power.
std::vector<double> from_roots(const std::vector<Complex>& roots, double lead = 1) {
    // Starts from the constant polynomial lead, so the factor scales every coefficient of the
    // result.
    std::vector<Complex> c{Complex(lead)};
    for (Complex r : roots) {
        // Multiplies the polynomial so far by (s - r): each c[k] moves up one power and also
        // leaves -r c[k] at its own. With lead 1 the roots -1 and -2 take {1} to {1, 1} and then
        // to {2, 3, 1}. The new vector starts at zero, which the += and -= need.
        std::vector<Complex> next(c.size() + 1);
        for (std::size_t k = 0; k < c.size(); ++k) {
            next[k + 1] += c[k];
            next[k] -= r * c[k];
        }
        c = next;
    }
    // Only the real parts are kept. That is exact in intent when complex roots are given as
    // conjugate pairs, whose imaginary parts cancel; a complex root without its conjugate would
    // lose its imaginary part with no error.
    std::vector<double> out;
    for (Complex x : c) out.push_back(x.real());
    return out;
}

// h(t) of N/D from the controllable companion form: with
// M = [[A, B], [0, 0]], exp(M t) holds the integral of exp(A s) B ds in its
// last column; h = C that integral + the direct term. Taylor series with
// scaling and squaring, all in long double.
double reference_step(const WorkCopy& w, double t) {
    using L = long double;
    // One row and column more than the order, to make room for the input column B. Needs m <= n:
    // numerator powers above n would not enter the result.
    const int n = w.n, size = n + 1;
    std::vector<L> M(static_cast<std::size_t>(size * size), 0);
    auto at = [&](std::vector<L>& X, int i, int j) -> L& {
        return X[static_cast<std::size_t>(i * size + j)];
    };
    // The companion form wants a monic denominator, so every coefficient is divided by a(n). A
    // zero a(n) has no such form, and callers must keep it out.
    const L lead = w.a(n);
    // Ones above the diagonal chain the states, and row n - 1 takes the negated denominator. For
    // {5, 2, 1} the whole of M is [[0, 1, 0], [-5, -2, 1], [0, 0, 0]].
    for (int i = 0; i + 1 < n; ++i) at(M, i, i + 1) = 1;
    for (int k = 0; k < n; ++k) at(M, n - 1, k) = -static_cast<L>(w.a(k)) / lead;
    at(M, n - 1, n) = 1;
    // The largest entry of M t; multiplied by size it bounds any row sum. At t = 0 it is zero,
    // nothing is halved, the exponential stays the identity and h is the direct term alone.
    L norm = 0;
    for (L x : M) norm = std::max(norm, std::fabs(x * t));
    int squarings = 0;
    L scale = t;
    // Halves the time until the bound is at most 0.25, counting the halvings to undo them later.
    // For 1/(s+1) at t = 4 the bound is 4 * 2 = 8, so five halvings bring it to 0.25 and the scale
    // to 4/32 = 0.125.
    while (norm * size > 0.25L) {
        norm /= 2;
        scale /= 2;
        ++squarings;
    }
    std::vector<L> E(M.size(), 0), term(M.size(), 0), next(M.size());
    for (int i = 0; i < size; ++i) at(E, i, i) = at(term, i, i) = 1;
    // Each term is the one before times M scale / k, which builds (M scale)^k / k! without forming
    // a power or a factorial. With the bound at 0.25 the fortieth term is far below the precision
    // of a long double, so a fixed count is enough.
    for (int k = 1; k <= 40; ++k) {
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < size; ++j) {
                L sum = 0;
                for (int l = 0; l < size; ++l) sum += at(term, i, l) * at(M, l, j);
                at(next, i, j) = sum * scale / k;
            }
        term = next;
        for (std::size_t q = 0; q < E.size(); ++q) E[q] += term[q];
    }
    // Undoes the halvings: exp(M t) is the square of exp(M t / 2), so squaring once per halving
    // returns to the full time. The product is collected in next because both factors are read
    // from E until the last entry is done.
    for (int s = 0; s < squarings; ++s) {
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < size; ++j) {
                L sum = 0;
                for (int l = 0; l < size; ++l) sum += at(E, i, l) * at(E, l, j);
                at(next, i, j) = sum;
            }
        E = next;
    }
    // With m = n the response jumps at t = 0 by b(n)/a(n). For (1 + 2s)/(4s) that is 2/4 = 0.5.
    const L direct = w.m == n ? static_cast<L>(w.b(n)) / lead : 0;
    L h = direct;
    for (int k = 0; k < n; ++k) {
        // Taking direct * D away from N leaves a numerator of lower degree, which gives the output
        // row C. Powers above m count as zero. For (1 + 2s)/(4s) what is left is 0.25 and the
        // integral is t, so h = 0.5 + 0.25 t.
        const L beta = (k <= w.m ? static_cast<L>(w.b(k)) : 0) / lead;
        const L alpha = static_cast<L>(w.a(k)) / lead;
        h += (beta - direct * alpha) * at(E, k, n);
    }
    return static_cast<double>(h);
}

// The 101 values against the reference at the grid's instants, to a part
// of their largest size.
void expect_values_match(const WorkCopy& w, const step::Grid& g, const CHARPT_t& ch, double rel) {
    // The tolerance is relative to the largest reference value on the grid, not to each point, so
    // a value near a zero crossing is not held to an impossible accuracy.
    double size = 0;
    std::vector<double> ref;
    // The instants are accumulated in double by repeated addition and compared exactly after
    // rounding to float. Computing them here as t0 + j dt could round differently and fail that
    // exact comparison.
    double t = g.t0;
    for (int j = 1; j <= NCHPTS; ++j, t += g.dt) {
        EXPECT_EQ(ch.PTARG(j), static_cast<float>(t));
        ref.push_back(reference_step(w, t));
        size = std::max(size, std::fabs(ref.back()));
    }
    // A second pass, because the size is known only once all the reference values are in. The
    // 1e-30 keeps the tolerance above zero when the whole response is zero.
    for (int j = 1; j <= NCHPTS; ++j)
        EXPECT_NEAR(ch.PTVAL(j), ref[static_cast<std::size_t>(j - 1)], rel * size + 1e-30)
            << "t = " << ch.PTARG(j);
}

// Everything one run yields, kept together so that a test can look at the poles, the grid and the
// values of the same analysis.
struct Studied {
    step::Response r;
    step::Grid g;
    CHARPT_t ch;
    ROOTS_t roots;
};

// The order matters: the default grid is derived from the poles in r, and the values need both.
// The status is not checked here, so callers assert it before they trust the grid or the values.
Studied study(const WorkCopy& w) {
    Studied s;
    s.r = step::analyse(w, s.roots);
    s.g = step::default_grid(s.r);
    step::values(s.r, s.g, s.ch);
    return s;
}

using testing_modelling::as_file;
using testing_modelling::at;
using testing_modelling::fresh;
using testing_modelling::lines_text;
using testing_modelling::Outcome;

// Fixes the fixture group to "step", so the tests below name only the file.
void expect_fixture(const std::string& text, const std::string& name) {
    testing_modelling::expect_fixture("step", text, name);
}

}  // namespace

// ------------------------------------------------------------ arithmetic

TEST(StepResidues, TheEdgeSystemsByHand) {
    // 1/(s+1): pole -1, R0 = 1, R = -1, 101 points over 0..4.
    Studied a = study(work({1, 1}, {1}));
    // Asserted rather than expected, since the lines after it index the pole and residue arrays.
    ASSERT_EQ(a.r.status, step::Status::Ok);
    EXPECT_FALSE(a.r.used_polrt);
    ASSERT_EQ(a.r.np, 1);
    EXPECT_EQ(a.r.p[0], Complex(-1, 0));
    EXPECT_DOUBLE_EQ(a.r.R0, 1);
    EXPECT_DOUBLE_EQ(a.r.R[0].real(), -1);
    // 101 points span 100 steps, so the default end 4/1 gives dt = 0.04 and point 101 falls on t =
    // 4. PTARG and PTVAL count from 1.
    EXPECT_DOUBLE_EQ(a.g.dt, 0.04);
    EXPECT_FLOAT_EQ(a.ch.PTARG(101), 4.0f);
    EXPECT_FLOAT_EQ(a.ch.PTVAL(101), static_cast<float>(1 - std::exp(-4.0)));
    EXPECT_EQ(a.roots.NP, 1);
    EXPECT_EQ(a.roots.PRE(1), -1);

    // 1/(s^2+2s+5): -1 +/- 2j, all complex: dt = min(4, 5 2pi/2)/100.
    Studied b = study(work({5, 2, 1}, {1}));
    ASSERT_EQ(b.r.status, step::Status::Ok);
    EXPECT_TRUE(b.r.used_polrt);
    ASSERT_EQ(b.r.np, 2);
    // The finder may return either pole of the pair first, so the imaginary part is compared by
    // size only.
    EXPECT_NEAR(b.r.p[0].real(), -1, 1e-12);
    EXPECT_NEAR(std::fabs(b.r.p[0].imag()), 2, 1e-12);
    EXPECT_NEAR(b.g.dt, 0.04, 1e-15);
    // The residue of 1/(s D) at p = -1 + 2j is 1/(p * 4j). With |p| = sqrt(5) its size is 1/(4
    // sqrt(5)), and the constant term is 1/D(0) = 1/5.
    EXPECT_NEAR(std::abs(b.r.R[0]), 1 / (4 * std::sqrt(5.0)), 1e-14);
    EXPECT_NEAR(b.r.R0, 0.2, 1e-15);

    // 1/(s(s+1)): h = t - 1 + exp(-t).
    Studied c = study(work({0, 1, 1}, {1}));
    ASSERT_EQ(c.r.status, step::Status::Ok);
    // The zero pole is divided out and flagged by zero1, so np counts just the pole at -1. R0 is
    // then the slope of the ramp and C0 the constant, as in h = -1 + 1 t + exp(-t).
    EXPECT_TRUE(c.r.zero1);
    ASSERT_EQ(c.r.np, 1);
    EXPECT_EQ(c.r.p[0], Complex(-1, 0));
    EXPECT_DOUBLE_EQ(c.r.R0, 1);
    EXPECT_DOUBLE_EQ(c.r.C0.real(), -1);
    EXPECT_DOUBLE_EQ(c.r.R[0].real(), 1);
    for (int j : {1, 50, 101}) {
        const double t = c.ch.PTARG(j);
        EXPECT_NEAR(c.ch.PTVAL(j), t - 1 + std::exp(-t), 1e-6);
    }

    // 1/(s-1): sigma_max = 1, the default 4 stays; tk = 100 is held to 80.
    Studied d = study(work({-1, 1}, {1}));
    ASSERT_EQ(d.r.status, step::Status::Ok);
    EXPECT_EQ(d.r.sigma_max, 1.0f);
    EXPECT_DOUBLE_EQ(d.g.dt, 0.04);
    const step::End e = step::interval_end(d.r, 100);
    EXPECT_TRUE(e.limited);
    EXPECT_DOUBLE_EQ(e.end, 80);
    // An end exactly at the limit is accepted: 80/sigma_max is 80 here, and only a larger tk is
    // cut.
    EXPECT_FALSE(step::interval_end(d.r, 80).limited);
}

// Fixes what analyse reports at the edges of its input. A zero pole is not counted in np but a
// repeated one is counted with its multiplicity: s (s+3)^2 gives zero1 and np = 2, (s+2)^3 gives
// 3. The refused denominators leave zero1 false and np at 0.
TEST(StepResidues, DegenerateDenominators) {
    struct Case {
        const char* what;
        std::vector<double> den, num;
        step::Status status;
        bool zero1;
        int np;
    } cases[] = {
        {"s^2 divides D", {0, 0, 1}, {1}, step::Status::TwoZeroPoles, false, 0},
        {"s^2 divides D, n = 4", {0, 0, 3, 2, 1}, {1, 1}, step::Status::TwoZeroPoles, false, 0},
        {"no s^n", {1, 2, 0}, {1}, step::Status::LeadingZero, false, 0},
        {"1/(s^2+s): the pole left after the division", {0, 1, 1}, {1}, step::Status::Ok, true, 1},
        {"2/(3s): a pure integrator", {0, 3}, {2}, step::Status::Ok, true, 0},
        {"(1+2s)/(4s): integrator with m = n", {0, 4}, {1, 2}, step::Status::Ok, true, 0},
        {"(s+1)^2", {1, 2, 1}, {1}, step::Status::Ok, false, 2},
        {"(s+2)^3", {8, 12, 6, 1}, {1}, step::Status::Ok, false, 3},
        {"(s^2+1)^2 (s+1)", {1, 1, 2, 2, 1, 1}, {1}, step::Status::Ok, false, 5},
        {"s (s+3)^2", {0, 9, 6, 1}, {1}, step::Status::Ok, true, 2},
        {"a coefficient that is no number",
         {1, std::nan(""), 1},
         {1},
         step::Status::NoPoles,
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ROOTS_t roots;
        const WorkCopy w = work(c.den, c.num);
        const step::Response r = step::analyse(w, roots);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.zero1, c.zero1);
        EXPECT_EQ(r.np, c.np);
        // A refused function has no response to compare, and for the one with a zero a(n) the
        // reference itself would divide by zero.
        if (r.status != step::Status::Ok) continue;
        CHARPT_t ch;
        step::values(r, step::default_grid(r), ch);
        expect_values_match(w, step::default_grid(r), ch, 3e-7);
    }
}

// Distinct poles throughout, so each term is a plain exponential. The cases vary what can spoil
// the residues: high order, a direct term, a zero pole, growth, no damping and nearly equal poles.
// The numerator 3.003 is 1 * 1.001 * 3, which gives the close-poles case a final value of 1.
TEST(StepResidues, ValuesAgainstTheMatrixExponential) {
    struct Case {
        const char* what;
        std::vector<double> den, num;
    } cases[] = {
        {"order 8, real and complex poles",
         from_roots({-1, -2, -0.5, {-1, 3}, {-1, -3}, {-0.3, 1}, {-0.3, -1}, -4}, 2),
         {3, 1, 0.5, -0.25}},
        {"order 8, m = n", from_roots({-1, -2, -3, -4, {-0.5, 2}, {-0.5, -2}, -5, -6}),
         from_roots({-1.5, -2.5, -3.5, -0.7, -7, -8, -9, -10}, 0.5)},
        {"with one zero pole and m = n: h(0) = b(m)/a(n)", {0, 2, 3, 1}, {1, 1, 2, 4}},
        {"an unstable pair", from_roots({{0.2, 1}, {0.2, -1}, -1}), {1, 2}},
        {"poles on the imaginary axis and a real one", from_roots({{0, 1}, {0, -1}, -1}), {1}},
        {"close but distinct poles", from_roots({-1, -1.001, -3}), {3.003}},
        {"order 20, spread poles",
         from_roots({-0.5,        -1.1,         {-0.2, 0.7},  {-0.2, -0.7}, -1.7,
                     {-0.6, 1.9}, {-0.6, -1.9}, -2.3,         {-1.3, 0.4},  {-1.3, -0.4},
                     -2.9,        {-0.9, 2.8},  {-0.9, -2.8}, -3.4,         {-2, 1.1},
                     {-2, -1.1},  -4.2,         {-0.4, 3.3},  {-0.4, -3.3}, -5.1}),
         {10, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WorkCopy w = work(c.den, c.num);
        const Studied s = study(w);
        ASSERT_EQ(s.r.status, step::Status::Ok);
        // 3e-7 is a few units of a float's relative precision, about 1.2e-7, and the stored values
        // are floats.
        expect_values_match(w, s.g, s.ch, 3e-7);
    }
}

// Repeated poles, open and closed loop, with the multiplicities they are
// taken with and the highest power of t in their terms.
TEST(StepResidues, RepeatedPolesAgainstTheMatrixExponential) {
    // The closed loop N/(D + N) under unity feedback, added power by power; num must not be longer
    // than den. Closing 2/(s+1)^3 gives {3, 3, 3, 1}, that is (s+1)^3 + 2, whose three roots are
    // distinct. That is why the closed cases expect multiple to be false and no power of t.
    const auto closed = [](std::vector<double> den, const std::vector<double>& num) {
        for (std::size_t i = 0; i < num.size(); ++i) den[i] += num[i];
        return den;
    };
    // top_power is the highest multiplicity less one: a pole taken four times brings terms up to
    // t^3, and (s+0.5)^3 (s+4)^2 up to t^2.
    struct Case {
        const char* what;
        std::vector<double> den, num;
        bool multiple;
        int top_power;
    } cases[] = {
        {"1/(s+2)^2", {4, 4, 1}, {1}, true, 1},
        {"3/(s+1)^4", {1, 4, 6, 4, 1}, {3}, true, 3},
        {"2/(s^2+s+1)^2", {1, 2, 3, 2, 1}, {2}, true, 1},
        {"2/(s+1)^3", {1, 3, 3, 1}, {2}, true, 2},
        {"2/(s+1)^3, closed", closed({1, 3, 3, 1}, {2}), {2}, false, 0},
        {"1/(s+1)^8: the Newton finder fails",
         from_roots(std::vector<Complex>(8, -1)),
         {1},
         true,
         7},
        {"(s+1)^20", from_roots(std::vector<Complex>(20, -1)), {1}, true, 19},
        {"(s+0.5)^3 (s+4)^2 with zeros",
         from_roots({-0.5, -0.5, -0.5, -4, -4}),
         {1, 3, 0.5},
         true,
         2},
        {"m = n with a double pole", {1, 2, 1}, {0.5, 1, 2}, true, 1},
        {"s (s+3)^2: one pole at zero besides", {0, 9, 6, 1}, {1, 1}, true, 1},
        {"s (s+1)^2 (s^2+2s+5)", from_roots({0, -1, -1, {-1, 2}, {-1, -2}}), {5}, true, 1},
        {"a double pair on the axis and a real pole", {1, 1, 2, 2, 1, 1}, {1}, true, 1},
        {"2/(s^2+s+1)^2 closed", closed({1, 2, 3, 2, 1}, {2}), {2}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WorkCopy w = work(c.den, c.num);
        const Studied s = study(w);
        ASSERT_EQ(s.r.status, step::Status::Ok);
        EXPECT_EQ(s.r.multiple, c.multiple);
        // k holds the power of t of each term. A cluster of poles wrongly taken as distinct would
        // show up here as a lower top power, even if the values still came close.
        int top = 0;
        for (int i = 0; i < s.r.np; ++i) top = std::max(top, s.r.k[static_cast<std::size_t>(i)]);
        EXPECT_EQ(top, c.top_power);
        expect_values_match(w, s.g, s.ch, 3e-7);
        // The poles handed on to the frequency characteristics are whole.
        EXPECT_EQ(s.roots.NP, s.r.zero1 ? w.n - 1 : w.n);
        // And on a longer interval, where the t^k terms have grown.
        const step::Grid longer{0.0f, 3 * s.g.dt};
        CHARPT_t ch;
        step::values(s.r, longer, ch);
        expect_values_match(w, longer, ch, 3e-7);
    }
}

TEST(StepResidues, TheDefaultInterval) {
    struct Case {
        const char* what;
        std::vector<Complex> poles;
        double dt;
    } cases[] = {
        {"the slowest decay", {-0.5, -4}, 0.08},
        {"all complex: five periods of the slowest",
         {{-0.01, 2}, {-0.01, -2}},
         5 * static_cast<double>(6.2831853f) / 2 / 100},
        {"a real pole: the slowest decay of all", {{-0.01, 2}, {-0.01, -2}, -1}, 4},
        {"poles on the axis: the period alone",
         {{0, 4}, {0, -4}},
         5 * static_cast<double>(6.2831853f) / 4 / 100},
        {"axis pair beside a decay", {{0, 4}, {0, -4}, -2}, 0.02},
        {"growth held to e^80", {2, -0.05}, 80.0 / 2 / 100},
    };
    // The numerator is 1 in every case, as the interval expected here depends on the poles alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ROOTS_t roots;
        const step::Response r = step::analyse(work(from_roots(c.poles), {1}), roots);
        ASSERT_EQ(r.status, step::Status::Ok);
        EXPECT_NEAR(step::default_grid(r).dt, c.dt, 1e-9 * c.dt);
    }
    // A pure integrator has no pole to go by.
    ROOTS_t roots;
    // With no pole besides the one at zero the end stays at the default of 4.
    EXPECT_DOUBLE_EQ(step::default_grid(step::analyse(work({0, 1}, {1}), roots)).dt, 0.04);
}

// Passes the end of the default grid back through interval_end, as when the offered interval is
// accepted as it stands. The end goes through a float on the way, so the new step can differ from
// the old one in the last digits and the values are compared with a tolerance.
TEST(StepResidues, TheUnchangedIntervalGivesTheSameValues) {
    for (const auto& den :
         {std::vector<double>{5, 2, 1}, from_roots({-0.3, -7, {-1, 5}, {-1, -5}})}) {
        const Studied s = study(work(den, {1, 1}));
        const float tk = step::last_time(s.g);
        const step::End e = step::interval_end(s.r, tk);
        // Both systems are stable, so there is no growth to limit the end.
        EXPECT_FALSE(e.limited);
        CHARPT_t again;
        step::values(s.r, {0.0f, (e.end - 0) / 100}, again);
        for (int j = 1; j <= NCHPTS; ++j) {
            EXPECT_FLOAT_EQ(again.PTARG(j), s.ch.PTARG(j)) << j;
            EXPECT_NEAR(again.PTVAL(j), s.ch.PTVAL(j), 1e-6) << j;
        }
    }
}

// The response is 1e30 (exp(t) - 1), about 5.5e64 at t = 80, while a float ends near 3.4e38.
// Values past the range must be held at the largest float and must not become infinite.
TEST(StepResidues, NothingInfiniteReachesTheValues) {
    // A huge gain grows past the range of a real within e^80.
    ROOTS_t roots;
    const step::Response r = step::analyse(work({-1, 1}, {1e30}), roots);
    ASSERT_EQ(r.status, step::Status::Ok);
    CHARPT_t ch;
    // 100 steps of 0.8 reach t = 80.
    step::values(r, {0.0f, 0.8}, ch);
    for (int j = 1; j <= NCHPTS; ++j) EXPECT_TRUE(std::isfinite(ch.PTVAL(j))) << j;
    EXPECT_EQ(ch.PTVAL(101), std::numeric_limits<float>::max());
}

// -------------------------------------------------------------- the texts

TEST(StepTexts, ExpressionLines) {
    // The constant and the ramp share the first line, which ends in a plus only when exponential
    // terms follow. Each term then has a line of its own, with its power of t before the
    // exponential.
    struct Case {
        const char* what;
        std::vector<double> den, num;
        std::vector<std::string> lines;
    } cases[] = {
        {"1/(s+1)", {1, 1}, {1}, {"  h(t)=  1.000     +", "   + -1.000    *exp( -1.000    *t)"}},
        {"1/(s(s+1))",
         {0, 1, 1},
         {1},
         {"  h(t)= -1.000     +  1.000    *t +", "   +  1.000    *exp( -1.000    *t)"}},
        {"2/(3s): the ramp alone", {0, 3}, {2}, {"  h(t)=  0.000     + 0.6667    *t"}},
        {"(1+2s)/(4s): the constant and the ramp",
         {0, 4},
         {1, 2},
         {"  h(t)= 0.5000     + 0.2500    *t"}},
        // 1/4 - 1/4 exp(-2t) - 1/2 t exp(-2t)
        {"1/(s+2)^2: a term in t",
         {4, 4, 1},
         {1},
         {"  h(t)= 0.2500     +", "   +-0.2500    *exp( -2.000    *t)",
          "   +-0.5000    *t*exp( -2.000    *t)"}},
        // 1 - (1 + t + t^2/2) exp(-t)
        {"1/(s+1)^3: up to t^2",
         {1, 3, 3, 1},
         {1},
         {"  h(t)=  1.000     +", "   + -1.000    *exp( -1.000    *t)",
          "   + -1.000    *t*exp( -1.000    *t)", "   +-0.5000    *t^2*exp( -1.000    *t)"}},
        // t - 2 + 2 exp(-t) + t exp(-t)
        {"1/(s(s+1)^2): the ramp and a term in t",
         {0, 1, 2, 1},
         {1},
         {"  h(t)= -2.000     +  1.000    *t +", "   +  2.000    *exp( -1.000    *t)",
          "   +  1.000    *t*exp( -1.000    *t)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ROOTS_t roots;
        EXPECT_EQ(step::expression_lines(step::analyse(work(c.den, c.num), roots)), c.lines);
    }
    // 1/(s^2+2s+5) = 0.2 - 0.2236 exp(-t) cos(2t - 0.464): the phase
    // follows the sign of the pole's imaginary part.
    ROOTS_t roots;
    // Not const, because the poles are swapped further down.
    step::Response r = step::analyse(work({5, 2, 1}, {1}), roots);
    const auto lines = step::expression_lines(r);
    // A conjugate pair makes a single cosine line, so two poles give two lines with the constant.
    ASSERT_EQ(lines.size(), 2u);
    // The amplitude is twice the residue's size, 2/(4 sqrt(5)) = 0.2236. The minus sign is moved
    // into the phase: -0.464 + pi = 2.678.
    EXPECT_EQ(lines[1], "   + 0.2236    *exp( -1.000    *t)*cos(  2.000    *t+ 2.678)");
    // Each residue belongs to the pole at the same index, so both arrays are swapped together. The
    // text must not depend on which pole of the pair comes first.
    std::swap(r.p[0], r.p[1]);
    std::swap(r.R[0], r.R[1]);
    EXPECT_EQ(step::expression_lines(r)[1], lines[1]);
}

TEST(StepTexts, SavesAgainstFixtures) {
    ROOTS_t roots;
    const WorkCopy w = work(from_roots({-1, -2, {-0.5, 1.5}, {-0.5, -1.5}}), {1, 0.5});
    const step::Response r = step::analyse(w, roots);
    ASSERT_EQ(r.status, step::Status::Ok);
    expect_fixture(lines_text(step::expression_records(r)), "expression_n4.txt");
    CHARPT_t ch;
    step::values(r, step::default_grid(r), ch);
    const auto table = step::table_records(ch);
    ASSERT_EQ(table.size(), 25u);
    expect_fixture(lines_text(table), "table_n4.txt");
    // The value lines hold points 1, 3, 5 and, last, 97, 99, 100.
    EXPECT_EQ(table[7].substr(0, 3 + 12), "│" + fmt::G(ch.PTARG(1), 12, 4));
    EXPECT_NE(table[23].find(fmt::G(ch.PTARG(100), 12, 4)), std::string::npos);
    // The width is counted in characters, since the frame's line characters take three bytes each
    // in UTF-8; size() would give more.
    EXPECT_EQ(utf8_length(table[23]), 79);
}

// -------------------------------------------------------------- screens

namespace {

// The modelling mode from the D-partition on W = num/den, with a key script
// that opens the study first ("Перех.х-ка " is the fourth item).
Outcome model(State& s, const std::vector<Real>& den, const std::vector<Real>& num,
              const std::string& keys) {
    // Only the degrees are put in the state here; the coefficients go to run_model, denominator
    // first.
    s.BNDTAB.n = static_cast<int32_t>(den.size()) - 1;
    s.BNDTAB.m = static_cast<int32_t>(num.size()) - 1;
    Coefs a, b;
    for (std::size_t i = 0; i < den.size(); ++i) a(static_cast<int>(i)) = den[i];
    for (std::size_t i = 0; i < num.size(); ++i) b(static_cast<int>(i)) = num[i];
    // The screen is captured before each key, and a quoted string counts one key per character.
    // The four keys added here take shots 0 to 3, so shots[4] is the study's menu and shots[5] the
    // screen after the first key of the given script. Adding a key to a script shifts every index
    // after it.
    return testing_modelling::run_model(s, a, b, "Right Right Right Enter " + keys);
}

// The titles are compared over utf8_length of their text, because a Cyrillic letter takes two
// bytes in the string but one column on the screen.
const std::string STUDY_TITLE = "Режим вычисления переходной характеристики системы";
const std::string MODEL_TITLE = "Режим моделирования основных характеристик системы";

// The function the mode was left with, as the D-partition keeps it: the
// denominator in P2.
WorkCopy work_of(const State& s) {
    // The expected saves are computed from these coefficients, the ones the mode left in the
    // state, and not from the literals of the test.
    return make_work(s.KTCOEF.P2, s.KTCOEF.P1, s.BNDTAB.n, s.BNDTAB.m);
}

}  // namespace

// The study's menu stands on its first item again after each choice, so the Rights are counted
// from there: one to the graph, two to the table.
TEST(StepScreens, MenuExpressionTableAndGraph) {
    State s = fresh();
    // The expression (N), the graph, the table, then Esc out of the study
    // and the mode.
    const Outcome r = model(s, {2, 3, 1}, {2},
                            "Enter \"n\"  Right Enter Space  Right Right Enter Space  Esc Esc");
    // Esc leaves the study and then the mode without ending the program; ended is true only in the
    // Alt+X test.
    EXPECT_FALSE(r.ended);
    ASSERT_EQ(r.shots.size(), 15u);
    const TextFrame& menu = r.shots[4];
    EXPECT_EQ(at(menu, 1, 1, 79),
              "               Режим вычисления переходной характеристики системы              ");
    EXPECT_NE(at(menu, 3, 1, 80).find("Показать h(t)"), std::string::npos);
    EXPECT_EQ(at(menu, 25, 1, 67),
              " Вывод на экран аналитического выражения переходной характеристики ");
    expect_fixture(platform::frame_text(r.shots[5]), "screen_expression.txt");
    EXPECT_EQ(at(r.shots[5], 5, 2, 27), " Сохранить результаты?(Y/N)");
    EXPECT_EQ(r.shots[5].at(1, 25).fg, s.COLORS.c(16));
    EXPECT_EQ(r.shots[5].at(2, 2).fg, s.COLORS.c(15));
    EXPECT_EQ(at(r.shots[6], 1, 16, utf8_length(STUDY_TITLE)), STUDY_TITLE);
    expect_fixture(platform::frame_text(r.shots[12]), "screen_table.txt");
    EXPECT_EQ(at(r.shots[12], 23, 21, 37), "Для продолжения нажмите любую клавишу");
    EXPECT_EQ(at(r.shots[14], 1, 16, utf8_length(MODEL_TITLE)), MODEL_TITLE);
    // 2/((s+1)(s+2)) = 1 - 2 exp(-t) + exp(-2t) over 0..4.
    EXPECT_FLOAT_EQ(s.CHARPT.PTARG(101), 4);
    // Point 51 lies 50 steps of 0.04 from the start, at t = 2.
    EXPECT_NEAR(s.CHARPT.PTVAL(51), 1 - 2 * std::exp(-2.0) + std::exp(-4.0), 1e-7);
    EXPECT_EQ(s.ROOTS.NP, 2);
}

TEST(StepScreens, SavesOfTheExpressionAndTheTable) {
    InTempDir dir;
    State s = fresh();
    // A copy of the dialog colours, to prove that the input window puts them back.
    const DLGCOL_t dlg = s.DLGCOL;
    const Outcome r =
        model(s, {0, 1, 1}, {1}, "Enter \"y\" \"res.txt\" Enter  Right Right Right Enter  Esc Esc");
    EXPECT_FALSE(r.ended);
    ASSERT_EQ(r.shots.size(), 20u);
    // The name is asked in the table input-window colours, which are given
    // back afterwards.
    EXPECT_EQ(at(r.shots[6], 15, 15, 52), "┌────────Введите имя файла для результатов:────────╖");
    EXPECT_EQ(r.shots[6].at(16, 16).bg, s.COLORS.c(19) % 8);
    EXPECT_EQ(s.DLGCOL, dlg);
    ROOTS_t roots;
    const step::Response resp = step::analyse(work_of(s), roots);
    CHARPT_t ch;
    step::values(resp, step::default_grid(resp), ch);
    // Both saves go to one file, the expression first. The name is typed only for the first; the
    // script gives none for the table.
    std::vector<std::string> want = step::expression_records(resp);
    const auto table = step::table_records(ch);
    want.insert(want.end(), table.begin(), table.end());
    EXPECT_EQ(InTempDir::read("res.txt"), as_file(want));
    expect_fixture(lines_text(step::expression_records(resp)), "expression_zero1.txt");
    // The output stream belongs to the state and is closed before the temporary directory goes.
    s.FILES.out.close();
}

TEST(StepScreens, TheIntervalDialog) {
    State s = fresh();
    // 1/(s-1): tk = 100 is held to 80 after the warning.
    Outcome r =
        model(s, {-1, 1}, {1}, "Right Right Right Right Enter  Down \"100\" Enter Space  Esc Esc");
    EXPECT_FALSE(r.ended);
    ASSERT_EQ(r.shots.size(), 17u);
    // Four keys to open the study, four Rights and an Enter make nine, so shots[9] is the dialog
    // as it opens.
    const TextFrame& box = r.shots[9];
    EXPECT_EQ(at(box, 8, 29, 23), "┌─────────────────────╖");
    EXPECT_EQ(at(box, 9, 29, 23), "│ t0 = " + fmt::G(0.0, 14, 8) + " ║");
    EXPECT_EQ(at(box, 10, 36, 14), fmt::G(4.0, 14, 8));
    // The active field is told by its background, colour 3 against 1. Down moves it from t0 to tk
    // between shots 9 and 10.
    EXPECT_EQ(box.at(9, 36).bg, s.DLGCOL.c(3) % 8);  // the active field
    EXPECT_EQ(box.at(10, 36).bg, s.DLGCOL.c(1) % 8);
    EXPECT_EQ(r.shots[10].at(10, 36).bg, s.DLGCOL.c(3) % 8);
    EXPECT_EQ(r.shots[10].at(9, 36).bg, s.DLGCOL.c(1) % 8);
    // Down, three digits and Enter after the dialog opened bring the warning to shots[14].
    const TextFrame& warn = r.shots[14];
    EXPECT_EQ(at(warn, 9, 24, 35), "│ Внимание, система неустойчивая! ║");
    EXPECT_EQ(at(warn, 11, 44, 12), fmt::G(80.0, 12, 6));
    EXPECT_FLOAT_EQ(s.CHARPT.PTARG(101), 80);
    // The response is exp(t) - 1, about 5.5e34 at the end, so the tolerance has to be relative.
    EXPECT_NEAR(s.CHARPT.PTVAL(101), std::exp(80.0) - 1, 1e-6 * std::exp(80.0));

    // t0 >= tk: the error box, then editing goes on; Esc keeps the interval.
    r = model(s, {-1, 1}, {1},
              "Right Right Right Right Enter  \"5\" Down \"1\" Enter Space Esc Esc Esc");
    ASSERT_EQ(r.shots.size(), 17u);
    EXPECT_EQ(at(r.shots[13], 14, 15, 52), "│ Ошибка: t0>=tк или t0<=0. Нажмите любую клавишу. ║");
    EXPECT_EQ(r.shots[14].at(14, 20).ch, 0xB0);  // the pattern again
    EXPECT_TRUE(r.shots[14].cursor_on);
    // The rejected entry changes nothing: the points still end at the default 4.
    EXPECT_FLOAT_EQ(s.CHARPT.PTARG(101), 4);

    // Accepted unchanged: the same points again.
    model(s, {5, 2, 1}, {1}, "Esc Esc");
    // Copied, because the next run on the same state writes its own points into CHARPT.
    const CHARPT_t first = s.CHARPT;
    r = model(s, {5, 2, 1}, {1}, "Right Right Right Right Enter  Enter  Esc Esc");
    EXPECT_FALSE(r.ended);
    for (int j = 1; j <= NCHPTS; ++j) {
        EXPECT_FLOAT_EQ(s.CHARPT.PTARG(j), first.PTARG(j)) << j;
        EXPECT_NEAR(s.CHARPT.PTVAL(j), first.PTVAL(j), 1e-6) << j;
    }
}

// Two refusals with different looks: a line at the top of the screen and a box in the middle. In
// both, Space returns to the modelling menu and Esc leaves it, which makes six shots with the four
// opening keys.
TEST(StepScreens, StudiesThatCannotBeMade) {
    struct Case {
        const char* what;
        std::vector<Real> den;
        int row;
        std::string text;
    } cases[] = {
        {"two zero poles", {0, 0, 1}, 1, " У пеpедаточной функции 2 или более нулевых полюса!"},
        {"poles not found",
         {1, std::numeric_limits<Real>::quiet_NaN(), 1},
         11,
         "│ Полюса не найдены!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = fresh();
        const Outcome r = model(s, c.den, {1}, "Space Esc");
        EXPECT_FALSE(r.ended);
        ASSERT_EQ(r.shots.size(), 6u);
        // The top line starts in column 1, the box in column 14.
        const int col = c.row == 1 ? 1 : 14;
        EXPECT_EQ(at(r.shots[4], c.row, col, utf8_length(c.text)), c.text);
        EXPECT_EQ(at(r.shots[5], 1, 16, utf8_length(MODEL_TITLE)), MODEL_TITLE);
    }
    // Alt+X in the study ends the program.
    State s = fresh();
    EXPECT_TRUE(model(s, {1, 1}, {1}, "Alt+X").ended);
}

TEST(StepScreens, MetricsBoxOnF8AndItsSave) {
    InTempDir dir;
    State s = fresh();
    const DLGCOL_t dlg = s.DLGCOL;
    // The table, F8 and S with a file name, the table again, F8 and a key
    // that closes the box; then the expression with F8 and N.
    const Outcome r = model(s, {2, 3, 1}, {2},
                            "Right Right Enter F8 \"s\" \"res.txt\" Enter F8 Space Space "
                            "Enter F8 Space \"n\" Esc Esc");
    EXPECT_FALSE(r.ended);
    ROOTS_t roots;
    const step::Response resp = step::analyse(work_of(s), roots);
    const auto lines = step::metrics_lines(step::metrics(resp));
    // The box is looked for in all the shots, so the test does not depend on the exact key at
    // which it opens. The comparison is by bytes: the first line without its first byte must start
    // one byte into the text read from column 10, and a cut through a Cyrillic letter at byte 40
    // does no harm.
    bool box_seen = false;
    for (const TextFrame& f : r.shots)
        box_seen = box_seen || at(f, 6, 10, 45).find(lines.front().substr(1, 40)) == 1;
    EXPECT_TRUE(box_seen);
    std::vector<std::string> want{""};
    want.insert(want.end(), lines.begin(), lines.end());
    // F8 is pressed three times but only the first box is answered with S, so the file must hold
    // the figures once.
    EXPECT_EQ(InTempDir::read("res.txt"), as_file(want));
    EXPECT_EQ(s.DLGCOL, dlg);
    s.FILES.out.close();

    // F8 on the study's menu: the box over the menu, any key, the menu again.
    State m = fresh();
    // The same function as above, so the lines computed there serve again. No file name is given,
    // as the box is only looked at.
    const Outcome on_menu = model(m, {2, 3, 1}, {2}, "F8 Space Esc Esc");
    EXPECT_FALSE(on_menu.ended);
    ASSERT_GE(on_menu.shots.size(), 3u);
    bool menu_box = false;
    for (const TextFrame& f : on_menu.shots)
        menu_box = menu_box || at(f, 6, 10, 45).find(lines.front().substr(1, 40)) == 1;
    EXPECT_TRUE(menu_box);
}
