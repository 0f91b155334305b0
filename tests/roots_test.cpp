// Roots that check out: the Newton finder's own where it succeeds, and
// multiple, clustered and hard roots otherwise, against the roots the
// polynomials were built from.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "numeric/poly.hpp"
#include "numeric/roots.hpp"

using namespace dplane;

namespace {

using Complex = std::complex<double>;

// Ascending coefficients of the product of (s - z)^mult.
std::vector<double> from_roots(const std::vector<std::pair<Complex, int>>& roots) {
    // Multiplies by one factor (s - z) at a time: each coefficient moves up a power and also
    // enters its old place times -z. For -1 taken twice, {1} becomes {1, 1} and then {1, 2, 1}.
    std::vector<Complex> c{1.0};
    for (const auto& [z, mult] : roots)
        for (int k = 0; k < mult; ++k) {
            std::vector<Complex> next(c.size() + 1);
            for (std::size_t i = 0; i < c.size(); ++i) {
                next[i + 1] += c[i];
                next[i] -= z * c[i];
            }
            c = next;
        }
    std::vector<double> out;
    // Only the real parts are kept, so a caller must list both roots of a complex pair with the
    // same multiplicity; nothing here adds the conjugate.
    for (Complex x : c) out.push_back(x.real());
    return out;
}

}  // namespace

TEST(Roots, TheNewtonFindersRootsWhereTheyCheckOut) {
    const std::vector<std::vector<double>> polys{
        {2, 3, 1},
        from_roots({{-0.5, 1}, {{-1, 1}, 1}, {{-1, -1}, 1}, {-3, 1}}),
        from_roots({{-1, 1}, {-1.001, 1}, {-3, 1}}),
        {1, 0, 1},
    };
    for (const auto& c : polys) {
        const int deg = static_cast<int>(c.size()) - 1;
        std::vector<double> re(c.size()), im(c.size()), r2(c.size()), i2(c.size()), wk(c.size());
        // Starts at a value that is not success, so the 0 expected below must have been written by
        // POLRT.
        int err = -1;
        POLRT(c.data(), wk.data(), deg, re.data(), im.data(), err);
        ASSERT_EQ(err, 0);
        const roots::Found f = roots::find(c.data(), deg, r2.data(), i2.data());
        EXPECT_FALSE(f.fallback);
        EXPECT_EQ(f.count, deg);
        for (int i = 0; i < deg; ++i) {
            // Exact equality, slot by slot: where the Newton finder's roots pass, find must hand
            // them on unchanged and in the same order, not a refined or sorted copy.
            EXPECT_EQ(r2[static_cast<std::size_t>(i)], re[static_cast<std::size_t>(i)]);
            EXPECT_EQ(i2[static_cast<std::size_t>(i)], im[static_cast<std::size_t>(i)]);
        }
    }
}

