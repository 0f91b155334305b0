// Until the plot is drawn, its entry keeps only the block word it owns.
#include "region/plot.hpp"

namespace dplane {

void REGPLOT(platform::Display&, State& s, DLGCOL_t&, FixedText<80>&, PlotFrom from, ModeCalls&) {
    s.PLOTFL.w(1) = static_cast<int32_t>(from);
}

}  // namespace dplane
