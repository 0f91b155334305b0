// The text screen of the virtual display: cells, colours, the text window,
// the cursor and what a poll shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/cp866.hpp"
#include "platform/display.hpp"
#include "platform/fonts.hpp"
#include "platform/headless.hpp"
#include "platform/render.hpp"
#include "sim_driver.hpp"

using namespace dplane::platform;

namespace {

class Text : public ::testing::Test {
  protected:
    HeadlessDriver drv{KeyScript{{ScriptItem::Kind::Key, {key::F1, 0}, 1}}};
    Display d{drv};

    std::string row(int r, int c1 = 1, int c2 = TEXT_COLS) const {
        std::string s;
        for (int c = c1; c <= c2; ++c) s += static_cast<char>(d.cell(r, c).ch);
        return dplane::cp866_to_utf8(s);
    }
};

TEST_F(Text, ColourRules) {
    struct Case {
        int fg, bg;
        uint8_t want_fg, want_bg;
    };
    const Case cases[] = {
        {7, 0, 7, 0},   {15, 7, 15, 7},  {16 + 14, 9, 30, 1},
        {33, 15, 1, 7}, {-1, -1, 31, 7}, {32767, -32768, 31, 0},
    };
    int col = 1;
    for (const Case& c : cases) {
        d.set_text_colour(c.fg);
        d.set_background_colour(c.bg);
        d.set_text_position(1, col);
        d.output_text("x");
        EXPECT_EQ(d.cell(1, col).fg, c.want_fg) << c.fg;
        EXPECT_EQ(d.cell(1, col).bg, c.want_bg) << c.bg;
        ++col;
    }
    // Clearing fills with the background colour (modulo 8).
    d.set_background_colour(11);
    d.clear_screen();
    EXPECT_EQ(d.cell(25, 80), (Cell{' ', 31, 3}));
    EXPECT_EQ(d.text_row(), 1);
}

TEST_F(Text, OutputConvertsAndWraps) {
    d.set_text_position(1, 78);
    d.output_text("Dп²░");  // squared sign and shade in code page 866
    EXPECT_EQ(d.cell(1, 78).ch, 'D');
    EXPECT_EQ(d.cell(1, 79).ch, 0xAF);
    EXPECT_EQ(d.cell(1, 80).ch, 0xFD);
    EXPECT_EQ(d.cell(2, 1).ch, 0xB0);
    EXPECT_EQ(d.text_row(), 2);
    EXPECT_EQ(d.text_col(), 2);
    d.output_cp866(std::string("\x8f\xe0", 2));  // "Пр" as typed
    EXPECT_EQ(row(2, 1, 3), "░Пр");
    d.output_text("\xff\xc3!");  // malformed UTF-8
    EXPECT_EQ(row(2, 4, 6), "?\?!");

    // 24 rows of 80 written as one run fill rows 1..24 without scrolling.
    d.set_text_position(1, 1);
    std::string run;
    for (int r = 1; r <= 24; ++r) run += std::string(79, static_cast<char>('A' + r - 1)) + "│";
    d.output_text(run);
    EXPECT_EQ(row(1), std::string(79, 'A') + "│");
    EXPECT_EQ(row(24), std::string(79, 'X') + "│");
    EXPECT_EQ(d.cell(25, 1).ch, ' ');
}

TEST_F(Text, TextWindowScrollsInside) {
    d.set_background_colour(4);
    d.clear_screen();
    d.set_background_colour(1);
    d.set_text_window(21, 68, 6, 13);  // corners in either order
    for (int i = 1; i <= 17; ++i) {
        std::string line = "line " + std::to_string(i);
        line.resize(56, '.');
        d.output_text(line);
    }
    EXPECT_EQ(row(6, 13, 68).substr(0, 7), "line 2.");
    EXPECT_EQ(row(21, 13, 68).substr(0, 7), "line 17");
    EXPECT_EQ(d.cell(21, 13).bg, 1);
    EXPECT_EQ(d.cell(5, 13), (Cell{' ', 7, 4}));  // outside: untouched
    EXPECT_EQ(d.cell(6, 12), (Cell{' ', 7, 4}));
    EXPECT_EQ(d.cell(6, 69), (Cell{' ', 7, 4}));
    EXPECT_EQ(d.cell(22, 13), (Cell{' ', 7, 4}));
    // One more character scrolls again, and the new row is blank.
    d.output_text("Z");
    EXPECT_EQ(row(21, 13, 15), "Z  ");
    EXPECT_EQ(d.cell(21, 14).bg, 1);
    EXPECT_EQ(row(20, 13, 19), "line 17");
    // Positions are within the window and clamped to it.
    d.set_text_position(1, 1);
    d.output_text("Q");
    EXPECT_EQ(d.cell(6, 13).ch, 'Q');
    d.set_text_position(99, -5);
    EXPECT_EQ(d.text_row(), 16);
    EXPECT_EQ(d.text_col(), 1);
    d.set_text_window(1, 1, 25, 80);
    d.set_text_position(1, 1);
    d.output_text("W");
    EXPECT_EQ(d.cell(1, 1).ch, 'W');
}

TEST_F(Text, CursorAndFrame) {
    d.show_cursor(false);
    d.set_text_position(5, 10);
    Frame f = d.frame();
    ASSERT_NE(f.text, nullptr);
    EXPECT_EQ(f.mode, VideoMode::Text);
    EXPECT_FALSE(f.text->cursor_on);
    EXPECT_EQ(f.text->cursor_row, 5);
    EXPECT_EQ(f.text->cursor_col, 10);
    d.show_cursor(true);
    d.set_text_position(5, 80);
    d.output_text("x");  // the cursor stays on the last column until the next character
    f = d.frame();
    EXPECT_EQ(f.text->cursor_col, 80);
}

TEST_F(Text, PollShowsChangesOnlyAndReturnsAtOnce) {
    KeyEvent ev{5, 5};
    ASSERT_TRUE(d.poll_key(ev));
    EXPECT_EQ(ev, (KeyEvent{key::F1, 0}));
    EXPECT_EQ(drv.shows(), 1);
    EXPECT_TRUE(d.input_closed());
    EXPECT_FALSE(d.poll_key(ev));
    EXPECT_EQ(ev, (KeyEvent{0, 0}));
    EXPECT_EQ(drv.shows(), 1);  // nothing changed
    d.output_text("a");
    EXPECT_FALSE(d.poll_key(ev));
    EXPECT_EQ(drv.shows(), 2);
    EXPECT_EQ(drv.last_frame().text->at(1, 1).ch, 'a');
    // The clock moves on with polls, so blinking and seeds are repeatable.
    const TimeOfDay t1 = d.time_of_day();
    d.poll_key(ev);
    const TimeOfDay t2 = d.time_of_day();
    EXPECT_EQ(t1.hours, 12);
    EXPECT_GT(t2.hundredths + 100 * t2.seconds, t1.hundredths + 100 * t1.seconds);
}

// A driver that counts how the display waits.
struct CountingDriver : Driver {
    int polls = 0, waits = 0, last_timeout = 0;
    void show(const Frame&) override {}
    bool poll(KeyEvent&) override {
        ++polls;
        return false;
    }
    void wait(int ms) override {
        ++waits;
        last_timeout = ms;
    }
    TimeOfDay now() override { return {}; }
};

TEST(Poll, RepeatedEmptyPollsWaitBriefly) {
    CountingDriver drv;
    Display d{drv};
    KeyEvent ev;
    EXPECT_FALSE(d.poll_key(ev));
    EXPECT_EQ(drv.waits, 0);  // a single poll returns at once
    for (int i = 0; i < 10; ++i) d.poll_key(ev);
    EXPECT_EQ(drv.waits, 10);
    EXPECT_GT(drv.last_timeout, 0);
    EXPECT_LE(drv.last_timeout, 20);
    // A computation that writes a progress row between its key checks runs
    // at full speed.
    drv.waits = 0;
    for (int i = 0; i < 10; ++i) {
        d.output_text("row");
        d.poll_key(ev);
    }
    EXPECT_EQ(drv.waits, 0);
    d.poll_key(ev);
    EXPECT_EQ(drv.waits, 1);  // nothing drawn since the last poll: a wait
}

using dplane::testing_sim::SimDriver;
constexpr KeyEvent kEsc{key::ESC, 27};

// Polls back to back are a wait: a few short probes, then one sleep until
// the key however long the user takes.
TEST(Poll, WaitLoopSleepsUntilTheKey) {
    SimDriver drv;
    drv.keys.push_back({3'600'000, kEsc});
    Display d{drv};
    KeyEvent ev;
    int polls = 0;
    while (!d.poll_key(ev)) ASSERT_LT(++polls, 1000);
    EXPECT_EQ(ev, kEsc);
    std::vector<int> expected(Display::POLL_PROBES, Display::POLL_PROBE_MS);
    expected.push_back(-1);
    EXPECT_EQ(drv.waits, expected);
    // The next loop probes afresh: it may be a computation's.
    drv.waits.clear();
    d.poll_key(ev);
    d.poll_key(ev);
    EXPECT_EQ(drv.waits, std::vector<int>{Display::POLL_PROBE_MS});
}

// A computation that polls between its steps never waits: whether it draws
// at each step or works long enough between polls to be told from a wait.
TEST(Poll, PollingComputationIsNotSlowed) {
    struct Case {
        const char* name;
        long long step_ms;  // work between two polls
        bool draws;
    };
    const Case cases[] = {
        {"quick steps that draw", 0, true},
        {"steps that draw nothing", 2, false},
        {"long steps that draw nothing", 500, false},
    };
    for (const Case& c : cases) {
        SimDriver drv;
        Display d{drv};
        KeyEvent ev;
        d.poll_key(ev);  // after a wait loop's probes too
        d.poll_key(ev);
        drv.waits.clear();
        const long long start = drv.now_ms;
        constexpr int kSteps = 200;
        for (int i = 0; i < kSteps; ++i) {
            drv.now_ms += c.step_ms;
            if (c.draws) d.output_text(".");
            EXPECT_FALSE(d.poll_key(ev));
        }
        EXPECT_TRUE(drv.waits.empty()) << c.name;
        EXPECT_EQ(drv.now_ms - start, kSteps * c.step_ms) << c.name;
    }
}

// A screen that blinks from the time of day sets a wake time: the wait
// sleeps exactly the time left to it, and is over once it is reached.
TEST(Poll, WakeTimeEndsTheSleep) {
    SimDriver drv;
    drv.keys.push_back({1000, kEsc});
    Display d{drv};
    KeyEvent ev;
    std::vector<long long> blinks;
    d.wake_after(200);
    while (!d.poll_key(ev)) {
        if (d.wake_pending()) continue;
        blinks.push_back(drv.now_ms);
        d.output_text("_");
        d.wake_after(200);
    }
    EXPECT_EQ(blinks, (std::vector<long long>{200, 400, 600, 800}));
    std::vector<int> expected(Display::POLL_PROBES, Display::POLL_PROBE_MS);
    for (int t : {80, 200, 200, 200, 200}) expected.push_back(t);
    EXPECT_EQ(drv.waits, expected);

    // wait_key sleeps to the wake time, then without a timeout.
    drv.waits.clear();
    drv.keys.push_back({drv.now_ms + 5000, kEsc});
    d.wake_at({12, 0, 1, 50});  // 500 ms on
    EXPECT_FALSE(d.wait_key(ev));
    EXPECT_EQ(ev, (KeyEvent{}));
    EXPECT_TRUE(d.wait_key(ev));
    EXPECT_EQ(ev, kEsc);
    EXPECT_EQ(drv.waits, (std::vector<int>{500, -1}));
}

// Wake times in the past or out of range come at once or wrap round the
// day; none makes a wait hang or spin.
TEST(Poll, OddWakeTimes) {
    struct Case {
        const char* name;
        TimeOfDay at;
        int first_wait;  // 0: none, reached at once
    };
    // The clock stands at 12:00:00.00.
    const Case cases[] = {
        {"now", {12, 0, 0, 0}, 0},
        {"a second ago", {11, 59, 59, 0}, 0},
        {"fields out of range", {11, 59, 60, 150}, 1500},
        {"negative fields", {12, 0, 2, -100}, 1000},
        {"across midnight", {36, 0, 0, 1}, 10},
        {"more than 12 hours on", {0, 0, 0, 10}, 0},
    };
    for (const Case& c : cases) {
        SimDriver drv;
        drv.keys.push_back({10'000'000, kEsc});
        Display d{drv};
        KeyEvent ev;
        d.wake_at(c.at);
        const bool got = d.wait_key(ev);
        EXPECT_FALSE(got) << c.name;
        if (c.first_wait == 0)
            EXPECT_TRUE(drv.waits.empty()) << c.name;
        else
            EXPECT_EQ(drv.waits, std::vector<int>{c.first_wait}) << c.name;
        EXPECT_FALSE(d.wake_pending()) << c.name;
    }
    SimDriver drv;
    Display d{drv};
    for (int ms : {-5, 0, 1, 2'000'000'000}) {
        d.wake_after(ms);
        EXPECT_TRUE(d.wake_pending());
    }
    d.cancel_wake();
    EXPECT_FALSE(d.wake_pending());
}

TEST(TextFont, CodePageGlyphs) {
    const BitmapFont& f = text_font(16);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.height(), 16);
    for (int r = 0; r < 16; ++r) EXPECT_EQ(f.row(0xDB, r), 0xFF);  // full block
    EXPECT_NE(f.row(0xC4, 8) | f.row(0xC4, 7), 0);                 // "─"
    for (int r = 0; r < 16; ++r) EXPECT_EQ(f.row(' ', r), 0);
    int ink = 0;
    for (int r = 0; r < 16; ++r) ink += f.row(0x9F, r) != 0;  // "Я"
    EXPECT_GT(ink, 5);
    // Double and mixed box lines of the message boxes have glyphs of their own.
    for (int h : {16, 14, 8}) {
        const BitmapFont& g = text_font(h);
        EXPECT_EQ(g.height(), h);
        auto same = [&](uint8_t a, uint8_t b) {
            for (int r = 0; r < h; ++r)
                if (g.row(a, r) != g.row(b, r)) return false;
            return true;
        };
        EXPECT_FALSE(same(0xCD, 0xC4)) << h;  // ═ ─
        EXPECT_FALSE(same(0xBA, 0xB3)) << h;  // ║ │
        EXPECT_FALSE(same(0xBC, 0xD9)) << h;  // ╝ ┘
        EXPECT_FALSE(same(0xD4, 0xC0)) << h;  // ╘ └
        EXPECT_FALSE(same(0xB7, 0xBF)) << h;  // ╖ ┐
    }
    EXPECT_TRUE(BitmapFont::load("/nonexistent/font.psf.gz").empty());
    EXPECT_EQ(BitmapFont::load("/etc/hostname").row('A', 3), 0);
}

TEST(Render, TextFramePicture) {
    HeadlessDriver drv;
    Display d{drv};
    d.set_text_colour(14 + 16);
    d.set_background_colour(1);
    d.set_text_position(1, 1);
    d.output_text("█");
    RgbImage img = render(d.frame());
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 400);
    auto at = [&](int x, int y) {
        const uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    EXPECT_EQ(at(3, 8), 0xFFFF55u);   // blinking yellow, visible phase
    EXPECT_EQ(at(12, 8), 0x000000u);  // the next cell: default background
    RenderOptions hidden;
    hidden.blink_visible = false;
    img = render(d.frame(), hidden);
    EXPECT_EQ(at(3, 8), 0x0000AAu);
}

}  // namespace
