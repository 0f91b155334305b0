#include "region/minimise.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <tuple>

namespace dplane::opt {

namespace {

// The single-precision smallest accuracy, as the form and the polyhedron
// compare it.
constexpr double EPS_MIN = static_cast<double>(1.192e-7f);
constexpr double PARABOLA_MIN = 1.192e-7;
constexpr double STEP_MIN = 0.1, STEP_MAX = 5.0;
// The coefficients of the polyhedron's moves, and the scans in a row with
// the same worst vertex after which another vertex is moved instead.
constexpr double REFLECT = 1.0, CONTRACT = 0.5, EXPAND = 2.0, SHRINK = 0.5;
constexpr int STALL_SCANS = 5;

// One evaluation with the stop test: false when the user stopped the run.
struct Calls {
    const Objective& f;
    int32_t stop_value;
    long long count = 0;
    // The objective gets stop_value in stop and asks for a halt by changing it. v and count are
    // updated even then, so a caller can still use the last value.
    bool call(const Vec& X, double& v) {
        int32_t stop = stop_value;
        v = f(X, stop);
        ++count;
        return stop == stop_value;
    }
};

void tell(const Accepted& accepted, const Vec& X, double F) {
    if (accepted) accepted(X, F);
}

// a x + b y.
Vec affine(double a, const Vec& x, double b, const Vec& y) {
    Vec r(x.size());
    for (std::size_t j = 0; j < x.size(); ++j) r[j] = a * x[j] + b * y[j];
    return r;
}

// The vertex of the parabola through (a, fa), (b, fb), (c, fc), when it is
// a minimum, as a step between STEP_MIN and STEP_MAX long.
std::optional<double> parabola_step(double a, double b, double c, double fa, double fb, double fc) {
    const double D = (b - c) * fa + (c - a) * fb + (a - b) * fc;
    if (!(std::fabs(D) >= PARABOLA_MIN && D / ((a - b) * (b - c) * (c - a)) < 0)) return {};
    const double s = 0.5 * ((b * b - c * c) * fa + (c * c - a * a) * fb + (a * a - b * b) * fc) / D;
    if (s == 0) return STEP_MIN;
    if (std::fabs(s) < STEP_MIN) return std::copysign(STEP_MIN, s);
    if (std::fabs(s) > STEP_MAX || !std::isfinite(s)) return std::copysign(STEP_MAX, s);
    return s;
}

// The step along axis i from X, whose value there is fa: a parabola through
// three values, the triple moved by h towards its lower end while it has no
// minimum, up to a position of STEP_MAX. The first two points stand at
// positions 1 and 2 though they are taken at h and 2h.
std::optional<EndCode> axis_step(Calls& calls, const Vec& X, std::size_t i, double h, int32_t N,
                                 double fa, double& step) {
    Vec P = X;
    double fb = 0, fc = 0, a = 0, b = 1.0, c = 2.0;
    P[i] = X[i] + h;
    if (!calls.call(P, fb)) return EndCode::Stopped;
    P[i] += h;
    if (!calls.call(P, fc)) return EndCode::Stopped;
    for (;;) {
        if (calls.count > N) return EndCode::Budget;
        if (const std::optional<double> s = parabola_step(a, b, c, fa, fb, fc)) {
            step = *s;
            return {};
        }
        const bool down = fa < fc;
        if (down ? !(a > -STEP_MAX) : !(c < STEP_MAX)) {
            step = down ? -STEP_MAX : STEP_MAX;
            return {};
        }
        if (down)
            std::tie(c, fc, b, fb, a) = std::tuple(b, fb, a, fa, a - h);
        else
            std::tie(a, fa, b, fb, c) = std::tuple(b, fb, c, fc, c + h);
        P[i] = X[i] + (down ? a : c);
        if (!calls.call(P, down ? fa : fc)) return EndCode::Stopped;
    }
}

struct Vertex {
    Vec x;
    double f = 0;
};
using Polyhedron = std::vector<Vertex>;

// X and X moved along each axis by its step, evaluated in order; none when
// the user stopped it.
std::optional<Polyhedron> start_polyhedron(Calls& calls, const Vec& X, const Vec& step) {
    Polyhedron p(X.size() + 1, Vertex{X});
    for (std::size_t k = 1; k < p.size(); ++k) p[k].x[k - 1] += step[k - 1];
    for (Vertex& v : p)
        if (!calls.call(v.x, v.f)) return std::nullopt;
    return p;
}

// The worst vertex and the best as one pass finds them: one that raises the
// worst is not taken as the best.
struct Scan {
    std::size_t worst = 0, best = 0;
    double Fw = 0, F = 0;
};

Scan scan(const Polyhedron& p) {
    Scan s{0, 0, p[0].f, p[0].f};
    for (std::size_t k = 1; k < p.size(); ++k) {
        if (p[k].f > s.Fw)
            std::tie(s.worst, s.Fw) = std::tuple(k, p[k].f);
        else if (p[k].f < s.F)
            std::tie(s.best, s.F) = std::tuple(k, p[k].f);
    }
    return s;
}

// The worst vertex reflected through the centroid of the others, and
// expanded when that beats the best; else, unless it beats another vertex,
// contracted towards the centroid, and when even that is worse than the
// worst, every vertex shrunk towards the best. False when the user stopped.
bool simplex_step(Calls& calls, Polyhedron& p, const Scan& s) {
    const std::size_t w = s.worst;
    Vec C(p[0].x.size(), 0.0);
    for (std::size_t k = 0; k < p.size(); ++k)
        if (k != w)
            for (std::size_t j = 0; j < C.size(); ++j) C[j] += p[k].x[j];
    for (double& cj : C) cj /= static_cast<double>(C.size());

    Vertex r{affine(1 + REFLECT, C, -REFLECT, p[w].x)};
    if (!calls.call(r.x, r.f)) return false;
    if (r.f < s.F) {
        Vertex e{affine(1 + EXPAND, r.x, -EXPAND, C)};
        if (!calls.call(e.x, e.f)) return false;
        p[w] = e.f < r.f ? e : r;
        return true;
    }
    for (std::size_t k = 0; k < p.size(); ++k)
        if (k != w && r.f < p[k].f) {
            p[w] = r;
            return true;
        }
    if (r.f <= s.Fw) p[w].x = r.x;  // its stored value stays as it was
    Vertex c{affine(CONTRACT, p[w].x, 1 - CONTRACT, C)};
    if (!calls.call(c.x, c.f)) return false;
    if (!(c.f > s.Fw)) {
        p[w] = c;
        return true;
    }
    for (Vertex& v : p)
        for (std::size_t j = 0; j < C.size(); ++j) v.x[j] = SHRINK * (p[s.best].x[j] + v.x[j]);
    for (Vertex& v : p)
        if (!calls.call(v.x, v.f)) return false;
    return true;
}

double spread(const Polyhedron& p) {
    double mean = 0, sq = 0;
    for (const Vertex& v : p) mean += v.f;
    mean /= static_cast<double>(p.size());
    for (const Vertex& v : p) sq += (v.f - mean) * (v.f - mean);
    return std::sqrt(sq / static_cast<double>(p.size()));
}

// Simplex steps until the spread of the values falls below eps, the budget
// is used or the user stops the run. held is the best the polyhedron has
// had, from the start's value on: the first of its lowest vertices,
// whenever that is lower still.
EndCode iterate(Calls& calls, Polyhedron& p, double eps, int32_t N, Vertex& held,
                const Accepted& accepted) {
    auto hold = [&] {
        const Vertex& low = *std::min_element(
            p.begin(), p.end(), [](const Vertex& u, const Vertex& v) { return u.f < v.f; });
        if (!(low.f < held.f)) return;
        held = low;
        tell(accepted, held.x, held.f);
    };
    hold();
    std::size_t prev_worst = p.size();
    int stall = 0;
    std::optional<double> sigma;  // of the step before
    for (;;) {
        Scan s = scan(p);
        stall = s.worst == prev_worst ? stall + 1 : 0;
        prev_worst = s.worst;
        if (stall == STALL_SCANS) {
            s.worst = s.worst == 0 ? 1 : 0;
            s.Fw = p[s.worst].f;
        }
        if (sigma && *sigma < eps) return EndCode::Normal;
        if (calls.count >= N) return EndCode::Budget;
        if (!simplex_step(calls, p, s)) return EndCode::Stopped;
        hold();
        sigma = spread(p);
    }
}

}  // namespace

std::string_view end_message(EndCode code) {
    // The "p" in "пpеpвана", "пpи" and "итеpаций" is a Latin letter, as
    // the rows have always had it.
    switch (code) {
        case EndCode::Stopped:
            return "          Оптимизация пpеpвана пользователем.           ";
        case EndCode::Budget:
            return " Сходимость не достигнута пpи заданном кол-ве итеpаций. ";
        case EndCode::Normal:
            break;
    }
    return {};
}

EndCode CDESC(Vec& X, double& F, double eps, const Objective& f, int32_t N,
              const Accepted& accepted) {
    const auto n = X.size();
    Calls calls{f, static_cast<int32_t>(n)};
    double h = 1.0;
    Vec Y = X;
    if (!calls.call(Y, F)) return EndCode::Stopped;
    for (;;) {
        const double F0 = F;
        for (std::size_t i = 0; i < n; ++i) {
            bool moved = false;
            for (double dir : {1.0, -1.0}) {
                if (moved) break;
                for (;;) {
                    Y[i] = X[i] + dir * h;
                    if (calls.count > N) return EndCode::Budget;
                    double F1 = 0;
                    if (!calls.call(Y, F1)) return EndCode::Stopped;
                    if (!(F1 < F)) break;
                    X[i] = Y[i];
                    F = F1;
                    moved = true;
                    tell(accepted, X, F);
                }
            }
            Y[i] = X[i];
        }
        if (eps > h) return EndCode::Normal;
        if (!(F < F0)) h *= static_cast<double>(0.66666f);
    }
}

EndCode POLYHED(Vec& X, double& F, double eps, int nvert, double h, const Objective& f, int32_t N,
                int32_t& IER, const Accepted& accepted) {
    const int n = static_cast<int>(X.size());
    auto finish = [&IER](EndCode c) {
        IER = static_cast<int32_t>(c);
        return c;
    };
    if (n < 1 || !(eps >= EPS_MIN) || nvert != n + 1 || N < 1 || IER != 0)
        return finish(EndCode::Stopped);
    F = 0;
    Calls calls{f, n};
    Vec step(X.size());
    for (std::size_t i = 0; i < X.size(); ++i) {
        double fa = 0;  // X is evaluated again for every axis
        if (!calls.call(X, fa)) return finish(EndCode::Stopped);
        if (i == 0) F = fa;
        if (const auto end = axis_step(calls, X, i, h, N, fa, step[i])) return finish(*end);
    }
    std::optional<Polyhedron> p = start_polyhedron(calls, X, step);
    if (!p) return finish(EndCode::Stopped);
    // The last scan's best, unless the polyhedron gave a better one up; on a
    // tie the one the listener was told of.
    Vertex held{X, F};
    const EndCode code = iterate(calls, *p, eps, N, held, accepted);
    X = held.x;
    F = held.f;
    return finish(code);
}

namespace {

// Uniform values in [0, 1) from the standard's minimal generator, reseeded
// from the clock.
class Uniform {
  public:
    void seed(uint16_t s) { g_.seed(s); }
    // 2r - 1, uniform in [-1, 1).
    double next() {
        // The generator's least value is 1, so it is taken off to reach 0; the divisor is one
        // above the largest difference, which keeps r under 1.
        const double r = static_cast<double>(g_() - std::minstd_rand::min()) /
                         static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min() + 1);
        return 2 * r - 1;
    }

