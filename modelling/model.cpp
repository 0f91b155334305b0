// Placeholder until the modelling mode is built: returns at once.
#include "modelling/model.hpp"

namespace dplane {

void MODEL(platform::Display&, State&, int32_t&, int32_t&, PlainCoefs&, PlainCoefs&, Real&, Real&,
           FixedText<80>&, DLGCOL_t&) {}

}  // namespace dplane
