// Entry of W(s): the orders screen in both forms, the coefficient editors
// with their rules and the order-reduction question, load and save of the
// input data, and the loop of the D-partition road.
#include <array>
#include <string>
#include <string_view>

#include "dpart/boundary.hpp"
#include "dpart/flow.hpp"
#include "dpart/ktfile.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/ktform.hpp"
#include "model/outfile.hpp"
#include "ui/calc.hpp"
#include "ui/filedlg.hpp"
#include "ui/kit.hpp"
#include "ui/numkey.hpp"
#include "ui/save.hpp"

namespace dplane {
namespace {

using platform::Display;
namespace key = platform::key;

// Both halves of the key must match: F1 and the arrows are told by their scan code with asc::NONE,
// so a key that shares the scan code but yields a character does not pass for them.
bool is(int32_t scan, int32_t ascii, int32_t want_scan, int32_t want_ascii) {
    return scan == want_scan && ascii == want_ascii;
}

bool is_lr(int32_t scan, int32_t ascii) {
    return ascii == asc::NONE && (scan == key::LEFT || scan == key::RIGHT);
}

// A five-line error box of the screens in the error colours.
void error_box(Display& d, const State& s, int row, int col,
               const std::array<const char*, 5>& lines) {
    // The cursor is still hidden on return. orders_error and DPSTART wait for a key after the box
    // and then show it again; a new caller has to do the same.
    d.show_cursor(false);
    ui::screen_colours(d, s.COLORS, scol::TERROR_BG, scol::TERROR_TEXT);
    for (int i = 0; i < 5; ++i) ui::write_at(d, row + i, col, lines[i]);
}

// ---------------------------------------------------------------- orders

void orders_static_texts(Display& d, const State& s, bool dpart) {
    // Clears the whole screen but writes only rows 3 to 13. The hint, the two order fields and the
    // key lines below come from orders_prompt, which has to be called next.
    ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
    d.clear_screen();
    d.show_cursor(true);
    ui::screen_text(d, s.COLORS, scol::TABLE_HEAD);
    ui::write_at(d, 3, 28, "ВВОД ПЕРЕДАТОЧНОЙ ФУНКЦИИ");
    ui::screen_text(d, s.COLORS, scol::TABLE_TEXT);
    if (dpart) {
        ui::write_at(d, 5, 23, "Неизвестные параметры К и Т должны");
        ui::write_at(d, 6, 21, "линейно входить в передаточную функцию");
        ui::write_at(d, 7, 31, "разомкнутой системы");
    } else {
        ui::write_at(d, 5, 24, "Пpоизводится исследование основных");
        ui::write_at(d, 6, 21, "хаpактеpистик САУ по передаточной функции");
        ui::write_at(d, 7, 31, "разомкнутой системы");
    }
    ui::screen_text(d, s.COLORS, scol::TABLE_HEAD);
    if (dpart) {
        ui::write_at(d, 9, 41, "m");
        ui::write_at(d, 10, 21, "(Bo*K + Co*T + Ao)*s +...+(Bm*K + Cm*T + Am)");
        ui::write_at(d, 11, 15, "W(s)= ────────────────────────────────────────────");
        ui::write_at(d, 12, 41, "n");
        ui::write_at(d, 13, 21, "(Do*K + Eo*T + Fo)*s +...+(Dn*K + En*T + Fn)");
    } else {
        ui::write_at(d, 9, 23, "          m      m-1           ");
        ui::write_at(d, 10, 23, "      b0*S + b1*S   + ... + bm ");
        ui::write_at(d, 11, 23, "W(S)=────────────────────────── .");
        ui::write_at(d, 12, 23, "          n      n-1           ");
        ui::write_at(d, 13, 23, "      a0*S + a1*S   + ... + an ");
    }
}

// Rows 14..19 of the prompt, over whatever stood there.
void orders_hint(Display& d, const State& s) {
    ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
    for (int row = 14; row <= 19; ++row) ui::write_at(d, row, 21, fmt::X(44));
    ui::write_at(d, 16, 18, "Иcпользуя клавиши пеpемещения куpсоpа задайте ");
    ui::write_at(d, 17, 24, "поpядок числителя и знаменателя,");
    ui::write_at(d, 18, 24, "соблюдая условие  m<=n<=20  n<>0");
}

// Redraws what changes below the formula. The error box of orders_error covers rows 17 to 21, so
// this must run after it: the hint restores rows 17 to 19, the order line row 20 and the blanks
// row 21.
void orders_prompt(Display& d, const State& s) {
    orders_hint(d, s);
    ui::screen_text(d, s.COLORS, scol::TABLE_HEAD);
    ui::write_at(d, 20, 15, "m (Поp.числителя)=  0      n(Поp.знаменателя)=  0 ");
    ui::screen_text(d, s.COLORS, scol::TABLE_TEXT);
    ui::write_at(d, 21, 21, fmt::X(40));
    ui::write_at(d, 23, 16, "Для пеpехода к заданию коэффициентов нажмите ENTER");
    ui::write_at(d, 24, 29, "Для выхода нажмите  ESC");
    ui::write_at(d, 25, 24, "Для ввода W(s) из файла нажмите F1");
}

// The box of the first order rule broken, until a key.
void orders_error(Display& d, const State& s, Rule r) {
    // The last branch takes whatever is neither NZero nor MOverN, so call this only with a rule
    // that check_orders found broken; Rule::Ok would be shown as n > 20.
    const char* msg = r == Rule::NZero    ? "│    Ошибка - n= 0!     │"
                      : r == Rule::MOverN ? "│    Ошибка - m > n!    │"
                                          : "│    Ошибка - n > 20!   │";
    error_box(d, s, 17, 27,
              {"┌───────────────────────┐", "│   Будьте внимательны  │", msg,
               "│ Нажмите любую клавишу │", "└───────────────────────┘"});
    ui::next_key(d);
    d.show_cursor(true);
}

// The line of a broken coefficient rule at row 3, as the editors show it,
// until a key.
void coef_rule_error(Display& d, const State& s, Rule r) {
    // Returns with the cursor hidden and the message still on row 3. COEFED repairs both itself
    // when it stays on its screen; the other callers go on to a screen that clears everything and
    // shows the cursor.
    d.show_cursor(false);
    ui::screen_colours(d, s.COLORS, scol::TERROR_BG, scol::TERROR_TEXT);
    // Any rule but TopZero gets the line about K or T, so the order rules must not be passed here.
    if (r == Rule::TopZero)
        ui::write_at(d, 3, 3,
                     " Ошибка: все коэф. при старшей степени равны нулю! Нажмите любую "
                     "клавишу... ");
    else
        ui::write_at(d, 3, 7,
                     " Ошибка: все коэф. при K или T равны нулю! Нажмите любую клавишу... ");
    ui::next_key(d);
}

// Esc on the orders screen with coefficients neither saved nor loaded: the
// question over the hint, Y to end the program, N or Esc to stay.
bool end_confirmed(Display& d, const State& s) {
    const ui::MessageBox box{15, 17,
                             ui::box_lines(48, {"   Данные не сохранены! Выйти из программы?",
                                                "        Y - выйти, N или Esc - остаться"})};
    d.show_cursor(false);
    ui::screen_colours(d, s.COLORS, scol::TERROR_BG, scol::TERROR_TEXT);
    ui::draw_box(d, box);
    for (;;) {
        const KeyEvent k = ui::next_key(d);
        if (k.is(key::Y, 'Y') || k.is(key::Y, 'y')) return true;
        if (k.is(key::N, 'N') || k.is(key::N, 'n') || k.is(key::ESC, asc::ESC)) break;
    }
    // Only the answer to stay repairs the screen. The box starts at column 17, left of the columns
    // that orders_hint blanks, so it is first erased over its own size and the hint is then
    // written back.
    ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
    for (int row = box.row; row < box.row + box.height(); ++row)
        ui::write_at(d, row, box.col, fmt::X(box.width()));
    orders_hint(d, s);
    d.show_cursor(true);
    return false;
}

// An integer field of the orders screen: NUMKEY state and where it stands.
struct OrderField {
    ui::NumState f;
    ui::NumProps p;
    int col;
};

// Starts the field's text afresh from the stored value, so nothing of an earlier visit to the
// field is left in it. The text is three columns wide, the same width in which ORDSCR paints the
// field.
void start_int_field(OrderField& o, int value) {
    o.f.start(fmt::I(value, 3));
    o.p.MAXLEN = 2;
    o.p.REAL = 0;
    o.p.FONT = 'T';
    o.p.ROW = 20;
    o.p.COL = static_cast<int16_t>(o.col);
}

// Text that cannot be read as an integer counts as 0. For m that is a valid order; for n it is
// then refused by check_orders with the n = 0 message.
int32_t field_int(const OrderField& o) {
    int32_t v = 0;
    if (!ui::numkey_int(o.f, o.p, v)) v = 0;
    return v;
}

// The modelling mode on the plain form of the orders screen; the title
// screen comes next.
DpNext open_modelling(Display& d, State& s, ModeCalls& modes) {
    // The orders in BNDTAB and the coefficients in KTCOEF must be in place before this call.
    // ORDSCR stores the orders and zeroes the coefficients first, load_from_file stores what it
    // has read.
    modes.model(d, s, PlainSystem::from_title(s.BNDTAB.n, s.BNDTAB.m));
    return DpNext::Title;
}

// F1 on the orders screen: the file dialog for reading, then the file.
// Returns the next screen, or Orders to show the orders screen again.
DpNext load_from_file(Display& d, State& s, bool dpart, ModeCalls& modes) {
    d.set_background_colour(0);
    d.clear_screen();
    ui::menu_colours(d, s.DLGCOL, mcol::SCREEN_BG, mcol::PATTERN);
    ui::SHADE(d, 1, 25, 1, 79);
    ui::FILEDLG(d, s, s.MAIN.FNAME, ui::FileKind::Read);
    // A blank name after the dialog means that no file was chosen. Nothing has been changed yet,
    // and the orders screen starts again with both orders at 0.
    if (s.MAIN.FNAME.is_blank()) return DpNext::Orders;

    int n = s.BNDTAB.n, m = s.BNDTAB.m;
    // Reading goes into copies of the coefficients and the orders. The readers change n and m even
    // when they refuse a file for its orders, so passing them BNDTAB's own would spoil the current
    // system.
    KTCOEF_t got = s.KTCOEF;
    const PlainSystem typed = PlainSystem::from_title(n, m);  // its arrays only
    const ReadResult r = dpart ? read_ktfile(s.FILES.in, got, n, m)
                               : read_plain_file(s.FILES.in, typed.den(got), typed.num(got), n, m);
    // The file is closed and the name blanked before the result is looked at, so that each return
    // below, refusal or success, leaves them that way.
    s.FILES.in.close();
    s.MAIN.FNAME.blank();
    // Coefficients the editors would not accept give no boundary worth
    // showing: refused with the editors' own line, the data as before. The
    // plain form goes to its editor first, which has the say on it.
    const Rule broken = dpart && r == ReadResult::Ok ? check_all(got, n, m) : Rule::Ok;
    if (broken != Rule::Ok) {
        // The file dialog has wiped the orders screen, so it is drawn again here to stand behind
        // the message while it waits for a key.
        orders_static_texts(d, s, dpart);
        orders_prompt(d, s);
        coef_rule_error(d, s, broken);
        return DpNext::Orders;
    }
    if (r == ReadResult::BadOrders) {
        // Orders no entry would accept reach neither the editors nor the
        // computation: the orders screen names the rule they break.
        orders_static_texts(d, s, dpart);
        orders_prompt(d, s);
        // On BadOrders n and m hold the refused orders from the file, so checking them once more
        // yields the broken rule. A file with m = 5 and n = 3, for instance, gets the m > n
        // message.
        orders_error(d, s, check_orders(n, m));
        return DpNext::Orders;
    }
    if (r != ReadResult::Ok) {
        // A file of another layout: say so rather than read past its fields.
        ui::MessageBox box{17, 15,
                           ui::box_lines(52, {"  Файл не соответствует формату исходных данных!",
                                              "           Нажмите любую клавишу..."})};
        ui::show_message(d, s.DLGCOL, box, s.DLGCOL.c(mcol::TEXT), s.DLGCOL.c(mcol::BG));
        return DpNext::Orders;
    }
    // The first change to the program's data, after the last refusal. Coefficients and orders have
    // to be stored together, since the orders say which powers are in use, and before mark_kept,
    // which works on the state as loaded.
    s.KTCOEF = got;
    s.BNDTAB.n = n;
    s.BNDTAB.m = m;
    mark_kept(s, dpart ? CoefForm::KT : CoefForm::Plain);
    if (dpart) {
        // With 2 here, Esc in the numerator editor leads back to the input menu; with the 1 that
        // ORDSCR sets, it leads to the orders screen.
        s.MAIN.INSTATE = 2;
        set_static_flag(s.KTCOEF, s.OPTSET);
        return DpNext::InputMenu;
    }
    return open_modelling(d, s, modes);
}

}  // namespace

DpNext ORDSCR(Display& d, State& s, ModeCalls& modes) {
    const bool dpart = s.MODE == 0;
    s.MAIN.INSTATE = 1;
    orders_static_texts(d, s, dpart);
    for (;;) {
        orders_prompt(d, s);
        close_output(s);
        int32_t m = 0, n = 0;
        // Index 0 is m and index 1 is n, the same meaning that act has below; the third member is
        // the screen column of the field.
        std::array<OrderField, 2> fld{OrderField{{}, {}, 34}, OrderField{{}, {}, 62}};
        int act = 0;
        start_int_field(fld[0], m);
        start_int_field(fld[1], n);
        auto show_active = [&] {
            ui::screen_colours(d, s.COLORS, scol::TABLE_HI_BG, scol::TABLE_HI_TEXT);
            ui::write_at(d, 20, fld[act].col, fmt::I(act == 0 ? m : n, 3));
        };
        show_active();
        bool check = false;
        while (!check) {
            OrderField& f = fld[act];
            ui::numkey_place_cursor(d, f.f, f.p);
            auto [sc, as] = ui::next_key(d);
            if (is(sc, as, key::ESC, asc::ESC)) {
                // The question is asked only when there is something unkept. If the user stays,
                // the loop goes on with the same field and the text typed so far.
                if (!has_unkept(s) || end_confirmed(d, s)) ui::QUIT(d, 0);
                continue;
            }
            // Orders typed so far are dropped: they live only in local variables until they have
            // passed the check.
            if (is(sc, as, key::F1, asc::NONE)) return load_from_file(d, s, dpart, modes);
            ui::screen_colours(d, s.COLORS, scol::TABLE_HI_BG, scol::TABLE_HI_TEXT);
            ui::NUMKEY(d, s.COLORS, sc, as, f.f, f.p);
            if (is_lr(sc, as) || is(sc, as, key::ENTER, asc::ENTER)) {
                int32_t& v = act == 0 ? m : n;
                // A field is read only when it is left. Type 2 for m and press Right: m becomes 2
                // and n opens at 0; type 3 and press Enter: n becomes 3, and the check is made on
                // n = 3, m = 2.
                v = field_int(f);
                if (is(sc, as, key::ENTER, asc::ENTER)) {
                    check = true;
                    break;
                }
                ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
                // f still refers to the field being left, which is repainted in the plain colours
                // before act moves on to the other one.
                ui::write_at(d, 20, f.col, fmt::I(v, 3));
                act = 1 - act;
                start_int_field(fld[act], act == 0 ? m : n);
                show_active();
            }
        }
        // Here and in the other calls n comes before m. Both are plain integers, so the compiler
        // would not notice a swap.
        Rule r = check_orders(n, m);
        if (r != Rule::Ok) {
            orders_error(d, s, r);
            // A refused pair is not kept: the next pass redraws the prompt over the error box and
            // starts with both orders at 0.
            continue;
        }
        s.BNDTAB.n = n;
        s.BNDTAB.m = m;
        if (dpart) {
            KTCOEF_t& c = s.KTCOEF;
            // The six columns are cleared as whole arrays, not just up to the new orders, so no
            // coefficient of an earlier, larger system is left above them.
            for (auto* a : {&c.B, &c.C, &c.A, &c.D, &c.E, &c.F}) a->fill(0);
            s.CHPOLY = CHPOLY_t{};
            return DpNext::Editors;
        }
        const PlainSystem typed = PlainSystem::from_title(n, m);
        // One loop up to n serves both polynomials because m <= n holds here. With n = 3 and m =
        // 1, the numerator's powers 2 and 3 are cleared as well.
        for (int i = 0; i <= n; ++i) typed.den(s.KTCOEF)(i) = typed.num(s.KTCOEF)(i) = 0;
        return open_modelling(d, s, modes);
    }
}

namespace {

// ------------------------------------------------------ coefficient editor

// How one polynomial's editor was left: Enter with its top term set, or Esc.
enum class EditResult { Accepted, Escaped };

// One polynomial as the editor sees it. The references lead straight into KTCOEF, so edits take
// effect at once; r is a copy, so a new Poly is needed after the order changes. The columns are
// indexed by power, which makes X(r), Y(r) and Z(r) the top term.
struct Poly {
    Coefs& X;             // K column
    Coefs& Y;             // T column
    Coefs& Z;             // free column
    const char* letters;  // three letters, e.g. "BCA"
    int r;                // order
    const char* title;
    const char* cond;
};

// Screen columns where the numbers start, each four past the letter that term_row puts at 4, 33
// and 59. Change the two together.
constexpr int kValueCol[3] = {8, 37, 63};

std::string term_row(const Poly& p, int j) {
    std::string line(80, ' ');
    auto put = [&](int col, char letter, Real v) {
        std::string t(1, letter);
        // The label counts down from the top power: with r = 3, row j = 1 is labelled B1 and shows
        // X(2). "B1= " and "B10=" are both four characters long, so the numbers stay in line.
        t += j < 10 ? fmt::I(j, 1) + "= " : fmt::I(j, 2) + "=";
        t += fmt::G(v, 14, 8);
        line.replace(static_cast<std::size_t>(col - 1), t.size(), t);
    };
    put(4, p.letters[0], p.X(p.r - j));
    put(33, p.letters[1], p.Y(p.r - j));
    put(59, p.letters[2], p.Z(p.r - j));
    return line;
}

// c runs from 1 to 3. The result is a reference to the stored column, so assigning to one of its
// elements changes KTCOEF itself.
Coefs& column(const Poly& p, int c) {
    return c == 1 ? p.X : c == 2 ? p.Y : p.Z;
}

void draw_editor(Display& d, const State& s, const Poly& p) {
    ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
    d.clear_screen();
    d.show_cursor(true);
    ui::screen_text(d, s.COLORS, scol::TABLE_HEAD);
    // The padding is counted in characters, not bytes: a Cyrillic letter takes two bytes in UTF-8,
    // and the byte length would leave the line short of 80 columns.
    ui::write_at(d, 1, 1, fmt::A(p.title, -1) + fmt::X(80 - utf8_length(p.title)));
    ui::write_at(d, 2, 1, fmt::A(p.cond, -1) + fmt::X(80 - utf8_length(p.cond)));
    ui::write_at(d, 3, 12, "*K                           *T");
    ui::screen_text(d, s.COLORS, scol::TABLE_TEXT);
    // Terms fill rows 4 to r + 4. At the highest order, 20, the last one stands on row 24, just
    // above the key line.
    for (int j = 0; j <= p.r; ++j) ui::write_at(d, j + 4, 1, term_row(p, j));
    ui::screen_text(d, s.COLORS, scol::TABLE_HEAD);
    ui::write_at(d, 25, 4,
                 "Для ввода коэффициентов нажмите ENTER, для выхода - ESC, калькулятор - F2");
}

void start_cell(ui::NumState& f, ui::NumProps& fp, const Poly& p, int c, int j) {
    // j is 1-based here, unlike in term_row. With r = 3, j = 1 is power 3 on row 4 and j = 4 is
    // power 0 on row 7.
    f.start(fmt::G(column(p, c)(p.r - (j - 1)), 14, 8));
    fp.MAXLEN = 8;
    fp.REAL = 1;
    fp.FONT = 'T';
    fp.ROW = static_cast<int16_t>(j + 3);
    fp.COL = static_cast<int16_t>(kValueCol[c - 1]);
}

// The cell's text read back into its element, as G14.8 reads it.
Real cell_value(const ui::NumState& f) {
    Real v = 0;
    if (!ui::numkey_real(f, v)) v = 0;
    return v;
}

// One polynomial's editor.
EditResult COEFED(Display& d, State& s, const Poly& p) {
    // The outer loop opens the cell at column c and row j; the inner one feeds it keys until it is
    // left by an arrow, Enter, F2 or Esc.
    int c = 1, j = 1;
    ui::NumState f;
    ui::NumProps fp;
    auto show_cell = [&](int bg, int fg) {
        ui::screen_colours(d, s.COLORS, bg, fg);
        ui::write_at(d, j + 3, kValueCol[c - 1], fmt::G(column(p, c)(p.r - (j - 1)), 14, 8));
    };
    draw_editor(d, s, p);
    for (;;) {
        show_cell(scol::TABLE_HI_BG, scol::TABLE_HI_TEXT);
        start_cell(f, fp, p, c, j);
        for (;;) {
            ui::numkey_place_cursor(d, f, fp);
            auto [sc, as] = ui::next_key(d);
            // Esc drops only the text of the current cell. Cells left earlier are already in
            // KTCOEF and keep their new values.
            if (is(sc, as, key::ESC, asc::ESC)) return EditResult::Escaped;
            if (is(sc, as, key::F2, asc::NONE)) {
                // The calculator starts from the text typed so far, and its result goes straight
                // into the element, where start_cell picks it up when the cell is opened again.
                column(p, c)(p.r - (j - 1)) = ui::calc_cell(d, s, cell_value(f));
                draw_editor(d, s, p);
                break;  // the same cell, started afresh
            }
            ui::screen_colours(d, s.COLORS, scol::TABLE_HI_BG, scol::TABLE_HI_TEXT);
            ui::NUMKEY(d, s.COLORS, sc, as, f, fp);
            const bool nav = as == asc::NONE && (sc == key::LEFT || sc == key::RIGHT ||
                                                 sc == key::UP || sc == key::DOWN);
            const bool enter = is(sc, as, key::ENTER, asc::ENTER);
            if (!nav && !enter) continue;
            // An exponent sign just typed waits for its digits.
            if (f.sign_pending()) continue;
            // The value is stored and the cell repainted in plain colours before c and j move,
            // because show_cell and the element access both go by the current position.
            column(p, c)(p.r - (j - 1)) = cell_value(f);
            show_cell(scol::TABLE_BG, scol::TABLE_TEXT);
            // Movement wraps at the edges: Left from the K column goes to the free column, and
            // with r = 2 Down from row 3 goes to row 1. An arrow never leaves the editor.
            if (as == asc::NONE && sc == key::LEFT) c = c == 1 ? 3 : c - 1;
            if (as == asc::NONE && sc == key::RIGHT) c = c == 3 ? 1 : c + 1;
            if (as == asc::NONE && sc == key::UP) j = j == 1 ? p.r + 1 : j - 1;
            if (as == asc::NONE && sc == key::DOWN) j = j == p.r + 1 ? 1 : j + 1;
            if (enter) {
                // Enter in any cell closes the whole polynomial, provided that at least one of its
                // three top coefficients is nonzero; otherwise its real order would be lower than
                // r.
                if (p.X(p.r) != 0 || p.Y(p.r) != 0 || p.Z(p.r) != 0) return EditResult::Accepted;
                coef_rule_error(d, s, Rule::TopZero);
                ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
                // The message lies over the column headings, so row 3 is blanked and they are
                // written again. The rest of the screen was not touched.
                ui::write_at(d, 3, 3, fmt::X(77));
                ui::screen_text(d, s.COLORS, scol::TABLE_HEAD);
                ui::write_at(d, 3, 12, "*K                           *T");
                d.show_cursor(true);
                show_cell(scol::TABLE_BG, scol::TABLE_TEXT);
                // Continues at the free coefficient of the top power, one of the three cells where
                // a nonzero value satisfies the rule.
                c = 3;
                j = 1;
            }
            break;
        }
    }
}

// The question whether to divide out the common factor s. True for " Да ".
bool ask_reduction(Display& d, State& s) {
    const DLGCOL_t& m = s.DLGCOL;
    d.set_background_colour(m.c(mcol::SCREEN_BG));
    d.clear_screen();
    d.set_text_colour(m.c(mcol::PATTERN));
    ui::SHADE(d, 1, 25, 1, 79);
    d.show_cursor(false);
    d.set_background_colour(m.c(mcol::BG));
    d.set_text_colour(m.c(mcol::TEXT));
    static constexpr const char* kBox[7] = {
        "┌─────────────────────────────────────────────────────┐",
        "│                     ВНИМАНИЕ!!!                     │",
        "│ Свободные члены числителя и знаменателя равны нулю! │",
        "│   Порядок системы может быть уменьшен на единицу.   │",
        "│                 Понижать порядок?                   │",
        "│                Да              Нет                  │",
        "└─────────────────────────────────────────────────────┘"};
    for (int i = 0; i < 7; ++i) ui::write_at(d, 7 + i, 13, kBox[i]);
    d.set_background_colour(m.c(mcol::SHADOW_BG));
    d.set_text_colour(m.c(mcol::PATTERN));
    // The shadow of the box, which fills rows 7 to 13 and columns 13 to 67: a strip in column 68
    // from row 8 down, then row 14 from column 14 for 55 columns.
    ui::SHADE(d, 8, 13, 68, 1);
    ui::SHADE(d, 14, 14, 14, 55);
    bool yes = true;
    for (;;) {
        d.set_background_colour(m.c(yes ? mcol::HI_BG : mcol::BG));
        d.set_text_colour(m.c(yes ? mcol::HI_TEXT : mcol::TEXT));
        ui::write_at(d, 12, 29, " Да ");
        d.set_background_colour(m.c(yes ? mcol::BG : mcol::HI_BG));
        d.set_text_colour(m.c(yes ? mcol::TEXT : mcol::HI_TEXT));
        ui::write_at(d, 12, 45, " Нет ");
        auto [sc, as] = ui::next_key(d);
        // With only two answers either arrow just switches to the other one. Enter alone ends the
        // question; Esc does nothing here.
        if (is_lr(sc, as)) yes = !yes;
        if (is(sc, as, key::ENTER, asc::ENTER)) return yes;
    }
}

}  // namespace

DpNext EDITSEQ(Display& d, State& s) {
    KTCOEF_t& c = s.KTCOEF;
    for (;;) {
        // References, so that reduce_order changes the orders in BNDTAB itself and the next pass
        // builds its editors with the lowered ones.
        int& n = s.BNDTAB.n;
        int& m = s.BNDTAB.m;
        if (COEFED(d, s,
                   Poly{c.B, c.C, c.A, "BCA", m, "                                 Ввод числителя",
                        "                  Обязательное условие: B0<>0 или С0<>0 или A0<>0"}) ==
            EditResult::Escaped)
            return s.MAIN.INSTATE == 1 ? DpNext::Orders : DpNext::InputMenu;
        // Esc in the denominator goes one step back, to the numerator editor, rather than out of
        // the sequence; what has been entered stays.
        if (COEFED(d, s,
                   Poly{c.D, c.E, c.F, "DEF", n, "                                Ввод знаменателя",
                        "                  Обязательное условие: D0<>0 или E0<>0 или F0<>0"}) ==
            EditResult::Escaped)
            continue;
        // Checked only after both editors were accepted, since the rule looks at the numerator and
        // the denominator together. After the message the sequence starts again from the
        // numerator.
        if (const Rule r = check_k_and_t(c, n, m); r != Rule::Ok) {
            coef_rule_error(d, s, r);
            continue;
        }
        if (free_terms_zero(c)) {
            // For example (2s^2 + 3s)/(s^3 + 4s) becomes (2s + 3)/(s^2 + 4), with m going from 2
            // to 1 and n from 3 to 2. Either answer leads back to the numerator editor, so the
            // input menu is reached only once some free term is nonzero. m is at least 1 here, as
            // a numerator of order 0 with no free term fails the top-term rule.
            if (ask_reduction(d, s)) reduce_order(c, n, m);
            continue;
        }
        s.MAIN.INSTATE = 2;
        set_static_flag(c, s.OPTSET);
        return DpNext::InputMenu;
    }
}

void KTSAVE(Display& d, State& s) {
    // The data counts as kept only when the save reports Saved. After any other outcome it stays
    // unkept, and Esc on the orders screen still asks before ending the program.
    if (ui::save_records(d, s, s.DLGCOL, [&s] {
            return ktfile_records(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m);
        }) == SaveResult::Saved)
        mark_kept(s, CoefForm::KT);
}

bool DPSTART(Display& d, State& s) {
    ui::WORKBOX(d, s.DLGCOL);
    // Any result other than BND_OK gives the same box, and after a key false tells the caller not
    // to open the results menu.
    if (compute_boundary(s) == BND_OK) return true;
    error_box(
        d, s, 17, 27,
        {"┌───────────────────────┐", "│   Пpи таких данных    │", "│ система не pаботает   │",
         "│ Нажмите любую клавишу │", "└───────────────────────┘"});
    ui::next_key(d);
    d.show_cursor(true);
    return false;
}

void run_dpartition(Display& d, State& s, DpNext next, ModeCalls& modes) {
    // If next is Title at the start, no screen is shown at all. The Title case in the switch is
    // never reached; it only completes the list of values.
    while (next != DpNext::Title) {
        switch (next) {
            case DpNext::Orders:
                next = ORDSCR(d, s, modes);
                break;
            case DpNext::Editors:
                next = EDITSEQ(d, s);
                break;
            case DpNext::InputMenu:
                next = INMENU(d, s);
                break;
            case DpNext::ResultsMenu:
                next = RESMENU(d, s, modes);
                break;
            case DpNext::Title:
                break;
        }
    }
}

}  // namespace dplane
