// The poles at the cursor, the root loci and the degree of stability, each
// against a long-double root computation of its own (Durand-Kerner with
// Newton polishing), and the loci's axis crossings against the traced
// boundary's own crossings of the line of the held parameter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "dpart/boundary.hpp"
#include "kt_examples.hpp"
#include "model/format.hpp"
#include "model/ktform.hpp"
#include "region/eta_core.hpp"
#include "region/plot_core.hpp"
#include "region/poles_core.hpp"
#include "region/shift_core.hpp"
#include "region/trace_core.hpp"
#include "region/verdict_core.hpp"
#include "verdict_oracle.hpp"

namespace dplane {
namespace {

using LD = long double;
using LC = std::complex<LD>;
using testing_verdict::PLOT_VGA;

// --- the oracle ------------------------------------------------------------

// The roots of c[0] + ... + c[n] s^n in long double: Weierstrass' iteration
// from points on a circle past Cauchy's bound, each root then polished by
// Newton's method on the full polynomial.
std::vector<LC> oracle_roots(std::vector<LD> c) {
    while (c.size() > 1 && c.back() == 0) c.pop_back();
    // Trailing zero coefficients are gone by now, so n is the true degree: {2, 1, 0} is handled as
    // 2 + s, with n = 1. An empty or constant polynomial has no roots and returns an empty list.
    const int n = static_cast<int>(c.size()) - 1;
    if (n < 1) return {};
    // The iteration below divides p(z) by the product of root differences, which is right only for
    // a leading coefficient of 1.
    const LD lead = c.back();
    for (LD& v : c) v /= lead;
    LD bound = 0;
    for (int i = 0; i < n; ++i) bound = std::max(bound, std::fabs(c[std::size_t(i)]));
    // Every root of the monic polynomial lies within this radius. For s^2 + 3s + 2 the largest
    // lower coefficient is 3, so the circle has radius 4 around the roots -1 and -2.
    bound += 1;
    // Horner's scheme for the value and the derivative together. d must be updated before p, since
    // it needs the p of the previous step. For 2 + 3z + z^2 at z = 1, p runs 1, 4, 6 and d runs 0,
    // 1, 5.
    const auto eval = [&](LC z) {
        LC p = 0, d = 0;
        for (int i = n; i >= 0; --i) {
            d = d * z + p;
            p = p * z + c[std::size_t(i)];
        }
        return std::pair{p, d};
    };
    std::vector<LC> z(static_cast<std::size_t>(n));
    // The turn of 0.4 radians keeps the starting points from being symmetric about the real axis,
    // a symmetry that real coefficients would carry from step to step.
    for (int i = 0; i < n; ++i)
        z[std::size_t(i)] = std::polar(bound, LD(0.4) + LD(2 * M_PI) * i / n);
    // Roots are moved in place, so later ones in a pass already use the new positions of earlier
    // ones. The loop ends when the largest step is negligible, relative for roots outside the unit
    // circle and absolute inside it, or after 5000 passes.
    for (int it = 0; it < 5000; ++it) {
        LD most = 0;
        for (std::size_t i = 0; i < z.size(); ++i) {
            LC den = 1;
            for (std::size_t j = 0; j < z.size(); ++j)
                if (j != i) den *= z[i] - z[j];
            const LC step = eval(z[i]).first / den;
            z[i] -= step;
            most = std::max(most, std::abs(step) / std::max(LD(1), std::abs(z[i])));
        }
        if (most < 1e-17L) break;
    }
    for (LC& r : z)
        for (int it = 0; it < 5; ++it) {
            // Newton's step uses only the root itself, so errors left in the other roots don't
            // enter. A derivative of exactly zero, as at a multiple root, ends the polishing
            // before the division.
            const auto [p, d] = eval(r);
            if (d == LC(0)) break;
            r -= p / d;
        }
    return z;
}

// Coefficients of the closed loop's characteristic polynomial, lowest power first as oracle_roots
// expects: the denominator row D K + E T + F plus, up to degree m, the numerator row B K + C T +
// A. The top one may come out zero for some K and T, and oracle_roots then lowers the degree.
std::vector<LD> char_coefs(const State& s, LD K, LD T) {
    const KTCOEF_t& c = s.KTCOEF;
    std::vector<LD> q;
    for (int i = 0; i <= s.BNDTAB.n; ++i) {
        LD v = LD(c.D(i)) * K + LD(c.E(i)) * T + LD(c.F(i));
        if (i <= s.BNDTAB.m) v += LD(c.B(i)) * K + LD(c.C(i)) * T + LD(c.A(i));
        q.push_back(v);
    }
    return q;
}

// An empty list gives minus infinity, so a polynomial without roots counts as left of any limit.
// Callers that want otherwise must test for it first.
LD max_real(const std::vector<LC>& r) {
    LD m = -std::numeric_limits<LD>::infinity();
    for (const LC& z : r) m = std::max(m, z.real());
    return m;
}

// Each found pole against the nearest oracle root not yet taken.
void expect_same_roots(const std::vector<Pole>& got, std::vector<LC> want, double tol,
                       const std::string& what) {
    // A failure here leaves only this helper, not the calling test. It also guarantees that want
    // still holds a root for each pole looked up below.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (const Pole& z : got) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < want.size(); ++i)
            if (std::abs(want[i] - LC(z.real(), z.imag())) <
                std::abs(want[best] - LC(z.real(), z.imag())))
                best = i;
        const LD err = std::abs(want[best] - LC(z.real(), z.imag()));
        // The tolerance is relative for poles of magnitude above 1 and absolute for smaller ones,
        // so a pole near the origin isn't held to an impossible precision.
        EXPECT_LE(double(err), tol * std::max(1.0, std::abs(z))) << what << " pole " << z;
        // A root is used up once matched. Without this, a pole reported twice could match one root
        // twice and hide that another was missed.
        want.erase(want.begin() + static_cast<std::ptrdiff_t>(best));
    }
}

// W = K / (s^3 + K s^2 + T s + T).
State one_break() {
    State s;
    init_start_values(s);
    testing_kt::put_one_break(s);
    return s;
}

// --- the panel ---------------------------------------------------------------

struct PointCase {
    // The system is built afresh by each call, so no test sees a State that another has changed.
    const char* name;
    State (*system)();
    Real K, T;
};

// The tables hold plain function pointers without arguments, hence these wrappers around
// lag_chain.
State lag20() {
    return testing_verdict::lag_chain(20);
}
State lag4() {
    return testing_verdict::lag_chain(4);
}

// For W as given at one_break the characteristic polynomial is s^3 + K s^2 + T s + (K + T), stable
// for positive coefficients when K T > K + T. At 3.2 and 4.3 that is 13.76 against 7.5, stable; at
// 0.5 and 2 it is 1 against 2.5, unstable.
const PointCase POINTS[] = {
    {"third order, stable", one_break, 3.2f, 4.3f},
    {"third order, unstable", one_break, 0.5f, 2.0f},
    {"third order, negative K", one_break, -2.0f, 1.0f},
    {"lag chain of 4", lag4, 2.5f, 0.7f},
    {"lag chain of 20", lag20, 1.5f, 3.0f},
    {"lag chain of 20, small gain", lag20, 0.01f, 0.2f},
    {"fifth order", testing_verdict::fifth, 1.0f, 2.0f},
    {"two breaks", testing_verdict::two_breaks, 0.3f, 0.05f},
};

// The matching against the oracle ignores order, so the order is checked separately. Equal real
// parts are allowed, as a conjugate pair has them.
TEST(PolePanel, PolesAreTheRootsAtTheCursorRightmostFirst) {
    for (const PointCase& c : POINTS) {
        const State s = c.system();
        const std::vector<Pole> p = closed_loop_poles(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, c.K, c.T);
        const std::vector<LC> want = oracle_roots(char_coefs(s, c.K, c.T));
        expect_same_roots(p, want, 1e-8, c.name);
        for (std::size_t i = 1; i < p.size(); ++i)
            EXPECT_GE(p[i - 1].real(), p[i].real()) << c.name;
    }
}

// The rows the panel writes are the oracle's roots in G11.4, in its order.
TEST(PolePanel, RowsAreEachRootInG11_4) {
    for (const PointCase& c : POINTS) {
        const State s = c.system();
        const std::vector<Pole> p = closed_loop_poles(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, c.K, c.T);
        std::vector<LC> want = oracle_roots(char_coefs(s, c.K, c.T));
        // Falling real part, then the upper root of a pair first. Rounding can make the real parts
        // of a conjugate pair differ slightly in the oracle and swap the two, which is why the
        // imaginary parts are compared below without their sign.
        std::sort(want.begin(), want.end(), [](LC a, LC b) {
            return a.real() != b.real() ? a.real() > b.real() : a.imag() > b.imag();
        });
        ASSERT_EQ(p.size(), want.size()) << c.name;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const std::string row = pole_text(p[i]);
            // Two fields of 11 characters, real part first. The split at column 11 below depends
            // on this width.
            ASSERT_EQ(row.size(), 22u) << c.name;
            // Read back, each part within half a unit of its fourth digit.
            const double re = std::stod(row.substr(0, 11)), im = std::stod(row.substr(11));
            // Half a unit of the fourth significant digit: for 12.34 the exponent is 1, giving
            // 0.005. The floor of 1e-30 keeps the logarithm finite for a zero part.
            const auto unit = [](LD v) {
                const double a = std::max(1e-30, double(std::fabs(v)));
                return 0.5e-3 * std::pow(10.0, std::floor(std::log10(a))) + 1e-12;
            };
            EXPECT_NEAR(re, double(want[i].real()), 1.01 * unit(want[i].real()) + 1e-9)
                << c.name << " " << row;
            EXPECT_NEAR(std::fabs(im), double(std::fabs(want[i].imag())),
                        1.01 * unit(want[i].imag()) + 1e-9)
                << c.name << " " << row;
        }
    }
}

