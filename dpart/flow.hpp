#pragma once
// The screens of the D-partition road and the loop that runs them. Each
// screen returns the one to show next, so that going round the road any
// number of times never deepens the call stack.
#include "dpart/modes.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane {

enum class DpNext {
    Title,        // back to the text title screen
    Orders,       // the orders screen (in the form MODE chooses)
    Editors,      // the coefficient editors and their checks
    InputMenu,    // the input-data menu
    ResultsMenu,  // the results menu of a computed boundary
};

// Runs the screens from `first` until one returns Title. The plot and the
// modelling mode are opened through modes.
void run_dpartition(platform::Display& d, State& s, DpNext first, ModeCalls& modes);

// The orders screen, both forms. D-partition: Editors after valid orders,
// InputMenu after a load. Modelling: Title when the modelling mode returns.
DpNext ORDSCR(platform::Display& d, State& s, ModeCalls& modes);

// The numerator and denominator editors with the rules and the reduction
// question: InputMenu when accepted; Orders or InputMenu after Esc.
DpNext EDITSEQ(platform::Display& d, State& s);

// "Сохр.исх.дан.": asks for a file name and writes the input-data file.
void KTSAVE(platform::Display& d, State& s);

// "D-разбиение": the working box, the boundary computation, and the failure
// box when the root finder fails. True when the results menu should open.
bool DPSTART(platform::Display& d, State& s);

// The input-data menu and the results menu.
DpNext INMENU(platform::Display& d, State& s);
DpNext RESMENU(platform::Display& d, State& s, ModeCalls& modes);

}  // namespace dplane
