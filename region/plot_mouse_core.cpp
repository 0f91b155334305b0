/*
 * Turns mouse positions into a new cursor or a new K-T window. Zoom and pan compute the four
 * limits in double and pass them through one check, which stores them only if both axes can still
 * be shown. They leave dK and dT alone, so the scale must be set again before the cursor is placed
 * with cursor_after_view.
 */
#include "region/plot_mouse_core.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dplane {

namespace {

bool inside(const PlotRect& r, int x, int y) {
    return x >= r.xl && x <= r.xr && y >= r.yt && y <= r.yb;
}

// A span of reals from lo to hi that a plot can show: both ends finite as
// reals, and a step per pixel that still tells neighbouring pixels apart.
bool usable(double lo, double hi, int pixels) {
    // Written as a negated comparison so that a NaN is refused along with infinities.
    constexpr double top = std::numeric_limits<Real>::max();
    if (!(std::abs(lo) < top && std::abs(hi) < top)) return false;
    // Rounded to Real before measuring, since the window stores the rounded ends and two close
    // limits may become equal.
    const double flo = static_cast<Real>(lo), fhi = static_cast<Real>(hi);
    const double step = (fhi - flo) / pixels;
    const double size = std::max(std::abs(flo), std::abs(fhi));
    return step > 0 && std::isfinite(step) && step > size * std::numeric_limits<Real>::epsilon();
}

// Takes the new window when both spans can be shown.
bool take(KTWIN_t& w, const PlotRect& r, double kmin, double kmax, double tmin, double tmax) {
    // Both axes are checked before anything is written, so a refused window is never half changed.
    if (!usable(kmin, kmax, r.xr - r.xl) || !usable(tmin, tmax, r.yb - r.yt)) return false;
    w.Kmin = static_cast<Real>(kmin);
    w.Kmax = static_cast<Real>(kmax);
    w.Tmin = static_cast<Real>(tmin);
    w.Tmax = static_cast<Real>(tmax);
    return true;
}

}  // namespace

bool cursor_to_pixel(PLOTST_t& p, const KTWIN_t& w, const PlotRect& r, int x, int y) {
    if (!inside(r, x, y)) return false;
    p.x = static_cast<Real>(x);
    p.y = static_cast<Real>(y);
    // A step of (0, 0) leaves the pixel where it is and only derives K and T from it.
    move_cursor(p, w, r, 0, 0);
    return true;
}

bool zoom_window(KTWIN_t& w, const PlotRect& r, int x, int y, double factor) {
    if (!inside(r, x, y) || !(factor > 0) || !std::isfinite(factor)) return false;
    // fy is measured from the top because T falls as y grows.
    const double fx = double(x - r.xl) / (r.xr - r.xl), fy = double(y - r.yt) / (r.yb - r.yt);
    const double kw = double(w.Kmax) - w.Kmin, th = double(w.Tmax) - w.Tmin;
    const double kp = w.Kmin + fx * kw, tp = w.Tmax - fy * th;
    // With K from 0 to 10, fx = 0.25 and factor 0.8, kp is 2.5 and the new window runs from 0.5 to
    // 8.5; a quarter of the way along is still 2.5.
    const double kmin = kp - fx * kw * factor, tmax = tp + fy * th * factor;
    return take(w, r, kmin, kmin + kw * factor, tmax - th * factor, tmax);
}

bool pan_window(KTWIN_t& w, const PlotRect& r, int x0, int y0, int x1, int y1) {
    // Only the start must lie inside; the drag may end beyond the rectangle.
    if (!inside(r, x0, y0) || (x0 == x1 && y0 == y1)) return false;
    const double dk = (double(w.Kmax) - w.Kmin) / (r.xr - r.xl) * (x1 - x0);
    const double dt = (double(w.Tmax) - w.Tmin) / (r.yb - r.yt) * (y1 - y0);
    return take(w, r, w.Kmin - dk, w.Kmax - dk, w.Tmin + dt, w.Tmax + dt);
}

void cursor_after_view(PLOTST_t& p, const KTWIN_t& w, const PlotRect& r, int x, int y) {
    if (p.K >= w.Kmin && p.K <= w.Kmax && p.T >= w.Tmin && p.T <= w.Tmax) {
        cursor_from_kt(p, w, r);
        return;
    }
    // Held in the rectangle first, because cursor_to_pixel refuses an outside pixel and would
    // leave the cursor's K and T out of the window.
    cursor_to_pixel(p, w, r, std::clamp(x, r.xl, r.xr), std::clamp(y, r.yt, r.yb));
}

}  // namespace dplane
