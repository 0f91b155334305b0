// The Mikhailov criterion: C(s) by the user's choice, the roots of X and Y
// against roots known by construction, the curve against C(jw) evaluated
// apart in long double, the table and root rows, the records against
// fixtures; then the screens and the save run in-process with key scripts.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "modelling/mikh_core.hpp"

using namespace dplane;
namespace fs = std::filesystem;

namespace {

using cplx = std::complex<double>;

WorkCopy work(std::initializer_list<double> den, std::initializer_list<double> num) {
    WorkCopy w;
    int i = 0;
    for (double v : den) w.a(i++) = v;
    w.n = i - 1;
    i = 0;
    for (double v : num) w.b(i++) = v;
    w.m = i - 1;
    return w;
}

std::vector<cplx> x_roots(const ROOTS_t& r) {
    std::vector<cplx> v;
    for (int i = 1; i <= r.NP; ++i) v.emplace_back(r.PRE(i), r.PIM(i));
    return v;
}
std::vector<cplx> y_roots(const ROOTS_t& r) {
    std::vector<cplx> v;
    for (int i = 1; i <= r.NZ; ++i) v.emplace_back(r.ZRE(i), r.ZIM(i));
    return v;
}

// Each wanted root matched by one found root, in any order.
void expect_same_roots(std::vector<cplx> got, const std::vector<cplx>& want, double tol = 1e-9) {
    ASSERT_EQ(got.size(), want.size());
    for (const cplx& w : want) {
        auto best = std::min_element(got.begin(), got.end(), [&](const cplx& a, const cplx& b) {
            return std::abs(a - w) < std::abs(b - w);
        });
        ASSERT_NE(best, got.end());
        EXPECT_LT(std::abs(*best - w), tol * std::max(1.0, std::abs(w))) << w;
        got.erase(best);
    }
}

// C(jw) apart from the study: complex long double, nested.
std::complex<long double> c_at(const MikhPoly& p, double w) {
    std::complex<long double> s(0, w), v(0, 0);
    for (int i = p.n; i >= 0; --i) v = v * s + static_cast<long double>(p.c(i));
    return v;
}

fs::path fixture_path(const std::string& name) {
    return fs::path(DPLANE_TEST_DATA) / "mikh" / name;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Compares with a fixture (UTF-8 lines ended by LF); DPLANE_REGEN writes it.
void expect_fixture(const std::string& text, const std::string& name) {
    const fs::path p = fixture_path(name);
    if (std::getenv("DPLANE_REGEN")) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, read_file(p)) << name;
}

std::string lines_text(const std::vector<std::string>& records) {
    std::string t;
    for (const auto& r : records) t += r + "\n";
    return t;
}

}  // namespace

// ------------------------------------------------------------ arithmetic

