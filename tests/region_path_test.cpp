// The frequency at the cursor (F9) and the optimiser's path on the region
// plot: the walk along the traced boundary and its singular lines, the
// readout in the status bar, the one-row menu line, and the path of a coordinate-descent run
// against the rows of its progress table, in every video mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "dpart/boundary.hpp"
#include "dpart/modes.hpp"
#include "kt_examples.hpp"
#include "model/colours.hpp"
#include "model/format.hpp"
#include "model/ktform.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "region/labels_core.hpp"
#include "region/opt_core.hpp"
#include "region/optmode.hpp"
#include "region/path_core.hpp"
#include "region/plot.hpp"
#include "region/plot_core.hpp"
#include "region/plot_labels.hpp"
#include "region/trace_core.hpp"
#include "region_script.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using namespace dplane::testing_region;

namespace {

constexpr int W = 640;
constexpr int XL = 76, XR = 608, YT = 5;
constexpr double INF = std::numeric_limits<double>::infinity();

// The plot rectangle's bottom and the screen's height by video index.
struct ModeRow {
    int video, bottom, height;
    bool mono;
};
constexpr ModeRow MODES[] = {{1, 445, 480, false}, {2, 316, 350, false}, {3, 169, 200, true}};

// W(s) = K / (s (Ts + 1)(s + 1)) made dense for 0.3 <= w <= 3, its window
// 0..5 kept: K = 1 + w^2, T = 1/w^2. Its singular line at w = 0 is K = 0 and
// the one at infinity T = 0, the window's left and bottom edges.
State textbook_plot(int video = 1, Real K = 2.5f, Real T = 2.5f) {
    State s = testing_kt::textbook();
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = video;
    EXPECT_EQ(compute_boundary(s), BND_OK);
    compute_range(s, 1, 0.3f, 3.0f, 999);
    s.BNDTAB.NPTS1 = 1001;
    set_static_flag(s.KTCOEF, s.OPTSET);
    s.KTWIN.Kmin = s.KTWIN.Tmin = 0;
    s.KTWIN.Kmax = s.KTWIN.Tmax = 5;
    s.PLOTFL.w(2) = 1;
    s.PLOT.K = K;
    s.PLOT.T = T;
    return s;
}

// The one-break system (kt_examples.hpp) with its boundary.
State one_break() {
    State s;
    init_start_values(s);
    set_default_colours(s);
    testing_kt::put_one_break(s);
    EXPECT_EQ(compute_boundary(s), BND_OK);
    EXPECT_EQ(s.BRKPTS.NBP, 1);
    EXPECT_EQ(s.BNDTAB.NPTS1, 101);
    return s;
}

// The scale the plot takes for the window of s at 640 x 480.
PLOTST_t scale_of(const State& s) {
    PLOTST_t p = s.PLOT;
    set_scale(p, s.KTWIN, PlotRect{});
    return p;
}

// --- the screen --------------------------------------------------------

// shots[k] is the screen when key k was read.
std::vector<Shot> run_plot(State& s, const std::string& keys, PlotFrom from = PlotFrom::Table) {
    NoModes modes;
    PlotRun r = run_region_plot(s, keys, from, modes);
    EXPECT_FALSE(r.ended) << "the plot ended the program";
    return std::move(r.shots);
}

void text(platform::Display& d, int x, int y, int c, const std::string& t) {
    d.set_colour(c);
    d.move_to(x, y);
    d.output_graphics_text(t);
}

// The colours of the bar by mode: background, text, key names.
struct BarColours {
    int bg, text, head;
};
BarColours bar_colours(const State& s) {
    if (s.VIDEO == 3) return {0, 1, 1};
    return {s.COLORS.c(scol::HINT_BG), s.COLORS.c(scol::HINT_TEXT), s.COLORS.c(scol::HINT_HEAD)};
}

// Pixels of a screen of height h drawn by `draw` on a fresh display.
std::vector<uint8_t> rendered(int h, const std::function<void(platform::Display&)>& draw) {
    platform::HeadlessDriver drv;
    platform::Display d(drv);
    plot_mode(d, h);
    draw(d);
    const uint8_t* p = d.page_pixels(0);
    return {p, p + W * h};
}

// The bar of the main line while the cursor stands on a point of frequency
// w, with the K and T readouts of the cursor.
std::vector<uint8_t> freq_bar(const State& s, int h, Real K, Real T, double w) {
    const BarColours c = bar_colours(s);
    return rendered(h, [&](platform::Display& d) {
        d.set_viewport(0, h - 15, 639, h);
        // The line above the bar is the plot's background.
        d.set_colour(s.VIDEO == 3 ? 1 : s.COLORS.c(scol::GRAPH_BG));
        d.line(0, 0, 639, 0);
        d.set_colour(c.bg);
        d.rectangle(true, 0, 1, 639, 15);
        text(d, 4, 3, c.text, "  -помощь│  -меню│   -Выход│                 │                   ");
        text(d, 4, 3, c.head, "F1        F2      Esc        K=                T=               w=");
        d.set_viewport(260, h - 15, 514, h);
        text(d, 1, 3, c.text, fmt::G(K, 13, 7));
        text(d, 144, 3, c.text, fmt::G(T, 13, 7));
        d.set_viewport(532, h - 15, 639, h);
        text(d, 0, 3, c.text, frequency_text(w));
    });
}

int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int y1, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = 0; x < W; ++x) n += a[std::size_t(y * W + x)] != b[std::size_t(y * W + x)];
    return n;
}

}  // namespace

