/*
 * Analyses the system once and serves every screen of the study from that result. STEP gets the
 * poles and residues from step::analyse, stops if they cannot be used, then fills s.CHARPT on a
 * default time grid and runs the menu. The expression and the metrics read the Response, which
 * stays fixed, while the graph, the table and the table's save read s.CHARPT. Only a new interval
 * therefore changes the latter group. The saves of the metrics and the expression borrow three
 * colours of s.DLGCOL for the file dialog and must put them back before returning.
 */
#include "modelling/step.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "model/colours.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/keys.hpp"
#include "modelling/graph.hpp"
#include "modelling/report_tables.hpp"
#include "modelling/results_file.hpp"
#include "modelling/step_core.hpp"
#include "modelling/step_metrics.hpp"
#include "ui/kit.hpp"
#include "ui/menubar.hpp"
#include "ui/numkey.hpp"

namespace dplane {

namespace {

using platform::Display;

constexpr std::string_view MENU_TITLE =
    "               Режим вычисления переходной характеристики системы              ";
constexpr int32_t TOPIC = 4;

// Lines written on the cleared screen as a console shows them.
void console(Display& d, std::initializer_list<std::string_view> lines) {
    d.set_background_colour(pal::BLACK);
    d.set_text_colour(pal::LIGHT_GREY);
    d.clear_screen();
    int row = 1;
    for (std::string_view l : lines) ui::write_at(d, row++, 1, l);
    ui::next_key(d);
}

// A study that cannot be made: a box over the cleared screen until a key.
void refusal_box(Display& d, const State& s, const DLGCOL_t& COLS,
                 const std::vector<std::string>& body) {
    d.set_background_colour(0);
    d.clear_screen();
    const ui::MessageBox box{10, 14, ui::box_lines(52, body)};
    const KeyEvent k =
        ui::show_message(d, COLS, box, s.COLORS.c(scol::TERROR_TEXT), s.COLORS.c(scol::TERROR_BG));
    ui::quit_on_alt_x(d, k.scan, k.ascii);
}

// Whether the study can go on past its poles, after telling the user why not.
bool poles_usable(Display& d, const State& s, const DLGCOL_t& COLS, const step::Response& r) {
    // In the first two cases analyse returns before it writes s.ROOTS, so the earlier poles stay
    // there. RepeatedPoles leaves the poles that were found, NoPoles leaves a count of 0.
    switch (r.status) {
        case step::Status::TwoZeroPoles:
            console(d, {" У пеpедаточной функции 2 или более нулевых полюса!",
                        " В данной пpогpамме возможно вычисление только частотных хаpактеpистик.",
                        " Нажмите любую клавишу..."});
            return false;
        // The test in analyse is on w.a(n), the coefficient of the highest power of s, which the
        // text shown calls a0.
        case step::Status::LeadingZero:
            refusal_box(d, s, COLS,
                        {" Ошибка: a0=0 ! Переходная характеристика", " не может быть вычислена.",
                         " Нажмите любую клавишу..."});
            return false;
        // Not every multiple pole ends here. analyse first tries terms with powers of t, and a
        // double pole whose terms add up to h(0+) comes back as Ok.
        case step::Status::RepeatedPoles:
            refusal_box(d, s, COLS,
                        {" Кратные или слишком близкие полюса!",
                         " Переходная характеристика методом вычетов",
                         " не может быть вычислена точно.", " Нажмите любую клавишу..."});
            return false;
        case step::Status::NoPoles:
            refusal_box(d, s, COLS,
                        {" Полюса не найдены!", " Переходная характеристика",
                         " не может быть вычислена.", " Нажмите любую клавишу..."});
            return false;
        case step::Status::Ok:
            break;
    }
    // Where the root finder failed the poles came another way, and its
    // code is no news to the user.
    if (r.used_polrt) {
        // used_polrt is set whenever more than one pole is left after a zero pole is divided out,
        // whether or not the root finder succeeded. With a single pole the screen is left as it
        // was.
        d.set_background_colour(0);
        d.clear_screen();
    }
    return true;
}

// The metrics box over the current screen, in the table input window
// colours; S saves its lines to the results file. The caller draws its
// screen again afterwards.
void metrics_box(Display& d, State& s, const DLGCOL_t& COLS, const step::Response& r) {
    const step::Metrics m = step::metrics(r);
    std::vector<std::string> body = step::metrics_lines(m);
    body.emplace_back("");
    body.emplace_back(" S - сохранить в файл результатов, другая клавиша - выход");
    const ui::MessageBox box{5, 9, ui::box_lines(62, body)};
    ui::screen_colours(d, s.COLORS, scol::TINPUT_BG, scol::TINPUT_TEXT);
    ui::draw_box(d, box);
    ui::draw_shadow(d, COLS, box);
    const KeyEvent k = ui::next_key(d);
    if (!k.is(key::S, 'S') && !k.is(key::S, 's')) return;
    // COLS must be a separate object from s.DLGCOL. If it referred to the same one, these lines
    // would change it too and the loop at the end would copy the changed colours onto themselves.
    s.DLGCOL.c(mcol::BG) = s.COLORS.c(scol::TINPUT_BG);
    s.DLGCOL.c(mcol::TEXT) = s.COLORS.c(scol::TINPUT_TEXT);
    s.DLGCOL.c(mcol::PATTERN) = COLS.c(mcol::SHADOW_BG);
    // The lines are made again from m because body also carries the key prompt, which must not
    // reach the file. The empty first record sets them apart from what was appended before.
    save_results(d, s, COLS, [&] {
        std::vector<std::string> out{""};
        for (auto& l : step::metrics_lines(m)) out.push_back(std::move(l));
        return out;
    });
    // The colours come back from COLS and not from a kept copy, so s.DLGCOL has to match COLS in
    // these three roles on entry.
    for (int role : {mcol::BG, mcol::TEXT, mcol::PATTERN}) s.DLGCOL.c(role) = COLS.c(role);
}

// The file dialog of the expression's save is drawn in the table input
// window colours, as for the error coefficients.
void save_expression(Display& d, State& s, const DLGCOL_t& COLS, const step::Response& r) {
    s.DLGCOL.c(mcol::BG) = s.COLORS.c(scol::TINPUT_BG);
    s.DLGCOL.c(mcol::TEXT) = s.COLORS.c(scol::TINPUT_TEXT);
    s.DLGCOL.c(mcol::PATTERN) = COLS.c(mcol::SHADOW_BG);
    save_results(d, s, COLS, [&] { return step::expression_records(r); });
    for (int role : {mcol::BG, mcol::TEXT, mcol::PATTERN}) s.DLGCOL.c(role) = COLS.c(role);
}

// Shows the formula with the save question under it. F8 opens the metrics box, which spoils the
// screen, so the loop then draws everything again; any other key that wait_yes_no hands back ends
// the loop, and only Y or y saves.
void expression(Display& d, State& s, const DLGCOL_t& COLS, const step::Response& r) {
    const auto lines = step::expression_lines(r);
    KeyEvent k;
    int row = 2;
    for (;;) {
        ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
        d.clear_screen();
        ui::screen_text(d, s.COLORS, scol::TABLE_HEAD);
        ui::write_at(d, 1, 25, step::TITLE);
        ui::screen_text(d, s.COLORS, scol::TABLE_TEXT);
        row = 2;
        // Padding counts characters, not bytes, and fills columns 2 to 80: a line of 40 characters
        // gets 39 blanks.
        for (const auto& l : lines) ui::write_at(d, row++, 2, l + fmt::X(79 - utf8_length(l)));
        ui::screen_text(d, s.COLORS, scol::TABLE_HEAD);
        constexpr std::string_view ASK = " Сохранить результаты?(Y/N)";
        ui::write_at(d, row, 2, ASK);
        ui::wait_yes_no(d, row, 2, ASK, k.scan, k.ascii);
        ui::quit_on_alt_x(d, k.scan, k.ascii);
        if (!k.is(key::F8, asc::NONE)) break;
        metrics_box(d, s, COLS, r);
    }
    const bool yes = k.is(key::Y, 'Y') || k.is(key::Y, 'y');
    // row still points at the question, which is why it is declared outside the loop. The question
    // takes 27 characters, columns 2 to 28, so the answer at 30 falls just past it.
    ui::write_at(d, row, 30, yes ? " Y" : " N");
    if (yes) save_expression(d, s, COLS, r);
}

// Shows the points of s.CHARPT until a key other than F8 is pressed; after F8 and the metrics box
// the whole table is drawn again.
void table(Display& d, State& s, const DLGCOL_t& COLS, const step::Response& r) {
    for (;;) {
        ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
        d.clear_screen();
        ui::screen_text(d, s.COLORS, scol::TABLE_HEAD);
        ui::write_at(d, 1, 32, "Переходная функция");
        ui::screen_text(d, s.COLORS, scol::TABLE_TEXT);
        ui::write_at(d, 2, 1, step::TOP);
        ui::write_at(d, 3, 1, step::HEAD);
        ui::write_at(d, 4, 1, step::MID);
        int row = 5;
        // table_lines gives 16 rows for j = 1, 7, ... 91 and one last row, 17 in all. They fill
        // rows 5 to 21, and the bottom border is fixed at row 22, so a change in their number must
        // move it.
        for (const auto& l : step::table_lines(s.CHARPT)) ui::write_at(d, row++, 1, l);
        ui::write_at(d, 22, 1, step::BOTTOM);
        ui::screen_text(d, s.COLORS, scol::TABLE_HEAD);
        ui::write_at(d, 23, 21, "Для продолжения нажмите любую клавишу");
        // The object needs its name: a temporary would be destroyed before next_key starts to
        // wait. It lives to the end of the pass, so it spans the metrics box too.
        const platform::ShownTable shown(d, step_report(s.CHARPT));
        if (!ui::next_key(d).is(key::F8, asc::NONE)) return;
        metrics_box(d, s, COLS, r);
    }
}

void show_graph(Display& d, const State& s) {
    // Times and values are passed from element 1, the first of these 1-based arrays. Both were
    // written by the last call of step::values, so a changed interval shows here with no further
    // work.
    GRAPH(d, s, 100, {s.CHARPT.PTARG.at(1), 100}, {s.CHARPT.PTVAL.at(1), 100}, {},
          GraphLayout::OneCurve, GraphKind::Time,
          "                       Переходная характеристика", " t", "   h(t)", "");
}

// The two fields t0 and tk of the interval dialog, edited in place.
class IntervalDialog {
  public:
    IntervalDialog(Display& d, const State& s, const DLGCOL_t& COLS, float t0, float tk)
        : d_(d), s_(s), cols_(COLS), v_{t0, tk} {}

