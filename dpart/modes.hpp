#pragma once
// The working modes that the D-partition's screens open but that are built
// above them: the region plot and the modelling mode. The program's mode
// dispatch supplies them, so the D-partition (and the plot, which calls the
// modelling mode in turn) never depends on a layer above its own.
#include "model/plain.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane {

// Where the region plot was opened from; the plot keeps it in PLOTFL word 1.
enum class PlotFrom : int32_t {
    ResultsMenu = 0,
    Table = 1,
};

class ModeCalls {
  public:
    virtual ~ModeCalls() = default;

    // The region plot of the boundary in BNDTAB, with the menu colours and
    // the file-name buffer it hands on to the modelling mode.
    virtual void region_plot(platform::Display& d, State& s, DLGCOL_t& COLS, FixedText<80>& NAME,
                             PlotFrom from) = 0;

    // The modelling mode on the plain W(s) sys; its arrays hold the mode's
    // last working copy when it returns.
    virtual void model(platform::Display& d, State& s, const PlainSystem& sys) = 0;

  protected:
    ModeCalls() = default;
    ModeCalls(const ModeCalls&) = default;
    ModeCalls& operator=(const ModeCalls&) = default;
};

}  // namespace dplane
