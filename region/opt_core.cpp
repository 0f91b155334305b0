/*
 * Rates one point (K, T) of the closed loop by an integral of its squared transient, or by a
 * penalty where no such integral exists, and prepares the checks and text rows around a run. A
 * scaled point becomes K and T, the closed-loop polynomial is formed and its roots are found;
 * these decide between the unstable penalty, the outside penalty and the integral built from
 * residues. The state is read, not written, except for the evaluation counter, which
 * quality_estimate raises before it takes the result of estimate_at. The form is checked before a
 * run, and the row builders serve during and after it.
 */
#include "region/opt_core.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "model/format.hpp"
#include "model/ktform.hpp"
#include "numeric/poly.hpp"

namespace dplane::opt {

namespace {

// The highest order the fixed arrays of estimate_at hold; n is clamped to it, so a polynomial has
// at most 21 coefficients there.
constexpr int MAXN = 20;

// How many roundings of a real a point may miss a limit by and still be on
// it: a search that ends against a limit stops short of it by its own
// accuracy, some roundings of the range.
constexpr double LIMIT_ROUNDINGS = 64;

bool finite(Complex z) {
    return std::isfinite(z.real()) && std::isfinite(z.imag());
}

}  // namespace

// Each pair is visited once, with j > i, hence the factor 2. One pole P = -2 with R = -0.5 gives
// 0.25 / -4 = -0.0625, returned as 0.0625. No conjugates are taken, so complex poles must come in
// conjugate pairs for the imaginary parts to cancel.
Complex SQINT(std::span<const Complex> P, std::span<const Complex> R) {
    const std::size_t n = std::min(P.size(), R.size());
    Complex s{0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        s += R[i] * R[i] / (2.0 * P[i]);
        for (std::size_t j = i + 1; j < n; ++j) s += 2.0 * R[i] * R[j] / (P[i] + P[j]);
    }
    return -s;
}

// Kind 0 sets no condition. For kind 3 with a = 2, b = 1 and K = 3 the line is at T = 7, so T = 8
// passes for side 0 and fails for side 1. For kinds 1 to 3 any other side value fails.
bool on_stable_side(const SINGINF_t& si, Real K, Real T) {
    const bool s0 = si.side == 0, s1 = si.side == 1;
    switch (si.kind) {
        case 0:
            return true;
        case 1:
            return (T > si.b && s0) || (T < si.b && s1);
        case 2:
            return (K < si.b && s0) || (K > si.b && s1);
        case 3: {
            const Real line = si.a * K + si.b;
            return (T > line && s0) || (T < line && s1);
        }
        default:
            return false;
    }
}

void point_of(const KTWIN_t& w, double X1, double X2, Real& K, Real& T) {
    K = real_of(X1 * w.Krange);
    T = real_of(X2 * w.Trange);
}

Estimate quality_estimate(State& s, double X1, double X2) {
    OPTSET_t& o = s.OPTSET;
    // The counter stays at INT32_MAX, since raising a signed integer past it is undefined.
    o.NEVAL = o.NEVAL < INT32_MAX ? o.NEVAL + 1 : o.NEVAL;
    Estimate e = estimate_at(s, X1, X2);
    e.count = o.NEVAL;
    return e;
}

Estimate estimate_at(const State& s, double X1, double X2) {
    Estimate e;
    const KTWIN_t& w = s.KTWIN;
    const OPTSET_t& o = s.OPTSET;
    point_of(w, X1, X2, e.K, e.T);

    const int n = std::clamp(s.BNDTAB.n, 0, MAXN);
    const int m = std::clamp(s.BNDTAB.m, 0, n);
    Coefs b, a;
    plain_form(s.KTCOEF, n, m, e.K, e.T, b, a);
    std::array<double, MAXN + 1> c{};
    bool usable = n >= 1;
    for (int i = 0; i <= n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // c is the closed-loop polynomial, lowest power first: a plus b, where b has no terms
        // above m. With a = 1 + s and b = 1 it is 2 + s.
        c[k] = double(a(i)) + (i <= m ? double(b(i)) : 0.0);
        if (!std::isfinite(c[k])) usable = false;
    }
    // A zero leading coefficient has sent a pole to infinity: the point is on
    // the singular line at infinity, and the root finder would return
    // garbage for it.
    if (usable && c[static_cast<std::size_t>(n)] == 0) usable = false;

    std::array<double, MAXN> re{}, im{};
    if (usable) {
        if (n == 1) {
            re[0] = -c[0] / c[1];
        } else {
            std::array<double, MAXN + 1> wk{};
            int err = 0;
            POLRT(c.data(), wk.data(), n, re.data(), im.data(), err);
            // Slots left unfound read as 0; the point is not trusted then.
            if (err != 0) {
                e.root_error = err;
                usable = false;
            }
        }
    }
    // Stays in force unless Outside or Inside is set further down, so lost roots, a positive real
    // part and a diverging integral need not set it again.
    e.verdict = Verdict::Unstable;
    if (!usable) {
        e.I = UNSTABLE;
        return e;
    }

    double r = re[0];
    for (int i = 1; i < n; ++i) r = std::max(r, re[static_cast<std::size_t>(i)]);
    if (!std::isfinite(r)) {
        e.I = UNSTABLE;
        return e;
    }
    // r is the rightmost pole's real part. On the stable side the penalty falls as r shrinks
    // towards the imaginary axis; on the other side it falls as r grows, since the pole has to go
    // back through infinity. r = 0.5 adds 50 or 200. A tiny r can make 1 / r overflow, which ends
    // as plain UNSTABLE.
    if (r > 0) {
        e.I = on_stable_side(s.SINGINF, e.K, e.T) ? UNSTABLE + PENALTY_SLOPE * r
                                                  : UNSTABLE + PENALTY_SLOPE / r;
        if (!std::isfinite(e.I)) e.I = UNSTABLE;
        return e;
    }
    // Tested after stability, so an unstable point outside the limits keeps the far heavier
    // penalty. K 2 above Kmax and T 1 below Tmin give 10000 + 200 + 100 = 10300.
    if (e.K > w.Kmax || e.K < w.Kmin || e.T > w.Tmax || e.T < w.Tmin) {
        e.verdict = Verdict::Outside;
        double I = OUTSIDE;
        if (e.K > w.Kmax) I += PENALTY_SLOPE * (double(e.K) - w.Kmax);
        if (e.K < w.Kmin) I += PENALTY_SLOPE * (double(w.Kmin) - e.K);
        if (e.T > w.Tmax) I += PENALTY_SLOPE * (double(e.T) - w.Tmax);
        if (e.T < w.Tmin) I += PENALTY_SLOPE * (double(w.Tmin) - e.T);
        e.I = std::isfinite(I) ? I : UNSTABLE;
        return e;
    }

    std::array<Complex, MAXN> p{}, R{};
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        p[k] = Complex(re[k], im[k]);
        // R is the residue of b(s) / (s c(s)) at the pole, the weight of its exponential in the
        // step response. dp is the derivative of s c(s), hence the factor j + 1. For b = 1 and c =
        // 2 + s the pole is -2, dp = 2 - 4 = -2 and R = -0.5.
        Complex num{0, 0}, dp{0, 0}, pw{1, 0};
        for (int j = 0; j <= n; ++j) {
            const auto jk = static_cast<std::size_t>(j);
            if (j <= m) num += double(b(j)) * pw;
            dp += double(j + 1) * c[jk] * pw;
            pw *= p[k];
        }
        R[k] = num / dp;
    }
    const auto un = static_cast<std::size_t>(n);
    Complex S = SQINT({p.data(), un}, {R.data(), un});
    if (o.STFLAG == 1) {
        // b(0) / c(0) is the settled value of the unit step response, and delta is how far it
        // misses EST1. The sum of R / p is minus the integral of the transient. EST1 = 0.95 with a
        // settled value of 0.9 gives delta = 0.05 and a squared term of 250.
        const double delta = double(o.EST1) - std::fabs(double(b(0)) / c[0]);
        Complex s2{0, 0};
        for (std::size_t i = 0; i < un; ++i) s2 += R[i] / p[i];
        S += delta * (1.0e5 * delta + 2.0 * s2);
    }
    if (o.KIND == 2) {
        // Multiplying by p differentiates each exponential, so the second SQINT integrates the
        // squared derivative. R is overwritten, so this must follow the static error term, which
        // needs the original weights.
        for (std::size_t i = 0; i < un; ++i) R[i] *= p[i];
        const double tau = double(o.TP) / 3.0;
        S += tau * tau * SQINT({p.data(), un}, {R.data(), un}).real();
    }
    // A pole on the imaginary axis counts as stable, but its integral
    // diverges.
    if (finite(S)) {
        e.verdict = Verdict::Inside;
        e.I = S.real();
    } else {
        e.I = UNSTABLE;
    }
    return e;
}

