#pragma once
// The arithmetic of the graphs of characteristics, apart from their screen:
// the ranges of the curves, their mapping onto the plot frame, the dashed
// grid, the numbers of the scales and the labels with their pixel places,
// the zero axes and the curves as pen steps. The screen draws what `plan`
// returns.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/state.hpp"

namespace dplane {

// One curve on the left scale, or two over a common abscissa with the
// second on a scale of its own at the right.
enum class GraphLayout : int32_t { TwoCurves = 1, OneCurve = 2 };
// What is plotted: against time, against frequency (the first ordinate's
// scale always takes in 0) or a curve in a plane (both zero axes).
enum class GraphKind : int32_t { Time = 1, Frequency = 2, Plane = 3 };

namespace graph {

inline constexpr uint16_t SOLID = 0xFFFF;
inline constexpr uint16_t DASHED = 0xF0F0;        // the grid; the second legend mark in two colours
inline constexpr uint16_t SECOND_CURVE = 0x6060;  // the second curve in two colours

// The grid cuts each axis into this many parts.
inline constexpr int PARTS = 5;
// Characters of the title and of each axis label.
inline constexpr int TITLE_CHARS = 80, LABEL_CHARS = 7;

// The plot frame in screen pixels, edges included.
struct Frame {
    int left = 76, right = 564, top = 15, bottom = 463;
};

struct Range {
    double lo = -1, hi = 1;
    friend bool operator==(const Range&, const Range&) = default;
};

struct Ranges {
    Range x, y, y2;  // y2 stays -1..1 with one curve
};

// The points to draw: NP of each array, NP brought into 0 .. the shortest
// array's length (y2 not counted, and left empty, with one curve).
struct Points {
    std::span<const Real> x, y, y2;
};
Points points(int32_t NP, std::span<const Real> X, std::span<const Real> Y,
              std::span<const Real> Y2, GraphLayout layout);

// A range of zero width is opened around its value by 1 % of its size, or
// to -1..1 when the value is 0. Open ranges are returned as they are.
Range opened(Range r);

// The ranges of the points that are drawn: a point takes part in the range
// of an ordinate when its abscissa and that ordinate are finite, and in the
// abscissa's when it takes part in an ordinate's. Frequency plots take 0
// into the first ordinate's range. An axis without such a point is -1..1;
// then every range is opened. All drawn points thus lie inside the frame.
Ranges ranges(const Points& p, GraphLayout layout, GraphKind kind);

// The pixel of a finite value: the range's ends go to the frame's edges,
// y up; rounded to the nearest pixel (halves away from the low end) and held
// inside the frame.
int map_x(const Frame& f, const Range& r, double x);
int map_y(const Frame& f, const Range& r, double y);

// The grid lines, i = 1..4: top + (bottom - top) i div 5 and likewise
// across, in integers.
std::array<int, PARTS - 1> grid_rows(const Frame& f);
std::array<int, PARTS - 1> grid_columns(const Frame& f);

// The values of the scales at the grid lines i = 1..4: the ordinates down
// from their top, the abscissa up from its left. A value that is only
// rounding noise about 0 (a billionth of the range) is 0.
double ordinate_value(const Range& r, int i);
double abscissa_value(const Range& r, int i);

// A number of a scale as it is written, F9.3 (asterisks when it does not
// fit); a zero of either sign is written as 0.
std::string scale_number(double v);

// A text with its top-left corner at (x, y) in screen pixels.
struct Text {
    int x = 0, y = 0;
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
};

// A solid line in the curve's look, level with the top of the frame, left
// of it for the first curve and right of it for the second.
struct Segment {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    friend bool operator==(const Segment&, const Segment&) = default;
};
inline constexpr Segment LEGEND_1{19, 27, 74, 27};
inline constexpr Segment LEGEND_2{566, 27, 620, 27};

// The numbers of the scales: the minimum at the bottom and one at each grid
// line, for the left scale, the abscissa and (two curves) the right scale.
// The top and right ends carry none: the axis labels stand there.
std::vector<Text> scale_numbers(const Frame& f, const Ranges& r, GraphLayout layout);

// The axis labels (the ordinate's, the abscissa's and, with two curves, the
// second ordinate's), each cut to LABEL_CHARS characters.
std::vector<Text> axis_labels(const Frame& f, std::string_view xlab, std::string_view ylab,
                              std::string_view y2lab, GraphLayout layout);

// The title, cut to TITLE_CHARS characters, at (1, 3).
Text title(std::string_view text);

// The lines through 0: across the frame when the first ordinate's range
// holds 0 inside it (frequency and plane plots), up the frame when the
// abscissa's does (plane plots).
struct ZeroAxes {
    bool across = false, up = false;
    Segment across_line, up_line;  // valid when the flag is set
};
ZeroAxes zero_axes(const Frame& f, const Ranges& r, GraphKind kind);

// One pen step of a curve, in screen pixels.
struct PenStep {
    bool move = false;  // move to the pixel, else a line to it
    int x = 0, y = 0;
    friend bool operator==(const PenStep&, const PenStep&) = default;
};

// The curve through the points in order. A point with a non-finite abscissa
// or ordinate is left out and lifts the pen: the next finite point starts a
// new piece. A piece of a single point is a line to itself, a dot.
std::vector<PenStep> curve(const Frame& f, const Range& xr, const Range& yr,
                           std::span<const Real> x, std::span<const Real> y);

// Everything the graph draws, in screen pixels.
struct Plan {
    Frame frame;
    Ranges ranges;
    std::array<int, PARTS - 1> rows{}, columns{};
    bool legend = false;  // LEGEND_1 and LEGEND_2 (two curves)
    std::vector<Text> numbers, labels;
    Text title;
    ZeroAxes zero;
    std::vector<PenStep> first, second;  // second: two curves only
};

struct Labels {
    std::string_view title, x, y, y2;
};

Plan plan(const Frame& f, const Points& p, GraphLayout layout, GraphKind kind,
          const Labels& labels);

// --- a point picked with the mouse -----------------------------------------
// The index of the drawn point nearest to pixel (x, y) of the frame, on
// either curve (ties to the first curve and the lower index); -1 for a pixel
// outside the frame or no finite point.
int nearest_point(const Frame& f, const Ranges& r, const Points& p, GraphLayout layout, int x,
                  int y);

// The point's coordinates for the status line: each axis label (blanks and
// a unit after a comma left off) with its value in G12.5, the second
// ordinate's too with two curves: "t= 1.2500  h(t)= 0.98765".
std::string point_readout(const Points& p, int i, GraphLayout layout, const Labels& labels);

}  // namespace graph

}  // namespace dplane
