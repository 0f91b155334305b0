/*
 * Finds the gain, phase and delay margins of an open loop W = N/D from its polynomial coefficients
 * and writes them as lines of text. The conditions |W| = 1 and Im W = 0 are turned into
 * polynomials in w, whose positive roots are the candidate crossovers; W is then evaluated again
 * at each one. The delay margin also needs the poles of the closed loop, since it is given for a
 * stable one alone. The text step only formats finished results.
 */
#include "modelling/margins.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "model/format.hpp"
#include "numeric/roots.hpp"

namespace dplane::margins {

namespace {

using Poly = std::vector<double>;  // ascending powers of w
using cplx = std::complex<double>;

constexpr int MAX_ROOTS = 36;  // what the root finder takes
constexpr std::size_t MAX_SHOWN = 4;

// P(jw) = re(w) + j im(w) for P with coefficients c(0..deg).
void split(const FArray<double, 0, 20>& c, int deg, Poly& re, Poly& im) {
    re.assign(static_cast<std::size_t>(deg) + 1, 0.0);
    im = re;
    for (int k = 0; k <= deg; ++k) {
        const double v = c(k);
        const auto i = static_cast<std::size_t>(k);
        // Powers of j repeat as 1, j, -1, -j: 2 + 3s + 4s^2 + 5s^3 gives re = 2 - 4w^2 and im = 3w
        // - 5w^3.
        switch (k % 4) {
            case 0:
                re[i] = v;
                break;
            case 1:
                im[i] = v;
                break;
            case 2:
                re[i] = -v;
                break;
            default:
                im[i] = -v;
                break;
        }
    }
}

Poly mul(const Poly& x, const Poly& y) {
    Poly z(x.size() + y.size() - 1, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t j = 0; j < y.size(); ++j) z[i + j] += x[i] * y[j];
    return z;
}

Poly add(Poly x, const Poly& y, double sign) {
    if (x.size() < y.size()) x.resize(y.size(), 0.0);
    for (std::size_t i = 0; i < y.size(); ++i) x[i] += sign * y[i];
    return x;
}

// The positive real w whose squares are roots of q(z) = p(w), p holding only
// the powers from `first` by 2.
std::vector<double> positive_roots(const Poly& p, std::size_t first, int& err) {
    Poly q;
    // With first = 1 a common factor w is dropped: 3w + 5w^3 becomes 3 + 5z.
    for (std::size_t i = first; i < p.size(); i += 2) q.push_back(p[i]);
    while (!q.empty() && q.back() == 0.0) q.pop_back();
    // Roots at z = 0 are w = 0, never a crossover.
    std::size_t lead = 0;
    while (lead < q.size() && q[lead] == 0.0) ++lead;
    q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(lead));
    std::vector<double> ws;
    const int M = static_cast<int>(q.size()) - 1;
    // M is -1 when p vanished altogether and 0 for a constant; neither has roots to report, and
    // err stays as it was.
    if (M < 1 || M > MAX_ROOTS) return ws;
    for (double v : q)
        if (!std::isfinite(v)) return ws;
    std::vector<double> re(q.size()), im(q.size());
    const roots::Found found = roots::find(q.data(), M, re.data(), im.data());
    // Roots that were found are still used. err is not cleared on success, so a failure in
    // compute's first call survives the second.
    if (found.count < M) err = found.polrt_err != 0 ? found.polrt_err : 3;
    for (int i = 0; i < found.count; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (!(re[u] > 0) || !std::isfinite(re[u])) continue;
        // Rounding may give a real root a small imaginary part: 4 with 1e-8 passes, as the limit
        // there is 4e-7.
        if (std::abs(im[u]) > 1e-7 * std::abs(re[u])) continue;
        double z = re[u];
        // Newton on q to the last digits the root finder left.
        for (int it = 0; it < 3; ++it) {
            double f = 0, df = 0;
            for (std::size_t k = q.size(); k-- > 0;) {
                // df must use f before f is updated. For z^2 - 4 at z = 2.1 the loop ends with f =
                // 0.41 and df = 4.2, and the step goes to about 2.0024.
                df = df * z + f;
                f = f * z + q[k];
            }
            if (df == 0 || !std::isfinite(f / df)) break;
            const double zn = z - f / df;
            if (!(zn > 0)) break;
            z = zn;
        }
        ws.push_back(std::sqrt(z));
    }
    // unique compares neighbours only, so sorting comes first; near-equal copies of one crossover
    // then merge.
    std::sort(ws.begin(), ws.end());
    ws.erase(std::unique(ws.begin(), ws.end(),
                         [](double x, double y) { return std::abs(x - y) <= 1e-9 * y; }),
             ws.end());
    return ws;
}

cplx at(const FArray<double, 0, 20>& c, int deg, double w) {
    cplx v = 0;
    for (int k = deg; k >= 0; --k) v = v * cplx(0, w) + c(k);
    return v;
}

// A root's real part below this part of its size is on the axis.
constexpr double AXIS = 1.0e-12;

}  // namespace

