#include "dpart/boundary.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/ktform.hpp"
#include "numeric/poly.hpp"

namespace dplane {

namespace {

constexpr int MAXZ = 24;  // Z has at most 20 coefficients; room to spare for the root finder

struct ZPoly {
    std::array<float, MAXZ> c{};  // c[0] is the constant term
    int nz = 0;                   // coefficients left after trimming
    // Set when a product of non-zero finite single-precision coefficients
    // left the range of a real (K-T coefficients near 1E-23 and below, or
    // 1E19 and above): the float coefficients are then zeros, denormals or
    // infinities, and dc holds Z in double.
    bool wide = false;
    std::array<double, MAXZ> dc{};
};

// True when some product of non-zero finite factors underflows to zero or
// a denormal, or overflows, in single precision. A coefficient that is
// itself infinite or NaN has no true boundary to find in double.
bool products_leave_range(const Real* x, int nx, const Real* y, int ny) {
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            if (x[i] == 0 || y[j] == 0 || !std::isfinite(x[i]) || !std::isfinite(y[j])) continue;
            const float p = x[i] * y[j];
            if (!std::isfinite(p) || std::fabs(p) < std::numeric_limits<float>::min()) return true;
        }
    return false;
}

// The same product and difference as PMULT and PDIFF, in double precision.
void wide_jacobian(const SWEEP_t& sw, ZPoly& z) {
    const int ne = sw.NEVEN, no = sw.NODD;
    z.dc.fill(0.0);
    for (int e = 1; e <= ne; ++e)
        for (int o = 1; o <= no; ++o)
            z.dc[static_cast<std::size_t>(e + o - 2)] +=
                static_cast<double>(sw.EK(e)) * static_cast<double>(sw.OT(o)) -
                static_cast<double>(sw.ET(e)) * static_cast<double>(sw.OK(o));
    z.nz = ne + no - 1;
    while (z.nz > 1 && z.dc[static_cast<std::size_t>(z.nz - 1)] == 0.0) --z.nz;
}

// Z(x) = EK(x)OT(x) - ET(x)OK(x), whose roots x = w^2 are the break
// frequencies; zero top coefficients dropped, but never the constant term.
ZPoly jacobian_poly(const SWEEP_t& sw) {
    ZPoly z;
    int ne = sw.NEVEN, no = sw.NODD;
    if (ne < 1 || no < 1 || ne + no - 1 > MAXZ) return z;
    if (products_leave_range(sw.EK.at(1), ne, sw.OT.at(1), no) ||
        products_leave_range(sw.ET.at(1), ne, sw.OK.at(1), no)) {
        z.wide = true;
        wide_jacobian(sw, z);
        return z;
    }
    std::array<float, MAXZ> ekot{}, etok{};
    int n1 = 0, n2 = 0;
    PMULT(ekot.data(), n1, sw.EK.at(1), ne, sw.OT.at(1), no);
    PMULT(etok.data(), n2, sw.ET.at(1), ne, sw.OK.at(1), no);
    PDIFF(z.c.data(), z.nz, ekot.data(), n1, etok.data(), n2);
    z.nz = std::clamp(z.nz, 0, MAXZ);
    while (z.nz > 1 && z.c[static_cast<std::size_t>(z.nz - 1)] == 0.0f) --z.nz;
    return z;
}

// K and T appear only in one combination: the Jacobian vanishes at every w
// and no frequency has a defined K and T.
bool vanishes(const ZPoly& z) {
    return z.nz <= 1 && (z.wide ? z.dc[0] == 0.0 : z.c[0] == 0.0f);
}

// The roots of Z in the precision Z was formed in; real parts into re and
// imaginary parts into im, as doubles.
void z_roots(const ZPoly& z, std::array<double, MAXZ>& re, std::array<double, MAXZ>& im, int& err) {
    const int M = z.nz - 1;
    if (z.wide) {
        std::array<double, MAXZ> wk{};
        POLRT(z.dc.data(), wk.data(), M, re.data(), im.data(), err);
        return;
    }
    std::array<float, MAXZ> wk{}, fre{}, fim{};
    POLRTS(z.c.data(), wk.data(), M, fre.data(), fim.data(), err);
    for (std::size_t k = 0; k < MAXZ; ++k) {
        re[k] = fre[k];
        im[k] = fim[k];
    }
}

BndPoint undefined_point(double jac) {
    return {std::numeric_limits<Real>::quiet_NaN(), std::numeric_limits<Real>::quiet_NaN(),
            std::isnan(jac) ? 0.0 : jac};
}

bool fits_real(double v) {
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<Real>::max();
}

// Frequencies by repeated addition from ws; indices outside the table still
// advance w but are not written.
void fill_points(State& s, long long first, long long count, Real ws, Real h, bool jac_vanishes) {
    if (count <= 0 || first > MAXPTS || first + count - 1 < 1) return;
    long long last = std::min(first + count - 1, static_cast<long long>(MAXPTS));
    Real w = ws;
    for (long long i = first; i <= last; ++i) {
        if (i >= 1) {
            BndPoint p = jac_vanishes ? undefined_point(0.0) : boundary_point(s.SWEEP, w);
            int j = static_cast<int>(i);
            // Products with a zero coefficient leave -0 (T of K / (s^2 + T s)).
            s.BNDTAB.W(j) = positive_zero(w);
            s.BNDTAB.K(j) = positive_zero(p.K);
            s.BNDTAB.T(j) = positive_zero(p.T);
            s.BNDTAB.JAC(j) = positive_zero(p.JAC);
        }
        w = w + h;
    }
}

std::string padded(std::string t, int width) {
    int n = utf8_length(t);
    if (n < width) t.append(static_cast<std::size_t>(width - n), ' ');
    return t;
}

// The equation of a singular line QK*K + QT*T + Q0 = 0; the T = const form
// has its own number of digits at w = 0.
std::string line_text(Real qk, Real qt, Real q0, int t_digits) {
    // A zero free term gives -0 / q: shown as a zero without a sign.
    auto ratio = [](Real num, Real den) { return positive_zero(-num / den); };
    if (qk == 0 && qt == 0) return "ОТСУТСТВУЕТ";
    if (qt == 0) return "K=" + fmt::G(ratio(q0, qk), 14, 8);
    if (qk == 0) return "T=" + fmt::G(ratio(q0, qt), 14, t_digits);
    return "T=" + fmt::G(ratio(qk, qt), 14, 8) + "*K +" + fmt::G(ratio(q0, qt), 14, 8);
}

}  // namespace

