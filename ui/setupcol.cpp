// The settings screen: its menu, the menu and table colour screens with
// their live samples, the save, the video-mode box. The graph colours are
// in setupcol_graph.cpp.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "model/colours.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"
#include "ui/kit.hpp"
#include "ui/menubar.hpp"
#include "ui/settings.hpp"
#include "ui/setupcol_core.hpp"
#include "ui/setupcol_screens.hpp"
#include "ui/video.hpp"

namespace dplane::ui {

namespace {

constexpr int32_t HELP_TOPIC = 7;
constexpr int16_t ITEM_LEN = 16;
constexpr int16_t MENU_ROW = 3;
constexpr int LINE = 79;

// The first six values follow the order of ITEMS and HELP; ESC_KEY = 7 and HELP_KEY = 8 are
// MENUBAR's N+1 and N+2 for N = 6. An item added or moved must change all three lists together, or
// the switch in SETUPCOL runs the wrong screen.
enum MainItem : int16_t { MENU = 1, GRAPHS, TABLES, SAVE, VIDEO_ITEM, LEAVE, ESC_KEY, HELP_KEY };

// The blank at the end of each text counts in its shown width and keeps the items apart. The
// widths 5, 8, 8, 13, 11 and 6 add up to 51, within the 78 that MENUBAR accepts, and none is over
// ITEM_LEN.
constexpr std::array<std::string_view, 6> ITEMS = {"Меню ",         "Графики ",    "Таблицы ",
                                                   "Сохр. устан. ", "Видеорежим ", "Выход "};
constexpr std::array<std::string_view, 6> HELP = {
    " Выбор цвета компонентов меню",
    " Выбор цвета компонентов графиков",
    " Выбор цвета компонентов таблиц",
    " Сохранение выбраных цветов на диске в файле dplane.dat",
    " Выбор желаемого видеорежима (при необходимости) ",
    " Выход из режима настройки цветов"};

// Counts characters, not bytes, since a Cyrillic letter takes two bytes in UTF-8. A text longer
// than w comes back uncut.
std::string padded(std::string_view t, int w) {
    std::string r(t);
    for (int n = utf8_length(t); n < w; ++n) r += ' ';
    return r;
}

// Takes colour values, text first. The kit's menu_colours takes role numbers instead, background
// first, so the arguments of the two cannot be swapped over as they are.
void colours(Display& d, int fg, int bg) {
    d.set_text_colour(fg);
    d.set_background_colour(bg);
}

// Paints over whatever the last screen or box left, without clearing first. The colours come from
// dlg, the set being edited, and not from s.DLGCOL, so a change shows as soon as the menu is back.
int16_t main_screen(Display& d, const State& s, const DLGCOL_t& dlg) {
    menu_colours(d, dlg, mcol::SCREEN_BG, mcol::PATTERN);
    SHADE(d, 2, 24, 1, LINE);
    menu_colours(d, dlg, mcol::HINT_BG, mcol::HINT_TEXT);
    write_at(d, 1, 1, std::string(LINE, ' '));
    write_at(d, 1, 30, "Режим настройки цветов");
    std::vector<std::string> items, help;
    std::vector<int16_t> widths;
    for (std::size_t i = 0; i < ITEMS.size(); ++i) {
        items.push_back(padded(ITEMS[i], ITEM_LEN));
        widths.push_back(static_cast<int16_t>(utf8_length(ITEMS[i])));
        help.push_back(padded(HELP[i], LINE));
    }
    // MENUBAR does not touch sel when the bar is too wide to draw. The preset then makes SETUPCOL
    // leave, where a menu number would run a screen nobody chose.
    int16_t sel = ESC_KEY;
    MENUBAR(d, s.COLORS, sel, static_cast<int16_t>(ITEMS.size()), ITEM_LEN, items, widths, MENU_ROW,
            dlg, help, 1, HELP_TOPIC);
    return sel;
}

// --- menu colours ------------------------------------------------------

constexpr int MENU_LABEL_ROW = 5, MENU_LABEL_COL = 23, MENU_VALUE_COL = 54;

// Draws one layer of the sample. The layers overlap: the pattern of PART_B fills rows 17..21, the
// shadow and the small menu lie on it, and the highlighted text covers columns 37..52 of the
// menu's row 18.
void draw_menu_part(Display& d, const DLGCOL_t& dlg, unsigned part) {
    const auto c = [&](int role) { return static_cast<int>(dlg.c(role)); };
    if (part == PART_A) {
        colours(d, c(mcol::HINT_TEXT), c(mcol::HINT_BG));
        write_at(d, 16, 21, "               Заголовок                ");
        write_at(d, 22, 21, "            Строка-подсказка            ");
    } else if (part == PART_B) {
        colours(d, c(mcol::PATTERN), c(mcol::SCREEN_BG));
        SHADE(d, 17, 21, 21, 40);
    } else if (part == PART_C) {
        colours(d, c(mcol::PATTERN), c(mcol::SHADOW_BG));
        SHADE(d, 18, 19, 55, 1);
        SHADE(d, 20, 20, 28, 28);
    } else if (part == PART_D) {
        colours(d, c(mcol::TEXT), c(mcol::BG));
        write_at(d, 17, 27, "┌──────────────────────────╖");
        write_at(d, 18, 27, "│ Текст1  Выделенный текст ║");
        write_at(d, 19, 27, "╘══════════════════════════╝");
    } else if (part == PART_E) {
        colours(d, c(mcol::HI_TEXT), c(mcol::HI_BG));
        write_at(d, 18, 37, "Выделенный текст");
    }
}

void draw_menu_parts(Display& d, const DLGCOL_t& dlg, unsigned parts) {
    // The order is from back to front. A layer drawn again wipes what lies over it, so a mask with
    // PART_B must also carry PART_C, PART_D and PART_E, or they vanish from the sample.
    for (unsigned p : {PART_A, PART_B, PART_C, PART_D, PART_E})
        if (parts & p) draw_menu_part(d, dlg, p);
}

// Uses the colours already set, so the caller must choose them first.
void instructions(Display& d) {
    write_at(d, 1, 15, "Для выбора элемента изображения используйте клавиши:");
    write_at(d, 2, 23, "<стрелка вверх> и <стрелка вниз>.");
    write_at(d, 3, 18, "Для выбора индекса цвета используйте клавиши:");
    write_at(d, 4, 23, "<стрелка вправо> и <стрелка влево>.");
}

// The fixed black and grey keep the number readable whatever colour is being edited; the current
// one is shown reversed. The field of two characters lets a 9 cover an earlier 10 completely.
void value_at(Display& d, int row, int col, Colour v, bool current) {
    if (current)
        colours(d, pal::BLACK, pal::LIGHT_GREY);
    else
        colours(d, pal::LIGHT_GREY, pal::BLACK);
    write_at(d, row, col, fmt::I(v, 2));
}

// The result is w characters with the colon, provided the text has at most w - 1. For w = 30 a
// text of 20 characters gets 9 dots and the colon.
std::string label(std::string_view text, int w) {
    std::string r(text);
    for (int n = utf8_length(text); n < w - 1; ++n) r += '.';
    return r + ":";
}

// Edits dlg itself, one step per key press. Esc and Enter both just leave, and there is no way
// back to the old colours from here.
void menu_colour_screen(Display& d, DLGCOL_t& dlg) {
    colours(d, pal::LIGHT_GREY, pal::BLACK);
    d.clear_screen();
    instructions(d);
    for (int k = 1; k <= 9; ++k)
        write_at(d, MENU_LABEL_ROW + k - 1, MENU_LABEL_COL, label(MENU_ROLES[k - 1].label, 30));
    write_at(d, 15, 20, "┌─────────────── Образец ────────────────┐");
    for (int r = 16; r <= 22; ++r) write_at(d, r, 20, "│" + std::string(40, ' ') + "│");
    write_at(d, 23, 20, "└────────────────────────────────────────┘");
    write_at(d, 25, 25, "Для выхода нажмите Esc или Enter.");
    draw_menu_parts(d, dlg, PART_A | PART_B | PART_C | PART_D | PART_E);
    // The line number k is not the colour's number; MENU_ROLES translates it, for the label as
    // well as for the value. The accessor returns a reference so that each step is stored in dlg,
    // and only the sample layers that menu_parts_of names for the line are drawn again.
    edit_colours(
        d, 9, [&](int k) -> Colour& { return dlg.c(MENU_ROLES[k - 1].number); },
        [&](int k, Colour v, bool current) {
            value_at(d, MENU_LABEL_ROW + k - 1, MENU_VALUE_COL, v, current);
        },
        [&](int k) { draw_menu_parts(d, dlg, menu_parts_of(k)); }, 0);
}

// --- table colours -----------------------------------------------------

constexpr std::array<int, 11> TABLE_ROWS = {7, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19};
// The table colours are taken as one unbroken run of roles from TABLE_BG on, one for each entry of
// TABLE_ROWS. The rows skipped there, 12 and 17, hold the group headings.
constexpr int TABLE_FIRST = scol::TABLE_BG, TABLE_VALUE_COL = 21;

// Draws the whole sample from back to front: the table, its heading, the highlighted rows, the
// input window and the error box. They overlap, so any change of colour repeats all of it rather
// than a single piece.
void draw_table_sample(Display& d, const COLORS_t& cl) {
    const auto c = [&](int role) { return static_cast<int>(cl.c(role)); };
    colours(d, c(scol::TABLE_TEXT), c(scol::TABLE_BG));
    write_at(d, 8, 26, "  ┌──────────────┬──────────────┬──────────────┐  ");
    write_at(d, 9, 26, "  │      W       │       K      │       T      │  ");
    write_at(d, 10, 26, "  ├──────────────┼──────────────┼──────────────┤  ");
    for (int r = 11; r <= 20; ++r)
        write_at(d, r, 26, "  │  1234567890  │  1234567890  │  1234567890  │  ");
    write_at(d, 21, 26, "  └──────────────┴──────────────┴──────────────┘  ");
    write_at(d, 22, 26, "                    F1-Помощь                     ");
    colours(d, c(scol::TABLE_HEAD), c(scol::TABLE_BG));
    write_at(d, 7, 26, "                    Заголовок                     ");
    // Row 22 was written whole in the text colour; its 20 leading blanks put the key name at
    // column 46, where it is now overwritten in the heading colour.
    write_at(d, 22, 46, "F1-");
    colours(d, c(scol::TABLE_HI_TEXT), c(scol::TABLE_HI_BG));
    // Of these four rows only row 16 stays fully visible: the input window then covers part of row
    // 15, and the error box part of rows 17 and 18.
    for (int r = 15; r <= 18; ++r)
        write_at(d, r, 29, "  Выделенный  │     текст    │   таблицы    ");
    colours(d, c(scol::TINPUT_TEXT), c(scol::TINPUT_BG));
    write_at(d, 12, 37, "┌──────────────────────────╖");
    write_at(d, 13, 37, "│        Окно ввода        ║");
    write_at(d, 14, 37, "│ Ввод:  Выделенный текст  ║");
    write_at(d, 15, 37, "╘══════════════════════════╝");
    colours(d, c(scol::TINPUT_HI_TEXT), c(scol::TINPUT_HI_BG));
    // Starts one column before the same text in the line above, so that the highlighted field has
    // a blank on either side.
    write_at(d, 14, 45, " Выделенный текст ");
    colours(d, c(scol::TERROR_TEXT), c(scol::TERROR_BG));
    write_at(d, 17, 37, "┌──────────────────────────╖");
    write_at(d, 18, 37, "│   Сообщение об ошибке    ║");
    write_at(d, 19, 37, "╘══════════════════════════╝");
}

void table_colour_screen(Display& d, COLORS_t& cl) {
    colours(d, pal::LIGHT_GREY, pal::BLACK);
    d.clear_screen();
    colours(d, pal::YELLOW, pal::BLACK);
    write_at(d, 6, 10, "Таблица:");
    write_at(d, 12, 9, "Окно ввода:");
    write_at(d, 17, 3, "Сообщения об ошибках:");
    // The yellow was for the three headings only; the instructions, labels and frame that follow
    // take the colours set here.
    colours(d, pal::LIGHT_GREY, pal::BLACK);
    instructions(d);
    // SCREEN_ROLES is indexed from 0 and cl.c() from 1, hence the - 1. Label i and the value of
    // line k = i + 1 must name the same role.
    for (std::size_t i = 0; i < TABLE_ROWS.size(); ++i)
        write_at(d, TABLE_ROWS[i], 3,
                 label(SCREEN_ROLES[static_cast<std::size_t>(TABLE_FIRST - 1) + i].label, 17));
    write_at(d, 6, 25, "┌──────────────────── Образец ─────────────────────┐");
    for (int r = 7; r <= 22; ++r) write_at(d, r, 25, "│" + std::string(50, ' ') + "│");
    write_at(d, 23, 25, "└──────────────────────────────────────────────────┘");
    write_at(d, 25, 25, "Для выхода нажмите Esc или Enter.");
    draw_table_sample(d, cl);
    edit_colours(
        d, static_cast<int>(TABLE_ROWS.size()),
        [&](int k) -> Colour& { return cl.c(TABLE_FIRST + k - 1); },
        [&](int k, Colour v, bool current) {
            value_at(d, TABLE_ROWS[static_cast<std::size_t>(k - 1)], TABLE_VALUE_COL, v, current);
        },
        [&](int) { draw_table_sample(d, cl); }, 0);
}

// --- the boxes -----------------------------------------------------------

void shadow(Display& d, const DLGCOL_t& dlg, int r1, int r2, int col, int row, int col2, int len) {
    // Two strips: column col on rows r1..r2, and row row from col2 on for len characters. For the
    // box of cga_box, on columns 22..57, they are column 58 and columns 23..58 of row 18, which
    // meet at the corner.
    menu_colours(d, dlg, mcol::SHADOW_BG, mcol::PATTERN);
    SHADE(d, r1, r2, col, 1);
    SHADE(d, row, row, col2, len);
}

void cga_box(Display& d, const DLGCOL_t& dlg) {
    menu_colours(d, dlg, mcol::BG, mcol::TEXT);
    write_at(d, 13, 22, "┌──────────────────────────────────╖");
    write_at(d, 14, 22, "│ Для вашего монитоpа (CGA) пpинят ║");
    write_at(d, 15, 22, "│    чеpно-белый pежим 640х200!    ║");
    write_at(d, 16, 22, "│     Нажмите любую клавишу...     ║");
    write_at(d, 17, 22, "╘══════════════════════════════════╝");
    shadow(d, dlg, 14, 17, 58, 18, 23, 36);
    // The key only closes the box, so its codes are dropped. The box itself goes when main_screen
    // paints the pattern again.
    int32_t scan = 0, ascii = 0;
    KEYWAIT(d, scan, ascii);
}

void video_box(Display& d, State& s, const DLGCOL_t& dlg, int32_t START) {
    menu_colours(d, dlg, mcol::BG, mcol::TEXT);
    write_at(d, 12, 21, "┌─────────────────────────────────┐");
    write_at(d, 13, 21, "│       Выбор видеорежима         │");
    write_at(d, 14, 21, "│    VGA - 640*480, цветной       │");
    write_at(d, 15, 21, "│    EGA - 640*350, цветной       │");
    write_at(d, 16, 21, "│    CGA - 640*200, черно-белый   │");
    write_at(d, 17, 21, "└─────────────────────────────────┘");
    shadow(d, dlg, 13, 17, 56, 18, 22, 35);
    // Choices 1..3 stand on rows 14..16, hence c + 13. The texts come from video_row, so its order
    // has to agree with the lines of the box above.
    auto line = [&](int c, bool hi) {
        if (hi)
            menu_colours(d, dlg, mcol::HI_BG, mcol::HI_TEXT);
        else
            menu_colours(d, dlg, mcol::BG, mcol::TEXT);
        write_at(d, c + 13, 24, video_row(c).label);
    };
    // A mode outside 1..3 only makes the highlight start on the first line; s.VIDEO keeps its
    // value until Enter.
    int c = s.VIDEO < 1 || s.VIDEO > 3 ? 1 : s.VIDEO;
    line(c, true);
    for (;;) {
        const auto [scan, ascii] = next_key(d);
        if (scan == key::ESC && ascii == asc::ESC) return;
        if (scan == key::ENTER && ascii == asc::ENTER) {
            // Enter on a mode that START does not allow closes the box just the same, with s.VIDEO
            // unchanged.
            if (video_allowed(c, START)) s.VIDEO = c;
            return;
        }
        if ((scan == key::UP || scan == key::DOWN) && ascii == asc::NONE) {
            // The highlight is taken off before c moves, because line() finds its row from the
            // number it is given.
            line(c, false);
            c = step_element(c, 3, scan == key::UP ? -1 : 1);
            line(c, true);
        }
    }
}

// Writes the edited menu colours and the screen colours to the current folder; the video mode is
// not part of the file. Success shows nothing, a failure shows the error box.
void save(Display& d, const State& s, const DLGCOL_t& dlg) {
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    // The error-code form of current_path does not throw; if the folder's name cannot be had, the
    // relative "." stands for it.
    if (ec) here = ".";
    if (!save_settings(dlg, s.COLORS, here)) write_error_box(d, dlg);
}

}  // namespace

// The key loop shared by the colour screens, which supply the drawing through callbacks. Lines are
// numbered 1..n, and value must return a reference to the stored colour, since the loop changes it
// through that. mark may be empty; the other callbacks are called without a check.
void edit_colours(Display& d, int n, const std::function<Colour&(int)>& value,
                  const std::function<void(int, Colour, bool)>& show_value,
                  const std::function<void(int)>& changed, int quit_flag,
                  const std::function<void(int, bool)>& mark) {
    for (int k = 1; k <= n; ++k) show_value(k, value(k), k == 1);
    int k = 1;
    if (mark) mark(k, true);
    for (;;) {
        const auto [scan, ascii] = next_key(d, quit_flag);
        if ((scan == key::ESC && ascii == asc::ESC) || (scan == key::ENTER && ascii == asc::ENTER))
            return;
        // From here on only keys without a character count, so the tests below need just the scan
        // code.
        if (ascii != asc::NONE) continue;
        if (scan == key::UP || scan == key::DOWN) {
            // The old line is drawn as not current, and its mark removed, while k still points to
            // it.
            show_value(k, value(k), false);
            if (mark) mark(k, false);
            k = step_element(k, n, scan == key::UP ? -1 : 1);
            show_value(k, value(k), true);
            if (mark) mark(k, true);
        } else if (scan == key::LEFT || scan == key::RIGHT) {
            Colour& v = value(k);
            // The new colour is stored before changed runs, because the sample is drawn from the
            // stored values.
            v = step_colour(v, scan == key::LEFT ? -1 : 1);
            show_value(k, v, true);
            changed(k);
        }
    }
}

// Shows the menu and the chosen screen in turn until the exit item or Esc. DLGCOL is the set that
// is edited, and s.DLGCOL receives a copy after every choice. The screen is cleared only once
// here, as main_screen paints over what the boxes leave.
void SETUPCOL(Display& d, State& s, DLGCOL_t& DLGCOL, int32_t& START) {
    d.set_background_colour(0);
    d.clear_screen();
    for (;;) {
        const int16_t sel = main_screen(d, s, DLGCOL);
        switch (sel) {
            case MENU:
                menu_colour_screen(d, DLGCOL);
                break;
            case GRAPHS:
                // In mode 3 the graph colours are not offered; a message box takes the place of
                // their screen.
                if (s.VIDEO == 3)
                    cga_box(d, DLGCOL);
                else
                    graph_colour_screen(d, s);
                break;
            case TABLES:
                table_colour_screen(d, s.COLORS);
                break;
            case SAVE:
                save(d, s, DLGCOL);
                break;
            case VIDEO_ITEM:
                video_box(d, s, DLGCOL, START);
                break;
            // MENUBAR has already shown the help, so all that is left is to draw the menu again.
            // Without this case F1 would fall to the default and leave the screen.
            case HELP_KEY:
                break;
            default:
                // Reached for LEAVE and ESC_KEY. The return skips the copy after the switch, so it
                // is made here as well.
                s.DLGCOL = DLGCOL;
                return;
        }
        // Every screen that follows draws its menus in the new colours.
        s.DLGCOL = DLGCOL;
    }
}

}  // namespace dplane::ui
