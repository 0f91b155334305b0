#pragma once
// The region labels over the plot (F8): "D(k)" in every region that can hold
// one, on a small box of the background colour.
#include <vector>

#include "platform/display.hpp"
#include "region/labels_core.hpp"
#include "region/plot.hpp"
#include "region/trace_core.hpp"
#include "region/verdict_core.hpp"

namespace dplane::regplot {

// Where the plot puts its labels: the rectangle r, the graphics font's cell
// char_w wide (8 when 0: no font), kept clear of the axis letters.
LabelLayout label_layout(const PlotRect& r, int char_w);

// Off until toggled; the labels of a view are found once and kept, and what
// lies under their boxes is kept too, so that they can be lifted off again
// without a redraw.
class RegionLabels {
  public:
    bool on() const { return on_; }
    void toggle() { on_ = !on_; }

    // The view may have changed (a new set-up): find the labels again at the
    // next draw.
    void forget() { made_ = false; }

    // When on, draws the labels onto the plot as it is now (the cursor off)
    // and keeps what they cover. Leaves the viewport on the plot rectangle.
    // The walls are the traced boundary's, the regions the map's.
    void draw(platform::Display& d, const State& s, const Look& look, const PlotRect& r,
              const RootMap& map, const std::vector<TracePoint>& trace);

    // Puts back what the drawn labels cover (before a fill or when turned
    // off); the labels stay as found. Leaves the viewport on the rectangle.
    void lift(platform::Display& d, const PlotRect& r);

    const std::vector<RegionLabel>& labels() const { return labels_; }

  private:
    struct View {
        Real Kmin = 0, Kmax = 0, Tmin = 0, Tmax = 0;
        int xl = 0, xr = 0, yt = 0, yb = 0;
        int16_t video = 0;
        bool operator==(const View&) const = default;
    };
    struct Under {
        int x = 0, y = 0;
        platform::Image img;
    };

    bool on_ = false, made_ = false;
    View view_{};
    std::vector<RegionLabel> labels_;
    std::vector<Under> under_;
};

}  // namespace dplane::regplot