    // The accepted t0 and tk; nothing after Esc.
    std::optional<std::array<float, 2>> run() {
        ui::menu_colours(d_, cols_, mcol::BG, mcol::TEXT);
        const ui::MessageBox box{8,
                                 29,
                                 {"┌─────────────────────╖", "│ t0 =                ║",
                                  "│ tк =                ║", "╘═════════════════════╝"}};
        ui::draw_box(d_, box);
        ui::draw_shadow(d_, cols_, box);
        ui::menu_colours(d_, cols_, mcol::BG, mcol::TEXT);
        // Only tk is written here, since start() draws t0 as the field being edited.
        ui::write_at(d_, 10, COL, fmt::G(v_[1], 14, 8));
        d_.show_cursor(true);
        start();
        for (;;) {
            ui::numkey_place_cursor(d_, f_, p_);
            auto [sc, as] = ui::next_key(d_);
            // Esc is caught before NUMKEY sees it, and edits already stored in v_ are dropped with
            // the dialog.
            if (sc == key::ESC && as == asc::ESC) {
                d_.show_cursor(false);
                return std::nullopt;
            }
            ui::menu_colours(d_, cols_, mcol::HI_BG, mcol::HI_TEXT);
            ui::NUMKEY(d_, s_.COLORS, sc, as, f_, p_);
            const bool updown = as == asc::NONE && (sc == key::UP || sc == key::DOWN);
            const bool enter = sc == key::ENTER && as == asc::ENTER;
            // While a sign is pending the field cannot be left: Enter and the arrows are ignored.
            if ((!updown && !enter) || f_.sign_pending()) continue;
            // The text must go into v_ before either branch, as one redraws the field from the
            // number and the other checks both numbers.
            ui::numkey_real(f_, v_[cur_]);
            if (updown) {
                ui::menu_colours(d_, cols_, mcol::BG, mcol::TEXT);
                ui::write_at(d_, ROW0 + cur_, COL, fmt::G(v_[cur_], 14, 8));
                // With two fields, Up and Down both lead to the other one: 1 - 0 = 1 and 1 - 1 =
                // 0.
                cur_ = 1 - cur_;
                start();
                continue;
            }
            d_.show_cursor(false);
            // Accepted when 0 <= t0 < tk: 0 and 4 pass, 4 and 4 do not. After a refusal the loop
            // goes on in the same field with its text kept.
            if (v_[0] < v_[1] && v_[0] >= 0) return v_;
            const ui::MessageBox err{13,
                                     15,
                                     {"┌──────────────────────────────────────────────────╖",
                                      "│ Ошибка: t0>=tк или t0<=0. Нажмите любую клавишу. ║",
                                      "╘══════════════════════════════════════════════════╝"}};
            const KeyEvent k =
                ui::show_message(d_, cols_, err, cols_.c(mcol::TEXT), cols_.c(mcol::BG));
            ui::quit_on_alt_x(d_, k.scan, k.ascii);
            d_.show_cursor(true);
            ui::menu_colours(d_, cols_, mcol::HI_BG, mcol::HI_TEXT);
        }
    }

