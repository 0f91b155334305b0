#include "region/labels_core.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>

#include "model/format.hpp"
#include "model/ktform.hpp"
#include "numeric/poly.hpp"
#include "numeric/raster.hpp"
#include "region/trace_core.hpp"

namespace dplane {

namespace {

constexpr int MAX_SIDE = 4096;
constexpr int MAXN = 20;
// The plot's walls as the display would draw them with a solid pen onto the
// plot rectangle as viewport and clip, K across and T up.
class WallRaster {
  public:
    WallRaster(const PlotRect& r, const KTWIN_t& w)
        : r_(r),
          w_(r.xr - r.xl + 1),
          h_(r.yb - r.yt + 1),
          kmin_(w.Kmin),
          kmax_(w.Kmax),
          tmin_(w.Tmin),
          tmax_(w.Tmax),
          px_(static_cast<std::size_t>(w_) * std::size_t(h_), 0) {}

    void move_to_w(double K, double T) {
        gx_ = std::round(map(K, kmin_, kmax_, w_));
        gy_ = std::round((h_ - 1) - map(T, tmin_, tmax_, h_));
        chain_ = false;
    }

    void line_to_w(double K, double T) {
        const double ox = gx_, oy = gy_;
        const bool first = !chain_;
        move_to_w(K, T);
        segment(ox, oy, gx_, gy_, first);
        chain_ = true;
    }

    // A filled square of side 2 half + 1 around the point's pixel.
    void dot(double K, double T, int half) {
        const double fx = std::round(map(K, kmin_, kmax_, w_));
        const double fy = std::round((h_ - 1) - map(T, tmin_, tmax_, h_));
        if (!std::isfinite(fx) || !std::isfinite(fy)) return;
        const int x = static_cast<int>(std::clamp(fx, -1e6, 1e6)) + r_.xl;
        const int y = static_cast<int>(std::clamp(fy, -1e6, 1e6)) + r_.yt;
        for (int j = y - half; j <= y + half; ++j)
            for (int i = x - half; i <= x + half; ++i) plot(i, j);
    }

    std::vector<uint8_t> take() { return std::move(px_); }

  private:
    static double map(double v, double a, double b, int pixels) {
        return (v - a) * (pixels - 1) / (b - a);
    }

    void plot(int x, int y) {
        if (x >= r_.xl && x <= r_.xr && y >= r_.yt && y <= r_.yb)
            px_[static_cast<std::size_t>(y - r_.yt) * std::size_t(w_) +
                static_cast<std::size_t>(x - r_.xl)] = 1;
    }

    // Viewport pixels, drawn as the display draws them.
    void segment(double x1, double y1, double x2, double y2, bool first) {
        const auto seg = raster::pixel_segment(std::round(x1) + r_.xl, std::round(y1) + r_.yt,
                                               std::round(x2) + r_.xl, std::round(y2) + r_.yt,
                                               {r_.xl, r_.yt, r_.xr, r_.yb});
        if (!seg) return;
        raster::step_line(seg->x1, seg->y1, seg->x2, seg->y2, first || seg->cut,
                          [this](int x, int y) { plot(x, y); });
    }

    PlotRect r_;
    int w_, h_;
    double kmin_, kmax_, tmin_, tmax_;
    std::vector<uint8_t> px_;
    double gx_ = 0, gy_ = 0;  // a new viewport's position
    bool chain_ = false;
};

bool rect_usable(const PlotRect& r) {
    const long long w = r.xr + 1LL - r.xl, h = r.yb + 1LL - r.yt;
    return w >= 3 && h >= 3 && w <= MAX_SIDE && h <= MAX_SIDE;
}

// Sums of a mask over rectangles in constant time.
class AreaSums {
  public:
    AreaSums(const std::vector<uint8_t>& mask, int w, int h)
        : w_(w), sum_(static_cast<std::size_t>(w + 1) * std::size_t(h + 1), 0) {
        for (int y = 0; y < h; ++y) {
            int row = 0;
            for (int x = 0; x < w; ++x) {
                row += mask[idx(x, y, w)];
                at(x + 1, y + 1) = at(x + 1, y) + row;
            }
        }
    }
    // Over x1..x2, y1..y2, all inside the mask.
    int over(int x1, int y1, int x2, int y2) const {
        return at(x2 + 1, y2 + 1) - at(x1, y2 + 1) - at(x2 + 1, y1) + at(x1, y1);
    }

