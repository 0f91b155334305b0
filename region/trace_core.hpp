#pragma once
// The D-partition boundary as the plot draws it: traced afresh for each
// window straight from the characteristic polynomial, from w = 0 to w =
// infinity, fine enough that consecutive points are at most a pixel apart,
// rather than joined up from the table's points. The table stays what it is;
// the plot marks its points over the traced curve.
#include <cstdint>
#include <vector>

#include "model/state.hpp"
#include "region/plot_core.hpp"
#include "region/shift_core.hpp"

namespace dplane {

// One vertex of the traced boundary.
struct TracePoint {
    double w = 0;  // its frequency; +infinity for the end on the singular line at infinity
    double K = 0, T = 0;
    bool move = false;  // the pen was up: a branch starts here
    int8_t jac = 0;     // the sign of the Jacobian there (the side the boundary is hatched on)
};

// The boundary over the window w shown in the rectangle r, in order of
// frequency. The pen is lifted where K and T run off to infinity (at a break
// frequency, where the Jacobian changes its sign, and where they cannot be
// computed), and wherever the curve is off the window; both branches at every
// break are drawn, and the last branch runs to its limit on the singular line
// at infinity when it has one. Consecutive vertices of a branch are at most
// one pixel apart on the screen. Evaluated in double from CHPOLY.
std::vector<TracePoint> trace_boundary(const CHPOLY_t& q, int n, const KTWIN_t& w,
                                       const PlotRect& r);
// The same for a polynomial in double (a shifted one, for the degree of
// stability).
std::vector<TracePoint> trace_boundary(const KtPoly& q, const KTWIN_t& w, const PlotRect& r);

// The traced boundary as pen steps (for drawing and for the walls).
std::vector<PenStep> trace_steps(const std::vector<TracePoint>& t);

// K, T and the Jacobian's sign of the boundary at frequency w (w >= 0, or
// +infinity for the limit), in double; NaN K and T where they are not defined.
struct CurveValue {
    double K = 0, T = 0;
    int8_t jac = 0;
};
CurveValue boundary_at(const CHPOLY_t& q, int n, double w);
CurveValue boundary_at(const KtPoly& q, double w);

// --- hatching -------------------------------------------------------------
// A stroke in viewport pixels of the rectangle (x right, y down), from a
// point of a wall to the side it is hatched on.
struct Stroke {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Strokes along the traced boundary, about every `spacing` pixels of its
// length, on the left of the curve walked with w increasing where the
// Jacobian (K to the right, T up) is positive and on its right where it is
// negative; and along the singular lines of w = 0 and of w = infinity on the
// side their own root goes into the left half-plane, which is the side the
// curve's hatching faces where the curve meets them.
std::vector<Stroke> hatch_strokes(const std::vector<TracePoint>& t, const CHPOLY_t& q, int n,
                                  const KTWIN_t& w, const PlotRect& r, double spacing = 8,
                                  double length = 4);

}  // namespace dplane
