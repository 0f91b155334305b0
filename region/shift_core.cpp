/*
 * Brings two coefficient layouts into one set of double rows, which the shift then rewrites part
 * by part on a copy.
 */
#include "region/shift_core.hpp"

#include <algorithm>

namespace dplane {

namespace {

// p(s) -> p(s + a) in place, ascending powers.
void taylor_shift(KtPoly::Row& p, int n, double a) {
    // Pass k leaves p[k] final: s^2 with a = -1 goes 0, 0, 1 to 1, -1, 1 to 1, -2, 1.
    for (int k = 0; k < n; ++k)
        for (int j = n - 1; j >= k; --j) {
            // Running j downwards matters, since p[s + 1] must already hold this pass's sum.
            const auto s = static_cast<std::size_t>(j);
            p[s] += a * p[s + 1];
        }
}

}  // namespace

KtPoly kt_poly(const CHPOLY_t& q, int n) {
    KtPoly p;
    p.n = std::clamp(n, 0, KT_MAXN);
    for (int i = 0; i <= p.n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        p.K[s] = static_cast<double>(q.QK(i));
        p.T[s] = static_cast<double>(q.QT(i));
        p.c[s] = static_cast<double>(q.Q0(i));
    }
    return p;
}

KtPoly kt_poly(const KTCOEF_t& c, int n, int m) {
    KtPoly p;
    // The clamp keeps indices inside the rows; terms above order 20 are dropped.
    p.n = std::clamp(n, 0, KT_MAXN);
    for (int i = 0; i <= p.n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        p.K[s] = double(c.D(i));
        p.T[s] = double(c.E(i));
        p.c[s] = double(c.F(i));
        // Numerator terms above m are never read, nor any above p.n.
        if (i <= m) {
            p.K[s] += double(c.B(i));
            p.T[s] += double(c.C(i));
            p.c[s] += double(c.A(i));
        }
    }
    return p;
}

KtPoly shifted(const KtPoly& q, double eta) {
    KtPoly p = q;
    if (eta == 0) return p;
    taylor_shift(p.K, p.n, -eta);
    taylor_shift(p.T, p.n, -eta);
    taylor_shift(p.c, p.n, -eta);
    return p;
}

}  // namespace dplane
