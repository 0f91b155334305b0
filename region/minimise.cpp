#include "region/minimise.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace dplane::opt {

namespace {

// The single-precision smallest accuracy, as the form and the polyhedron
// compare it.
constexpr double EPS_MIN = static_cast<double>(1.192e-7f);
constexpr double PARABOLA_MIN = 1.192e-7;
constexpr double STEP_MIN = 0.1, STEP_MAX = 5.0;

// One evaluation with the stop test: false when the user stopped the run.
struct Calls {
    const Objective& f;
    int32_t stop_value;
    long long count = 0;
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
    const auto un = static_cast<std::size_t>(n);

    // Step lengths, one axis at a time, from a parabola through three values.
    Vec step(un);
    Vec P = X;
    for (std::size_t i = 0; i < un; ++i) {
        double fa = 0, fb = 0, fc = 0;
        P = X;
        if (!calls.call(X, fa)) return finish(EndCode::Stopped);
        if (i == 0) F = fa;
        double a = 0, b = 1.0, c = 2.0;
        P[i] = X[i] + h;
        if (!calls.call(P, fb)) return finish(EndCode::Stopped);
        P[i] += h;
        if (!calls.call(P, fc)) return finish(EndCode::Stopped);
        double s = 0;
        for (;;) {
            if (calls.count > N) return finish(EndCode::Budget);
            const double D = (b - c) * fa + (c - a) * fb + (a - b) * fc;
            if (std::fabs(D) >= PARABOLA_MIN && D / ((a - b) * (b - c) * (c - a)) < 0) {
                s = 0.5 * ((b * b - c * c) * fa + (c * c - a * a) * fb + (a * a - b * b) * fc) / D;
                if (s == 0)
                    s = STEP_MIN;
                else if (std::fabs(s) < STEP_MIN)
                    s = std::copysign(STEP_MIN, s);
                else if (std::fabs(s) > STEP_MAX || !std::isfinite(s))
                    s = std::copysign(STEP_MAX, s);
                break;
            }
            if (fa < fc) {
                if (!(a > -STEP_MAX)) {
                    s = -STEP_MAX;
                    break;
                }
                c = b;
                fc = fb;
                b = a;
                fb = fa;
                a -= h;
                P[i] = X[i] + a;
                if (!calls.call(P, fa)) return finish(EndCode::Stopped);
            } else {
                if (!(c < STEP_MAX)) {
                    s = STEP_MAX;
                    break;
                }
                a = b;
                fa = fb;
                b = c;
                fb = fc;
                c += h;
                P[i] = X[i] + c;
                if (!calls.call(P, fc)) return finish(EndCode::Stopped);
            }
        }
        step[i] = s;
    }

    // The start polyhedron: X and X moved along each axis by its step.
    std::vector<Vec> V(un + 1, X);
    Vec fv(un + 1);
    for (std::size_t k = 1; k <= un; ++k) V[k][k - 1] += step[k - 1];
    for (std::size_t k = 0; k <= un; ++k) {
        if (!calls.call(V[k], fv[k])) {
            if (k > 0) F = fv[0];
            return finish(EndCode::Stopped);
        }
    }

    // The best the polyhedron has held, from the start's value on: the first
    // of its lowest vertices, whenever that is lower still.
    Vec held = X;
    double held_F = F;
    auto hold = [&] {
        const auto low =
            static_cast<std::size_t>(std::min_element(fv.begin(), fv.end()) - fv.begin());
        if (!(fv[low] < held_F)) return;
        held = V[low];
        held_F = fv[low];
        tell(accepted, held, held_F);
    };
    hold();

    constexpr double alpha = 1.0, beta = 0.5, gamma = 2.0;
    std::size_t best = 0, prev_worst = un + 1;
    int stall = 0;
    double sigma = 0;
    bool first = true;
    Vec C(un), Q(un);
    EndCode code = EndCode::Normal;
    for (;;) {
        std::size_t w = 0;
        double Fw = fv[0];
        best = 0;
        F = fv[0];
        for (std::size_t k = 1; k <= un; ++k) {
            if (fv[k] > Fw) {
                w = k;
                Fw = fv[k];
            } else if (fv[k] < F) {
                best = k;
                F = fv[k];
            }
        }
        if (w == prev_worst) {
            ++stall;
        } else {
            stall = 0;
            prev_worst = w;
        }
        if (stall == 5) {
            w = w == 0 ? 1 : 0;
            Fw = fv[w];
        }
        if (!first && sigma < eps) break;
        first = false;
        if (calls.count >= N) {
            code = EndCode::Budget;
            break;
        }
        std::fill(C.begin(), C.end(), 0.0);
        for (std::size_t k = 0; k <= un; ++k)
            if (k != w)
                for (std::size_t j = 0; j < un; ++j) C[j] += V[k][j];
        for (double& cj : C) cj /= n;

        for (std::size_t j = 0; j < un; ++j) P[j] = (1 + alpha) * C[j] - alpha * V[w][j];
        double Fr = 0;
        if (!calls.call(P, Fr)) {
            code = EndCode::Stopped;
            break;
        }
        if (Fr < F) {
            for (std::size_t j = 0; j < un; ++j) Q[j] = (1 + gamma) * P[j] - gamma * C[j];
            double Fe = 0;
            if (!calls.call(Q, Fe)) {
                code = EndCode::Stopped;
                break;
            }
            if (Fe < Fr) {
                V[w] = Q;
                fv[w] = Fe;
            } else {
                V[w] = P;
                fv[w] = Fr;
            }
        } else {
            bool better_than_one = false;
            for (std::size_t k = 0; k <= un; ++k)
                if (k != w && Fr < fv[k]) better_than_one = true;
            if (better_than_one) {
                V[w] = P;
                fv[w] = Fr;
            } else {
                if (Fr <= Fw) V[w] = P;  // its stored value stays as it was
                for (std::size_t j = 0; j < un; ++j) Q[j] = beta * V[w][j] + (1 - beta) * C[j];
                double Fc = 0;
                if (!calls.call(Q, Fc)) {
                    code = EndCode::Stopped;
                    break;
                }
                if (Fc > Fw) {
                    bool stopped = false;
                    for (std::size_t k = 0; k <= un; ++k)
                        for (std::size_t j = 0; j < un; ++j) V[k][j] = 0.5 * (V[best][j] + V[k][j]);
                    for (std::size_t k = 0; k <= un && !stopped; ++k)
                        stopped = !calls.call(V[k], fv[k]);
                    if (stopped) {
                        code = EndCode::Stopped;
                        break;
                    }
                } else {
                    V[w] = Q;
                    fv[w] = Fc;
                }
            }
        }
        hold();
        double mean = 0;
        for (double v : fv) mean += v;
        mean /= static_cast<double>(un + 1);
        double sq = 0;
        for (double v : fv) sq += (v - mean) * (v - mean);
        sigma = std::sqrt(sq / static_cast<double>(un + 1));
    }
    // The last scan's best, unless the polyhedron gave a better one up; on a
    // tie the one the listener was told of.
    X = held;
    F = held_F;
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
