#include "numeric/roots.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <numeric>

#include "numeric/poly.hpp"

namespace dplane::roots {

namespace {

using L = long double;
using Poly = std::vector<L>;  // ascending powers

constexpr L DBL_EPS = std::numeric_limits<double>::epsilon();
constexpr L LDBL_EPS = std::numeric_limits<L>::epsilon();
// A root checks out when the polynomial there is within this many roundings
// of a double of the size of its terms.
constexpr L CHECK = 1000 * DBL_EPS;
constexpr int MAX_SWEEPS = 2000;
constexpr int REFINE_STEPS = 8;

// The product without the library's care for infinities; nothing here nears
// the range's ends.
LComplex mul(LComplex a, LComplex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

L mag(LComplex a) {
    return std::hypot(a.real(), a.imag());
}

// p(z), p'(z) and sum |p(i)| |z|^i by Horner.
struct At {
    LComplex v, d;
    L size = 0;
};
At eval(const Poly& p, LComplex z) {
    At r{LComplex(p.back()), LComplex(0), std::fabs(p.back())};
    const L az = mag(z);
    for (std::size_t k = p.size() - 1; k-- > 0;) {
        r.d = mul(r.d, z) + r.v;
        r.v = mul(r.v, z) + p[k];
        r.size = r.size * az + std::fabs(p[k]);
    }
    return r;
}

// The j-th derivative over j!: coefficients C(i, j) p(i) at power i - j.
Poly taylor(const Poly& p, int j) {
    Poly q;
    const auto J = static_cast<std::size_t>(j);
    for (std::size_t i = J; i < p.size(); ++i) {
        L binom = 1;
        for (std::size_t k = 0; k < J; ++k)
            binom = binom * static_cast<L>(i - k) / static_cast<L>(k + 1);
        q.push_back(binom * p[i]);
    }
    return q;
}

Poly to_poly(const double* c, int deg) {
    Poly p;
    for (int i = 0; i <= deg; ++i) p.push_back(static_cast<L>(c[i]));
    return p;
}

bool multiple_at(const Poly& p, LComplex z, int mult) {
    for (int j = 0; j < mult; ++j) {
        const Poly q = taylor(p, j);
        if (q.empty()) return false;
        const At a = eval(q, z);
        if (!(mag(a.v) <= CHECK * a.size)) return false;
    }
    return true;
}

// Starting points on the circles of the Newton polygon of |p(i)|: as many
// points on each circle as roots of that size.
std::vector<LComplex> starts(const Poly& p) {
    const auto d = static_cast<int>(p.size()) - 1;
    std::vector<int> hull;
    std::vector<L> lg(p.size());
    for (std::size_t i = 0; i < p.size(); ++i)
        lg[i] = p[i] == 0 ? -std::numeric_limits<L>::infinity() : std::log(std::fabs(p[i]));
    for (int i = 0; i <= d; ++i) {
        if (!std::isfinite(lg[static_cast<std::size_t>(i)])) continue;
        while (hull.size() >= 2) {
            const int a = hull[hull.size() - 2], b = hull.back();
            const L cross = (lg[static_cast<std::size_t>(b)] - lg[static_cast<std::size_t>(a)]) *
                                static_cast<L>(i - a) -
                            (lg[static_cast<std::size_t>(i)] - lg[static_cast<std::size_t>(a)]) *
                                static_cast<L>(b - a);
            if (cross > 0) break;
            hull.pop_back();
        }
        hull.push_back(i);
    }
    std::vector<LComplex> z;
    constexpr L TWO_PI = 2 * std::numbers::pi_v<L>;
    constexpr L OFFSET = 0.4L;  // off the real axis, where real coefficients would hold them
    for (std::size_t e = 0; e + 1 < hull.size(); ++e) {
        const int a = hull[e], b = hull[e + 1];
        const L r = std::exp((lg[static_cast<std::size_t>(a)] - lg[static_cast<std::size_t>(b)]) /
                             static_cast<L>(b - a));
        for (int k = 0; k < b - a; ++k) {
            const L ang = TWO_PI * static_cast<L>(k) / static_cast<L>(b - a) +
                          TWO_PI * static_cast<L>(a) / static_cast<L>(d) + OFFSET;
            z.emplace_back(r * std::cos(ang), r * std::sin(ang));
        }
    }
    return z;
}

// Aberth's simultaneous iteration on p (p(0) != 0, p(deg) != 0). Each root
// stops where its step is below the rounding or the polynomial there is
// within the rounding of its terms (multiple roots never get further).
bool aberth(const Poly& p, std::vector<LComplex>& z) {
    z = starts(p);
    const std::size_t d = p.size() - 1;
    if (z.size() != d) return false;
    std::vector<bool> done(d, false);
    const L floor = 8 * static_cast<L>(d) * LDBL_EPS;
    for (int sweep = 0; sweep < MAX_SWEEPS; ++sweep) {
        bool all = true;
        for (std::size_t i = 0; i < d; ++i) {
            if (done[i]) continue;
            const At a = eval(p, z[i]);
            if (mag(a.v) <= floor * a.size) {
                done[i] = true;
                continue;
            }
            all = false;
            if (a.d == LComplex(0)) {
                z[i] *= LComplex(1.0001L, 0.0001L);  // off a critical point
                continue;
            }
            const LComplex ratio = a.v / a.d;
            LComplex sum(0);
            for (std::size_t j = 0; j < d; ++j)
                if (j != i) sum += LComplex(1) / (z[i] - z[j]);
            const LComplex w = ratio / (LComplex(1) - mul(ratio, sum));
            z[i] -= w;
            if (!std::isfinite(z[i].real()) || !std::isfinite(z[i].imag())) return false;
            if (mag(w) <= 4 * LDBL_EPS * mag(z[i])) done[i] = true;
        }
        if (all) return true;
    }
    // What did not settle may still be as good as the rounding allows.
    for (std::size_t i = 0; i < d; ++i) {
        const At a = eval(p, z[i]);
        if (!(mag(a.v) <= CHECK * a.size)) return false;
    }
    return true;
}

// Newton on the (m-1)-th derivative, where an m-fold root is simple; steps
// are taken only while they lower it.
LComplex refine(const Poly& p, LComplex z, int m, bool real) {
    const Poly q = taylor(p, m - 1);
    if (q.size() < 2) return z;
    At a = eval(q, z);
    for (int it = 0; it < REFINE_STEPS && a.d != LComplex(0); ++it) {
        LComplex next = z - a.v / a.d;
        if (real) next = LComplex(next.real(), 0);
        const At b = eval(q, next);
        if (!(mag(b.v) < mag(a.v))) break;
        z = next;
        a = b;
    }
    return z;
}

struct Cluster {
    std::vector<std::size_t> members;
    LComplex z;
};

// Whether the members lie where the rounding of p scatters an m-fold root
// at z: within (CHECK sum |p(i)| |z|^i / |p^(m)(z)/m!|)^(1/m), with room to
// spare. A centre that the refinement took elsewhere, to another multiple
// root, holds none of them.
bool holds(const Poly& p, LComplex z, int m, const std::vector<LComplex>& r,
           const std::vector<std::size_t>& members) {
    constexpr L ROOM = 4;
    const Poly q = taylor(p, m);
    if (q.empty()) return false;
    const L cm = mag(eval(q, z).v);
    const L size = eval(p, z).size;
    const L radius = cm > 0 ? ROOM * std::pow(CHECK * size / cm, L(1) / static_cast<L>(m))
                            : std::numeric_limits<L>::infinity();
    for (std::size_t i : members)
        if (!(mag(r[i] - z) <= radius)) return false;
    return true;
}

LComplex centre(const std::vector<LComplex>& r, const std::vector<std::size_t>& members) {
    LComplex s(0);
    for (std::size_t i : members) s += r[i];
    return s / static_cast<L>(members.size());
}

}  // namespace

bool is_multiple(const double* c, int deg, LComplex z, int mult) {
    return multiple_at(to_poly(c, deg), z, mult);
}

bool satisfies(const double* c, int deg, LComplex z) {
    const At a = eval(to_poly(c, deg), z);
    return mag(a.v) <= CHECK * a.size;
}

std::vector<Multiple> multiple_roots(const double* c, int deg) {
    std::vector<Multiple> out;
    for (int i = 0; i <= deg; ++i)
        if (!std::isfinite(c[i])) return out;
    while (deg > 0 && c[deg] == 0) --deg;
    int zeros = 0;
    while (zeros < deg && c[zeros] == 0) ++zeros;
    const Poly full = to_poly(c, deg);
    const Poly p(full.begin() + zeros, full.end());
    std::vector<LComplex> r;
    if (p.size() > 1 && !aberth(p, r)) return out;

    // Single linkage in order of distance; a merge stands only where the
    // merged centre is a root of that multiplicity within the rounding.
    std::vector<Cluster> cl;
    std::vector<std::size_t> of(r.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        cl.push_back({{i}, r[i]});
        of[i] = i;
    }
    struct Pair {
        L dist;
        std::size_t i, j;
    };
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < r.size(); ++i)
        for (std::size_t j = i + 1; j < r.size(); ++j)
            pairs.push_back({mag(r[i] - r[j]) / std::max(mag(r[i]), mag(r[j])), i, j});
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& a, const Pair& b) { return a.dist < b.dist; });
    for (const Pair& pr : pairs) {
        const std::size_t a = of[pr.i], b = of[pr.j];
        if (a == b) continue;
        std::vector<std::size_t> merged = cl[a].members;
        merged.insert(merged.end(), cl[b].members.begin(), cl[b].members.end());
        const int m = static_cast<int>(merged.size());
        const LComplex z = refine(p, centre(r, merged), m, false);
        if (!multiple_at(p, z, m) || !holds(p, z, m, r, merged)) continue;
        cl[a] = {merged, z};
        for (std::size_t i : cl[b].members) of[i] = a;
        cl[b].members.clear();
    }
    std::vector<Cluster> live;
    for (auto& k : cl)
        if (!k.members.empty()) live.push_back(std::move(k));

    // Real coefficients: a root is real when the nearest root to its
    // conjugate is itself; otherwise the two are made exact conjugates.
    std::vector<bool> used(live.size(), false);
    std::vector<Multiple> pairs_out, reals;
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (used[i]) continue;
        std::size_t best = i;
        L gap = std::numeric_limits<L>::infinity();
        for (std::size_t j = 0; j < live.size(); ++j) {
            if (used[j] || live[j].members.size() != live[i].members.size()) continue;
            const L g = mag(live[j].z - std::conj(live[i].z));
            if (g < gap) {
                gap = g;
                best = j;
            }
        }
        const int m = static_cast<int>(live[i].members.size());
        used[i] = true;
        if (best == i) {
            reals.push_back({refine(p, LComplex(live[i].z.real(), 0), m, true), m});
            continue;
        }
        used[best] = true;
        LComplex z = (live[i].z + std::conj(live[best].z)) / L(2);
        if (z.imag() < 0) z = std::conj(z);
        // On the imaginary axis within the rounding: exactly there, so that
        // no study takes the rounding's sign for growth or decay.
        if (const LComplex axis(0, z.imag()); z.real() != 0 && multiple_at(p, axis, m)) z = axis;
        pairs_out.push_back({z, m});
    }
    std::vector<Multiple> all = reals;
    all.insert(all.end(), pairs_out.begin(), pairs_out.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const Multiple& a, const Multiple& b) { return mag(a.z) < mag(b.z); });
    if (zeros > 0) out.push_back({LComplex(0), zeros});
    for (const Multiple& x : all) {
        out.push_back(x);
        if (x.z.imag() != 0) out.push_back({std::conj(x.z), x.mult});
    }
    return out;
}