// Message and field are chosen separately and may belong to different faults: with tp and eps both
// bad the message is about tp, but the form goes on at item 8, eps. The item numbers are those of
// the form's own item order.
FormCheck check_form(const FormValues& v) {
    // NaN fails every check it meets: nothing is run on it.
    const bool tp_bad = v.kind == 2 && !(v.tp > 0);
    const bool est_bad = !(v.est > 0) || !(v.est <= 1);
    const bool t_bad = !(v.Tmin < v.Tmax), k_bad = !(v.Kmin < v.Kmax);
    const bool to_out = !(v.To <= v.Tmax && v.To >= v.Tmin);
    const bool ko_out = !(v.Ko <= v.Kmax && v.Ko >= v.Kmin);
    const bool n_bad = v.N <= 0, eps_bad = !(v.eps > EPS_LIMIT);
    FormCheck r;
    // The message: the first check, in the order they are made.
    const std::pair<bool, FormFault> order[] = {{tp_bad, FormFault::Tp},
                                                {est_bad, FormFault::Est},
                                                {t_bad || k_bad, FormFault::Limits},
                                                {to_out || ko_out, FormFault::Start},
                                                {n_bad, FormFault::Budget},
                                                {eps_bad, FormFault::Eps}};
    for (const auto& [bad, f] : order)
        if (bad) {
            r.fault = f;
            break;
        }
    // The field: the last one, in the order the form assigns them.
    const std::tuple<bool, int, int> fields[] = {{tp_bad, 6, 1}, {est_bad, 5, 1}, {to_out, 1, 2},
                                                 {ko_out, 1, 1}, {t_bad, 2, 2},   {k_bad, 2, 1},
                                                 {n_bad, 7, 1},  {eps_bad, 8, 1}};
    for (const auto& [bad, item, column] : fields)
        if (bad) {
            r.item = item;
            r.column = column;
        }
    return r;
}

