#pragma once
// The region plot: the D-partition boundary in the K-T plane, the stable
// regions the user marks, and the K,T cursor that goes on to the modelling
// and optimisation modes.
#include "dpart/modes.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane {

// The plot of the boundary in BNDTAB. PLOTFL word 1 records where it was
// opened from; COLS and NAME are handed on to the modelling mode, which is
// opened through modes. Returns on Esc.
void REGPLOT(platform::Display& d, State& s, DLGCOL_t& COLS, FixedText<80>& NAME, PlotFrom from,
             ModeCalls& modes);

}  // namespace dplane
