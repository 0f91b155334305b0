/*
 * Turns arrays of points and a few labels into a drawing plan in screen pixels, without touching a
 * display. The ranges are worked out first, because the scale numbers, the zero axes and the
 * curves are all placed through them. After drawing, the same ranges and points serve to match a
 * clicked pixel to a point and to write its values, so the search sees the pixel places the curves
 * were drawn at. No state is kept between calls; the points are views of the caller's arrays,
 * while the plan holds its own strings.
 */
#include "modelling/graph_core.hpp"

#include <algorithm>
#include <cmath>

#include "model/cp866.hpp"
#include "model/format.hpp"

namespace dplane::graph {

namespace {

// The first n characters of a UTF-8 text.
std::string first_chars(std::string_view s, int n) {
    std::string out;
    std::size_t i = 0;
    // Counts code points rather than bytes, so a two-byte letter counts once and is not split by
    // the cut.
    for (int k = 0; k < n && i < s.size(); ++k) append_utf8(out, next_code_point(s, i));
    return out;
}

// Extends a running range by a value; `none` while it holds nothing yet.
void take(Range& r, bool& none, double v) {
    // The first value sets both ends; otherwise the default -1..1 would count as data, and 5 then
    // 7 would give -1..7.
    if (none) {
        r = {v, v};
        none = false;
    } else {
        r.lo = std::min(r.lo, v);
        r.hi = std::max(r.hi, v);
    }
}

// The pixel offset of v in a range mapped onto `pixels` pixels past its
// start. The ends come from floats, so neither the span nor the product
// overflows a double.
int offset(const Range& r, double v, int pixels) {
    const double t = std::round((v - r.lo) * pixels / (r.hi - r.lo));
    if (!(t >= 0)) return 0;  // NaN too, though callers pass finite values
    // Both limits are applied before the cast, since converting NaN or a double outside int's
    // range is undefined.
    return t > pixels ? pixels : static_cast<int>(t);
}

// The place of a number: scale numbers are 9 characters of 8 pixels.
constexpr int Y_NUMBER_X = 2, Y2_NUMBER_X = 562, X_NUMBER_LEFT = 35, X_NUMBER_BACK = 43;
constexpr int BOTTOM_NUMBER_UP = 10, GRID_NUMBER_UP = 5, BELOW_FRAME = 4;
constexpr int YLAB_X = 19, Y2LAB_X = 562, XLAB_X = 554, LABEL_Y = 15;
constexpr int TITLE_X = 1, TITLE_Y = 3;

}  // namespace

Points points(int32_t NP, std::span<const Real> X, std::span<const Real> Y,
              std::span<const Real> Y2, GraphLayout layout) {
    const bool two = layout == GraphLayout::TwoCurves;
    std::size_t n = std::min(X.size(), Y.size());
    if (two) n = std::min(n, Y2.size());
    // NP is tested before the cast, because a negative value would turn into a huge size and
    // select the whole arrays.
    n = NP <= 0 ? 0 : std::min(n, static_cast<std::size_t>(NP));
    return {X.first(n), Y.first(n), two ? Y2.first(n) : std::span<const Real>{}};
}

Range opened(Range r) {
    if (r.hi != r.lo) return r;
    // A single value 5 becomes 4.95..5.05. The width must not stay zero, as offset divides by it;
    // fabs keeps lo below hi for negative values.
    const double d = 0.01 * std::fabs(r.lo);
    if (d == 0) return {-1, 1};
    return {r.lo - d, r.hi + d};
}

Ranges ranges(const Points& p, GraphLayout layout, GraphKind kind) {
    Ranges r;
    bool no_x = true, no_y = true, no_y2 = true;
    const bool two = layout == GraphLayout::TwoCurves;
    const std::size_t n = std::min(p.x.size(), p.y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double x = p.x[i];
        if (!std::isfinite(x)) continue;
        bool drawn = false;
        if (std::isfinite(p.y[i])) {
            take(r.y, no_y, p.y[i]);
            drawn = true;
        }
        if (two && i < p.y2.size() && std::isfinite(p.y2[i])) {
            take(r.y2, no_y2, p.y2[i]);
            drawn = true;
        }
        // The abscissa is taken in only if an ordinate was; a point that draws nothing must not
        // stretch the axis.
        if (drawn) take(r.x, no_x, x);
    }
    // Done before the opening: a constant 5 becomes 0..5 and needs none, whereas opening first
    // would give 0..5.05. Without a point the default -1..1 already holds 0.
    if (kind == GraphKind::Frequency && !no_y) {
        r.y.lo = std::min(r.y.lo, 0.0);
        r.y.hi = std::max(r.y.hi, 0.0);
    }
    r.x = opened(r.x);
    r.y = opened(r.y);
    r.y2 = opened(r.y2);
    return r;
}

int map_x(const Frame& f, const Range& r, double x) {
    return f.left + offset(r, x, f.right - f.left);
}

int map_y(const Frame& f, const Range& r, double y) {
    // Pixel rows grow downwards, hence the subtraction: 7.5 in 0..10 on rows 15..463 has offset
    // 336 and lands on row 127.
    return f.bottom - offset(r, y, f.bottom - f.top);
}

std::array<int, PARTS - 1> grid_rows(const Frame& f) {
    std::array<int, PARTS - 1> a{};
    // Multiplying before the integer division keeps each line within a pixel of its exact place:
    // rows 15..463 give 104, 194, 283 and 373.
    for (int i = 1; i < PARTS; ++i)
        a[static_cast<std::size_t>(i - 1)] = f.top + (f.bottom - f.top) * i / PARTS;
    return a;
}

std::array<int, PARTS - 1> grid_columns(const Frame& f) {
    std::array<int, PARTS - 1> a{};
    for (int i = 1; i < PARTS; ++i)
        a[static_cast<std::size_t>(i - 1)] = f.left + (f.right - f.left) * i / PARTS;
    return a;
}

namespace {
double denoised(double v, const Range& r) {
    // In a range of width 4 anything within 4e-9 of 0 becomes 0, so a rounding leftover does not
    // reach scale_number as a tiny negative value.
    return std::fabs(v) <= 1e-9 * (r.hi - r.lo) ? 0.0 : v;
}
}  // namespace

double ordinate_value(const Range& r, int i) {
    // i counts from the top, like grid_rows, so 0..10 gives 8 at i = 1, where abscissa_value gives
    // 2.
    return denoised(r.hi - (r.hi - r.lo) * i / PARTS, r);
}

double abscissa_value(const Range& r, int i) {
    return denoised(r.lo + (r.hi - r.lo) * i / PARTS, r);
}

std::string scale_number(double v) {
    return fmt::F(v == 0 ? 0.0 : v, 9, 3);
}

std::vector<Text> scale_numbers(const Frame& f, const Ranges& r, GraphLayout layout) {
    const bool two = layout == GraphLayout::TwoCurves;
    std::vector<Text> t;
    t.reserve(two ? 15 : 10);
    const int below = f.bottom + BELOW_FRAME, bottom_row = f.bottom - BOTTOM_NUMBER_UP;
    if (two) t.push_back({Y2_NUMBER_X, bottom_row, scale_number(r.y2.lo)});
    t.push_back({Y_NUMBER_X, bottom_row, scale_number(r.y.lo)});
    t.push_back({X_NUMBER_LEFT, below, scale_number(r.x.lo)});
    const auto rows = grid_rows(f);
    const auto cols = grid_columns(f);
    for (int i = 1; i < PARTS; ++i) {
        const int y = rows[static_cast<std::size_t>(i - 1)] - GRID_NUMBER_UP;
        t.push_back({Y_NUMBER_X, y, scale_number(ordinate_value(r.y, i))});
    }
    for (int i = 1; i < PARTS; ++i) {
        const int x = cols[static_cast<std::size_t>(i - 1)] - X_NUMBER_BACK;
        t.push_back({x, below, scale_number(abscissa_value(r.x, i))});
    }
    if (two)
        for (int i = 1; i < PARTS; ++i) {
            const int y = rows[static_cast<std::size_t>(i - 1)] - GRID_NUMBER_UP;
            t.push_back({Y2_NUMBER_X, y, scale_number(ordinate_value(r.y2, i))});
        }
    return t;
}

std::vector<Text> axis_labels(const Frame& f, std::string_view xlab, std::string_view ylab,
                              std::string_view y2lab, GraphLayout layout) {
    std::vector<Text> t;
    if (layout == GraphLayout::TwoCurves)
        t.push_back({Y2LAB_X, LABEL_Y, first_chars(y2lab, LABEL_CHARS)});
    t.push_back({YLAB_X, LABEL_Y, first_chars(ylab, LABEL_CHARS)});
    t.push_back({XLAB_X, f.bottom + BELOW_FRAME, first_chars(xlab, LABEL_CHARS)});
    return t;
}

Text title(std::string_view text) {
    return {TITLE_X, TITLE_Y, first_chars(text, TITLE_CHARS)};
}

ZeroAxes zero_axes(const Frame& f, const Ranges& r, GraphKind kind) {
    ZeroAxes z;
    // The comparison is strict, so a 0 at the end of the range, as in 0..8, gets no axis; it would
    // lie on the frame's edge. For -2..6 on rows 15..463 the line falls on row 351. The second
    // ordinate's scale plays no part.
    if (r.y.hi > 0 && r.y.lo < 0 && kind != GraphKind::Time) {
        z.across = true;
        const int y = map_y(f, r.y, 0);
        z.across_line = {map_x(f, r.x, r.x.lo), y, map_x(f, r.x, r.x.hi), y};
    }
    if (r.x.hi > 0 && r.x.lo < 0 && kind == GraphKind::Plane) {
        z.up = true;
        const int x = map_x(f, r.x, 0);
        z.up_line = {x, map_y(f, r.y, r.y.hi), x, map_y(f, r.y, r.y.lo)};
    }
    return z;
}

std::vector<PenStep> curve(const Frame& f, const Range& xr, const Range& yr,
                           std::span<const Real> x, std::span<const Real> y) {
    std::vector<PenStep> steps;
    const std::size_t n = std::min(x.size(), y.size());
    // The most steps arise from single points with gaps between them: three inputs with the middle
    // one non-finite give four steps.
    steps.reserve(n + 1);
    std::size_t piece = 0;  // points in the piece being drawn
    const auto end_piece = [&] {
        // A move alone draws nothing, so a lone point gets a second step to its own pixel. piece
        // == 1 also guarantees that steps is not empty.
        if (piece == 1) steps.push_back({false, steps.back().x, steps.back().y});
        piece = 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            end_piece();
            continue;
        }
        steps.push_back({piece == 0, map_x(f, xr, x[i]), map_y(f, yr, y[i])});
        ++piece;
    }
    // The last piece may have no gap after it to close it.
    end_piece();
    return steps;
}

