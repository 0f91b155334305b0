// The stability margins against closed forms and against crossovers found
// independently by bisection on |W(jw)| in long double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "modelling/closing.hpp"
#include "modelling/margins.hpp"

using namespace dplane;

namespace {

// Coefficients stand by ascending power, so {0, 2, 3, 1} is s^3 + 3s^2 + 2s. Neither list may be
// empty, as the order is its size less one. The values used here are exact in Real, so the cast
// does not eat into the 1e-9 tolerances.
WorkCopy work(const std::vector<double>& den, const std::vector<double>& num) {
    Coefs a, b;
    for (std::size_t i = 0; i < den.size(); ++i) a(static_cast<int>(i)) = static_cast<Real>(den[i]);
    for (std::size_t i = 0; i < num.size(); ++i) b(static_cast<int>(i)) = static_cast<Real>(num[i]);
    return make_work(a, b, static_cast<int>(den.size()) - 1, static_cast<int>(num.size()) - 1);
}

constexpr double DEG = 180 / std::numbers::pi;

struct Case {
    const char* name;
    std::vector<double> den, num;  // by power
    std::vector<margins::GainMargin> gain;
    std::vector<margins::PhaseMargin> phase;  // in ascending w
};

// A delay can only turn the phase further down, so a negative margin is reached after the rest of
// the circle: -120 degrees means a lag of 240, and at w = 0.268 a delay of about 15.6.
margins::PhaseMargin pm(double w, double deg) {
    const double lag = deg >= 0 ? deg : deg + 360;
    return {w, deg, lag / DEG / w};
}

// |W(jw)| = 1 for K/(s(s+1)(s+2)): w^6 + 5w^4 + 4w^2 = K^2, by bisection.
double cross_type1(double K) {
    // The left side grows with w, so the bracket holds one root as long as K lies between its
    // values at the two ends. 200 halvings go past the precision of a double. K = 2 gives w of
    // about 0.749.
    double lo = 1e-6, hi = 10;
    for (int i = 0; i < 200; ++i) {
        const double w = (lo + hi) / 2;
        (w * w * w * w * w * w + 5 * w * w * w * w + 4 * w * w < K * K ? lo : hi) = w;
    }
    return lo;
}

std::vector<Case> cases() {
    const double s2 = std::sqrt(2.0);
    const double w2 = cross_type1(2);
    const double z10 = (-1 + std::sqrt(401.0)) / 2;  // w^4 + w^2 = 100
    const double w10 = std::sqrt(z10);
    // For K/(s(s+1)(s+2)) the denominator at w = sqrt 2 is real, -6, so W = -K/6. K = 2 leaves a
    // factor of 3, and K = 6 puts the curve on -1 itself.
    return {
        {"K2",
         {0, 2, 3, 1},
         {2},
         {{s2, 3, 20 * std::log10(3.0)}},
         {pm(w2, 90 - (std::atan(w2) + std::atan(w2 / 2)) * DEG)}},
        // On the boundary: both margins vanish at the same w.
        {"K6", {0, 2, 3, 1}, {6}, {{s2, 1, 0}}, {pm(s2, 0)}},
        // |W| = 4w/(1+w^2) = 1 at w = 2 -+ sqrt 3, the phase 90 - 2 atan w.
        {"TwoGainCrossovers",
         {1, 2, 1},
         {0, 4},
         {},
         {pm(2 - std::sqrt(3.0), -120), pm(2 + std::sqrt(3.0), 120)}},
        {"NoCrossover", {1, 1}, {0.5}, {}, {}},
        // The phase tends to -180 and never reaches it.
        {"PhaseAbove180", {0, 1, 1}, {10}, {}, {pm(w10, 90 - std::atan(w10) * DEG)}},
    };
}

class MarginsCase : public testing::TestWithParam<Case> {};

TEST_P(MarginsCase, MatchClosedForms) {
    const Case& c = GetParam();
    const margins::Margins m = margins::compute(work(c.den, c.num));
    EXPECT_EQ(m.err, 0);
    ASSERT_EQ(m.gain.size(), c.gain.size());
    for (std::size_t i = 0; i < c.gain.size(); ++i) {
        EXPECT_NEAR(m.gain[i].w, c.gain[i].w, 1e-9);
        EXPECT_NEAR(m.gain[i].factor, c.gain[i].factor, 1e-9);
        EXPECT_NEAR(m.gain[i].db, c.gain[i].db, 1e-8);
    }
    ASSERT_EQ(m.phase.size(), c.phase.size());
    auto got = m.phase;
    // compute puts the margin nearest the boundary first, while the cases list them by w. In
    // TwoGainCrossovers both are 120 degrees in size, so rounding alone could decide their order.
    std::sort(got.begin(), got.end(), [](const auto& x, const auto& y) { return x.w < y.w; });
    for (std::size_t i = 0; i < c.phase.size(); ++i) {
        EXPECT_NEAR(got[i].w, c.phase[i].w, 1e-9);
        EXPECT_NEAR(got[i].degrees, c.phase[i].degrees, 1e-7);
        EXPECT_NEAR(got[i].delay, c.phase[i].delay, 1e-7);
    }
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Systems, MarginsCase, testing::ValuesIn(cases()),
                         [](const auto& i) { return std::string(i.param.name); });

// Several crossovers: the one nearest the boundary first. 4s/(s+1)^3 has
// two gain crossovers with margins of different size.
TEST(Margins, SmallestFirst) {
    // The margins are about -137 degrees at w = 0.28 and 99 at w = 1.53, so a list in order of
    // frequency would fail.
    const margins::Margins m = margins::compute(work({1, 3, 3, 1}, {0, 4}));
    ASSERT_EQ(m.phase.size(), 2U);
    EXPECT_LE(std::abs(m.phase[0].degrees), std::abs(m.phase[1].degrees));
}

TEST(Margins, BoxSaysWhatIsMissing) {
    // 0.5/(s + 1) stays below 1 in magnitude and its phase never reaches -180, so both kinds of
    // margin are absent.
    const margins::Margins none = margins::compute(work({1, 1}, {0.5}));
    const auto l = margins::box_lines(none, false);
    ASSERT_GE(l.size(), 3U);
    EXPECT_NE(l[1].find("нет"), std::string::npos);
    EXPECT_NE(l[2].find("нет"), std::string::npos);
    const auto c = margins::box_lines(none, true);
    ASSERT_FALSE(c.empty());
    EXPECT_NE(c[0].find("разомкнутой"), std::string::npos);
    for (const auto& s : margins::box_lines(margins::compute(work({0, 2, 3, 1}, {2})), false))
        EXPECT_EQ(s.find("nan"), std::string::npos) << s;
}

}  // namespace

