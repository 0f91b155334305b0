#pragma once
// The live view of the region plot (V): beside the narrower plane, the step
// response of the closed loop at the cursor above, the open loop's
// logarithmic amplitude and phase below, with their figures; redrawn where
// they change at every cursor step.
#include <optional>
#include <string>
#include <vector>

#include "platform/display.hpp"
#include "region/live_core.hpp"
#include "region/plot.hpp"

namespace dplane::regplot {

// Off until toggled; the scales are chosen at the first drawing after V (or
// at R) and kept while the cursor moves.
class LiveView {
  public:
    bool on() const { return on_; }
    void toggle() {
        on_ = !on_;
        scales_.reset();
    }

    // The plane's rectangle: the full one, or its narrower half while on.
    PlotRect plane(const PlotRect& full, int screen_h) const;

    // After a full redraw of the plot: the whole side at the cursor's point.
    void draw(platform::Display& d, const State& s, const Look& look, const PlotRect& full,
              int screen_h);

    // After a cursor step: the side at the new point, the frames and rows
    // that changed drawn again, the scales kept.
    void update(platform::Display& d, const State& s, const Look& look);

    // R: the scales chosen afresh at the cursor's point, and the side drawn.
    void rescale(platform::Display& d, const State& s, const Look& look);

    // What the side shows now (tests).
    const std::optional<live::Point>& point() const { return point_; }
    const std::vector<std::string>& step_text() const { return step_text_; }
    const std::vector<std::string>& freq_text() const { return freq_text_; }

  private:
    struct Curves {
        std::vector<graph::PenStep> step, lm, fi;
    };
    void compute(const State& s);
    void colours(const State& s, const Look& look);
    void whole(platform::Display& d, const State& s, const Look& look);
    void frame(platform::Display& d, const Look& look, const graph::Frame& f, const graph::Range& y,
               double mark, const std::vector<graph::PenStep>& curve, int colour);
    void numbers(platform::Display& d, const Look& look);
    void texts(platform::Display& d, const Look& look, bool all);
    void rows(platform::Display& d, const Look& look, int y, const std::vector<std::string>& now,
              std::vector<std::string>& shown, int count, bool all);

    bool on_ = false;
    PlotRect full_{};
    int screen_h_ = 480;
    live::Layout layout_{};
    std::optional<live::Scales> scales_;
    std::optional<live::Point> point_;
    Curves shown_;
    int curve_1_ = 1, curve_2_ = 1;
    std::vector<std::string> step_text_, freq_text_;
};

}  // namespace dplane::regplot
