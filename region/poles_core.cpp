#include "region/poles_core.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "model/format.hpp"
#include "model/ktform.hpp"
#include "numeric/roots.hpp"

namespace dplane {

namespace {

constexpr int MAXN = KT_MAXN;
using Coeffs = std::array<double, MAXN + 1>;
// Simultaneous corrections of a step's roots before they are found afresh.
constexpr int FOLLOW_ITERATIONS = 40;
constexpr double FOLLOW_TOL = 1e-12;  // a correction this small (relative) ends a root's iteration
constexpr double TAIL = 0.02;         // the share of poles left off the box at each end
constexpr double BOX_MARGIN = 0.08;
constexpr double REAL_ROOT = 1e-7;  // |Im x| / |x| below which a root in w^2 is real

bool before(Pole a, Pole b) {
    if (a.real() != b.real()) return a.real() > b.real();
    return a.imag() > b.imag();
}

int degree_of(const double* c, int deg) {
    while (deg > 0 && c[deg] == 0) --deg;
    return deg;
}

// a / b without the library's guard against overflow, which the loci's
// roots (bounded, apart) do not need and which costs most of the time.
Pole quick_div(Pole a, Pole b) {
    const double n = b.real() * b.real() + b.imag() * b.imag();
    return {(a.real() * b.real() + a.imag() * b.imag()) / n,
            (a.imag() * b.real() - a.real() * b.imag()) / n};
}

// p(z) / p'(z); for |z| > 1 from the reversed polynomial, so that the powers
// of a far root do not overflow.
Pole newton_ratio(const double* a, int d, Pole z) {
    if (std::abs(z) <= 1) {
        Pole p = a[d], dp = 0;
        for (int i = d - 1; i >= 0; --i) {
            dp = dp * z + p;
            p = p * z + a[i];
        }
        return quick_div(p, dp);
    }
    // p(z) = z^d r(y), y = 1/z, r(y) = sum a[d - i] y^i; p/p' = z / (d - y r'(y) / r(y)).
    const Pole y = quick_div(1.0, z);
    Pole r = a[0], dr = 0;
    for (int i = 1; i <= d; ++i) {
        dr = dr * y + r;
        r = r * y + a[i];
    }
    return quick_div(z, static_cast<double>(d) - y * quick_div(dr, r));
}

// Aberth's corrections from the roots of the step before; true once every
// root satisfies the polynomial within its rounding.
bool follow(const double* a, int d, std::vector<Pole>& z) {
    const auto n = static_cast<std::size_t>(d);
    std::array<uint8_t, MAXN> done{};
    std::array<double, MAXN> last{};
    std::size_t left = n;
    for (int it = 0; it < FOLLOW_ITERATIONS && left > 0; ++it) {
        for (std::size_t i = 0; i < n; ++i) {
            if (done[i]) continue;
            const Pole ratio = newton_ratio(a, d, z[i]);
            Pole sum = 0;
            for (std::size_t j = 0; j < n; ++j)
                if (j != i) sum += quick_div(1.0, z[i] - z[j]);
            const Pole w = quick_div(ratio, 1.0 - ratio * sum);
            if (!std::isfinite(w.real()) || !std::isfinite(w.imag())) return false;
            z[i] -= w;
            // Converged, or down to the rounding, where the corrections stop
            // shrinking.
            const double size = std::abs(w);
            if (size <= FOLLOW_TOL * std::max(1.0, std::abs(z[i])) || (it > 0 && size >= last[i])) {
                done[i] = 1;
                --left;
            }
            last[i] = size;
        }
    }
    for (const Pole& r : z)
        if (!roots::satisfies(a, d, roots::LComplex(r.real(), r.imag()))) return false;
    return true;
}

std::vector<Pole> found_roots(const double* c, int deg) {
    std::vector<Pole> out;
    for (int i = 0; i <= deg; ++i)
        if (!std::isfinite(c[i])) return out;
    deg = degree_of(c, deg);
    if (deg < 1) return out;
    std::array<double, MAXN + 1> re{}, im{};
    const roots::Found f = roots::find(c, deg, re.data(), im.data());
    if (f.count != deg) return out;
    for (int i = 0; i < deg; ++i) {
        const auto s = static_cast<std::size_t>(i);
        if (!std::isfinite(re[s]) || !std::isfinite(im[s])) return {};
        out.emplace_back(re[s], im[s]);
    }
    return out;
}

// Each new root to the free slot of the step before nearest it, nearest
// pairs first; returns the slot of each root.
std::vector<int> match(const std::vector<Pole>& prev, const std::vector<uint8_t>& prev_ok,
                       const std::vector<Pole>& now, int slots) {
    struct Pair {
        double d;
        int root, slot;
    };
    std::vector<Pair> pairs;
    for (int r = 0; r < static_cast<int>(now.size()); ++r)
        for (int s = 0; s < slots; ++s)
            if (prev_ok[static_cast<std::size_t>(s)])
                pairs.push_back({std::abs(now[std::size_t(r)] - prev[std::size_t(s)]), r, s});
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return a.d < b.d ||
               (a.d == b.d && (a.root < b.root || (a.root == b.root && a.slot < b.slot)));
    });
    std::vector<int> slot_of(now.size(), -1);
    std::vector<uint8_t> taken(static_cast<std::size_t>(slots), 0);
    for (const Pair& p : pairs) {
        if (slot_of[std::size_t(p.root)] >= 0 || taken[std::size_t(p.slot)]) continue;
        slot_of[std::size_t(p.root)] = p.slot;
        taken[std::size_t(p.slot)] = 1;
    }
    // Roots without a slot of the step before start a branch in a free one.
    for (int& s : slot_of) {
        if (s >= 0) continue;
        for (int k = 0; k < slots; ++k)
            if (!taken[std::size_t(k)]) {
                s = k;
                taken[std::size_t(k)] = 1;
                break;
            }
    }
    return slot_of;
}

