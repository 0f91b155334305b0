#pragma once
// The menu bar: one framed row of items centred on the screen, with a drop
// shadow, the help line of the current item and F1 for context help.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
// line and a return with SEL untouched. Alt+X ends the program. EXTRA, a
// scan code of a function key (0: none), returns SEL = N+3 for a screen's
// own readout.
void MENUBAR(platform::Display& d, const COLORS_t& colors, int16_t& SEL, int16_t N, int16_t ILEN,
             std::span<const std::string> ITEMS, std::span<const int16_t> W, int16_t ROW,
             const DLGCOL_t& COLS, std::span<const std::string> HELP, int16_t SHOWHELP,
             int32_t TOPIC, int32_t EXTRA = 0);

// A bar of items stored in 16 characters, each shown as long as it is
// given, with their help lines, on ROW; returns MENUBAR's result.
int16_t menu_bar(platform::Display& d, const COLORS_t& colors, const DLGCOL_t& COLS,
                 std::span<const std::string_view> items, std::span<const std::string_view> help,
                 int16_t row, int32_t topic, int32_t extra = 0);

// A menu screen of the modes: the screen cleared in colour 0, the background
// pattern on rows 2..24, the 79-character title at row 1 in the help-line
// colours, what `decorate` draws, and the bar on row 3. Returns MENUBAR's
// result; EXTRA as there.
int16_t menu_screen(platform::Display& d, const COLORS_t& colors, const DLGCOL_t& COLS,
                    std::string_view title, std::span<const std::string_view> items,
                    std::span<const std::string_view> help, int32_t topic, int32_t extra = 0,
                    const std::function<void()>& decorate = {});

// One item of a mode's menu: the text shown, its help line and what it
// does; an item without an action leaves the menu. An action drawn over the
// menu (a dialog, a file name) keeps the screen, the others start on one
// cleared to colour 0.
struct MenuItem {
    std::string_view label;
    std::string help = {};
    std::function<void()> action = {};
    bool over_menu = false;
};

struct MenuTable {
    std::string_view title;
    int32_t topic = 0;
    std::vector<MenuItem> items = {};
    int32_t extra_key = 0;                // a function key with an action of its own (0: none)
    MenuItem extra = {};                  // that action; its label and help are not shown
    std::function<void()> decorate = {};  // drawn on the menu screen before the bar
};

// A mode's menu screen, the chosen item's action, and the menu again, until
// an item without an action or Esc; after F1's help the menu comes again.
// The table is made afresh each time, as items change with what was done.
void menu_loop(platform::Display& d, const COLORS_t& colors, const DLGCOL_t& COLS,
               const std::function<MenuTable()>& table);

// The first column of the frame for items L characters wide in all.
int menubar_c0(int L);

}  // namespace dplane::ui
