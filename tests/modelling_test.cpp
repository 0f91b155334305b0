// The modelling mode: loop closing, the coefficient file and its read-back,
// the coefficient editor, the main menu and the saves, run in-process on
// the headless driver with key scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/modes.hpp"
#include "app/title.hpp"
#include "dpart/ktfile.hpp"
#include "dpart/results.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/records.hpp"
#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "modelling/coeffile.hpp"
#include "modelling/editor.hpp"
#include "modelling/model.hpp"
#include "modelling_script.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using platform::TextFrame;
using testing_ui::InTempDir;
namespace fs = std::filesystem;

namespace {

using testing_modelling::as_file;
using testing_modelling::at;
using testing_modelling::find_shot;
using testing_modelling::fresh;
using testing_modelling::lines_text;
using testing_modelling::Outcome;

Coefs coefs(std::initializer_list<Real> by_power) {
    Coefs c;
    int i = 0;
    for (Real v : by_power) c(i++) = v;
    return c;
}

using testing_modelling::handed;
using testing_modelling::run_model;

Outcome run(const std::string& keys, const std::function<void(platform::Display&)>& screen) {
    return testing_modelling::run_script(keys, screen);
}

void expect_fixture(const std::string& text, const std::string& name) {
    testing_modelling::expect_fixture("modelling", text, name);
}

const std::string MENU_TITLE = "Режим моделирования основных характеристик системы";

}  // namespace

// --------------------------------------------------------------- closing

