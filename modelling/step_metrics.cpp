#include "modelling/step_metrics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>

#include "model/format.hpp"

namespace dplane::step {

namespace {

using LComplex = std::complex<long double>;

// The horizon ends where the transient's bound is this part of the final
// value: no peak or crossing of a band lies beyond it.
constexpr long double HORIZON_TOL = 1.0e-9L;
// Samples over the horizon: enough for the fastest oscillation; a response
// that needs more is too slow for the figures to be found.
constexpr int MIN_SAMPLES = 4000;
constexpr int HORIZON_STEPS = 8;
constexpr int MAX_SAMPLES = 400000;
constexpr int SAMPLES_PER_PERIOD = 32;
constexpr double REL_T = 1.0e-13;
constexpr double UNDER_TOL = 1.0e-9;
constexpr double AXIS_TOL = 8 * std::numeric_limits<double>::epsilon();
// Room for the roundings of the samples when an extremum is passed over.
constexpr double SKIP_SLACK = 1.0e-12;

struct Curve {
    const Response& r;
    // h(t), or h'(t) when deriv.
    long double at(long double t, bool deriv) const {
        long double s = deriv ? 0 : r.lR0;
        for (int i = 0; i < r.np; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // R t^q e^(p t), and its derivative R (q t^(q-1) + p t^q) e^(p t).
            const int q = r.k[k];
            long double tq = 1;
            for (int e = 0; e < q; ++e) tq *= t;
            const LComplex e = r.lR[k] * std::exp(r.lp[k] * t);
            LComplex term = e * tq;
            if (deriv) {
                term *= r.lp[k];
                if (q > 0) term += e * (static_cast<long double>(q) * tq / t);
            }
            s += term.real();
        }
        return s;
    }
};

// The root of f in [a, b] where f changes sign, by bisection to the
// rounding of t.
template <class F>
double bisect(F f, double a, double b) {
    long double fa = f(a);
    for (int it = 0; it < 200 && b - a > REL_T * std::max(1.0, std::fabs(b)); ++it) {
        const double m = 0.5 * (a + b);
        const long double fm = f(m);
        if ((fm < 0) == (fa < 0)) {
            a = m;
            fa = fm;
        } else {
            b = m;
        }
    }
    return 0.5 * (a + b);
}

// The same root by false position with the Illinois halving: a handful of
// evaluations of f where bisection takes fifty, each a sum of exponentials.
// A step that would leave the bracket is a bisection. The samples that chose
// [a, b] carry their own roundings: a root they put a step off is taken from
// the step before or after.
template <class F>
double refine(F f, double a, double b) {
    long double fa = f(a), fb = f(b);
    if (fa == 0) return a;
    if (fb == 0) return b;
    if ((fa < 0) == (fb < 0)) {
        const double step = b - a;
        const long double before = a - step >= 0 ? f(a - step) : fa;
        if ((before < 0) != (fa < 0)) {
            b = a;
            fb = fa;
            a -= step;
            fa = before;
        } else {
            const long double after = f(b + step);
            if ((after < 0) == (fb < 0)) return bisect(f, a, b);
            a = b;
            fa = fb;
            b += step;
            fb = after;
        }
    }
    int side = 0;
    double last = 0.5 * (a + b);
    for (int it = 0; it < 200; ++it) {
        const double tol = REL_T * std::max(1.0, std::fabs(b));
        if (b - a <= tol) return 0.5 * (a + b);
        double x = static_cast<double>((a * fb - b * fa) / (fb - fa));
        if (!(x > a && x < b)) x = 0.5 * (a + b);
        const long double fx = f(x);
        if (fx == 0) return x;
        if ((fx < 0) == (fa < 0)) {
            a = x;
            fa = fx;
            if (side == 1) fb /= 2;
            side = 1;
        } else {
            b = x;
            fb = fx;
            if (side == -1) fa /= 2;
            side = -1;
        }
        if (it > 0 && std::fabs(x - last) <= tol) return x;
        last = x;
    }
    return 0.5 * (a + b);
}

// h and h' at the instants j dt, each from the last by one product per term;
// taken afresh from the exponentials every ANCHOR instants, so that the
// products' roundings never add up. The sums are in double where the terms
// cancel little (the roundings stay far below what the samples decide: the
// side of a threshold and the sign of h'), else in long double.
class Samples {
  public:
    Samples(const Response& r, double dt, long double fin) : r_(r), dt_(dt) {
        long double size = 0;
        for (int i = 0; i < r.np; ++i) {
            const auto k = static_cast<std::size_t>(i);
            q_[k] = std::exp(r.lp[k] * static_cast<long double>(dt));
            size += std::abs(r.lR[k]);
            narrow_ = narrow_ && r.k[k] == 0;
            pr_[k] = static_cast<double>(r.lp[k].real());
            pi_[k] = static_cast<double>(r.lp[k].imag());
            qr_[k] = static_cast<double>(q_[k].real());
            qi_[k] = static_cast<double>(q_[k].imag());
            p2_[k] = static_cast<double>(std::norm(r.lp[k]));
            rd_[k] = {static_cast<double>(r.lR[k].real()), static_cast<double>(r.lR[k].imag())};
            back_ = std::max(back_, static_cast<double>(1 / std::abs(q_[k])));
        }
        narrow_ = narrow_ && size * NARROW_EPS * ANCHOR <= SAMPLE_TOL * std::fabs(fin);
        anchor(0);
    }