  private:
    std::minstd_rand g_;
};

}  // namespace

EndCode RSEARCH(Vec& X, const Vec& LO, const Vec& HI, int32_t NC, const RandomSearch& p,
                const Objective& f, double& F, const Seeder& seed, const Accepted& accepted) {
    const auto un = X.size();
    const double n = static_cast<double>(un);
    const double M = p.M;
    Uniform u;
    u.seed(seed());
    Calls calls{f, static_cast<int32_t>(un)};
    if (!calls.call(X, F)) return EndCode::Stopped;
    double FB = F;
    Vec G(un, 0.0), S(un, 0.0), W(un, 0.0);
    for (std::size_t i = 0; i < un; ++i) {
        const double d = (HI[i] - LO[i]) * p.D;
        const double xi = X[i];
        X[i] = xi + d;
        double F1 = 0;
        const bool go = calls.call(X, F1);
        X[i] = xi;
        if (!go) return EndCode::Stopped;
        if (F != F1) G[i] = std::fabs(F) * d / (F - F1);
        W[i] = X[i] - p.A * M * G[i] / (n * n);
        FB -= p.D * u.next() * F1;
    }
    for (double& g : G) g /= FB;

    Vec prev(un);
    const long long cycles = std::llabs(static_cast<long long>(NC));
    for (long long k = 0; k < cycles; ++k) {
        u.seed(seed());
        int t = -1, streak = -1;
        for (;;) {
            ++t;
            prev = X;
            for (std::size_t i = 0; i < un; ++i) {
                S[i] *= p.C;
                if (streak < 0) {
                    S[i] = n * (X[i] - W[i]) / M;
                    W[i] = X[i];
                    if (std::fabs(S[i]) < std::fabs(p.D * F * p.A * G[i]))
                        S[i] = F * p.A * G[i] * u.next();
                } else if (streak == 0) {
                    S[i] = F * p.A * G[i] * u.next();
                }
                if (!std::isfinite(S[i])) S[i] = 0;
                if (X[i] + S[i] < LO[i]) S[i] = LO[i] - X[i];
                if (X[i] + S[i] > HI[i]) S[i] = HI[i] - X[i];
                // Rounding must not carry the point past a bound.
                X[i] = std::clamp(X[i] + S[i], LO[i], HI[i]);
            }
            if (streak < 0) streak = 0;
            double F1 = 0;
            const bool go = calls.call(X, F1);
            if (F1 < F) {
                F = F1;
                ++streak;
                tell(accepted, X, F);
                if (!go) return EndCode::Stopped;
                continue;
            }
            X = prev;  // the step is undone exactly
            if (!go) return EndCode::Stopped;
            streak = 0;
            if (t >= p.M - 1) break;
        }
    }
    return EndCode::Normal;
}

}  // namespace dplane::opt
