#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include "model/state.hpp"
#include "region/minimise.hpp"
#include "region/opt_core.hpp"

using namespace dplane;
using namespace dplane::opt;

namespace {

// --- the integral ---------------------------------------------------------

TEST(Sqint, ClosedFormIntegrals) {
    const Complex j{0, 1};
    struct Case {
        const char* what;
        std::vector<Complex> P, R;
        double integral;
    } cases[] = {
        {"e^-3t", {-3.0}, {1.0}, 1.0 / 6},
        {"2e^-t - e^-2t", {-1.0, -2.0}, {2.0, -1.0}, 4.0 / 2 + 1.0 / 4 - 4.0 / 3},
        // e^-t cos t as half of two conjugate exponentials.
        {"e^-t cos t", {-1.0 + j, -1.0 - j}, {0.5, 0.5}, 3.0 / 8},
        {"e^-t sin t", {-1.0 + j, -1.0 - j}, {-0.5 * j, 0.5 * j}, 1.0 / 8},
        {"no terms", {}, {}, 0.0},
    };
    for (const Case& c : cases) {
        const Complex s = SQINT(c.P, c.R);
        EXPECT_NEAR(s.real(), c.integral, 1e-14) << c.what;
        EXPECT_NEAR(s.imag(), 0.0, 1e-14) << c.what;
    }
}

// --- the estimate -----------------------------------------------------

// W = K / (T s + 1) closed by unit feedback: Q = T s + 1 + K, one pole
// -(1 + K)/T, x(t) = -K/(1 + K) e^(pt). Ranges 1, so X = (K, T).
State first_order() {
    State s;
    s.BNDTAB.n = 1;
    s.BNDTAB.m = 0;
    s.KTCOEF.B(0) = 1;
    s.KTCOEF.F(0) = 1;
    s.KTCOEF.E(1) = 1;
    s.KTWIN = {10, -10, 10, -10, 1, 1};
    s.OPTSET.KIND = 1;
    s.OPTSET.STFLAG = 0;
    s.OPTSET.TP = 3;
    s.OPTSET.EST1 = 0.95f;
    return s;
}

double first_order_integral(double K, double T) {
    const double a = K / (1 + K);
    return a * a * T / (2 * (1 + K));
}

TEST(QualityEstimate, StablePointsMatchTheClosedForm) {
    struct Case {
        const char* what;
        double K, T;
        int kind, stflag;
        float est1;
        double I;
    } cases[] = {
        {"plain", 1, 1, 1, 0, 0.95f, 1.0 / 16},
        {"plain, other point", 3, 0.5, 1, 0, 0.95f, first_order_integral(3, 0.5)},
        // (T x')^2 with T = tп/3 = 1: R^2 p^2 / (-2p) = 1/4.
        {"with derivative", 1, 1, 2, 0, 0.95f, 1.0 / 16 + 0.25},
        // Static error 1/2 exactly allowed: no extra term.
        {"static error met", 1, 1, 1, 1, 0.5f, 1.0 / 16},
        {"static error exceeded", 1, 1, 1, 1, 0.625f, 1.0 / 16 + 0.125 * (1e5 * 0.125 + 2 * 0.25)},
        // On the limit counts as inside.
        {"on the limits", 10, 10, 1, 0, 0.95f, first_order_integral(10, 10)},
    };
    for (const Case& c : cases) {
        State s = first_order();
        s.OPTSET.KIND = c.kind;
        s.OPTSET.STFLAG = c.stflag;
        s.OPTSET.EST1 = c.est1;
        const Estimate e = quality_estimate(s, c.K, c.T);
        EXPECT_NEAR(e.I, c.I, 1e-9 * std::max(1.0, std::fabs(c.I))) << c.what;
        EXPECT_EQ(e.verdict, Verdict::Inside) << c.what;
        EXPECT_EQ(s.OPTSET.NEVAL, 1) << c.what;
        EXPECT_EQ(e.count, 1) << c.what;
        // The same without counting.
        const Estimate again = estimate_at(s, c.K, c.T);
        EXPECT_EQ(again.I, e.I) << c.what;
        EXPECT_EQ(again.count, 0) << c.what;
        EXPECT_EQ(s.OPTSET.NEVAL, 1) << c.what;
    }
}

TEST(QualityEstimate, SecondOrderThroughTheRootFinder) {
    // 2 / (s^2 + 3s + 2): x = -2e^-t + e^-2t.
    State s;
    s.BNDTAB.n = 2;
    s.BNDTAB.m = 0;
    s.KTCOEF.B(0) = 1;
    s.KTCOEF.F(1) = 3;
    s.KTCOEF.F(2) = 1;
    s.KTWIN = {10, -10, 10, -10, 1, 1};
    s.OPTSET.KIND = 1;
    const Estimate e = quality_estimate(s, 2, 1);
    EXPECT_NEAR(e.I, 2 + 0.25 - 4.0 / 3, 1e-9);
    EXPECT_EQ(e.root_error, 0);
    EXPECT_FLOAT_EQ(e.K, 2);
    EXPECT_FLOAT_EQ(e.T, 1);
}

TEST(QualityEstimate, UnstablePenaltyBySideOfEachLineKind) {
    // K = 1, T = -1: pole 2, r = 2; first formula 1e8 + 200, second 1e8 + 50.
    const double first = UNSTABLE + 200, second = UNSTABLE + 50;
    struct Case {
        int8_t kind;
        Real a, b;
        int8_t side;
        double I;
    } cases[] = {
        {0, 0, 0, 0, first},
        {0, 0, 0, 1, first},
        {1, 0, 0, 0, second},  // T = 0: stable side T > 0, the point is below
        {1, 0, 0, 1, first},
        {1, 0, -2, 0, first},
        {1, 0, -2, 1, second},
        {1, 0, -1, 0, second},
        {1, 0, -1, 1, second},  // on the line
        {2, 0, 0, 0, second},   // K = 0: stable side K < 0
        {2, 0, 0, 1, first},
        {2, 0, 2, 0, first},
        {2, 0, 2, 1, second},
        {2, 0, 1, 0, second},
        {2, 0, 1, 1, second},  // on the line
        // T = aK + b with either slope: the point against a*K + b.
        {3, 1, 0, 0, second},
        {3, 1, 0, 1, first},
        {3, -1, -3, 0, first},
        {3, -1, -3, 1, second},
        {3, -2, 1, 0, second},
        {3, -2, 1, 1, second},
    };
    for (const Case& c : cases) {
        State s = first_order();
        s.SINGINF = {c.a, c.b, c.kind, c.side};
        const Estimate e = quality_estimate(s, 1, -1);
        EXPECT_NEAR(e.I, c.I, 1e-6)
            << "kind " << int(c.kind) << " a " << c.a << " b " << c.b << " side " << int(c.side);
        EXPECT_EQ(e.verdict, Verdict::Unstable);
    }
}

TEST(QualityEstimate, OutsideTheLimitsAndPointsWithoutAnEstimate) {
    struct Case {
        const char* what;
        KTWIN_t w;
        double K, T;
        double I;
        Verdict verdict;
    } cases[] = {
        {"K above", {0.5, 0, 2, 0.5, 1, 1}, 1, 1, OUTSIDE + 50, Verdict::Outside},
        {"K below, T above", {5, 2, 0.75, 0, 1, 1}, 1, 1, OUTSIDE + 100 + 25, Verdict::Outside},
        {"T below", {5, 0, 5, 1.5, 1, 1}, 1, 1, OUTSIDE + 50, Verdict::Outside},
        // Unstable and outside: the instability wins.
        {"unstable outside", {5, 2, 5, 0, 1, 1}, 1, -1, UNSTABLE + 200, Verdict::Unstable},
        // r = 0 exactly (pole at -0): stable, but the integral diverges.
        {"pole at 0", {10, -10, 10, -10, 1, 1}, -1, 1, UNSTABLE, Verdict::Unstable},
        // T = 0 sends the pole to infinity.
        {"leading coefficient 0", {10, -10, 10, -10, 1, 1}, 1, 0, UNSTABLE, Verdict::Unstable},
        {"NaN point", {10, -10, 10, -10, 1, 1}, NAN, 1, UNSTABLE, Verdict::Unstable},
        {"infinite point", {10, -10, 10, -10, 1, 1}, 1, INFINITY, UNSTABLE, Verdict::Unstable},
    };
    for (const Case& c : cases) {
        State s = first_order();
        s.KTWIN = c.w;
        const Estimate e = quality_estimate(s, c.K, c.T);
        EXPECT_NEAR(e.I, c.I, 1e-6) << c.what;
        EXPECT_TRUE(std::isfinite(e.I)) << c.what;
        EXPECT_EQ(e.verdict, c.verdict) << c.what;
        EXPECT_EQ(result_kind(e.verdict), ResultKind::NoStablePoint) << c.what;
    }
    EXPECT_EQ(result_kind(Verdict::Inside), ResultKind::Minimum);
}

TEST(QualityEstimate, ScaledPointAndCounter) {
    State s = first_order();
    s.KTWIN.Krange = 4;
    s.KTWIN.Trange = 0.5;
    s.OPTSET.NEVAL = 0;
    quality_estimate(s, 0.25, 2);
    const Estimate e = quality_estimate(s, 0.25, 2);
    EXPECT_FLOAT_EQ(e.K, 1);
    EXPECT_FLOAT_EQ(e.T, 1);
    EXPECT_EQ(e.count, 2);
    EXPECT_NEAR(e.I, 1.0 / 16, 1e-12);
}

TEST(QualityEstimate, Rows) {
    const std::string row = progress_row(12, 1.5, -0.25, 1e8 + 50);
    EXPECT_EQ(row, "   12 │  1.5000000     │ -.25000000     │ 0.10000005E+09");
    EXPECT_EQ(root_error_row(3), "  ОШИБКА В POLRT=  3                                    ");
    EXPECT_EQ(table_row(std::string(60, 'x')), std::string(56, 'x'));
}

// --- the result rows ---------------------------------------------------------

TEST(ResultRows, OnWhichLimit) {
    // K in [0, 5], T in [0.1, 5]: a rounding of a real of 5 is 4.8e-7.
    const KTWIN_t w{5, 0, 5, 0.1f, 5, 4.9f};
    const Real ulp5 = 4.76837158e-7f;
    struct Case {
        const char* what;
        Real K, T;
        OnLimits on;
    } cases[] = {
        {"inside", 2.5f, 2.5f, {}},
        {"on Kmax", 5, 2.5f, {false, true, false, false}},
        {"a rounding below Kmax", 5 - ulp5, 2.5f, {false, true, false, false}},
        {"a search's accuracy below Kmax", 4.99998f, 2.5f, {false, true, false, false}},
        {"a ten-thousandth below Kmax", 4.9995f, 2.5f, {}},
        {"on Kmin", 0, 1, {true, false, false, false}},
        {"just above Kmin", 1e-6f, 1, {true, false, false, false}},
        {"above Kmin", 1e-3f, 1, {}},
        {"on Tmin and Kmax", 5, 0.1f, {false, true, true, false}},
        {"near Tmin", 1, 0.1000002f, {false, false, true, false}},
        {"on Tmax and Kmin", 0, 5, {true, false, false, true}},
        {"outside Kmax", 5.5f, 2.5f, {}},
    };
    for (const Case& c : cases) {
        const OnLimits on = on_limits(w, c.K, c.T);
        EXPECT_EQ(on.Kmin, c.on.Kmin) << c.what;
        EXPECT_EQ(on.Kmax, c.on.Kmax) << c.what;
        EXPECT_EQ(on.Tmin, c.on.Tmin) << c.what;
        EXPECT_EQ(on.Tmax, c.on.Tmax) << c.what;
    }
    // Far from 0 the rounding of the limit itself counts: 1000.0001 is
    // 1000 as a real.
    const KTWIN_t far{1001, 1000, 2, 1, 1, 1};
    EXPECT_TRUE(on_limits(far, 1000.0001f, 1.5f).Kmin);
    EXPECT_FALSE(on_limits(far, 1000.01f, 1.5f).Kmin);
}

TEST(ResultRows, MinimumPenaltyAndLimits) {
    const KTWIN_t w{5, 0, 5, 0.1f, 5, 4.9f};
    const std::string result = "     Оптимизация закончена. Точка минимума:             ";
    const std::string wait = "     Для продолжения нажмите любую клавишу.             ";
    struct Case {
        const char* what;
        RunResult r;
        std::vector<std::string> rows;
    } cases[] = {
        {"inside",
         {ResultKind::Minimum, 120, 1.5f, 0.25f, 0.75},
         {result, progress_row(120, 1.5f, 0.25f, 0.75), wait}},
        {"on Kmax",
         {ResultKind::Minimum, 7, 5, 0.25f, 0.6},
         {result, progress_row(7, 5, 0.25f, 0.6),
          "     (на границе Kmax)                                  ", wait}},
        {"on Kmax and Tmin",
         {ResultKind::Minimum, 285, 5, 0.1000001f, 0.6},
         {result, progress_row(285, 5, 0.1000001f, 0.6),
          "     (на границах Kmax и Tmin)                          ", wait}},
        {"on Kmin and Tmax",
         {ResultKind::Minimum, 3, 0, 5, 2},
         {result, progress_row(3, 0, 5, 2),
          "     (на границах Kmin и Tmax)                          ", wait}},
        // No minimum, whatever limit the start lies on.
        {"no stable point",
         {ResultKind::NoStablePoint, 205, 5, 3, UNSTABLE + 300},
         {"     Оптимизация закончена.                             ",
          "     Устойчивой точки в пределах не найдено.            ",
          "     Оставлена начальная точка:                         ",
          progress_row(205, 5, 3, UNSTABLE + 300), wait}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> rows = result_rows(c.r, w);
        EXPECT_EQ(rows, c.rows) << c.what;
        for (const std::string& r : rows) EXPECT_EQ(table_row(r), r) << c.what << ": " << r;
    }
}

// --- the form's checks ------------------------------------------------

TEST(FormChecks, FirstMessageLastField) {
    const FormValues ok{1, 1, 0.05f, 0.5f, 0.5f, 0, 1, 0, 1, 300, 1.193e-7};
    struct Case {
        const char* what;
        FormValues v;
        FormFault fault;
        int item, column;
    };
    auto with = [&ok](auto change) {
        FormValues v = ok;
        change(v);
        return v;
    };
    const Case cases[] = {
        {"fine", ok, FormFault::None, 1, 1},
        {"tп 0, kind 2", with([](FormValues& v) { v.kind = 2, v.tp = 0; }), FormFault::Tp, 6, 1},
        {"tп 0, kind 1", with([](FormValues& v) { v.tp = 0; }), FormFault::None, 1, 1},
        {"Ест 0", with([](FormValues& v) { v.est = 0; }), FormFault::Est, 5, 1},
        {"Ест 1", with([](FormValues& v) { v.est = 1; }), FormFault::None, 1, 1},
        {"Ест above 1", with([](FormValues& v) { v.est = 1.5f; }), FormFault::Est, 5, 1},
        {"To above", with([](FormValues& v) { v.To = 2; }), FormFault::Start, 1, 2},
        {"Ko below", with([](FormValues& v) { v.Ko = -1; }), FormFault::Start, 1, 1},
        {"both outside", with([](FormValues& v) { v.Ko = -1, v.To = 2; }), FormFault::Start, 1, 1},
        {"start on a limit", with([](FormValues& v) { v.Ko = 1, v.To = 0; }), FormFault::None, 1,
         1},
        // An empty T range also puts To outside; the limits' message, their field.
        {"Tmin = Tmax", with([](FormValues& v) { v.Tmin = v.Tmax = 1; }), FormFault::Limits, 2, 2},
        {"Kmin > Kmax", with([](FormValues& v) { v.Kmin = 2; }), FormFault::Limits, 2, 1},
        {"N 0", with([](FormValues& v) { v.N = 0; }), FormFault::Budget, 7, 1},
        {"eps at the limit", with([](FormValues& v) { v.eps = 1.192e-7; }), FormFault::Eps, 8, 1},
        {"eps NaN", with([](FormValues& v) { v.eps = NAN; }), FormFault::Eps, 8, 1},
        {"Ест and eps", with([](FormValues& v) { v.est = 0, v.eps = 0; }), FormFault::Est, 8, 1},
    };
    for (const Case& c : cases) {
        const FormCheck r = check_form(c.v);
        EXPECT_EQ(r.fault, c.fault) << c.what;
        if (c.fault != FormFault::None) {
            EXPECT_EQ(r.item, c.item) << c.what;
            EXPECT_EQ(r.column, c.column) << c.what;
            EXPECT_EQ(fault_message(c.fault).size() > 0, true);
        }
    }
}

// --- the methods ------------------------------------------------------

// An objective that records every point it is asked for.
struct Recorder {
    std::vector<Vec> points;
    std::function<double(const Vec&)> f;
    int stop_at = -1;  // the call (0-based) at which the user presses Esc
    Objective objective() {
        return [this](const Vec& X, int32_t& stop) {
            if (static_cast<int>(points.size()) == stop_at) stop = -1;
            points.push_back(X);
            return f(X);
        };
    }
};

double bowl(const Vec& X) {
    return (X[0] - 0.3) * (X[0] - 0.3) + 2 * (X[1] + 0.2) * (X[1] + 0.2);
}

// The bowl with ripples: local minima on the way, where the polyhedron
// expands and shrinks.
double ripple(const Vec& X) {
    return bowl(X) + 0.3 * std::sin(15 * X[0]) * std::sin(15 * X[1]);
}

TEST(Cdesc, EndsAndBudget) {
    struct Case {
        const char* what;
        std::function<double(const Vec&)> f;
        double eps;
        int32_t N;
        EndCode code;
        std::size_t evaluations;  // 0: not checked
        Vec X;
    } cases[] = {
        // Steps of 1 from 0 all worse: one cycle of 2 trials per axis.
        {"eps above 1: one cycle", bowl, 2.0, 300, EndCode::Normal, 5, {0, 0}},
        {"equal values rejected",
         [](const Vec&) { return 1.0; },
         2.0,
         300,
         EndCode::Normal,
         5,
         {0, 0}},
        {"budget: N + 1 evaluations",
         [](const Vec&) { return 1.0; },
         1e-6,
         3,
         EndCode::Budget,
         4,
         {0, 0}},
        {"budget on a slope",
         [](const Vec& X) { return -X[0]; },
         1e-6,
         10,
         EndCode::Budget,
         11,
         {10, 0}},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.f = c.f;
        Vec X{0, 0};
        double F = 0;
        EXPECT_EQ(CDESC(X, F, c.eps, r.objective(), c.N), c.code) << c.what;
        if (c.evaluations) {
            EXPECT_EQ(r.points.size(), c.evaluations) << c.what;
        }
        EXPECT_EQ(X, c.X) << c.what;
        EXPECT_EQ(F, c.f(X)) << c.what;
    }
}

TEST(Cdesc, FindsTheMinimumAndStops) {
    Recorder r;
    r.f = bowl;
    Vec X{0, 0};
    double F = 0;
    EXPECT_EQ(CDESC(X, F, 1e-6, r.objective(), 10000), EndCode::Normal);
    EXPECT_NEAR(X[0], 0.3, 1e-5);
    EXPECT_NEAR(X[1], -0.2, 1e-5);

    Recorder s;
    s.f = bowl;
    s.stop_at = 7;
    X = {0, 0};
    EXPECT_EQ(CDESC(X, F, 1e-6, s.objective(), 10000), EndCode::Stopped);
    EXPECT_EQ(s.points.size(), 8u);
    EXPECT_EQ(F, bowl(X));
}

TEST(Polyhed, InvalidArgumentsEndAtOnce) {
    struct Case {
        const char* what;
        double eps;
        int nvert;
        int32_t N, IER;
    } cases[] = {
        {"eps below the float limit", 1.1e-7, 3, 300, 0},
        {"vertex count", 1e-6, 2, 300, 0},
        {"no budget", 1e-6, 3, 0, 0},
        {"IER set", 1e-6, 3, 300, 2},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.f = bowl;
        Vec X{0.5, 0.5};
        double F = 7;
        int32_t ier = c.IER;
        EXPECT_EQ(POLYHED(X, F, c.eps, c.nvert, 0.1, r.objective(), c.N, ier), EndCode::Stopped)
            << c.what;
        EXPECT_EQ(ier, 1) << c.what;
        EXPECT_TRUE(r.points.empty()) << c.what;
        EXPECT_EQ(X, (Vec{0.5, 0.5})) << c.what;
    }
    // The float limit itself is accepted.
    Recorder r;
    r.f = bowl;
    Vec X{0, 0};
    double F = 0;
    int32_t ier = 0;
    POLYHED(X, F, static_cast<double>(1.192e-7f), 3, 0.1, r.objective(), 20, ier);
    EXPECT_FALSE(r.points.empty());
}

TEST(Polyhed, StepLengthPhase) {
    // Linear along axis 1 and rising: the triple moves down by h until a
    // position reaches -5, the step for that axis. Falling, it moves up; its
    // first two points stand at positions 1 and 2 though they were taken at
    // h and 2h, so the shifted triple (2, 2.1, 2.2) holds the values of 0.2h,
    // 2.1 and 2.2 and finds a parabola with its vertex at 2.1556.
    struct Case {
        const char* what;
        double slope;
        double step;
    } cases[] = {{"rising", 1, -5}, {"falling", -1, 0.776 / 0.36}};
    for (const Case& c : cases) {
        Recorder r;
        r.f = [&c](const Vec& X) { return c.slope * X[0] + (X[1] - 0.5) * (X[1] - 0.5); };
        r.stop_at = 1000;
        Vec X{0, 0};
        double F = 0;
        int32_t ier = 0;
        POLYHED(X, F, 1e-6, 3, 0.1, r.objective(), 5000, ier);
        // The start polyhedron's vertex 2 is X moved by the step along axis 1.
        bool found = false;
        for (const Vec& p : r.points)
            if (std::fabs(p[0] - c.step) < 1e-9 && p[1] == 0) found = true;
        EXPECT_TRUE(found) << c.what;
    }

    // The budget is first looked at after the axis's three values.
    for (int32_t N : {1, 3, 5}) {
        Recorder r;
        r.f = bowl;
        Vec X{0.25, 0.75};
        double F = 0;
        int32_t ier = 0;
        EXPECT_EQ(POLYHED(X, F, 1e-6, 3, 0.1, r.objective(), N, ier), EndCode::Budget) << N;
        EXPECT_EQ(ier, 2);
        EXPECT_EQ(X, (Vec{0.25, 0.75}));
        EXPECT_EQ(r.points.size(), N < 3 ? 3u : 6u);
    }
}

TEST(Polyhed, FindsTheMinimum) {
    Recorder r;
    r.f = bowl;
    Vec X{0, 0};
    double F = 0;
    int32_t ier = 0;
    EXPECT_EQ(POLYHED(X, F, 2e-7, 3, 0.1, r.objective(), 2000, ier), EndCode::Normal);
    EXPECT_NEAR(X[0], 0.3, 1e-3);
    EXPECT_NEAR(X[1], -0.2, 1e-3);
    EXPECT_EQ(F, bowl(X));
    EXPECT_EQ(ier, 0);
}

TEST(Polyhed, StallRuleTakesAnotherVertexOnTheFifthScan) {
    // Values by call: the phase gives a parabola with its vertex at 1 on both
    // axes; the start polyhedron 1, 2, 10; then every iteration reflects
    // (5), contracts (10.5, worse), shrinks and finds 1, 2, 10 again, so
    // vertex 3 is the worst scan after scan.
    Recorder r;
    int call = 0;
    r.f = [&call](const Vec&) {
        const int i = call++;
        if (i < 6) return i % 3 == 1 ? -1.0 : 0.0;
        if (i < 9) return std::array<double, 3>{1, 2, 10}[static_cast<std::size_t>(i - 6)];
        return std::array<double, 5>{5, 10.5, 1, 2, 10}[static_cast<std::size_t>((i - 9) % 5)];
    };
    r.stop_at = 35;
    Vec X{0, 0};
    double F = 0;
    int32_t ier = 0;
    EXPECT_EQ(POLYHED(X, F, 1e-6, 3, 0.1, r.objective(), 1000, ier), EndCode::Stopped);
    ASSERT_EQ(r.points.size(), 36u);
    // The start polyhedron uses the steps found.
    EXPECT_EQ(r.points[7], (Vec{1, 0}));
    EXPECT_EQ(r.points[8], (Vec{0, 1}));
    // Scans 1 to 5 reflect vertex 3 through the other two ...
    const Vec& v2 = r.points[27];
    const Vec& v3 = r.points[28];
    EXPECT_EQ(r.points[29], (Vec{v2[0] - v3[0], v2[1] - v3[1]}));
    // ... the sixth (the fifth in a row with the same worst) vertex 1.
    const Vec& w2 = r.points[32];
    const Vec& w3 = r.points[33];
    EXPECT_EQ(r.points[34], (Vec{w2[0] + w3[0], w2[1] + w3[1]}));
}

const Seeder fixed_seed = [] { return uint16_t{77}; };

TEST(Rsearch, FewerThan30EvaluationsOnlyProbe) {
    Recorder r;
    r.f = bowl;
    Vec X{0.5, 0.5};
    double F = bowl(X);
    EXPECT_EQ(RSEARCH(X, {0, 0}, {1, 1}, 29 / 30, {}, r.objective(), F, fixed_seed),
              EndCode::Normal);
    EXPECT_EQ(r.points.size(), 3u);
    EXPECT_EQ(X, (Vec{0.5, 0.5}));
    EXPECT_EQ(r.points[1], (Vec{0.501, 0.5}));
    EXPECT_EQ(r.points[2], (Vec{0.5, 0.501}));
}

TEST(Rsearch, StaysInBoundsAndIsReproducible) {
    // The minimum lies outside the box: the search runs into its edges.
    const Vec LO{-1, 0}, HI{1, 0.5};
    auto far = [](const Vec& X) { return (X[0] - 5) * (X[0] - 5) + (X[1] + 3) * (X[1] + 3); };
    std::vector<Vec> ends;
    for (int run = 0; run < 2; ++run) {
        Recorder r;
        r.f = far;
        Vec X{0, 0.25};
        double F = far(X);
        EXPECT_EQ(RSEARCH(X, LO, HI, 10, {}, r.objective(), F, fixed_seed), EndCode::Normal);
        for (std::size_t k = 1 + X.size(); k < r.points.size(); ++k)
            for (std::size_t i = 0; i < 2; ++i) {
                EXPECT_GE(r.points[k][i], LO[i]);
                EXPECT_LE(r.points[k][i], HI[i]);
            }
        EXPECT_LT(F, far({0, 0.25}));
        EXPECT_EQ(F, far(X));
        ends.push_back(X);
    }
    EXPECT_EQ(ends[0], ends[1]);
}

TEST(Rsearch, StopKeepsTheBestPoint) {
    Recorder r;
    r.f = bowl;
    r.stop_at = 40;
    Vec X{0.9, 0.9};
    double F = bowl(X);
    EXPECT_EQ(RSEARCH(X, {0, 0}, {1, 1}, 10, {}, r.objective(), F, fixed_seed), EndCode::Stopped);
    EXPECT_EQ(r.points.size(), 41u);
    EXPECT_EQ(F, bowl(X));
}

// --- the new bests each method tells of -------------------------------------

// The points a method told of, with their values.
struct Bests {
    std::vector<Vec> X;
    std::vector<double> F;
    Accepted listener() {
        return [this](const Vec& x, double f) {
            X.push_back(x);
            F.push_back(f);
        };
    }
};

enum class Method { Cdesc, Polyhed, Rsearch };

// A run of a method on an objective from (0.9, 0.9) with all it evaluated
// and told.
struct BestsRun {
    Recorder r;
    Bests b;
    Vec X{0.9, 0.9};
    double F = 0;
    EndCode code = EndCode::Normal;
    double start = 0;         // the value at the start
    std::size_t skipped = 0;  // evaluations before the method's trials: no best among them
};

void run_method(Method m, BestsRun& run, double (*objective)(const Vec&) = bowl) {
    run.r.f = objective;
    run.start = objective(run.X);
    switch (m) {
        case Method::Cdesc:
            run.code = CDESC(run.X, run.F, 1e-6, run.r.objective(), 10000, run.b.listener());
            run.skipped = 1;
            break;
        case Method::Polyhed: {
            int32_t ier = 0;
            run.code =
                POLYHED(run.X, run.F, 2e-7, 3, 0.1, run.r.objective(), 2000, ier, run.b.listener());
            break;
        }
        case Method::Rsearch:
            run.F = run.start;
            run.code = RSEARCH(run.X, {-1, -1}, {1, 1}, 10, {}, run.r.objective(), run.F,
                               fixed_seed, run.b.listener());
            run.skipped = 1 + run.X.size();  // the start again and the probes
            break;
    }
}

TEST(NewBests, EachMethodTellsOfItsNewBestsInOrder) {
    // Pinned: how many points each method evaluates and takes as new bests
    // on two objectives and where it ends, so that a changed step,
    // coefficient or rule shows.
    struct Case {
        const char* what;
        Method m;
        double (*f)(const Vec&);
        std::size_t evaluations, bests;
        Vec end;
    } cases[] = {
        {"descent", Method::Cdesc, bowl, 313, 61, {0.29999967546977652, -0.20000020492603612}},
        {"polyhedron", Method::Polyhed, bowl, 67, 17, {0.29963300260002301, -0.20019472595016752}},
        {"random", Method::Rsearch, bowl, 382, 323, {0.29998580671810743, -0.19996355501939078}},
        {"descent", Method::Cdesc, ripple, 285, 46, {0.51713438549955759, -0.11007961673307724}},
        {"polyhedron", Method::Polyhed, ripple, 94, 20, {0.3136449138417168, -0.3079025385462679}},
        {"random", Method::Rsearch, ripple, 308, 52, {0.31396969218017784, 0.087663609713152332}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.f == bowl ? " on the bowl" : " on the ripples"));
        BestsRun run;
        run_method(c.m, run, c.f);
        EXPECT_EQ(run.code, EndCode::Normal);
        EXPECT_EQ(run.r.points.size(), c.evaluations);
        EXPECT_EQ(run.b.X.size(), c.bests);
        EXPECT_NEAR(run.X[0], c.end[0], 1e-12);
        EXPECT_NEAR(run.X[1], c.end[1], 1e-12);
        ASSERT_FALSE(run.b.X.empty());
        // Strictly better each time, from the start on; each one a point
        // the objective gave that value at; the last one the point returned.
        double before = run.start;
        for (std::size_t k = 0; k < run.b.X.size(); ++k) {
            EXPECT_LT(run.b.F[k], before) << k;
            before = run.b.F[k];
            EXPECT_EQ(run.b.F[k], c.f(run.b.X[k])) << k;
            EXPECT_NE(std::find(run.r.points.begin(), run.r.points.end(), run.b.X[k]),
                      run.r.points.end())
                << k;
        }
        EXPECT_EQ(run.b.X.back(), run.X);
        EXPECT_EQ(run.b.F.back(), run.F);
        EXPECT_LT(run.b.X.size(), run.r.points.size());
    }
}

TEST(NewBests, DescentAndRandomSearchTakeEveryTrialThatImproves) {
    // Both keep a trial exactly when it beats the best so far: their new
    // bests are the running minima of the values of their trials.
    for (Method m : {Method::Cdesc, Method::Rsearch}) {
        BestsRun run;
        run_method(m, run);
        std::vector<Vec> records;
        double best = run.start;
        for (std::size_t k = run.skipped; k < run.r.points.size(); ++k) {
            const double v = bowl(run.r.points[k]);
            if (v < best) {
                best = v;
                records.push_back(run.r.points[k]);
            }
        }
        EXPECT_EQ(run.b.X, records) << int(m);
    }
}

TEST(NewBests, PolyhedronKeepsTheBestItGaveUp) {
    // The objective of the stall test, its first phase raised by 3: the
    // start polyhedron holds 1, 2, 10, the start 3; on the sixth scan the
    // stall rule reflects vertex 1, the best, and replaces it with a value of
    // 5 (call 34), so that the next scan's best is 2. Stopped then (call 35),
    // the method returns the vertex of value 1 it gave up.
    Recorder r;
    int call = 0;
    r.f = [&call](const Vec&) {
        const int i = call++;
        if (i < 6) return i % 3 == 1 ? 2.0 : 3.0;
        if (i < 9) return std::array<double, 3>{1, 2, 10}[static_cast<std::size_t>(i - 6)];
        return std::array<double, 5>{5, 10.5, 1, 2, 10}[static_cast<std::size_t>((i - 9) % 5)];
    };
    r.stop_at = 35;
    Bests b;
    Vec X{0, 0};
    double F = 0;
    int32_t ier = 0;
    EXPECT_EQ(POLYHED(X, F, 1e-6, 3, 0.1, r.objective(), 1000, ier, b.listener()),
              EndCode::Stopped);
    ASSERT_EQ(r.points.size(), 36u);
    EXPECT_EQ(F, 1.0);
    EXPECT_EQ(X, (Vec{0, 0}));
    // Told once: the start polyhedron's vertex 1; the shrinks find 1 again.
    EXPECT_EQ(b.F, (std::vector<double>{1.0}));

    // On the quality estimate: from a stable start the polyhedron wanders
    // to points far outside the limits; it ends no worse than it began.
    State s;
    s.BNDTAB.n = 3;
    s.BNDTAB.m = 0;
    s.KTCOEF.B(0) = 1;
    s.KTCOEF.E(3) = 1;
    s.KTCOEF.E(2) = 1;
    s.KTCOEF.F(2) = 1;
    s.KTCOEF.F(1) = 1;
    s.KTWIN = {5, 0, 5, 0.1f, 5, 4.9f};
    Vec Y{0.25 / 5, 0.5 / 4.9f};
    const double start = estimate_at(s, Y[0], Y[1]).I;
    const Objective f = [&s](const Vec& x, int32_t&) { return quality_estimate(s, x[0], x[1]).I; };
    double G = 0;
    ier = 0;
    POLYHED(Y, G, 1.193e-7, 3, 0.1, f, 300, ier);
    EXPECT_LE(G, start);
    EXPECT_EQ(estimate_at(s, Y[0], Y[1]).verdict, Verdict::Inside);
}

TEST(EndMessage, Rows) {
    EXPECT_TRUE(end_message(EndCode::Normal).empty());
    EXPECT_EQ(end_message(EndCode::Budget),
              " Сходимость не достигнута пpи заданном кол-ве итеpаций. ");
    EXPECT_EQ(table_row(end_message(EndCode::Stopped)), end_message(EndCode::Stopped));
}

}  // namespace
