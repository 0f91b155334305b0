// The optimisation mode's screens. The estimate and the methods are
// opt_core's and minimise's; here are the form, the run screen and the
// progress rows with their keys.
#include "region/optmode.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "model/colours.hpp"
#include "model/format.hpp"
#include "model/ktform.hpp"
#include "region/minimise.hpp"
#include "region/opt_core.hpp"
#include "ui/helpview.hpp"
#include "ui/kit.hpp"
#include "ui/numkey.hpp"

namespace dplane {

namespace {

using platform::Display;
using platform::KeyEvent;

constexpr int HELP_TOPIC = 11;
// The box takes screen rows 3 to 22, one for each of the 20 entries of FORM_ROWS. The message row
// is the blank third row of the box, and the message begins just inside the left border.
constexpr int BOX_COL = 5, BOX_TOP = 3, BOX_BOTTOM = 22, BOX_W = 71;
constexpr int MSG_ROW = 5, MSG_COL = 6;
// Items 1 to 3 are the K and T pairs, 4 the integrand kind, 5 to 8 the single fields Ест, tп, N
// and eps, and 9 to 11 the methods. check_form returns item numbers in this order, so the two must
// change together.
constexpr int ITEMS = 11, KIND_ITEM = 4, FIRST_METHOD_ITEM = 9;

// Entry i goes to screen row BOX_TOP + i. The empty entries are rows 6 to 8 and 13 to 16, which
// draw() writes with the current values.
constexpr std::array<std::string_view, 20> FORM_ROWS{
    "┌─────────────────────────────────────────────────────────────────────┐",
    "│         Начальная точка (Ko,To) и ограничения на параметры:         │",
    "│                                                                     │",
    "",  // Ko, To
    "",  // Kmin, Tmin
    "",  // Kmax, Tmax
    "│                                                                     │",
    "│    Тип подынтегрального выражения в интегральной оценке качества:   │",
    "│             [x²(t)]dt             [x²(t) + (T*x'(t))²]dt            │",
    "│                                                                     │",
    "",  // Ест
    "",  // tп
    "",  // N
    "",  // eps
    "│                                                                     │",
    "│                          Метод минимизации:                         │",
    "│                     Покоординатного спуска                          │",
    "│                     Деформируемого многогранника                    │",
    "│                     Случайного поиска                               │",
    "└─────────────────────────────────────────────────────────────────────┘"};

constexpr std::string_view FORM_HINT =
    "  F1-Помощь, Space-выбор опции , Enter-начало оптимизации, Esc-выход   ";
constexpr std::string_view ERROR_HINT =
    "           Для отмены сообщения об ошибке нажмите любую клавишу                ";
constexpr std::string_view AFTER_ERROR_HINT =
    " Для выбора опции нажмите Space, для начала оптимизации Enter, для выхода  Esc ";
constexpr std::string_view RUN_HINT =
    "       Для приостановки оптимизации нажмите Enter, для выхода Esc            ";
// The same texts as in FORM_ROWS, written again to recolour an option. KIND_COL must match where
// they stand there: the border in column 5 and 13 blanks put the first one in column 19. The same
// holds for METHOD_TEXT and column 27 in place().
constexpr std::string_view KIND_TEXT[2] = {"[x²(t)]dt", "[x²(t) + (T*x'(t))²]dt"};
constexpr int KIND_COL[2] = {19, 41};
constexpr std::string_view METHOD_TEXT[3] = {"Покоординатного спуска",
                                             "Деформируемого многогранника", "Случайного поиска"};
constexpr std::string_view METHOD_TITLE[3] = {"  МЕТОД ПОКООРДИНАТНОГО СПУСКА",
                                              "МЕТОД ДЕФОРМИРУЕМОГО МНОГОГРАННИКА",
                                              "   МЕТОД СЛУЧАЙНОГО ПОИСКА"};
// The last "a" of "Оценкa" is a Latin letter, as the table has always had it.
constexpr std::array<std::string_view, 3> TABLE_HEAD{
    "┌──────┬────────────────┬────────────────┬───────────────┐",
    "│  N   │       K        │        T       │    Оценкa I   │",
    "├──────┼────────────────┼────────────────┼───────────────┤"};
constexpr std::string_view TABLE_BODY =
    "│      │                │                │               │";
constexpr std::string_view TABLE_FOOT =
    "└──────┴────────────────┴────────────────┴───────────────┘";
// Rows 6 to 21 give the 16 lines of the text window. Its columns start one right of the left
// border, at 13, and end at 68, which is the 56 cells of a progress row.
constexpr int TABLE_COL = 12, TABLE_TOP = 6, TABLE_BOTTOM = 21;

bool key_is(int32_t scan, int32_t ascii, int32_t s, int32_t a) {
    return scan == s && ascii == a;
}

// The text window of the table: each row fills one of its lines, and the
// seventeenth scrolls it.
void table_row(Display& d, const DLGCOL_t& dlg, std::string_view text) {
    ui::menu_colours(d, dlg, mcol::BG, mcol::TEXT);
    d.output_text(opt::table_row(text));
}

// One evaluation with its progress row and keys.
opt::Estimate evaluate(Display& d, State& s, const DLGCOL_t& dlg, double X1, double X2,
                       int32_t& STOP);

// The form and the run it starts. item_ and column_ say where the user is, and field_ holds the
// text being edited there. take() moves that text into its value and show_item() loads the text
// from the value again, so take() has to come before anything that shows an item, or the typing is
// lost. K and T are the caller's own variables and are edited in place.
class OptForm {
  public:
    OptForm(Display& d, State& s, Real& K, Real& T, const DLGCOL_t& dlg, OptPath& path)
        : d_(d), s_(s), K_(K), T_(T), dlg_(dlg), path_(path) {}

