// The entry of W(s) in K,T form, run in-process on the headless driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>

#include "app/modes.hpp"
#include "dpart/flow.hpp"
#include "dpart/ktfile.hpp"
#include "model/cp866.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"

using namespace dplane;
namespace fs = std::filesystem;

namespace {

platform::KeyScript script(std::string_view text) {
    platform::KeyScript k;
    std::string err;
    EXPECT_TRUE(platform::parse_key_script(text, k, err)) << err;
    return k;
}

std::string pattern(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "░";
    return s;
}

// The headless driver that keeps the text screen as it stood when the keys
// ran out, before the program's end clears it.
class KeepingDriver : public platform::HeadlessDriver {
  public:
    using HeadlessDriver::HeadlessDriver;
    bool poll(platform::KeyEvent& ev) override {
        bool got = HeadlessDriver::poll(ev);
        if (!got && input_closed() && !kept_ && last_frame().text) {
            screen = *last_frame().text;
            kept_ = true;
        }
        return got;
    }
    platform::TextFrame screen;

  private:
    bool kept_ = false;
};

// A fresh program state on a headless screen fed by a key script.
struct Screen {
    KeepingDriver drv;
    platform::Display d{drv};
    State s;
    explicit Screen(std::string_view keys) : drv(script(keys)) {
        init_start_values(s);
        set_default_colours(s);
    }
    app::Modes modes;
    // Runs a screen; nullopt when the keys ran out (the program ended).
    template <class F>
    std::optional<DpNext> go(F screen) {
        try {
            if constexpr (std::is_invocable_v<F, platform::Display&, State&, ModeCalls&>)
                return screen(d, s, modes);
            else
                return screen(d, s);
        } catch (const ui::ProgramEnd&) {
            return std::nullopt;
        }
    }
    // The screen when the keys ran out.
    const platform::Cell& cell(int r, int c) const { return drv.screen.at(r, c); }
    std::string at(int r, int c, int len) const {
        std::string out;
        for (int k = 0; k < len; ++k) append_utf8(out, cp866_to_unicode(cell(r, c + k).ch));
        return out;
    }
    std::string row(int r) const { return at(r, 1, 80); }
};

}  // namespace

TEST(OrdersScreen, LayoutOfBothForms) {
    Screen dp("");
    dp.s.MODE = 0;
    EXPECT_FALSE(dp.go(ORDSCR));
    EXPECT_EQ(dp.at(3, 28, 25), "ВВОД ПЕРЕДАТОЧНОЙ ФУНКЦИИ");
    EXPECT_EQ(dp.at(5, 23, 34), "Неизвестные параметры К и Т должны");
    EXPECT_EQ(dp.at(11, 15, 6), "W(s)= ");
    EXPECT_EQ(dp.at(20, 15, 18), "m (Поp.числителя)=");
    EXPECT_EQ(dp.at(25, 24, 34), "Для ввода W(s) из файла нажмите F1");
    // Headings in colour 16 on the table background 14; the active field in 17/18.
    EXPECT_EQ(dp.cell(3, 28).fg, dp.s.COLORS.c(16));
    EXPECT_EQ(dp.cell(3, 28).bg, dp.s.COLORS.c(14) % 8);
    EXPECT_EQ(dp.cell(20, 36).ch, '0');
    EXPECT_EQ(dp.cell(20, 36).bg, dp.s.COLORS.c(17) % 8);
    EXPECT_EQ(dp.cell(20, 36).fg, dp.s.COLORS.c(18));
    EXPECT_EQ(dp.s.MAIN.INSTATE, 1);

    Screen mo("");
    mo.s.MODE = 1;
    EXPECT_FALSE(mo.go(ORDSCR));
    EXPECT_EQ(mo.at(5, 24, 34), "Пpоизводится исследование основных");
    EXPECT_EQ(mo.at(11, 23, 33), "W(S)=────────────────────────── .");
}

TEST(OrdersScreen, ValidOrdersOpenTheEditorsWithClearedArrays) {
    Screen r("\"1\" Right \"2\" Enter");
    r.s.KTCOEF.B(5) = 9;
    r.s.CHPOLY.QK(3) = 9;
    EXPECT_EQ(r.go(ORDSCR), DpNext::Editors);
    EXPECT_EQ(r.s.BNDTAB.m, 1);  // one digit in the three-character field reads 1, not 10
    EXPECT_EQ(r.s.BNDTAB.n, 2);
    EXPECT_EQ(r.s.KTCOEF.B(5), 0.0f);
    EXPECT_EQ(r.s.CHPOLY.QK(3), 0.0f);
}