// The polynomial at parameter value v: coefficient i is a[i] v + b[i].
struct Pencil {
    Coeffs a{}, b{};
    int n = 0;
    void at(double v, Coeffs& c) const {
        for (int i = 0; i <= n; ++i) {
            const auto s = static_cast<std::size_t>(i);
            c[s] = a[s] * v + b[s];
        }
    }
};

Pencil pencil(const KtPoly& q, LocusParam param, double held) {
    Pencil p;
    p.n = std::clamp(q.n, 0, MAXN);
    for (int i = 0; i <= p.n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        if (param == LocusParam::K) {
            p.a[s] = q.K[s];
            p.b[s] = q.T[s] * held + q.c[s];
        } else {
            p.a[s] = q.T[s];
            p.b[s] = q.K[s] * held + q.c[s];
        }
    }
    return p;
}

using LD = long double;
using LComplex = std::complex<LD>;

// Polynomial product of ascending coefficient vectors.
std::vector<double> times(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.empty() || y.empty()) return {};
    std::vector<double> z(x.size() + y.size() - 1, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t j = 0; j < y.size(); ++j) z[i + j] += x[i] * y[j];
    return z;
}

LD horner(const std::vector<double>& c, LD x) {
    LD s = 0;
    for (std::size_t i = c.size(); i-- > 0;) s = s * x + LD(c[i]);
    return s;
}

// Newton's steps in long double on a real root of c.
LD polish(const std::vector<double>& c, LD x) {
    std::vector<double> d;
    for (std::size_t i = 1; i < c.size(); ++i) d.push_back(double(i) * c[i]);
    for (int it = 0; it < 8; ++it) {
        const LD p = horner(c, x), dp = horner(d, x);
        if (dp == 0 || !std::isfinite(static_cast<double>(p / dp))) break;
        const LD step = p / dp;
        x -= step;
        if (std::fabs(step) <= 1e-18L * std::fabs(x)) break;
    }
    return x;
}

// A few Newton steps in long double on the full polynomial, kept while they
// lower the residual: a root of a cluster comes out of the double finder
// with what the double evaluation allows, and the panel shows it to four
// digits of its own, however small it is.
Pole polished(const double* c, int d, Pole z0) {
    const auto eval = [&](LComplex z, LComplex& dp) {
        LComplex p = LD(c[d]);
        dp = 0;
        for (int i = d - 1; i >= 0; --i) {
            dp = dp * z + p;
            p = p * z + LD(c[i]);
        }
        return p;
    };
    LComplex z(z0.real(), z0.imag()), dp;
    LD best = std::abs(eval(z, dp));
    for (int it = 0; it < 3 && best > 0; ++it) {
        if (dp == LComplex(0)) break;
        const LComplex next = z - eval(z, dp) / dp;
        LComplex dn;
        const LD r = std::abs(eval(next, dn));
        if (!(r < best)) break;
        z = next;
        best = r;
        eval(z, dp);
    }
    // A real root stays real, a pair's member keeps the side it was on.
    const double im = z0.imag() == 0 ? 0.0 : static_cast<double>(z.imag());
    return {static_cast<double>(z.real()), im};
}

}  // namespace

