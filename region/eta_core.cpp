/*
 * Tests points and builds the plot's maps, lines and fills for a degree of stability eta by
 * working on the polynomial shifted by eta. eta_root_map takes that polynomial from eta_poly,
 * eta_lines is handed such a one, and eta_stable_fill merges the fills grown over the maps its
 * callback returns. An eta of 0 takes the plain, unshifted route in point_within and eta_root_map.
 */
#include "region/eta_core.hpp"

#include <algorithm>
#include <cmath>

#include "region/poles_core.hpp"

namespace dplane {

bool eta_usable(double eta) {
    return std::isfinite(eta) && eta >= 0;
}

bool point_within(const KTCOEF_t& c, int n, int m, Real K, Real T, double eta) {
    if (eta == 0) return point_stable(c, n, m, K, T);
    if (!eta_usable(eta) || n < 1) return false;
    const std::vector<Pole> p = closed_loop_poles(c, n, m, K, T);
    // all_of over no poles would be true, so an empty list has to be refused first.
    if (p.empty()) return false;
    return std::all_of(p.begin(), p.end(), [eta](Pole z) { return z.real() < -eta; });
}

KtPoly eta_poly(const State& s, double eta) {
    return shifted(kt_poly(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m), eta);
}

RootMap eta_root_map(const State& s, const PlotRect& r, double eta) {
    if (eta == 0) return root_map(s, r);
    return root_map(eta_poly(s, eta), s.KTWIN, s.PLOT, r);
}

std::vector<SingularLine> eta_lines(const KtPoly& q, const KTWIN_t& w) {
    // The free-term line alone, in the form singular_lines draws it.
    CHPOLY_t row0;
    row0.QK(0) = static_cast<Real>(q.K[0]);
    row0.QT(0) = static_cast<Real>(q.T[0]);
    row0.Q0(0) = static_cast<Real>(q.c[0]);
    std::vector<SingularLine> lines = singular_lines(row0, 1, w);
    std::erase_if(lines, [](const SingularLine& l) { return l.row != 0; });
    return lines;
}

PixelMask eta_stable_fill(const STABPT_t& st, const MapOf& map_of) {
    PixelMask mask;
    const int n = std::clamp(st.N, 0, MAXSTAB);
    for (int i = 1; i <= n; ++i) {
        const double eta = eta_usable(st.ETA(i)) ? double(st.ETA(i)) : 0.0;
        const RootMap& map = map_of(eta);
        // Sized from the first map; a map of another size would wipe the fills gathered so far, so
        // map_of must keep to one size.
        if (mask.size() != map.roots.size()) mask.assign(map.roots.size(), 0);
        if (const auto p = point_pixel(map, st.K(i), st.T(i)))
            add_stable_fill(map, p->x, p->y, mask);
    }
    return mask;
}

bool any_eta(const STABPT_t& st) {
    const int n = std::clamp(st.N, 0, MAXSTAB);
    for (int i = 1; i <= n; ++i)
        if (st.ETA(i) != 0) return true;
    return false;
}

}  // namespace dplane
