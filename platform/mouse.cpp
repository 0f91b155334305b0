/*
 * Compares each press with the remembered one to pair clicks.
 */
#include "platform/mouse.hpp"

#include <cstdlib>

namespace dplane::platform {

Mouse ClickPairer::press(int x, int y, int64_t now_ms) {
    const bool pair = pending_ && now_ms >= at_ && now_ms - at_ <= DOUBLE_CLICK_MS &&
                      std::abs(x - x_) <= near_ && std::abs(y - y_) <= near_;
    // A pair clears this, so three quick presses give Click, DoubleClick, Click.
    pending_ = !pair;
    x_ = x;
    y_ = y;
    at_ = now_ms;
    return pair ? Mouse::DoubleClick : Mouse::Click;
}

}  // namespace dplane::platform
