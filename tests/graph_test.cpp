// The graphs of characteristics: their arithmetic (ranges, mapping, grid,
// the places and texts of the numbers, zero axes, pen steps) on small
// synthetic curves, and the screen on the headless driver, read from its
// pixels in every video mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/state.hpp"
#include "modelling/graph.hpp"
#include "modelling/graph_core.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using graph::Frame;
using graph::Range;

namespace {

// Stands for a point that could not be computed. Comparisons with NaN are false, so a plain
// minimum or maximum can miss it; the tests put it in either coordinate to show that such points
// are dropped explicitly.
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real INF = std::numeric_limits<Real>::infinity();
// The width in pixels of each of the three video modes, and so the row stride of the pixel copies
// below. Only the height changes with the mode.
constexpr int W = 640;
constexpr int BG = 15, GRID = 0, CURVE_1 = 2, CURVE_2 = 4;  // the default graph colours

// The order is left, right, top, bottom, with all four edges belonging to the frame: 488 pixels
// across, 448 down here. The three frames differ only in the bottom edge, which leaves 17 rows of
// screen below it: 480 - 463, 350 - 333 and 200 - 183. The abscissa's numbers start 4 rows under
// the edge and are 10 high, so they just fit.
constexpr Frame VGA_FRAME{76, 564, 15, 463};
constexpr Frame EGA_FRAME{76, 564, 15, 333};
constexpr Frame CGA_FRAME{76, 564, 15, 183};

// Joins the coordinates of a single curve, with NP equal to the length of x and no second
// ordinate, for the tests that look only at ranges and axes.
graph::Points one(const std::vector<Real>& x, const std::vector<Real>& y) {
    return graph::points(static_cast<int32_t>(x.size()), x, y, {}, GraphLayout::OneCurve);
}

// --- the screen on the headless driver ---------------------------------

// The screen when the graph waited for its key.
struct Shot {
    // The defaults are what a run without any key leaves behind: no graphics, page -1 and no
    // pixels. Tests check this flag before they read pixels, since an empty copy has nothing to
    // index.
    bool graphics = false;
    int visual = -1, height = 0;
    std::vector<uint8_t> px, page0;
    // One byte a pixel, rows from the top down. Nothing is checked, so x must stay in 0..639 and y
    // below the height of the shot.
    int at(int x, int y) const { return px[static_cast<std::size_t>(y * W + x)]; }
};

// A headless driver that copies the screen each time it hands out a key. The graph is cleared away
// as soon as its key is taken, so its pixels can't be read after GRAPH returns; the moment of the
// key is the last one at which the finished picture is still there.
class Camera : public platform::HeadlessDriver {
  public:
    using HeadlessDriver::HeadlessDriver;
    // Null until the display exists: the display is built on this driver, so the pointer can only
    // be set afterwards. Keys polled before that are passed on without a shot.
    const platform::Display* d = nullptr;
    std::vector<Shot> shots;

