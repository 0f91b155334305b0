#pragma once
// The built-in calculator.
#include "model/ktform.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::ui {

// Runs the calculator; X is the result handed back (0 when nothing was
// computed).
void CALC(platform::Display& d, State& s, double& X);

// F2 in a coefficient editor: the calculator on a cell holding old. Its
// result, rounded to a real, takes the cell's place; a result of 0 (nothing
// taken over) keeps old.
inline Real calc_cell(platform::Display& d, State& s, Real old) {
    double x = 0;
    CALC(d, s, x);
    return x == 0.0 ? old : real_of(x);
}

}  // namespace dplane::ui