TEST(Roots, MultipleAndClusteredRoots) {
    using R = std::vector<std::pair<Complex, int>>;
    struct Case {
        const char* what;
        R roots;
        // A common factor moves no root, so the case with lead 3 expects the same roots as it
        // would with 1.
        double lead = 1;
    } cases[] = {
        {"(s+1)^8, where the Newton finder fails", {{-1, 8}}},
        {"(s+1)^20", {{-1, 20}}},
        {"(s+2)^2", {{-2, 2}}},
        {"(s^2+s+1)^2 (s+3)",
         {{{-0.5, std::sqrt(0.75)}, 2}, {{-0.5, -std::sqrt(0.75)}, 2}, {-3, 1}}},
        {"a double pair on the axis", {{{0, 1}, 2}, {{0, -1}, 2}, {-1, 1}}},
        {"(s+0.1)^3 (s+10)^2 s^2", {{-0.1, 3}, {-10, 2}, {0, 2}}, 3},
        {"close but distinct stay apart", {{-1.01, 1}, {-1, 2}}},
        {"spread over six decades", {{-1e-3, 1}, {-1, 2}, {-1e3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> p = from_roots(c.roots);
        for (double& x : p) x *= c.lead;
        const int deg = static_cast<int>(p.size()) - 1;
        const auto ms = roots::multiple_roots(p.data(), deg);
        // The multiplicities must add up to the degree. Together with the check of each root
        // below, this leaves no room for a spare root elsewhere.
        int total = 0;
        for (const auto& m : ms) total += m.mult;
        EXPECT_EQ(total, deg);
        // Every root built in is there with its multiplicity.
        for (const auto& [z, mult] : c.roots) {
            // Adds up all found roots within the tolerance, so a cluster returned in several
            // pieces still counts in full. The tolerance is absolute up to |z| = 1 and relative
            // beyond it. It is far below the 0.01 between -1.01 and -1, so neither can be counted
            // for the other.
            int got = 0;
            for (const auto& m : ms) {
                const Complex mz(static_cast<double>(m.z.real()), static_cast<double>(m.z.imag()));
                if (std::abs(mz - z) <= 1e-9 * std::max(1.0, std::abs(z))) got += m.mult;
            }
            EXPECT_EQ(got, mult) << z;
        }
        // Pairs in consecutive slots, exact conjugates; real roots exactly real.
        std::vector<double> re(p.size()), im(p.size());
        const roots::Found f = roots::find(p.data(), deg, re.data(), im.data());
        EXPECT_EQ(f.count, deg);
        for (int i = 0; i < f.count; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // An exact comparison on purpose: a real root with a tiny imaginary part left over
            // would be taken for half of a pair and fail the checks below.
            if (im[k] == 0) continue;
            ASSERT_LT(i + 1, f.count);
            EXPECT_EQ(re[k + 1], re[k]);
            EXPECT_EQ(im[k + 1], -im[k]);
            // Steps over the conjugate just checked; otherwise it would be compared with the root
            // after it.
            ++i;
        }
    }
}

TEST(Roots, WhatCannotBeSolved) {
    // A leading coefficient 0 leaves the roots of what is left.
    const std::vector<double> lead0{2, 1, 0};
    std::vector<double> re(2), im(2);
    const roots::Found f = roots::find(lead0.data(), 2, re.data(), im.data());
    EXPECT_EQ(f.polrt_err, 4);
    EXPECT_EQ(f.count, 1);
    EXPECT_EQ(re[0], -2);
    // Beyond the Newton finder's degree 36.
    const std::vector<double> big = from_roots({{-1, 30}, {-2, 7}});
    std::vector<double> r37(37), i37(37);
    const roots::Found g = roots::find(big.data(), 37, r37.data(), i37.data());
    EXPECT_EQ(g.polrt_err, 2);
    EXPECT_EQ(g.count, 37);
    // No number: no roots, nothing written.
    const std::vector<double> bad{1, std::numeric_limits<double>::quiet_NaN(), 1};
    // Filled with 7 beforehand, so that a write to the output would show.
    std::vector<double> r(2, 7), i(2, 7);
    EXPECT_TRUE(roots::multiple_roots(bad.data(), 2).empty());
    EXPECT_EQ(roots::find(bad.data(), 2, r.data(), i.data()).count, 0);
    EXPECT_EQ(r[0], 7);
}

TEST(Roots, TheResidualTest) {
    const std::vector<double> c{2, 3, 1};  // roots -1, -2
    EXPECT_TRUE(roots::satisfies(c.data(), 2, {-1, 0}));
    // The polynomial is (s + 1)(s + 2), so 1e-9 away from the root its value is about 1e-9, far
    // more than rounding leaves there.
    EXPECT_FALSE(roots::satisfies(c.data(), 2, {-1 + 1e-9L, 0}));
    const std::vector<double> sq{1, 2, 1};
    EXPECT_TRUE(roots::is_multiple(sq.data(), 2, {-1, 0}, 2));
    // At -1.5 the derivative 2s + 3 is 0 but the polynomial is 2.25 - 4.5 + 2 = -0.25. A vanishing
    // derivative alone must not pass for a double root.
    EXPECT_FALSE(roots::is_multiple(c.data(), 2, {-1.5L, 0}, 2));
}
