/*
 * Checks the help system from its source text to the screen. The first tests compile the source
 * into fixed-size code page 866 records, compare them with the built file, and read records back
 * by topic number, from disk or from a stream. The fixture's tests then put small made-up help
 * files in a temporary folder and let HELPVIEW show them to a scripted keyboard, whose driver
 * keeps the screens that are compared. The last test covers the notice shown in place of a topic
 * when there is no help file.
 */
#include "ui/helpview.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "screen_script.hpp"
#include "ui/helpsrc.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using namespace dplane::ui;
using namespace dplane::testing_ui;
namespace fs = std::filesystem;

namespace {

// The two ends of one build step: the text that compile_help takes and the binary file the build
// made. The first test requires them to agree, so an edit to the text needs the help target built
// again before this passes.
const fs::path SOURCE = fs::path(DPLANE_TEST_DATA) / ".." / ".." / "ui" / "help" / "dplane_hlp.txt";
const fs::path BUILT = fs::path(DPLANE_BINARY_DIR) / "app" / "dplane.hlp";

// Records of distinct text: record k is made of the letter 'A' + k - 1.
std::string records(int whole, int extra_bytes = 0) {
    std::string out;
    for (int k = 1; k <= whole; ++k)
        out += std::string(HELP_RECORD, static_cast<char>('A' + k - 1));
    // The tail is shorter than a record unless the caller asks for more: records(2, 100) is a
    // record of A, a record of B and 100 bytes of z, so topic 3 begins in the file but cannot be
    // read whole.
    out += std::string(static_cast<std::size_t>(extra_bytes), 'z');
    return out;
}

// Compares three forms of the same help. Built file against a fresh compile catches a stale file;
// built file against the source lines, decoded here without compile_help, catches a compiler fault
// that would be the same in both.
TEST(HelpFile, BuiltFileHoldsEveryScreenOfTheSource) {
    ASSERT_TRUE(fs::exists(BUILT)) << BUILT << " is built by the target dplane_help";
    const std::string built = InTempDir::read(BUILT);
    ASSERT_EQ(built.size(), 13u * HELP_RECORD);

    std::vector<std::string> recs;
    std::string error;
    ASSERT_TRUE(compile_help(InTempDir::read(SOURCE), recs, error)) << error;
    ASSERT_EQ(recs.size(), 13u);
    // The records decode line by line to the source's screens.
    std::vector<std::string> src_lines;
    {
        // Only a newline completes a line here, so the source's last line has to end in one to be
        // counted.
        std::string text = InTempDir::read(SOURCE), line;
        for (char c : text) {
            if (c == '\n') {
                src_lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
    }
    // Moves forward only, which relies on the marks standing in rising order from 1; compile_help
    // has already accepted the source at this point.
    std::size_t at = 0;
    for (int k = 1; k <= 13; ++k) {
        while (src_lines[at] != "@ " + std::to_string(k)) ++at;
        const std::string rec =
            built.substr(static_cast<std::size_t>(k - 1) * HELP_RECORD, HELP_RECORD);
        EXPECT_EQ(rec, recs[static_cast<std::size_t>(k - 1)]) << "topic " << k;
        for (int row = 0; row < 24; ++row) {
            // Code page 866 has one byte per character, so 80 bytes are exactly 80 columns. The
            // cut has to come before the decoding, as a Cyrillic letter takes two bytes in UTF-8.
            // Both sides then lose their trailing blanks, since the record pads its lines and the
            // source need not.
            std::string line = cp866_to_utf8(rec.substr(static_cast<std::size_t>(row) * 80, 80));
            std::string want = src_lines[at + 1 + static_cast<std::size_t>(row)];
            while (!line.empty() && line.back() == ' ') line.pop_back();
            while (!want.empty() && want.back() == ' ') want.pop_back();
            EXPECT_EQ(line, want) << "topic " << k << " line " << row + 1;
        }
        // Offset 37 is column 38 of the first line. These seven columns must stay blank because
        // HELPVIEW writes its own seven-letter title over them.
        EXPECT_EQ(rec.substr(37, 7), "       ") << "topic " << k;
    }
}

TEST(HelpFile, SourceRulesAreChecked) {
    const std::string screen = [] {
        std::string s;
        for (int i = 0; i < 24; ++i) s += "line\n";
        return s;
    }();
    struct {
        std::string source;
        const char* error;  // start of the message; empty when it compiles
    } cases[] = {
        {"# note\n@ 1\n" + screen + "@ 2\n" + screen, ""},
        {"@ 2\n" + screen, "line 1: topic 1 was expected"},
        {"text\n", "line 1: a topic mark"},
        {"@ 1\nline\n", "line 1: the screen has fewer"},
        {"@ 1\n" + std::string(81, 'x') + "\n" + screen, "line 2: more than 80"},
        {"@ 1\n" + std::string(40, ' ') + "x\n" + screen, "line 2: columns 38-44"},
        {"@ 1\n\xE2\x82\xAC\n" + screen,
         "line 2: a character code page 866 lacks"},  // the euro sign
        {"", "line 1: no topics"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> recs;
        std::string error;
        const bool ok = compile_help(c.source, recs, error);
        EXPECT_EQ(ok, std::string(c.error).empty()) << c.source.substr(0, 20);
        // Only the start of the message is compared, so its wording after that may change freely.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
        if (ok) {
            ASSERT_EQ(recs.size(), 2u);
            EXPECT_EQ(recs[1].size(), static_cast<std::size_t>(HELP_RECORD));
            // Four letters and 76 blanks fill the first 80 bytes, and byte 81 is already the l of
            // the next line: the record stores no line ends.
            EXPECT_EQ(recs[1].substr(0, 81), "line" + std::string(76, ' ') + "l");
        }
    }
}

TEST(HelpFile, RecordsAreReadByNumber) {
    InTempDir dir;
    InTempDir::write("dplane.hlp", records(2, 100));
    std::string rec;
    EXPECT_TRUE(read_help_record(1, rec));
    EXPECT_EQ(rec, std::string(HELP_RECORD, 'A'));
    EXPECT_TRUE(read_help_record(2, rec));
    EXPECT_EQ(rec, std::string(HELP_RECORD, 'B'));
    // A short last record, a record beyond the end, no record 0.
    for (int topic : {3, 4, 0, -1}) {
        // A failed read must also empty the string, or the caller could show the topic read before
        // it.
        EXPECT_FALSE(read_help_record(topic, rec)) << topic;
        EXPECT_TRUE(rec.empty());
    }
    // The same from the file's bytes in memory, topics at the ends of the range too.
    const struct {
        int32_t topic;
        bool ok;
    } rows[] = {{1, true},  {2, true},          {3, false},
                {0, false}, {INT32_MAX, false}, {INT32_MIN, false}};
    // The extreme topics guard the offset arithmetic: topic minus one, times the record size, does
    // not fit in 32 bits for INT32_MAX, and INT32_MIN minus one already overflows. Each row gets a
    // new stream, so no position or error state carries over, and the string starts non-empty so
    // that its clearing shows.
    for (const auto& row : rows) {
        std::istringstream in(records(2, 100));
        rec = "left over";
        EXPECT_EQ(read_help_record(in, row.topic, rec), row.ok) << row.topic;
        EXPECT_EQ(rec, row.ok ? std::string(HELP_RECORD, row.topic == 1 ? 'A' : 'B') : "")
            << row.topic;
    }
    fs::remove("dplane.hlp");
    EXPECT_FALSE(read_help_record(1, rec));
    // On Linux a directory can be opened for reading yet yields no bytes, so a successful open
    // alone must not count as a record found.
    fs::create_directory("dplane.hlp");
    EXPECT_FALSE(read_help_record(1, rec));
}

TEST(HelpFile, LookedUpHereThenInTheDataFolderThenBesideTheProgram) {
    const auto places = help_file_places();
    // The link names the running test binary, so the last two places are expected to follow the
    // executable and not the current folder, on which the first one depends.
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0], fs::path("dplane.hlp"));
    EXPECT_EQ(places[1], fs::path(DPLANE_DATA_DIR) / "dplane.hlp");
    EXPECT_TRUE(places[1].is_absolute()) << places[1];
    EXPECT_EQ(places[2], (bin / DPLANE_BIN_TO_DATA / "dplane.hlp").lexically_normal());
    EXPECT_EQ(places[3], bin / "dplane.hlp");
}

// Gives each test its own temporary folder and a palette that is 0 except for the entries the view
// draws with: 14 is the background, 15 the text and 16 the title. As the three values differ, a
// mixed-up entry shows in the colours checked.
class HelpViewScreen : public ::testing::Test {
  protected:
    InTempDir dir;
    COLORS_t colors;
    void SetUp() override {
        for (int i = 1; i <= 24; ++i) colors.c(i) = 0;
        colors.c(14) = 1;
        colors.c(15) = 15;
        colors.c(16) = 14;
    }
};

TEST_F(HelpViewScreen, ShowsTheTopicUntilAKeyThenClears) {
    std::string file = records(1);
    // The marker words sit in the first and last bytes of the record, so they prove that it fills
    // the screen from row 1, column 1 to row 24, column 80.
    std::string second(HELP_RECORD, '.');
    second.replace(0, 5, "first");
    second.replace(HELP_RECORD - 4, 4, "last");
    file += second;
    InTempDir::write("dplane.hlp", file);

    ScriptDriver driver(script_keys("Space"));
    platform::Display d(driver);
    d.set_background_colour(4);
    d.clear_screen();
    // The view has to draw outside this small window, so it cannot rely on the window it finds.
    d.set_text_window(5, 5, 10, 40);  // left by a caller
    int32_t topic = 2;
    HELPVIEW(d, colors, topic);
    EXPECT_EQ(topic, 2);
    ASSERT_EQ(driver.screens.size(), 1u);
    const auto& t = driver.screens[0];
    EXPECT_EQ(cells(t, 1, 1, 5), "first");
    EXPECT_EQ(cells(t, 1, 38, 7), "Справка");
    EXPECT_EQ(t.at(1, 38).fg, 14);
    EXPECT_EQ(t.at(1, 1).fg, 15);
    EXPECT_EQ(cells(t, 24, 77, 4), "last");
    EXPECT_EQ(t.at(24, 80).bg, 1);
    EXPECT_EQ(t.at(25, 1).bg, 0);  // row 25 is cleared to colour 0
    EXPECT_FALSE(t.cursor_on);
    // Afterwards the whole screen is colour 0.
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(d.cell(r, c).bg, 0) << r << "," << c;
}

// Topic is both input and result: -1 tells the caller that nothing was shown. No key may be taken,
// as the caller still has to react, and the old background at column 38 shows that not even the
// title was drawn.
TEST_F(HelpViewScreen, MissingFileOrRecordGivesMinusOneAndDrawsNothing) {
    for (bool with_file : {false, true}) {
        if (with_file) InTempDir::write("dplane.hlp", records(1));
        ScriptDriver driver(script_keys("Space"));
        platform::Display d(driver);
        d.set_background_colour(4);
        d.clear_screen();
        int32_t topic = with_file ? 2 : 1;
        HELPVIEW(d, colors, topic);
        EXPECT_EQ(topic, -1);
        EXPECT_EQ(driver.keys_taken(), 0u);
        EXPECT_EQ(d.cell(1, 38).bg, 4);
    }
}

// A topic with a further page: PgDn turns to it, PgUp back, other keys end;
// a page the file lacks or a key that goes nowhere ends too.
TEST_F(HelpViewScreen, PgDnAndPgUpTurnToTheFurtherPage) {
    // Topics 1 and 3 are the pages A and C; topic 2 is B, so a view that merely stepped to the
    // next number would show a B. One letter is gathered per recorded screen: PgDn PgUp PgDn Space
    // gives A, C, A, C.
    InTempDir::write("dplane.hlp", records(3));
    struct Case {
        const char* keys;
        int32_t next;
        std::string pages;  // the first letter of each page shown, in order
    } cases[] = {
        {"PgDn PgUp PgDn Space", 3, "ACAC"},
        {"PgUp Space", 3, "A"},        // no page before the first
        {"PgDn PgDn Space", 3, "AC"},  // none after the further one
        {"PgDn Space", 0, "A"},        // a topic of one page
        {"PgDn Space", 9, "A"},        // a further page the file lacks
        {"KP3 Space", 3, "A"},         // the keypad's 3 is no page key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ScriptDriver driver(script_keys(c.keys));
        platform::Display d(driver);
        int32_t topic = 1;
        HELPVIEW(d, colors, topic, c.next);
        // Turning pages leaves the caller's topic number alone, even where the further page is
        // lacking; -1 is for a first page that cannot be read.
        EXPECT_EQ(topic, 1);
        std::string shown;
        for (const auto& t : driver.screens) shown += cells(t, 1, 1, 1);
        EXPECT_EQ(shown, c.pages);
        EXPECT_EQ(d.cell(1, 1).bg, 0);  // cleared at the end
    }
}

TEST_F(HelpViewScreen, AltXEndsTheProgram) {
    InTempDir::write("dplane.hlp", records(1));
    ScriptDriver driver(script_keys("Alt+X"));
    platform::Display d(driver);
    int32_t topic = 1;
    EXPECT_THROW(HELPVIEW(d, colors, topic), ProgramEnd);
}

}  // namespace

// F1 where the help file is missing: each screen's notice, then a key; the
// lines end the program on Alt+X, the menus' box takes it as any key.
TEST_F(HelpViewScreen, NoticesOfAMissingHelpFile) {
    // Runs each form of notice over a screen full of x, once with Space and once with Alt+X. What
    // the notice leaves alone still reads x, which is how the cleared and the untouched screens
    // are told apart.
    DLGCOL_t dlg;
    for (int i = 1; i <= 9; ++i) dlg.c(i) = static_cast<Colour>(i + 1);
    colors.c(scol::TERROR_BG) = 4;
    colors.c(scol::TERROR_TEXT) = 14;
    using F = HelpNotice::Form;
    struct Case {
        HelpNotice notice;
        std::string row1, row2;  // from column 1
        uint8_t fg, bg;          // of the first line
        bool cleared, cursor, alt_x_ends;
    } cases[] = {
        {{},
         " Отсутствует или испорчен файл dplane.hlp!",
         "       Нажмите любую клавишу...",
         14,
         4,
         false,
         false,
         true},
        {{F::Lines, scol::TABLE_BG, scol::TABLE_TEXT, true, 0, 0},
         "Отсутствует или испорчен файл dplane.hlp!",
         "Нажмите любую клавишу...",
         15,
         1,
         true,
         false,
         true},
        {{.indent = 9, .cursor = true},
         " Отсутствует или испорчен файл dplane.hlp!",
         "         Нажмите любую клавишу...",
         14,
         4,
         false,
         true,
         true},
        {{F::Box},
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         'x',
         6,
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row2);
        for (const char* key : {"Space", "Alt+X"}) {
            ScriptDriver driver(script_keys(key));
            platform::Display d(driver);
            d.set_background_colour(6);
            d.clear_screen();
            d.show_cursor(false);  // as the screens calling it leave it
            for (int r = 1; r <= 24; ++r) {
                d.set_text_position(r, 1);
                d.output_text(std::string(80, 'x'));
            }
            bool ended = false;
            // The exception is caught here so that the screen recorded before the key can be
            // checked in both outcomes.
            try {
                help_or_notice(d, colors, dlg, 1, c.notice);
            } catch (const ProgramEnd&) {
                ended = true;
            }
            EXPECT_EQ(ended, std::string(key) == "Alt+X" && c.alt_x_ends) << key;
            ASSERT_EQ(driver.screens.size(), 1u);
            const auto& t = driver.screens[0];
            // Cells are counted in characters, so the byte length of the Cyrillic text would be
            // about twice too long.
            const int n1 = static_cast<int>(utf8_length(c.row1));
            EXPECT_EQ(cells(t, 1, 1, n1), c.row1);
            EXPECT_EQ(cells(t, 2, 1, static_cast<int>(utf8_length(c.row2))), c.row2);
            // The letter x in the colour field marks the box case, where row 1 holds no notice and
            // has no colours to compare.
            if (c.fg != 'x') {
                EXPECT_EQ(t.at(1, 2).fg, c.fg);
                EXPECT_EQ(t.at(1, 2).bg, c.bg);
            }
            // Row 10 lies below the two lines of the notice, so it is blank only if the whole
            // screen was cleared first.
            EXPECT_EQ(t.at(10, 1).ch == ' ', c.cleared);
            EXPECT_EQ(t.cursor_on, c.cursor);
            if (c.notice.form == F::Box) {
                // The 41 characters of the message, a blank on each side and the two borders make
                // 45 columns, 18 to 62.
                EXPECT_EQ(cells(t, 19, 18, 45), "│ Отсутствует или испорчен файл dplane.hlp! ║");
            }
        }
    }
}
