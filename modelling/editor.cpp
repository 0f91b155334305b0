/*
 * Runs a two-column coefficient table on the text screen: it draws the page, then for the current
 * cell highlights the value, loads it into a number field and feeds keys to that field until the
 * cell is left. The typed text reaches the DEN or NUM element when an arrow, Enter, F2 or a click
 * on another cell ends the entry; Esc drops it but keeps the cells stored before. The working copy
 * supplies the orders throughout and takes the arrays in on Enter, which sends the user back to a0
 * while that is zero.
 */
#include "modelling/editor.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "model/colours.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/keys.hpp"
#include "ui/calc.hpp"
#include "ui/kit.hpp"
#include "ui/numkey.hpp"

namespace dplane {

namespace {

using platform::Display;
namespace key = platform::key;

enum class Column { B, A };

// A cell is 18 characters, so b fills columns 20..37 and a fills 50..67.
constexpr int LETTER_COL_B = 20, LETTER_COL_A = 50;  // the values start 4 columns further
constexpr std::string_view A0_ERROR = " Ошибка: a0=0 ! Нажмите любую клавишу... ";

// "b3= " or "b12=" and the value in G14.8: 18 characters either way.
std::string cell_text(char letter, int i, Real v) {
    std::string t(1, letter);
    t += i < 10 ? fmt::I(i, 1) + "= " : fmt::I(i, 2) + "=";
    return t + fmt::G(v, 14, 8);
}

class Editor {
  public:
    Editor(Display& d, State& s, Coefs& den, Coefs& num, WorkCopy& w)
        : d_(d), s_(s), den_(den), num_(num), w_(w) {}

    EditorExit run() {
        draw();
        for (;;) {
            // Column b is shorter when m < n: coming from a5 with m = 2 lands on b2. Without the
            // limit the power m - i would be -3, outside the array.
            if (col_ == Column::B) i_ = std::min(i_, w_.m);
            show_cell(scol::TABLE_HI_BG, scol::TABLE_HI_TEXT);
            start_field();
            if (const auto exit = edit_cell()) return *exit;
        }
    }

  private:
    // Display index i counts from the highest power down.
    Real& element(Column c, int i) { return c == Column::B ? num_(w_.m - i) : den_(w_.n - i); }
    Real& current() { return element(col_, i_); }
    static int value_col(Column c) { return (c == Column::B ? LETTER_COL_B : LETTER_COL_A) + 4; }