std::string_view fault_message(FormFault f) {
    switch (f) {
        case FormFault::Tp:
            return "                       Ошибка: tп <= 0.                              ";
        case FormFault::Est:
            return "                Ошибка: Ест <= 0. или Ест > 1.                       ";
        case FormFault::Limits:
            // "Тmin" begins with a Cyrillic letter, as the message always had it.
            return "                Ошибка: Kmin >= Kmax или Тmin >=tmax                 ";
        case FormFault::Start:
            return "       Ошибка: Ko или То находится вне указанных ограничений         ";
        case FormFault::Budget:
            return "            Ошибка: Число итераций должно быть больше нуля           ";
        case FormFault::Eps:
            return "           Ошибка: Значение Eps меньше допустимого                   ";
        case FormFault::None:
            break;
    }
    return {};
}

// Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a Cyrillic letter
// of two bytes takes one cell.
std::string table_row(std::string_view text) {
    std::string t(text);
    // Screen cells are code points, not bytes.
    int cells = 0;
    for (unsigned char ch : t)
        if ((ch & 0xC0) != 0x80) ++cells;
    if (cells >= TABLE_WIDTH) return fmt::A(t, TABLE_WIDTH);
    t.append(static_cast<std::size_t>(TABLE_WIDTH - cells), ' ');
    return t;
}