// --- the walk ------------------------------------------------------------

namespace {

std::vector<TracePoint> trace_of(const State& s, const PlotRect& r = PlotRect{}) {
    return trace_boundary(s.CHPOLY, s.BNDTAB.n, s.KTWIN, r);
}

// Pixels between two points at the scale of p.
double pixels_apart(const PLOTST_t& p, double K1, double T1, double K2, double T2) {
    return std::hypot((K1 - K2) / p.dK, (T1 - T2) / p.dT);
}

}  // namespace

TEST(CurveWalk, NearestPlaceOnTheScreen) {
    const State s = textbook_plot();
    const PLOTST_t p = scale_of(s);
    const std::vector<TracePoint> t = trace_of(s);
    const int L = static_cast<int>(t.size());
    // Beside the curve at w = 1 (K = 2, T = 1): a vertex of the trace, on the
    // curve K = 1 + w^2, T = 1/w^2 at its own frequency, within a pixel.
    const auto got = nearest_pick(s, p, t, 2.001f, 1);
    ASSERT_TRUE(got);
    ASSERT_GE(got->place, 1);
    ASSERT_LE(got->place, L);
    EXPECT_NEAR(got->K, 1 + got->w * got->w, 1e-5);
    EXPECT_NEAR(got->T, 1 / (got->w * got->w), 1e-5);
    EXPECT_LE(pixels_apart(p, got->K, got->T, 2, 1), 1.0);

    struct Case {
        const char* what;
        Real K, T;
        int place;
        Real pK, pT;  // where the cursor goes
        double w;
    };
    const Case cases[] = {
        // The lines lie on the window's edges: still on the screen.
        {"near the line at w = 0 (K = 0)", 0.05f, 2.5f, 0, 0, 2.5f, 0},
        {"near the line at infinity (T = 0)", 3.5f, 0.05f, L + 1, 3.5f, 0, INF},
        {"in the corner of both lines, the earlier wins", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto at = nearest_pick(s, p, t, c.K, c.T);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->place, c.place);
        EXPECT_EQ(at->K, c.pK);
        EXPECT_EQ(at->T, c.pT);
        EXPECT_EQ(at->w, c.w);
    }

    // Nothing of the curve on the screen: no place.
    State far = textbook_plot();
    far.KTWIN.Kmin = far.KTWIN.Tmin = 100;
    far.KTWIN.Kmax = far.KTWIN.Tmax = 200;
    const PLOTST_t fp = scale_of(far);
    const std::vector<TracePoint> ft = trace_of(far);
    EXPECT_FALSE(nearest_pick(far, fp, ft, 150, 150));
    EXPECT_FALSE(next_pick(far, fp, ft, 3, 150, 150));
}