TEST(OrdersScreen, BadOrdersShowTheirBoxAndStartAgainFromZero) {
    struct Case {
        const char* keys;
        const char* message;
    } cases[] = {
        {"Enter", "│    Ошибка - n= 0!     │"},
        {"\"3\" Right \"2\" Enter", "│    Ошибка - m > n!    │"},
        {"Right \"21\" Enter", "│    Ошибка - n > 20!   │"},
        {"\"22\" Right \"21\" Enter", "│    Ошибка - m > n!    │"},
    };
    for (const auto& c : cases) {
        Screen r(std::string(c.keys) + "");
        EXPECT_FALSE(r.go(ORDSCR));
        EXPECT_EQ(r.at(19, 27, 25), c.message) << c.keys;
        EXPECT_EQ(r.cell(19, 30).fg, r.s.COLORS.c(24));
    }
    // After the box and a key, Enter with untouched fields checks 0 and 0 again.
    Screen again("\"3\" Right \"2\" Enter Space Right \"1\" Enter");
    EXPECT_EQ(again.go(ORDSCR), DpNext::Editors);
    EXPECT_EQ(again.s.BNDTAB.m, 0);
    EXPECT_EQ(again.s.BNDTAB.n, 1);
}

TEST(OrdersScreen, EscAndAltXLeaveTheProgram) {
    for (const char* keys : {"Esc Enter", "Alt+X Enter"}) {
        Screen r(keys);
        EXPECT_FALSE(r.go(ORDSCR));
        EXPECT_EQ(r.s.BNDTAB.n, 0) << keys;  // Enter never came to the screen
    }
}

