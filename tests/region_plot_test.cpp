// The region plot's screen on the headless driver: the fills against the
// stability of every pixel, the two input boxes and their error boxes, the
// cursor, the status line, the modelling and help keys, and windows and
// boundaries that no plot could scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dpart/boundary.hpp"
#include "dpart/modes.hpp"
#include "kt_examples.hpp"
#include "model/colours.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/ktform.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "region/plot.hpp"
#include "region/plot_core.hpp"
#include "region_script.hpp"
#include "screen_script.hpp"
#include "sim_driver.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using namespace dplane::testing_region;

namespace {

using Outcome = PlotRun;

constexpr int W = 640, H = 480;
constexpr int XL = 76, XR = 608, YT = 5, YB = 445;  // the plot rectangle at 640 x 480
constexpr int BG = 15, GRID = 0, CURVE = 2;         // the default graph colours
constexpr int HINT_BG = 12, HINT_TEXT = 15, HINT_HEAD = 14;
constexpr int INPUT_BG = 2, INPUT_TEXT = 15, ERROR_BG = 12, ERROR_TEXT = 15;

// Hands on nothing; records the modelling mode's call.
class FakeModes : public ModeCalls {
  public:
    void region_plot(platform::Display&, State&, DLGCOL_t&, FixedText<80>&, PlotFrom) override {}
    void model(platform::Display& d, State& s, const PlainSystem& w) override {
        ++calls;
        graphics = d.graphics();
        sys = w;
        den = &w.den(s.KTCOEF), num = &w.num(s.KTCOEF);
    }
    int calls = 0;
    bool graphics = true;
    std::optional<PlainSystem> sys;
    const Coefs *den = nullptr, *num = nullptr;
};

Outcome run_plot(State& s, const std::string& keys, PlotFrom from = PlotFrom::Table,
                 ModeCalls* modes = nullptr) {
    FakeModes fake;
    return run_region_plot(s, keys, from, modes ? *modes : fake);
}

// W(s) = K / (s (Ts + 1)(s + 1)), its boundary K = 1 + 1/T computed by the
// D-partition and made denser, through the table's own range computation,
// where the 0..5 window shows it.
State textbook_plot() {
    State s = testing_kt::textbook();
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = 1;
    EXPECT_EQ(compute_boundary(s), BND_OK);
    compute_range(s, 1, 0.3f, 3.0f, 999);
    s.BNDTAB.NPTS1 = 1001;
    return s;
}

// The same, with the 0..5 window kept from an earlier visit and the cursor
// at (K, T).
State kept_view(Real K = 2.5f, Real T = 2.5f) {
    State s = textbook_plot();
    s.KTWIN.Kmin = s.KTWIN.Tmin = 0;
    s.KTWIN.Kmax = s.KTWIN.Tmax = 5;
    s.PLOTFL.w(2) = 1;
    s.PLOT.K = K;
    s.PLOT.T = T;
    return s;
}

// Q = T s^3 + (T + 1) s^2 + s + K by Hurwitz, apart from the plot's roots.
bool textbook_stable(double K, double T) {
    std::vector<double> a{K, 1, T + 1, T};  // lowest power first
    while (a.size() > 1 && a.back() == 0) a.pop_back();
    if (a.back() < 0)
        for (double& c : a) c = -c;
    for (double c : a)
        if (!(c > 0)) return false;
    if (a.size() == 4) return a[2] * a[1] > a[3] * a[0];
    return true;  // first and second order: positive coefficients suffice
}

// The 50 % pattern sets the pixels whose x + y is even.
bool mask_bit(int x, int y) {
    return (x + y) % 2 == 0;
}

// Pixels of the screen drawn by `draw` on a fresh 640 x 480 display.
std::vector<uint8_t> rendered(const std::function<void(platform::Display&)>& draw) {
    platform::HeadlessDriver drv;
    platform::Display d(drv);
    d.register_fonts("*.FON");
    d.set_video_mode(platform::VideoMode::VGA);
    d.set_colour(BG);
    d.rectangle(true, 0, 0, W - 1, H - 1);
    d.set_font("COURIER h10 w8 f");
    draw(d);
    const uint8_t* p = d.page_pixels(0);
    return {p, p + W * H};
}

void text(platform::Display& d, int x, int y, int c, const std::string& t) {
    d.set_colour(c);
    d.move_to(x, y);
    d.output_graphics_text(t);
}

// The error box as it must look, lines 1..3 and the key line.
std::vector<uint8_t> error_box(const std::vector<std::string>& lines) {
    return rendered([&](platform::Display& d) {
        d.set_viewport(230, 11, 409, 70);
        d.set_colour(ERROR_BG);
        d.rectangle(true, 0, 0, 179, 59);
        d.set_colour(ERROR_TEXT);
        d.rectangle(false, 1, 1, 178, 58);
        for (int i = 0; i < 3; ++i) text(d, 10, 3 + 14 * i, ERROR_TEXT, lines[std::size_t(i)]);
        text(d, 2, 45, ERROR_TEXT, "Нажмите любую клавишу.");
    });
}

// Pixels of a rectangle that differ between two screens.
int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x1, int y1, int x2,
              int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (a[std::size_t(y * W + x)] != b[std::size_t(y * W + x)]) ++n;
    return n;
}

