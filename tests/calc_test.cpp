#include "ui/calc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "dpart/flow.hpp"
#include "model/calc_ops.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"
#include "modelling/model.hpp"
#include "screen_script.hpp"
#include "ui/helpview.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using namespace dplane::ui;
using testing_ui::InTempDir;
namespace fs = std::filesystem;

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct After {
    std::string shown, op, indicator;  // UTF-8; the display without trailing blanks
    double X = 0;                      // what Q hands back
    int32_t ERR = 0;
};

// Keys of a script on a fresh calculator; mem carries the registers.
After press(const std::string& script, CALCMEM_t& mem) {
    Calculator c;
    for (const platform::KeyEvent& k : testing_ui::script_keys(script))
        EXPECT_NE(calc_key(c, mem, k.scan, k.ascii), CalcKey::EndProgram);
    return {trimmed(cp866_to_utf8(c.shown)), cp866_to_utf8(c.op_field), c.indicator, c.X, c.ERR};
}

After press(const std::string& script) {
    CALCMEM_t mem;
    return press(script, mem);
}

struct Case {
    const char* keys;
    const char* shown;
    double X;
    const char* op = "   ";
    int32_t ERR = 0;
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const After a = press(c.keys);
        EXPECT_EQ(a.shown, c.shown);
        EXPECT_EQ(a.X, c.X);
        EXPECT_EQ(a.op, c.op);
        EXPECT_EQ(a.ERR, c.ERR);
    }
}

TEST(Calculator, OperatorChainsExecuteAtOnce) {
    check({
        {"", " 0.", 0},
        {R"("2+3=")", " 5.0000000", 5},
        {R"("2+3=*4=")", " 20.000000", 20},
        // No precedence: * carries out the pending +; the screen shows 5 and
        // X is reset for the next entry.
        {R"("2+3*")", " 5.0000000", 0, " * "},
        {R"("2+3*4=")", " 20.000000", 20},
        {R"("1+2+3+4=")", " 10.000000", 10},
        {R"("9-12=")", "-3.0000000", -3},
        {R"("7/2=")", " 3.5000000", 3.5},
        {R"("2" F6 "0.5=")", " 1.4142136", std::pow(2.0, 0.5)},
        {R"("2" F6 "10=")", " 1024.0000", 1024},
        {R"("10" F6 "38=")", "0.10000000E+39", std::pow(10.0, 38.0)},
        // "=" reads a blank display as 0; without a pending operation it does nothing.
        {R"("2+=")", " 2.0000000", 2},
        {R"("2=")", " 2.", 0},
        // The operator's own field until the next one or the result.
        {R"("2/")", " 2.", 0, " / "},
        {R"("2" F6)", " 2.", 0, "x^y"},
        // A result takes no more digits: the next number starts after an operator.
        {R"("2+3=45")", " 5.0000000", 5},
        // The display is what the next operation reads, rounded as shown.
        {R"("1/3=*3=")", "0.99999999", 0.33333333 * 3},
        // Exponents as typed; an operator waits for the exponent's digit.
        {R"("1E3+1=")", " 1001.0000", 1001},
        {R"("1E-+2+1=")", " 1.0100000", 1.01},
        {R"("1E+")", " 1.E", 0},
        // Eight mantissa digits, then only the exponent; the point once.
        {R"("123456789")", " 12345678.", 0},
        {R"("1.5.2")", " 1.52", 0},
        {R"(".5")", " 5.", 0},
        // "-" is an operator, not a sign: the sign is F5's.
        {R"("-5")", " 5.", 0},
    });
}

