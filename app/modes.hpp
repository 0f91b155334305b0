#pragma once
// Entry points of the working modes, called from the text title screen.
#include <cstdint>

#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::app {

// The orders screen in the form MODE chooses (0 D-partition, 1 modelling).
// Returns when the user goes back to the title screen.
void enter_orders_screen(platform::Display& d, State& s);

// The colour and video-mode settings with the menu colours and the index
// the start-up set; both may change.
void enter_setupcol(platform::Display& d, State& s, DLGCOL_t& menu, int32_t& start);

}  // namespace dplane::app
