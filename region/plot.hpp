#pragma once
// The region plot: the D-partition boundary in the K-T plane, the stable
// regions the user marks, and the K,T cursor that goes on to the modelling
// and optimisation modes.
#include <string>

#include "dpart/modes.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane {

// The plot of the boundary in BNDTAB. PLOTFL word 1 records where it was
// opened from; COLS and NAME are handed on to the modelling mode, which is
// opened through modes. Returns on Esc.
void REGPLOT(platform::Display& d, State& s, DLGCOL_t& COLS, FixedText<80>& NAME, PlotFrom from,
             ModeCalls& modes);

// The pieces of the plot screen that its input boxes share with it.
namespace regplot {

// The colours the screen draws in: the screen colours by role, or the fixed
// ones of the two-colour mode (video index 3).
struct Look {
    bool mono = false;
    int16_t video = 1;
    int background = 0, grid = 1, curve = 1, cross = 1;
    int hint_bg = 0, hint_text = 1, hint_head = 1;
    int input_bg = 0, input_text = 1, error_bg = 0, error_text = 1;
};
Look look_of(const State& s);

// Text in the graphics font with its top-left corner at (x, y) of the
// viewport, in colour c.
void text_at(platform::Display& d, int x, int y, int c, std::string text);

// The boxes' top-left corner on the screen; the area they may cover.
inline constexpr int BOX_X = 230, BOX_Y = 11, BOX_W = 180, BOX_H = 60;

enum class BoxEnd { Cancelled, Accepted };

// The scale box (F3). Accepted: KTWIN holds a window with Kmax > Kmin and
// Tmax > Tmin, and the caller redraws. Cancelled: the window and the screen
// under the box are as they were. `bar` is the blinking text cursor, put by
// XOR. Alt+X ends the program.
BoxEnd scale_box(platform::Display& d, State& s, const Look& look, const platform::Image& bar);

// The K,T box (F4). Accepted: PLOT.K and PLOT.T are the typed point, inside
// the window; the screen under the box is put back. Cancelled: they and the
// screen are as they were.
BoxEnd kt_box(platform::Display& d, State& s, const Look& look, const platform::Image& bar);

// The degree-of-stability box (E): one row, eta >= 0. Accepted: eta is the
// value typed; Cancelled: it is as it was. The screen under it is put back.
BoxEnd eta_box(platform::Display& d, State& s, const Look& look, const platform::Image& bar,
               Real& eta);

}  // namespace regplot

}  // namespace dplane
