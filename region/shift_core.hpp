#pragma once
// The characteristic polynomial with its K, T and free parts in double, and
// its shift s -> s - eta. The roots of Q(s - eta) are those of Q(s) moved
// right by eta, so "every root left of -eta" is plain stability of the
// shifted polynomial, and the D-partition along s = -eta + jw is the plain
// D-partition of it; a shift keeps every coefficient linear in K and T.
#include <array>

#include "model/state.hpp"

namespace dplane {

inline constexpr int KT_MAXN = 20;

// Coefficient of s^i: K[i] K + T[i] T + c[i], i = 0 .. n.
struct KtPoly {
    using Row = std::array<double, KT_MAXN + 1>;
    Row K{}, T{}, c{};
    int n = 0;
    double at(int i, double k, double t) const {
        const auto s = static_cast<std::size_t>(i);
        return K[s] * k + T[s] * t + c[s];
    }
};

// CHPOLY's rows (order n, held within 0 .. 20) widened to double.
KtPoly kt_poly(const CHPOLY_t& q, int n);

// Numerator plus denominator of the K,T form, each part summed in double.
KtPoly kt_poly(const KTCOEF_t& c, int n, int m);

// Q(s - eta) by a Taylor shift of each part (repeated synthetic division,
// in double); eta = 0 gives q back unchanged.
KtPoly shifted(const KtPoly& q, double eta);

}  // namespace dplane
