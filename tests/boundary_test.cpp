#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "dpart/boundary.hpp"
#include "dpart/resfile.hpp"
#include "kt_examples.hpp"
#include "model/format.hpp"
#include "model/ktform.hpp"
#include "model/state.hpp"
#include "numeric/poly.hpp"

using namespace dplane;

namespace {

// A state whose characteristic polynomial is the given Q = QK*K + QT*T + Q0,
// held in the denominator (the numerator is zero, m = 0).
State from_q(std::initializer_list<Real> qk, std::initializer_list<Real> qt,
             std::initializer_list<Real> q0) {
    State s;
    int i = 0;
    for (Real v : qk) s.KTCOEF.D(i++) = v;
    i = 0;
    for (Real v : qt) s.KTCOEF.E(i++) = v;
    i = 0;
    for (Real v : q0) s.KTCOEF.F(i++) = v;
    s.BNDTAB.n = static_cast<int>(std::max({qk.size(), qt.size(), q0.size()})) - 1;
    s.BNDTAB.m = 0;
    return s;
}

using testing_kt::textbook;

// The even part of Q with K coefficients whose product over (x - r) gives
// the break frequencies sqrt(r); the imaginary part carries T alone (OT = 1),
// so Z(x) = EK(x).
State with_roots(const std::vector<double>& roots) {
    std::vector<double> ek{1.0};  // ascending powers of x = w^2
    for (double r : roots) {
        std::vector<double> next(ek.size() + 1, 0.0);
        for (std::size_t k = 0; k < ek.size(); ++k) {
            next[k] -= r * ek[k];
            next[k + 1] += ek[k];
        }
        ek = next;
    }
    State s;
    int n = 2 * static_cast<int>(ek.size()) - 2;
    for (std::size_t e = 0; e < ek.size(); ++e)  // QK(2e) carries the sign of j^(2e)
        s.KTCOEF.D(static_cast<int>(2 * e)) = static_cast<Real>(e % 2 ? -ek[e] : ek[e]);
    s.KTCOEF.E(1) = 1;
    s.KTCOEF.F(0) = 2;
    s.KTCOEF.F(1) = 0.5f;
    s.KTCOEF.F(n) = 3;
    s.BNDTAB.n = n;
    s.BNDTAB.m = 0;
    return s;
}

// Q(jw) at (K, T), evaluated afresh from the K,T form in double precision,
// with the sum of the magnitudes of its terms for a relative scale.
struct QValue {
    std::complex<double> q;
    double scale;
};

QValue q_at(const State& s, double w, double K, double T) {
    const auto& c = s.KTCOEF;
    QValue r{{0, 0}, 0};
    std::complex<double> jw(0, w), p(1, 0);
    for (int i = 0; i <= s.BNDTAB.n; ++i) {
        double a = double(c.D(i)) * K + double(c.E(i)) * T + c.F(i);
        if (i <= s.BNDTAB.m) a += double(c.B(i)) * K + double(c.C(i)) * T + c.A(i);
        r.q += a * p;
        r.scale += (std::fabs(c.D(i) * K) + std::fabs(c.E(i) * T) + std::fabs(c.F(i)) +
                    std::fabs(c.B(i) * K) + std::fabs(c.C(i) * T) + std::fabs(c.A(i))) *
                   std::abs(p);
        p *= jw;
    }
    return r;
}

int chars(const std::string& t) {
    int n = 0;
    for (unsigned char ch : t) n += (ch & 0xC0) != 0x80;
    return n;
}

std::string padded(const std::string& t, int width) {
    return t + std::string(static_cast<std::size_t>(width - chars(t)), ' ');
}

}  // namespace

