#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.hpp"
#include "app/title.hpp"
#include "app/title_text.hpp"
#include "model/cp866.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"

using namespace dplane;
namespace fs = std::filesystem;
using platform::VideoMode;

namespace {

using testing_ui::InTempDir;

// Binary mode keeps code-page bytes and CR LF pairs as they are on disk. A file that can't be
// opened reads as an empty string, so a test that must tell missing from empty asks fs::exists as
// well.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct RunResult {
    int status = -1;
    std::string out, err;
    // Trailing newlines go first, otherwise the part after the last newline would be empty:
    // "a\nb\n\n" gives "b". Output without a newline is returned whole.
    std::string last_line() const {
        std::string s = out;
        while (!s.empty() && s.back() == '\n') s.pop_back();
        auto p = s.rfind('\n');
        return p == std::string::npos ? s : s.substr(p + 1);
    }
};

// The built program in folder dir, no graphical session, no terminal.
RunResult run_dplane(const fs::path& dir, const std::string& args) {
    const std::string bin = std::string(DPLANE_BINARY_DIR) + "/app/dplane";
    // The cd comes first, so relative names in args and both log files resolve inside dir; if it
    // fails, the program is not run at all. args is pasted in unquoted because the shell has to
    // split it into separate options. With all three streams redirected, none of them is a
    // terminal.
    std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" + bin +
                      "' " + args + " < /dev/null > out.log 2> err.log";
    RunResult r;
    int rc = std::system(cmd.c_str());
    // system() returns a wait status, from which the exit code must be extracted, and that only
    // after a normal exit. The -1 otherwise can't be mistaken for an exit code, which lies in 0 to
    // 255.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = slurp(dir / "out.log");
    r.err = slurp(dir / "err.log");
    return r;
}

// Ends in a slash because the tests append bare file names to it.
const std::string FIXTURE = std::string(DPLANE_TEST_DATA) + "/title/";

// Width and height from a PNG's header.
std::pair<int, int> png_size(const fs::path& p) {
    std::string s = slurp(p);
    // The 8-byte signature has "PNG" at offsets 1 to 3. The header chunk's length and type take
    // the next 8 bytes, so width starts at 16 and height at 20, and 24 bytes are needed. A missing
    // or short file gives {0, 0}, which matches no real picture.
    if (s.size() < 24 || s.substr(1, 3) != "PNG") return {0, 0};
    auto be = [&](std::size_t i) {
        // PNG numbers are big-endian. The casts stop bytes of 0x80 and above from being
        // sign-extended: 480 is stored as 00 00 01 E0, and 1 << 8 | 0xE0 gives 480, while a
        // negative char would set all the high bits.
        return (static_cast<unsigned char>(s[i]) << 24) |
               (static_cast<unsigned char>(s[i + 1]) << 16) |
               (static_cast<unsigned char>(s[i + 2]) << 8) | static_cast<unsigned char>(s[i + 3]);
    };
    return {static_cast<int>(be(16)), static_cast<int>(be(20))};
}

}  // namespace

TEST(TitleText, RowsAreEightyCharactersWithTheFrame) {
    const auto& rows = app::title_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Counts characters, not bytes, since a Cyrillic letter takes two bytes in UTF-8.
        EXPECT_EQ(utf8_length(rows[i]), 80) << "row " << i + 1;
        // Any '?' in the converted row fails, so a title row can't contain a real question mark
        // either.
        EXPECT_EQ(utf8_to_cp866(rows[i]).find('?'), std::string::npos) << "row " << i + 1;
    }
}

// --- start-up and the graphic title, in-process ----------------------------