    void draw() {
        ui::screen_colours(d_, s_.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
        d_.clear_screen();
        ui::write_at(d_, 1, 10, "Пользуясь клавишами перемещения курсора, задайте коэффициенты");
        ui::write_at(d_, 2, 13,
                     w_.closed ? "передаточной функции Ф(s) (обязательное условие: a0<>0):"
                               : "передаточной функции W(s) (обязательное условие: a0<>0):");
        for (int i = 0; i <= w_.n; ++i) {
            std::string line = fmt::X(80);
            auto put = [&](int col, char letter, Real v) {
                const std::string t = cell_text(letter, i, v);
                // Screen columns count from 1 and string positions from 0, so b starts at position
                // 19.
                line.replace(static_cast<std::size_t>(col - 1), t.size(), t);
            };
            if (i <= w_.m) put(LETTER_COL_B, 'b', element(Column::B, i));
            put(LETTER_COL_A, 'a', element(Column::A, i));
            ui::write_at(d_, i + 4, 1, line);
        }
        ui::write_at(d_, editor_prompt_row(w_.n), 4,
                     "Для ввода коэффициентов нажмите Enter, для выхода - Esc, калькулятор - F2");
        d_.show_cursor(true);
    }

    void show_cell(int bg, int fg) {
        ui::screen_colours(d_, s_.COLORS, bg, fg);
        ui::write_at(d_, i_ + 4, value_col(col_), fmt::G(current(), 14, 8));
    }

    // Runs on each entry to a cell, so the field starts from the stored element and lies exactly
    // over the value that show_cell has drawn.
    void start_field() {
        field_.start(fmt::G(current(), 14, 8));
        props_.MAXLEN = 8;
        props_.REAL = 1;
        props_.FONT = 'T';
        props_.ROW = static_cast<int16_t>(i_ + 4);
        props_.COL = static_cast<int16_t>(value_col(col_));
    }

    Real field_value() const {
        Real v = 0;
        ui::numkey_real(field_, v);  // v = 0 for a text that is no number
        return v;
    }

    // The field into its element, shown back in G14.8 in the normal colours.
    void store() {
        current() = field_value();
        show_cell(scol::TABLE_BG, scol::TABLE_TEXT);
    }

    // Keys for the current cell until it is left for another one (nothing
    // returned) or the editor is left.
    std::optional<EditorExit> edit_cell() {
        for (;;) {
            ui::numkey_place_cursor(d_, field_, props_);
            platform::KeyEvent ev;
            ui::wait_event(d_, ev);
            if (ev.is_mouse()) {
                // The old cell is already stored and col_ and i_ already name the clicked one, so
                // returning lets run() open it.
                if (clicked_cell(ev)) return std::nullopt;
                continue;
            }
            const int32_t sc = ev.scan, as = ev.ascii;
            ui::quit_on_alt_x(d_, sc, as);
            if (sc == key::ESC && as == asc::ESC) return EditorExit::Escaped;
            if (sc == key::F2 && as == asc::NONE) {
                // The calculator starts from the text in the field, not from the stored element,
                // and its result goes straight into the element. Returning makes run() load the
                // field again from there.
                current() = ui::calc_cell(d_, s_, field_value());
                draw();
                return std::nullopt;
            }
            ui::screen_colours(d_, s_.COLORS, scol::TABLE_HI_BG, scol::TABLE_HI_TEXT);
            ui::NUMKEY(d_, s_.COLORS, sc, as, field_, props_);
            // NUMKEY has had the key first, arrows and Enter included, so the sign_pending test
            // below sees the field as the key left it.
            const bool arrow = as == asc::NONE && (sc == key::LEFT || sc == key::RIGHT ||
                                                   sc == key::UP || sc == key::DOWN);
            const bool enter = sc == key::ENTER && as == asc::ENTER;
            // An exponent sign just typed waits for its digits.
            if ((!arrow && !enter) || field_.sign_pending()) continue;
            // Must come before col_ and i_ move, because store() writes to the cell they name.
            store();
            if (enter) return accept();
            // Up and Down wrap within the column: with m = 2, Up from b0 goes to b2 and Down from
            // b2 goes to b0.
            const int last = col_ == Column::B ? w_.m : w_.n;
            if (sc == key::LEFT || sc == key::RIGHT)
                col_ = col_ == Column::B ? Column::A : Column::B;
            else if (sc == key::UP)
                i_ = i_ == 0 ? last : i_ - 1;
            else
                i_ = i_ == last ? 0 : i_ + 1;
            return std::nullopt;
        }
    }

    // A click on another coefficient's value: the one edited is kept as an
    // arrow key keeps it, and the clicked one is edited next.
    bool clicked_cell(const platform::KeyEvent& ev) {
        int row = 0, col = 0;
        if (ev.mouse != Mouse::Click && ev.mouse != Mouse::DoubleClick) return false;
        // A click is ignored while an exponent sign waits for its digits, just as the arrows are.
        if (!ui::event_cell(d_, ev, row, col) || field_.sign_pending()) return false;
        for (const Column c : {Column::B, Column::A}) {
            const int i = row - 4;
            // The hit test uses the current field's settings with only the position moved to the
            // candidate cell.
            ui::NumProps at = props_;
            at.ROW = static_cast<int16_t>(row);
            at.COL = static_cast<int16_t>(value_col(c));
            if (i < 0 || i > (c == Column::B ? w_.m : w_.n) || !ui::numkey_hit(at, row, col))
                continue;
            // A click inside the edited cell leaves the typed text alone; storing and reloading
            // would reformat it in the middle of an entry.
            if (c == col_ && i == i_) return false;
            store();
            col_ = c;
            i_ = i;
            return true;
        }
        return false;
    }

    std::optional<EditorExit> accept() {
        reload_work(w_, den_, num_);
        s_.MODE = MODE_EDITED;
        // Display index 0 is the highest power, so a0 is a(n): for n = 3 it is a(3). The test
        // reads w, so reload_work has to run first.
        if (w_.a(w_.n) != 0) return EditorExit::Accepted;
        ui::screen_colours(d_, s_.COLORS, scol::TERROR_BG, scol::TERROR_TEXT);
        ui::write_at(d_, 3, 21, A0_ERROR);
        ui::next_key(d_);
        ui::screen_colours(d_, s_.COLORS, scol::TABLE_BG, scol::TABLE_TEXT);
        // The blanks are counted in characters, not bytes, since a Cyrillic letter takes two bytes
        // in UTF-8.
        ui::write_at(d_, 3, 21, fmt::X(utf8_length(A0_ERROR)));
        col_ = Column::A;
        i_ = 0;
        return std::nullopt;
    }

    Display& d_;
    State& s_;
    Coefs& den_;
    Coefs& num_;
    WorkCopy& w_;
    Column col_ = Column::B;
    // Display index of the edited cell, in 0..m for column B and 0..n for column A once run() has
    // limited it.
    int i_ = 0;
    ui::NumState field_;
    ui::NumProps props_;
};

}  // namespace

int editor_prompt_row(int n) {
    // The last coefficient is on row n + 4, so one blank row stays above the key line: n = 3 ends
    // on row 7 and gives row 9.
    return std::min(n + 6, platform::TEXT_ROWS);
}

EditorExit PLAINED(Display& d, State& s, Coefs& DEN, Coefs& NUM, WorkCopy& w) {
    return Editor(d, s, DEN, NUM, w).run();
}

}  // namespace dplane
