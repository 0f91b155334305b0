#include "modelling/step_core.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/format.hpp"
#include "numeric/poly.hpp"
#include "numeric/roots.hpp"

namespace dplane::step {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double TWO_PI = static_cast<double>(6.2831853f);
constexpr double GROWTH = 80;  // the largest exponent the interval admits
// The error of one rounding, with room for the roundings of each sum.
constexpr double UNIT = 4.4e-16;
// The same for the long double arithmetic of the poles and residues.
constexpr long double LUNIT = 2.2e-19L;
// A value below this part of the sum of the magnitudes of its terms is the
// rounding of the sum and shows as 0.
constexpr long double NOISE = 16 * static_cast<long double>(std::numeric_limits<double>::epsilon());
// The terms of the multiple poles must give h(0+) to this part of their size.
constexpr long double CHECK_H0 = 1.0e-9L;
// Error estimates stay finite; this one refuses the values anyway.
constexpr double BIG_ERR = 1.0e300;
// The values are refused when their estimated error reaches this part of
// their size: the table and the expression print four digits.
constexpr double VALUE_TOL = 5.0e-5;
constexpr double DECAYS = 4, EXTRA_DECAYS = 2;
// Real parts below this part of a pole's size count as 0 for the interval.
constexpr double AXIS = 1.0e-9;
// No interval runs further than a real can count.
constexpr double LONGEST = 1.0e30;

// sum c(k) p^k and sum |c(k)| |p|^k (k = 0..deg, powers by repeated
// multiplication), or the same for the derivative of s times the sum.
using LComplex = std::complex<long double>;
// The product without the library's care for infinities, which the finite
// poles here never need and which costs most of the time.
LComplex mul(LComplex a, LComplex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
// |a| by a square root: the library's overflow-safe hypot is slow, and
// nothing here comes near the range's ends.
long double mag(LComplex a) {
    return std::sqrt(a.real() * a.real() + a.imag() * a.imag());
}
struct Sum {
    LComplex v;
    long double abs = 0;
};
Sum poly_at(const double* c, int deg, LComplex p, bool derivative_of_s_times) {
    Sum r{LComplex(c[0]), std::fabs(static_cast<long double>(c[0]))};
    LComplex z(1);
    const long double ap = mag(p);
    long double az = 1;
    for (int k = 1; k <= deg; ++k) {
        z = mul(z, p);
        az *= ap;
        const long double f = derivative_of_s_times ? k + 1 : 1;
        r.v += f * static_cast<long double>(c[k]) * z;
        r.abs += f * std::fabs(static_cast<long double>(c[k])) * az;
    }
    return r;
}

float to_real(double v) {
    constexpr double BIG = std::numeric_limits<Real>::max();
    if (std::isnan(v)) return 0;
    return static_cast<Real>(std::clamp(v, -BIG, BIG));
}

// h at the grid's 101 instants. The exponentials go from one instant to
// the next by one product each; what is left of the terms' cancellation
// within their rounding is 0 (h(0) of a strictly proper W).
void grid_values(const Response& r, const Grid& g, std::array<double, NCHPTS>& h) {
    std::array<LComplex, 20> z{}, q{};
    std::array<long double, 20> az{}, aq{};
    for (int i = 0; i < r.np; ++i) {
        const auto k = static_cast<std::size_t>(i);
        z[k] = mul(r.lR[k], std::exp(r.lp[k] * static_cast<long double>(g.t0)));
        q[k] = std::exp(r.lp[k] * static_cast<long double>(g.dt));
        az[k] = mag(z[k]);
        aq[k] = std::exp(r.lp[k].real() * static_cast<long double>(g.dt));
    }
    double t = g.t0;
    for (std::size_t j = 0; j < h.size(); ++j, t += g.dt) {
        const long double lead = r.zero1 ? r.lC0 + r.lR0 * t : r.lR0;
        long double S = lead;
        long double size = r.zero1 ? std::fabs(r.lC0) + std::fabs(r.lR0 * t) : std::fabs(lead);
        for (int i = 0; i < r.np; ++i) {
            const auto k = static_cast<std::size_t>(i);
            long double tk = 1;
            for (int e = 0; e < r.k[k]; ++e) tk *= t;
            S += z[k].real() * tk;
            size += az[k] * tk;
            z[k] = mul(z[k], q[k]);
            az[k] *= aq[k];
        }
        h[j] = std::fabs(S) < NOISE * size ? 0 : static_cast<double>(S);
    }
}

// The estimated error of h over the default grid against the values' size:
// the rounding in N(p) and in the derivative of s D(s) at each pole, and
// the pole's own error carried into its exponent.
bool values_hold_their_digits(const Response& r, const std::array<double, 20>& err_R,
                              const std::array<double, 20>& err_p) {
    const Grid g = default_grid(r);
    std::array<double, NCHPTS> h{};
    grid_values(r, g, h);
    double worst = 0, size = 0;
    std::array<double, 20> decay{}, step{}, aR{};
    for (int i = 0; i < r.np; ++i) {
        aR[static_cast<std::size_t>(i)] = std::abs(r.R[static_cast<std::size_t>(i)]);
        const double sigma = r.p[static_cast<std::size_t>(i)].real();
        decay[static_cast<std::size_t>(i)] = std::exp(sigma * g.t0);
        step[static_cast<std::size_t>(i)] = std::exp(sigma * g.dt);
    }
    double t = g.t0;
    for (int j = 0; j < NCHPTS; ++j, t += g.dt) {
        double e = 0;
        for (int i = 0; i < r.np; ++i) {
            const auto k = static_cast<std::size_t>(i);
            e += (err_R[k] + aR[k] * err_p[k] * t) * decay[k];
            decay[k] *= step[k];
        }
        worst = std::max(worst, e);
        size = std::max(size, std::fabs(h[static_cast<std::size_t>(j)]));
    }
    return std::isfinite(worst) && std::isfinite(size) && worst <= VALUE_TOL * size;
}

// A few Newton steps on D at each pole, taken only while they shrink |D|
// and stay well within the distance to the other poles, so that no pole
// runs off to a neighbour.
void polish(const double* den, int nd, int np, std::array<LComplex, 20>& pl) {
    if (nd < 2) return;
    auto D_at = [&](LComplex p, LComplex* dD) {
        LComplex D(den[nd]), d(0);
        for (int k = nd - 1; k >= 0; --k) {
            d = mul(d, p) + D;
            D = mul(D, p) + static_cast<long double>(den[k]);
        }
        if (dD) *dD = d;
        return D;
    };
    for (int i = 0; i < np; ++i) {
        LComplex& p = pl[static_cast<std::size_t>(i)];
        const long double old_imag = p.imag();
        long double gap = std::numeric_limits<long double>::infinity();
        for (int j = 0; j < np; ++j)
            if (j != i) gap = std::min(gap, mag(p - pl[static_cast<std::size_t>(j)]));
        for (int step = 0; step < 6; ++step) {
            LComplex dD;
            const LComplex D = D_at(p, &dD);
            if (dD == LComplex(0)) break;
            const LComplex dp = D / dD;
            const LComplex q = p - dp;
            if (!(mag(dp) < gap / 10) || !(mag(D_at(q, nullptr)) < mag(D))) break;
            // A real root stays real.
            p = p.imag() == 0 ? LComplex(q.real(), 0) : q;
            if (mag(dp) <= LUNIT * mag(p)) break;  // nothing left to gain
        }
        // The second slot of a pair is the conjugate of the first.
        if (p.imag() != 0 && i + 1 < np &&
            pl[static_cast<std::size_t>(i + 1)].imag() == -old_imag) {
            pl[static_cast<std::size_t>(i + 1)] = std::conj(p);
            ++i;
        }
    }
}

// The residues at distinct poles: the poles polished and the residues
// summed in long double, so that close poles keep the digits of their
// residues; RepeatedPoles where the values would still lose theirs.
void distinct_poles(const double* den, int nd, const double* num, int m, int n, const WorkCopy& w,
                    Response& r) {
    std::array<LComplex, 20> pl{};
    for (int i = 0; i < r.np; ++i)
        pl[static_cast<std::size_t>(i)] = LComplex(r.p[static_cast<std::size_t>(i)]);
    polish(den, nd, r.np, pl);
    for (int i = 0; i < r.np; ++i) {
        const LComplex p = pl[static_cast<std::size_t>(i)];
        r.p[static_cast<std::size_t>(i)] =
            Complex(static_cast<double>(p.real()), static_cast<double>(p.imag()));
    }
    std::array<double, 20> err_R{}, err_p{};
    r.sigma_max = 0;
    for (int i = 0; i < r.np; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const LComplex p = pl[k];
        r.sigma_max = std::max(r.sigma_max, static_cast<float>(r.p[k].real()));
        const Sum N = poly_at(num, m, p, false);
        const Sum Q = poly_at(den, nd, p, true);
        const long double q = mag(Q.v);
        LComplex R = N.v / Q.v;
        const long double aR = mag(R);
        const long double own = LUNIT * (N.abs + aR * Q.abs) / q;
        // Q is p D'(p) at a root of D: the root is off by about the Newton
        // step still left, and moves by the second term under roundings of
        // D's arithmetic; the pole's rounding to double adds its own.
        const Sum D = poly_at(den, nd, p, false);
        const long double dp = (mag(D.v) + LUNIT * D.abs) * mag(p) / q + LUNIT * mag(p);
        // A residue moves with its pole by R times the sum of 1/(p - p(j)).
        long double near = 0;
        for (int j = 0; j < r.np; ++j)
            if (j != i) near += 1 / mag(p - pl[static_cast<std::size_t>(j)]);
        long double eR = own + aR * dp * near + LUNIT * aR;
        // A residue within its own rounding is a pole cancelled by a zero.
        if (aR <= own) R = 0;
        if (r.zero1) {
            R /= p;
            eR /= mag(p);
        }
        r.R[k] = Complex(static_cast<double>(R.real()), static_cast<double>(R.imag()));
        r.lR[k] = R;
        r.lp[k] = p;
        err_R[k] = static_cast<double>(std::min(eR, static_cast<long double>(BIG_ERR)));
        err_p[k] = static_cast<double>(std::min(dp, static_cast<long double>(BIG_ERR)));
    }
    r.lR0 = static_cast<long double>(num[0]) / den[0];
    r.R0 = static_cast<double>(r.lR0);
    if (r.zero1) {
        // The residue at the double pole s = 0 holds b(m)/a(n) besides the
        // other residues when N is of the degree of D.
        long double c0 = m == n ? static_cast<long double>(w.b(m)) / w.a(n) : 0;
        long double size = std::fabs(c0);
        for (int i = 0; i < r.np; ++i) {
            c0 -= r.lR[static_cast<std::size_t>(i)].real();
            size += std::fabs(r.lR[static_cast<std::size_t>(i)].real());
        }
        if (std::fabs(c0) < NOISE * size) c0 = 0;  // the sum's rounding alone
        r.lC0 = c0;
        r.C0 = Complex(static_cast<double>(c0));
    }
    bool finite = std::isfinite(r.R0) && std::isfinite(r.C0.real());
    for (int i = 0; i < r.np; ++i) {
        const Complex R = r.R[static_cast<std::size_t>(i)];
        finite = finite && std::isfinite(R.real()) && std::isfinite(R.imag()) &&
                 std::isfinite(err_R[static_cast<std::size_t>(i)]);
    }
    if (!finite || !values_hold_their_digits(r, err_R, err_p)) r.status = Status::RepeatedPoles;
}

}  // namespace

namespace {

// Truncated power series in e = s - c, of length `len`, in long double.
using Series = std::vector<LComplex>;

Series series_mul(const Series& x, const Series& y) {
    Series z(x.size(), LComplex(0));
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t j = 0; i + j < z.size(); ++j) z[i + j] += mul(x[i], y[j]);
    return z;
}

// 1/(d + e)^q = sum_j (-1)^j C(q+j-1, j) e^j / d^(q+j).
Series inverse_power(LComplex d, int q, std::size_t len) {
    Series z(len);
    const LComplex inv = LComplex(1) / d;
    LComplex pw(1);
    for (int i = 0; i < q; ++i) pw = mul(pw, inv);
    long double binom = 1;
    for (std::size_t j = 0; j < len; ++j) {
        z[j] = (j % 2 == 0 ? binom : -binom) * pw;
        pw = mul(pw, inv);
        binom = binom * static_cast<long double>(q + static_cast<int>(j)) /
                static_cast<long double>(j + 1);
    }
    return z;
}

// The Taylor coefficients of c(0) + ... + c(deg) s^deg at z, by repeated
// synthetic division.
Series shifted(const double* c, int deg, LComplex z, std::size_t len) {
    Series q;
    for (int i = 0; i <= deg; ++i) q.emplace_back(static_cast<long double>(c[i]));
    Series out(len, LComplex(0));
    for (std::size_t j = 0; j < len && !q.empty(); ++j) {
        LComplex acc(0);
        Series next(q.size() > 1 ? q.size() - 1 : 0);
        for (std::size_t i = q.size(); i-- > 0;) {
            acc = mul(acc, z) + q[i];
            if (i > 0) next[i - 1] = acc;
        }
        out[j] = acc;
        q = std::move(next);
    }
    return out;
}

// The poles with their multiplicities and the coefficients of t^k e^(p t):
// at a pole c of multiplicity m, with G(s) = (s - c)^m H(s) and H = N/(s D)
// (N/(s^2 D1) with zero1), the term of t^k is G^(m-1-k)(c)/((m-1-k)! k!).
bool multiple_poles(const double* den, int nd, const double* num, int m, Response& r) {
    const std::vector<roots::Multiple> ms = roots::multiple_roots(den, nd);
    int total = 0;
    for (const auto& x : ms) total += x.mult;
    if (ms.empty() || total != nd) return false;
    const int q = r.zero1 ? 2 : 1;
    r.np = 0;
    for (std::size_t c = 0; c < ms.size(); ++c) {
        const roots::Multiple& x = ms[c];
        const auto len = static_cast<std::size_t>(x.mult);
        Series g = shifted(num, m, x.z, len);
        for (auto& v : g) v /= static_cast<long double>(den[nd]);
        g = series_mul(g, inverse_power(x.z, q, len));
        for (std::size_t o = 0; o < ms.size(); ++o)
            if (o != c) g = series_mul(g, inverse_power(x.z - ms[o].z, ms[o].mult, len));
        const bool pair = x.z.imag() != 0;
        long double fact = 1;
        for (int k = 0; k < x.mult; ++k) {
            if (k > 0) fact *= k;
            const LComplex R = g[len - 1 - static_cast<std::size_t>(k)] / fact;
            for (int member = 0; member < (pair ? 2 : 1); ++member) {
                const auto i = static_cast<std::size_t>(r.np++);
                r.lp[i] = member == 0 ? x.z : std::conj(x.z);
                r.lR[i] = member == 0 ? R : std::conj(R);
                r.k[i] = k;
            }
        }
        if (pair) ++c;  // the conjugate, done with its partner
    }
    // D's leading coefficient and the zero pole are in G; the constant and
    // the ramp are the terms of the pole at zero.
    if (r.zero1) {
        const long double d0 = den[0], d1 = nd >= 1 ? den[1] : 0;
        const long double b0 = num[0], b1 = m >= 1 ? num[1] : 0;
        r.lR0 = b0 / d0;
        r.lC0 = (b1 * d0 - b0 * d1) / (d0 * d0);
        r.C0 = Complex(static_cast<double>(r.lC0));
    } else {
        r.lR0 = static_cast<long double>(num[0]) / den[0];
    }
    r.R0 = static_cast<double>(r.lR0);
    bool finite = std::isfinite(r.R0) && std::isfinite(r.C0.real());
    // h(0+) is the ratio of the leading coefficients (0 when N is of lower
    // degree): the terms must add up to it.
    long double h0 = r.zero1 ? r.lC0 : r.lR0, size = std::fabs(h0);
    for (int i = 0; i < r.np; ++i) {
        const auto k = static_cast<std::size_t>(i);
        r.p[k] = Complex(static_cast<double>(r.lp[k].real()), static_cast<double>(r.lp[k].imag()));
        r.R[k] = Complex(static_cast<double>(r.lR[k].real()), static_cast<double>(r.lR[k].imag()));
        finite = finite && std::isfinite(r.R[k].real()) && std::isfinite(r.R[k].imag());
        if (r.k[k] == 0) {
            h0 += r.lR[k].real();
            size += mag(r.lR[k]);
        }
    }
    const int n = r.zero1 ? nd + 1 : nd;
    const long double want = m == n ? static_cast<long double>(num[m]) / den[nd] : 0;
    return finite && std::fabs(h0 - want) <= CHECK_H0 * size;
}

}  // namespace

