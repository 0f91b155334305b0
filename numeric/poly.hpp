#pragma once
// Polynomial product and difference, and the complex roots of a real
// polynomial. Coefficients are in ascending powers; every array argument
// points at element 1 (the constant term, or the first root slot).
namespace dplane {

// Roots of C(1) + C(2)s + ... + C(M+1)s^M into RE(1..M), IM(1..M); WK(1..M+1)
// is scratch and C is left unchanged. ERR: 0 all roots found, 1 M <= 0,
// 2 M > 36, 3 no convergence (the roots found before are in place),
// 4 C(M+1) = 0. A complex pair takes two slots, (x, y) then (x, -y).
void POLRT(const double* C, double* WK, int M, double* RE, double* IM, int& ERR);
// The same on single-precision arrays; the iteration itself is in double.
void POLRTS(const float* C, float* WK, int M, float* RE, float* IM, int& ERR);

// Z = X * Y, NZ = NX + NY - 1; NZ = 0 and Z untouched when NX * NY <= 0.
// Z must not overlap X or Y.
void PMULT(float* Z, int& NZ, const float* X, int NX, const float* Y, int NY);
// Z = X - Y, NZ = max(NX, NY). Z may be X.
void PDIFF(float* Z, int& NZ, const float* X, int NX, const float* Y, int NY);

}  // namespace dplane
