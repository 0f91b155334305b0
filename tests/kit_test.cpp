#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/cp866.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "sim_driver.hpp"
#include "ui/kit.hpp"
#include "ui/settings.hpp"

using namespace dplane;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class TempDir {
  public:
    // The name is made of the seed and the test's name, so two objects alive at once in one test
    // would share a folder. What an interrupted run left there is removed first.
    TempDir() {
        path_ = fs::temp_directory_path() /
                ("dplane_kit_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The form with an error code does not throw for a file system error, which in a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    void write(const std::string& name, const std::string& text) const {
        // Binary mode keeps "\r\n" as given. The stream is a temporary, closed at the end of the
        // statement, so the file is complete when write returns.
        std::ofstream(path_ / name, std::ios::binary) << text;
    }

  private:
    fs::path path_;
};

State defaults() {
    State s;
    set_default_colours(s);
    return s;
}

// The file's 33 values in order, as the settings screen writes them (25I3).
std::string file_25i3(const int (&v)[33]) {
    std::string out;
    char buf[8];
    for (int i = 0; i < 33; ++i) {
        std::snprintf(buf, sizeof buf, "%3d", v[i]);
        out += buf;
        // Indexes 24 and 32 are the 25th and the 33rd value: the first line holds 25 numbers in 75
        // columns, the second the other 8.
        if (i == 24 || i == 32) out += "\r\n";
    }
    return out;
}

// Neighbouring values differ throughout, so a reader that slips by one position fails the
// comparison.
constexpr int SAMPLE[33] = {1, 2, 3, 4, 5, 6, 7, 8, 9,  10, 11, 12, 13, 14, 15, 0, 1,
                            2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0,  1};

// The file's order is not the order of the slots: values 1 to 9 go to the menu, 10 to 20 to COLORS
// 14 to 24, and 21 to 33 to COLORS 1 to 13. COLORS.c(14) is therefore SAMPLE[9], which is 10, and
// COLORS.c(1) is SAMPLE[20], which is 5. DLGCOL has to equal the menu colours.
void expect_sample(const State& s) {
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(s.MAIN.MENUCOL.c(i), SAMPLE[i - 1]) << "menu " << i;
    for (int i = 14; i <= 24; ++i) EXPECT_EQ(s.COLORS.c(i), SAMPLE[9 + i - 14]) << "screen " << i;
    for (int i = 1; i <= 13; ++i) EXPECT_EQ(s.COLORS.c(i), SAMPLE[20 + i - 1]) << "screen " << i;
    EXPECT_EQ(s.DLGCOL, s.MAIN.MENUCOL);
}

}  // namespace

TEST(Settings, MissingFileGivesDefaults) {
    TempDir d;
    State s;
    // A value that is no default, so the test fails if a missing file merely leaves the state as
    // it was.
    s.COLORS.c(3) = 99;
    EXPECT_FALSE(ui::load_settings(s, d.path()));
    State want = defaults();
    EXPECT_EQ(s.COLORS, want.COLORS);
    EXPECT_EQ(s.MAIN.MENUCOL, want.MAIN.MENUCOL);
    EXPECT_EQ(s.DLGCOL, want.DLGCOL);
}

TEST(Settings, FixedLayoutAndAnySpellingOfTheName) {
    for (const char* name : {"dplane.dat", "DPLANE.DAT", "Dplane.Dat"}) {
        // Made anew for each spelling; the folder of the round before is gone by then, so only one
        // name is there at a time.
        TempDir d;
        d.write(name, file_25i3(SAMPLE));
        State s;
        EXPECT_TRUE(ui::load_settings(s, d.path())) << name;
        expect_sample(s);
    }
}

TEST(Settings, LowerCaseNameWinsAndFoldersAreSkipped) {
    TempDir d;
    // On a file system that tells case apart these are three entries: a folder that must be passed
    // over and two files that compete.
    fs::create_directories(d.path() / "DPLANE.DAT");
    // Picking this file would put 0 in the first menu colour where the sample has 1.
    d.write("Dplane.dat", "0 0 0");
    d.write("dplane.dat", file_25i3(SAMPLE));
    State s;
    EXPECT_TRUE(ui::load_settings(s, d.path()));
    expect_sample(s);
}

