#pragma once
// The built-in calculator: a desk calculator with immediate execution (no
// precedence), a 14-character display edited as a numeric field, ten memory
// registers kept for the run, and the second functions behind the key A.
#include <cstdint>
#include <string>

#include "model/calc_ops.hpp"
#include "model/ktform.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "ui/numkey.hpp"

namespace dplane::ui {

// Runs the calculator until Q; X is the result handed back: that of the last
// "=" or function key, or 0 when an operator key or C came after it or
// nothing was computed.
void CALC(platform::Display& d, State& s, double& X);

// F2 in a coefficient editor: the calculator on a cell holding old. Its
// result, rounded to a real, takes the cell's place; a result of 0 (nothing
// taken over) keeps old.
inline Real calc_cell(platform::Display& d, State& s, Real old) {
    double x = 0;
    CALC(d, s, x);
    return x == 0.0 ? old : real_of(x);
}

// The calculator's state during one call. The fields that the screen shows
// are kept as their code-page-866 cells: the display as it is seen (which
// after an operator is the old number while the text being edited is blank),
// the operation field and the memory indicator.
struct Calculator {
    NumState field;  // the display text being edited, with POS, COUNT and EXPCNT
    std::string shown = std::string(" 0.") + std::string(NUMLEN - 3, ' ');
    std::string op_field = "   ";
    std::string indicator = std::string(10, ' ');  // place d+1 for register d
    double X = 0;                                  // the result handed back
    double M = 0;                                  // the first operand of the pending operation
    calc::Op OP = calc::Op::None;
    int32_t ALT = 0;    // non-zero: the next function key gives the second function
    int32_t MEMOP = 0;  // 1 store pending, 2 recall pending
    int32_t ERR = 0;    // 2 while an error is shown

    Calculator() { field.start({}); }
};

// What a key asks of the screen around the calculator.
enum class CalcKey {
    Taken,       // the state changed; the fields are shown again
    Ignored,     // nothing changed
    Help,        // Esc: the help topic, then the whole screen again
    Leave,       // Q: back to the caller with X
    EndProgram,  // Alt+X
};

// One key on the calculator, without drawing; mem holds the registers.
CalcKey calc_key(Calculator& c, CALCMEM_t& mem, int32_t SCAN, int32_t ASCII);

// The help topic of the calculator.
inline constexpr int32_t CALC_HELP_TOPIC = 10;

}  // namespace dplane::ui
