#pragma once
// The coefficient editor of the plain W(s).
#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "platform/display.hpp"

namespace dplane {

enum class EditorExit {
    Accepted,  // Enter with a0 <> 0: the working copy holds the edited arrays
    Escaped,   // Esc: the working copy is as it was
};

// The row of the key line: below the coefficient lines, on the last row of
// the screen when they reach row 24 (n = 20).
int editor_prompt_row(int n);

// Edits DEN and NUM (orders w.n and w.m) in place, in single precision,
// starting on b0. Enter takes them into w and sets MODE to MODE_EDITED, and
// is refused while a0 = 0. The heading names Ф(s) while w's loop is closed.
// Alt+X ends the program.
EditorExit PLAINED(platform::Display& d, State& s, Coefs& DEN, Coefs& NUM, WorkCopy& w);

}  // namespace dplane