int box_differing(const Shot& s, const std::vector<uint8_t>& ref) {
    return differing(s.px, ref, 230, 11, 409, 70);
}

constexpr int STATUS_Y = H - 15;

}  // namespace

TEST(RegionPlotFill, TheFillCoversExactlyTheStablePixels) {
    State s = textbook_plot();
    // Opened from the results menu the window is the boundary's; the scale
    // box narrows it to 0..5, the K,T box puts the cursor at a stable (1, 1)
    // and at an unstable (4, 4) point, F6 at both.
    const std::string keys =
        "F3 \"0\" Down \"0\" Down \"5\" Down \"5\" Enter "
        "F4 \"1\" Down \"1\" Enter F6 "
        "F4 \"4\" Down \"4\" Enter F6 Esc";
    Outcome r = run_plot(s, keys, PlotFrom::ResultsMenu);
    ASSERT_FALSE(r.ended);
    EXPECT_EQ(s.PLOTFL.w(1), 0);
    ASSERT_EQ(r.shots.size(), 22u);
    const Shot& before = r.shots[14];  // at the first F6
    const Shot& after = r.shots.back();
    ASSERT_FLOAT_EQ(before.plot.K, 1);
    ASSERT_FLOAT_EQ(before.plot.T, 1);
    ASSERT_TRUE(before.graphics && after.graphics);
    EXPECT_FLOAT_EQ(after.plot.K, 4);
    EXPECT_TRUE(after.plot.filled);

    // Curve pixels (the boundary and the singular lines K = 0 and T = 0 on
    // the frame) from the screen before any fill, and the frame itself.
    std::vector<uint8_t> near(W * H, 0);
    auto mark = [&](int x, int y) {
        for (int v = std::max(0, y - 2); v <= std::min(H - 1, y + 2); ++v)
            for (int u = std::max(0, x - 2); u <= std::min(W - 1, x + 2); ++u)
                near[std::size_t(v * W + u)] = 1;
    };
    int curve_pixels = 0;
    for (int y = YT; y <= YB; ++y)
        for (int x = XL; x <= XR; ++x) {
            const bool frame = x == XL || x == XR || y == YT || y == YB;
            if (frame || before.at(x, y) == CURVE) mark(x, y);
            curve_pixels += before.at(x, y) == CURVE;
        }
    EXPECT_GT(curve_pixels, 500);
    // The axis letters, written over the fill.
    for (int y = YT + 1; y <= YT + 12; ++y)
        for (int x = XL + 1; x <= XL + 10; ++x) near[std::size_t(y * W + x)] = 1;
    for (int y = YB - 13; y <= YB - 2; ++y)
        for (int x = XR - 11; x <= XR - 2; ++x) near[std::size_t(y * W + x)] = 1;
    // The cursor's cross at the last point.
    const int cx = static_cast<int>(after.plot.x), cy = static_cast<int>(after.plot.y);
    for (int y = cy - 3; y <= cy + 3; ++y)
        for (int x = cx - 3; x <= cx + 3; ++x) near[std::size_t(y * W + x)] = 1;

    const double kmax = 5, tmax = 5;
    int stable = 0, unstable = 0, wrong = 0;
    std::ostringstream first_wrong;
    for (int y = YT; y <= YB; ++y)
        for (int x = XL; x <= XR; ++x) {
            if (near[std::size_t(y * W + x)]) continue;
            const double K = (x - XL) * kmax / (XR - XL);
            const double T = tmax - (y - YT) * tmax / (YB - YT);
            const bool st = textbook_stable(K, T);
            (st ? stable : unstable)++;
            const bool filled = after.at(x, y) == CURVE;
            const bool want = st && mask_bit(x, y);
            if (filled != want) {
                if (wrong++ == 0) first_wrong << "(" << x << ", " << y << ") K=" << K << " T=" << T;
            }
        }
    EXPECT_GT(stable, 10000);
    EXPECT_GT(unstable, 10000);
    EXPECT_EQ(wrong, 0) << "first at " << first_wrong.str();
}

