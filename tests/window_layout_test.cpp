// Placement of the picture in the window and the blink clock.
#include <gtest/gtest.h>

#include "platform/window/layout.hpp"

namespace {
using namespace dplane::platform::window;

struct PlaceCase {
    const char* what;
    int src_w, src_h, out_w, out_h;
    Rect dest;
    int pre_x, pre_y;
    bool exact;
};

const PlaceCase kPlaces[] = {
    {"VGA at its size", 640, 480, 640, 480, {0, 0, 640, 480}, 1, 1, true},
    {"VGA doubled", 640, 480, 1280, 960, {0, 0, 1280, 960}, 2, 2, true},
    {"text stretched to 4:3", 640, 400, 640, 480, {0, 0, 640, 480}, 1, 1, false},
    {"EGA doubled width", 640, 350, 1280, 960, {0, 0, 1280, 960}, 2, 2, false},
    {"CGA stretched", 640, 200, 1280, 960, {0, 0, 1280, 960}, 2, 4, false},
    {"CGA 320 wide", 320, 200, 1280, 960, {0, 0, 1280, 960}, 4, 4, false},
    // 1920 x 1080: the fill would be 1440 x 1080, the whole multiple
    // 1280 x 960 is close enough to keep VGA pixels exact.
    {"full HD, snapped", 640, 480, 1920, 1080, {320, 60, 1280, 960}, 2, 2, true},
    // 1500 x 1100: fill 1464 x 1098 (a multiple of 4 x 3), the multiple
    // 1280 is under 7/8 of it, so the fill wins.
    {"wide window, filled", 640, 400, 1500, 1100, {18, 1, 1464, 1098}, 2, 2, false},
    {"tall window letterboxed", 640, 480, 640, 1000, {0, 260, 640, 480}, 1, 1, true},
    {"window smaller than the picture", 640, 480, 320, 240, {0, 0, 320, 240}, 1, 1, false},
    {"empty window", 640, 480, 0, 0, {0, 0, 0, 0}, 1, 1, false},
    {"no picture", 0, 0, 640, 480, {0, 0, 0, 0}, 1, 1, false},
};

TEST(WindowLayout, Placement) {
    for (const auto& c : kPlaces) {
        const Placement p = place(c.src_w, c.src_h, c.out_w, c.out_h);
        EXPECT_EQ(p.dest, c.dest) << c.what << ": " << p.dest.x << "," << p.dest.y << " "
                                  << p.dest.w << "x" << p.dest.h;
        EXPECT_EQ(p.pre_x, c.pre_x) << c.what;
        EXPECT_EQ(p.pre_y, c.pre_y) << c.what;
        EXPECT_EQ(p.exact, c.exact) << c.what;
        if (p.dest.w > 0) {
            EXPECT_EQ(p.dest.w * 3, p.dest.h * 4) << c.what << ": not 4:3";
        }
    }
}

TEST(WindowLayout, StartSize) {
    EXPECT_EQ(start_size(1920, 1080), (Size{1280, 960}));
    EXPECT_EQ(start_size(3840, 2160), (Size{2560, 1920}));  // HiDPI: large enough to read
    EXPECT_EQ(start_size(1024, 768), (Size{640, 480}));
    EXPECT_EQ(start_size(640, 480), (Size{576, 432}));  // fits a tiny desktop
    EXPECT_EQ(start_size(0, 0), (Size{320, 240}));
}

TEST(WindowLayout, BlinkRates) {
    // The cursor turns every 8 frames of 70 Hz (about 114 ms), the text
    // every 16 (about 229 ms).
    EXPECT_EQ(blink_phase(0), (BlinkPhase{true, true}));
    EXPECT_EQ(blink_phase(113), (BlinkPhase{true, true}));
    EXPECT_EQ(blink_phase(115), (BlinkPhase{true, false}));
    EXPECT_EQ(blink_phase(229), (BlinkPhase{false, true}));
    EXPECT_EQ(blink_phase(458), (BlinkPhase{true, true}));

    EXPECT_EQ(next_blink_change(0, false, true), 115);
    EXPECT_EQ(next_blink_change(0, true, false), 229);
    EXPECT_EQ(next_blink_change(0, true, true), 115);
    EXPECT_EQ(next_blink_change(229, true, false), 458);
    EXPECT_EQ(next_blink_change(0, false, false), -1);  // nothing blinks: no wake-ups
    // The change is strictly later and the phase really differs there.
    for (int64_t t = 0; t < 2000; t += 7) {
        const int64_t n = next_blink_change(t, false, true);
        ASSERT_GT(n, t);
        EXPECT_NE(blink_phase(n).cursor_on, blink_phase(t).cursor_on) << t;
        EXPECT_EQ(blink_phase(n - 1).cursor_on, blink_phase(t).cursor_on) << t;
    }
}

}  // namespace
