// The mouse on the text screens: a click chooses a menu item or answers a
// question, the wheel scrolls the boundary table and a click picks its row,
// a click moves the coefficient editor to a field; and no wait for a key
// ever takes a mouse event for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dpart/table.hpp"
#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "modelling/editor.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"
#include "ui/menubar.hpp"

using namespace dplane;
using dplane::testing_ui::cells;
using dplane::testing_ui::script_keys;
using dplane::testing_ui::ScriptDriver;

namespace {

// The pixel in the middle of a text cell (8 x 16 on the text screen).
std::string at(int row, int col) {
    return std::to_string((col - 1) * 8 + 4) + " " + std::to_string((row - 1) * 16 + 8);
}

State fresh() {
    State s;
    init_start_values(s);
    set_default_colours(s);
    return s;
}

}  // namespace

TEST(MouseMenuBar, AClickOnAnItemChoosesItAndNothingElseDoes) {
    // Items 5, 4 and 3 wide: 12 in all, so the frame starts at column 33 and
    // the items take columns 34..38, 39..42 and 43..45 of row 3.
    const std::vector<std::string> items{"Один ", "Два ", "Три"};
    const std::vector<int16_t> widths{5, 4, 3};
    const std::vector<std::string> help(3, std::string(79, ' '));
    struct Case {
        std::string events;
        int16_t sel;
    };
    const Case cases[] = {
        {"Click " + at(3, 34), 1},
        {"Click " + at(3, 38), 1},
        {"Click " + at(3, 39), 2},
        {"Click " + at(3, 45), 3},
        {"Right Click " + at(3, 34), 1},  // the highlight goes with it
        {"DoubleClick " + at(3, 40), 2},
        {"Click " + at(3, 33) + " Esc", 4},   // the frame
        {"Click " + at(3, 46) + " Esc", 4},   // the frame's other side
        {"Click " + at(2, 36) + " Esc", 4},   // the row above
        {"Click " + at(10, 36) + " Esc", 4},  // outside the box
        {"WheelUp " + at(3, 36) + " Drag " + at(3, 36) + " " + at(3, 44) + " Esc", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        State s = fresh();
        ScriptDriver drv(script_keys(c.events));
        platform::Display d(drv);
        int16_t sel = 0;
        ui::MENUBAR(d, s.COLORS, sel, 3, 5, items, widths, 3, s.DLGCOL, help, 1, 0);
        EXPECT_EQ(sel, c.sel);
    }
}

TEST(MouseQuestions, AClickOnYOrNAnswersIt) {
    const std::string ask = " Сохранить результаты?(Y/N)";  // "(" at column 24 from column 2
    struct Case {
        std::string events;
        int32_t scan, ascii;
    };
    const Case cases[] = {
        {"Click " + at(10, 25), 21, 'Y'},
        {"Click " + at(10, 27), 49, 'N'},
        {"Click " + at(10, 26) + " x", 45, 'x'},  // the slash: nothing, then a key
        {"Click " + at(11, 25) + " Enter", 28, 13},
        {"DoubleClick " + at(10, 27), 49, 'N'},
        {"WheelDown " + at(10, 25) + " y", 21, 'y'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        ScriptDriver drv(script_keys(c.events));
        platform::Display d(drv);
        ui::write_at(d, 10, 2, ask);
        int32_t scan = 0, ascii = 0;
        ui::wait_yes_no(d, 10, 2, ask, scan, ascii);
        EXPECT_EQ(scan, c.scan);
        EXPECT_EQ(ascii, c.ascii);
    }
}

TEST(MouseKeys, NoWaitForAKeyTakesAMouseEvent) {
    ScriptDriver drv(script_keys("Click 5 5 DoubleClick 5 5 WheelUp 1 1 Drag 1 1 9 9 q"));
    platform::Display d(drv);
    int32_t scan = 0, ascii = 0;
    ui::KEYWAIT(d, scan, ascii);
    EXPECT_EQ(ascii, 'q');
    EXPECT_EQ(drv.keys_taken(), 6u);

    // KEYPOLL hands out no key for one either.
    ScriptDriver drv2(script_keys("Click 5 5 q"));
    platform::Display d2(drv2);
    ui::KEYPOLL(d2, scan, ascii);
    EXPECT_EQ(scan, 0);
    EXPECT_EQ(ascii, 0);
    ui::KEYPOLL(d2, scan, ascii);
    EXPECT_EQ(ascii, 'q');
}

TEST(MouseTable, TheWheelScrollsAndAClickPicksARow) {
    struct Case {
        const char* what;
        int top, row, npts1;
        int rows;        // scrolled by, or
        int screen_row;  // clicked (0: not)
        bool changed;
        int want_top, want_row;
    };
    const Case cases[] = {
        {"down three", 1, 5, 100, 3, 0, true, 4, 5},
        {"up three", 10, 5, 100, -3, 0, true, 7, 5},
        {"up at the top", 2, 5, 100, -3, 0, true, 1, 5},
        {"not above the first", 1, 5, 100, -3, 0, false, 1, 5},
        {"not below the last window", 81, 5, 100, 3, 0, false, 81, 5},
        {"a short table never moves", 1, 3, 10, 3, 0, false, 1, 3},
        {"the cursor held on the table", 78, 20, 100, 3, 0, true, 81, 20},
        {"a click on the first point row", 1, 5, 100, 0, 4, true, 1, 1},
        {"a click on the last point row", 1, 5, 100, 0, 23, true, 1, 20},
        {"a click on the header", 1, 5, 100, 0, 3, false, 1, 5},
        {"a click on the key line", 1, 5, 100, 0, 24, false, 1, 5},
        {"a click past the row after the last point", 1, 2, 3, 0, 8, false, 1, 2},
        {"a click on the row after the last point", 1, 2, 3, 0, 6, true, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableView v;
        v.top = c.top;
        v.row = c.row;
        const bool changed =
            c.screen_row ? tbl_click(v, c.screen_row, c.npts1) : tbl_scroll(v, c.rows, c.npts1);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(v.top, c.want_top);
        EXPECT_EQ(v.row, c.want_row);
        EXPECT_LE(v.cursor(), c.npts1);
    }
}

TEST(MouseEditor, AClickMovesToAnotherCoefficient) {
    // n = 3, m = 0: b0 at row 4, a0..a3 at rows 4..7, values from columns 24
    // and 54.
    State s = fresh();
    Coefs den{}, num{};
    den(3) = 1;
    WorkCopy w = make_work(den, num, 3, 0);
    ScriptDriver drv(script_keys("2 Click " + at(5, 60) + " 7 Click " + at(7, 54) + " 9 Click " +
                                 at(8, 54) + " Click " + at(5, 23) + " Enter"));
    platform::Display d(drv);
    ASSERT_EQ(PLAINED(d, s, den, num, w), EditorExit::Accepted);
    EXPECT_EQ(num(0), 2);  // b0, typed before the first click
    EXPECT_EQ(den(2), 7);  // a1
    // a3, where the clicks beside the fields left it, took the last digit.
    EXPECT_EQ(den(0), 9);
    EXPECT_EQ(cells(drv.screens.back(), 7, 50, 7), "a3=  9.");
}

TEST(MouseScripts, TheMouseWordsAndTheirNumbers) {
    using platform::KeyScript;
    const auto drag = [](int x0, int y0, int x, int y) {
        KeyEvent ev = mouse_event(Mouse::Drag, x, y);
        ev.x0 = x0;
        ev.y0 = y0;
        return ev;
    };
    struct Case {
        const char* text;
        std::vector<KeyEvent> events;  // none: refused
    };
    const Case cases[] = {
        {"Click 10 20", {mouse_event(Mouse::Click, 10, 20)}},
        {"click 0 0 # a comment", {mouse_event(Mouse::Click, 0, 0)}},
        {"DoubleClick 639 479",
         {mouse_event(Mouse::Click, 639, 479), mouse_event(Mouse::DoubleClick, 639, 479)}},
        {"WheelUp 1 2 WheelDown 3 4",
         {mouse_event(Mouse::WheelUp, 1, 2), mouse_event(Mouse::WheelDown, 3, 4)}},
        {"Drag 1 2 3 4", {drag(1, 2, 3, 4)}},
        {"Click 9999 9999", {mouse_event(Mouse::Click, 9999, 9999)}},
        {"Click 10", {}},
        {"Click 10\n20", {}},
        {"Click 10 x", {}},
        {"Click -1 5", {}},
        {"Click 10000 5", {}},
        {"Click 1.5 5", {}},
        {"Drag 1 2 3", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KeyScript out;
        std::string err;
        const bool ok = platform::parse_key_script(c.text, out, err);
        EXPECT_EQ(ok, !c.events.empty()) << err;
        if (!ok) {
            EXPECT_NE(err.find("line "), std::string::npos);
            continue;
        }
        ASSERT_EQ(out.size(), c.events.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].key, c.events[i]);
    }
}
