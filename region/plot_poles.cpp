// The pole panel and the degree-of-stability layer of the region plot.
#include <algorithm>
#include <cmath>
#include <string>

#include "model/format.hpp"
#include "region/eta_core.hpp"
#include "region/plot_poles.hpp"

namespace dplane::regplot {

namespace {

using platform::Display;

constexpr int32_t SCAN_E = 18, SCAN_P = 25, SCAN_L = 38;
constexpr int PANEL_W = 184;  // two G11.4 fields and a margin
constexpr int EDGE = 2;       // between the panel and the plot's outline
constexpr int ROW_H = 10;     // the graphics font's cell
constexpr int PLANE_H = 90, PLANE_H_SMALL = 40;
constexpr int TALL_PLOT = 300;   // plots at least this tall get the larger inset
constexpr int MARK = 2;          // half the side of a pole's cross
constexpr double FILL = 0.8;     // the share of the inset's half-width a new scale gives the poles
constexpr double SHRINK = 0.05;  // ... and below which the scale is chosen again
constexpr uint16_t SOLID = 0xFFFF, DOTTED = 0xAAAA, SECOND = 0x6060;

bool is(int32_t scan, int32_t ascii, int32_t want, char upper) {
    return scan == want && (ascii == upper || ascii == upper - 'A' + 'a');
}

// 1, 2 or 5 times a power of ten, at least v.
double round_scale(double v) {
    if (!(v > 0) || !std::isfinite(v)) return 1;
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= v) return m * p;
    return 10 * p;
}

std::string trimmed(std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    return t;
}

}  // namespace

Letter letter_key(int32_t scan, int32_t ascii) {
    if (is(scan, ascii, SCAN_P, 'P')) return Letter::Poles;
    if (is(scan, ascii, SCAN_L, 'L')) return Letter::Loci;
    if (is(scan, ascii, SCAN_E, 'E')) return Letter::Eta;
    return Letter::None;
}

void PolePanel::draw(Display& d, const State& s, const Look& look, const PlotRect& r) {
    poles_ = closed_loop_poles(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, s.PLOT.K, s.PLOT.T);
    const int x2 = r.xr - EDGE, x1 = std::max(r.xl + EDGE, x2 - PANEL_W + 1), y1 = r.yt + EDGE;
    const int plane_h = r.yb - r.yt >= TALL_PLOT ? PLANE_H : PLANE_H_SMALL;
    const int head_y = y1 + plane_h + 3;
    // A row for each pole the order allows, so that the panel keeps its size
    // where the degree drops.
    const int room = std::max(1, (r.yb - EDGE - 2 - (head_y + ROW_H)) / ROW_H);
    const int order = std::clamp(s.BNDTAB.n, 1, KT_MAXN);
    const int rows = std::min(order, room);
    const int y2 = head_y + ROW_H * (rows + 1) + 2;
    const int ink = look.grid, back = look.mono ? 0 : look.background;

    d.set_viewport(0, 0, d.width() - 1, d.height() - 1);
    d.set_fill_mask(platform::SOLID_MASK);
    d.set_line_style(SOLID);
    d.set_colour(back);
    d.rectangle(true, x1, y1, x2, y2);
    d.set_colour(ink);
    d.rectangle(false, x1, y1, x2, y2);

    // The inset: the imaginary axis solid, the real one dotted, at its middle.
    const int px1 = x1 + 2, px2 = x2 - 2, py1 = y1 + 2, py2 = y1 + plane_h;
    const int cx = (px1 + px2) / 2, cy = (py1 + py2) / 2;
    const double half_w = (px2 - px1) / 2.0, half_h = (py2 - py1) / 2.0;
    double need = 0;
    for (const Pole& z : poles_)
        need = std::max({need, std::fabs(z.real()), std::fabs(z.imag()) * half_w / half_h});
    if (!(reach_ > 0) || need > reach_ || need < SHRINK * reach_)
        reach_ = round_scale(need > 0 ? need / FILL : 1);
    d.line(cx, py1, cx, py2);
    d.set_line_style(DOTTED);
    d.line(px1, cy, px2, cy);
    d.set_line_style(SOLID);
    text_at(d, px1, py1, ink, "±" + trimmed(fmt::G(reach_, 10, 3)));
    d.set_clip_region(px1, py1, px2, py2);
    d.set_colour(look.mono ? 1 : look.cross);
    for (const Pole& z : poles_) {
        const double fx = cx + z.real() / reach_ * half_w, fy = cy - z.imag() / reach_ * half_w;
        if (!(fx >= px1 - MARK && fx <= px2 + MARK && fy >= py1 - MARK && fy <= py2 + MARK))
            continue;
        const int x = static_cast<int>(std::lround(fx)), y = static_cast<int>(std::lround(fy));
        d.line(x - MARK, y - MARK, x + MARK, y + MARK);
        d.line(x - MARK, y + MARK, x + MARK, y - MARK);
    }
    d.set_viewport(0, 0, d.width() - 1, d.height() - 1);

    text_at(d, x1 + 4, head_y, ink, "     Re s       Im s");
    const int count = static_cast<int>(poles_.size());
    if (count == 0) text_at(d, x1 + 4, head_y + ROW_H, ink, "корни не найдены");
    for (int i = 0; i < std::min(count, rows); ++i) {
        const int y = head_y + ROW_H * (i + 1);
        if (i == rows - 1 && count > rows)
            text_at(d, x1 + 4, y, ink, "... еще " + trimmed(fmt::I(count - i, 3)));
        else
            text_at(d, x1 + 4, y, ink, pole_text(poles_[static_cast<std::size_t>(i)]));
    }
}

void EtaLayer::new_view(const State& s, const PlotRect& r) {
    maps_.clear();
    trace_.clear();
    lines_.clear();
    if (!(eta_ > 0)) return;
    const KtPoly q = eta_poly(s, eta_);
    trace_ = trace_boundary(q, s.KTWIN, r);
    lines_ = eta_lines(q, s.KTWIN);
}

void EtaLayer::draw(Display& d, const Look& look, int colour) const {
    if (!(eta_ > 0)) return;
    const int was = d.colour();
    d.set_colour(colour);
    // In two colours the pattern tells the curves apart.
    d.set_line_style(look.mono ? SECOND : SOLID);
    for (const PenStep& p : trace_steps(trace_)) {
        if (p.move)
            d.move_to_w(p.K, p.T);
        else
            d.line_to_w(p.K, p.T);
    }
    for (const SingularLine& l : lines_) {
        d.move_to_w(l.K1, l.T1);
        d.line_to_w(l.K2, l.T2);
    }
    d.set_line_style(SOLID);
    d.set_colour(was);
}

const RootMap& EtaLayer::map(const State& s, const PlotRect& r, double eta) {
    auto it = maps_.find(eta);
    if (it == maps_.end()) it = maps_.emplace(eta, eta_root_map(s, r, eta)).first;
    return it->second;
}

}  // namespace dplane::regplot
