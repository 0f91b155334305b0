#include "app/modes.hpp"

namespace dplane::app {

// Not built yet: the orders screen returns to the title at once.
void enter_orders_screen(platform::Display&, State&) {}

// Not built yet: the settings screen returns at once, changing nothing.
void enter_setupcol(platform::Display&, State&, DLGCOL_t&, int32_t&) {}

}  // namespace dplane::app
