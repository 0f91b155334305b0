/*
 * Runs the Mikhailov study on a text screen: the user names the loop, the polynomial is built from
 * the working copy, and its roots and curve go into s.ROOTS and s.CHARPT, which the menu's screens
 * then read. The roots come first, because finding them also yields the top frequency that the
 * curve is sampled up to. The polynomial and that frequency live in mikhailov for as long as the
 * menu runs. A new frequency typed there replaces the curve in s.CHARPT, and the table, graph and
 * save then work from the new points.
 */
#include "modelling/mikh.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "model/colours.hpp"
#include "model/format.hpp"
#include "model/keys.hpp"
#include "modelling/graph.hpp"
#include "modelling/mikh_core.hpp"
#include "modelling/report_tables.hpp"
#include "modelling/results_file.hpp"
#include "ui/kit.hpp"
#include "ui/menubar.hpp"
#include "ui/numkey.hpp"

namespace dplane {

namespace {

using platform::Display;

constexpr std::string_view MENU_TITLE =
    "            Исследование устойчивости системы по критерию Михайлова            ";
constexpr int32_t TOPIC = 6;
constexpr std::string_view ANY_KEY = "Для продолжения нажмите любую клавишу";

// The user says which loop the working W(s) describes; there is no way back
// without an answer.
MikhLoop ask_loop(Display& d, const State& s) {
    ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
    d.clear_screen();
    d.show_cursor(false);
    ui::write_at(d, 4, 15, "В данном пункте пpоизводится постpоение кpивой Михайлова.");
    ui::write_at(d, 5, 10, "Используя клавиши пеpемещения куpсоpа, укажите, пеpедаточная");
    ui::write_at(d, 6, 10, "функция какой системы задана:");
    ui::write_at(d, 8, 25, "замкнутой   или   pазомкнутой ?");
    ui::write_at(d, 10, 25, "Нажмите Enter для пpодолжения.");
    MikhLoop choice = MikhLoop::Closed;
    // Both words are drawn again on each pass, so the highlight follows choice without a separate
    // step that clears the old one.
    for (;;) {
        auto show = [&](MikhLoop c, int col, std::string_view text) {
            if (c == choice)
                ui::screen_colours(d, s.COLORS, scol::TABLE_HI_BG, scol::TABLE_HI_TEXT);
            else
                ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
            ui::write_at(d, 8, col, text);
        };
        show(MikhLoop::Closed, 24, " замкнутой ");
        show(MikhLoop::Open, 43, "pазомкнутой");
        const KeyEvent k = ui::next_key(d);
        if (k.is(key::LEFT, asc::NONE) || k.is(key::RIGHT, asc::NONE))
            choice = choice == MikhLoop::Closed ? MikhLoop::Open : MikhLoop::Closed;
        else if (k.is(key::ENTER, asc::ENTER))
            return choice;
    }
}

void table_screen(Display& d, const State& s) {
    ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_HEAD);
    d.clear_screen();
    ui::write_at(d, 1, 32, "Кривая Михайлова");
    ui::screen_text(d, s.COLORS, scol::TABLE_TEXT);
    ui::write_at(d, 2, 1, MIKH_TABLE_TOP);
    ui::write_at(d, 3, 1, MIKH_TABLE_HEAD);
    ui::write_at(d, 4, 1, MIKH_TABLE_SEP);
    int row = 5;
    for (const auto& line : mikh_table_rows(s.CHARPT)) ui::write_at(d, row++, 1, line);
    ui::write_at(d, 22, 1, MIKH_TABLE_BOTTOM);
    ui::screen_text(d, s.COLORS, scol::TABLE_HEAD);
    ui::write_at(d, 23, 21, ANY_KEY);
    // The report takes all 101 points where the screen shows 34. The object has a name so that it
    // lives through the key wait below; an unnamed one would be destroyed at the end of this
    // statement.
    const platform::ShownTable shown(d, mikh_curve_report(s.CHARPT));
    ui::next_key(d);
}

void graph_screen(Display& d, const State& s) {
    // The last point drawn is thus w = 99 dw, one step short of the top frequency.
    constexpr int32_t NP = 100;  // point 101 is not drawn
    GRAPH(d, s, NP, std::span<const Real>(s.CHARPT.PTRE.v), std::span<const Real>(s.CHARPT.PTIM.v),
          {}, GraphLayout::OneCurve, GraphKind::Plane,
          "                                Кривая  Михайлова", "X(w)", "  Y(w)", "");
}

void roots_screen(Display& d, const State& s) {
    ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_HEAD);
    d.clear_screen();
    ui::write_at(d, 1, 27, "Критерий устойчивости Михайлова");
    ui::write_at(d, 2, 25, "Корни уравнения D(jw)=X(w)+jY(w)=0");
    ui::screen_text(d, s.COLORS, scol::TABLE_TEXT);
    ui::write_at(d, 3, 13, MIKH_ROOT_TOP);
    ui::write_at(d, 4, 13, MIKH_ROOT_HEAD);
    ui::write_at(d, 5, 13, MIKH_ROOT_SEP);
    int row = 6;
    for (const auto& line : mikh_root_rows(s.ROOTS)) ui::write_at(d, row++, 1, line);
    ui::write_at(d, row, 13, MIKH_ROOT_BOTTOM);
    ui::screen_text(d, s.COLORS, scol::TABLE_HEAD);
    ui::write_at(d, row + 1, 21, ANY_KEY);
    const platform::ShownTable shown(d, mikh_roots_report(s.ROOTS));
    ui::next_key(d);
}

