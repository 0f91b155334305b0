#pragma once
// The modelling mode: the plain W(s), its editor, loop closing and studies.
#include "model/plain.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane {

// Works on its own double-precision copy of sys's arrays and writes it back
// into them each time its main menu is shown, so the caller sees its last
// state, a closed loop included. From the title screen the coefficient
// editor comes first. MODE holds how the mode was entered while it runs
// (MODE_EDITED once its editor was left with Enter), the caller's after.
void MODEL(platform::Display& d, State& s, const PlainSystem& sys);

}  // namespace dplane