// --- the loci --------------------------------------------------------------

// Where the traced boundary crosses the line T = held (param K) or K = held
// (param T), each crossing found on the traced curve and refined by
// bisection in w on the boundary itself.
std::vector<Crossing> traced_crossings(const State& s, LocusParam param, double held) {
    const std::vector<TracePoint> t = trace_boundary(s.CHPOLY, s.BNDTAB.n, s.KTWIN, PLOT_VGA);
    // `along` reads the held parameter, whose difference from `held` changes sign at a crossing;
    // `across` reads the one that varies along the locus and becomes the crossing's value.
    const auto along = [&](const CurveValue& v) { return param == LocusParam::K ? v.T : v.K; };
    const auto across = [&](const CurveValue& v) { return param == LocusParam::K ? v.K : v.T; };
    std::vector<Crossing> out;
    for (std::size_t i = 1; i < t.size(); ++i) {
        // A move starts a new piece, so no segment joins it to the point before. An infinite
        // frequency at either end can't be bisected.
        if (t[i].move || !std::isfinite(t[i].w) || !std::isfinite(t[i - 1].w)) continue;
        double w1 = t[i - 1].w, w2 = t[i].w;
        CurveValue a = boundary_at(s.CHPOLY, s.BNDTAB.n, w1);
        const CurveValue b = boundary_at(s.CHPOLY, s.BNDTAB.n, w2);
        const double fa = along(a) - held, fb = along(b) - held;
        // A zero at the far end counts, one at the near end does not, so a vertex lying exactly on
        // the line is found once: the differences -2, 0, 3 give a crossing in the first segment
        // and none in the second.
        if (!(fa * fb < 0) && fb != 0) continue;
        // The half that keeps the sign change is kept, until the interval is about as narrow as
        // double precision allows. This relies on w rising along the segment; with w1 above w2 the
        // loop would not run.
        for (int it = 0; it < 200 && w2 - w1 > 1e-15 * w2; ++it) {
            const double wm = 0.5 * (w1 + w2);
            const CurveValue m = boundary_at(s.CHPOLY, s.BNDTAB.n, wm);
            if ((along(m) - held) * (along(a) - held) <= 0) {
                w2 = wm;
            } else {
                w1 = wm;
                a = m;
            }
        }
        const double w = 0.5 * (w1 + w2);
        out.push_back({across(boundary_at(s.CHPOLY, s.BNDTAB.n, w)), w});
    }
    return out;
}

