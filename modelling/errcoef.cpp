/*
 * Shows the study as two pages: the error transfer function made from the working copy, then its
 * series coefficients. On the first page Esc leaves and any other key goes on; a pole at s = 0
 * then ends the study with a message instead of the second page. On the second page F1 saves and
 * draws the page again, and any other key leaves.
 */
#include "modelling/errcoef.hpp"

#include <algorithm>
#include <string>

#include "model/colours.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/keys.hpp"
#include "modelling/editor.hpp"
#include "modelling/errcoef_core.hpp"
#include "modelling/report_tables.hpp"
#include "modelling/results_file.hpp"
#include "ui/kit.hpp"

namespace dplane {

namespace {

using platform::Display;
namespace key = platform::key;

// A coefficient row of the first page adds up to 80 columns: 19 blanks, 18 for b, 12 blanks, 18
// for a, 13 blanks.
constexpr int LETTER_COL_B = 20, LETTER_COL_A = 50, FIRST_ROW = 3, COEF_COL = 28;

void head(Display& d, const State& s) {
    ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_HEAD);
}

void body(Display& d, const State& s) {
    ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
}

// Фe's numerator beside its denominator, labelled from the highest power.
void draw_tf(Display& d, const State& s, const ErrorTf& f) {
    body(d, s);
    d.clear_screen();
    head(d, s);
    ui::write_at(d, 1, 24, "Пеpедаточная функция для ошибки Фe(s)");
    ui::write_at(d, 2, 25, "Числитель");
    ui::write_at(d, 2, 54, "Знаменатель");
    body(d, s);
    // Each cell is 18 characters wide.
    for (int i = 0; i <= f.n; ++i)
        ui::write_at(d, i + FIRST_ROW, 1,
                     fmt::X(LETTER_COL_B - 1) + tf_cell('b', i, f.en(f.n - i)) +
                         fmt::X(LETTER_COL_A - LETTER_COL_B - 18) + tf_cell('a', i, f.ed(f.n - i)) +
                         fmt::X(80 - LETTER_COL_A - 17));
    head(d, s);
    ui::write_at(d, editor_prompt_row(f.n), 8,
                 "Для вычисления коэфициентов ошибок нажмите Enter, для выхода - Esc");
}

void pole_at_zero(Display& d, const State& s, int n) {
    const int row = editor_prompt_row(n);
    body(d, s);
    // The key line is wiped first, so no end of it shows beside the message.
    ui::write_at(d, row, 1, fmt::X(80));
    ui::screen_colours(d, s.COLORS, scol::TERROR_BG, scol::TERROR_TEXT);
    // Centred by characters: a text of 60 would start at column 11.
    ui::write_at(d, row, (80 - utf8_length(ERR_POLE_AT_ZERO)) / 2 + 1, ERR_POLE_AT_ZERO);
    ui::next_key(d);
}

void draw_series(Display& d, const State& s, const ErrorSeries& c) {
    body(d, s);
    d.clear_screen();
    head(d, s);
    ui::write_at(d, 1, 30, "Коэффициенты ошибок ");
    body(d, s);
    // The line runs to the screen's right edge.
    constexpr int width = platform::TEXT_COLS - COEF_COL + 1;
    for (int k = 0; k < ERR_TERMS; ++k) {
        const std::string t = coef_text(k, c.c[static_cast<std::size_t>(k)]);
        // Measured in characters, because an overflowing value is shown as a Cyrillic word of two
        // bytes a letter.
        ui::write_at(d, k + FIRST_ROW, COEF_COL, t + fmt::X(width - utf8_length(t)));
    }
    head(d, s);
    ui::write_at(d, 25, 13, "Для выхода нажмите Esc, для сохранения результатов - F1");
}

}  // namespace

void ERRCOEF(Display& d, State& s, const WorkCopy& w, const DLGCOL_t& COLS) {
    s.FILEFL.w(3) = 0;
    const ErrorTf f = error_tf(w);
    draw_tf(d, s, f);
    // The lambda limits the life of shown to the wait: it is gone before anything else is drawn.
    const KeyEvent k = [&] {
        const platform::ShownTable shown(d, error_tf_report(f));
        return ui::next_key(d);
    }();
    if (k.is(key::ESC, asc::ESC)) return;
    const ErrorSeries c = error_series(f);
    // On a pole error_series returns before it computes a coefficient, so c must not be drawn or
    // saved.
    if (c.result == SeriesResult::PoleAtZero) return pole_at_zero(d, s, f.n);
    for (;;) {
        draw_series(d, s, c);
        const KeyEvent after = [&] {
            const platform::ShownTable shown(d, error_series_report(c));
            return ui::next_key(d);
        }();
        if (!after.is(key::F1, asc::NONE)) return;
        // f and c stay unchanged through the loop, so pressing F1 again offers the same records.
        save_results(d, s, COLS, [&] { return errcoef_records(f, c); });
    }
}

}  // namespace dplane