TEST(StartUp, VideoModeFallback) {
    // The expected mode is the first of VGA, EGA and CGA4 that is not refused. The last row also
    // refuses CGA4, which makes no difference because EGA is accepted before it matters.
    struct Case {
        std::set<VideoMode> refused;
        int index;
        VideoMode mode;
        int width, height;
    } cases[] = {
        {{}, 1, VideoMode::VGA, 640, 480},
        {{VideoMode::VGA}, 2, VideoMode::EGA, 640, 350},
        {{VideoMode::VGA, VideoMode::EGA}, 3, VideoMode::CGA4, 320, 200},
        {{VideoMode::VGA, VideoMode::CGA4}, 2, VideoMode::EGA, 640, 350},
    };
    // An empty folder, so no settings file lying where the tests are started can alter the start
    // values and colours checked below.
    InTempDir dir;
    for (const auto& c : cases) {
        platform::HeadlessDriver driver;
        for (VideoMode m : c.refused) driver.refuse(m);
        platform::Display d(driver);
        State s;
        ASSERT_TRUE(app::start_up(d, s)) << c.index;
        EXPECT_EQ(s.VIDEO, c.index);
        EXPECT_EQ(s.MAIN.IVIDEO, c.index);
        EXPECT_EQ(d.video_mode(), c.mode);
        EXPECT_EQ(d.width(), c.width);
        EXPECT_EQ(d.height(), c.height);
        // The start values came first, the colours after them.
        EXPECT_EQ(s.FILEFL.w(1), 15);
        EXPECT_EQ(s.OPTSET.KIND, 1);
        EXPECT_EQ(s.COLORS.c(14), 1);
    }
}

TEST(StartUp, NoGraphicsModeStopsWithTheMessage) {
    InTempDir dir;
    platform::HeadlessDriver driver({{platform::ScriptItem::Kind::Key, {57, 32}, 1}});
    // With all three modes of the fallback refused, start_up has to report failure by its return
    // value and leave the display in text mode.
    for (VideoMode m : {VideoMode::VGA, VideoMode::EGA, VideoMode::CGA4}) driver.refuse(m);
    platform::Display d(driver);
    State s;
    EXPECT_FALSE(app::start_up(d, s));
    EXPECT_EQ(d.video_mode(), VideoMode::Text);
    EXPECT_NO_THROW(app::run(d, s));      // returns: main writes the message
    EXPECT_FALSE(driver.input_closed());  // nothing was drawn or waited for
}

// The picture in the table's geometry: every panel corner is panel colour
// (or the fill's colour), the pixels just outside are the checkered ground,
// and the acrostic, the band's lines and the axes are there.
TEST(GraphicTitle, PanelsInTheGeometryOfTheMode) {
    struct Case {
        std::set<VideoMode> refused;
        app::Rect band, left, right;
        int panel, ground, initials, rest, band_text;
    } cases[] = {
        {{}, {6, 380, 635, 475}, {6, 6, 254, 374}, {259, 6, 635, 374}, 15, 3, 4, 1, 5},
        {{VideoMode::VGA},
         {6, 280, 635, 345},
         {6, 6, 254, 274},
         {259, 6, 635, 274},
         15,
         3,
         4,
         1,
         5},
        {{VideoMode::VGA, VideoMode::EGA},
         {6, 160, 315, 195},
         {6, 6, 126, 154},
         {131, 6, 315, 154},
         1,
         3,
         2,
         0,
         0},
    };
    InTempDir dir;
    for (const auto& c : cases) {
        // The snap looks at the picture, so it is drawn.
        platform::HeadlessDriver driver({{platform::ScriptItem::Kind::Snap, {}, 1},
                                         {platform::ScriptItem::Kind::Key, {1, 27}, 1}});
        for (VideoMode m : c.refused) driver.refuse(m);
        platform::Display d(driver);
        State s;
        ASSERT_TRUE(app::start_up(d, s));
        auto p = app::title_panels(app::mode_row(s.VIDEO));
        EXPECT_EQ(p.band, c.band);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.right, c.right);

        EXPECT_NO_THROW(app::graphic_title(d, s));  // Esc only goes on
        EXPECT_EQ(d.visual_page(), 1);
        const int w = d.width();
        const uint8_t* px = d.page_pixels(1);
        auto at = [&](int x, int y) { return static_cast<int>(px[y * w + x]); };
        auto ground = [&](int x, int y) { return (x + y) % 2 == 0 ? c.ground : 0; };
        for (const app::Rect& r : {c.band, c.left, c.right}) {
            for (auto [x, y, ox, oy] : {std::array{r.x1, r.y1, -1, -1},
                                        {r.x2, r.y1, 1, -1},
                                        {r.x1, r.y2, -1, 1},
                                        {r.x2, r.y2, 1, 1}}) {
                EXPECT_TRUE(at(x, y) == c.panel || at(x, y) == c.band_text)
                    << x << "," << y << " is " << at(x, y);
                EXPECT_EQ(at(x + ox, y), ground(x + ox, y)) << x + ox << "," << y;
                EXPECT_EQ(at(x, y + oy), ground(x, y + oy)) << x << "," << y + oy;
            }
        }
        auto count = [&](const app::Rect& r, int colour) {
            int n = 0;
            for (int y = r.y1; y <= r.y2; ++y)
                for (int x = r.x1; x <= r.x2; ++x) n += at(x, y) == colour;
            return n;
        };
        app::Rect initials{c.left.x1, c.left.y1, c.left.x1 + 40, c.left.y2};
        app::Rect rest{c.left.x1 + 44, c.left.y1, c.left.x2, c.left.y2};
        EXPECT_GT(count(initials, c.initials), 50);
        EXPECT_GT(count(rest, c.rest), 50);
        EXPECT_GT(count(c.band, c.band_text), 50);
        // The axes cross in the middle of the right panel.
        int cx = (c.right.x1 + c.right.x2) / 2, cy = (c.right.y1 + c.right.y2) / 2;
        EXPECT_GT(count({cx - 1, c.right.y1 + 2, cx + 1, c.right.y1 + 2}, 0), 0);
        EXPECT_GT(count({c.right.x1 + 2, cy - 1, c.right.x1 + 2, cy + 1}, 0), 0);
    }
}

