#include "app/modes.hpp"

#include "dpart/flow.hpp"

namespace dplane::app {

void enter_orders_screen(platform::Display& d, State& s) {
    run_dpartition(d, s, DpNext::Orders);
}

// Not built yet: the settings screen returns at once, changing nothing.
void enter_setupcol(platform::Display&, State&, DLGCOL_t&, int32_t&) {}

}  // namespace dplane::app
