// The error transfer function and its error coefficients: Фe from the open
// and the closed loop, the series against exact rational expansions, the
// pole at s = 0 and overflow, the records of a save; the two screens and
// their keys run in-process on the headless driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/format.hpp"
#include "model/records.hpp"
#include "modelling/closing.hpp"
#include "modelling/errcoef_core.hpp"
#include "screen_script.hpp"

using namespace dplane;
using testing_ui::InTempDir;
namespace fs = std::filesystem;

namespace {

Coefs coefs(std::initializer_list<Real> by_power) {
    Coefs c;
    int i = 0;
    for (Real v : by_power) c(i++) = v;
    return c;
}

WorkCopy work(std::initializer_list<Real> den, std::initializer_list<Real> num, bool close) {
    WorkCopy w = make_work(coefs(den), coefs(num), static_cast<int>(den.size()) - 1,
                           static_cast<int>(num.size()) - 1);
    if (close) toggle_loop(w);
    return w;
}

std::vector<double> by_power(const FArray<double, 0, 20>& a, int n) {
    return {a.v.begin(), a.v.begin() + n + 1};
}

// Exact series of en/ed for integer coefficients: C(k) = P(k) / d^(k+1)
// with d = ed(0), from ed * C = en power by power, in 128-bit integers
// (a product that would not fit fails the test).
using i128 = __int128;

struct ExactSeries {
    std::vector<i128> p;  // P(0..20)
    i128 d = 1;
    bool fits = true;

    double value(int k) const {
        long double q = 1;
        for (int i = 0; i <= k; ++i) q *= static_cast<long double>(d);
        return static_cast<double>(static_cast<long double>(p[static_cast<std::size_t>(k)]) / q);
    }
};

ExactSeries exact_series(const std::vector<long long>& en, const std::vector<long long>& ed) {
    ExactSeries r;
    r.d = ed[0];
    auto mul = [&](i128 a, i128 b) {
        i128 out = 0;
        if (__builtin_mul_overflow(a, b, &out)) r.fits = false;
        return out;
    };
    auto add = [&](i128 a, i128 b) {
        i128 out = 0;
        if (__builtin_add_overflow(a, b, &out)) r.fits = false;
        return out;
    };
    std::vector<i128> dpow{1};  // d^0 .. d^21
    for (int i = 1; i <= 21; ++i) dpow.push_back(mul(dpow.back(), r.d));
    for (std::size_t k = 0; k < ERR_TERMS; ++k) {
        // d^(k+1) C(k) = d^k en(k) - sum_j ed(j) d^(j-1) P(k-j)
        i128 acc = k < en.size() ? mul(dpow[k], en[k]) : 0;
        for (std::size_t j = 1; j <= k && j < ed.size(); ++j)
            acc = add(acc, -mul(mul(ed[j], dpow[j - 1]), r.p[k - j]));
        r.p.push_back(acc);
    }
    return r;
}

fs::path fixture_path(const std::string& name) {
    return fs::path(DPLANE_TEST_DATA) / "errcoef" / name;
}

// Compares with a fixture's text (UTF-8 lines ended by LF). With
// DPLANE_REGEN set in the environment the fixture is written instead.
void expect_fixture(const std::string& text, const std::string& name) {
    const fs::path p = fixture_path(name);
    if (std::getenv("DPLANE_REGEN")) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, InTempDir::read(p)) << name;
}

std::string lines_text(const std::vector<std::string>& records) {
    std::string t;
    for (const auto& r : records) t += r + "\n";
    return t;
}

bool shows_no_bad_number(const std::string& t) {
    return t.find("Inf") == std::string::npos && t.find("NaN") == std::string::npos &&
           t.find("**") == std::string::npos;
}

}  // namespace

// ------------------------------------------------------------ arithmetic

