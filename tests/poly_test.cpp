#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "numeric/poly.hpp"

using namespace dplane;

namespace {

using cplx = std::complex<double>;
constexpr double UNTOUCHED = 7777.0;

// Ascending coefficients of lead * prod (s - z) over the given roots; a
// complex root stands for its conjugate pair.
std::vector<double> from_roots(const std::vector<cplx>& roots, double lead = 1.0) {
    std::vector<double> c{lead};
    auto times = [&c](std::vector<double> f) {
        std::vector<double> n(c.size() + f.size() - 1, 0.0);
        for (std::size_t i = 0; i < c.size(); ++i)
            for (std::size_t j = 0; j < f.size(); ++j) n[i + j] += c[i] * f[j];
        c = n;
    };
    for (cplx z : roots) {
        if (z.imag() == 0)
            times({-z.real(), 1});
        else
            times({std::norm(z), -2 * z.real(), 1});
    }
    return c;
}

std::vector<cplx> with_conjugates(const std::vector<cplx>& roots) {
    std::vector<cplx> all;
    for (cplx z : roots) {
        all.push_back(z);
        if (z.imag() != 0) all.push_back(std::conj(z));
    }
    return all;
}

struct Solved {
    int err = -1;
    std::vector<cplx> roots;  // slot k-1 = RE(k) + i IM(k), one spare slot at the end
};

// Calls the root finder of storage type T on c (M = degree unless given),
// with sentinels in every root slot and one spare, and checks C is unchanged.
template <class T>
Solved solve(const std::vector<double>& c, int M) {
    std::vector<T> C(c.begin(), c.end());
    const std::vector<T> before = C;
    std::vector<T> wk(C.size()), re(static_cast<std::size_t>(std::max(M, 0)) + 1, T(UNTOUCHED)),
        im = re;
    Solved s;
    if constexpr (std::is_same_v<T, double>)
        POLRT(C.data(), wk.data(), M, re.data(), im.data(), s.err);
    else
        POLRTS(C.data(), wk.data(), M, re.data(), im.data(), s.err);
    for (std::size_t i = 0; i < C.size(); ++i) {
        if (std::isnan(before[i]))
            EXPECT_TRUE(std::isnan(C[i]));
        else
            EXPECT_EQ(C[i], before[i]) << "C(" << i + 1 << ") changed";
    }
    for (std::size_t k = 0; k < re.size(); ++k) s.roots.emplace_back(re[k], im[k]);
    return s;
}

template <class T>
Solved solve(const std::vector<double>& c) {
    return solve<T>(c, static_cast<int>(c.size()) - 1);
}

bool untouched(cplx z) {
    return z == cplx(UNTOUCHED, UNTOUCHED);
}

// Real roots have IM exactly 0; a pair is (x, y) then (x, -y).
void expect_pair_order(const std::vector<cplx>& r, int n) {
    for (int k = 0; k < n; ++k) {
        if (r[k].imag() == 0) continue;
        ASSERT_LT(k + 1, n) << "pair cut off at slot " << k + 1;
        EXPECT_EQ(r[k + 1], std::conj(r[k])) << "slot " << k + 1;
        ++k;
    }
}

// Every expected root matched by a distinct found one.
void expect_same_roots(std::vector<cplx> found, const std::vector<cplx>& expected, double tol) {
    ASSERT_EQ(found.size(), expected.size());
    for (cplx z : expected) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < found.size(); ++i)
            if (std::abs(found[i] - z) < std::abs(found[best] - z)) best = i;
        EXPECT_LT(std::abs(found[best] - z), tol * std::max(1.0, std::abs(z)))
            << "root " << z.real() << " " << z.imag() << " nearest " << found[best];
        found.erase(found.begin() + static_cast<std::ptrdiff_t>(best));
    }
}

