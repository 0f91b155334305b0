#include "platform/window/scaler.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dplane::platform::window {
namespace {

inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t v = 256 - w;
    const uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    const uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w + 0x008000u) >> 8) & 0x00FF00u;
    return rb | g;
}

}  // namespace

std::vector<Scaler::Tap> Scaler::taps(int src, int dest) {
    std::vector<Tap> t(std::size_t(std::max(dest, 0)));
    if (src <= 0) return t;
    // Window pixel i covers [i, i+1) * src / dest of the source; counted in
    // 1/dest of a source pixel to stay exact. Enlarging, it covers one
    // source pixel or the end of one and the start of the next, and takes
    // each in the part it covers: every source edge softens one pixel only.
    for (int i = 0; i < dest; ++i) {
        const int64_t from = int64_t(i) * src, to = int64_t(i + 1) * src;
        Tap& tap = t[std::size_t(i)];
        tap.a = int(from / dest);
        const int last = int((to - 1) / dest);
        if (last == tap.a) {
            tap.b = tap.a;
            continue;
        }
        // Shrinking (a window smaller than the picture) spans more pixels;
        // the first and last stand for them all.
        tap.b = last;
        tap.w = uint32_t((256 * (to - int64_t(last) * dest) + src / 2) / src);
        if (tap.w == 0) tap.b = tap.a;
        if (tap.w >= 256) tap.a = tap.b, tap.w = 0;
    }
    return t;
}

void Scaler::configure(int src_w, int src_h, const Placement& p) {
    src_w_ = src_w;
    src_h_ = src_h;
    place_ = p;
    cols_ = taps(src_w, p.dest.w);
    rows_ = taps(src_h, p.dest.h);
    wide_.assign(std::size_t(std::max(src_h, 0)) * std::size_t(std::max(p.dest.w, 0)), 0);
}

Scaler::Rows Scaler::scale(const Picture& pic, int top, int bottom, uint32_t* out, int pitch) {
    const int dw = place_.dest.w, dh = place_.dest.h;
    if (pic.width != src_w_ || pic.height != src_h_ || dw <= 0 || dh <= 0) return {};
    top = std::max(top, 0);
    bottom = std::min(bottom, src_h_);
    if (top >= bottom) return {};

    for (int y = top; y < bottom; ++y) {
        const uint32_t* s = pic.rgb.data() + std::ptrdiff_t(y) * src_w_;
        uint32_t* d = wide_.data() + std::ptrdiff_t(y) * dw;
        for (int x = 0; x < dw; ++x) {
            const Tap& t = cols_[std::size_t(x)];
            d[x] = t.w ? mix(s[t.a], s[t.b], t.w) : s[t.a];
        }
    }

    Rows rows{dh, 0};
    for (int y = 0; y < dh; ++y) {
        const Tap& t = rows_[std::size_t(y)];
        const bool touched = (t.a >= top && t.a < bottom) || (t.w && t.b >= top && t.b < bottom);
        if (!touched) continue;
        rows.first = std::min(rows.first, y);
        rows.last = y + 1;
        uint32_t* d = out + std::ptrdiff_t(place_.dest.y + y) * pitch + place_.dest.x;
        const uint32_t* a = wide_.data() + std::ptrdiff_t(t.a) * dw;
        if (!t.w) {
            std::memcpy(d, a, std::size_t(dw) * sizeof(uint32_t));
        } else {
            const uint32_t* b = wide_.data() + std::ptrdiff_t(t.b) * dw;
            for (int x = 0; x < dw; ++x) d[x] = mix(a[x], b[x], t.w);
        }
    }
    if (rows.first >= rows.last) return {};
    rows.first += place_.dest.y;
    rows.last += place_.dest.y;
    return rows;
}

}  // namespace dplane::platform::window