TEST(OrdersScreen, EscAsksFirstWhenCoefficientsAreNeitherSavedNorLoaded) {
    enum class Then { Ends, Stays };
    struct Case {
        const char* what;
        int mode;
        void (*set)(State&);
        const char* keys;  // after them, Right "2" Enter: the editors when still here
        bool asks;
        Then then;
    } cases[] = {
        {"nothing typed", 0, [](State&) {}, "Esc", false, Then::Ends},
        {"K,T typed, Y", 0, [](State& s) { s.KTCOEF.B(0) = 1; }, "Esc Y", true, Then::Ends},
        {"K,T typed, y", 0, [](State& s) { s.KTCOEF.E(3) = 2; }, "Esc y", true, Then::Ends},
        {"K,T typed, N", 0, [](State& s) { s.KTCOEF.B(0) = 1; }, "Esc N", true, Then::Stays},
        {"K,T typed, Esc", 0, [](State& s) { s.KTCOEF.B(0) = 1; }, "Esc Esc", true, Then::Stays},
        {"other keys wait for an answer", 0, [](State& s) { s.KTCOEF.F(1) = 1; },
         "Esc Enter Space \"2\" Right n", true, Then::Stays},
        {"K,T typed, Alt+X", 0, [](State& s) { s.KTCOEF.B(0) = 1; }, "Alt+X", false, Then::Ends},
        {"Alt+X in the question", 0, [](State& s) { s.KTCOEF.B(0) = 1; }, "Esc Alt+X", true,
         Then::Ends},
        {"K,T as saved", 0,
         [](State& s) {
             s.KTCOEF.B(0) = 1;
             mark_kept(s, CoefForm::KT);
         },
         "Esc", false, Then::Ends},
        {"K,T changed after the save", 0,
         [](State& s) {
             s.KTCOEF.B(0) = 1;
             mark_kept(s, CoefForm::KT);
             s.KTCOEF.B(0) = 2;
         },
         "Esc N", true, Then::Stays},
        {"everything cleared since the save", 0,
         [](State& s) {
             s.KTCOEF.B(0) = 1;
             mark_kept(s, CoefForm::KT);
             s.KTCOEF.B(0) = 0;
         },
         "Esc", false, Then::Ends},
        {"plain form on the modelling screen", 1, [](State& s) { s.KTCOEF.P1(0) = 1; }, "Esc N",
         true, Then::Stays},
        {"plain form as saved, K,T typed", 1,
         [](State& s) {
             s.KTCOEF.P1(0) = 1;
             mark_kept(s, CoefForm::Plain);
             s.KTCOEF.D(0) = 1;
         },
         "Esc N", true, Then::Stays},
        {"both forms as kept", 1,
         [](State& s) {
             s.KTCOEF.P2(0) = s.KTCOEF.A(2) = 1;
             mark_kept(s, CoefForm::Plain);
             mark_kept(s, CoefForm::KT);
         },
         "Esc", false, Then::Ends},
    };
    Screen plain("");
    EXPECT_FALSE(plain.go(ORDSCR));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Esc alone: the question, or the end.
        if (std::string_view(c.keys).starts_with("Esc")) {
            Screen esc("Esc");
            esc.s.MODE = c.mode;
            c.set(esc.s);
            EXPECT_FALSE(esc.go(ORDSCR));
            EXPECT_EQ(esc.at(16, 17, 44) == "│   Данные не сохранены! Выйти из программы?", c.asks);
        }
        // Staying, the screen is as it was before the question.
        if (c.then == Then::Stays) {
            Screen stay(c.keys);
            stay.s.MODE = c.mode;
            c.set(stay.s);
            EXPECT_FALSE(stay.go(ORDSCR));
            for (int row = 14; row <= 25; ++row) EXPECT_EQ(stay.row(row), plain.row(row)) << row;
            for (int col = 17; col <= 64; ++col) {
                EXPECT_EQ(stay.cell(16, col).bg, plain.cell(16, col).bg) << col;
                EXPECT_EQ(stay.cell(15, col).fg, plain.cell(15, col).fg) << col;
            }
        }

        Screen r(std::string(c.keys) + " Right \"2\" Enter");
        r.s.MODE = c.mode;
        c.set(r.s);
        const std::optional<DpNext> next = r.go(ORDSCR);
        if (c.then == Then::Ends) {
            EXPECT_FALSE(next);
            EXPECT_EQ(r.s.BNDTAB.n, 0);
        } else if (c.mode == 0) {
            EXPECT_EQ(next, std::optional(DpNext::Editors));
            EXPECT_EQ(r.s.BNDTAB.n, 2);
        } else {
            EXPECT_FALSE(next);  // the modelling mode, until the keys run out
            EXPECT_EQ(r.s.BNDTAB.n, 2);
        }
    }
    // The question itself, in the error colours.
    Screen q("Esc");
    q.s.KTCOEF.B(0) = 1;
    EXPECT_FALSE(q.go(ORDSCR));
    EXPECT_EQ(q.at(15, 17, 48), "┌──────────────────────────────────────────────╖");
    EXPECT_EQ(q.at(17, 17, 48), "│        Y - выйти, N или Esc - остаться       ║");
    EXPECT_EQ(q.cell(16, 23).fg, q.s.COLORS.c(24));
    EXPECT_EQ(q.cell(16, 23).bg, q.s.COLORS.c(23) % 8);
}

// Saving the input data or loading a file makes them the kept ones.
TEST(OrdersScreen, SavedOrLoadedCoefficientsEndWithoutAQuestion) {
    testing_ui::InTempDir tmp;
    Screen save("\"kt.dat\" Enter");
    save.s.BNDTAB.n = 1;
    save.s.KTCOEF.B(0) = save.s.KTCOEF.E(1) = 1;
    save.go([](platform::Display& d, State& s) {
        KTSAVE(d, s);
        return DpNext::InputMenu;
    });
    EXPECT_FALSE(has_unkept(save.s));
    save.s.KTCOEF.F(0) = 1;
    EXPECT_TRUE(has_unkept(save.s));

    Screen load("F1 \"kt.dat\" Enter");
    load.s.KTCOEF.D(0) = 5;
    EXPECT_TRUE(has_unkept(load.s));
    EXPECT_EQ(load.go(ORDSCR), DpNext::InputMenu);
    EXPECT_FALSE(has_unkept(load.s));
}

