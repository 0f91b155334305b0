#pragma once
// The true root counts of the closed loop, for the tests of the plot's
// verdict: the Hurwitz minors in long double, each by Gaussian elimination,
// and the sign changes down a0, D1, D2/D1, ... (Routh's theorem in Hurwitz's
// form); and over a plot rectangle, the true regions and the pixels next to
// a change of verdict, where a pixel may go either way. And the systems
// these tests look at.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dpart/boundary.hpp"
#include "model/state.hpp"
#include "region/plot_core.hpp"
#include "region/verdict_core.hpp"

namespace dplane::testing_verdict {

using LD = long double;

inline constexpr PlotRect PLOT_VGA{76, 608, 5, 445};

// --- systems ---------------------------------------------------------------

// W(s) = K / ((Ts + 1)(s + 1)^(n - 1)): Q = (Ts + 1)(s + 1)^(n - 1) + K.
inline State lag_chain(int n) {
    State s;
    init_start_values(s);
    s.KTCOEF.B(0) = 1;
    double binom = 1;
    for (int i = 0; i < n; ++i) {
        s.KTCOEF.F(i) = static_cast<Real>(binom);
        s.KTCOEF.E(i + 1) = static_cast<Real>(binom);
        binom = binom * (n - 1 - i) / (i + 1);
    }
    s.BNDTAB.n = n;
    s.BNDTAB.m = 0;
    return s;
}

// The state with window K Kmin..Kmax, T Tmin..Tmax and the scale of the 640 x 480 plot.
inline State windowed(State s, Real Kmin, Real Kmax, Real Tmin, Real Tmax) {
    s.KTWIN.Kmin = Kmin;
    s.KTWIN.Kmax = Kmax;
    s.KTWIN.Tmin = Tmin;
    s.KTWIN.Tmax = Tmax;
    set_scale(s.PLOT, s.KTWIN, PLOT_VGA);
    return s;
}

// W = (Ks + T)/(s^5 + 3s^4 + (T + 4)s^3 + (K + 2)s^2 + s).
inline State fifth() {
    State s;
    init_start_values(s);
    KTCOEF_t& c = s.KTCOEF;
    c.B(1) = 1;
    c.C(0) = 1;
    c.F(5) = 1;
    c.F(4) = 3;
    c.E(3) = 1;
    c.F(3) = 4;
    c.D(2) = 1;
    c.F(2) = 2;
    c.F(1) = 1;
    s.BNDTAB.n = 5;
    s.BNDTAB.m = 1;
    return s;
}

// W = (K + T (s^5 + 5s^3 + 4s)) / (s + 1)^6: with the K part real, the
// Jacobian is the T part's w (w^2 - 1)(w^2 - 4), breaking at 1 and 2.
inline State two_breaks() {
    State s;
    init_start_values(s);
    KTCOEF_t& c = s.KTCOEF;
    c.B(0) = 1;
    c.C(5) = 1;
    c.C(3) = 5;
    c.C(1) = 4;
    const Real binom[] = {1, 6, 15, 20, 15, 6, 1};
    for (int i = 0; i <= 6; ++i) c.F(i) = binom[i];
    s.BNDTAB.n = 6;
    s.BNDTAB.m = 5;
    return s;
}

// The view the plot opens with: the boundary computed, the window its box.
inline State opened(State s) {
    EXPECT_EQ(compute_boundary(s), BND_OK);
    plot_entry(s);
    set_scale(s.PLOT, s.KTWIN, PLOT_VGA);
    return s;
}

// --- the truth -------------------------------------------------------------

// The determinant of the leading k x k block of h (row-major, side n).
inline LD leading_minor(const std::array<LD, 21 * 21>& h, int n, int k) {
    std::array<LD, 21 * 21> a{};
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) a[std::size_t(i * k + j)] = h[std::size_t(i * n + j)];
    LD det = 1;
    for (int col = 0; col < k; ++col) {
        int piv = col;
        for (int r = col + 1; r < k; ++r)
            if (std::fabs(a[std::size_t(r * k + col)]) > std::fabs(a[std::size_t(piv * k + col)]))
                piv = r;
        if (a[std::size_t(piv * k + col)] == 0) return 0;
        if (piv != col) {
            for (int j = 0; j < k; ++j)
                std::swap(a[std::size_t(piv * k + j)], a[std::size_t(col * k + j)]);
            det = -det;
        }
        const LD p = a[std::size_t(col * k + col)];
        det *= p;
        for (int r = col + 1; r < k; ++r) {
            const LD f = a[std::size_t(r * k + col)] / p;
            for (int j = col; j < k; ++j)
                a[std::size_t(r * k + j)] -= f * a[std::size_t(col * k + j)];
        }
    }
    return det;
}