// Coefficients no arithmetic can square give no crossovers, never a NaN.
TEST(Margins, BadCoefficientsGiveNoCrossovers) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> dens{{0, 2, 3, inf}, {nan, 1}, {1e300, 1e300, 1}};
    for (const auto& den : dens) {
        WorkCopy w = work({1, 1}, {1});
        // Written straight into the work copy, since 1e300 would not survive the cast to Real in
        // work(). The order is then set to match the new list.
        for (std::size_t i = 0; i < den.size(); ++i) w.a(static_cast<int>(i)) = den[i];
        w.n = static_cast<int>(den.size()) - 1;
        const margins::Margins m = margins::compute(w);
        // Empty lists satisfy these loops; a crossover that is listed must have finite numbers.
        for (const auto& g : m.gain) EXPECT_TRUE(std::isfinite(g.factor));
        for (const auto& p : m.phase) EXPECT_TRUE(std::isfinite(p.delay));
        for (const auto& s : margins::box_lines(m, false)) {
            EXPECT_EQ(s.find("nan"), std::string::npos) << s;
            EXPECT_EQ(s.find("inf"), std::string::npos) << s;
        }
    }
}

namespace {

// Stability of the closed loop by the signs of the first column of the
// Routh array of D + N, in long double; false on a zero in that column (the
// boundary).
bool routh_stable(std::vector<double> den, const std::vector<double>& num) {
    for (std::size_t i = 0; i < num.size(); ++i) den[i] += num[i];
    std::vector<long double> c(den.rbegin(), den.rend());  // highest power first
    std::vector<long double> r0, r1;
    for (std::size_t i = 0; i < c.size(); i += 2) r0.push_back(c[i]);
    for (std::size_t i = 1; i < c.size(); i += 2) r1.push_back(c[i]);
    const bool positive = c[0] > 0;
    while (!r1.empty()) {
        if (r1[0] == 0 || (r1[0] > 0) != positive) return false;
        std::vector<long double> next;
        for (std::size_t i = 0; i + 1 < r0.size(); ++i)
            next.push_back((r1[0] * r0[i + 1] - r0[0] * (i + 1 < r1.size() ? r1[i + 1] : 0)) /
                           r1[0]);
        r0 = r1;
        r1 = next;
    }
    return r0[0] != 0 && (r0[0] > 0) == positive;
}

}  // namespace

