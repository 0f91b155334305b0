// The region labels' screen side: found once per view by labels_core, drawn
// after the fills and before the cross, lifted off by the images kept from
// under them.
#include "region/plot_labels.hpp"

namespace dplane::regplot {

namespace {

constexpr int MARGIN = 2;               // blank around a label's text
constexpr int CELL_W = 8, CELL_H = 10;  // the plot's font, "COURIER h10 w8 f"

// The axis letters "T" and "K" inside the rectangle, a pixel to spare.
std::vector<PixelBox> axis_letters(const PlotRect& r) {
    return {{r.xl + 1, r.yt + 1, r.xl + 2 + CELL_W, r.yt + 2 + CELL_H},
            {r.xr - 11, r.yb - 13, r.xr - 10 + CELL_W, r.yb - 12 + CELL_H}};
}

}  // namespace

LabelLayout label_layout(const PlotRect& r, int char_w) {
    LabelLayout l;
    l.rect = r;
    l.char_w = char_w > 0 ? char_w : CELL_W;
    l.char_h = CELL_H;
    l.margin = MARGIN;
    l.keep_clear = axis_letters(r);
    return l;
}

void RegionLabels::draw(platform::Display& d, const State& s, const Look& look, const PlotRect& r,
                        const RootMap& map, const std::vector<TracePoint>& trace) {
    under_.clear();
    if (!on_) return;
    const KTWIN_t& w = s.KTWIN;
    const View v{w.Kmin, w.Kmax, w.Tmin, w.Tmax, r.xl, r.xr, r.yt, r.yb, look.video};
    if (!made_ || !(v == view_)) {
        labels_ = region_labels(label_layout(r, d.graphics_text_width("0")), s.BNDTAB.n,
                                wall_pixels(s, r, trace_steps(trace)), map);
        view_ = v;
        made_ = true;
    }
    d.set_viewport(r.xl, r.yt, r.xr, r.yb);
    d.set_fill_mask(platform::SOLID_MASK);
    for (const RegionLabel& lb : labels_) {
        Under u;
        u.x = lb.box.x1 - r.xl;
        u.y = lb.box.y1 - r.yt;
        d.get_image(u.x, u.y, lb.box.x2 - r.xl, lb.box.y2 - r.yt, u.img);
        d.set_colour(look.background);
        d.rectangle(true, u.x, u.y, lb.box.x2 - r.xl, lb.box.y2 - r.yt);
        text_at(d, u.x + MARGIN, u.y + MARGIN, look.grid, lb.text);
        under_.push_back(std::move(u));
    }
}

void RegionLabels::lift(platform::Display& d, const PlotRect& r) {
    d.set_viewport(r.xl, r.yt, r.xr, r.yb);
    for (auto it = under_.rbegin(); it != under_.rend(); ++it)
        d.put_image(it->x, it->y, it->img, platform::PutMode::PSET);
    under_.clear();
}

}  // namespace dplane::regplot
