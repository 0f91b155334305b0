#include "model/state.hpp"

namespace dplane {

void set_default_colours(State& s) {
    constexpr Colour menu[9] = {5, 15, 7, 0, 0, 7, 3, 7, 8};
    constexpr Colour screen[24] = {15, 0, 2,  4,  12, 15, 14, 2,  15, 7, 0,  12,
                                   15, 1, 15, 14, 7,  0,  2,  15, 7,  0, 12, 15};
    for (int i = 1; i <= 9; ++i) s.MAIN.MENUCOL.c(i) = menu[i - 1];
    for (int i = 1; i <= 24; ++i) s.COLORS.c(i) = screen[i - 1];
    s.DLGCOL = s.MAIN.MENUCOL;
}

void init_start_values(State& s) {
    s.FILEFL.w(1) = 15;
    s.FILEFL.w(2) = 15;
    s.FILEFL.w(3) = 0;
    s.VIDEO = 1;
    s.OPTSET.TP = 1.0f;
    s.OPTSET.EST1 = 0.95f;
    s.OPTSET.KIND = 1;
}

}  // namespace dplane