// W(s) = K / ((Ts + 1)(s + 1)^2) is stable for K < 2T + 4 + 2/T: seen over
// K 9..20 its stable set is two pieces, T small and T large, apart where the
// curve bulges at T = 1. With twenty points kept from the upper piece (a
// view kept from an earlier visit) a point found in the lower one is filled
// when found but not kept, so the next full redraw fills the upper piece
// alone.
TEST(RegionPlotFill, PastTwentyPointsTheNextOneIsFilledOnceOnly) {
    State s;
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = 1;
    testing_kt::put_lag_and_double_pole(s);
    ASSERT_EQ(compute_boundary(s), BND_OK);
    s.KTWIN.Kmin = 9;
    s.KTWIN.Kmax = 20;
    s.KTWIN.Tmin = 0.01f;
    s.KTWIN.Tmax = 10;
    s.PLOTFL.w(2) = 1;
    s.PLOT.K = 15;
    s.PLOT.T = 5;
    for (int k = 1; k <= MAXSTAB; ++k) {
        s.PLOT.STABPT.K(k) = static_cast<Real>(10 + k % 5);
        s.PLOT.STABPT.T(k) = static_cast<Real>(6 + k / 5);
    }
    s.PLOT.STABPT.N = MAXSTAB;
    s.PLOT.filled = true;
    const std::string keys = "F4 \"12\" Down \"0.1\" Enter F6 F3 Enter Esc";
    const PlotRect rect{};
    PLOTST_t p = s.PLOT;
    set_scale(p, s.KTWIN, rect);
    // Curve-coloured pixels about a point (K, T), the fill's pattern among them.
    const auto painted = [&](const Shot& sh, Real K, Real T) {
        PLOTST_t q = p;
        q.K = K;
        q.T = T;
        cursor_from_kt(q, s.KTWIN, rect);
        int n = 0;
        for (int y = int(q.y) - 6; y <= int(q.y) + 6; ++y)
            for (int x = int(q.x) - 6; x <= int(q.x) + 6; ++x) n += sh.at(x, y) == CURVE;
        return n;
    };
    Outcome r = run_plot(s, keys);
    ASSERT_FALSE(r.ended);
    EXPECT_EQ(s.PLOT.STABPT.N, MAXSTAB);
    const std::size_t redraw = r.shots.size() - 1, found = r.shots.size() - 3;
    EXPECT_LT(painted(r.shots[0], 12, 0.1f), 30);  // the line T = 0 runs just below
    EXPECT_GT(painted(r.shots[0], 15, 8), 60);
    EXPECT_GT(painted(r.shots[found], 12, 0.1f), 60);  // the twenty-first, when found
    EXPECT_GT(painted(r.shots[found], 15, 8), 60);
    EXPECT_GT(painted(r.shots[found], 12, 4), 60);
    EXPECT_LT(painted(r.shots[found], 19, 1), 5);  // the bulge between them stays empty
    EXPECT_LT(painted(r.shots[redraw], 12, 0.1f), 30);
    EXPECT_GT(painted(r.shots[redraw], 15, 8), 60);
}

