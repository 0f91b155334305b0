#pragma once
// The settings screen's rules apart from the screen: the colour and element
// steps with their wrap-around, the video-mode choice, the places of the
// graph-colour list and the parts of the menu sample a colour is used in.
#include <cstdint>

#include "model/state.hpp"

namespace dplane::ui {

inline constexpr int TOP_COLOUR = 15;

// Right (+1) or Left (-1) on a colour: 15 goes to 0 and 0 to 15. A value
// from a hand-edited file outside 0..15 comes back into the range the same
// way (Right gives 0, Left 15).
constexpr Colour step_colour(Colour v, int dir) {
    const int n = v + (dir < 0 ? -1 : 1);
    if (n > TOP_COLOUR || n < 0) return dir < 0 ? Colour{TOP_COLOUR} : Colour{0};
    return static_cast<Colour>(n);
}

// Down (+1) or Up (-1) through elements 1..n, last and first next to each
// other.
constexpr int step_element(int k, int n, int dir) {
    if (dir < 0) return k <= 1 ? n : k - 1;
    return k >= n ? 1 : k + 1;
}

// The video-mode choice c (1..3) for the run: taken only when it is not
// better than the mode the start-up could set.
constexpr bool video_allowed(int c, int32_t START) {
    return c >= 1 && c <= 3 && c >= START;
}

// Graph colours 1..13: the y of element i in the list, with room for the
// three group headers before elements 5, 8 and 12.
constexpr int graph_element_y(int i) {
    const int headers = (i >= 5) + (i >= 8) + (i >= 12);
    return 44 + 18 * (i - 1) + 18 * headers;
}

// The parts of the menu-colour sample: the title and help line (a), the
// background pattern (b), the shadow (c), the mini menu (d) and its
// highlighted item (e).
enum MenuPart : unsigned { PART_A = 1, PART_B = 2, PART_C = 4, PART_D = 8, PART_E = 16 };

// The parts drawn again when menu colour k changes: those that use it and
// those lying over them.
constexpr unsigned menu_parts_of(int k) {
    switch (k) {
        case 1:
        case 2:
            return PART_D | PART_E;
        case 3:
        case 4:
            return PART_E;
        case 5:
        case 6:
            return PART_A;
        case 7:
        case 8:
            return PART_B | PART_C | PART_D | PART_E;
        case 9:
            return PART_C | PART_D | PART_E;
        default:
            return 0;
    }
}

}  // namespace dplane::ui