TEST(LoopClosing, ClosingAndOpeningByTheirArithmetic) {
    struct Case {
        const char* what;
        int n, m;
        Coefs den, num;
        Coefs closed;  // the denominator D + N
    } cases[] = {
        {"1/(s+1) closes to 1/(s+2)", 1, 0, coefs({1, 1}), coefs({1}), coefs({2, 1})},
        {"(2s+1)/(s^2+3s+0.5): powers 0..m only", 2, 1, coefs({0.5f, 3, 1}), coefs({1, 2}),
         coefs({1.5f, 5, 1})},
        {"m = n: the top power too", 2, 2, coefs({1, 1, 1}), coefs({-1, 0, 4}), coefs({0, 1, 5})},
        {"a zero sum is +0", 1, 0, coefs({-3, 1}), coefs({3}), coefs({0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkCopy w = make_work(c.den, c.num, c.n, c.m);
        EXPECT_FALSE(w.closed);
        toggle_loop(w);
        EXPECT_TRUE(w.closed);
        Coefs den, num;
        write_back(w, den, num);
        EXPECT_EQ(den, c.closed);
        EXPECT_EQ(num, c.num);
        for (int i = 0; i <= c.n; ++i) EXPECT_FALSE(std::signbit(den(i)) && den(i) == 0) << i;
        toggle_loop(w);  // "Разомкнуть" gives W back
        EXPECT_FALSE(w.closed);
        write_back(w, den, num);
        EXPECT_EQ(den, c.den);
        EXPECT_EQ(num, c.num);
    }
}

TEST(LoopClosing, TheWorkingCopyStaysWithinItsArraysAndItsRange) {
    constexpr Real BIG = std::numeric_limits<Real>::max();
    // Orders no caller passes are held to what the arrays hold.
    WorkCopy w = make_work(coefs({1}), coefs({1}), 25, -3);
    EXPECT_EQ(w.n, 20);
    EXPECT_EQ(w.m, 0);
    w = make_work(coefs({0, 1}), coefs({1, 1, 1}), 1, 2);
    EXPECT_EQ(w.m, 1);
    // A closed loop beyond the range of a real is written back as its largest.
    w = make_work(coefs({BIG, 1}), coefs({BIG}), 1, 0);
    toggle_loop(w);
    Coefs den, num;
    write_back(w, den, num);
    EXPECT_EQ(den(0), BIG);
    toggle_loop(w);
    write_back(w, den, num);
    EXPECT_EQ(den(0), BIG);
}

// ------------------------------------------------------ coefficient file

TEST(CoefficientFile, RecordsAsTabled) {
    // W = (0.5 s^2 - 1.25 s + 1/3) / (s^3 + 2 s^2 + 3 s + 4) at K = 2, T = 0.1.
    WorkCopy w = make_work(coefs({4, 3, 2, 1}), coefs({1.0f / 3.0f, -1.25f, 0.5f}), 3, 2);
    const auto open = coeffile_records(w, KtPoint{2, 0.1f});
    ASSERT_EQ(open.size(), 15u);
    expect_fixture(lines_text(open), "coeffile_m2_n3.txt");
    // The values in their columns.
    EXPECT_EQ(field(open[11], 19, 14), fmt::G(0.5, 14, 8));
    EXPECT_EQ(field(open[11], 51, 14), fmt::G(1.0, 14, 8));
    EXPECT_EQ(field(open[14], 51, 14), fmt::G(4.0, 14, 8));
    EXPECT_EQ(utf8_length(open[10]), 66);

    toggle_loop(w);
    const auto closed = coeffile_records(w, std::nullopt);
    ASSERT_EQ(closed.size(), 15u);
    EXPECT_EQ(closed[1], fmt::X(28) + "Пеpедаточная функция  Ф(s)");
    EXPECT_EQ(closed[5], fmt::X(21) + "Ф(S)=────────────────────────── .");
    EXPECT_EQ(closed[9], "");  // no K and T
    for (std::size_t r : {0u, 2u, 3u, 4u, 6u, 7u, 8u, 10u}) EXPECT_EQ(closed[r], open[r]) << r;
    EXPECT_EQ(field(closed[14], 51, 14), " 4.3333333    ");  // a3 = 4 + 1/3 to 8 digits

    // Two-digit indices move the values one column right.
    Coefs den, num;
    for (int i = 0; i <= 12; ++i) den(i) = static_cast<Real>(i + 1);
    for (int i = 0; i <= 11; ++i) num(i) = static_cast<Real>(-i - 1);
    const auto big = coeffile_records(make_work(den, num, 12, 11), std::nullopt);
    ASSERT_EQ(big.size(), 24u);
    EXPECT_EQ(field(big[21], 16, 4), "b10=");
    EXPECT_EQ(field(big[21], 20, 14), fmt::G(-2.0, 14, 8));
    EXPECT_EQ(field(big[21], 53, 14), fmt::G(3.0, 14, 8));
    EXPECT_EQ(field(big[23], 48, 4), "a12=");
    EXPECT_EQ(field(big[23], 52, 14), fmt::G(1.0, 14, 8));
}

TEST(CoefficientFile, ReadBackByTheOrdersScreensLoad) {
    InTempDir dir;
    // Closing adds in double precision: 1 + 1/3 comes back as the real of
    // its 8 digits, 1.3333333, not as the real nearest to the sum.
    struct Case {
        const char* what;
        int n, m;
        Coefs den, num;
        bool close;
        Coefs want_den, want_num;
    } cases[] = {
        {"m = 2, n = 3", 3, 2, coefs({4, 3, 2, 1}), coefs({1.0f / 3.0f, -1.25f, 0.5f}), false,
         coefs({4, 3, 2, 1}), coefs({0.33333334f, -1.25f, 0.5f})},
        {"closed", 1, 0, coefs({1, 1}), coefs({1.0f / 3.0f}), true, coefs({1.3333333f, 1}),
         coefs({0.33333334f})},
        {"n = 12, m = 11", 12, 11, coefs({1e-20f, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1.5e7f}),
         coefs({-1, 2, -3, 4, -5, 6, -7, 8, -9, 10, -11, 12345.678f}), false,
         coefs({1e-20f, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1.5e7f}),
         coefs({-1, 2, -3, 4, -5, 6, -7, 8, -9, 10, -11, 12345.678f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkCopy w = make_work(c.den, c.num, c.n, c.m);
        if (c.close) toggle_loop(w);
        {
            RecordWriter out;
            ASSERT_TRUE(out.open("w.txt"));
            for (const auto& r : coeffile_records(w, KtPoint{1, 2})) out.write(r);
            ASSERT_TRUE(out.flush());
        }
        RecordReader in;
        ASSERT_TRUE(in.open("w.txt"));
        Coefs den, num;
        int n = 0, m = 0;
        ASSERT_EQ(read_plain_file(in, den, num, n, m), ReadResult::Ok);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(den, c.want_den);
        EXPECT_EQ(num, c.want_num);
    }
}

// -------------------------------------------------------------- editor

TEST(CoefficientEditor, ScreensAgainstFixtures) {
    struct Case {
        int n, m;
        const char* fixture;
    } cases[] = {{3, 2, "editor_n3.txt"}, {12, 11, "editor_n12.txt"}, {20, 20, "editor_n20.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        State s = fresh();
        s.BNDTAB.n = c.n;
        s.BNDTAB.m = c.m;
        Coefs den, num;
        for (int i = 0; i <= c.n; ++i) den(i) = static_cast<Real>(i) + 0.5f;
        for (int i = 0; i <= c.m; ++i) num(i) = -static_cast<Real>(i + 1) * 1e5f;
        const Outcome r = run_model(s, den, num, "Esc", ModelFrom::Title);
        ASSERT_EQ(r.shots.size(), 1u);
        const TextFrame& f = r.shots[0];
        expect_fixture(platform::frame_text(f), c.fixture);
        // b0 current: highlighted, with the cursor after the sign place.
        const int hi_bg = s.COLORS.c(17) % 8, bg = s.COLORS.c(14) % 8;
        EXPECT_EQ(f.at(4, 24).bg, hi_bg);
        EXPECT_EQ(f.at(4, 23).bg, bg);
        EXPECT_EQ(f.at(4, 38).bg, bg);
        EXPECT_EQ(f.at(4, 54).bg, bg);
        EXPECT_TRUE(f.cursor_on);
        EXPECT_EQ(f.cursor_row, 4);
        EXPECT_EQ(f.cursor_col, 25);
        // The key line below the last coefficient line, on the screen.
        EXPECT_EQ(at(f, editor_prompt_row(c.n), 4, 20), "Для ввода коэффициен");
        EXPECT_GT(editor_prompt_row(c.n), c.n + 4);
        // Esc at once from the title screen: no menu, MODE as it came.
        EXPECT_FALSE(r.ended);
        EXPECT_EQ(s.MODE, 1);
    }
}

TEST(CoefficientEditor, KeysMoveEditAndConfirm) {
    // W = 1/(s + 1) entered from the title screen; the menu is left with Esc.
    struct Case {
        const char* what;
        const char* keys;
        int m;
        Coefs den, num;  // after the call
        bool menu;       // the main menu was shown
    } cases[] = {
        {"b, a, a: Right and Down", "\"5\" Right \"2\" Down \"3\" Enter Esc", 0, coefs({3, 2}),
         coefs({5}), true},
        {"m = 0: Up and Down stay on b0", "Down \"5\" Up \"6\" Right \"1\" Enter Esc", 0,
         coefs({1, 1}), coefs({6}), true},
        {"Left toggles both ways", "Left \"7\" Left \"8\" Enter Esc", 0, coefs({1, 7}), coefs({8}),
         true},
        {"Up wraps from a0 to an, Down back", "Right Up \"4\" Down \"9\" Enter Esc", 0,
         coefs({4, 9}), coefs({1}), true},
        {"b wraps within 0..m; a from b1 keeps a1", "Up \"2\" Right \"6\" Enter Esc", 1,
         coefs({6, 1}), coefs({2, 1}), true},
        {"an exponent sign holds the cell", "Right \"1E-\" Right Down \"2\" Right \"3\" Enter Esc",
         0, coefs({1, 0.01f}), coefs({3}), true},
        {"F2 keeps the value without a result", "\"5\" F2 \"q\" Enter Esc", 0, coefs({1, 1}),
         coefs({5}), true},
        {"Esc at once leaves, edits stay in place", "\"5\" Right Esc", 0, coefs({1, 1}), coefs({5}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = fresh();
        s.BNDTAB.n = 1;
        s.BNDTAB.m = c.m;
        const PlainSystem w =
            handed(s, coefs({1, 1}), c.m == 0 ? coefs({1}) : coefs({1, 1}), ModelFrom::Title);
        const Outcome r = run_model(s, w, c.keys);
        EXPECT_FALSE(r.ended);
        EXPECT_EQ(w.den(s.KTCOEF), c.den);
        EXPECT_EQ(w.num(s.KTCOEF), c.num);
        EXPECT_EQ(find_shot(r.shots, 0, 1, 16, MENU_TITLE) >= 0, c.menu);
        EXPECT_EQ(s.MODE, 1);  // given back as entered
    }
}

TEST(CoefficientEditor, AZeroA0IsRefusedUntilChanged) {
    State s = fresh();
    s.BNDTAB.n = 2;
    s.BNDTAB.m = 0;
    const PlainSystem w = handed(s, Coefs{}, coefs({1}), ModelFrom::Title);
    const Outcome r = run_model(s, w, "\"3\" Enter Space \"4\" Enter Esc");
    ASSERT_EQ(r.shots.size(), 6u);
    const TextFrame& err = r.shots[2];
    EXPECT_EQ(at(err, 3, 21, 41), " Ошибка: a0=0 ! Нажмите любую клавишу... ");
    EXPECT_EQ(err.at(3, 21).bg, s.COLORS.c(23) % 8);
    EXPECT_EQ(err.at(3, 21).fg, s.COLORS.c(24));
    // After the key: the line blanked, the cursor in a0 (row 4, column 54).
    const TextFrame& after = r.shots[3];
    EXPECT_EQ(at(after, 3, 21, 41), fmt::X(41));
    EXPECT_EQ(after.at(3, 21).bg, s.COLORS.c(14) % 8);
    EXPECT_EQ(after.at(4, 54).bg, s.COLORS.c(17) % 8);
    EXPECT_EQ(after.at(4, 24).bg, s.COLORS.c(14) % 8);
    EXPECT_EQ(after.cursor_col, 55);
    EXPECT_EQ(at(r.shots[5], 1, 16, utf8_length(MENU_TITLE)), MENU_TITLE);
    EXPECT_EQ(w.den(s.KTCOEF)(2), 4.0f);
    EXPECT_EQ(w.num(s.KTCOEF)(0), 3.0f);
}

// ----------------------------------------------------------- main menu

TEST(ModellingMenu, ItemsLoopAndEditorAfterEnter) {
    // From the D-partition W = 1/(s + 1): the menu first.
    State s = fresh();
    s.BNDTAB.n = 1;
    s.BNDTAB.m = 0;
    const PlainSystem w = handed(s, coefs({1, 1}), coefs({1}));
    const DLGCOL_t dlg = s.DLGCOL;
    const Outcome r =
        run_model(s, w,
                  // "Замкнуть", the editor (Esc back), "Разомкнуть" and "Замкнуть"
                  // again, the editor, Enter; Фe(s) (Esc on its first screen) and
                  // the calculator; Esc.
                  "Right Right Enter  Enter Esc  Right Right Enter  Right Right Enter "
                  "Enter \"1\" Enter  Left Left Enter Esc  Left Left Left Enter \"q\"  Esc");
    EXPECT_FALSE(r.ended);
    ASSERT_EQ(r.shots.size(), 24u);

    const TextFrame& menu = r.shots[0];
    expect_fixture(platform::frame_text(menu), "menu_open.txt");
    EXPECT_EQ(at(menu, 1, 1, 79),
              "               Режим моделирования основных характеристик системы              ");
    EXPECT_EQ(at(menu, 25, 1, 79),
              " Пpоизводится редактирование коэффициентов передаточной функции" + fmt::X(16));
    // The closed loop: the item and its help line, the arrays written back.
    const TextFrame& closed = r.shots[3];  // "Enter" on the menu shown after "Замкнуть"
    EXPECT_NE(at(closed, 3, 1, 80).find("Разомкнуть"), std::string::npos);
    const int at_item3 =
        find_shot(r.shots, 2, 25, 1, " Вычисление передаточной функции разомкнутой");
    EXPECT_EQ(at_item3, 7);
    // The editor while closed names Ф(s).
    EXPECT_EQ(at(r.shots[4], 2, 13, 25), "передаточной функции Ф(s)");
    EXPECT_EQ(at(r.shots[4], 5, 54, 14), fmt::G(2.0, 14, 8));  // a1 = 1 + 1
    // Opened again: Замкнуть, W(s); closed again, the editor's Enter keeps
    // the loop closed and takes b0 = 1 unchanged.
    EXPECT_NE(at(r.shots[8], 3, 1, 80).find("Замкнуть"), std::string::npos);
    EXPECT_EQ(at(r.shots[12], 2, 13, 25), "передаточной функции Ф(s)");
    EXPECT_EQ(w.den(s.KTCOEF), coefs({2, 1}));
    EXPECT_EQ(w.num(s.KTCOEF), coefs({1}));
    EXPECT_EQ(s.MODE, 0);
    // The error-coefficient item gives the dialog colours back.
    EXPECT_EQ(s.DLGCOL, dlg);
    EXPECT_EQ(s.FILEFL.w(1), 15);
    EXPECT_EQ(s.FILEFL.w(2), 15);
    EXPECT_EQ(s.FILEFL.w(3), 0);
}

// ----------------------------------------------------------------- saves

TEST(ModellingSaves, TwoSavesInOneVisitAndACancel) {
    InTempDir dir;
    State s = fresh();
    s.BNDTAB.n = 1;
    s.BNDTAB.m = 0;
    s.MAIN.K = 2;
    s.MAIN.T = 0.5f;
    const PlainSystem sys = handed(s, coefs({1, 1}), coefs({1}));
    mark_kept(s, CoefForm::KT);  // the K,T form behind it as loaded

    // Cancelled: nothing written, the menu again.
    Outcome r = run_model(s, sys, "Right Enter Esc Esc");
    EXPECT_FALSE(r.ended);
    EXPECT_TRUE(s.MAIN.FNAME.is_blank());
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(has_unkept(s));  // ending the program would ask

    // The name once; after "Замкнуть" the second save appends without asking.
    r = run_model(s, sys, "Right Enter \"res.txt\" Enter  Right Right Enter  Right Enter  Esc");
    EXPECT_FALSE(r.ended);
    ASSERT_EQ(r.shots.size(), 16u);
    EXPECT_EQ(at(r.shots[2], 15, 15, 52), "┌────────Введите имя файла для результатов:────────╖");
    EXPECT_EQ(at(r.shots[15], 1, 16, utf8_length(MENU_TITLE)), MENU_TITLE);
    EXPECT_EQ(s.MAIN.FNAME.trimmed(), "res.txt");
    WorkCopy w = make_work(coefs({1, 1}), coefs({1}), 1, 0);
    std::vector<std::string> want = coeffile_records(w, KtPoint{2, 0.5f});
    toggle_loop(w);
    const auto second = coeffile_records(w, KtPoint{2, 0.5f});
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_EQ(InTempDir::read("res.txt"), as_file(want));
    EXPECT_NE(want[9].find("при K="), std::string::npos);
    EXPECT_FALSE(has_unkept(s));  // the closed loop as saved

    // A later visit adds to the same open file; after an edit K and T no
    // longer describe the function.
    r = run_model(s, sys, "Enter Enter  Right Enter  Esc");
    EXPECT_FALSE(r.ended);
    WorkCopy edited = make_work(sys.den(s.KTCOEF), sys.num(s.KTCOEF), 1, 0);
    const auto third = coeffile_records(edited, std::nullopt);
    want.insert(want.end(), third.begin(), third.end());
    EXPECT_EQ(InTempDir::read("res.txt"), as_file(want));
    EXPECT_FALSE(has_unkept(s));
    // A loop closed after the save is not in the file.
    run_model(s, sys, "Right Right Enter  Esc");
    EXPECT_TRUE(has_unkept(s));
    s.FILES.out.close();
}

// ----------------------------------------------------------------- roads

TEST(ModellingRoad, FromTheTitleScreenThroughTheOrdersScreen) {
    InTempDir dir;
    State s;
    const Outcome r = run(
        // The graphic title, then F2 on the text title; orders m = 0, n = 1.
        "Space F2 \"0\" Right \"1\" Enter "
        // b0 = 1, a0 = 1, a1 = 1.
        "\"1\" Right \"1\" Down \"1\" Enter "
        // "Замкнуть", a save, "Выход" (Left from the first item).
        "Right Right Enter  Right Enter \"w.txt\" Enter  Left Enter "
        // Back on the title screen.
        "Alt+X",
        [&](platform::Display& d) { app::run(d, s); });
    EXPECT_TRUE(r.ended);
    const int orders = find_shot(r.shots, 0, 11, 23, "W(S)=────────────────────────── .");
    ASSERT_GE(orders, 0);
    const int editor =
        find_shot(r.shots, static_cast<std::size_t>(orders), 2, 13, "передаточной функции W(s)");
    ASSERT_GE(editor, 0);
    const int menu = find_shot(r.shots, static_cast<std::size_t>(editor), 1, 16, MENU_TITLE);
    ASSERT_GE(menu, 0);
    // The title screen closed the file: Ф = 1/(s + 2).
    WorkCopy w = make_work(coefs({1, 1}), coefs({1}), 1, 0);
    toggle_loop(w);
    EXPECT_EQ(InTempDir::read("w.txt"), as_file(coeffile_records(w, std::nullopt)));
    EXPECT_TRUE(s.MAIN.FNAME.is_blank());
    EXPECT_EQ(s.KTCOEF.P1, coefs({2, 1}));
}

TEST(ModellingRoad, FromAnalysis) {
    InTempDir dir;
    State s = fresh();
    // W(s) = K / (s^3 + K s^2 + T s + T), n = 3, m = 0.
    s.BNDTAB.n = 3;
    s.BNDTAB.m = 0;
    s.KTCOEF.B(0) = 1;
    s.KTCOEF.F(3) = 1;
    s.KTCOEF.D(2) = 1;
    s.KTCOEF.E(1) = 1;
    s.KTCOEF.E(0) = 1;
    app::Modes modes;
    const Outcome r =
        run("\"2\" Right \"3\" Enter "
            // A save with K and T, "Замкнуть", b0 = 5 in the editor, a second save.
            "Right Enter \"a.txt\" Enter  Right Right Enter  Enter \"5\" Enter  Right Enter  Esc",
            [&](platform::Display& d) { KTENTRY(d, s, modes); });
    EXPECT_FALSE(r.ended);
    EXPECT_EQ(s.MODE, 0);
    EXPECT_EQ(s.BNDTAB.n, 3);
    // The plain arrays hold the last state: Ф's denominator and b0 = 5.
    EXPECT_EQ(s.KTCOEF.P1, coefs({5}));
    EXPECT_EQ(s.KTCOEF.P2, coefs({5, 3, 2, 1}));
    WorkCopy w = make_work(coefs({3, 3, 2, 1}), coefs({2}), 3, 0);
    std::vector<std::string> want = coeffile_records(w, KtPoint{2, 3});
    toggle_loop(w);
    w.b(0) = 5;
    const auto second = coeffile_records(w, std::nullopt);
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_EQ(InTempDir::read("a.txt"), as_file(want));
    s.FILES.out.close();
}
