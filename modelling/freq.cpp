// The frequency characteristics' screens: the kind menu, the study's menu,
// the tables, the graphs, the range dialog and the save.
#include "modelling/freq.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/colours.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/keys.hpp"
#include "modelling/freq_core.hpp"
#include "modelling/graph.hpp"
#include "modelling/margins.hpp"
#include "modelling/report_tables.hpp"
#include "modelling/results_file.hpp"
#include "ui/kit.hpp"
#include "ui/menubar.hpp"
#include "ui/numkey.hpp"

namespace dplane {

namespace {

using freq::Kind;
using platform::Display;

// Runs one interactive session: asks for the kind of characteristic, chooses a frequency range,
// sweeps it into s.CHARPT and then serves a menu whose graphs, tables and save all read that one
// array. Its abscissa has two states, frequencies or decades: the amplitude graph may switch it to
// decades, so whatever prints frequencies first switches it back from a saved copy. Sweep and copy
// are made together, on entry and again when the range dialog accepts a new range. If the roots
// are not found on entry, the session ends before its menu opens.
constexpr int32_t NO_TOPIC = 0, TOPIC = 5;
constexpr std::string_view TITLE =
    "                Режим вычисления частотных характеристик системы               ";
// The root finder's console lines stand on the menu screen from this row on,
// until the next computation.
constexpr int CONSOLE_ROW = 22;

// Said on every help line that has room for it.
constexpr std::string_view F8_HINT = "  F8 - запасы";

// The limit counts characters, not bytes, since a Cyrillic letter takes two bytes in UTF-8. The
// hint has 13 characters, so help of up to 66 gets it: the exit item's 53 make 66 and fit, while
// the 70 of the ordinary graph's help would make 83 and stay as they are.
std::string with_hint(std::string_view help) {
    std::string h(help);
    if (utf8_length(h) + utf8_length(F8_HINT) <= 79) h += F8_HINT;
    return h;
}

// Pads on the right to w characters. A longer text comes back whole, not cut, so the caller must
// choose w as the longest length.
std::string padded(std::string_view t, int w) {
    std::string r(t);
    for (int n = utf8_length(t); n < w; ++n) r += ' ';
    return r;
}

// Keeps references to the caller's objects, and its menu actions capture this, so both must
// outlive the menu loop.
class Study {
  public:
    Study(Display& d, State& s, const WorkCopy& w, const DLGCOL_t& COLS)
        : d_(d), s_(s), w_(w), cols_(COLS) {}

    void run() {
        if (!choose_kind()) return;
        ui::WORKBOX(d_, cols_);
        zp_ = freq::zero_pole(w_);
        // Must come before compute(): the range is taken from the poles that s_.ROOTS holds on
        // entry, and compute() overwrites them for a denominator of order 2 or more.
        range_ = freq::default_range(w_, s_.ROOTS, fm_);
        compute();
        if (!errors_.found()) {
            roots_not_found();
            return;
        }
        ui::menu_loop(d_, s_.COLORS, cols_, [this] { return menu(); });
    }

  private:
    bool log_kind() const { return fm_ == Kind::Logarithmic; }

    // Over the modelling menu, which stays on the screen; F1 has no help here
    // and goes back like Esc.
    bool choose_kind() {
        constexpr std::array<std::string_view, 2> items{"АЧХ ", "ЛАЧХ "};
        constexpr std::array<std::string_view, 2> help{
            " Вычисление обычных амплитудной и фазовой частотных характеристик",
            " Вычисление логарифмических частотных характеристик"};
        d_.set_background_colour(cols_.c(mcol::SCREEN_BG));
        const int16_t sel = ui::menu_bar(d_, s_.COLORS, cols_, items, help, 8, NO_TOPIC);
        if (sel < 1 || sel > 2) return false;
        // The cast relies on the items standing in the order of Kind's values: 1 is Ordinary, 2 is
        // Logarithmic.
        fm_ = static_cast<Kind>(sel);
        return true;
    }

    // The copy is taken straight after the sweep, while the abscissa still holds w. Going back
    // from decades then restores the computed values exactly, with no rounding from a logarithm
    // and a power. A sweep made without this copy would leave tables and saves with the old
    // frequencies.
    void compute() {
        errors_ = freq::compute(w_, range_, fm_, s_.ROOTS, s_.CHARPT);
        w_values_ = freq::frequencies(s_.CHARPT);
    }