Response analyse(const WorkCopy& w, ROOTS_t& roots) {
    Response r;
    const int n = work_n(w.n), m = work_m(n, w.m);
    if (w.a(n) == 0) {
        r.status = Status::LeadingZero;
        return r;
    }
    // D, or D/s when one pole at zero is divided out.
    std::array<double, 21> den{};
    int nd = n;
    for (int i = 0; i <= n; ++i) den[static_cast<std::size_t>(i)] = w.a(i);
    if (w.a(0) == 0) {
        if (n > 1 && w.a(1) == 0) {
            r.status = Status::TwoZeroPoles;
            return r;
        }
        for (int i = 1; i <= n; ++i)
            den[static_cast<std::size_t>(i - 1)] = den[static_cast<std::size_t>(i)];
        nd = n - 1;
        r.zero1 = true;
    }
    std::array<double, 21> num{};
    for (int i = 0; i <= m; ++i) num[static_cast<std::size_t>(i)] = w.b(i);
    // A first-degree D (left by the division too) has its pole at once; a
    // pure integrator has none left.
    bool found = true;
    if (nd == 1) {
        r.p[0] = Complex(-den[0] / den[1], 0);
        r.np = 1;
    } else if (nd > 1) {
        std::array<double, 20> re, im;
        std::array<double, 21> wk{};
        re.fill(NaN);
        im.fill(NaN);
        POLRT(den.data(), wk.data(), nd, re.data(), im.data(), r.polrt_err);
        r.used_polrt = true;
        // After a failure only the slots filled before it hold roots.
        while (r.np < nd && std::isfinite(re[static_cast<std::size_t>(r.np)]) &&
               std::isfinite(im[static_cast<std::size_t>(r.np)])) {
            r.p[static_cast<std::size_t>(r.np)] =
                Complex(re[static_cast<std::size_t>(r.np)], im[static_cast<std::size_t>(r.np)]);
            ++r.np;
        }
        found = r.polrt_err == 0 && r.np == nd;
        for (int i = 0; found && i < r.np; ++i)
            found = roots::satisfies(den.data(), nd, LComplex(r.p[static_cast<std::size_t>(i)]));
    }
    if (found) distinct_poles(den.data(), nd, num.data(), m, n, w, r);
    const Response first = r;
    if (!found || r.status == Status::RepeatedPoles) {
        Response again;
        again.polrt_err = r.polrt_err;
        again.used_polrt = r.used_polrt;
        again.zero1 = r.zero1;
        again.multiple = true;
        r = again;
        if (!multiple_poles(den.data(), nd, num.data(), m, r)) {
            // The poles as found stay for the frequency characteristics.
            r = first;
            r.status = found ? Status::RepeatedPoles : Status::NoPoles;
            if (!found) r.np = 0;
        }
    }
    r.sigma_max = 0;
    for (int i = 0; i < r.np; ++i)
        r.sigma_max =
            std::max(r.sigma_max, static_cast<float>(r.p[static_cast<std::size_t>(i)].real()));
    roots.NP = r.np;
    for (int i = 1; i <= 20; ++i) {
        const bool held = i <= r.np;
        roots.PRE(i) = held ? r.p[static_cast<std::size_t>(i - 1)].real() : 0;
        roots.PIM(i) = held ? r.p[static_cast<std::size_t>(i - 1)].imag() : 0;
    }
    return r;
}

