// Placeholder until the calculator is built: nothing computed.
#include "ui/calc.hpp"

namespace dplane::ui {

void CALC(platform::Display&, State&, double& X) {
    X = 0.0;
}

}  // namespace dplane::ui