    void run() {
        eps_ = opt::EPS_START;
        // The form shows the permitted static error, while the state keeps its complement: EST1 =
        // 0.95 is shown as 0.05. With STFLAG 0 the form starts from 0.05.
        est_ = s_.OPTSET.STFLAG == 0 ? 0.05f : 1 - s_.OPTSET.EST1;
        if (s_.OPTSET.KIND != 2) s_.OPTSET.KIND = 1;
        if (s_.OPTFORM.METHOD < OPT_CDESC || s_.OPTFORM.METHOD > OPT_RSEARCH)
            s_.OPTFORM.METHOD = OPT_POLYHED;
        item_ = 1;
        column_ = 1;
        draw();
        for (;;) {
            if (field_item()) {
                place_field_cursor();
                d_.show_cursor(true);
            } else {
                d_.show_cursor(false);
            }
            int32_t scan = 0, ascii = 0;
            ui::KEYWAIT(d_, scan, ascii);
            ui::quit_on_alt_x(d_, scan, ascii);
            if (key_is(scan, ascii, key::ESC, asc::ESC)) {
                // The result is ignored: text that cannot be read leaves the old value, and the
                // mode ends all the same.
                take();
                break;
            }
            if (key_is(scan, ascii, key::F1, asc::NONE)) {
                // The text is stored first because draw() fills the field from the value again.
                // While it cannot be stored, the help stays closed.
                if (!take()) continue;
                help();
                draw();
                continue;
            }
            const bool up = key_is(scan, ascii, key::UP, asc::NONE);
            const bool down = key_is(scan, ascii, key::DOWN, asc::NONE);
            const bool side = (scan == key::LEFT || scan == key::RIGHT) && ascii == asc::NONE;
            const bool enter = key_is(scan, ascii, key::ENTER, asc::ENTER);
            if (up || down || side || enter) {
                // Enter passes here too, so the checks in start() see what was just typed.
                if (!take()) continue;  // an exponent sign without digits
                if (up || down) {
                    const int next =
                        up ? (item_ == 1 ? ITEMS : item_ - 1) : (item_ == ITEMS ? 1 : item_ + 1);
                    go_to(next, column_);
                } else if (side) {
                    // Swaps 1 and 2. On items with a single place the column changes nothing on
                    // screen, but it is kept and decides which of a pair is reached next.
                    go_to(item_, 3 - column_);
                } else if (start()) {
                    break;
                }
                continue;
            }
            if (field_item()) {
                hi_colours();
                // Any key not handled above goes to the number editor while a field is current; on
                // the choice items only Space has an effect from here on.
                ui::NUMKEY(d_, s_.COLORS, scan, ascii, field_, props());
                continue;
            }
            if (key_is(scan, ascii, key::SPACE, ' ')) {
                // The kind is the column the cursor stands in, and the method follows from the
                // item: item 10 gives 10 - 9 + 1 = 2.
                if (item_ == KIND_ITEM)
                    s_.OPTSET.KIND = column_;
                else
                    s_.OPTFORM.METHOD = item_ - FIRST_METHOD_ITEM + 1;
                marks();
            }
        }
        d_.show_cursor(false);
    }

