#include "region/verdict_core.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "model/ktform.hpp"

namespace dplane {

namespace {

constexpr int MAXN = 20;
constexpr int ROW = MAXN / 2 + 2;  // the longest Routh row and a 0 after it
constexpr int MAX_SIDE = 4096;
constexpr double BIG = std::numeric_limits<double>::max();
// Pixels worked at once: independent lanes hide the latency of the chain of
// divisions down the Routh array, and the compiler vectorises across them.
constexpr int LANES = 8;

bool usable_entry(double v) {
    return v != 0 && std::fabs(v) <= BIG;  // false for NaN too
}

// The Routh array of a polynomial of degree d >= 1 with c[d] != 0, all
// coefficients finite. Each row is the one two above less a multiple of the
// one above, so that its entries stay of the size of the coefficients
// instead of growing as products.
int routh_rows(const double* c, int d) {
    std::array<double, ROW> r0{}, r1{};
    double* a = r0.data();
    double* b = r1.data();
    for (int i = d, j = 0; i >= 0; i -= 2, ++j) a[j] = c[i];
    for (int i = d - 1, j = 0; i >= 0; i -= 2, ++j) b[j] = c[i];
    if (!usable_entry(b[0])) return -1;
    int changes = (a[0] < 0) != (b[0] < 0);
    for (int k = 2; k <= d; ++k) {
        const int len = (d - k) / 2 + 1;
        const double q = a[0] / b[0];
        for (int j = 0; j < len; ++j) a[j] = a[j + 1] - q * b[j + 1];
        a[len] = 0;  // what is left of the longer row above
        if (!usable_entry(a[0])) return -1;
        changes += (a[0] < 0) != (b[0] < 0);
        std::swap(a, b);
    }
    return changes;
}

// The same for LANES polynomials of one degree at once, lane by lane the
// very operations of routh_rows, so that the map and the single count agree
// to the bit. c[i][l] is the coefficient of power i of lane l.
using Lanes = std::array<double, LANES>;
void routh_lanes(const std::array<Lanes, MAXN + 1>& c, int d, int8_t* out) {
    std::array<Lanes, ROW> r0{}, r1{};
    Lanes* a = r0.data();
    Lanes* b = r1.data();
    for (int i = d, j = 0; i >= 0; i -= 2, ++j) a[j] = c[std::size_t(i)];
    for (int i = d - 1, j = 0; i >= 0; i -= 2, ++j) b[j] = c[std::size_t(i)];
    Lanes ok, changes;
    for (int l = 0; l < LANES; ++l) {
        ok[l] = usable_entry(b[0][l]) ? 1 : 0;
        changes[l] = (a[0][l] < 0) != (b[0][l] < 0) ? 1 : 0;
    }
    Lanes q;
    for (int k = 2; k <= d; ++k) {
        const int len = (d - k) / 2 + 1;
        for (int l = 0; l < LANES; ++l) q[l] = a[0][l] / b[0][l];
        for (int j = 0; j < len; ++j)
            for (int l = 0; l < LANES; ++l) a[j][l] = a[j + 1][l] - q[l] * b[j + 1][l];
        a[len] = Lanes{};
        for (int l = 0; l < LANES; ++l) {
            const double x = a[0][l];
            ok[l] = usable_entry(x) ? ok[l] : 0;
            changes[l] += (x < 0) != (b[0][l] < 0) ? 1 : 0;
        }
        std::swap(a, b);
    }
    for (int l = 0; l < LANES; ++l) out[l] = ok[l] != 0 ? static_cast<int8_t>(changes[l]) : -1;
}

// The characteristic polynomial along one row of pixels: coefficient i is
// slope[i] K + base[i], in double, with the parts point_stable adds.
struct RowPoly {
    std::array<double, MAXN + 1> slope{}, base{};
    int top = 0;  // the highest power that is not 0 all along the row
    bool finite = true;
};

RowPoly row_poly(const KTCOEF_t& c, int n, int m, double T) {
    RowPoly p;
    for (int i = 0; i <= n; ++i) {
        double k = double(c.D(i)), t = double(c.E(i)) * T + double(c.F(i));
        if (i <= m) {
            k += double(c.B(i));
            t += double(c.C(i)) * T + double(c.A(i));
        }
        const auto s = static_cast<std::size_t>(i);
        p.slope[s] = k;
        p.base[s] = t;
        if (!std::isfinite(k) || !std::isfinite(t)) p.finite = false;
        if (k != 0 || t != 0) p.top = i;
    }
    return p;
}

// The same for a polynomial in double: coefficient i is K[i] K + (T[i] T + c[i]).
RowPoly row_poly(const KtPoly& q, double T) {
    RowPoly p;
    for (int i = 0; i <= q.n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        p.slope[s] = q.K[s];
        p.base[s] = q.T[s] * T + q.c[s];
        if (!std::isfinite(p.slope[s]) || !std::isfinite(p.base[s])) p.finite = false;
        if (p.slope[s] != 0 || p.base[s] != 0) p.top = i;
    }
    return p;
}

// One pixel alone: the degree lowered at its own K.
int8_t pixel_count(const RowPoly& p, double K) {
    std::array<double, MAXN + 1> q{};
    for (int i = 0; i <= p.top; ++i) {
        const auto s = static_cast<std::size_t>(i);
        q[s] = p.slope[s] * K + p.base[s];
    }
    return static_cast<int8_t>(routh_right_roots(q, p.top));
}

void map_row(const RowPoly& p, const std::vector<double>& K, int8_t* out) {
    const int w = static_cast<int>(K.size());
    if (!p.finite) {
        std::fill(out, out + w, int8_t{-1});
        return;
    }
    const int d = p.top;
    const auto top = static_cast<std::size_t>(d);
    int x = 0;
    if (d >= 1) {
        std::array<Lanes, MAXN + 1> q{};
        for (; x + LANES <= w; x += LANES) {
            bool even = true;  // all lanes of degree d, all finite
            for (std::size_t i = 0; i <= top; ++i)
                for (int l = 0; l < LANES; ++l)
                    q[i][l] = p.slope[i] * K[std::size_t(x + l)] + p.base[i];
            for (int l = 0; l < LANES; ++l) even = even && q[top][l] != 0;
            for (std::size_t i = 0; i <= top; ++i)
                for (int l = 0; l < LANES; ++l) even = even && std::fabs(q[i][l]) <= BIG;
            if (even) {
                routh_lanes(q, d, out + x);
            } else {
                for (int l = 0; l < LANES; ++l) out[x + l] = pixel_count(p, K[std::size_t(x + l)]);
            }
        }
    }
    for (; x < w; ++x) out[x] = pixel_count(p, K[std::size_t(x)]);
}

// Grows the 4-connected count-0 set from (x, y) into mask, without recursion.
void grow(const RootMap& map, int x, int y, PixelMask& mask, std::vector<PlotPixel>& todo) {
    if (map.at(x, y) != 0 || mask[map.index(x, y)]) return;
    mask[map.index(x, y)] = 1;
    todo.assign(1, {x, y});
    while (!todo.empty()) {
        const PlotPixel p = todo.back();
        todo.pop_back();
        constexpr std::array<PlotPixel, 4> STEPS{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
        for (const PlotPixel& s : STEPS) {
            const int nx = p.x + s.x, ny = p.y + s.y;
            if (map.at(nx, ny) != 0) continue;
            uint8_t& m = mask[map.index(nx, ny)];
            if (m) continue;
            m = 1;
            todo.push_back({nx, ny});
        }
    }
}

}  // namespace

int routh_right_roots(std::span<const double> c, int degree) {
    if (degree < 0 || c.empty()) return -1;
    int d = std::min(degree, static_cast<int>(c.size()) - 1);
    for (int i = 0; i <= d; ++i)
        if (!std::isfinite(c[std::size_t(i)])) return -1;
    while (d > 0 && c[std::size_t(d)] == 0) --d;
    if (d == 0) return c[0] != 0 ? 0 : -1;
    if (d > MAXN) return -1;  // beyond the orders the system takes
    return routh_rows(c.data(), d);
}

Real RootMap::K(int x) const {
    return positive_zero(static_cast<Real>(x - rect.xl) * dK + Kmin);
}

Real RootMap::T(int y) const {
    return positive_zero(Tmax - static_cast<Real>(y - rect.yt) * dT);
}

namespace {

// The map's frame, and its rows from row(T) for each pixel row's T.
template <class RowOf>
RootMap map_rows(int n, const KTWIN_t& w, const PLOTST_t& scale, const PlotRect& r,
                 const RowOf& row) {
    RootMap map;
    map.rect = r;
    map.Kmin = w.Kmin;
    map.Tmax = w.Tmax;
    map.dK = scale.dK;
    map.dT = scale.dT;
    const long long wide = r.xr + 1LL - r.xl, high = r.yb + 1LL - r.yt;
    if (n < 0 || n > MAXN || wide < 1 || high < 1 || wide > MAX_SIDE || high > MAX_SIDE) return map;
    for (Real v : {map.Kmin, map.Tmax, map.dK, map.dT})
        if (!std::isfinite(v)) return map;
    const int W = map.width(), H = map.height();
    map.roots.assign(static_cast<std::size_t>(W) * std::size_t(H), -1);
    std::vector<double> K(static_cast<std::size_t>(W));
    for (int x = 0; x < W; ++x) K[std::size_t(x)] = map.K(r.xl + x);
    for (int y = 0; y < H; ++y) {
        const RowPoly p = row(double(map.T(r.yt + y)));
        map_row(p, K, map.roots.data() + static_cast<std::size_t>(y) * std::size_t(W));
    }
    return map;
}

}  // namespace

RootMap root_map(const KTCOEF_t& c, int n, int m, const KTWIN_t& w, const PLOTST_t& scale,
                 const PlotRect& r) {
    return map_rows(n, w, scale, r, [&](double T) { return row_poly(c, n, m, T); });
}

RootMap root_map(const KtPoly& q, const KTWIN_t& w, const PLOTST_t& scale, const PlotRect& r) {
    return map_rows(q.n, w, scale, r, [&](double T) { return row_poly(q, T); });
}

RootMap root_map(const State& s, const PlotRect& r) {
    return root_map(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, s.KTWIN, s.PLOT, r);
}

PixelMask stable_region(const RootMap& map, int x, int y) {
    PixelMask mask(map.roots.size(), 0);
    std::vector<PlotPixel> todo;
    if (map.inside(x, y)) grow(map, x, y, mask, todo);
    return mask;
}

bool add_stable_fill(const RootMap& map, int x, int y, PixelMask& mask) {
    if (mask.size() != map.roots.size()) mask.assign(map.roots.size(), 0);
    if (!map.inside(x, y)) return false;
    std::vector<PlotPixel> todo;
    if (map.at(x, y) == 0) {
        grow(map, x, y, mask, todo);
        return true;
    }
    bool any = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (map.at(x + dx, y + dy) != 0) continue;
            grow(map, x + dx, y + dy, mask, todo);
            any = true;
        }
    return any;
}

std::optional<PlotPixel> point_pixel(const RootMap& map, Real K, Real T) {
    if (map.empty() || !std::isfinite(K) || !std::isfinite(T)) return std::nullopt;
    const PlotRect& r = map.rect;
    const double x = r.xl + (double(K) - double(map.Kmin)) / double(map.dK);
    const double y = r.yt + (double(map.Tmax) - double(T)) / double(map.dT);
    // Half a pixel beyond the edge still rounds onto it, as the cursor does.
    if (!(x >= r.xl - 0.5 && x <= r.xr + 0.5 && y >= r.yt - 0.5 && y <= r.yb + 0.5))
        return std::nullopt;
    PLOTST_t p;
    p.K = K;
    p.T = T;
    p.dK = map.dK;
    p.dT = map.dT;
    KTWIN_t w;
    w.Kmin = map.Kmin;
    w.Tmax = map.Tmax;
    cursor_from_kt(p, w, r);
    return PlotPixel{static_cast<int>(p.x), static_cast<int>(p.y)};
}

PixelMask stable_fill(const RootMap& map, const STABPT_t& st) {
    PixelMask mask(map.roots.size(), 0);
    const int n = std::clamp(st.N, 0, MAXSTAB);
    for (int i = 1; i <= n; ++i)
        if (const auto p = point_pixel(map, st.K(i), st.T(i)))
            add_stable_fill(map, p->x, p->y, mask);
    return mask;
}

}  // namespace dplane
