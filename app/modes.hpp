#pragma once
// The mode dispatch: the working modes as the title screen, the D-partition
// road and the region plot open them. Every call from a lower mode to a
// higher one passes through here.
#include "dpart/modes.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::app {

class Modes final : public ModeCalls {
  public:
    void region_plot(platform::Display& d, State& s, DLGCOL_t& COLS, FixedText<80>& NAME,
                     PlotFrom from) override;
    void model(platform::Display& d, State& s, const PlainSystem& sys) override;
};

// The orders screen in the form MODE chooses (0 D-partition, 1 modelling).
// Returns when the user goes back to the title screen.
void enter_orders_screen(platform::Display& d, State& s);

}  // namespace dplane::app