  private:
    void box_colours() { ui::menu_colours(d_, dlg_, mcol::BG, mcol::TEXT); }
    void hi_colours() { ui::menu_colours(d_, dlg_, mcol::HI_BG, mcol::HI_TEXT); }
    void hint_colours() { ui::menu_colours(d_, dlg_, mcol::HINT_BG, mcol::HINT_TEXT); }

    bool field_item() const { return item_ != KIND_ITEM && item_ < FIRST_METHOD_ITEM; }

    // The value a field item edits.
    Real* real_of_item() {
        // The null result stands for N, eps and the choice items. take() and value_text() deal
        // with items 7 and 8 before they dereference it, and are used for field items alone.
        KTWIN_t& w = s_.KTWIN;
        const bool t = column_ == 2;
        switch (item_) {
            case 1:
                return t ? &T_ : &K_;
            case 2:
                return t ? &w.Tmin : &w.Kmin;
            case 3:
                return t ? &w.Tmax : &w.Kmax;
            case 5:
                return &est_;
            case 6:
                return &s_.OPTSET.TP;
            default:
                return nullptr;
        }
    }

    struct Place {
        int row, col;
    };
    // The screen place of the current item's value or option text. Item 2 is in row 5 + 2 = 7,
    // item 7 in row 8 + 7 = 15 and item 9 in row 19. These rows and columns must agree with what
    // draw() writes.
    Place place() const {
        switch (item_) {
            case 1:
            case 2:
            case 3:
                return {5 + item_, column_ == 2 ? 53 : 21};
            case KIND_ITEM:
                return {11, KIND_COL[column_ - 1]};
            case 5:
            case 6:
            case 7:
            case 8:
                return {8 + item_, 58};
            default:
                return {item_ + 10, 27};
        }
    }

    ui::NumProps props() const {
        ui::NumProps p;
        const Place at = place();
        p.ROW = static_cast<int16_t>(at.row);
        p.COL = static_cast<int16_t>(at.col);
        if (item_ == 7) {
            p.REAL = 0;
            p.MAXLEN = 4;  // I5: the sign place and four digits
        }
        return p;
    }

    std::string value_text() {
        if (item_ == 7) return fmt::I(s_.OPTFORM.N, 5);
        if (item_ == 8) return fmt::G(eps_, 14, 8);
        return fmt::G(*real_of_item(), 14, 8);
    }

    // The field's text back into its value; false while it cannot be left.
    bool take() {
        if (!field_item()) return true;
        // Asked before the conversion, so the value stays as it was while the exponent is
        // incomplete.
        if (field_.sign_pending()) return false;
        if (item_ == 7) {
            int32_t v = 0;
            if (!ui::numkey_int(field_, props(), v)) return false;
            s_.OPTFORM.N = v;
        } else if (item_ == 8) {
            double v = 0;
            if (!ui::numkey_real(field_, v)) return false;
            eps_ = v;
        } else {
            Real v = 0;
            if (!ui::numkey_real(field_, v)) return false;
            *real_of_item() = v;
        }
        return true;
    }