TEST(Boundary, TextbookSystemFollowsItsClosedForm) {
    State s = textbook();
    s.PLOTFL.w(2) = 1;
    ASSERT_EQ(compute_boundary(s), BND_OK);
    EXPECT_EQ(s.PLOTFL.w(2), 0);
    EXPECT_EQ(s.BRKPTS.NBP, 0);  // Z(x) = -x: its only root is x = 0
    EXPECT_EQ(s.BRKPTS.BP(1), 100.0f);
    ASSERT_EQ(s.BNDTAB.NPTS1, 51);
    EXPECT_EQ(s.SWEEP.NEVEN, 2);
    EXPECT_EQ(s.SWEEP.NODD, 2);

    Real h = 100.0f / 52.0f, w = 0.0f;
    for (int i = 1; i <= 50; ++i) {
        w = w + h;
        ASSERT_EQ(s.BNDTAB.W(i), w) << i;
        EXPECT_NEAR(s.BNDTAB.W(i), i * 100.0 / 52.0, 1e-4) << i;
        double wd = w;
        EXPECT_NEAR(s.BNDTAB.K(i), 1 + wd * wd, 1e-6 * (1 + wd * wd)) << i;
        EXPECT_NEAR(s.BNDTAB.T(i), 1 / (wd * wd), 1e-6 / (wd * wd)) << i;
        EXPECT_NEAR(s.BNDTAB.K(i), 1 + 1.0 / s.BNDTAB.T(i), 1e-5 * s.BNDTAB.K(i)) << i;
        EXPECT_NEAR(s.BNDTAB.JAC(i), -wd * wd * wd, 1e-6 * wd * wd * wd) << i;
    }
    EXPECT_EQ(s.BNDTAB.W(51), 0.0f);  // the row after the last point is empty
    EXPECT_EQ(s.SINGINF.kind, 1);     // T s^3 on top: the line T = 0
}

// Break frequencies come out ascending however the root finder orders them,
// and each interval has its own step, ending two steps short of its end.
TEST(Boundary, BreakFrequenciesAndIntervals) {
    struct Case {
        std::vector<double> roots;  // x = w^2
        std::vector<double> freqs;
    } cases[] = {
        {{4, 25}, {2, 5}},
        {{4, 25, -4}, {2, 5}},  // found as 25, -4, 4 (see below)
        {{16, 1, 9, 4}, {1, 2, 3, 4}},
        {{-4, 9}, {3}},  // a negative root is no frequency
    };
    for (const auto& c : cases) {
        State s = with_roots(c.roots);
        ASSERT_EQ(compute_boundary(s), BND_OK);
        int nb = static_cast<int>(c.freqs.size());
        ASSERT_EQ(s.BRKPTS.NBP, nb);
        for (int k = 1; k <= nb; ++k)
            EXPECT_NEAR(s.BRKPTS.BP(k), c.freqs[std::size_t(k - 1)], 1e-5) << k;
        EXPECT_EQ(s.BRKPTS.BP(nb + 1), 3.0f * s.BRKPTS.BP(nb));
        ASSERT_EQ(s.BNDTAB.NPTS1, 50 * (nb + 1) + 1);

        Real ws = 0.0f;
        for (int k = 1; k <= nb + 1; ++k) {
            Real we = s.BRKPTS.BP(k);
            Real h = (we - ws) / 52.0f, w = ws;
            for (int i = 50 * (k - 1) + 1; i <= 50 * k; ++i) {
                w = w + h;
                ASSERT_EQ(s.BNDTAB.W(i), w) << k << " " << i;
            }
            EXPECT_NEAR(we - w, 2 * h, 1e-5 * we);
            ws = we;
        }
        for (int i = 2; i < s.BNDTAB.NPTS1; ++i) EXPECT_LT(s.BNDTAB.W(i - 1), s.BNDTAB.W(i));
        // The Jacobian changes sign at every break frequency and nowhere else.
        for (int i = 2; i < s.BNDTAB.NPTS1; ++i)
            EXPECT_EQ(s.BNDTAB.JAC(i - 1) * s.BNDTAB.JAC(i) < 0, (i - 1) % 50 == 0) << i;
    }
}

