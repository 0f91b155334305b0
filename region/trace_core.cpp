#include "region/trace_core.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace dplane {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int MAXN = 20;
// Nodes of the first sweep, per decade of w, and how many decades either
// side of the curve's own scale: every feature of the curve lies between
// two nodes close enough for the refinement to find it.
constexpr int NODES_PER_DECADE = 16;
constexpr int DECADES = 8;
// A point this far outside the rectangle (pixels) is off the screen.
constexpr double MARGIN = 2;
// Work enough for any sane curve; past it, what is not fine yet is left out
// rather than drawn coarse.
constexpr long MAX_EVALUATIONS = 400000;

int8_t sign_of(double v) {
    return static_cast<int8_t>((v > 0) - (v < 0));
}

// Q(jw) = R(x) + j w I(x) with x = w^2, each of R and I linear in K and T.
// For w > 1 the polynomials are evaluated in 1/x and scaled by the top
// power, which K and T (ratios of products of one R and one I) do not see.
class Curve {
  public:
    explicit Curve(const KtPoly& q) {
        const int n = std::clamp(q.n, 1, MAXN);
        de_ = n / 2;
        di_ = (n - 1) / 2;
        for (int i = 0; i <= n; ++i) {
            const double sg = (i / 2) % 2 == 0 ? 1.0 : -1.0;  // (jw)^i: +, +, -, -, ...
            auto& dst = i % 2 == 0 ? re_ : im_;
            const auto k = static_cast<std::size_t>(i / 2);
            const auto s = static_cast<std::size_t>(i);
            dst[0][k] = sg * q.K[s];
            dst[1][k] = sg * q.T[s];
            dst[2][k] = sg * q.c[s];
        }
    }

    CurveValue at(double w) const {
        std::array<double, 3> r{}, im{};
        if (w <= 1) {
            const double x = w * w;
            for (int p = 0; p < 3; ++p) {
                r[p] = horner_up(re_[p], de_, x);
                im[p] = horner_up(im_[p], di_, x);
            }
        } else {
            const double y = std::isinf(w) ? 0.0 : (1 / w) * (1 / w);
            for (int p = 0; p < 3; ++p) {
                r[p] = horner_down(re_[p], de_, y);
                im[p] = horner_down(im_[p], di_, y);
            }
        }
        // R_K K + R_T T = -R_0 and I_K K + I_T T = -I_0 by Cramer's rule.
        const double j = r[0] * im[1] - im[0] * r[1];
        CurveValue v;
        v.jac = sign_of(j);
        v.K = (r[1] * im[2] - im[1] * r[2]) / j;
        v.T = (im[0] * r[2] - r[0] * im[2]) / j;
        if (!std::isfinite(v.K) || !std::isfinite(v.T)) v.K = v.T = NaN;
        return v;
    }

  private:
    using Row = std::array<double, MAXN / 2 + 1>;
    // sum c[k] x^k
    static double horner_up(const Row& c, int top, double x) {
        double s = c[static_cast<std::size_t>(top)];
        for (int k = top - 1; k >= 0; --k) s = s * x + c[static_cast<std::size_t>(k)];
        return s;
    }
    // sum c[k] y^(top - k)
    static double horner_down(const Row& c, int top, double y) {
        double s = c[0];
        for (int k = 1; k <= top; ++k) s = s * y + c[static_cast<std::size_t>(k)];
        return s;
    }

    std::array<Row, 3> re_{}, im_{};  // K, T and free parts
    int de_ = 0, di_ = 0;
};

// The scale of w at which the curve's features lie: the geometric mean of the
// magnitudes the outer coefficients suggest, 1 when they say nothing.
double curve_scale(const KtPoly& q) {
    const int n = q.n;
    auto size = [&](int i) {
        const auto s = static_cast<std::size_t>(i);
        return std::fabs(q.K[s]) + std::fabs(q.T[s]) + std::fabs(q.c[s]);
    };
    int lo = 0, hi = n;
    while (lo < n && size(lo) == 0) ++lo;
    while (hi > lo && size(hi) == 0) --hi;
    if (hi <= lo) return 1;
    const double s = std::pow(size(lo) / size(hi), 1.0 / (hi - lo));
    return std::isfinite(s) && s > 0 ? std::clamp(s, 1e-30, 1e30) : 1.0;
}

// Viewport pixels of the rectangle from K, T and back, as the display maps
// its window.
struct PixelMap {
    double kmin, tmin, sx, sy, wmax, hmax;
    PixelMap(const KTWIN_t& w, const PlotRect& r)
        : kmin(w.Kmin),
          tmin(w.Tmin),
          sx((r.xr - r.xl) / (static_cast<double>(w.Kmax) - w.Kmin)),
          sy((r.yb - r.yt) / (static_cast<double>(w.Tmax) - w.Tmin)),
          wmax(r.xr - r.xl),
          hmax(r.yb - r.yt) {}
    double x(double K) const { return (K - kmin) * sx; }
    double y(double T) const { return hmax - (T - tmin) * sy; }
    double K(double x) const { return kmin + x / sx; }
    double T(double y) const { return tmin + (hmax - y) / sy; }
    bool inside(double x, double y) const { return x >= 0 && x <= wmax && y >= 0 && y <= hmax; }
};