TEST(Settings, FreeFormSpacing) {
    std::string text;
    // Multiples of 3, zero included, are followed by a comma and a tab, the others by an empty
    // line and two blanks: "1", "2" and "3," each end differently from a fixed column.
    for (int v : SAMPLE) text += std::to_string(v) + (v % 3 ? "\n\n  " : ",\t");
    State s;
    EXPECT_EQ(ui::read_settings_text(text, s), 33);
    expect_sample(s);
}

// Each case: the file, and the values it should leave at positions 1..33
// of the file (-100 = the default of that position).
TEST(Settings, ShortEmptyGarbledAndOutOfRange) {
    State def = defaults();
    // Takes a position counted from 0 and follows the same three ranges as the file: 8 is the last
    // menu colour, 9 is COLORS.c(14) and 20 is COLORS.c(1).
    auto default_at = [&](int k) -> int {
        if (k < 9) return def.MAIN.MENUCOL.c(k + 1);
        if (k < 20) return def.COLORS.c(k - 9 + 14);
        return def.COLORS.c(k - 20 + 1);
    };
    struct Case {
        const char* name;
        std::string text;
        std::array<int, 33> want;
    };
    auto all_default = [] {
        std::array<int, 33> a;
        a.fill(-100);
        return a;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", "", all_default()});
    cases.push_back({"blank lines", "\r\n\r\n   \n", all_default()});
    {
        auto w = all_default();
        w[0] = 1, w[1] = 2, w[2] = 3;
        cases.push_back({"short", "  1  2  3\r\n", w});
    }
    {
        auto w = all_default();
        // A word that is no whole number still uses up its position, which keeps its default. Here
        // "x" stands at the second and "2.5" at the fourth, so 4 is still the third value and 6
        // the fifth.
        w[0] = 9, w[2] = 4, w[4] = 6, w[5] = 7;
        cases.push_back({"garbled", "9 x 4 2.5 6 7 ~~ \x01\xff 1e3", w});
    }
    {
        auto w = all_default();
        // The limits are those of a 16-bit integer and not those of a colour: -32768 and 32767 are
        // stored, 40000 leaves its default. One plus sign is accepted, "+-3" is not a number.
        w[0] = 16, w[1] = -1, w[2] = 255, w[3] = 32767, w[5] = -32768, w[6] = 31;
        cases.push_back({"out of range", "16 -1 255 32767 40000 -32768 +31 +-3", w});
    }
    {
        auto w = all_default();
        w[0] = 1, w[1] = 2;
        // The three bytes of the mark use up no position, so 1 is still the first value.
        cases.push_back({"UTF-8 mark of an editor", "\xEF\xBB\xBF  1  2\r\n", w});
    }
    {
        auto w = all_default();
        w[0] = 1;
        // The length 5 is given because a plain literal would end at its first zero byte. None of
        // the bytes after the 1 may change a slot.
        cases.push_back({"binary", std::string("1 \0\0\0", 5) + std::string(5000, '\x7f'), w});
    }
    for (const auto& c : cases) {
        State s;
        ui::read_settings_text(c.text, s);
        for (int k = 0; k < 33; ++k) {
            // -100 is only a marker in the table and is swapped for the default of that position
            // before comparing.
            int want = c.want[k] == -100 ? default_at(k) : c.want[k];
            int got = k < 9 ? s.MAIN.MENUCOL.c(k + 1)
                            : (k < 20 ? s.COLORS.c(k - 9 + 14) : s.COLORS.c(k - 20 + 1));
            EXPECT_EQ(got, want) << c.name << " value " << k + 1;
        }
        EXPECT_EQ(s.DLGCOL, s.MAIN.MENUCOL) << c.name;
    }
}

TEST(Settings, ExtraValuesAfterThe33rdAreIgnored) {
    std::string text = file_25i3(SAMPLE) + " 7 7 7 7\r\n";
    State s;
    // The text holds 37 numbers, yet the count returned stops at 33.
    EXPECT_EQ(ui::read_settings_text(text, s), 33);
    expect_sample(s);
}

// --- the screen kit on the headless display ---------------------------------

namespace {

using platform::Cell;
using platform::KeyEvent;
using platform::ScriptItem;

// A key is a pair of scan code and character: {57, 32} is the space bar, and {59, 0} is F1, which
// has no character.
platform::KeyScript keys(std::initializer_list<KeyEvent> ks) {
    platform::KeyScript out;
    for (const auto& k : ks) out.push_back({ScriptItem::Kind::Key, k, 1});
    return out;
}

// A display on the headless driver with the given keys.
struct Screen {
    // The driver must be declared before the display, which is built on it: members are
    // constructed in this order and destroyed in the reverse.
    platform::HeadlessDriver driver;
    platform::Display d{driver};
    explicit Screen(platform::KeyScript script = {}) : driver(std::move(script), ".") {}

    // Fills every cell with something other than what the kit draws.
    void scribble() {
        d.set_background_colour(4);
        d.set_text_colour(14);
        d.clear_screen();
        for (int r = 1; r <= 25; ++r) {
            d.set_text_position(r, 1);
            // Row 25 gets one character less, so that the text does not reach the last cell of the
            // screen, where moving on could scroll everything up. Cell (25, 80) stays blank.
            d.output_text(std::string(r == 25 ? 79 : 80, 'x'));
        }
    }
};

constexpr uint8_t PATTERN = 0xB0;  // the background pattern character

platform::KeyScript script(std::string_view text) {
    platform::KeyScript k;
    std::string err;
    EXPECT_TRUE(platform::parse_key_script(text, k, err)) << err;
    return k;
}

}  // namespace

TEST(Kit, ShadeRowsAndLimits) {
    Screen s;
    s.scribble();
    platform::TextFrame before = s.d.text_screen();
    s.d.set_text_colour(7);
    s.d.set_background_colour(3);
    // A first row below the last one is an empty range, and no cell may change.
    ui::SHADE(s.d, 5, 4, 1, 80);  // R1 > R2
    EXPECT_EQ(s.d.text_screen().cells, before.cells);

    for (int row : {1, 25}) {
        ui::SHADE(s.d, row, row, 1, 80);
        for (int c = 1; c <= 80; ++c)
            EXPECT_EQ(s.d.cell(row, c), (Cell{PATTERN, 7, 3})) << row << "," << c;
    }
    // No scroll after the last cell of the screen was written.
    EXPECT_EQ(s.d.cell(24, 1).ch, 'x');

    // The last argument is a width and not a column: 3 from column 20 covers columns 20 to 22, and
    // 19 and 23 keep their 'x'.
    ui::SHADE(s.d, 10, 12, 20, 3);
    for (int r = 10; r <= 12; ++r) {
        EXPECT_EQ(s.d.cell(r, 19).ch, 'x');
        EXPECT_EQ(s.d.cell(r, 20), (Cell{PATTERN, 7, 3}));
        EXPECT_EQ(s.d.cell(r, 22), (Cell{PATTERN, 7, 3}));
        EXPECT_EQ(s.d.cell(r, 23).ch, 'x');
    }
}

TEST(Kit, WorkboxOnAScreenInAnyState) {
    DLGCOL_t dlg = defaults().DLGCOL;
    Screen s;
    s.scribble();
    // A small window and a visible cursor, as a caller might leave them. The box must still be
    // placed by the whole screen and the clearing must reach all 25 rows.
    s.d.set_text_window(3, 5, 8, 40);
    s.d.show_cursor(true);
    ui::WORKBOX(s.d, dlg);
    const char* lines[3] = {"┌─────────────────┐", "│    Работаю...   │", "└─────────────────┘"};
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            const Cell& cell = s.d.cell(r, c);
            if (r >= 10 && r <= 12 && c >= 32 && c <= 50) {
                // Converted to code page 866, where each character is one byte, so that column c
                // matches byte c - 32. In UTF-8 the frame and the letters take several bytes each.
                std::string want = utf8_to_cp866(lines[r - 10]);
                EXPECT_EQ(cell.ch, static_cast<uint8_t>(want[c - 32])) << r << "," << c;
                EXPECT_EQ(cell.fg, dlg.c(2) + 16);
                EXPECT_EQ(cell.bg, dlg.c(1));
            } else {
                EXPECT_EQ(cell.ch, ' ') << r << "," << c;
                EXPECT_EQ(cell.bg, dlg.c(7)) << r << "," << c;
            }
        }
    EXPECT_GE(s.driver.shows(), 1);  // seen without a key being polled
}

