// The traced boundary against a reference computed another way: Q(jw) summed
// as complex powers in long double and solved for K and T, at frequencies
// spread over every decade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "dpart/boundary.hpp"
#include "kt_examples.hpp"
#include "region/labels_core.hpp"
#include "region/plot_core.hpp"
#include "region/trace_core.hpp"

namespace dplane {
namespace {

using LD = long double;

// K, T and the Jacobian's sign at w, straight from the characteristic
// polynomial: A K + B T + C = 0 with A, B, C the K, T and free parts of Q(jw).
struct Ref {
    LD K = 0, T = 0;
    int jac = 0;
    bool ok = false;
};
// At w = 0 both sides vanish: the limit is taken a little way off.
Ref reference(const CHPOLY_t& q, int n, LD w) {
    w = std::max(w, 1e-12L);
    std::complex<LD> a, b, c, p(1, 0);
    const std::complex<LD> jw(0, w);
    for (int i = 0; i <= n; ++i) {
        a += LD(q.QK(i)) * p;
        b += LD(q.QT(i)) * p;
        c += LD(q.Q0(i)) * p;
        p *= jw;
    }
    const LD det = a.real() * b.imag() - a.imag() * b.real();
    Ref r;
    if (det == 0) return r;
    r.K = (-c.real() * b.imag() + c.imag() * b.real()) / det;
    r.T = (-a.real() * c.imag() + a.imag() * c.real()) / det;
    r.jac = det > 0 ? 1 : -1;
    r.ok = std::isfinite(r.K) && std::isfinite(r.T);
    return r;
}

// Screen pixels of the rectangle, as the display maps the plot's window.
struct Px {
    LD kmin, kmax, tmin, tmax;
    PlotRect r;
    LD x(LD K) const { return (K - kmin) * (r.xr - r.xl) / (kmax - kmin); }
    LD y(LD T) const { return (r.yb - r.yt) - (T - tmin) * (r.yb - r.yt) / (tmax - tmin); }
    bool inside(LD x_, LD y_) const {
        return x_ >= 0 && x_ <= r.xr - r.xl && y_ >= 0 && y_ <= r.yb - r.yt;
    }
};

LD segment_distance(LD px, LD py, LD x1, LD y1, LD x2, LD y2) {
    const LD dx = x2 - x1, dy = y2 - y1, l2 = dx * dx + dy * dy;
    LD t = l2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / l2 : 0;
    t = std::clamp<LD>(t, 0, 1);
    return std::hypot(px - (x1 + t * dx), py - (y1 + t * dy));
}

State lag_and_double_pole() {
    State s;
    testing_kt::put_lag_and_double_pole(s);
    return s;
}

// W = (Ks + T) / (s^5 + 3s^4 + (T + 4)s^3 + (K + 2)s^2 + s).
State fifth_order() {
    State s;
    s.KTCOEF.B(1) = 1;
    s.KTCOEF.C(0) = 1;
    s.KTCOEF.F(5) = 1;
    s.KTCOEF.F(4) = 3;
    s.KTCOEF.E(3) = 1;
    s.KTCOEF.F(3) = 4;
    s.KTCOEF.D(2) = 1;
    s.KTCOEF.F(2) = 2;
    s.KTCOEF.F(1) = 1;
    s.BNDTAB.n = 5;
    s.BNDTAB.m = 1;
    return s;
}

State one_break() {
    State s;
    testing_kt::put_one_break(s);
    return s;
}

// Q = K (1 - 5 w^2 ... ) so that the Jacobian vanishes at w = 1 and w = 2:
// the even part's K coefficients are those of (x - 1)(x - 4), x = w^2.
State two_breaks() {
    State s;
    s.KTCOEF.D(0) = 4;
    s.KTCOEF.D(2) = 5;  // -(-5): the sign of j^2
    s.KTCOEF.D(4) = 1;
    s.KTCOEF.E(1) = 1;
    s.KTCOEF.F(0) = 2;
    s.KTCOEF.F(1) = 0.5f;
    s.KTCOEF.F(3) = 0.25f;
    s.KTCOEF.F(4) = 3;
    s.BNDTAB.n = 4;
    s.BNDTAB.m = 0;
    return s;
}

struct Case {
    const char* what;
    std::function<State()> make;
    float kmin, kmax, tmin, tmax;  // the window; all 0: the plot's own from the table
};

const Case CASES[] = {
    {"lag and double pole", lag_and_double_pole, 0, 0, 0, 0},
    {"lag and double pole, close in", lag_and_double_pole, -2, 12, -0.1f, 2},
    {"fifth order", fifth_order, 0, 0, 0, 0},
    {"fifth order, close in", fifth_order, -1, 4, -1, 6},
    {"textbook", testing_kt::textbook, 0, 0, 0, 0},
    {"textbook zoomed", testing_kt::textbook, 0, 20, 0, 0.27f},
    {"one break", one_break, 0, 0, 0, 0},
    {"one break, across it", one_break, -10, 10, -1, 5},
    {"two breaks", two_breaks, 0, 0, 0, 0},
    {"two breaks, close in", two_breaks, -3, 3, -20, 20},
};

struct Traced {
    State s;
    std::vector<TracePoint> t;
    Px px;
};

Traced trace(const Case& c) {
    Traced r{c.make(), {}, {}};
    State& s = r.s;
    EXPECT_EQ(compute_boundary(s), BND_OK) << c.what;
    plot_entry(s);
    if (c.kmin != 0 || c.kmax != 0) {
        s.KTWIN.Kmin = c.kmin;
        s.KTWIN.Kmax = c.kmax;
        s.KTWIN.Tmin = c.tmin;
        s.KTWIN.Tmax = c.tmax;
    }
    const PlotRect rect;
    r.t = trace_boundary(s.CHPOLY, s.BNDTAB.n, s.KTWIN, rect);
    r.px = {s.KTWIN.Kmin, s.KTWIN.Kmax, s.KTWIN.Tmin, s.KTWIN.Tmax, rect};
    return r;
}

// Frequencies over every decade from 1E-6 to 1E6, densely.
std::vector<LD> frequencies() {
    std::vector<LD> w;
    for (int k = -6 * 400; k <= 6 * 400; ++k) w.push_back(std::pow(10.0L, k / 400.0L));
    return w;
}

TEST(Trace, EveryVertexLiesOnTheCurveAndTheCurveIsDrawnWhole) {
    const std::vector<LD> ws = frequencies();
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        const Traced tr = trace(c);
        const CHPOLY_t& q = tr.s.CHPOLY;
        const int n = tr.s.BNDTAB.n;
        ASSERT_FALSE(tr.t.empty());
        EXPECT_TRUE(tr.t.front().move);
        // Each vertex is the curve at its own frequency, to a fraction of a
        // pixel; consecutive ones are at most a pixel apart.
        int on_screen = 0;
        for (std::size_t i = 0; i < tr.t.size(); ++i) {
            const TracePoint& v = tr.t[i];
            const Ref ref = reference(q, n, std::isinf(v.w) ? 1e30L : LD(v.w));
            const LD x = tr.px.x(v.K), y = tr.px.y(v.T);
            if (!tr.px.inside(x, y)) continue;
            ++on_screen;
            ASSERT_TRUE(ref.ok) << v.w;
            EXPECT_LT(std::hypot(x - tr.px.x(ref.K), y - tr.px.y(ref.T)), 0.25L) << v.w;
            if (i > 0 && !v.move) {
                const TracePoint& u = tr.t[i - 1];
                EXPECT_LE(std::hypot(x - tr.px.x(u.K), y - tr.px.y(u.T)), 1.0L + 1e-9L) << v.w;
                EXPECT_GE(u.jac * v.jac, 0) << "a segment across a break, at w " << v.w;
            }
        }
        EXPECT_GT(on_screen, 100);
        // Every point of the curve on the screen is within a pixel of a drawn
        // segment.
        int checked = 0;
        for (LD w : ws) {
            const Ref ref = reference(q, n, w);
            if (!ref.ok) continue;
            const LD x = tr.px.x(ref.K), y = tr.px.y(ref.T);
            if (!tr.px.inside(x, y)) continue;
            ++checked;
            LD best = 1e30L;
            for (std::size_t i = 1; i < tr.t.size() && best > 1; ++i) {
                if (tr.t[i].move) continue;
                best = std::min(
                    best, segment_distance(x, y, tr.px.x(tr.t[i - 1].K), tr.px.y(tr.t[i - 1].T),
                                           tr.px.x(tr.t[i].K), tr.px.y(tr.t[i].T)));
            }
            EXPECT_LE(best, 1.0L) << "w " << double(w);
        }
        EXPECT_GT(checked, 50);
    }
}

// Each stroke stands on the side a crossing moves roots into the left
// half-plane: two fewer right roots there for the curve, one fewer for a
// singular line, counted by the root finder a few pixels either side; and
// along the curve that is the left of the way w runs where the Jacobian is
// positive.
TEST(Trace, HatchingFacesTheSideWithFewerRightRoots) {
    int checked = 0, on_curve = 0;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        const Traced tr = trace(c);
        const State& s = tr.s;
        const int n = s.BNDTAB.n;
        const PlotRect rect;
        const std::vector<Stroke> strokes = hatch_strokes(tr.t, s.CHPOLY, n, s.KTWIN, rect);
        const std::vector<SingularLine> lines = singular_lines(s.CHPOLY, n, s.KTWIN);
        const auto K_of = [&](LD x) {
            return tr.px.kmin + x * (tr.px.kmax - tr.px.kmin) / (rect.xr - rect.xl);
        };
        const auto T_of = [&](LD y) {
            return tr.px.tmin +
                   ((rect.yb - rect.yt) - y) * (tr.px.tmax - tr.px.tmin) / (rect.yb - rect.yt);
        };
        // Distances from a pixel to the drawn curve and to the lines of rows 0 and n.
        const auto to_curve = [&](LD x, LD y) {
            LD best = 1e30L;
            for (std::size_t i = 1; i < tr.t.size(); ++i)
                if (!tr.t[i].move)
                    best = std::min(
                        best, segment_distance(x, y, tr.px.x(tr.t[i - 1].K), tr.px.y(tr.t[i - 1].T),
                                               tr.px.x(tr.t[i].K), tr.px.y(tr.t[i].T)));
            return best;
        };
        const auto to_lines = [&](LD x, LD y) {
            LD best = 1e30L;
            for (const SingularLine& l : lines)
                best = std::min(best, segment_distance(x, y, tr.px.x(l.K1), tr.px.y(l.T1),
                                                       tr.px.x(l.K2), tr.px.y(l.T2)));
            return best;
        };
        for (const Stroke& k : strokes) {
            const LD len = std::hypot(LD(k.x2) - k.x1, LD(k.y2) - k.y1);
            ASSERT_GT(len, 0);
            const LD ux = (k.x2 - k.x1) / len, uy = (k.y2 - k.y1) / len;
            const bool curve = to_curve(k.x1, k.y1) < 1e-6L;
            const LD ax = k.x1 + 3 * ux, ay = k.y1 + 3 * uy, bx = k.x1 - 3 * ux, by = k.y1 - 3 * uy;
            // Both sides clear of every other wall.
            const LD other = std::min(curve ? to_lines(ax, ay) : to_curve(ax, ay),
                                      curve ? to_lines(bx, by) : to_curve(bx, by));
            const LD own = std::min(curve ? to_curve(ax, ay) : to_lines(ax, ay),
                                    curve ? to_curve(bx, by) : to_lines(bx, by));
            // No other wall crosses the 6 pixels between the two sides.
            if (other < 3.5L || own < 2.5L || !tr.px.inside(ax, ay) || !tr.px.inside(bx, by))
                continue;
            const int ra = right_roots(s.KTCOEF, n, s.BNDTAB.m, static_cast<Real>(K_of(ax)),
                                       static_cast<Real>(T_of(ay)));
            const int rb = right_roots(s.KTCOEF, n, s.BNDTAB.m, static_cast<Real>(K_of(bx)),
                                       static_cast<Real>(T_of(by)));
            if (ra < 0 || rb < 0) continue;
            ++checked;
            EXPECT_EQ(rb - ra, curve ? 2 : 1) << "stroke at " << k.x1 << ", " << k.y1;
            if (!curve) continue;
            ++on_curve;
            // The nearest vertex's reference tangent; left is a positive cross
            // product with T up (y down on the screen).
            std::size_t at = 0;
            LD best = 1e30L;
            for (std::size_t i = 0; i < tr.t.size(); ++i) {
                const LD d = std::hypot(tr.px.x(tr.t[i].K) - k.x1, tr.px.y(tr.t[i].T) - k.y1);
                if (d < best) {
                    best = d;
                    at = i;
                }
            }
            const LD w = tr.t[at].w, dw = w * 1e-6L;
            const Ref r1 = reference(s.CHPOLY, n, w - dw), r2 = reference(s.CHPOLY, n, w + dw);
            ASSERT_TRUE(r1.ok && r2.ok);
            const LD tx = tr.px.x(r2.K) - tr.px.x(r1.K), ty = -(tr.px.y(r2.T) - tr.px.y(r1.T));
            const LD cross = tx * (-uy) - ty * ux;
            EXPECT_EQ(cross > 0 ? 1 : -1, r1.jac) << "stroke at " << k.x1 << ", " << k.y1;
        }
    }
    EXPECT_GT(on_curve, 200);
    EXPECT_GT(checked - on_curve, 50);  // strokes on the singular lines
}

}  // namespace
}  // namespace dplane
