#pragma once
// The modelling mode: the plain W(s), its editor, loop closing and studies.
#include "model/ktform.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane {

// Works on its own double-precision copy of (DEN, NUM) and writes it back
// into them each time its main menu is shown, so the caller sees its last
// state, a closed loop included. NAME is the results-file name buffer, COLS
// the menu colours. From the title screen the coefficient editor comes
// first. MODE holds how the mode was entered while it runs (MODE_EDITED
// once its editor was left with Enter) and is given back as it was entered,
// so the D-partition goes on with its own forms.
void MODEL(platform::Display& d, State& s, int32_t& N, int32_t& M, Coefs& DEN, Coefs& NUM, Real& K,
           Real& T, FixedText<80>& NAME, DLGCOL_t& COLS, ModelFrom from);

}  // namespace dplane
