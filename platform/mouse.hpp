#pragma once
// What every driver does alike with the mouse: telling a double click from
// two clicks, on a clock the driver gives.
#include <cstdint>

#include "platform/driver.hpp"

namespace dplane::platform {

class ClickPairer {
  public:
    static constexpr int64_t DOUBLE_CLICK_MS = 400;

    // `near`: how far apart (in the caller's units, both ways) the two
    // clicks of a double click may be.
    explicit ClickPairer(int near = 0) : near_(near) {}

    // A press of the left button at (x, y) at time now_ms (any clock in
    // milliseconds): DoubleClick when it follows a Click near it within
    // DOUBLE_CLICK_MS, else Click. The press after a double click starts a
    // new pair.
    Mouse press(int x, int y, int64_t now_ms);

  private:
    int near_;
    bool pending_ = false;
    int x_ = 0, y_ = 0;
    int64_t at_ = 0;
};

}  // namespace dplane::platform