Grid default_grid(const Response& r) {
    double A = std::numeric_limits<double>::infinity(), B = -1;
    for (int i = 0; i < r.np; ++i) {
        const Complex p = r.p[static_cast<std::size_t>(i)];
        A = std::min(A, std::fabs(p.imag()));
        // A pole on the imaginary axis, up to the roundings of its real
        // part, sets no decay time. Four time constants, and two more for
        // each power of t a multiple pole's term carries.
        if (std::fabs(p.real()) > AXIS * std::abs(p))
            B = std::max(B, (DECAYS + EXTRA_DECAYS * r.k[static_cast<std::size_t>(i)]) /
                                std::fabs(p.real()));
    }
    if (B < 0) B = std::numeric_limits<double>::infinity();
    const double sigma = r.sigma_max;
    if (sigma * B > GROWTH) B = GROWTH / sigma;
    double end = B;
    if (r.np > 0 && A > 0) end = std::min(B, 5 * TWO_PI / A);
    if (!std::isfinite(end)) end = 4;  // no pole to go by: a unit time constant
    end = std::min(end, LONGEST);
    return {0.0f, end / 100};
}

void values(const Response& r, const Grid& grid, CHARPT_t& ch) {
    std::array<double, NCHPTS> h{};
    grid_values(r, grid, h);
    double t = grid.t0;
    for (int j = 1; j <= NCHPTS; ++j) {
        ch.PTARG(j) = to_real(t);
        ch.PTVAL(j) = to_real(h[static_cast<std::size_t>(j - 1)]);
        t += grid.dt;
    }
}

