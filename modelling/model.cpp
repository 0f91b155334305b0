// Until the modelling mode is built, its entry keeps only the block word it
// owns.
#include "modelling/model.hpp"

namespace dplane {

void MODEL(platform::Display&, State& s, int32_t&, int32_t&, Coefs&, Coefs&, Real&, Real&,
           FixedText<80>&, DLGCOL_t&, ModelFrom from) {
    s.MODE = static_cast<int32_t>(from);
}

}  // namespace dplane