// The picture is drawn only for a driver that may show it: a script whose
// first item is a key never sees it, one that snaps first gets the whole
// picture.
TEST(GraphicTitle, DrawnOnlyWhenSeen) {
    using Kind = platform::ScriptItem::Kind;
    const platform::ScriptItem snap{Kind::Snap, {}, 1}, space{Kind::Key, {57, 32}, 1};
    const struct {
        const char* name;
        platform::KeyScript script;
        bool drawn;
    } cases[] = {
        {"a key first", {space, snap}, false},
        {"a snap first", {snap, space}, true},
    };
    InTempDir dir;
    for (const auto& c : cases) {
        platform::HeadlessDriver driver(c.script);
        platform::Display d(driver);
        State s;
        ASSERT_TRUE(app::start_up(d, s)) << c.name;
        app::graphic_title(d, s);
        EXPECT_EQ(d.visual_page(), 1) << c.name;
        const uint8_t* px = d.page_pixels(1);
        const auto n = static_cast<std::size_t>(d.width()) * static_cast<std::size_t>(d.height());
        const auto lit =
            static_cast<std::size_t>(std::count_if(px, px + n, [](uint8_t v) { return v != 0; }));
        // Drawn, the checkered ground and the panels light most pixels.
        if (c.drawn)
            EXPECT_GT(lit, n / 2) << c.name;
        else
            EXPECT_EQ(lit, 0u) << c.name;
    }
}

TEST(GraphicTitle, AltXLeavesWithTheTextModeRestored) {
    InTempDir dir;
    platform::HeadlessDriver driver({{platform::ScriptItem::Kind::Key, {45, 0}, 1}});
    platform::Display d(driver);
    State s;
    ASSERT_TRUE(app::start_up(d, s));
    // The exception passes straight to the caller, so the text mode and cursor must already be
    // restored when it leaves graphic_title.
    EXPECT_THROW(app::graphic_title(d, s), ui::ProgramEnd);
    EXPECT_EQ(d.video_mode(), VideoMode::Text);
    EXPECT_TRUE(d.cursor_shown());
}

// The title closes a results file left open and blanks its name; what was
// written is in the file.
TEST(TextTitle, ClosesTheOutputFile) {
    InTempDir dir;
    platform::HeadlessDriver driver;
    platform::Display d(driver);
    State s;
    // start_up is not called here, so the colours must be set by hand before drawing.
    set_default_colours(s);
    ASSERT_TRUE(s.FILES.out.open("results.txt"));
    s.FILES.out.write("Результаты");
    s.MAIN.FNAME.set("results.txt");
    // Disturbs one dialog colour so that the comparison with the menu colours tests a fresh copy.
    s.DLGCOL.c(1) = 9;
    app::draw_text_title(d, s);
    EXPECT_FALSE(s.FILES.out.is_open());
    EXPECT_TRUE(s.MAIN.FNAME.is_blank());
    EXPECT_EQ(s.DLGCOL, s.MAIN.MENUCOL);  // the menu colours copied again
    // The text was given as UTF-8 without a line end; the file must hold code page 866 and a CR
    // LF.
    EXPECT_EQ(slurp(dir.path() / "results.txt"), utf8_to_cp866("Результаты") + "\r\n");
    EXPECT_FALSE(d.cursor_shown());
}