    // The key is fetched first and the picture copied before the key is given to the caller, so
    // the shot shows what stood on the screen while the program waited. Polls that find no key
    // take no shot.
    bool poll(KeyEvent& ev) override {
        const bool got = HeadlessDriver::poll(ev);
        if (got && d) {
            Shot sh;
            sh.graphics = d->graphics();
            sh.visual = d->visual_page();
            sh.height = d->height();
            if (sh.graphics) {
                // Pixels are copied, not pointed to, because the display changes its pages once
                // the graph ends. Both the visible page and page 0 are kept, so that a test can
                // tell which one was drawn on.
                const std::size_t n = static_cast<std::size_t>(d->width() * d->height());
                const uint8_t* p = d->page_pixels(d->visual_page());
                sh.px.assign(p, p + n);
                const uint8_t* p0 = d->page_pixels(0);
                sh.page0.assign(p0, p0 + n);
            }
            shots.push_back(std::move(sh));
        }
        return got;
    }
};

// The lowest int32_t serves as "not given", which leaves 0 and ordinary negative counts free to be
// passed to GRAPH as they are, as the bad-points test does with 0 and -7.
constexpr int32_t NP_OF_X = std::numeric_limits<int32_t>::min();  // NP: the length of x

// The arguments of one GRAPH call, with defaults that make a plain time plot, so that a test sets
// only what it is about.
struct Call {
    std::vector<Real> x, y, y2;
    int32_t np = NP_OF_X;
    GraphLayout layout = GraphLayout::OneCurve;
    GraphKind kind = GraphKind::Time;
    std::string title = "", xlab = " t", ylab = "   h(t)", y2lab = "";
};

// What a run leaves to be checked after GRAPH has returned or thrown and the display itself is
// about to go.
struct Outcome {
    Shot shot;           // at the key
    bool ended = false;  // the program ended (Alt+X)
    bool text_after = false;
    bool key_left = false;  // a key of the script was not taken
};

// Runs GRAPH once on a fresh display and state, fed by the key script. The default script has one
// key more than the graph should take: Esc closes it, and Space must still be there afterwards,
// which shows up as key_left.
Outcome run_graph(int video, const Call& c, const std::string& keys = "Esc Space") {
    platform::KeyScript script;
    std::string err;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and can't be
    // used in a function that returns one.
    EXPECT_TRUE(platform::parse_key_script(keys, script, err)) << err;
    Camera cam(script);
    platform::Display d(cam);
    d.register_fonts("*.FON");
    // From here on each delivered key leaves a shot. This has to come before GRAPH, or there would
    // be no picture to check.
    cam.d = &d;
    State s;
    init_start_values(s);
    set_default_colours(s);
    // Set after the two initialisers, so that the mode asked for stands whatever they put into the
    // state.
    s.VIDEO = video;
    Outcome r;
    // Without an explicit count NP is the length of x; a count that a case gives is passed on
    // unchanged, even past the ends of the arrays.
    const int32_t np = c.np == NP_OF_X ? static_cast<int32_t>(c.x.size()) : c.np;
    try {
        GRAPH(d, s, np, c.x, c.y, c.y2, c.layout, c.kind, c.title, c.xlab, c.ylab, c.y2lab);
    } catch (const ui::ProgramEnd&) {
        // Alt+X leaves GRAPH by this exception. It is caught here so that the checks below still
        // run and can tell whether text mode came back on that way out too.
        r.ended = true;
    }
    // Read while the display still lives, and on both ways out, the normal return and the
    // exception.
    r.text_after = !d.graphics();
    r.key_left = !cam.input_closed();
    // The first shot belongs to the first key, the one the graph waited for. Without a shot the
    // default one stays, and its graphics flag is false.
    if (!cam.shots.empty()) r.shot = cam.shots.front();
    return r;
}

// Text in the graph's font at (x, y) on an empty 640 x 480 page in colour 1.
std::vector<uint8_t> text_alone(const std::string& t, int x, int y) {
    // A driver and display of its own, so that nothing but the text is on the page and each
    // nonzero pixel belongs to a glyph.
    platform::HeadlessDriver drv;
    platform::Display d(drv);
    d.register_fonts("*.FON");
    d.set_video_mode(platform::VideoMode::VGA);
    d.set_font("COURIER h10 w8 f");
    d.set_colour(1);
    d.move_to(x, y);
    d.output_graphics_text(t);
    const uint8_t* p = d.page_pixels(0);
    // The two pointers make an iterator range, so the pixels are copied out before the local
    // display and driver are destroyed.
    return {p, p + W * 480};
}

// Whether the shot shows exactly the text's glyphs in `ink` over a
// background `bg` in the text's 8 x 10 cells, the frame's outline apart.
bool shows_text(const Shot& sh, const std::string& t, int x, int y, int ink, int bg,
                const Frame& f = VGA_FRAME) {
    // The reference is drawn at the same place as the text looked for, so pixels compare one to
    // one without any shift. It is always 480 rows high, which also covers the places on the two
    // lower screens.
    const std::vector<uint8_t> ref = text_alone(t, x, y);
    // Counted in characters, since a Cyrillic letter takes two bytes in UTF-8 but one 8-pixel cell
    // on the screen.
    const int n = utf8_length(t);
    for (int v = y; v < y + 10; ++v)
        for (int u = x; u < std::min(W, x + 8 * n); ++u) {
            // Labels can overlap the frame: \" FI(w)\" starts at x = 562 and the right edge is at
            // 564, so the edge runs through its first cell. Those pixels are skipped, as they hold
            // the outline and not the text.
            const bool outline = ((u == f.left || u == f.right) && v >= f.top && v <= f.bottom) ||
                                 ((v == f.top || v == f.bottom) && u >= f.left && u <= f.right);
            if (outline) continue;  // the curves may cross it too
            // Background pixels are compared as well as ink, so a wrong glyph, a second text over
            // the first or a stray line in the cells fails the check.
            const int want = ref[static_cast<std::size_t>(v * W + u)] ? ink : bg;
            if (sh.at(u, v) != want) return false;
        }
    return true;
}

}  // namespace

// --- arithmetic ----------------------------------------------------------

TEST(GraphCore, GridLinesDivideTheFrameInIntegers) {
    struct Case {
        Frame f;
        std::array<int, 4> rows, columns;
    };
    // The product before the division: 488 * 2 / 5 = 195, not 2 * 97.
    const Case cases[] = {
        {VGA_FRAME, {104, 194, 283, 373}, {173, 271, 368, 466}},
        {EGA_FRAME, {78, 142, 205, 269}, {173, 271, 368, 466}},
        {CGA_FRAME, {48, 82, 115, 149}, {173, 271, 368, 466}},
        {{0, 4, 0, 4}, {0, 1, 2, 3}, {0, 1, 2, 3}},
    };
    // In the 4-pixel frame the products 4, 8, 12 and 16 over 5 give 0, 1, 2 and 3: the division
    // cuts down, and the first line then falls on the frame's own edge.
    for (const Case& c : cases) {
        EXPECT_EQ(graph::grid_rows(c.f), c.rows);
        EXPECT_EQ(graph::grid_columns(c.f), c.columns);
    }
}

