/*
 * Builds the rows of the text title screen on the first call of title_rows and returns a reference
 * to the kept array from then on. make_rows fills the whole array with blank framed lines and then
 * replaces those that carry text, so a row it does not name shows as an empty line inside the
 * frame.
 */
#include "app/title_text.hpp"

#include <string_view>

#include "model/cp866.hpp"

namespace dplane::app {

namespace {

// The text between the side frames, columns 2..79.
std::string framed(std::string_view inner) {
    // Nothing is padded or cut here, so inner must already be 78 characters wide.
    return "│" + std::string(inner) + "│";
}

std::string centred(std::string_view text, int width) {
    int n = static_cast<int>(text.size());  // Latin text: bytes are characters
    // The 44 letters of the program's full name in a width of 78 get 17 blanks on each side; with
    // an odd remainder the extra blank goes right. text must not be longer than width, as a
    // negative count would turn into a huge size.
    int left = (width - n) / 2;
    return std::string(left, ' ') + std::string(text) + std::string(width - n - left, ' ');
}

std::array<std::string, 24> make_rows() {
    const std::string blank = framed(std::string(78, ' '));
    std::array<std::string, 24> r;
    r.fill(blank);
    // 1 + 35 + 8 + 35 + 1 makes 80; draw_text_title writes the program name into the gap.
    r[0] = "┌" + repeat("─", 35) + std::string(8, ' ') + repeat("─", 35) + "┐";
    r[2] = framed(centred("Dynamic Parameter Locus And Nyquist Explorer", 78));
    // The Russian lines are padded by hand to 78 characters, because centred counts bytes and
    // would misjudge Cyrillic letters. Keep the width when editing them.
    r[4] = framed("    Программа производит построение области устойчивоcти САУ на плоскости     ");
    r[5] = framed("    любых двух ее параметров методом D-разбиения.  Иcходными данными для      ");
    r[6] = framed("    программы является передаточная фунция разомкнутой системы.               ");
    r[8] = framed("           Программа DPLANE позволяет выполнить следующие операции:           ");
    r[9] = framed("     ──  построить на экране дисплея области D-разбиения                      ");
    r[10] =
        framed("     ──  выбрать параметры, минимизируя интегральные оценки качества          ");
    r[11] =
        framed("     ──  для выбранных параметров рассчитать частотные характеристики и       ");
    r[12] =
        framed("         переходную функцию системы как в разомкнутом, так и в замкнутом      ");
    r[13] =
        framed("         состоянии                                                            ");
    r[14] =
        framed("     ──  произвести анализ системы на устойчивость по критерию Михайлова      ");
    r[15] =
        framed("     ──  определить передаточную функцию для ошибки и коэффициенты ошибок     ");
    r[16] =
        framed("     ──  производить промежуточные расчеты на встроенном калькуляторе         ");
    r[17] =
        framed("     ──  показывать результаты расчетов на экране дисплея в виде таблиц и     ");
    r[18] =
        framed("         графиков                                                             ");
    r[19] =
        framed("     ──  сохранить результаты на диске                                        ");
    r[21] =
        framed("    Для построения D-pазбиения нажмите F1, для пpостого моделиpования - F2    ");
    r[22] =
        framed("                       Для настройки цветов нажмите F3                        ");
    r[23] = "└" + repeat("─", 78) + "┘";
    return r;
}

}  // namespace

const std::array<std::string, 24>& title_rows() {
    static const std::array<std::string, 24> rows = make_rows();
    return rows;
}

}  // namespace dplane::app
