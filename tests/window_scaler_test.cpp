// The window's scaling: whole multiples are plain pixel copies, otherwise
// only the window pixels a source edge falls into are mixed, and redrawing a
// few rows gives the same window as redrawing all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/scaler.hpp"

namespace {
using namespace dplane::platform::window;

Picture checkerboard(int w, int h) {
    Picture p{w, h, std::vector<uint32_t>(std::size_t(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.rgb[std::size_t(y) * w + x] = (x + y) % 2 ? 0xFFFFFF : 0x0000AA;
    return p;
}

struct Window {
    int w, h;
    std::vector<uint32_t> px;
    Window(int w_, int h_) : w(w_), h(h_), px(std::size_t(w_) * h_, 0x123456) {}
    uint32_t at(int x, int y) const { return px[std::size_t(y) * w + x]; }
};

TEST(WindowScaler, WholeMultipleIsPixelReplication) {
    const Picture pic = checkerboard(640, 480);
    Window win(1920, 1080);
    const Placement p = place(640, 480, win.w, win.h);
    ASSERT_TRUE(p.exact);
    Scaler s;
    s.configure(640, 480, p);
    const auto rows = s.scale(pic, 0, 480, win.px.data(), win.w);
    EXPECT_EQ(rows.first, p.dest.y);
    EXPECT_EQ(rows.last, p.dest.y + p.dest.h);
    for (int y = 0; y < p.dest.h; ++y)
        for (int x = 0; x < p.dest.w; ++x)
            ASSERT_EQ(win.at(p.dest.x + x, p.dest.y + y), pic.rgb[std::size_t(y / 2) * 640 + x / 2])
                << x << "," << y;
    // Outside the picture nothing is touched: the letterbox is the driver's.
    EXPECT_EQ(win.at(0, 0), 0x123456u);
    EXPECT_EQ(win.at(p.dest.x - 1, p.dest.y), 0x123456u);
}

TEST(WindowScaler, StretchMixesOnlyNeighbours) {
    // Text 640 x 400 in 1280 x 960: columns doubled exactly, rows 2.4 times,
    // so every window pixel is one source pixel or a mix of two above each
    // other. Of the 399 edges between source rows, those at multiples of 5
    // fall on a window row's edge; each other one mixes one window row.
    Picture pic{640, 400, std::vector<uint32_t>(640 * 400)};
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            pic.rgb[std::size_t(y) * 640 + x] = y % 2 ? 0xFF0000 : 0x0000FF;
    Window win(1280, 960);
    const Placement p = place(640, 400, win.w, win.h);
    Scaler s;
    s.configure(640, 400, p);
    s.scale(pic, 0, 400, win.px.data(), win.w);
    int mixed = 0;
    for (int y = 0; y < 960; ++y) {
        const uint32_t c = win.at(0, y);
        EXPECT_EQ(c & 0x00FF00u, 0u) << y;  // no green from anywhere
        // Red and blue weights add up to one, give or take rounding.
        EXPECT_NEAR(double((c >> 16) & 0xFF) + (c & 0xFF), 255.0, 1.0) << y;
        mixed += c != 0xFF0000u && c != 0x0000FFu;
        for (int x = 1; x < 1280; ++x) ASSERT_EQ(win.at(x, y), c) << x << "," << y;
    }
    EXPECT_EQ(mixed, 399 - 79);
}

// A checkerboard scaled whole into part, then a change to it scaled into
// part alone and the whole picture again into full: the two must agree.
struct Redraw {
    int sw, sh, ww;
    Picture pic;
    Placement p;
    Scaler whole, partial;
    Window full, part;
    Redraw(int sw_, int sh_, int ww_, int wh)
        : sw(sw_),
          sh(sh_),
          ww(ww_),
          pic(checkerboard(sw_, sh_)),
          p(place(sw_, sh_, ww_, wh)),
          full(ww_, wh),
          part(ww_, wh) {
        whole.configure(sw, sh, p);
        partial.configure(sw, sh, p);
        partial.scale(pic, 0, sh, part.px.data(), ww);
    }
    // Paints rows [top, bottom) and columns [left, right) green.
    Scaler::Rows change(int top, int bottom, int left, int right) {
        for (int y = top; y < bottom && y < sh; ++y)
            for (int x = left; x < right; ++x) pic.rgb[std::size_t(y) * sw + x] = 0x00FF00;
        const auto rows = partial.scale(pic, top, bottom, part.px.data(), ww, left, right);
        whole.scale(pic, 0, sh, full.px.data(), ww);
        return rows;
    }
};

TEST(WindowScaler, PartialRedrawMatchesFull) {
    for (const auto& [sw, sh, ww, wh] :
         {std::array{640, 400, 1500, 1100}, std::array{640, 200, 800, 600},
          std::array{640, 350, 1280, 960}, std::array{640, 480, 300, 200}}) {
        // One text row blinks: rows 32..47 change.
        Redraw r(sw, sh, ww, wh);
        const auto rows = r.change(32, 48, 0, sw);
        EXPECT_EQ(r.full.px, r.part.px) << sw << "x" << sh << " in " << ww << "x" << wh;
        EXPECT_LT(rows.last - rows.first, r.p.dest.h / 4) << "redrew more than the row";
    }
}

// A menu bar moves across part of a row: only the cells that changed are
// scaled, and the window must still match a whole redraw, at the picture's
// edges too.
TEST(WindowScaler, PartialColumnsMatchFull) {
    for (const auto& [sw, sh, ww, wh] :
         {std::array{640, 400, 1500, 1100}, std::array{640, 400, 1280, 960},
          std::array{640, 350, 1000, 700}, std::array{640, 480, 300, 200}}) {
        for (const auto& [left, right] :
             {std::array{88, 184}, std::array{0, 24}, std::array{616, 640}, std::array{3, 5}}) {
            Redraw r(sw, sh, ww, wh);
            const auto cols = r.change(32, 48, left, right);
            const Placement& p = r.p;
            const std::string at = std::to_string(sw) + "x" + std::to_string(sh) + " in " +
                                   std::to_string(ww) + "x" + std::to_string(wh) + ", columns " +
                                   std::to_string(left) + ".." + std::to_string(right);
            EXPECT_EQ(r.full.px, r.part.px) << at;
            EXPECT_LT(cols.right - cols.left, p.dest.w / 4 + 4) << at << ": redrew more";
            EXPECT_GE(cols.left, p.dest.x) << at;
            EXPECT_LE(cols.right, p.dest.x + p.dest.w) << at;
        }
    }
}

TEST(WindowScaler, MismatchedPictureWritesNothing) {
    Scaler s;
    s.configure(640, 480, place(640, 480, 640, 480));
    Window win(640, 480);
    const Picture other = checkerboard(640, 400);
    const auto rows = s.scale(other, 0, 400, win.px.data(), win.w);
    EXPECT_EQ(rows.first, rows.last);
    EXPECT_EQ(win.at(10, 10), 0x123456u);
}

}  // namespace
