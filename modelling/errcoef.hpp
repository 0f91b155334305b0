#pragma once
// The error-coefficient study of the modelling mode: Фe(s), then its series
// coefficients, with their save to the results file.
#include <string_view>

#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "platform/display.hpp"

namespace dplane {

// The message that takes the place of the key line when Фe has a pole at
// s = 0, so that no infinite coefficient reaches the screen.
inline constexpr std::string_view ERR_POLE_AT_ZERO =
    " Фe(s) имеет полюс s=0, коэффициенты ошибок бесконечны. Нажмите любую клавишу ";

// Shows Фe of the working copy w (open or closed by w.closed); Enter goes on
// to the 21 coefficients, Esc back. On the coefficients F1 saves them with
// Фe (results-file convention, the working box in COLS) and shows them
// again; any other key goes back. Alt+X ends the program throughout.
void ERRCOEF(platform::Display& d, State& s, const WorkCopy& w, const DLGCOL_t& COLS);

}  // namespace dplane
