#pragma once
// Roots that check out. The Newton finder POLRT stays the first try; where it
// fails, or its roots do not satisfy the polynomial, the roots come from a
// simultaneous (Aberth) iteration in long double, whose clusters are merged
// into multiple roots wherever the polynomial allows it within its rounding.
// Coefficients are in ascending powers, c[0] the constant term.
#include <complex>
#include <vector>

namespace dplane::roots {

using LComplex = std::complex<long double>;

// A distinct root and how many times it divides the polynomial.
struct Multiple {
    LComplex z;
    int mult = 1;
};

// Whether z is a root of multiplicity mult of a polynomial within the
// rounding of c: |D^(j)(z)/j!| <= TOL * sum |c(i)| C(i,j) |z|^(i-j) for
// j < mult.
bool is_multiple(const double* c, int deg, LComplex z, int mult);

// Whether |D(z)| <= 1000 eps sum |c(i)| |z|^i (eps of a double).
bool satisfies(const double* c, int deg, LComplex z);

// The distinct roots of c(0) + ... + c(deg) s^deg with their multiplicities,
// the zero root included, adding up to the degree less any leading zero
// coefficients. A complex root comes with its conjugate next to it, the one
// with the positive imaginary part first; a real root has an imaginary part
// of exactly 0. Empty when they cannot be found (a coefficient that is not
// finite, or no convergence).
std::vector<Multiple> multiple_roots(const double* c, int deg);

struct Found {
    int count = 0;      // root slots filled: deg, or fewer when no roots were found
    int polrt_err = 0;  // what the Newton finder said
    bool fallback = false;
};

// The roots into re[0..deg-1], im[0..deg-1] in the Newton finder's slot
// convention (a pair takes two slots, (x, y) then (x, -y)): that finder's
// own when it finds them all and they check out, else those of
// multiple_roots, each repeated by its multiplicity. Slots beyond count are
// left as they were.
Found find(const double* c, int deg, double* re, double* im);

}  // namespace dplane::roots