// A headless driver whose input stays open after its keys.
class OpenInput : public platform::HeadlessDriver {
  public:
    using HeadlessDriver::HeadlessDriver;
    // With the plain headless driver a used-up script counts as closed input and a poll would
    // throw. Held open, an empty queue gives (0, 0) instead.
    bool input_closed() const override { return false; }
};

TEST(Kit, KeypollAndKeywait) {
    OpenInput driver(keys({{59, 0}, {39, 59}, {1, 27}}));
    platform::Display d(driver);
    // Starts at -1 because 0 is a real answer, so a call that sets nothing would be noticed.
    int32_t scan = -1, ascii = -1;
    // KEYPOLL hands out the waiting keys in order, then (0, 0) at once.
    ui::KEYPOLL(d, scan, ascii);
    EXPECT_EQ(scan, 59);
    EXPECT_EQ(ascii, 0);
    ui::KEYPOLL(d, scan, ascii);
    EXPECT_EQ(scan, 39);  // a typed ';' is not F1
    EXPECT_EQ(ascii, 59);
    ui::KEYWAIT(d, scan, ascii);
    EXPECT_EQ(scan, 1);
    EXPECT_EQ(ascii, 27);
    for (int i = 0; i < 3; ++i) {
        scan = ascii = -1;
        ui::KEYPOLL(d, scan, ascii);
        EXPECT_EQ(scan, 0);
        EXPECT_EQ(ascii, 0);
    }
}

