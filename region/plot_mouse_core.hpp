#pragma once
// The region plot's mouse arithmetic, apart from its screen: the cursor on a
// clicked pixel, the wheel's zoom about the pointer and the right button's
// pan. Each works on the window and cursor it is given.
#include "model/state.hpp"
#include "region/plot_core.hpp"

namespace dplane {

// One notch of the wheel scales the window by this (in: by its inverse).
inline constexpr double WHEEL_ZOOM = 1.25;

// The cursor on pixel (x, y) of the rectangle, K and T from that pixel as
// a cursor key leaves them (dK and dT must be set). False, nothing changed,
// for a pixel outside the rectangle.
bool cursor_to_pixel(PLOTST_t& p, const KTWIN_t& w, const PlotRect& r, int x, int y);

// The window scaled by `factor` (below 1 nearer, above 1 farther) about the
// K and T under pixel (x, y), which stay under it. False, the window as it
// was, for a pixel outside the rectangle or a window that reals cannot hold
// (beyond their range, or so narrow that neighbouring pixels would get the
// same K or T).
bool zoom_window(KTWIN_t& w, const PlotRect& r, int x, int y, double factor);

// The window moved so that the K and T under pixel (x0, y0) come under
// (x1, y1): the plane follows the pointer. False, the window as it was, for
// a drag that began outside the rectangle, did not move, or would take the
// window where reals cannot hold it.
bool pan_window(KTWIN_t& w, const PlotRect& r, int x0, int y0, int x1, int y1);

// After the window changed (dK and dT set for it): the cursor keeps its K
// and T when they lie in the window, else it goes to pixel (x, y), held in
// the rectangle.
void cursor_after_view(PLOTST_t& p, const KTWIN_t& w, const PlotRect& r, int x, int y);

}  // namespace dplane