    // The current item in the colours set.
    void show_item() {
        const Place at = place();
        if (field_item()) {
            // Loads the editor from the stored value, dropping whatever text it held.
            field_.start(value_text());
            ui::numkey_show(d_, s_.COLORS, field_, props());
        } else if (item_ == KIND_ITEM) {
            ui::write_at(d_, at.row, at.col, KIND_TEXT[column_ - 1]);
        } else {
            ui::write_at(d_, at.row, at.col, METHOD_TEXT[item_ - FIRST_METHOD_ITEM]);
        }
    }

    // The old item is shown once more in the box colours to remove its highlight, then the new one
    // is highlighted. For a field this also brings the old number back in its standard format. The
    // order matters: field_ must end up holding the new item's text.
    void go_to(int item, int column) {
        box_colours();
        show_item();
        item_ = item;
        column_ = column;
        hi_colours();
        show_item();
    }

    void place_field_cursor() {
        hi_colours();
        ui::numkey_place_cursor(d_, field_, props());
    }

    void marks() {
        // Writes a star or a blank before every option, so the old mark goes when the choice
        // changes.
        box_colours();
        for (int k = 1; k <= 2; ++k)
            ui::write_at(d_, 11, KIND_COL[k - 1] - 1, s_.OPTSET.KIND == k ? "*" : " ");
        for (int k = 1; k <= 3; ++k)
            ui::write_at(d_, 18 + k, 26, s_.OPTFORM.METHOD == k ? "*" : " ");
    }

    // One full line of the box. For the Ko row the border, 10 blanks and a label of 5 put the
    // first number in column 21; 14 digits' places, 11 blanks and a label of 7 put the second in
    // column 53. Both must match place(), and the total must stay 71.
    std::string value_row(std::string_view lead, std::string_view k_label, Real k,
                          std::string_view t_label, Real t) {
        return "│" + std::string(lead) + std::string(k_label) + fmt::G(k, 14, 8) +
               std::string(11, ' ') + std::string(t_label) + fmt::G(t, 14, 8) +
               std::string(8, ' ') + "│";
    }

    // Paints from back to front: the pattern, the box, the value rows over its empty ones, the
    // shadow and the marks. The highlighted item comes last, because show_item() also readies
    // field_ for the next key.
    void draw() {
        d_.show_cursor(false);
        hint_colours();
        d_.clear_screen();
        ui::write_at(d_, 1, 33, "РЕЖИМ ОПТИМИЗАЦИИ");
        ui::menu_colours(d_, dlg_, mcol::SCREEN_BG, mcol::PATTERN);
        ui::SHADE(d_, 2, 24, 1, 80);
        hint_colours();
        ui::write_at(d_, 25, 1, FORM_HINT);

        const KTWIN_t& w = s_.KTWIN;
        box_colours();
        for (int i = 0; i < static_cast<int>(FORM_ROWS.size()); ++i)
            ui::write_at(d_, BOX_TOP + i, BOX_COL, FORM_ROWS[static_cast<std::size_t>(i)]);
        ui::write_at(d_, 6, BOX_COL, value_row("          ", "Ko = ", K_, "  To = ", T_));
        ui::write_at(d_, 7, BOX_COL, value_row("        ", "Kmin = ", w.Kmin, "Tmin = ", w.Tmin));
        ui::write_at(d_, 8, BOX_COL, value_row("        ", "Kmax = ", w.Kmax, "Tmax = ", w.Tmax));
        const std::string lead = "│  ";
        ui::write_at(d_, 13, BOX_COL,
                     lead + " Допустимая величина статической ошибки:     Ест =" +
                         fmt::G(est_, 14, 8) + "   │");
        ui::write_at(d_, 14, BOX_COL,
                     lead + " Желаемое время переходного процесса:   tп = 3*T =" +
                         fmt::G(s_.OPTSET.TP, 14, 8) + "   │");
        ui::write_at(d_, 15, BOX_COL,
                     lead + " Максимальное число вычислений оценки:         N =" +
                         fmt::I(s_.OPTFORM.N, 5) + std::string(12, ' ') + "│");
        ui::write_at(d_, 16, BOX_COL,
                     lead + " Погрешность вычисления оценки (>0.1192e-6): eps =" +
                         fmt::G(eps_, 14, 8) + "   │");
        shadow(BOX_TOP, BOX_BOTTOM, BOX_COL, BOX_W);
        marks();
        hi_colours();
        show_item();
    }

