// The boundary table screen: the rows, the delete and insert dialogs and
// their boxes, on top of the bookkeeping of table.cpp.
#include <string>
#include <string_view>
#include <vector>

#include "dpart/table_screen.hpp"

#include "dpart/bnd_report.hpp"
#include "dpart/results.hpp"
#include "dpart/table.hpp"
#include "model/format.hpp"
#include "ui/helpview.hpp"
#include "ui/kit.hpp"
#include "ui/numkey.hpp"

namespace dplane {

namespace {

using platform::Display;
namespace key = platform::key;

constexpr int HELP_TOPIC = 9;

void put(Display& d, int row, int col, std::string_view text) {
    d.set_text_position(row, col);
    d.output_text(text);
}

void lines(Display& d, int row, int col, const std::vector<std::string>& text) {
    for (const std::string& t : text) put(d, row++, col, t);
}

std::string g(double v) {
    return fmt::G(v, 11, 5);
}

// A point row of 69 characters: each cell two blanks, G11.5, three blanks.
std::string point_row(const BNDTAB_t& b, int i) {
    // The row at NPTS1 itself is still printed from the table; only rows beyond it are blank. 16
    // blanks match a filled cell, 2 + 11 + 3, so the bars line up.
    if (i > b.NPTS1)
        return "│" + std::string(16, ' ') + "│" + std::string(16, ' ') + "│" +
               std::string(16, ' ') + "│" + std::string(16, ' ') + "│";
    const TblEntry e = tbl_entry(b, i);
    std::string r = "│";
    for (double v :
         {static_cast<double>(e.W), static_cast<double>(e.K), static_cast<double>(e.T), e.JAC})
        r += "  " + g(v) + "   │";
    return r;
}

// The row without its outer bars: the 67 characters from column 3.
std::string inner(const std::string& row) {
    // The bar takes more than one byte in UTF-8, so its length is taken from the literal; dropping
    // a single byte at each end would cut the character.
    constexpr std::size_t bar = std::string_view("│").size();
    return row.substr(bar, row.size() - 2 * bar);
}

void draw(Display& d, const State& s, const TableView& v) {
    const BNDTAB_t& b = s.BNDTAB;
    d.show_cursor(false);
    ui::screen_colours(d, s.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
    d.clear_screen();
    put(d, 1, 2, "┌────────────────┬────────────────┬────────────────┬────────────────┐");
    put(d, 2, 2, "│       W        │       K        │        T       │     Якобиан    │");
    put(d, 3, 2, "├────────────────┼────────────────┼────────────────┼────────────────┤");
    for (int r = 1; r <= TBL_ROWS; ++r) put(d, r + 3, 2, point_row(b, v.top + r - 1));
    put(d, 24, 2, "└────────────────┴────────────────┴────────────────┴────────────────┘");
    put(d, 25, 2, "F1-помощь, F2-гpафик, F3-Удалить, F4-Пометить, F5-вcтавить, ESC-Выход ");

    // The selection goes over the finished table in a second pass, without the outer bars, so
    // these keep the table colours. Without marking it is the cursor's row alone, so the same loop
    // draws the cursor bar. Rows past NPTS1 are never highlighted.
    const TblRange sel = tbl_selection(v);
    ui::screen_colours(d, s.COLORS, scol::TABLE_HI_BG, scol::TABLE_HI_TEXT);
    for (int r = 1; r <= TBL_ROWS; ++r) {
        const int i = v.top + r - 1;
        if (i >= sel.f && i <= sel.l && i <= b.NPTS1) put(d, r + 3, 3, inner(point_row(b, i)));
    }
}

void break_point_box(Display& d, const State& s) {
    ui::screen_colours(d, s.COLORS, scol::TERROR_BG, scol::TERROR_TEXT);
    lines(d, 15, 21,
          {"┌───────────────────────────────┐", "│        Точка разрыва          │",
           "│  попадает в данный диапазон.  │", "│   Выберите другой диапазон.   │",
           "└───────────────────────────────┘"});
    ui::next_key(d);
}

// Only StartLow and StartHigh are left for the last box, as insert_dialog deals with Ok and
// Nothing itself and the other two are handled above it.
void error_box(Display& d, const State& s, InsCheck c) {
    if (c == InsCheck::BreakPoint) return break_point_box(d, s);
    ui::screen_colours(d, s.COLORS, scol::TERROR_BG, scol::TERROR_TEXT);
    if (c == InsCheck::BufferFull) {
        lines(d, 15, 21,
              {"┌───────────────────────────────┐", "│ Буфер результатов переполнен! │",
               "│  Уменьшите количество точек.  │", "│    Hажмите любую клавишу...   │",
               "└───────────────────────────────┘"});
    } else {
        lines(d, 15, 24,
              {"┌───────────────────────┐", "│  Будьте внимательны!  │",
               c == InsCheck::StartLow ? "│   Ошибка: Wнач <= 0   │" : "│  Ошибка: Wнач >= Wкон │",
               "│ Нажмите любую клавишу │", "└───────────────────────┘"});
    }
    ui::next_key(d);
}

// F3. True when points were deleted.
bool delete_dialog(Display& d, State& s, const TableView& v) {
    BNDTAB_t& b = s.BNDTAB;
    const TblRange r = tbl_selection(v);
    // No box appears when the range touches the row after the last point; F3 then simply does
    // nothing.
    if (!delete_allowed(r, b.NPTS1)) return false;
    ui::screen_colours(d, s.COLORS, scol::TINPUT_BG, scol::TINPUT_TEXT);
    lines(d, 15, 15,
          {"┌─────────────────────────────────────────┐",
           "│    Удалить точки в диапазоне частот     │",
           "│  Wнaч=" + g(tbl_entry(b, r.f).W) + "     Wкон=" + g(tbl_entry(b, r.l).W) + "  │",
           "│      Удалить-ENTER     Отменить-ESC     │",
           "└─────────────────────────────────────────┘"});
    for (;;) {
        auto [scan, ascii] = ui::next_key(d);
        if (scan == key::ESC && ascii == asc::ESC) return false;
        if (scan == key::ENTER && ascii == asc::ENTER) break;
    }
    delete_points(b, r.f, r.l - r.f + 1);
    return true;
}

// F5. The index of the first new point, or 0 when nothing was inserted.
int insert_dialog(Display& d, State& s, const TableView& v) {
    // Planned once, before the box opens. It stays valid for the whole dialog because nothing in
    // the loop changes the table before do_insert.
    const InsPlan plan = plan_insert(s.BNDTAB, s.BRKPTS, v);
    if (plan.refused) {
        break_point_box(d, s);
        return 0;
    }
    // The fields sit on the text drawn by show(), whose box starts at row 15, column 15. On row 17
    // the bar and "  Wнaч=" fill columns 15 to 22, so the first field is at 23; 11 characters of
    // number, five blanks and "Wкон=" put the second at 44. Moving the box means changing these
    // too.
    ui::NumProps props[3];
    props[0].ROW = props[1].ROW = 17;
    props[0].COL = 23;
    props[1].COL = 44;
    props[2].ROW = 18;
    props[2].COL = 44;
    props[2].REAL = 0;
    props[2].MAXLEN = 2;  // three characters with the sign place
    ui::NumState field[3];
    field[0].start(g(plan.ws) + "   ");
    field[1].start(g(plan.we) + "   ");
    field[2].start(fmt::I(INS_DEFAULT_N, 3));
    int a = 0;

    // Returns a copy, because the result is fed back into start() of the same field and must not
    // point into text being replaced.
    auto text = [&](int i) {
        return std::string(
            field[i].text().substr(0, static_cast<std::size_t>(props[i].shown_length())));
    };
    // The box is printed with the values first offered, so the fields that are not active are
    // printed over it with their current texts, and the active one last in its own colours.
    auto show = [&]() {
        ui::screen_colours(d, s.COLORS, scol::TINPUT_BG, scol::TINPUT_TEXT);
        lines(
            d, 15, 15,
            {"┌──────────────────────────────────────────┐",
             "│     Вставить точки в диапазоне частот    │",
             "│  Wнaч=" + g(plan.ws) + "     Wкон=" + g(plan.we) + "   │",
             "│" + fmt::X(10) + "Количество точек: " + fmt::I(INS_DEFAULT_N, 3) + fmt::X(10) + " │",
             "│     Вставить-ENTER     Отменить-ESC      │",
             "└──────────────────────────────────────────┘"});
        for (int i = 0; i < 3; ++i) {
            if (i == a) continue;
            put(d, props[i].ROW, props[i].COL, text(i));
        }
        ui::screen_colours(d, s.COLORS, scol::TINPUT_HI_BG, scol::TINPUT_HI_TEXT);
        ui::numkey_show(d, s.COLORS, field[a], props[a]);
    };
    // Unlike the K,T entry, the field being left is not checked; all three are read together on
    // Enter. Starting the new field from its own text keeps the value, and the next key typed
    // replaces it.
    auto move = [&](int to) {
        field[to].start(text(to));
        a = to;
        show();
    };

    show();
    for (;;) {
        ui::screen_colours(d, s.COLORS, scol::TINPUT_HI_BG, scol::TINPUT_HI_TEXT);
        ui::numkey_place_cursor(d, field[a], props[a]);
        d.show_cursor(true);
        platform::KeyEvent ev;
        ui::wait_event(d, ev);
        if (ev.is_mouse()) {
            // A click in another field moves there, as Up and Down do.
            int row = 0, col = 0;
            if ((ev.mouse == Mouse::Click || ev.mouse == Mouse::DoubleClick) &&
                ui::event_cell(d, ev, row, col) && !field[a].sign_pending())
                for (int i = 0; i < 3; ++i)
                    if (i != a && ui::numkey_hit(props[i], row, col)) move(i);
            continue;
        }
        const int32_t scan = ev.scan, ascii = ev.ascii;
        ui::quit_on_alt_x(d, scan, ascii);
        if (scan == key::ESC && ascii == asc::ESC) break;
        if (scan == key::UP && ascii == asc::NONE) {
            // Adding 2 modulo 3 is one step back without going negative: 0 goes to 2, 2 to 1, 1 to
            // 0.
            move((a + 2) % 3);
            continue;
        }
        if (scan == key::DOWN && ascii == asc::NONE) {
            move((a + 1) % 3);
            continue;
        }
        if (scan == key::ENTER && ascii == asc::ENTER) {
            Real ws = 0, we = 0;
            int32_t n = 0;
            // A text that is no number reads 0 and meets the checks as such.
            ui::numkey_real(field[0], ws);
            ui::numkey_real(field[1], we);
            ui::numkey_int(field[2], props[2], n);
            const InsCheck c = check_insert(plan, s.BNDTAB, s.BRKPTS, ws, we, n);
            if (c == InsCheck::Nothing) break;
            if (c == InsCheck::Ok) {
                d.show_cursor(false);
                // The typed ws and we are used, but the position and the number of replaced
                // entries still come from the plan. Its pos is at least 1, so the caller can tell
                // it from the 0 of a cancelled dialog.
                do_insert(s, plan, ws, we, n);
                return plan.pos;
            }
            d.show_cursor(false);
            error_box(d, s, c);
            // The values stay as typed; the next key typed replaces them.
            for (int i = 0; i < 3; ++i) field[i].start(text(i));
            // Redrawing the dialog also wipes the message: the dialog covers rows 15 to 20 and
            // columns 15 to 58, and the error boxes lie inside that area.
            show();
            continue;
        }
        ui::screen_colours(d, s.COLORS, scol::TINPUT_HI_BG, scol::TINPUT_HI_TEXT);
        ui::NUMKEY(d, s.COLORS, scan, ascii, field[a], props[a]);
    }
    d.show_cursor(false);
    return 0;
}

// The wheel scrolls the window; a click on a point's row (between the outer
// bars) puts the cursor there. A redraw follows either way, the screen being
// drawn whole.
void mouse(const Display& d, TableView& v, const platform::KeyEvent& ev, int npts1) {
    constexpr int FIRST_COL = 2, LAST_COL = 70;
    int row = 0, col = 0;
    if (ev.mouse == Mouse::WheelUp || ev.mouse == Mouse::WheelDown)
        tbl_scroll(v, ev.mouse == Mouse::WheelUp ? -TBL_WHEEL : TBL_WHEEL, npts1);
    else if ((ev.mouse == Mouse::Click || ev.mouse == Mouse::DoubleClick) &&
             ui::event_cell(d, ev, row, col) && col >= FIRST_COL && col <= LAST_COL)
        tbl_click(v, row, npts1);
}

}  // namespace

void TABLE(Display& d, State& s, ModeCalls& modes) {
    TableView v;
    tbl_place(v, 1, s.BNDTAB.NPTS1);
    for (;;) {
        draw(d, s, v);
        // The report is built from BNDTAB on each pass, so it follows a delete or an insert. The
        // object lives to the end of the pass, which includes the wait for a key and the dialogs
        // opened from the switch.
        const platform::ShownTable shown(d, boundary_report(s.BNDTAB));
        platform::KeyEvent ev;
        ui::wait_event(d, ev);
        if (ev.is_mouse()) {
            mouse(d, v, ev, s.BNDTAB.NPTS1);
            continue;
        }
        const int32_t scan = ev.scan, ascii = ev.ascii;
        ui::quit_on_alt_x(d, scan, ascii);
        if (scan == key::ESC && ascii == asc::ESC) break;
        // Esc comes with a character code and is tested first; past this line only keys without
        // one get through, so the switch sees function and cursor keys.
        if (ascii != asc::NONE) continue;
        switch (scan) {
            case key::F1:
                ui::help_or_notice(d, s.COLORS, s.DLGCOL, HELP_TOPIC, {});
                break;
            case key::F2:
                modes.region_plot(d, s, s.MAIN.MENUCOL, s.MAIN.FNAME, PlotFrom::Table);
                break;
            case key::F3: {
                // Taken before the marking is cleared, because tbl_selection would then give the
                // cursor row. After deleting rows 5 to 8 the cursor lands on 5, where the old row
                // 9 now is.
                const int f = tbl_selection(v).f;
                if (delete_dialog(d, s, v)) {
                    v.marking = false;
                    tbl_place(v, f, s.BNDTAB.NPTS1);
                }
                break;
            }
            case key::F5:
                if (int pos = insert_dialog(d, s, v); pos > 0) {
                    // The marked indices no longer fit the table once points have moved, so
                    // marking ends, and the cursor goes to the first new point.
                    v.marking = false;
                    tbl_place(v, pos, s.BNDTAB.NPTS1);
                }
                break;
            default:
                tbl_key(v, scan, s.BNDTAB.NPTS1);
                break;
        }
    }
    d.show_cursor(false);
}

}  // namespace dplane
