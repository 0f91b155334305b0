#pragma once
// The step response study of the modelling mode: its menu, the expression,
// the graph, the table, the saves and the interval dialog.
#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "platform/display.hpp"

namespace dplane {

// Runs the study on the working copy w (left as it is: a pole at zero is
// divided out of a copy of its own) until its menu is left. The poles go
// into s.ROOTS, the values into s.CHARPT; saves go to the results file of
// s.MAIN.FNAME. COLS are the menu colours. Alt+X ends the program.
void STEP(platform::Display& d, State& s, const WorkCopy& w, const DLGCOL_t& COLS);

}  // namespace dplane
