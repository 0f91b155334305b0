#pragma once
// The region plot's further layers, kept apart from its screen: the pole
// panel (P), the boundary of the degree of stability (E) and the root loci
// screen (L).
#include <map>
#include <vector>

#include "model/state.hpp"
#include "platform/display.hpp"
#include "region/plot.hpp"
#include "region/plot_core.hpp"
#include "region/poles_core.hpp"
#include "region/trace_core.hpp"
#include "region/verdict_core.hpp"

namespace dplane::regplot {

// The letter keys of the plot, matched by their scan codes in either case.
enum class Letter { None, Poles, Loci, Eta };
Letter letter_key(int32_t scan, int32_t ascii);

// An s-plane inset in the plot's top right corner with the poles at the
// cursor as crosses and their list below it. Off at every visit.
class PolePanel {
  public:
    bool on() const { return on_; }
    void toggle() { on_ = !on_; }
    // Draws it over the plot for the cursor's K and T (the viewport is left
    // as the whole screen).
    void draw(platform::Display& d, const State& s, const Look& look, const PlotRect& r);
    // The poles it shows now.
    const std::vector<Pole>& poles() const { return poles_; }

  private:
    bool on_ = false;
    double reach_ = 0;  // the inset's half-width in s; kept while the poles fit it
    std::vector<Pole> poles_;
};

// The boundary of the region where every pole lies left of -eta, traced for
// the plot's window, and the root maps of the shifted polynomial by eta
// (found when first asked for). eta = 0: nothing is drawn.
class EtaLayer {
  public:
    Real eta() const { return eta_; }
    void set(Real eta) { eta_ = eta; }
    // A new window: the curve traced again, the maps forgotten.
    void new_view(const State& s, const PlotRect& r);
    void draw(platform::Display& d, const Look& look, int colour) const;
    // The map of Q(s - eta) for this window.
    const RootMap& map(const State& s, const PlotRect& r, double eta);

  private:
    Real eta_ = 0;
    std::vector<TracePoint> trace_;
    std::vector<SingularLine> lines_;
    std::map<double, RootMap> maps_;
};

// The root loci screen: the poles as K runs over the window's K range at
// the cursor's T (L there: as T runs at the cursor's K, and back), the poles
// at the cursor marked and the crossings of the imaginary axis listed.
// Returns on Esc; Alt+X ends the program.
void locus_screen(platform::Display& d, State& s, const Look& look);

}  // namespace dplane::regplot
