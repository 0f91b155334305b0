// The input-data menu and the results menu of the D-partition road.
#include <array>
#include <string_view>

#include "dpart/flow.hpp"
#include "dpart/results.hpp"
#include "dpart/table_screen.hpp"
#include "ui/kit.hpp"
#include "ui/menubar.hpp"

namespace dplane {

namespace {

using platform::Display;

// Shows one of two constant menus, acts on the item picked and names the screen to show next. Both
// public functions take the same path: run_menu gives the item's number, clear_unless_save
// prepares the display, and a switch either runs the action in place or just returns another
// screen. Results and coefficients pass between the actions through State, as nothing is kept
// here. The results menu is reached from the input menu only after DPSTART succeeds.
template <std::size_t N>
struct Menu {
    std::string_view title;
    // The order is fixed by the enums below: index i comes back as i + 1, so moving an item means
    // moving its enumerator and its help line too.
    std::array<std::string_view, N> items;
    std::array<std::string_view, N> help;
    int32_t topic;
};

constexpr Menu<5> INPUT_MENU{
    "                          Режим ввода исходных данных                          ",
    {"Ввод W(s) ", "Ред.коэф. ", "Сохр.исх.дан. ", "D-разбиение ", "Выход "},
    {" Пpоизводится ввод новой передаточной функции",
     " Пpоизводится редактирование коэффициентов передаточной функции",
     " Сохранение на диске коэффициентов передаточной функции", " Построение области устойчивости",
     " Выход из программы"},
    1};

// With seven items Esc comes back as 8, which is RES_ESC; adding an item shifts that number.
constexpr Menu<7> RESULTS_MENU{
    "                     Режим построения областей устойчивости                    ",
    {"График ", "Таблица ", "Сохр.рез. ", "Особые прям. ", "Точки разр. ", "Анализ ", "Выход "},
    {" Пpоизводится вывод на экран графика",
     " Пpоизводится вывод на экран таблицы значений К и Т на границе устойчивости",
     " Сохранение на диске результатов вычислений",
     " Пpоизводится вывод на экран уравнений особых прямых",
     " Пpоизводится вывод на экран частот разрыва границы устойчивости",
     " Вычисление частотных и переходных характеристик", " Переход в режим ввода данных"},
    2};

// The background, the title line and the bar; returns MENUBAR's result.
template <std::size_t N>
int run_menu(Display& d, State& s, const Menu<N>& m) {
    return ui::menu_screen(d, s.COLORS, s.MAIN.MENUCOL, m.title, m.items, m.help, m.topic);
}

// The items as MENUBAR numbers them; the number after the last is Esc.
enum InItem : int { IN_ENTRY = 1, IN_EDIT, IN_SAVE, IN_START, IN_QUIT, IN_ESC };
enum ResItem : int {
    RES_PLOT = 1,
    RES_TABLE,
    RES_SAVE,
    RES_LINES,
    RES_BREAKS,
    RES_ANALYSIS,
    RES_BACK,
    RES_ESC
};
// clear_unless_save gets numbers from both menus but tests IN_SAVE alone, so "save" must be item 3
// in each.
static_assert(static_cast<int>(IN_SAVE) == static_cast<int>(RES_SAVE));

// Every result but "save" (whose file dialog goes over the menu) leaves a
// cleared screen to the screen that follows.
void clear_unless_save(Display& d, int sel) {
    if (sel == IN_SAVE) return;
    d.set_background_colour(0);
    d.clear_screen();
}

}  // namespace

DpNext INMENU(Display& d, State& s) {
    const int sel = run_menu(d, s, INPUT_MENU);
    clear_unless_save(d, sel);
    switch (sel) {
        case IN_ENTRY:
            return DpNext::Orders;
        case IN_EDIT:
            return DpNext::Editors;
        case IN_SAVE:
            // The dialog is drawn over the menu still on screen; returning InputMenu then draws
            // the menu afresh.
            KTSAVE(d, s);
            return DpNext::InputMenu;
        case IN_START:
            // A failed computation comes back to this menu, where the coefficients can be edited
            // and the start tried again.
            return DPSTART(d, s) ? DpNext::ResultsMenu : DpNext::InputMenu;
        case IN_QUIT:
            ui::QUIT(d, 0);
        case IN_ESC:
            return DpNext::Title;
        default:
            return DpNext::InputMenu;
    }
}

DpNext RESMENU(Display& d, State& s, ModeCalls& modes) {
    const int sel = run_menu(d, s, RESULTS_MENU);
    clear_unless_save(d, sel);
    switch (sel) {
        case RES_PLOT:
            modes.region_plot(d, s, s.MAIN.MENUCOL, s.MAIN.FNAME, PlotFrom::ResultsMenu);
            break;
        case RES_TABLE:
            TABLE(d, s, modes);
            break;
        case RES_SAVE:
            RESSAVE(d, s);
            break;
        case RES_LINES:
            SINGSCR(d, s);
            break;
        case RES_BREAKS:
            BRKSCR(d, s);
            break;
        case RES_ANALYSIS:
            KTENTRY(d, s, modes);
            break;
        // Leaving goes up one level only, to the input menu, whether by the last item or by Esc.
        case RES_BACK:
        case RES_ESC:
            return DpNext::InputMenu;
        default:
            break;
    }
    // The actions above end here, so the results menu comes up again until the user leaves it.
    return DpNext::ResultsMenu;
}

}  // namespace dplane