TEST(MikhCore, CharacteristicPolynomialByTheChoice) {
    struct Case {
        const char* what;
        WorkCopy w;
        MikhLoop loop;
        std::vector<double> c, xc, yc;
    } cases[] = {
        {"closed: C = D", work({1, 1}, {5}), MikhLoop::Closed, {1, 1}, {1}, {1}},
        {"open 1/(s(s+1)): C = s^2 + s + 1",
         work({0, 1, 1}, {1}),
         MikhLoop::Open,
         {1, 1, 1},
         {1, -1},
         {1}},
        {"open, m = n: the top power too",
         work({1, 2, 3, 4}, {1, 1, 1, 1}),
         MikhLoop::Open,
         {2, 3, 4, 5},
         {2, -4},
         {3, -5}},
        {"signs of j^2k over n = 6",
         work({1, 2, 3, 4, 5, 6, 7}, {}),
         MikhLoop::Closed,
         {1, 2, 3, 4, 5, 6, 7},
         {1, -3, 5, -7},
         {2, -4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MikhPoly p = mikh_poly(c.w, c.loop);
        EXPECT_EQ(p.n + 1, static_cast<int>(c.c.size()));
        for (int i = 0; i <= p.n; ++i) EXPECT_EQ(p.c(i), c.c[static_cast<std::size_t>(i)]) << i;
        ASSERT_EQ(p.nx, static_cast<int>(c.xc.size()));
        ASSERT_EQ(p.ny, static_cast<int>(c.yc.size()));
        for (int k = 0; k < p.nx; ++k) EXPECT_EQ(p.xc(k), c.xc[static_cast<std::size_t>(k)]) << k;
        for (int k = 0; k < p.ny; ++k) EXPECT_EQ(p.yc(k), c.yc[static_cast<std::size_t>(k)]) << k;
    }
}

TEST(MikhCore, RootsOfXAndYInW) {
    const double r2 = std::sqrt(2.0), r6 = std::sqrt(6.0);
    // u = w^2 = -1 + 2j and -1 - 2j: the principal roots of each.
    const cplx pa = std::sqrt(cplx(-1, 2)), pb = std::sqrt(cplx(-1, -2));
    struct Case {
        const char* what;
        WorkCopy w;
        MikhLoop loop;
        std::vector<cplx> x, y;  // y without the w = 0 that closes the list
        double WT;
    } cases[] = {
        {"s + 1: no roots, WT = 0", work({1, 1}, {}), MikhLoop::Closed, {}, {}, 0},
        {"s^2 + s + 1: X root 1", work({1, 1, 1}, {}), MikhLoop::Closed, {{1, 0}}, {}, 2},
        {"open 1/(s(s+1)) is the same", work({0, 1, 1}, {1}), MikhLoop::Open, {{1, 0}}, {}, 2},
        {"w^2 = -4 gives (0, 2)", work({4, 0, -1}, {}), MikhLoop::Closed, {{0, 2}}, {}, 0},
        // X = -(u-1)(u-4)(u-9), Y/w = (u-2)(u-6): interlaced, a stable C.
        {"n = 6 by construction",
         work({36, 12, 49, 8, 14, 1, 1}, {}),
         MikhLoop::Closed,
         {{1, 0}, {2, 0}, {3, 0}},
         {{r2, 0}, {r6, 0}},
         6},
        // X = 5 + 2u + u^2 (c0 = 5, c2 = -2, c4 = 1); Y/w = 3 (c1 = 3).
        {"a complex pair in w^2",
         work({5, 3, -2, 0, 1}, {}),
         MikhLoop::Closed,
         {pa, pb},
         {},
         2 * std::max(pa.real(), pb.real())},
        // Zero roots: C = s^4 + s^3 has X = w^4 and Y = -w^3.
        {"roots at 0", work({0, 0, 0, 1, 1}, {}), MikhLoop::Closed, {{0, 0}, {0, 0}}, {{0, 0}}, 0},
        // a(n) + b(n) = 0: C = 2s^2 + 3s + 4 of a lower degree; its own roots.
        {"leading zero dropped",
         work({4, 3, 2, 1}, {0, 0, 0, -1}),
         MikhLoop::Open,
         {{r2, 0}},
         {},
         2 * r2},
        // All of X zero: C = s; no root of X can be told, Y keeps w = 0.
        {"X identically zero", work({0, 1}, {}), MikhLoop::Closed, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ROOTS_t r;
        r.PRE.fill(99);  // what an earlier study left
        const double WT = mikh_roots(mikh_poly(c.w, c.loop), r);
        expect_same_roots(x_roots(r), c.x);
        std::vector<cplx> y = y_roots(r);
        ASSERT_FALSE(y.empty());
        EXPECT_EQ(y.back(), cplx(0, 0));  // w = 0 closes the Y list
        y.pop_back();
        expect_same_roots(y, c.y);
        for (const cplx& v : x_roots(r)) EXPECT_GE(v.real(), 0);
        EXPECT_NEAR(WT, c.WT, 1e-9);
        for (int i = r.NP + 1; i <= 20; ++i) EXPECT_EQ(r.PRE(i), 0) << i;
    }
}

TEST(MikhCore, TheCurveAgainstCOfJw) {
    struct Case {
        const char* what;
        WorkCopy w;
        double WT;
    } cases[] = {
        {"s^2 + s + 1 over 0..2", work({1, 1, 1}, {}), 2},
        {"n = 6", work({36, 12, 49, 8, 14, 1, 1}, {}), 6},
        {"n = 20, negative WT",
         work({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, {}),
         -1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MikhPoly p = mikh_poly(c.w, MikhLoop::Closed);
        CHARPT_t ch;
        ch.PTARG(0) = 1;  // left by the frequency study's lg w
        mikh_curve(p, c.WT, ch);
        EXPECT_EQ(ch.PTARG(0), 0);
        const float dw = static_cast<float>(c.WT / 100);
        float w = 0;
        for (int j = 1; j <= NCHPTS; ++j) {
            EXPECT_EQ(ch.PTARG(j), w) << j;  // summed in single precision
            const auto v = c_at(p, static_cast<double>(w));
            const double scale = std::max(1.0L, std::abs(v));
            EXPECT_NEAR(ch.PTRE(j), static_cast<double>(v.real()), 1e-6 * scale) << j;
            EXPECT_NEAR(ch.PTIM(j), static_cast<double>(v.imag()), 1e-6 * scale) << j;
            w += dw;
        }
    }
    // WT = 0: all 101 points at w = 0.
    CHARPT_t ch;
    mikh_curve(mikh_poly(work({1, 1}, {}), MikhLoop::Closed), 0, ch);
    for (int j = 1; j <= NCHPTS; ++j) {
        EXPECT_EQ(ch.PTARG(j), 0);
        EXPECT_EQ(ch.PTRE(j), 1);
        EXPECT_EQ(ch.PTIM(j), 0);
    }
}

TEST(MikhCore, HugeValuesStayFiniteAndWithinAReal) {
    constexpr double BIG = std::numeric_limits<Real>::max();
    constexpr double INF = std::numeric_limits<double>::infinity();
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        WorkCopy w;
        double WT;
    } cases[] = {
        {"largest coefficients of both signs, huge WT",
         work({BIG, -BIG, BIG, -BIG, BIG, -BIG, BIG, -BIG, BIG, -BIG, BIG}, {BIG}), 1e300},
        {"tiny top, huge rest", work({BIG, BIG, BIG, BIG, BIG, 1e-38}, {}), -1e300},
        {"non-finite inputs", work({NaN, INF, -INF, 1}, {NaN}), INF},
        {"alternating n = 20",
         work({1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1}, {}), NaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (MikhLoop loop : {MikhLoop::Closed, MikhLoop::Open}) {
            const MikhPoly p = mikh_poly(c.w, loop);
            ROOTS_t r;
            const double WT = mikh_roots(p, r);
            EXPECT_TRUE(std::isfinite(WT));
            for (int i = 1; i <= 20; ++i) {
                EXPECT_TRUE(std::isfinite(r.PRE(i)) && std::isfinite(r.PIM(i)));
                EXPECT_TRUE(std::isfinite(r.ZRE(i)) && std::isfinite(r.ZIM(i)));
            }
            for (double top : {WT, c.WT}) {
                CHARPT_t ch;
                mikh_curve(p, top, ch);
                for (int j = 1; j <= NCHPTS; ++j) {
                    EXPECT_TRUE(std::isfinite(ch.PTARG(j))) << j;
                    EXPECT_TRUE(std::isfinite(ch.PTRE(j))) << j;
                    EXPECT_TRUE(std::isfinite(ch.PTIM(j))) << j;
                }
                for (const auto& rec : mikh_records(r, ch)) {
                    EXPECT_EQ(rec.find("NaN"), std::string::npos) << rec;
                    EXPECT_EQ(rec.find("Inf"), std::string::npos) << rec;
                }
            }
        }
    }
}

// ----------------------------------------------------------------- rows

TEST(MikhRows, RootRowsAndTheExtraRowForOddN) {
    struct Case {
        const char* what;
        WorkCopy w;
        int rows;        // root rows
        bool x_in_last;  // the last row has an X root
    } cases[] = {
        {"n = 1: the extra row alone", work({1, 1}, {}), 1, false},
        {"n = 2: X beside w = 0", work({1, 1, 1}, {}), 1, true},
        {"n = 5: two pairs and the extra row", work({1, 5, 10, 10, 5, 1}, {}), 3, false},
        {"n = 20: ten rows",
         work({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, {}), 10,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ROOTS_t r;
        mikh_roots(mikh_poly(c.w, MikhLoop::Closed), r);
        const auto rows = mikh_root_rows(r);
        ASSERT_EQ(static_cast<int>(rows.size()), c.rows);
        for (const auto& row : rows) {
            EXPECT_EQ(utf8_length(row), 69) << row;
            EXPECT_EQ(row.substr(0, 12), fmt::X(12));
        }
        const std::string& last = rows.back();
        EXPECT_EQ(last.find(fmt::X(12) + "│" + fmt::X(27) + "│(") == 0, !c.x_in_last) << last;
    }
    // The cells: "(", G12.5, ",", G12.5, ")│"; w^2 = -4 as (0, 2).
    ROOTS_t r;
    mikh_roots(mikh_poly(work({4, 0, -1}, {}), MikhLoop::Closed), r);
    const auto rows = mikh_root_rows(r);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], fmt::X(12) + "│(" + fmt::G(0.0, 12, 5) + "," + fmt::G(2.0, 12, 5) + ")│(" +
                           fmt::G(0.0, 12, 5) + "," + fmt::G(0.0, 12, 5) + ")│");
}

TEST(MikhRows, TheTableShowsPoints1To100InStepsOf3) {
    CHARPT_t ch;
    for (int j = 1; j <= NCHPTS; ++j) {
        ch.PTARG(j) = static_cast<Real>(j);
        ch.PTRE(j) = static_cast<Real>(1000 + j);
        ch.PTIM(j) = static_cast<Real>(-j);
    }
    const auto rows = mikh_table_rows(ch);
    ASSERT_EQ(rows.size(), 17u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const int j = 1 + 6 * static_cast<int>(k);
        auto cell = [&](int p) {
            return fmt::G(ch.PTARG(p), 12, 4) + "│" + fmt::G(ch.PTRE(p), 12, 4) + "│" +
                   fmt::G(ch.PTIM(p), 12, 4);
        };
        EXPECT_EQ(rows[k], "│" + cell(j) + "║" + cell(j + 3) + "│");
        EXPECT_EQ(utf8_length(rows[k]), 79);
    }
    EXPECT_NE(rows.back().find(fmt::G(100.0, 12, 4)), std::string::npos);
    EXPECT_EQ(rows.back().find(fmt::G(101.0, 12, 4)), std::string::npos);
}

TEST(MikhRows, RecordsAgainstFixtures) {
    struct Case {
        WorkCopy w;
        const char* fixture;
    } cases[] = {
        {work({1, 1, 1}, {}), "records_n2.txt"},
        {work({36, 12, 49, 8, 14, 1, 1}, {}), "records_n6.txt"},
        {work({1, 5, 10, 10, 5, 1}, {}), "records_n5.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const MikhPoly p = mikh_poly(c.w, MikhLoop::Closed);
        ROOTS_t r;
        CHARPT_t ch;
        mikh_curve(p, mikh_roots(p, r), ch);
        const auto rec = mikh_records(r, ch);
        EXPECT_EQ(static_cast<int>(rec.size()),
                  6 + r.NZ + 1 + 1 + 4 + 3 + 17 + 1 + std::max(0, r.NP - r.NZ));
        expect_fixture(lines_text(rec), c.fixture);
    }
}
