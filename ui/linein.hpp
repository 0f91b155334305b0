#pragma once
// The one-line text input of the file-name dialog.
#include <cstdint>

#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::ui {

inline constexpr int LINEIN_MAX = 50;  // characters a line takes

// Reads a line into BUF at (ROW, COL) in background BK and text colour FG:
// printable characters (code-page-866 codes 32..126) up to 50, Backspace,
// Enter to take the line, Esc for a blank BUF. Alt+X ends the program.
void LINEIN(platform::Display& d, FixedText<80>& BUF, Colour BK, Colour FG, int ROW, int COL);

}  // namespace dplane::ui