// The case above that must be sorted: the root finder returns 25 before 4.
TEST(Boundary, RootFinderOrderOfTheSortingCase) {
    std::array<float, 4> z{400, -16, -25, 1};  // (x - 4)(x - 25)(x + 4)
    std::array<float, 4> wk{}, re{}, im{};
    int err = -1;
    POLRTS(z.data(), wk.data(), 3, re.data(), im.data(), err);
    ASSERT_EQ(err, 0);
    EXPECT_NEAR(re[0], 25, 1e-4);
    EXPECT_NEAR(re[2], 4, 1e-4);
}

TEST(Boundary, BreakFrequencies2And5Steps) {
    State s = with_roots({4, 25});
    ASSERT_EQ(compute_boundary(s), BND_OK);
    ASSERT_EQ(s.BNDTAB.NPTS1, 151);
    EXPECT_NEAR(s.BNDTAB.W(1), 2.0 / 52, 1e-6);
    EXPECT_NEAR(s.BNDTAB.W(51) - s.BRKPTS.BP(1), 3.0 / 52, 1e-6);
    EXPECT_NEAR(s.BNDTAB.W(101) - s.BRKPTS.BP(2), 10.0 / 52, 1e-5);
    EXPECT_NEAR(s.BRKPTS.BP(3), 15.0, 1e-4);
}

// n = 1: Q = T s + K + 1, so K = -1 and T = 0 at every w; Z is the constant 1.
TEST(Boundary, FirstOrderHasNoBreakFrequency) {
    State s = from_q({1, 0}, {0, 1}, {1, 0});
    ASSERT_EQ(compute_boundary(s), BND_OK);
    EXPECT_EQ(s.SWEEP.NEVEN, 1);
    EXPECT_EQ(s.SWEEP.NODD, 1);
    EXPECT_EQ(s.BRKPTS.NBP, 0);
    ASSERT_EQ(s.BNDTAB.NPTS1, 51);
    for (int i = 1; i <= 50; ++i) {
        EXPECT_EQ(s.BNDTAB.K(i), -1.0f);
        EXPECT_EQ(s.BNDTAB.T(i), 0.0f);
        EXPECT_EQ(s.BNDTAB.JAC(i), double(s.BNDTAB.W(i)));
    }
}

// Every point found makes Q(jw) vanish at its K and T, checked against the
// K,T form directly (numerator terms included).
TEST(Boundary, PointsSolveTheCharacteristicEquation) {
    State s;
    auto& c = s.KTCOEF;
    c.B(0) = 2;
    c.C(1) = -0.5f;
    c.A(1) = 1.5f;
    c.D(0) = 1;
    c.D(2) = 0.3f;
    c.E(1) = 1;
    c.E(3) = 0.7f;
    c.F(0) = 0.25f;
    c.F(2) = 2;
    c.F(4) = 1;
    c.F(5) = 0.1f;
    s.BNDTAB.n = 5;
    s.BNDTAB.m = 1;
    ASSERT_EQ(compute_boundary(s), BND_OK);
    int checked = 0;
    for (int i = 1; i < s.BNDTAB.NPTS1; ++i) {
        double K = s.BNDTAB.K(i), T = s.BNDTAB.T(i);
        ASSERT_TRUE(std::isfinite(K) && std::isfinite(T)) << i;
        QValue v = q_at(s, s.BNDTAB.W(i), K, T);
        EXPECT_LT(std::abs(v.q), 1e-5 * v.scale) << i;
        ++checked;
    }
    EXPECT_GE(checked, 50);
}