Loop closed_loop(const WorkCopy& w) {
    const int n = work_n(w.n), mm = work_m(w.n, w.m);
    std::array<double, 21> c{};
    // The coefficients of D + N, whose roots are the poles under unit negative feedback.
    for (int i = 0; i <= n; ++i) c[static_cast<std::size_t>(i)] = w.a(i) + (i <= mm ? w.b(i) : 0);
    int deg = n;
    while (deg > 0 && c[static_cast<std::size_t>(deg)] == 0) --deg;
    if (deg == 0) return c[0] != 0 ? Loop::Stable : Loop::Unknown;
    std::array<double, 20> re{}, im{};
    const roots::Found f = roots::find(c.data(), deg, re.data(), im.data());
    // A pole that was not found could be the unstable one, so a partial set is not judged.
    if (f.count < deg) return Loop::Unknown;
    for (int i = 0; i < f.count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The negated test makes a pole on the axis, or a NaN, unstable: -1e-13 + 1j fails, -0.001
        // + 1j passes.
        if (!(re[k] < -AXIS * std::hypot(re[k], im[k]))) return Loop::Unstable;
    }
    return Loop::Stable;
}

Margins compute(const WorkCopy& w) {
    Margins m;
    const int n = work_n(w.n), mm = work_m(w.n, w.m);
    Poly dr, di, nr, ni;
    split(w.a, n, dr, di);
    split(w.b, mm, nr, ni);
    // |N|^2 - |D|^2 is even in w, Im(N conj D) = Ni Dr - Nr Di odd.
    const Poly mag = add(add(mul(nr, nr), mul(ni, ni), 1), add(mul(dr, dr), mul(di, di), 1), -1);
    const Poly ph = add(mul(ni, dr), mul(nr, di), -1);
    for (double x : positive_roots(mag, 0, m.err)) {
        const cplx D = at(w.a, n, x), N = at(w.b, mm, x);
        if (std::abs(D) == 0 || !std::isfinite(std::abs(D))) continue;
        const double deg = std::arg(N / D) * 180 / std::numbers::pi;  // (-180, 180]
        // A phase of -150 gives 30; 170 gives 350, brought to -10, and that one must lag 350
        // degrees more to reach -180. At w = 2 a lag of 30 degrees is a delay of about 0.262.
        double pm = 180 + deg;
        if (pm > 180) pm -= 360;
        // The lag that brings this crossover's phase to -180 degrees.
        const double lag = pm >= 0 ? pm : pm + 360;
        m.phase.push_back({x, pm, lag * std::numbers::pi / 180 / x});
    }
    for (double x : positive_roots(ph, 1, m.err)) {
        const cplx D = at(w.a, n, x), N = at(w.b, mm, x);
        if (std::abs(D) == 0 || std::abs(N) == 0) continue;
        const cplx W = N / D;
        // Im W = 0 also holds on the positive real axis, where the phase is 0 and not -180
        // degrees, so those roots are dropped.
        if (!(W.real() < 0) || !std::isfinite(W.real())) continue;
        // W = -0.5 gives a factor of 2, or 6.02 dB; -4 gives 0.25, or -12.04 dB.
        const double f = 1 / std::abs(W);
        m.gain.push_back({x, f, 20 * std::log10(f)});
    }
    // The delay margin: the smallest lag over w at the gain crossovers, of a
    // loop that is stable without it.
    switch (closed_loop(w)) {
        case Loop::Unknown:
            m.delay = Delay::Unknown;
            break;
        case Loop::Unstable:
            m.delay = Delay::Unstable;
            break;
        case Loop::Stable:
            m.delay = m.phase.empty() ? Delay::Unlimited : Delay::Margin;
            // Each crossover is compared, since the smallest angle need not give the smallest
            // delay: 60 degrees at w = 10 allows 0.105, 30 degrees at w = 1 allows 0.524.
            for (std::size_t i = 0; i < m.phase.size(); ++i)
                if (i == 0 || m.phase[i].delay < m.tau) m.tau = m.phase[i].delay;
            break;
    }
    // Nearest to 0 dB first; box_lines shows the first four, so this order decides which are seen.
    // Equal ones keep their ascending w.
    std::stable_sort(m.gain.begin(), m.gain.end(),
                     [](const auto& x, const auto& y) { return std::abs(x.db) < std::abs(y.db); });
    std::stable_sort(m.phase.begin(), m.phase.end(), [](const auto& x, const auto& y) {
        return std::abs(x.degrees) < std::abs(y.degrees);
    });
    return m;
}

