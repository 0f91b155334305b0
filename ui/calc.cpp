/*
 * Turns key presses into the state of a desk calculator and draws that state on a text screen.
 * CALC polls for a key and passes it to calc_key, which changes the Calculator without drawing;
 * its answer decides whether CALC repaints the three fields, redraws everything or leaves. The
 * number exists twice: the text being edited, from which operands are read, and the cells on the
 * screen, which may still show the old number. COUNT and EXPCNT of the edited text decide which
 * keys are accepted, so whatever puts a value on the display must set them too.
 */
#include "ui/calc.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "model/colours.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"
#include "ui/helpview.hpp"
#include "ui/kit.hpp"

namespace dplane::ui {

namespace {

using calc::Fault;
using calc::Fn;
using calc::Op;

// The calculator has its own fixed colours, whatever the colour scheme.
constexpr int SCREEN_BG = 0, SCREEN_TEXT = 10;
constexpr int FIELD_BG = 7, FIELD_TEXT = 0;

// Where the three fields sit.
constexpr int IND_ROW = 4, IND_COL = 16;
// The columns follow from the frame that draw paints from column 10: two bars, three label
// characters and a bar take 10 to 15, so the indicator has 16 to 25, and the same count puts this
// field at 32. Moving the frame means moving these.
constexpr int OP_ROW = 4, OP_COL = 32;
constexpr int DISP_ROW = 7, DISP_COL = 12;

constexpr int MANTISSA_DIGITS = 8;
// COUNT after a result, π or a register is shown: no more mantissa digits.
constexpr int32_t COUNT_RESULT = 9, COUNT_CONSTANT = 10;
// EXPCNT once no exponent can be begun or continued: after three typed
// exponent digits, and on a value that was not typed (a result, π, a
// register), whose digits the field's rules would otherwise overwrite.
constexpr int32_t EXPCNT_CLOSED = 4;
// ALT and ERR are only tested for being non-zero, while MEMOP is also compared with MEM_STORE to
// tell storing from recalling.
constexpr int32_t ALT_SET = 3;
constexpr int32_t MEM_STORE = 1, MEM_RECALL = 2;
constexpr int32_t ERR_SHOWN = 2;

const NumProps& display_props() {
    static const NumProps p{MANTISSA_DIGITS, 1, 'T', DISP_ROW, DISP_COL, 1};
    return p;
}

// A letter key, which answers in either case.
bool letter(int32_t scan, int32_t ascii, int32_t want_scan, char upper) {
    return scan == want_scan && (ascii == upper || ascii == upper - 'A' + 'a');
}

bool fkey(int32_t scan, int32_t ascii, int32_t want) {
    return scan == want && ascii == asc::NONE;
}

// Padding or cutting comes after the conversion, when one byte is one cell. " Ошибка X>1.E7" is 20
// bytes in UTF-8 but exactly 14 cells.
std::string cells(std::string_view utf8, std::size_t n) {
    std::string t = utf8_to_cp866(utf8);
    t.resize(n, ' ');
    return t;
}

// ---------------------------------------------------------------- the state

bool number_present(const Calculator& c) {
    // The marks for results and constants, 9 and 10, pass as well, so a computed value can be the
    // next operand.
    return c.field.COUNT >= 2;
}

// No exponent begun, or one with a digit after its sign.
bool exponent_complete(const Calculator& c) {
    return c.field.EXPCNT == 0 || (c.field.EXPCNT >= 2 && !c.field.sign_pending());
}

// Asked before operators, function keys and A; "=" checks the exponent alone.
bool ready(const Calculator& c) {
    return number_present(c) && exponent_complete(c);
}

// Operands come from the text, not from X, so a chained calculation goes on with the digits the
// display holds. Text that cannot be read counts as 0.
double display_value(const Calculator& c) {
    double v = 0;
    if (!numkey_real(c.field, v)) v = 0;
    return v;
}

// The display text being edited, without touching its counters.
void set_text(Calculator& c, std::string_view t) {
    // Blanking first keeps the tail of a longer old number from surviving behind a shorter one;
    // text beyond the buffer is cut.
    c.field.BUF.fill(' ');
    std::copy_n(t.begin(), std::min(t.size(), c.field.BUF.size()), c.field.BUF.begin());
}

// The display holds a value that was not typed: no more digits, no exponent.
void close_entry(Calculator& c, int32_t count) {
    c.field.COUNT = count;
    c.field.EXPCNT = EXPCNT_CLOSED;
}

// A value on the display and in its text.
void show_value(Calculator& c, double v) {
    // Both copies are set, so the next key works on the number that is seen.
    set_text(c, fmt::G(v, NUMLEN, 8));
    c.shown.assign(c.field.text());
}

std::string_view message(Fault f) {
    switch (f) {
        case Fault::None:
            return "";
        case Fault::XAbove1E7:
            return " Ошибка X>1.E7";
        case Fault::XAbove88_7:
            return " Ошибка X>88.7";
        case Fault::XZero:
            return " Ошибка X=0.";
        case Fault::XNotPositive:
            return " Ошибка X<=0";
        case Fault::XAbove1:
            return " Ошибка X>1   ";
        case Fault::XBelowMinus1:
            return " Ошибка X<-1  ";
        case Fault::XAbove38:
            return " Ошибка X>38";
        case Fault::DivisionByZero:
            return " Деление на 0";
        case Fault::BaseNotPositive:
            return " Ошибка x<=0";
        case Fault::PowerNegative:
            return " Ошибка y<0";
        case Fault::Overflow:
            return " Переполнение";
    }
    return " Переполнение";
}

// The edited text and its counters stay as they were. With ERR set, calc_key refuses everything
// but C, help and the two ways out.
void show_error(Calculator& c, Fault f) {
    c.shown = cells(message(f), NUMLEN);
    c.ERR = ERR_SHOWN;
}

void set_op_field(Calculator& c, std::string_view utf8) {
    c.op_field = cells(utf8, 3);
}

// Ready for a new number: the screen keeps the old one until a digit comes.
void entry_reset(Calculator& c) {
    // Q straight after an operator or a cleared number therefore hands back 0, which calc_cell
    // takes as no result.
    c.X = 0;
    c.ALT = 0;
    c.ERR = 0;
    c.field.start({});
}

// The pending operation on M and X; false when it was refused.
bool CALCOUT(Calculator& c) {
    // M is the left operand and X the right one. A refusal leaves X as it was and puts the message
    // on the display.
    const calc::Result r = calc::operate(c.OP, c.M, c.X);
    if (r.ok()) {
        c.X = r.x;
        show_value(c, c.X);
    } else {
        show_error(c, r.fault);
    }
    set_op_field(c, "   ");
    // The operation is dropped even when refused, so the C that clears the error starts afresh
    // instead of meeting it again.
    c.OP = Op::None;
    return r.ok();
}

// M and OP are left alone, so a function can act on the second operand: 2 * 4, F9, = takes 1/4
// first and gives 0.5.
void function_key(Calculator& c, Fn f) {
    c.X = display_value(c);
    const calc::Result r = calc::apply(f, c.X);
    if (!r.ok()) return show_error(c, r.fault);
    c.X = r.x;
    show_value(c, c.X);
    close_entry(c, COUNT_RESULT);
}

// C undoes one thing at a time: the key A, then an operator with no second number, then the number
// itself. The last case keeps a pending operation, so 5 + 3 C 4 = gives 9.
void clear_key(Calculator& c) {
    if (c.ALT != 0) {
        c.ALT = 0;
        set_op_field(c, "   ");
    } else if (c.OP != Op::None && !number_present(c)) {
        // The pending operation is dropped and M is the number again; it is
        // what the screen shows already.
        c.OP = Op::None;
        // The operator key blanked the edited text, so it is rebuilt from M; the closed entry then
        // counts as a number, and 5 + C * 3 = gives 15.
        set_text(c, fmt::G(c.M, NUMLEN, 8));
        close_entry(c, COUNT_CONSTANT);
        set_op_field(c, "   ");
    } else {
        c.shown = cells(" 0.", NUMLEN);
        entry_reset(c);
    }
}

struct OperatorKey {
    int32_t scan, ascii;  // scan 0: any key with that character
    Op op;
    std::string_view label;
};
constexpr std::array<OperatorKey, 5> OPERATORS{{
    {0, '+', Op::Add, " + "},
    {0, '-', Op::Sub, " - "},
    {0, '*', Op::Mul, " * "},
    {0, '/', Op::Div, " / "},
    {key::F6, asc::NONE, Op::Pow, "x^y"},
}};

// The result points into the constant table and stays valid; nullptr means the key is no operator.
const OperatorKey* operator_key(int32_t scan, int32_t ascii) {
    for (const OperatorKey& k : OPERATORS)
        if (k.ascii == ascii && (k.scan == 0 || k.scan == scan)) return &k;
    return nullptr;
}

struct FunctionKey {
    int32_t scan;
    Fn fn;
};
// F6 is missing because it is an operator, F7 and F8 because they work the registers.
constexpr std::array<FunctionKey, 7> FUNCTIONS{{
    {key::F1, Fn::Sin},
    {key::F2, Fn::Cos},
    {key::F3, Fn::Tan},
    {key::F4, Fn::Exp},
    {key::F5, Fn::Neg},
    {key::F9, Fn::Recip},
    {key::F10, Fn::Lg},
}};
// F5 and F9 have no second function: after A they are ignored and A stays pending.
constexpr std::array<FunctionKey, 5> SECOND_FUNCTIONS{{
    {key::F1, Fn::Asin},
    {key::F2, Fn::Acos},
    {key::F3, Fn::Atan},
    {key::F4, Fn::Ln},
    {key::F10, Fn::Pow10},
}};

template <std::size_t N>
const FunctionKey* function_key_of(const std::array<FunctionKey, N>& keys, int32_t scan,
                                   int32_t ascii) {
    for (const FunctionKey& k : keys)
        if (fkey(scan, ascii, k.scan)) return &k;
    return nullptr;
}

// The register a main-row digit key names, or -1.
int register_of(int32_t scan, int32_t ascii) {
    // Relies on the scan codes running from 1 to 9 with 0 last. The character must agree too, so
    // the 3 key gives register 3 only when it also yields '3', not with Shift.
    if (scan < key::DIGIT_1 || scan > key::DIGIT_0) return -1;
    const int d = scan == key::DIGIT_0 ? 0 : scan - key::DIGIT_1 + 1;
    return ascii == '0' + d ? d : -1;
}

// Keys the display takes as a numeric field: digits, the point, the
// exponent letter, and "-" only right after it ("-" is otherwise the
// operator, and the sign is F5's).
bool field_key(const Calculator& c, int32_t scan, int32_t ascii) {
    return (ascii >= '0' && ascii <= '9') || ascii == '.' ||
           (scan == key::E && (ascii == 'E' || ascii == 'e')) ||
           (ascii == '-' && c.field.EXPCNT == 1);
}

}  // namespace

// The order of the tests is part of the rules: leaving and help work in every state, then a
// pending A, then an error, and only then ordinary keys.
CalcKey calc_key(Calculator& c, CALCMEM_t& mem, int32_t SCAN, int32_t ASCII) {
    if (is_alt_x(SCAN, ASCII)) return CalcKey::EndProgram;
    if (letter(SCAN, ASCII, key::Q, 'Q')) return CalcKey::Leave;
    if (SCAN == key::ESC && ASCII == asc::ESC) return CalcKey::Help;
    const bool clear = letter(SCAN, ASCII, key::C, 'C');

    if (c.ALT != 0) {
        if (clear) {
            clear_key(c);
            return CalcKey::Taken;
        }
        const FunctionKey* k = function_key_of(SECOND_FUNCTIONS, SCAN, ASCII);
        if (k == nullptr || !ready(c)) return CalcKey::Ignored;
        // The key A is spent whatever the check says.
        c.ALT = 0;
        set_op_field(c, "   ");
        function_key(c, k->fn);
        return CalcKey::Taken;
    }
    if (c.ERR != 0) {
        if (!clear) return CalcKey::Ignored;
        clear_key(c);
        return CalcKey::Taken;
    }

    // This stands before the operator test so that the "-" in 2E-3 reaches the exponent instead of
    // subtracting. With a store or recall pending, a digit names a register and must pass by.
    if (c.MEMOP == 0 && field_key(c, SCAN, ASCII)) {
        // After 2 + 3 = a further digit is ignored; an operator or C has to come first.
        if (c.field.EXPCNT >= EXPCNT_CLOSED) return CalcKey::Ignored;
        if (!numkey_rules(c.field, display_props(), SCAN, ASCII)) return CalcKey::Ignored;
        // The first digit after an operator replaces the old number on the screen here.
        c.shown.assign(c.field.text());
        return CalcKey::Taken;
    }
    if (const OperatorKey* k = operator_key(SCAN, ASCII)) {
        if (!ready(c)) return CalcKey::Ignored;
        // A pending operation is worked out before the new one is taken, hence no precedence: 2 +
        // 3 * 4 = gives 20.
        c.X = display_value(c);
        // A refused operation stays on the display until C.
        if (c.OP != Op::None && !CALCOUT(c)) return CalcKey::Taken;
        // M must take X before entry_reset sets X to 0, and the new label and OP must follow
        // CALCOUT, which clears both.
        c.M = c.X;
        set_op_field(c, k->label);
        c.OP = k->op;
        entry_reset(c);
        return CalcKey::Taken;
    }
    if (ASCII == '=') {
        // With nothing pending "=" does nothing, so pressing it twice does not repeat the
        // operation.
        if (c.OP == Op::None || !exponent_complete(c)) return CalcKey::Ignored;
        c.X = display_value(c);
        CALCOUT(c);
        close_entry(c, COUNT_RESULT);
        return CalcKey::Taken;
    }
    if (const FunctionKey* k = function_key_of(FUNCTIONS, SCAN, ASCII)) {
        if (!ready(c)) return CalcKey::Ignored;
        function_key(c, k->fn);
        return CalcKey::Taken;
    }
    if (letter(SCAN, ASCII, key::A, 'A')) {
        if (!ready(c)) return CalcKey::Ignored;
        c.ALT = ALT_SET;
        // This covers the label of a pending operation, but OP still holds it and the next "="
        // carries it out.
        set_op_field(c, " A ");
        return CalcKey::Taken;
    }
    if (clear) {
        clear_key(c);
        return CalcKey::Taken;
    }
    if (letter(SCAN, ASCII, key::P, 'P')) {
        // π is taken only into an empty field, never over a number already entered.
        if (c.field.COUNT != 1) return CalcKey::Ignored;
        set_text(c, " 3.1415926");
        c.shown.assign(c.field.text());
        close_entry(c, COUNT_CONSTANT);
        return CalcKey::Taken;
    }
    if (fkey(SCAN, ASCII, key::F7)) {
        if (!number_present(c) || c.MEMOP != 0) return CalcKey::Ignored;
        c.MEMOP = MEM_STORE;
        set_op_field(c, "x>П");
        // A typed exponent may still take its digits; without one the
        // number is spent like a result.
        if (c.field.EXPCNT == 0)
            close_entry(c, COUNT_RESULT);
        else
            c.field.COUNT = COUNT_RESULT;
        return CalcKey::Taken;
    }
    if (fkey(SCAN, ASCII, key::F8)) {
        // A recall needs an empty field, as at the start or after an operator; raising COUNT then
        // lets the register digit through below.
        if (c.field.COUNT != 1 || c.MEMOP != 0) return CalcKey::Ignored;
        c.MEMOP = MEM_RECALL;
        set_op_field(c, "x<П");
        c.field.COUNT = COUNT_RESULT;
        return CalcKey::Taken;
    }
    const int r = register_of(SCAN, ASCII);
    if (r >= 0 && c.MEMOP != 0 && c.field.COUNT >= COUNT_RESULT) {
        const auto i = static_cast<std::size_t>(r);
        if (c.MEMOP == MEM_STORE) {
            mem.MEM(r) = display_value(c);
            // A register holding 0 shows a blank, so storing 0 takes its digit off the indicator.
            c.indicator[i] = mem.MEM(r) != 0 ? static_cast<char>('0' + r) : ' ';
        } else {
            show_value(c, mem.MEM(r));
            // The recalled number is closed like a result: it can be an operand, but no digits can
            // be added to it.
            close_entry(c, COUNT_RESULT);
        }
        set_op_field(c, "   ");
        c.MEMOP = 0;
        return CalcKey::Taken;
    }
    return CalcKey::Ignored;
}

namespace {

// ---------------------------------------------------------------- the screen

void put(platform::Display& d, int row, int col, std::string_view utf8) {
    write_at(d, row, col, utf8);
}

// Takes a string, not a char, because a box-drawing character is several bytes in UTF-8.
std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

void show_fields(platform::Display& d, const Calculator& c) {
    d.set_background_colour(FIELD_BG);
    d.set_text_colour(FIELD_TEXT);
    d.set_text_position(IND_ROW, IND_COL);
    d.output_cp866(c.indicator);
    d.set_text_position(OP_ROW, OP_COL);
    d.output_cp866(c.op_field);
    d.set_text_position(DISP_ROW, DISP_COL);
    d.output_cp866(c.shown);
}

// Four rows of keys: five small ones, a gap, two wide ones.
struct KeyRow {
    std::array<char, 5> small;
    std::string_view wide1, wide2;
};
// The wide labels must be six characters, hence the blank after "tg", or the right border shifts:
// 1 + 5 * 3 + 2 + 6 + 2 + 6 + 2 makes the 34 columns of the frame.
constexpr std::array<KeyRow, 4> KEY_ROWS{{
    {{'7', '8', '9', '/', 'A'}, "F2:cos", "F7:x>П"},
    {{'4', '5', '6', '*', 'P'}, "F3:tg ", "F8:x<П"},
    {{'1', '2', '3', '+', 'E'}, "F4:exp", "F9:1/x"},
    {{'0', '.', '=', '-', 'C'}, "F5:/-/", "F10:lg"},
}};

// An empty entry is drawn as a dividing line. The 18 entries fill rows 3 to 20, between the
// borders on rows 2 and 21.
constexpr std::array<std::string_view, 18> PANEL{
    "│A+F1: arcsin│",
    "",
    "│A+F2: arccos│",
    "",
    "│A+F3: arctg │",
    "",
    "│A+F4: ln    │",
    "",
    "│A+F10: 10^x │",
    "",
    "│E - введение│",
    "│    порядка │",
    "",
    "│P=3.1415926 │",
    "",
    "│C - Сбpoc   │",
    "",
    "│Q - Выход   │",
};

constexpr int PAD_COL = 10, PANEL_COL = 64;

void draw(platform::Display& d, const Calculator& c) {
    d.show_cursor(false);
    d.set_background_colour(SCREEN_BG);
    d.set_text_colour(SCREEN_TEXT);
    d.clear_screen();
    const std::string dash = "─";
    put(d, 2, PAD_COL, "┌" + repeat(dash, 32) + "┐");
    put(d, 3, PAD_COL, "│┌───┬──────────┐┌───┬───┐  ┌─┐  │");
    put(d, 4, PAD_COL, "││ИП:│          ││Оп:│   │  │Q│  │");
    put(d, 5, PAD_COL, "│└───┴──────────┘└───┴───┘  └─┘  │");
    put(d, 6, PAD_COL, "│┌" + repeat(dash, 14) + "┐" + repeat("┌──────┐", 2) + "│");
    put(d, 7, PAD_COL, "││" + std::string(NUMLEN, ' ') + "││F1:sin││F6:x^y││");
    put(d, 8, PAD_COL, "│└" + repeat(dash, 14) + "┘" + repeat("└──────┘", 2) + "│");
    // Four key rows of three lines each fill rows 9 to 20, just above the bottom border on row 21.
    int row = 9;
    for (const KeyRow& k : KEY_ROWS) {
        std::string labels = "│";
        for (char ch : k.small) labels += std::string("│") + ch + "│";
        labels += " │" + std::string(k.wide1) + "││" + std::string(k.wide2) + "││";
        put(d, row, PAD_COL, "│" + repeat("┌─┐", 5) + " " + repeat("┌──────┐", 2) + "│");
        put(d, row + 1, PAD_COL, labels);
        put(d, row + 2, PAD_COL, "│" + repeat("└─┘", 5) + " " + repeat("└──────┘", 2) + "│");
        row += 3;
    }
    put(d, 21, PAD_COL, "└" + repeat(dash, 32) + "┘");

    put(d, 2, PANEL_COL, "┌" + repeat(dash, 12) + "┐");
    for (std::size_t i = 0; i < PANEL.size(); ++i) {
        const int r = 3 + static_cast<int>(i);
        put(d, r, PANEL_COL,
            PANEL[i].empty() ? "├" + repeat(dash, 12) + "┤" : std::string(PANEL[i]));
    }
    put(d, 21, PANEL_COL, "└" + repeat(dash, 12) + "┘");
    put(d, 23, 22, "Для вызова справки нажмите Esc (AP2)");
    // Comes last, since the frame lines above write blanks where the fields stand.
    show_fields(d, c);
}

}  // namespace

// Clears the whole screen and does not put the old picture back; on Q only the cursor's state is
// restored.
void CALC(platform::Display& d, State& s, double& X) {
    X = 0;
    // The state starts afresh on each call, while the registers live in s.CALCMEM and outlast it.
    Calculator c;
    const bool cursor = d.cursor_shown();
    draw(d, c);
    for (;;) {
        int32_t scan = 0, ascii = 0;
        do {
            // Both codes 0 mean no key yet. A function key has character 0 but a scan code, so it
            // ends the loop.
            KEYPOLL(d, scan, ascii);
        } while (scan == 0 && ascii == 0);
        switch (calc_key(c, s.CALCMEM, scan, ascii)) {
            case CalcKey::EndProgram:
                // There is no break: if QUIT returned, control would run on into Leave.
                QUIT(d, 0);
            case CalcKey::Leave:
                X = c.X;
                d.show_cursor(cursor);
                return;
            case CalcKey::Help:
                help_or_notice(
                    d, s.COLORS, s.DLGCOL, CALC_HELP_TOPIC,
                    {HelpNotice::Form::Lines, scol::TABLE_BG, scol::TABLE_TEXT, true, 0, 0});
                // The help has drawn over the calculator, so all of it is painted again; c is
                // untouched and a half-typed number survives.
                draw(d, c);
                break;
            case CalcKey::Taken:
                show_fields(d, c);
                break;
            case CalcKey::Ignored:
                break;
        }
    }
}

}  // namespace dplane::ui