TEST(Calculator, FunctionsAndSecondFunctions) {
    check({
        {R"("1" F1)", "0.84147098", std::sin(1.0)},
        {R"("5" F1)", "-.95892427", std::sin(5.0)},
        {R"("1" F2)", "0.54030231", std::cos(1.0)},
        {R"("1" F3)", " 1.5574077", std::tan(1.0)},
        {R"("1" F4)", " 2.7182818", std::exp(1.0)},
        {R"("88.69" F4)", "0.32928929E+39", std::exp(88.69)},
        {R"("2" F5)", "-2.0000000", -2},
        {R"("2" F5 F5)", " 2.0000000", 2},
        {R"("0" F5)", " 0.0000000", 0},  // never a negative zero
        {R"("4" F9)", "0.25000000", 0.25},
        {R"("100" F10)", " 2.0000000", 2},
        {R"("1" A F1)", " 1.5707963", std::asin(1.0)},
        {R"("0.5" A F1)", "0.52359878", std::asin(0.5)},
        {R"("0" A F2)", " 1.5707963", std::acos(0.0)},
        {R"("1" A F3)", "0.78539816", std::atan(1.0)},
        {R"("1" A F4)", " 0.0000000", 0},
        {R"("2" A F10)", " 100.00000", 100},
        {R"("38" A F10)", "0.10000000E+39", std::pow(10.0, 38.0)},
        // A shows itself and is spent by the second function.
        {R"("2" A)", " 2.", 0, " A "},
        // While A is set only the second functions and C act.
        {R"("0.5" A "7+" F5 P F1)", "0.52359878", std::asin(0.5)},
        // A function on a pending operation's second operand, then "=".
        {R"("3+4" F5 "=")", "-1.0000000", -1},
        {R"("3+" P F1 "=")", " 3.0000001", 3 + std::sin(3.1415926)},
        // A function takes its argument from the display: a result, or π.
        {R"("2+3=" F9)", "0.20000000", 0.2},
        {R"(P F2)", "-1.0000000", std::cos(3.1415926)},
        // Nothing to work on: no function.
        {R"(F1)", " 0.", 0},
        {R"("1E" F1)", " 1.E", 0},
        {R"("1E-" F1)", " 1.E-", 0},
    });
}

TEST(Calculator, RefusedArgumentsAndOperationsHoldUntilC) {
    check({
        // X keeps the refused argument; nothing is computed.
        {R"("2E7" F1)", " Ошибка X>1.E7", 2e7, "   ", 2},
        {R"("2E7" F2)", " Ошибка X>1.E7", 2e7, "   ", 2},
        {R"("89" F4)", " Ошибка X>88.7", 89, "   ", 2},
        // 88.7 in double precision lies above the single-precision limit.
        {R"("88.7" F4)", " Ошибка X>88.7", 88.7, "   ", 2},
        {R"("0" F9)", " Ошибка X=0.", 0, "   ", 2},
        {R"("0" F10)", " Ошибка X<=0", 0, "   ", 2},
        {R"("2" F5 F10)", " Ошибка X<=0", -2, "   ", 2},
        {R"("2" A F1)", " Ошибка X>1", 2, "   ", 2},
        {R"("2" A F2)", " Ошибка X>1", 2, "   ", 2},
        {R"("2" F5 A F1)", " Ошибка X<-1", -2, "   ", 2},
        {R"("2" F5 A F2)", " Ошибка X<-1", -2, "   ", 2},
        {R"("0" A F4)", " Ошибка X<=0", 0, "   ", 2},
        {R"("0" A F10)", " Ошибка X<=0", 0, "   ", 2},
        {R"("2" F5 A F10)", " Ошибка X<=0", -2, "   ", 2},
        {R"("39" A F10)", " Ошибка X>38", 39, "   ", 2},
        {R"("5/0=")", " Деление на 0", 0, "   ", 2},
        {R"("0" F6 "2=")", " Ошибка x<=0", 2, "   ", 2},
        {R"("2" F5 F6 "2=")", " Ошибка x<=0", 2, "   ", 2},
        {R"("2" F6 "1" F5 "=")", " Ошибка y<0", -1, "   ", 2},
        {R"("10" F6 "39=")", " Переполнение", 39, "   ", 2},
        // Beyond the range of a double: an overflow, never "inf".
        {R"("9E99*9E99*9E99*9E99=")", " Переполнение", 9e99, "   ", 2},
        {R"("9E999" F5 "-9E999=")", " Переполнение", std::numeric_limits<double>::max(), "   ", 2},
        // A refused operation on an operator key stays too.
        {R"("5/0+")", " Деление на 0", 0, "   ", 2},
        // Every key but C is ignored.
        {R"("5/0=" "7+" F1 A P F7 F8 "=")", " Деление на 0", 0, "   ", 2},
        {R"("0" F9 C)", " 0.", 0},
        {R"("5/0=" C "2+2=")", " 4.0000000", 4},
        {R"("2" A F1 C "4" F9)", "0.25000000", 0.25},
    });
}

