#include "ui/menubar.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen_script.hpp"
#include "ui/helpview.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using namespace dplane::ui;
using namespace dplane::testing_ui;

namespace {

// Slots count from 1, hence v[i - 1]. The tests tell parts of the screen apart by these numbers:
// 15 on 5 for plain items, 0 on 7 for the highlight, 7 on 6 for the shadow, 7 on 3 for the pattern
// left by the error box.
DLGCOL_t menu_colours() {
    DLGCOL_t c;
    const int v[9] = {5, 15, 7, 0, 0, 7, 3, 7, 6};
    for (int i = 1; i <= 9; ++i) c.c(i) = static_cast<Colour>(v[i - 1]);
    return c;
}

// A bar and the keys the user presses; the screens at each key are kept.
struct Bar {
    std::vector<std::string> items, help;
    std::vector<int16_t> widths;
    int16_t ilen = 16, row = 3, showhelp = 1;
    int32_t topic = 1;

    // Help texts are numbered from 1, " help 1" for the first item, so row 25 tells which item is
    // current.
    static Bar of(std::vector<std::string> items, std::vector<int16_t> widths) {
        Bar b;
        b.items = std::move(items);
        b.widths = std::move(widths);
        for (std::size_t i = 0; i < b.items.size(); ++i)
            b.help.push_back(" help " + std::to_string(i + 1));
        return b;
    }
};

struct Session {
    ScriptDriver driver;
    platform::Display d{driver};
    // No choice gives -99, so a call that leaves the result alone can be told from one that sets
    // it.
    int16_t sel = -99;
    explicit Session(const std::string& keys) : driver(script_keys(keys)) {
        // Set before clearing, so cells the bar never touches have background 0, which the shadow
        // checks rely on.
        d.set_background_colour(0);
        d.clear_screen();
    }
    void go(const Bar& b) {
        COLORS_t colors;
        for (int i = 1; i <= 24; ++i) colors.c(i) = 1;
        MENUBAR(d, colors, sel, static_cast<int16_t>(b.items.size()), b.ilen, b.items, b.widths,
                b.row, menu_colours(), b.help, b.showhelp, b.topic);
    }
    // The bounds-checked at throws if the script ended before key i was read.
    const platform::TextFrame& at_key(std::size_t i) const { return driver.screens.at(i); }
};

// Texts are padded to the default length of 16; the widths, which add up to 52, say how much of
// each is shown. "Ввод W(s) " takes 10 columns, its closing blank included.
Bar five() {
    return Bar::of({"Ввод W(s)       ", "Ред.коэф.       ", "Сохр.исх.дан.   ", "D-разбиение     ",
                    "Выход           "},
                   {10, 10, 14, 12, 6});
}

// The expected columns equal (78 - L) / 2 without the remainder, but at least 1: 52 gives 13,
// while 78 would give 0 and is held at 1.
TEST(MenuBar, FrameColumnForTheItemWidths) {
    const struct {
        int L, c0;
    } cases[] = {{78, 1}, {77, 1}, {76, 1}, {75, 1}, {74, 2}, {52, 13}, {6, 36}, {0, 39}};
    for (const auto& c : cases) EXPECT_EQ(menubar_c0(c.L), c.c0) << c.L;
}

TEST(MenuBar, LayoutShadowHighlightAndHelpLine) {
    for (int L : {52, 76, 78}) {
        Bar b = five();
        b.ilen = 40;
        // The last item takes up the difference, so the widths add up to L: for 78 it is 6 + 26 =
        // 32 columns, which its 40-character text covers.
        b.widths.back() = static_cast<int16_t>(6 + L - 52);
        b.items.back() = "Выход" + std::string(35, ' ');
        Session r("Enter");
        r.go(b);
        ASSERT_EQ(r.driver.screens.size(), 1u);
        const auto& t = r.at_key(0);
        const int c0 = menubar_c0(L);
        std::string rule, dbl;
        for (int i = 0; i < L; ++i) rule += "─", dbl += "═";
        EXPECT_EQ(cells(t, 2, c0, L + 2), "┌" + rule + "╖") << L;
        EXPECT_EQ(cells(t, 4, c0, L + 2), "╘" + dbl + "╝") << L;
        const std::string items = "Ввод W(s) Ред.коэф. Сохр.исх.дан. D-разбиение Выход " +
                                  std::string(static_cast<std::size_t>(L - 52), ' ');
        EXPECT_EQ(cells(t, 3, c0, L + 2), "│" + items + "║") << L;
        // The first item highlighted, the others in menu colours.
        EXPECT_EQ(t.at(3, c0 + 1).fg, 0);
        EXPECT_EQ(t.at(3, c0 + 1).bg, 7);
        EXPECT_EQ(t.at(3, c0 + 10).bg, 7);
        EXPECT_EQ(t.at(3, c0 + 11).bg, 5);
        EXPECT_EQ(t.at(3, c0 + 11).fg, 15);
        // The shadow: one column right of rows 3 and 4, and row 5 below.
        if (c0 + L + 2 <= 80) {
            EXPECT_EQ(cells(t, 3, c0 + L + 2, 1), "░") << L;
            EXPECT_EQ(t.at(4, c0 + L + 2).bg, 6);
            EXPECT_EQ(t.at(2, c0 + L + 2).bg, 0);
        }
        EXPECT_EQ(
            cells(t, 5, c0 + 1, L + 2), std::string() +
                                            [&] {
                                                std::string s;
                                                // The expected shadow is cut at column 80: 79 blocks
                                                // for L = 78, and the full L + 2 for the other two.
                                                for (int i = 0; i < L + 2 && c0 + 1 + i <= 80; ++i)
                                                    s += "░";
                                                return s;
                                            }())
            << L;
        EXPECT_EQ(t.at(5, c0).ch, ' ');
        EXPECT_EQ(t.at(5, c0 + 1).fg, 7);
        EXPECT_EQ(t.at(5, c0 + 1).bg, 6);
        // A frame up to column 80 keeps its corner; the shadow stays on row 5.
        EXPECT_EQ(cells(t, 4, c0 + L + 1, 1), "╝") << L;
        // A shadow that ran past column 80 and wrapped would show up here.
        EXPECT_EQ(t.at(6, 1).ch, ' ') << L;
        // The help line and the F1 hint in the help-line colours.
        EXPECT_EQ(cells(t, 25, 1, 80), " help 1" + std::string(73, ' '));
        EXPECT_EQ(t.at(25, 79).bg, 7);
        EXPECT_EQ(t.at(25, 80).bg, 0);  // 79 characters
        EXPECT_EQ(cells(t, 24, 35, 11), "F1 - помощь");
        EXPECT_EQ(t.at(24, 35).fg, 0);
        EXPECT_EQ(r.sel, 1);
        EXPECT_FALSE(t.cursor_on);
    }
}

TEST(MenuBar, KeysMoveWrapAndChoose) {
    const struct {
        const char* keys;
        int sel;
    } cases[] = {
        {"Enter", 1},
        {"Right Enter", 2},
        {"Left Enter", 5},                           // from the first to the last
        {"Right Right Right Right Right Enter", 1},  // from the last to the first
        {"Right Esc", 6},                            // N+1
        {"Right F1", 7},                             // N+2 (no help file here: the box)
        {"\"x\" Up Down F2 \";\" Space Enter", 1},   // other keys do nothing
    };
    for (const auto& c : cases) {
        Session r(std::string(c.keys) + " Space");  // a key for a possible error box
        Bar b = five();
        b.topic = 0;
        r.go(b);
        EXPECT_EQ(r.sel, c.sel) << c.keys;
    }
}

TEST(MenuBar, HighlightFollowsAndHelpLineChanges) {
    Session r("Right Left Left Enter");
    r.go(five());
    const int c0 = menubar_c0(52);
    // After Right: item 2 highlighted, item 1 in menu colours again.
    const auto& t = r.at_key(1);
    // Item 1 covers c0 + 1 to c0 + 10, so item 2 starts at c0 + 11.
    EXPECT_EQ(t.at(3, c0 + 1).bg, 5);
    EXPECT_EQ(t.at(3, c0 + 11).bg, 7);
    EXPECT_EQ(cells(t, 25, 1, 7), " help 2");
    // After Left, Left: the last item.
    const auto& u = r.at_key(3);
    // The four items before the last take 10 + 10 + 14 + 12 = 46 columns, so it starts at c0 + 47
    // and c0 + 46 is the end of item 4.
    EXPECT_EQ(u.at(3, c0 + 47).bg, 7);
    EXPECT_EQ(u.at(3, c0 + 46).bg, 5);
    EXPECT_EQ(cells(u, 25, 1, 7), " help 5");
    EXPECT_EQ(r.sel, 5);
}

TEST(MenuBar, IgnoredKeysDrawNothing) {
    Session r("\"q\" F5 Down Enter");
    r.go(five());
    ASSERT_EQ(r.driver.screens.size(), 4u);
    // Whole frames are compared, so a change of colour alone would fail too.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(r.at_key(i).cells, r.at_key(0).cells) << i;
}

TEST(MenuBar, SingleItemStaysHighlighted) {
    Session r("Left Right Enter");
    r.go(Bar::of({"Выход "}, {6}));
    // With one item both arrows wrap onto the item itself; the third screen is the one after both.
    EXPECT_EQ(r.at_key(2).at(3, menubar_c0(6) + 1).bg, 7);
    EXPECT_EQ(r.sel, 1);
}

TEST(MenuBar, NoHelpLineLeavesRowsTwentyFourAndFive) {
    Session r("Right Enter");
    r.d.set_background_colour(2);
    // Text placed before the call must still be there after a move, when the help line would have
    // been rewritten.
    r.d.set_text_position(25, 1);
    r.d.output_text("caller's line");
    Bar b = five();
    b.showhelp = 0;
    r.go(b);
    EXPECT_EQ(cells(r.at_key(1), 25, 1, 13), "caller's line");
    EXPECT_EQ(cells(r.at_key(1), 24, 35, 11), std::string(11, ' '));
    EXPECT_EQ(r.sel, 2);
}

// The widths add up to 4 * 16 + 15 = 79, one over the limit. The refusal comes before any key is
// read.
TEST(MenuBar, TooLongDrawsNothingAndLeavesSel) {
    Bar b = Bar::of({std::string(16, 'a'), std::string(16, 'b'), std::string(16, 'c'),
                     std::string(16, 'd'), std::string(16, 'e')},
                    {16, 16, 16, 16, 15});
    Session r("Enter");
    ::testing::internal::CaptureStderr();
    r.go(b);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("Ошибка: длина меню больше 78 символов\n"));
    EXPECT_EQ(r.sel, -99);
    EXPECT_EQ(r.driver.keys_taken(), 0u);
    EXPECT_EQ(r.d.cell(3, 1).ch, ' ');
}

