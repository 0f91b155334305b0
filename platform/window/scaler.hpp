#pragma once
// Sharp scaling of the picture onto the window, done on the CPU so that a
// blink redraws only the rows it touches. Each window pixel takes the source
// pixels it covers in the parts it covers them: whole multiples are plain
// copies, and otherwise a source edge is softened over one window pixel.
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/window/layout.hpp"
#include "platform/window/picture.hpp"

namespace dplane::platform::window {

class Scaler {
  public:
    // For a picture of src_w x src_h placed as p.
    void configure(int src_w, int src_h, const Placement& p);
    bool configured_for(int src_w, int src_h, const Placement& p) const {
        return src_w == src_w_ && src_h == src_h_ && p.dest == place_.dest &&
               p.pre_x == place_.pre_x && p.pre_y == place_.pre_y;
    }

    // Scales what rows [top, bottom) and columns [left, right) of pic
    // change into the dest rectangle of an XRGB image at out (pitch in
    // pixels; out points at the window's pixel 0,0). Returns the window rows
    // written, as [first, last), and their columns, as [left, right).
    struct Rows {
        int first = 0, last = 0;
        int left = 0, right = 0;
    };
    Rows scale(const Picture& pic, int top, int bottom, uint32_t* out, int pitch, int left = 0,
               int right = INT_MAX);

  private:
    struct Tap {
        int a = 0, b = 0;  // source pixels
        uint32_t w = 0;    // weight of b in 256ths
    };
    static std::vector<Tap> taps(int src, int dest);

    int src_w_ = 0, src_h_ = 0;
    Placement place_{};
    std::vector<Tap> cols_, rows_;
    // Across a row: the source pixel of each window pixel, then the few
    // window pixels that mix it with the next.
    std::vector<int> col_src_;
    struct Blend {
        int at = 0, src = 0;
        uint32_t w = 0;  // of src + 1
    };
    std::vector<Blend> blends_;
    int repeat_ = 0;              // k when each source pixel simply spans k window pixels
    std::vector<uint32_t> wide_;  // every source row scaled across, src_h x dest.w
};

}  // namespace dplane::platform::window
