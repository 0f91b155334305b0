#include "region/plot_core.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "numeric/poly.hpp"

namespace dplane {

namespace {

constexpr double REAL_MAX = std::numeric_limits<Real>::max();
// The narrowest span a widened window gets: its per-pixel step stays a
// normal float for any rectangle of up to 10^4 pixels.
constexpr double MIN_SPAN = 1e-30;

bool finite(Real v) {
    return std::isfinite(v);
}

// A double as a Real; beyond the float range, an infinity of its sign.
Real to_real(double v) {
    constexpr Real inf = std::numeric_limits<Real>::infinity();
    if (v > REAL_MAX) return inf;
    if (v < -REAL_MAX) return -inf;
    return static_cast<Real>(v);
}

// The number of boundary points the table holds, 0 .. MAXPTS.
int point_count(const BNDTAB_t& b) {
    return std::clamp(b.NPTS1 - 1, 0, MAXPTS);
}

bool open_span(Real lo, Real hi) {
    if (!finite(lo) || !finite(hi) || lo == hi) return false;
    Real span = hi - lo;
    return finite(span) && std::fabs(double(span)) >= MIN_SPAN;
}

// One axis of widen_window. The span is worked out in double and brought
// inside the float range, so that neither end nor their difference
// overflows.
void widen_axis(Real& hi, Real& lo) {
    if (open_span(lo, hi)) return;
    if (!finite(lo) && !finite(hi)) {
        lo = -1;
        hi = 1;
        return;
    }
    double h = finite(hi) ? hi : lo, l = finite(lo) ? lo : hi;
    if (h - l > REAL_MAX) {  // both finite, too far apart: halve about the centre
        double c = 0.5 * (h + l), half = 0.49 * REAL_MAX;
        lo = static_cast<Real>(c - half);
        hi = static_cast<Real>(c + half);
        return;
    }
    double v = h;  // a box of zero width (or one too narrow to scale)
    double d = 0.01 * std::fabs(v);
    if (2 * d < MIN_SPAN) d = 1;  // a value this close to 0 is taken as 0
    double top = v + d, bottom = v - d;
    if (top > REAL_MAX) {
        top = REAL_MAX;
        bottom = top - 2 * d;
    } else if (bottom < -REAL_MAX) {
        bottom = -REAL_MAX;
        top = bottom + 2 * d;
    }
    hi = static_cast<Real>(top);
    lo = static_cast<Real>(bottom);
}

struct Pixel {
    int x, y;
};

Pixel middle(const PlotRect& r) {
    return {r.xl + (r.xr - r.xl) / 2, r.yt + (r.yb - r.yt) / 2};
}

// The nearest whole pixel to v within lo .. hi; a non-finite v is mid.
int nearest_pixel(double v, int lo, int hi, int mid) {
    if (!std::isfinite(v)) return mid;
    return static_cast<int>(std::lround(std::clamp(v, double(lo), double(hi))));
}

bool in_stabpt(const STABPT_t& st, Real K, Real T) {
    int n = std::clamp(st.N, 0, MAXSTAB);
    for (int i = 1; i <= n; ++i)
        if (st.K(i) == K && st.T(i) == T) return true;
    return false;
}

}  // namespace

void bounding_window(const BNDTAB_t& b, KTWIN_t& w) {
    bool any = false;
    for (int i = 1; i <= point_count(b); ++i) {
        Real K = b.K(i), T = b.T(i);
        if (!finite(K) || !finite(T)) continue;
        if (!any) {
            w.Kmax = w.Kmin = K;
            w.Tmax = w.Tmin = T;
            any = true;
            continue;
        }
        w.Kmax = std::max(w.Kmax, K);
        w.Kmin = std::min(w.Kmin, K);
        w.Tmax = std::max(w.Tmax, T);
        w.Tmin = std::min(w.Tmin, T);
    }
    if (!any) {
        w.Kmax = w.Tmax = 1;
        w.Kmin = w.Tmin = -1;
    }
    widen_window(w);
}

void widen_window(KTWIN_t& w) {
    if (w.Kmax < w.Kmin) std::swap(w.Kmax, w.Kmin);
    if (w.Tmax < w.Tmin) std::swap(w.Tmax, w.Tmin);
    widen_axis(w.Kmax, w.Kmin);
    widen_axis(w.Tmax, w.Tmin);
}

void set_scale(PLOTST_t& p, const KTWIN_t& w, const PlotRect& r) {
    p.dK = (w.Kmax - w.Kmin) / static_cast<Real>(std::max(1, r.xr - r.xl));
    p.dT = (w.Tmax - w.Tmin) / static_cast<Real>(std::max(1, r.yb - r.yt));
}

void cursor_to_middle(PLOTST_t& p, const KTWIN_t& w, const PlotRect& r) {
    Pixel m = middle(r);
    p.x = static_cast<Real>(m.x);
    p.y = static_cast<Real>(m.y);
    p.K = positive_zero(w.Kmin + static_cast<Real>(r.xr - r.xl) * p.dK / 2);
    p.T = positive_zero(w.Tmax - static_cast<Real>(r.yb - r.yt) * p.dT / 2);
}

void cursor_from_kt(PLOTST_t& p, const KTWIN_t& w, const PlotRect& r) {
    Pixel m = middle(r);
    double x = r.xl + (double(p.K) - double(w.Kmin)) / double(p.dK);
    double y = r.yt + (double(w.Tmax) - double(p.T)) / double(p.dT);
    p.x = static_cast<Real>(nearest_pixel(x, r.xl, r.xr, m.x));
    p.y = static_cast<Real>(nearest_pixel(y, r.yt, r.yb, m.y));
}

void move_cursor(PLOTST_t& p, const KTWIN_t& w, const PlotRect& r, int dx, int dy) {
    Pixel m = middle(r);
    long long x = static_cast<long long>(nearest_pixel(p.x, r.xl, r.xr, m.x)) + dx;
    long long y = static_cast<long long>(nearest_pixel(p.y, r.yt, r.yb, m.y)) + dy;
    if (x > r.xr) x = r.xl;
    if (x < r.xl) x = r.xr;
    if (y > r.yb) y = r.yt;
    if (y < r.yt) y = r.yb;
    p.x = static_cast<Real>(x);
    p.y = static_cast<Real>(y);
    p.K = positive_zero(static_cast<Real>(x - r.xl) * p.dK + w.Kmin);
    p.T = positive_zero(w.Tmax - static_cast<Real>(y - r.yt) * p.dT);
}

std::vector<SingularLine> singular_lines(const CHPOLY_t& q, int n, const KTWIN_t& w) {
    std::vector<SingularLine> lines;
    if (n < 0) return lines;
    n = std::min(n, 20);
    auto add = [&](int i) {
        double qk = q.QK(i), qt = q.QT(i), q0 = q.Q0(i);
        if (qk == 0 && qt == 0) return;  // the row does not involve K or T
        SingularLine l;
        l.row = i;
        if (qt != 0) {
            l.K1 = w.Kmax;
            l.T1 = (-q0 - qk * w.Kmax) / qt;
            l.K2 = w.Kmin;
            l.T2 = (-q0 - qk * w.Kmin) / qt;
        } else {
            l.K1 = (-q0 - qt * w.Tmax) / qk;
            l.T1 = w.Tmax;
            l.K2 = (-q0 - qt * w.Tmin) / qk;
            l.T2 = w.Tmin;
        }
        if (std::isfinite(l.K1) && std::isfinite(l.T1) && std::isfinite(l.K2) &&
            std::isfinite(l.T2))
            lines.push_back(l);
    };
    add(0);
    if (n == 0) return lines;
    // A middle row whose three parts share the sign of an all-non-positive
    // (or else all-non-negative) free row cannot vanish where it matters.
    bool F = q.QK(0) <= 0 && q.QT(0) <= 0 && q.Q0(0) <= 0;
    for (int i = 1; i < n; ++i) {
        Real qk = q.QK(i), qt = q.QT(i), q0 = q.Q0(i);
        bool passed = F ? (qk <= 0 && qt <= 0 && q0 <= 0) : (qk >= 0 && qt >= 0 && q0 >= 0);
        if (!passed) add(i);
    }
    add(n);
    return lines;
}

bool point_stable(const KTCOEF_t& c, int n, int m, Real K, Real T) {
    constexpr int MAXN = 20;
    if (n < 0) return false;
    n = std::min(n, MAXN);
    std::array<double, MAXN + 1> q{};
    for (int i = 0; i <= n; ++i) {
        double v = double(c.D(i)) * K + double(c.E(i)) * T + double(c.F(i));
        if (i <= m) v += double(c.B(i)) * K + double(c.C(i)) * T + double(c.A(i));
        if (!std::isfinite(v)) return false;
        q[static_cast<std::size_t>(i)] = v;
    }
    int d = n;
    while (d > 0 && q[static_cast<std::size_t>(d)] == 0) --d;
    if (d == 0) return q[0] != 0;
    // Slots the root finder leaves unfilled read as roots at 0: not stable.
    std::array<double, MAXN + 1> wk{};
    std::array<double, MAXN> re{}, im{};
    int err = 0;
    POLRT(q.data(), wk.data(), d, re.data(), im.data(), err);
    for (int i = 0; i < d; ++i)
        if (!(re[static_cast<std::size_t>(i)] < 0)) return false;
    return true;
}

void note_stable(STABPT_t& st, Real K, Real T, Real eta) {
    st.N = std::clamp(st.N, 0, MAXSTAB);
    if (st.N >= MAXSTAB) return;
    ++st.N;
    st.K(st.N) = K;
    st.T(st.N) = T;
    st.ETA(st.N) = eta;
}

bool first_test_point(const BNDTAB_t& b, const SINGINF_t& si, Real& K, Real& T) {
    int L = point_count(b);
    if (L < 1) return false;
    Real KL = b.K(L), TL = b.T(L);
    switch (si.kind) {
        case 1:
            K = KL;
            T = (TL + si.b) * 0.5f;
            return true;
        case 2:
            T = TL;
            K = (KL + si.b) * 0.5f;
            return true;
        case 3: {
            // Half-way along the perpendicular from the last point to the line.
            double a = si.a, bb = si.b, Kf = KL;
            if (a != 0) {
                double phi = std::atan(a);
                double p = phi > 0 ? std::tan(phi - std::numbers::pi / 2)
                                   : std::tan(phi + std::numbers::pi / 2);
                double foot = ((double(TL) - double(KL) * p) - bb) / (a - p);
                // A level line's perpendicular is vertical: its foot is straight
                // below or above the point, which Kf = K(L) already says.
                if (std::isfinite(foot)) Kf = foot;
            }
            K = to_real((KL + Kf) * 0.5);
            T = to_real((TL + a * Kf + bb) * 0.5);
            return true;
        }
        default:
            return false;
    }
}

int8_t stable_side(const SINGINF_t& si, Real Ks, Real Ts, bool stable) {
    bool other = false;
    switch (si.kind) {
        case 1:
            other = (stable && si.b < Ts) || (!stable && si.b > Ts);
            break;
        case 2:
            other = (stable && si.b > Ks) || (!stable && si.b < Ks);
            break;
        case 3: {
            Real line = si.a * Ks + si.b;
            other = (stable && Ts > line) || (!stable && Ts < line);
            break;
        }
        default:
            break;
    }
    return other ? 0 : 1;
}

bool plot_entry(State& s) {
    bool kept = s.PLOTFL.w(1) == 1 && s.PLOTFL.w(2) == 1;
    if (!kept) {
        bounding_window(s.BNDTAB, s.KTWIN);
        s.PLOT.STABPT.N = 0;
        s.PLOT.filled = false;
        s.PLOTFL.w(2) = 0;
    } else {
        widen_window(s.KTWIN);  // an open window stays as it is
    }
    Real K = 0, T = 0;
    if (!first_test_point(s.BNDTAB, s.SINGINF, K, T)) {
        s.SINGINF.side = 1;
        return kept;
    }
    bool stable = point_stable(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, K, T);
    if (stable && !(kept && in_stabpt(s.PLOT.STABPT, K, T))) note_stable(s.PLOT.STABPT, K, T);
    s.PLOT.stable = stable;
    s.SINGINF.side = stable_side(s.SINGINF, K, T, stable);
    return kept;
}

}  // namespace dplane