// Steps from the line at w = 0 along the curve to the line at infinity and
// round, each a few pixels on in increasing w; every stop is on the curve.
TEST(CurveWalk, NextPlaceAlongTheCurveAndRound) {
    const State s = textbook_plot();
    const PLOTST_t p = scale_of(s);
    const std::vector<TracePoint> t = trace_of(s);
    const int L = static_cast<int>(t.size());
    auto at = next_pick(s, p, t, 0, 0, 0);
    ASSERT_TRUE(at);
    Real K = at->K, T = at->T;
    double w = at->w;
    int steps = 0;
    while (at->place >= 1 && at->place <= L) {
        SCOPED_TRACE(steps);
        EXPECT_NEAR(at->K, 1 + at->w * at->w, 1e-5);
        EXPECT_NEAR(at->T, 1 / (at->w * at->w), 1e-5 * at->T);
        const auto next = next_pick(s, p, t, at->place, at->K, at->T);
        ASSERT_TRUE(next);
        if (next->place <= L) {
            EXPECT_GT(next->w, at->w);
            const double d = pixels_apart(p, next->K, next->T, at->K, at->T);
            EXPECT_GE(d, 8 - 1e-6);
            EXPECT_LE(d, 10);
        }
        at = next;
        ASSERT_LT(++steps, 1000);
    }
    // The curve runs from T = 5 down towards T = 0 over K 1.2 .. 5: a hundred
    // steps or so, then the line at infinity, from where the walk goes round.
    EXPECT_GT(steps, 40);
    EXPECT_EQ(at->place, L + 1);
    EXPECT_EQ(at->w, INF);
    EXPECT_EQ(at->T, 0);
    const auto round = next_pick(s, p, t, L + 1, at->K, at->T);
    ASSERT_TRUE(round);
    EXPECT_EQ(round->place, 0);
    EXPECT_EQ(round->w, 0);
    const auto again = next_pick(s, p, t, 0, round->K, round->T);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->K, K);
    EXPECT_EQ(again->T, T);
    EXPECT_EQ(again->w, w);
}

TEST(CurveWalk, AcrossABreakFrequencyOntoTheOtherBranch) {
    State s = one_break();
    bounding_window(s.BNDTAB, s.KTWIN);
    const PLOTST_t p = scale_of(s);
    const std::vector<TracePoint> t = trace_of(s);
    const int L = static_cast<int>(t.size());
    // From the line at w = 0 along the branch below w = 1, then onto the
    // branch above it at its first point on the screen, w rising all along.
    auto at = next_pick(s, p, t, 0, 0, 0);
    ASSERT_TRUE(at);
    double last = 0;
    bool crossed = false;
    for (int steps = 0; at->place >= 1 && at->place <= L; ++steps) {
        ASSERT_LT(steps, 2000);
        EXPECT_GT(at->w, last);
        if (last < 1 && at->w > 1) {
            crossed = true;
            int first = at->place;  // no vertex of the new branch on the screen before it
            while (first > 1 && !t[std::size_t(first - 1)].move && t[std::size_t(first - 2)].w > 1)
                --first;
            for (int i = first; i < at->place; ++i) {
                const TracePoint& v = t[std::size_t(i - 1)];
                EXPECT_FALSE(v.K >= s.KTWIN.Kmin && v.K <= s.KTWIN.Kmax && v.T >= s.KTWIN.Tmin &&
                             v.T <= s.KTWIN.Tmax)
                    << i;
            }
        }
        last = at->w;
        at = next_pick(s, p, t, at->place, at->K, at->T);
        ASSERT_TRUE(at);
    }
    EXPECT_TRUE(crossed);
    // No line at infinity: from the last point to the line T = -K, at the
    // foot of the perpendicular in pixels.
    EXPECT_EQ(at->place, 0);
    EXPECT_EQ(at->w, 0);
    EXPECT_NEAR(at->T, -at->K, 1e-5 * (1 + std::fabs(at->K)));
}

TEST(CurveWalk, FrequencyTexts) {
    const struct {
        double w;
        const char* shown;
    } cases[] = {
        {0, " 0.000000    "},   {2.5, " 2.500000    "},          {1e-5, "0.1000000E-04"},
        {INF, "бесконечность"}, {std::nan(""), "             "},
    };
    for (const auto& c : cases) EXPECT_EQ(frequency_text(c.w), c.shown) << c.w;
}

// --- the path ------------------------------------------------------------