    // Moves to instant j (the next one, or any after an anchor).
    void at(int j) {
        if (j % ANCHOR == 0 || j != j_ + 1) {
            anchor(j);
            return;
        }
        j_ = j;
        if (narrow_) {
            // Apart, so that the loop runs on whole registers.
            for (std::size_t k = 0; k < N_TERMS; ++k) {
                const double x = er_[k] * qr_[k] - ei_[k] * qi_[k];
                ei_[k] = er_[k] * qi_[k] + ei_[k] * qr_[k];
                er_[k] = x;
            }
            return;
        }
        for (int i = 0; i < r_.np; ++i) {
            const auto k = static_cast<std::size_t>(i);
            e_[k] = mul(e_[k], q_[k]);
        }
    }
    long double h() const {
        if (narrow_) {
            double s = 0;
            for (std::size_t k = 0; k < N_TERMS; ++k) s += er_[k];
            return r_.lR0 + s;
        }
        const long double t = time();
        long double s = r_.lR0;
        for (int i = 0; i < r_.np; ++i) {
            const auto k = static_cast<std::size_t>(i);
            s += e_[k].real() * power(t, r_.k[k]);
        }
        return s;
    }
    long double dh() const {
        if (narrow_) {
            double s = 0;
            for (std::size_t k = 0; k < N_TERMS; ++k) s += er_[k] * pr_[k] - ei_[k] * pi_[k];
            return s;
        }
        const long double t = time();
        long double s = 0;
        for (int i = 0; i < r_.np; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const int q = r_.k[k];
            const long double tq = power(t, q);
            s += mul(e_[k], r_.lp[k]).real() * tq;
            if (q > 0) s += e_[k].real() * (static_cast<long double>(q) * tq / t);
        }
        return s;
    }

    bool narrow() const { return narrow_; }

    // h or h' at any t in double, for the refinements where the terms
    // cancel little.
    double at_time(double t, bool deriv) const {
        double s = deriv ? 0 : static_cast<double>(r_.lR0);
        for (int i = 0; i < r_.np; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const std::complex<double> e =
                rd_[k] * std::exp(std::complex<double>(pr_[k], pi_[k]) * t);
            s += deriv ? e.real() * pr_[k] - e.imag() * pi_[k] : e.real();
        }
        return s;
    }