TEST(Calculator, ClearInItsThreeCases) {
    check({
        // A set: A is taken back, the number stays and the first functions act.
        {R"("5" A C)", " 5.", 0},
        {R"("5" A C F1)", "-.95892427", std::sin(5.0)},
        // A pending operation and no number yet: the operation is dropped and
        // the first operand is the number again.
        {R"("7+" C)", " 7.", 0},
        {R"("7+" C "=")", " 7.", 0},
        {R"("7+" C "*2=")", " 14.000000", 14},
        {R"("2+3*" C "=")", " 5.0000000", 0},
        {R"("2+3*" C F9)", "0.20000000", 0.2},
        // Otherwise the display is cleared; the pending operation stays.
        {R"("7" C)", " 0.", 0},
        {R"("2+3=" C)", " 0.", 0},
        {R"("2+3" C "4=")", " 6.0000000", 6},
        {R"("2+3" C "=")", " 2.0000000", 2},
        {R"("2+" A)", " 2.", 0, " + "},  // no number after the operator: A waits
        // After the display is cleared, C with nothing pending clears again.
        {R"("7" C C)", " 0.", 0},
    });
}

TEST(Calculator, PiAndTheLastResult) {
    check({
        {R"(P)", " 3.1415926", 0},
        {R"("1" P)", " 1.", 0},
        {R"(P "5")", " 3.1415926", 0},
        {R"(P "*2=")", " 6.2831852", 3.1415926 * 2},
        // A typed number is not handed back: Q gives the last result, or 0
        // after an operator or C.
        {R"("2+3=" "*7")", " 7.", 0, " * "},
        {R"("4" F9 C "7")", " 7.", 0},
        {R"("9")", " 9.", 0},
    });
}

// A value that was not typed takes no exponent and no more digits: the
// field's rules would write them into the digits shown (" E-1415926" after
// π). The display keeps the value, and the next operation reads it.
TEST(Calculator, ValuesNotTypedTakeNoExponent) {
    struct Source {
        const char* keys;
        const char* shown;
        double minus_1;  // what "-1=" then gives
    } sources[] = {
        {R"(P)", " 3.1415926", 3.1415926 - 1},
        {R"("42" F7 "5" C F8 "5")", " 42.000000", 41},
        {R"("2" F9)", "0.50000000", -0.5},
        {R"("1E5" F5)", "-100000.00", -100001},  // an exponent typed before the function
        {R"("2+3=")", " 5.0000000", 4},
        {R"("7+" C)", " 7.", 6},  // the dropped operation gives back its operand
        {R"("5" F7 "3")", " 5.", 4},
    };
    for (const Source& src : sources) {
        for (const char* more : {R"("E")", R"("e")", R"("7")", R"(".")", R"("E-12")"}) {
            const std::string keys = std::string(src.keys) + " " + more;
            SCOPED_TRACE(keys);
            const After a = press(keys);
            if (std::string(more) == R"("E-12")")
                EXPECT_EQ(a.shown, " 12.");  // "-" is then the operator
            else
                EXPECT_EQ(a.shown, src.shown);
        }
        SCOPED_TRACE(src.keys);
        EXPECT_EQ(press(std::string(src.keys) + R"( "E-1=")").X, src.minus_1);
    }
    // A typed number still takes its exponent, also after it was stored.
    check({
        {R"("12E" F7 "3" "4")", " 12.E4", 0},
        {R"("12" F7 "3" "4")", " 12.", 0},
    });
}