    // One column right of the box from its second row, one row below it.
    void shadow(int top, int bottom, int col, int width) {
        // For the form this is column 76 in rows 4 to 22, then row 23 from column 6 to 76.
        ui::menu_colours(d_, dlg_, mcol::SHADOW_BG, mcol::PATTERN);
        ui::SHADE(d_, top + 1, bottom, col + width, 1);
        ui::SHADE(d_, bottom + 1, bottom + 1, col + 1, width);
    }

    void help() {
        d_.show_cursor(false);
        ui::help_or_notice(d_, s_.COLORS, s_.DLGCOL, HELP_TOPIC,
                           {ui::HelpNotice::Form::Lines, scol::TABLE_BG, scol::TABLE_TEXT, true});
    }

    // Enter: the checks, then the run. True when the mode is to be left.
    bool start() {
        // est_ and eps_ live in the form, the rest in the state or with the caller. Nothing is
        // changed when a check fails; the user is only sent to the field that check_form names.
        const KTWIN_t& w = s_.KTWIN;
        const opt::FormValues v{s_.OPTSET.KIND, s_.OPTSET.TP, est_,   K_,           T_,  w.Kmin,
                                w.Kmax,         w.Tmin,       w.Tmax, s_.OPTFORM.N, eps_};
        const opt::FormCheck c = opt::check_form(v);
        if (c.fault != opt::FormFault::None) {
            refuse(c);
            return false;
        }
        return run_method();
    }

    void refuse(const opt::FormCheck& c) {
        d_.show_cursor(false);
        box_colours();
        // The message fills the 69 cells between the borders, so the same number of blanks wipes
        // it after the key.
        ui::write_at(d_, MSG_ROW, MSG_COL, opt::fault_message(c.fault));
        hint_colours();
        ui::write_at(d_, 25, 1, ERROR_HINT);
        int32_t scan = 0, ascii = 0;
        ui::KEYWAIT(d_, scan, ascii);
        ui::quit_on_alt_x(d_, scan, ascii);
        if (key_is(scan, ascii, key::F1, asc::NONE)) {
            help();
            // The help covered the form, so it is drawn whole again before the hint and the
            // message row are written.
            draw();
        }
        hint_colours();
        ui::write_at(d_, 25, 1, AFTER_ERROR_HINT);
        box_colours();
        ui::write_at(d_, MSG_ROW, MSG_COL, std::string(69, ' '));
        go_to(c.item, c.column);
    }

    void row(std::string_view text) { table_row(d_, dlg_, text); }

    double estimate(const opt::Vec& X, int32_t& STOP) {
        return evaluate(d_, s_, dlg_, X[0], X[1], STOP).I;
    }

    // The listener gets scaled points; the path keeps K and T themselves, converted by the same
    // point_of the estimate uses.
    void add_to_path(const opt::Vec& X) {
        KTPoint p;
        opt::point_of(s_.KTWIN, X[0], X[1], p.K, p.T);
        path_.points.push_back(p);
    }