struct CrossCase {
    const char* name;
    State (*system)();
};
const CrossCase CROSS_SYSTEMS[] = {
    {"third order", one_break},
    {"fifth order", testing_verdict::fifth},
    {"two breaks", testing_verdict::two_breaks},
};

TEST(RootLoci, AxisCrossingsAreTheTracedBoundarysCrossings) {
    for (const CrossCase& c : CROSS_SYSTEMS) {
        const State s = testing_verdict::opened(c.system());
        const KTWIN_t& win = s.KTWIN;
        const KtPoly q = kt_poly(s.CHPOLY, s.BNDTAB.n);
        int compared = 0;
        for (LocusParam param : {LocusParam::K, LocusParam::T}) {
            const bool byK = param == LocusParam::K;
            // lo and hi span the held parameter, from and to the one that moves. The fractions
            // below place the held lines inside the window, off its edges.
            const double lo = byK ? win.Tmin : win.Kmin, hi = byK ? win.Tmax : win.Kmax;
            const double from = byK ? win.Kmin : win.Tmin, to = byK ? win.Kmax : win.Tmax;
            for (double f : {0.17, 0.38, 0.61, 0.83}) {
                const double held = lo + (hi - lo) * f;
                const std::string what = std::string(c.name) +
                                         (byK ? " K-locus at T=" : " T-locus at K=") +
                                         std::to_string(held);
                std::vector<Crossing> got = axis_crossings(q, param, held, from, to);
                // The w = 0 ones lie on the free term's line.
                for (const Crossing& x : got)
                    if (x.w == 0) {
                        // At w = 0 a root sits at the origin, so the free term must vanish. It is
                        // compared with the size of its own summands, as it is what remains after
                        // they cancel.
                        const double K = byK ? x.value : held, T = byK ? held : x.value;
                        EXPECT_NEAR(q.at(0, K, T), 0,
                                    1e-9 * (std::fabs(q.K[0] * K) + std::fabs(q.T[0] * T) +
                                            std::fabs(q.c[0]) + 1))
                            << what;
                    }
                std::erase_if(got, [](const Crossing& x) { return x.w == 0; });
                std::vector<Crossing> want = traced_crossings(s, param, held);
                // Both in the range, away from its ends, where the trace may stop.
                const double edge = 3 * (to - from) / 532;
                const auto inside = [&](const Crossing& x) {
                    return x.value > from + edge && x.value < to - edge;
                };
                std::erase_if(got, [&](const Crossing& x) { return !inside(x); });
                std::erase_if(want, [&](const Crossing& x) { return !inside(x); });
                const auto order = [](const Crossing& a, const Crossing& b) {
                    return a.value < b.value;
                };
                // Only the reference list is sorted. axis_crossings must therefore return its
                // crossings by rising value itself, or the pairwise comparison fails.
                std::sort(want.begin(), want.end(), order);
                ASSERT_EQ(got.size(), want.size()) << what;
                for (std::size_t i = 0; i < got.size(); ++i) {
                    EXPECT_NEAR(got[i].value, want[i].value,
                                1e-6 * std::max(1.0, std::fabs(want[i].value)))
                        << what;
                    EXPECT_NEAR(got[i].w, want[i].w, 1e-6 * std::max(1.0, want[i].w)) << what;
                    ++compared;
                }
            }
        }
        // Without this the test would pass if both lists were empty on every line.
        EXPECT_GT(compared, 0) << c.name << ": no crossing compared";
    }
}