TEST(RegionPlotBoxes, TheScaleBoxRefusesAnEmptyWindow) {
    struct Case {
        const char* keys;  // typed after F3, ending with Enter
        bool refused;
    };
    const Case cases[] = {
        {"Down Down \"-1\" Enter", true},      // Kmax below Kmin
        {"Down Down \"0\" Enter", true},       // Kmax = Kmin
        {"Down Down Down \"0\" Enter", true},  // Tmax = Tmin
        {"Down \"7\" Enter", true},            // Tmin above Tmax
        {"Up \"4\" Up \"-2\" Enter", true},    // Up wraps to Tmax, then Kmax: Tmax 4, Kmax -2
        {"\"1\" Down \"2\" Enter", false},     // a window 1..5, 2..5
        {"Down Down \"1E38\" Enter", false},   // 1E38 wide
        {"Down Down \"1E-30\" Down \"1E-30\" Enter", false},
    };
    const std::vector<uint8_t> refusal =
        error_box({"      Ошибка!       ", "    Kmin > Kmax     ", "    Tmin > Tmax     "});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        State s = kept_view();
        const KTWIN_t old = s.KTWIN;
        const std::string keys =
            std::string("F3 ") + c.keys + (c.refused ? " Space Esc Esc" : " Esc");
        Outcome r = run_plot(s, keys);
        ASSERT_FALSE(r.ended);
        const auto& sh = r.shots;
        const std::size_t enter = sh.size() - (c.refused ? 3 : 1);  // the shot after Enter
        if (c.refused) {
            EXPECT_EQ(box_differing(sh[enter], refusal), 0);
            // A key brings the box back with the values as typed, row 1
            // active; Esc gives the old window and the screen back.
            EXPECT_GT(box_differing(sh[enter + 1], refusal), 1000);
            EXPECT_EQ(differing(sh[enter + 2].px, sh[0].px, 0, 0, W - 1, H - 1), 0);
            EXPECT_EQ(sh[enter + 2].win.Kmax, old.Kmax);
            EXPECT_EQ(sh[enter + 2].win.Tmax, old.Tmax);
            EXPECT_EQ(sh[enter + 2].win.Kmin, old.Kmin);
            EXPECT_EQ(sh[enter + 2].win.Tmin, old.Tmin);
        } else {
            // Accepted: the plot of the new window, the cursor in the middle.
            const Shot& a = sh[enter];
            EXPECT_TRUE(a.win.Kmax > a.win.Kmin && a.win.Tmax > a.win.Tmin);
            EXPECT_EQ(a.plot.x, (XL + XR) / 2);
            EXPECT_EQ(a.plot.y, (YT + YB) / 2);
            EXPECT_TRUE(std::isfinite(a.plot.K) && std::isfinite(a.plot.T));
            EXPECT_GT(differing(a.px, sh[0].px, XL, YB + 1, XR, YB + 15), 0);  // new K labels
        }
    }
}

TEST(RegionPlotBoxes, TheKTBoxRefusesAPointOutsideTheWindow) {
    struct Case {
        const char* keys;  // typed after F4, ending with Enter
        const char* line2;
        const char* line3;  // of the error box; nullptr: accepted
        Real K, T;          // the cursor afterwards
    };
    const char* above[] = {"    K > Kmax     ", "    T > Tmax     "};
    const char* below[] = {"    K < Kmin     ", "    T < Tmin     "};
    const Case cases[] = {
        {"\"6\" Enter", above[0], above[1], 2.5f, 2.5f},
        {"Down \"5.5\" Enter", above[0], above[1], 2.5f, 2.5f},
        {"\"-1\" Enter", below[0], below[1], 2.5f, 2.5f},
        {"Up \"-0.1\" Enter", below[0], below[1], 2.5f, 2.5f},
        {"\"6\" Down \"-1\" Enter", above[0], above[1], 2.5f, 2.5f},  // above is asked first
        {"\"2\" Down \"3\" Enter", nullptr, nullptr, 2, 3},
        {"\"5\" Down \"0\" Enter", nullptr, nullptr, 5, 0},  // the window's edges are inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        State s = kept_view();
        const bool refused = c.line2 != nullptr;
        const std::string keys =
            std::string("F4 ") + c.keys + (refused ? " Space Esc Esc" : " Esc");
        Outcome r = run_plot(s, keys);
        ASSERT_FALSE(r.ended);
        const auto& sh = r.shots;
        const std::size_t enter = sh.size() - (refused ? 3 : 1);
        if (refused) {
            EXPECT_EQ(
                box_differing(sh[enter], error_box({"      Ошибка!       ", c.line2, c.line3})), 0);
            // After the key the old point is back in the box.
            EXPECT_FLOAT_EQ(sh[enter + 1].plot.K, 2.5f);
            EXPECT_FLOAT_EQ(sh[enter + 1].plot.T, 2.5f);
            EXPECT_EQ(differing(sh[enter + 2].px, sh[0].px, 0, 0, W - 1, H - 1), 0);
        } else {
            const Shot& a = sh[enter];
            EXPECT_EQ(a.plot.x, std::round(XL + c.K / 5 * (XR - XL)));
            EXPECT_EQ(a.plot.y, std::round(YT + (5 - c.T) / 5 * (YB - YT)));
            // The box is gone: only the cursor and the readouts have changed.
            EXPECT_EQ(differing(a.px, sh[0].px, 220, 0, 420, 80), 0);
            EXPECT_GT(differing(a.px, sh[0].px, 260, STATUS_Y, 514, H - 1), 0);
        }
        EXPECT_FLOAT_EQ(s.PLOT.K, c.K);
        EXPECT_FLOAT_EQ(s.PLOT.T, c.T);
    }
}

