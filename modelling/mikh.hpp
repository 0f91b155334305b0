#pragma once
// The Mikhailov criterion: the question which loop W(s) describes, then the
// study's menu with the curve's table and graph, the roots of X and Y, the
// top frequency and the save.
#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "platform/display.hpp"

namespace dplane {

// Works on the modelling mode's working copy w, which it leaves as it is.
// The roots and the curve are left in s.ROOTS and s.CHARPT; saves go to the
// results file named in s.MAIN.FNAME. COLS are the menu colours. Alt+X
// ends the program.
void mikhailov(platform::Display& d, State& s, const WorkCopy& w, const DLGCOL_t& COLS);

}  // namespace dplane