// lead * prod (s - z) over the found roots gives back c.
void expect_reproduces(const std::vector<double>& c, const std::vector<cplx>& roots, double tol) {
    std::vector<cplx> p{c.back()};
    for (cplx z : roots) {
        std::vector<cplx> n(p.size() + 1, 0.0);
        for (std::size_t i = 0; i < p.size(); ++i) {
            n[i] -= z * p[i];
            n[i + 1] += p[i];
        }
        p = n;
    }
    ASSERT_EQ(p.size(), c.size());
    double scale = 1;
    for (double x : c) scale = std::max(scale, std::fabs(x));
    for (std::size_t i = 0; i < c.size(); ++i)
        EXPECT_LT(std::abs(p[i] - c[i]), tol * scale) << "coefficient of s^" << i;
}

template <class T>
class RootFinder : public ::testing::Test {
  protected:
    static constexpr double tol = std::is_same_v<T, double> ? 1e-8 : 4e-5;
};
using Storage = ::testing::Types<double, float>;
TYPED_TEST_SUITE(RootFinder, Storage);

TYPED_TEST(RootFinder, ErrorCodesInTheirOrderAndNoRoots) {
    std::vector<double> ones37(38, 1.0), lead0_37(38, 1.0);
    lead0_37[37] = 0;
    struct Case {
        std::vector<double> c;
        int M, err;
    } cases[] = {
        {{1.0}, -1, 1},       // C(M+1) is not looked at for M < 0
        {{1.0}, -5, 1},       //
        {{5.0}, 0, 1},        //
        {{0.0}, 0, 4},        // zero leading coefficient before M <= 0
        {{1, 2, 0}, 2, 4},    //
        {ones37, 37, 2},      //
        {lead0_37, 37, 4},    // and before M > 36
        {{-0.0, 1}, 1, 0},    // a zero constant term is a root, not an error
        {{2, 1, -0.0}, 2, 4}  // -0 is zero
    };
    for (const auto& t : cases) {
        Solved s = solve<TypeParam>(t.c, t.M);
        EXPECT_EQ(s.err, t.err) << "M = " << t.M;
        if (t.err == 0) continue;
        for (cplx z : s.roots) EXPECT_TRUE(untouched(z));
    }
}

TYPED_TEST(RootFinder, KnownRootsInBothPrecisions) {
    const std::vector<std::vector<cplx>> cases = {
        {1.0, 2.0, 3.0},
        {-4.0, {-1, 2}},
        {{0, 1}, {-2, 3}, -0.5},
        {{-1, 1}, -0.5, {-2, 0.5}, -1.5, {-0.2, 3}, -3.0, -4.0},
        {{0.5, -4}, 10.0, {-0.01, 0.2}},
    };
    for (const auto& roots : cases) {
        const auto expected = with_conjugates(roots);
        const int M = static_cast<int>(expected.size());
        const auto c = from_roots(roots, 2.5);
        Solved s = solve<TypeParam>(c);
        ASSERT_EQ(s.err, 0);
        expect_pair_order(s.roots, M);
        EXPECT_TRUE(untouched(s.roots[M]));
        const std::vector<cplx> found(s.roots.begin(), s.roots.begin() + M);
        expect_same_roots(found, expected, this->tol);
        expect_reproduces(c, found, this->tol);
    }
}

