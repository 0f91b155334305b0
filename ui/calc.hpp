#pragma once
// The built-in calculator.
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::ui {

// Runs the calculator; X is the result handed back (0 when nothing was
// computed).
void CALC(platform::Display& d, State& s, double& X);

}  // namespace dplane::ui
