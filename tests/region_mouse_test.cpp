// The region plot and the mouse: a click puts the cursor on its pixel, a
// double click tests the point, the wheel zooms about the pointer and the
// right button drags the plane; and the arithmetic of each on its own.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "dpart/boundary.hpp"
#include "kt_examples.hpp"
#include "region/plot_core.hpp"
#include "region/plot_mouse_core.hpp"
#include "region_script.hpp"

using namespace dplane;
using namespace dplane::testing_region;

namespace {

constexpr int XL = 76, XR = 608, YT = 5, YB = 445;  // the rectangle at 640 x 480
constexpr int CURVE = 2;                            // the default first-curve colour

// W(s) = K / (s (Ts + 1)(s + 1)) with the 0..5 window kept from an earlier
// visit and the cursor at (2.5, 2.5).
State kept_view() {
    State s = testing_kt::textbook();
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = 1;
    EXPECT_EQ(compute_boundary(s), BND_OK);
    s.KTWIN.Kmin = s.KTWIN.Tmin = 0;
    s.KTWIN.Kmax = s.KTWIN.Tmax = 5;
    s.PLOTFL.w(2) = 1;
    s.PLOT.K = s.PLOT.T = 2.5f;
    return s;
}

// Hurwitz on Q = T s^3 + (T + 1) s^2 + s + K, apart from the plot's roots.
bool textbook_stable(double K, double T) {
    return K > 0 && T > 0 && (T + 1) * 1 > T * K;
}

PlotRun run(State& s, const std::string& keys) {
    NoModes none;
    return run_region_plot(s, keys, PlotFrom::Table, none);
}

// K and T of a pixel of the 0..5 window, worked out apart from the plot.
double k_at(int x) {
    return (x - XL) * 5.0 / (XR - XL);
}
double t_at(int y) {
    return 5.0 - (y - YT) * 5.0 / (YB - YT);
}

}  // namespace

