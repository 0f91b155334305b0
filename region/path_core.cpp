#include "region/path_core.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/format.hpp"
#include "model/ktform.hpp"

namespace dplane {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// A point this little outside the window (in pixels) still counts as on it,
// so that a line along an edge is not lost to rounding.
constexpr double EDGE = 1e-6;

// F9 steps on by at least this many pixels along the traced curve.
constexpr double STEP = 8;

int point_count(std::span<const TracePoint> t) {
    return static_cast<int>(t.size());
}

// The window in pixel units from its top-left corner: u to the right, v down.
struct Frame {
    double kmin, tmax, dk, dt, umax, vmax;
    double u(double K) const { return (K - kmin) / dk; }
    double v(double T) const { return (tmax - T) / dt; }
};

std::optional<Frame> frame_of(const KTWIN_t& w, const PLOTST_t& p) {
    const double dk = p.dK, dt = p.dT;
    if (!(std::isfinite(dk) && dk > 0 && std::isfinite(dt) && dt > 0)) return std::nullopt;
    Frame f{w.Kmin, w.Tmax, dk, dt, 0, 0};
    f.umax = (double(w.Kmax) - w.Kmin) / dk;
    f.vmax = (double(w.Tmax) - w.Tmin) / dt;
    if (!(std::isfinite(f.umax) && std::isfinite(f.vmax))) return std::nullopt;
    return f;
}

bool inside(const KTWIN_t& w, double K, double T) {
    return K >= w.Kmin && K <= w.Kmax && T >= w.Tmin && T <= w.Tmax;
}

// The part t0 .. t1 of the line x0 + t dx that keeps x within lo .. hi.
bool clip_axis(double x0, double dx, double lo, double hi, double& t0, double& t1) {
    if (dx == 0) return x0 >= lo && x0 <= hi;
    double a = (lo - x0) / dx, b = (hi - x0) / dx;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
}

struct Candidate {
    Real K = 0, T = 0;
    double w = 0;
    double dist2 = INF;
};

// The point of row r of CHPOLY (QK K + QT T + Q0 = 0) on the screen nearest
// to the pixel (uc, vc).
std::optional<Candidate> line_point(const State& s, const Frame& f, int r, double uc, double vc) {
    const double qk = s.CHPOLY.QK(r), qt = s.CHPOLY.QT(r), q0 = s.CHPOLY.Q0(r);
    if (qk == 0 && qt == 0) return std::nullopt;
    // a u + b v + c = 0 in pixels, scaled so that the larger of a, b is 1.
    double a = qk * f.dk, b = -qt * f.dt, c = qk * f.kmin + qt * f.tmax + q0;
    const double big = std::max(std::fabs(a), std::fabs(b));
    if (!(big > 0) || !std::isfinite(big) || !std::isfinite(c)) return std::nullopt;
    a /= big;
    b /= big;
    c /= big;
    const double n2 = a * a + b * b;
    const double d = (a * uc + b * vc + c) / n2;
    const double fu = uc - d * a, fv = vc - d * b;  // the foot of the perpendicular
    if (!std::isfinite(fu) || !std::isfinite(fv)) return std::nullopt;
    double t0 = -INF, t1 = INF;
    if (!clip_axis(fu, -b, -EDGE, f.umax + EDGE, t0, t1) ||
        !clip_axis(fv, a, -EDGE, f.vmax + EDGE, t0, t1))
        return std::nullopt;
    const double t = std::clamp(0.0, t0, t1);
    const double u = fu - t * b, v = fv + t * a;
    double K = f.kmin + u * f.dk, T = f.tmax - v * f.dt;
    // Back onto the line through the coordinate that the other one fixes
    // best, so that a line K = b (or T = b) gives b itself.
    if (std::fabs(b) >= std::fabs(a))
        T = (-q0 - qk * K) / qt;
    else
        K = (-q0 - qt * T) / qk;
    const KTWIN_t& w = s.KTWIN;
    K = std::clamp(K, double(w.Kmin), double(w.Kmax));
    T = std::clamp(T, double(w.Tmin), double(w.Tmax));
    if (!std::isfinite(K) || !std::isfinite(T)) return std::nullopt;
    Candidate cand;
    cand.K = positive_zero(static_cast<Real>(K));
    cand.T = positive_zero(static_cast<Real>(T));
    const double du = f.u(cand.K) - uc, dv = f.v(cand.T) - vc;
    cand.dist2 = du * du + dv * dv;
    return cand;
}

// Place `place` of the walk, when it is on the screen.
std::optional<Candidate> candidate(const State& s, std::span<const TracePoint> t, const Frame& f,
                                   int place, double uc, double vc) {
    const BNDTAB_t& b = s.BNDTAB;
    const int L = point_count(t);
    if (place == 0) {
        auto c = line_point(s, f, 0, uc, vc);
        if (c) c->w = 0;
        return c;
    }
    if (place == L + 1) {
        if (b.n < 1 || b.n > 20) return std::nullopt;
        auto c = line_point(s, f, b.n, uc, vc);
        if (c) c->w = INF;
        return c;
    }
    const TracePoint& v = t[static_cast<std::size_t>(place - 1)];
    const auto K = static_cast<Real>(v.K), T = static_cast<Real>(v.T);
    const double w = v.w;
    if (!std::isfinite(K) || !std::isfinite(T) || std::isnan(w)) return std::nullopt;
    if (!inside(s.KTWIN, K, T)) return std::nullopt;
    Candidate c{K, T, w, 0};
    const double du = f.u(K) - uc, dv = f.v(T) - vc;
    c.dist2 = du * du + dv * dv;
    return c;
}

CurvePick pick_of(int place, const Candidate& c) {
    return {place, c.K, c.T, c.w};
}

}  // namespace

