#pragma once
// The frequency characteristics study of the modelling mode: the kind menu,
// the computation, and its own menu of graphs, tables, the range and the save.
#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "platform/display.hpp"

namespace dplane {

// Over the modelling menu's screen: the kind (ordinary or logarithmic), the
// 101 points into s.CHARPT (the poles and zeros into s.ROOTS), then the
// study's menu until it is left. Saves follow the results-file convention
// in the colours COLS. Alt+X ends the program.
void FREQCHAR(platform::Display& d, State& s, const WorkCopy& w, const DLGCOL_t& COLS);

}  // namespace dplane