TEST(Calculator, MemoryStoreAndRecall) {
    struct MemCase {
        const char* keys;
        const char* shown;
        const char* indicator;
        double mem3;
    } cases[] = {
        {R"("7" F7 "3")", " 7.", "   3      ", 7},
        {R"("7" F7)", " 7.", "          ", 0},  // waits for the register
        {R"("2+5=" F7 "3")", " 7.0000000", "   3      ", 7},
        {R"("7" F7 "3+" F8 "3")", " 7.0000000", "   3      ", 7},
        {R"("7" F7 "3+" F8 "3=")", " 14.000000", "   3      ", 7},
        // Recall only on a fresh entry; store only with a number.
        {R"("5" F8 "3")", " 53.", "          ", 0},
        {R"(F7 "3")", " 3.", "          ", 0},
        // Only the digits of the main row name a register.
        {R"("7" F7 KP3)", " 7.", "          ", 0},
        {R"("7" F7 KP3 "3")", " 7.", "   3      ", 7},
        // Storing 0 clears the register's place in the indicator.
        {R"("7" F7 "3" C "0" F7 "3")", " 0.", "          ", 0},
        {R"("1" F7 "0" C "2" F7 "9")", " 2.", "0        9", 0},
        // An exponent still open is stored as far as it goes.
        {R"("12E" F7 "3")", " 12.E", "   3      ", 12},
    };
    for (const MemCase& c : cases) {
        SCOPED_TRACE(c.keys);
        CALCMEM_t mem;
        const After a = press(c.keys, mem);
        EXPECT_EQ(a.shown, c.shown);
        EXPECT_EQ(a.indicator, c.indicator);
        EXPECT_EQ(mem.MEM(3), c.mem3);
    }
    // The registers outlive the call; the indicator starts blank each time.
    CALCMEM_t mem;
    press(R"("42" F7 "5")", mem);
    const After again = press(R"(F8 "5")", mem);
    EXPECT_EQ(again.shown, " 42.000000");
    EXPECT_EQ(again.indicator, "          ");
    EXPECT_EQ(again.op, "   ");
}

TEST(CalculatorArithmetic, ChecksComeBeforeTheComputation) {
    using calc::Fault;
    using calc::Fn;
    using calc::Op;
    EXPECT_EQ(calc::EXP_LIMIT, 88.69999694824219);
    EXPECT_TRUE(calc::apply(Fn::Exp, calc::EXP_LIMIT).ok());
    EXPECT_EQ(calc::apply(Fn::Exp, std::nextafter(calc::EXP_LIMIT, 89.0)).fault, Fault::XAbove88_7);
    EXPECT_TRUE(calc::apply(Fn::Sin, 1e7).ok());
    EXPECT_TRUE(calc::apply(Fn::Cos, -1e300).ok());
    EXPECT_EQ(calc::apply(Fn::Pow10, 38.000001).fault, Fault::XAbove38);
    EXPECT_EQ(calc::apply(Fn::Recip, 1e-310).fault, Fault::Overflow);
    EXPECT_EQ(calc::apply(Fn::Sin, std::nan("")).fault, Fault::Overflow);
    EXPECT_EQ(calc::operate(Op::Add, 1.7e308, 1.7e308).fault, Fault::Overflow);
    EXPECT_EQ(calc::operate(Op::Div, 1e300, 1e-300).fault, Fault::Overflow);
    EXPECT_EQ(calc::operate(Op::Pow, 2, 0).x, 1);
    EXPECT_EQ(calc::operate(Op::Pow, 1e-300, 1e300).x, 0);
    EXPECT_FALSE(std::signbit(calc::operate(Op::Mul, -1, 0).x));
}

// --------------------------------------------------------------- the screen

struct ScreenRun {
    std::vector<platform::TextFrame> shots;  // the screen at each key
    double X = -1;
    bool ended = false;
};

ScreenRun calc_run(State& s, const std::string& keys) {
    testing_ui::ScriptDriver drv(testing_ui::script_keys(keys));
    platform::Display d(drv);
    ScreenRun r;
    try {
        CALC(d, s, r.X);
    } catch (const ProgramEnd&) {
        r.ended = true;
    }
    r.shots = drv.screens;
    return r;
}

State fresh() {
    State s;
    init_start_values(s);
    set_default_colours(s);
    return s;
}

std::string at(const platform::TextFrame& f, int row, int col, int n) {
    return testing_ui::cells(f, row, col, n);
}