TEST(CoefficientEditor, LayoutOfTheLargestOrders) {
    Screen r("");
    r.s.BNDTAB.n = 20;
    r.s.BNDTAB.m = 20;
    r.s.KTCOEF.B(20) = 1.5f;
    r.s.KTCOEF.A(10) = -2.0f;  // shown as A10 on row 14
    EXPECT_FALSE(r.go(EDITSEQ));
    EXPECT_EQ(r.at(1, 34, 14), "Ввод числителя");
    EXPECT_EQ(r.at(3, 12, 31), "*K                           *T");
    EXPECT_EQ(r.at(4, 4, 18), "B0=  1.5000000    ");
    EXPECT_EQ(r.at(14, 59, 18), "A10=-2.0000000    ");
    EXPECT_EQ(r.at(24, 4, 4), "B20=");
    EXPECT_EQ(r.at(25, 4, 37), "Для ввода коэффициентов нажмите ENTER");
}

TEST(CoefficientEditor, TypedValuesAndTheRulesInTheirOrder) {
    // m = 1, n = 1. Numerator top row all zero first: the error line, then
    // the cursor on A0. Then K in the numerator and T in the denominator.
    Screen r(
        "Enter Space "                             // highest-power error, any key
        "Left Left \"2.5\" Down \"-1E-2\" Enter "  // B0 = 2.5 (wraps 3 -> 1), ...
        "Right \"1\" Enter");                      // denominator E0 = 1
    r.s.BNDTAB.n = 1;
    r.s.BNDTAB.m = 1;
    std::optional<DpNext> next = r.go(EDITSEQ);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, DpNext::InputMenu);
    EXPECT_EQ(r.s.KTCOEF.B(1), 2.5f);
    EXPECT_FLOAT_EQ(r.s.KTCOEF.B(0), -0.01f);
    EXPECT_EQ(r.s.KTCOEF.E(1), 1.0f);
    EXPECT_EQ(r.s.MAIN.INSTATE, 2);
    EXPECT_EQ(r.s.OPTSET.STFLAG, 0);  // no free term in the denominator
}

TEST(CoefficientEditor, HighestPowerErrorLine) {
    Screen r("Enter");
    r.s.BNDTAB.n = 1;
    r.s.BNDTAB.m = 0;
    EXPECT_FALSE(r.go(EDITSEQ));
    EXPECT_EQ(r.at(3, 3, 50), " Ошибка: все коэф. при старшей степени равны нулю!");
    EXPECT_EQ(r.cell(3, 5).fg, r.s.COLORS.c(24));
}

TEST(CoefficientEditor, EscGoesBackByTheInputState) {
    Screen first("Esc");
    first.s.BNDTAB.n = 1;
    first.s.MAIN.INSTATE = 1;
    EXPECT_EQ(first.go(EDITSEQ), DpNext::Orders);
    Screen later("Esc");
    later.s.BNDTAB.n = 1;
    later.s.MAIN.INSTATE = 2;
    EXPECT_EQ(later.go(EDITSEQ), DpNext::InputMenu);
    // Esc in the denominator goes back to the numerator.
    Screen den("Right Right \"1\" Enter Esc");
    den.s.BNDTAB.n = 1;
    EXPECT_FALSE(den.go(EDITSEQ));
    EXPECT_EQ(den.at(1, 34, 14), "Ввод числителя");
}

TEST(CoefficientEditor, KAndTRule) {
    // Only a free term in the numerator and a K in the denominator: no T.
    Screen r("Right Right \"1\" Enter \"1\" Enter");
    r.s.BNDTAB.n = 1;
    r.s.BNDTAB.m = 0;
    EXPECT_FALSE(r.go(EDITSEQ));
    const std::string want = " Ошибка: все коэф. при K или T равны нулю!";
    EXPECT_EQ(r.at(3, 7, utf8_length(want)), want);
}

TEST(CoefficientEditor, ReductionQuestionShiftsTheOrders) {
    // W = (K s) / (T s^2 + s): all free terms zero. " Да " divides s out.
    const char* keys =
        "\"1\" Enter "                         // B0 = 1 (K at s^1)
        "Right \"1\" Down Right \"1\" Enter "  // E0 = 1 (T at s^2), F1 = 1 (s^1)
        "Enter "                               // the question; " Да " is current
        "Enter Enter";                         // both editors again, accepted
    Screen r(keys);
    r.s.BNDTAB.n = 2;
    r.s.BNDTAB.m = 1;
    std::optional<DpNext> next = r.go(EDITSEQ);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, DpNext::InputMenu);
    EXPECT_EQ(r.s.BNDTAB.n, 1);
    EXPECT_EQ(r.s.BNDTAB.m, 0);
    EXPECT_EQ(r.s.KTCOEF.B(0), 1.0f);
    EXPECT_EQ(r.s.KTCOEF.E(1), 1.0f);
    EXPECT_EQ(r.s.KTCOEF.F(0), 1.0f);

    Screen no(
        "\"1\" Enter Right \"1\" Down Right \"1\" Enter "
        "Right Enter "   // " Нет "
        "Enter Enter");  // both editors again: the question comes back
    no.s.BNDTAB.n = 2;
    no.s.BNDTAB.m = 1;
    EXPECT_FALSE(no.go(EDITSEQ));  // asked again after " Нет " until the keys run out
    EXPECT_EQ(no.s.BNDTAB.n, 2);
    EXPECT_EQ(no.at(8, 13, 55), "│                     ВНИМАНИЕ!!!                     │");
}