TEST(GraphCore, NumbersAndLabelsStandAtTheirPixelPlaces) {
    // Two curves on the 640 x 350 frame: the ordinate 0..1, the abscissa
    // 0..10, the second ordinate -100..0.
    graph::Ranges r{{0, 10}, {0, 1}, {-100, 0}};
    using graph::Text;
    // The vectors are compared whole, so the order of drawing counts too: the three lower ends,
    // then the left scale, the abscissa and the right scale. A number stands 5 rows above its grid
    // row (78 - 5 = 73) and 43 pixels left of its grid column (173 - 43 = 130). The upper ends,
    // here 1, 10 and 0, get no number.
    const std::vector<Text> numbers = {
        {562, 323, " -100.000"}, {2, 323, "    0.000"},   {35, 337, "    0.000"},
        {2, 73, "    0.800"},    {2, 137, "    0.600"},   {2, 200, "    0.400"},
        {2, 264, "    0.200"},   {130, 337, "    2.000"}, {228, 337, "    4.000"},
        {325, 337, "    6.000"}, {423, 337, "    8.000"}, {562, 73, "  -20.000"},
        {562, 137, "  -40.000"}, {562, 200, "  -60.000"}, {562, 264, "  -80.000"},
    };
    EXPECT_EQ(graph::scale_numbers(EGA_FRAME, r, GraphLayout::TwoCurves), numbers);
    // One curve: the right scale is left out, the rest is the same.
    std::vector<Text> left;
    // Everything of the right scale stands at x = 562, so dropping that column gives the list for
    // one curve without changing the order of the rest.
    std::copy_if(numbers.begin(), numbers.end(), std::back_inserter(left),
                 [](const Text& t) { return t.x != 562; });
    EXPECT_EQ(graph::scale_numbers(EGA_FRAME, r, GraphLayout::OneCurve), left);

    // Labels cut to 7 characters, the title to 80 (characters, not bytes).
    const std::string long_title = std::string(70, ' ') + "Переходная";
    // The left label has 8 characters and loses its last, the Cyrillic letter. The abscissa's
    // label stands 4 rows below the frame: 333 + 4 = 337 here, 183 + 4 = 187 on the lowest screen.
    EXPECT_EQ(graph::axis_labels(EGA_FRAME, "lg(w)", "  A(w) и", " FI(w)", GraphLayout::TwoCurves),
              (std::vector<Text>{{562, 15, " FI(w)"}, {19, 15, "  A(w) "}, {554, 337, "lg(w)"}}));
    EXPECT_EQ(graph::axis_labels(CGA_FRAME, "U(w)", "  jV(w)", "unused", GraphLayout::OneCurve),
              (std::vector<Text>{{19, 15, "  jV(w)"}, {554, 187, "U(w)"}}));
    // 70 spaces and 10 letters are exactly 80 characters but 90 bytes, so XYZ goes and all the
    // letters stay. A cut at 80 bytes would have kept only five of them.
    EXPECT_EQ(graph::title(long_title + "XYZ"), (Text{1, 3, long_title}));
}

TEST(GraphCore, ScaleNumbersAreF93WithAsterisksWhenTooWide) {
    struct Case {
        double v;
        const char* text;
    };
    // Nine places with three decimals: 99999.999 just fits, 100000.000 would need ten, and the
    // minus sign costs a place, so -10000 is already too wide. A zero loses its sign, but a small
    // negative value that rounds to zero keeps it.
    const Case cases[] = {
        {0, "    0.000"},         {-0.0, "    0.000"},      {1.5, "    1.500"},
        {-0.0004, "   -0.000"},   {99999.999, "99999.999"}, {100000, "*********"},
        {-9999.999, "-9999.999"}, {-10000, "*********"},    {1e30, "*********"},
        {-3e38, "*********"},     {1234.5678, " 1234.568"},
    };
    for (const Case& c : cases) EXPECT_EQ(graph::scale_number(c.v), c.text) << c.v;

    // Rounding noise about 0 between the ends is 0; the ends themselves and
    // genuine small values are not changed.
    EXPECT_EQ(graph::ordinate_value({-0.2, 0.3}, 3), 0.0);
    // The abscissa counts from the low end: -0.3 + 3 * 0.1, which in binary need not come out as
    // exactly 0 and would otherwise show as \"-0.000\" on the scale.
    EXPECT_EQ(graph::abscissa_value({-0.3, 0.2}, 3), 0.0);
    EXPECT_EQ(graph::abscissa_value({-1e-6, 4e-6}, 1), 0.0);
    EXPECT_DOUBLE_EQ(graph::ordinate_value({0, 1}, 1), 0.8);
    // Of the same size as the step itself, this value is no noise and must stay: -1e-6 + 2 * 1e-6.
    // A fixed threshold near 0 would wipe it out; the limit has to follow the width of the range.
    EXPECT_DOUBLE_EQ(graph::abscissa_value({-1e-6, 4e-6}, 2), 1e-6);
}

