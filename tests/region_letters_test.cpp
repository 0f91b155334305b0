// The plot's letter keys on its screen: the pole panel follows the cursor as
// if drawn afresh, and the panel, the degree of stability and the loci screen
// each leave the plot as it was when they are turned off or left.
#include <gtest/gtest.h>

#include <string>

#include "dpart/boundary.hpp"
#include "kt_examples.hpp"
#include "region/eta_core.hpp"
#include "region/poles_core.hpp"
#include "region_script.hpp"
#include "verdict_oracle.hpp"

namespace dplane {
namespace {

using testing_region::NoModes;
using testing_region::PlotRun;
using testing_region::run_region_plot;

// W = K / (s^3 + K s^2 + T s + T), its boundary computed.
State system() {
    State s;
    init_start_values(s);
    set_default_colours(s);
    testing_kt::put_one_break(s);
    EXPECT_EQ(compute_boundary(s), BND_OK);
    return s;
}

// The screens at each key of a run (the last key only shows the one before).
PlotRun run(const std::string& keys) {
    State s = system();
    NoModes modes;
    return run_region_plot(s, keys + " x", PlotFrom::ResultsMenu, modes);
}

long differing(const testing_region::Shot& a, const testing_region::Shot& b) {
    long n = 0;
    for (std::size_t i = 0; i < a.px.size(); ++i) n += a.px[i] != b.px[i];
    return n;
}

// Keys that must leave the plot's screen as it was, and keys that must
// change it.
TEST(PlotLetters, EachLayerGoesAsItCame) {
    struct Case {
        const char* keys;
        bool changes;  // the screen after the keys differs from the one before
    };
    const Case cases[] = {
        {"P", true},
        {"P P", false},
        {"p p", false},
        {"KP6 KP6 P KP4 KP4 P", false},
        {"L Esc", false},
        {"l L Esc", false},
        {"E Esc", false},
        {"E 0 . 5 Enter", true},
        {"e 0 . 5 Enter E 0 Enter", false},
        {"E - 1 Enter Space Esc", false},  // refused, then given up
        {"KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 E 0 . 2 Enter F6 E 0 Enter", true},  // the fill stays
    };
    for (const Case& c : cases) {
        const PlotRun r = run(std::string("Right Left ") + c.keys);
        ASSERT_GE(r.shots.size(), 3u) << c.keys;
        const auto& before = r.shots[2];
        const auto& after = r.shots.back();
        ASSERT_TRUE(before.graphics && after.graphics) << c.keys;
        EXPECT_EQ(differing(before, after) > 0, c.changes) << c.keys;
    }
}

// A step with the panel on shows what turning it on at the new point shows.
TEST(PlotLetters, PanelFollowsTheCursorAsIfDrawnAfresh) {
    const char* moves[] = {"Right", "KP6 KP6", "Up Up Up", "KP3 KP3 KP3"};
    for (const char* m : moves) {
        const PlotRun stepped = run(std::string("P ") + m);
        const PlotRun fresh = run(std::string(m) + " P");
        ASSERT_FALSE(stepped.shots.empty());
        EXPECT_EQ(differing(stepped.shots.back(), fresh.shots.back()), 0) << m;
        EXPECT_EQ(stepped.shots.back().plot.K, fresh.shots.back().plot.K);
    }
}

// F6 under a degree of stability tests by it, keeps it with the point, and
// at the next redraw fills the point by its own eta.
TEST(PlotLetters, StablePointKeepsItsEta) {
    const PlotRun r = run("KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 E 0 . 2 Enter F6 F10");
    const PLOTST_t& p = r.shots.back().plot;
    State s = system();
    const bool within = point_within(s.KTCOEF, 3, 0, p.K, p.T, 0.2);
    ASSERT_TRUE(within);
    EXPECT_TRUE(p.stable);
    ASSERT_GE(p.STABPT.N, 1);
    EXPECT_EQ(p.STABPT.ETA(p.STABPT.N), 0.2f);
    // Poles at -0.27 +- 1.66j there: a larger eta would not hold.
    EXPECT_FALSE(point_within(s.KTCOEF, 3, 0, p.K, p.T, 0.3));
}

}  // namespace
}  // namespace dplane