    void run_screen(int method) {
        d_.show_cursor(false);
        hint_colours();
        d_.clear_screen();
        ui::write_at(d_, 1, 25, METHOD_TITLE[method - 1]);
        ui::menu_colours(d_, dlg_, mcol::SCREEN_BG, mcol::PATTERN);
        ui::SHADE(d_, 2, 24, 1, 80);
        hint_colours();
        ui::write_at(d_, 25, 1, RUN_HINT);
        box_colours();
        for (int i = 0; i < 3; ++i)
            ui::write_at(d_, 3 + i, TABLE_COL, TABLE_HEAD[static_cast<std::size_t>(i)]);
        for (int r = TABLE_TOP; r <= TABLE_BOTTOM; ++r) ui::write_at(d_, r, TABLE_COL, TABLE_BODY);
        ui::write_at(d_, TABLE_BOTTOM + 1, TABLE_COL, TABLE_FOOT);
        shadow(3, TABLE_BOTTOM + 1, TABLE_COL, 58);
    }

    // Returns true when the mode is to be left (Esc after the run).
    bool run_method() {
        const int method = s_.OPTFORM.METHOD;
        // Must come before the first evaluation, since the estimate reads EST1 and not est_: 0.05
        // on the form becomes 0.95.
        if (s_.OPTSET.STFLAG == 1) s_.OPTSET.EST1 = 1 - est_;
        run_screen(method);
        KTWIN_t& w = s_.KTWIN;
        // The ranges are the unit of the scaled vector and must be set before a point is scaled or
        // rated. check_form has already refused a minimum not below its maximum, so neither
        // divisor is zero. With limits 0 and 20, Ko = 5 becomes 0.25.
        w.Krange = real_of(double(w.Kmax) - w.Kmin);
        w.Trange = real_of(double(w.Tmax) - w.Tmin);
        const opt::Vec start{double(K_) / w.Krange, double(T_) / w.Trange};
        opt::Vec X = start;
        s_.OPTSET.NEVAL = 0;
        path_.ran = true;
        // The path holds one run only. It begins with the start, which the methods do not report,
        // and then gains each point they accept.
        path_.points.clear();
        add_to_path(start);
        // From here on rows go to the inside of the table and scroll there, leaving the frame in
        // place. Positions count from the window's own corner.
        d_.set_text_window(TABLE_TOP, TABLE_COL + 1, TABLE_BOTTOM, TABLE_COL + opt::TABLE_WIDTH);
        d_.set_text_position(1, 1);
        box_colours();

        const opt::Objective f = [this](const opt::Vec& x, int32_t& stop) {
            return estimate(x, stop);
        };
        const opt::Accepted accepted = [this](const opt::Vec& x, double) { add_to_path(x); };
        const int32_t N = s_.OPTFORM.N;
        double F = 0;
        opt::EndCode code = opt::EndCode::Normal;
        switch (method) {
            case OPT_CDESC:
                code = opt::CDESC(X, F, eps_, f, N, accepted);
                break;
            case OPT_POLYHED: {
                int32_t ier = 0;
                // Three vertices are what a polyhedron needs in the plane of two parameters, and
                // ier has to be 0 on entry.
                code = opt::POLYHED(X, F, eps_, 3, 0.1, f, N, ier, accepted);
                break;
            }
            default: {
                // In scaled units the search area is 1 wide on both axes but need not begin at 0:
                // limits 10 and 20 give 1 and 2.
                const opt::Vec LO{double(w.Kmin) / w.Krange, double(w.Tmin) / w.Trange};
                const opt::Vec HI{double(w.Kmax) / w.Krange, double(w.Tmax) / w.Trange};
                int32_t stop = 2;
                F = f(X, stop);  // the start, which the search takes as evaluated
                const opt::Seeder seed = [this] {
                    const platform::TimeOfDay t = d_.time_of_day();
                    return static_cast<uint16_t>(t.hours + t.minutes + t.seconds + t.hundredths);
                };
                // N is spent in cycles of 30, the default M: 300 gives 10 cycles, and 100 gives 3,
                // or 90 trials. The start evaluated above is counted in addition. The divisor must
                // follow M if that changes.
                code = opt::RSEARCH(X, LO, HI, N / 30, {}, f, F, seed, accepted);
                break;
            }
        }
        OPTMSG(code);
        // A penalty is no minimum: the user keeps the start rather than an
        // unstable point or one outside the limits.
        const opt::ResultKind kind = opt::result_kind(opt::estimate_at(s_, X[0], X[1]).verdict);
        double I = F;
        if (kind == opt::ResultKind::Minimum)
            opt::point_of(w, X[0], X[1], K_, T_);
        else
            I = opt::estimate_at(s_, start[0], start[1]).I;
        path_.best = {K_, T_};
        const opt::RunResult result{kind, s_.OPTSET.NEVAL, K_, T_, I};
        for (const std::string& r : opt::result_rows(result, w)) row(r);
        // Back to the whole screen after the last row, since draw() may follow.
        d_.set_text_window(1, 1, platform::TEXT_ROWS, platform::TEXT_COLS);
        int32_t scan = 0, ascii = 0;
        ui::KEYWAIT(d_, scan, ascii);
        ui::quit_on_alt_x(d_, scan, ascii);
        // Leaves the mode, as run() breaks on true. After another key the form returns at its
        // first field, showing the K and T found, so a further run continues from them.
        if (key_is(scan, ascii, key::ESC, asc::ESC)) return true;
        item_ = 1;
        column_ = 1;
        draw();
        return false;
    }