TEST(OptimiserPath, StepsClippedToTheWindow) {
    KTWIN_t w;
    w.Kmin = w.Tmin = 0;
    w.Kmax = w.Tmax = 10;
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<KTPoint> points;
        std::vector<PenStep> steps;
    };
    const Case cases[] = {
        {"inside, joined", {{1, 1}, {2, 2}, {3, 1}}, {{true, 1, 1}, {false, 2, 2}, {false, 3, 1}}},
        {"out and back in",
         {{5, 5}, {15, 5}, {5, 6}},
         {{true, 5, 5}, {false, 10, 5}, {true, 10, 5.5}, {false, 5, 6}}},
        {"across the window", {{-5, 5}, {15, 5}}, {{true, 0, 5}, {false, 10, 5}}},
        {"wholly outside", {{-5, -5}, {-1, 20}}, {}},
        {"a non-finite point breaks the line",
         {{1, 1}, {nan, 2}, {2, 2}, {3, 3}},
         {{true, 2, 2}, {false, 3, 3}}},
        {"one point is a dot", {{4, 4}}, {{true, 4, 4}, {false, 4, 4}}},
        {"one point outside is nothing", {{40, 4}}, {}},
        {"no points", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PenStep> got = path_steps(c.points, w);
        ASSERT_EQ(got.size(), c.steps.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].move, c.steps[i].move) << i;
            EXPECT_DOUBLE_EQ(got[i].K, c.steps[i].K) << i;
            EXPECT_DOUBLE_EQ(got[i].T, c.steps[i].T) << i;
        }
    }
}

// --- F9 on the screen ------------------------------------------------------

TEST(FrequencyKey, JumpsStepsAndShowsTheFrequencyInEveryMode) {
    for (const ModeRow& m : MODES) {
        SCOPED_TRACE(m.video);
        State s = textbook_plot(m.video, 2.001f, 1);
        const State start = textbook_plot(m.video, 2.001f, 1);
        const PlotRect rect{XL, XR, YT, m.bottom};
        const std::vector<TracePoint> t = trace_of(start, rect);
        PLOTST_t p = start.PLOT;
        set_scale(p, start.KTWIN, rect);
        // F9 twice, a move away, F9 from there.
        const std::vector<Shot> sh = run_plot(s, "F9 F9 F9 Right F9 Esc");
        ASSERT_EQ(sh.size(), 6u);
        const auto first = nearest_pick(start, p, t, 2.001f, 1);
        ASSERT_TRUE(first);
        const auto second = next_pick(start, p, t, first->place, first->K, first->T);
        ASSERT_TRUE(second);
        const int y1 = m.height - 15, y2 = m.height - 1;
        int k = 1;
        for (const CurvePick& c : {*first, *second}) {
            SCOPED_TRACE(k);
            EXPECT_EQ(sh[std::size_t(k)].plot.K, c.K);
            EXPECT_EQ(sh[std::size_t(k)].plot.T, c.T);
            EXPECT_EQ(sh[std::size_t(k)].plot.status, 2);
            EXPECT_EQ(
                differing(sh[std::size_t(k)].px, freq_bar(s, m.height, c.K, c.T, c.w), y1, y2), 0);
            ++k;
        }
        // The cursor's pixel is the point's, as F4 would place it.
        PLOTST_t q = sh[1].plot;
        cursor_from_kt(q, start.KTWIN, rect);
        EXPECT_EQ(sh[1].plot.x, q.x);
        EXPECT_EQ(sh[1].plot.y, q.y);
        // Moved away: the main line as before, with the new readouts only.
        EXPECT_EQ(differing(sh[4].px, sh[0].px, y1, y2) > 0, true);
        {
            std::vector<uint8_t> a = sh[4].px, z = sh[0].px;
            for (int y = y1; y <= y2; ++y)
                for (int x = 260; x <= 514; ++x)
                    a[std::size_t(y * W + x)] = z[std::size_t(y * W + x)] = 0;
            EXPECT_EQ(differing(a, z, y1, y2), 0);
        }
        // F9 after the move: the nearest place again, not the next one.
        const auto again = nearest_pick(start, sh[4].plot, t, sh[4].plot.K, sh[4].plot.T);
        ASSERT_TRUE(again);
        EXPECT_EQ(sh[5].plot.K, again->K);
        EXPECT_EQ(sh[5].plot.T, again->T);
        EXPECT_EQ(differing(sh[5].px, freq_bar(s, m.height, again->K, again->T, again->w), y1, y2),
                  0);
    }
}

TEST(FrequencyKey, SingularLinesShowZeroAndInfinity) {
    for (const ModeRow& m : MODES) {
        SCOPED_TRACE(m.video);
        struct Case {
            Real K, T;
            Real pK, pT;
            double w;
        };
        const Case cases[] = {{0.05f, 2.5f, 0, 2.5f, 0}, {3.5f, 0.05f, 3.5f, 0, INF}};
        for (const Case& c : cases) {
            State s = textbook_plot(m.video, c.K, c.T);
            const std::vector<Shot> sh = run_plot(s, "F9 Esc");
            ASSERT_EQ(sh.size(), 2u);
            EXPECT_EQ(sh[1].plot.K, c.pK);
            EXPECT_EQ(sh[1].plot.T, c.pT);
            EXPECT_EQ(differing(sh[1].px, freq_bar(s, m.height, c.pK, c.pT, c.w), m.height - 15,
                                m.height - 1),
                      0);
        }
    }
}

