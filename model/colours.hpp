#pragma once
// The colour roles: the nine menu and dialog colours (DLGCOL) and the
// twenty-four screen colours (COLORS), by role number, with the defaults and
// the labels the settings screen shows. Screens name a role, never a number.
#include <string_view>

#include "model/state.hpp"

namespace dplane {

// Colours of the standard 16-colour palette, for the few places whose
// colours are fixed rather than roles: the console, the settings screens'
// own texts, the sunken frame, the title picture.
namespace pal {
inline constexpr int BLACK = 0, LIGHT_GREY = 7, DARK_GREY = 8, YELLOW = 14, WHITE = 15;
}  // namespace pal

// Menu and dialog colours, DLGCOL 1..9.
namespace mcol {
inline constexpr int BG = 1;         // menu bars, message boxes, the working box
inline constexpr int TEXT = 2;       // their text
inline constexpr int HI_BG = 3;      // the highlighted item
inline constexpr int HI_TEXT = 4;    //
inline constexpr int HINT_TEXT = 5;  // the help line of row 25 and the title line
inline constexpr int HINT_BG = 6;    //
inline constexpr int SCREEN_BG = 7;  // the background under the pattern
inline constexpr int PATTERN = 8;    // the pattern character, also in shadows
inline constexpr int SHADOW_BG = 9;  // the background of shadows
}  // namespace mcol

// Screen colours, COLORS 1..24: 1..13 for graphics screens and graphs,
// 14..24 for the text tables.
namespace scol {
inline constexpr int GRAPH_BG = 1;
inline constexpr int GRAPH_GRID = 2;  // frame, grid, labels and zero axes
inline constexpr int CURVE_1 = 3;
inline constexpr int CURVE_2 = 4;
inline constexpr int HINT_BG = 5;  // the status bar of graphics screens
inline constexpr int HINT_TEXT = 6;
inline constexpr int HINT_HEAD = 7;
inline constexpr int INPUT_BG = 8;  // input boxes of graphics screens
inline constexpr int INPUT_TEXT = 9;
inline constexpr int INPUT_HI_BG = 10;
inline constexpr int INPUT_HI_TEXT = 11;
inline constexpr int ERROR_BG = 12;  // error boxes of graphics screens
inline constexpr int ERROR_TEXT = 13;
inline constexpr int TABLE_BG = 14;  // text tables and forms
inline constexpr int TABLE_TEXT = 15;
inline constexpr int TABLE_HEAD = 16;
inline constexpr int TABLE_HI_BG = 17;  // the current cell or field
inline constexpr int TABLE_HI_TEXT = 18;
inline constexpr int TINPUT_BG = 19;  // input windows over a table
inline constexpr int TINPUT_TEXT = 20;
inline constexpr int TINPUT_HI_BG = 21;
inline constexpr int TINPUT_HI_TEXT = 22;
inline constexpr int TERROR_BG = 23;  // error lines and boxes over a table
inline constexpr int TERROR_TEXT = 24;
}  // namespace scol

struct ColourRole {
    int number;              // the element of DLGCOL or COLORS
    Colour standard;         // the colour without a settings file
    std::string_view label;  // as the settings screen shows it, without its dots
};

inline constexpr ColourRole MENU_ROLES[9] = {
    {mcol::BG, 5, "Цвет фона меню"},
    {mcol::TEXT, 15, "Цвет текста меню"},
    {mcol::HI_BG, 7, "Цвет фона выделения"},
    {mcol::HI_TEXT, 0, "Цвет выделенного текста"},
    {mcol::HINT_TEXT, 0, "Цвет текста строки-подсказки"},
    {mcol::HINT_BG, 7, "Цвет фона строки-подсказки"},
    {mcol::SCREEN_BG, 3, "Цвет общего фона"},
    {mcol::PATTERN, 7, "Цвет заполнения общего фона"},
    {mcol::SHADOW_BG, 8, "Цвет тени"},
};

inline constexpr ColourRole SCREEN_ROLES[24] = {
    {scol::GRAPH_BG, 15, "Общий фон"},
    {scol::GRAPH_GRID, 0, "Сетка графика"},
    {scol::CURVE_1, 2, "График 1"},
    {scol::CURVE_2, 4, "График 2"},
    {scol::HINT_BG, 12, "Фон"},
    {scol::HINT_TEXT, 15, "Текст"},
    {scol::HINT_HEAD, 14, "Заголовки"},
    {scol::INPUT_BG, 2, "Фон"},
    {scol::INPUT_TEXT, 15, "Текст"},
    {scol::INPUT_HI_BG, 7, "Фон выделения"},
    {scol::INPUT_HI_TEXT, 0, "Выделенный текст"},
    {scol::ERROR_BG, 12, "Фон"},
    {scol::ERROR_TEXT, 15, "Текст"},
    {scol::TABLE_BG, 1, "Общий фон"},
    {scol::TABLE_TEXT, 15, "Текст"},
    {scol::TABLE_HEAD, 14, "Заголовки"},
    {scol::TABLE_HI_BG, 7, "Фон выделения"},
    {scol::TABLE_HI_TEXT, 0, "Выделенный текст"},
    {scol::TINPUT_BG, 2, "Фон"},
    {scol::TINPUT_TEXT, 15, "Текст"},
    {scol::TINPUT_HI_BG, 7, "Фон выделения"},
    {scol::TINPUT_HI_TEXT, 0, "Выделенный текст"},
    {scol::TERROR_BG, 12, "Фон"},
    {scol::TERROR_TEXT, 15, "Текст"},
};

}  // namespace dplane
