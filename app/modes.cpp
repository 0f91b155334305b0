/*
 * Forwards the calls of the ModeCalls interface to the region plot and the modelling screens, and
 * starts the D-partition road with an object that does so.
 */
#include "app/modes.hpp"

#include "dpart/flow.hpp"
#include "modelling/model.hpp"
#include "region/plot.hpp"

namespace dplane::app {

void Modes::region_plot(platform::Display& d, State& s, DLGCOL_t& COLS, FixedText<80>& NAME,
                        PlotFrom from) {
    // Hands itself on, so the plot can open further modes through the same object.
    REGPLOT(d, s, COLS, NAME, from, *this);
}

void Modes::model(platform::Display& d, State& s, int32_t& N, int32_t& M, Coefs& DEN, Coefs& NUM,
                  Real& K, Real& T, FixedText<80>& NAME, DLGCOL_t& COLS, ModelFrom from) {
    MODEL(d, s, N, M, DEN, NUM, K, T, NAME, COLS, from);
}

void enter_orders_screen(platform::Display& d, State& s) {
    Modes modes;
    run_dpartition(d, s, DpNext::Orders, modes);
}

}  // namespace dplane::app
