#pragma once
// The region labels of the plot, apart from its screen: the walls the plot
// draws (the boundary and the singular lines) as pixels, the regions of one
// root count they and the root map leave in the plot rectangle, and a point
// well inside each region that can hold a label.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/state.hpp"
#include "region/plot_core.hpp"
#include "region/trace_core.hpp"
#include "region/verdict_core.hpp"

namespace dplane {

// A rectangle of screen pixels, edges included.
struct PixelBox {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};

// Where labels go and how big they are.
struct LabelLayout {
    PlotRect rect;
    int char_w = 8, char_h = 10;       // the graphics font's cell
    int margin = 2;                    // blank pixels around the text
    std::vector<PixelBox> keep_clear;  // what no label may cover (the axis letters)
};

struct RegionLabel {
    PixelBox box;       // the label's box on the screen, its text inset by the margin
    int x = 0, y = 0;   // the labelled pixel, in the middle of the box
    Real K = 0, T = 0;  // that pixel's K and T, as the cursor would have them
    int roots = 0;      // roots with a positive real part there
    std::string text;   // "D(k)"
};

// Half the side of the square the plot marks each table point with.
inline constexpr int TABLE_DOT = 1;

// The pixels of the plot rectangle (row-major, xr - xl + 1 wide, yb - yt + 1
// high) that the plot draws in the curve colour before any fill: the traced
// boundary, the singular lines of KTWIN and the table's points, each line put down
// pixel for pixel as the display draws it (rounded ends, far ends clipped),
// so that a wall drawn without a gap is one here too. Empty for a rectangle
// of under 3 pixels either way or over 4096.
// The boundary as traced for the window and r, or drawn by the pen steps
// given.
std::vector<uint8_t> wall_pixels(const State& s, const PlotRect& r);
std::vector<uint8_t> wall_pixels(const State& s, const PlotRect& r, std::span<const PenStep> curve);

// The roots of the characteristic polynomial at (K, T) with a positive real
// part, the polynomial built and its degree lowered as the stability test
// does. -1 when they cannot be counted: a non-finite or all-zero polynomial,
// a root finder that reports a failure, a root that is not finite.
int right_roots(const KTCOEF_t& c, int n, int m, Real K, Real T);

// One label for every region of the plot rectangle that can hold one. The
// regions are the 4-connected areas of pixels that are neither walls nor on
// the rectangle's outline nor of an unknown count in the root map, and of
// one count: so a wall only diagonally connected still separates them, and
// so does a change of count where no wall was drawn. `walls` is laid out as
// wall_pixels lays it (empty: no walls); the map must be of the layout's
// rectangle. A region's label sits at the pixel farthest from its edge (a
// wall, the outline, another region, a kept-clear box; a 3-4 chamfer
// distance) among those where the box of the widest label the order allows
// lies wholly inside the region, and of pixels as far, the one nearest the
// region's centre of mass; its count is the region's. A region without such
// a pixel has none. The labels come in the order of their regions' first
// pixels.
std::vector<RegionLabel> region_labels(const LabelLayout& l, int order,
                                       const std::vector<uint8_t>& walls, const RootMap& map);

// The same with the walls of wall_pixels and the map of the window's own
// scale (set_scale's), for the order of BNDTAB.
std::vector<RegionLabel> region_labels(const State& s, const LabelLayout& l);

}  // namespace dplane