Plan plan(const Frame& f, const Points& p, GraphLayout layout, GraphKind kind,
          const Labels& labels) {
    Plan g;
    g.frame = f;
    g.ranges = ranges(p, layout, kind);
    g.rows = grid_rows(f);
    g.columns = grid_columns(f);
    g.legend = layout == GraphLayout::TwoCurves;
    g.numbers = scale_numbers(f, g.ranges, layout);
    g.labels = axis_labels(f, labels.x, labels.y, labels.y2, layout);
    g.title = title(labels.title);
    g.zero = zero_axes(f, g.ranges, kind);
    g.first = curve(f, g.ranges.x, g.ranges.y, p.x, p.y);
    if (g.legend) g.second = curve(f, g.ranges.x, g.ranges.y2, p.x, p.y2);
    return g;
}

int nearest_point(const Frame& f, const Ranges& r, const Points& p, GraphLayout layout, int x,
                  int y) {
    if (x < f.left || x > f.right || y < f.top || y > f.bottom) return -1;
    int best = -1;
    long long best_d = 0;
    // Both passes share best and best_d, and the strict comparison lets an earlier point keep a
    // tie. Distances are squared pixels, so curves on different scales can be compared.
    const auto look = [&](std::span<const Real> ys, const Range& yr) {
        for (std::size_t i = 0; i < ys.size() && i < p.x.size(); ++i) {
            if (!std::isfinite(p.x[i]) || !std::isfinite(ys[i])) continue;
            const long long dx = map_x(f, r.x, p.x[i]) - x, dy = map_y(f, yr, ys[i]) - y;
            const long long d = dx * dx + dy * dy;
            if (best < 0 || d < best_d) {
                best = static_cast<int>(i);
                best_d = d;
            }
        }
    };
    look(p.y, r.y);
    if (layout == GraphLayout::TwoCurves) look(p.y2, r.y2);
    return best;
}

std::string point_readout(const Points& p, int i, GraphLayout layout, const Labels& labels) {
    const auto name = [](std::string_view label) {
        label = label.substr(0, label.find(','));
        const std::size_t a = label.find_first_not_of(' ');
        // A blank label gives an empty name; without this return the substr below would start past
        // the end and throw.
        if (a == std::string_view::npos) return std::string();
        return std::string(label.substr(a, label.find_last_not_of(' ') - a + 1));
    };
    const auto value = [](std::span<const Real> v, int k) {
        if (k < 0 || std::size_t(k) >= v.size()) return std::string();
        const std::string g = fmt::G(v[std::size_t(k)], 12, 5);
        const std::size_t a = g.find_first_not_of(' ');
        return a == std::string::npos ? g : g.substr(a, g.find_last_not_of(' ') - a + 1);
    };
    std::string s =
        name(labels.x) + "=" + value(p.x, i) + "  " + name(labels.y) + "=" + value(p.y, i);
    if (layout == GraphLayout::TwoCurves) s += "  " + name(labels.y2) + "=" + value(p.y2, i);
    return s;
}

}  // namespace dplane::graph