Found find(const double* c, int deg, double* re, double* im) {
    Found f;
    if (deg <= 0) {
        f.polrt_err = 1;
        return f;
    }
    std::vector<double> wk(static_cast<std::size_t>(deg) + 1), r(static_cast<std::size_t>(deg)),
        i(static_cast<std::size_t>(deg));
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    std::fill(r.begin(), r.end(), NaN);
    std::fill(i.begin(), i.end(), NaN);
    POLRT(c, wk.data(), deg, r.data(), i.data(), f.polrt_err);
    bool good = f.polrt_err == 0;
    for (std::size_t k = 0; good && k < r.size(); ++k)
        good =
            std::isfinite(r[k]) && std::isfinite(i[k]) && satisfies(c, deg, LComplex(r[k], i[k]));
    if (good) {
        std::copy(r.begin(), r.end(), re);
        std::copy(i.begin(), i.end(), im);
        f.count = deg;
        return f;
    }
    f.fallback = true;
    const std::vector<Multiple> ms = multiple_roots(c, deg);
    int k = 0;
    // A pair's two members take consecutive slots, once for each time the
    // pair divides the polynomial.
    for (std::size_t q = 0; q < ms.size(); ++q) {
        const Multiple& x = ms[q];
        if (x.z.imag() == 0) {
            for (int j = 0; j < x.mult; ++j, ++k) {
                re[k] = static_cast<double>(x.z.real());
                im[k] = 0;
            }
            continue;
        }
        for (int j = 0; j < x.mult; ++j, k += 2) {
            re[k] = re[k + 1] = static_cast<double>(x.z.real());
            im[k] = static_cast<double>(x.z.imag());
            im[k + 1] = -im[k];
        }
        ++q;  // the conjugate
    }
    f.count = k;
    return f;
}

}  // namespace dplane::roots
