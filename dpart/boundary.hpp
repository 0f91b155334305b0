#pragma once
// The D-partition of the K-T plane: the curve on which the characteristic
// polynomial has a root jw, its Jacobian, the break frequencies and the two
// singular lines. Works on the state alone; the caller shows the screens.
// Every zero it stores is +0, so that none is shown with a minus sign.
#include "model/state.hpp"

namespace dplane {

inline constexpr int PTS_PER_INTERVAL = 50;  // boundary points per frequency interval
inline constexpr int STEPS_PER_INTERVAL = 52;

// Result codes of compute_boundary.
inline constexpr int BND_OK = 0;
inline constexpr int BND_BADORDER = 1;  // n or m out of range: nothing is written
inline constexpr int BND_NOCONV = 3;    // the root finder did not converge

// One point of the boundary. A point without defined K and T (zero or
// non-finite Jacobian, or K, T beyond the range of a real) has K = T = NaN,
// which the table prints as asterisks and the plot skips; its Jacobian is
// kept when it still has a sign, and is 0 otherwise.
struct BndPoint {
    Real K, T;
    double JAC;
};

// The full computation from KTCOEF and the orders BNDTAB.n, BNDTAB.m. On
// BND_NOCONV the characteristic polynomial and the sweep arrays are new and
// everything else is as before.
int compute_boundary(State& s);

// N + 1 points with indices i0 .. i0 + N from ws to we (both included), with
// the sweep arrays of the last full computation. Indices outside the table
// are not written.
void compute_range(State& s, int i0, Real ws, Real we, int N);

// K, T and the Jacobian at frequency w from the signed even and odd parts;
// the powers of w are left in sw.P.
BndPoint boundary_point(SWEEP_t& sw, Real w);

// Both singular lines from the characteristic polynomial of order n: the
// line at infinity into SINGINF and text line 2, the line at w = 0 into
// text line 1.
void singular_lines(const CHPOLY_t& q, int n, SINGINF_t& inf, SINGTXT_t& txt);

}  // namespace dplane