// The loci's own branches cross the axis where the crossings say, and every
// step holds the roots at its value.
TEST(RootLoci, BranchesHoldTheRootsAndCrossWhereTheCrossingsSay) {
    for (const CrossCase& c : CROSS_SYSTEMS) {
        const State s = testing_verdict::opened(c.system());
        const KtPoly q = kt_poly(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m);
        const KTWIN_t& win = s.KTWIN;
        const double held = win.Tmin + 0.4 * (win.Tmax - win.Tmin);
        const Locus l = root_locus(q, LocusParam::K, held, win.Kmin, win.Kmax, 500);
        ASSERT_EQ(l.steps(), 501) << c.name;
        // The ends are compared exactly: the first and last values must be the window's own
        // limits, with no rounding from stepping.
        EXPECT_EQ(l.values.front(), double(win.Kmin));
        EXPECT_EQ(l.values.back(), double(win.Kmax));
        for (int k = 0; k < l.steps(); k += 50) {
            std::vector<Pole> at;
            // Slots without a valid root at this step are left out, so the count must equal the
            // degree the oracle finds there.
            for (int j = 0; j < l.slots; ++j)
                if (l.valid[l.at(k, j)]) at.push_back(l.z[l.at(k, j)]);
            expect_same_roots(at, oracle_roots(char_coefs(s, l.values[std::size_t(k)], held)), 1e-7,
                              std::string(c.name) + " step " + std::to_string(k));
        }
        // A joined branch that changes the sign of its real part does so
        // within a step of a crossing.
        const std::vector<Crossing> x =
            axis_crossings(kt_poly(s.CHPOLY, s.BNDTAB.n), LocusParam::K, held, win.Kmin, win.Kmax);
        const double step = (double(win.Kmax) - win.Kmin) / 500;
        for (int j = 0; j < l.slots; ++j)
            for (int k = 1; k < l.steps(); ++k) {
                const std::size_t i = l.at(k, j), h = l.at(k - 1, j);
                // Slots not joined to the step before are skipped, since a sign change there need
                // not be a root crossing the axis. A real part of exactly zero counts as right.
                if (!l.joined[i] || (l.z[i].real() < 0) == (l.z[h].real() < 0)) continue;
                const double v = l.values[std::size_t(k)];
                const bool near = std::any_of(x.begin(), x.end(), [&](const Crossing& c2) {
                    // The change lies between the previous value and v, so the crossing is at most
                    // one step away; the other half step is slack. With a range of 10 the step is
                    // 0.02 and the limit 0.03.
                    return std::fabs(c2.value - v) <= 1.5 * step;
                });
                EXPECT_TRUE(near) << c.name << " slot " << j << " at K=" << v;
            }
    }
}