End interval_end(const Response& r, float tk) {
    const double sigma = r.sigma_max;
    if (sigma * tk > GROWTH) return {GROWTH / sigma, true};
    return {tk, false};
}

float last_time(const Grid& grid) {
    return to_real(grid.t0 + 100 * grid.dt);
}

namespace {

// The power of t a term carries: "", "*t", "*t^2" ...
std::string t_power(int k) {
    if (k == 0) return "";
    if (k == 1) return "*t";
    return "*t^" + fmt::I(k, k < 10 ? 1 : 2);
}

}  // namespace

std::vector<std::string> expression_lines(const Response& r) {
    std::vector<std::string> out;
    // The first line ends in "+" only where terms follow it.
    const std::string more = r.np > 0 ? " +" : "";
    if (r.zero1)
        out.push_back("  h(t)=" + fmt::G(r.C0.real(), 11, 4) + " +" + fmt::G(r.R0, 11, 4) + "*t" +
                      more);
    else
        out.push_back("  h(t)=" + fmt::G(r.R0, 11, 4) + more);
    for (int i = 0; i < r.np; ++i) {
        const Complex p = r.p[static_cast<std::size_t>(i)];
        const Complex R = r.R[static_cast<std::size_t>(i)];
        const std::string tk = t_power(r.k[static_cast<std::size_t>(i)]);
        if (std::fabs(p.imag()) <= 0) {
            out.push_back("   +" + fmt::G(R.real(), 11, 4) + tk + "*exp(" +
                          fmt::G(p.real(), 11, 4) + "*t)");
            continue;
        }
        // The pair as 2|R| t^k exp(Re p t) cos(|Im p| t + phi).
        const double g = std::abs(R);
        const double c = g > 0 ? std::clamp(R.real() / g, -1.0, 1.0) : 1.0;
        double phi = std::atan2(std::sqrt(1 - c * c), c);
        if (p.imag() * R.imag() < 0) phi = -phi;
        out.push_back("   +" + fmt::G(2 * g, 11, 4) + tk + "*exp(" + fmt::G(p.real(), 11, 4) +
                      "*t)*cos(" + fmt::G(std::fabs(p.imag()), 11, 4) + "*t+" + fmt::F(phi, 6, 3) +
                      ")");
        ++i;  // its conjugate
    }
    return out;
}

