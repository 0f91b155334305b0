// The result screens of a computed boundary and the D-partition results file.
#include "dpart/results.hpp"

#include <algorithm>
#include <string_view>

#include "model/format.hpp"
#include "model/ktform.hpp"
#include "ui/kit.hpp"
#include "ui/numkey.hpp"
#include "ui/save.hpp"

namespace dplane {

namespace {

using platform::Display;

void put(Display& d, int row, int col, std::string_view text) {
    d.set_text_position(row, col);
    d.output_text(text);
}

}  // namespace

void BRKSCR(Display& d, const State& s) {
    d.show_cursor(false);
    ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_HEAD);
    d.clear_screen();
    put(d, 25, 26, "Для выхода нажмите любую клавишу");
    const int c = break_count(s);
    if (c == 0) {
        d.set_text_colour(s.COLORS.c(scol::TABLE_TEXT));
        put(d, 2, 32, "Точек разрыва нет");
    } else {
        put(d, 2, 34, "Точки разрыва:");
        d.set_text_colour(s.COLORS.c(scol::TABLE_TEXT));
        // n <= 20 gives at most 19, which end on row 23; row 25 is the hint.
        for (int k = 1; k <= c && k + 4 <= 24; ++k)
            put(d, k + 4, 15, break_line(k, s.BRKPTS.BP(k)));
    }
    ui::next_key(d);
}

void SINGSCR(Display& d, const State& s) {
    d.show_cursor(false);
    ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_HEAD);
    d.clear_screen();
    put(d, 8, 26, "Для выхода нажмите любую клавишу");
    put(d, 2, 29, "Уравнения особых прямых:");
    d.set_text_colour(s.COLORS.c(scol::TABLE_TEXT));
    put(d, 4, 8, s.SINGTXT.L1);
    put(d, 5, 8, s.SINGTXT.L2);
    ui::next_key(d);
}

void KTENTRY(Display& d, State& s, ModeCalls& modes) {
    namespace key = platform::key;
    ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_HEAD);
    d.clear_screen();
    put(d, 2, 27, "Введите значения К и Т ");
    d.set_text_colour(s.COLORS.c(scol::TABLE_TEXT));
    put(d, 6, 15, "Для ввода K и T нажмите Enter, для выхода Esc");
    // These labels have to agree with the field columns set below, 25 for K and 44 for T. The T
    // value on screen at the start comes from this text, because activate(0) draws only the K
    // field.
    put(d, 4, 22, "K=                 T= 1.0000000         ");

    // Both are references into MAIN, so an accepted value goes straight into the state and is
    // still there after the screen closes. Each entry starts again from K = T = 1.
    Real& K = s.MAIN.K;
    Real& T = s.MAIN.T;
    K = 1.0f;
    T = 1.0f;
    ui::NumProps props[2];
    props[0].ROW = props[1].ROW = 4;
    props[0].COL = 25;
    props[1].COL = 44;
    ui::NumState field[2];
    Real* value[2] = {&K, &T};
    int a = 0;  // the active field

    auto show = [&](int i, int bg, int fg) {
        ui::screen_colours(d, s.COLORS, bg, fg);
        ui::numkey_show(d, s.COLORS, field[i], props[i]);
    };
    auto activate = [&](int i) {
        a = i;
        field[a].start(fmt::G(*value[a], 14, 8));
        show(a, scol::TABLE_HI_BG, scol::TABLE_HI_TEXT);
    };
    // The active field into its value; false, and nothing changes, when the
    // text is no number (an exponent without digits, say).
    auto take = [&]() {
        Real v = 0;
        if (field[a].sign_pending() || !ui::numkey_real(field[a], v)) return false;
        *value[a] = v;
        return true;
    };

    activate(0);
    for (;;) {
        ui::screen_colours(d, s.COLORS, scol::TABLE_HI_BG, scol::TABLE_HI_TEXT);
        ui::numkey_place_cursor(d, field[a], props[a]);
        d.show_cursor(true);
        auto [scan, ascii] = ui::next_key(d);
        // Esc keeps a readable value too: take() stores it if it can and its result is ignored, so
        // an unreadable text leaves the last good value and does not hold the user here.
        if (scan == key::ESC && ascii == asc::ESC) {
            take();
            break;
        }
        // With two fields Left and Right do the same: 1 - a turns 0 into 1 and 1 into 0. The field
        // being left is taken first and reprinted from the stored value; if it cannot be read, the
        // cursor stays in it.
        if ((scan == key::LEFT || scan == key::RIGHT) && ascii == asc::NONE) {
            if (!take()) continue;
            field[a].start(fmt::G(*value[a], 14, 8));
            show(a, scol::TABLE_BG, scol::TABLE_TEXT);
            activate(1 - a);
            continue;
        }
        if (scan == key::ENTER && ascii == asc::ENTER) {
            // Only the active field needs taking, as the other one was taken when the cursor left
            // it or still holds its starting 1.
            if (!take()) continue;
            d.show_cursor(false);
            modes.model(d, s, PlainSystem::at_point(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, {K, T}));
            break;
        }
        ui::screen_colours(d, s.COLORS, scol::TABLE_HI_BG, scol::TABLE_HI_TEXT);
        ui::NUMKEY(d, s.COLORS, scan, ascii, field[a], props[a]);
    }
    d.show_cursor(false);
}

void RESSAVE(Display& d, State& s) {
    // The lambda holds s by reference, so the records are built from the state as it stands when
    // save_records calls it.
    ui::save_records(d, s, s.MAIN.MENUCOL, [&s] { return results_records(s); });
}

}  // namespace dplane
