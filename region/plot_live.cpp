// The live view's screen side: the side cleared and drawn whole after a
// full redraw or R, and after a cursor step only the frames whose curves
// moved and the rows whose texts changed.
#include "region/plot_live.hpp"

#include "model/colours.hpp"
#include "model/cp866.hpp"

namespace dplane::regplot {

namespace {

constexpr int SCREEN_W = 640;
constexpr int STATUS_H = 15;  // the plot's status bar, under the side
constexpr int CHAR_W = 8, CELL_H = 10;
constexpr int NUMBER_GAP = 3;        // between a scale's number and its frame
constexpr int NUMBERED_H = 24;       // a frame lower than this has no numbers at its side
constexpr double PHASE_LINE = -180;  // the phase the margins are measured to

constexpr const char* STEP_TITLE = "h(t) замкнутой системы";
constexpr const char* FREQ_TITLE = "Lm,дБ и FI,гр. разомкнутой системы";

// Counts characters rather than bytes, because a Cyrillic letter takes two bytes in UTF-8 and
// size() would give twice its width.
int text_width(const std::string& t) {
    return utf8_length(t) * CHAR_W;
}

}  // namespace

// Works the layout out from its arguments instead of reading layout_, so the answer does not
// depend on draw having run first.
PlotRect LiveView::plane(const PlotRect& full, int screen_h) const {
    return on_ ? live::layout(full, screen_h, STATUS_H).plane : full;
}

// Without scales the point is computed with no grid and the scales are then chosen from it. With
// scales kept, their grid is handed in, so that successive points are computed on the same grid
// and their curves can be compared.
void LiveView::compute(const State& s) {
    const step::Grid* g = scales_ ? &scales_->grid : nullptr;
    point_ = live::at(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, s.PLOT.K, s.PLOT.T, g);
    if (!scales_) scales_ = live::scales_for(*point_);
}

void LiveView::draw(platform::Display& d, const State& s, const Look& look, const PlotRect& full,
                    int screen_h) {
    if (!on_) return;
    // The rectangle, height and layout are kept because update and rescale are not given them;
    // both therefore rely on an earlier draw. The scales are not reset here, so a redraw of the
    // plot keeps them.
    full_ = full;
    screen_h_ = screen_h;
    layout_ = live::layout(full, screen_h, STATUS_H);
    compute(s);
    whole(d, s, look);
}

void LiveView::rescale(platform::Display& d, const State& s, const Look& look) {
    if (!on_) return;
    // Must come before compute, which would otherwise reuse the old grid and keep the old scales.
    scales_.reset();
    compute(s);
    whole(d, s, look);
}

void LiveView::update(platform::Display& d, const State& s, const Look& look) {
    // After toggle the scales are empty until draw runs; returning here keeps a cursor step from
    // choosing them and drawing into an outdated layout.
    if (!on_ || !scales_) return;
    compute(s);
    colours(s, look);
    const live::Point& p = *point_;
    const live::Scales& sc = *scales_;
    d.set_viewport(0, 0, SCREEN_W - 1, screen_h_ - 1);
    // The curves are compared as mapped to the frames, not as raw values, so a change too small to
    // alter the mapped steps costs no redraw. The scale numbers need none either, since the scales
    // are kept.
    Curves now{live::step_curve(p, sc, layout_), live::lm_curve(p, sc, layout_),
               live::fi_curve(p, sc, layout_)};
    if (now.step != shown_.step) frame(d, look, layout_.step, sc.h, 0, now.step, curve_1_);
    if (now.lm != shown_.lm) frame(d, look, layout_.lm, sc.lm, 0, now.lm, curve_1_);
    if (now.fi != shown_.fi) frame(d, look, layout_.fi, sc.fi, PHASE_LINE, now.fi, curve_2_);
    shown_ = std::move(now);
    texts(d, look, false);
}

void LiveView::colours(const State& s, const Look& look) {
    curve_1_ = look.curve;
    curve_2_ = look.mono ? 1 : static_cast<int>(s.COLORS.c(scol::CURVE_2));
}

void LiveView::whole(platform::Display& d, const State& s, const Look& look) {
    colours(s, look);
    const live::Layout& l = layout_;
    const live::Point& p = *point_;
    const live::Scales& sc = *scales_;
    d.set_viewport(0, 0, SCREEN_W - 1, screen_h_ - 1);
    d.set_fill_mask(platform::SOLID_MASK);
    d.set_line_style(graph::SOLID);
    d.set_colour(look.background);
    // Stops just above the status bar: with a height of 480 the last row cleared is 464, and rows
    // 465 to 479 stay.
    d.rectangle(true, l.text_x - 2, 0, SCREEN_W - 1, screen_h_ - STATUS_H - 1);
    text_at(d, l.text_x, l.step_title_y, look.grid, STEP_TITLE);
    text_at(d, l.text_x, l.freq_title_y, look.grid, FREQ_TITLE);
    // Recorded here as well as in update, so that the next cursor step compares with what is
    // really on the screen.
    shown_ = {live::step_curve(p, sc, l), live::lm_curve(p, sc, l), live::fi_curve(p, sc, l)};
    frame(d, look, l.step, sc.h, 0, shown_.step, curve_1_);
    frame(d, look, l.lm, sc.lm, 0, shown_.lm, curve_1_);
    frame(d, look, l.fi, sc.fi, PHASE_LINE, shown_.fi, curve_2_);
    numbers(d, look);
    texts(d, look, true);
}

// Clears only the inside, then draws grid, mark, curve and outline in that order, each over the
// one before. Nothing outside the outline is cleared, which is why the scale numbers survive an
// update.
void LiveView::frame(platform::Display& d, const Look& look, const graph::Frame& f,
                     const graph::Range& y, double mark, const std::vector<graph::PenStep>& curve,
                     int colour) {
    d.set_fill_mask(platform::SOLID_MASK);
    d.set_colour(look.background);
    d.rectangle(true, f.left + 1, f.top + 1, f.right - 1, f.bottom - 1);
    d.set_colour(look.grid);
    d.set_line_style(graph::DASHED);
    for (const int r : graph::grid_rows(f)) d.line(f.left, r, f.right, r);
    for (const int c : graph::grid_columns(f)) d.line(c, f.top, c, f.bottom);
    d.set_line_style(graph::SOLID);
    // A mark outside the range has no row in the frame, and one exactly on an end would fall on
    // the outline, so both are left out.
    if (y.lo < mark && mark < y.hi) {
        const int at = graph::map_y(f, y, mark);
        d.line(f.left, at, f.right, at);
    }
    d.set_colour(colour);
    for (const graph::PenStep& p : curve) {
        if (p.move)
            d.move_to(p.x, p.y);
        else
            d.line_to(p.x, p.y);
    }
    // The outline last: what of the curve runs along an edge is the edge.
    d.set_colour(look.grid);
    d.rectangle(false, f.left, f.top, f.right, f.bottom);
}

void LiveView::numbers(platform::Display& d, const Look& look) {
    const live::Layout& l = layout_;
    const live::Scales& sc = *scales_;
    const auto left_of = [&](const graph::Frame& f, const graph::Range& r) {
        // Two rows of 10 pixels must fit between top and bottom. At a height of 24 the lower
        // number starts 15 pixels below the top, leaving 5 blank rows between them.
        if (f.bottom - f.top < NUMBERED_H) return;
        const std::string hi = live::scale_text(r.hi), lo = live::scale_text(r.lo);
        // Set flush right against the frame: five characters are 40 pixels wide, so they start 43
        // pixels left of it and leave 3 blank.
        text_at(d, f.left - NUMBER_GAP - text_width(hi), f.top, look.grid, hi);
        text_at(d, f.left - NUMBER_GAP - text_width(lo), f.bottom - CELL_H + 1, look.grid, lo);
    };
    const auto under = [&](const graph::Frame& f, const graph::Range& r, const std::string& name) {
        const int y = f.bottom + 2;
        const std::string lo = live::scale_text(r.lo), hi = live::scale_text(r.hi);
        text_at(d, f.left, y, look.grid, lo);
        text_at(d, f.right - text_width(hi), y, look.grid, hi);
        text_at(d, (f.left + f.right - text_width(name)) / 2, y, look.grid, name);
    };
    left_of(l.step, sc.h);
    left_of(l.lm, sc.lm);
    left_of(l.fi, sc.fi);
    under(l.step, sc.t, "t");
    under(l.fi, sc.lgw, "lgw");
}

void LiveView::texts(platform::Display& d, const Look& look, bool all) {
    const live::Point& p = *point_;
    rows(d, look, layout_.step_text_y, live::step_lines(p), step_text_, live::STEP_LINES, all);
    rows(d, look, layout_.freq_text_y, live::freq_lines(p), freq_text_, live::FREQ_LINES, all);
}

// Draws the rows whose text differs from the one in shown, or the whole block when all is set, as
// after the side was cleared. In the end shown holds exactly count rows.
void LiveView::rows(platform::Display& d, const Look& look, int y,
                    const std::vector<std::string>& now, std::vector<std::string>& shown, int count,
                    bool all) {
    const auto n = static_cast<std::size_t>(count);
    std::vector<std::string> next(n);
    // Rows without a text stay empty strings, so a line that has disappeared since the last step
    // is still compared and wiped. Texts beyond count are dropped.
    for (std::size_t i = 0; i < n && i < now.size(); ++i) next[i] = now[i];
    // On the first call shown is empty; forcing a full draw also keeps shown[i] below from being
    // read out of range.
    if (shown.size() != n) all = true;
    d.set_fill_mask(platform::SOLID_MASK);
    for (std::size_t i = 0; i < n; ++i) {
        if (!all && next[i] == shown[i]) continue;
        const int row = y + static_cast<int>(i) * layout_.line_h;
        d.set_colour(look.background);
        // Cleared to the screen's right edge, so that a shorter text leaves no tail of the longer
        // one before it.
        d.rectangle(true, layout_.text_x, row, SCREEN_W - 1, row + layout_.line_h - 1);
        text_at(d, layout_.text_x, row, look.grid, next[i]);
    }
    shown = std::move(next);
}

}  // namespace dplane::regplot
