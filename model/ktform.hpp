#pragma once
// The K,T form of W(s): its plain form at a point, the characteristic
// polynomial, the validation rules and the order reduction.
#include "model/state.hpp"

namespace dplane {

using Coefs = FArray<Real, 0, 20>;

// A computed zero as +0, so that no screen or file shows it as "-0.0000000".
// Adding +0 turns -0 into +0 (round to nearest) and leaves every other value,
// NaN included, as it is; the compiler keeps it as long as signed zeros are
// honoured (no -ffast-math).
template <class X>
constexpr X positive_zero(X v) {
    return v + X(0);
}

// A 64-bit result as a coefficient: rounded, and beyond the range of a real
// the largest one of its sign, as a typed number reads. NaN stays NaN.
Real real_of(double v);

// Plain form at (K, T): b(i) = B(i)K + C(i)T + A(i), i = 0..m, and
// a(i) = D(i)K + E(i)T + F(i), i = 0..n, in single precision; a zero is +0.
void plain_form(const KTCOEF_t& c, int n, int m, Real K, Real T, Coefs& b, Coefs& a);

// Q(s) = D(s) + N(s) as its K, T and free parts, i = 0..n; a zero is +0.
void char_poly(const KTCOEF_t& c, int n, int m, CHPOLY_t& q);

// OPTSET word 5 after an accepted edit or load: 1, or 0 when the denominator
// has no free term.
void set_static_flag(const KTCOEF_t& c, OPTSET_t& o);

// Which validation rule fails first; the screens own the message texts.
enum class Rule {
    Ok,
    NZero,    // n = 0
    MOverN,   // m > n
    NOver20,  // n > 20
    TopZero,  // the highest-power term of the edited polynomial is all zero
    NoKOrT,   // no coefficient of K, or none of T, is non-zero
};

// The order rules, tested in their order.
Rule check_orders(int n, int m);

// The highest-power rule for one polynomial of the given order, whose three
// columns are the K, T and free parts.
Rule check_top(const Coefs& k, const Coefs& t, const Coefs& f, int order);

// Every rule in its order: orders, then both highest-power terms, then K and T.
Rule check_all(const KTCOEF_t& c, int n, int m);

// The K-and-T rule alone.
Rule check_k_and_t(const KTCOEF_t& c, int n, int m);

// All six free terms are zero: both polynomials have the factor s.
bool free_terms_zero(const KTCOEF_t& c);

// Divides both polynomials by s; what stands above the new orders stays.
void reduce_order(KTCOEF_t& c, int& n, int& m);

}  // namespace dplane
