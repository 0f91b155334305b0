/*
 * Handles a transfer function whose coefficients are linear in K and T, stored as K, T and free
 * columns indexed by power of s. plain_form collapses those columns to numbers at one point, while
 * char_poly keeps them apart and adds numerator to denominator. Both index by n and m untested, so
 * the orders must already satisfy check_all.
 */
#include "model/ktform.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dplane {

// The clamp runs in double, before the cast, because narrowing an out-of-range value is undefined:
// 1e39 becomes about 3.4e38. An infinity bypasses it and stays infinite.
Real real_of(double v) {
    constexpr double top = std::numeric_limits<Real>::max();
    return static_cast<Real>(std::isfinite(v) ? std::clamp(v, -top, top) : v);
}

void plain_form(const KTCOEF_t& c, int n, int m, Real K, Real T, Coefs& b, Coefs& a) {
    // Each product and sum rounds to float, in the order of the terms.
    for (int i = 0; i <= m; ++i) {
        Real bk = c.B(i) * K;
        Real ct = c.C(i) * T;
        // The K and T terms are summed before the free term; another order could round
        // differently.
        Real s = bk + ct;
        b(i) = positive_zero(s + c.A(i));
    }
    for (int i = 0; i <= n; ++i) {
        Real dk = c.D(i) * K;
        Real et = c.E(i) * T;
        Real s = dk + et;
        a(i) = positive_zero(s + c.F(i));
    }
}

void char_poly(const KTCOEF_t& c, int n, int m, CHPOLY_t& q) {
    for (int i = 0; i <= m; ++i) {
        q.QK(i) = positive_zero(c.B(i) + c.D(i));
        q.QT(i) = positive_zero(c.C(i) + c.E(i));
        q.Q0(i) = positive_zero(c.A(i) + c.F(i));
    }
    // Above m only the denominator counts, since reduce_order can leave old numerator values
    // there.
    for (int i = m + 1; i <= n; ++i) {
        q.QK(i) = positive_zero(c.D(i));
        q.QT(i) = positive_zero(c.E(i));
        q.Q0(i) = positive_zero(c.F(i));
    }
}

void set_static_flag(const KTCOEF_t& c, OPTSET_t& o) {
    o.STFLAG = 1;
    if (c.D(0) == 0 && c.E(0) == 0 && c.F(0) == 0) o.STFLAG = 0;
}

Rule check_orders(int n, int m) {
    if (n == 0) return Rule::NZero;
    if (m > n) return Rule::MOverN;
    if (n > 20) return Rule::NOver20;
    return Rule::Ok;
}

Rule check_top(const Coefs& k, const Coefs& t, const Coefs& f, int order) {
    if (order < 0 || order > 20) return Rule::TopZero;
    if (k(order) == 0 && t(order) == 0 && f(order) == 0) return Rule::TopZero;
    return Rule::Ok;
}

Rule check_k_and_t(const KTCOEF_t& c, int n, int m) {
    bool has_k = false, has_t = false;
    for (int i = 0; i <= m; ++i) {
        has_k = has_k || c.B(i) != 0;
        has_t = has_t || c.C(i) != 0;
    }
    for (int i = 0; i <= n; ++i) {
        has_k = has_k || c.D(i) != 0;
        has_t = has_t || c.E(i) != 0;
    }
    return has_k && has_t ? Rule::Ok : Rule::NoKOrT;
}

Rule check_all(const KTCOEF_t& c, int n, int m) {
    if (Rule r = check_orders(n, m); r != Rule::Ok) return r;
    if (m < 0) return Rule::TopZero;
    if (Rule r = check_top(c.B, c.C, c.A, m); r != Rule::Ok) return r;
    if (Rule r = check_top(c.D, c.E, c.F, n); r != Rule::Ok) return r;
    return check_k_and_t(c, n, m);
}

bool free_terms_zero(const KTCOEF_t& c) {
    return c.B(0) == 0 && c.C(0) == 0 && c.A(0) == 0 && c.D(0) == 0 && c.E(0) == 0 && c.F(0) == 0;
}

void reduce_order(KTCOEF_t& c, int& n, int& m) {
    // Callers reach this only with valid orders (m <= n <= 20); the guards
    // keep a bad call from reading past the arrays.
    if (m >= 1) {
        m = m - 1;
        // Ascending order reads each entry before overwriting it: from m = 3, entries 0..2 take
        // 1..3 and entry 3 keeps its value.
        for (int i = 0; i <= m; ++i) {
            c.B(i) = c.B(i + 1);
            c.C(i) = c.C(i + 1);
            c.A(i) = c.A(i + 1);
        }
    }
    if (n >= 1) {
        n = n - 1;
        for (int i = 0; i <= n; ++i) {
            c.D(i) = c.D(i + 1);
            c.E(i) = c.E(i + 1);
            c.F(i) = c.F(i + 1);
        }
    }
}

}  // namespace dplane