TEST(Boundary, SingularLineKindsAndTexts) {
    struct Case {
        Real qk, qt, q0;  // the same term at the top power and at power 0
        int kind;
        Real a, b;
        const char* at_inf;
        const char* at_zero;  // T alone has six digits at w = 0
    } cases[] = {
        {0, 0, 5, 0, 0, 0, "ОТСУТСТВУЕТ", "ОТСУТСТВУЕТ"},
        {2, 0, 4, 2, 0, -2, "K=-2.0000000    ", "K=-2.0000000    "},
        {0, 4, 1, 1, 0, -0.25f, "T=-.25000000    ", "T= -0.250000    "},
        {0, 1, -1e9f, 1, 0, 1e9f, "T=0.10000000E+10", "T=  0.100000E+10"},
        {1, -2, 5, 3, 0.5f, 2.5f, "T=0.50000000    *K + 2.5000000    ",
         "T=0.50000000    *K + 2.5000000    "},
    };
    for (const auto& c : cases) {
        CHPOLY_t q;
        q.QK(0) = q.QK(2) = c.qk;
        q.QT(0) = q.QT(2) = c.qt;
        q.Q0(0) = q.Q0(2) = c.q0;
        q.QK(1) = 7;  // the middle power plays no part
        SINGINF_t si;
        SINGTXT_t t;
        singular_lines(q, 2, si, t);
        EXPECT_EQ(si.kind, c.kind) << c.at_inf;
        EXPECT_EQ(si.a, c.a) << c.at_inf;
        EXPECT_EQ(si.b, c.b) << c.at_inf;
        EXPECT_EQ(t.L2, padded("При частоте w={бесконечность}: " + std::string(c.at_inf), 65));
        EXPECT_EQ(t.L1, padded("При частоте w=0: " + std::string(c.at_zero), 52));
        EXPECT_EQ(chars(t.L1), 52);
        EXPECT_EQ(chars(t.L2), 65);
    }
}

// K and T only as K + 2T: the Jacobian vanishes at every w. No break
// frequency, the usual sweep, and no point with a K and T to plot.
TEST(Boundary, IdenticallyZeroJacobian) {
    State s = from_q({1, 1, 1}, {2, 2, 2}, {1, 0, 3});
    ASSERT_EQ(compute_boundary(s), BND_OK);
    EXPECT_EQ(s.BRKPTS.NBP, 0);
    ASSERT_EQ(s.BNDTAB.NPTS1, 51);
    EXPECT_NEAR(s.BNDTAB.W(50), 5000.0 / 52, 1e-3);
    for (int i = 1; i <= 50; ++i) {
        EXPECT_TRUE(std::isnan(s.BNDTAB.K(i)) && std::isnan(s.BNDTAB.T(i))) << i;
        EXPECT_EQ(s.BNDTAB.JAC(i), 0.0) << i;
    }
    compute_range(s, 51, 1.0f, 2.0f, 3);
    for (int i = 51; i <= 54; ++i) EXPECT_TRUE(std::isnan(s.BNDTAB.K(i))) << i;
}

TEST(Boundary, RangeFollowsThePointFormula) {
    State s = textbook();
    ASSERT_EQ(compute_boundary(s), BND_OK);
    const Real w19 = s.BNDTAB.W(19);
    compute_range(s, 10, 0.5f, 1.5f, 8);
    for (int k = 0; k <= 8; ++k) {
        double w = 0.5 + k * 0.125;  // exact in binary, so repeated addition hits it
        ASSERT_EQ(s.BNDTAB.W(10 + k), Real(w)) << k;
        EXPECT_NEAR(s.BNDTAB.K(10 + k), 1 + w * w, 1e-6) << k;
        EXPECT_NEAR(s.BNDTAB.T(10 + k), 1 / (w * w), 1e-6 / (w * w)) << k;
        EXPECT_DOUBLE_EQ(s.BNDTAB.JAC(10 + k), -w * w * w) << k;
    }
    EXPECT_EQ(s.BNDTAB.W(19), w19);  // the next point is untouched
}

