// The modelling mode: its main menu over a double-precision working copy of
// the plain W(s).
#include "modelling/model.hpp"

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
    auto save = [&] {
        // K and T describe the function only as the D-partition handed it
        // over, before any edit.
        if (s.MODE == MODE_EDITED) point.reset();
        // The caller's arrays hold what the file holds.
        if (save_results(d, s, COLS, [&] { return coeffile_records(w, point); }) ==
            SaveResult::Saved)
            mark_kept(s, CoefForm::Plain);
    };
    auto errors = [&] {
        dialog_in_table_colours(s, COLS);
        ERRCOEF(d, s, w, COLS);
        dialog_in_menu_colours(s, COLS);
    };
    ui::menu_loop(d, s.COLORS, COLS, [&]() -> ui::MenuTable {
        // The caller sees the last state, a closed loop included.
        write_back(w, DEN, NUM);
        return {
            TITLE,
            TOPIC,
            {{"Ред.коэф. ", " Пpоизводится редактирование коэффициентов передаточной функции",
              [&] { PLAINED(d, s, DEN, NUM, w); }},
             {"Сохр.рез. ", " Сохранение на диске коэффициентов передаточной функции", save, true},
             {w.closed ? "Разомкнуть " : "Замкнуть ",
              w.closed ? " Вычисление передаточной функции разомкнутой системы"
                       : " Вычисление передаточной функции замкнутой системы",
              [&] { toggle_loop(w); }},
             {"Перех.х-ка ",
              " Вычисление переходной характеристики (возможно при отсутствии кратных полюсов)",
              [&] { STEP(d, s, w, COLS); }},
             {"АФЧХ ", " Вычисление всех частотных характеристик (АФЧХ, АЧХ и ФЧХ или ЛАЧХ и ЛФЧХ)",
              [&] { FREQCHAR(d, s, w, COLS); }, true},
             {"Кp.Мих-ва ", " Исследование системы на устойчивость по критерию Михайлова",
              [&] { mikhailov(d, s, w, COLS); }},
             {"Кальк. ", " Вызов калькулятора с большим набором математических функций",
              [&] {
                  double unused = 0;
                  ui::CALC(d, s, unused);
              }},
             {"Фe(s) ", " Нахождение коэффициентов ошибок", errors},
             {"Выход ", " Выход из режима моделирования"}}};
    });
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