struct Sample {
    double w = 0;
    CurveValue v;
    double x = NaN, y = NaN;  // viewport pixels
    bool finite() const { return std::isfinite(x) && std::isfinite(y); }
};

class Tracer {
  public:
    Tracer(const KtPoly& q, const KTWIN_t& win, const PlotRect& r) : curve_(q), px_(win, r) {}

    std::vector<TracePoint> run(double scale) {
        std::vector<double> nodes{0.0};
        for (int k = -DECADES * NODES_PER_DECADE; k <= DECADES * NODES_PER_DECADE; ++k)
            nodes.push_back(scale * std::pow(10.0, static_cast<double>(k) / NODES_PER_DECADE));
        nodes.push_back(INF);
        Sample a = sample(nodes[0]);
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            const Sample b = sample(nodes[i]);
            refine(a, b, 0);
            a = b;
        }
        return std::move(out_);
    }

  private:
    Sample sample(double w) {
        ++evaluations_;
        Sample s;
        s.w = w;
        s.v = curve_.at(w);
        s.x = px_.x(s.v.K);
        s.y = px_.y(s.v.T);
        return s;
    }

    bool off(const Sample& s) const {
        return !s.finite() || s.x < -MARGIN || s.x > px_.wmax + MARGIN || s.y < -MARGIN ||
               s.y > px_.hmax + MARGIN;
    }
    // Distance from the rectangle grown by the margin.
    double distance(const Sample& s) const {
        const double dx = std::max({-MARGIN - s.x, 0.0, s.x - (px_.wmax + MARGIN)});
        const double dy = std::max({-MARGIN - s.y, 0.0, s.y - (px_.hmax + MARGIN)});
        return std::hypot(dx, dy);
    }
    static double apart(const Sample& a, const Sample& b) {
        return std::hypot(a.x - b.x, a.y - b.y);
    }

    static double middle(double a, double b) { return std::isinf(b) ? 2 * a : a + (b - a) / 2; }

    void lift() { pen_down_ = false; }
    void join(const Sample& a, const Sample& b) {
        if (!pen_down_) out_.push_back({a.w, a.v.K, a.v.T, true, a.v.jac});
        out_.push_back({b.w, b.v.K, b.v.T, false, b.v.jac});
        pen_down_ = true;
    }

    void refine(const Sample& a, const Sample& b, int depth) {
        const bool both = a.finite() && b.finite();
        const bool same_side = a.v.jac * b.v.jac >= 0;
        if (both && same_side && apart(a, b) <= 1) {
            if (off(a) && off(b))
                lift();
            else
                join(a, b);
            return;
        }
        if (!a.finite() && !b.finite()) return lift();  // nothing defined to follow
        const double wm = middle(a.w, b.w);
        if (!(wm > a.w && wm < b.w) || evaluations_ >= MAX_EVALUATIONS) return lift();
        const Sample m = sample(wm);
        // Far off the screen and short against that distance: the curve
        // between cannot reach the screen.
        if (both && same_side && m.finite() && off(a) && off(b) && off(m)) {
            const double d = std::min({distance(a), distance(b), distance(m)});
            if (std::max(apart(a, m), apart(m, b)) <= 2 * d) return lift();
        }
        refine(a, m, depth + 1);
        refine(m, b, depth + 1);
    }

    Curve curve_;
    PixelMap px_;
    std::vector<TracePoint> out_;
    bool pen_down_ = false;
    long evaluations_ = 0;
};

bool window_usable(const KTWIN_t& w) {
    const double dk = static_cast<double>(w.Kmax) - w.Kmin,
                 dt = static_cast<double>(w.Tmax) - w.Tmin;
    return std::isfinite(dk) && std::isfinite(dt) && dk > 0 && dt > 0;
}

}  // namespace

CurveValue boundary_at(const CHPOLY_t& q, int n, double w) {
    return Curve(kt_poly(q, std::clamp(n, 1, MAXN))).at(w);
}

CurveValue boundary_at(const KtPoly& q, double w) {
    return Curve(q).at(w);
}

std::vector<TracePoint> trace_boundary(const CHPOLY_t& q, int n, const KTWIN_t& w,
                                       const PlotRect& r) {
    if (n < 1 || n > MAXN) return {};
    return trace_boundary(kt_poly(q, n), w, r);
}

std::vector<TracePoint> trace_boundary(const KtPoly& q, const KTWIN_t& w, const PlotRect& r) {
    if (q.n < 1 || q.n > MAXN || !window_usable(w) || r.xr <= r.xl || r.yb <= r.yt) return {};
    return Tracer(q, w, r).run(curve_scale(q));
}

