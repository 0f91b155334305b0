#pragma once
// The degree of stability on the region plot: the boundary of the region
// where every pole lies left of -eta is the D-partition of Q(s - eta), and
// its fill the plain fill of that shifted polynomial's root map. Each kept
// stable point is filled over the map of the eta it was found with.
#include <functional>
#include <vector>

#include "model/state.hpp"
#include "region/plot_core.hpp"
#include "region/shift_core.hpp"
#include "region/verdict_core.hpp"

namespace dplane {

// Whether an eta from the plot's box is one it takes: finite and >= 0.
bool eta_usable(double eta);

// Every pole at (K, T) has a real part below -eta. eta = 0 is the plain
// stability test (point_stable); above it the poles come from the system's
// root finder, and a polynomial whose roots cannot be found is not within.
bool point_within(const KTCOEF_t& c, int n, int m, Real K, Real T, double eta);

// The characteristic polynomial of the K,T form in double, shifted by eta.
KtPoly eta_poly(const State& s, double eta);

// The root map of the shifted polynomial over the plot's window and scale:
// its count 0 marks the pixels whose poles all lie left of -eta. For eta = 0
// it is the plot's own map.
RootMap eta_root_map(const State& s, const PlotRect& r, double eta);

// The singular line of w = 0 of the shifted polynomial (a real pole at
// -eta): its free term's zero line across the window, if any.
std::vector<SingularLine> eta_lines(const KtPoly& q, const KTWIN_t& w);

// The union of the fills of the first min(N, MAXSTAB) kept points, each
// grown over map_of(its eta) from its pixel as stable_fill grows it.
using MapOf = std::function<const RootMap&(double eta)>;
PixelMask eta_stable_fill(const STABPT_t& st, const MapOf& map_of);

// Whether some kept point was found with an eta above 0.
bool any_eta(const STABPT_t& st);

}  // namespace dplane