TEST(FrequencyKey, NothingOnTheScreenLeavesTheCursor) {
    State s = textbook_plot(1, 150, 150);
    s.KTWIN.Kmin = s.KTWIN.Tmin = 100;
    s.KTWIN.Kmax = s.KTWIN.Tmax = 200;
    const std::vector<Shot> sh = run_plot(s, "F9 Esc");
    ASSERT_EQ(sh.size(), 2u);
    EXPECT_EQ(sh[1].px, sh[0].px);
    EXPECT_EQ(sh[1].plot.K, 150);
}

// The menu line is one row, in the bar: the labels under the rectangle stay
// as they are; F9 from the menu line goes to the main line.
TEST(FrequencyKey, MenuLineIsOneRowInEveryMode) {
    for (const ModeRow& m : MODES) {
        SCOPED_TRACE(m.video);
        State s = textbook_plot(m.video, 2.001f, 1);
        const std::vector<Shot> sh = run_plot(s, "F2 F2 F2 F9 Esc");
        ASSERT_EQ(sh.size(), 5u);
        const int bar = m.height - 15;
        EXPECT_EQ(differing(sh[1].px, sh[0].px, 0, bar - 1), 0);
        EXPECT_GT(differing(sh[1].px, sh[0].px, bar, m.height - 1), 0);
        EXPECT_EQ(sh[1].plot.status, 1);
        EXPECT_EQ(sh[2].px, sh[0].px);
        EXPECT_EQ(sh[4].plot.status, 2);
        EXPECT_GT(differing(sh[4].px, sh[0].px, bar, m.height - 1), 0);  // the frequency
    }
}

// --- the optimiser's path ------------------------------------------------------

namespace {

// On the form from the start: N = 40, coordinate descent, run; the key after
// the run (behind a snap, so that the run does not take it as its stop)
// leaves the form. From (0.5, 0.5) on the textbook plot the method takes five
// new bests, along the axes, out of 41 evaluations.
constexpr const char* CDESC_RUN =
    "Down Down Down Down Down Down \"40\" Down Down Space Enter Snap Esc";

// The estimate at (K, T) for the textbook plot's system and limits, apart
// from any run.
double estimate_at_point(Real K, Real T) {
    State e = textbook_plot();
    e.KTWIN.Krange = real_of(double(e.KTWIN.Kmax) - e.KTWIN.Kmin);
    e.KTWIN.Trange = real_of(double(e.KTWIN.Tmax) - e.KTWIN.Tmin);
    return opt::estimate_at(e, double(K) / e.KTWIN.Krange, double(T) / e.KTWIN.Trange).I;
}

// The progress rows on the run screen's table, in order (rows 6 .. 21 of
// the text screen inside the frame).
std::vector<std::string> table_rows(const platform::TextFrame& f) {
    std::vector<std::string> rows;
    for (int r = 6; r <= 21; ++r) rows.push_back(testing_ui::cells(f, r, 13, opt::TABLE_WIDTH));
    return rows;
}

}  // namespace