TEST(CalculatorScreen, KeypadPanelAndFields) {
    InTempDir dir;
    State s = fresh();
    const ScreenRun r = calc_run(s, R"("q")");
    ASSERT_EQ(r.shots.size(), 1u);
    const platform::TextFrame& f = r.shots[0];
    const std::vector<std::string> pad = {
        "┌────────────────────────────────┐", "│┌───┬──────────┐┌───┬───┐  ┌─┐  │",
        "││ИП:│          ││Оп:│   │  │Q│  │", "│└───┴──────────┘└───┴───┘  └─┘  │",
        "│┌──────────────┐┌──────┐┌──────┐│", "││ 0.           ││F1:sin││F6:x^y││",
        "│└──────────────┘└──────┘└──────┘│", "│┌─┐┌─┐┌─┐┌─┐┌─┐ ┌──────┐┌──────┐│",
        "││7││8││9││/││A│ │F2:cos││F7:x>П││", "│└─┘└─┘└─┘└─┘└─┘ └──────┘└──────┘│",
        "│┌─┐┌─┐┌─┐┌─┐┌─┐ ┌──────┐┌──────┐│", "││4││5││6││*││P│ │F3:tg ││F8:x<П││",
        "│└─┘└─┘└─┘└─┘└─┘ └──────┘└──────┘│", "│┌─┐┌─┐┌─┐┌─┐┌─┐ ┌──────┐┌──────┐│",
        "││1││2││3││+││E│ │F4:exp││F9:1/x││", "│└─┘└─┘└─┘└─┘└─┘ └──────┘└──────┘│",
        "│┌─┐┌─┐┌─┐┌─┐┌─┐ ┌──────┐┌──────┐│", "││0││.││=││-││C│ │F5:/-/││F10:lg││",
        "│└─┘└─┘└─┘└─┘└─┘ └──────┘└──────┘│", "└────────────────────────────────┘",
    };
    const std::vector<std::string> panel = {
        "┌────────────┐", "│A+F1: arcsin│", "├────────────┤", "│A+F2: arccos│", "├────────────┤",
        "│A+F3: arctg │", "├────────────┤", "│A+F4: ln    │", "├────────────┤", "│A+F10: 10^x │",
        "├────────────┤", "│E - введение│", "│    порядка │", "├────────────┤", "│P=3.1415926 │",
        "├────────────┤", "│C - Сбpoc   │", "├────────────┤", "│Q - Выход   │", "└────────────┘",
    };
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i + 2);
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(at(f, i + 2, 10, 34), pad[k]);
        EXPECT_EQ(at(f, i + 2, 64, 14), panel[k]);
        EXPECT_EQ(at(f, i + 2, 1, 9), std::string(9, ' '));
    }
    EXPECT_EQ(at(f, 23, 22, 36), "Для вызова справки нажмите Esc (AP2)");
    EXPECT_EQ(trimmed(at(f, 1, 1, 80)), "");
    // The fields in 0 on 7, the rest in 10 on 0.
    struct Cell {
        int row, col, fg, bg;
    } cells[] = {{4, 16, 0, 7},  {4, 25, 0, 7},   {4, 32, 0, 7},  {4, 34, 0, 7},
                 {7, 12, 0, 7},  {7, 25, 0, 7},   {4, 15, 10, 0}, {4, 26, 10, 0},
                 {7, 26, 10, 0}, {23, 22, 10, 0}, {1, 1, 10, 0}};
    for (const Cell& c : cells) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        EXPECT_EQ(f.at(c.row, c.col).fg, c.fg);
        EXPECT_EQ(f.at(c.row, c.col).bg, c.bg);
    }
    EXPECT_FALSE(f.cursor_on);
    EXPECT_EQ(r.X, 0);
}

TEST(CalculatorScreen, KeysShowAndQHandsBackTheResult) {
    InTempDir dir;
    State s = fresh();
    const ScreenRun r = calc_run(s, R"("2+3" "*" "4" "=" "7" F7 "4" "q")");
    ASSERT_EQ(r.shots.size(), 10u);
    EXPECT_EQ(at(r.shots[1], 7, 12, 14), " 2.           ");
    EXPECT_EQ(at(r.shots[2], 4, 32, 3), " + ");
    EXPECT_EQ(at(r.shots[2], 7, 12, 14), " 2.           ");  // the old number stays
    EXPECT_EQ(at(r.shots[3], 7, 12, 14), " 3.           ");
    EXPECT_EQ(at(r.shots[4], 7, 12, 14), " 5.0000000    ");
    EXPECT_EQ(at(r.shots[4], 4, 32, 3), " * ");
    EXPECT_EQ(at(r.shots[6], 7, 12, 14), " 20.000000    ");
    EXPECT_EQ(at(r.shots[6], 4, 32, 3), "   ");
    EXPECT_EQ(at(r.shots[8], 4, 32, 3), "x>П");
    EXPECT_EQ(at(r.shots[9], 4, 16, 10), "    4     ");
    EXPECT_EQ(r.X, 20);
    EXPECT_EQ(s.CALCMEM.MEM(4), 20);
    // Uppercase Q leaves as well; Alt+X ends the program.
    EXPECT_EQ(calc_run(s, R"("1" F4 "Q")").X, std::exp(1.0));
    EXPECT_TRUE(calc_run(s, "Alt+X").ended);
}