std::vector<Pole> sorted_roots(const double* c, int deg) {
    std::vector<Pole> r = found_roots(c, deg);
    for (Pole& z : r) z = polished(c, degree_of(c, deg), z);
    std::sort(r.begin(), r.end(), before);
    return r;
}

std::vector<Pole> closed_loop_poles(const KTCOEF_t& c, int n, int m, Real K, Real T) {
    if (n < 1) return {};
    n = std::min(n, MAXN);
    Coeffs q{};
    for (int i = 0; i <= n; ++i) {
        double v = double(c.D(i)) * K + double(c.E(i)) * T + double(c.F(i));
        if (i <= m) v += double(c.B(i)) * K + double(c.C(i)) * T + double(c.A(i));
        q[static_cast<std::size_t>(i)] = v;
    }
    return sorted_roots(q.data(), n);
}

std::string pole_text(Pole z) {
    return fmt::G(positive_zero(z.real()), 11, 4) + fmt::G(positive_zero(z.imag()), 11, 4);
}

Locus root_locus(const KtPoly& q, LocusParam param, double held, double from, double to,
                 int steps) {
    Locus l;
    l.param = param;
    l.held = held;
    l.from = from;
    l.to = to;
    l.slots = std::clamp(q.n, 0, MAXN);
    if (steps < 1 || l.slots < 1 || !std::isfinite(from) || !std::isfinite(to)) return l;
    const Pencil pc = pencil(q, param, held);
    const auto slots = static_cast<std::size_t>(l.slots);
    l.values.resize(static_cast<std::size_t>(steps) + 1);
    l.z.assign(l.values.size() * slots, Pole{});
    l.valid.assign(l.z.size(), 0);
    l.joined.assign(l.z.size(), 0);
    std::vector<Pole> prev(slots), work;
    std::vector<uint8_t> prev_ok(slots, 0);
    int prev_deg = -1;
    double prev_lead = 0;
    Coeffs c{};
    for (int k = 0; k <= steps; ++k) {
        const double v = k == steps ? to : from + (to - from) * k / steps;
        l.values[std::size_t(k)] = v;
        pc.at(v, c);
        bool finite = true;
        for (int i = 0; i <= pc.n; ++i) finite = finite && std::isfinite(c[std::size_t(i)]);
        const int d = finite ? degree_of(c.data(), pc.n) : 0;
        const double lead = c[std::size_t(d)];
        std::vector<int> slot_of;
        bool followed = false;
        if (d >= 1 && d == prev_deg) {
            work.clear();
            for (std::size_t s = 0; s < slots; ++s)
                if (prev_ok[s]) work.push_back(prev[s]);
            if (static_cast<int>(work.size()) == d && follow(c.data(), d, work)) {
                followed = true;
                for (std::size_t s = 0; s < slots; ++s)
                    if (prev_ok[s]) slot_of.push_back(static_cast<int>(s));
            }
        }
        if (!followed) {
            work = d >= 1 ? found_roots(c.data(), d) : std::vector<Pole>{};
            slot_of = match(prev, prev_ok, work, l.slots);
            ++l.fresh;
        }
        // A pole that went through infinity (the top coefficient changed its
        // sign) is the farthest one; its branch is not joined across.
        int far = -1;
        if (k > 0 && d == prev_deg && d >= 1 && (lead < 0) != (prev_lead < 0)) {
            double most = -1;
            for (std::size_t r = 0; r < work.size(); ++r)
                if (std::abs(work[r]) > most) {
                    most = std::abs(work[r]);
                    far = slot_of[r];
                }
        }
        std::vector<uint8_t> ok(slots, 0);
        for (std::size_t r = 0; r < work.size(); ++r) {
            const int s = slot_of[r];
            if (s < 0) continue;
            const std::size_t i = l.at(k, s);
            l.z[i] = work[r];
            l.valid[i] = 1;
            l.joined[i] = k > 0 && prev_ok[std::size_t(s)] && s != far;
            ok[std::size_t(s)] = 1;
            prev[std::size_t(s)] = work[r];
        }
        prev_ok = ok;
        prev_deg = work.empty() ? -1 : d;
        prev_lead = lead;
    }
    return l;
}