std::vector<std::string> box_lines(const Margins& m, bool closed) {
    std::vector<std::string> l;
    if (closed) {
        l.push_back("Запасы устойчивости вычисляются для разомкнутой системы.");
        l.push_back("Разомкните систему в меню режима моделирования.");
        return l;
    }
    l.push_back("Запасы устойчивости разомкнутой системы");
    l.push_back("По амплитуде:" + std::string(m.gain.empty() ? " нет" : ""));
    for (std::size_t i = 0; i < m.gain.size() && i < MAX_SHOWN; ++i) {
        const auto& g = m.gain[i];
        l.push_back("  w=" + fmt::G(g.w, 12, 5) + "  K=" + fmt::G(g.factor, 12, 5) + " (" +
                    fmt::F(g.db, 8, 2) + " дБ)");
    }
    if (m.gain.size() > MAX_SHOWN)
        l.push_back("  ещё пересечений: " +
                    fmt::I(static_cast<long long>(m.gain.size() - MAX_SHOWN), 3));
    l.push_back("По фазе:" + std::string(m.phase.empty() ? " нет" : ""));
    for (std::size_t i = 0; i < m.phase.size() && i < MAX_SHOWN; ++i) {
        const auto& p = m.phase[i];
        l.push_back("  w=" + fmt::G(p.w, 12, 5) + "  fi=" + fmt::F(p.degrees, 8, 2) + " гр.");
    }
    if (m.phase.size() > MAX_SHOWN)
        l.push_back("  ещё пересечений: " +
                    fmt::I(static_cast<long long>(m.phase.size() - MAX_SHOWN), 3));
    switch (m.delay) {
        // tau is printed in this case alone, as compute sets it only for a stable loop with a
        // crossover.
        case Delay::Margin:
            l.push_back("По запаздыванию: tau=" + fmt::G(m.tau, 11, 4));
            break;
        case Delay::Unlimited:
            l.push_back("По запаздыванию: не ограничен (|W(jw)|=1 нигде)");
            break;
        case Delay::Unstable:
            l.push_back("По запаздыванию: нет, замкнутая система неустойчива");
            break;
        case Delay::Unknown:
            l.push_back("По запаздыванию: нет, полюса замкнутой системы не найдены");
            break;
    }
    if (m.err != 0) l.push_back("Не все корни найдены: код " + fmt::I(m.err, 1));
    return l;
}

}  // namespace dplane::margins