TEST(RegionPlotBoxes, TheBoxesDrawTheirRowsAndBlinkTheirTextCursor) {
    // The scale box's look at its opening: the four rows, Kmin active.
    State s = kept_view();
    Outcome r = run_plot(s, "F3 Esc Esc");
    ASSERT_EQ(r.shots.size(), 3u);
    const std::vector<uint8_t> box = rendered([](platform::Display& d) {
        d.set_viewport(230, 11, 409, 70);
        d.set_colour(INPUT_BG);
        d.rectangle(true, 0, 0, 179, 59);
        d.set_colour(INPUT_TEXT);
        d.rectangle(false, 1, 1, 178, 58);
        text(d, 10, 3, INPUT_TEXT, "Kmin =" + fmt::G(0, 14, 8));
        text(d, 10, 17, INPUT_TEXT, "Tmin =" + fmt::G(0, 14, 8));
        text(d, 10, 31, INPUT_TEXT, "Kmax =" + fmt::G(5, 14, 8));
        text(d, 10, 45, INPUT_TEXT, "Tmax =" + fmt::G(5, 14, 8));
        d.set_colour(7);  // the field: the input highlight colours
        d.rectangle(true, 57, 2, 168, 14);
        text(d, 57, 3, 0, fmt::G(0, 14, 8));
    });
    // The text cursor may be on, under the character typed next.
    const Shot& open = r.shots[1];
    int off = 0;
    for (int y = 11; y <= 70; ++y)
        for (int x = 230; x <= 409; ++x) {
            const bool bar = x >= 230 + 65 && x <= 230 + 73 && (y == 11 + 13 || y == 11 + 14);
            if (!bar && open.at(x, y) != box[std::size_t(y * W + x)]) ++off;
        }
    EXPECT_EQ(off, 0);

    // While no key comes the text cursor turns over every 0.2 s, and the
    // wait sleeps until the next turn rather than polling.
    class Clock : public testing_sim::SimDriver {
      public:
        const platform::Display* d = nullptr;
        std::vector<int> under_bar;  // a pixel of the text cursor at every wait
        void wait(int ms) override {
            if (d && d->graphics())
                under_bar.push_back(d->page_pixels(d->visual_page())[24 * W + 296]);
            SimDriver::wait(ms);
        }
    };
    State t = kept_view();
    Clock clock;
    clock.keys = {{0, {key::F3, asc::NONE}}, {3000, {key::ESC, asc::ESC}}};
    platform::Display d(clock);
    d.register_fonts("*.FON");
    clock.d = &d;
    FakeModes fake;
    bool ended = false;
    try {
        REGPLOT(d, t, t.MAIN.MENUCOL, t.MAIN.FNAME, PlotFrom::Table, fake);
    } catch (const ui::ProgramEnd&) {
        ended = true;  // after Esc no key comes any more
    }
    EXPECT_TRUE(ended);
    EXPECT_GE(clock.now_ms, 3000);
    EXPECT_LT(clock.polls, 120);
    int turns = 0;
    for (std::size_t i = 1; i < clock.under_bar.size(); ++i)
        turns += clock.under_bar[i] != clock.under_bar[i - 1];
    EXPECT_GE(turns, 13);
    EXPECT_LE(turns, 16);
    // The field's highlight, and the bar over it by XOR.
    EXPECT_NE(std::find(clock.under_bar.begin(), clock.under_bar.end(), 7), clock.under_bar.end());
    EXPECT_NE(std::find(clock.under_bar.begin(), clock.under_bar.end(), 7 ^ 15),
              clock.under_bar.end());
}