// --- the degree of stability -----------------------------------------------

TEST(DegreeOfStability, ShiftIsTheSamePolynomialMovedRight) {
    const State s = testing_verdict::fifth();
    const KtPoly q = kt_poly(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m);
    for (double eta : {0.0, 0.25, 1.5}) {
        // p(s) = q(s - eta), so each root moves right by eta: a root at -0.4 with eta 0.25 goes to
        // -0.15 and is still in the left half-plane.
        const KtPoly p = shifted(q, eta);
        // With real coefficients, agreement at three points off the real axis implies it at their
        // conjugates too. Six such values fix a polynomial of degree up to five.
        for (LC z : {LC(0.3L, 0.7L), LC(-1.1L, 2.0L), LC(2.5L, -0.4L)}) {
            const auto value = [](const KtPoly& r, LC at) {
                LC v = 0;
                for (int i = r.n; i >= 0; --i) v = v * at + LD(r.at(i, 1.25, -0.5));
                return v;
            };
            const LC a = value(p, z), b = value(q, z - LD(eta));
            EXPECT_LE(double(std::abs(a - b)), 1e-12 * double(1 + std::abs(b))) << eta;
        }
    }
}

// The fill of an eta-stable point is the 4-connected set of pixels around it
// whose every root lies left of -eta, by the oracle's roots at each pixel's
// K and T; only pixels next to a change of that verdict may go either way.
TEST(DegreeOfStability, FillIsTheOraclesRegionPixelByPixel) {
    struct Case {
        const char* name;
        State (*system)();
        double eta;
    };
    const Case cases[] = {{"third order", one_break, 0.3},
                          {"fifth order", testing_verdict::fifth, 0.05}};
    const PlotRect r{10, 209, 20, 169};
    for (const Case& c : cases) {
        State s = testing_verdict::opened(c.system());
        set_scale(s.PLOT, s.KTWIN, r);
        const RootMap map = eta_root_map(s, r, c.eta);
        ASSERT_FALSE(map.empty());
        const int W = map.width(), H = map.height();
        std::vector<LD> margin(static_cast<std::size_t>(W * H));
        std::size_t seed = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const auto i = static_cast<std::size_t>(y * W + x);
                const std::vector<LC> z =
                    oracle_roots(char_coefs(s, map.K(r.xl + x), map.T(r.yt + y)));
                // The rightmost real part plus eta: -0.5 with eta 0.3 gives -0.2, within. A pixel
                // whose polynomial has no roots is set to 1 and so counts as outside.
                margin[i] = z.empty() ? 1 : max_real(z) + LD(c.eta);  // < 0: within
                // The seed is the pixel deepest inside the limit, so rounding is least likely to
                // change its verdict.
                if (margin[i] < margin[seed]) seed = i;
            }
        ASSERT_LT(margin[seed], 0) << c.name << ": no pixel within eta";
        // Back from the row-by-row index to screen coordinates: with W = 200, index 1234 is column
        // 34 of row 6, shown at x = 44, y = 26.
        const int sx = r.xl + static_cast<int>(seed) % W, sy = r.yt + static_cast<int>(seed) / W;
        ASSERT_TRUE(point_within(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, map.K(sx), map.T(sy), c.eta));
        STABPT_t st;
        note_stable(st, map.K(sx), map.T(sy), static_cast<Real>(c.eta));
        const PixelMask mask = eta_stable_fill(st, [&](double e) -> const RootMap& {
            // The noted point keeps eta as a Real, so the fill asks for the rounded value, which
            // for 0.3 may differ from the double.
            EXPECT_EQ(e, double(static_cast<Real>(c.eta)));
            return map;
        });
        ASSERT_EQ(mask.size(), margin.size());
        // The oracle's region of the seed.
        std::vector<uint8_t> region(margin.size(), 0);
        std::vector<std::size_t> todo{seed};
        region[seed] = 1;
        while (!todo.empty()) {
            const std::size_t i = todo.back();
            todo.pop_back();
            const int x = static_cast<int>(i) % W, y = static_cast<int>(i) / W;
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& d : steps) {
                const int nx = x + d[0], ny = y + d[1];
                if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
                const auto j = static_cast<std::size_t>(ny * W + nx);
                if (region[j] || !(margin[j] < 0)) continue;
                // Pixels are marked when pushed, not when popped, so none enters the list twice.
                region[j] = 1;
                todo.push_back(j);
            }
        }
        long painted = 0, wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const auto i = static_cast<std::size_t>(y * W + x);
                painted += mask[i] != 0;
                if ((mask[i] != 0) == (region[i] != 0)) continue;
                bool edge = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
                        // True if a pixel among the eight neighbours has the other verdict. The
                        // oracle's margins decide this, not the flood-filled region, so a painted
                        // pixel beyond the seed's region but deep inside another one still counts
                        // as wrong.
                        edge |= (margin[std::size_t(ny * W + nx)] < 0) != (margin[i] < 0);
                    }
                wrong += !edge;
            }
        EXPECT_GT(painted, 100) << c.name;
        EXPECT_EQ(wrong, 0) << c.name;
        // Narrower than the plain stable region of the same point.
        const PixelMask plain = stable_region(root_map(s, r), sx, sy);
        // The sum is the number of pixels as long as the mask holds only 0 and 1.
        long plain_n = 0;
        for (uint8_t v : plain) plain_n += v;
        EXPECT_GT(plain_n, painted) << c.name;
    }
}

TEST(DegreeOfStability, PointTestAgreesWithTheOracle) {
    for (const PointCase& c : POINTS) {
        const State s = c.system();
        const LD m = max_real(oracle_roots(char_coefs(s, c.K, c.T)));
        for (double eta : {0.0, 0.01, 0.1, 0.5, 2.0}) {
            // Where the rightmost root lies practically on the line -eta, rounding would decide
            // the verdict, so that pair is skipped.
            if (std::fabs(double(m) + eta) < 1e-9) continue;
            EXPECT_EQ(point_within(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, c.K, c.T, eta), m < -LD(eta))
                << c.name << " eta " << eta;
        }
    }
    // Zero is the smallest usable degree; a negative one and a NaN must both be refused.
    EXPECT_FALSE(eta_usable(-0.1));
    EXPECT_FALSE(eta_usable(std::nan("")));
    EXPECT_TRUE(eta_usable(0));
}

}  // namespace
}  // namespace dplane