// A new top frequency over the menu; Enter computes the curve again (the
// roots stay), Esc keeps the old one.
void top_frequency(Display& d, State& s, const DLGCOL_t& COLS, const MikhPoly& p, double& WT) {
    const ui::MessageBox box{8, 17, ui::box_lines(48, {" Введите максимальную частоту:"})};
    ui::menu_colours(d, COLS, mcol::BG, mcol::TEXT);
    ui::draw_box(d, box);
    ui::draw_shadow(d, COLS, box);
    ui::NumProps props;
    props.MAXLEN = 8;
    props.REAL = 1;
    props.FONT = 'T';
    props.ROW = 9;
    props.COL = 49;
    ui::NumState field;
    field.start(fmt::G(WT, 14, 8));
    ui::menu_colours(d, COLS, mcol::HI_BG, mcol::HI_TEXT);
    ui::write_at(d, props.ROW, props.COL, field.text());
    d.show_cursor(true);
    for (;;) {
        ui::numkey_place_cursor(d, field, props);
        auto [sc, as] = ui::next_key(d);
        // Esc leaves before WT or s.CHARPT is touched, so the old curve stays whole.
        if (sc == key::ESC && as == asc::ESC) {
            d.show_cursor(false);
            return;
        }
        if (sc == key::ENTER && as == asc::ENTER) {
            // An exponent sign just typed waits for its digits.
            if (field.sign_pending()) continue;
            double v = 0;
            ui::numkey_real(field, v);  // 0 for a text that is no number
            WT = v;
            d.show_cursor(false);
            ui::WORKBOX(d, COLS);
            // The roots depend on p alone, not on the frequency, so s.ROOTS needs no new run.
            mikh_curve(p, WT, s.CHARPT);
            return;
        }
        ui::menu_colours(d, COLS, mcol::HI_BG, mcol::HI_TEXT);
        ui::NUMKEY(d, s.COLORS, sc, as, field, props);
    }
}

}  // namespace

void mikhailov(Display& d, State& s, const WorkCopy& w, const DLGCOL_t& COLS) {
    // The question comes first, since its answer decides which coefficients p gets; p holds its
    // own values, so w is not read again.
    const MikhPoly p = mikh_poly(w, ask_loop(d, s));
    ui::WORKBOX(d, COLS);
    double WT = mikh_roots(p, s.ROOTS);
    mikh_curve(p, WT, s.CHARPT);
    // The table is built once, as no label here depends on state. Its actions hold p, WT and the
    // parameters by reference, so it must not outlive this call.
    const ui::MenuTable menu{
        MENU_TITLE,
        TOPIC,
        {{"Таблица ", " Вывод на экран таблицы значений кривой Михайлова",
          [&] { table_screen(d, s); }},
         {"Кpивая Мих-ва ", " Вывод на экран графика кривой Михайлова",
          [&] { graph_screen(d, s); }},
         {"Корни X,Y ", " Вывод на экран корней уравнений X(w)=Re(D(jw))=0 и Y(w)=Im(D(jw))=0",
          [&] { roots_screen(d, s); }},
         {"Изменить частоту", " Изменение пределов вычисления кривой Михайлова по частоте: 0<w<wк",
          [&] { top_frequency(d, s, COLS, p, WT); }, true},
         {" Сохр.рез. ", " Сохранение результатов вычисления кривой Михайлова на диске",
          [&] { save_results(d, s, COLS, [&] { return mikh_records(s.ROOTS, s.CHARPT); }); }, true},
         {"Выход ", " Выход в режим выбора типа исследуемой характеристики"}}};
    ui::menu_loop(d, s.COLORS, COLS, [&] { return menu; });
}

}  // namespace dplane
