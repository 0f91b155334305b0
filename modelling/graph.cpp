// The graph's screen: it draws the plan of graph_core in the order that
// decides which line lies over which, then waits for a key.
#include "modelling/graph.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/colours.hpp"
#include "ui/kit.hpp"
#include "ui/video.hpp"

namespace dplane {

namespace {

using platform::Display;

constexpr const char* FONT = "COURIER h10 w8 f";
constexpr int DRAW_PAGE = 1;

// The colours of the graph: the screen colours by role, or everything in
// colour 1 on the cleared screen in the two-colour mode, where the second
// curve is told apart by its pattern.
struct Look {
    bool mono = false;
    // These defaults are the two-colour set, which look_of returns without reading the state's
    // colours.
    int background = 0, ink = 1, first = 1, second = 1;
};

Look look_of(const State& s, bool mono) {
    Look l;
    l.mono = mono;
    if (mono) return l;
    const auto c = [&s](int role) { return static_cast<int>(s.COLORS.c(role)); };
    l.background = c(scol::GRAPH_BG);
    l.ink = c(scol::GRAPH_GRID);
    l.first = c(scol::CURVE_1);
    l.second = c(scol::CURVE_2);
    return l;
}

void text(Display& d, const graph::Text& t) {
    // Works on a copy, so the plan's own text stays as it is; the length passed is in bytes, not
    // characters.
    std::string s = t.text;
    ui::FONTXL(s, static_cast<int>(s.size()));
    d.move_to(t.x, t.y);
    d.output_graphics_text(s);
}

void line(Display& d, const graph::Segment& l) {
    d.line(l.x1, l.y1, l.x2, l.y2);
}

// Each piece must begin with a move, as curve() ensures; otherwise its first line would start
// wherever the pen was last left.
void pen(Display& d, const std::vector<graph::PenStep>& steps) {
    for (const graph::PenStep& p : steps) {
        if (p.move)
            d.move_to(p.x, p.y);
        else
            d.line_to(p.x, p.y);
    }
}

void draw(Display& d, const graph::Plan& g, const Look& look) {
    const graph::Frame& f = g.frame;
    d.set_clip_region(0, 0, d.width() - 1, d.height() - 1);
    d.clear_screen();
    d.set_fill_mask(platform::SOLID_MASK);
    d.set_line_style(graph::SOLID);
    if (!look.mono) {
        d.set_colour(look.background);
        d.rectangle(true, 0, 0, d.width() - 1, d.height() - 1);
    }
    d.set_colour(look.ink);
    d.rectangle(false, f.left, f.top, f.right, f.bottom);

    if (g.legend) {
        d.set_colour(look.first);
        line(d, graph::LEGEND_1);
        // In two colours the marks can differ by pattern alone. The dashes stay set until the
        // style is chosen again for the grid.
        if (look.mono) d.set_line_style(graph::DASHED);
        d.set_colour(look.second);
        line(d, graph::LEGEND_2);
        d.set_colour(look.ink);
    }
    for (const graph::Text& t : g.labels) text(d, t);
    for (const graph::Text& t : g.numbers) text(d, t);

    d.set_line_style(graph::DASHED);
    for (int y : g.rows) d.line(f.left, y, f.right, y);
    for (int x : g.columns) d.line(x, f.top, x, f.bottom);
    d.set_line_style(graph::SOLID);
    text(d, g.title);

    d.set_clip_region(f.left, f.top, f.right, f.bottom);
    d.set_colour(look.first);
    pen(d, g.first);
    // The zero axes go over the first curve and under the second.
    d.set_colour(look.ink);
    if (g.zero.across) line(d, g.zero.across_line);
    if (g.zero.up) line(d, g.zero.up_line);
    if (g.legend) {
        d.set_colour(look.second);
        if (look.mono) d.set_line_style(graph::SECOND_CURVE);
        pen(d, g.second);
        d.set_line_style(graph::SOLID);
    }
}

// The point a click picked: a small cross on it, put by XOR.
struct Pick {
    bool on = false;
    int x = 0, y = 0;
};
constexpr int MARK = 3;

// Putting the same image twice restores the pixels, so one call shows the cross and an identical
// call removes it; place, colour and frame must match.
void xor_mark(Display& d, const graph::Frame& f, const Pick& p, int colour) {
    platform::Image img;
    img.width = img.height = 2 * MARK + 1;
    img.pixels.assign(std::size_t(img.width * img.height), 0);
    // Sets both diagonals of the 7 by 7 image; for i = 3 both indices are 24, the shared centre.
    // The remaining zeros change nothing under XOR.
    for (int i = 0; i < img.width; ++i) {
        img.pixels[std::size_t(i * img.width + i)] = static_cast<uint8_t>(colour);
        img.pixels[std::size_t(i * img.width + img.width - 1 - i)] = static_cast<uint8_t>(colour);
    }
    d.set_clip_region(f.left, f.top, f.right, f.bottom);
    d.put_image(p.x - MARK, p.y - MARK, img, platform::PutMode::XOR);
}

// The title's row becomes the status line with the point's coordinates.
void pick(Display& d, const graph::Plan& g, const Look& look, const graph::Points& pts,
          GraphLayout layout, const graph::Labels& labels, int x, int y, Pick& shown) {
    const graph::Frame& f = g.frame;
    const int i = graph::nearest_point(f, g.ranges, pts, layout, x, y);
    // A click outside the frame, or with no finite point to find, leaves the old cross and readout
    // in place.
    if (i < 0) return;
    const auto at = static_cast<std::size_t>(i);
    // nearest_point returns an index but not its curve. Both curves share the abscissa there, so
    // the vertical distance alone decides, a tie going to the first. A non-finite ordinate leaves
    // the choice to the other one; map_y still gives a frame edge for it.
    const bool second = layout == GraphLayout::TwoCurves && [&] {
        const auto d1 = std::abs(graph::map_y(f, g.ranges.y, pts.y[at]) - y);
        const auto d2 = std::abs(graph::map_y(f, g.ranges.y2, pts.y2[at]) - y);
        return std::isfinite(pts.y2[at]) && (!std::isfinite(pts.y[at]) || d2 < d1);
    }();
    // XOR with 15 flips the low four bits, turning 0 into 15 and 7 into 8; in two colours one bit
    // is enough.
    const int mark = look.mono ? 1 : 15;
    // Must run before shown is overwritten, since the old place is needed to remove the old cross.
    if (shown.on) xor_mark(d, f, shown, mark);
    shown = {
        true, graph::map_x(f, g.ranges.x, pts.x[at]),
        second ? graph::map_y(f, g.ranges.y2, pts.y2[at]) : graph::map_y(f, g.ranges.y, pts.y[at])};
    xor_mark(d, f, shown, mark);
    // xor_mark left the clip at the frame, which would cut off the row above it.
    d.set_clip_region(0, 0, d.width() - 1, d.height() - 1);
    d.set_fill_mask(platform::SOLID_MASK);
    d.set_colour(look.background);
    // With a frame top of 15 this clears rows 0 to 14; the axis labels start at row 15 and stay.
    d.rectangle(true, 0, 0, d.width() - 1, f.top - 1);
    d.set_colour(look.ink);
    text(d, graph::Text{g.title.x, g.title.y, graph::point_readout(pts, i, layout, labels)});
}

}  // namespace

void GRAPH(Display& d, const State& s, int32_t NP, std::span<const Real> X, std::span<const Real> Y,
           std::span<const Real> Y2, GraphLayout LAYOUT, GraphKind KIND, std::string_view TITLE,
           std::string_view XLAB, std::string_view YLAB, std::string_view Y2LAB) {
    // Keeps the index in 1..3: 0 becomes 1 and 7 becomes 3, the two-colour mode.
    const int video = std::clamp(s.VIDEO, 1, 3);
    const ui::VideoRow& v = ui::video_row(video);
    const graph::Frame f{v.graph_frame.left, v.graph_frame.right, v.graph_frame.top,
                         v.graph_frame.bottom};
    const graph::Plan g = graph::plan(f, graph::points(NP, X, Y, Y2, LAYOUT), LAYOUT, KIND,
                                      {TITLE, XLAB, YLAB, Y2LAB});
    d.set_video_mode(v.graph);
    d.set_font(FONT);
    d.set_active_page(DRAW_PAGE);
    draw(d, g, look_of(s, video == 3));
    d.set_visual_page(DRAW_PAGE);
    // Any key at all goes back, Alt+X too: the study behind the graph
    // decides what comes next. The mouse is no key: a click shows the
    // nearest point's coordinates.
    const Look look = look_of(s, video == 3);
    // The same call that fed the plan, so the indices from nearest_point fit the drawn curves. The
    // spans view the caller's arrays, which must stay unchanged during the loop.
    const graph::Points pts = graph::points(NP, X, Y, Y2, LAYOUT);
    Pick shown;
    for (;;) {
        platform::KeyEvent ev;
        ui::wait_event(d, ev);
        if (!ev.is_mouse()) break;
        if (ev.mouse == Mouse::Click || ev.mouse == Mouse::DoubleClick)
            pick(d, g, look, pts, LAYOUT, {TITLE, XLAB, YLAB, Y2LAB}, ev.x, ev.y, shown);
    }
    d.set_video_mode(platform::VideoMode::Text);
}

}  // namespace dplane
