#pragma once
// The full-screen graph of a characteristic: the step response, the
// frequency characteristics and the Mikhailov curve are shown through it.
#include <cstdint>
#include <span>
#include <string_view>

#include "model/state.hpp"
#include "modelling/graph_core.hpp"
#include "platform/display.hpp"

namespace dplane {

// Draws NP points of (X, Y), and of (X, Y2) on a right-hand scale with two
// curves, in the graphics mode of the state's video index and in its graph
// colours, waits for a key and goes back to the text mode; the caller
// redraws its own screen. NP is held to the arrays' lengths (Y2 is not
// looked at with one curve). TITLE is up to 80 characters, the axis labels
// up to 7 (UTF-8). Alt+X ends the program.
void GRAPH(platform::Display& d, const State& s, int32_t NP, std::span<const Real> X,
           std::span<const Real> Y, std::span<const Real> Y2, GraphLayout LAYOUT, GraphKind KIND,
           std::string_view TITLE, std::string_view XLAB, std::string_view YLAB,
           std::string_view Y2LAB);

}  // namespace dplane