// --- the real program on the headless driver --------------------------------

TEST(Program, TextTitleCellByCell) {
    InTempDir dir;
    dir.write("keys", "Snap Space Snap  # graphic title, then the text title\nEsc\n");
    RunResult r = run_dplane(dir.path(), "--headless --keys keys --snap snaps");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.last_line(), "Stop - Program terminated.");
    EXPECT_EQ(png_size(dir.path() / "snaps/001.png"), std::make_pair(640, 480));
    // A graphics screen: its texts, its version among them, as characters.
    EXPECT_NE(slurp(dir.path() / "snaps/001.txt").find("Верс"), std::string::npos);
    EXPECT_EQ(slurp(dir.path() / "snaps/002.txt"), slurp(FIXTURE + "text_title.txt"));
    EXPECT_EQ(slurp(dir.path() / "snaps/002.attr"), slurp(FIXTURE + "text_title.attr"));
}

TEST(Program, TitleKeys) {
    enum Snap { None, Title, Other };  // what 001.txt holds
    struct Case {
        const char* name;
        const char* keys;
        Snap snap;
    } cases[] = {
        {"Alt+X on the graphic title", "Alt+X Snap", None},
        {"Esc on the graphic title goes on", "Esc Snap Esc", Title},
        {"keys run out on the text title", "Enter", None},
        {"other keys do nothing", "Space ; Enter x KP5 F4 F10 Up \"=\" Snap Alt+X", Title},
        {"F3 comes back to the title", "Space F3 Esc Snap Esc", Title},
        {"F1 opens the orders screen", "Space F1 Snap", Other},
        {"F2 opens the orders screen", "Space F2 Snap", Other},
    };
    const std::string title = slurp(FIXTURE + "text_title.txt");
    for (const auto& c : cases) {
        InTempDir dir;
        dir.write("keys", c.keys);
        RunResult r = run_dplane(dir.path(), "--headless --keys keys");
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.last_line(), "Stop - Program terminated.") << c.name;
        // No --snap option is given, so the snapshot is written to the working folder itself.
        const fs::path snap = dir.path() / "001.txt";
        // Checked both ways: in the None cases the program must end before a snapshot is taken, or
        // the script has none.
        EXPECT_EQ(fs::exists(snap), c.snap != None) << c.name;
        if (c.snap == Title) {
            EXPECT_EQ(slurp(snap), title) << c.name;
        }
        // A missing file would read as empty and differ from the title too; the existence check
        // above rules that out.
        if (c.snap == Other) {
            EXPECT_NE(slurp(snap), title) << c.name;
        }
    }
}

TEST(Program, GarbledSettingsFile) {
    InTempDir dir;
    // Table background unreadable (default 1), text 10, headings 12.
    dir.write("DPLANE.DAT", " 5 15  7  0  0  7  3  7  8 xx 10 12\r\n\x01\x02garbage");
    dir.write("keys", "Space Snap Esc");
    RunResult r = run_dplane(dir.path(), "--headless --keys keys");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.last_line(), "Stop - Program terminated.");
    // The expected colours are the normal ones with two replaced. In these groups the first two
    // hex digits are the text colour and the third the background: 0F1 (15 on 1) becomes 0A1 (10
    // on 1), and 0E1 becomes 0C1 (12 on 1). The final 1 stays because the unreadable field falls
    // back to its default.
    std::string want = slurp(FIXTURE + "text_title.attr");
    for (auto [from, to] : {std::pair{"0F1", "0A1"}, {"0E1", "0C1"}})
        for (auto p = want.find(from); p != std::string::npos; p = want.find(from, p + 3))
            want.replace(p, 3, to);
    EXPECT_EQ(slurp(dir.path() / "001.attr"), want);
    EXPECT_EQ(slurp(dir.path() / "001.txt"), slurp(FIXTURE + "text_title.txt"));
}

