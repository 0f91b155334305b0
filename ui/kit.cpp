/*
 * Turns the driver's events into the key codes the screens test, and draws the shared boxes,
 * shadows and frames. The waits end in QUIT once the input is closed, and QUIT leaves by throwing
 * ProgramEnd, so code after a wait may not run. A message goes from box_lines, which builds rows
 * of equal width, to show_message, which draws them, waits for a key and paints the pattern over
 * the area. Colours are state of the display that the drawing helpers change and do not put back,
 * so a caller sets its own before it writes again.
 */
#include "ui/kit.hpp"

#include <algorithm>

#include "model/cp866.hpp"

namespace dplane::ui {

using platform::KeyEvent;

void KEYPOLL(Display& d, int32_t& SCAN, int32_t& ASCII) {
    SCAN = 0;
    ASCII = 0;
    KeyEvent ev;
    if (d.poll_key(ev)) {
        SCAN = ev.scan;
        ASCII = ev.ascii;
    } else if (d.input_closed()) {
        // Every poll is part of a wait for a key, and none can come any more:
        // a wait loop must not spin on forever at the end of a key script.
        QUIT(d, 0);
    }
}

void KEYWAIT(Display& d, int32_t& SCAN, int32_t& ASCII) {
    SCAN = 0;
    ASCII = 0;
    KeyEvent ev;
    // An event with both codes 0 counts as no key, so on return at least one of the two is
    // nonzero.
    while (SCAN == 0 && ASCII == 0) {
        if (d.wait_key(ev)) {
            SCAN = ev.scan;
            ASCII = ev.ascii;
        } else if (d.input_closed()) {
            QUIT(d, 0);
        }
    }
}

bool poll_event(Display& d, KeyEvent& ev) {
    if (d.poll_key(ev)) return true;
    // QUIT does not return, so false means only that no event is waiting yet.
    if (d.input_closed()) QUIT(d, 0);
    return false;
}

void wait_event(Display& d, KeyEvent& ev) {
    while (!d.wait_key(ev))
        if (d.input_closed()) QUIT(d, 0);
}

bool event_cell(const Display& d, const KeyEvent& ev, int& row, int& col) {
    return ev.is_mouse() && d.cell_at(ev.x, ev.y, row, col);
}

void wait_yes_no(Display& d, int row, int col, std::string_view text, int32_t& SCAN,
                 int32_t& ASCII) {
    const std::size_t at = text.rfind("(Y/N)");
    // The column is counted in characters, not bytes, because Cyrillic letters take two bytes in
    // UTF-8. For "Выйти? (Y/N)" at column 10, 7 characters come before the bracket, so Y is at 10
    // + 7 + 1 = 18 and N at 20. Without "(Y/N)" the -1 turns clicks off and leaves the keys
    // working.
    const int y_col = at == std::string_view::npos ? -1 : col + utf8_length(text.substr(0, at)) + 1;
    for (;;) {
        KeyEvent ev;
        wait_event(d, ev);
        // Whatever key comes is handed back, not just Y or N; the caller judges it and asks again
        // if need be.
        if (!ev.is_mouse()) {
            SCAN = ev.scan;
            ASCII = ev.ascii;
            return;
        }
        int r = 0, c = 0;
        if (ev.mouse != platform::Mouse::Click || y_col < 0 || !event_cell(d, ev, r, c) || r != row)
            continue;
        if (c == y_col || c == y_col + 2) {
            SCAN = c == y_col ? key::Y : key::N;
            ASCII = c == y_col ? 'Y' : 'N';
            return;
        }
    }
}

Key next_key(Display& d, int flag) {
    Key ev;
    KEYWAIT(d, ev.scan, ev.ascii);
    if (is_alt_x(ev.scan, ev.ascii)) QUIT(d, flag);
    return ev;
}

void SHADE(Display& d, int R1, int R2, int COL, int LEN) {
    LEN = std::clamp(LEN, 0, platform::TEXT_COLS);
    if (LEN == 0) return;
    std::string run;
    // The pattern character takes three bytes in UTF-8. LEN is limited to the screen's width
    // without regard to COL; shade_clipped is the one that keeps a run inside the right edge.
    run.reserve(3 * static_cast<std::size_t>(LEN));
    for (int i = 0; i < LEN; ++i) run += "░";
    for (int r = R1; r <= R2; ++r) {
        d.set_text_position(r, COL);
        d.output_text(run);
    }
}

void FRAME3D(Display& d, int X1, int Y1, int X2, int Y2) {
    // The frame lies wholly outside the given rectangle, 1 to 3 pixels from it. Dark strokes at
    // the left and top against light ones at the right and bottom give the sunken look.
    d.set_line_style(0xFFFF);
    d.set_colour(pal::DARK_GREY);
    d.rectangle(false, X1 - 3, Y1 - 3, X2 + 3, Y2 + 3);
    d.move_to(X1 - 2, Y2 + 2);
    d.line_to(X1 - 2, Y1 - 2);
    d.line_to(X2 + 2, Y1 - 2);
    d.set_colour(pal::BLACK);
    d.move_to(X1 - 1, Y2 + 1);
    d.line_to(X1 - 1, Y1 - 1);
    d.line_to(X2 + 1, Y1 - 1);
    d.set_colour(pal::WHITE);
    d.move_to(X1 - 2, Y2 + 2);
    d.line_to(X2 + 2, Y2 + 2);
    d.line_to(X2 + 2, Y1 - 2);
    d.set_colour(pal::LIGHT_GREY);
    d.move_to(X1 - 1, Y2 + 1);
    d.line_to(X2 + 1, Y2 + 1);
    d.line_to(X2 + 1, Y1 - 1);
}

void WORKBOX(Display& d, const DLGCOL_t& dlg) {
    // A text window left by the screen before would misplace the box.
    d.set_text_window(1, 1, platform::TEXT_ROWS, platform::TEXT_COLS);
    d.set_background_colour(dlg.c(mcol::SCREEN_BG));
    d.clear_screen();
    d.set_background_colour(dlg.c(mcol::BG));
    d.set_text_colour(dlg.c(mcol::TEXT) + 16);
    d.set_text_position(10, 32);
    d.output_text("┌─────────────────┐");
    d.set_text_position(11, 32);
    d.output_text("│    Работаю...   │");
    d.set_text_position(12, 32);
    d.output_text("└─────────────────┘");
    // The notice must be seen while the computation runs without polling.
    d.show();
}

void QUIT(Display& d, int FLAG) {
    if (FLAG == 1) d.set_video_mode(platform::VideoMode::Text);
    d.set_background_colour(pal::BLACK);
    d.show_cursor(true);
    d.set_text_colour(pal::LIGHT_GREY);
    d.clear_screen();
    d.show();
    // FLAG chooses only the video mode; the status is 0 either way. A handler between here and
    // main that catches everything would keep the program from ending.
    throw ProgramEnd{0};
}

void quit_on_alt_x(Display& d, int32_t scan, int32_t ascii) {
    if (is_alt_x(scan, ascii)) QUIT(d, 0);
}

void screen_colours(Display& d, const COLORS_t& c, int bg_role, int fg_role) {
    d.set_background_colour(c.c(bg_role));
    d.set_text_colour(c.c(fg_role));
}

void screen_text(Display& d, const COLORS_t& c, int fg_role) {
    d.set_text_colour(c.c(fg_role));
}

void menu_colours(Display& d, const DLGCOL_t& c, int bg_role, int fg_role) {
    d.set_background_colour(c.c(bg_role));
    d.set_text_colour(c.c(fg_role));
}

void write_error_box(Display& d, const DLGCOL_t& dlg) {
    MessageBox box{17, 15,
                   box_lines(52, {"        Ошибка записи файла! Файл не сохранен.",
                                  "           Нажмите любую клавишу..."})};
    show_message(d, dlg, box, dlg.c(mcol::TEXT), dlg.c(mcol::BG));
}

int MessageBox::width() const {
    // The first row stands for all of them, so the rows must be of one width, as box_lines makes
    // them; the shadow and the repaint rely on it.
    return lines.empty() ? 0 : utf8_length(lines.front());
}

namespace {

// The first n characters of a UTF-8 text (fewer when it is shorter); their
// number goes to count.
std::string first_chars(std::string_view s, int n, int& count) {
    std::size_t i = 0;
    count = 0;
    while (i < s.size() && count < n) {
        // The index moves on by whole characters, so the cut cannot split a multi-byte one.
        next_code_point(s, i);
        ++count;
    }
    return std::string(s.substr(0, i));
}

}  // namespace

std::vector<std::string> box_lines(int w, const std::vector<std::string>& body,
                                   std::string_view title) {
    // A w below 2 is taken as 2, which leaves just the borders.
    const int inner = std::max(w, 2) - 2;
    std::vector<std::string> rows;
    int n = 0;
    if (!title.empty() && inner > 2) {
        // first_chars sets n, which the fill after the title needs. With w 20, inner is 18, and a
        // title of 6 characters gives 2 + 6 + 10.
        std::string t = first_chars(title, inner - 2, n);
        rows.push_back("┌" + repeat("─", 2) + t + repeat("─", inner - 2 - n) + "╖");
    } else {
        rows.push_back("┌" + repeat("─", inner) + "╖");
    }
    for (const auto& text : body) {
        std::string line = "│" + first_chars(text, inner, n);
        // n is at most inner, so the count of blanks cannot go negative before the cast.
        line.append(static_cast<std::size_t>(inner - n), ' ');
        rows.push_back(line + "║");
    }
    rows.push_back("╘" + repeat("═", inner) + "╝");
    return rows;
}

void draw_box(Display& d, const MessageBox& box) {
    for (int i = 0; i < box.height(); ++i) {
        d.set_text_position(box.row + i, box.col);
        d.output_text(box.lines[static_cast<std::size_t>(i)]);
    }
}

namespace {

// SHADE kept inside the screen: a shadow or repaint at the right or bottom
// edge must not wrap onto the next row or scroll the screen.
void shade_clipped(Display& d, int r1, int r2, int col, int len) {
    r2 = std::min(r2, platform::TEXT_ROWS);
    r1 = std::max(r1, 1);
    if (col < 1) {
        // Cells left of column 1 are dropped: col -1 with len 5 becomes col 1 with len 3.
        len += col - 1;
        col = 1;
    }
    // In the last column one cell is left; beyond it len is 0 or less and nothing is drawn.
    len = std::min(len, platform::TEXT_COLS - col + 1);
    if (len > 0 && r1 <= r2) SHADE(d, r1, r2, col, len);
}

}  // namespace

void draw_shadow(Display& d, const DLGCOL_t& dlg, const MessageBox& box) {
    const int r = box.row, c = box.col, h = box.height(), w = box.width();
    d.set_text_colour(dlg.c(mcol::PATTERN));
    d.set_background_colour(dlg.c(mcol::SHADOW_BG));
    // For the box of write_error_box, 52 by 4 at row 17, column 15, this strip is column 67, rows
    // 18..20. The next one is row 21, columns 16..67, and takes the corner.
    shade_clipped(d, r + 1, r + h - 1, c + w, 1);
    shade_clipped(d, r + h, r + h, c + 1, w);
}

void repaint_under(Display& d, const DLGCOL_t& dlg, const MessageBox& box) {
    d.set_text_colour(dlg.c(mcol::PATTERN));
    d.set_background_colour(dlg.c(mcol::SCREEN_BG));
    // One row and one column more than the box take in the shadow, whether or not it was drawn.
    // What stood there before is not restored, so a box belongs over the pattern.
    shade_clipped(d, box.row, box.row + box.height(), box.col, box.width() + 1);
}

KeyEvent show_message(Display& d, const DLGCOL_t& dlg, const MessageBox& box, Colour fg, Colour bg,
                      bool shadow) {
    d.set_text_colour(fg);
    d.set_background_colour(bg);
    draw_box(d, box);
    if (shadow) draw_shadow(d, dlg, box);
    KeyEvent ev;
    // Alt+X closes the box like any other key; a caller that wants it to end the program must test
    // the returned event.
    KEYWAIT(d, ev.scan, ev.ascii);
    repaint_under(d, dlg, box);
    return ev;
}

}  // namespace dplane::ui
