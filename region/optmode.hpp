#pragma once
// The optimisation mode: the form of the start point, the limits, the kind
// of estimate, the budget, the accuracy and the method; the run screen with
// its scrolling table of estimates; the result lines.
#include <vector>

#include "model/state.hpp"
#include "platform/display.hpp"
#include "region/path_core.hpp"

namespace dplane {

// K and T are the start point; after a run they hold the point found, and
// what is typed as Ko and To goes straight into them. The limits typed go
// into s.KTWIN. Returns on Esc; Alt+X ends the program.
void OPTMODE(platform::Display& d, State& s, Real& K, Real& T, const DLGCOL_t& DLGCOL);

// The way the last run of a visit went, for the plot to draw.
struct OptPath {
    bool ran = false;             // some run was made (else the rest is untouched)
    std::vector<KTPoint> points;  // the start, then each new best the method took, in order
    KTPoint best;                 // the point found, or the start when no stable one was
};
// The same, handing back the path of the last run made before leaving.
void OPTMODE(platform::Display& d, State& s, Real& K, Real& T, const DLGCOL_t& DLGCOL,
             OptPath& path);

// The estimate at X = (K / K range, T / T range) with its progress row at
// the text position (the run screen's table window) and its keys: Esc sets
// STOP to -1, Enter pauses until a key. Other keys are dropped.
double QUALEST(platform::Display& d, State& s, const DLGCOL_t& dlg, double X1, double X2,
               int32_t& STOP);

}  // namespace dplane