std::vector<PenStep> trace_steps(const std::vector<TracePoint>& t) {
    std::vector<PenStep> steps;
    steps.reserve(t.size());
    for (const TracePoint& p : t) steps.push_back({p.move, p.K, p.T});
    return steps;
}

namespace {

double coefficient(const CHPOLY_t& q, int i, double K, double T) {
    return static_cast<double>(q.QK(i)) * K + static_cast<double>(q.QT(i)) * T +
           static_cast<double>(q.Q0(i));
}

// Along the boundary: a stroke each `spacing` pixels of its length on the
// screen, normal to the curve.
void curve_strokes(const std::vector<TracePoint>& t, const PixelMap& px, double spacing,
                   double length, std::vector<Stroke>& out) {
    double carry = spacing / 2;  // the length walked since the last stroke
    for (std::size_t i = 1; i < t.size(); ++i) {
        if (t[i].move) continue;
        const double x1 = px.x(t[i - 1].K), y1 = px.y(t[i - 1].T);
        const double x2 = px.x(t[i].K), y2 = px.y(t[i].T);
        const double len = std::hypot(x2 - x1, y2 - y1);
        if (!(len > 0) || !std::isfinite(len)) continue;
        if (!px.inside(x1, y1) && !px.inside(x2, y2)) continue;
        const int8_t jac = t[i - 1].jac != 0 ? t[i - 1].jac : t[i].jac;
        // The left of the direction of travel with T up is (ty, -tx) on the
        // screen, whose y runs down.
        const double tx = (x2 - x1) / len, ty = (y2 - y1) / len;
        const double nx = jac * ty, ny = -jac * tx;
        double at = spacing - carry;
        for (; at <= len; at += spacing) {
            const double x = x1 + tx * at, y = y1 + ty * at;
            if (jac != 0 && px.inside(x, y))
                out.push_back({x, y, x + nx * length, y + ny * length});
        }
        carry = len - (at - spacing);
    }
}

// Along the singular line of row `row` (0 or n): the root that crosses it
// is -c0/c1 at w = 0 and -c(n-1)/c(n) at infinity, so the side where the
// line's coefficient has the sign of its neighbour's is the side that root is
// in the left half-plane.
void line_strokes(const SingularLine& l, const CHPOLY_t& q, int n, const PixelMap& px,
                  double spacing, double length, std::vector<Stroke>& out) {
    const int row = l.row, next = row == 0 ? 1 : n - 1;
    const double x1 = px.x(l.K1), y1 = px.y(l.T1), x2 = px.x(l.K2), y2 = px.y(l.T2);
    const double len = std::hypot(x2 - x1, y2 - y1);
    if (!(len > 0) || !std::isfinite(len)) return;
    // The gradient of the line's coefficient in screen pixels.
    double gx = static_cast<double>(q.QK(row)) / px.sx,
           gy = -static_cast<double>(q.QT(row)) / px.sy;
    const double g = std::hypot(gx, gy);
    if (!(g > 0) || !std::isfinite(g)) return;
    gx /= g;
    gy /= g;
    const double tx = (x2 - x1) / len, ty = (y2 - y1) / len;
    // Only the part on the screen is walked, so that a line from far off
    // costs no more than one across it.
    double from = 0, to = len;
    const auto clip = [&](double p, double v, double lo, double hi) {
        if (p == 0) return v >= lo && v <= hi;
        double a = (lo - v) / p, b = (hi - v) / p;
        if (a > b) std::swap(a, b);
        from = std::max(from, a);
        to = std::min(to, b);
        return from <= to;
    };
    if (!clip(tx, x1, 0, px.wmax) || !clip(ty, y1, 0, px.hmax)) return;
    for (double at = std::ceil(from / spacing) * spacing + spacing / 2; at <= to; at += spacing) {
        const double x = x1 + tx * at, y = y1 + ty * at;
        const int s = sign_of(coefficient(q, next, px.K(x), px.T(y)));
        if (s == 0 || !px.inside(x, y)) continue;
        out.push_back({x, y, x + s * gx * length, y + s * gy * length});
    }
}

}  // namespace

std::vector<Stroke> hatch_strokes(const std::vector<TracePoint>& t, const CHPOLY_t& q, int n,
                                  const KTWIN_t& w, const PlotRect& r, double spacing,
                                  double length) {
    std::vector<Stroke> out;
    if (n < 1 || n > MAXN || !window_usable(w) || r.xr <= r.xl || r.yb <= r.yt || !(spacing > 0))
        return out;
    const PixelMap px(w, r);
    curve_strokes(t, px, spacing, length, out);
    for (const SingularLine& l : singular_lines(q, n, w))
        if (l.row == 0 || l.row == n) line_strokes(l, q, n, px, spacing, length, out);
    return out;
}

}  // namespace dplane
