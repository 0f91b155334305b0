#include "platform/window/layout.hpp"

#include <algorithm>

namespace dplane::platform::window {

Placement place(int src_w, int src_h, int out_w, int out_h) {
    Placement p;
    if (src_w <= 0 || src_h <= 0 || out_w <= 0 || out_h <= 0) return p;

    int w = out_w - out_w % ASPECT_W;
    int h = w / ASPECT_W * ASPECT_H;
    if (h > out_h) {
        h = out_h - out_h % ASPECT_H;
        w = h / ASPECT_H * ASPECT_W;
    }
    // A whole multiple of the source width (whose 4:3 height then is one of
    // 480 for the 640-wide modes) keeps every column sharp; take it when it
    // fills at least 7/8 of the width that would fit.
    const int k = w / src_w;
    if (k >= 1 && src_w * k * ASPECT_H % ASPECT_W == 0 && 8 * src_w * k >= 7 * w) {
        w = src_w * k;
        h = w / ASPECT_W * ASPECT_H;
    }
    if (w <= 0 || h <= 0) return p;

    p.dest = Rect{(out_w - w) / 2, (out_h - h) / 2, w, h};
    p.pre_x = std::max(1, w / src_w);
    p.pre_y = std::max(1, h / src_h);
    p.exact = (w == src_w * p.pre_x && h == src_h * p.pre_y);
    return p;
}

Size start_size(int desktop_w, int desktop_h) {
    // Leave room for the desktop's panels and the window frame.
    const int room_w = desktop_w * 9 / 10, room_h = desktop_h * 9 / 10;
    const int k = std::min(room_w / 640, room_h / 480);
    if (k >= 1) return Size{640 * k, 480 * k};
    const Placement p = place(640, 480, std::max(room_w, 4), std::max(room_h, 3));
    return Size{std::max(p.dest.w, 320), std::max(p.dest.h, 240)};
}

namespace {
constexpr int64_t HZ = 70;
constexpr int64_t CURSOR_FRAMES = 8, TEXT_FRAMES = 16;  // per half period
int64_t frame_at(int64_t ms) {
    return ms * HZ / 1000;
}
// The first millisecond that lies in the given frame.
int64_t frame_start(int64_t frame) {
    return (frame * 1000 + HZ - 1) / HZ;
}
}  // namespace

BlinkPhase blink_phase(int64_t ms) {
    const int64_t f = frame_at(std::max<int64_t>(ms, 0));
    return BlinkPhase{(f / TEXT_FRAMES) % 2 == 0, (f / CURSOR_FRAMES) % 2 == 0};
}

int64_t next_blink_change(int64_t ms, bool text_blinks, bool cursor_blinks) {
    ms = std::max<int64_t>(ms, 0);
    const int64_t step = cursor_blinks ? CURSOR_FRAMES : text_blinks ? TEXT_FRAMES : 0;
    if (step == 0) return -1;
    const int64_t f = frame_at(ms);
    return frame_start((f / step + 1) * step);
}

bool picture_pixel(const Placement& p, int src_w, int src_h, int x, int y, int& px, int& py) {
    const Rect& d = p.dest;
    if (d.w <= 0 || d.h <= 0 || x < d.x || y < d.y || x >= d.x + d.w || y >= d.y + d.h)
        return false;
    px = static_cast<int>(int64_t(x - d.x) * src_w / d.w);
    py = static_cast<int>(int64_t(y - d.y) * src_h / d.h);
    return true;
}

}  // namespace dplane::platform::window