TEST(OptimiserPath, CoordinateDescentHandsBackItsNewBestsOnly) {
    const testing_ui::InTempDir dir;  // for the snap
    State s = textbook_plot(1, 0.5f, 0.5f);
    platform::KeyScript script;
    std::string err;
    ASSERT_TRUE(platform::parse_key_script(CDESC_RUN, script, err)) << err;
    Camera cam(script);
    platform::Display d(cam);
    cam.d = &d;
    cam.s = &s;
    Real K = 0.5f, T = 0.5f;
    OptPath path;
    d.set_video_mode(platform::VideoMode::Text);
    OPTMODE(d, s, K, T, s.MAIN.MENUCOL, path);
    ASSERT_TRUE(path.ran);
    ASSERT_EQ(s.OPTSET.NEVAL, 41);
    // The start, then five new bests: far fewer than the points evaluated.
    ASSERT_EQ(path.points.size(), 6u);
    EXPECT_EQ(path.points[0].K, 0.5f);
    EXPECT_EQ(path.points[0].T, 0.5f);
    double last = estimate_at_point(0.5f, 0.5f);
    for (std::size_t i = 1; i < path.points.size(); ++i) {
        SCOPED_TRACE(i);
        const KTPoint& p = path.points[i - 1];
        const KTPoint& q = path.points[i];
        // Each strictly better than the one before, one coordinate moved.
        const double I = estimate_at_point(q.K, q.T);
        EXPECT_LT(I, last);
        last = I;
        EXPECT_NE(p.K == q.K, p.T == q.T);
    }
    // The path ends at the point found, the one the result row shows and K,
    // T now hold.
    EXPECT_EQ(path.best.K, path.points.back().K);
    EXPECT_EQ(path.best.T, path.points.back().T);
    EXPECT_EQ(path.best.K, K);
    EXPECT_EQ(path.best.T, T);
    const std::vector<std::string> rows = table_rows(cam.shots.back().text);
    const std::string result = opt::progress_row(s.OPTSET.NEVAL, K, T, last);
    EXPECT_NE(std::find(rows.begin(), rows.end(), result), rows.end());

    // Without a run (Esc on the form) the path says so and is untouched.
    OptPath none;
    none.points = {{1, 2}};
    platform::KeyScript esc;
    ASSERT_TRUE(platform::parse_key_script("Esc", esc, err));
    Camera cam2(esc);
    platform::Display d2(cam2);
    d2.set_video_mode(platform::VideoMode::Text);
    OPTMODE(d2, s, K, T, s.MAIN.MENUCOL, none);
    EXPECT_FALSE(none.ran);
    EXPECT_EQ(none.points.size(), 1u);
}

// The path over the plane after F7, the square on the point found and the
// cursor on it; kept by F3 and the F6 fill, which the path must not bound
// even where it has the curve's colour (video index 3).
TEST(OptimiserPath, DrawnAfterTheRunAndKeptUntilThePlotIsLeft) {
    const testing_ui::InTempDir dir;
    for (const ModeRow& m : MODES) {
        SCOPED_TRACE(m.video);
        // The same run straight on the form, for the path it hands back.
        State ref = textbook_plot(m.video, 0.5f, 0.5f);
        OptPath path;
        {
            platform::KeyScript script;
            std::string err;
            ASSERT_TRUE(platform::parse_key_script(CDESC_RUN, script, err));
            Camera cam(script);
            platform::Display d(cam);
            d.set_video_mode(platform::VideoMode::Text);
            Real K = 0.5f, T = 0.5f;
            OPTMODE(d, ref, K, T, ref.MAIN.MENUCOL, path);
        }
        ASSERT_TRUE(path.ran);
        ASSERT_EQ(path.points.size(), 6u);

        State s = textbook_plot(m.video, 0.5f, 0.5f);
        const std::vector<Shot> sh =
            run_plot(s, std::string("F7 ") + CDESC_RUN + " F6 F3 Enter Esc");
        ASSERT_GE(sh.size(), 4u);
        const std::size_t back = sh.size() - 4;  // at F6: the plot after the run
        ASSERT_TRUE(sh[back].graphics);
        const PlotRect r{XL, XR, YT, m.bottom};
        const int colour = m.mono ? 1 : s.COLORS.c(scol::CURVE_2);
        EXPECT_EQ(sh[back].plot.K, path.best.K);
        EXPECT_EQ(sh[back].plot.T, path.best.T);
        auto pixel = [&](const KTPoint& p) {
            int x = 0, y = 0;
            EXPECT_TRUE(pixel_of(sh[back].plot, s.KTWIN, r, p.K, p.T, x, y));
            return std::pair{x, y};
        };
        const auto [bx, by] = pixel(path.best);
        EXPECT_EQ(sh[back].plot.x, bx);
        EXPECT_EQ(sh[back].plot.y, by);
        const auto [sx, sy] = pixel(path.points[0]);
        // The steps along the axes from one new best to the next, away from
        // the cursor's cross on the last; the square marks it. The trials
        // the method turned down, one range away from the start, are not
        // drawn: nothing of the path at the window's right and top edges. So
        // after the run, after F6 and after the redraw of F3 (Enter at the
        // box, sh[back + 3]).
        for (std::size_t v : {back, back + 1, back + 3}) {
            SCOPED_TRACE(v - back);
            const Shot& at = sh[v];
            // Its top corners: the bottom ones may lie below the window.
            EXPECT_EQ(at.at(bx + 4, by - 4), colour);
            EXPECT_EQ(at.at(bx - 4, by - 4), colour);
            for (std::size_t i = 1; i < path.points.size(); ++i) {
                const auto [x1, y1] = pixel(path.points[i - 1]);
                const auto [x2, y2] = pixel(path.points[i]);
                for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
                    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
                        if (std::abs(x - bx) <= 12 && std::abs(y - by) <= 12) continue;
                        EXPECT_EQ(at.at(x, y), colour) << i << " " << x << " " << y;
                    }
            }
            EXPECT_NE(at.at(XR - 5, sy), colour);
            EXPECT_NE(at.at(sx, YT + 5), colour);
        }
        // F6 at the point found (stable) filled its region on both sides of
        // the path's step down the line K = K(2), also where the path has
        // the curve's colour.
        const int fill = m.mono ? 1 : s.COLORS.c(scol::CURVE_1);
        const auto [vx, vy_top] = pixel(path.points[2]);
        ASSERT_EQ(pixel(path.points[3]).first, vx);
        const int vy = (vy_top + pixel(path.points[3]).second) / 2;
        for (std::size_t v : {back + 1, back + 3}) {
            SCOPED_TRACE(v - back);
            int left = 0, right = 0;
            for (int x = XL + 2; x < vx - 1; ++x) left += sh[v].at(x, vy) == fill;
            for (int x = vx + 2; x < vx + 40; ++x) right += sh[v].at(x, vy) == fill;
            EXPECT_GT(left, 10);
            EXPECT_GT(right, 10);
        }
        EXPECT_NEAR(sh[back + 3].plot.K, 2.5, 0.01);  // F3 put the cursor in the middle
    }
    // A new visit of the plot has no path.
    State s = textbook_plot(1, 0.5f, 0.5f);
    const std::vector<Shot> sh = run_plot(s, "Esc");
    ASSERT_EQ(sh.size(), 1u);
    EXPECT_NE(sh[0].at(XR - 5, static_cast<int>(sh[0].plot.y)), s.COLORS.c(scol::CURVE_2));
}

