// The mouse in a terminal: the SGR reports through the key decoder (clicks,
// double clicks on the decoder's clock, the wheel, right-button drags) and
// terminal cells back to pixels of the screen shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/term/key_decoder.hpp"
#include "platform/term/picture_encoder.hpp"

using dplane::Mouse;
using dplane::platform::KeyEvent;
using dplane::platform::mouse_event;
using dplane::platform::term::KeyDecoder;
namespace term = dplane::platform::term;

namespace {

// Bytes fed at times (ms), and what came out after each.
struct Feed {
    std::string bytes;
    int64_t at;
};

std::vector<KeyEvent> run(const std::vector<Feed>& feeds) {
    KeyDecoder d;
    std::vector<KeyEvent> out;
    for (const Feed& f : feeds) {
        d.feed(f.bytes, f.at);
        KeyEvent ev;
        while (d.next(ev)) out.push_back(ev);
    }
    d.tick(feeds.empty() ? 1000 : feeds.back().at + 1000);
    KeyEvent ev;
    while (d.next(ev)) out.push_back(ev);
    return out;
}

KeyEvent drag(int x0, int y0, int x, int y) {
    KeyEvent ev = mouse_event(Mouse::Drag, x, y);
    ev.x0 = x0;
    ev.y0 = y0;
    return ev;
}

const std::string PRESS = "\x1b[<0;10;5M", LET_GO = "\x1b[<0;10;5m";

}  // namespace

TEST(TermMouse, SgrReportsAsEvents) {
    struct Case {
        const char* what;
        std::vector<Feed> feeds;
        std::vector<KeyEvent> events;
    };
    const KeyEvent click = mouse_event(Mouse::Click, 10, 5);
    const KeyEvent dbl = mouse_event(Mouse::DoubleClick, 10, 5);
    const Case cases[] = {
        {"a click; the release says nothing", {{PRESS + LET_GO, 0}}, {click}},
        {"two clicks in 400 ms", {{PRESS + LET_GO, 0}, {PRESS + LET_GO, 400}}, {click, dbl}},
        {"two clicks 401 ms apart", {{PRESS, 0}, {PRESS, 401}}, {click, click}},
        {"a third click starts a new pair",
         {{PRESS, 0}, {PRESS, 100}, {PRESS, 200}},
         {click, dbl, click}},
        {"the second click in another cell",
         {{PRESS, 0}, {"\x1b[<0;11;5M", 100}},
         {click, mouse_event(Mouse::Click, 11, 5)}},
        {"with Shift, Alt and Ctrl held", {{"\x1b[<28;10;5M", 0}}, {click}},
        {"the wheel",
         {{"\x1b[<64;3;4M\x1b[<65;3;4M", 0}},
         {mouse_event(Mouse::WheelUp, 3, 4), mouse_event(Mouse::WheelDown, 3, 4)}},
        {"a right-button drag, told when let go",
         {{"\x1b[<2;20;7M", 0}, {"\x1b[<34;25;9M", 50}, {"\x1b[<2;30;12m", 90}},
         {drag(20, 7, 30, 12)}},
        {"a release without its press", {{"\x1b[<2;30;12m", 0}}, {}},
        {"the middle button and moves", {{"\x1b[<1;3;3M\x1b[<35;4;4M\x1b[<32;5;5M", 0}}, {}},
        {"split over reads", {{"\x1b[<0;1", 0}, {"0;5", 5}, {"M", 10}}, {click}},
        {"cell 0 is no cell", {{"\x1b[<0;0;5M\x1b[<0;10;0M", 0}}, {}},
        {"keys around it", {{"a" + PRESS + "b", 0}}, {{30, 'a'}, click, {48, 'b'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<KeyEvent> got = run(c.feeds);
        ASSERT_EQ(got.size(), c.events.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], c.events[i]) << i;
            // No mouse event can pass for a key.
            if (got[i].is_mouse()) {
                EXPECT_TRUE(got[i].scan == 0 && got[i].ascii == 0);
            }
        }
    }
}

TEST(TermMouse, CellsToThePixelsOfTheScreen) {
    struct Case {
        term::Placement p;
        int w, h, row, col;
        bool on;
        int x, y;
    };
    const Case cases[] = {
        // The 80 x 25 text screen at the top left: the middle of the cell's 8 x 16.
        {{1, 1, 25, 80}, 640, 400, 1, 1, true, 4, 8},
        {{1, 1, 25, 80}, 640, 400, 3, 29, true, 228, 40},
        {{1, 1, 25, 80}, 640, 400, 25, 80, true, 636, 392},
        {{1, 1, 25, 80}, 640, 400, 26, 1, false, 0, 0},
        // Centred in a larger terminal.
        {{5, 11, 25, 80}, 640, 400, 5, 11, true, 4, 8},
        {{5, 11, 25, 80}, 640, 400, 4, 11, false, 0, 0},
        {{5, 11, 25, 80}, 640, 400, 5, 10, false, 0, 0},
        // A 640 x 480 plot in block characters: 6 by 19.2 pixels a cell.
        {{1, 1, 25, 80}, 640, 480, 13, 40, true, 316, 240},
        // A pixel picture over 30 x 100 cells.
        {{2, 1, 30, 100}, 640, 350, 2, 1, true, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        int x = -1, y = -1;
        ASSERT_EQ(term::screen_pixel(c.p, c.w, c.h, c.row, c.col, x, y), c.on);
        if (!c.on) continue;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}