  private:
    static std::size_t idx(int x, int y, int w) {
        return static_cast<std::size_t>(y) * std::size_t(w) + static_cast<std::size_t>(x);
    }
    int& at(int x, int y) { return sum_[idx(x, y, w_ + 1)]; }
    int at(int x, int y) const { return sum_[idx(x, y, w_ + 1)]; }
    int w_;
    std::vector<int> sum_;
};

// The 3-4 chamfer distance of every pixel to the nearest blocked one. The
// outline is blocked, so that no pixel looks beyond the edge.
std::vector<int> chamfer(const std::vector<uint8_t>& blocked, int w, int h) {
    constexpr int FAR = std::numeric_limits<int>::max() / 4;
    std::vector<int> d(blocked.size());
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = blocked[i] ? 0 : FAR;
    // A blocked pixel's 0 is the least of its sums, so it needs no test;
    // the row already done is taken first, apart from the pixel just done.
    const auto W = static_cast<std::size_t>(w);
    for (std::size_t y = 1; y + 1 < std::size_t(h); ++y) {
        int* row = d.data() + y * W;
        const int* above = row - W;
        for (std::size_t x = 1; x + 1 < W; ++x)
            row[x] = std::min(row[x], std::min({above[x - 1] + 4, above[x] + 3, above[x + 1] + 4}));
        for (std::size_t x = 1; x + 1 < W; ++x) row[x] = std::min(row[x], row[x - 1] + 3);
    }
    for (std::size_t y = std::size_t(h) - 2; y >= 1; --y) {
        int* row = d.data() + y * W;
        const int* below = row + W;
        for (std::size_t x = 1; x + 1 < W; ++x)
            row[x] = std::min(row[x], std::min({below[x - 1] + 4, below[x] + 3, below[x + 1] + 4}));
        for (std::size_t x = W - 2; x >= 1; --x) row[x] = std::min(row[x], row[x + 1] + 3);
    }
    return d;
}

// The 4-connected regions of pixels of one class (a root count), numbered
// from 0 in the order of their first pixel; pixels of class -1 get -1. Two
// passes: the left and upper neighbours of the same class joined in a
// union-find, then every pixel given its root's number.
std::vector<int> regions(const std::vector<int8_t>& cls, int w, int& count) {
    const auto W = static_cast<std::size_t>(w), N = cls.size();
    std::vector<int> id(N, -1);
    std::vector<int> parent;
    auto root = [&parent](int a) {
        while (parent[std::size_t(a)] != a) {
            parent[std::size_t(a)] = parent[std::size_t(parent[std::size_t(a)])];
            a = parent[std::size_t(a)];
        }
        return a;
    };
    for (std::size_t i = 0; i < N; ++i) {
        if (cls[i] < 0) continue;
        const int left = i % W > 0 && cls[i - 1] == cls[i] ? id[i - 1] : -1;
        const int up = i >= W && cls[i - W] == cls[i] ? id[i - W] : -1;
        if (left < 0 && up < 0) {
            id[i] = static_cast<int>(parent.size());
            parent.push_back(id[i]);
        } else if (left < 0 || up < 0) {
            id[i] = std::max(left, up);
        } else {
            const int a = root(left), b = root(up);
            parent[std::size_t(std::max(a, b))] = std::min(a, b);
            id[i] = std::min(a, b);
        }
    }
    // Roots in the order of their first pixel, which is the lowest label.
    std::vector<int> number(parent.size(), -1);
    count = 0;
    for (std::size_t k = 0; k < parent.size(); ++k) {
        const int r = root(static_cast<int>(k));
        if (number[std::size_t(r)] < 0) number[std::size_t(r)] = count++;
        number[k] = number[std::size_t(r)];
    }
    for (std::size_t i = 0; i < N; ++i)
        if (id[i] >= 0) id[i] = number[std::size_t(id[i])];
    return id;
}

std::string label_text(int roots) {
    std::string k = fmt::I(roots, 2);
    k.erase(0, k.find_first_not_of(' '));
    return "D(" + k + ")";
}

}  // namespace

std::vector<uint8_t> wall_pixels(const State& s, const PlotRect& r) {
    return wall_pixels(s, r, trace_steps(trace_boundary(s.CHPOLY, s.BNDTAB.n, s.KTWIN, r)));
}

std::vector<uint8_t> wall_pixels(const State& s, const PlotRect& r,
                                 std::span<const PenStep> curve) {
    if (!rect_usable(r)) return {};
    const KTWIN_t& w = s.KTWIN;
    WallRaster walls(r, w);
    for (const PenStep& p : curve) {
        if (p.move)
            walls.move_to_w(p.K, p.T);
        else
            walls.line_to_w(p.K, p.T);
    }
    for (const SingularLine& l : singular_lines(s.CHPOLY, s.BNDTAB.n, w)) {
        walls.move_to_w(l.K1, l.T1);
        walls.line_to_w(l.K2, l.T2);
    }
    const BNDTAB_t& b = s.BNDTAB;
    for (int i = 1; i <= std::clamp(b.NPTS1 - 1, 0, MAXPTS); ++i) {
        const double K = b.K(i), T = b.T(i);
        if (K >= w.Kmin && K <= w.Kmax && T >= w.Tmin && T <= w.Tmax) walls.dot(K, T, TABLE_DOT);
    }
    return walls.take();
}

int right_roots(const KTCOEF_t& c, int n, int m, Real K, Real T) {
    if (n < 0) return -1;
    n = std::min(n, MAXN);
    std::array<double, MAXN + 1> q{};
    for (int i = 0; i <= n; ++i) {
        double v = double(c.D(i)) * K + double(c.E(i)) * T + double(c.F(i));
        if (i <= m) v += double(c.B(i)) * K + double(c.C(i)) * T + double(c.A(i));
        if (!std::isfinite(v)) return -1;
        q[static_cast<std::size_t>(i)] = v;
    }
    int d = n;
    while (d > 0 && q[static_cast<std::size_t>(d)] == 0) --d;
    if (d == 0) return q[0] != 0 ? 0 : -1;
    std::array<double, MAXN + 1> wk{};
    std::array<double, MAXN> re{}, im{};
    int err = 0;
    POLRT(q.data(), wk.data(), d, re.data(), im.data(), err);
    if (err != 0) return -1;
    int k = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(d); ++i) {
        if (!std::isfinite(re[i]) || !std::isfinite(im[i])) return -1;
        if (re[i] > 0) ++k;
    }
    return k;
}

