// The step-response metrics against closed forms of the responses and
// against crossings found here independently on those closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "modelling/step_core.hpp"
#include "modelling/step_metrics.hpp"

using namespace dplane;

namespace {

constexpr double PI = 3.14159265358979323846;

// Coefficients go in by ascending power: {1, T} over {K} is K/(1 + Ts). The degree is the vector's
// length less one, so a zero in the last place still counts towards it.
WorkCopy work(std::vector<double> den, std::vector<double> num) {
    WorkCopy w;
    w.n = static_cast<int>(den.size()) - 1;
    w.m = static_cast<int>(num.size()) - 1;
    for (int i = 0; i <= w.n; ++i) w.a(i) = den[static_cast<std::size_t>(i)];
    for (int i = 0; i <= w.m; ++i) w.b(i) = num[static_cast<std::size_t>(i)];
    return w;
}

// EXPECT and not ASSERT, because gtest's fatal checks can be used only in functions returning
// void. After a failed status the metrics are still computed, so later failures in the same test
// may follow from this one.
step::Metrics metrics_of(std::vector<double> den, std::vector<double> num) {
    ROOTS_t roots;
    const step::Response r = step::analyse(work(std::move(den), std::move(num)), roots);
    EXPECT_EQ(r.status, step::Status::Ok);
    return step::metrics(r);
}

// Crossing of f through 0 in [a, b], bisected here on the closed form.
double root(const std::function<double(double)>& f, double a, double b) {
    // The sign at a decides which end each midpoint replaces, so rising and falling f both work. f
    // must change sign once in [a, b]; with no change the loop would simply run to b. 200 halvings
    // go well past the resolution of a double.
    const bool neg = f(a) < 0;
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (a + b);
        (f(m) < 0) == neg ? a = m : b = m;
    }
    return 0.5 * (a + b);
}

// A relative bound with a small absolute floor, so that a wanted value of zero still leaves some
// room. For 0.5 the allowance is about 5e-7.
void expect_rel(double got, double want, const char* what) {
    EXPECT_NEAR(got, want, 1e-6 * std::fabs(want) + 1e-12) << what;
}

// Divided by its final value K, the response is 1 - exp(-t/T) for either sign of K. It passes 10 %
// at T ln(10/9) and 90 % at T ln 10, which gives the rise time T ln 9; the remainder falls to 2 %
// at T ln 50 and to 5 % at T ln 20.
TEST(StepMetrics, FirstOrderLagHasTheLogarithmicTimes) {
    for (const double T : {0.01, 1.0, 2.0, 350.0}) {
        for (const double K : {1.0, -3.0}) {
            SCOPED_TRACE("T=" + std::to_string(T) + " K=" + std::to_string(K));
            const step::Metrics m = metrics_of({1, T}, {K});
            ASSERT_EQ(m.status, step::MetricsStatus::Ok);
            expect_rel(m.final_value, K, "final");
            // Compared exactly: this response approaches its final value from one side, so
            // rounding noise must not be reported as a small overshoot or as a peak.
            EXPECT_EQ(m.overshoot, 0);
            EXPECT_EQ(m.undershoot, 0);
            EXPECT_FALSE(m.has_peak);
            expect_rel(m.rise_time, T * std::log(9.0), "rise");
            expect_rel(m.settle2, T * std::log(50.0), "2 %");
            expect_rel(m.settle5, T * std::log(20.0), "5 %");
        }
    }
}

