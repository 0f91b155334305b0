// The modelling mode: its main menu over a double-precision working copy of
// the plain W(s).
#include "modelling/model.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "model/colours.hpp"
#include "modelling/closing.hpp"
#include "modelling/coeffile.hpp"
#include "modelling/editor.hpp"
#include "modelling/errcoef.hpp"
#include "modelling/freq.hpp"
#include "modelling/mikh.hpp"
#include "modelling/results_file.hpp"
#include "modelling/step.hpp"
#include "ui/calc.hpp"
#include "ui/menubar.hpp"

namespace dplane {

namespace {

using platform::Display;

constexpr std::string_view TITLE =
    "               Режим моделирования основных характеристик системы              ";
constexpr int32_t TOPIC = 3;

// The items as MENUBAR numbers them, then its Esc and F1 results.
enum Item : int16_t {
    EDIT = 1,
    SAVE,
    LOOP,
    STEP,
    FREQ,
    MIKHAILOV,
    CALC,
    ERRORS,
    LEAVE,
    ESC,
    HELP,
};

int16_t main_menu(Display& d, const State& s, const DLGCOL_t& COLS, bool closed) {
    const std::array<std::string_view, 9> items{
        "Ред.коэф. ",  "Сохр.рез. ", closed ? "Разомкнуть " : "Замкнуть ",
        "Перех.х-ка ", "АФЧХ ",      "Кp.Мих-ва ",
        "Кальк. ",     "Фe(s) ",     "Выход "};
    const std::array<std::string_view, 9> help{
        " Пpоизводится редактирование коэффициентов передаточной функции",
        " Сохранение на диске коэффициентов передаточной функции",
        closed ? " Вычисление передаточной функции разомкнутой системы"
               : " Вычисление передаточной функции замкнутой системы",
        " Вычисление переходной характеристики (возможно при отсутствии кратных полюсов)",
        " Вычисление всех частотных характеристик (АФЧХ, АЧХ и ФЧХ или ЛАЧХ и ЛФЧХ)",
        " Исследование системы на устойчивость по критерию Михайлова",
        " Вызов калькулятора с большим набором математических функций",
        " Нахождение коэффициентов ошибок",
        " Выход из режима моделирования"};
    return ui::menu_screen(d, s.COLORS, COLS, TITLE, items, help, TOPIC);
}

// The error-coefficient study draws its file dialog in the colours of the
// table input windows; the shared copy of the menu colours carries them.
void dialog_in_table_colours(State& s, const DLGCOL_t& COLS) {
    s.DLGCOL.c(mcol::BG) = s.COLORS.c(scol::TINPUT_BG);
    s.DLGCOL.c(mcol::TEXT) = s.COLORS.c(scol::TINPUT_TEXT);
    s.DLGCOL.c(mcol::PATTERN) = COLS.c(mcol::SHADOW_BG);
}

void dialog_in_menu_colours(State& s, const DLGCOL_t& COLS) {
    for (int role : {mcol::BG, mcol::TEXT, mcol::PATTERN}) s.DLGCOL.c(role) = COLS.c(role);
}

// The main menu and what its items open, until it is left.
void run_menu(Display& d, State& s, Coefs& DEN, Coefs& NUM, std::optional<KtPoint> point,
              WorkCopy& w) {
    const DLGCOL_t& COLS = s.MAIN.MENUCOL;
    for (;;) {
        // The caller sees the last state, a closed loop included.
        write_back(w, DEN, NUM);
        const int16_t sel = main_menu(d, s, COLS, w.closed);
        if (sel != SAVE && sel != FREQ) {
            d.set_background_colour(0);
            d.clear_screen();
        }
        switch (sel) {
            case EDIT:
                PLAINED(d, s, DEN, NUM, w);
                break;
            case SAVE: {
                // K and T describe the function only as the D-partition
                // handed it over, before any edit.
                if (s.MODE == MODE_EDITED) point.reset();
                save_results(d, s, COLS, [&] { return coeffile_records(w, point); });
                break;
            }
            case LOOP:
                toggle_loop(w);
                break;
            case STEP:
                dplane::STEP(d, s, w, COLS);
                break;
            case FREQ:
                FREQCHAR(d, s, w, COLS);
                break;
            case MIKHAILOV:
                mikhailov(d, s, w, COLS);
                break;
            case CALC: {
                double unused = 0;
                ui::CALC(d, s, unused);
                break;
            }
            case ERRORS:
                dialog_in_table_colours(s, COLS);
                ERRCOEF(d, s, w, COLS);
                dialog_in_menu_colours(s, COLS);
                break;
            case LEAVE:
            case ESC:
                return;
            default:  // HELP: the menu again
                break;
        }
    }
}

// MODE holds how the mode was entered while it runs; the caller gets its
// own word back however the mode is left.
struct ModeWord {
    int32_t& mode;
    const int32_t saved = mode;
    ~ModeWord() { mode = saved; }
};

}  // namespace

void MODEL(Display& d, State& s, const PlainSystem& sys) {
    const ModeWord guard{s.MODE};
    s.MODE = static_cast<int32_t>(sys.from());
    s.FILEFL.w(1) = 15;
    s.FILEFL.w(2) = 15;
    s.FILEFL.w(3) = 0;
    Coefs& DEN = sys.den(s.KTCOEF);
    Coefs& NUM = sys.num(s.KTCOEF);
    WorkCopy w = make_work(DEN, NUM, sys.n(), sys.m());
    // From the title screen the coefficients are typed first; Esc there,
    // before any Enter, leaves the mode.
    const bool leave = sys.from() == ModelFrom::Title &&
                       PLAINED(d, s, DEN, NUM, w) == EditorExit::Escaped &&
                       s.MODE == static_cast<int32_t>(ModelFrom::Title);
    if (!leave) run_menu(d, s, DEN, NUM, sys.point(), w);
}

}  // namespace dplane