std::optional<CurvePick> nearest_pick(const State& s, const PLOTST_t& p,
                                      std::span<const TracePoint> trace, Real K, Real T) {
    const auto f = frame_of(s.KTWIN, p);
    if (!f) return std::nullopt;
    const double uc = f->u(K), vc = f->v(T);
    if (!std::isfinite(uc) || !std::isfinite(vc)) return std::nullopt;
    std::optional<CurvePick> best;
    double best_d = INF;
    for (int place = 0; place <= point_count(trace) + 1; ++place) {
        const auto c = candidate(s, trace, *f, place, uc, vc);
        if (c && (!best || c->dist2 < best_d)) {
            best = pick_of(place, *c);
            best_d = c->dist2;
        }
    }
    return best;
}

std::optional<CurvePick> next_pick(const State& s, const PLOTST_t& p,
                                   std::span<const TracePoint> trace, int place, Real K, Real T) {
    const auto f = frame_of(s.KTWIN, p);
    if (!f) return std::nullopt;
    double uc = f->u(K), vc = f->v(T);
    if (!std::isfinite(uc) || !std::isfinite(vc)) uc = vc = 0;
    const int L = point_count(trace), places = L + 2;
    place = std::clamp(place, 0, places - 1);
    // Along the curve a step goes a few pixels on, or to the start of the
    // next branch; the singular lines are places of their own.
    const auto far_enough = [&](int at, const Candidate& c) {
        if (at == 0 || at == L + 1 || trace[static_cast<std::size_t>(at - 1)].move) return true;
        return c.dist2 >= STEP * STEP;
    };
    for (bool strict : {true, false})
        for (int k = 1; k <= places; ++k) {
            const int at = (place + k) % places;
            const auto c = candidate(s, trace, *f, at, uc, vc);
            if (c && (!strict || far_enough(at, *c))) return pick_of(at, *c);
        }
    return std::nullopt;
}

std::string frequency_text(double w) {
    if (std::isnan(w)) return std::string(13, ' ');
    if (std::isinf(w)) return "бесконечность";
    return fmt::G(w, 13, 7);
}

std::vector<PenStep> path_steps(std::span<const KTPoint> points, const KTWIN_t& w) {
    std::vector<PenStep> steps;
    const auto finite = [](const KTPoint& q) { return std::isfinite(q.K) && std::isfinite(q.T); };
    if (points.size() == 1) {
        const KTPoint& q = points[0];
        if (finite(q) && inside(w, q.K, q.T)) {
            steps.push_back({true, q.K, q.T});
            steps.push_back({false, q.K, q.T});
        }
        return steps;
    }
    bool pen_at_end = false;  // the pen stands at the previous segment's drawn end
    for (std::size_t i = 1; i < points.size(); ++i) {
        const KTPoint &a = points[i - 1], &b = points[i];
        if (!finite(a) || !finite(b)) {
            pen_at_end = false;
            continue;
        }
        const double dk = double(b.K) - a.K, dt = double(b.T) - a.T;
        double t0 = 0, t1 = 1;
        if (!clip_axis(a.K, dk, w.Kmin, w.Kmax, t0, t1) ||
            !clip_axis(a.T, dt, w.Tmin, w.Tmax, t0, t1)) {
            pen_at_end = false;
            continue;
        }
        if (!pen_at_end || t0 > 0) steps.push_back({true, a.K + t0 * dk, a.T + t0 * dt});
        steps.push_back({false, a.K + t1 * dk, a.T + t1 * dt});
        pen_at_end = t1 >= 1;
    }
    return steps;
}

bool pixel_of(const PLOTST_t& p, const KTWIN_t& w, const PlotRect& r, Real K, Real T, int& x,
              int& y) {
    if (!std::isfinite(K) || !std::isfinite(T) || !inside(w, K, T)) return false;
    PLOTST_t q = p;
    q.K = K;
    q.T = T;
    cursor_from_kt(q, w, r);
    x = static_cast<int>(q.x);
    y = static_cast<int>(q.y);
    return true;
}

}  // namespace dplane
