#pragma once
// The region plot's arithmetic, apart from its screen: the window onto the
// K-T plane, the cursor's pixel and its K and T, the singular lines, the
// stability test of a point and the stable side of the singular line at
// infinity. Every function works on the shared blocks
// it is given; the screen draws what they return.
#include <array>
#include <vector>

#include "model/ktform.hpp"
#include "model/state.hpp"

namespace dplane {

// The plot rectangle in screen pixels (edges included).
struct PlotRect {
    int xl = 76, xr = 608, yt = 5, yb = 445;
};

// --- the window --------------------------------------------------------
// The bounding box of boundary points 1 .. NPTS1 - 1 into Kmax, Kmin, Tmax,
// Tmin (the range words are left alone). Points with a non-finite K or T
// take no part; with no finite point at all the window is -1..1 both ways.
// A box of zero width or height is widened (see widen_window).
void bounding_window(const BNDTAB_t& b, KTWIN_t& w);

// A window of zero (or non-finite) width or height is opened around its
// value so that dK and dT are never 0: by 1 % of the value's size, or by 1
// when the value is 0 (or so near 0 that 1 % would not scale). An end at the
// float limit is held there and the other end moved instead; ends too far
// apart for their difference to be a float close in about their centre to
// just under the float range; one non-finite end counts as a zero width at
// the other, two as -1..1. Ends the wrong way round (limits typed so on the
// optimisation form, which does not check them when left with Esc) are
// swapped first. Windows that are already open are left as they are.
void widen_window(KTWIN_t& w);

// K and T per pixel: dK = (Kmax - Kmin) / (xr - xl), dT = (Tmax - Tmin) /
// (yb - yt).
void set_scale(PLOTST_t& p, const KTWIN_t& w, const PlotRect& r);

// The cursor in the middle of the rectangle, K and T from that pixel.
void cursor_to_middle(PLOTST_t& p, const KTWIN_t& w, const PlotRect& r);

// The cursor's pixel from its K and T, each to the nearest integer (halves
// away from 0); a pixel that would fall outside the rectangle is held at the
// nearest edge, a non-finite one goes to the middle. K and T are left as
// they are.
void cursor_from_kt(PLOTST_t& p, const KTWIN_t& w, const PlotRect& r);

// Moves the cursor by (dx, dy) pixels with wrap-around at the rectangle's
// edges (past xr to xl, before xl to xr; likewise yb to yt and yt to yb)
// and computes K = (x - xl) dK + Kmin, T = Tmax - (y - yt) dT. A step goes
// to the opposite edge itself, not on by what is left over. A pixel found
// outside the rectangle (or non-finite) is first brought in as
// cursor_from_kt does.
void move_cursor(PLOTST_t& p, const KTWIN_t& w, const PlotRect& r, int dx, int dy);

// --- what is drawn --------------------------------------------------------
// One pen step of a curve, in K, T.
struct PenStep {
    bool move = false;  // move to the point (pen was up); else a line to it
    double K = 0, T = 0;
};
// A singular line, from its first end to its second, in K, T.
struct SingularLine {
    double K1 = 0, T1 = 0, K2 = 0, T2 = 0;
    int row = 0;  // the power of s whose coefficient vanishes on it
};
// The rows of CHPOLY (powers 0 .. n) that give a line across the window, in
// order of power. A row without K and T (QK = QT = 0) gives none; a middle
// row is passed over when its three parts are all <= 0 while row 0's are,
// or all >= 0 while row 0's are not. A line with a non-finite end is
// dropped.
std::vector<SingularLine> singular_lines(const CHPOLY_t& q, int n, const KTWIN_t& w);

// --- stability ----------------------------------------------------------
// The characteristic polynomial at (K, T), numerator plus denominator in
// double precision, lowest power first, its degree lowered while the top
// coefficient is 0; roots by POLRT. Stable when every root's real part is
// below 0 (a root on the imaginary axis is not). A polynomial of degree 0
// (no roots) counts as stable when its constant is not 0; so all-zero
// coefficients are not stable, nor is any non-finite coefficient (the root
// finder is not called then). Its error code is not looked at: roots it
// leaves unfound count as 0, not stable.
bool point_stable(const KTCOEF_t& c, int n, int m, Real K, Real T);

// Appends a stable point while STABPT holds fewer than MAXSTAB, with the
// degree of stability it was found stable with (0: plainly stable).
void note_stable(STABPT_t& st, Real K, Real T, Real eta = 0);

// The first test point between the last boundary point and the singular
// line at infinity, by its kind; false for kind 0 (no point), an unknown
// kind or an empty boundary. Kind 3 goes half-way to the foot of the
// perpendicular; a level line (a = 0) has its foot at the point's own K.
bool first_test_point(const BNDTAB_t& b, const SINGINF_t& si, Real& K, Real& T);

// The stable side of the singular line at infinity from a test point and
// its verdict: 1, or 0 in the cases listed in the plot's entry.
int8_t stable_side(const SINGINF_t& si, Real Ks, Real Ts, bool stable);

// The plot's entry. Without a kept view: the window from the boundary,
// STABPT emptied, the filled flag cleared and PLOTFL word 2 set to 0 (the
// cursor goes to the middle at the next set-up). With a kept view (PLOTFL
// word 1 = 1, opened from the table, and word 2 = 1) all of that stays,
// but for a window that could not be scaled, opened as widen_window does.
// Either way the first test point is tested (a stable one noted in STABPT,
// unless it is there already) and the stable side written into SINGINF; the
// tested point's verdict stays in PLOT.stable (without a test point the
// side is 1 and PLOT.stable is left alone). The cursor is not touched.
// Returns whether the view was kept.
bool plot_entry(State& s);

}  // namespace dplane