    // With distinct poles, a bound on |h''| over the last step and after it:
    // the sum of |R||p|^2 e^(Re p t) from the instant before this one.
    double curvature() const {
        double s = 0;
        if (narrow_) {
            for (std::size_t k = 0; k < N_TERMS; ++k)
                s += std::sqrt(er_[k] * er_[k] + ei_[k] * ei_[k]) * p2_[k];
        } else {
            for (int i = 0; i < r_.np; ++i) {
                const auto k = static_cast<std::size_t>(i);
                s += static_cast<double>(std::abs(e_[k]) * std::norm(r_.lp[k]));
            }
        }
        return s * back_;
    }

  private:
    static constexpr int ANCHOR = 1024;
    static constexpr long double NARROW_EPS = std::numeric_limits<double>::epsilon();
    static constexpr long double SAMPLE_TOL = 1.0e-8L;
    static LComplex mul(LComplex a, LComplex b) {
        return {a.real() * b.real() - a.imag() * b.imag(),
                a.real() * b.imag() + a.imag() * b.real()};
    }
    static long double power(long double t, int q) {
        long double v = 1;
        for (int e = 0; e < q; ++e) v *= t;
        return v;
    }
    long double time() const { return static_cast<long double>(j_ * dt_); }
    void anchor(int j) {
        j_ = j;
        const auto t = static_cast<long double>(j * dt_);
        for (int i = 0; i < r_.np; ++i) {
            const auto k = static_cast<std::size_t>(i);
            e_[k] = r_.lR[k] * std::exp(r_.lp[k] * t);
            er_[k] = static_cast<double>(e_[k].real());
            ei_[k] = static_cast<double>(e_[k].imag());
        }
    }