std::vector<std::string> expression_records(const Response& r) {
    std::vector<std::string> out{"", fmt::X(25) + std::string(TITLE)};
    for (auto& l : expression_lines(r)) out.push_back(std::move(l));
    return out;
}

std::vector<std::string> table_lines(const CHARPT_t& ch) {
    auto line = [&](int j1, int j2, int j3) {
        std::string s;
        const int js[3] = {j1, j2, j3};
        for (int k = 0; k < 3; ++k) {
            s += k == 0 ? "│" : "║";
            s += fmt::G(ch.PTARG(js[k]), 12, 4) + "│" + fmt::G(ch.PTVAL(js[k]), 12, 4);
        }
        return s + "│";
    };
    std::vector<std::string> out;
    for (int j = 1; j <= 91; j += 6) out.push_back(line(j, j + 2, j + 4));
    out.push_back(line(97, 99, 100));
    return out;
}

std::vector<std::string> table_records(const CHARPT_t& ch) {
    std::vector<std::string> out{"",
                                 "",
                                 fmt::X(30) + std::string(TITLE),
                                 "",
                                 std::string(TOP),
                                 std::string(FILE_HEAD),
                                 std::string(MID)};
    for (auto& l : table_lines(ch)) out.push_back(std::move(l));
    out.emplace_back(BOTTOM);
    return out;
}

}  // namespace dplane::step