TEST(GraphCore, RangesTakeTheDrawnPointsAndFrequencyScalesTakeZero) {
    struct Case {
        const char* what;
        std::vector<Real> x, y;
        GraphKind kind;
        Range rx, ry;
    };
    // A point counts only if both its coordinates are finite: in the non-finite case x = 3 is
    // dropped because its y is infinite, leaving (0, 1) and (2, 2). A range without width is
    // opened by 1 % of its value to each side, so 2 becomes 1.98..2.02; zeros have no such share
    // and become -1..1, as does a range with no points.
    const Case cases[] = {
        {"a step response from 0 to 1",
         {0, 1, 2, 3},
         {0, 0.6f, 0.9f, 1},
         GraphKind::Time,
         {0, 3},
         {0, 1}},
        {"a positive amplitude", {0, 1, 2}, {0.5f, 2, 1}, GraphKind::Frequency, {0, 2}, {0, 2}},
        {"a negative Lm", {-1, 0, 1}, {-3, -20, -40}, GraphKind::Frequency, {-1, 1}, {-40, 0}},
        {"a positive time plot keeps its own range",
         {0, 1},
         {0.5f, 2},
         GraphKind::Time,
         {0, 1},
         {0.5, 2}},
        {"a plane curve", {-1, 2}, {3, 4}, GraphKind::Plane, {-1, 2}, {3, 4}},
        {"non-finite points take no part",
         {NaN, 0, 1, 2, INF, 3},
         {5, 1, NaN, 2, 9, -INF},
         GraphKind::Time,
         {0, 2},
         {1, 2}},
        {"a constant curve is opened by 1 %",
         {0, 1, 2},
         {2, 2, 2},
         GraphKind::Time,
         {0, 2},
         {1.98, 2.02}},
        {"a negative constant too", {0, 1}, {-50, -50}, GraphKind::Time, {0, 1}, {-50.5, -49.5}},
        {"a curve of zeros is -1..1", {0, 1}, {0, 0}, GraphKind::Time, {0, 1}, {-1, 1}},
        {"zeros against frequency", {0, 1}, {0, 0}, GraphKind::Frequency, {0, 1}, {-1, 1}},
        {"one point", {3}, {-2}, GraphKind::Plane, {2.97, 3.03}, {-2.02, -1.98}},
        {"no finite point", {NaN, 1, INF}, {1, NaN, 2}, GraphKind::Frequency, {-1, 1}, {-1, 1}},
        {"no point", {}, {}, GraphKind::Frequency, {-1, 1}, {-1, 1}},
        {"the float range",
         {-3e38f, 3e38f},
         {3e38f, 3e38f},
         GraphKind::Time,
         {-3e38f, 3e38f},
         {0.99 * 3e38f, 1.01 * 3e38f}},
        {"the smallest floats",
         {0, 1e-45f},
         {1e-45f, 1e-45f},
         GraphKind::Time,
         {0, 1e-45f},
         {0.99 * 1e-45f, 1.01 * 1e-45f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const graph::Ranges r = graph::ranges(one(c.x, c.y), GraphLayout::OneCurve, c.kind);
        // Compared within a few units in the last place, since the opened ends are products such
        // as 0.99 * 2 and may be rounded differently.
        EXPECT_DOUBLE_EQ(r.x.lo, c.rx.lo);
        EXPECT_DOUBLE_EQ(r.x.hi, c.rx.hi);
        EXPECT_DOUBLE_EQ(r.y.lo, c.ry.lo);
        EXPECT_DOUBLE_EQ(r.y.hi, c.ry.hi);
        // Strictly less, because the mapping divides by the width. The case of the smallest floats
        // needs this check: in float, 0.99 times the smallest value rounds back to that value, so
        // the ends must be held in double.
        EXPECT_LT(r.x.lo, r.x.hi);
        EXPECT_LT(r.y.lo, r.y.hi);
    }
}

TEST(GraphCore, TheSecondCurveHasItsOwnRangeAndSharesTheAbscissa) {
    // Amplitude and phase: 0 joins the amplitude's range, not the phase's;
    // a point with only its phase finite still widens the abscissa.
    const std::vector<Real> w{1, 2, 3, 4}, a{2, 1, 0.5f, NaN}, fi{-10, -45, -80, -90};
    // The fourth point has no amplitude, yet its phase is drawn at w = 4, so the abscissa runs to
    // 4 and the phase to -90, while the amplitude's range comes from the first three points.
    const graph::Ranges r = graph::ranges(graph::points(4, w, a, fi, GraphLayout::TwoCurves),
                                          GraphLayout::TwoCurves, GraphKind::Frequency);
    EXPECT_EQ(r.x, (Range{1, 4}));
    EXPECT_EQ(r.y, (Range{0, 2}));
    EXPECT_EQ(r.y2, (Range{-90, -10}));
    // With one curve Y2 is not looked at.
    const graph::Ranges r1 = graph::ranges(graph::points(4, w, a, fi, GraphLayout::OneCurve),
                                           GraphLayout::OneCurve, GraphKind::Frequency);
    // Now the fourth point has nothing left to draw and the abscissa ends at 3. The unused second
    // range is the -1..1 of a range without points.
    EXPECT_EQ(r1.x, (Range{1, 3}));
    EXPECT_EQ(r1.y2, (Range{-1, 1}));
}

TEST(GraphCore, NPIsHeldToTheArrays) {
    // Three different lengths, so that the result shows which arrays were counted: 3 comes from x,
    // and 2 can only come from y2, which limits the count with two curves alone.
    const std::vector<Real> x{1, 2, 3}, y{4, 5, 6, 7}, y2{8, 9};
    struct Case {
        int32_t np;
        GraphLayout layout;
        std::size_t n;
    };
    const Case cases[] = {
        {3, GraphLayout::OneCurve, 3},  {2, GraphLayout::OneCurve, 2},
        {99, GraphLayout::OneCurve, 3}, {0, GraphLayout::OneCurve, 0},
        {-5, GraphLayout::OneCurve, 0}, {99, GraphLayout::TwoCurves, 2},
    };
    for (const Case& c : cases) {
        const graph::Points p = graph::points(c.np, x, y, y2, c.layout);
        EXPECT_EQ(p.x.size(), c.n) << c.np;
        EXPECT_EQ(p.y.size(), c.n) << c.np;
        // With one curve the second ordinate must come out empty even though an array was passed
        // for it.
        EXPECT_EQ(p.y2.size(), c.layout == GraphLayout::TwoCurves ? c.n : 0u) << c.np;
    }
}

TEST(GraphCore, TheMappingPutsTheEndsOnTheFrameAndHoldsValuesInside) {
    // Each case uses its range and value for both axes. Pixel rows grow downwards, so the low end
    // is at the left and at the bottom.
    struct Case {
        Range r;
        double v;
        int x, y;  // on the 640 x 480 frame
    };
    // The last three cases need double arithmetic: the width 6e38 is beyond a float, and the
    // middle of 1..1 + 1e-7 can't be told from its ends in one.
    const Case cases[] = {
        {{0, 1}, 0, 76, 463},
        {{0, 1}, 1, 564, 15},
        {{0, 1}, 0.5, 320, 239},
        {{0, 1}, 0.1, 125, 418},  // 48.8 -> 49, 44.8 -> 45
        {{0, 1}, -5, 76, 463},    // outside: held at the edges
        {{0, 1}, 5, 564, 15},     //
        {{-3e38, 3e38}, 0, 320, 239},
        {{-3e38, 3e38}, 3e38, 564, 15},
        {{1, 1 + 1e-7}, 1 + 0.5e-7, 320, 239},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graph::map_x(VGA_FRAME, c.r, c.v), c.x) << c.v;
        EXPECT_EQ(graph::map_y(VGA_FRAME, c.r, c.v), c.y) << c.v;
    }
}

TEST(GraphCore, ZeroAxesWhereTheirRangesHoldZero) {
    struct Case {
        const char* what;
        std::vector<Real> x, y;
        GraphKind kind;
        bool across, up;
    };
    // Zero must lie strictly inside the range; at an end it falls on the frame's edge, which is
    // drawn anyway. The kind decides as well: a plane plot may have both axes, the frequency plot
    // here gets only the one across, and the time plots get none although -1..3 holds zero.
    const Case cases[] = {
        {"a Nyquist curve crossing both axes",
         {-1, 2, 0.5f},
         {1, -3, 0},
         GraphKind::Plane,
         true,
         true},
        {"a curve in one quadrant", {1, 2}, {1, 3}, GraphKind::Plane, false, false},
        {"a curve touching an axis", {0, 2}, {0, 3}, GraphKind::Plane, false, false},
        {"crossing only the abscissa", {1, 2}, {-1, 3}, GraphKind::Plane, true, false},
        {"crossing only the ordinate", {-1, 2}, {1, 3}, GraphKind::Plane, false, true},
        {"a time plot never", {-1, 2}, {-1, 3}, GraphKind::Time, false, false},
        {"a step response from 0", {0, 5}, {0, 1}, GraphKind::Time, false, false},
        {"a frequency plot across only", {-1, 2}, {-1, 3}, GraphKind::Frequency, true, false},
        {"a positive amplitude runs down to 0, no axis",
         {0, 2},
         {1, 3},
         GraphKind::Frequency,
         false,
         false},
        {"a constant 0 opened about it", {-1, 1}, {0, 0}, GraphKind::Plane, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const graph::Ranges r = graph::ranges(one(c.x, c.y), GraphLayout::OneCurve, c.kind);
        const graph::ZeroAxes z = graph::zero_axes(VGA_FRAME, r, c.kind);
        EXPECT_EQ(z.across, c.across);
        EXPECT_EQ(z.up, c.up);
        if (z.across) {
            // The place is taken from the mapping, so the axis must lie on the very row that a
            // curve point with ordinate 0 would get, and it must run from edge to edge of the
            // frame.
            const int y0 = graph::map_y(VGA_FRAME, r.y, 0);
            EXPECT_EQ(z.across_line, (graph::Segment{76, y0, 564, y0}));
        }
        if (z.up) {
            const int x0 = graph::map_x(VGA_FRAME, r.x, 0);
            EXPECT_EQ(z.up_line, (graph::Segment{x0, 15, x0, 463}));
        }
    }
}

TEST(GraphCore, NonFinitePointsLiftThePen) {
    using graph::PenStep;
    // With a range as wide as the frame, value v lies at pixel v across and 10 - v down, so the
    // expected steps can be read straight from the data.
    const Frame f{0, 10, 0, 10};
    const Range r{0, 10};
    struct Case {
        const char* what;
        std::vector<Real> x, y;
        std::vector<PenStep> steps;
    };
    // True in a step moves the pen without drawing, false draws to the place. After a gap the pen
    // has to move again, or a line would bridge the missing point. A point alone gets a move and a
    // draw to the same pixel, as a move by itself would leave no mark.
    const Case cases[] = {
        {"a plain curve", {0, 5, 10}, {0, 5, 10}, {{true, 0, 10}, {false, 5, 5}, {false, 10, 0}}},
        {"a gap",
         {0, 1, NaN, 3, 4},
         {0, 1, 2, 3, 4},
         {{true, 0, 10}, {false, 1, 9}, {true, 3, 7}, {false, 4, 6}}},
        {"a lone point between gaps is a dot",
         {0, 1, 2, 3, 4},
         {0, 1, INF, 3, -INF},
         {{true, 0, 10}, {false, 1, 9}, {true, 3, 7}, {false, 3, 7}}},
        {"one point", {2}, {2}, {{true, 2, 8}, {false, 2, 8}}},
        {"nothing finite", {NaN, INF}, {1, 2}, {}},
        {"nothing", {}, {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(graph::curve(f, r, r, c.x, c.y), c.steps) << c.what;
}

// --- the screen ----------------------------------------------------------

TEST(GraphScreen, EveryVideoModeDrawsItsFrameInItsColours) {
    struct Case {
        int video;
        int height;
        Frame f;
        int bg, ink, first;
    };
    // The lowest screen has two colours only, so background, grid and curve are 0, 1 and 1 there.
    // An index below the valid ones acts as 1, one above them as 3.
    const Case cases[] = {
        {1, 480, VGA_FRAME, BG, GRID, CURVE_1},
        {2, 350, EGA_FRAME, BG, GRID, CURVE_1},
        {3, 200, CGA_FRAME, 0, 1, 1},
        {0, 480, VGA_FRAME, BG, GRID, CURVE_1},  // an index outside 1..3: the nearest
        {7, 200, CGA_FRAME, 0, 1, 1},
    };
    Call call;
    call.x = {0, 1, 2, 3, 4};
    call.y = {0.5f, 0.6f, 0.55f, 0.52f, 0.5f};  // clear of the frame's corners
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video);
        const Outcome r = run_graph(c.video, call);
        ASSERT_FALSE(r.ended);
        EXPECT_TRUE(r.text_after);
        EXPECT_TRUE(r.key_left);  // one key only
        const Shot& sh = r.shot;
        ASSERT_TRUE(sh.graphics);
        ASSERT_EQ(sh.height, c.height);
        EXPECT_EQ(sh.visual, 1);
        // Drawn on page 1; page 0 stays as the mode left it.
        EXPECT_EQ(*std::max_element(sh.page0.begin(), sh.page0.end()), 0);
        for (int x = c.f.left; x <= c.f.right; ++x) {
            // The curve is drawn over the frame and its lowest points lie on the bottom edge, so
            // an edge pixel may have either colour, but never the background.
            const int top = sh.at(x, c.f.top), bottom = sh.at(x, c.f.bottom);
            EXPECT_TRUE(top == c.ink || top == c.first) << x;
            EXPECT_TRUE(bottom == c.ink || bottom == c.first) << x;
        }
        for (int y = c.f.top; y <= c.f.bottom; ++y) {
            EXPECT_EQ(sh.at(c.f.left, y) == c.ink || sh.at(c.f.left, y) == c.first, true) << y;
            EXPECT_EQ(sh.at(c.f.right, y) == c.ink || sh.at(c.f.right, y) == c.first, true) << y;
        }
        // Just outside the frame and in the screen's corners: background.
        for (auto [x, y] : {std::pair{c.f.left - 1, c.f.top + 1},
                            {c.f.right + 1, c.f.bottom - 1},
                            {0, c.height - 1},
                            {W - 1, 0},
                            {W - 1, c.height - 1}})
            EXPECT_EQ(sh.at(x, y), c.bg) << x << "," << y;
        if (c.ink == 1) {
            // The maximum is exactly 1: no colour of the other modes gets onto the two-colour
            // screen, and the picture isn't empty either.
            EXPECT_EQ(*std::max_element(sh.px.begin(), sh.px.end()), 1);
        }
    }
}

TEST(GraphScreen, AStraightLineLiesWhereTheMappingSays) {
    // y = x through eleven points: one curve pixel in every column of the
    // frame, within a pixel of the ideal line, the points' pixels on it.
    Call call;
    for (int i = 0; i <= 10; ++i) {
        call.x.push_back(Real(i) / 10);
        call.y.push_back(Real(i) / 10);
    }
    const Outcome r = run_graph(1, call);
    const Shot& sh = r.shot;
    const Frame& f = VGA_FRAME;
    const Range unit{0, 1};
    // The first and last points fall on corners of the frame, so this also shows that the curve
    // lies over the outline.
    for (std::size_t i = 0; i < call.x.size(); ++i) {
        const int x = graph::map_x(f, unit, call.x[i]), y = graph::map_y(f, unit, call.y[i]);
        EXPECT_EQ(sh.at(x, y), CURVE_1) << i;
    }
    for (int x = f.left; x <= f.right; ++x) {
        std::vector<int> ys;
        for (int y = f.top; y <= f.bottom; ++y)
            if (sh.at(x, y) == CURVE_1) ys.push_back(y);
        // Exactly one, because the line rises 448 rows over 488 columns: being flatter than 45
        // degrees, it never needs two pixels in one column, and a missing one would be a hole.
        ASSERT_EQ(ys.size(), 1u) << x;
        const double ideal =
            f.bottom - double(x - f.left) * (f.bottom - f.top) / (f.right - f.left);
        // A pixel of play, because the points are rounded first and the lines then run between the
        // rounded places.
        EXPECT_LE(std::fabs(ys[0] - ideal), 1.0) << x;
    }
    // The count takes in row 27, where plots of two curves have their legend lines, so a single
    // curve must not draw one.
    int outside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < W; ++x) {
            const bool in = x >= f.left && x <= f.right && y >= f.top && y <= f.bottom;
            outside += !in && sh.at(x, y) == CURVE_1;
        }
    EXPECT_EQ(outside, 0);
}

TEST(GraphScreen, TheStepResponseShowsItsTextsAndNoTopNumber) {
    // h(t) from 0 settling at 1: YMIN 0 at the bottom left, the texts at
    // their places in the grid colour on the background, nothing at the top
    // end of either scale, no zero axis.
    Call call;
    // The abscissa ends at 9.9 and not at 10, and the ordinate a little below 1, so the numbers
    // expected below are computed from the data's own ends.
    for (int i = 0; i < 100; ++i) {
        const Real t = Real(i) * 0.1f;
        call.x.push_back(t);
        call.y.push_back(1 - std::exp(-t));
    }
    call.title = "                       Переходная характеристика";
    const Outcome r = run_graph(1, call);
    const Shot& sh = r.shot;
    struct Expect {
        std::string text;
        int x, y;
    };
    // The title's 23 leading spaces are left out by starting 23 cells further right. The last two
    // are grid numbers: 0.8 of the maximum at row 104 - 5 = 99, and 0.4 of 9.9 = 3.960 at the
    // column 271.
    const Expect texts[] = {
        {"Переходная характеристика", 1 + 23 * 8, 3},
        {"   h(t)", 19, 15},
        {" t", 554, 467},
        {"    0.000", 2, 453},
        {"    0.000", 35, 467},
        {fmt::F(call.y.back() * 0.8, 9, 3), 2, 99},
        {fmt::F(9.9 * 0.4, 9, 3), 271 - 43, 467},
    };
    for (const Expect& e : texts) EXPECT_TRUE(shows_text(sh, e.text, e.x, e.y, GRID, BG)) << e.text;
    // The top of the left scale and the right end of the abscissa: blank.
    for (int y = 8; y < 25; ++y)
        for (int x = 2; x < 19; ++x) EXPECT_EQ(sh.at(x, y), BG) << x << "," << y;
    // The last number, at 466 - 43 = 423, ends at pixel 494 after nine cells, and the label begins
    // at 554; a number for the right end would fall into the gap between them.
    for (int y = 467; y < 480; ++y)
        for (int x = 500; x < 554; ++x) EXPECT_EQ(sh.at(x, y), BG) << x << "," << y;
    // The grid row just above the bottom: dashed 4 on, 4 off from the left.
    for (int x = 77; x < 563; ++x) {
        const int c = sh.at(x, 373);
        // The four upright grid lines cross this row with a dash pattern of their own, and the
        // curve lies over it near the left edge; neither says anything about the row's dashes.
        if (c == CURVE_1 || x == 173 || x == 271 || x == 368 || x == 466) continue;
        EXPECT_EQ(c, (x - 76) % 8 < 4 ? GRID : BG) << x;
    }
}

TEST(GraphScreen, TwoCurvesTheirLegendsAndPatterns) {
    // A ramp on the left scale and a constant (opened about itself, so in
    // the middle) on the right: in colours the second curve and its legend
    // are solid in their colour; in two colours the legend is dashed 0xF0F0
    // and the curve 0x6060.
    Call call;
    call.layout = GraphLayout::TwoCurves;
    call.kind = GraphKind::Frequency;
    call.y2lab = " FI(w)";
    for (int i = 0; i <= 20; ++i) {
        call.x.push_back(Real(i));
        call.y.push_back(i == 10 ? 1.0f : 0.0f);  // along the bottom, a spike in the middle
        call.y2.push_back(-45);
    }
    struct Case {
        int video;
        Frame f;
        int ink, first, second;
        uint16_t legend2, curve2;
    };
    const Case cases[] = {
        {1, VGA_FRAME, GRID, CURVE_1, CURVE_2, 0xFFFF, 0xFFFF},
        {2, EGA_FRAME, GRID, CURVE_1, CURVE_2, 0xFFFF, 0xFFFF},
        {3, CGA_FRAME, 1, 1, 1, 0xF0F0, 0x6060},
    };
    // The highest bit is the first pixel and the pattern repeats after 16. So 0xF0F0 is four on,
    // four off, and 0x6060 lights the pixels 1, 2, 9 and 10 of each sixteen.
    const auto on = [](uint16_t pattern, int phase) { return (pattern >> (15 - phase % 16)) & 1; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video);
        const Outcome r = run_graph(c.video, call);
        const Shot& sh = r.shot;
        const int bg = c.video == 3 ? 0 : BG;
        for (int x = 19; x <= 74; ++x) EXPECT_EQ(sh.at(x, 27), c.first) << x;
        // The legend's pattern starts afresh at its own left end, 566, not at the frame's edge as
        // the curve's does.
        for (int x = 566; x <= 620; ++x)
            EXPECT_EQ(sh.at(x, 27), on(c.legend2, x - 566) ? c.second : bg) << x;
        EXPECT_TRUE(shows_text(sh, " FI(w)", 562, 15, c.ink, bg, c.f));
        EXPECT_TRUE(shows_text(sh, "  -45.450", 562, c.f.bottom - 10, c.ink, bg, c.f));
        // The second curve's row, clear of the grid's columns and of the
        // first curve's spike.
        const int y = graph::map_y(c.f, {-45.45, -44.55}, -45);
        // The middle of the frame lies between the second and third grid rows, so no dashes of the
        // grid mix with the curve's: on the 640 x 480 screen it is row 239, between 194 and 283.
        ASSERT_EQ(y, c.f.bottom - (c.f.bottom - c.f.top + 1) / 2);
        const auto grid = graph::grid_columns(c.f);
        for (int x = c.f.left + 1; x < c.f.right; ++x) {
            if (std::find(grid.begin(), grid.end(), x) != grid.end()) continue;
            // The spike goes from x = 9 over 10 to 11, which is about pixels 296 to 344; the first
            // curve crosses this row there on its way up and down.
            if (x > 290 && x < 350) continue;
            // The phase is counted from the frame's edge through all 20 segments, about 24 pixels
            // each, so a pattern started anew at each point would fail.
            EXPECT_EQ(sh.at(x, y), on(c.curve2, x - c.f.left) ? c.second : bg) << x;
        }
        // The amplitude's scale holds 0 at its bottom: no zero axis.
        EXPECT_TRUE(shows_text(sh, "    0.000", 2, c.f.bottom - 10, c.ink, bg, c.f));
    }
}

TEST(GraphScreen, ZeroAxesAreDrawnInTheGridColourOverTheFirstCurve) {
    // A Nyquist-like triangle round the origin: both axes through 0 in the
    // grid colour, solid, over the curve.
    Call call;
    call.kind = GraphKind::Plane;
    call.x = {-1, 3, 3, -1};
    call.y = {-2, -2, 2, -2};
    call.xlab = "U(w)";
    call.ylab = "  jV(w)";
    const Outcome r = run_graph(1, call);
    const Shot& sh = r.shot;
    const Frame& f = VGA_FRAME;
    // The origin is off the middle across: -1..3 puts zero a quarter of the way, 76 + 488 / 4 =
    // 198, while -2..2 puts it at half the height.
    const int x0 = graph::map_x(f, {-1, 3}, 0), y0 = graph::map_y(f, {-2, 2}, 0);
    EXPECT_EQ(x0, 198);
    EXPECT_EQ(y0, 239);
    for (int x = f.left; x <= f.right; ++x) EXPECT_EQ(sh.at(x, y0), GRID) << x;
    for (int y = f.top; y <= f.bottom; ++y) EXPECT_EQ(sh.at(x0, y), GRID) << y;
    EXPECT_EQ(sh.at(x0, f.bottom), GRID);  // the bottom edge of the curve, under the axis
    // The first side of the triangle runs along the bottom edge, so its colour beside the axis
    // shows the order: frame, then curve, then axis.
    EXPECT_EQ(sh.at(x0 + 5, f.bottom), CURVE_1);
}

TEST(GraphScreen, BadPointsNeverDrawOutsideTheFrame) {
    struct Case {
        const char* what;
        std::vector<Real> x, y, y2;
        int32_t np;
        bool curve;  // some curve pixel is drawn
    };
    const std::vector<Real> ramp{0, 1, 2, 3};
    // The flag is false only where no finite point is left to draw. A curve without width or
    // height is opened about its value and lands in the middle, a lone point still makes a dot,
    // and with one of two curves bad the other must still appear.
    const Case cases[] = {
        {"NaN and infinite points", {0, NaN, 2, INF, 4, 5}, {1, 2, NaN, 4, -INF, 0}, {}, 6, true},
        {"only non-finite points", {NaN, INF, -INF}, {NaN, 1, 2}, {}, 3, false},
        {"a constant curve", ramp, {3, 3, 3, 3}, {}, 4, true},
        {"zero width", {2, 2, 2}, {1, 2, 3}, {}, 3, true},
        {"one point", {2}, {7}, {}, 1, true},
        {"no points", ramp, ramp, {}, 0, false},
        {"a negative count", ramp, ramp, {}, -7, false},
        {"a count past the arrays", ramp, ramp, {}, 1000000, true},
        {"the float range", {-3e38f, 3e38f, 0}, {3e38f, -3e38f, 1e-45f}, {}, 3, true},
        {"two curves, the second all NaN", ramp, ramp, {NaN, NaN, NaN, NaN}, 4, true},
        {"two curves, the first all infinite", ramp, {INF, INF, INF, INF}, {1, 2, 3, 4}, 4, true},
    };
    for (int video = 1; video <= 3; ++video)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in mode " + std::to_string(video));
            Call call;
            call.x = c.x;
            call.y = c.y;
            call.y2 = c.y2;
            call.np = c.np;
            call.kind = GraphKind::Plane;
            // A second ordinate in the case is what makes it a plot of two curves.
            if (!c.y2.empty()) call.layout = GraphLayout::TwoCurves;
            const Outcome r = run_graph(video, call);
            ASSERT_FALSE(r.ended);
            EXPECT_TRUE(r.text_after);
            const Shot& sh = r.shot;
            ASSERT_TRUE(sh.graphics);
            const Frame f = video == 1 ? VGA_FRAME : video == 2 ? EGA_FRAME : CGA_FRAME;
            if (video == 3) {
                EXPECT_EQ(*std::max_element(sh.px.begin(), sh.px.end()), 1);
                continue;  // one colour: the colour pictures tell the curves apart
            }
            int inside = 0, outside = 0;
            for (int y = 0; y < sh.height; ++y)
                for (int x = 0; x < W; ++x) {
                    const int p = sh.at(x, y);
                    const bool in = x >= f.left && x <= f.right && y >= f.top && y <= f.bottom;
                    // The legend lines have the curves' colours but stand outside the frame by
                    // design, so they are left out of the count.
                    const bool legend = y == 27 && (x <= 74 || x >= 566);
                    const bool curve = p == CURVE_1 || p == CURVE_2;
                    inside += in && curve;
                    // Outside the frame only the background and the grid colour of the texts may
                    // appear; any other colour there is a curve that ran over the edge.
                    outside += !in && !legend && p != BG && p != GRID;
                }
            EXPECT_EQ(inside > 0, c.curve);
            EXPECT_EQ(outside, 0);
            // Every number on the scales is a number or asterisks.
            const graph::Plan g = graph::plan(f, graph::points(c.np, c.x, c.y, c.y2, call.layout),
                                              call.layout, call.kind, {});
            for (const graph::Text& t : g.numbers) {
                // Nine characters even for the range of floats, whose ends are far too wide: they
                // turn into asterisks, and no \"nan\" or \"inf\" may get through.
                EXPECT_EQ(t.text.size(), 9u);
                EXPECT_EQ(t.text.find_first_not_of(" -.0123456789*"), std::string::npos) << t.text;
            }
        }
}

TEST(GraphScreen, AnyKeyGoesBack) {
    Call call;
    call.x = {0, 1};
    call.y = {0, 1};
    struct Case {
        const char* keys;
        bool ended, key_left;
    };
    // The second key of a script must be left for whoever reads next, so it shows that exactly one
    // was taken. F1 and a letter go back like Esc; Alt+X alone ends the program, and even then
    // text mode must be back.
    const Case cases[] = {
        {"Esc Space", false, true}, {"\"x\" Esc", false, true}, {"F1 Esc", false, true},
        {"Enter", false, false},    {"Alt+X Esc", false, true},
    };
    for (const Case& c : cases) {
        for (int video = 1; video <= 3; ++video) {
            SCOPED_TRACE(std::string(c.keys) + " in mode " + std::to_string(video));
            const Outcome r = run_graph(video, call, c.keys);
            EXPECT_EQ(r.ended, c.ended);
            EXPECT_TRUE(r.text_after);
            EXPECT_EQ(r.key_left, c.key_left);
        }
    }
}