// KEYWAIT sleeps without a timeout, however often the driver wakes early
// (a resize, a signal); a wake time set by the screen is slept to, then it
// sleeps on without one.
TEST(Kit, KeywaitSleepsWithoutATimeout) {
    struct Case {
        const char* name;
        int spurious;  // early returns of the driver's wait
        int wake_ms;   // the screen's wake time from now, -1: none
        std::vector<int> waits;
    };
    const Case cases[] = {
        {"idle for an hour", 0, -1, {-1}},
        {"woken early three times", 3, -1, {-1, -1, -1, -1}},
        {"a wake time", 0, 300, {300, -1}},
    };
    for (const Case& c : cases) {
        testing_sim::SimDriver drv;
        // The key comes after 3,600,000 ms, one hour, on the driver's simulated clock.
        drv.keys.push_back({3'600'000, {1, 27}});
        drv.spurious = c.spurious;
        platform::Display d(drv);
        if (c.wake_ms >= 0) d.wake_after(c.wake_ms);
        int32_t scan = 0, ascii = 0;
        ui::KEYWAIT(d, scan, ascii);
        EXPECT_EQ(scan, 1) << c.name;
        EXPECT_EQ(ascii, 27) << c.name;
        // The recorded list holds the timeout of each wait, -1 for none. Three early returns give
        // four waits, the fourth bringing the key; a wake time of 300 ms gives one wait of 300 and
        // then one without limit.
        EXPECT_EQ(drv.waits, c.waits) << c.name;
        EXPECT_EQ(drv.shows, 1) << c.name;  // the screen is shown before the sleep
    }
}

// No key can come any more: a poll or a wait ends the program as QUIT(0).
TEST(Kit, KeysRunOut) {
    for (bool wait : {false, true}) {
        Screen s(keys({{57, 32}}));
        int32_t scan = 0, ascii = 0;
        ui::KEYPOLL(s.d, scan, ascii);
        EXPECT_EQ(scan, 57);
        // The screen is filled and the cursor hidden after the only key is used up, so that the
        // checks below can see both being put right before the exception leaves.
        s.scribble();
        s.d.show_cursor(false);
        if (wait) {
            EXPECT_THROW(ui::KEYWAIT(s.d, scan, ascii), ui::ProgramEnd);
        } else {
            EXPECT_THROW(ui::KEYPOLL(s.d, scan, ascii), ui::ProgramEnd);
        }
        EXPECT_TRUE(s.d.cursor_shown());
        EXPECT_EQ(s.d.cell(1, 1), (Cell{' ', 7, 0}));
        EXPECT_EQ(s.d.cell(25, 80), (Cell{' ', 7, 0}));
    }
}

