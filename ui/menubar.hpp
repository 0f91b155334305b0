#pragma once
// The menu bar: one framed row of items centred on the screen, with a drop
// shadow, the help line of the current item and F1 for context help.
#include <cstdint>
#include <span>
#include <string>

#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::ui {

// The text written to standard error for a bar wider than 78 characters.
inline constexpr const char* MENU_TOO_LONG = "Ошибка: длина меню больше 78 символов";

// SEL: 1..N the item chosen with Enter, N+1 Esc, N+2 F1 (after the help
// screen, or at once for TOPIC 0). ITEMS are UTF-8 texts of ILEN characters
// of which W(i) are shown; HELP the 79-character help lines (shown when
// SHOWHELP >= 1); TOPIC the help record for F1 (0: none). `colors` gives
// the help viewer its table colours. Items wider than 78 in all: the console
// line and a return with SEL untouched. Alt+X ends the program.
void MENUBAR(platform::Display& d, const COLORS_t& colors, int16_t& SEL, int16_t N, int16_t ILEN,
             std::span<const std::string> ITEMS, std::span<const int16_t> W, int16_t ROW,
             const DLGCOL_t& COLS, std::span<const std::string> HELP, int16_t SHOWHELP,
             int32_t TOPIC);

// The first column of the frame for items L characters wide in all.
int menubar_c0(int L);

// The help-file error box, its shadow, a key and the pattern over it.
void help_error_box(platform::Display& d, const DLGCOL_t& COLS);

}  // namespace dplane::ui