BndPoint boundary_point(SWEEP_t& sw, Real w) {
    int ne = std::clamp(sw.NEVEN, 0, 11), no = std::clamp(sw.NODD, 0, 11);
    // Powers 0 .. n + 1 for the degree n the split belongs to.
    int np = std::max({ne + no, 2 * ne - 2, 2 * no - 1});
    sw.P(0) = 1.0f;
    for (int j = 1; j <= np; ++j) sw.P(j) = sw.P(j - 1) * w;

    // A zero coefficient adds nothing; skipping it keeps an overflowed power
    // (0 * inf) from turning the sum into NaN.
    auto term = [](Real c, Real p) {
        return c == 0 ? 0.0 : static_cast<double>(c) * static_cast<double>(p);
    };
    double RK = 0, RT = 0, R0 = 0, IK = 0, IT = 0, I0 = 0;
    for (int e = 1; e <= ne; ++e) {
        Real p = sw.P(2 * e - 2);
        RK += term(sw.EK(e), p);
        RT += term(sw.ET(e), p);
        R0 += term(sw.E0(e), p);
    }
    for (int o = 1; o <= no; ++o) {
        Real p = sw.P(2 * o - 1);
        IK += term(sw.OK(o), p);
        IT += term(sw.OT(o), p);
        I0 += term(sw.O0(o), p);
    }

    double jac = RK * IT - IK * RT;
    if (jac == 0 || !std::isfinite(jac)) return undefined_point(jac);
    double K = (RT * I0 - IT * R0) / jac;
    double T = (IK * R0 - RK * I0) / jac;
    if (!fits_real(K) || !fits_real(T)) return undefined_point(jac);
    return {static_cast<Real>(K), static_cast<Real>(T), jac};
}

void singular_lines(const CHPOLY_t& q, int n, SINGINF_t& inf, SINGTXT_t& txt) {
    n = std::clamp(n, 0, 20);
    Real qk = q.QK(n), qt = q.QT(n), q0 = q.Q0(n);
    inf.a = 0;
    inf.b = 0;
    if (qk == 0 && qt == 0) {
        inf.kind = 0;
    } else if (qt == 0) {
        inf.kind = 2;
        inf.b = positive_zero(-q0 / qk);
    } else if (qk == 0) {
        inf.kind = 1;
        inf.b = positive_zero(-q0 / qt);
    } else {
        inf.kind = 3;
        inf.a = positive_zero(-qk / qt);
        inf.b = positive_zero(-q0 / qt);
    }
    txt.L2 = padded("При частоте w={бесконечность}: " + line_text(qk, qt, q0, 8), 65);
    txt.L1 = padded("При частоте w=0: " + line_text(q.QK(0), q.QT(0), q.Q0(0), 6), 52);
}

