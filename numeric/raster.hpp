#pragma once
// Lines as pixels, shared by the display and by the arithmetic that must
// know exactly which pixels a drawn line covers (the region walls).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace dplane::raster {

// Ends beyond this many pixels are clipped before the line is stepped along,
// so that a line from a far-off point costs no more than one across the screen.
inline constexpr double NEAR = 65536;

// The pixels from (x1, y1) to (x2, y2), one per step of the longer axis;
// `first`: the start pixel too (a chain's next line starts where the last
// one ended).
template <class Plot>
void step_line(int x1, int y1, int x2, int y2, bool first, Plot&& plot) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1;
    bool draw = first;
    for (;;) {
        if (draw) plot(x, y);
        draw = true;
        if (x == x2 && y == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Inclusive pixel bounds of a clip rectangle.
struct Box {
    int x1, y1, x2, y2;
};

// A line's pixel ends after rounding and clipping: `cut` when its start was
// cut off (so the new start pixel must be drawn), `hidden` the steps of the
// part cut off before it (a dash pattern keeps its phase across them).
struct Segment {
    int x1, y1, x2, y2;
    bool cut = false;
    long double hidden = 0;
};

// The line between absolute positions, rounded to pixels; far ends are
// clipped against `clip` grown by a pixel, in wide arithmetic. Nothing for
// a non-finite end or a line that misses the clip.
inline std::optional<Segment> pixel_segment(double x1, double y1, double x2, double y2,
                                            const Box& clip) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return std::nullopt;
    x1 = std::round(x1);
    x2 = std::round(x2);
    y1 = std::round(y1);
    y2 = std::round(y2);
    auto near = [](double v) { return v > -NEAR && v < NEAR; };
    if (near(x1) && near(y1) && near(x2) && near(y2))
        return Segment{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                       static_cast<int>(y2)};
    // Liang-Barsky.
    using LD = long double;
    const LD dx = LD(x2) - LD(x1), dy = LD(y2) - LD(y1);
    LD t0 = 0, t1 = 1;
    auto edge = [&](LD p, LD q) {
        if (p == 0) return q >= 0;
        const LD t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    const LD xmin = clip.x1 - 1, xmax = clip.x2 + 1, ymin = clip.y1 - 1, ymax = clip.y2 + 1;
    if (!edge(-dx, LD(x1) - xmin) || !edge(dx, xmax - LD(x1)) || !edge(-dy, LD(y1) - ymin) ||
        !edge(dy, ymax - LD(y1)))
        return std::nullopt;
    return Segment{static_cast<int>(std::lround(x1 + dx * t0)),
                   static_cast<int>(std::lround(y1 + dy * t0)),
                   static_cast<int>(std::lround(x1 + dx * t1)),
                   static_cast<int>(std::lround(y1 + dy * t1)),
                   t0 > 0,
                   std::max(std::fabs(dx), std::fabs(dy)) * t0};
}

}  // namespace dplane::raster
