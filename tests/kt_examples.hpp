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

// W(s) = K / (s^3 + K s^2 + T s + T): Q = s^3 + K s^2 + T s + K + T, whose
// Jacobian polynomial 1 - w^2 gives one break frequency, w = 1, between the
// branch K = w^2 / (w^2 - 1) < 0 and the branch K > 1; T = w^2 on both. Its
// line at w = 0 is T = -K; it has none at infinity. Into s, whose other
// blocks are kept.
inline void put_one_break(State& s) {
    s.KTCOEF.B(0) = 1;
    s.KTCOEF.D(2) = 1;
    s.KTCOEF.E(1) = 1;
    s.KTCOEF.E(0) = 1;
    s.KTCOEF.F(3) = 1;
    s.BNDTAB.n = 3;
    s.BNDTAB.m = 0;
}

// W(s) = K / ((Ts + 1)(s + 1)^2): Q = T s^3 + (2T + 1) s^2 + (T + 2) s + 1 + K,
// stable for T > 0, K > -1 and K < 2T + 4 + 2/T. Into s, whose other blocks
// are kept.
inline void put_lag_and_double_pole(State& s) {
    s.KTCOEF.B(0) = 1;
    s.KTCOEF.E(3) = 1;
    s.KTCOEF.E(2) = 2;
    s.KTCOEF.F(2) = 1;
    s.KTCOEF.E(1) = 1;
    s.KTCOEF.F(1) = 2;
    s.KTCOEF.F(0) = 1;
    s.BNDTAB.n = 3;
    s.BNDTAB.m = 0;
}

}  // namespace dplane::testing_kt