    ui::MenuTable menu() {
        const bool lm = log_kind();
        // Items that work over the menu screen pass true for the last argument; the graphs and
        // tables, which take the whole screen, leave it false.
        auto item = [](std::string_view label, std::string_view help, std::function<void()> act,
                       bool over_menu = false) {
            return ui::MenuItem{label, with_hint(help), std::move(act), over_menu};
        };
        return {
            TITLE,
            TOPIC,
            {item(lm ? "Граф.ЛАЧХ " : "Граф.АЧХ ",
                  lm ? " Вывод на экран графиков логарифмических частотных характеристик"
                     : " Вывод на экран графиков амплитудной и фазовой частотных характеристик",
                  [this] { graph_amplitude(); }),
             item(lm ? "Табл.ЛАЧХ " : "Табл.АЧХ ",
                  lm ? " Вывод на экран таблицы значений логарифмических частотных характеристик"
                     : " Вывод на экран таблицы значений амплитудной и фазовой частотных "
                       "характеристик",
                  [this] { table(freq::Table::Amplitude); }),
             item("Граф.АФЧХ ",
                  " Вывод на экран графика амплитудно-фазовой частотной характеристики",
                  [this] { graph_nyquist(); }),
             item("Табл.АФЧХ ",
                  " Вывод на экран таблицы значений амплитудно-фазовой частотной характеристики",
                  [this] { table(freq::Table::Nyquist); }),
             item(
                 "Сохр.рез. ",
                 " Сохранение результатов вычисления частотных характеристик на диске",
                 [this] {
                     save_results(d_, s_, cols_, [this] {
                         // The records print the abscissa as it stands, so after a graph in
                         // decades they would list lg w under the heading w without this step.
                         freq::to_frequencies(s_.CHARPT, w_values_);
                         return freq::records(s_.CHARPT, fm_);
                     });
                 },
                 true),
             item(
                 "Изменить частоту", " Изменение диапазона исследуемых частот: w0<w<wк  (w0>0)",
                 [this] { range_dialog(); }, true),
             item(" Выход ", " Выход в режим выбора типа исследуемой характеристики", {})},
            key::F8,
            {"", "", [this] { margins_box(); }, true},
            [this] { console_lines(); }};
    }

    // Over the menu screen, for the open loop as entered; any key goes back.
    void margins_box() {
        // Worked out from w_ itself and not from the swept points, so changing the range does not
        // alter the margins.
        const auto text = margins::box_lines(margins::compute(w_), w_.closed);
        std::size_t width = 0;
        for (const auto& l : text)
            width = std::max(width, static_cast<std::size_t>(utf8_length(l)));
        const std::string_view hint = "Для продолжения нажмите любую клавишу";
        width = std::max(width, static_cast<std::size_t>(utf8_length(hint)));
        // The rules are two characters longer than the text for the blank on either side of it;
        // with the corners the box is width + 4 columns. They are built by appending strings
        // because a frame character takes several bytes in UTF-8.
        std::string bar_line;
        for (std::size_t i = 0; i < width + 2; ++i) bar_line += "─";
        std::string low_line;
        for (std::size_t i = 0; i < width + 2; ++i) low_line += "═";
        std::vector<std::string> lines{"┌" + bar_line + "╖"};
        for (const auto& l : text)
            lines.push_back("│ " + padded(l, static_cast<int>(width)) + " ║");
        lines.push_back("│ " + padded(hint, static_cast<int>(width)) + " ║");
        lines.push_back("╘" + low_line + "╝");
        // Centres the box on 80 columns: a width of 40 gives (80 - 40 - 4) / 2 + 1 = 19, so the
        // box covers columns 19 to 62 with 18 free on each side. A box too wide for the screen
        // starts in column 1.
        const int col = std::max(1, (80 - static_cast<int>(width) - 4) / 2 + 1);
        const ui::MessageBox box{6, col, lines};
        const platform::KeyEvent k =
            ui::show_message(d_, cols_, box, cols_.c(mcol::TEXT), cols_.c(mcol::BG));
        ui::quit_on_alt_x(d_, k.scan, k.ascii);
    }

    // No phase without the roots: the box and back to the modelling menu,
    // the root finder's codes under it.
    void roots_not_found() {
        d_.set_background_colour(0);
        d_.clear_screen();
        // Written after the screen is cleared, which would otherwise wipe the codes.
        console_lines();
        const ui::MessageBox box{10, 14,
                                 ui::box_lines(52, {" Корни числителя или знаменателя не найдены!",
                                                    " Частотные характеристики не могут быть",
                                                    " вычислены.", " Нажмите любую клавишу..."})};
        const platform::KeyEvent k = ui::show_message(
            d_, cols_, box, s_.COLORS.c(scol::TERROR_TEXT), s_.COLORS.c(scol::TERROR_BG));
        ui::quit_on_alt_x(d_, k.scan, k.ascii);
    }