TEST(ErrorTransferFunction, OpenAndClosedGiveTheSameFe) {
    struct Case {
        const char* what;
        WorkCopy w;
        std::vector<double> en, ed;
    } cases[] = {
        {"K/s, K = 2: s/(s + 2)", work({0, 1}, {2}, false), {0, 1}, {2, 1}},
        {"1/(s+1): (s+1)/(s+2)", work({1, 1}, {1}, false), {1, 1}, {2, 1}},
        {"1/(s+1) closed", work({1, 1}, {1}, true), {1, 1}, {2, 1}},
        {"(s+3)/(s^3+2s^2+s) open", work({0, 1, 2, 1}, {3, 1}, false), {0, 1, 2, 1}, {3, 2, 2, 1}},
        {"(s+3)/(s^3+2s^2+s) closed", work({0, 1, 2, 1}, {3, 1}, true), {0, 1, 2, 1}, {3, 2, 2, 1}},
        {"m = n, closed", work({1, 2, 3}, {4, 5, 6}, true), {1, 2, 3}, {5, 7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ErrorTf f = error_tf(c.w);
        ASSERT_EQ(f.n, static_cast<int>(c.ed.size()) - 1);
        EXPECT_EQ(by_power(f.en, f.n), c.en);
        EXPECT_EQ(by_power(f.ed, f.n), c.ed);
    }
}

TEST(ErrorSeries, KnownExpansions) {
    struct Case {
        const char* what;
        WorkCopy w;
        double (*c)(int k);
    } cases[] = {
        // s/(s + K): C0 = 0, Ck = (-1)^(k+1) / K^k.
        {"K/s, K = 4", work({0, 1}, {4}, false),
         [](int k) { return k == 0 ? 0.0 : std::pow(-1.0, k + 1) / std::pow(4.0, k); }},
        // (s+1)/(s+2) = 1 - 1/(s+2): C0 = 1/2, Ck = (-1)^(k+1) / 2^(k+1).
        {"1/(s+1) open", work({1, 1}, {1}, false),
         [](int k) { return k == 0 ? 0.5 : std::pow(-1.0, k + 1) / std::pow(2.0, k + 1); }},
        {"1/(s+1) after closing", work({1, 1}, {1}, true),
         [](int k) { return k == 0 ? 0.5 : std::pow(-1.0, k + 1) / std::pow(2.0, k + 1); }},
        // s/(s^2+2s): the common s cancels, (s+2)/(s+3) = 1 - 1/(s+3).
        {"a common power of s cancels", work({0, 2, 1}, {0, 1}, false),
         [](int k) { return k == 0 ? 2.0 / 3 : std::pow(-1.0, k + 1) / std::pow(3.0, k + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ErrorSeries s = error_series(error_tf(c.w));
        ASSERT_EQ(s.result, SeriesResult::Ok);
        for (int k = 0; k < ERR_TERMS; ++k) {
            const double want = c.c(k);
            EXPECT_NEAR(s.c[static_cast<std::size_t>(k)], want, 1e-15 * std::fabs(want)) << k;
            if (want == 0) EXPECT_FALSE(std::signbit(s.c[static_cast<std::size_t>(k)])) << k;
        }
    }
}

TEST(ErrorSeries, OrderSixAgainstTheExactExpansion) {
    // Integer plants of order 6, open and closed; ed(0) other than 1, so
    // that every coefficient is a true fraction.
    struct Case {
        const char* what;
        WorkCopy w;
    } cases[] = {
        {"open, type 0", work({3, 6, 4, 7, 5, 3, 2}, {2, 3, 1}, false)},
        {"closed, type 1", work({0, 5, 9, 7, 4, 1, 1}, {3, -1, 2, 1}, true)},
        {"open, type 2, oscillating", work({0, 0, 2, 1, 3, 1, 1}, {7, 2}, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ErrorTf f = error_tf(c.w);
        ASSERT_EQ(f.n, 6);
        std::vector<long long> en, ed;
        for (int i = 0; i <= 6; ++i) {
            en.push_back(std::llround(f.en(i)));
            ed.push_back(std::llround(f.ed(i)));
        }
        const ExactSeries x = exact_series(en, ed);
        ASSERT_TRUE(x.fits);
        const ErrorSeries s = error_series(f);
        ASSERT_EQ(s.result, SeriesResult::Ok);
        for (int k = 0; k < ERR_TERMS; ++k) {
            const double got = s.c[static_cast<std::size_t>(k)], want = x.value(k);
            EXPECT_EQ(coef_text(k, got), coef_text(k, want)) << k;
            EXPECT_NEAR(got, want, 1e-13 * std::fabs(want)) << k;
        }
    }
}

TEST(ErrorSeries, PoleAtZeroAndOverflowShowNoNumberBeyondRange) {
    // A closed loop whose denominator has no constant term, and an open
    // loop whose D + N has none.
    WorkCopy closed = work({0, 1, 1}, {1}, false);
    closed.closed = true;  // Ф = 1/(s^2 + s) as typed into the editor
    EXPECT_EQ(error_series(error_tf(closed)).result, SeriesResult::PoleAtZero);
    EXPECT_EQ(error_series(error_tf(work({1, 1}, {-1}, false))).result, SeriesResult::PoleAtZero);

    // ed(0) the least real, ed(1) the largest: the coefficients leave the
    // range of a double after a few steps; from there on they are shown
    // as an overflow.
    WorkCopy w = work({1, 1}, {1}, false);
    w.a(0) = 0;
    w.b(0) = static_cast<double>(std::numeric_limits<Real>::denorm_min());
    w.a(1) = static_cast<double>(std::numeric_limits<Real>::max());
    const ErrorTf f = error_tf(w);
    const ErrorSeries s = error_series(f);
    ASSERT_EQ(s.result, SeriesResult::Ok);
    EXPECT_TRUE(std::isfinite(s.c[0]));
    EXPECT_TRUE(std::isinf(s.c[20]));
    const auto r = errcoef_records(f, s);
    for (const auto& rec : r) EXPECT_TRUE(shows_no_bad_number(rec)) << rec;
    EXPECT_EQ(r.back(), fmt::X(27) + "c20/(20!)=  переполнение");
}

TEST(ErrorCoefficientRecords, BothLineLayoutsAgainstFixtures) {
    // n = 3 (one-digit labels) and n = 12, where b10..b12 and a10..a12 take
    // the second layout.
    const auto small =
        errcoef_records(error_tf(work({4, 3, 2, 1}, {1, -0.5f}, false)),
                        error_series(error_tf(work({4, 3, 2, 1}, {1, -0.5f}, false))));
    ASSERT_EQ(small.size(), 8u + 4u + 3u + 21u);
    expect_fixture(lines_text(small), "records_n3.txt");
    EXPECT_EQ(field(small[8], 19, 4), "b0= ");
    EXPECT_EQ(field(small[8], 23, 14), fmt::G(1.0, 14, 8));
    EXPECT_EQ(field(small[8], 55, 4), "a0= ");
    EXPECT_EQ(field(small[8], 59, 14), fmt::G(1.0, 14, 8));
    EXPECT_EQ(field(small[11], 59, 14), fmt::G(5.0, 14, 8));
    EXPECT_EQ(small[13], fmt::X(29) + "Коэффициенты ошибок");
    EXPECT_EQ(field(small[15], 28, 3), "c0=");
    EXPECT_EQ(field(small[15], 31, 14), fmt::G(0.8, 14, 8));
    EXPECT_EQ(field(small[17], 28, 8), "c2/(2!)=");

    Coefs den, num;
    for (int i = 0; i <= 12; ++i) den(i) = static_cast<Real>(13 - i);
    for (int i = 0; i <= 11; ++i) num(i) = static_cast<Real>(i % 3) - 1.0f;
    const ErrorTf f = error_tf(make_work(den, num, 12, 11));
    const auto big = errcoef_records(f, error_series(f));
    ASSERT_EQ(big.size(), 8u + 13u + 3u + 21u);
    expect_fixture(lines_text(big), "records_n12.txt");
    EXPECT_EQ(field(big[17], 19, 4), "b9= ");
    EXPECT_EQ(field(big[18], 16, 5), "b10= ");
    EXPECT_EQ(field(big[18], 21, 14), fmt::G(f.en(2), 14, 8));
    EXPECT_EQ(field(big[18], 53, 5), "a10= ");
    EXPECT_EQ(field(big[18], 58, 14), fmt::G(f.ed(2), 14, 8));
    EXPECT_EQ(utf8_length(big[20]), 74);
    EXPECT_EQ(field(big[44], 28, 10), "c20/(20!)=");
    for (const auto& rec : big) EXPECT_TRUE(shows_no_bad_number(rec)) << rec;
}
