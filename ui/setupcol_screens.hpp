#pragma once
// The settings screen's parts shared between its files.
#include <functional>

#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::ui {

// The key loop of a colour screen over elements 1..n, element 1 current at
// the start: Up and Down move through them, Left and Right step the current
// value (value(k) is its slot), Esc or Enter return keeping every change,
// Alt+X ends the program with quit_flag. show_value draws an element's
// value, marked or not as current; changed redraws what uses element k;
// mark, when given, marks or unmarks the current element.
void edit_colours(platform::Display& d, int n, const std::function<Colour&(int)>& value,
                  const std::function<void(int, Colour, bool)>& show_value,
                  const std::function<void(int)>& changed, int quit_flag,
                  const std::function<void(int, bool)>& mark = {});

// The graph colours, COLORS 1..13, on the graphics screen of VIDEO (1 or 2),
// back on the text screen when left.
void graph_colour_screen(platform::Display& d, State& s);

}  // namespace dplane::ui