TEST(Boundary, RangeStaysInsideTheTable) {
    State s = textbook();
    ASSERT_EQ(compute_boundary(s), BND_OK);
    struct Case {
        int i0, N;
        int first, last;  // indices written
        Real w_first;     // frequency at the first written index
    } cases[] = {
        {995, 10, 995, 1000, 1.0f},
        {-2, 4, 1, 2, 1.75f},  // the indices before 1 still advance w
        {30, 0, 30, 30, 1.0f},
        {40, -1, 0, -1, 0},
    };
    for (const auto& c : cases) {
        // A state holds its files and is never copied: the same one again.
        State t = textbook();
        ASSERT_EQ(compute_boundary(t), BND_OK);
        for (int i = 1; i <= MAXPTS; ++i) t.BNDTAB.W(i) = -1;
        compute_range(t, c.i0, 1.0f, 2.0f, c.N);
        for (int i = 1; i <= MAXPTS; ++i) {
            bool written = i >= c.first && i <= c.last;
            EXPECT_EQ(t.BNDTAB.W(i) != -1, written) << c.i0 << " " << i;
        }
        if (c.first <= c.last) {
            EXPECT_EQ(t.BNDTAB.W(c.first), c.w_first) << c.i0;
        }
    }
}

// At a break frequency itself the Jacobian is exactly 0: K and T are
// undefined there and stored as NaN with Jacobian 0.
TEST(Boundary, PointWithZeroJacobian) {
    State s = with_roots({4, 25});
    ASSERT_EQ(compute_boundary(s), BND_OK);
    compute_range(s, 200, 1.0f, 3.0f, 2);
    EXPECT_TRUE(std::isnan(s.BNDTAB.K(201)));
    EXPECT_TRUE(std::isnan(s.BNDTAB.T(201)));
    EXPECT_EQ(s.BNDTAB.JAC(201), 0.0);
    EXPECT_TRUE(std::isfinite(s.BNDTAB.K(200)) && std::isfinite(s.BNDTAB.K(202)));
    EXPECT_LT(s.BNDTAB.JAC(200) * s.BNDTAB.JAC(202), 0);
}

// K, T and the Jacobian at w from the characteristic polynomial by Cramer's
// rule, worked in long double.
struct Exact {
    double K, T, jac;
};

Exact exact_point(const CHPOLY_t& q, int n, long double w) {
    long double rk = 0, rt = 0, r0 = 0, ik = 0, it = 0, i0 = 0, p = 1;
    for (int i = 0; i <= n; ++i) {
        const long double sign = i % 4 < 2 ? 1 : -1;  // (jw)^i = w^i * (1, j, -1, -j)
        (i % 2 ? ik : rk) += sign * q.QK(i) * p;
        (i % 2 ? it : rt) += sign * q.QT(i) * p;
        (i % 2 ? i0 : r0) += sign * q.Q0(i) * p;
        p *= w;
    }
    const long double jac = rk * it - ik * rt;
    return {static_cast<double>((rt * i0 - it * r0) / jac),
            static_cast<double>((ik * r0 - rk * i0) / jac), static_cast<double>(jac)};
}

void scale_coefficients(State& s, Real f) {
    auto& c = s.KTCOEF;
    for (auto* a : {&c.B, &c.C, &c.A, &c.D, &c.E, &c.F})
        for (int i = 0; i <= 20; ++i) (*a)(i) *= f;
}