TEST(RegionPlotCursor, MovesWrapAroundTheRectangle) {
    struct Case {
        const char* key;
        int x, y;  // from the top-right corner (608, 5)
    };
    const Case cases[] = {
        {"Right", XL, YT},   {"Up", XR, YB},       {"PgUp", XL, YB},   {"Left", XR - 1, YT},
        {"Down", XR, 6},     {"Home", XR - 1, YB}, {"End", XR - 1, 6}, {"PgDn", XL, 6},
        {"KP4", XR - 5, YT}, {"KP2", XR, 10},      {"KP6", XL, YT},    {"KP8", XR, YB},
        {"KP7", XR - 5, YB}, {"KP3", XL, 10},      {"KP9", XL, YB},    {"KP1", XR - 5, 10},
        {"\"4\"", XR, YT},  // a digit with another scan code moves nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        State s = kept_view(5, 5);
        Outcome r = run_plot(s, std::string(c.key) + " Esc");
        ASSERT_EQ(r.shots.size(), 2u);
        const Shot &b = r.shots[0], &a = r.shots[1];
        ASSERT_EQ(b.plot.x, XR);
        ASSERT_EQ(b.plot.y, YT);
        EXPECT_EQ(a.plot.x, c.x);
        EXPECT_EQ(a.plot.y, c.y);
        const double dK = 5.0 / (XR - XL), dT = 5.0 / (YB - YT);
        const bool moved = c.x != XR || c.y != YT;
        if (moved) {
            EXPECT_NEAR(a.plot.K, (c.x - XL) * dK, 1e-5);
            EXPECT_NEAR(a.plot.T, 5 - (c.y - YT) * dT, 1e-5);
        }
        // The readouts are written again, and only the cross has moved on
        // the plot.
        EXPECT_EQ(differing(a.px, b.px, 260, STATUS_Y, 514, H - 1) > 0, moved);
        int changed = differing(a.px, b.px, 0, 0, W - 1, STATUS_Y - 1);
        EXPECT_LE(changed, moved ? 4 * 13 : 0);
    }
}

TEST(RegionPlotCursor, F2TogglesTheStatusLine) {
    State s = kept_view();
    Outcome r = run_plot(s, "F2 Right F2 F2 Esc");
    ASSERT_EQ(r.shots.size(), 5u);
    const auto& sh = r.shots;
    EXPECT_EQ(sh[0].plot.status, 2);
    EXPECT_EQ(sh[1].plot.status, 1);
    EXPECT_EQ(sh[3].plot.status, 2);
    EXPECT_EQ(sh[4].plot.status, 1);
    const std::vector<uint8_t> menu = rendered([](platform::Display& d) {
        d.set_viewport(0, STATUS_Y, 639, H);
        d.set_colour(HINT_BG);
        d.rectangle(true, 0, 1, 639, 15);
        text(d, 5, 3, HINT_TEXT,
             "  -Mеню │   -Масштаб │   -Выбор К,Т │   -Модел. │   -Устой-сть │   -Оптимизация");
        text(d, 5, 3, HINT_HEAD,
             "F2        F3           F4             F5          F6             F7");
    });
    EXPECT_EQ(differing(sh[1].px, menu, 0, STATUS_Y, W - 1, H - 1), 0);
    // In the menu line a move leaves the bar alone; back in the main line
    // the readouts show the new K.
    EXPECT_EQ(differing(sh[2].px, sh[1].px, 0, STATUS_Y, W - 1, H - 1), 0);
    EXPECT_EQ(sh[2].plot.x, sh[0].plot.x + 1);
    EXPECT_GT(differing(sh[3].px, sh[0].px, 260, STATUS_Y, 514, H - 1), 0);
    EXPECT_EQ(differing(sh[3].px, sh[0].px, 0, STATUS_Y, 259, H - 1), 0);
    EXPECT_EQ(differing(sh[4].px, sh[1].px, 0, STATUS_Y, W - 1, H - 1), 0);

    // The main line and its readouts.
    const std::vector<uint8_t> main = rendered([&](platform::Display& d) {
        d.set_viewport(0, STATUS_Y, 639, H);
        d.set_colour(HINT_BG);
        d.rectangle(true, 0, 1, 639, 15);
        text(d, 60, 3, HINT_TEXT,
             "  -помощь │   -меню │                 │                   │    -Выход");
        text(d, 60, 3, HINT_HEAD,
             "F1          F2        K=                T=                  Esc");
        d.set_viewport(260, STATUS_Y, 514, H);
        text(d, 1, 3, HINT_TEXT, fmt::G(2.5, 13, 7));
        text(d, 144, 3, HINT_TEXT, fmt::G(2.5, 13, 7));
    });
    EXPECT_EQ(differing(sh[0].px, main, 0, STATUS_Y, W - 1, H - 1), 0);
}

