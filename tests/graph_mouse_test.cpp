// A click on a graph: the nearest point of the curves, its coordinates in
// the title's row, and the mouse never taken for the key that leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/state.hpp"
#include "modelling/graph.hpp"
#include "modelling/graph_core.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"

using namespace dplane;

namespace {

const graph::Frame F{76, 564, 15, 463};  // 640 x 480

// y = x^2 / 10 and, on the right, y2 = 10 - x, for x = 0..10.
struct Curves {
    std::vector<Real> x, y, y2;
    Curves() {
        for (int i = 0; i <= 10; ++i) {
            x.push_back(Real(i));
            y.push_back(Real(i * i) / 10);
            y2.push_back(Real(10 - i));
        }
    }
    graph::Points points(GraphLayout l) const { return graph::points(11, x, y, y2, l); }
};

// The screen's text rows at every event the graph read.
class Recorder : public platform::HeadlessDriver {
  public:
    using HeadlessDriver::HeadlessDriver;
    std::vector<std::string> tops;  // row 1 of the text layer
    bool poll(platform::KeyEvent& ev) override {
        const bool got = HeadlessDriver::poll(ev);
        const platform::Frame& f = last_frame();
        if (got && f.graphics) {
            const std::string t = platform::frame_text(platform::layer_frame(*f.graphics));
            tops.push_back(t.substr(0, t.find('\n')));
        }
        return got;
    }
};

}  // namespace

TEST(GraphPick, TheNearestPointOfEitherCurve) {
    const Curves c;
    struct Case {
        const char* what;
        GraphLayout layout;
        double x, y;  // the pixel of this value pair, or
        int px, py;   // this pixel when x is NaN
        int want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"on a point", GraphLayout::OneCurve, 3, 0.9, 0, 0, 3},
        {"between two, nearer the second", GraphLayout::OneCurve, 7.6, 5.8, 0, 0, 8},
        {"the last point", GraphLayout::OneCurve, 10, 10, 0, 0, 10},
        {"on the second curve", GraphLayout::TwoCurves, 2, 8, 0, 0, 2},
        {"the second curve unseen with one", GraphLayout::OneCurve, 1, 9, 0, 0, 6},
        {"beside the frame", GraphLayout::OneCurve, nan, 0, F.left - 1, 200, -1},
        {"under the frame", GraphLayout::OneCurve, nan, 0, 300, F.bottom + 1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const graph::Points p = c.points(k.layout);
        const graph::Ranges r = graph::ranges(p, k.layout, GraphKind::Time);
        int px = k.px, py = k.py;
        if (!std::isnan(k.x)) {
            // The value's pixel, from the ranges' ends alone.
            const double ylo = k.layout == GraphLayout::TwoCurves && k.want == 2 ? r.y2.lo : r.y.lo;
            const double yhi = k.layout == GraphLayout::TwoCurves && k.want == 2 ? r.y2.hi : r.y.hi;
            px = int(std::lround(F.left + (k.x - r.x.lo) / (r.x.hi - r.x.lo) * (F.right - F.left)));
            py = int(std::lround(F.bottom - (k.y - ylo) / (yhi - ylo) * (F.bottom - F.top)));
        }
        EXPECT_EQ(graph::nearest_point(F, r, p, k.layout, px, py), k.want);
    }

    // Points that are not drawn are not picked.
    std::vector<Real> x{0, 1, 2}, y{0, std::numeric_limits<Real>::quiet_NaN(), 2};
    const graph::Points p = graph::points(3, x, y, {}, GraphLayout::OneCurve);
    const graph::Ranges r = graph::ranges(p, GraphLayout::OneCurve, GraphKind::Time);
    EXPECT_NE(graph::nearest_point(F, r, p, GraphLayout::OneCurve, 320, 239), 1);
}

TEST(GraphPick, TheReadoutNamesTheAxes) {
    const Curves c;
    EXPECT_EQ(graph::point_readout(c.points(GraphLayout::OneCurve), 5, GraphLayout::OneCurve,
                                   {"", " t", "   h(t)", ""}),
              "t=5.0000  h(t)=2.5000");
    EXPECT_EQ(graph::point_readout(c.points(GraphLayout::TwoCurves), 3, GraphLayout::TwoCurves,
                                   {"", "lgw", " Lm,db", " Fi,гр."}),
              "lgw=3.0000  Lm=0.90000  Fi=7.0000");
}

TEST(GraphPick, ClicksShowThePointAndOnlyAKeyLeaves) {
    const Curves c;
    State s;
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = 1;
    // The point x = 4 of y = x^2/10, at its pixel.
    const graph::Points p = c.points(GraphLayout::OneCurve);
    const graph::Ranges r = graph::ranges(p, GraphLayout::OneCurve, GraphKind::Time);
    const int px = graph::map_x(F, r.x, 4), py = graph::map_y(F, r.y, 1.6);
    platform::KeyScript script;
    std::string err;
    ASSERT_TRUE(platform::parse_key_script("Click " + std::to_string(px) + " " +
                                               std::to_string(py) +
                                               " WheelUp 300 200 Drag 100 100 200 200 Click 5 5"
                                               " DoubleClick 300 200 Space Esc",
                                           script, err))
        << err;
    Recorder rec(script);
    platform::Display d(rec);
    d.register_fonts("*.FON");
    GRAPH(d, s, 11, c.x, c.y, {}, GraphLayout::OneCurve, GraphKind::Time, "  Title", " t",
          "   h(t)", "");
    // Every event up to Space was read on the graph; Esc is left.
    ASSERT_EQ(rec.tops.size(), 7u);
    EXPECT_EQ(rec.tops[0].rfind("  Title", 0), 0u);
    EXPECT_EQ(rec.tops[1].rfind("t=4.0000  h(t)=1.6000", 0), 0u) << rec.tops[1];
    // Neither the wheel, nor a drag, nor a click off the frame changes it.
    for (int k = 2; k <= 4; ++k) EXPECT_EQ(rec.tops[std::size_t(k)], rec.tops[1]) << k;
    EXPECT_NE(rec.tops[5], rec.tops[1]);  // a click on the frame picked another point
    EXPECT_FALSE(d.graphics());
    platform::KeyEvent left;
    ASSERT_TRUE(rec.HeadlessDriver::poll(left));  // the frame shown last is gone
    EXPECT_EQ(left.scan, platform::key::ESC);
}
