#pragma once
// The stability verdict of every pixel of the plot: the roots of the closed
// loop in the right half-plane by the Routh array, across the whole plot
// rectangle, and the stable regions grown over it from the points found
// stable. The fill is painted from these masks, so that it never runs past
// the true boundary whatever the drawn curve looks like.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/state.hpp"
#include "region/plot_core.hpp"
#include "region/shift_core.hpp"

namespace dplane {

// Roots with a positive real part of c[0] + c[1] s + ... + c[degree] s^degree
// (lowest power first) by the signs down the first column of the Routh
// array; the degree is first lowered while the top coefficient is 0 (and
// held within c). -1 when that cannot be decided: a 0 in the first column
// (a root on the imaginary axis, at 0, or a pair symmetric about it), a
// non-finite coefficient or entry, all coefficients 0, a degree below 0.
// A non-zero constant has no roots: 0. Allocates nothing.
int routh_right_roots(std::span<const double> c, int degree);

// A pixel of the screen.
struct PlotPixel {
    int x = 0, y = 0;
    bool operator==(const PlotPixel&) const = default;
};

// The right-root count of the characteristic polynomial at every pixel of
// the plot rectangle, each pixel at the K and T the cursor gets there.
struct RootMap {
    PlotRect rect;
    Real Kmin = 0, Tmax = 0, dK = 0, dT = 0;  // the scale it was made with
    std::vector<int8_t> roots;                // row-major from (xl, yt); -1 unknown

    int width() const { return rect.xr - rect.xl + 1; }
    int height() const { return rect.yb - rect.yt + 1; }
    bool empty() const { return roots.empty(); }
    bool inside(int x, int y) const {
        return !empty() && x >= rect.xl && x <= rect.xr && y >= rect.yt && y <= rect.yb;
    }
    // The index of screen pixel (x, y), which must be inside.
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y - rect.yt) * static_cast<std::size_t>(width()) +
               static_cast<std::size_t>(x - rect.xl);
    }
    // The count at screen pixel (x, y); -1 outside the rectangle.
    int at(int x, int y) const { return inside(x, y) ? roots[index(x, y)] : -1; }
    // The pixel's K and T as move_cursor gives them: K = (x - xl) dK + Kmin,
    // T = Tmax - (y - yt) dT, in single precision.
    Real K(int x) const;
    Real T(int y) const;
};

// The map of rectangle r with the scale of `scale` (its dK and dT, as
// set_scale leaves them) over window w (its Kmin and Tmax). The polynomial at
// a pixel is numerator plus denominator of c in double, orders n and m, its
// degree lowered while the top is 0, as point_stable builds it (its K parts
// summed first, since along a row of pixels only K changes). Empty for an
// order outside 0 .. 20, a rectangle of under 1 or over 4096 pixels either
// way, or a non-finite scale.
RootMap root_map(const KTCOEF_t& c, int n, int m, const KTWIN_t& w, const PLOTST_t& scale,
                 const PlotRect& r);

// The same for a polynomial in double (a shifted one: its count 0 is every
// root of the unshifted one left of -eta).
RootMap root_map(const KtPoly& q, const KTWIN_t& w, const PLOTST_t& scale, const PlotRect& r);

// The same for the plot's own state: its coefficients, orders, window and
// the scale the set-up left in PLOT.
RootMap root_map(const State& s, const PlotRect& r);

// A mask of the rectangle, laid out as RootMap::roots: 1 = painted.
using PixelMask = std::vector<uint8_t>;

// The 4-connected set of count-0 pixels that holds (x, y); empty (all 0)
// when that pixel's count is not 0 or it lies outside.
PixelMask stable_region(const RootMap& map, int x, int y);

// Adds to `mask` (sized to the map, or resized to it when not) the stable
// region of a point already found stable whose pixel is (x, y): grown from
// that pixel, or, when its own count is not 0 (the point lies on a curve or
// a hair's breadth beyond one), from every count-0 pixel among its 8
// neighbours; nothing when none is. Returns whether anything was added or
// already there.
bool add_stable_fill(const RootMap& map, int x, int y, PixelMask& mask);

// The pixel a point (K, T) takes as cursor_from_kt places the cursor, or
// none when it lies off the rectangle by more than half a pixel (a point
// kept from another window) or is not finite.
std::optional<PlotPixel> point_pixel(const RootMap& map, Real K, Real T);

// The union of the stable fills of the first min(N, MAXSTAB) points of
// STABPT (all found stable), each at its pixel; points off the rectangle
// fill nothing.
PixelMask stable_fill(const RootMap& map, const STABPT_t& st);

}  // namespace dplane