TEST(RegionPlotKeys, ModellingHelpAndTheWayOut) {
    // F5: the plain form at the cursor, the denominator in P2, the orders and
    // the point; the same plot afterwards.
    {
        State s = kept_view(3, 4);
        FakeModes fake;
        Outcome r = run_plot(s, "F5 Esc", PlotFrom::Table, &fake);
        ASSERT_EQ(r.shots.size(), 2u);
        EXPECT_EQ(fake.calls, 1);
        EXPECT_FALSE(fake.graphics);
        ASSERT_TRUE(fake.sys);
        EXPECT_EQ(fake.sys->n(), 3);
        EXPECT_EQ(fake.sys->m(), 0);
        EXPECT_EQ(fake.den, &s.KTCOEF.P2);
        EXPECT_EQ(fake.num, &s.KTCOEF.P1);
        ASSERT_TRUE(fake.sys->point());
        EXPECT_EQ(fake.sys->point()->K, 3);
        EXPECT_EQ(fake.sys->point()->T, 4);
        EXPECT_EQ(fake.sys->from(), ModelFrom::Dpartition);
        // T s^3 + (T + 1) s^2 + s and the numerator K at (3, 4).
        EXPECT_FLOAT_EQ(s.KTCOEF.P1(0), 3);
        EXPECT_FLOAT_EQ(s.KTCOEF.P2(3), 4);
        EXPECT_FLOAT_EQ(s.KTCOEF.P2(2), 5);
        EXPECT_FLOAT_EQ(s.KTCOEF.P2(1), 1);
        EXPECT_FLOAT_EQ(s.KTCOEF.P2(0), 0);
        EXPECT_EQ(differing(r.shots[1].px, r.shots[0].px, 0, 0, W - 1, H - 1), 0);
        EXPECT_TRUE(r.text_after);
    }
    // F1 with a damaged help file: the two lines, the text cursor, a key,
    // the same plot again.
    {
        testing_ui::InTempDir dir;
        std::ofstream(dir.path() / "dplane.hlp", std::ios::binary) << "too short";
        State s = kept_view();
        Outcome r = run_plot(s, "F1 Space Esc");
        ASSERT_EQ(r.shots.size(), 3u);
        ASSERT_FALSE(r.shots[1].graphics);
        EXPECT_EQ(testing_ui::cells(r.shots[1].text, 1, 1, 42),
                  " Отсутствует или испорчен файл dplane.hlp!");
        EXPECT_EQ(testing_ui::cells(r.shots[1].text, 2, 1, 33),
                  "         Нажмите любую клавишу...");
        EXPECT_TRUE(r.shots[1].cursor);
        EXPECT_TRUE(r.shots[2].graphics);
        EXPECT_EQ(differing(r.shots[2].px, r.shots[0].px, 0, 0, W - 1, H - 1), 0);
    }
    // Other keys change nothing (F7 opens the optimisation mode, whose own
    // tests run it from here); Esc leaves to the text screen, Alt+X ends the
    // program there too.
    {
        State s = kept_view();
        Outcome r = run_plot(s, "Space \"x\" Enter Esc");
        ASSERT_EQ(r.shots.size(), 4u);
        for (std::size_t k = 1; k < 4; ++k)
            EXPECT_EQ(differing(r.shots[k].px, r.shots[0].px, 0, 0, W - 1, H - 1), 0) << k;
        EXPECT_FALSE(r.ended);
        EXPECT_TRUE(r.text_after);
        for (const char* keys : {"Alt+X", "F3 Alt+X", "F4 \"9\" Enter Alt+X", "F3 \"1E\" Alt+X"}) {
            State t = kept_view();
            Outcome q = run_plot(t, keys);
            EXPECT_TRUE(q.ended) << keys;
            EXPECT_TRUE(q.text_after) << keys;
        }
    }
}