  private:
    // The box corner is at row 8, column 29. The first field is one row below, and "│ t0 = " takes
    // seven columns, so the number starts at 29 + 7 = 36.
    static constexpr int ROW0 = 9, COL = 36;

    // Loads the field chosen by cur_ from v_ and highlights it, so cur_ must be set before the
    // call.
    void start() {
        f_.start(fmt::G(v_[cur_], 14, 8));
        p_.MAXLEN = 8;
        p_.REAL = 1;
        p_.FONT = 'T';
        p_.ROW = static_cast<int16_t>(ROW0 + cur_);
        p_.COL = COL;
        ui::menu_colours(d_, cols_, mcol::HI_BG, mcol::HI_TEXT);
        ui::write_at(d_, p_.ROW, COL, f_.text());
    }

    Display& d_;
    const State& s_;
    const DLGCOL_t& cols_;
    // Element 0 is t0 and element 1 is tk; cur_ picks the one being edited and also gives its row,
    // ROW0 + cur_.
    std::array<float, 2> v_;
    int cur_ = 0;
    ui::NumState f_;
    ui::NumProps p_;
};

// The warning that the end was held to e^80 growth; false after Esc.
bool growth_warning(Display& d, const DLGCOL_t& COLS, double end) {
    ui::menu_colours(d, COLS, mcol::BG, mcol::TEXT);
    const ui::MessageBox box{
        8,
        24,
        {"┌─────────────────────────────────╖", "│ Внимание, система неустойчивая! ║",
         "│     Расчет h(t) возможен в      ║", "│ пределах  tкон.<                ║",
         "╘═════════════════════════════════╝"}};
    ui::draw_box(d, box);
    ui::draw_shadow(d, COLS, box);
    ui::menu_colours(d, COLS, mcol::BG, mcol::TEXT);
    // Row 11 is the fourth line of the box, and column 44 lies in the blanks after "tкон.<".
    ui::write_at(d, 11, 44, fmt::G(end, 12, 6));
    return !ui::next_key(d).is(key::ESC, asc::ESC);
}

void change_interval(Display& d, State& s, const DLGCOL_t& COLS, const step::Response& r,
                     step::Grid& grid) {
    // The dialog opens with the interval now in use; its end is worked back from the grid as t0 +
    // 100 * dt.
    IntervalDialog dlg(d, s, COLS, grid.t0, step::last_time(grid));
    const auto v = dlg.run();
    if (!v) return;
    // The end is cut where the fastest growing exponent reaches 80. With sigma_max = 2 and tk = 50
    // the exponent would be 100, so the end becomes 80 / 2 = 40. Without a growing pole sigma_max
    // is 0 and tk passes unchanged.
    const step::End e = step::interval_end(r, (*v)[1]);
    if (e.limited && !growth_warning(d, COLS, e.end)) return;
    // Assigned only after both dialogs are accepted, so Esc in either leaves the grid and s.CHARPT
    // as they were. The interval is split into 100 steps: from 0 to 40 each is 0.4.
    grid = {(*v)[0], (e.end - (*v)[0]) / 100};
    ui::WORKBOX(d, COLS);
    // Only the values are computed again; the poles and residues do not depend on the interval.
    step::values(r, grid, s.CHARPT);
}

}  // namespace

void STEP(Display& d, State& s, const WorkCopy& w, const DLGCOL_t& COLS) {
    ui::WORKBOX(d, COLS);
    const step::Response r = step::analyse(w, s.ROOTS);
    if (!poles_usable(d, s, COLS, r)) return;
    step::Grid grid = step::default_grid(r);
    step::values(r, grid, s.CHARPT);
    const ui::MenuItem metrics{"", "", [&] { metrics_box(d, s, COLS, r); }, true};
    // The actions hold references to r and grid, locals of STEP. This works because menu_loop runs
    // to its end before STEP returns, so the table must not be kept beyond that.
    const ui::MenuTable menu{
        MENU_TITLE,
        TOPIC,
        {{"Показать h(t) ", " Вывод на экран аналитического выражения переходной характеристики",
          [&] { expression(d, s, COLS, r); }},
         {"График h(t) ", " Построение на экране графика переходной характеристики",
          [&] { show_graph(d, s); }},
         {"Таблица h(t) ", " Вывод на экран таблицы значений переходной характеристики",
          [&] { table(d, s, COLS, r); }},
         {"Сохр.рез. ", " Сохранение результатов вычисления переходной характеристики на диске",
          [&] { save_results(d, s, COLS, [&] { return step::table_records(s.CHARPT); }); }, true},
         {"Изменить tк ", " Изменение интервала вычисления переходной характеристистики: t0<t<tк",
          [&] { change_interval(d, s, COLS, r, grid); }, true},
         {"Выход ", " Выход в режим выбора типа исследуемой характеристики", {}}},
        key::F8,
        metrics};
    ui::menu_loop(d, s.COLORS, COLS, [&] { return menu; });
}

}  // namespace dplane
