// The result screens of a computed boundary and the D-partition results file.
#include "dpart/results.hpp"

#include <algorithm>
#include <string_view>

#include "model/format.hpp"
#include "model/ktform.hpp"
#include "modelling/model.hpp"
#include "ui/kit.hpp"
#include "ui/numkey.hpp"
#include "ui/save.hpp"

namespace dplane {

namespace {

using platform::Display;

std::string repeat(std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// " ┌", three times 13 "─" and the joint, 12 "─", the corner.
std::string rule_line(std::string_view left, std::string_view joint, std::string_view right) {
    std::string r = " ";
    r += left;
    for (int i = 0; i < 3; ++i) r += repeat("─", 13) + std::string(joint);
    r += repeat("─", 12);
    r += right;
    return r;
}

std::string break_line(int k, Real bp) {
    std::string line = "W";
    line += fmt::I(k, 2);
    line += " =";
    line += fmt::G(bp, 14, 8);
    return line;
}

int break_count(const State& s) {
    return std::clamp(s.BRKPTS.NBP, 0, 21);
}

void colours(Display& d, int bg_role, int fg_role, const State& s) {
    d.set_background_colour(s.COLORS.c(bg_role));
    d.set_text_colour(s.COLORS.c(fg_role));
}

void put(Display& d, int row, int col, std::string_view text) {
    d.set_text_position(row, col);
    d.output_text(text);
}

void wait_key(Display& d) {
    int32_t scan = 0, ascii = 0;
    ui::KEYWAIT(d, scan, ascii);
    ui::quit_on_alt_x(d, scan, ascii);
}

}  // namespace

std::vector<std::string> results_records(const State& s) {
    std::vector<std::string> r;
    r.push_back(" ");
    const int c = break_count(s);
    if (c == 0) {
        r.push_back(fmt::X(30) + "Точек разрыва  нет");
    } else {
        r.push_back(fmt::X(30) + "Точки разрыва:");
        r.push_back(" ");
        for (int k = 1; k <= c; ++k) r.push_back(break_line(k, s.BRKPTS.BP(k)));
    }
    r.push_back("");
    r.push_back("     Уравнения особых прямых:");
    r.push_back(" " + s.SINGTXT.L1);
    r.push_back(" " + s.SINGTXT.L2);
    r.push_back("");
    r.push_back(" ");
    r.push_back(rule_line("┌", "┬", "┐"));
    r.push_back(" │" + fmt::X(6) + "W" + fmt::X(6) + "│" + fmt::X(6) + "K" + fmt::X(6) + "│" +
                fmt::X(6) + "T" + fmt::X(6) + "│" + fmt::X(2) + "Якобиан" + fmt::X(2) + " │");
    r.push_back(rule_line("├", "┼", "┤"));
    const BNDTAB_t& b = s.BNDTAB;
    const int last = std::min(b.NPTS1 - 1, MAXPTS);
    for (int i = 1; i <= last; ++i)
        r.push_back(" │ " + fmt::G(b.W(i), 11, 5) + " │ " + fmt::G(b.K(i), 11, 5) + " │ " +
                    fmt::G(b.T(i), 11, 5) + " │" + fmt::G(b.JAC(i), 11, 5) + " │");
    r.push_back(rule_line("└", "┴", "┘"));
    return r;
}

void BRKSCR(Display& d, const State& s) {
    d.show_cursor(false);
    colours(d, 14, 16, s);
    d.clear_screen();
    put(d, 25, 26, "Для выхода нажмите любую клавишу");
    const int c = break_count(s);
    if (c == 0) {
        d.set_text_colour(s.COLORS.c(15));
        put(d, 2, 32, "Точек разрыва нет");
    } else {
        put(d, 2, 34, "Точки разрыва:");
        d.set_text_colour(s.COLORS.c(15));
        // n <= 20 gives at most 19, which end on row 23; row 25 is the hint.
        for (int k = 1; k <= c && k + 4 <= 24; ++k)
            put(d, k + 4, 15, break_line(k, s.BRKPTS.BP(k)));
    }
    wait_key(d);
}

void SINGSCR(Display& d, const State& s) {
    d.show_cursor(false);
    colours(d, 14, 16, s);
    d.clear_screen();
    put(d, 8, 26, "Для выхода нажмите любую клавишу");
    put(d, 2, 29, "Уравнения особых прямых:");
    d.set_text_colour(s.COLORS.c(15));
    put(d, 4, 8, s.SINGTXT.L1);
    put(d, 5, 8, s.SINGTXT.L2);
    wait_key(d);
}

void KTENTRY(Display& d, State& s) {
    namespace key = platform::key;
    colours(d, 14, 16, s);
    d.clear_screen();
    put(d, 2, 27, "Введите значения К и Т ");
    d.set_text_colour(s.COLORS.c(15));
    put(d, 6, 15, "Для ввода K и T нажмите Enter, для выхода Esc");
    put(d, 4, 22, "K=                 T= 1.0000000         ");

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
        colours(d, bg, fg, s);
        ui::numkey_show(d, s.COLORS, field[i], props[i]);
    };
    auto activate = [&](int i) {
        a = i;
        field[a].start(fmt::G(*value[a], 14, 8));
        show(a, 17, 18);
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
        colours(d, 17, 18, s);
        ui::numkey_place_cursor(d, field[a], props[a]);
        d.show_cursor(true);
        int32_t scan = 0, ascii = 0;
        ui::KEYWAIT(d, scan, ascii);
        ui::quit_on_alt_x(d, scan, ascii);
        if (scan == key::ESC && ascii == 27) {
            take();
            break;
        }
        if ((scan == key::LEFT || scan == key::RIGHT) && ascii == 0) {
            if (!take()) continue;
            field[a].start(fmt::G(*value[a], 14, 8));
            show(a, 14, 15);
            activate(1 - a);
            continue;
        }
        if (scan == key::ENTER && ascii == 13) {
            if (!take()) continue;
            d.show_cursor(false);
            plain_form(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, K, T, s.KTCOEF.P1, s.KTCOEF.P2);
            // The modelling mode works on copies of the orders, so that the
            // boundary's K,T form keeps its own.
            int32_t n = s.BNDTAB.n, m = s.BNDTAB.m;
            MODEL(d, s, n, m, s.KTCOEF.P2, s.KTCOEF.P1, K, T, s.MAIN.FNAME, s.MAIN.MENUCOL);
            // The modelling mode leaves MODE at 2 once its editor was left
            // with Enter; the D-partition goes on, and its orders screen and
            // loads must keep the K,T forms.
            s.MODE = 0;
            break;
        }
        colours(d, 17, 18, s);
        ui::NUMKEY(d, s.COLORS, scan, ascii, field[a], props[a]);
    }
    d.show_cursor(false);
}

void RESSAVE(Display& d, State& s) {
    ui::save_records(d, s, s.MAIN.MENUCOL, [&s] { return results_records(s); });
}

void open_region_plot(Display&, State&) {}

}  // namespace dplane
