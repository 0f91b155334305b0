#pragma once
// The live view beside the plane: the closed loop at the cursor's K and T,
// its step response and quality figures, and the open loop's logarithmic
// frequency response and margins, all from the studies' own arithmetic on
// the W(s) that F5 would hand over; the scales that stay while the cursor
// moves; where everything stands on the screen; and the curves as pixels
// clipped to their frames.
#include <span>
#include <string>
#include <vector>

#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "modelling/freq_core.hpp"
#include "modelling/graph_core.hpp"
#include "modelling/margins.hpp"
#include "modelling/step_core.hpp"
#include "modelling/step_metrics.hpp"
#include "region/plot_core.hpp"

namespace dplane::live {

// What the closed loop at the point is, as its own poles say.
enum class Verdict {
    Stable,
    Boundary,  // the slowest pole's envelope changes by under 1 % over the interval shown
    Unstable,
    NoResponse,  // the step study refuses the poles (its status says why)
};

// The studies at one point.
struct Point {
    Real K = 0, T = 0;
    WorkCopy open, closed;  // W(s) as F5 hands it over, and its loop closed
    step::Response response;
    step::Grid grid;
    CHARPT_t step;  // PTARG t, PTVAL h(t): the step study's 101 values on grid
    step::Metrics metrics;
    freq::Range range;
    freq::RootErrors freq_err;
    CHARPT_t freq;  // PTARG w, PTVAL Lm(w) in dB, PTPH FI(w) in degrees
    margins::Margins margins;
    Verdict verdict = Verdict::NoResponse;
    double boundary_w = 0;  // with Boundary: the frequency of the slowest pole
};

// The studies at (K, T) of the K,T form c with orders n, m. The step
// response is sampled on grid, or on the step study's own first interval
// when grid is null; the frequency response on the logarithmic study's
// range.
Point at(const KTCOEF_t& c, int n, int m, Real K, Real T, const step::Grid* grid);

// The axes of the three frames: the time, h(t), lg w, Lm and FI. Chosen from
// the point where the view opens (or R rescales it) and kept as the cursor
// moves, so that the changes show.
struct Scales {
    step::Grid grid;
    graph::Range t, h, lgw, lm, fi;
};
Scales scales_for(const Point& p);

// Where the view stands at a screen height (480, 350 or 200 rows, the
// status bar below): the plane's narrower rectangle, the three frames and
// the rows of the texts.
struct Layout {
    PlotRect plane;
    int text_x = 0;  // the first column of the texts, 40 characters to the screen's edge
    int step_title_y = 0, freq_title_y = 0;
    graph::Frame step, lm, fi;
    int step_text_y = 0, freq_text_y = 0;  // the first of their rows
    int line_h = 11;                       // the rows' pitch
};
inline constexpr int STEP_LINES = 4, FREQ_LINES = 3;
inline constexpr int TEXT_CHARS = 40;  // characters of a text row, at 8 pixels
Layout layout(const PlotRect& full, int screen_h, int status_h);

// The curve through the points, in pixels of the frame for the ranges: a
// segment is clipped at the frame's edges, so that a curve beyond the scale
// leaves the frame where it crosses it; a point that is not finite lifts
// the pen.
std::vector<graph::PenStep> clipped_curve(const graph::Frame& f, const graph::Range& xr,
                                          const graph::Range& yr, std::span<const Real> x,
                                          std::span<const Real> y);

// The step curve (points 1..100, as the study's graph) and the two
// frequency curves (against lg w) on the scales.
std::vector<graph::PenStep> step_curve(const Point& p, const Scales& s, const Layout& l);
std::vector<graph::PenStep> lm_curve(const Point& p, const Scales& s, const Layout& l);
std::vector<graph::PenStep> fi_curve(const Point& p, const Scales& s, const Layout& l);

// The texts under the step response: the verdict, then the figures in the
// formats of the step study's F8 box, or the reason there are none; at most
// STEP_LINES rows of TEXT_CHARS characters.
std::vector<std::string> step_lines(const Point& p);
// The margins under the frequency response, in the formats of the frequency
// study's F8 box: FREQ_LINES rows.
std::vector<std::string> freq_lines(const Point& p);

// A scale's number as the graphs write them (F9.3, or E9.3 where that does
// not fit), without its blanks.
std::string scale_text(double v);

}  // namespace dplane::live