TEST(CalculatorScreen, HelpMissingThenTheSameState) {
    InTempDir dir;
    InTempDir::write(dir.path() / "dplane.hlp", "too short");
    State s = fresh();
    const ScreenRun r = calc_run(s, R"("2+3*" Esc Space "4=" "q")");
    ASSERT_EQ(r.shots.size(), 9u);
    const platform::TextFrame& box = r.shots[5];  // the Space that leaves it
    EXPECT_EQ(trimmed(at(box, 1, 1, 80)), "Отсутствует или испорчен файл dplane.hlp!");
    EXPECT_EQ(trimmed(at(box, 2, 1, 80)), "Нажмите любую клавишу...");
    EXPECT_EQ(trimmed(at(box, 12, 1, 80)), "");
    EXPECT_EQ(box.at(1, 1).bg, s.COLORS.c(scol::TABLE_BG) % 8);
    EXPECT_EQ(box.at(1, 1).fg, s.COLORS.c(scol::TABLE_TEXT));
    // Drawn again with the display, the operation and the pending +.
    const platform::TextFrame& back = r.shots[6];
    EXPECT_EQ(at(back, 7, 12, 14), " 5.0000000    ");
    EXPECT_EQ(at(back, 4, 32, 3), " * ");
    EXPECT_EQ(at(back, 2, 10, 1), "┌");
    EXPECT_EQ(r.X, 20);
}

TEST(CalculatorScreen, HelpTopicShownThenTheCalculator) {
    InTempDir dir;
    const fs::path built = fs::path(DPLANE_BINARY_DIR) / "app" / "dplane.hlp";
    ASSERT_TRUE(fs::exists(built));
    fs::copy_file(built, dir.path() / "dplane.hlp");
    State s = fresh();
    std::string topic;
    ASSERT_TRUE(read_help_record(CALC_HELP_TOPIC, topic));
    const ScreenRun r = calc_run(s, R"("7" Esc Space "q")");
    ASSERT_EQ(r.shots.size(), 4u);
    EXPECT_EQ(at(r.shots[2], 2, 1, 80), cp866_to_utf8(topic.substr(80, 80)));
    EXPECT_EQ(at(r.shots[3], 7, 12, 14), " 7.           ");
    EXPECT_FALSE(r.shots[3].cursor_on);
}

// F2 in both coefficient editors: the result takes the cell; 0 keeps it.
TEST(CalculatorScreen, CoefficientEditorsTakeTheResultUnlessZero) {
    InTempDir dir;
    struct EditorCase {
        const char* keys;
        Real cell;
    } cases[] = {
        {R"(F2 "2+3=" "q")", 5},
        {R"("7" F2 "2" F5 "q")", -2},
        {R"("7" F2 "2+3=" C "q")", 7},
        {R"("7" F2 "9" "q")", 7},
    };
    for (const EditorCase& c : cases) {
        SCOPED_TRACE(c.keys);
        // The modelling editor on W = 1/(s + 1), from the title screen: b0.
        State s = fresh();
        s.BNDTAB.n = 1;
        s.BNDTAB.m = 0;
        const PlainSystem w = PlainSystem::from_title(s.BNDTAB.n, s.BNDTAB.m);
        w.den(s.KTCOEF)(0) = w.den(s.KTCOEF)(1) = w.num(s.KTCOEF)(0) = 1;
        {
            testing_ui::ScriptDriver drv(
                testing_ui::script_keys(std::string(c.keys) + " Enter Esc"));
            platform::Display d(drv);
            EXPECT_NO_THROW(MODEL(d, s, w));
        }
        EXPECT_EQ(w.num(s.KTCOEF)(0), c.cell);
        // The D-partition editor, m = n = 1: the cell B1, then the keys run out.
        State t = fresh();
        t.BNDTAB.n = 1;
        t.BNDTAB.m = 1;
        testing_ui::ScriptDriver drv(testing_ui::script_keys(c.keys));
        platform::Display d(drv);
        EXPECT_THROW(EDITSEQ(d, t), ProgramEnd);
        EXPECT_EQ(t.KTCOEF.B(1), c.cell);
    }
}

}  // namespace
