/*
 * Passes the mode calls on to the screens that carry them out; the region plot also receives this
 * object, through which it can open other modes.
 */
#include "app/modes.hpp"

#include "dpart/flow.hpp"
#include "modelling/model.hpp"
#include "region/plot.hpp"

namespace dplane::app {

void Modes::region_plot(platform::Display& d, State& s, DLGCOL_t& COLS, FixedText<80>& NAME,
                        PlotFrom from) {
    REGPLOT(d, s, COLS, NAME, from, *this);
}

void Modes::model(platform::Display& d, State& s, const PlainSystem& sys) {
    MODEL(d, s, sys);
}

void enter_orders_screen(platform::Display& d, State& s) {
    Modes modes;
    run_dpartition(d, s, DpNext::Orders, modes);
}

}  // namespace dplane::app