TEST(MenuBar, HelpWithTopicZeroReturnsAtOnce) {
    Session r("F1 Enter");
    Bar b = five();
    b.topic = 0;
    r.go(b);
    EXPECT_EQ(r.sel, 7);
    EXPECT_EQ(r.driver.keys_taken(), 1u);  // no help screen, no box waited
}

TEST(MenuBar, MissingHelpFileShowsTheErrorBox) {
    // Made before the call, so that the search for the help file starts in an empty directory.
    InTempDir dir;  // no dplane.hlp here, and none beside the test
    Session r("F1 Space");
    r.go(five());
    EXPECT_EQ(r.sel, 7);
    ASSERT_EQ(r.driver.screens.size(), 2u);
    const auto& t = r.at_key(1);
    EXPECT_EQ(cells(t, 18, 18, 45), "┌───────────────── Ошибка! ─────────────────╖");
    EXPECT_EQ(cells(t, 19, 18, 45), "│ Отсутствует или испорчен файл dplane.hlp! ║");
    EXPECT_EQ(cells(t, 20, 18, 45), "│          Нажмите любую клавишу...         ║");
    EXPECT_EQ(cells(t, 21, 18, 45), "╘═══════════════════════════════════════════╝");
    EXPECT_EQ(t.at(19, 18).bg, 5);
    EXPECT_EQ(t.at(19, 18).fg, 15);
    // The box covers columns 18 to 62 and rows 18 to 21. Its shadow is column 63 from row 19 down,
    // and row 22 from column 19.
    for (int row : {19, 20, 21}) EXPECT_EQ(t.at(row, 63).bg, 6) << row;
    EXPECT_EQ(t.at(18, 63).bg, 0);
    EXPECT_EQ(cells(t, 22, 19, 45), [] {
        std::string s;
        for (int i = 0; i < 45; ++i) s += "░";
        return s;
    }());
    EXPECT_EQ(t.at(22, 18).ch, ' ');
    // After the key the pattern covers the box and its shadow.
    for (int row = 18; row <= 22; ++row)
        for (int col = 18; col <= 63; ++col) {
            ASSERT_EQ(cells(r.d.text_screen(), row, col, 1), "░") << row << "," << col;
            ASSERT_EQ(r.d.cell(row, col).bg, 3);
            ASSERT_EQ(r.d.cell(row, col).fg, 7);
        }
}

