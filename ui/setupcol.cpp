// Until the settings screen is built, its entry returns at once and changes
// nothing.
#include "ui/settings.hpp"

namespace dplane::ui {

void SETUPCOL(platform::Display&, State&, DLGCOL_t&, int32_t&) {}

}  // namespace dplane::ui
