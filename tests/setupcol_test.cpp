// The colour-scheme and video-mode settings: the rules of the colour
// screens, the samples that follow a change at once, the video-mode box,
// the settings file a save writes and what a restart reads from it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/title.hpp"
#include "model/colours.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"
#include "ui/settings.hpp"
#include "ui/setupcol_core.hpp"

using namespace dplane;
using platform::TextFrame;
namespace fs = std::filesystem;
using testing_ui::cells;
using testing_ui::InTempDir;

namespace {

// Keeps the screen as it was when each key of the script was read: the text
// cells, or the graphics page shown.
class Recorder : public platform::HeadlessDriver {
  public:
    using HeadlessDriver::HeadlessDriver;
    bool poll(platform::KeyEvent& ev) override {
        const bool got = HeadlessDriver::poll(ev);
        if (got) {
            const platform::Frame& f = last_frame();
            texts.push_back(f.text ? *f.text : TextFrame{});
            Shot g;
            if (f.graphics) {
                g.width = f.graphics->width;
                g.height = f.graphics->height;
                g.pixels.assign(f.graphics->pixels,
                                f.graphics->pixels + std::size_t(g.width) * std::size_t(g.height));
            }
            pictures.push_back(std::move(g));
        }
        return got;
    }
    struct Shot {
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
        int at(int x, int y) const {
            return pixels.empty() ? -1 : pixels[std::size_t(y * width + x)];
        }
    };
    std::vector<TextFrame> texts;
    std::vector<Shot> pictures;
};

struct Outcome {
    std::vector<TextFrame> texts;
    std::vector<Recorder::Shot> pictures;
    bool ended = false;
    platform::VideoMode mode_after = platform::VideoMode::Text;
};

State started(int video = 1) {
    State s;
    init_start_values(s);
    set_default_colours(s);
    s.DLGCOL = s.MAIN.MENUCOL;
    s.VIDEO = video;
    s.MAIN.IVIDEO = video;
    return s;
}

// The settings screen as F3 of the title opens it, on a key script.
Outcome settings(State& s, const std::string& keys) {
    platform::KeyScript script;
    std::string err;
    EXPECT_TRUE(platform::parse_key_script(keys, script, err)) << err;
    Recorder drv(script);
    platform::Display d(drv);
    Outcome r;
    try {
        ui::SETUPCOL(d, s, s.MAIN.MENUCOL, s.MAIN.IVIDEO);
    } catch (const ui::ProgramEnd&) {
        r.ended = true;
    }
    r.mode_after = d.video_mode();
    r.texts = drv.texts;
    r.pictures = drv.pictures;
    return r;
}

// Keys that open item k (1..6) of the settings menu from its first item.
std::string item(int k) {
    std::string keys;
    for (int i = 1; i < k; ++i) keys += "Right ";
    return keys + "Enter ";
}

std::string times(int n, const std::string& key) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += key + " ";
    return keys;
}

std::string read(const fs::path& p) {
    return InTempDir::read(p);
}

// The defaults, in the file's fields.
const std::string DEFAULT_FILE =
    "  5 15  7  0  0  7  3  7  8  1 15 14  7  0  2 15  7  0 12 15 15  0  2  4 12\r\n"
    " 15 14  2 15  7  0 12 15\r\n";

}  // namespace