TEST(InputData, SaveWritesTheFileAndLoadReadsItBack) {
    testing_ui::InTempDir tmp;
    Screen save("\"kt.dat\" Enter");
    save.s.BNDTAB.n = 2;
    save.s.BNDTAB.m = 1;
    save.s.KTCOEF.B(1) = 1;
    save.s.KTCOEF.E(2) = 0.125f;
    save.s.KTCOEF.F(0) = 3;
    save.go([](platform::Display& d, State& s) {
        KTSAVE(d, s);
        return DpNext::InputMenu;
    });
    std::string want;
    for (const auto& rec : ktfile_records(save.s.KTCOEF, 2, 1)) want += utf8_to_cp866(rec) + "\r\n";
    EXPECT_EQ(testing_ui::InTempDir::read("kt.dat"),
              want);  // complete while the file is still open

    Screen load("F1 \"kt.dat\" Enter");
    load.s.MODE = 0;
    EXPECT_EQ(load.go(ORDSCR), DpNext::InputMenu);
    EXPECT_EQ(load.s.BNDTAB.n, 2);
    EXPECT_EQ(load.s.BNDTAB.m, 1);
    EXPECT_EQ(load.s.KTCOEF.E(2), 0.125f);
    EXPECT_EQ(load.s.MAIN.INSTATE, 2);
    EXPECT_EQ(load.s.OPTSET.STFLAG, 1);
    EXPECT_TRUE(load.s.MAIN.FNAME.is_blank());
}

TEST(InputData, AFileOfAnotherLayoutIsRefusedWithAMessage) {
    testing_ui::InTempDir tmp;
    std::ofstream("junk.dat") << "just\nsome text\n";
    Screen r("F1 \"junk.dat\" Enter");
    r.s.MODE = 0;
    r.s.KTCOEF.B(0) = 7;
    EXPECT_FALSE(r.go(ORDSCR));
    EXPECT_NE(r.row(18).find("Файл не соответствует формату"), std::string::npos);
    // The name box is closed first: only the message stands on the pattern.
    for (int row : {15, 16}) EXPECT_EQ(r.at(row, 15, 52), pattern(52)) << row;
    EXPECT_EQ(r.s.KTCOEF.B(0), 7.0f);
}