TEST(MenuBar, HelpScreenThenReturn) {
    InTempDir dir;
    // Two records of equal length, one letter each: topic 2 must show the second, so a wrong
    // offset would bring up the letter a.
    InTempDir::write("dplane.hlp", std::string(HELP_RECORD, 'a') + std::string(HELP_RECORD, 'b'));
    Session r("F1 Space");
    Bar b = five();
    b.topic = 2;
    r.go(b);
    EXPECT_EQ(r.sel, 7);
    EXPECT_EQ(cells(r.at_key(1), 2, 1, 3), "bbb");
    EXPECT_EQ(r.d.cell(3, 1).bg, 0);  // cleared; the caller redraws
}

TEST(MenuBar, AltXEndsTheProgram) {
    Session r("Right Alt+X");
    // The exception leaves through the menu bar, which must show the cursor again and clear its
    // drawing. Column 20 lies inside the first item, so a blank there means the bar is gone.
    EXPECT_THROW(r.go(five()), ProgramEnd);
    EXPECT_TRUE(r.d.cursor_shown());
    EXPECT_EQ(r.d.cell(3, 20).ch, ' ');
}

}  // namespace

// The loop of a mode's menu: each choice runs its item's action on a cleared
// screen or over the menu, F1 and the extra key come back to the menu, an
// item without an action or Esc leaves; the table is asked for every time.
TEST(MenuLoop, ActionsScreensAndLeaving) {
    struct Case {
        const char* keys;
        const char* done;  // the actions run, in order: a b x
        int tables;        // menus shown
    } cases[] = {
        {"Esc", "", 1},
        {"Right Right Enter", "", 1},        // the item without an action
        {"Enter Right Enter Esc", "ab", 3},  // a on a cleared screen, b over the menu
        {"F1 F8 Enter Esc", "xa", 4},        // F1 (topic 0) and F8 both show it again
        {"Left Enter Esc", "", 1},           // Left from the first item is "leave"
        {"Enter Enter Enter Right Right Enter", "aaa", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ScriptDriver driver(script_keys(c.keys));
        platform::Display d{driver};
        COLORS_t colors;
        std::string done;
        int tables = 0;
        std::vector<bool> cleared;
        // Whether the menu's title row was still on the screen.
        auto title_shown = [&] { return d.cell(1, 2).ch == 'T'; };
        menu_loop(d, colors, menu_colours(), [&] {
            ++tables;
            MenuTable t{" Title", 0};
            t.items = {
                {"a ", " help a", [&] { done += 'a', cleared.push_back(!title_shown()); }},
                {"b ", " help b", [&] { done += 'b', cleared.push_back(!title_shown()); }, true},
                {"leave ", " help leave"}};
            t.extra_key = platform::key::F8;
            t.extra = {"", "", [&] { done += 'x', cleared.push_back(!title_shown()); }, true};
            return t;
        });
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(tables, c.tables);
        for (std::size_t i = 0; i < done.size(); ++i) EXPECT_EQ(cleared[i], done[i] == 'a') << i;
    }
}
