// The optimisation mode from the region plot's F7 on the headless driver:
// the form, its checks, a run of each method to its result lines, snaps
// taken at the wait after the run, and a key script that ends in a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dpart/boundary.hpp"
#include "dpart/modes.hpp"
#include "kt_examples.hpp"
#include "model/format.hpp"
#include "model/ktform.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "region/opt_core.hpp"
#include "region/plot.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"

using namespace dplane;

namespace {

// The text screen whenever a key is handed to a wait.
class Camera : public platform::HeadlessDriver {
  public:
    using HeadlessDriver::HeadlessDriver;
    const platform::Display* d = nullptr;
    std::vector<platform::TextFrame> shots;
    bool poll(KeyEvent& ev) override {
        const bool got = HeadlessDriver::poll(ev);
        if (got && d) shots.push_back(d->text_screen());
        return got;
    }
    // What the terminal or the window would show, frame by frame.
    void show(const platform::Frame& f) override {
        HeadlessDriver::show(f);
        if (!f.text) return;
        const std::string row6 = testing_ui::cells(*f.text, 6, 13, 56);
        if (row6.find("│") != std::string::npos) ++progress_frames;
        for (int r = 6; r <= 21; ++r)
            if (testing_ui::cells(*f.text, r, 13, 40).find("Оптимизация закончена") !=
                std::string::npos)
                saw_result = true;
    }
    int progress_frames = 0;
    bool saw_result = false;
};

class NoModes : public ModeCalls {
  public:
    void region_plot(platform::Display&, State&, DLGCOL_t&, FixedText<80>&, PlotFrom) override {}
    void model(platform::Display&, State&, const PlainSystem&) override {}
};

// W(s) = K / (s (Ts + 1)(s + 1)) with the 0..5 window kept and the cursor
// at a stable point.
State textbook_plot() {
    State s = testing_kt::textbook();
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = 1;
    EXPECT_EQ(compute_boundary(s), BND_OK);
    compute_range(s, 1, 0.3f, 3.0f, 999);
    s.BNDTAB.NPTS1 = 1001;
    set_static_flag(s.KTCOEF, s.OPTSET);
    s.KTWIN.Kmin = s.KTWIN.Tmin = 0;
    s.KTWIN.Kmax = s.KTWIN.Tmax = 5;
    s.PLOTFL.w(2) = 1;
    s.PLOT.K = 0.5f;
    s.PLOT.T = 0.5f;
    return s;
}

struct Outcome {
    std::vector<platform::TextFrame> shots;
    platform::TextFrame last{};
    bool ended = false;
    std::vector<std::string> snaps;  // the text of each snap
    int progress_frames = 0;         // frames shown with a progress row
    bool saw_result = false;         // a frame showed the result lines
};

Outcome run(State& s, const std::string& keys) {
    platform::KeyScript script;
    std::string err;
    EXPECT_TRUE(platform::parse_key_script(keys, script, err)) << err;
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("optmode_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Camera cam(script, dir.string());
    platform::Display d(cam);
    d.register_fonts("*.FON");
    cam.d = &d;
    NoModes modes;
    Outcome r;
    try {
        REGPLOT(d, s, s.MAIN.MENUCOL, s.MAIN.FNAME, PlotFrom::Table, modes);
    } catch (const ui::ProgramEnd&) {
        r.ended = true;
    }
    r.shots = std::move(cam.shots);
    r.progress_frames = cam.progress_frames;
    r.saw_result = cam.saw_result;
    r.last = d.text_screen();
    for (int k = 1; k <= cam.snaps_written(); ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.txt", k);
        std::ifstream in(dir / name);
        std::stringstream ss;
        ss << in.rdbuf();
        r.snaps.push_back(ss.str());
    }
    std::filesystem::remove_all(dir);
    return r;
}

std::string downs(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " Down";
    return s;
}

TEST(OptForm, DrawnFromTheCursor) {
    State s = textbook_plot();
    const Outcome r = run(s, "F7 Esc Esc");
    ASSERT_EQ(r.shots.size(), 3u);
    const platform::TextFrame& f = r.shots[1];
    EXPECT_EQ(testing_ui::cells(f, 1, 33, 17), "РЕЖИМ ОПТИМИЗАЦИИ");
    EXPECT_EQ(testing_ui::cells(f, 3, 5, 71),
              "┌─────────────────────────────────────────────────────────────────────┐");
    EXPECT_EQ(testing_ui::cells(f, 6, 5, 71),
              "│          Ko = " + fmt::G(0.5, 14, 8) + std::string(11, ' ') +
                  "  To = " + fmt::G(0.5, 14, 8) + std::string(8, ' ') + "│");
    EXPECT_EQ(testing_ui::cells(f, 15, 5, 71),
              "│   Максимальное число вычислений оценки:         N =  300            │");
    EXPECT_EQ(testing_ui::cells(f, 16, 58, 14), "0.11930000E-06");
    EXPECT_EQ(testing_ui::cells(f, 20, 26, 2), "*Д");  // the polyhedron, chosen at start
    EXPECT_EQ(testing_ui::cells(f, 11, 18, 1), "*");
    EXPECT_EQ(testing_ui::cells(f, 25, 1, 71),
              "  F1-Помощь, Space-выбор опции , Enter-начало оптимизации, Esc-выход   ");
    // The shadow: right of the box from its second row, and below it.
    EXPECT_EQ(f.at(4, 76).ch, 0xB0);
    EXPECT_EQ(f.at(23, 6).ch, 0xB0);
    EXPECT_EQ(f.at(3, 76).ch, 0xB0);  // the background pattern above the shadow
    EXPECT_EQ(f.at(23, 5).ch, 0xB0);
    EXPECT_EQ(f.at(4, 76).bg, s.MAIN.MENUCOL.c(9) % 8);
    EXPECT_EQ(f.at(3, 76).bg, s.MAIN.MENUCOL.c(7) % 8);
    // The current field in the highlight colours.
    EXPECT_EQ(f.at(6, 21).bg, s.MAIN.MENUCOL.c(3) % 8);
    EXPECT_EQ(f.at(7, 21).bg, s.MAIN.MENUCOL.c(1) % 8);
}

TEST(OptForm, KeysWriteStraightIntoTheirPlaces) {
    // Ko and To into the cursor, the limits into the window, N and the
    // choices kept for the next visit, eps set afresh on every entry.
    State s = textbook_plot();
    const Outcome r =
        run(s,
            "F7 \"1.5\" Right \"2\" Down \"-1\" Down \"7\" Down"  // Ko, To, Tmin, Tmax
            " Space Down Down Down \"40\" Down \"1E-3\" Down"     // kind, N, eps
            " Space Esc F7 Esc Esc");
    EXPECT_FLOAT_EQ(s.PLOT.K, 1.5f);
    EXPECT_FLOAT_EQ(s.PLOT.T, 2);
    EXPECT_FLOAT_EQ(s.KTWIN.Tmin, -1);
    EXPECT_FLOAT_EQ(s.KTWIN.Tmax, 7);
    EXPECT_EQ(s.OPTFORM.N, 40);
    EXPECT_EQ(s.OPTFORM.METHOD, OPT_CDESC);
    EXPECT_EQ(s.OPTSET.KIND, 2);
    ASSERT_GE(r.shots.size(), 3u);
    const platform::TextFrame& again = r.shots[r.shots.size() - 2];
    EXPECT_EQ(testing_ui::cells(again, 15, 58, 5), "   40");
    EXPECT_EQ(testing_ui::cells(again, 16, 58, 14), "0.11930000E-06");
    EXPECT_EQ(testing_ui::cells(again, 19, 26, 1), "*");
    EXPECT_EQ(testing_ui::cells(again, 20, 26, 1), " ");
    EXPECT_EQ(testing_ui::cells(again, 11, 40, 1), "*");
    EXPECT_EQ(testing_ui::cells(again, 6, 21, 14), fmt::G(1.5, 14, 8));
}

TEST(OptForm, HelpFileMissing) {
    // The tests run where no help file is found.
    State s = textbook_plot();
    const Outcome r = run(s, "F7 Down F1 Space Esc Esc");
    ASSERT_EQ(r.shots.size(), 6u);
    const platform::TextFrame& m = r.shots[3];
    EXPECT_EQ(testing_ui::cells(m, 1, 1, 42), " Отсутствует или испорчен файл dplane.hlp!");
    EXPECT_EQ(testing_ui::cells(m, 2, 1, 31), "       Нажмите любую клавишу...");
    EXPECT_EQ(m.at(1, 2).bg, s.COLORS.c(14) % 8);
    EXPECT_EQ(m.at(1, 2).fg, s.COLORS.c(15));
    EXPECT_EQ(m.at(20, 40).bg, s.COLORS.c(14) % 8);
    // The form again, with the item it had.
    const platform::TextFrame& f = r.shots[4];
    EXPECT_EQ(testing_ui::cells(f, 1, 33, 17), "РЕЖИМ ОПТИМИЗАЦИИ");
    EXPECT_EQ(f.at(7, 21).bg, s.MAIN.MENUCOL.c(3) % 8);
}

TEST(OptForm, ItemsWrapAndTheKindMoves) {
    struct Case {
        const char* keys;
        int row, col;  // the highlighted place afterwards
        int kind;
    } cases[] = {
        {"Up", 21, 27, 1},
        {"Up Down", 6, 21, 1},
        {"Down Down Down Right Space", 11, 41, 2},
        {"Down Down Down Right Space Left Space", 11, 19, 1},
        {"Right Down Down Down Down", 13, 58, 1},
    };
    for (const Case& c : cases) {
        State s = textbook_plot();
        const Outcome r = run(s, std::string("F7 ") + c.keys + " Esc Esc");
        ASSERT_GE(r.shots.size(), 3u) << c.keys;
        const platform::TextFrame& f = r.shots[r.shots.size() - 2];
        EXPECT_EQ(f.at(c.row, c.col).bg, s.MAIN.MENUCOL.c(3) % 8) << c.keys;
        EXPECT_EQ(s.OPTSET.KIND, c.kind) << c.keys;
        EXPECT_EQ(testing_ui::cells(f, 11, 18, 1), c.kind == 1 ? "*" : " ") << c.keys;
        EXPECT_EQ(testing_ui::cells(f, 11, 40, 1), c.kind == 2 ? "*" : " ") << c.keys;
    }
}

TEST(OptForm, ChecksSendTheUserToTheField) {
    struct Case {
        const char* what;
        std::string keys;  // from item 1, ending with Enter
        std::string message;
        int row, col;  // the field then current
    } cases[] = {
        {"N 0", downs(6) + " \"0\" Enter",
         "            Ошибка: Число итераций должно быть больше нуля           ", 15, 58},
        {"Ko outside", " \"9\" Enter",
         "       Ошибка: Ko или То находится вне указанных ограничений         ", 6, 21},
        {"Tmax <= Tmin", " Down Down Right \"-\" \"1\" Enter",
         "                Ошибка: Kmin >= Kmax или Тmin >=tmax                 ", 7, 53},
    };
    for (const Case& c : cases) {
        State s = textbook_plot();
        const Outcome r = run(s, "F7" + c.keys + " Space Esc Esc");
        ASSERT_GE(r.shots.size(), 3u) << c.what;
        const platform::TextFrame& refused = r.shots[r.shots.size() - 3];  // at the Space
        EXPECT_EQ(testing_ui::cells(refused, 5, 6, 69), c.message) << c.what;
        EXPECT_EQ(testing_ui::cells(refused, 25, 1, 79),
                  "           Для отмены сообщения об ошибке нажмите любую клавишу                ")
            << c.what;
        const platform::TextFrame& after = r.shots[r.shots.size() - 2];
        EXPECT_EQ(testing_ui::cells(after, 5, 6, 69), std::string(69, ' ')) << c.what;
        EXPECT_EQ(testing_ui::cells(after, 25, 1, 79),
                  " Для выбора опции нажмите Space, для начала оптимизации Enter, для выхода  Esc ")
            << c.what;
        EXPECT_EQ(after.at(c.row, c.col).bg, s.MAIN.MENUCOL.c(3) % 8) << c.what;
        EXPECT_EQ(s.OPTSET.NEVAL, 0) << c.what;
    }
}

TEST(OptRun, EachMethodFromThePlotToItsResult) {
    struct Case {
        int method;
        const char* title;
    } cases[] = {{1, "  МЕТОД ПОКООРДИНАТНОГО СПУСКА"},
                 {2, "МЕТОД ДЕФОРМИРУЕМОГО МНОГОГРАННИКА"},
                 {3, "   МЕТОД СЛУЧАЙНОГО ПОИСКА"}};
    for (const Case& c : cases) {
        State s = textbook_plot();
        // Items 9..11 are the methods; Space chooses, Enter starts, the snap
        // waits for the run's end.
        const Outcome r = run(s, "F7" + downs(7 + c.method) + " Space Enter Snap Esc Esc");
        EXPECT_FALSE(r.ended) << c.method;
        ASSERT_EQ(r.snaps.size(), 1u) << c.method;
        const std::string& snap = r.snaps[0];
        EXPECT_NE(snap.find(c.title), std::string::npos) << c.method;
        EXPECT_NE(snap.find("     Оптимизация закончена. Точка минимума:"), std::string::npos)
            << c.method << "\n"
            << snap;
        EXPECT_NE(snap.find("     Для продолжения нажмите любую клавишу."), std::string::npos)
            << c.method;
        EXPECT_GT(s.OPTSET.NEVAL, 1) << c.method;
        EXPECT_LE(s.OPTSET.NEVAL, 400) << c.method;
        // The cursor took the point found, a stable one inside the window,
        // better than the start.
        EXPECT_TRUE(s.PLOT.K >= 0 && s.PLOT.K <= 5) << c.method;
        EXPECT_TRUE(s.PLOT.T >= 0 && s.PLOT.T <= 5) << c.method;
        State e = textbook_plot();
        e.KTWIN.Krange = e.KTWIN.Trange = 5;
        const double start = opt::quality_estimate(e, 0.1, 0.1).I;
        const double found = opt::quality_estimate(e, s.PLOT.K / 5.0, s.PLOT.T / 5.0).I;
        EXPECT_LT(found, start) << c.method;
        // The result row: the counter, K, T and the estimate.
        const std::string result = opt::progress_row(s.OPTSET.NEVAL, s.PLOT.K, s.PLOT.T, found);
        EXPECT_NE(snap.find(result.substr(0, 40)), std::string::npos) << c.method << "\n" << snap;
    }
}

// The rows of a snap of the run screen's table (rows 6 .. 21, inside the
// frame), in order.
std::vector<std::string> snap_table(const std::string& snap) {
    std::vector<std::string> lines, rows;
    std::stringstream in(snap);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (std::size_t r = 5; r < 21 && r < lines.size(); ++r) {
        const std::string& l = lines[r];
        const auto a = l.find("│"), b = l.rfind("│");
        if (a != std::string::npos && b > a) rows.push_back(l.substr(a + 3, b - a - 3));
    }
    return rows;
}

// Q = T s^3 + (T + 1) s^2 + s + K, Hurwitz: all coefficients positive and
// (T + 1) > T K.
bool textbook_stable(double K, double T) {
    return T > 0 && K > 0 && T + 1 > T * K;
}

TEST(OptRun, NoStablePointInsideTheLimitsKeepsTheStart) {
    // K in [4, 5], T in [2, 5]: T K >= 8 > T + 1 everywhere.
    for (double K = 4; K <= 5; K += 0.05)
        for (double T = 2; T <= 5; T += 0.05) ASSERT_FALSE(textbook_stable(K, T)) << K << " " << T;
    for (int method = 1; method <= 3; ++method) {
        SCOPED_TRACE(method);
        State s = textbook_plot();
        s.KTWIN = {5, 4, 5, 2, 0, 0};
        s.PLOT.K = 4.5f;
        s.PLOT.T = 3;
        const Outcome r = run(s, "F7" + downs(7 + method) + " Space Enter Snap Esc Esc");
        ASSERT_EQ(r.snaps.size(), 1u);
        const std::string& snap = r.snaps[0];
        EXPECT_EQ(snap.find("Точка минимума"), std::string::npos) << snap;
        const std::vector<std::string> rows = snap_table(snap);
        ASSERT_GE(rows.size(), 5u) << snap;
        const std::vector<std::string> tail(rows.end() - 5, rows.end());
        EXPECT_EQ(tail[0], "     Оптимизация закончена.                             ") << snap;
        EXPECT_EQ(tail[1], "     Устойчивой точки в пределах не найдено.            ");
        EXPECT_EQ(tail[2], "     Оставлена начальная точка:                         ");
        // The start, with the estimate the first row gave it.
        State e = textbook_plot();
        e.KTWIN = {5, 4, 5, 2, 1, 3};
        const double start = opt::estimate_at(e, 4.5, 1).I;
        EXPECT_GE(start, opt::UNSTABLE);
        EXPECT_EQ(tail[3], opt::progress_row(s.OPTSET.NEVAL, 4.5f, 3, start));
        EXPECT_EQ(tail[4], "     Для продолжения нажмите любую клавишу.             ");
        EXPECT_GT(s.OPTSET.NEVAL, 3);
        EXPECT_EQ(s.PLOT.K, 4.5f);
        EXPECT_EQ(s.PLOT.T, 3);
    }
}

TEST(OptRun, MinimumOnALimitSaysWhich) {
    // With T kept above 0.5 the estimate falls towards T = 0.5 for every K:
    // each method ends there, with K inside.
    for (int method = 1; method <= 3; ++method) {
        SCOPED_TRACE(method);
        State s = textbook_plot();
        s.KTWIN.Tmin = 0.5f;
        s.PLOT.K = 0.5f;
        s.PLOT.T = 1;
        const Outcome r = run(s, "F7" + downs(7 + method) + " Space Enter Snap Esc Esc");
        ASSERT_EQ(r.snaps.size(), 1u);
        const std::vector<std::string> rows = snap_table(r.snaps[0]);
        ASSERT_GE(rows.size(), 4u) << r.snaps[0];
        const std::vector<std::string> tail(rows.end() - 4, rows.end());
        EXPECT_EQ(tail[0], "     Оптимизация закончена. Точка минимума:             ")
            << r.snaps[0];
        EXPECT_EQ(tail[2], "     (на границе Tmin)                                  ");
        EXPECT_EQ(tail[3], "     Для продолжения нажмите любую клавишу.             ");
        // The point found: on T = 0.5, K well inside, and the estimate
        // rising from it into the window.
        EXPECT_NEAR(s.PLOT.T, 0.5, 1e-5);
        EXPECT_TRUE(s.PLOT.K > 0.5 && s.PLOT.K < 4.5) << s.PLOT.K;
        EXPECT_TRUE(textbook_stable(s.PLOT.K, s.PLOT.T));
        State e = textbook_plot();
        e.KTWIN = {5, 0, 5, 0.5f, 5, 4.5f};
        const double found = opt::estimate_at(e, s.PLOT.K / 5.0, s.PLOT.T / 4.5).I;
        const double above = opt::estimate_at(e, s.PLOT.K / 5.0, (s.PLOT.T + 0.01) / 4.5).I;
        EXPECT_LT(found, above);
        EXPECT_EQ(tail[1].substr(0, 40),
                  opt::progress_row(s.OPTSET.NEVAL, s.PLOT.K, s.PLOT.T, found).substr(0, 40));
    }
}

TEST(OptRun, KeyScriptEndingInARunShowsTheResultAndEnds) {
    State s = textbook_plot();
    const Outcome r = run(s, "F7 Enter");
    EXPECT_TRUE(r.ended);
    EXPECT_GT(s.OPTSET.NEVAL, 10);
    EXPECT_TRUE(r.saw_result);
    // Every row is shown as it comes, not all at the end.
    EXPECT_GE(r.progress_frames, s.OPTSET.NEVAL);
}

TEST(OptRun, EscDuringTheRunStopsIt) {
    State s = textbook_plot();
    const Outcome r = run(s, "F7 Enter Esc Snap Esc Esc");
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_NE(r.snaps[0].find("Оптимизация пpеpвана пользователем."), std::string::npos)
        << r.snaps[0];
    EXPECT_LE(s.OPTSET.NEVAL, 3);
}

TEST(OptRun, EnterPausesTheRun) {
    State s = textbook_plot();
    const Outcome r = run(s, "F7 Enter Enter Snap Space Snap Esc Esc");
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_NE(r.snaps[0].find(" Для продолжения нажмите любую клавишу."), std::string::npos);
    EXPECT_EQ(r.snaps[0].find("Оптимизация закончена"), std::string::npos);
    EXPECT_NE(r.snaps[1].find("Оптимизация закончена"), std::string::npos);
}

}  // namespace
