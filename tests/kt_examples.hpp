#pragma once
// Transfer functions in K,T form whose boundaries are known, shared by tests.
#include "model/state.hpp"

namespace dplane::testing_kt {

// W(s) = K / (s (Ts + 1)(s + 1)): Q = T s^3 + (T + 1) s^2 + s + K, whose
// oscillatory boundary is K = 1 + w^2, T = 1/w^2 (K = 1 + 1/T), with
// Jacobian -w^3 and no break frequency.
inline State textbook() {
    State s;
    s.KTCOEF.B(0) = 1;
    s.KTCOEF.E(3) = 1;
    s.KTCOEF.E(2) = 1;
    s.KTCOEF.F(2) = 1;
    s.KTCOEF.F(1) = 1;
    s.BNDTAB.n = 3;
    s.BNDTAB.m = 0;
    return s;
}

}  // namespace dplane::testing_kt