TEST(StepMetrics, UnderdampedSecondOrderMatchesItsClosedForms) {
    struct Case {
        double zeta, wn;
    };
    for (const Case c : {Case{0.1, 1}, Case{0.3, 2}, Case{0.5, 10}, Case{0.7, 0.5}}) {
        SCOPED_TRACE("zeta=" + std::to_string(c.zeta));
        const double wd = c.wn * std::sqrt(1 - c.zeta * c.zeta);
        const double s = c.zeta * c.wn;
        const double phi = std::acos(c.zeta);
        // The unit step response for 0 < zeta < 1. It starts at zero because sin(phi) =
        // sin(acos(zeta)) cancels the root in the divisor.
        const auto y = [&](double t) {
            return 1 - std::exp(-s * t) * std::sin(wd * t + phi) / std::sqrt(1 - c.zeta * c.zeta);
        };
        const step::Metrics m = metrics_of({c.wn * c.wn, 2 * s, 1}, {c.wn * c.wn});
        ASSERT_EQ(m.status, step::MetricsStatus::Ok);
        expect_rel(m.final_value, 1, "final");
        // The first maximum comes after half a damped period, at PI / wd, where the excess over 1
        // is the decay alone. For zeta = 0.5 that is exp(-1.814) = 0.163, an overshoot of 16.3 %.
        const double os = std::exp(-c.zeta * PI / std::sqrt(1 - c.zeta * c.zeta));
        expect_rel(m.overshoot, 100 * os, "overshoot");
        ASSERT_TRUE(m.has_peak);
        expect_rel(m.peak_time, PI / wd, "peak time");
        expect_rel(m.peak_value, 1 + os, "peak value");
        // y rises monotonically up to the peak.
        const double t10 = root([&](double t) { return y(t) - 0.1; }, 0, PI / wd);
        const double t90 = root([&](double t) { return y(t) - 0.9; }, 0, PI / wd);
        expect_rel(m.rise_time, t90 - t10, "rise");
        for (const double band : {0.02, 0.05}) {
            const double ts = band == 0.02 ? m.settle2 : m.settle5;
            // The envelope's bound, and the band's edge reached at ts.
            EXPECT_LE(ts, std::log(1 / (band * std::sqrt(1 - c.zeta * c.zeta))) / s + 1e-9);
            EXPECT_NEAR(std::fabs(y(ts) - 1), band, 1e-7);
            // Settling means staying in the band, so the two damped periods after ts are scanned
            // in steps of 0.001 radian. The start is moved slightly past ts, since y lies on the
            // very edge there.
            for (double t = ts + 1e-6 * ts; t < ts + 4 * PI / wd; t += 1e-3 / wd)
                ASSERT_LE(std::fabs(y(t) - 1), band + 1e-12) << t;
        }
    }
}

// Multiple poles: the critically damped 1/(s+1)^2, y = 1 - (1 + t) e^-t,
// and 1/(s+1)^3, y = 1 - (1 + t + t^2/2) e^-t, both monotonic; their times
// bisected here on the closed forms.
TEST(StepMetrics, RepeatedPolesMatchTheirClosedForms) {
    const std::function<double(double)> ys[] = {
        [](double t) { return 1 - (1 + t) * std::exp(-t); },
        [](double t) { return 1 - (1 + t + t * t / 2) * std::exp(-t); }};
    const std::vector<double> dens[] = {{1, 2, 1}, {1, 3, 3, 1}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& y = ys[i];
        const step::Metrics m = metrics_of(dens[i], {1});
        ASSERT_EQ(m.status, step::MetricsStatus::Ok);
        expect_rel(m.final_value, 1, "final");
        EXPECT_FALSE(m.has_peak);
        EXPECT_EQ(m.overshoot, 0);
        const auto at = [&](double level) {
            return root([&](double t) { return y(t) - level; }, 0, 60);
        };
        expect_rel(m.rise_time, at(0.9) - at(0.1), "rise");
        expect_rel(m.settle2, at(0.98), "2 %");
        expect_rel(m.settle5, at(0.95), "5 %");
    }
}