// The delay margin: the smallest lag over w of the gain crossovers, with
// each margin taken in (0, 360), for a closed loop that is stable without
// delay; the closed forms of the crossovers above give it.
TEST(Margins, TheDelayMarginOnlyForAStableLoop) {
    const double w2 = cross_type1(2);
    const double w10 = std::sqrt((-1 + std::sqrt(401.0)) / 2);
    const double s3 = std::sqrt(3.0);
    struct DelayCase {
        const char* name;
        std::vector<double> den, num;
        margins::Delay delay;
        double tau;
    } cases[] = {
        {"K2",
         {0, 2, 3, 1},
         {2},
         margins::Delay::Margin,
         (90 - (std::atan(w2) + std::atan(w2 / 2)) * DEG) / DEG / w2},
        {"K6 on the boundary", {0, 2, 3, 1}, {6}, margins::Delay::Unstable, 0},
        {"K10 beyond it", {0, 2, 3, 1}, {10}, margins::Delay::Unstable, 0},
        {"(s+2)/(s^2(s+1))", {0, 0, 1, 1}, {2, 1}, margins::Delay::Unstable, 0},
        {"two crossovers: the smaller lag over w",
         {1, 2, 1},
         {0, 4},
         margins::Delay::Margin,
         std::min(240 / DEG / (2 - s3), 120 / DEG / (2 + s3))},
        {"no crossover", {1, 1}, {0.5}, margins::Delay::Unlimited, 0},
        {"10/(s(s+1))",
         {0, 1, 1},
         {10},
         margins::Delay::Margin,
         (90 - std::atan(w10) * DEG) / DEG / w10},
        {"an unstable open loop that the feedback makes stable",
         {-1, 1},
         {2},
         margins::Delay::Margin,
         (180 - std::atan2(std::sqrt(3.0), -1) * DEG) / DEG / std::sqrt(3.0)},
    };
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(routh_stable(c.den, c.num), c.delay != margins::Delay::Unstable);
        const margins::Margins m = margins::compute(work(c.den, c.num));
        EXPECT_EQ(m.delay, c.delay);
        if (c.delay == margins::Delay::Margin) {
            EXPECT_NEAR(m.tau, c.tau, 1e-9 * c.tau);
        }
        const auto l = margins::box_lines(m, false);
        const std::string& last = l.back();
        EXPECT_EQ(last.find("tau=") != std::string::npos, c.delay == margins::Delay::Margin)
            << last;
        EXPECT_EQ(last.find("неустойчива") != std::string::npos,
                  c.delay == margins::Delay::Unstable)
            << last;
    }
}