TEST(RegionPlotRobust, WindowsAndBoundariesThatCannotBeScaled) {
    const Real inf = std::numeric_limits<Real>::infinity();
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    struct Case {
        const char* what;
        bool own;               // the boundary is `pts` (K; T the same backwards)
        std::vector<Real> pts;  //
        const char* window;     // typed into the scale box, or ""
    };
    const Case cases[] = {
        {"1E38 wide", false, {}, "\"0\" Down \"0\" Down \"1E38\" Down \"1E38\" Enter"},
        {"1E-30 wide", false, {}, "\"0\" Down \"0\" Down \"1E-30\" Down \"1E-30\" Enter"},
        {"wider than a real",
         false,
         {},
         "\"-3E38\" Down \"-3E38\" Down \"3E38\" Down \"3E38\" Enter"},
        {"far off the boundary",
         false,
         {},
         "\"1E30\" Down \"1E30\" Down \"2E30\" Down \"2E30\" Enter"},
        {"non-finite and huge points", true, {1, nan, inf, -inf, 3e38f, -3e38f, 2, 1e-38f}, ""},
        {"only non-finite points", true, {nan, inf, nan}, ""},
        {"one point", true, {2}, ""},
        {"no points", true, {}, ""},
        {"huge points, a tiny window",
         true,
         {3e38f, -3e38f, 1e38f},
         "\"0\" Down \"0\" Down \"1E-30\" Down \"1E-30\" Enter"},
    };
    const std::string walk = " F6 Right KP6 Up KP8 PgDn Home F2 Left F2 F6 F4 Enter Esc";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = textbook_plot();
        if (c.own) {
            s.BNDTAB.K.fill(0);
            s.BNDTAB.T.fill(0);
            const int n = static_cast<int>(c.pts.size());
            for (int i = 1; i <= n; ++i) {
                s.BNDTAB.K(i) = c.pts[std::size_t(i - 1)];
                s.BNDTAB.T(i) = c.pts[std::size_t(n - i)];
                s.BNDTAB.JAC(i) = i % 3 ? -1 : 1;
            }
            s.BNDTAB.NPTS1 = n + 1;
        }
        const std::string keys = *c.window ? std::string("F3 ") + c.window + walk : walk;
        Outcome r = run_plot(s, keys, PlotFrom::ResultsMenu);
        EXPECT_FALSE(r.ended);
        EXPECT_TRUE(r.text_after);
        for (const Shot& sh : r.shots) {
            EXPECT_TRUE(std::isfinite(sh.plot.K) && std::isfinite(sh.plot.T));
            EXPECT_TRUE(std::isfinite(sh.plot.dK) && sh.plot.dK > 0);
            EXPECT_TRUE(std::isfinite(sh.plot.dT) && sh.plot.dT > 0);
            EXPECT_TRUE(sh.plot.x >= XL && sh.plot.x <= XR && sh.plot.y >= YT && sh.plot.y <= YB);
        }
    }
}

TEST(RegionPlotModes, EveryVideoModeDrawsInItsOwnFrameAndColours) {
    struct Case {
        int video;
        int height, bottom;  // of the screen and the plot rectangle
        int ink, curve, bar;
    };
    const Case cases[] = {
        {1, 480, 445, GRID, CURVE, HINT_BG},
        {2, 350, 316, GRID, CURVE, HINT_BG},
        {3, 200, 169, 1, 1, 0},  // two colours: all in 1 on 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video);
        State s = kept_view(1, 1);
        s.VIDEO = c.video;
        Outcome r = run_plot(s, "F6 Esc");
        ASSERT_EQ(r.shots.size(), 2u);
        const Shot& sh = r.shots[1];
        ASSERT_EQ(sh.px.size(), std::size_t(W * c.height));
        EXPECT_EQ(sh.at(XR, YT + 1), c.ink);  // K = 0 and T = 0 lie on the other two edges
        EXPECT_EQ(sh.at(XL, c.bottom), c.curve);
        EXPECT_EQ(sh.at(XR, YT), c.ink);
        EXPECT_EQ(sh.at(XR, c.bottom + 1), c.video == 3 ? 0 : BG);
        EXPECT_EQ(sh.at(639, c.height - 14), c.bar);
        if (c.video == 3) {
            EXPECT_EQ(sh.at(639, c.height - 15), 1);  // the bar's top line
            EXPECT_EQ(*std::max_element(sh.px.begin(), sh.px.end()), 1);
        }
        // The point (1, 1) is stable: its fill in the curve colour next to it.
        const int x = static_cast<int>(sh.plot.x) + 10, y = static_cast<int>(sh.plot.y);
        EXPECT_EQ(sh.at(x, y) == c.curve || sh.at(x + 1, y) == c.curve, true);
        EXPECT_EQ(sh.plot.y, std::round(YT + 4.0 / 5 * (c.bottom - YT)));
    }
}
