#pragma once
// The region plot's walk along the D-partition for the frequency readout, and
// the optimiser's path as the plot draws it. Pure arithmetic on the shared
// blocks: the screen moves the cursor and draws what these return.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/state.hpp"
#include "region/plot_core.hpp"
#include "region/trace_core.hpp"

namespace dplane {

// --- the frequency at the cursor -----------------------------------------
// The places of the walk, in order of frequency: the singular line at w = 0
// (row 0 of CHPOLY), the vertices of the traced boundary, the singular line at
// infinite frequency (row n). Only places on the screen (inside the window)
// count; the walk wraps from the line at infinity back to the line at 0.
struct CurvePick {
    int place =
        0;  // 0 the line at w = 0, i vertex i - 1 of the trace, one more the line at infinity
    Real K = 0, T = 0;  // where the cursor goes
    double w = 0;       // its frequency; +infinity on the line at infinity
};

// The place nearest on the screen (in pixels, with the scale of p) to the
// point (K, T); on a singular line the nearest of its points on the screen.
// A tie goes to the earlier place. Nothing when no place is on the screen.
// A vertex with a non-finite K, T or a NaN frequency is no place.
std::optional<CurvePick> nearest_pick(const State& s, const PLOTST_t& p,
                                      std::span<const TracePoint> trace, Real K, Real T);

// The next place after `place` that is on the screen, wrapping round: along
// the curve the first vertex at least a few pixels from (K, T) or starting a
// branch; on a singular line the point nearest to (K, T). Nothing when no
// place is on the screen (the place itself is found again when it is the only
// one).
std::optional<CurvePick> next_pick(const State& s, const PLOTST_t& p,
                                   std::span<const TracePoint> trace, int place, Real K, Real T);

// The frequency as the readout shows it: G13.7, or the word for infinity in
// the same 13 characters (and blanks for what is no frequency).
std::string frequency_text(double w);

// --- the optimiser's path ------------------------------------------------
struct KTPoint {
    Real K = 0, T = 0;
};

// The polyline through the points in order, each segment clipped to the
// window, as pen steps; a segment with a non-finite end is left out. A path
// of one point inside the window is a dot.
std::vector<PenStep> path_steps(std::span<const KTPoint> points, const KTWIN_t& w);

// The pixel of (K, T) as the cursor would take it (nearest whole pixel);
// false when the point lies outside the window or is not finite.
bool pixel_of(const PLOTST_t& p, const KTWIN_t& w, const PlotRect& r, Real K, Real T, int& x,
              int& y);

}  // namespace dplane