TEST(RegionMouse, AClickPutsTheCursorOnItsPixelAndNothingElseMoves) {
    struct Case {
        int x, y;
        bool moves;
    };
    const Case cases[] = {
        {300, 200, true},     {XL, YT, true},       {XR, YB, true},
        {XL - 1, 200, false}, {300, YB + 1, false},  // the K labels
        {300, 470, false},                           // the status bar
        {639, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        State s = kept_view();
        const PlotRun r =
            run(s, "Click " + std::to_string(c.x) + " " + std::to_string(c.y) + " Esc");
        ASSERT_EQ(r.shots.size(), 2u);
        const PLOTST_t &before = r.shots[0].plot, &after = r.shots[1].plot;
        EXPECT_EQ(after.K != before.K || after.T != before.T, c.moves);
        if (c.moves) {
            EXPECT_EQ(after.x, c.x);
            EXPECT_EQ(after.y, c.y);
            EXPECT_NEAR(after.K, k_at(c.x), 1e-5);
            EXPECT_NEAR(after.T, t_at(c.y), 1e-5);
        }
        // A click tests nothing and keeps the window.
        EXPECT_EQ(after.filled, before.filled);
        EXPECT_EQ(r.shots[1].win.Kmax, 5);
    }
}

TEST(RegionMouse, ADoubleClickTestsThePointAsF6Does) {
    // Either side of the wall K = 1 + 1/T at T = 2.5 (K = 1.4).
    for (const int x : {XL + 80, XL + 250}) {
        const int y = 225;
        SCOPED_TRACE(x);
        State s = kept_view();
        const PlotRun r =
            run(s, "DoubleClick " + std::to_string(x) + " " + std::to_string(y) + " Esc");
        ASSERT_EQ(r.shots.size(), 3u);  // the click, the double click, Esc
        const Shot& a = r.shots[2];
        const bool stable = textbook_stable(k_at(x), t_at(y));
        EXPECT_EQ(a.plot.stable, stable);
        EXPECT_TRUE(a.plot.filled);
        EXPECT_EQ(a.plot.STABPT.N, r.shots[0].plot.STABPT.N + (stable ? 1 : 0));
        // The fill's pattern beside the cross, where it was not before.
        int painted = 0;
        for (int dx = 6; dx < 14; ++dx)
            painted += a.at(x + dx, y) == CURVE && r.shots[0].at(x + dx, y) != CURVE;
        EXPECT_EQ(painted > 0, stable);
    }
}

TEST(RegionMouse, TheWheelZoomsAboutThePointer) {
    struct Case {
        const char* word;
        int x, y;
        double factor;
    };
    const Case cases[] = {
        {"WheelUp", 300, 200, 1 / 1.25}, {"WheelDown", 300, 200, 1.25},
        {"WheelUp", XL, YT, 1 / 1.25},   {"WheelDown", XR, YB, 1.25},
        {"WheelUp", 40, 200, 1},  // beside the rectangle: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.x));
        State s = kept_view();
        const PlotRun r = run(s, std::string(c.word) + " " + std::to_string(c.x) + " " +
                                     std::to_string(c.y) + " Esc");
        ASSERT_EQ(r.shots.size(), 2u);
        const KTWIN_t& w = r.shots[1].win;
        EXPECT_NEAR(w.Kmax - w.Kmin, 5 * c.factor, 1e-5);
        EXPECT_NEAR(w.Tmax - w.Tmin, 5 * c.factor, 1e-5);
        // The point under the pointer stays there.
        const double fx = double(c.x - XL) / (XR - XL), fy = double(c.y - YT) / (YB - YT);
        if (c.factor != 1) {
            EXPECT_NEAR(w.Kmin + fx * (w.Kmax - w.Kmin), k_at(c.x), 1e-5);
            EXPECT_NEAR(w.Tmax - fy * (w.Tmax - w.Tmin), t_at(c.y), 1e-5);
        }
        // The cursor at (2.5, 2.5) is in every one of these windows.
        EXPECT_FLOAT_EQ(r.shots[1].plot.K, 2.5f);
        EXPECT_FLOAT_EQ(r.shots[1].plot.T, 2.5f);
    }
}

TEST(RegionMouse, ACursorLeftOutsideTheNewWindowGoesToThePointer) {
    State s = kept_view();
    // Four notches in near the top-left corner leave K and T below 2.3.
    const PlotRun r = run(s, "WheelUp 100 30 WheelUp 100 30 WheelUp 100 30 WheelUp 100 30 Esc");
    ASSERT_EQ(r.shots.size(), 5u);
    const Shot& a = r.shots[4];
    ASSERT_LT(a.win.Kmax, 2.5f);
    EXPECT_EQ(a.plot.x, 100);
    EXPECT_EQ(a.plot.y, 30);
    EXPECT_NEAR(a.plot.K, a.win.Kmin + (100 - XL) * a.plot.dK, 1e-5);
    EXPECT_NEAR(a.plot.T, a.win.Tmax - (30 - YT) * a.plot.dT, 1e-5);
}

TEST(RegionMouse, TheRightButtonDragsThePlane) {
    State s = kept_view();
    const PlotRun r = run(s, "Drag 300 200 400 150 Esc");
    ASSERT_EQ(r.shots.size(), 2u);
    const KTWIN_t& w = r.shots[1].win;
    // What was under (300, 200) is now under (400, 150).
    const double dk = 100 * 5.0 / (XR - XL), dt = 50 * 5.0 / (YB - YT);
    EXPECT_NEAR(w.Kmin, -dk, 1e-5);
    EXPECT_NEAR(w.Kmax, 5 - dk, 1e-5);
    EXPECT_NEAR(w.Tmin, -dt, 1e-5);
    EXPECT_NEAR(w.Tmax, 5 - dt, 1e-5);
    EXPECT_FLOAT_EQ(r.shots[1].plot.K, 2.5f);

    // A drag that begins beside the plot, or does not move, changes nothing.
    for (const char* keys : {"Drag 20 200 400 150 Esc", "Drag 300 200 300 200 Esc"}) {
        State t = kept_view();
        const PlotRun q = run(t, keys);
        ASSERT_EQ(q.shots.size(), 2u);
        EXPECT_EQ(q.shots[1].win.Kmin, 0);
        EXPECT_EQ(q.shots[1].win.Tmax, 5);
    }
}

TEST(RegionMouseCore, ZoomAndPanStopWhereRealsCannotHoldTheWindow) {
    const PlotRect r;
    // In: each notch narrows by 1.25 until neighbouring pixels would share a
    // real; then the window stays.
    KTWIN_t w{1001, 1000, 1001, 1000};
    int notches = 0;
    while (zoom_window(w, r, 300, 200, 1 / WHEEL_ZOOM) && notches < 1000) ++notches;
    EXPECT_LT(notches, 1000);
    EXPECT_GT((double(w.Kmax) - w.Kmin) / (r.xr - r.xl), 1000 * FLT_EPSILON);
    EXPECT_GT(w.Kmax, w.Kmin);
    const KTWIN_t kept = w;
    EXPECT_FALSE(zoom_window(w, r, 300, 200, 1 / WHEEL_ZOOM));
    EXPECT_EQ(w.Kmin, kept.Kmin);
    EXPECT_EQ(w.Kmax, kept.Kmax);

    // Out: not past the range of a real.
    KTWIN_t big{FLT_MAX / 2, -FLT_MAX / 2, 1, 0};
    EXPECT_FALSE(zoom_window(big, r, 300, 200, WHEEL_ZOOM * 4));
    EXPECT_EQ(big.Kmax, FLT_MAX / 2);
    EXPECT_FALSE(pan_window(big, r, 600, 200, 80, 200));
    EXPECT_EQ(big.Kmin, -FLT_MAX / 2);
    EXPECT_TRUE(pan_window(big, r, 300, 200, 300, 300));  // T still moves

    // Outside the rectangle, and a factor that is no factor.
    KTWIN_t one{1, 0, 1, 0};
    EXPECT_FALSE(zoom_window(one, r, r.xl - 1, 200, 0.8));
    EXPECT_FALSE(zoom_window(one, r, 300, 200, 0));
    EXPECT_FALSE(zoom_window(one, r, 300, 200, std::nan("")));
    EXPECT_EQ(one.Kmax, 1);
}