    // The root finder's errors of the last computation, where the user sees
    // them: the menu screen wipes whatever stood on the screen before.
    void console_lines() {
        // The lines close up: with both codes set they take rows 22 and 23, with only the
        // numerator's it takes row 22.
        int row = CONSOLE_ROW;
        ui::menu_colours(d_, cols_, mcol::BG, mcol::TEXT);
        if (errors_.den != 0) ui::write_at(d_, row++, 1, freq::root_error_line('A', errors_.den));
        if (errors_.num != 0) ui::write_at(d_, row, 1, freq::root_error_line('B', errors_.num));
    }

    void table(freq::Table t) {
        // An amplitude graph may have left the abscissa in decades; when it already holds
        // frequencies this does nothing.
        freq::to_frequencies(s_.CHARPT, w_values_);
        ui::screen_colours(d_, s_.COLORS, scol::TABLE_BG, scol::TABLE_HEAD);
        d_.clear_screen();
        if (t == freq::Table::Nyquist)
            ui::write_at(d_, 1, 24, "Амплитудно-фазовая характеристика");
        else if (log_kind())
            ui::write_at(d_, 1, 15, "Логарифмическая амплитудно-частотная характеристика");
        else
            ui::write_at(d_, 1, 23, "Амплитудно-частотная характеристика ");
        ui::screen_text(d_, s_.COLORS, scol::TABLE_TEXT);
        // The rows fill the screen exactly: the head on 2 to 4, the 17 lines of points on 5 to 21,
        // the bottom on 22, just above the prompt on 23. One more line of points would run into
        // the prompt.
        int row = 2;
        for (const auto& l : freq::table_head(t, fm_)) ui::write_at(d_, row++, 1, l);
        for (const auto& l : freq::table_lines(s_.CHARPT, t)) ui::write_at(d_, row++, 1, l);
        ui::write_at(d_, row, 1, freq::TABLE_BOTTOM);
        ui::screen_text(d_, s_.COLORS, scol::TABLE_HEAD);
        ui::write_at(d_, 23, 21, "Для продолжения нажмите любую клавишу");
        // A named object, so that it lives through the wait for a key and ends with the function.
        const platform::ShownTable shown(d_, t == freq::Table::Nyquist
                                                 ? nyquist_report(s_.CHARPT)
                                                 : amplitude_report(s_.CHARPT, log_kind()));
        ui::next_key(d_);
    }

    // A view into the array, not a copy, starting at its first index, 1.
    static std::span<const Real> points(const FArray<Real, 1, NCHPTS>& a) {
        return {a.at(1), static_cast<std::size_t>(NCHPTS)};
    }

    // The abscissa is lg w whenever the grid is in decades, a pole at zero's
    // grid included: w on a linear axis would crowd the low decades into
    // the frame's first pixels.
    void graph_amplitude() {
        // Follows the grid and not the kind: an ordinary characteristic with a top frequency of
        // 100 or more is swept in decades too.
        const bool decades = range_.log;
        if (decades) freq::to_decades(s_.CHARPT);
        const CHARPT_t& c = s_.CHARPT;
        // The abscissa's span is written out because its array also has an element 0, the flag for
        // decades, which must not be plotted as a point.
        GRAPH(d_, s_, NCHPTS, {c.PTARG.at(1), static_cast<std::size_t>(NCHPTS)}, points(c.PTVAL),
              points(c.PTPH), GraphLayout::TwoCurves, GraphKind::Frequency,
              log_kind() ? "           Логарифмические амплитудно- и фазочастотная характеристики "
                         : "              Амплитудно-частотная и фазочастотная характеристики ",
              decades ? "lgw" : "w", log_kind() ? " Lm,db" : "  A(w)", " Fi,гр.");
    }

    // Plots V against U and never reads the abscissa, so it works in either state and needs no
    // conversion.
    void graph_nyquist() {
        const CHARPT_t& c = s_.CHARPT;
        GRAPH(d_, s_, NCHPTS, points(c.PTRE), points(c.PTIM), {}, GraphLayout::OneCurve,
              GraphKind::Plane, "                    Амплитудно-фазовая характеристика", "U(w)",
              "  jV(w)", "");
    }

