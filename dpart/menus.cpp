// Placeholder until the menus of the D-partition road are built.
#include "dpart/flow.hpp"

namespace dplane {

DpNext INMENU(platform::Display&, State&) { return DpNext::Title; }
DpNext RESMENU(platform::Display&, State&) { return DpNext::InputMenu; }

}  // namespace dplane