TEST(StepMetrics, NonMinimumPhaseUndershootsFirst) {
    // (1 - s)/((s + 1)(s + 2)): h = 1/2 - 2 e^-t + 3/2 e^-2t, y = 1 - 4x + 3x^2, x = e^-t.
    const step::Metrics m = metrics_of({2, 3, 1}, {1, -1});
    ASSERT_EQ(m.status, step::MetricsStatus::Ok);
    expect_rel(m.final_value, 0.5, "final");
    // y = 1 - 4x + 3x^2 is lowest at x = 2/3, where it is -1/3: a dip of 33.3 % of the final
    // value, the wrong way. From there it climbs to 1 without passing it, hence no overshoot and
    // no peak.
    expect_rel(m.undershoot, 100.0 / 3, "undershoot");
    EXPECT_EQ(m.overshoot, 0);
    EXPECT_FALSE(m.has_peak);
    // The other root of the quadratic is above 1 and would mean a negative time. For level 0.9 the
    // root is x = (4 - sqrt(14.8))/6 = 0.0255, so t = 3.67.
    const auto t_at = [](double level) {  // the root of 3x^2 - 4x + (1 - level) below 1
        return -std::log((4 - std::sqrt(16 - 12 * (1 - level))) / 6);
    };
    expect_rel(m.rise_time, t_at(0.9) - t_at(0.1), "rise");
    // The last approach is from below, so the 2 % band is entered for good at level 0.98 and the 5
    // % band at 0.95.
    expect_rel(m.settle2, t_at(0.98), "2 %");
    expect_rel(m.settle5, t_at(0.95), "5 %");
}

TEST(StepMetrics, WithoutAFinalValueTheBoxSaysWhy) {
    struct Case {
        std::vector<double> den, num;
        step::MetricsStatus status;
        const char* word;
    };
    // The figures are relative to h(inf), which must exist and differ from zero. {-1, 1} has its
    // pole at +1, {0, 1, 1} has one at zero, and the numerator {0, 1} is s, which makes h(inf)
    // vanish.
    const std::vector<Case> cases{
        {{-1, 1}, {1}, step::MetricsStatus::Unstable, "неустойчива"},
        {{1, 0, 1}, {1}, step::MetricsStatus::Unstable, "неустойчива"},
        // Poles on the axis found with a real part of -3E-48: no damping,
        // no settling time of 1E48.
        {{2, 0, 1}, {1}, step::MetricsStatus::Unstable, "неустойчива"},
        {{1, 1E-38, 1}, {1}, step::MetricsStatus::Unstable, "неустойчива"},
        // Damping 1E-12: a horizon of 1E13 periods, once sampled for seconds.
        {{2, 2.8E-12, 1}, {1}, step::MetricsStatus::OutOfRange, "не вычислены"},
        {{0, 1, 1}, {1}, step::MetricsStatus::Integrator, "Полюс в нуле"},
        {{2, 3, 1}, {0, 1}, step::MetricsStatus::ZeroFinal, "h(inf) = 0"},
        // (s + 1)(s^2 + 1e-9 s + 0.25): the oscillation outlasts any horizon
        // that can be sampled; its figures once took seconds of aliasing.
        {{0.25, 0.25 + 1e-9, 1 + 1e-9, 1}, {0.25}, step::MetricsStatus::OutOfRange, "не вычислены"},
    };
    for (const Case& c : cases) {
        ROOTS_t roots;
        const step::Response r = step::analyse(work(c.den, c.num), roots);
        const step::Metrics m = step::metrics(r);
        EXPECT_EQ(m.status, c.status) << c.word;
        std::string all;
        for (const auto& l : step::metrics_lines(m)) all += l + "\n";
        // The text must give the reason and, by the next check, must not carry an overshoot line
        // beside it.
        EXPECT_NE(all.find(c.word), std::string::npos) << all;
        EXPECT_EQ(all.find("Перерегулирование,"), std::string::npos) << all;
    }
}

TEST(StepMetrics, LinesCarryTheFiguresThroughTheFormats) {
    // wn = 2 and 2 zeta wn = 1.2, so zeta = 0.3.
    const step::Metrics m = metrics_of({4, 1.2, 1}, {4});
    std::string all;
    for (const auto& l : step::metrics_lines(m)) {
        // The size is in bytes, and a Cyrillic letter takes two in UTF-8, so 200 is not a width in
        // columns.
        EXPECT_LE(l.size(), 200u);
        all += l + "\n";
    }
    EXPECT_NE(all.find("Перерегулирование"), std::string::npos);
    EXPECT_NE(all.find("37.2"), std::string::npos) << all;  // 100 exp(-0.3 pi / sqrt(0.91))
    EXPECT_EQ(all.find("nan"), std::string::npos);
}

}  // namespace
