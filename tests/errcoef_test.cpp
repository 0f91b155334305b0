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

#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/records.hpp"
#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "modelling/errcoef.hpp"
#include "modelling/errcoef_core.hpp"
#include "modelling/model.hpp"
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

using testing_modelling::as_file;
using testing_modelling::at;
using testing_modelling::find_shot;
using testing_modelling::fresh;
using testing_modelling::lines_text;
using testing_modelling::Outcome;

void expect_fixture(const std::string& text, const std::string& name) {
    testing_modelling::expect_fixture("errcoef", text, name);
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
            if (want == 0) {
                EXPECT_FALSE(std::signbit(s.c[static_cast<std::size_t>(k)])) << k;
            }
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

// --------------------------------------------------------------- screens

namespace {

// The modelling mode from the D-partition on W = num/den, keys after it.
Outcome model(State& s, Coefs den, Coefs num, int n, int m, const std::string& keys) {
    s.BNDTAB.n = n;
    s.BNDTAB.m = m;
    return testing_modelling::run_model(s, den, num, keys);
}

const std::string TF_TITLE = "Пеpедаточная функция для ошибки Фe(s)";
const std::string SERIES_TITLE = "Коэффициенты ошибок ";
const std::string MENU_TITLE = "Режим моделирования основных характеристик системы";
// From the menu's first item: Left to "Выход", Left to "Фe(s) ", Enter.
const std::string OPEN_ITEM = "Left Left Enter ";

}  // namespace

TEST(ErrorCoefficientScreens, BothScreensOpenAndAfterClosing) {
    // 1/(s+1) open, then after "Замкнуть": the same Фe and coefficients.
    State s = fresh();
    const DLGCOL_t dlg = s.DLGCOL;
    const Outcome open = model(s, coefs({1, 1}), coefs({1}), 1, 0, OPEN_ITEM + "Enter Esc Esc");
    EXPECT_FALSE(open.ended);
    ASSERT_EQ(open.shots.size(), 6u);
    const TextFrame& tf = open.shots[3];
    const TextFrame& series = open.shots[4];
    expect_fixture(platform::frame_text(tf), "screen_tf_n1.txt");
    expect_fixture(platform::frame_text(series), "screen_series.txt");
    EXPECT_EQ(at(tf, 1, 24, utf8_length(TF_TITLE)), TF_TITLE);
    EXPECT_EQ(at(tf, 3, 20, 18), "b0=  1.0000000    ");
    EXPECT_EQ(at(tf, 3, 50, 18), "a0=  1.0000000    ");
    EXPECT_EQ(at(tf, 4, 50, 18), "a1=  2.0000000    ");
    EXPECT_EQ(at(tf, 7, 8, 14), "Для вычисления");
    EXPECT_EQ(tf.at(1, 24).fg, s.COLORS.c(16));
    EXPECT_EQ(tf.at(3, 20).fg, s.COLORS.c(15));
    EXPECT_EQ(tf.at(3, 20).bg, s.COLORS.c(14) % 8);
    EXPECT_EQ(at(series, 1, 30, 20), SERIES_TITLE);
    EXPECT_EQ(at(series, 3, 28, 17), "c0=0.50000000    ");
    EXPECT_EQ(at(series, 5, 28, 22), "c2/(2!)=-.12500000    ");
    EXPECT_EQ(at(series, 23, 28, 24), "c20/(20!)=-.47683716E-06");
    EXPECT_EQ(at(series, 25, 13, 55), "Для выхода нажмите Esc, для сохранения результатов - F1");
    EXPECT_EQ(series.at(25, 13).fg, s.COLORS.c(16));
    EXPECT_EQ(at(open.shots[5], 1, 16, utf8_length(MENU_TITLE)), MENU_TITLE);
    EXPECT_EQ(s.DLGCOL, dlg);
    EXPECT_EQ(s.FILEFL.w(3), 0);

    State c = fresh();
    const Outcome closed = model(c, coefs({1, 1}), coefs({1}), 1, 0,
                                 "Right Right Enter " + OPEN_ITEM + "Enter Esc Esc");
    ASSERT_EQ(closed.shots.size(), 9u);
    EXPECT_EQ(platform::frame_text(closed.shots[6]), platform::frame_text(tf));
    EXPECT_EQ(platform::frame_text(closed.shots[7]), platform::frame_text(series));
}

TEST(ErrorCoefficientScreens, LabelsAndKeyLineForLargeOrders) {
    struct Case {
        int n;
        const char* fixture;
        int prompt_row;
    } cases[] = {{12, "screen_tf_n12.txt", 18}, {19, nullptr, 25}, {20, "screen_tf_n20.txt", 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        State s = fresh();
        Coefs den, num;
        for (int i = 0; i <= c.n; ++i) den(i) = static_cast<Real>(i + 1);
        num(0) = 3;
        const Outcome r = model(s, den, num, c.n, 0, OPEN_ITEM + "Esc Esc");
        ASSERT_EQ(r.shots.size(), 5u);
        const TextFrame& f = r.shots[3];
        if (c.fixture) expect_fixture(platform::frame_text(f), c.fixture);
        EXPECT_EQ(at(f, 12, 20, 4), "b9= ");
        EXPECT_EQ(at(f, 13, 20, 4), "b10=");
        EXPECT_EQ(at(f, 13, 50, 4), "a10=");
        EXPECT_EQ(at(f, 13, 54, 14), fmt::G(c.n - 9, 14, 8));
        std::string last = "a";  // a constant term of 1 + 3
        last += fmt::I(c.n, 2);
        last += "=";
        last += fmt::G(4, 14, 8);
        EXPECT_EQ(at(f, c.n + 3, 50, 18), last);
        EXPECT_EQ(at(f, c.prompt_row, 8, 14), "Для вычисления");
        // Esc there: the menu again.
        EXPECT_EQ(at(r.shots[4], 1, 16, utf8_length(MENU_TITLE)), MENU_TITLE);
    }
}

TEST(ErrorCoefficientScreens, PoleAtZeroShowsAMessageInstead) {
    // W = 1/(s^2 + s + 1) closed, then its constant term typed as 0 in the
    // editor (a2, Up from a0): Ф = 1/(s^2 + s).
    State s = fresh();
    const Outcome r =
        model(s, coefs({1, 1, 1}), coefs({1}), 2, 0,
              "Right Right Enter  Enter Right Up \"0\" Enter " + OPEN_ITEM + "Enter Space Esc");
    EXPECT_FALSE(r.ended);
    const int msg = find_shot(r.shots, 0, 8, 2, std::string(ERR_POLE_AT_ZERO));
    ASSERT_GE(msg, 0);
    const TextFrame& f = r.shots[static_cast<std::size_t>(msg)];
    EXPECT_EQ(f.at(8, 2).bg, s.COLORS.c(23) % 8);
    for (int row = 1; row <= 25; ++row) EXPECT_TRUE(shows_no_bad_number(at(f, row, 1, 80))) << row;
    EXPECT_EQ(find_shot(r.shots, 0, 1, 30, SERIES_TITLE), -1);
    EXPECT_EQ(at(r.shots.back(), 1, 16, utf8_length(MENU_TITLE)), MENU_TITLE);
}

TEST(ErrorCoefficientScreens, F1SavesThenAppendsACancelWritesNothing) {
    InTempDir dir;
    State s = fresh();
    const DLGCOL_t dlg = s.DLGCOL;
    // K/s with K = 2: a cancelled dialog, a save with the name, a second
    // save without asking, Esc back to the menu.
    const Outcome r = model(s, coefs({0, 1}), coefs({2}), 1, 0,
                            OPEN_ITEM + "Enter F1 Esc F1 \"e.txt\" Enter F1 Esc Esc");
    EXPECT_FALSE(r.ended);
    // Keys 3 and 4 are read on the two screens, 5 in the dialog, 7..12 in
    // it again ("e.txt", Enter), 13 after the save, 14 after the second.
    ASSERT_EQ(r.shots.size(), 16u);
    const std::string ask = "Введите имя файла для результатов:";
    for (std::size_t k : {5u, 7u}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(at(r.shots[k], 15, 24, utf8_length(ask)), ask);
        // The dialog in the table input-window colours.
        EXPECT_EQ(r.shots[k].at(15, 24).bg, s.COLORS.c(19) % 8);
    }
    // The coefficients again after the cancel and after each save, no dialog
    // over them.
    for (std::size_t k : {4u, 6u, 13u, 14u}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(at(r.shots[k], 1, 30, 20), SERIES_TITLE);
        EXPECT_EQ(at(r.shots[k], 4, 28, 17), "c1=0.50000000    ");
        EXPECT_EQ(at(r.shots[k], 15, 28, 10), "c12/(12!)=");
    }
    EXPECT_EQ(at(r.shots[15], 1, 16, utf8_length(MENU_TITLE)), MENU_TITLE);
    EXPECT_EQ(s.DLGCOL, dlg);

    const ErrorTf f = error_tf(make_work(coefs({0, 1}), coefs({2}), 1, 0));
    auto one = errcoef_records(f, error_series(f));
    expect_fixture(lines_text(one), "records_k_over_s.txt");
    std::vector<std::string> want = one;
    want.insert(want.end(), one.begin(), one.end());
    EXPECT_EQ(InTempDir::read("e.txt"), as_file(want));
    EXPECT_EQ(s.MAIN.FNAME.trimmed(), "e.txt");
    s.FILES.out.close();
}

TEST(ErrorCoefficientScreens, AltXEndsAndOverflowIsNamed) {
    for (const char* keys : {"Alt+X", "Enter Alt+X"}) {
        SCOPED_TRACE(keys);
        State s = fresh();
        const Outcome r = model(s, coefs({1, 1}), coefs({1}), 1, 0, OPEN_ITEM + keys);
        EXPECT_TRUE(r.ended);
    }
    // W = 1/(largest s + least) in reals: the coefficients grow as powers
    // of the largest real and leave the range of a double after a few.
    State s = fresh();
    const Outcome r =
        model(s, coefs({std::numeric_limits<Real>::denorm_min(), std::numeric_limits<Real>::max()}),
              coefs({1}), 1, 0, OPEN_ITEM + "Enter Esc Esc");
    ASSERT_EQ(r.shots.size(), 6u);
    for (std::size_t k : {3u, 4u})
        for (int row = 1; row <= 25; ++row)
            EXPECT_TRUE(shows_no_bad_number(at(r.shots[k], row, 1, 80))) << k << " " << row;
    EXPECT_EQ(at(r.shots[4], 23, 28, 24), "c20/(20!)=  переполнение");
}
