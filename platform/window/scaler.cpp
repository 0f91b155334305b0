#include "platform/window/scaler.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace dplane::platform::window {
namespace {

inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t v = 256 - w;
    const uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    const uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w + 0x008000u) >> 8) & 0x00FF00u;
    return rb | g;
}

// A whole row mixed from two, byte by byte; the unused top byte comes out
// mixed too, of two zeros.
void mix_rows(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* d, int n) {
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const __m128i wa = _mm_set1_epi16(int16_t(256 - w)), wb = _mm_set1_epi16(int16_t(w));
    auto part = [&](__m128i x, __m128i y) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, wa), _mm_mullo_epi16(y, wb)), half), 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = part(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero));
        const __m128i hi = part(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) d[i] = mix(a[i], b[i], w);
}

// Each of n source pixels k times: the usual case, a window a whole
// multiple of the picture wide.
void repeat_pixels(const uint32_t* s, int n, int k, uint32_t* d) {
    int i = 0;
#ifdef __SSE2__
    if (k == 2) {
        for (; i + 4 <= n; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i), _mm_unpacklo_epi32(v, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i + 4), _mm_unpackhi_epi32(v, v));
        }
    }
#endif
    for (; i < n; ++i) std::fill_n(d + std::ptrdiff_t(i) * k, k, s[i]);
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
    // A pixel shared by two source pixels side by side mixes them; one that
    // spans more (shrinking) takes the first alone.
    col_src_.resize(cols_.size());
    blends_.clear();
    for (std::size_t x = 0; x < cols_.size(); ++x) {
        const Tap& t = cols_[x];
        col_src_[x] = t.a;
        if (t.w && t.b == t.a + 1) blends_.push_back(Blend{int(x), t.a, t.w});
    }
    repeat_ = 0;
    if (src_w > 0 && p.dest.w % src_w == 0 && blends_.empty()) {
        repeat_ = p.dest.w / src_w;
        for (std::size_t x = 0; x < col_src_.size() && repeat_; ++x)
            if (col_src_[x] != int(x) / repeat_) repeat_ = 0;
    }
    rows_ = taps(src_h, p.dest.h);
    wide_.assign(std::size_t(std::max(src_h, 0)) * std::size_t(std::max(p.dest.w, 0)), 0);
}

Scaler::Rows Scaler::scale(const Picture& pic, int top, int bottom, uint32_t* out, int pitch,
                           int left, int right) {
    const int dw = place_.dest.w, dh = place_.dest.h;
    if (pic.width != src_w_ || pic.height != src_h_ || dw <= 0 || dh <= 0) return {};
    top = std::max(top, 0);
    bottom = std::min(bottom, src_h_);
    left = std::max(left, 0);
    right = std::min(right, src_w_);
    if (top >= bottom || left >= right) return {};
    // The window columns that read a changed column: from the first that
    // reads the one before (it may mix in the first changed) to the last
    // that reads a changed one. What is outside them stays as it was.
    const int x0 =
        int(std::lower_bound(col_src_.begin(), col_src_.end(), left - 1) - col_src_.begin());
    const int x1 =
        int(std::lower_bound(col_src_.begin(), col_src_.end(), right) - col_src_.begin());
    if (x0 >= x1) return {};
    const int n = x1 - x0;

    // A whole multiple: the source columns that cover [x0, x1), whole.
    const int from_col = repeat_ ? x0 / repeat_ : 0;
    const int to_col = repeat_ ? std::min((x1 + repeat_ - 1) / repeat_, src_w_) : 0;
    for (int y = top; y < bottom; ++y) {
        const uint32_t* s = pic.rgb.data() + std::ptrdiff_t(y) * src_w_;
        uint32_t* d = wide_.data() + std::ptrdiff_t(y) * dw;
        if (repeat_) {
            repeat_pixels(s + from_col, to_col - from_col, repeat_,
                          d + std::ptrdiff_t(from_col) * repeat_);
            continue;
        }
        // A plain gather runs at a pixel a cycle; the mixed pixels are few.
        const int* from = col_src_.data();
        for (int x = x0; x < x1; ++x) d[x] = s[from[x]];
        for (const Blend& b : blends_) {
            if (b.at < x0 || b.at >= x1) continue;
            const uint32_t c = s[b.src], next = s[b.src + 1];
            if (next != c) d[b.at] = mix(c, next, b.w);
        }
    }

    Rows rows{dh, 0};
    for (int y = 0; y < dh; ++y) {
        const Tap& t = rows_[std::size_t(y)];
        const bool touched = (t.a >= top && t.a < bottom) || (t.w && t.b >= top && t.b < bottom);
        if (!touched) continue;
        rows.first = std::min(rows.first, y);
        rows.last = y + 1;
        uint32_t* d = out + std::ptrdiff_t(place_.dest.y + y) * pitch + place_.dest.x + x0;
        const uint32_t* a = wide_.data() + std::ptrdiff_t(t.a) * dw + x0;
        if (!t.w) {
            std::memcpy(d, a, std::size_t(n) * sizeof(uint32_t));
        } else {
            const uint32_t* b = wide_.data() + std::ptrdiff_t(t.b) * dw + x0;
            mix_rows(a, b, t.w, d, n);
        }
    }
    if (rows.first >= rows.last) return {};
    rows.first += place_.dest.y;
    rows.last += place_.dest.y;
    rows.left = place_.dest.x + x0;
    rows.right = place_.dest.x + x1;
    return rows;
}

}  // namespace dplane::platform::window