    opt::EndCode OPTMSG(opt::EndCode code) {
        const std::string_view m = opt::end_message(code);
        // A normal end has an empty message and adds no row.
        if (!m.empty()) row(m);
        return code;
    }

    Display& d_;
    State& s_;
    // References to the caller's variables: both edits on the form and the point found reach the
    // caller at once, even if the mode is then left with Esc.
    Real& K_;
    Real& T_;
    const DLGCOL_t& dlg_;
    OptPath& path_;
    Real est_ = 0.05f;
    double eps_ = opt::EPS_START;
    int item_ = 1, column_ = 1;
    ui::NumState field_;
};

// Rates the point, writes its row and then looks for a key, so a stop takes effect after the
// evaluation is complete and shown. STOP is changed for Esc alone; otherwise it keeps what the
// method put there, which tells the method to go on.
opt::Estimate evaluate(Display& d, State& s, const DLGCOL_t& dlg, double X1, double X2,
                       int32_t& STOP) {
    const opt::Estimate e = opt::quality_estimate(s, X1, X2);
    if (e.root_error != 0) table_row(d, dlg, opt::root_error_row(e.root_error));
    table_row(d, dlg, opt::progress_row(e.count, e.K, e.T, e.I));
    // Never waits: the rows come in as they are made.
    KeyEvent ev;
    if (d.poll_busy_key(ev)) {
        if (key_is(ev.scan, ev.ascii, key::ESC, asc::ESC)) {
            STOP = -1;
        } else if (key_is(ev.scan, ev.ascii, key::ENTER, asc::ENTER)) {
            table_row(d, dlg, " Для продолжения нажмите любую клавишу.");
            int32_t scan = 0, ascii = 0;
            // The pause holds the method inside its own call of the objective, so it resumes
            // exactly where it was.
            ui::KEYWAIT(d, scan, ascii);
            ui::quit_on_alt_x(d, scan, ascii);
        }
    }
    return e;
}

}  // namespace

// A single evaluation as in a run: it raises the counter, writes its row to the current text
// window and may pause or set STOP.
double QUALEST(Display& d, State& s, const DLGCOL_t& dlg, double X1, double X2, int32_t& STOP) {
    return evaluate(d, s, dlg, X1, X2, STOP).I;
}

void OPTMODE(Display& d, State& s, Real& K, Real& T, const DLGCOL_t& DLGCOL, OptPath& path) {
    OptForm(d, s, K, T, DLGCOL, path).run();
}

// For callers that do not draw the way taken; K and T are still updated.
void OPTMODE(Display& d, State& s, Real& K, Real& T, const DLGCOL_t& DLGCOL) {
    OptPath unused;
    OPTMODE(d, s, K, T, DLGCOL, unused);
}

}  // namespace dplane