    const Response& r_;
    double dt_;
    int j_ = 0;
    bool narrow_ = true;
    std::array<LComplex, 20> e_{}, q_{};
    // The double sums run over every slot; those past np stay 0.
    static constexpr std::size_t N_TERMS = 20;
    std::array<double, N_TERMS> er_{}, ei_{}, qr_{}, qi_{}, pr_{}, pi_{}, p2_{};
    std::array<std::complex<double>, N_TERMS> rd_{};
    double back_ = 1;  // the largest growth of a term back over one step
};

}  // namespace

Metrics metrics(const Response& r) {
    Metrics m;
    if (r.zero1) {
        m.status = MetricsStatus::Integrator;
        return m;
    }
    // A pole on the imaginary axis comes out of the root finder with a real
    // part of rounding size, of either sign: it is no damping.
    for (int i = 0; i < r.np; ++i) {
        const Complex pi = r.p[static_cast<std::size_t>(i)];
        if (!(pi.real() < -AXIS_TOL * std::abs(pi))) {
            m.status = MetricsStatus::Unstable;
            return m;
        }
    }
    m.final_value = r.R0;
    if (r.lR0 == 0 || !std::isfinite(r.R0)) {
        m.status = MetricsStatus::ZeroFinal;
        return m;
    }
    const Curve c{r};
    const long double fin = r.lR0;
    // y(t) = h(t)/h(inf): 1 at the end whatever the sign of the gain.
    auto exact_y = [&](long double t) { return c.at(t, false) / fin; };

    long double bound = 0, slowest = 1.0e300L, fastest = 0;
    for (int i = 0; i < r.np; ++i) {
        const auto k = static_cast<std::size_t>(i);
        bound += std::abs(r.lR[k]);
        slowest = std::min(slowest, -r.lp[k].real());
        fastest = std::max(fastest, std::abs(r.lp[k].imag()));
    }
    const long double ratio = std::max(bound / std::fabs(fin) / HORIZON_TOL, 2.0L);
    double T = r.np == 0 ? 1.0 : static_cast<double>(std::log(ratio) / slowest);
    // Terms in t^k e^(p t) of multiple poles die later: the horizon grows
    // until their bound there is below the tolerance too.
    for (int it = 0; it < HORIZON_STEPS && r.np > 0 && std::isfinite(T); ++it) {
        long double b = 0;
        for (int i = 0; i < r.np; ++i) {
            const auto k = static_cast<std::size_t>(i);
            b += std::abs(r.lR[k]) * std::pow(std::max(1.0L, static_cast<long double>(T)), r.k[k]);
        }
        T = static_cast<double>(std::log(std::max(b / std::fabs(fin) / HORIZON_TOL, 2.0L)) /
                                slowest);
    }
    const double need = static_cast<double>(fastest) * T / 6.2831853 * SAMPLES_PER_PERIOD;
    const int N = static_cast<int>(std::clamp(need, double{MIN_SAMPLES}, double{MAX_SAMPLES}));
    const double dt = T / N;
    // More periods over the horizon than the samples can follow (light
    // damping, or a pole next to the imaginary axis): every sample would
    // hold a peak to bisect, for seconds, and the figures would still be
    // those of the aliasing.
    if (!std::isfinite(T) || !(dt > 0) || !std::isfinite(static_cast<double>(bound)) ||
        !(need <= MAX_SAMPLES)) {
        m.status = MetricsStatus::OutOfRange;
        return m;
    }

    double peak_y = 1, peak_t = 0, low_y = 0;
    bool rise10 = false, rise90 = false;
    double t10 = 0, t90 = 0, s2 = 0, s5 = 0;
    Samples h(r, dt, fin);
    const bool narrow = h.narrow();
    auto y = [&](double t) -> long double {
        return narrow ? h.at_time(t, false) / fin : exact_y(t);
    };
    auto dy = [&](double t) -> long double {
        return narrow ? h.at_time(t, true) / fin : c.at(t, true) / fin;
    };
    long double ya = h.h() / fin, da = h.dh() / fin;
    if (ya >= 0.1L) rise10 = true;
    if (ya >= 0.9L) rise90 = true;
    low_y = std::min(0.0, static_cast<double>(ya));
    // The settling time is the last exit from the band: only the last
    // interval where the response crosses its edge is refined.
    struct Band {
        double width = 0, last = 0;
        int crossing = 0;  // the interval's end j, 0 for none since the last point outside
    };
    std::array<Band, 2> bands{{{0.02}, {0.05}}};
    auto band_step = [&](Band& bd, int j, long double fa, long double fb) {
        const long double ea = std::fabs(fa - 1) - bd.width, eb = std::fabs(fb - 1) - bd.width;
        if ((ea > 0) != (eb > 0)) {
            bd.crossing = j;
        } else if (eb > 0) {
            bd.crossing = 0;
            bd.last = j * dt;
        }
    };
    // With distinct poles |y''| after t is at most the sum of |R||p|^2
    // e^(Re p t), over the final value: an extremum within a step of dt
    // lies within half of that times dt^2 of the sample before it, and one
    // that cannot change the peak or the undershoot is not refined.
    bool bounded = true;
    for (int i = 0; i < r.np; ++i) bounded = bounded && r.k[static_cast<std::size_t>(i)] == 0;
    for (int j = 1; j <= N; ++j) {
        const double a = (j - 1) * dt, b = j * dt;
        h.at(j);
        const long double yb = h.h() / fin, db = h.dh() / fin;
        if (!rise10 && yb >= 0.1L) {
            rise10 = true;
            t10 = refine([&](double t) { return y(t) - 0.1L; }, a, b);
        }
        if (!rise90 && yb >= 0.9L) {
            rise90 = true;
            t90 = refine([&](double t) { return y(t) - 0.9L; }, a, b);
        }
        if ((da > 0) != (db > 0) && da != 0) {
            bool may_count = true;
            if (bounded) {
                const double reach =
                    0.5 * h.curvature() / static_cast<double>(std::fabs(fin)) * dt * dt;
                const double slack = SKIP_SLACK * (1 + std::fabs(static_cast<double>(ya)));
                const auto y0 = static_cast<double>(ya);
                may_count = !(y0 + reach + slack < peak_y && y0 - reach - slack > low_y);
            }
            if (may_count) {
                const double te = refine(dy, a, b);
                const double ye = static_cast<double>(y(te));
                if (ye > peak_y) {
                    peak_y = ye;
                    peak_t = te;
                }
                low_y = std::min(low_y, ye);
            }
        }
        for (Band& bd : bands) band_step(bd, j, ya, yb);
        ya = yb;
        da = db;
    }
    for (Band& bd : bands)
        if (bd.crossing > 0)
            bd.last = refine([&](double t) { return std::fabs(y(t) - 1) - bd.width; },
                             (bd.crossing - 1) * dt, bd.crossing * dt);
    s2 = bands[0].last;
    s5 = bands[1].last;
    m.has_peak = peak_y > 1;
    if (m.has_peak) {
        m.peak_time = peak_t;
        m.peak_value = peak_y * static_cast<double>(fin);
        m.overshoot = (peak_y - 1) * 100;
    }
    // What is left of h(0) = 0 within rounding is no undershoot.
    m.undershoot = low_y < -UNDER_TOL ? -low_y * 100 : 0;
    m.rise_time = t90 - t10;
    m.settle2 = s2;
    m.settle5 = s5;
    for (double v :
         {m.overshoot, m.undershoot, m.peak_time, m.peak_value, m.rise_time, m.settle2, m.settle5})
        if (!std::isfinite(v)) m.status = MetricsStatus::OutOfRange;
    return m;
}

std::vector<std::string> metrics_lines(const Metrics& m) {
    std::vector<std::string> out{" Показатели качества переходной характеристики"};
    switch (m.status) {
        case MetricsStatus::Integrator:
            out.push_back(" Полюс в нуле: h(t) растет неограниченно,");
            out.push_back(" установившегося значения нет, и нет");
            out.push_back(" перерегулирования, времен нарастания и");
            out.push_back(" регулирования.");
            return out;
        case MetricsStatus::Unstable:
            out.push_back(" Система неустойчива (полюс с Re p>=0):");
            out.push_back(" установившегося значения нет, и нет");
            out.push_back(" перерегулирования, максимума, времен");
            out.push_back(" нарастания и регулирования.");
            return out;
        case MetricsStatus::ZeroFinal:
            out.push_back(" Установившееся значение h(inf) = 0:");
            out.push_back(" перерегулирование и времена в долях");
            out.push_back(" установившегося значения не определены.");
            return out;
        case MetricsStatus::OutOfRange:
            out.push_back(" Показатели не вычислены: h(t) выходит за");
            out.push_back(" пределы представления чисел.");
            return out;
        case MetricsStatus::Ok:
            break;
    }
    out.push_back(" Установившееся значение h(inf) =" + fmt::G(m.final_value, 13, 6));
    out.push_back(" Перерегулирование, %          =" + fmt::G(m.overshoot, 13, 6));
    if (m.undershoot > 0)
        out.push_back(" Недорегулирование (в обратную сторону), % =" + fmt::G(m.undershoot, 13, 6));
    if (m.has_peak) {
        out.push_back(" Время максимума tм            =" + fmt::G(m.peak_time, 13, 6));
        out.push_back(" Максимум h(tм)                =" + fmt::G(m.peak_value, 13, 6));
    } else {
        out.push_back(" Максимума нет: h(t) не превышает h(inf)");
    }
    out.push_back(" Время нарастания 10-90 %      =" + fmt::G(m.rise_time, 13, 6));
    out.push_back(" Время регулирования, 2 %      =" + fmt::G(m.settle2, 13, 6));
    out.push_back(" Время регулирования, 5 %      =" + fmt::G(m.settle5, 13, 6));
    return out;
}

}  // namespace dplane::step
