#pragma once
// Where the picture goes in the window and how it is scaled, and when the
// text screen's blinking changes. Pure arithmetic, kept apart for tests.
#include <cstdint>

namespace dplane::platform::window {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Every mode is shown in the 4:3 shape of the monitors it was made for.
inline constexpr int ASPECT_W = 4, ASPECT_H = 3;

struct Placement {
    Rect dest;                 // in the window's pixels, centred, the rest black
    int pre_x = 1, pre_y = 1;  // whole times each source pixel fits across, down
    // True when dest is exactly src * pre: every pixel a plain copy.
    bool exact = false;
};

// The picture of src_w x src_h source pixels in an out_w x out_h window: as
// large as fits in 4:3, snapped down to a whole multiple of the source width
// when that loses little, so pixels stay sharp.
Placement place(int src_w, int src_h, int out_w, int out_h);

// The source pixel under pixel (x, y) of the window, for a picture of
// src_w x src_h placed as p; false off the picture.
bool picture_pixel(const Placement& p, int src_w, int src_h, int x, int y, int& px, int& py);

struct Size {
    int w = 0, h = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Start size of the window for a desktop with that usable area: the largest
// whole multiple of 640 x 480 that leaves a margin, or less on a tiny one.
Size start_size(int desktop_w, int desktop_h);

// Blinking at the rates of the old adapters: characters in 32 frames of a
// 70 Hz display (about 2.2 Hz), the cursor twice as fast.
struct BlinkPhase {
    bool text_on = true, cursor_on = true;
    friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};
BlinkPhase blink_phase(int64_t ms);
// The first time after ms at which the phase of what blinks changes.
int64_t next_blink_change(int64_t ms, bool text_blinks, bool cursor_blinks);

}  // namespace dplane::platform::window
