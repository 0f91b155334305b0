// The graph-colour screen: the list of the thirteen graph colours with their
// swatches and a preview of a graph screen drawn in them.
#include <array>
#include <string>
#include <string_view>

#include "model/colours.hpp"
#include "model/format.hpp"
#include "ui/kit.hpp"
#include "ui/setupcol_core.hpp"
#include "ui/setupcol_screens.hpp"
#include "ui/video.hpp"

namespace dplane::ui {

namespace {

// The list area is painted in fixed black on white, outside the edited colours, so it stays
// readable whatever values are chosen.
constexpr int PAPER = 15, INK = 0;
constexpr int GRAPH_ELEMENTS = 13;
constexpr int LABEL_X = 24, VALUE_X = 160, SWATCH_X1 = 196, SWATCH_X2 = 220, SWATCH_H = 10;
constexpr int MARK_X = 15;
constexpr int GLYPH_W = 8;

// Entry i - 1 belongs to graph colour i. Each label is 17 characters of 8 pixels, so from LABEL_X
// 24 it ends at 160, exactly VALUE_X; a longer label would run under the number. Equal labels are
// told apart by the group headers.
constexpr std::array<std::string_view, GRAPH_ELEMENTS> LABELS = {
    "Общий фон.......:", "Сетка графика...:", "График 1........:", "График 2........:",
    "Фон.............:", "Текст...........:", "Заголовки.......:", "Фон.............:",
    "Текст...........:", "Фон выделения...:", "Выделенный текст:", "Фон.............:",
    "Текст...........:"};

struct Point {
    int x, y;
};
// Both curves are in screen pixels and stay inside the grid rectangle below; moving the grid means
// moving these points too.
constexpr std::array<Point, 5> CURVE_1 = {
    {{300, 240}, {395, 155}, {440, 180}, {500, 160}, {560, 220}}};
constexpr std::array<Point, 5> CURVE_2 = {
    {{303, 140}, {400, 215}, {435, 200}, {480, 250}, {563, 145}}};

// The grid of the preview: 10 lines across, 6 down.
constexpr int GRID_X1 = 278, GRID_X2 = 587, GRID_Y1 = 120, GRID_Y2 = 270;
// These count intervals, so the loops over them run to <= and draw one line more.
constexpr int GRID_COLS = 9, GRID_ROWS = 5;

// The current colour is the caller's to set. Bold is the same string drawn again one pixel to the
// right, so it comes out one pixel wider.
void text(Display& d, int x, int y, std::string_view t, bool bold = false) {
    std::string s(t);
    FONTXL(s, static_cast<int>(s.size()));
    for (int k = 0; k <= (bold ? 1 : 0); ++k) {
        d.move_to(x + k, y);
        d.output_graphics_text(s);
    }
}

void polyline(Display& d, const std::array<Point, 5>& p) {
    d.move_to(p[0].x, p[0].y);
    for (std::size_t i = 1; i < p.size(); ++i) d.line_to(p[i].x, p[i].y);
}

// The arrows sit in the blanks left in the two instruction lines of draw_screen; changing that
// wording or its x means shifting these coordinates.
void arrows(Display& d) {
    d.set_colour(INK);
    // up at x = 507, down at x = 539
    d.line(507, 10, 507, 20);
    d.line(507, 10, 504, 13);
    d.line(507, 10, 510, 13);
    d.line(539, 10, 539, 20);
    d.line(539, 20, 536, 17);
    d.line(539, 20, 542, 17);
    // left over 464..480, right over 504..520
    d.line(464, 32, 480, 32);
    d.line(464, 32, 467, 29);
    d.line(464, 32, 467, 35);
    d.line(504, 32, 520, 32);
    d.line(520, 32, 517, 29);
    d.line(520, 32, 517, 35);
}

// Repaints the whole sample from back to front, so one call shows a change to any of the thirteen
// colours without working out what overlaps it.
void preview(Display& d, const COLORS_t& cl) {
    const auto c = [&](int role) { return static_cast<int>(cl.c(role)); };
    FRAME3D(d, 243, 62, 612, 306);
    d.set_colour(pal::DARK_GREY);
    d.rectangle(true, 243, 62, 612, 306);
    d.set_colour(c(scol::GRAPH_BG));
    d.rectangle(true, 248, 67, 607, 301);

    d.set_colour(c(scol::HINT_BG));
    d.rectangle(true, 248, 288, 607, 301);
    d.set_colour(c(scol::HINT_TEXT));
    text(d, 304, 290, "F1-Строка-подсказка | F2-Помощь");
    d.set_colour(c(scol::HINT_HEAD));
    // Same start and spacing as the line above, so F1- and F2- land on their first drawing in the
    // heading colour.
    text(d, 304, 290, "F1-                   F2-      ");

    d.set_colour(c(scol::GRAPH_GRID));
    for (int i = 0; i <= GRID_COLS; ++i) {
        // Multiplying before dividing makes the last line hit GRID_X2: 309 * 9 / 9 = 309, while a
        // rounded step of 34 would stop at 306.
        const int x = GRID_X1 + (GRID_X2 - GRID_X1) * i / GRID_COLS;
        d.line(x, GRID_Y1, x, GRID_Y2);
        text(d, x - GLYPH_W / 2, GRID_Y2 + 4, fmt::I(i, 1));
    }
    for (int j = 0; j <= GRID_ROWS; ++j) {
        const int y = GRID_Y1 + (GRID_Y2 - GRID_Y1) * j / GRID_ROWS;
        d.line(GRID_X1, y, GRID_X2, y);
        // y grows downwards, so the numbers are reversed: 5 at the top line, 0 at the bottom.
        text(d, GRID_X1 - GLYPH_W - 2, y - 5, fmt::I(GRID_ROWS - j, 1));
    }

    d.set_colour(c(scol::INPUT_BG));
    d.rectangle(true, 265, 77, 444, 108);
    d.set_colour(c(scol::INPUT_TEXT));
    d.rectangle(false, 267, 79, 442, 106);
    text(d, 266, 81, "       Ввод числа");
    text(d, 266, 94, "   T = ");
    d.set_colour(c(scol::INPUT_HI_BG));
    // The highlight starts where the seven characters before it end: 266 + 7 * 8 = 322.
    d.rectangle(true, 322, 93, 433, 105);
    d.set_colour(c(scol::INPUT_HI_TEXT));
    text(d, 322, 94, "0.12345678");

    d.set_colour(c(scol::ERROR_BG));
    d.rectangle(true, 455, 77, 592, 108);
    d.set_colour(c(scol::ERROR_TEXT));
    d.rectangle(false, 457, 79, 590, 106);
    text(d, 476, 81, "Сообщение об");
    text(d, 500, 94, "ошибке");

    d.set_colour(c(scol::CURVE_1));
    polyline(d, CURVE_1);
    text(d, 415, 150, "Гр.1");
    d.set_colour(c(scol::CURVE_2));
    polyline(d, CURVE_2);
    text(d, 410, 215, "Гр.2");
}

// The old digits are wiped first, or the new number would be drawn over them. The frame follows
// the fill because both use the same rectangle.
void element(Display& d, int i, Colour v) {
    const int y = graph_element_y(i);
    d.set_colour(PAPER);
    d.rectangle(true, VALUE_X, y, VALUE_X + 2 * GLYPH_W - 1, y + SWATCH_H);
    d.set_colour(INK);
    text(d, VALUE_X, y, fmt::I(v, 2));
    d.set_colour(v);
    d.rectangle(true, SWATCH_X1, y, SWATCH_X2, y + SWATCH_H);
    FRAME3D(d, SWATCH_X1, y, SWATCH_X2, y + SWATCH_H);
}

void draw_screen(Display& d, const COLORS_t& cl) {
    d.clear_screen();
    // Mask and line style are set before any drawing, as nothing later here sets them again.
    d.set_fill_mask(platform::SOLID_MASK);
    d.set_line_style(0xFFFF);
    d.set_colour(PAPER);
    d.rectangle(true, 0, 0, 639, 349);
    d.set_colour(INK);
    text(d, 88, 10, "Для выбора элемента изображения используйте клавиши   и  .", true);
    text(d, 104, 26, "Для выбора индекса цвета используйте клавиши    и   .", true);
    arrows(d);
    d.set_colour(INK);
    // Each group header stands 18 pixels above its first element, in the gap graph_element_y
    // leaves: element 5 is at 134, its header at 116.
    text(d, 48, 116, "Строка-подсказка:", true);
    text(d, 72, 188, "Окно ввода:", true);
    text(d, 32, 278, "Сообщения об ошибках:", true);
    for (int i = 1; i <= GRAPH_ELEMENTS; ++i)
        text(d, LABEL_X, graph_element_y(i), LABELS[static_cast<std::size_t>(i - 1)]);
    text(d, 384, 44, "Образец:", true);
    text(d, 300, 314, "Для выхода нажмите Esc или Enter.", true);
    preview(d, cl);
}

}  // namespace

// Needs a mode at least 350 lines high, since the list runs down to y = 324; index 3 would select
// 200 lines. If the mode can't be set, it returns with the colours unchanged.
void graph_colour_screen(Display& d, State& s) {
    if (!d.set_video_mode(video_row(s.VIDEO).graph)) return;
    d.register_fonts("COURBR.FON");
    d.set_font("COURIER h10 w8 f");
    // A reference, so each step is written straight into the state and the preview reads it from
    // there; there is no copy to cancel back to.
    COLORS_t& cl = s.COLORS;
    draw_screen(d, cl);
    // The current-element flag is ignored because the ">" mark shows it, and the changed element's
    // number because preview redraws everything.
    edit_colours(
        d, GRAPH_ELEMENTS, [&](int k) -> Colour& { return cl.c(k); },
        [&](int k, Colour v, bool) { element(d, k, v); }, [&](int) { preview(d, cl); }, 1,
        [&](int k, bool on) {
            // Unmarking draws the same ">" in the paper colour at the same place, which erases it.
            d.set_colour(on ? INK : PAPER);
            text(d, MARK_X, graph_element_y(k), ">", true);
        });
    d.set_video_mode(platform::VideoMode::Text);
}

}  // namespace dplane::ui