// Scaling every coefficient leaves the boundary as it is. From about 1E-23
// down the single-precision products of the break-frequency polynomial
// underflow, which once made it vanish and left every point undefined;
// from 1E19 up they overflow, which once made the root finder fail.
TEST(Boundary, ExtremeScalesGiveTheBoundaryOfTheScaledSystem) {
    struct Case {
        const char* what;
        State (*make)();
    } cases[] = {{"textbook", textbook}, {"breaks at 2 and 5", [] { return with_roots({4, 25}); }}};
    for (const Case& c : cases) {
        State one = c.make();
        ASSERT_EQ(compute_boundary(one), BND_OK);
        for (Real f : {1E-22f, 1E-23f, 1E-30f, 1E-38f, 1E19f, 1E30f, 1E36f}) {
            SCOPED_TRACE(::testing::Message() << c.what << " times " << f);
            State s = c.make();
            scale_coefficients(s, f);
            ASSERT_EQ(compute_boundary(s), BND_OK);
            ASSERT_EQ(s.BRKPTS.NBP, one.BRKPTS.NBP);
            ASSERT_EQ(s.BNDTAB.NPTS1, one.BNDTAB.NPTS1);
            for (int k = 1; k <= s.BRKPTS.NBP + 1; ++k)
                EXPECT_NEAR(s.BRKPTS.BP(k), one.BRKPTS.BP(k), 1e-6 * one.BRKPTS.BP(k)) << k;
            for (int i = 1; i < s.BNDTAB.NPTS1; ++i) {
                EXPECT_NEAR(s.BNDTAB.W(i), one.BNDTAB.W(i), 1e-6 * one.BNDTAB.W(i)) << i;
                const Exact e = exact_point(s.CHPOLY, s.BNDTAB.n, s.BNDTAB.W(i));
                ASSERT_TRUE(std::isfinite(s.BNDTAB.K(i)) && std::isfinite(s.BNDTAB.T(i))) << i;
                EXPECT_NEAR(s.BNDTAB.K(i), e.K, 1e-5 * std::fabs(e.K)) << i;
                EXPECT_NEAR(s.BNDTAB.T(i), e.T, 1e-5 * std::fabs(e.T)) << i;
                EXPECT_NEAR(s.BNDTAB.K(i), one.BNDTAB.K(i), 1e-5 * std::fabs(e.K)) << i;
                EXPECT_EQ(s.BNDTAB.JAC(i) > 0, e.jac > 0) << i;
                EXPECT_EQ(s.BNDTAB.JAC(i) > 0, one.BNDTAB.JAC(i) > 0) << i;
            }
            // Points added from the table take the same road (off the breaks).
            compute_range(s, 1, 0.3f, 2.1f, 3);
            for (int i = 1; i <= 4; ++i) {
                const Exact e = exact_point(s.CHPOLY, s.BNDTAB.n, s.BNDTAB.W(i));
                EXPECT_NEAR(s.BNDTAB.K(i), e.K, 1e-5 * std::fabs(e.K)) << i;
            }
        }
    }
}

// Powers of w beyond the range of a real: no crash, no infinite K or T.
TEST(Boundary, OverflowGivesUndefinedPoints) {
    State s;
    for (int i = 0; i <= 20; ++i) {
        s.KTCOEF.D(i) = 1;
        s.KTCOEF.E(i) = i % 3 ? 0.5f : 0;
        s.KTCOEF.F(i) = 2;
    }
    s.BNDTAB.n = 20;
    int rc = compute_boundary(s);
    ASSERT_TRUE(rc == BND_OK || rc == BND_NOCONV);
    compute_range(s, 1, 1e3f, 1e30f, 60);
    int undefined = 0;
    for (int i = 1; i <= 61; ++i) {
        Real K = s.BNDTAB.K(i), T = s.BNDTAB.T(i);
        EXPECT_FALSE(std::isinf(K) || std::isinf(T)) << i;
        EXPECT_FALSE(std::isnan(s.BNDTAB.JAC(i))) << i;
        undefined += std::isnan(K);
    }
    EXPECT_GT(undefined, 0);
}

TEST(Boundary, BadOrdersWriteNothing) {
    struct Case {
        int n, m;
    } cases[] = {{0, 0}, {21, 0}, {3, 4}, {3, -1}};
    for (const auto& c : cases) {
        State s = textbook();
        s.BNDTAB.n = c.n;
        s.BNDTAB.m = c.m;
        s.PLOTFL.w(2) = 1;
        EXPECT_EQ(compute_boundary(s), BND_BADORDER);
        EXPECT_EQ(s.PLOTFL.w(2), 1);
        EXPECT_EQ(s.BNDTAB.NPTS1, 0);
    }
}