TEST(SetupcolRules, ColourAndElementWrap) {
    struct Case {
        Colour v;
        int dir;
        Colour want;
    } cases[] = {
        {15, 1, 0},
        {0, -1, 15},
        {7, 1, 8},
        {7, -1, 6},
        {14, 1, 15},
        {1, -1, 0},
        // values a hand-edited file gave come back into 0..15
        {20, 1, 0},
        {20, -1, 15},
        {-3, 1, 0},
        {-3, -1, 15},
        {16, -1, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::step_colour(c.v, c.dir), c.want) << c.v << " dir " << c.dir;
    for (int n : {9, 13, 11, 3}) {
        EXPECT_EQ(ui::step_element(n, n, 1), 1) << n;
        EXPECT_EQ(ui::step_element(1, n, -1), n) << n;
        EXPECT_EQ(ui::step_element(2, n, -1), 1) << n;
        EXPECT_EQ(ui::step_element(n - 1, n, 1), n) << n;
    }
    // the graph list: three group headers take a place each
    EXPECT_EQ(ui::graph_element_y(1), 44);
    EXPECT_EQ(ui::graph_element_y(4), 98);
    EXPECT_EQ(ui::graph_element_y(5), 134);
    EXPECT_EQ(ui::graph_element_y(8), 206);
    EXPECT_EQ(ui::graph_element_y(12), 296);
    EXPECT_EQ(ui::graph_element_y(13), 314);
}

// Up from the first element reaches the last and Down from the last the
// first, on each of the three colour screens; Right and Left step the value
// with wrap-around.
TEST(SetupcolScreens, ElementWrapOnEachScreen) {
    struct Case {
        const char* name;
        int item, n;
        std::function<Colour&(State&, int)> slot;  // element k of the screen
    } cases[] = {
        {"menu", 1, 9, [](State& s, int k) -> Colour& { return s.MAIN.MENUCOL.c(k); }},
        {"graphs", 2, 13, [](State& s, int k) -> Colour& { return s.COLORS.c(k); }},
        {"tables", 3, 11, [](State& s, int k) -> Colour& { return s.COLORS.c(13 + k); }},
    };
    for (const Case& c : cases) {
        InTempDir dir;
        State s = started(2);
        State before = started(2);
        Outcome r = settings(s, item(c.item) + "Up Right " + times(c.n, "Down") + "Right Esc Esc");
        EXPECT_FALSE(r.ended) << c.name;
        EXPECT_EQ(c.slot(s, c.n), ui::step_colour(ui::step_colour(c.slot(before, c.n), 1), 1))
            << c.name;
        // Up to the last, and n Downs round to the last again.
        for (int k = 1; k < c.n; ++k)
            EXPECT_EQ(c.slot(s, k), c.slot(before, k)) << c.name << " element " << k;
        State t = started(2);
        settings(t, item(c.item) + "Up Down Left Esc Esc");
        EXPECT_EQ(c.slot(t, 1), ui::step_colour(c.slot(before, 1), -1)) << c.name;
        EXPECT_EQ(r.mode_after, platform::VideoMode::Text) << c.name;
    }
}

// A change of a menu colour shows in the sample before the next key, in
// every part that uses it (menu text 15 wraps to 0).
TEST(SetupcolScreens, MenuSampleFollowsEachChangeAtOnce) {
    struct Case {
        int k;            // the element changed with Right
        int row, col;     // a sample cell that uses it
        bool background;  // its background (else its text colour)
    } cases[] = {
        {1, 17, 27, true},  {1, 18, 29, true},  {2, 18, 29, false}, {3, 18, 37, true},
        {4, 18, 37, false}, {5, 16, 21, false}, {5, 22, 21, false}, {6, 22, 30, true},
        {7, 17, 21, true},  {7, 21, 60, true},  {8, 17, 21, false}, {8, 20, 55, false},
        {9, 18, 55, true},  {9, 20, 28, true},
    };
    for (const Case& c : cases) {
        InTempDir dir;
        State s = started();
        const Colour want = ui::step_colour(s.MAIN.MENUCOL.c(c.k), 1);
        Outcome r = settings(s, item(1) + times(c.k - 1, "Down") + "Right Esc Esc");
        ASSERT_GE(r.texts.size(), std::size_t(c.k + 2));
        const TextFrame& f = r.texts[std::size_t(c.k) + 1];  // when Esc was read
        const platform::Cell& cell = f.at(c.row, c.col);
        EXPECT_EQ(c.background ? cell.bg : cell.fg, c.background ? want % 8 : want)
            << "element " << c.k << " at " << c.row << "," << c.col;
        // its value, marked as the current one
        EXPECT_EQ(cells(f, 4 + c.k, 54, 2), fmt::I(want, 2)) << c.k;
        EXPECT_EQ(f.at(4 + c.k, 54).fg, 0);
        EXPECT_EQ(f.at(4 + c.k, 54).bg, 7);
        // what lies over the pattern and the shadow is drawn again above them
        EXPECT_EQ(cells(f, 18, 37, 16), "Выделенный текст");
        EXPECT_EQ(f.at(18, 37).bg, s.MAIN.MENUCOL.c(mcol::HI_BG) % 8) << c.k;
        EXPECT_EQ(cells(f, 17, 27, 1), "┌");
        EXPECT_EQ(f.at(17, 27).bg, s.MAIN.MENUCOL.c(mcol::BG) % 8) << c.k;
    }
}

TEST(SetupcolScreens, TableSampleAndValues) {
    InTempDir dir;
    State s = started();
    // table background (element 1) and error text (element 11, by Up)
    Outcome r = settings(s, item(3) + "Right Up Left Esc Esc");
    EXPECT_EQ(s.COLORS.c(scol::TABLE_BG), 2);
    EXPECT_EQ(s.COLORS.c(scol::TERROR_TEXT), 14);
    const TextFrame& f = r.texts[6];  // when the Esc that leaves was read
    EXPECT_EQ(cells(f, 6, 25, 52), "┌──────────────────── Образец ─────────────────────┐");
    EXPECT_EQ(cells(f, 7, 3, 17), "Общий фон.......:");
    EXPECT_EQ(cells(f, 19, 3, 17), "Текст...........:");
    EXPECT_EQ(cells(f, 7, 21, 2), " 2");
    EXPECT_EQ(f.at(7, 21).bg, 0);  // no longer current
    EXPECT_EQ(cells(f, 19, 21, 2), "14");
    EXPECT_EQ(f.at(19, 21).bg, 7);
    EXPECT_EQ(f.at(11, 26).bg, 2);   // the table
    EXPECT_EQ(f.at(22, 46).fg, 14);  // "F1-" in the headings colour
    EXPECT_EQ(cells(f, 18, 37, 28), "│   Сообщение об ошибке    ║");
    EXPECT_EQ(f.at(18, 40).fg, 14);
    EXPECT_EQ(cells(f, 14, 45, 18), " Выделенный текст ");
    EXPECT_EQ(f.at(14, 45).bg, s.COLORS.c(scol::TINPUT_HI_BG));
    EXPECT_EQ(cells(f, 16, 29, 44), "  Выделенный  │     текст    │   таблицы    ");
    EXPECT_EQ(f.at(16, 29).bg, s.COLORS.c(scol::TABLE_HI_BG));
}

// The choice starts at VIDEO; Enter takes it only when it is not above the
// mode the start-up set; Esc changes nothing.
TEST(SetupcolScreens, VideoModeBox) {
    struct Case {
        int start, video;
        const char* keys;
        int want;
    } cases[] = {
        {1, 1, "Down Enter", 2},  {1, 1, "Down Down Enter", 3}, {1, 1, "Up Enter", 3},
        {1, 3, "Down Enter", 1},  {2, 2, "Enter", 2},           {2, 2, "Up Enter", 2},
        {2, 2, "Down Enter", 3},  {2, 3, "Up Enter", 2},        {2, 3, "Down Enter", 3},
        {3, 3, "Up Up Enter", 3}, {1, 2, "Down Esc", 2},        {1, 1, "Down Down Down Enter", 1},
    };
    for (const Case& c : cases) {
        InTempDir dir;
        State s = started(c.start);
        s.VIDEO = c.video;
        Outcome r = settings(s, item(5) + c.keys + " Esc");
        EXPECT_EQ(s.VIDEO, c.want) << c.start << " " << c.video << " " << c.keys;
        EXPECT_EQ(s.MAIN.IVIDEO, c.start);
        // the choice as the box first showed it
        const TextFrame& f = r.texts[std::size_t(5)];
        EXPECT_EQ(cells(f, 13, 21, 35), "│       Выбор видеорежима         │");
        EXPECT_EQ(f.at(c.video + 13, 26).bg, s.MAIN.MENUCOL.c(mcol::HI_BG) % 8);
        EXPECT_EQ(f.at((c.video % 3) + 14, 26).bg, s.MAIN.MENUCOL.c(mcol::BG) % 8);
    }
}

TEST(SetupcolScreens, GraphsInTheCgaModeOnlyShowTheBox) {
    InTempDir dir;
    State s = started(3);
    const COLORS_t before = s.COLORS;
    Outcome r = settings(s, item(2) + "Right Left Esc");
    EXPECT_EQ(s.COLORS, before);
    EXPECT_FALSE(r.ended);
    const TextFrame& f = r.texts[2];  // the key that closes the box
    EXPECT_EQ(cells(f, 14, 22, 36), "│ Для вашего монитоpа (CGA) пpинят ║");
    EXPECT_EQ(cells(f, 15, 22, 36), "│    чеpно-белый pежим 640х200!    ║");
    EXPECT_EQ(f.at(15, 58).bg, s.MAIN.MENUCOL.c(mcol::SHADOW_BG) % 8);
    // then the menu again, with nothing of the box left
    EXPECT_EQ(cells(r.texts[3], 14, 22, 3), "░░░");
}

// The graph colours on the 640x350 screen: the list's values and swatches,
// the current element's mark, and the preview drawn again in the new colour.
TEST(SetupcolScreens, GraphColourScreen) {
    InTempDir dir;
    State s = started(2);
    Outcome r = settings(s, item(2) + "Down Down Right Esc Esc");
    ASSERT_GE(r.pictures.size(), std::size_t(6));
    const auto& before = r.pictures[2];  // when the first Down was read
    const auto& after = r.pictures[5];   // when Esc was read
    ASSERT_EQ(before.width, 640);
    ASSERT_EQ(before.height, 350);
    for (int i = 1; i <= 13; ++i) {
        const int y = ui::graph_element_y(i);
        EXPECT_EQ(before.at(208, y + 5), started(2).COLORS.c(i)) << "swatch " << i;
        EXPECT_EQ(before.at(195, y - 1), 0) << "frame " << i;  // the frame's dark inner edge
    }
    EXPECT_EQ(after.at(208, ui::graph_element_y(3) + 5), 3);  // first curve 2 -> 3
    EXPECT_EQ(s.COLORS.c(scol::CURVE_1), 3);
    // the first curve passes through (300, 240) in the preview
    EXPECT_EQ(before.at(300, 240), 2);
    EXPECT_EQ(after.at(300, 240), 3);
    // the preview's ground, its frame and the white page
    EXPECT_EQ(after.at(250, 70), s.COLORS.c(scol::GRAPH_BG));
    EXPECT_EQ(after.at(245, 64), 8);
    EXPECT_EQ(after.at(5, 340), 15);
    // the mark moved from element 1 to element 3
    auto marked = [](const Recorder::Shot& p, int i) {
        const int y = ui::graph_element_y(i);
        for (int x = 15; x < 24; ++x)
            for (int yy = y; yy < y + 12; ++yy)
                if (p.at(x, yy) == 0) return true;
        return false;
    };
    EXPECT_TRUE(marked(before, 1));
    EXPECT_FALSE(marked(after, 1));
    EXPECT_TRUE(marked(after, 3));
    EXPECT_EQ(r.mode_after, platform::VideoMode::Text);
}

TEST(SetupcolScreens, AltXOnTheGraphScreenEnds) {
    InTempDir dir;
    State s = started(1);
    Outcome r = settings(s, item(2) + "Right Alt+X Esc");
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(s.COLORS.c(1), 0);
}

TEST(SettingsFile, DefaultsAreWrittenInFieldsOfThree) {
    State s = started();
    EXPECT_EQ(ui::settings_records(s.MAIN.MENUCOL, s.COLORS),
              (std::vector<std::string>{DEFAULT_FILE.substr(0, 75), DEFAULT_FILE.substr(77, 24)}));
    InTempDir dir;
    settings(s, item(4) + "Esc");
    EXPECT_EQ(read(dir.path() / "DPLANE.DAT"), DEFAULT_FILE);
    // a value a hand-edited file gave goes back as it came
    State t = started();
    t.COLORS.c(13) = -7;
    t.MAIN.MENUCOL.c(1) = 123;
    const auto rec = ui::settings_records(t.MAIN.MENUCOL, t.COLORS);
    EXPECT_EQ(rec[0].substr(0, 3), "123");
    EXPECT_EQ(rec[1].substr(21), " -7");
}

// Values a hand-edited file gave that fill or overflow a field of three come
// back from the saved records as they were, and move no other colour.
TEST(SettingsFile, WideValuesReadBackAsSaved) {
    const struct {
        int slot;  // 1..33 in the file's order
        Colour value;
    } rows[] = {{1, 123},   {2, 123},  {2, -10},    {9, 999},     {10, 255}, {25, 1000},
                {26, -100}, {27, 162}, {33, 32767}, {33, -32768}, {20, -99}, {21, 100}};
    for (const auto& row : rows) {
        State s = started();
        std::string text;
        auto file_slot = [](State& st, int k) -> Colour& {
            if (k <= 9) return st.MAIN.MENUCOL.c(k);
            if (k <= 20) return st.COLORS.c(k - 10 + 14);
            return st.COLORS.c(k - 21 + 1);
        };
        file_slot(s, row.slot) = row.value;
        for (const std::string& r : ui::settings_records(s.MAIN.MENUCOL, s.COLORS))
            text += r + "\r\n";
        State back = started();
        EXPECT_EQ(ui::read_settings_text(text, back), ui::SETTINGS_VALUES) << row.value;
        EXPECT_EQ(back.MAIN.MENUCOL, s.MAIN.MENUCOL) << row.slot << " " << row.value;
        EXPECT_EQ(back.COLORS, s.COLORS) << row.slot << " " << row.value;
    }
}

// An existing file in another spelling is the one replaced, so that the
// start-up, which prefers it, reads what was saved.
TEST(SettingsFile, SaveReplacesTheFileTheStartUpReads) {
    InTempDir dir;
    InTempDir::write(dir.path() / "dplane.dat", "1 2 3");
    State s = started();
    settings(s, item(4) + "Esc");
    EXPECT_EQ(read(dir.path() / "dplane.dat"), DEFAULT_FILE);
    EXPECT_FALSE(fs::exists(dir.path() / "DPLANE.DAT"));
}

// Colours changed on the settings screen and saved are those of the next run.
TEST(SettingsFile, ChangedSavedAndSeenAfterARestart) {
    InTempDir dir;
    {
        State s = started();
        // table background 1 -> 2 and menu background 5 -> 6, then Save
        settings(s, item(3) + "Right Esc " + item(1) + "Right Esc " + item(4) + "Esc");
    }
    // a new run: start-up, the graphic title, the text title, F3
    platform::KeyScript script;
    std::string err;
    ASSERT_TRUE(platform::parse_key_script("Space F3 Esc Esc", script, err)) << err;
    Recorder drv(script);
    platform::Display d(drv);
    State s;
    try {
        app::run(d, s);
    } catch (const ui::ProgramEnd&) {
    }
    EXPECT_EQ(s.COLORS.c(scol::TABLE_BG), 2);
    EXPECT_EQ(s.MAIN.MENUCOL.c(mcol::BG), 6);
    ASSERT_GE(drv.texts.size(), std::size_t(3));
    EXPECT_EQ(drv.texts[1].at(10, 40).bg, 2);  // the text title
    EXPECT_EQ(cells(drv.texts[2], 3, 13, 5), "│Меню");
    EXPECT_EQ(drv.texts[2].at(3, 19).bg, 6);  // the settings menu's bar
}

namespace {

// The save of the screen where writing fails: by a file-size limit of a few
// bytes (as a full disk does) or, in a child without root's rights, into a
// read-only folder. Returns whether the save reported success.
bool save_with_size_limit(const fs::path& dir, Outcome* run) {
    struct sigaction ign {
    }, old{};
    ign.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ign, &old);
    rlimit lim{}, saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    lim = saved;
    lim.rlim_cur = 10;
    ::setrlimit(RLIMIT_FSIZE, &lim);
    State s = started();
    s.COLORS.c(1) = 9;
    bool ok = true;
    if (run)
        *run = settings(s, item(4) + "Space Esc");
    else
        ok = ui::save_settings(s.MAIN.MENUCOL, s.COLORS, dir);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);
    return ok;
}

}  // namespace

