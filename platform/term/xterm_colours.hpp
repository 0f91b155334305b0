#pragma once

#include <cstdint>

namespace dplane::platform::term {

// The index of the xterm 256-colour set (above the sixteen a theme may
// change) whose colour is exactly rgb, or -1. "38;5;16" says black in 7
// bytes where "38;2;0;0;0" takes 10, so a 24-bit terminal gets the index
// whenever it means the very same colour.
constexpr int exact_xterm256(uint32_t rgb) {
    const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    auto level = [](int v) {
        if (v == 0) return 0;
        return v >= 95 && (v - 55) % 40 == 0 ? (v - 55) / 40 : -1;
    };
    const int lr = level(r), lg = level(g), lb = level(b);
    if (lr >= 0 && lg >= 0 && lb >= 0) return 16 + 36 * lr + 6 * lg + lb;
    if (r == g && g == b && r >= 8 && r <= 238 && (r - 8) % 10 == 0) return 232 + (r - 8) / 10;
    return -1;
}

static_assert(exact_xterm256(0x000000) == 16 && exact_xterm256(0xFFFFFF) == 231);
static_assert(exact_xterm256(0x5F87AF) == 16 + 36 + 12 + 3 && exact_xterm256(0x080808) == 232);
static_assert(exact_xterm256(0xAA00AA) == -1 && exact_xterm256(0xAAAAAA) == -1);

}  // namespace dplane::platform::term