TEST(Program, OutOfRangeColoursDoNotStopIt) {
    InTempDir dir;
    dir.write("dplane.dat",
              "-5 99 300 -1 16 31 -32768 32767 8 20 -3 99 0 0 0 0 0 0 0 0 "
              "-7 77 12 13 14 15 16 17 18 19 20 21 22\n");
    dir.write("keys", "Snap Space Snap Esc");
    RunResult r = run_dplane(dir.path(), "--headless --keys keys");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.last_line(), "Stop - Program terminated.");
    // Only the characters are compared; which colours such values end up as is not laid down here.
    EXPECT_EQ(slurp(dir.path() / "002.txt"), slurp(FIXTURE + "text_title.txt"));
}

TEST(Program, CommandLineErrors) {
    struct Case {
        const char* name;
        const char* keys;  // written to the file "keys" when set
        const char* args;
        // 2 for a faulty command line or key script, 1 when the arguments are valid but no display
        // can be had, which run_dplane brings about by removing the session variables and the
        // terminal.
        int status;
        const char* in_err;
    } cases[] = {
        {"unknown token", "Space\nEsc Foo\n", "--headless --keys keys", 2, "line 2"},
        {"unclosed quote", "\"abc\n", "--headless --keys keys", 2, "line 1"},
        {"missing key script", nullptr, "--headless --keys nosuchfile", 2, "nosuchfile"},
        {"unknown option", nullptr, "--frobnicate", 2, "--frobnicate"},
        {"keys without headless", nullptr, "--display=window --keys k", 2, "--keys"},
        {"no display at all", nullptr, "--display=terminal", 1, "no display"},
        {"no display without arguments", nullptr, "", 1, "no display"},
    };
    for (const auto& c : cases) {
        InTempDir dir;
        if (c.keys) dir.write("keys", c.keys);
        RunResult r = run_dplane(dir.path(), c.args);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_NE(r.err.find(c.in_err), std::string::npos) << c.name << ": " << r.err;
        // An error must not end with the normal closing message, nor leave a snapshot behind.
        EXPECT_EQ(r.out.find("Stop - Program terminated."), std::string::npos) << c.name;
        EXPECT_FALSE(fs::exists(dir.path() / "001.png")) << c.name;
    }
}

TEST(Program, HelpAndVersion) {
    InTempDir dir;
    RunResult h = run_dplane(dir.path(), "--help");
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("--headless"), std::string::npos);
    RunResult v = run_dplane(dir.path(), "--version");
    EXPECT_EQ(v.status, 0);
    // rfind limited to position 0 is a "starts with" test.
    EXPECT_EQ(v.out.rfind("dplane ", 0), 0u);
}

TEST(CommandLine, Parse) {
    using app::DisplayChoice;
    struct Case {
        std::vector<std::string> args;
        DisplayChoice display;
        std::string keys, snaps;
        bool error;
    } cases[] = {
        {{}, DisplayChoice::Auto, "", "", false},
        {{"--headless", "--keys", "k", "--snap", "d"}, DisplayChoice::Headless, "k", "d", false},
        {{"--display=headless", "--keys=k"}, DisplayChoice::Headless, "k", "", false},
        {{"--display=terminal"}, DisplayChoice::Terminal, "", "", false},
        {{"--display", "window"}, DisplayChoice::Window, "", "", false},
        {{"--display=tv"}, DisplayChoice::Auto, "", "", true},
        {{"--headless", "--display=window"}, DisplayChoice::Headless, "", "", true},
        {{"--headless", "--keys"}, DisplayChoice::Headless, "", "", true},
        {{"--snap", "d"}, DisplayChoice::Auto, "", "d", true},
    };
    for (const auto& c : cases) {
        app::Options o = app::parse_args(c.args);
        EXPECT_EQ(!o.error.empty(), c.error) << o.error;
        // For a faulty command line only the presence of an error is checked; the other expected
        // values in those rows are not compared.
        if (c.error) continue;
        EXPECT_EQ(o.display, c.display);
        EXPECT_EQ(o.keys, c.keys);
        EXPECT_EQ(o.snaps, c.snaps);
    }
}