// Coefficients the editors refuse are refused on loading too, with the
// editors' line, the data as before: no boundary is computed from them.
TEST(InputData, LoadedCoefficientsBreakingTheRulesAreRefused) {
    const std::string top =
        " Ошибка: все коэф. при старшей степени равны нулю! Нажмите любую клавишу... ";
    const std::string kt = " Ошибка: все коэф. при K или T равны нулю! Нажмите любую клавишу... ";
    struct Case {
        const char* what;
        void (*set)(KTCOEF_t&);  // on n = 2, m = 1
        const std::string& line;
        int col;
    } cases[] = {
        {"no K", [](KTCOEF_t& c) { c.A(1) = c.E(2) = c.F(0) = 1; }, kt, 7},
        {"no T", [](KTCOEF_t& c) { c.B(1) = c.F(2) = c.F(0) = 1; }, kt, 7},
        {"every coefficient zero", [](KTCOEF_t&) {}, top, 3},
        {"numerator's top zero", [](KTCOEF_t& c) { c.B(0) = c.E(2) = 1; }, top, 3},
        {"denominator's top zero", [](KTCOEF_t& c) { c.B(1) = c.E(1) = 1; }, top, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_ui::InTempDir tmp;
        KTCOEF_t file;
        c.set(file);
        {
            std::ofstream o("bad.dat", std::ios::binary);
            for (const auto& r : ktfile_records(file, 2, 1)) o << utf8_to_cp866(r) << "\r\n";
        }
        Screen load("F1 \"bad.dat\" Enter");
        load.s.MODE = 0;
        load.s.BNDTAB.n = 3;
        load.s.BNDTAB.m = 3;
        load.s.KTCOEF.B(0) = load.s.KTCOEF.D(1) = 7;
        load.s.OPTSET.STFLAG = 5;
        EXPECT_FALSE(load.go(ORDSCR));
        EXPECT_EQ(load.at(3, c.col, utf8_length(c.line)), c.line);
        EXPECT_EQ(load.cell(3, c.col).bg, load.s.COLORS.c(23) % 8);
        EXPECT_EQ(load.at(20, 15, 18), "m (Поp.числителя)=");  // on the orders screen
        EXPECT_EQ(load.s.KTCOEF.B(0), 7.0f);
        EXPECT_EQ(load.s.KTCOEF.D(1), 7.0f);
        EXPECT_EQ(load.s.BNDTAB.n, 3);
        EXPECT_EQ(load.s.BNDTAB.m, 3);
        EXPECT_EQ(load.s.OPTSET.STFLAG, 5);
        EXPECT_TRUE(load.s.MAIN.FNAME.is_blank());

        Screen key("F1 \"bad.dat\" Enter Space");  // a key: the orders screen again
        key.s.MODE = 0;
        EXPECT_EQ(key.go(ORDSCR), DpNext::Orders);
    }
}

// Orders a file may carry but no entry accepts: the orders screen with the box
// of the rule they break, the data as before the load, in both forms.
TEST(InputData, LoadedOrdersBreakingTheRulesShowTheOrdersBox) {
    testing_ui::InTempDir tmp;
    KTCOEF_t c;
    c.B(0) = c.B(1) = c.B(2) = 1;
    c.E(0) = c.F(2) = 1;
    auto recs = ktfile_records(c, 2, 2);
    recs[13] = std::string(29, ' ') + "Порядок знаменателя n= 1";  // m = 2 > n
    {
        std::ofstream o("mn.dat", std::ios::binary);
        for (const auto& r : recs) o << utf8_to_cp866(r) << "\r\n";
    }
    std::ofstream("plain.dat") << std::string(10, '\n') << std::string(30, ' ') << " 0"
                               << std::string(32, ' ') << " 0\n";  // n = 0

    Screen kt("F1 \"mn.dat\" Enter");
    kt.s.MODE = 0;
    kt.s.BNDTAB.n = 3;
    kt.s.KTCOEF.B(0) = 7;
    EXPECT_FALSE(kt.go(ORDSCR));
    EXPECT_EQ(kt.at(19, 27, 25), "│    Ошибка - m > n!    │");
    EXPECT_EQ(kt.at(3, 28, 25), "ВВОД ПЕРЕДАТОЧНОЙ ФУНКЦИИ");
    EXPECT_EQ(kt.s.KTCOEF.B(0), 7.0f);
    EXPECT_EQ(kt.s.BNDTAB.n, 3);

    Screen plain("F1 \"plain.dat\" Enter");
    plain.s.MODE = 1;
    EXPECT_FALSE(plain.go(ORDSCR));
    EXPECT_EQ(plain.at(19, 27, 25), "│    Ошибка - n= 0!     │");

    Screen after("F1 \"mn.dat\" Enter Space");  // a key: the orders screen again
    after.s.MODE = 0;
    EXPECT_EQ(after.go(ORDSCR), DpNext::Orders);
}

TEST(Boundary, FailureBoxWhenTheDataGiveNoBoundary) {
    auto start = [](bool& ok) {
        return [&ok](platform::Display& d, State& s) {
            ok = DPSTART(d, s);
            return DpNext::InputMenu;
        };
    };
    bool ok = true;
    Screen shown("");
    shown.s.BNDTAB.n = 0;  // orders a loaded file may carry
    shown.go(start(ok));
    EXPECT_EQ(shown.at(18, 27, 25), "│   Пpи таких данных    │");
    EXPECT_EQ(shown.cell(18, 30).bg, shown.s.COLORS.c(23) % 8);

    Screen key("Space");
    key.s.BNDTAB.n = 0;
    key.go(start(ok));
    EXPECT_FALSE(ok);
}