// Roots on the right of c[0] + ... + c[n] s^n; -1 when a minor is 0.
inline int hurwitz_right_roots(std::array<LD, 21> c, int n) {
    while (n > 0 && c[std::size_t(n)] == 0) --n;
    if (n == 0) return c[0] != 0 ? 0 : -1;
    // a(k): highest power first, made to lead with a positive coefficient.
    const LD sign = c[std::size_t(n)] < 0 ? -1 : 1;
    const auto a = [&](int k) { return k < 0 || k > n ? LD(0) : sign * c[std::size_t(n - k)]; };
    std::array<LD, 21 * 21> h{};
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) h[std::size_t((i - 1) * n + (j - 1))] = a(2 * j - i);
    int changes = 0;
    LD prev_minor = 1, prev_term = a(0);
    for (int k = 1; k <= n; ++k) {
        const LD m = leading_minor(h, n, k);
        if (m == 0) return -1;
        const LD term = m / prev_minor;
        changes += (term < 0) != (prev_term < 0);
        prev_term = term;
        prev_minor = m;
    }
    return changes;
}

// The count at (K, T) of the polynomial of a state's K,T form.
class Oracle {
  public:
    explicit Oracle(const State& s) : c_(s.KTCOEF), n_(s.BNDTAB.n), m_(s.BNDTAB.m) {}
    int count(LD K, LD T) const {
        std::array<LD, 21> q{};
        for (int i = 0; i <= n_; ++i) {
            LD v = LD(c_.D(i)) * K + LD(c_.E(i)) * T + LD(c_.F(i));
            if (i <= m_) v += LD(c_.B(i)) * K + LD(c_.C(i)) * T + LD(c_.A(i));
            q[std::size_t(i)] = v;
        }
        return hurwitz_right_roots(q, n_);
    }

  private:
    KTCOEF_t c_;
    int n_, m_;
};

// One true region: its pixels share the count (the verdict, for a stable
// one) and are 4-connected; seed is its first pixel not next to another.
struct Component {
    int id = 0;
    int count = 0;
    PlotPixel seed;
    long size = 0;
};

// The truth over the pixels of a root map, at the map's own K and T.
class Truth {
  public:
    Truth(const State& s, const RootMap& map) : map_(map) {
        const Oracle o(s);
        const int w = map.width(), h = map.height();
        counts_.resize(map.roots.size());
        for (int y = 0; y < h; ++y) {
            const LD T = map.T(map.rect.yt + y);
            for (int x = 0; x < w; ++x) counts_[at(x, y)] = o.count(map.K(map.rect.xl + x), T);
        }
        near_verdict_.assign(counts_.size(), 0);
        near_count_.assign(counts_.size(), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int c = counts_[at(x, y)];
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        const int d = counts_[at(nx, ny)];
                        near_count_[at(x, y)] |= d != c || c < 0;
                        near_verdict_[at(x, y)] |= (d == 0) != (c == 0);
                    }
            }
    }

    int count(int x, int y) const { return counts_[map_.index(x, y)]; }
    bool near_count(int x, int y) const { return near_count_[map_.index(x, y)] != 0; }

    // The 4-connected regions of one count, the stable ones only or all;
    // those without a pixel clear of the others are left out.
    std::vector<Component> components(bool stable_only) {
        const int w = map_.width(), h = map_.height();
        id_.assign(counts_.size(), -1);
        std::vector<Component> parts;
        std::vector<std::pair<int, int>> todo;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int c = counts_[at(x, y)];
                if (id_[at(x, y)] >= 0 || c < 0 || (stable_only && c != 0)) continue;
                Component part;
                part.id = static_cast<int>(parts.size());
                part.count = c;
                part.seed = {-1, -1};
                id_[at(x, y)] = part.id;
                todo.assign(1, {x, y});
                while (!todo.empty()) {
                    const auto [px, py] = todo.back();
                    todo.pop_back();
                    ++part.size;
                    const auto& near = stable_only ? near_verdict_ : near_count_;
                    if (part.seed.x < 0 && !near[at(px, py)])
                        part.seed = {map_.rect.xl + px, map_.rect.yt + py};
                    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                    for (const auto& s : steps) {
                        const int nx = px + s[0], ny = py + s[1];
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        if (id_[at(nx, ny)] >= 0 || counts_[at(nx, ny)] != c) continue;
                        id_[at(nx, ny)] = part.id;
                        todo.emplace_back(nx, ny);
                    }
                }
                parts.push_back(part);
            }
        std::vector<Component> kept;
        for (const Component& p : parts)
            if (p.seed.x >= 0) kept.push_back(p);
        return kept;
    }

    // The component (of the last components()) that holds a screen pixel.
    int component_of(int x, int y) const { return id_[map_.index(x, y)]; }

    // Painted pixels that are not stable and not next to a stable one.
    long unstable_far(const PixelMask& mask) const {
        long n = 0;
        for (std::size_t i = 0; i < mask.size(); ++i)
            n += mask[i] && counts_[i] != 0 && !near_verdict_[i];
        return n;
    }

    // Painted pixels of a component.
    long painted(const PixelMask& mask, const Component& part) const {
        long n = 0;
        for (std::size_t i = 0; i < mask.size(); ++i) n += mask[i] && id_[i] == part.id;
        return n;
    }

  private:
    std::size_t at(int x, int y) const {
        return static_cast<std::size_t>(y) * std::size_t(map_.width()) + std::size_t(x);
    }
    const RootMap& map_;
    std::vector<int> counts_;
    std::vector<uint8_t> near_verdict_, near_count_;
    std::vector<int> id_;
};

}  // namespace dplane::testing_verdict