// The widths 5 + 3 + 14 + 3 + 14 + 3 + 14 put the bars exactly on the table's column lines, so a
// row written after a scroll draws them anew.
std::string progress_row(int32_t count, double K, double T, double I) {
    // The format's trailing 1X writes nothing: the row is 56 characters.
    return fmt::I(count, 5) + " │ " + fmt::G(K, 14, 8) + " │ " + fmt::G(T, 14, 8) + " │ " +
           fmt::G(I, 14, 8);
}

std::string root_error_row(int code) {
    return table_row("  ОШИБКА В POLRT=" + fmt::I(code, 3));
}

ResultKind result_kind(Verdict v) {
    return v == Verdict::Inside ? ResultKind::Minimum : ResultKind::NoStablePoint;
}

OnLimits on_limits(const KTWIN_t& w, Real K, Real T) {
    auto on = [](Real v, Real limit, Real range) {
        // Scaled by the larger of limit and range, so a limit of 0 still has a usable tolerance.
        // For a limit of 10 and a range of 20 it is 64 * 20 = 1280 epsilons.
        const double tol = LIMIT_ROUNDINGS * std::numeric_limits<Real>::epsilon() *
                           std::max(std::fabs(double(limit)), std::fabs(double(range)));
        return std::fabs(double(v) - double(limit)) <= tol;
    };
    const Real kr = real_of(double(w.Kmax) - w.Kmin), tr = real_of(double(w.Tmax) - w.Tmin);
    return {on(K, w.Kmin, kr), on(K, w.Kmax, kr), on(T, w.Tmin, tr), on(T, w.Tmax, tr)};
}

namespace {

// "Kmax" or "Kmax и Tmin": the limits a point lies on, K's first.
std::string limit_names(const OnLimits& on) {
    std::string names;
    const std::pair<bool, std::string_view> all[] = {
        {on.Kmin, "Kmin"}, {on.Kmax, "Kmax"}, {on.Tmin, "Tmin"}, {on.Tmax, "Tmax"}};
    for (const auto& [hit, name] : all)
        if (hit) {
            if (!names.empty()) names += " и ";
            names += name;
        }
    return names;
}

}  // namespace

std::vector<std::string> result_rows(const RunResult& r, const KTWIN_t& w) {
    std::vector<std::string> rows;
    if (r.kind == ResultKind::Minimum) {
        rows.push_back(table_row("     Оптимизация закончена. Точка минимума:"));
        rows.push_back(progress_row(r.count, r.K, r.T, r.I));
        const OnLimits on = on_limits(w, r.K, r.T);
        if (on.any()) {
            // Chooses the plural ending when the point lies in a corner, on a limit of K and one
            // of T.
            const bool two = (on.Kmin || on.Kmax) && (on.Tmin || on.Tmax);
            rows.push_back(table_row(std::string("     (на границ") + (two ? "ах " : "е ") +
                                     limit_names(on) + ")"));
        }
    } else {
        rows.push_back(table_row("     Оптимизация закончена."));
        rows.push_back(table_row("     Устойчивой точки в пределах не найдено."));
        rows.push_back(table_row("     Оставлена начальная точка:"));
        rows.push_back(progress_row(r.count, r.K, r.T, r.I));
    }
    rows.push_back(table_row("     Для продолжения нажмите любую клавишу."));
    return rows;
}

}  // namespace dplane::opt
