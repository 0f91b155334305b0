// The D-partition result screens, the table editor's screen and the results
// file, run on the headless driver with key scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <cmath>

#include "app/modes.hpp"
#include "dpart/boundary.hpp"
#include "dpart/flow.hpp"
#include "dpart/results.hpp"
#include "dpart/table.hpp"
#include "dpart/table_screen.hpp"
#include "kt_examples.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/ktform.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using platform::TextFrame;
namespace fs = std::filesystem;

namespace {

using testing_ui::InTempDir;

// The program's own mode dispatch, which the screens open the plot and the
// modelling mode through. It holds no state.
app::Modes modes;

// Keeps the screen as it was when each key of the script was read.
class Recorder : public platform::HeadlessDriver {
  public:
    using HeadlessDriver::HeadlessDriver;
    bool poll(platform::KeyEvent& ev) override {
        bool got = HeadlessDriver::poll(ev);
        if (got && last_frame().text) shots.push_back(*last_frame().text);
        return got;
    }
    std::vector<TextFrame> shots;
};

struct Outcome {
    std::vector<TextFrame> shots;  // shots[k]: the screen when key k was read
    bool ended = false;            // the program was ended (Alt+X, or keys ran out)
    TextFrame last;                // the screen when the screen function returned
};

Outcome run(const std::string& keys, const std::function<void(platform::Display&)>& screen) {
    platform::KeyScript script;
    std::string err;
    EXPECT_TRUE(platform::parse_key_script(keys, script, err)) << err;
    Recorder drv(script);
    platform::Display d(drv);
    Outcome r;
    try {
        screen(d);
        r.last = d.text_screen();
    } catch (const ui::ProgramEnd&) {
        r.ended = true;
    }
    r.shots = drv.shots;
    return r;
}

// `len` characters of a row from column col, in UTF-8.
std::string text_at(const TextFrame& f, int row, int col, int len) {
    std::string cp;
    for (int c = col; c < col + len && c <= platform::TEXT_COLS; ++c)
        cp += static_cast<char>(f.at(row, c).ch);
    return cp866_to_utf8(cp);
}

std::string row_text(const TextFrame& f, int row) {
    return text_at(f, row, 1, 80);
}

// The text starts at (row, col) in the colours (fg, bg) throughout.
void expect_text(const TextFrame& f, int row, int col, const std::string& utf8, int fg, int bg) {
    const int n = utf8_length(utf8);
    EXPECT_EQ(text_at(f, row, col, n), utf8) << "row " << row << " col " << col;
    for (int c = col; c < col + n; ++c) {
        ASSERT_EQ(f.at(row, c).fg, fg) << "row " << row << " col " << c;
        ASSERT_EQ(f.at(row, c).bg, bg % 8) << "row " << row << " col " << c;
    }
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Compares with a fixture's text (UTF-8 lines ended by LF). With
// DPLANE_REGEN set in the environment the fixture is written instead.
void expect_fixture(const std::string& text, const std::string& name) {
    const fs::path p = fs::path(DPLANE_TEST_DATA) / "dpart" / name;
    if (std::getenv("DPLANE_REGEN")) {
        std::ofstream(p, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, read_file(p)) << name;
}

// The one-break system (kt_examples.hpp) with its boundary.
State one_break() {
    State s;
    init_start_values(s);
    set_default_colours(s);
    testing_kt::put_one_break(s);
    EXPECT_EQ(compute_boundary(s), BND_OK);
    EXPECT_EQ(s.BRKPTS.NBP, 1);
    EXPECT_EQ(s.BNDTAB.NPTS1, 101);
    return s;
}

constexpr int BG = 1, TXT = 15, HEAD = 14;  // default table colours 14, 15, 16
constexpr int HI_BG = 7, HI_FG = 0;         // 17, 18
constexpr int IN_BG = 2, IN_FG = 15;        // 19, 20
constexpr int ERR_BG = 12, ERR_FG = 15;     // 23, 24

}  // namespace

TEST(BreakScreen, NoneAndSome) {
    State s = one_break();
    s.BRKPTS.NBP = 0;
    Outcome r = run("Space", [&](platform::Display& d) { BRKSCR(d, s); });
    ASSERT_EQ(r.shots.size(), 1u);
    EXPECT_FALSE(r.ended);
    expect_text(r.shots[0], 2, 32, "Точек разрыва нет", TXT, BG);
    expect_text(r.shots[0], 25, 26, "Для выхода нажмите любую клавишу", HEAD, BG);
    EXPECT_EQ(row_text(r.shots[0], 5), std::string(80, ' '));

    s.BRKPTS.NBP = 2;
    s.BRKPTS.BP(1) = 1.0f;
    s.BRKPTS.BP(2) = 12.5f;
    r = run("Alt+X", [&](platform::Display& d) { BRKSCR(d, s); });
    EXPECT_TRUE(r.ended);
    expect_text(r.shots[0], 2, 34, "Точки разрыва:", HEAD, BG);
    expect_text(r.shots[0], 5, 15, "W 1 = 1.0000000    ", TXT, BG);
    expect_text(r.shots[0], 6, 15, "W 2 = 12.500000    ", TXT, BG);
    EXPECT_FALSE(r.shots[0].cursor_on);
}

TEST(SingularScreen, BothLines) {
    State s = one_break();
    Outcome r = run("Enter", [&](platform::Display& d) { SINGSCR(d, s); });
    ASSERT_EQ(r.shots.size(), 1u);
    const TextFrame& f = r.shots[0];
    expect_text(f, 2, 29, "Уравнения особых прямых:", HEAD, BG);
    expect_text(f, 8, 26, "Для выхода нажмите любую клавишу", HEAD, BG);
    expect_text(f, 4, 8, s.SINGTXT.L1, TXT, BG);
    expect_text(f, 5, 8, s.SINGTXT.L2, TXT, BG);
    EXPECT_EQ(text_at(f, 4, 8, 33), "При частоте w=0: T=-1.0000000    ");
    EXPECT_EQ(text_at(f, 5, 8, 42), "При частоте w={бесконечность}: ОТСУТСТВУЕТ");
}

TEST(KTEntry, ScreenFieldsAndKeys) {
    State s = one_break();
    s.MAIN.K = 7;
    s.MAIN.T = 7;
    Outcome r = run("Esc", [&](platform::Display& d) { KTENTRY(d, s, modes); });
    const TextFrame& f = r.shots[0];
    expect_text(f, 2, 27, "Введите значения К и Т ", HEAD, BG);
    expect_text(f, 6, 15, "Для ввода K и T нажмите Enter, для выхода Esc", TXT, BG);
    expect_text(f, 4, 22, "K=", TXT, BG);
    expect_text(f, 4, 25, " 1.0000000    ", HI_FG, HI_BG);  // K active, set to 1.0
    expect_text(f, 4, 41, "T= 1.0000000         ", TXT, BG);
    EXPECT_TRUE(f.cursor_on);
    EXPECT_EQ(f.cursor_row, 4);
    EXPECT_EQ(f.cursor_col, 26);
    EXPECT_EQ(s.MAIN.K, 1.0f);
    EXPECT_EQ(s.MAIN.T, 1.0f);

    struct Case {
        const char* keys;
        Real K, T;
        bool modelled;  // Enter: the plain form was computed
    };
    const Case cases[] = {
        {"\"2.5\" Right \"-3\" Esc", 2.5f, -3.0f, false},  // Esc keeps what was typed
        {"\"2.5\" Right \"4\" Left \"6\" Enter Esc", 6.0f, 4.0f, true},
        {"\"1E-\" Right \"2\" Esc", 0.01f, 1.0f, false},  // no switch after an exponent sign
        {"\"1E-2\" Right \"3\" Enter Esc", 0.01f, 3.0f, true},
        {"Right Right \"5\" Enter Esc", 5.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        s.KTCOEF.P1.fill(-9);
        s.KTCOEF.P2.fill(-9);
        r = run(c.keys, [&](platform::Display& d) { KTENTRY(d, s, modes); });
        SCOPED_TRACE(c.keys);
        EXPECT_FALSE(r.ended);
        EXPECT_FLOAT_EQ(s.MAIN.K, c.K);
        EXPECT_FLOAT_EQ(s.MAIN.T, c.T);
        if (c.modelled) {
            // P1 the numerator K, P2 the denominator s^3 + K s^2 + T s + T.
            EXPECT_FLOAT_EQ(s.KTCOEF.P1(0), c.K);
            EXPECT_FLOAT_EQ(s.KTCOEF.P2(3), 1);
            EXPECT_FLOAT_EQ(s.KTCOEF.P2(2), c.K);
            EXPECT_FLOAT_EQ(s.KTCOEF.P2(1), c.T);
            EXPECT_FLOAT_EQ(s.KTCOEF.P2(0), c.T);
        } else {
            EXPECT_EQ(s.KTCOEF.P1(0), -9);
        }
    }
    // Back from the modelling mode, whose editor was left with Enter, the
    // D-partition goes on in its own mode.
    s.MODE = 0;
    r = run("Enter  Enter Enter  Esc", [&](platform::Display& d) { KTENTRY(d, s, modes); });
    EXPECT_FALSE(r.ended);
    EXPECT_EQ(s.MODE, 0);

    // The exponent sign keeps the cursor in K: "2" went on after "1.E-".
    r = run("\"1E-\" Right \"2\" Esc", [&](platform::Display& d) { KTENTRY(d, s, modes); });
    EXPECT_EQ(text_at(r.shots.back(), 4, 25, 14), " 1.E-2        ");

    // A switch writes the value back in G14.8 and moves the highlight.
    r = run("\"25\" Right Esc", [&](platform::Display& d) { KTENTRY(d, s, modes); });
    expect_text(r.shots.back(), 4, 25, " 25.000000    ", TXT, BG);
    expect_text(r.shots.back(), 4, 44, " 1.0000000    ", HI_FG, HI_BG);
    EXPECT_TRUE(run("Alt+X", [&](platform::Display& d) { KTENTRY(d, s, modes); }).ended);
}

TEST(TableScreen, LayoutHighlightAndScrolling) {
    State s = one_break();
    Outcome r = run("Down F4 Down Down End Esc", [&](platform::Display& d) { TABLE(d, s, modes); });
    ASSERT_EQ(r.shots.size(), 6u);
    const TextFrame& top = r.shots[0];
    expect_fixture(platform::frame_text(top), "table_top.txt");
    expect_text(top, 1, 2, "┌────────────────┬────────────────┬────────────────┬────────────────┐",
                TXT, BG);
    expect_text(top, 25, 2,
                "F1-помощь, F2-гpафик, F3-Удалить, F4-Пометить, F5-вcтавить, ESC-Выход ", TXT, BG);
    const std::string row1 =
        "│  " + fmt::G(s.BNDTAB.W(1), 11, 5) + "   │  " + fmt::G(s.BNDTAB.K(1), 11, 5) + "   │  " +
        fmt::G(s.BNDTAB.T(1), 11, 5) + "   │  " + fmt::G(s.BNDTAB.JAC(1), 11, 5) + "   │";
    EXPECT_EQ(text_at(top, 4, 2, 69), row1);
    // The cursor row from column 3, inside the outer bars.
    EXPECT_EQ(top.at(4, 2).bg, BG);
    EXPECT_EQ(top.at(4, 3).bg, HI_BG);
    EXPECT_EQ(top.at(4, 69).bg, HI_BG);
    EXPECT_EQ(top.at(4, 70).bg, BG);
    EXPECT_EQ(top.at(5, 3).bg, BG);

    // Marked from row 2 to the cursor on row 4.
    const TextFrame& marked = r.shots[4];
    for (int row : {5, 6, 7}) EXPECT_EQ(marked.at(row, 10).bg, HI_BG) << row;
    EXPECT_EQ(marked.at(4, 10).bg, BG);
    EXPECT_EQ(marked.at(8, 10).bg, BG);

    // End: the row after the last point at the bottom, zeros in it.
    const TextFrame& end = r.shots[5];
    EXPECT_EQ(text_at(end, 22, 5, 11), fmt::G(s.BNDTAB.W(100), 11, 5));
    EXPECT_EQ(text_at(end, 23, 5, 11), fmt::G(0.0, 11, 5));
    EXPECT_EQ(end.at(23, 10).bg, HI_BG);
}

TEST(TableScreen, DeleteDialogAndItsBookkeeping) {
    State s = one_break();
    const Real w1 = s.BNDTAB.W(1), w2 = s.BNDTAB.W(2), w4 = s.BNDTAB.W(4), w5 = s.BNDTAB.W(5);
    Outcome r = run("F3 Esc F3 Enter Esc", [&](platform::Display& d) { TABLE(d, s, modes); });
    const TextFrame& box = r.shots[1];
    expect_text(box, 15, 15, "┌─────────────────────────────────────────┐", IN_FG, IN_BG);
    expect_text(box, 16, 15, "│    Удалить точки в диапазоне частот     │", IN_FG, IN_BG);
    expect_text(box, 17, 15,
                "│  Wнaч=" + fmt::G(w1, 11, 5) + "     Wкон=" + fmt::G(w1, 11, 5) + "  │", IN_FG,
                IN_BG);
    expect_text(box, 18, 15, "│      Удалить-ENTER     Отменить-ESC     │", IN_FG, IN_BG);
    expect_text(box, 19, 15, "└─────────────────────────────────────────┘", IN_FG, IN_BG);
    EXPECT_EQ(s.BNDTAB.NPTS1, 100);  // Esc cancelled the first, Enter took the second
    EXPECT_EQ(s.BNDTAB.W(1), w2);

    // A marked range of three; the box names its ends.
    r = run("F4 Down Down F3 Enter Esc", [&](platform::Display& d) { TABLE(d, s, modes); });
    EXPECT_EQ(text_at(r.shots[4], 17, 15, 43),
              "│  Wнaч=" + fmt::G(w2, 11, 5) + "     Wкон=" + fmt::G(w4, 11, 5) + "  │");
    EXPECT_EQ(s.BNDTAB.NPTS1, 97);
    EXPECT_EQ(s.BNDTAB.W(1), w5);
    EXPECT_EQ(s.BNDTAB.W(97), 0.0f);

    // On the row after the last point F3 shows nothing and deletes nothing.
    r = run("End F3 Esc", [&](platform::Display& d) { TABLE(d, s, modes); });
    EXPECT_EQ(platform::frame_text(r.shots[2]), platform::frame_text(r.shots[1]));
    EXPECT_EQ(s.BNDTAB.NPTS1, 97);
}

namespace {

std::string repeat_key(const std::string& k, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += k + " ";
    return s;
}

}  // namespace

TEST(TableScreen, InsertDialogAndItsDefault) {
    State s = one_break();
    const Real w1 = s.BNDTAB.W(1), w50 = s.BNDTAB.W(50);
    Outcome r = run("F5 Enter Esc", [&](platform::Display& d) { TABLE(d, s, modes); });
    const TextFrame& box = r.shots[1];
    expect_text(box, 15, 15, "┌──────────────────────────────────────────┐", IN_FG, IN_BG);
    expect_text(box, 16, 15, "│     Вставить точки в диапазоне частот    │", IN_FG, IN_BG);
    EXPECT_EQ(text_at(box, 17, 15, 44),
              "│  Wнaч=" + fmt::G(w1 / 10.0f, 11, 5) + "     Wкон=" + fmt::G(w1, 11, 5) + "   │");
    expect_text(box, 18, 15, "│          Количество точек:  50           │", IN_FG, IN_BG);
    expect_text(box, 19, 15, "│     Вставить-ENTER     Отменить-ESC      │", IN_FG, IN_BG);
    expect_text(box, 20, 15, "└──────────────────────────────────────────┘", IN_FG, IN_BG);
    // The active field, Wнач, in the input highlight (screen colours 21, 22).
    expect_text(box, 17, 23, fmt::G(w1 / 10.0f, 11, 5) + "   ", 0, 7);
    expect_text(box, 17, 44, fmt::G(w1, 11, 5), IN_FG, IN_BG);
    // 51 points in front of the old first, which moved up by 51.
    EXPECT_EQ(s.BNDTAB.NPTS1, 152);
    EXPECT_EQ(s.BNDTAB.W(52), w1);
    EXPECT_EQ(s.BNDTAB.W(101), w50);
    // The cursor stays on the first new point.
    EXPECT_EQ(r.shots[2].at(4, 10).bg, HI_BG);
    EXPECT_EQ(text_at(r.shots[2], 4, 5, 11), fmt::G(s.BNDTAB.W(1), 11, 5));
}

TEST(TableScreen, InsertOutcomes) {
    struct Case {
        std::string keys;
        int shot;          // the screen that shows the box
        int row, col;      // where its second line starts
        std::string line;  // its second line; empty: no box
        int npts1;         // NPTS1 afterwards
    };
    const std::string to50 = repeat_key("Down", 49);
    const Case cases[] = {
        {"F5 Down Down \"0\" Enter Esc", -1, 0, 0, "", 101},  // N = 0: closed, nothing changed
        {"F5 \"0\" Enter Space Esc Esc", 3, 16, 24, "│  Будьте внимательны!  │", 101},
        {"F5 \"5\" Enter Space Esc Esc", 3, 17, 24, "│  Ошибка: Wнач >= Wкон │", 101},
        // Row 50 is the last before the break frequency 1: the end must stay below 0.99.
        {to50 + "F5 Down \"0.995\" Enter Space Esc Esc", 57, 16, 21,
         "│        Точка разрыва          │", 101},
        {to50 + "F5 Down \"0.985\" Enter Esc", -1, 0, 0, "", 152},
        // A marked range across the break frequency: the box at once.
        {to50 + "F4 Down F5 Space Esc", 52, 17, 21, "│  попадает в данный диапазон.  │", 101},
        // Typed across the break frequency from an ordinary row.
        {"Down F5 Down \"2\" Enter Space Esc Esc", 5, 18, 21, "│   Выберите другой диапазон.   │",
         101},
        {"Esc", -1, 0, 0, "", 101},
    };
    for (const Case& c : cases) {
        State s = one_break();
        Outcome r = run(c.keys, [&](platform::Display& d) { TABLE(d, s, modes); });
        SCOPED_TRACE(c.keys.substr(c.keys.size() > 60 ? c.keys.size() - 60 : 0));
        EXPECT_FALSE(r.ended);
        if (c.shot >= 0) {
            ASSERT_LT(c.shot, static_cast<int>(r.shots.size()));
            expect_text(r.shots[static_cast<std::size_t>(c.shot)], c.row, c.col, c.line, ERR_FG,
                        ERR_BG);
        }
        EXPECT_EQ(s.BNDTAB.NPTS1, c.npts1);
    }

    // After an error box the dialog comes back with the values typed.
    State s = one_break();
    Outcome r =
        run("F5 \"0\" Enter Space Esc Esc", [&](platform::Display& d) { TABLE(d, s, modes); });
    EXPECT_EQ(text_at(r.shots[4], 17, 23, 3), " 0.");
    EXPECT_EQ(text_at(r.shots[4], 16, 15, 10), "│     Вста");
}

TEST(TableScreen, BufferFullBox) {
    State s = one_break();
    TableView v;
    v.row = 2;
    InsPlan p = plan_insert(s.BNDTAB, s.BRKPTS, v);
    do_insert(s, p, p.ws, p.we, 798);
    ASSERT_EQ(s.BNDTAB.NPTS1, 900);
    // After the box the field takes a new value as typed.
    Outcome r = run("F5 Down Down \"98\" Enter Space \"97\" Enter Esc",
                    [&](platform::Display& d) { TABLE(d, s, modes); });
    expect_text(r.shots[6], 16, 21, "│ Буфер результатов переполнен! │", ERR_FG, ERR_BG);
    expect_text(r.shots[6], 18, 21, "│    Hажмите любую клавишу...   │", ERR_FG, ERR_BG);
    EXPECT_EQ(s.BNDTAB.NPTS1, 998);  // 900 + 97 = 997 passes: 98 new points
}

TEST(ResultsFile, RecordsAsLaidOut) {
    State s = one_break();
    std::string text;
    for (const std::string& rec : results_records(s)) text += rec + "\n";
    expect_fixture(text, "results_one_break.txt");

    // No break frequency: the one line, no W lines; edits show in the table.
    s.BRKPTS.NBP = 0;
    delete_points(s.BNDTAB, 1, 99);
    std::vector<std::string> recs = results_records(s);
    ASSERT_EQ(recs.size(), 13u);
    EXPECT_EQ(recs[1], fmt::X(30) + "Точек разрыва  нет");
    EXPECT_EQ(recs[2], "");
    EXPECT_EQ(recs[11], " │ " + fmt::G(s.BNDTAB.W(1), 11, 5) + " │ " +
                            fmt::G(s.BNDTAB.K(1), 11, 5) + " │ " + fmt::G(s.BNDTAB.T(1), 11, 5) +
                            " │" + fmt::G(s.BNDTAB.JAC(1), 11, 5) + " │");
    EXPECT_EQ(recs[12], " └─────────────┴─────────────┴─────────────┴────────────┘");
}

namespace {

// The first screen from `from` on whose row the text stands at col.
int find_shot(const std::vector<TextFrame>& shots, int from, int row, int col,
              const std::string& text) {
    for (int k = from; k < static_cast<int>(shots.size()); ++k)
        if (text_at(shots[static_cast<std::size_t>(k)], row, col, utf8_length(text)) == text)
            return k;
    return -1;
}

// The records of a file as the program writes them: code page 866, CR LF.
std::string as_file(const std::string& utf8_lines) {
    std::string out, line;
    std::istringstream in(utf8_lines);
    while (std::getline(in, line)) out += utf8_to_cp866(line) + "\r\n";
    return out;
}

State fresh() {
    State s;
    init_start_values(s);
    set_default_colours(s);
    return s;
}

}  // namespace

TEST(DpartRoad, FromTheOrdersToAnalysis) {
    InTempDir dir;
    State s = fresh();
    const std::string keys =
        // Orders m = 0, n = 3; numerator B0 = 1.
        "\"0\" Right \"3\" Enter  \"1\" Enter "
        // Denominator: F0 = 1 (s^3), D1 = 1 (K s^2), E2 = 1 (T s), E3 = 1 (T).
        "Right Right \"1\" Down Left Left \"1\" Down Right \"1\" Down \"1\" Enter "
        // Input-data menu: "D-разбиение".
        "Right Right Right Enter "
        // Results menu: the table, an insert in front of the first point, a delete of it.
        "Right Enter F5 Enter F3 Enter Esc "
        // The break frequencies, the singular lines.
        "Right Right Right Right Enter Space  Right Right Right Enter Space "
        // Save twice: the name once, then appended.
        "Right Right Enter \"res.txt\" Enter  Right Right Enter "
        // "Анализ": K = 2, T = 3, Enter, Esc out of the modelling menu; back in the results
        // menu Esc, then Esc to the title.
        "Right Right Right Right Right Enter \"2\" Right \"3\" Enter Esc Esc Esc";
    Outcome r =
        run(keys, [&](platform::Display& d) { run_dpartition(d, s, DpNext::Orders, modes); });
    ASSERT_FALSE(r.ended) << "keys ran out at " << r.shots.size();

    // The boundary of W(s) = K / (s^3 + K s^2 + T s + T) after the edits:
    // the 51 inserted points less the first of them, break frequency 1.
    EXPECT_EQ(s.BRKPTS.NBP, 1);
    EXPECT_FLOAT_EQ(s.BRKPTS.BP(1), 1.0f);
    EXPECT_EQ(s.BNDTAB.NPTS1, 151);
    for (int i = 1; i < s.BNDTAB.NPTS1; ++i) {
        const double w = s.BNDTAB.W(i);
        EXPECT_NEAR(s.BNDTAB.T(i), w * w, 1e-4 * (1 + w * w)) << i;
        EXPECT_NEAR(s.BNDTAB.K(i), -w * w / (1 - w * w), 1e-3 * (1 + std::abs(s.BNDTAB.K(i)))) << i;
    }
    EXPECT_FLOAT_EQ(s.MAIN.K, 2);
    EXPECT_FLOAT_EQ(s.MAIN.T, 3);
    EXPECT_FLOAT_EQ(s.KTCOEF.P1(0), 2);  // numerator K
    EXPECT_FLOAT_EQ(s.KTCOEF.P2(2), 2);  // denominator s^3 + K s^2 + T s + T
    EXPECT_FLOAT_EQ(s.KTCOEF.P2(1), 3);

    // The screens on the way, each the first of its kind.
    struct Stop {
        int row, col;
        const char* text;
        const char* fixture;
    };
    const Stop stops[] = {
        {1, 27, "Режим ввода исходных данных", "road_input_menu.txt"},
        {1, 22, "Режим построения областей устойчивости", "road_results_menu.txt"},
        {17, 15, "│  Wнaч=", "road_insert.txt"},
        {15, 15, "┌─────────────────────────────────────────┐", "road_delete.txt"},
        {2, 34, "Точки разрыва:", "road_breaks.txt"},
        {2, 29, "Уравнения особых прямых:", "road_lines.txt"},
        {2, 27, "Введите значения К и Т", "road_kt.txt"},
    };
    int from = 0;
    for (const Stop& st : stops) {
        const int k = find_shot(r.shots, from, st.row, st.col, st.text);
        ASSERT_GE(k, 0) << st.fixture;
        expect_fixture(platform::frame_text(r.shots[static_cast<std::size_t>(k)]), st.fixture);
        from = k;
    }

    // The menus' bars and help lines in the menu colours.
    const int menu = find_shot(r.shots, 0, 1, 22, "Режим построения областей устойчивости");
    const TextFrame& rm = r.shots[static_cast<std::size_t>(menu)];
    expect_text(rm, 1, 1,
                "                     Режим построения областей устойчивости                    ",
                0, 7);
    expect_text(rm, 25, 1, " Пpоизводится вывод на экран графика", 0, 7);

    // Both saves, the second appended, each complete when it returned.
    const std::string one =
        as_file(read_file(fs::path(DPLANE_TEST_DATA) / "dpart" / "road_results.txt"));
    EXPECT_EQ(read_file(dir.path() / "res.txt"), one + one);
    // The title closes it; the text lines of a save are those of the records.
    std::string text;
    for (const std::string& rec : results_records(s)) text += rec + "\n";
    expect_fixture(text, "road_results.txt");
}

TEST(TableScreen, HelpAndPlotKeys) {
    InTempDir dir;
    State s = one_break();
    // A damaged help file: the two lines over the table, a key, the table again.
    std::ofstream(dir.path() / "dplane.hlp", std::ios::binary) << "too short";
    Outcome r = run("F1 Space Esc", [&](platform::Display& d) { TABLE(d, s, modes); });
    ASSERT_EQ(r.shots.size(), 3u);
    EXPECT_EQ(text_at(r.shots[1], 1, 1, 42), " Отсутствует или испорчен файл dplane.hlp!");
    EXPECT_EQ(text_at(r.shots[1], 2, 1, 31), "       Нажмите любую клавишу...");
    EXPECT_EQ(platform::frame_text(r.shots[2]), platform::frame_text(r.shots[0]));

    // Topic 9 of a sound one.
    std::string hlp(9 * 1920, ' ');
    hlp.replace(8 * 1920, 10, "TABLE HELP");
    std::ofstream(dir.path() / "dplane.hlp", std::ios::binary | std::ios::trunc) << hlp;
    r = run("F1 Space Esc", [&](platform::Display& d) { TABLE(d, s, modes); });
    EXPECT_EQ(text_at(r.shots[1], 1, 1, 10), "TABLE HELP");
    EXPECT_EQ(platform::frame_text(r.shots[2]), platform::frame_text(r.shots[0]));

    // F2 opens the plot, saying where it comes from; after its Esc the
    // table is shown again.
    s.PLOTFL.w(1) = 0;
    r = run("F2 Esc Esc", [&](platform::Display& d) { TABLE(d, s, modes); });
    EXPECT_EQ(s.PLOTFL.w(1), 1);
    EXPECT_EQ(platform::frame_text(r.shots.back()), platform::frame_text(r.shots[0]));
    EXPECT_TRUE(run("Down Alt+X", [&](platform::Display& d) { TABLE(d, s, modes); }).ended);
}

TEST(DpartMenus, DispatchOfEveryResult) {
    InTempDir dir;
    struct Case {
        bool results;  // the results menu, else the input-data menu
        const char* keys;
        DpNext next;
        bool ended;
    };
    const Case cases[] = {
        {false, "Enter", DpNext::Orders, false},
        {false, "Right Enter", DpNext::Editors, false},
        {false, "Right Right Enter Esc", DpNext::InputMenu, false},  // save cancelled
        {false, "Left Enter", DpNext::Title, true},  // "Выход" ends the program
        {false, "Esc", DpNext::Title, false},
        {false, "F1 Space", DpNext::InputMenu, false},
        {true, "Esc", DpNext::InputMenu, false},
        {true, "Left Enter", DpNext::InputMenu, false},   // "Выход"
        {true, "Enter Esc", DpNext::ResultsMenu, false},  // the plot, left at once
        {true, "Right Enter Esc", DpNext::ResultsMenu, false},
        {true, "Right Right Enter Esc", DpNext::ResultsMenu, false},  // save cancelled
        {true, "Left Left Left Enter Space", DpNext::ResultsMenu, false},
        {true, "Left Left Enter Esc", DpNext::ResultsMenu, false},
        {true, "F1 Space", DpNext::ResultsMenu, false},
        {true, "Alt+X", DpNext::Title, true},
    };
    for (const Case& c : cases) {
        State s = one_break();
        s.PLOTFL.w(1) = 5;
        DpNext next = DpNext::Title;
        Outcome r = run(c.keys, [&](platform::Display& d) {
            next = c.results ? RESMENU(d, s, modes) : INMENU(d, s);
        });
        SCOPED_TRACE(testing::Message() << (c.results ? "results " : "input ") << c.keys);
        EXPECT_EQ(r.ended, c.ended);
        if (!c.ended) {
            EXPECT_EQ(next, c.next);
        }
        if (c.results && std::string(c.keys) == "Enter Esc") {
            EXPECT_EQ(s.PLOTFL.w(1), 0);
        }
    }

    // The file dialog of a save opens over the menu, which stays on the screen.
    State s = one_break();
    Outcome r = run("Right Right Enter Esc", [&](platform::Display& d) { RESMENU(d, s, modes); });
    ASSERT_EQ(r.shots.size(), 4u);
    EXPECT_EQ(text_at(r.shots[3], 3, 8, 7), "График ");
    EXPECT_EQ(text_at(r.shots[3], 15, 15, 9), "┌────────");
}

namespace {

// The upper modes as the screens open them, recorded instead of run.
struct RecordedModes final : ModeCalls {
    struct Call {
        bool plot = false;
        PlotFrom plot_from = PlotFrom::ResultsMenu;
        std::optional<PlainSystem> sys;
        const Coefs *den = nullptr, *num = nullptr;
        const DLGCOL_t* cols = nullptr;
        const FixedText<80>* name = nullptr;
    };
    std::vector<Call> calls;

    void region_plot(platform::Display&, State&, DLGCOL_t& COLS, FixedText<80>& NAME,
                     PlotFrom from) override {
        Call c;
        c.plot = true;
        c.plot_from = from;
        c.cols = &COLS;
        c.name = &NAME;
        calls.push_back(c);
    }
    void model(platform::Display&, State& s, const PlainSystem& w) override {
        Call c;
        c.sys = w;
        c.den = &w.den(s.KTCOEF);
        c.num = &w.num(s.KTCOEF);
        calls.push_back(c);
    }
};

}  // namespace

TEST(ModeCalls, ScreensOpenThePlotAndTheModellingModeWithTheirArguments) {
    State s = one_break();
    RecordedModes rec;
    run("F2 Esc", [&](platform::Display& d) { TABLE(d, s, rec); });
    run("Enter", [&](platform::Display& d) { RESMENU(d, s, rec); });
    run("\"2\" Right \"3\" Enter", [&](platform::Display& d) { KTENTRY(d, s, rec); });
    ASSERT_EQ(rec.calls.size(), 3u);

    for (int k = 0; k < 2; ++k) {
        const RecordedModes::Call& c = rec.calls[static_cast<std::size_t>(k)];
        EXPECT_TRUE(c.plot);
        EXPECT_EQ(c.plot_from, k == 0 ? PlotFrom::Table : PlotFrom::ResultsMenu);
        EXPECT_EQ(c.cols, &s.MAIN.MENUCOL);
        EXPECT_EQ(c.name, &s.MAIN.FNAME);
    }

    // "Анализ": the plain form at the point typed, the denominator in P2.
    const RecordedModes::Call& a = rec.calls[2];
    EXPECT_FALSE(a.plot);
    ASSERT_TRUE(a.sys);
    EXPECT_EQ(a.sys->from(), ModelFrom::Dpartition);
    EXPECT_EQ(a.den, &s.KTCOEF.P2);
    EXPECT_EQ(a.num, &s.KTCOEF.P1);
    EXPECT_EQ(a.sys->n(), 3);
    EXPECT_EQ(a.sys->m(), 0);
    ASSERT_TRUE(a.sys->point());
    EXPECT_FLOAT_EQ(a.sys->point()->K, 2);
    EXPECT_FLOAT_EQ(a.sys->point()->T, 3);
    EXPECT_FLOAT_EQ(s.KTCOEF.P1(0), 2);  // the numerator K at K = 2
}

TEST(ModeCalls, TheModesKeepTheBlockWordsTheyOwn) {
    // The plot records where it was opened from; the modelling mode holds
    // how it was entered while it runs and gives the caller's MODE back.
    State s = one_break();
    app::Modes m;
    Outcome r = run("Esc Esc Esc Esc", [&](platform::Display& d) {
        s.PLOTFL.w(1) = 7;
        m.region_plot(d, s, s.MAIN.MENUCOL, s.MAIN.FNAME, PlotFrom::Table);
        EXPECT_EQ(s.PLOTFL.w(1), 1);
        m.region_plot(d, s, s.MAIN.MENUCOL, s.MAIN.FNAME, PlotFrom::ResultsMenu);
        EXPECT_EQ(s.PLOTFL.w(1), 0);
        const PlainSystem ways[] = {PlainSystem::at_point(s.KTCOEF, 3, 0, {2, 3}),
                                    PlainSystem::from_title(3, 0)};
        for (const PlainSystem& w : ways) {
            s.MODE = 7;
            m.model(d, s, w);
            EXPECT_EQ(s.MODE, 7);
        }
    });
    EXPECT_FALSE(r.ended);
}
