#pragma once
// The boundary table screen, built on the bookkeeping of dpart/table.hpp.
#include "dpart/modes.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane {

// The table of the computed boundary; F2 opens the region plot through
// modes. Returns on Esc.
void TABLE(platform::Display& d, State& s, ModeCalls& modes);

}  // namespace dplane