int compute_boundary(State& s) {
    const int n = s.BNDTAB.n, m = s.BNDTAB.m;
    if (n < 1 || n > 20 || m < 0 || m > n) return BND_BADORDER;

    s.PLOTFL.w(2) = 0;
    char_poly(s.KTCOEF, n, m, s.CHPOLY);

    // Q(jw) split into real (even powers) and imaginary (odd powers) parts,
    // with the signs of j^i.
    SWEEP_t& sw = s.SWEEP;
    sw.NEVEN = 0;
    sw.NODD = 0;
    Real se = -1.0f, so = -1.0f;
    for (int i = 0; i <= n; ++i) {
        double half = (i + 1) / 2.0;
        if (half != std::floor(half)) {
            se = -se;
            ++sw.NEVEN;
            sw.EK(sw.NEVEN) = s.CHPOLY.QK(i) * se;
            sw.ET(sw.NEVEN) = s.CHPOLY.QT(i) * se;
            sw.E0(sw.NEVEN) = s.CHPOLY.Q0(i) * se;
        } else {
            so = -so;
            ++sw.NODD;
            sw.OK(sw.NODD) = s.CHPOLY.QK(i) * so;
            sw.OT(sw.NODD) = s.CHPOLY.QT(i) * so;
            sw.O0(sw.NODD) = s.CHPOLY.Q0(i) * so;
        }
    }

    // Break frequencies: real positive roots x of Z, w = sqrt(x).
    ZPoly z = jacobian_poly(sw);
    const bool jac_vanishes = vanishes(z);
    std::array<Real, 22> bp{};
    int c = 0;
    if (!jac_vanishes) {
        std::array<double, MAXZ> re{}, im{};
        int M = z.nz - 1, err = 0;
        z_roots(z, re, im, err);
        if (err == 3) return BND_NOCONV;
        int found = err == 0 ? M : 0;
        for (int k = 0; k < found && c < 21; ++k) {
            const double x = re[static_cast<std::size_t>(k)];
            if (std::fabs(im[static_cast<std::size_t>(k)]) > 0.0 || !(x > 0) || !fits_real(x))
                continue;
            // A root of the double-precision Z may be a frequency too small
            // for a real; it is then no break.
            const auto w = static_cast<Real>(std::sqrt(x));
            if (w > 0) bp[static_cast<std::size_t>(c++)] = w;
        }
        std::sort(bp.begin(), bp.begin() + c);
    }

    s.BRKPTS.BP.fill(0);
    for (int k = 1; k <= c; ++k)
        s.BRKPTS.BP(k) = positive_zero(bp[static_cast<std::size_t>(k - 1)]);
    s.BRKPTS.BP(c + 1) = c == 0 ? 100.0f : positive_zero(3.0f * s.BRKPTS.BP(c));
    s.BRKPTS.NBP = c;

    // 50 points per interval, two steps short of its end, so that none falls
    // on w = 0 or on a break frequency.
    s.BNDTAB.W.fill(0);
    s.BNDTAB.K.fill(0);
    s.BNDTAB.T.fill(0);
    s.BNDTAB.JAC.fill(0);
    Real ws = 0.0f;
    for (int k = 1; k <= c + 1; ++k) {
        Real we = s.BRKPTS.BP(k);
        Real h = (we - ws) / static_cast<Real>(STEPS_PER_INTERVAL);
        fill_points(s, PTS_PER_INTERVAL * (k - 1) + 1, PTS_PER_INTERVAL, ws + h, h, jac_vanishes);
        ws = we;
    }
    s.BNDTAB.NPTS1 = PTS_PER_INTERVAL * (c + 1) + 1;

    singular_lines(s.CHPOLY, n, s.SINGINF, s.SINGTXT);
    return BND_OK;
}

void compute_range(State& s, int i0, Real ws, Real we, int N) {
    if (N < 0) return;
    Real h = N > 0 ? (we - ws) / static_cast<Real>(N) : 0.0f;
    fill_points(s, i0, static_cast<long long>(N) + 1, ws, h, vanishes(jacobian_poly(s.SWEEP)));
}

}  // namespace dplane