TYPED_TEST(RootFinder, ZeroRootsComeFirstAndExact) {
    Solved cube = solve<TypeParam>({0, 0, 0, 1});
    ASSERT_EQ(cube.err, 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(cube.roots[k], cplx(0, 0));

    Solved s = solve<TypeParam>({0, 0, 2, 1});  // s^2 (s + 2)
    ASSERT_EQ(s.err, 0);
    EXPECT_EQ(s.roots[0], cplx(0, 0));
    EXPECT_EQ(s.roots[1], cplx(0, 0));
    EXPECT_NEAR(s.roots[2].real(), -2, this->tol);
    EXPECT_EQ(s.roots[2].imag(), 0);
}

TYPED_TEST(RootFinder, ImaginaryPair) {
    Solved s = solve<TypeParam>({1, 0, 1});
    ASSERT_EQ(s.err, 0);
    EXPECT_NEAR(std::abs(s.roots[0].imag()), 1, 1e-5);
    EXPECT_NEAR(s.roots[0].real(), 0, 1e-5);
    EXPECT_EQ(s.roots[1], std::conj(s.roots[0]));
}

TYPED_TEST(RootFinder, HighestDegreeSolved) {
    std::vector<double> c(37, 0.0);  // s^36 + 1
    c[0] = c[36] = 1;
    Solved s = solve<TypeParam>(c);
    ASSERT_EQ(s.err, 0);
    expect_pair_order(s.roots, 36);
    EXPECT_TRUE(untouched(s.roots[36]));
    for (int k = 0; k < 36; ++k) {
        EXPECT_NEAR(std::abs(s.roots[k]), 1, this->tol) << k;
        EXPECT_LT(std::abs(std::pow(s.roots[k], 36) + 1.0), 100 * this->tol) << k;
    }
}

// Roots near 1e16 cannot meet the absolute step test: the root found before
// stays, the later slots are not written. So for coefficients that are not
// numbers, and for a derivative too small to square, which must not hang.
TEST(RootFinderFailure, EarlierRootsKeptLaterSlotsUntouched) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> c;
        bool single;
        int found;
        double first;
    } cases[] = {
        {{7e31, 7e31 + 1, 2, 1}, false, 1, -1},  // (s + 1)(s^2 + s + 7e31)
        {{1e30, 1e30, 1, 1}, true, 1, -1},       // (s + 1)(s^2 + 1e30) in float
        {{1, nan, 1}, false, 0, 0},
        {{1, nan, 1}, true, 0, 0},
        {{0, inf, 1}, false, 1, 0},  // the zero root needs no iteration
        {{1, 1e-170}, false, 0, 0},  // the derivative squared underflows at every start
    };
    for (const auto& t : cases) {
        Solved s = t.single ? solve<float>(t.c) : solve<double>(t.c);
        EXPECT_EQ(s.err, 3);
        if (t.found == 1) {
            EXPECT_NEAR(s.roots[0].real(), t.first, 1e-6);
            EXPECT_EQ(s.roots[0].imag(), 0);
        }
        for (std::size_t k = static_cast<std::size_t>(t.found); k < s.roots.size(); ++k)
            EXPECT_TRUE(untouched(s.roots[k])) << "slot " << k + 1;
    }
}

// A tiny constant term can stop the iteration at exactly 0 before the zero
// test sees it; that root is real and takes one slot, first or last.
TEST(RootFinderExactZero, IsOneRealRoot) {
    const std::vector<std::vector<double>> cases = {
        {-5.9062431106426287e-33, -1.4152449091315138, 1.3616674133478928, -0.43499752659776025, 1},
        {7.4638388606760514e-40, 3.3705296212764926e-07, 0.00025015686216632918,
         0.01558797367494044, 1},
    };
    for (const auto& c : cases) {
        Solved s = solve<double>(c);
        ASSERT_EQ(s.err, 0);
        EXPECT_TRUE(untouched(s.roots[4]));
        expect_pair_order(s.roots, 4);
        expect_reproduces(c, {s.roots.begin(), s.roots.begin() + 4}, 1e-9);
    }
}

// The root near -2.7e12 converges on the deflated polynomial, but its polish
// on the full one runs off to NaN; the deflated root must stay, or NaN is
// returned as a root with code 0.
TYPED_TEST(RootFinder, PolishThatOverflowsKeepsTheDeflatedRoot) {
    const std::vector<double> c = {9e-05, 30000,  0.08,  -30000, 90,      0.0001, -70000, -40,
                                   -5000, -40000, -7000, 800000, -100000, -8e+06, -3e-06};
    Solved s = solve<TypeParam>(c);
    ASSERT_EQ(s.err, 0);
    for (int k = 0; k < 14; ++k)
        EXPECT_TRUE(std::isfinite(s.roots[k].real()) && std::isfinite(s.roots[k].imag())) << k;
    EXPECT_NEAR(s.roots[13].real() / (-8e6 / 3e-6), 1, this->tol);
}