// Coefficients whose products overflow leave the root finder nothing to
// converge on: code 3, with the new polynomial and sweep arrays and the old
// table and break frequencies.
// Infinite coefficients (a finite 3E38 is now solved in double) make the
// root finder fail.
TEST(Boundary, RootFinderFailureKeepsTheTable) {
    const Real inf = std::numeric_limits<Real>::infinity();
    State s = from_q({inf, 0, inf}, {0, inf}, {1});
    s.BNDTAB.W(1) = 42;
    s.BNDTAB.NPTS1 = 7;
    s.BRKPTS.NBP = 2;
    s.PLOTFL.w(2) = 1;
    EXPECT_EQ(compute_boundary(s), BND_NOCONV);
    EXPECT_EQ(s.PLOTFL.w(2), 0);
    EXPECT_EQ(s.CHPOLY.QK(2), inf);
    EXPECT_EQ(s.SWEEP.NEVEN, 2);
    EXPECT_EQ(s.BNDTAB.W(1), 42);
    EXPECT_EQ(s.BNDTAB.NPTS1, 7);
    EXPECT_EQ(s.BRKPTS.NBP, 2);
}

// A Jacobian so small that K leaves the range of a real: stored as
// undefined, never as an infinity the plot would draw to.
TEST(Boundary, KBeyondTheRangeOfARealIsUndefined) {
    SWEEP_t sw;
    sw.NEVEN = sw.NODD = 1;
    sw.EK(1) = 1e-30f;  // RK
    sw.E0(1) = 1e30f;   // R0
    sw.OT(1) = 1e-30f;  // IT / w
    BndPoint p = boundary_point(sw, 2.0f);
    EXPECT_TRUE(std::isnan(p.K) && std::isnan(p.T));
    EXPECT_GT(p.JAC, 0);  // its sign still tells the side
}

// W(s) = K / (s^2 + T s): the integrator makes the free term of Q zero, so
// the line at w = 0 is K = -0/1, and every boundary point has T = 0 from
// products with a zero. None of them may be shown as "-0.0000000" (singular
// lines) or "-0.0000" (table), also when the zero free terms were typed as
// "-0".
TEST(Boundary, ZerosOfASystemWithAnIntegratorAreShownWithoutASign) {
    const std::regex negative_zero(R"(-0?\.0+([^0-9]|$))");
    for (Real zero : {0.0f, -0.0f}) {
        State s;
        s.KTCOEF.B(0) = 1;
        s.KTCOEF.A(0) = zero;
        s.KTCOEF.F(0) = zero;
        s.KTCOEF.E(1) = 1;
        s.KTCOEF.F(2) = 1;
        s.BNDTAB.n = 2;
        s.BNDTAB.m = 0;
        ASSERT_EQ(compute_boundary(s), BND_OK);
        EXPECT_EQ(s.SINGTXT.L1, padded("При частоте w=0: K=" + fmt::G(0.0, 14, 8), 52));
        ASSERT_GT(s.BNDTAB.NPTS1, 50);
        for (int i = 1; i < s.BNDTAB.NPTS1; ++i) {
            EXPECT_EQ(s.BNDTAB.T(i), 0.0f) << i;  // K = w^2, T = 0
            EXPECT_FALSE(std::signbit(s.BNDTAB.T(i))) << i;
        }
        for (const std::string& rec : results_records(s))
            EXPECT_FALSE(std::regex_search(rec, negative_zero)) << std::signbit(zero) << rec;

        // The plain form at a negative K and T: every term of the free
        // coefficients is a zero with a sign.
        Coefs b, a;
        plain_form(s.KTCOEF, 2, 0, -2.0f, -3.0f, b, a);
        EXPECT_EQ(b(0), -2.0f);
        EXPECT_EQ(a(0), 0.0f);
        EXPECT_FALSE(std::signbit(a(0))) << std::signbit(zero);
        EXPECT_EQ(a(1), -3.0f);
    }
}