    // Over the menu screen: w0 and wk, Up and Down between them, Enter to
    // take them, Esc to leave them as they were.
    void range_dialog() {
        const ui::MessageBox box{8,
                                 29,
                                 {"┌─────────────────────╖", "│ w0 =                ║",
                                  "│ wк =                ║", "╘═════════════════════╝"}};
        const ui::MessageBox error{13,
                                   15,
                                   {"┌──────────────────────────────────────────────────╖",
                                    "│ Ошибка: w0>=wк или w0<=0. Нажмите любую клавишу. ║",
                                    "╘══════════════════════════════════════════════════╝"}};
        // The box starts in column 29 and its label takes 7 characters, so the 14 places of a
        // value run from 36 to 49, inside the right border at 51.
        constexpr int COL = 36;
        // Edited apart from range_, which changes only once both values are accepted; Esc
        // therefore has nothing to undo.
        std::array<Real, 2> v{freq::dialog_w0(range_), range_.wk};
        ui::menu_colours(d_, cols_, mcol::BG, mcol::TEXT);
        ui::draw_box(d_, box);
        ui::draw_shadow(d_, cols_, box);
        ui::menu_colours(d_, cols_, mcol::BG, mcol::TEXT);
        for (int i = 0; i < 2; ++i) ui::write_at(d_, 9 + i, COL, fmt::G(v[i], 14, 8));

        int a = 0;
        ui::NumState f;
        ui::NumProps p;
        p.MAXLEN = 8;
        p.REAL = 1;
        p.FONT = 'T';
        p.COL = COL;
        // Opens field a for editing on row 9 or 10. It reads a by reference, so a must be switched
        // before the call.
        auto open = [&] {
            p.ROW = static_cast<int16_t>(9 + a);
            f.start(fmt::G(v[static_cast<std::size_t>(a)], 14, 8));
            ui::menu_colours(d_, cols_, mcol::HI_BG, mcol::HI_TEXT);
            ui::numkey_show(d_, s_.COLORS, f, p);
        };
        open();
        d_.show_cursor(true);
        for (;;) {
            ui::numkey_place_cursor(d_, f, p);
            auto [sc, as] = ui::next_key(d_);
            if (sc == key::ESC && as == asc::ESC) {
                d_.show_cursor(false);
                return;
            }
            ui::menu_colours(d_, cols_, mcol::HI_BG, mcol::HI_TEXT);
            ui::NUMKEY(d_, s_.COLORS, sc, as, f, p);
            const bool updown = as == asc::NONE && (sc == key::UP || sc == key::DOWN);
            const bool enter = sc == key::ENTER && as == asc::ENTER;
            // An exponent sign just typed waits for its digits.
            if ((!updown && !enter) || f.sign_pending()) continue;
            Real& value = v[static_cast<std::size_t>(a)];
            ui::numkey_real(f, value);  // a text that is no number reads 0
            if (updown) {
                ui::menu_colours(d_, cols_, mcol::BG, mcol::TEXT);
                // Redraws the field being left in plain colours, in the form its value was read.
                // p.ROW still names its row, since open() has not yet moved on.
                ui::write_at(d_, p.ROW, COL, fmt::G(value, 14, 8));
                // With two fields, Up and Down both lead to the other one.
                a = 1 - a;
                open();
                continue;
            }
            d_.show_cursor(false);
            freq::Range typed = range_;
            // For an ordinary characteristic without a pole at zero, 1 to 50 gives a linear grid
            // with step (50 - 1) / 100 = 0.49, while 1 to 200 goes over to decades. A field that
            // read as 0 is refused here.
            if (freq::typed_range(v[0], v[1], fm_, zp_, typed)) {
                range_ = typed;
                ui::WORKBOX(d_, cols_);
                compute();
                return;
            }
            // After a refusal the typed values stay and editing goes on in the same field.
            const platform::KeyEvent k =
                ui::show_message(d_, cols_, error, cols_.c(mcol::TEXT), cols_.c(mcol::BG));
            ui::quit_on_alt_x(d_, k.scan, k.ascii);
            d_.show_cursor(true);
        }
    }

    Display& d_;
    State& s_;
    const WorkCopy& w_;
    const DLGCOL_t& cols_;
    Kind fm_ = Kind::Ordinary;
    // Set once per session, since w_ is const here; when true, typed ranges are swept in decades
    // whatever their top.
    bool zp_ = false;
    freq::Range range_;
    freq::RootErrors errors_;
    // The frequencies of the last sweep, point 1 at index 0.
    freq::Frequencies w_values_{};
};

}  // namespace

void FREQCHAR(Display& d, State& s, const WorkCopy& w, const DLGCOL_t& COLS) {
    Study(d, s, w, COLS).run();
}

}  // namespace dplane