TEST(Kit, QuitWithFlagOneRestoresTheTextMode) {
    Screen s;
    ASSERT_TRUE(s.d.set_video_mode(platform::VideoMode::VGA));
    try {
        ui::QUIT(s.d, 1);
        // QUIT has to leave by the exception, so reaching this line is an error. Its argument 1
        // does not become the exit status, which is 0.
        FAIL() << "QUIT returned";
    } catch (const ui::ProgramEnd& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(s.d.video_mode(), platform::VideoMode::Text);
    EXPECT_EQ(s.d.text_colour(), 7);
    EXPECT_EQ(s.d.background_colour(), 0);
    EXPECT_TRUE(s.d.cursor_shown());
    // The driver's last frame is checked as well as the display's own state, so the return to text
    // mode must really have been sent out.
    EXPECT_EQ(s.driver.last_frame().mode, platform::VideoMode::Text);
}

TEST(Kit, AltXEndsTheProgram) {
    Screen s;
    // Scan code 45 is the X key. Only together with character 0 does it mean Alt+X; the next line
    // has the 0 but another key.
    EXPECT_NO_THROW(ui::quit_on_alt_x(s.d, 45, 120));  // a typed 'x' with that scan code
    EXPECT_NO_THROW(ui::quit_on_alt_x(s.d, 16, 0));
    EXPECT_THROW(ui::quit_on_alt_x(s.d, 45, 0), ui::ProgramEnd);
}

// The screens' wait: every key but Alt+X comes back as it was pressed (a
// typed x with Alt's scan code too); Alt+X ends the program, restoring the
// text mode when asked.
TEST(Kit, NextKeyEndsTheProgramOnAltXOnly) {
    Screen s(script("x F1 Esc Alt+X"));
    EXPECT_EQ(ui::next_key(s.d), (KeyEvent{45, 'x'}));
    EXPECT_EQ(ui::next_key(s.d), (KeyEvent{59, 0}));
    EXPECT_EQ(ui::next_key(s.d), (KeyEvent{1, 27}));
    EXPECT_THROW(ui::next_key(s.d), ui::ProgramEnd);
    for (const int flag : {0, 1}) {
        Screen g(script("Alt+X"));
        ASSERT_TRUE(g.d.set_video_mode(platform::VideoMode::VGA));
        EXPECT_THROW(ui::next_key(g.d, flag), ui::ProgramEnd);
        EXPECT_EQ(g.d.video_mode() == platform::VideoMode::Text, flag == 1) << flag;
    }
}

TEST(Kit, BoxLines) {
    auto rows = ui::box_lines(10, {"ab", "Длинный текст"}, "Имя");
    ASSERT_EQ(rows.size(), 4u);
    // A width of 10 leaves 8 inside the frame. The title of 3 leaves 5 dashes, 2 before it and 3
    // after; a short line is padded to 8 and a long one cut there.
    EXPECT_EQ(rows[0], "┌──Имя───╖");
    EXPECT_EQ(rows[1], "│ab      ║");
    EXPECT_EQ(rows[2], "│Длинный ║");
    EXPECT_EQ(rows[3], "╘════════╝");
    // Counted in characters, since size() would give the bytes of the UTF-8 text.
    for (const auto& r : rows) EXPECT_EQ(utf8_length(r), 10);
}

// A box of h rows and w columns at (r, c): its shadow right and below, and
// after the key the pattern over rows r..r+h, columns c..c+w.
TEST(Kit, MessageBoxShadowAndRepaint) {
    DLGCOL_t dlg = defaults().DLGCOL;
    struct Case {
        // With two lines of text each box is 4 rows high. The first has room on both sides, the
        // second ends at row 25 and column 80 so that no shadow fits, and the third leaves room
        // only below.
        int row, col, w;
    } cases[] = {{5, 10, 12}, {22, 70, 11}, {1, 1, 80}};
    for (const auto& c : cases) {
        Screen s(keys({{57, 32}}));
        s.scribble();
        ui::MessageBox box{c.row, c.col, ui::box_lines(c.w, {"Ошибка", "!"})};
        const int h = box.height(), w = box.width();
        ASSERT_EQ(w, c.w);

        // draw_box is given no colours, so they are set on the display before the call.
        s.d.set_text_colour(dlg.c(2));
        s.d.set_background_colour(dlg.c(1));
        ui::draw_box(s.d, box);
        ui::draw_shadow(s.d, dlg, box);
        const Cell shadow{PATTERN, static_cast<uint8_t>(dlg.c(8)),
                          static_cast<uint8_t>(dlg.c(9) % 8)};
        // The right shadow starts one row below the top: for the first box it is column 22, rows 6
        // to 8.
        for (int r = c.row + 1; r <= c.row + h - 1 && c.col + w <= 80; ++r)
            EXPECT_EQ(s.d.cell(r, c.col + w), shadow) << r;
        // The lower shadow starts one column in and includes the corner: row 9, columns 11 to 22
        // for the first box.
        for (int col = c.col + 1; col <= std::min(80, c.col + w) && c.row + h <= 25; ++col)
            EXPECT_EQ(s.d.cell(c.row + h, col), shadow) << col;
        // The corners next to the shadow stay as they were.
        if (c.row + h <= 25) {
            EXPECT_EQ(s.d.cell(c.row + h, c.col).ch, 'x');
        }
        if (c.col + w <= 80) {
            EXPECT_EQ(s.d.cell(c.row, c.col + w).ch, 'x');
        }
        // Nothing wrapped onto the next row or scrolled.
        if (c.col + w > 80 && c.row + h < 25) {
            // Only the box of full width gets here. Its lower shadow ends at column 80 of row 5,
            // and a wrap would show at the start of row 6.
            EXPECT_EQ(s.d.cell(c.row + h + 1, 1).ch, 'x');
        }

        KeyEvent k = ui::show_message(s.d, dlg, box, dlg.c(2), dlg.c(1));
        EXPECT_EQ(k, (KeyEvent{57, 32}));
        const Cell pattern{PATTERN, static_cast<uint8_t>(dlg.c(8)), static_cast<uint8_t>(dlg.c(7))};
        // The repaint covers the box and its shadow as one rectangle, so the two corners that
        // still held 'x' are now pattern too.
        for (int r = c.row; r <= std::min(25, c.row + h); ++r)
            for (int col = c.col; col <= std::min(80, c.col + w); ++col)
                EXPECT_EQ(s.d.cell(r, col), pattern) << r << "," << col;
        if (c.col > 1) {
            EXPECT_EQ(s.d.cell(c.row, c.col - 1).ch, 'x');
        }
    }
}

// The edges of the sunken frame and which colour wins where they meet.
TEST(Kit, Frame3dEdgesAndCorners) {
    Screen s;
    ASSERT_TRUE(s.d.set_video_mode(platform::VideoMode::VGA));
    s.d.set_line_style(0x00FF);  // FRAME3D draws solid whatever was set
    // The frame lies outside these corners, in rings 1 to 3 pixels away. The outermost is 8 all
    // round; the next is 8 at the left and top and 15 at the right and bottom; the innermost is 0
    // and 7 in the same way. Where the two colours of a ring meet, right and bottom win: (98, 122)
    // and (202, 48) are both 15.
    const int x1 = 100, y1 = 50, x2 = 200, y2 = 120;
    ui::FRAME3D(s.d, x1, y1, x2, y2);
    struct Case {
        int x, y, colour;
    } cases[] = {
        {x1 - 3, y1 - 3, 8},  {x2 + 3, y2 + 3, 8},  {x1 - 3, 90, 8},     {150, y2 + 3, 8},
        {x1 - 2, 90, 8},      {150, y1 - 2, 8},     {x1 - 1, 90, 0},     {150, y1 - 1, 0},
        {x2 + 2, 90, 15},     {150, y2 + 2, 15},    {x2 + 1, 90, 7},     {150, y2 + 1, 7},
        {x1 - 2, y2 + 2, 15}, {x2 + 2, y1 - 2, 15}, {x1 - 1, y2 + 1, 7}, {x2 + 1, y1 - 1, 7},
        {x1 - 2, y1 - 2, 8},  {x1 - 1, y1 - 1, 0},  {x1, y1, 0},         {x1 - 4, y1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(s.d.get_pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}