// The deflated constant term underflows to 0 and is taken for a zero root;
// the full polynomial, less that root, then has a zero constant term (its
// s coefficient) while a later root is polished. That must not count as one
// more zero root: the roots must still give back the polynomial.
TEST(RootFinderZeroConstant, WhilePolishingIsNoRoot) {
    const std::vector<double> c = {-7.7984920217940979e-224,
                                   0,
                                   0.0011485928204288823,
                                   0,
                                   -0.0015009759636258637,
                                   0,
                                   0,
                                   0,
                                   -0.035841147074230119,
                                   -6220.5766988236974};
    Solved s = solve<double>(c);
    ASSERT_EQ(s.err, 0);
    EXPECT_TRUE(untouched(s.roots[9]));
    expect_pair_order(s.roots, 9);
    expect_reproduces(c, {s.roots.begin(), s.roots.begin() + 9}, 1e-12);
}

TEST(Pmult, Products) {
    const float h = std::ldexp(1.0f, -24);
    struct Case {
        std::vector<float> x, y;
        int nz;
        std::vector<float> z;  // Z(1..nz); for nz <= 0 Z stays as it was
    } cases[] = {
        {{}, {1, 2}, 0, {}},
        {{1, 2}, {}, 0, {}},
        {{1, 2}, {3}, 2, {3, 6}},
        {{3}, {-4}, 1, {-12}},
        {{1, 2}, {3, 1, 1}, 4, {3, 7, 3, 2}},
        // Z(3) = 1 + h + h summed in single precision, in that order, is 1.
        {{1, h, h}, {1, 1, 1}, 5, {1, 1, 1, 2 * h, h}},
    };
    for (const auto& t : cases) {
        std::vector<float> z(8, 99.0f);
        int nz = -7;
        PMULT(z.data(), nz, t.x.data(), static_cast<int>(t.x.size()), t.y.data(),
              static_cast<int>(t.y.size()));
        EXPECT_EQ(nz, t.nz);
        for (std::size_t i = 0; i < z.size(); ++i)
            EXPECT_EQ(z[i], i < t.z.size() ? t.z[i] : 99.0f) << "Z(" << i + 1 << ")";
    }
    std::vector<float> z(2, 99.0f), one{1};
    int nz = -7;
    PMULT(z.data(), nz, one.data(), -1, one.data(), 1);
    EXPECT_EQ(nz, 0);
    EXPECT_EQ(z[0], 99.0f);
}

TEST(Pdiff, Differences) {
    const std::vector<float> x{1, 2, 3}, y{10, 20, 30, 40, 50};
    std::vector<float> z(6, 99.0f);
    int nz = 0;
    PDIFF(z.data(), nz, x.data(), 3, y.data(), 5);
    EXPECT_EQ(nz, 5);
    EXPECT_EQ(z, (std::vector<float>{-9, -18, -27, -40, -50, 99}));

    std::vector<float> in_place{10, 20, 30, 40, 50};
    PDIFF(in_place.data(), nz, in_place.data(), 5, x.data(), 3);
    EXPECT_EQ(nz, 5);
    EXPECT_EQ(in_place, (std::vector<float>{9, 18, 27, 40, 50}));

    z.assign(2, 99.0f);
    PDIFF(z.data(), nz, x.data(), -2, y.data(), -1);
    EXPECT_EQ(nz, -1);
    EXPECT_EQ(z, (std::vector<float>{99, 99}));
}

}  // namespace