// F9 on boundaries and lines that no plot could scale: the cursor stays
// finite inside the rectangle and the readout never shows a NaN or "inf".
TEST(FrequencyKey, BoundariesAndLinesThatCannotBeScaled) {
    const Real inf = std::numeric_limits<Real>::infinity();
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<Real> K, W;  // the boundary (T = K backwards), empty: the textbook's
        Real qk0, qt0, q00;      // row 0 of CHPOLY
        const char* window;      // typed into the scale box, or ""
    };
    const Case cases[] = {
        {"non-finite and huge points",
         {1, nan, inf, -inf, 3e38f, -3e38f, 2},
         {1, 2, 3, 4, 5, 6, nan},
         1,
         0,
         0,
         ""},
        {"infinite frequencies", {1, 2, 3}, {inf, inf, inf}, 1, 0, 0, ""},
        {"a line of huge coefficients", {}, {}, 3e38f, -3e38f, 3e38f, ""},
        {"a line of tiny coefficients", {}, {}, 1e-38f, 1e-38f, 0, ""},
        {"a window wider than a real",
         {},
         {},
         1,
         1,
         0,
         "\"-3E38\" Down \"-3E38\" Down \"3E38\" Down \"3E38\" Enter"},
        {"a window 1E-30 wide",
         {},
         {},
         1,
         0,
         0,
         "\"0\" Down \"0\" Down \"1E-30\" Down \"1E-30\" Enter"},
    };
    for (const ModeRow& m : MODES) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(m.video));
            State s = textbook_plot(m.video);
            if (!c.K.empty()) {
                const int n = static_cast<int>(c.K.size());
                for (int i = 1; i <= n; ++i) {
                    s.BNDTAB.K(i) = c.K[std::size_t(i - 1)];
                    s.BNDTAB.T(i) = c.K[std::size_t(n - i)];
                    s.BNDTAB.W(i) = c.W[std::size_t(i - 1)];
                }
                s.BNDTAB.NPTS1 = n + 1;
                bounding_window(s.BNDTAB, s.KTWIN);
            }
            s.CHPOLY.QK(0) = c.qk0;
            s.CHPOLY.QT(0) = c.qt0;
            s.CHPOLY.Q0(0) = c.q00;
            const std::string keys =
                std::string(*c.window ? "F3 " : "") + c.window + " F9 F9 F9 F9 F2 F9 Left F9 Esc";
            const std::vector<Shot> sh = run_plot(s, keys);
            ASSERT_FALSE(sh.empty());
            for (const Shot& at : sh) {
                EXPECT_TRUE(std::isfinite(at.plot.K) && std::isfinite(at.plot.T));
                const double x = at.plot.x, y = at.plot.y;
                EXPECT_TRUE(x >= XL && x <= XR && y >= YT && y <= m.bottom);
            }
        }
    }
}