std::vector<RegionLabel> region_labels(const LabelLayout& l, int order,
                                       const std::vector<uint8_t>& walls, const RootMap& map) {
    const PlotRect& r = l.rect;
    if (!rect_usable(r) || map.empty() || map.rect.xl != r.xl || map.rect.xr != r.xr ||
        map.rect.yt != r.yt || map.rect.yb != r.yb)
        return {};
    if (l.char_w < 1 || l.char_h < 1 || l.margin < 0) return {};
    if (!walls.empty() && walls.size() != map.roots.size()) return {};
    const int w = r.xr - r.xl + 1, h = r.yb - r.yt + 1;
    const auto at = [w](int x, int y) {
        return static_cast<std::size_t>(y) * std::size_t(w) + static_cast<std::size_t>(x);
    };
    // A pixel's class is its count, -1 on a wall, the outline (drawn over
    // the rectangle's edge pixels) or where the count is unknown.
    std::vector<int8_t> cls = map.roots;
    for (std::size_t i = 0; i < walls.size(); ++i)
        if (walls[i]) cls[i] = -1;
    for (int x = 0; x < w; ++x) cls[at(x, 0)] = cls[at(x, h - 1)] = -1;
    for (int y = 0; y < h; ++y) cls[at(0, y)] = cls[at(w - 1, y)] = -1;

    int count = 0;
    const std::vector<int> id = regions(cls, w, count);
    // Blocked: what is in no region, and the pixels on either side of a
    // change of region, so that a box free of blocked pixels is of one.
    std::vector<uint8_t> blocked(id.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = at(x, y);
            if (id[i] < 0) {
                blocked[i] = 1;
                continue;
            }
            const auto other = [&](std::size_t j) { return id[j] >= 0 && id[j] != id[i]; };
            if ((x > 0 && other(i - 1)) || (x + 1 < w && other(i + 1)) ||
                (y > 0 && other(i - std::size_t(w))) || (y + 1 < h && other(i + std::size_t(w))))
                blocked[i] = 1;
        }
    for (const PixelBox& b : l.keep_clear) {
        const int x1 = std::max(b.x1, r.xl) - r.xl, x2 = std::min(b.x2, r.xr) - r.xl;
        const int y1 = std::max(b.y1, r.yt) - r.yt, y2 = std::min(b.y2, r.yb) - r.yt;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) blocked[at(x, y)] = 1;
    }

    // The box of the widest label: no more roots than the order.
    const int widest = static_cast<int>(label_text(std::clamp(order, 0, MAXN)).size());
    const int bw = widest * l.char_w + 2 * l.margin, bh = l.char_h + 2 * l.margin;
    if (bw > w - 2 || bh > h - 2) return {};

    const std::vector<int> dist = chamfer(blocked, w, h);
    const AreaSums sums(blocked, w, h);
    // Within the box centred on (x, y) nothing is blocked: it is of one region.
    auto fits = [&](int x, int y) {
        const int x1 = x - bw / 2, y1 = y - bh / 2, x2 = x1 + bw - 1, y2 = y1 + bh - 1;
        return x1 >= 0 && y1 >= 0 && x2 < w && y2 < h && sums.over(x1, y1, x2, y2) == 0;
    };
    // Of pixels equally far from the edge (a ridge along a long region)
    // the one nearest the region's centre of mass.
    const auto n = static_cast<std::size_t>(count);
    std::vector<double> sx(n, 0), sy(n, 0), area(n, 0);
    std::vector<int> roots(n, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = id[at(x, y)];
            if (c < 0) continue;
            sx[std::size_t(c)] += x;
            sy[std::size_t(c)] += y;
            area[std::size_t(c)] += 1;
            roots[std::size_t(c)] = cls[at(x, y)];
        }
    auto off_centre = [&](std::size_t c, int x, int y) {
        const double dx = x - sx[c] / area[c], dy = y - sy[c] / area[c];
        return dx * dx + dy * dy;
    };
    std::vector<int> best(n, -1);
    std::vector<double> best_off(n, 0);
    std::vector<std::size_t> where(n, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = at(x, y);
            if (id[i] < 0) continue;
            const auto c = static_cast<std::size_t>(id[i]);
            if (dist[i] < best[c] || !fits(x, y)) continue;
            const double off = off_centre(c, x, y);
            if (dist[i] > best[c] || off < best_off[c]) {
                best[c] = dist[i];
                best_off[c] = off;
                where[c] = i;
            }
        }

    std::vector<RegionLabel> labels;
    for (std::size_t c = 0; c < best.size(); ++c) {
        if (best[c] < 0) continue;
        RegionLabel lb;
        lb.x = r.xl + static_cast<int>(where[c] % std::size_t(w));
        lb.y = r.yt + static_cast<int>(where[c] / std::size_t(w));
        lb.K = map.K(lb.x);
        lb.T = map.T(lb.y);
        lb.roots = roots[c];
        lb.text = label_text(lb.roots);
        const int tw = static_cast<int>(lb.text.size()) * l.char_w + 2 * l.margin;
        lb.box = {lb.x - tw / 2, lb.y - bh / 2, lb.x - tw / 2 + tw - 1, lb.y - bh / 2 + bh - 1};
        labels.push_back(std::move(lb));
    }
    return labels;
}

std::vector<RegionLabel> region_labels(const State& s, const LabelLayout& l) {
    PLOTST_t scale;
    set_scale(scale, s.KTWIN, l.rect);
    const RootMap map = root_map(s.KTCOEF, s.BNDTAB.n, s.BNDTAB.m, s.KTWIN, scale, l.rect);
    return region_labels(l, s.BNDTAB.n, wall_pixels(s, l.rect), map);
}

}  // namespace dplane
