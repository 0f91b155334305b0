/*
 * Fills the shared state with its starting settings and standard colours.
 */
#include "model/state.hpp"

#include "model/colours.hpp"

namespace dplane {

void set_default_colours(State& s) {
    for (const ColourRole& r : MENU_ROLES) s.MAIN.MENUCOL.c(r.number) = r.standard;
    for (const ColourRole& r : SCREEN_ROLES) s.COLORS.c(r.number) = r.standard;
    // Must follow the first loop, which fills the master copy taken here.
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