std::vector<Crossing> axis_crossings(const KtPoly& q, LocusParam param, double held, double from,
                                     double to) {
    std::vector<Crossing> out;
    if (from > to) std::swap(from, to);
    const Pencil pc = pencil(q, param, held);
    for (int i = 0; i <= pc.n; ++i)
        if (!std::isfinite(pc.a[std::size_t(i)]) || !std::isfinite(pc.b[std::size_t(i)]))
            return out;
    // w = 0: the free term a0 v + b0 vanishes.
    if (pc.a[0] != 0) {
        const double v = -pc.b[0] / pc.a[0];
        if (v >= from && v <= to) out.push_back({v, 0});
    }
    // Q(jw) = R(x) + j w I(x), x = w^2; each of R and I is v times its a part
    // plus its b part.
    std::vector<double> ra, rb, ia, ib;
    for (int i = 0; i <= pc.n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        const double sg = (i / 2) % 2 == 0 ? 1.0 : -1.0;
        auto& A = i % 2 == 0 ? ra : ia;
        auto& B = i % 2 == 0 ? rb : ib;
        A.push_back(sg * pc.a[s]);
        B.push_back(sg * pc.b[s]);
    }
    std::vector<double> p = times(ra, ib);
    const std::vector<double> p2 = times(ia, rb);
    if (p.size() < p2.size()) p.resize(p2.size(), 0.0);
    for (std::size_t i = 0; i < p2.size(); ++i) p[i] -= p2[i];
    int deg = static_cast<int>(p.size()) - 1;
    while (deg > 0 && p[std::size_t(deg)] == 0) --deg;
    if (deg < 1) return out;  // no w, or every w: not a crossing of a line
    p.resize(std::size_t(deg) + 1);
    for (const roots::Multiple& m : roots::multiple_roots(p.data(), deg)) {
        const LComplex x0 = m.z;
        if (!(x0.real() > 0) || std::fabs(x0.imag()) > REAL_ROOT * std::fabs(x0.real())) continue;
        if (m.z.imag() < 0) continue;  // a pair near the real axis counts once
        const LD x = m.mult == 1 ? polish(p, x0.real()) : x0.real();
        if (!(x > 0)) continue;
        const LD Ra = horner(ra, x), Rb = horner(rb, x), Ia = horner(ia, x), Ib = horner(ib, x);
        const LD g = Ra * Ra + Ia * Ia;
        if (!(g > 0)) continue;
        const double v = static_cast<double>(-(Ra * Rb + Ia * Ib) / g);
        if (!(v >= from && v <= to)) continue;
        out.push_back({v, static_cast<double>(std::sqrt(x))});
    }
    std::sort(out.begin(), out.end(), [](const Crossing& a, const Crossing& b) {
        return a.value < b.value || (a.value == b.value && a.w < b.w);
    });
    return out;
}

PlaneBox locus_box(const Locus& l, const std::vector<Pole>& marks) {
    std::vector<double> re, im;
    for (std::size_t i = 0; i < l.z.size(); ++i)
        if (l.valid[i]) {
            re.push_back(l.z[i].real());
            im.push_back(std::fabs(l.z[i].imag()));
        }
    double r1 = 0, r2 = 0, top = 0;
    const auto quantile = [](std::vector<double>& v, double f) {
        const auto k = static_cast<std::size_t>(f * static_cast<double>(v.size() - 1));
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
        return v[k];
    };
    if (!re.empty()) {
        r1 = std::min(r1, quantile(re, TAIL));
        r2 = std::max(r2, quantile(re, 1 - TAIL));
        top = std::max(top, quantile(im, 1 - TAIL));
    }
    for (const Pole& z : marks) {
        if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) continue;
        r1 = std::min(r1, z.real());
        r2 = std::max(r2, z.real());
        top = std::max(top, std::fabs(z.imag()));
    }
    double span = r2 - r1;
    if (!(span > 0)) span = std::max(2 * top, 2.0);
    if (!(top > 0)) top = span / 2;
    PlaneBox b;
    b.re1 = r1 - BOX_MARGIN * span;
    b.re2 = r2 + BOX_MARGIN * span;
    b.im2 = top * (1 + 2 * BOX_MARGIN);
    b.im1 = -b.im2;
    constexpr double TOO_WIDE = 1e30;
    if (!std::isfinite(b.re1) || !std::isfinite(b.re2) || !std::isfinite(b.im2) ||
        b.re2 - b.re1 > TOO_WIDE || b.im2 > TOO_WIDE)
        b = PlaneBox{};
    return b;
}

}  // namespace dplane