TEST(SettingsFile, FailedSaveKeepsTheOldFile) {
    const std::string old = "  1  2  3\r\n";
    {
        InTempDir dir;
        InTempDir::write(dir.path() / "DPLANE.DAT", old);
        EXPECT_FALSE(save_with_size_limit(dir.path(), nullptr));
        EXPECT_EQ(read(dir.path() / "DPLANE.DAT"), old);
        int files = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
        EXPECT_EQ(files, 1) << "a temporary file left behind";
    }
    {
        // through the screen: the box says so, then the menu again
        InTempDir dir;
        InTempDir::write(dir.path() / "DPLANE.DAT", old);
        Outcome r;
        save_with_size_limit(dir.path(), &r);
        EXPECT_EQ(read(dir.path() / "DPLANE.DAT"), old);
        ASSERT_GE(r.texts.size(), std::size_t(6));
        bool box = false;
        for (int row = 1; row <= 25; ++row)
            box = box ||
                  cells(r.texts[4], row, 1, 80).find("Ошибка записи файла!") != std::string::npos;
        EXPECT_TRUE(box);
    }
    {
        // a read-only folder
        InTempDir dir;
        const fs::path sub = dir.path() / "ro";
        fs::create_directories(sub);
        InTempDir::write(sub / "DPLANE.DAT", old);
        fs::permissions(dir.path(), fs::perms(0755));
        fs::permissions(sub, fs::perms(0555));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // root writes anywhere: the child gives up its rights first
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
            State s = started();
            s.COLORS.c(1) = 9;
            ::_exit(ui::save_settings(s.MAIN.MENUCOL, s.COLORS, sub) ? 1 : 0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail";
        fs::permissions(sub, fs::perms(0755));
        EXPECT_EQ(read(sub / "DPLANE.DAT"), old);
    }
}

// Alt+X ends the program from the menu and from every screen of it; the
// help key without a help file shows the missing-file box, then the menu.
TEST(SetupcolScreens, AltXAndHelp) {
    for (const std::string& keys : {std::string("Alt+X"), item(1) + "Down Alt+X", item(3) + "Alt+X",
                                    item(5) + "Alt+X", item(2) + "Alt+X"}) {
        InTempDir dir;
        State s = started(2);
        EXPECT_TRUE(settings(s, keys + " Esc Esc Esc").ended) << keys;
    }
    InTempDir dir;
    State s = started();
    Outcome r = settings(s, "F1 Space Esc");
    ASSERT_GE(r.texts.size(), std::size_t(3));
    bool box = false;
    for (int row = 1; row <= 25; ++row)
        box = box ||
              cells(r.texts[1], row, 1, 80).find("Отсутствует или испорчен") != std::string::npos;
    EXPECT_TRUE(box);
    EXPECT_EQ(cells(r.texts[2], 1, 30, 22), "Режим настройки цветов");
    EXPECT_FALSE(r.ended);
}
