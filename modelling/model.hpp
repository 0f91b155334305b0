#pragma once
// The modelling mode: the plain W(s), its editor, loop closing and studies.
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane {

using PlainCoefs = FArray<Real, 0, 20>;

// Works on its own double-precision copy of (DEN, NUM) and writes its last
// state back into them. NAME is the results-file name buffer, COLS the menu
// colours.
void MODEL(platform::Display& d, State& s, int32_t& N, int32_t& M, PlainCoefs& DEN, PlainCoefs& NUM,
           Real& K, Real& T, FixedText<80>& NAME, DLGCOL_t& COLS);

}  // namespace dplane
