#pragma once
// The closed loop's poles at a point of the K-T plane, and their loci as K or
// T runs across the window with the other held: the branches followed from
// step to step, and where they cross the imaginary axis, found apart from the
// loci as the points where the line of the held parameter meets the
// D-partition boundary.
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "model/state.hpp"
#include "region/shift_core.hpp"

namespace dplane {

using Pole = std::complex<double>;

// The roots of c[0] + ... + c[deg] s^deg by the system's root finder (its
// degree first lowered while the top is 0), rightmost first, of equal real
// parts the upper first. Empty for a constant, a non-finite coefficient or
// roots that cannot be found.
std::vector<Pole> sorted_roots(const double* c, int deg);

// The poles at (K, T), the polynomial built as the stability test builds it.
std::vector<Pole> closed_loop_poles(const KTCOEF_t& c, int n, int m, Real K, Real T);

// A pole as the panel lists it: its real and imaginary parts, G11.4 each.
std::string pole_text(Pole z);

// --- loci -----------------------------------------------------------------
enum class LocusParam : uint8_t { K, T };

// The poles at steps + 1 values of the parameter from `from` to `to`, the
// other one held at `held`. Slot j of every step is one branch: a pole is
// followed from the step before (started from where it was), so that a slot
// moves continuously; where the degree changes or the following fails, the
// roots are found afresh and matched to the nearest of the step before.
struct Locus {
    LocusParam param = LocusParam::K;
    double held = 0, from = 0, to = 0;
    int slots = 0;                // the order
    std::vector<double> values;   // the parameter at each step
    std::vector<Pole> z;          // steps x slots
    std::vector<uint8_t> valid;   // the slot holds a pole at that step
    std::vector<uint8_t> joined;  // ... and it continues the slot of the step before
    int fresh = 0;                // steps whose roots were found afresh

    int steps() const { return static_cast<int>(values.size()); }
    std::size_t at(int step, int slot) const {
        return static_cast<std::size_t>(step) * static_cast<std::size_t>(slots) +
               static_cast<std::size_t>(slot);
    }
};

Locus root_locus(const KtPoly& q, LocusParam param, double held, double from, double to, int steps);

// A crossing of the imaginary axis: the parameter's value there and the
// frequency w >= 0 (0 where a real root passes through s = 0).
struct Crossing {
    double value = 0, w = 0;
};

// The values of the parameter in [from, to] (the other held) at which Q has
// a root s = jw: for w > 0 where Q's real and imaginary parts along the axis
// vanish together (the real roots of their resultant in w^2, polished in
// long double), and w = 0 where the free term vanishes. In ascending order
// of the value, then of w.
std::vector<Crossing> axis_crossings(const KtPoly& q, LocusParam param, double held, double from,
                                     double to);

// The part of the s-plane a locus screen shows: every pole of the loci but
// the few farthest out (the 2 % at each end of either axis), the marks given
// and the origin, with a margin; symmetric about the real axis.
struct PlaneBox {
    double re1 = -1, re2 = 1, im1 = -1, im2 = 1;
};
PlaneBox locus_box(const Locus& l, const std::vector<Pole>& marks);

}  // namespace dplane