// Across the break frequency on the screen: the cursor typed at the last
// point below w = 1, F9 there and on to the first point above it, each
// readout the table's W.
TEST(FrequencyKey, StepsAcrossTheBreakFrequency) {
    for (const ModeRow& m : MODES) {
        SCOPED_TRACE(m.video);
        State s = one_break();
        s.VIDEO = m.video;
        // The window the plot takes, and the last vertex on it below w = 1.
        State probe = one_break();
        bounding_window(probe.BNDTAB, probe.KTWIN);
        const PlotRect rect{XL, XR, YT, m.bottom};
        const std::vector<TracePoint> t = trace_of(probe, rect);
        PLOTST_t p = probe.PLOT;
        set_scale(p, probe.KTWIN, rect);
        const KTWIN_t& w = probe.KTWIN;
        const TracePoint* last = nullptr;
        for (const TracePoint& v : t)
            if (v.w < 1 && v.K >= w.Kmin && v.K <= w.Kmax && v.T >= w.Tmin && v.T <= w.Tmax)
                last = &v;
        ASSERT_NE(last, nullptr);
        char k[32], tt[32];
        std::snprintf(k, sizeof k, "%.9g", last->K);
        std::snprintf(tt, sizeof tt, "%.9g", last->T);
        const std::vector<Shot> sh =
            run_plot(s, std::string("F4 \"") + k + "\" Down \"" + tt + "\" Enter F9 F9 Esc",
                     PlotFrom::ResultsMenu);
        ASSERT_GE(sh.size(), 3u);
        const Shot& cursor = sh[sh.size() - 3];  // before the first F9
        const auto first = nearest_pick(probe, p, t, cursor.plot.K, cursor.plot.T);
        ASSERT_TRUE(first);
        EXPECT_LT(first->w, 1);
        const auto second = next_pick(probe, p, t, first->place, first->K, first->T);
        ASSERT_TRUE(second);
        EXPECT_GT(second->w, 1);  // on the other branch
        int n = 2;
        for (const CurvePick& c : {*first, *second}) {
            const Shot& shot = sh[sh.size() - std::size_t(n--)];
            EXPECT_EQ(shot.plot.K, c.K);
            EXPECT_EQ(shot.plot.T, c.T);
            EXPECT_EQ(differing(shot.px, freq_bar(s, m.height, c.K, c.T, c.w), m.height - 15,
                                m.height - 1),
                      0);
        }
    }
}

// Labels (F8) drawn over the path and lifted off again give the path back,
// whether they were on during the redraw after the run or put on after it.
// The run starts at a label's point, so that the path crosses its box.
TEST(OptimiserPath, LabelsLiftedOffGiveThePathBack) {
    const testing_ui::InTempDir dir;
    for (const ModeRow& m : MODES) {
        SCOPED_TRACE(m.video);
        State probe = textbook_plot(m.video);
        const PlotRect r{XL, XR, YT, m.bottom};
        set_scale(probe.PLOT, probe.KTWIN, r);
        const std::vector<RegionLabel> labels = region_labels(probe, regplot::label_layout(r, 8));
        ASSERT_FALSE(labels.empty());
        const Real K = labels[0].K, T = labels[0].T;
        State plain = textbook_plot(m.video, K, T);
        const std::vector<Shot> ref = run_plot(plain, std::string("F7 ") + CDESC_RUN + " Esc");
        const char* orders[] = {"F8 F7 %s F8 Esc", "F7 %s F8 F8 Esc"};
        for (const char* order : orders) {
            SCOPED_TRACE(order);
            char keys[256];
            std::snprintf(keys, sizeof keys, order, CDESC_RUN);
            State s = textbook_plot(m.video, K, T);
            const std::vector<Shot> sh = run_plot(s, keys);
            ASSERT_FALSE(sh.empty());
            ASSERT_TRUE(sh.back().graphics);
            EXPECT_EQ(differing(sh.back().px, ref.back().px, 0, m.height - 1), 0);
        }
    }
}
