#include "modelling/step_metrics.hpp"

#include <algorithm>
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
    auto y = [&](long double t) { return c.at(t, false) / fin; };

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
    auto dy = [&](double t) { return c.at(t, true) / fin; };
    long double ya = y(0), da = dy(0);
    if (ya >= 0.1L) rise10 = true;
    if (ya >= 0.9L) rise90 = true;
    low_y = std::min(0.0, static_cast<double>(ya));
    auto band_exit = [&](double band, double a, double b, long double fa, long double fb,
                         double& last) {
        const long double ea = std::fabs(fa - 1) - band, eb = std::fabs(fb - 1) - band;
        if ((ea > 0) != (eb > 0))
            last = bisect([&](double t) { return std::fabs(y(t) - 1) - band; }, a, b);
        else if (eb > 0)
            last = b;
    };
    for (int j = 1; j <= N; ++j) {
        const double a = (j - 1) * dt, b = j * dt;
        const long double yb = y(b), db = dy(b);
        if (!rise10 && yb >= 0.1L) {
            rise10 = true;
            t10 = bisect([&](double t) { return y(t) - 0.1L; }, a, b);
        }
        if (!rise90 && yb >= 0.9L) {
            rise90 = true;
            t90 = bisect([&](double t) { return y(t) - 0.9L; }, a, b);
        }
        if ((da > 0) != (db > 0) && da != 0) {
            const double te = bisect(dy, a, b);
            const double ye = static_cast<double>(y(te));
            if (ye > peak_y) {
                peak_y = ye;
                peak_t = te;
            }
            low_y = std::min(low_y, ye);
        }
        band_exit(0.02, a, b, ya, yb, s2);
        band_exit(0.05, a, b, ya, yb, s5);
        ya = yb;
        da = db;
    }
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
